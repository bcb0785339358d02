/*
 * Runs the player who takes a restart, from his place behind the ball to the start of the kick.
 * UpdateReadiness comes first: it sets ready and puts both sides in phase 0, which the key
 * handlers and the computer's kick wait for. A human's keys then lead to PressIcon, while the
 * computer goes through TakeComputerKick to DecideComputerKick and, if that keeps failing,
 * KickToNearestMate. Either way a pass is made and aimed, CommitKick moves the phase to 1, and the
 * pass is started and released. That phase and the player's running action hold the computer back
 * from a second kick.
 */
#include "matchai/team/setpieces/PrRestartTaker.h"

#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/InputEvents.h"
#include "match/MatchPresentationLink.h"
#include "match/PlayerAbilities.h"
#include "match/Pitch.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/onball/RestartKicks.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/setpieces/TrSetPiece.h"

#include <cmath>

namespace {

// Without a game the ball counts as lying on the centre spot, so the callers do no null check of
// their own.
Vec4 TakerBallPosition() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

bool PresentationBusy()
{
    // No wipes object counts as not busy, so a missing presentation cannot hold the restart up.
    const MatchPresentationLink::Wipes* wipes = MatchPresentationLink::GetWipes();
    return wipes != nullptr && wipes->IsBusy();
}

// Starts the pass when it can be aimed; the pass is let go either way.
int StartIfPlanned(PaPass* pass, int planned)
{
    if (planned != 0) {
        pass->Start();
    }
    // Gives back the reference the caller took with AddRef before planning, so the caller must not
    // touch the pass after this call.
    pass->Release();
    return planned != 0 ? 1 : 0;
}

}  // namespace

PrSetPieceTaker::PrSetPieceTaker(AiCharacter* owner) : AiPlayerRole(owner)
{
    SetClass(kClassId);
    kindCode = 3;
    // A human taker's stick turns his aim; it does not walk him off the
    // spot he is placed on (a still stick would stop his walk there).
    flags &= ~kStickMovement;
}

// Looked up afresh on each call rather than kept. The result may be null, which the callers take
// as no restart to play.
TrSetPiece* PrSetPieceTaker::SetPieceRole() const
{
    const AiPlayer* p = GetPlayer();
    return p != nullptr ? TrSetPiece::Of(p->team) : nullptr;
}

int PrSetPieceTaker::OnGroupAssigned(AiTeamRole* teamRole) { return IsA(teamRole, AiClassId::TRSETPIECE); }

void PrSetPieceTaker::Enter()
{
    AiPlayerRole::Enter();
    AiPlayer* p = GetPlayer();
    // A pad he already holds is kept. When the team has none to give he stays pad-less, and
    // UpdateControlled then uses the shorter timeout.
    if (p->team != nullptr && p->team->HasPads() != 0 && p->pad == nullptr) {
        if (PadInputState* pad = p->team->PickPadForSetPiece(0)) {
            p->AttachPadController(pad);
        }
    }
    ClearHoldFlag();
    PublishAim();
    // Release must come before acquire; the other order would give back the brain just taken.
    p->ReleaseBallUserBrain();
    p->AcquireBallUserBrain();
    PlaceForKick();
}

