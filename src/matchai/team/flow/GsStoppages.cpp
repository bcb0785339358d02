#include "matchai/team/flow/GsStoppages.h"

#include "matchai/team/flow/GsNormalPlay.h"

namespace {

// The stoppage's pending restart, else normal play.
void PendRestartOrNormalPlay(AiGameState* state)
{
    if (state->nextState == nullptr) {
        state->nextState = MakeNormalPlay(state->game);
    }
}

}  // namespace

GsBooking::GsBooking(AiGame* owner) : GsCutscene(owner)
{
    SetClass(kClassId);
    stateFlags |= kFlagBit1;  // the displayed clock stops
}

void GsBooking::PrepareNextState() { PendRestartOrNormalPlay(this); }

GsGoalScored::GsGoalScored(AiGame* owner) : GsCutscene(owner)
{
    SetClass(kClassId);
    stateFlags |= kFlagBit1;
}

void GsGoalScored::PrepareNextState() { PendRestartOrNormalPlay(this); }
