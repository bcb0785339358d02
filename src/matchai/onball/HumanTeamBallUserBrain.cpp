#include "matchai/onball/HumanTeamBallUserBrain.h"

void HumanTeamBallUserBrain::Update()
{
    if (!TakeTurn()) {
        return;
    }
    PerTurnRefresh();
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
        ++turns;
    }
    turnsSince[1] = 0;
}
