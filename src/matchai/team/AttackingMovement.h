// A player's attacking movement: it owns the ratings of starting a run and
// of staying in space; deciding and making the runs comes with open play
// off the ball.
#pragma once

#include "matchai/onball/RunAssessments.h"
#include "matchai/team/AiHeapObject.h"

class AiCharacter;
class AiPlayer;

class AttackingMovement : public AiHeapObject {
public:
    explicit AttackingMovement(AiPlayer* owner) : player(owner), running(owner, this), staying(owner, this) {}
    void Reset() {}
    void Update() {}
    // How much the player's current run is worth to a pass (0 until the
    // runs are decided).
    float GetRunValue() const { return 0.0f; }
    // Whether the player starts a run now (none until the runs are decided).
    bool ConsiderRun() { return false; }

    AiPlayer* player;
    // The character the runs play off (none yet).
    AiCharacter* runReference = nullptr;
    ConsiderRunningAssessment running;
    ConsiderStayingInSpaceAssessment staying;
};
