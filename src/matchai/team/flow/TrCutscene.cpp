/*
 * Runs a team through a cut-scene: entering clears what is left of open play, updates keep the
 * tactics going, and the current game state decides which role each player gets. That state is
 * looked up again on every call instead of being stored, so the answers follow a change of state
 * at once. A skip request travels from the input binding through a free function back to the role,
 * which passes it on to the state.
 */
#include "matchai/team/flow/TrCutscene.h"

#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/TeamMarking.h"
#include "matchai/team/flow/GsCutscene.h"
#include "matchai/team/openplay/TeamTactics.h"

namespace {

// The listener's owner is cast back unchecked, so this callback may only be registered with the
// input handler of a TrCutscene or a class derived from it.
int SkipEvent(InputEventHandler* listener, const InputTrigger& trigger)
{
    (void)trigger;
    return static_cast<TrCutscene*>(listener->owner)->OnSkip();
}

}  // namespace

TrCutscene::TrCutscene(AiTeam* owner) : AiTeamRole(owner) { SetClass(kClassId); }

void TrCutscene::Enter()
{
    AiTeamRole::Enter();
    if (TeamTactics* tactics = TeamTactics::Of(team)) {
        tactics->OnTeamRoleEnter(this);
    }
    team->ReleasePlayersHoldOff();
    // The tracker is cleared only while it follows a pass, so an idle one is left alone.
    if (team->passTracker != nullptr && team->passTracker->IsTracking()) {
        team->passTracker->Clear(0);
    }
}

void TrCutscene::Update()
{
    AiTeamRole::Update();
    if (TeamTactics* tactics = TeamTactics::Of(team)) {
        tactics->Update();
    }
}

int TrCutscene::SelectPlayerRole(AiPlayer* player)
{
    // A team without a game yields a null state.
    const AiGameState* state = team->game != nullptr ? team->game->gameState : nullptr;
    if (IsA(state, AiClassId::GSCUTSCENE) == 0) {
        // The set pieces and the dead ball of this first version borrow this
        // role until they have their own: their players keep their places.
        return player->IsKeeper() ? AiClassId::PRKEEPER : AiClassId::PRDEFAULTDEF;
    }
    switch (GetClassIdOf(state)) {
    case AiClassId::GSSTARTOFPERIOD:
        return AiClassId::PRSTARTOFPERIOD;
    case AiClassId::GSENDOFMATCH:
        return AiClassId::PRENDOFMATCH;
    case AiClassId::GSGOALSCORED:
        return AiClassId::PRGOALSCORED;
    case AiClassId::GSSUBSTITUTION:
        return AiClassId::PRSUBSTITUTION;
    case AiClassId::GSBOOKING:
        return AiClassId::PRBOOKING;
    default:
        return AiClassId::PRENDOFPERIOD;
    }
}

AiPlayer* TrCutscene::ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction)
{
    const AiGameState* state = team->game != nullptr ? team->game->gameState : nullptr;
    if (IsA(state, AiClassId::GSCUTSCENE) == 0) {
        // A set piece or dead ball borrowing this role hands pads on.
        return AiTeamRole::ChoosePadPlayer(pad, flag, direction);
    }
    return nullptr;
}

void TrCutscene::RegisterRoleInputEvents(InputBinding* binding)
{
    InputEventHandler::Register(binding, "SKIP", &input, SkipEvent);
}

int TrCutscene::OnSkip()
{
    AiGameState* state = team->game != nullptr ? team->game->gameState : nullptr;
    // The class test must come before the cast, since the game may have moved on to a state that
    // is no cut-scene. The state is asked with this team's index, so one side may be allowed to
    // skip while the other is not.
    if (IsA(state, AiClassId::GSCUTSCENE) != 0) {
        auto* cutscene = static_cast<GsCutscene*>(state);
        if (cutscene->CanSkip(team->index) != 0) {
            cutscene->Skip();
        }
    }
    return 0;
}
