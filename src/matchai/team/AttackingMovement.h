// A player's attacking movement: whether, on his turn, he starts a run off
// the ball, the run plan that chose it and the run he is on, and whether a
// runner who has stopped should keep holding the space he is in.
#pragma once

#include "matchai/onball/RunAssessments.h"
#include "matchai/team/AiHeapObject.h"

class AiCharacter;
class AiPlayer;
class RunPlayPlan;
class TeamAttackingMovement;
struct PlanProposal;

class AttackingMovement : public AiHeapObject {
public:
    explicit AttackingMovement(AiPlayer* owner) : player(owner), running(owner, this), staying(owner, this) {}
    ~AttackingMovement();

    // The attacking team role begins: the team state bound, the cover and
    // the reset time unset.
    void Bind();
    void InvalidateCover() { cover = -1.0f; }
    // How far the best-placed opponent covers the player, computed at most
    // once a frame. (also: GetRunValue)
    float GetCover();
    // On the player's turn: whether he starts a run now.
    bool ConsiderRun();
    // On the player's turn during a run: the run re-checked; false ends it.
    bool UpdateRun();
    // Whether a runner who has stopped keeps his space.
    bool ShouldStayInSpace(float value);
    // The run is over.
    void Reset();
    PlanProposal* GetCurrentRun() const { return currentRun; }

    bool HasTurn() const;
    bool CanConsiderRun() const;
    bool WantsToRun();
    bool PlanRun();

    AiPlayer* player;
    TeamAttackingMovement* teamState = nullptr;
    // The character the runs play off: the team's ball holder.
    AiCharacter* runReference = nullptr;
    ConsiderRunningAssessment running;
    ConsiderStayingInSpaceAssessment staying;
    float lastRunning = -1.0f;
    float cover = -1.0f;
    float resetTime = -9e20f;
    RunPlayPlan* plan = nullptr;
    PlanProposal* currentRun = nullptr;
    int list = -1;
    // Set: the next decision skips the wish to run.
    int force = 0;

private:
    void DestroyPlan();
};
