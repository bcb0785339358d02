/*
 * Puts the players on their kick-off marks and has the taker play the first pass. The phase lives
 * in the team roles, not here: MakeReady sets it to 0 for both teams, TakeKickOff acts on 0 alone
 * and moves it to 1, and once it reads 2 the taker unbinds his input. A computer taker reaches
 * TakeKickOff through Update, a controlled one through UpdateControlled or the KICKOFF key, so
 * every way in meets the same checks. The receiver and the remaining players are sent to their
 * places in Enter and never touch the phase.
 */
#include "matchai/team/setpieces/PrKickOff.h"

#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/InputEventHandler.h"
#include "match/MatchPresentationLink.h"
#include "match/Pitch.h"
#include "matchai/onball/RestartKicks.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamTactics.h"
#include "matchai/team/setpieces/TrKickOff.h"

namespace {

const Vec4 kCentre{0.0f, 0.0f, 0.0f, 1.0f};

// At -1 the attacked end lies towards +x; a player without a team is treated that way too.
float EndSign(const AiPlayer* p) { return p != nullptr && p->team != nullptr ? p->team->GetEndSign() : -1.0f; }

int IsKickOffRole(const AiTeamRole* teamRole) { return GetClassIdOf(teamRole) == AiClassId::TRKICKOFF ? 1 : 0; }

// The cast holds because RegisterInputEvents binds these callbacks with the taker himself as
// listener.
int KickOffKeyEvent(InputEventHandler* listener, const InputTrigger& trigger)
{
    return static_cast<PrKickOffTaker*>(listener)->OnKickOffKey(trigger);
}

int IgnoredKeyEvent(InputEventHandler* listener, const InputTrigger& trigger)
{
    return static_cast<PrKickOffTaker*>(listener)->OnIgnoredKey(trigger);
}

// The kick-off's phase as the player's team role holds it (-1 set-up).
int PhaseOf(const AiPlayer* p)
{
    const TrSetPiece* role = TrKickOff::Of(p != nullptr ? p->team : nullptr);
    return role != nullptr ? role->phase : -1;
}

}  // namespace

// ---- the taker ---------------------------------------------------------------

PrKickOffTaker::PrKickOffTaker(AiCharacter* owner) : PrSetPieceTaker(owner)
{
    SetClass(kClassId);
    kindCode = 3;
}

TrKickOff* PrKickOffTaker::KickOffRole() const
{
    AiPlayer* player = GetPlayer();
    AiTeamRole* role = player != nullptr && player->team != nullptr ? player->team->GetNewestTeamRole() : nullptr;
    return IsKickOffRole(role) != 0 ? static_cast<TrKickOff*>(role) : nullptr;
}

void PrKickOffTaker::PlaceForKick()
{
    GetPlayer()->RequestMotionFacing(GetOwnerTargetPosition(), kCentre, 9, 0);
}

void PrKickOffTaker::Enter()
{
    PrSetPieceTaker::Enter();
    AiPlayer* player = GetPlayer();
    const float now = AiNow();
    // Both holds count from the start of the role: his formation target stays at his present
    // position for 0.5 s, the team's swapper is held for 3 s.
    if (player->formation != nullptr) {
        player->formation->FreezeTarget(player->position, now + 0.5f);
    }
    if (TeamTactics* tactics = TeamTactics::Of(player->team)) {
        tactics->swapper.HoldUntil(now + 3.0f);
    }
}

Vec4 PrKickOffTaker::GetOwnerTargetPosition() { return TrKickOff::TakerMark(EndSign(GetPlayer())); }

int PrKickOffTaker::OnGroupAssigned(AiTeamRole* teamRole) { return IsKickOffRole(teamRole); }

// UpdateControlled calls this each frame, so the ready test matters: without it the phase would
// drop back to 0 after the pass had moved it to 1.
void PrKickOffTaker::MakeReady()
{
    // Not while a screen wipe plays.
    const MatchPresentationLink::Wipes* wipes = MatchPresentationLink::GetWipes();
    if (ready == 0 && (wipes == nullptr || !wipes->IsBusy())) {
        ready = 1;
        readyTime = AiNow();
        TrKickOff::SetPhaseOfBoth(0);
        OnReady();
    }
}

void PrKickOffTaker::Update()
{
    if (PhaseOf(GetPlayer()) == 2) {
        UnbindInput();
        return;
    }
    if (ready == 0 && GetTimeActive() >= kComputerDelay) {
        MakeReady();
    }
    // Runs in the same frame he becomes ready and again each frame after; TakeKickOff itself
    // refuses once the phase has left 0.
    if (ready != 0) {
        TakeKickOff();
    }
}

