/*
 * Spends each claimed turn on the refresh and then on one job: creating missing rough passes,
 * advancing a running plan, or ageing the turn counters.
 */
#include "matchai/onball/HumanTeamBallUserBrain.h"

HumanTeamBallUserBrain::HumanTeamBallUserBrain(AiPlayer* owner) : BallUserBrain(owner)
{
    forgotTeamMate = &HumanTeamBallUserBrain::ForgetMate;
}

// The hook is a plain function pointer without an object, so the brain is recovered from the owner
// by an unchecked cast.
void HumanTeamBallUserBrain::ForgetMate(MentalMapOwner* owner, int slot)
{
    static_cast<BallUserBrain*>(owner)->DropTeamMate(slot);
}

void HumanTeamBallUserBrain::Update()
{
    const int claim = ClaimTurn();
    if (claim == kNotThisTick) {
        turnsSince[0] = 0;
    }
    if (claim != kTurn) {
        return;
    }
    PerTurnRefresh();
    RunTurnSetup();
    bool missing = roughPassesPending != 0;
    for (int i = 0; i < kMates && !missing; ++i) {
        missing = roughPassOptions[i] == nullptr && IsKnownMate(i);
    }
    if (missing) {
        CreateRoughPassOptions();
        return;
    }
    if (runningPlan != nullptr) {
        Think();
        return;
    }
    for (int& turns : turnsSince) {
        // The counters stop at the largest int, because one more step would overflow.
        turns = turns < 2147483647 ? turns + 1 : turns;
    }
    turnsSince[1] = 0;
}
