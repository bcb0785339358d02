/*
 * Runs a team through normal play, defending or attacking. The shared base steps the tactics and
 * the pad switching, and the two forms add their own component around it: marking for the defence,
 * the attacking movement for the attack. Entry starts that component, Update steps it and Exit
 * stops it or clears its ball holder. The defending form also turns two input events into requests
 * to the marking and the keeper.
 */
#include "matchai/team/TrRoles.h"

#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/InputTrigger.h"
#include "match/PlayerSelector.h"
#include "matchai/onball/TeamMarking.h"
#include "matchai/team/TeamComponents.h"
#include "matchai/team/openplay/TeamShape.h"
#include "matchai/team/openplay/TeamTactics.h"

namespace {

// Bits of the trigger's fired mask. If both are set, OnDefensiveAssist counts it as a press but
// OnKeeperPanic as a release.
constexpr int kPressEvent = 8;
constexpr int kReleaseEvent = 16;

// The cast is unchecked, so these callbacks may only be registered with a listener whose owner is
// a TrNormalPlayDef.
TrNormalPlayDef* DefOf(InputEventHandler* listener) { return static_cast<TrNormalPlayDef*>(listener->owner); }

int DefensiveAssistEvent(InputEventHandler* listener, const InputTrigger& trigger)
{
    return DefOf(listener)->OnDefensiveAssist(static_cast<int>(trigger.fired));
}

int KeeperPanicEvent(InputEventHandler* listener, const InputTrigger& trigger)
{
    return DefOf(listener)->OnKeeperPanic(static_cast<int>(trigger.fired));
}

}  // namespace

// ---- normal play ------------------------------------------------------------

TrNormalPlay::TrNormalPlay(AiTeam* owner) : AiTeamRole(owner) { SetClass(AiClassId::TRNORMALPLAY); }

void TrNormalPlay::Enter()
{
    AiTeamRole::Enter();
    if (TeamTactics* tactics = TeamTactics::Of(team)) {
        tactics->OnTeamRoleEnter(this);
    }
}

void TrNormalPlay::Update()
{
    AiTeamRole::Update();
    // A role chain can hold several roles; only the newest drives the tactics and the selector, so
    // they are not stepped by an older role as well.
    if (team == nullptr || team->roleChain.Newest() != this) {
        return;
    }
    if (team->tactics != nullptr) {
        team->tactics->Update();
    }
    if (team->playerSelector != nullptr) {
        team->playerSelector->Update();
    }
}

// The selector comes first, and its null falls through to the shape's order. A team without pads
// gets the first entry whoever he is, keeper included. With pads, entries that have a pad or are
// keepers are passed over, and null comes back if nobody is left.
AiPlayer* TrNormalPlay::ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction)
{
    (void)flag;
    if (team == nullptr) {
        return nullptr;
    }
    if (team->playerSelector != nullptr) {
        if (AiPlayer* chosen = team->playerSelector->SwitchPlayer(pad, direction)) {
            return chosen;
        }
    }
    if (team->shape == nullptr) {
        return nullptr;
    }
    const AiVector<TeamShape::Entry>& order = team->shape->GetEntries();
    if (!team->HasPads()) {
        return order.empty() ? nullptr : order[0].player;
    }
    for (const TeamShape::Entry& e : order) {
        if (e.player != nullptr && e.player->pad == nullptr && e.player->IsKeeper() == 0) {
            return e.player;
        }
    }
    return nullptr;
}

// ---- defending --------------------------------------------------------------

TrNormalPlayDef::TrNormalPlayDef(AiTeam* owner) : TrNormalPlay(owner) { SetClass(kClassId); }

int TrNormalPlayDef::SelectPlayerRole(AiPlayer* player)
{
    return player->IsKeeper() ? AiClassId::PRKEEPER : AiClassId::PRDEFAULTDEF;
}

