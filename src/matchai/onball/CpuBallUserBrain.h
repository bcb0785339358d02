// The computer's open-play brain: on each of its turns it walks its running
// pass plan, or runs one category of its option cycle (passes, dribbles,
// shots, clearance, cross, dive), and then chooses among the options it has
// rated. src/matchai/onball/CpuBallUserBrain.md describes the design.
#pragma once

#include "matchai/onball/BallUserBrain.h"

class CpuBallUserBrain : public BallUserBrain {
public:
    // The option categories of the cycle.
    enum Category : int { kPasses = 0, kDribbling = 1, kShots = 2, kClearance = 3, kCross = 4, kDive = 5 };
    // A choice is kept until another option rates this much higher.
    static constexpr float kChoiceMargin = 0.05f;
    // Team-mates whose plans the pass category walks: the best this many by
    // rough pass.
    static constexpr int kPlannedMates = 4;

    explicit CpuBallUserBrain(AiPlayer* owner) : BallUserBrain(owner) {}

    void Update() override;
    // The next of the best-rated team-mates by rough pass, in turn.
    int SelectPlanStep() override;

    // One turn after the turn rule: the category (or the plan) and the
    // choice. Public for the tools and the tests.
    void RunTurn();
    // The category due now by the rates of the situation: each category
    // has a rate r and is due once r x its turns since > 1; the most
    // overdue wins (on a tie the first in the order passes, shots, cross,
    // clearance, dive, dribbling), the passes when none is due.
    int DueCategory() const;
    // The rate of each category where the player stands now.
    void CategoryRates(float rates[kCategories]) const;
    void RunCategory(int category);
    // Destroys the options of the categories whose rate is 0 where the
    // player stands now (a shot out of range, a cross outside the crossing
    // zone, a dive outside the box), so none of them is chosen there.
    void DropOutOfPlaceOptions();
    // The best rated option, kept against a new one within the margin.
    void Choose();

    int nextMateRank = 0;
    // Turns taken, and whether the last one walked a pass plan (the tools
    // print them).
    int turnsTaken = 0;
    int lastTurnWasPlan = 0;
};
