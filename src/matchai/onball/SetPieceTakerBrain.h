// The brain of a computer restart taker: it rates a pass to each team-mate
// in turn (one plan per team-mate, those ahead of the ball at a free kick)
// and the cross when the ball lies in the crossing zone, and chooses the
// best of them.
#pragma once

#include "matchai/onball/BallUserBrain.h"

class SetPieceTakerBrain : public BallUserBrain {
public:
    explicit SetPieceTakerBrain(AiPlayer* owner) : BallUserBrain(owner) {}

    // Clears the phase flags; the memory's forget time, the view, and the
    // reference direction towards the centre of the own goal line.
    void PerTurnRefresh() override;
    // First the geometry and the memory, then the cross in the crossing
    // zone, then a decision step on every update until no team-mate is left.
    void Update() override;
    // The highest team-mate not yet planned whom the memory knows (at a
    // free kick only those ahead of the ball); none sets the hold flag.
    int SelectPlanStep() override;
    // The cross, replaced by a team-mate's better candidate.
    BallUserOption* GetChosenOptionRaw() override;
    int ShouldThink() override { return holdFlag == 0 ? 1 : 0; }

    int geometryDone = 0;
    int crossDone = 0;
    int holdFlag = 0;
    float ownGoalAngle = 0.0f;
};
