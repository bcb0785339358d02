// The ball-user decision object of a player (shared by the roles that use
// it, counted by its users), and the eight rating vectors of the ball-user
// assessments.
//
// This first version holds the user count, the state a rebuilt brain takes
// over, the brain's memory of the other players (its mental map, whose
// focus it sets when it is made) and its player's view, with the values its
// options read; it decides nothing yet.
#pragma once

#include "matchai/onball/PlayerView.h"
#include "matchai/team/openplay/MentalMap.h"

#include <cstddef>
#include <cstdint>

class AiCharacter;
class AiPlayer;
class AiTeam;
class CrossAssessment;
class PaPass;
class PassPlayPlan;
struct PlanProposal;

class BallUserBrain : public MentalMapOwner {
public:
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // A new brain for the player, on the match engine's heap.
    static BallUserBrain* CreateFor(AiPlayer* player);
    // Destroys the running plan.
    ~BallUserBrain();
    BallUserBrain() = default;
    BallUserBrain(const BallUserBrain&) = delete;
    BallUserBrain& operator=(const BallUserBrain&) = delete;

    // A new pass plan for the team-mate at planStep becomes the running
    // plan, shaped by planState (1 reach only, 2 lead only, 4 the chance
    // decides whether a lead pass may go forward) and built; a failed
    // allocation leaves no plan.
    void StartPlan(int chance);
    // The running plan's next proposal: the reach list, then the lead
    // list; null (and back to the first phase) after both.
    PlanProposal* AdvancePlan();
    bool HasNextProposal() const;
    void DestroyPlan();

    // The pass planner the passes ask for a play plan along a direction
    // (kind 3: a pass plan). The receiver is the known team-mate nearest
    // the direction within 45 degrees (his remembered position; on equal
    // angles the better rough-pass rating); a PassPlayPlan is made for him
    // on the match engine's heap, started for the pass (its target filled
    // in `target`) and built; the caller owns it. No such team-mate: null.
    PassPlayPlan* PlanPass(const Vec4& direction, PaPass* pass, Vec4& target, int kind);
    // The pass option the brain plays: the team-mate whose rough pass rates
    // best among those its memory knows, the nearer on equal ratings; null
    // when it knows none. Until the brain weighs all its options, passing
    // is its only choice.
    AiPlayer* ChoosePassOption();
    // The receiver PlanPass would choose, or null.
    AiPlayer* ChooseReceiverAlong(const Vec4& direction);

    // The cross option made anew (the previous one destroyed) and
    // evaluated; its rating, or -9e20 when it cannot be made.
    float MakeCrossOption();
    void DestroyCrossOption();

    // The per-frame step (until the brains take turns, every frame sets up
    // a turn) and the world update (a character touched the ball).
    void Update()
    {
        TurnSetup();
        UpdateGeometry();
    }
    void UpdateWorld(AiCharacter* other) { (void)other; }
    // Takes over the decision state of the brain it replaces.
    void CopyStateFrom(const BallUserBrain& other) { decisionState = other.decisionState; }

    // The memory's focus, the view for the player's skill, and what he sees
    // into the memory.
    void TurnSetup();
    // Facing and the heading of the motion target, from the player.
    void UpdateGeometry();

    std::uint8_t userCount = 0;
    int decisionState = 0;
    AiTeam* team = nullptr;
    std::int16_t playerIndex = -1;
    std::int16_t teamIndex = -1;
    MentalMap mentalMap;
    PlayerView view;
    Vec4 referenceDirection{1.0f, 0.0f, 0.0f, 0.0f};
    float referenceAngle = 0.0f;  // [0, 2 pi)
    int planStep = -1;
    // The running pass plan and the walk over its proposals: the phase (0
    // the reach list, 1 the lead list), the index in it (-1 none) and the
    // plan state (1 reach only, 2 lead only, 4 the step is finished).
    PassPlayPlan* runningPlan = nullptr;
    std::int16_t planPhase = 0;
    std::int16_t planSubStep = -1;
    std::int16_t planState = 0;
    // The ground passes' cached reward part of the current plan step.
    float planStepTime = -9e20f;
    int canAct = 1;
    int opponentClose = 0;
    int touchCount = 0;
    float turnTime = -9e20f;
    // Skill moves allowed: 0 at the easiest level, a coin at the next,
    // 1 above.
    int difficultyFlag = 0;
    // 1 while a pass is being played; the launch clears it.
    int pendingPass = 0;
    CrossAssessment* crossOption = nullptr;
};

class BallUserRatingVectors {
public:
    static constexpr int kVectors = 8;

    static void Create();
    static void Destroy();
    static bool Exists() { return ms_pVectors != nullptr; }

private:
    static float (*ms_pVectors)[4];
};