int PrKickOffTaker::UpdateControlled()
{
    AiPlayer* player = GetPlayer();
    if (PhaseOf(player) == 2) {
        UnbindInput();
        return 1;
    }
    MakeReady();
    // Read afresh each frame, so a pad that leaves after 6 s brings the kick-off at once, the 5 s
    // limit being already past.
    const float limit = player->pad != nullptr ? kHumanDelay : kUnpaddedDelay;
    if (GetTimeActive() > limit) {
        TakeKickOff();
    }
    return 1;
}

void PrKickOffTaker::RegisterInputEvents(InputBinding* binding)
{
    AiPlayerRole::RegisterInputEvents(binding);
    Register(binding, "KICKOFF", this, KickOffKeyEvent);
    static const char* const kIgnored[] = {"SWITCHMODE",  "CYCLEICONS", "SELECTICON1", "SELECTICON2",
                                           "SELECTICON3", "SELECTICON4", "GROUNDPASS", "AIRPASS",
                                           "THROUGHBALL", "SHOT"};
    for (const char* name : kIgnored) {
        Register(binding, name, this, IgnoredKeyEvent);
    }
}

int PrKickOffTaker::OnKickOffKey(const InputTrigger& trigger)
{
    (void)trigger;
    // Before he is ready the key is answered with 0 and is not remembered for later.
    if (ready == 0) {
        return 0;
    }
    TakeKickOff();
    return 1;
}

int PrKickOffTaker::OnIgnoredKey(const InputTrigger& trigger)
{
    (void)trigger;
    return 0;
}

// Safe to call repeatedly: it does nothing unless the phase is 0 and the player has no action
// running.
void PrKickOffTaker::TakeKickOff()
{
    AiPlayer* player = GetPlayer();
    const TrSetPiece* role = TrKickOff::Of(player->team);
    if (role == nullptr || role->phase != 0 || player->action != nullptr) {
        return;
    }
    // The role comes back as a general set-piece role, so its class is checked before the receiver
    // is read; otherwise the pass is planned with a null mate.
    const TrKickOff* kickOff = IsKickOffRole(role) != 0 ? static_cast<const TrKickOff*>(role) : nullptr;
    AiPlayer* mate = kickOff != nullptr ? kickOff->receiver : nullptr;
    // 1.6 m towards the attacked end and 2 m to the receiver's side.
    const float s = EndSign(player);
    const Vec4 ball = gAiGame != nullptr ? gAiGame->GetBallPosition() : kCentre;
    // With the ball on the centre spot and s = -1 the target is (1.6, 2.0), about 2.56 m away; s =
    // 1 mirrors it to (-1.6, -2.0).
    const Vec4 target{ball.x - 1.6f * s, 0.0f, ball.z - 2.0f * s, 1.0f};
    PaKickOffPass* pass = new PaKickOffPass(player);
    if (pass == nullptr) {
        return;
    }
    // This reference keeps the pass alive through planning and starting; the Release below gives
    // it back on both outcomes.
    pass->AddRef();
    // A pass that cannot be aimed is tried again next frame.
    if (pass->PlanToPoint(mate, target) != 0) {
        // Both teams leave phase 0 before the pass starts, and only when it could be planned; a
        // failed plan leaves phase 0 standing, which is what permits the retry.
        TrKickOff::SetPhaseOfBoth(1);
        pass->Start();
    }
    pass->Release();
}

// ---- the receiver ------------------------------------------------------------

PrKickOffReceiver::PrKickOffReceiver(AiCharacter* owner) : AiPlayerRole(owner)
{
    SetClass(kClassId);
    kindCode = 3;
}

void PrKickOffReceiver::Enter()
{
    AiPlayerRole::Enter();
    ClearHoldFlag();
    AiPlayer* player = GetPlayer();
    const Vec4 target = GetOwnerTargetPosition();
    player->RetargetIfMoved(target, 0.66f);
    player->RequestMotionFacing(target, kCentre, 17, 0);
}

Vec4 PrKickOffReceiver::GetOwnerTargetPosition()
{
    return TrKickOff::ReceiverMark(EndSign(GetPlayer()));
}

int PrKickOffReceiver::OnGroupAssigned(AiTeamRole* teamRole) { return IsKickOffRole(teamRole); }

// ---- everybody else ----------------------------------------------------------

PrKickOff::PrKickOff(AiCharacter* owner) : PrSetPiece(owner) { SetClass(kClassId); }

void PrKickOff::Enter()
{
    PrSetPiece::Enter();
    // The base Enter returns before clearing the flag when the team role is absent or already 0.1
    // s old, so it is cleared here in every case.
    ClearHoldFlag();
}

// Without a formation he is simply kept where he stands.
Vec4 PrKickOff::GetOwnerTargetPosition()
{
    AiPlayer* player = GetPlayer();
    return player->formation != nullptr ? player->formation->KickOffPlace() : player->position;
}

int PrKickOff::OnGroupAssigned(AiTeamRole* teamRole) { return IsKickOffRole(teamRole); }