Vec4 PrSetPieceTaker::GetOwnerTargetPosition()
{
    // Half a metre behind the ball as he looks at the penalty spot of the
    // goal he attacks (at the goal itself from the spot), so that his
    // facing points into the pitch.
    const AiPlayer* p = GetPlayer();
    const Vec4 ball = TakerBallPosition();
    const TrSetPiece* role = SetPieceRole();
    // Without a team role the attacked goal is taken to lie on the side opposite to the team's end
    // sign.
    const Vec4 goal = role != nullptr ? role->AttackedGoalCentre() : Vec4{-p->team->GetEndSign() * 52.5f, 0.0f, 0.0f, 1.0f};
    // The spot lies 11 m in front of the goal on either side: a goal at x = 52.5 gives 41.5, one
    // at -52.5 gives -41.5.
    Vec4 aim{goal.x - (goal.x < 0.0f ? -11.0f : 11.0f), 0.0f, 0.0f, 1.0f};
    // Within a metre of the spot the line from spot to ball is too short to give a useful
    // direction, so the goal itself is aimed at.
    if ((aim.x - ball.x) * (aim.x - ball.x) + (aim.z - ball.z) * (aim.z - ball.z) < 1.0f) {
        aim = goal;
    }
    const float dx = ball.x - aim.x;
    const float dz = ball.z - aim.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // Steps from the ball straight away from the aim. A ball at (52.5, 34) with the aim at (41.5,
    // 0) has d of about 35.7 and gives about (52.65, 34.48), past the goal line until the clamp
    // below. The test on d avoids dividing by zero.
    Vec4 at = d > 1e-3f ? Vec4{ball.x + 0.5f * dx / d, 0.0f, ball.z + 0.5f * dz / d, 1.0f} : ball;
    TrSetPiece::ClampToPitch(at, 1);
    return at;
}

void PrSetPieceTaker::PlaceForKick()
{
    AiPlayer* p = GetPlayer();
    // His place lies on the line from the aim through the ball, so facing the ball also turns him
    // into the pitch, unless the clamp has moved the place.
    p->RequestMotionFacing(GetOwnerTargetPosition(), TakerBallPosition(), 9, 0);
}

void PrSetPieceTaker::Exit()
{
    AiPlayerRole::Exit();
    AiPlayer* p = GetPlayer();
    // Released until it is gone.
    while (p->ballUserBrain != nullptr && p->ReleaseBallUserBrain() == 0) {
    }
    DestroyIconSet();
}

void PrSetPieceTaker::PublishAim()
{
    AiGame* game = gAiGame;
    // The class check is what makes the cast of gameState at the end valid; in any other game
    // state nothing is published.
    if (game == nullptr || IsA(game->gameState, AiClassId::GSSETPIECE) == 0) {
        return;
    }
    TrSetPiece* role = SetPieceRole();
    Vec4 published = role != nullptr ? role->GetDefaultAim() : Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    // A live arrow publishes its own point. While the target icons are up, the point kept by
    // DestroyIconSet is used instead.
    if (iconSet != nullptr) {
        published = iconSet->kind == SetPieceIconSet::kAim ? static_cast<const SetPieceAimIconSet&>(*iconSet).aimPoint
                                                           : savedAim;
    }
    static_cast<GsSetPiece*>(game->gameState)->aim = published;
}

void PrSetPieceTaker::UpdateReadiness(float delay)
{
    TrSetPiece* role = SetPieceRole();
    // Checked on every call, before the aim is published, so in phase 2 the taker no longer
    // changes the game state's aim.
    if (role == nullptr || role->phase == 2) {
        UnbindInput();
        return;
    }
    PublishAim();
    // Runs once, since ready stays 1 afterwards. A wipe that outlasts the delay postpones
    // readiness further.
    if (ready == 0 && GetTimeActive() >= delay && !PresentationBusy()) {
        ready = 1;
        // kFallbackDelay in TakeComputerKick is counted from this moment, not from the start of
        // the role.
        readyTime = AiNow();
        // The phase is set before OnReady, so that a concrete taker's first step already runs in
        // phase 0.
        TrSetPiece::SetPhaseOfBoth(0);
        OnReady();
    }
}