void TrNormalPlayDef::Enter()
{
    TrNormalPlay::Enter();
    if (team != nullptr && team->marking != nullptr) {
        team->marking->Restart();
    }
}

void TrNormalPlayDef::Exit()
{
    AiTeamRole::Exit();
    if (team != nullptr && team->marking != nullptr) {
        team->marking->Stop();
    }
}

// The base's early return ends only the base step, so the marking is updated even when this role
// is not the newest.
void TrNormalPlayDef::Update()
{
    TrNormalPlay::Update();
    if (team != nullptr && team->marking != nullptr) {
        team->marking->Update();
    }
}

void TrNormalPlayDef::RegisterRoleInputEvents(InputBinding* binding)
{
    InputEventHandler::Register(binding, "DEFENSIVEASSIST", &input, DefensiveAssistEvent);
    InputEventHandler::Register(binding, "KEEPERPANIC", &input, KeeperPanicEvent);
}

// Returns 1 only when the event was used; a kind with neither bit changes nothing.
int TrNormalPlayDef::OnDefensiveAssist(int kind)
{
    if (team == nullptr || team->marking == nullptr) {
        return 0;
    }
    if ((kind & kPressEvent) != 0) {
        team->marking->SetDefensiveAssist(true);
    } else if ((kind & kReleaseEvent) != 0) {
        team->marking->SetDefensiveAssist(false);
    } else {
        return 0;
    }
    return 1;
}

// The keeper is looked for only in the team's first slot, and must be in one of his two keeper
// roles, so a rush cannot be set while he does something else.
int TrNormalPlayDef::OnKeeperPanic(int kind)
{
    if (team == nullptr || team->players.empty()) {
        return 0;
    }
    AiPlayer* keeper = team->players[0];
    if (keeper->IsKeeper() == 0 || keeper->keeperState == nullptr) {
        return 0;
    }
    const int active = keeper->GetActiveBehaviourId();
    if (active != AiClassId::PRKEEPER && active != AiClassId::PRKEEPERRCV) {
        return 0;
    }
    // Anything but a release starts the rush: kind 8 gives true, 16 gives false.
    keeper->keeperState->SetRush((kind & kReleaseEvent) == 0);
    return 1;
}

// ---- attacking --------------------------------------------------------------

TrNormalPlayAtt::TrNormalPlayAtt(AiTeam* owner) : TrNormalPlay(owner) { SetClass(kClassId); }

int TrNormalPlayAtt::SelectPlayerRole(AiPlayer* player)
{
    return player->IsKeeper() ? AiClassId::PRKEEPER : AiClassId::PRDEFAULTATT;
}

void TrNormalPlayAtt::Enter()
{
    TrNormalPlay::Enter();
    if (team == nullptr) {
        return;
    }
    if (team->attackingMovement != nullptr) {
        team->attackingMovement->ResetTurn();
    }
    // Players may lack an attacking movement, so each is checked before it is bound again.
    for (AiPlayer* p : team->players) {
        if (p->attackingMovement != nullptr) {
            p->attackingMovement->Bind();
        }
    }
}

// Drops the ball holder pointer so that none is carried over into the next attack.
void TrNormalPlayAtt::Exit()
{
    AiTeamRole::Exit();
    if (team != nullptr && team->attackingMovement != nullptr) {
        team->attackingMovement->ClearBallHolder();
    }
}

// The team's movement goes before the base step, so the tactics and selector run after this
// frame's ball holder has been looked for. The players' cover is invalidated last, also when this
// role is not the newest.
void TrNormalPlayAtt::Update()
{
    if (team != nullptr && team->attackingMovement != nullptr) {
        team->attackingMovement->Update();
    }
    TrNormalPlay::Update();
    if (team == nullptr) {
        return;
    }
    for (AiPlayer* p : team->players) {
        if (p->attackingMovement != nullptr) {
            p->attackingMovement->InvalidateCover();
        }
    }
}
