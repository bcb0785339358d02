/*
 * Turns button stages and the brain's chosen option into request records that say what the player
 * is to do with the ball. Input events enter through the free functions below and reach the On
 * handlers; those and ActOnBrainDecision end in the Post methods, which test permission, take a
 * record with TakeRequestRecord and make it currentRequest. Charged kicks also use two timers kept
 * on the team: a press starts one, and firing reads its charge before stopping it.
 * groundPassPressTime ties a ground pass to an air-pass or through-ball press soon after it, which
 * PassAndReturn then takes before the normal handling.
 */
#include "matchai/onball/PrBallUser.h"

#include "foundation/EventManager.h"
#include "gamedata/MatchData.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/AiTimer.h"
#include "match/MatchFlowEvents.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/onball/CrossAssessment.h"
#include "matchai/onball/DribbleOptions.h"
#include "matchai/onball/TeamPassTracker.h"

#include <algorithm>
#include <cmath>

namespace {

// The positive sentinel for a point that does not exist, beside the negative kUnset. The two must
// stay distinct, because ActOnBrainDecision passes one or the other as a shot's target.
constexpr float kNever = 9e20f;
constexpr float kUnset = BallUserRequest::kUnset;

// The downcast is unchecked. It holds because RegisterInputEvents registers a PrBallUser as the
// listener for the functions below.
PrBallUser* RoleOf(InputEventHandler* listener) { return static_cast<PrBallUser*>(listener); }

int GroundPassEvent(InputEventHandler* l, const InputTrigger& t) { return RoleOf(l)->OnGroundPass(int(t.stage)); }
int AirPassEvent(InputEventHandler* l, const InputTrigger& t) { return RoleOf(l)->OnAirPass(int(t.stage), t.GetElapsed()); }
int ThroughBallEvent(InputEventHandler* l, const InputTrigger& t)
{
    return RoleOf(l)->OnThroughBall(int(t.stage), t.GetElapsed());
}
int ShotEvent(InputEventHandler* l, const InputTrigger& t) { return RoleOf(l)->OnShot(int(t.stage)); }
int KnockAheadEvent(InputEventHandler* l, const InputTrigger& t) { return RoleOf(l)->OnKnockAhead(int(t.stage)); }
// One button carries two moves, told apart by the trigger stage: 2 asks for the spin feint and 4
// for the step-over. Other stages return 0, so the event counts as not taken.
int SpinStepEvent(InputEventHandler* l, const InputTrigger& t)
{
    const int s = int(t.stage);
    return s == PrBallUser::kVariantA   ? RoleOf(l)->OnSkillMove(AiClassId::PASPINFEINT)
           : s == PrBallUser::kVariantB ? RoleOf(l)->OnSkillMove(AiClassId::PASTEPOVER)
                                        : 0;
}
int ShimmyEvent(InputEventHandler* l, const InputTrigger& t)
{
    const int s = int(t.stage);
    return s == PrBallUser::kVariantA   ? RoleOf(l)->OnSkillMove(AiClassId::PASHIMMY)
           : s == PrBallUser::kVariantB ? RoleOf(l)->OnSkillMove(AiClassId::PAFELVARRO)
                                        : 0;
}
int DiveEvent(InputEventHandler* l, const InputTrigger& t) { return int(t.stage) == PrBallUser::kPress ? RoleOf(l)->OnDive() : 0; }
int CancelEvent(InputEventHandler* l, const InputTrigger&) { return RoleOf(l)->OnCancelRequest(); }

// Brings an angle into the range from 0 up to a full turn. fmod keeps the sign of its input, so
// -0.5 stays -0.5 and needs the added turn to become about 5.78.
float Wrap(float a)
{
    a = std::fmod(a, kAiTwoPi);
    return a < 0.0f ? a + kAiTwoPi : a;
}

float Heading(const Vec4& v) { return Wrap(std::atan2(v.z, v.x)); }

// The w component is left out, so aims with w 1 and move directions with w 0 compare alike.
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Works in the ground plane and ignores height. Two points with the same x and z give the zero
// vector instead of a division by zero, so callers that need a real direction must test for it.
Vec4 UnitTowards(const Vec4& from, const Vec4& to)
{
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float len = std::hypot(dx, dz);
    return len > 0.0f ? Vec4{dx / len, 0.0f, dz / len, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

// The chase's aim for a chaser's receiving role; the ball's direction when
// there is no chase to ask.
Vec4 ChaserAim(const AiPlayer* player, const BallChaser* chaser)
{
    if (const BallChase* chase = BallChase::Instance()) {
        return chase->ChaserAimDirection(chaser);
    }
    // Without a game or a ball the player's own position is the target, which yields the zero
    // vector.
    return UnitTowards(player->position, gAiGame != nullptr && gAiGame->ball != nullptr ? gAiGame->ball->GetPosition()
                                                                                       : player->position);
}

bool IsKnockAhead(const BallUserRequest* r) { return r != nullptr && r->classId == AiClassId::PAKNOCKAHEAD; }

// A range test on class ids: it depends on the skill moves lying together between these two ids,
// so a new one must be numbered inside them.
bool SkillMoveClass(int id) { return id >= AiClassId::PASPECIALPASS && id <= AiClassId::PAFELVARRO; }

// The timer's full charge time.
float FullTime(const AiTimer* timer)
{
    const float full = timer != nullptr ? timer->GetHoldThreshold() : 0.0f;
    // A missing timer or a threshold of zero or less counts as one second, so ChargeOf can divide
    // by the result.
    return full > 0.0f ? full : 1.0f;
}

// A human's charge stage on the shot-power or pass-power list (the meter
// on screen follows it); computer players send nothing.
void SendPowerStage(const AiPlayer* player, bool shot, int stage)
{
    // The pad test keeps computer players silent, and the team is needed for the meter number
    // below.
    if (player == nullptr || player->pad == nullptr || player->team == nullptr) {
        return;
    }
    PowerMeterEvent event;
    event.stage = stage;
    event.meter = player->team->index & 1;
    (shot ? gEventManager.m_ShotPowerEvents : gEventManager.m_PassPowerEvents).Send(&event);
}

// The charge ends: full first when it got there, then the kick.
void SendPowerEnd(const AiPlayer* player, const AiTimer* timer, bool shot)
{
    if (timer == nullptr || !timer->IsRunning()) {
        return;
    }
    // The full stage must go out before the end stage. The caller also has to call this before
    // stopping the timer, since a timer that is not running sends nothing.
    if (timer->GetElapsed() >= FullTime(timer)) {
        SendPowerStage(player, shot, 3);
    }
    SendPowerStage(player, shot, 1);
}

}  // namespace

// ---- life -------------------------------------------------------------------

PrBallUser::PrBallUser(AiCharacter* owner) : AiPlayerRole(owner)
{
    SetClass(AiClassId::PRBALLUSER);
    if (AiPlayer* player = GetPlayer()) {
        player->AcquireBallUserBrain();
    }
}

// The charges are cancelled only when the release reports a nonzero result. Otherwise the team's
// timers are left as they are.
PrBallUser::~PrBallUser()
{
    if (AiPlayer* player = GetPlayer(); player != nullptr && player->ReleaseBallUserBrain() != 0) {
        CancelCharges();
    }
}

// The timer belongs to the team and is shared by its players; the pointer is borrowed and is null
// when there is no player or team.
AiTimer* PrBallUser::ShotTimer() const
{
    const AiPlayer* player = GetPlayer();
    return player != nullptr && player->team != nullptr ? &player->team->shotHoldTimer : nullptr;
}

AiTimer* PrBallUser::AirPassTimer() const
{
    const AiPlayer* player = GetPlayer();
    return player != nullptr && player->team != nullptr ? &player->team->passHoldTimer : nullptr;
}

// With a full time of 0.8 s, 0.4 s of holding gives 0.5 and 1.0 s gives 1. A negative startTime
// marks a timer that was not started and gives 0.
float PrBallUser::ChargeOf(const AiTimer* timer)
{
    if (timer == nullptr || timer->startTime < 0.0f) {
        return 0.0f;
    }
    return std::min(1.0f, timer->GetElapsed() / FullTime(timer));
}

void PrBallUser::CancelCharges()
{
    AiPlayer* player = GetPlayer();
    AiTimer* shot = ShotTimer();
    for (AiTimer* timer : {shot, AirPassTimer()}) {
        // The timers are shared by the team, so the player is passed along and the meter is told
        // only when Cancel reports that it did something.
        if (timer != nullptr && timer->Cancel(player)) {
            SendPowerStage(player, timer == shot, 1);
        }
    }
}

void PrBallUser::Enter()
{
    AiPlayerRole::Enter();
    // The constructor has already asked for a brain; this covers a player who has none by the time
    // the role is entered.
    if (AiPlayer* player = GetPlayer(); player != nullptr && player->ballUserBrain == nullptr) {
        player->AcquireBallUserBrain();
    }
    shotButtonDown = 0;
}

void PrBallUser::EnableInput()
{
    AiPlayerRole::EnableInput();
    AiPlayer* player = GetPlayer();
    for (AiTimer* timer : {ShotTimer(), AirPassTimer()}) {
        if (timer != nullptr) {
            timer->OnStopped(player);
        }
    }
    // OnShot ignores holds and releases while this is 0, so a shot button pressed before input was
    // enabled does nothing until it is pressed afresh.
    shotButtonDown = 0;
    CancelCharges();
}

// Takes over the pending request and the kind of charged kick from another ball user. A keeper's
// possession role passes nothing on, in line with InheritsInputFrom.
void PrBallUser::InheritInputState(AiPlayerRole* other)
{
    if (IsA(other, AiClassId::PRBALLUSER) == 0 || GetClassIdOf(other) == AiClassId::PRKEEPERPOSSESSOR) {
        return;
    }
    auto* previous = static_cast<PrBallUser*>(other);
    if (previous->currentRequest != nullptr) {
        // The request is copied by value because the pointer leads into the previous role's own
        // record, which goes when that role does. Using requestB leaves requestA free, and
        // TakeRequestRecord picks requestA first while nothing is queued.
        requestB = *previous->currentRequest;
        currentRequest = &requestB;
    }
    chargedKick = previous->chargedKick;
    AiPlayerRole::InheritInputState(other);
}

int PrBallUser::AllowsRoleChange(int classId)
{
    // Only a class id is at hand, not an object, so the class ancestry is looked up in the
    // registry.
    const AiClassInfo* info = AiClassRegistry::GetSlot(classId);
    return IsA(info, AiClassId::PRCUTSCENE) != 0 || IsA(info, AiClassId::PRDEADBALL) != 0 ? 1 : 0;
}

int PrBallUser::InheritsInputFrom(AiCharacterBehaviour* previous)
{
    return IsA(previous, AiClassId::PRBALLUSER) != 0 && IsA(previous, AiClassId::PRKEEPERPOSSESSOR) == 0 ? 1 : 0;
}

void PrBallUser::SetHoldFlag()
{
    AiPlayerRole::SetHoldFlag();
    if (currentRequest != nullptr) {
        currentRequest->hold = 0;
    }
}

int PrBallUser::OnGroupAssigned(AiTeamRole* teamRole) { return IsA(teamRole, AiClassId::TRNORMALPLAYATT) != 0 ? 1 : 0; }

// Binds the nine ball buttons on top of those of the base role. The strings are lookup keys and
// must match the names used by the input setup.
void PrBallUser::RegisterInputEvents(InputBinding* binding)
{
    AiPlayerRole::RegisterInputEvents(binding);
    Register(binding, "GROUNDPASS", this, GroundPassEvent);
    Register(binding, "AIRPASS", this, AirPassEvent);
    Register(binding, "THROUGHBALL", this, ThroughBallEvent);
    Register(binding, "SHOT", this, ShotEvent);
    Register(binding, "KNOCKAHEAD", this, KnockAheadEvent);
    Register(binding, "SPINFEINTSTEPOVER", this, SpinStepEvent);
    Register(binding, "SHIMMYFELVARRO", this, ShimmyEvent);
    Register(binding, "DELIBERATEDIVE", this, DiveEvent);
    Register(binding, "CANCELREQUEST", this, CancelEvent);
}

// ---- checks -----------------------------------------------------------------

bool PrBallUser::MayAct() const { return currentRequest == nullptr || currentRequest->busy == 0; }

// Restrains only the player who made the tracked pass; for others, or with no pass tracked, it
// answers true. The passer may kick again only when the tracker is in state 1 and he takes part in
// the chase.
bool PrBallUser::PassTrackerAllows() const
{
    const AiPlayer* player = GetPlayer();
    const TeamPassTracker* tracker = player != nullptr && player->team != nullptr ? player->team->passTracker : nullptr;
    if (tracker == nullptr || tracker->passKind == -1 || tracker->passer != player) {
        return true;
    }
    return tracker->state == 1 && BallChase::IsParticipant(player) != 0;
}

// Refuses while the current request is busy. Beyond that it limits only teams with a pad, so
// computer-only teams pass straight through.
bool PrBallUser::TimingAllows() const
{
    if (currentRequest != nullptr && currentRequest->busy != 0) {
        return false;
    }
    const AiPlayer* player = GetPlayer();
    if (player == nullptr || player->team == nullptr || !player->team->HasPads() || gAiGame == nullptr) {
        return true;
    }
    const AiPlayer* last = gAiGame->GetBallLastToucher();
    // No wait applies when his own side touched the ball last, or when the ball cannot be played
    // at this moment anyway, since the request then lies waiting.
    if ((last != nullptr && last->team == player->team) || !BallChase::CanBallUserAct()) {
        return true;
    }
    // After another side's touch a playable ball must rest 0.6 s. With a touch at 10.0, a request
    // at 10.4 is refused and one at 10.7 goes through.
    return AiNow() - gAiGame->GetBallTouchTime() >= 0.6f;
}

// The queued record is spared because it may still be waiting to be carried out; the other is
// wiped and reused, even if it held the current request. With requestA queued the result is
// requestB, otherwise requestA. Pointers kept to an earlier current request therefore see new
// contents after this call.
BallUserRequest* PrBallUser::TakeRequestRecord()
{
    BallUserRequest* record = queuedRequest == &requestA ? &requestB : &requestA;
    record->Reset();
    currentRequest = record;
    return record;
}

// ---- posting ----------------------------------------------------------------

bool PrBallUser::PostKickRequest(int classId, const Vec4& target, const Vec4& auxTarget, float power)
{
    if (!MayAct() || !PassTrackerAllows() || !TimingAllows()) {
        return false;
    }
    // Clamped before the duplicate test, so that it is compared with stored powers in the same
    // range.
    power = std::clamp(power, 0.0f, 1.0f);
    const BallChaser* chaser = GetChaser();
    const int immediate = BallChase::CanBallUserAct() ||
                                  (chaser != nullptr && chaser->Has(BallChaser::kNoFirstTime | BallChaser::kControlFollowUp))
                              ? 1
                              : 0;
    const float now = AiNow();
    // Looks for a near copy of this kick among the pending requests: same class and immediacy,
    // aims within about 26 degrees (dot product above 0.9 for unit vectors) and powers less than
    // 0.2 apart.
    for (const BallUserRequest* r : {queuedRequest, currentRequest}) {
        if (r == nullptr || r->classId != classId || r->immediate != immediate || !(Dot(r->target, target) > 0.9f) ||
            !(std::fabs(r->power - power) < 0.2f)) {
            continue;
        }
        // A repeat of an immediate kick is refused outright. For a waiting kick the repeat is
        // refused once the earlier one is 20 frames old, while a younger one is replaced. The
        // small tolerance lets exactly 20 frames count despite rounding.
        if (immediate != 0 || now - r->time >= 20.0f * AiFrameTime() - 1e-5f) {
            return false;
        }
    }
    currentRequest = nullptr;
    BallUserRequest* r = TakeRequestRecord();
    r->immediate = static_cast<std::uint8_t>(immediate);
    r->classId = classId;
    r->target = target;
    r->isKick = 1;
    r->power = power;
    // Kicks take this flag from their power, not from the sprint button as shots and skill moves
    // do: a power of 0.9 sets it and 0.5 does not.
    r->sprint = forceSprint == 1 || power > 0.8f ? 1 : 0;
    r->ballHeight = gAiGame != nullptr && gAiGame->ball != nullptr ? gAiGame->ball->GetPosition().y : 0.0f;
    // An unset point is recognised by its x alone. The record then keeps the unset auxTarget it
    // got from Reset.
    if (auxTarget.x != kUnset) {
        r->auxTarget = auxTarget;
    }
    r->time = now;
    lastRequestTime = now;
    if (const BallChase* chase = BallChase::Instance()) {
        chase->TouchProgress(*r);
    } else {
        r->touchProgress = kUnset;
    }
    return true;
}

// Applies the same three permission tests as a kick but makes no search for duplicates. A repeated
// shot that is not immediate simply replaces the earlier one.
bool PrBallUser::PostShotRequest(const Vec4& target, float power)
{
    if (!MayAct() || !PassTrackerAllows() || !TimingAllows()) {
        return false;
    }
    const AiPlayer* player = GetPlayer();
    const BallChaser* chaser = GetChaser();
    const int immediate = BallChase::CanBallUserAct() ||
                                  (chaser != nullptr && chaser->Has(BallChaser::kNoFirstTime | BallChaser::kControlFollowUp))
                              ? 1
                              : 0;
    currentRequest = nullptr;
    BallUserRequest* r = TakeRequestRecord();
    r->immediate = static_cast<std::uint8_t>(immediate);
    r->classId = AiClassId::PASHOT;
    r->target = target;
    r->isShot = 1;
    r->power = std::clamp(power, 0.0f, 1.0f);
    r->sprint = forceSprint == 1 || (player != nullptr && player->IsSprinting() != 0) ? 1 : 0;
    // An immediate shot blocks further requests at once, since MayAct is false while the current
    // record is busy. A shot that has to wait leaves the player free to change his mind.
    r->busy = static_cast<std::uint8_t>(immediate);
    r->time = AiNow();
    lastRequestTime = r->time;
    return true;
}

// Skill moves need the ball under his own side's control: they are refused unless a team-mate or
// he himself touched it last, and while a special pass is running.
bool PrBallUser::PostSkillMoveRequest(int classId, const Vec4& aim, float power)
{
    const AiPlayer* player = GetPlayer();
    if (player == nullptr || !MayAct() || !TimingAllows() || IsA(player->action, AiClassId::PASPECIALPASS) != 0) {
        return false;
    }
    // The records keep their old class id after use, so a record counts only if it is still
    // current or queued. One pending skill move is enough to refuse another.
    for (const BallUserRequest* r : {&requestA, &requestB}) {
        if ((r == currentRequest || r == queuedRequest) && SkillMoveClass(r->classId)) {
            return false;
        }
    }
    const AiPlayer* last = gAiGame != nullptr ? gAiGame->GetBallLastToucher() : nullptr;
    if (last == nullptr || last->team != player->team) {
        return false;
    }
    const BallChaser* chaser = GetChaser();
    // A ball that cannot be played now is accepted only when the chaser is due a follow-up after
    // control, because the request is marked immediate below.
    if (!BallChase::CanBallUserAct() && (chaser == nullptr || !chaser->Has(BallChaser::kControlFollowUp))) {
        return false;
    }
    currentRequest = nullptr;
    BallUserRequest* r = TakeRequestRecord();
    r->classId = classId;
    r->target = aim;
    r->power = std::clamp(power, 0.0f, 1.0f);
    r->isSkillMove = 1;
    r->immediate = 1;
    r->sprint = forceSprint == 1 || player->IsSprinting() != 0 ? 1 : 0;
    r->time = AiNow();
    lastRequestTime = r->time;
    return true;
}

// Movement needs no more than MayAct; neither the tracked pass nor the touch delay holds it back.
// The record has class id 0 and is known by isMove, and its power field carries the speed.
bool PrBallUser::PostMoveRequest(const Vec4& direction, int sprint, float speed)
{
    if (!MayAct()) {
        return false;
    }
    BallUserRequest* r = TakeRequestRecord();
    r->isMove = 1;
    r->target = direction;
    r->sprint = forceSprint == 1 ? 1 : static_cast<std::uint8_t>(sprint != 0);
    const BallChaser* chaser = GetChaser();
    r->immediate = (chaser != nullptr && chaser->Has(BallChaser::kControlFollowUp | BallChaser::kNoFirstTime)) ||
                           BallChase::CanBallUserAct()
                       ? 1
                       : 0;
    r->power = std::clamp(speed, 0.0f, 1.0f);
    r->time = AiNow();
    lastRequestTime = r->time;
    return true;
}

// Only the actual possessor may dive, and only while his active behaviour is a ball-user role or a
// control action. These tests come before a record is taken, so a refused dive leaves the pending
// request untouched.
bool PrBallUser::PostDiveRequest()
{
    const AiPlayer* player = GetPlayer();
    if (!MayAct() || player == nullptr || gAiGame == nullptr || gAiGame->GetBallPossessor() != player) {
        return false;
    }
    const AiCharacterBehaviour* active = player->GetActiveBehaviour();
    if (IsA(active, AiClassId::PRBALLUSER) == 0 && IsA(active, AiClassId::PACONTROL) == 0) {
        return false;
    }
    currentRequest = nullptr;
    BallUserRequest* r = TakeRequestRecord();
    r->immediate = 1;
    r->isDive = 1;
    r->classId = AiClassId::PADELIBERATEDIVE;
    r->time = AiNow();
    lastRequestTime = r->time;
    return true;
}

// Sends the ball back along the tracked pass: the receiver becomes the kicker and the original
// passer the receiver. It is refused unless this player is the tracked receiver.
bool PrBallUser::PostReturnPass()
{
    AiPlayer* player = GetPlayer();
    const TeamPassTracker* tracker = player != nullptr && player->team != nullptr ? player->team->passTracker : nullptr;
    if (!MayAct() || tracker == nullptr || tracker->passer == nullptr || tracker->receiver != player) {
        return false;
    }
    BallUserRequest* r = TakeRequestRecord();
    // The return is of the same kind as the pass that came: kind 0 is answered with a through
    // ground pass, other kinds with an air pass.
    r->classId = tracker->passKind == 0 ? AiClassId::PATHROUGHGROUNDPASS : AiClassId::PAAIRPASS;
    r->immediate = 1;
    r->power = 1.0f;
    r->isKick = 1;
    r->receiver = tracker->passer;
    r->target = UnitTowards(player->position, tracker->passer->position);
    r->sprint = forceSprint == 1 || player->IsSprinting() != 0 ? 1 : 0;
    r->time = AiNow();
    lastRequestTime = r->time;
    return true;
}

// Tells a caller that an equivalent move is already pending: directions within about 18 degrees
// for unit vectors, speeds less than 0.2 apart and the same sprint choice.
bool PrBallUser::MatchesPendingMove(const Vec4& direction, float speed, int sprint) const
{
    for (const BallUserRequest* r : {queuedRequest, currentRequest}) {
        if (r != nullptr && r->isMove != 0 && Dot(r->target, direction) > 0.95f && std::fabs(r->power - speed) < 0.2f &&
            int(r->sprint != 0) == int(sprint != 0)) {
            return true;
        }
    }
    return false;
}

// ---- charged buttons ----------------------------------------------------------

bool PrBallUser::InCrossingZone(const AiPlayer* player)
{
    return player != nullptr && player->team != nullptr &&
           BallUserBrain::InCrossingZone(player->position, player->team->end & 1);
}

bool PrBallUser::IsThroughBall(const AiPlayer* player, const AiPlayer* mate, const Vec4& target)
{
    constexpr float kThroughLead = 3.0f;
    const Pitch* pitch = Pitch::Instance();
    if (player == nullptr || mate == nullptr || player->team == nullptr || pitch == nullptr) {
        return false;
    }
    const float goalX = pitch->goals[1 - (player->team->end & 1)].goalLineX;
    const float attack = goalX > player->position.x ? 1.0f : -1.0f;
    // Multiplying by attack makes forward positive for both ends. Attacking towards positive x
    // from 10 with a team-mate at 14, a target at 15 passes both tests (5 and 1); one at 13 has
    // the 3 m lead but lies 1 m short of him and fails.
    return (target.x - player->position.x) * attack >= kThroughLead && (target.x - mate->position.x) * attack >= 0.0f;
}

Vec4 PrBallUser::HumanAim() const
{
    const AiPlayer* player = GetPlayer();
    if (player == nullptr) {
        return Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    }
    // A centred stick must not reach the division, where its length would be zero. Only the
    // direction is used, so a half-pushed stick aims as firmly as a full one.
    if (player->pad != nullptr && (player->pad->leftStickX != 0.0f || player->pad->leftStickZ != 0.0f)) {
        const float len = std::hypot(player->pad->leftStickX, player->pad->leftStickZ);
        return Vec4{player->pad->leftStickX / len, 0.0f, player->pad->leftStickZ / len, 1.0f};
    }
    return player->facing;
}

// The charge is read and the meter closed before Stop, as both depend on the timer still running.
// The choice between cross and air pass follows where the player stands at this moment, not where
// he pressed.
void PrBallUser::FireAirPass()
{
    AiTimer* timer = AirPassTimer();
    const float power = ChargeOf(timer);
    SendPowerEnd(GetPlayer(), timer, false);
    if (timer != nullptr) {
        timer->Stop();
    }
    const int classId = InCrossingZone(GetPlayer()) ? AiClassId::PACROSS : AiClassId::PAAIRPASS;
    PostKickRequest(classId, HumanAim(), Vec4{kUnset, kUnset, kUnset, 1.0f}, power);
    groundPassPressTime = kUnset;
}

void PrBallUser::FireShotButton()
{
    AiTimer* timer = ShotTimer();
    const float power = ChargeOf(timer);
    SendPowerEnd(GetPlayer(), timer, true);
    if (timer != nullptr) {
        timer->Stop();
    }
    // Tested after the timer has been stopped, so a player who may not act still loses his charge
    // and the meter still ends.
    if (MayAct()) {
        if (chargedKick == kChargeShot) {
            PostShotRequest(HumanAim(), power);
        } else if (PostKickRequest(AiClassId::PADEFENSIVECLEARANCE, HumanAim(), Vec4{kUnset, kUnset, kUnset, 1.0f},
                                   1.0f)) {
            // PostKickRequest has just made the new record current, so the pointer is valid here.
            // The clearance is kicked at full power whatever the charge was.
            currentRequest->fromShotButton = 1;
        }
    }
    groundPassPressTime = kUnset;
}

// Ends both charges and fires the kind recorded in chargedKick at power 1. Here the cross is
// decided by the button press, unlike in FireAirPass, and kChargeNone posts nothing.
void PrBallUser::FireAtFullPower()
{
    AiTimer* shot = ShotTimer();
    for (AiTimer* timer : {shot, AirPassTimer()}) {
        SendPowerEnd(GetPlayer(), timer, timer == shot);
        if (timer != nullptr) {
            timer->Stop();
        }
    }
    const Vec4 none{kUnset, kUnset, kUnset, 1.0f};
    if (chargedKick == kChargeShot) {
        PostShotRequest(HumanAim(), 1.0f);
    } else if (chargedKick == kChargeAirPass || chargedKick == kChargeCross) {
        PostKickRequest(chargedKick == kChargeCross ? AiClassId::PACROSS : AiClassId::PAAIRPASS, HumanAim(), none, 1.0f);
    }
    groundPassPressTime = kUnset;
}

// ---- input events -------------------------------------------------------------

int PrBallUser::OnGroundPass(int phase)
{
    if (phase != kPress) {
        return 0;
    }
    // The press time is noted only when the request was accepted, because it opens the window in
    // which PassAndReturn takes the next button. The event counts as taken either way.
    if (PostKickRequest(AiClassId::PAGROUNDPASS, HumanAim(), Vec4{kUnset, kUnset, kUnset, 1.0f}, 0.0f)) {
        groundPassPressTime = AiNow();
    }
    return 1;
}

// Takes an air-pass or through-ball event as part of a pass and return, or gives 0 so that the
// button does its normal work. chaseState is 1 from the press until the first hold or release
// settles what kind of pass it is.
int PrBallUser::PassAndReturn(int trackedKind, int phase, float heldTime)
{
    AiPlayer* player = GetPlayer();
    TeamPassTracker* tracker = player != nullptr && player->team != nullptr ? player->team->passTracker : nullptr;
    // His own pass of this kind is already under way, so the button asks for the ball back instead
    // of kicking. The request is made on release, and the other stages are swallowed.
    if (tracker != nullptr && tracker->passer == player && tracker->passKind == trackedKind) {
        if (phase == kRelease && tracker->returnRequested == 0) {
            tracker->returnRequested = 1;
        }
        return 1;
    }
    const bool oneHuman = player != nullptr && player->team != nullptr && player->team->pads.size() <= 1;
    // Adding heldTime measures the half second up to the press, however long the button stays
    // down. With a ground pass at 20.0, a press at 20.3 is inside; held until 20.7, it is still
    // inside, as 0.7 is below 0.9. An unset press time gives a huge difference and closes the
    // window.
    if (!(MayAct() && oneHuman && AiNow() - groundPassPressTime < heldTime + 0.5f)) {
        chaseState = 0;
        return 0;
    }
    if (phase == kPress) {
        chaseState = 1;
        return 1;
    }
    // The first hold after the press posts a held pass. Later holds are swallowed as long as that
    // armed and held request is still pending.
    if (phase == kHeld) {
        if (chaseState == 1) {
            PostFirstTimePass(1);
            chaseState = 0;
            return 1;
        }
        for (const BallUserRequest* r : {currentRequest, queuedRequest}) {
            if (r != nullptr && r->armed != 0 && r->held != 0) {
                return 1;
            }
        }
        return 0;
    }
    if (phase == kRelease) {
        if (chaseState == 1) {
            chaseState = 0;
            // A release before any hold event counts as a tap only up to 0.12 s. A longer one is
            // taken without posting a pass.
            if (heldTime <= 0.12f) {
                PostFirstTimePass(0);
            }
            return 1;
        }
        // Letting go frees the held pass already posted instead of adding a second one. If it is
        // no longer pending, an unheld pass is posted below.
        for (BallUserRequest* r : {currentRequest, queuedRequest}) {
            if (r != nullptr && r->armed != 0 && r->held != 0) {
                r->held = 0;
                return 1;
            }
        }
        PostFirstTimePass(0);
        return 1;
    }
    return 0;
}

// Posts an armed ground pass at half power; held marks that the button is still down. MayAct is
// not called because TimingAllows already refuses a busy current request.
bool PrBallUser::PostFirstTimePass(int held)
{
    AiPlayer* player = GetPlayer();
    const TeamPassTracker* tracker = player != nullptr && player->team != nullptr ? player->team->passTracker : nullptr;
    if (player == nullptr || (tracker != nullptr && tracker->passer == player) || !TimingAllows()) {
        return false;
    }
    // Must be worked out before TakeRequestRecord, which sets currentRequest. The pass is chained
    // when an immediate kick less than half a second old is queued and nothing else is current.
    const bool chained = currentRequest == nullptr && queuedRequest != nullptr && queuedRequest->immediate != 0 &&
                         queuedRequest->isKick != 0 && AiNow() - queuedRequest->time < 0.5f;
    BallUserRequest* r = TakeRequestRecord();
    r->chained = chained ? 1 : 0;
    r->classId = AiClassId::PAGROUNDPASS;
    r->power = 0.5f;
    r->isKick = 1;
    r->target = HumanAim();
    r->immediate = 1;
    r->armed = 1;
    r->held = static_cast<std::uint8_t>(held != 0);
    r->sprint = forceSprint == 1 || player->IsSprinting() != 0 ? 1 : 0;
    r->time = AiNow();
    lastRequestTime = r->time;
    return true;
}

// PassAndReturn goes first, so a press it takes never starts the charge. Otherwise a press starts
// the timer, and either a full charge or the release fires the kick.
int PrBallUser::OnAirPass(int phase, float heldTime)
{
    if (PassAndReturn(1, phase, heldTime) != 0) {
        return 1;
    }
    AiTimer* timer = AirPassTimer();
    if (phase == kPress) {
        if (timer != nullptr && timer->Start(GetPlayer())) {
            SendPowerStage(GetPlayer(), false, 0);
            SendPowerStage(GetPlayer(), false, 2);
        }
        chargedKick = MayAct() && InCrossingZone(GetPlayer()) ? kChargeCross : kChargeAirPass;
    } else if (phase == kHeld) {
        if (timer != nullptr && timer->IsRunning() && timer->GetElapsed() >= FullTime(timer)) {
            // Remembers that the full charge has already fired, so the release that follows clears
            // the mark instead of kicking a second time.
            autoFired = 1;
            FireAirPass();
        }
    } else if (phase == kRelease) {
        if (autoFired != 0) {
            autoFired = 0;
        } else if (timer != nullptr && timer->IsRunning()) {
            FireAirPass();
        }
    }
    return 1;
}

// Without a pass and return the kick goes out on the press at full power. Hold and release are
// passed on only because PassAndReturn needs them.
int PrBallUser::OnThroughBall(int phase, float heldTime)
{
    if (PassAndReturn(0, phase, heldTime) != 0) {
        return 1;
    }
    if (phase == kPress) {
        PostKickRequest(AiClassId::PATHROUGHGROUNDPASS, HumanAim(), Vec4{kUnset, kUnset, kUnset, 1.0f}, 1.0f);
    }
    return 1;
}

int PrBallUser::OnShot(int phase)
{
    AiTimer* timer = ShotTimer();
    const AiPlayer* player = GetPlayer();
    if (phase == kPress) {
        const Pitch* pitch = Pitch::Instance();
        const int third = pitch != nullptr && player != nullptr && player->team != nullptr
                              ? pitch->GetThird(player->position, player->team->end & 1)
                              : 1;
        // Charging takes place in thirds 1 and 2 only; without a pitch or team, third 1 is
        // assumed. Elsewhere kChargeNone makes the release fire a clearance in FireShotButton.
        if (third == 1 || third == 2) {
            chargedKick = kChargeShot;
            if (timer != nullptr && timer->Start(player)) {
                SendPowerStage(player, true, 0);
                SendPowerStage(player, true, 2);
            }
        } else {
            chargedKick = kChargeNone;
        }
        shotButtonDown = 1;
    } else if (phase == kHeld && shotButtonDown != 0) {
        if (timer != nullptr && timer->IsRunning() && timer->GetElapsed() >= FullTime(timer)) {
            autoFired = 1;
            FireShotButton();
        }
    } else if (phase == kRelease && shotButtonDown != 0) {
        shotButtonDown = 0;
        if (autoFired != 0) {
            autoFired = 0;
        } else {
            FireShotButton();
        }
    }
    return 1;
}

// A running action must carry flag 0x100 to let a skill move in. The event is taken even when it
// is refused, and a permitted attempt clears the ground-pass time, closing the pass-and-return
// window.
int PrBallUser::OnSkillMove(int classId)
{
    const AiPlayer* player = GetPlayer();
    if (player == nullptr || !MayAct() || !BallChase::CanBallUserAct() ||
        (player->action != nullptr && (player->action->flags & 0x100u) == 0)) {
        return 1;
    }
    PostSkillMoveRequest(classId, HumanAim(), 1.0f);
    groundPassPressTime = kUnset;
    return 1;
}

int PrBallUser::OnKnockAhead(int phase)
{
    if (phase != kVariantA) {
        return 0;
    }
    const float now = AiNow();
    // Both records are searched, pending or not, because their class and time stay readable until
    // reuse. After a knock-ahead at 30.0 a second trigger at 30.3 is swallowed; at 30.5 it goes on
    // to OnSkillMove.
    for (const BallUserRequest* r : {&requestA, &requestB}) {
        if (IsKnockAhead(r) && now - r->time < 0.4f) {
            return 1;
        }
    }
    return OnSkillMove(AiClassId::PAKNOCKAHEAD);
}

int PrBallUser::OnDive()
{
    PostDiveRequest();
    return 1;
}

// Withdraws kicks, shots and other ball actions but leaves moves alone, so the player keeps
// running. A possessor does not take the event.
int PrBallUser::OnCancelRequest()
{
    if (IsA(this, AiClassId::PRPOSSESSOR) != 0) {
        return 0;
    }
    if (currentRequest != nullptr && currentRequest->isMove == 0) {
        currentRequest = nullptr;
    }
    BallChaser* chaser = GetChaser();
    if (chaser == nullptr || (queuedRequest != nullptr && queuedRequest->isMove != 0)) {
        return 1;
    }
    // The hook and DropAction run while queuedRequest still points at the withdrawn record; it is
    // cleared last.
    OnRequestCancelled();
    chaser->DropAction();
    queuedRequest = nullptr;
    return 1;
}

// ---- computer players ---------------------------------------------------------

void PrBallUser::CheckTurn(const BallUserOption& option)
{
    AiPlayer* player = GetPlayer();
    BallUserBrain* brain = player != nullptr ? player->ballUserBrain : nullptr;
    const Vec4 goal = option.GetTargetPoint();
    if (brain == nullptr || goal.x == kNever) {
        return;
    }
    // The angle compared is between his facing and the way to player->target. The option's own
    // point only serves to show that it has one.
    const Vec4 to = UnitTowards(player->position, player->target);
    if (to.x == 0.0f && to.z == 0.0f) {
        return;
    }
    float turn = std::fabs(Heading(to) - Heading(player->facing));
    // Takes the shorter way round: headings of 350 and 10 degrees differ by 340, which becomes 20.
    // That exceeds the limit of 15 at level 0 and asks for a new decision, but stays within 45 at
    // level 1.
    turn = turn > kAiPi ? kAiTwoPi - turn : turn;
    const int level = std::clamp(BallUserOption::DifficultyLevel(), 0, 3);
    if (turn * 57.29578f > kTurnLimits[level]) {
        brain->redecide = 1;
        brain->turnTime = AiNow();
    }
}

// Translates the brain's option into the same Post calls a human's buttons use. A busy request
// leaves the option unread, and options without a case here do nothing.
void PrBallUser::ActOnBrainDecision()
{
    AiPlayer* player = GetPlayer();
    BallUserBrain* brain = player != nullptr ? player->ballUserBrain : nullptr;
    BallUserOption* option = brain != nullptr && MayAct() ? brain->GetChosenOption() : nullptr;
    if (option == nullptr) {
        return;
    }
    const Vec4 none{kUnset, kUnset, kUnset, 1.0f};
    switch (option->kind) {
    case BallUserOptionKind::kKeepBall:
    case BallUserOptionKind::kBeatPlayer:
    case BallUserOptionKind::kDribbleTowardsGoal: {
        // The downcasts in this method rely on the option's kind matching its real type, so a new
        // kind must be added to the right case.
        const auto& dribble = static_cast<const DribbleOption&>(*option);
        // The brain is told of a skill move only when the request was accepted, since the mark
        // depends on the last of these conditions.
        if (dribble.moveKind == 3 && dribble.skillMoveClass != 0 &&
            PostSkillMoveRequest(dribble.skillMoveClass, UnitTowards(player->position, dribble.target), 1.0f)) {
            brain->skillMoveRequested = 1;
        }
        CheckTurn(*option);
        break;
    }
    case BallUserOptionKind::kShot:
        // Both shots are posted with power 0; the sentinel target is what distinguishes this one
        // from the lob below.
        PostShotRequest(Vec4{kNever, kNever, kNever, 0.0f}, 0.0f);
        break;
    case BallUserOptionKind::kLobShot:
        PostShotRequest(none, 0.0f);
        break;
    case BallUserOptionKind::kGroundPass:
    case BallUserOptionKind::kAirPassToHead:
    case BallUserOptionKind::kAirPassToFeet: {
        AiPlayer* mate = option->targetPlayer;
        // A team-mate who is busy with a player action is not passed to, and no request is made.
        if (mate == nullptr || IsA(mate->action, AiClassId::PLAYERACTION) != 0) {
            break;
        }
        int classId = option->kind == BallUserOptionKind::kGroundPass ? AiClassId::PAGROUNDPASS : AiClassId::PAAIRPASS;
        const BallChaser* chaser = GetChaser();
        // When the ball cannot be played now and the chaser is not barred from a first-time kick,
        // the ground pass is turned into an air pass.
        if (classId == AiClassId::PAGROUNDPASS && !BallChase::CanBallUserAct() &&
            (chaser == nullptr || !chaser->Has(BallChaser::kNoFirstTime))) {
            classId = AiClassId::PAAIRPASS;
        }
        if (PostKickRequest(classId, UnitTowards(player->position, mate->position), option->GetTargetPoint(), 1.0f)) {
            // Set only after success, when currentRequest is the new record. After a refusal it
            // could be null or some earlier request.
            currentRequest->receiver = mate;
        }
        break;
    }
    case BallUserOptionKind::kCross: {
        const Pitch* pitch = Pitch::Instance();
        const float goalX = pitch != nullptr && player->team != nullptr ? pitch->goals[1 - (player->team->end & 1)].goalLineX
                                                                        : player->position.x;
        const int classId = InCrossingZone(player) ? AiClassId::PACROSS : AiClassId::PAAIRPASS;
        // The aim runs to z 0 on the attacked goal line, while the option's point travels
        // separately as auxTarget. Outside the crossing zone the same aim and power go out as an
        // air pass.
        PostKickRequest(classId, UnitTowards(player->position, Vec4{goalX, 0.0f, 0.0f, 1.0f}), option->GetTargetPoint(),
                        static_cast<const CrossAssessment&>(*option).power);
        break;
    }
    case BallUserOptionKind::kClearance:
        PostKickRequest(AiClassId::PADEFENSIVECLEARANCE, player->facing, none, 1.0f);
        break;
    case BallUserOptionKind::kDive:
        PostDiveRequest();
        break;
    default:
        break;
    }
}

// The result says whether a new move is wanted. The outputs may have been written even when it is
// false, and sprint has been filled for a pad player before the stick is looked at.
bool PrBallUser::GetMoveIntent(Vec4& direction, float& speed, int& sprint)
{
    AiPlayer* player = GetPlayer();
    if (player == nullptr) {
        return false;
    }
    BallChaser* chaser = GetChaser();
    if (player->pad != nullptr) {
        const float x = player->pad->leftStickX;
        const float z = player->pad->leftStickZ;
        sprint = forceSprint == 1 ? 1 : player->IsSprinting();
        if (x != 0.0f || z != 0.0f) {
            const float len = std::hypot(x, z);
            direction = Vec4{x / len, 0.0f, z / len, 0.0f};
            speed = len;
            return true;
        }
        // With the stick centred he turns to the chase's aim at speed 0. Without a chaser
        // direction and speed keep the caller's values, although the result is true, so the caller
        // must set them beforehand.
        if (chaser != nullptr) {
            direction = ChaserAim(player, chaser);
            speed = 0.0f;
        }
        return true;
    }
    BallUserBrain* brain = player->ballUserBrain;
    BallUserOption* option = brain != nullptr ? brain->GetChosenOption() : nullptr;
    if (option != nullptr && (option->kind == BallUserOptionKind::kKeepBall || option->kind == BallUserOptionKind::kBeatPlayer ||
                              option->kind == BallUserOptionKind::kDribbleTowardsGoal)) {
        // The option names the point he dribbles to; he moves towards it.
        const auto& dribble = static_cast<const DribbleOption&>(*option);
        direction = dribble.target.x != 9e20f ? UnitTowards(player->position, dribble.target) : player->facing;
        if (direction.x == 0.0f && direction.z == 0.0f) {
            // A target at his feet gives no way to go: he goes on as he faces.
            direction = player->facing;
        }
        direction.y = 0.0f;
        direction.w = 0.0f;
        speed = dribble.moveKind != 0 ? 1.0f : 0.0f;
        sprint = forceSprint == 1 ? 1 : (dribble.moveKind == 2 ? 1 : 0);
        // An unchanged direction gives exactly the same numbers, so plain equality is enough to
        // avoid posting the same move again.
        for (const BallUserRequest* r : {currentRequest, queuedRequest}) {
            if (r != nullptr && r->isMove != 0 && r->target.x == direction.x && r->target.y == direction.y &&
                r->target.z == direction.z) {
                return false;
            }
        }
        return true;
    }
    if (chaser == nullptr) {
        return false;
    }
    direction = ChaserAim(player, chaser);
    speed = 0.0f;
    sprint = forceSprint == 1 ? 1 : 0;
    // This standing aim is only a fallback: it is offered when neither slot holds a request, so it
    // does not displace one that is waiting.
    return currentRequest == nullptr && queuedRequest == nullptr;
}