int PrSetPieceTaker::UpdateControlled()
{
    if (iconSet == nullptr && ready != 0) {
        // The restart gave him no icons: the computer's kick.
        Update();
        return 1;
    }
    // On the frame this makes him ready, OnReady may create the icon set, so iconSet is tested
    // again below.
    UpdateReadiness(TrSetPiece::kReadyDelay);
    const TrSetPiece* role = SetPieceRole();
    AiPlayer* p = GetPlayer();
    if (ready == 0 || role == nullptr || role->phase != 0 || iconSet == nullptr || PresentationBusy()) {
        return 1;
    }
    // Both timeouts run from the start of the role, not from readiness, so the wait before
    // readiness uses up part of them.
    const float timeout = p->pad != nullptr ? kHumanTimeout : kPadlessTimeout;
    // A human in the middle of aiming is not cut off, however late it is.
    if (GetTimeActive() > timeout && !iconSet->IsAiming()) {
        // Index -1 matches the idle selectedIcon, so PressIcon lets it through, and commit 1 plays
        // it at once.
        PressIcon(-1, 1, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
        // PressIcon moves the phase to 1 when it kicks, so phase 0 with no action means that
        // nothing was started. With the icon set gone, later frames take the branch at the top of
        // this method and keep trying the computer's kick.
        if (role->phase == 0 && p->action == nullptr) {
            // Nothing could be aimed: the restart is still taken.
            DestroyIconSet();
            TakeComputerKick();
        }
        return 1;
    }
    iconSet->Think();
    if (p->pad != nullptr) {
        iconSet->ReadPad(*p->pad);
    }
    return 1;
}

void PrSetPieceTaker::Update()
{
    PublishAim();
    AiPlayer* p = GetPlayer();
    // The brain is updated before the kick is decided, so that DecideComputerKick reads the option
    // chosen this frame.
    if (p->ballUserBrain != nullptr) {
        p->ballUserBrain->Update();
    }
    UpdateReadiness(TrSetPiece::kReadyDelay);
    if (iconSet != nullptr) {
        iconSet->Think();
    }
    TakeComputerKick();
}

void PrSetPieceTaker::TakeComputerKick()
{
    AiPlayer* p = GetPlayer();
    const TrSetPiece* role = SetPieceRole();
    if (ready == 0 || role == nullptr || role->phase != 0 || p->action != nullptr) {
        return;
    }
    // Both attempts can happen in one frame. With readyTime at 10, a failing decision is simply
    // repeated up to 13; after that each failure is followed at once by the pass to the nearest
    // team-mate.
    if (DecideComputerKick() == 0 && AiNow() - readyTime > kFallbackDelay) {
        KickToNearestMate();
    }
}

// ---- the icons -------------------------------------------------------------

PrSetPieceTaker::~PrSetPieceTaker() = default;

void PrSetPieceTaker::DestroyIconSet()
{
    // Only the arrow set has an aim point, so the kind must be checked before the cast. Calling
    // this without a set does no harm.
    if (iconSet != nullptr && iconSet->kind == SetPieceIconSet::kAim) {
        savedAim = static_cast<const SetPieceAimIconSet&>(*iconSet).aimPoint;
    }
    iconSet.reset();
}

void PrSetPieceTaker::SwitchIconSet(int kind)
{
    DestroyIconSet();
    AiPlayer* p = GetPlayer();
    // Any kind other than kTarget gives the arrow. The zones are filled in before Start runs on
    // the new set.
    if (kind == SetPieceIconSet::kTarget) {
        auto targets = std::make_unique<SetPieceTargetIconSet>(this, p);
        FillZones(*targets);
        iconSet = std::move(targets);
    } else {
        iconSet = std::make_unique<SetPieceAimIconSet>(this, p);
    }
    iconSet->Start();
    if (p->pad != nullptr) {
        // The arrow's keys are the taker's, the target icons' the team
        // role's: exactly one group is on.
        const int target = kind == SetPieceIconSet::kTarget ? 1 : 0;
        TrSetPiece* role = SetPieceRole();
        // The taker and the team role each have their own binding for the same pad. Either may be
        // missing, and both must be switched together or keys of the wrong group stay live.
        InputBinding* bindings[] = {FindBindingFor(p->pad), role != nullptr ? role->input.FindBindingFor(p->pad) : nullptr};
        for (InputBinding* binding : bindings) {
            if (binding != nullptr) {
                InputEventSet::SetStateChain(InputEventSet::FindByName(binding, "ICONSELECTION"), target);
                InputEventSet::SetStateChain(InputEventSet::FindByName(binding, "ARROWEXECUTION"), 1 - target);
            }
        }
    }
}

// Plays an icon in one step or two. With commit 0 the first call only selects it and marks the
// state as aiming; a further call with the same index plays it, whatever commit says. Answers 0
// when the press was refused or only selected.
int PrSetPieceTaker::PressIcon(int index, int commit, const Vec4& value)
{
    // While one icon is being aimed, other indices are refused, so a ground pass (0) cannot break
    // into an air pass (1) under way.
    if (iconSet == nullptr || (selectedIcon != -1 && selectedIcon != index) || MayKick() == 0) {
        return 0;
    }
    if (iconSet->kind == SetPieceIconSet::kTarget) {
        const auto& targets = static_cast<const SetPieceTargetIconSet&>(*iconSet);
        const AiPlayer* mate = targets.FindPlayerIcon(index);
        // Refused before selectedIcon changes, so that another icon can still be pressed. An index
        // without a player icon passes this test.
        if (mate != nullptr && !targets.IsPlayerIconUsable(mate)) {
            return 0;
        }
    }
    selectedIcon = index;
    // Read before SelectIcon, which may itself begin the aiming; read later, a first press could
    // look like the second one.
    const bool wasAiming = iconSet->IsAiming();
    GsSetPiece* state = gAiGame != nullptr && IsA(gAiGame->gameState, AiClassId::GSSETPIECE) != 0
                            ? static_cast<GsSetPiece*>(gAiGame->gameState)
                            : nullptr;
    if (!wasAiming) {
        if (state != nullptr) {
            state->aiming = 1;
        }
        iconSet->SelectIcon(index);
    }
    if (commit == 0 && !wasAiming) {
        return 0;
    }
    if (state != nullptr) {
        state->aiming = 0;
    }
    // The action is made and the kind noted while the set still exists, since DestroyIconSet frees
    // it. Clearing selectedIcon lets the next set accept any index.
    PaPass* pass = iconSet->MakeAction(value);
    const int kind = iconSet->kind;
    DestroyIconSet();
    selectedIcon = -1;
    if (pass == nullptr) {
        // Nothing could be aimed: the human chooses again.
        SwitchIconSet(kind);
        return 1;
    }
    // The phase moves on before the pass starts. No AddRef is made on this path, so MakeAction has
    // to hand the pass over with a reference for Release to give back.
    CommitKick();
    pass->Start();
    pass->Release();
    return 1;
}

int PrSetPieceTaker::OnSwitchMode()
{
    // No switch while aiming: it would destroy the set that holds the aim in progress.
    if (ready == 0 || iconSet == nullptr || iconSet->IsAiming()) {
        return 0;
    }
    SwitchIconSet(iconSet->kind == SetPieceIconSet::kAim ? SetPieceIconSet::kTarget : SetPieceIconSet::kAim);
    return 1;
}

int PrSetPieceTaker::OnCycleIcons()
{
    if (ready == 0 || iconSet == nullptr || iconSet->IsAiming()) {
        return 0;
    }
    iconSet->CycleIcons();
    return 1;
}

int PrSetPieceTaker::OnSelectIcon(int index, const Vec4& value)
{
    if (ready == 0) {
        return 0;
    }
    // Commit is 1, so a single key event both selects and plays the icon.
    return PressIcon(index, 1, value);
}

int PrSetPieceTaker::OnGroundPass() { return OnSelectIcon(0, Vec4{1.0f, 0.0f, 0.0f, 0.0f}); }

int PrSetPieceTaker::OnThroughBall() { return OnSelectIcon(2, Vec4{1.0f, 0.0f, 0.0f, 0.0f}); }

int PrSetPieceTaker::IsFitAndOnside(const AiPlayer* player) const
{
    // The const_cast is there only because the offside query is not a const method. A null player
    // answers 0.
    return player != nullptr && player->IsInjured() == 0 &&
           const_cast<AiPlayer*>(player)->IsInOffsidePosition(nullptr) == 0;
}

float PrSetPieceTaker::RateNearModelPlayer(const AiPlayer* player) const
{
    if (player == nullptr || player->HasModelFlag() == 0) {
        return 0.0f;
    }
    const AiPlayer* p = GetPlayer();
    // l is the whole pitch length. With a half length of 52.5, a team-mate 20 m away rates 11025 -
    // 400 = 10625, so nearer players rate higher.
    const float l = 2.0f * TrSetPiece::HalfLength();
    const float dx = player->position.x - p->position.x;
    const float dy = player->position.y - p->position.y;
    const float dz = player->position.z - p->position.z;
    return l * l - (dx * dx + dy * dy + dz * dz);
}

int PrSetPieceTaker::OnAirPass(int eventKind, const Vec4& value)
{
    if (ready == 0 || iconSet == nullptr) {
        return 0;
    }
    if (eventKind == 1) {
        return PressIcon(1, 0, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    }
    // Event 16 plays the icon even if no first event selected it. Other later events play it only
    // while the aim is running and its timer is still below aimTime.
    if (eventKind == 16 || (iconSet->IsAiming() && iconSet->aimTimer < iconSet->aimTime)) {
        return PressIcon(1, 1, value);
    }
    return 0;
}

float PrSetPieceTaker::GetPassAccuracy(int kind)
{
    constexpr int kPassingAccuracy = 7;
    constexpr int kShootingAccuracy = 9;
    const AiPlayer* p = GetPlayer();
    float a = 0.0f;
    if ((kind == 1 || kind == 3) && p != nullptr && p->abilities != nullptr) {
        a = p->abilities->GetBase(kind == 1 ? kPassingAccuracy : kShootingAccuracy);
    }
    // A base ability of 0.8 gives 0.56. Other kinds, and a player without abilities, get the bare
    // 0.4.
    return 0.4f + 0.2f * a;
}

namespace {

// The cast is unchecked and relies on RegisterInputEvents passing the taker itself as the
// listener.
PrSetPieceTaker* TakerOf(InputEventHandler* listener) { return static_cast<PrSetPieceTaker*>(listener); }

// A key's first event (its start).
constexpr std::uint32_t kFirstEvent = 1u;

// The arming rule: the mode keys and the air pass act only once one of them
// was seen starting in this role.
bool Armed(PrSetPieceTaker* taker, const InputTrigger& trigger)
{
    // A key already held when the role begins sends later events without a start, and those must
    // not act. One start arms the switch, cycle and air pass keys together, and nothing here
    // disarms them.
    if ((trigger.fired & kFirstEvent) != 0) {
        taker->modeKeyDown = 1;
    }
    return taker->modeKeyDown != 0;
}
int GroundPassEvent(InputEventHandler* l, const InputTrigger& t)
{
    (void)t;
    return TakerOf(l)->OnGroundPass();
}
int ThroughBallEvent(InputEventHandler* l, const InputTrigger& t)
{
    (void)t;
    return TakerOf(l)->OnThroughBall();
}
int AirPassEvent(InputEventHandler* l, const InputTrigger& t)
{
    if (!Armed(TakerOf(l), t)) {
        return 0;
    }
    // A start wins over anything else in the same mask: fired 17 (1 and 16) is handed on as 1 and
    // only selects, while 16 alone stays 16.
    const int kind = (t.fired & kFirstEvent) != 0 ? 1 : static_cast<int>(t.fired);
    return TakerOf(l)->OnAirPass(kind, t.direction);
}
int ShotEvent(InputEventHandler* l, const InputTrigger& t)
{
    (void)l;
    (void)t;
    return 0;
}

}  // namespace

void PrSetPieceTaker::RegisterInputEvents(InputBinding* binding)
{
    AiPlayerRole::RegisterInputEvents(binding);
    // The mode and icon keys belong to the team role's input (it hands
    // them on to OnModeKey and OnSelectIcon).
    Register(binding, "GROUNDPASS", this, GroundPassEvent);
    Register(binding, "AIRPASS", this, AirPassEvent);
    Register(binding, "THROUGHBALL", this, ThroughBallEvent);
    Register(binding, "SHOT", this, ShotEvent);
}

int PrSetPieceTaker::OnModeKey(int key, const InputTrigger& trigger)
{
    // Arming happens even when the handler below then refuses, so a key first pressed before he is
    // ready still counts later.
    if (!Armed(this, trigger)) {
        return 0;
    }
    return key == 0 ? OnSwitchMode() : OnCycleIcons();
}

int PrSetPieceTaker::KickToNearestMate()
{
    AiPlayer* p = GetPlayer();
    const Vec4 ball = TakerBallPosition();
    AiPlayer* nearest = nullptr;
    float best = 9e20f;
    for (AiPlayer* mate : p->team->players) {
        // The keeper is left out here, whereas the long ball in DecideComputerKick does consider
        // him.
        if (mate == nullptr || mate == p || mate->IsKeeper() != 0 || mate->IsInjured() != 0) {
            continue;
        }
        const float dx = mate->position.x - ball.x;
        const float dz = mate->position.z - ball.z;
        const float d2 = dx * dx + dz * dz;
        if (d2 < best) {
            best = d2;
            nearest = mate;
        }
    }
    Vec4 point{0.0f, 0.0f, 0.0f, 1.0f};
    if (nearest != nullptr) {
        point = nearest->position;
    } else {
        // Nobody to pass to: 15 m towards the middle of the pitch.
        const float n = std::sqrt(ball.x * ball.x + ball.z * ball.z);
        // A ball at (30, 40) has n = 50 and direction (-0.6, -0.8), which gives the point (21,
        // 28). Within a metre of the centre that direction means little, so the pass goes towards
        // the attacked end.
        const Vec4 d = n > 1.0f ? Vec4{-ball.x / n, 0.0f, -ball.z / n, 0.0f}
                                : Vec4{-p->team->GetEndSign(), 0.0f, 0.0f, 0.0f};
        point = Vec4{ball.x + 15.0f * d.x, 0.0f, ball.z + 15.0f * d.z, 1.0f};
    }
    PaPass* pass = MakeGroundPass();
    pass->AddRef();
    const int planned = pass->PlanToPoint(nearest, point);
    // A failed plan leaves the phase at 0, so TakeComputerKick can try again next frame.
    if (planned != 0) {
        CommitKick();
    }
    return StartIfPlanned(pass, planned);
}

int PrSetPieceTaker::OnMotionPlanEnded(int flag)
{
    (void)flag;
    AiPlayer* p = GetPlayer();
    const Vec4 ball = TakerBallPosition();
    // This stand also settles where a pass without any option goes, since KickDirection reads his
    // facing.
    p->RequestStandFacingDirection(Vec4{ball.x - p->position.x, 0.0f, ball.z - p->position.z, 0.0f}, 0);
    return 1;
}

Vec4 PrSetPieceTaker::KickDirection()
{
    const AiPlayer* p = GetPlayer();
    return Vec4{p->facing.x, 0.0f, p->facing.z, 0.0f};
}

void PrSetPieceTaker::CommitKick()
{
    // Phase 1 closes the gates in TakeComputerKick and UpdateControlled, which act only in phase
    // 0.
    if (TrSetPiece* role = SetPieceRole()) {
        role->SetPhase(1);
    }
}

// This and the two makers below return a new pass. The caller takes a reference before planning
// and leaves the release to StartIfPlanned.
PaPass* PrSetPieceTaker::MakeGroundPass() { return new PaSetPieceGroundPass(GetPlayer()); }

PaPass* PrSetPieceTaker::MakeAirPass() { return new PaSetPieceAirPass(GetPlayer()); }

PaPass* PrSetPieceTaker::MakeCross() { return new PaSetPieceCross(GetPlayer()); }

float PrSetPieceTaker::RateLongBall(float d, float c)
{
    float f = 0.0f;
    if (d >= 30.0f && d <= 70.0f) {
        f = 1.0f;
    } else if (d >= 12.67f && d < 30.0f) {
        // Rises from 0 at 12.67 m to just under 0.9 at 30 m, where the rating steps up to 1. At 20
        // m and c = 1 it is about 0.38.
        f = 0.9f * (d - 12.67f) / (30.0f - 12.67f);
    }
    return f * c;
}

bool PrSetPieceTaker::OptionTarget(const BallUserOption& option, Vec4& point)
{
    // An option that never set its target point answers the pitch's centre
    // at ground level: no place to kick a restart to.
    point = option.GetTargetPoint();
    return point.x != 0.0f || point.z != 0.0f;
}

int PrSetPieceTaker::DecideComputerKick()
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr || p->team == nullptr || p->action != nullptr) {
        return 0;
    }
    const TrSetPiece* role = SetPieceRole();
    if (role == nullptr || role->phase != 0) {
        return 0;
    }
    const Vec4 ball = TakerBallPosition();
    const Vec4 goal = role->AttackedGoalCentre();
    const float gx = goal.x - ball.x;
    const float gz = goal.z - ball.z;
    const float goalDistance = std::sqrt(gx * gx + gz * gz);
    if (goalDistance > kLongBallDistance) {
        AiPlayer* best = nullptr;
        // Starting at 0 with a strict comparison rules out team-mates at a bad distance or on the
        // side away from the goal, whose cosine is negative.
        float bestScore = 0.0f;
        for (AiPlayer* mate : p->team->players) {
            if (mate == nullptr || mate == p || mate->IsInjured() != 0) {
                continue;
            }
            const float mx = mate->position.x - ball.x;
            const float mz = mate->position.z - ball.z;
            const float d = std::sqrt(mx * mx + mz * mz);
            // Cosine of the angle between team-mate and goal as seen from the ball. With the goal
            // 60 m away along x and a mate at offset (30, 40), it is 1800 / (50 * 60) = 0.6, and
            // at 50 m that is also his score.
            const float c = d > 0.0f ? (mx * gx + mz * gz) / (d * goalDistance) : 0.0f;
            const float score = RateLongBall(d, c);
            if (score > bestScore) {
                bestScore = score;
                best = mate;
            }
        }
        if (best != nullptr) {
            PaPass* pass = MakeAirPass();
            pass->AddRef();
            const int planned = pass->PlanToTeamMate(best, 1.0f);
            if (planned != 0) {
                CommitKick();
            }
            // A long ball that cannot be aimed does not end the attempt: the brain's option is
            // tried in the same call.
            if (StartIfPlanned(pass, planned) != 0) {
                return 1;
            }
        }
    }
    // Otherwise his brain's chosen option: a pass to its team-mate at its
    // target, the restart cross to its point; without an option a ground
    // pass along his facing. Any other option (a clearance, a shot) is no
    // kick from a dead ball this frame.
    BallUserBrain* brain = p->ballUserBrain;
    const BallUserOption* option = brain != nullptr ? brain->GetChosenOptionRaw() : nullptr;
    const int kind = option != nullptr ? option->kind : -1;
    PaPass* pass = nullptr;
    int planned = 0;
    if (kind == BallUserOptionKind::kGroundPass || kind == BallUserOptionKind::kAirPassToHead ||
        kind == BallUserOptionKind::kAirPassToFeet || kind == BallUserOptionKind::kCross) {
        Vec4 point{};
        const bool hasPoint = OptionTarget(*option, point);
        // Leaves before a pass is made, so there is nothing to release.
        if (!hasPoint && option->targetPlayer == nullptr) {
            return 0;  // an option with nowhere to play to
        }
        pass = kind == BallUserOptionKind::kGroundPass ? MakeGroundPass()
               : kind == BallUserOptionKind::kCross    ? MakeCross()
                                                       : MakeAirPass();
        pass->AddRef();
        // An option without a receiver is played to its point, one with both to the receiver at
        // that point, and one with only a receiver to the man himself.
        if (option->targetPlayer == nullptr) {
            planned = pass->PlanToPoint(nullptr, point);
        } else if (hasPoint) {
            planned = pass->PlanToReceiver(option->targetPlayer, point, 1.0f);
        } else {
            planned = pass->PlanToTeamMate(option->targetPlayer, 1.0f);
        }
    } else if (option == nullptr) {
        pass = MakeGroundPass();
        pass->AddRef();
        planned = pass->PlanPass(KickDirection(), 1.0f);
    } else {
        // The 0 makes TakeComputerKick ask again next frame, by when the brain may have chosen
        // otherwise, until the fallback delay has passed.
        return 0;
    }
    if (planned != 0) {
        CommitKick();
    }
    return StartIfPlanned(pass, planned);
}
