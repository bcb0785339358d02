/*
 * Plans and plays a touch that keeps the ball with its player, sending it a short way along his
 * direction. Setup fixes the mode and contact kind and then plans: mode 2 builds a plan at once,
 * other modes look for a meeting point that EvaluateCandidate accepts. Enter resets the touch
 * state and Update runs the action until the contact is over and the ball kicked. Contact events,
 * missing events and a ball in reach lead to LaunchTouch and AfterTouch, unless a requested kick
 * takes over. The methods share controlFlags, oneTimeFlags, touchDelay and launchTarget, which
 * must be set before a launch.
 */
#include "matchai/onball/PaControl.h"

#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/BallLaunch.h"
#include "match/BallPhysics.h"
#include "match/BallPrediction.h"
#include "foundation/EventManager.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "match/MatchEventRecords.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/FooledTackle.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/PaShot.h"
#include "matchai/onball/PaSpecialPass.h"
#include "matchai/onball/PrBallUser.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/onball/PrReceiver.h"
#include "matchai/onball/TackleSystem.h"

#include <algorithm>
#include <cmath>

namespace {

// Stands for a time or gap that is not set. TakeOverRequestedKick tests for it with a limit of
// 9e19.
constexpr float kNever = 9e20f;

float Frame() { return AiFrameTime(); }
float ControlFramesPerSecond() { return 1.0f / AiFrameTime(); }

// The delay snapped to whole frames (a hair over, so that a frame count
// read back from it rounds down to the same frame).
float SnapToFrames(float delay)
{
    // Adding the half before rounding moves a part frame up. At 0.02 s a frame, 0.81 s is 40.5
    // frames and becomes 41, or 0.82 s.
    const float n = std::round(ControlFramesPerSecond() * delay + 0.5f);
    return n / ControlFramesPerSecond() + 0.000001f;
}

Vec4 GroundUnit(const Vec4& v, const Vec4& fallback)
{
    // Height is dropped before the length is taken. A vector shorter than 1e-6 gives the fallback
    // as it is, so a caller who needs a unit vector must pass one.
    const float len = std::sqrt(v.x * v.x + v.z * v.z);
    return len > 1e-6f ? Vec4{v.x / len, 0.0f, v.z / len, 0.0f} : fallback;
}

float GroundDistance(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }

float GroundDot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.z * b.z; }

AiBall* Ball() { return gAiGame != nullptr ? gAiGame->ball : nullptr; }

}  // namespace

// ------------------------------------------------------------------ tables

int PaControl::ControlTypeOf(int kind)
{
    // AfterTouch sends the result with its event. Kind 2, the one the dribble variant sets, falls
    // to the default and gives 0.
    switch (kind) {
    case 1: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
    }
}

int PaControl::SkillBandOf(float score, float* value)
{
    // A score on a limit belongs to the lower band, and the value is that band's upper limit. Band
    // 0 keeps the score itself and band 4 is held at 0.85: 0.5 gives band 2 with 0.65, 0.9 gives
    // band 4 with 0.85.
    int band = 4;
    float v = 0.85f;
    if (score <= 0.2f) {
        band = 0;
        v = score;
    } else if (score <= 0.35f) {
        band = 1;
        v = 0.35f;
    } else if (score <= 0.65f) {
        band = 2;
        v = 0.65f;
    } else if (score <= 0.85f) {
        band = 3;
        v = 0.85f;
    }
    if (value != nullptr) {
        *value = v;
    }
    return band;
}

int PaControl::HeightQuality(float height, float skill)
{
    // Both limits grow with the skill. At 0.8 a ball up to 0.4 gives 0, up to 0.72 gives 1 and a
    // higher one 2.
    if (height <= 0.5f * skill) {
        return 0;
    }
    return height <= 0.9f * skill ? 1 : 2;
}

// ------------------------------------------------------------------ life

PaControl::PaControl(AiCharacter* owner) : PaOneTime(owner)
{
    SetClass(kClassId);
    // With this kind in place Setup sets kHasBall even when its hasBall argument is 0.
    kickKind = kControlKick;
    controlMode = 2;
    skillBand = 2;
    // Stays unset until LaunchBall or EventTouch has worked out a delay.
    plannedTouchTime = kNever;
}

PaControl::~PaControl()
{
    // Gives back the reference TakeOverRequestedKick took on the kick it made.
    if (takenOver != nullptr) {
        takenOver->Release();
        takenOver = nullptr;
    }
}

PaControl* PaControl::TakeBallNow(AiPlayer* player)
{
    if (player == nullptr) {
        return nullptr;
    }
    PaControl* control = new PaControl(player);
    if (control == nullptr) {
        return nullptr;
    }
    control->StartImmediate();
    // The result is not tested because Setup returns false in mode 2 even when it has built a
    // plan.
    control->Setup(1, 0, 2, 0);
    control->Start();
    return control;
}

PrBallUser* PaControl::BallUserRole() const
{
    AiPlayer* player = GetPlayer();
    if (player == nullptr) {
        return nullptr;
    }
    // The current role comes first; a ball-user role still waiting to be taken up counts when the
    // current one is of another class.
    if (IsA(player->role, AiClassId::PRBALLUSER) != 0) {
        return static_cast<PrBallUser*>(player->role);
    }
    return IsA(player->pendingRole, AiClassId::PRBALLUSER) != 0 ? static_cast<PrBallUser*>(player->pendingRole)
                                                                 : nullptr;
}

// ------------------------------------------------------------------ set-up

void PaControl::ComputeSkillBand()
{
    const AiPlayer* player = GetPlayer();
    const std::uint8_t* bytes = player != nullptr ? player->GetAttributes() : nullptr;
    // Byte 8 weighs nine times as much as byte 9, and two values of 100 make a score of 1. With 80
    // in byte 8 and 60 in byte 9 the score is 0.78, band 3. Without attributes 0.5 gives band 2.
    const float score = bytes != nullptr ? (float(bytes[9]) * 10.0f + float(bytes[8]) * 90.0f) * 0.0001f : 0.5f;
    skillBand = SkillBandOf(score, &bandValue);
}

float PaControl::TouchDelay()
{
    // The delay is decided once and then kept; a negative value means not decided yet. A later
    // change of contactKind or mode has no effect on it unless touchDelay is written too, as
    // Downgrade does.
    if (touchDelay >= 0.0f) {
        return touchDelay;
    }
    const AiPlayerAction* latest = gAiGame != nullptr ? gAiGame->GetBallNewestTouch() : nullptr;
    // Kind 4 also counts when the ball's newest touch was another control of that kind, so a
    // control that follows it gets the longer delay.
    const bool kindFour = contactKind == 4 || (IsA(latest, kClassId) != 0 && latest != this &&
                                               static_cast<const PaControl*>(latest)->contactKind == 4);
    if ((oneTimeFlags & kPreview) != 0) {
        touchDelay = 1.0f;
    } else if (Has(kHasBall) && (oneTimeFlags & kSlowPrediction) != 0) {
        touchDelay = contactKind == 2 ? 0.15f : (kindFour ? 0.9f : 0.8f);
    } else if (controlMode == 2) {
        touchDelay = kindFour ? 0.9f : 0.8f;
    } else {
        touchDelay = 1.0f;
    }
    return touchDelay;
}

bool PaControl::Setup(int hasBall, int bit, int mode, int kind)
{
    // The order matters: the mode, contact kind and flags must be in place before TouchDelay,
    // which keeps its first answer, and the skill band must be ready before a plan is filled.
    controlMode = mode;
    // A touch set from a request keeps the contact kind the request gave.
    if (kind != 0 && !Has(kTouchFromRequest)) {
        contactKind = kind;
    }
    // The control's own kick kind always counts as having the ball.
    if (hasBall != 0 || kickKind == kControlKick) {
        controlFlags |= kHasBall;
    } else {
        controlFlags &= ~kHasBall;
    }
    oneTimeFlags = bit != 0 ? (oneTimeFlags | kSlowPrediction) : (oneTimeFlags & ~kSlowPrediction);
    // A zero bit clears kSlowPrediction above but leaves interceptionKind as it was.
    interceptionKind = bit != 0 ? 4 : interceptionKind;
    const AiPlayer* player = GetPlayer();
    if (player != nullptr && player->pad != nullptr && Has(kHasBall)) {
        ApplySteering();
    }
    // Called for its side effect, so that touchDelay is settled before the planning reads it.
    TouchDelay();
    ComputeSkillBand();
    if (mode == 2) {
        if (Has(kHasBall)) {
            PlanContact();
        }
        // False here does not mean failure: the plan, if one was built, is in the plan member.
        return false;
    }
    return PlanContact();
}

void PaControl::StartImmediate()
{
    controlMode = 2;
    controlState = 1;
    controlFlags |= kHasBall;
}

void PaControl::SetDribbleVariant(int on, int bit)
{
    // Kind 2 has to be set before TouchDelay first decides, or the 0.15 s case cannot apply.
    // Switching the variant off clears its flag alone and leaves contactKind and kInTimeCheck
    // alone.
    if (on != 0) {
        contactKind = 2;
        controlFlags |= kDribbleVariant;
        oneTimeFlags = bit != 0 ? (oneTimeFlags | kInTimeCheck) : (oneTimeFlags & ~kInTimeCheck);
    } else {
        controlFlags &= ~kDribbleVariant;
    }
}

void PaControl::SetTouchFromRequest(const Vec4& direction, int sprint, float power)
{
    // The first request wins. Later ones are ignored until PrepareState or ReplanTouch clears the
    // flag.
    if (Has(kTouchFromRequest)) {
        return;
    }
    controlFlags |= kTouchFromRequest;
    power = std::clamp(power, 0.0f, 1.0f);
    controlFlags = sprint != 0 ? (controlFlags | kSprintTouch) : (controlFlags & ~kSprintTouch);
    controlDirection = direction;
    // Only whether there is power matters, not how much: without sprint 0.1 and 1.0 both give kind
    // 3 and weight 0.72, with sprint kind 4 and weight 1. No power gives kind 1 and no push in
    // either case.
    if (sprint == 0) {
        contactKind = power > 0.0f ? 3 : 1;
        pushWeight = power > 0.0f ? 0.72f : 0.0f;
    } else {
        contactKind = power <= 0.00001f ? 1 : 4;
        pushWeight = power <= 0.00001f ? 0.0f : 1.0f;
    }
}

void PaControl::ApplySteering()
{
    controlFlags |= kSteered;
    const AiPlayer* player = GetPlayer();
    // The stick is read only once the plan has reported a follow-up touch; before that the call
    // just marks the control as steered.
    if (!Has(kFollowUpReported) || player == nullptr || player->pad == nullptr) {
        return;
    }
    // A centred stick keeps the control's own direction, yet the weight below is still 1.
    steerDirection = GroundUnit(Vec4{player->pad->leftStickX, 0.0f, player->pad->leftStickZ, 0.0f}, controlDirection);
    steerWeight = 1.0f;
    steerTime = AiNow();
}

bool PaControl::Downgrade()
{
    // Works once for each control, in mode 1 and from kind 4 alone. True tells the caller that the
    // kind and the delay have changed.
    if (controlMode != 1 || contactKind != 4 || Has(kDowngraded)) {
        return false;
    }
    contactKind = 3;
    // Written directly because TouchDelay would go on returning the value it has kept. kDowngraded
    // later shortens the push in LaunchBall by a tenth.
    touchDelay = 0.8f;
    controlFlags |= kDowngraded;
    return true;
}

void PaControl::BuildImmediatePlan()
{
    AiGame* game = gAiGame;
    if (game == nullptr || owner == nullptr) {
        return;
    }
    Vec4 point = game->GetBallPosition();
    const AiTeam* team = GetPlayer() != nullptr ? GetPlayer()->team : nullptr;
    // With possession mode 1 the ball's present position is used. Otherwise the aim of the newest
    // touch replaces it, provided that touch is a one-time action other than this one.
    if (team == nullptr || team->possessionMode != 1) {
        // Where the ball's latest kick was aimed.
        if (const AiPlayerAction* latest = game->GetBallNewestTouch();
            IsA(latest, AiClassId::PAONETIME) != 0 && latest != this) {
            point = static_cast<const PaOneTime*>(latest)->launchTarget;
        }
    }
    Plan* control = Plan::Create();
    if (control == nullptr) {
        return;
    }
    control->SetParam(0, 4);
    control->owner = owner;
    control->SetPresent(Plan::kPresentOwner);
    control->moveCharacter = owner;
    control->SetPresent(Plan::kPresentMoveCharacter);
    control->destination = point;
    control->SetPresent(Plan::kPresentDestination);
    control->direction = controlDirection;
    control->SetPresent(Plan::kPresentDirection);
    const AiPlayer* player = GetPlayer();
    // The band comes from the player here, with 2 when there is none, and not from skillBand as in
    // FillCandidateMotion.
    control->SetParam(11, player != nullptr ? player->RollAbilityBand(0) : 2);
    control->speedFactor = contactKind == 4 ? 1.0f : 0.8f;
    control->SetPresent(Plan::kPresentSpeedFactor);
    control->delay = TouchDelay();
    control->SetParam(10, 5);
    SetPlan(control);
}

bool PaControl::PlanContact()
{
    AiGame* game = gAiGame;
    if (Has(kHasBall)) {
        // Mode 2 needs no search for a meeting point: the contact is where the ball is now.
        if (controlMode == 2) {
            if (game != nullptr) {
                contactPoint = game->GetBallPosition();
            }
            kickKind = kControlKick;
            BuildImmediatePlan();
            return plan != nullptr;
        }
        // Mode 1 with the ball: the possessor's own touch.
        const bool plain = contactKind == 1 || (oneTimeFlags & kSlowPrediction) != 0 ||
                           GetPlayer() == nullptr || GetPlayer()->team == nullptr ||
                           GetPlayer()->team->possessionMode != 4;
        // Kind 1 is left for a possessor's touch of a kind other than 1, without slow prediction,
        // in a team whose possession mode is 4.
        kickKind = plain ? kControlKick : 1;
    } else {
        kickKind = 1;
    }
    (void)kickKind;
    // kStrict is kept as the opposite of kSlowPrediction, so it is set anew before each search.
    if ((oneTimeFlags & kSlowPrediction) != 0) {
        oneTimeFlags &= ~kStrict;
    } else {
        oneTimeFlags |= kStrict;
    }
    return PlanBallContact(0) != 0 && plan != nullptr;
}

void PaControl::PrepareState(int steered)
{
    // Opens the control for another touch; with both flags still set Update would end the action.
    oneTimeFlags &= ~(kContactOver | kKicked);
    eventDelay = 2;
    controlFlags |= kPending;
    if (steered != 0) {
        // SetTouchFromRequest returns at once while this flag is set, so it must be cleared before
        // the steering can replace the earlier request.
        controlFlags &= ~kTouchFromRequest;
        SetTouchFromRequest(steerDirection, steerFlag, steerWeight);
    }
    // Makes Update ask the plan again whether a further touch follows. Until it does, ReplanTouch
    // refuses to plan one.
    controlFlags &= ~(kFollowUpReported | kFollowUpChecked);
}

// ------------------------------------------------------------------ running

void PaControl::Enter()
{
    ArmFooledTackles();
    if (controlMode == 2) {
        // (The one-touch Enter below runs the player-action Enter.)
        // (A ball loose already stays so: making it loose again would call
        // the chase off around the action being started.)
        if (AiBall* ball = Ball(); ball != nullptr && ball->state != AiBall::kLoose) {
            ball->SetLoose();
            (void)ball->GetFlightPrediction();
        }
    }
    if (owner != nullptr) {
        owner->SetHoldOffTime(-1.0f);
    }
    // Clears the flags of an earlier run before the base class enters, and keeps the request as it
    // was.
    PrepareState(0);
    PaOneTime::Enter();
    // Cleared again after the base call, so the control starts with its contact still to come
    // whatever that call left in the flag.
    oneTimeFlags &= ~kContactOver;
}

void PaControl::ArmFooledTackles()
{
    // A control that turns the ball sharply may fool the nearest tackler.
    FooledTackle::ArmAtControl(this);
}

void PaControl::Update()
{
    if ((oneTimeFlags & kTimed) == 0 && controlMode == 2) {
        // The immediate control touches the ball at once and ends.
        if ((oneTimeFlags & kKicked) == 0) {
            LaunchBall();
        }
        End();
        // End may delete the action, so no member may be read after it.
        return;
    }
    if ((oneTimeFlags & kEventsAttached) != 0 && Has(kPending) && owner != nullptr && contactState != 1) {
        owner->DetachAnimEventHandler();
        oneTimeFlags &= ~kEventsAttached;
    }
    // True means the action has already ended, so the update must stop here.
    if (PlannedTouchFallsDue()) {
        return;
    }
    if (timedEnd < 0.0f) {
        // (A step that ends the action has deleted it: nothing more then.)
        if ((oneTimeFlags & kContactOver) == 0 && Step() == 0) {
            return;
        }
        // The plan is asked once for each prepared state, and the answer is kept in
        // kFollowUpReported.
        if (!Has(kFollowUpChecked) && plan != nullptr) {
            const int followUp = GetPlanAnswers().getFlag(plan, 17);
            controlFlags = followUp != 0 ? (controlFlags | kFollowUpReported) : (controlFlags & ~kFollowUpReported);
            controlFlags |= kFollowUpChecked;
        }
        if (Has(kFollowUpChecked) && Has(kFollowUpReported)) {
            const AiPlayer* player = GetPlayer();
            if (player != nullptr && player->pad != nullptr) {
                const Vec4 stick{player->pad->leftStickX, 0.0f, player->pad->leftStickZ, 0.0f};
                // A centred stick keeps the last direction but gives weight 0, which ReplanTouch
                // reads as no wish for another touch.
                steerDirection = GroundUnit(stick, steerDirection);
                steerWeight = stick.x != 0.0f || stick.z != 0.0f ? 1.0f : 0.0f;
                steerFlag = player->IsSprinting() != 0 ? 1 : 0;
            } else {
                steerDirection = GroundUnit(controlDirection, steerDirection);
                steerWeight = pushWeight > 0.0f ? 1.0f : 0.0f;
                steerFlag = Has(kSprintTouch) ? 1 : 0;
            }
            steerTime = AiNow();
        }
    } else if (AiNow() >= timedEnd) {
        oneTimeFlags |= kContactOver;
    }
    if (Step() == 0) {
        return;
    }
    // Both flags are needed: a closed contact without a kick, or a kick whose contact is still
    // open, lets the action go on.
    if ((oneTimeFlags & kContactOver) != 0 && (oneTimeFlags & kKicked) != 0) {
        End();
    }
}

void PaControl::ReleaseChaser()
{
    BallChase* chase = BallChase::Instance();
    if (chase == nullptr) {
        return;
    }
    for (BallChaser* chaser : chase->slots) {
        // Chasers are found by their pointer to this action, so the call must come before End.
        if (chaser != nullptr && chaser->action == this) {
            // His chase goes on: he plans his run to the ball again.
            chaser->flags &= ~BallChaser::kActionStarted;
            chaser->SetAction(nullptr);
            chaser->Replan(1);
        }
    }
}

bool PaControl::PlannedTouchFallsDue()
{
    // Only an untimed mode 1 control that has neither touched nor missed the ball, and has a
    // planned touch time, is watched here. True tells Update that the action has ended.
    if (controlMode != 1 || (oneTimeFlags & (kKicked | kNoContact | kTimed)) != 0 || touchTime < 0.0f ||
        owner == nullptr) {
        return false;
    }
    const float now = AiNow();
    const AiBall* ball = Ball();
    const Vec4 at = ball != nullptr ? ball->GetPosition() : Vec4{};
    const Vec4 v = ball != nullptr ? ball->GetVelocity() : Vec4{};
    const AiPlayerAction* newest = gAiGame != nullptr ? gAiGame->GetBallNewestTouch() : nullptr;
    // Not a ball he has just played himself, nor one still struck hard.
    const bool ownKick = newest != nullptr && newest != this && newest->GetPlayer() == GetPlayer() &&
                         now - ball->touchTime < kOwnKickSeconds;
    // The touch does not wait for touchTime: a loose ball that is low, slow and near enough is
    // played as soon as it meets the limits. Squared speeds are compared, which saves a root.
    const bool inReach = ball != nullptr && ball->state == AiBall::kLoose && at.y <= kTouchHeight && !ownKick &&
                         v.x * v.x + v.y * v.y + v.z * v.z <= kTouchSpeed * kTouchSpeed &&
                         GroundDistance(at, owner->position) <= kTouchReach;
    if (inReach) {
        // The ball has come to him and the motion gave no contact event:
        // the control touches the ball now.
        LaunchBall();
        // LaunchBall alone does not set kKicked for the control's own touch, so it is added here.
        oneTimeFlags |= kKicked | kContactOver;
        End();
        return true;
    }
    // The wait runs kLateTouch past the planned time, so a ball that is a little late can still be
    // met.
    if (now > touchTime + kLateTouch) {
        // The ball did not come: the control gives up and the chase plans
        // again.
        oneTimeFlags |= kNoContact | kContactOver;
        // Comes before End, while this action can still be compared with the ones the chasers
        // hold.
        ReleaseChaser();
        End();
        return true;
    }
    return false;
}

void PaControl::OnPossessionChange(int gained)
{
    if (gained != 1) {
        return;
    }
    AiPlayer* player = GetPlayer();
    // The possessor role the ball's touch has just handed him (waiting for
    // this action to end) counts as his role already.
    if (player != nullptr && IsA(player->role, AiClassId::PRPOSSESSOR) == 0 &&
        IsA(player->pendingRole, AiClassId::PRPOSSESSOR) == 0) {
        player->RefreshRole();
    }
}

int PaControl::KickWithoutContact()
{
    // A control that has given up the ball leaves the case to the base class and launches nothing.
    if ((oneTimeFlags & kNoContact) != 0) {
        return PaOneTime::KickWithoutContact();
    }
    // The animation's contact without a record: the control's own touch.
    LaunchBall();
    // Both flags are set so that Update ends the action at its closing test.
    oneTimeFlags |= kKicked | kContactOver;
    return 1;
}

// ------------------------------------------------------------------ candidates

void PaControl::BuildPrediction()
{
    TakeFlightPrediction();
}

int PaControl::EvaluateCandidate(const BallInterception& search, const Vec4& point, float t, int entry,
                                 Plan** trial)
{
    (void)entry;
    // A meeting within 0.15 s is refused outright. A t of -1 passes, as it stands for a contact
    // with no time of its own.
    if (t >= 0.0f && t <= 0.15f) {
        return 0;
    }
    if (owner == nullptr) {
        return 0;
    }
    int k = 4;
    bool inTime = false;
    bool timed = false;
    bool push = false;
    // Unless the contact direction is fixed, it runs from the player to the point; when he stands
    // on the point the control's direction takes its place.
    const Vec4 contactDirection = (oneTimeFlags & kFixedContact) != 0
                                      ? touchDirection
                                      : GroundUnit(Vec4{point.x - owner->position.x, 0.0f, point.z - owner->position.z, 0.0f},
                                                   controlDirection);
    Vec4 h = controlDirection;
    Plan* kick = Plan::Create();
    if (kick == nullptr) {
        return 0;
    }
    // This reference goes to the caller with an accepted plan. Each refusal after this line must
    // release it.
    kick->AddRef();
    FillKickPlan(kick);
    // The in-time test of the one-touch kick timing, on a scratch plan.
    const auto inTimeTest = [&]() {
        if ((oneTimeFlags & kSlowPrediction) != 0 || (oneTimeFlags & kInTimeCheck) == 0) {
            return false;
        }
        const float d = GroundDistance(point, owner->position);
        // TouchDelay serves as a share of the top speed here. With a delay of 1 and a top speed of
        // 8 the run is judged at 5.6 m/s, so a point 4 m away takes about 0.71 s and a t of 0.8 is
        // in time.
        const float speed = 0.7f * TouchDelay() * TopSpeed();
        // A standing player within 0.6 m passes whatever the time.
        const bool standing = owner->motionPlan != nullptr && owner->motionPlan->GetParam(0) == Plan::kKindStand && d <= 0.6f;
        return (speed > 0.0f && d / speed < t) || standing;
    };
    // Covers a player who does not have the ball yet and a point with a real time. The other
    // branches serve the possessor and the contact with t of -1.
    if (!Has(kHasBall) && t != -1.0f) {
        if (Has(kDribbleVariant)) {
            kick->SetParam(1, 2);
            k = 7;
            kick->travel = contactDirection;
            kick->SetPresent(Plan::kPresentTravel);
            inTime = inTimeTest();
            if (inTime) {
                kick->endSpeedFactor = pushWeight;
                kick->SetParam(45, 1);
            } else if (GroundDistance(point, owner->position) < 8.0f && pushWeight > 0.0f) {
                push = true;
                k = 4;
                kick->endSpeedFactor = pushWeight;
                kick->SetParam(46, 1);
            } else {
                kick->SetParam(46, 1);
                kick->SetParam(45, 0);
            }
        } else {
            kick->SetParam(1, kickKind);
            k = 7;
            kick->travel = contactDirection;
            kick->SetPresent(Plan::kPresentTravel);
            const Vec4 fromMeeting = GroundUnit(Vec4{point.x - meetingPoint.x, 0.0f, point.z - meetingPoint.z, 0.0f}, h);
            const Vec4 fromPlayer = contactDirection;
            // 0.866 is the cosine of 30 degrees. Within that angle between the two directions the
            // time test decides; beyond it the kInTimeCheck flag alone does.
            inTime = GroundDot(fromMeeting, fromPlayer) >= 0.866f ? inTimeTest() : (oneTimeFlags & kInTimeCheck) != 0;
            if (!inTime && (oneTimeFlags & kPreview) == 0) {
                // Without time for the wanted direction the touch goes on along the line from the
                // meeting point. A preview keeps the wanted direction.
                h = fromMeeting;
            }
            if (!inTime) {
                const Pitch* pitch = Pitch::Instance();
                const float leave = pitch != nullptr ? pitch->TimeToLeaveFrom(point, h, 0.0f) : -1.0f;
                const float limit = contactKind == 4 ? 10.0f : 7.0f;
                // If the pitch answers that the ball would leave along h within the limit, the
                // candidate is treated as in time after all and the wanted direction comes back.
                if (leave >= 0.0f && leave <= limit) {
                    inTime = true;
                    h = controlDirection;
                }
            }
            kick->SetParam(inTime ? 45 : 46, 1);
        }
    } else if ((oneTimeFlags & kSlowPrediction) == 0 && t != -1.0f && inTimeTest()) {
        kick->SetParam(1, 2);
        k = 7;
        kick->travel = contactDirection;
        kick->SetPresent(Plan::kPresentTravel);
        kick->endSpeedFactor = pushWeight;
        kick->SetParam(45, 1);
        // The possessor's candidate is marked as both in time and push; with kHasBall set,
        // LaunchBall then takes its branch without a push for kinds other than 1.
        inTime = push = true;
    } else {
        kick->endSpeedFactor = pushWeight;
        k = 4;
        if (t != -1.0f) {
            kick->SetParam(46, 1);
        }
        if (contactKind == 1) {
            kick->SetParam(1, 23);
        }
    }
    kick->SetParam(0, k);
    kick->destination = point;
    kick->SetPresent(Plan::kPresentDestination);
    kick->direction = h;
    kick->SetPresent(Plan::kPresentDirection);
    if (t == -1.0f) {
        const AiBall* ball = Ball();
        const float between = ball != nullptr ? ball->GetTimeBetweenPredictionPoints() : -1.0f;
        // A contact without its own time is put one prediction step ahead, or at the present
        // moment when there is no ball or the step is negative.
        kick->contactTime = AiNow() + std::max(0.0f, between);
    } else {
        kick->contactTime = AiNow() + t;
    }
    kick->SetPresent(Plan::kPresentContactTime);
    if ((oneTimeFlags & kSlowPrediction) != 0) {
        kick->SetParam(50, 1);
    }
    if ((oneTimeFlags & kOwnFollowUpContact) != 0 && inTime) {
        const AiGame* game = gAiGame;
        const Vec4 ball = game != nullptr ? game->GetBallPosition() : point;
        const Vec4 toBall = GroundUnit(Vec4{ball.x - owner->position.x, 0.0f, ball.z - owner->position.z, 0.0f}, h);
        const Vec4 toTarget =
            GroundUnit(Vec4{kickTarget.x - owner->position.x, 0.0f, kickTarget.z - owner->position.z, 0.0f}, h);
        // The kick is timed into this contact only when ball and target lie within about 78
        // degrees of each other, seen from the player, and the point is at most 8 m away.
        if (GroundDot(toBall, toTarget) >= 0.2f && GroundDistance(point, owner->position) <= 8.0f) {
            kick->SetParam(5, kickVariant);
            if (kickVariant == 1) {
                kick->kickTarget = kickTarget;
                kick->SetPresent(Plan::kPresentKickTarget);
            }
            timed = true;
        }
    }
    // The speed the run to the contact needs: the straight run.
    const float d = GroundDistance(point, owner->position);
    // 6 m in 1.5 s asks for 4 m/s. A t of -1 asks for 0, and any other negative t with ground to
    // cover asks for a speed out of reach.
    const float required = t > 0.0f ? d / t : (d > 0.0f && t != -1.0f ? 9e19f : 0.0f);
    if (!CanReachAtSpeed(required)) {
        kick->Release();
        return 0;
    }
    float heightGap = kNever;
    if (kickKind == 4) {
        float contactHeight = kick->contactHeight;
        float answered = 0.0f;
        if (GetPlanAnswers().getFloat(kick, 11, &answered)) {
            contactHeight = answered;
        }
        heightGap = std::fabs(point.y - contactHeight);
        // alignTime holds the gap of the last accepted candidate, so a later one must be no worse,
        // and none may be more than 0.35 off.
        if (heightGap > alignTime || heightGap > 0.35f) {
            kick->Release();
            return 0;
        }
        (void)search;
    }
    float mismatch = 1.0f;
    if ((oneTimeFlags & kSlowPrediction) != 0 && t >= 0.0f) {
        // With slow prediction the best point is the one whose speed comes closest to a set share
        // of the top speed. A delay of 0.8 and a top speed of 8 want 6.4 m/s, so a point needing 6
        // m/s scores 0.4. An equal score replaces the earlier point.
        mismatch = std::fabs(required - TouchDelay() * TopSpeed());
        if (mismatch > bestMismatch) {
            kick->Release();
            return 0;
        }
    }
    // From here the candidate is accepted. The search results are stored only now, so a refused
    // point leaves the last accepted one in place.
    oneTimeFlags = inTime ? (oneTimeFlags | kAcceptedInTime) : (oneTimeFlags & ~kAcceptedInTime);
    oneTimeFlags = timed ? (oneTimeFlags | kTimedKick) : (oneTimeFlags & ~kTimedKick);
    alignTime = kickKind == 4 ? heightGap : kNever;
    bestMismatch = mismatch;
    controlFlags = push ? (controlFlags | kPushAccepted) : (controlFlags & ~kPushAccepted);
    contactPoint = point;
    *trial = kick;
    return 3;
}

void PaControl::FillCandidateMotion(Plan* chosen)
{
    if (chosen == nullptr) {
        return;
    }
    chosen->moveCharacter = owner;
    chosen->SetPresent(Plan::kPresentMoveCharacter);
    chosen->delay = TouchDelay();
    // Relies on ComputeSkillBand having run, which Setup does before it plans.
    chosen->SetParam(11, skillBand);
    chosen->SetParam(10, kickKind);
    chosen->SetParam(20, 2);
    if (contactKind == 4 && Has(kDribbleVariant)) {
        chosen->SetParam(53, 1);
    }
}

// ------------------------------------------------------------------ the touch

void PaControl::LaunchTouch(float delay, bool firstVectorTouch)
{
    AiBall* ball = Ball();
    if (ball == nullptr) {
        return;
    }
    const Vec4 from = ball->GetPosition();
    // At least one frame, so the divisions below cannot be by zero. A target 2 m away with a delay
    // of 0.8 s gives 2.5 m/s.
    const float d = std::max(delay, Frame());
    const Vec4 velocity{(launchTarget.x - from.x) / d, (launchTarget.y - from.y) / d, (launchTarget.z - from.z) / d, 0.0f};
    BallLaunch launch;
    bool planned = false;
    // The first touch of kick kind 4 and a first vector touch go straight at the target. Others
    // try a predicted flight and fall back on the straight velocity when none is found.
    if (!(kickKind == 4 && touchCount == 0) && !firstVectorTouch) {
        planned = BallPhysics::PredictPassFlight(launch, launchTarget, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, 0, ball->body, d);
    }
    if (!planned) {
        ball->body.MakeLaunch(launch, velocity);
    }
    // The control keeps the ball: the touch makes its player the possessor.
    modeWord = 1;
    oneTimeFlags |= kKeepsBallAfterContact;
    ball->LaunchDeflection(this, launch, 0, 0.0f);
}

void PaControl::LaunchBall()
{
    // A waiting kick request replaces the control's own touch, except for kick kind 4. All the
    // touch work has then been done, so nothing more is launched.
    if (kickKind != 4 && TakeOverRequestedKick()) {
        return;
    }
    AiBall* ball = Ball();
    if (ball == nullptr || owner == nullptr) {
        return;
    }
    // True when exactly one side holds. Without the ball an accepted push gives the push rule; a
    // possessor with a kind other than 1 has it unless his candidate was marked as a push.
    const bool pushRule = Has(kPushAccepted) != (Has(kHasBall) && contactKind != 1);
    // The player's motion: the touch's travel and its direction.
    float travelTime = TouchDelay();
    // Without the motion's answer: the distance he covers at a jog over the
    // touch's delay.
    float travel = std::max(1.0f, 0.6f * TopSpeed() * travelTime);
    Vec4 motionDirection = GroundUnit(controlDirection, GroundUnit(owner->facing, Vec4{1.0f, 0.0f, 0.0f, 0.0f}));
    if (plan != nullptr) {
        float answered = 0.0f;
        // A distance of 0 or less, or of 20 and more, is ignored and the estimate above stays.
        if (GetPlanAnswers().getFloat(plan, 1, &answered) && answered > 0.0f && answered < 20.0f) {
            travel = answered;
        }
        float angle = 0.0f;
        if (GetPlanAnswers().getFloat(plan, 4, &angle)) {
            motionDirection = Vec4{std::cos(angle), 0.0f, std::sin(angle), 0.0f};
        }
    }
    contactPoint = ball->GetPosition();
    if (!pushRule) {
        if (kickKind == 2 || kickKind == kControlKick || kickKind == 4) {
            controlDirection = motionDirection;
            // Contact kind 4 covers the same distance in 0.8 of the time, so the ball goes faster.
            // Kick kinds not named here keep their direction and delay.
            touchDelay = kickKind == 4 ? travelTime : (contactKind == 4 ? travelTime * 0.8f : travelTime);
        }
    } else {
        // For a travel of 5 m, kind 4 pushes the ball 6 m and the others 4 m; a downgraded control
        // then gets 3.6 m.
        float push = travel * (contactKind == 4 ? 1.2f : 0.8f);
        if (Has(kDowngraded)) {
            push *= 0.9f;
        }
        const AiPlayer* player = GetPlayer();
        if (contactKind != 4 && player != nullptr && player->role != nullptr &&
            player->role->GetClassId() == AiClassId::PRRECEIVER) {
            push *= 1.0f + 0.6f * static_cast<const PrReceiver*>(player->role)->ZigzagFactor();
        }
        // 0.985 is the cosine of about 10 degrees. A wanted direction further than that from the
        // motion gives way to the motion's.
        if (GroundDot(controlDirection, motionDirection) <= 0.985f) {
            controlDirection = motionDirection;
        }
        touchDelay = 1.0f;
        travel = push;
    }
    // The target lies on the ground and must be stored before LaunchTouch, which works out the
    // velocity from it.
    launchTarget = Vec4{contactPoint.x + controlDirection.x * travel, 0.0f, contactPoint.z + controlDirection.z * travel,
                        1.0f};
    touchDelay = SnapToFrames(touchDelay);
    plannedTouchTime = touchDelay;
    LaunchTouch(touchDelay, false);
    if ((oneTimeFlags & kNotPossessor) == 0 && owner != nullptr) {
        // A possessor's touch: he runs on after the ball.
        owner->RetargetIfMoved(launchTarget, 0.66f);
        owner->RequestMoveTowards(0, Has(kSprintTouch) ? 1 : 0, 6, 0, 1.0f, 1, nullptr, launchTarget);
    }
    AfterTouch();
    oneTimeFlags |= kContactOver;
}

void PaControl::AfterTouch()
{
    controlFlags &= ~kPending;
    const AiPlayer* player = GetPlayer();
    int quality = 0;
    // The first matching case wins: slow prediction, then a later touch of a follow-up, then the
    // height test for kick kind 4. Other touches report 0.
    if ((oneTimeFlags & kSlowPrediction) != 0) {
        quality = 5;
    } else if (Has(kFollowUpReported) && touchCount >= 1) {
        quality = Has(kFollowUpQuality5) ? 5 : 4;
    } else if (kickKind == 4) {
        const std::uint8_t* bytes = player != nullptr ? player->GetAttributes() : nullptr;
        const float skill = bytes != nullptr ? float(bytes[9]) / 100.0f : 0.5f;
        quality = HeightQuality(contactPoint.y, skill);
    }
    lastQuality = quality;
    lastControlType = ControlTypeOf(contactKind);
    const BallControlEventRecord event(quality, lastControlType,
                                       static_cast<std::int16_t>(player != nullptr ? player->GetDatabaseId() : 0),
                                       player != nullptr && player->team != nullptr ? player->team->index : 0, 0);
    gEventManager.m_BallControlEvents.Send(&event);
    // Counted last, so the test above sees the touches made before this one.
    ++touchCount;
}

// ------------------------------------------------------------------ contact events

float PaControl::ReplanTouch(int mode)
{
    if (!Has(kFollowUpReported)) {
        return -1.0f;
    }
    // With no steering and mode 1 there is no further touch, and only a time for the action to end
    // is set. Mode 2 also goes back to kind 1 without a push.
    if (steerWeight <= 0.00001f && mode == 1) {
        if (controlMode == 2) {
            controlFlags &= ~kTouchFromRequest;
            SetTouchFromRequest(steerDirection, 0, 0.0f);
        }
        float remaining = -1.0f;
        // The motion's remaining time plus two frames, or eight frames when it gives none: 0.16 s
        // at 0.02 s a frame.
        timedEnd = plan != nullptr && GetPlanAnswers().getFloat(plan, 8, &remaining) && remaining >= 0.0f
                       ? AiNow() + remaining + 2.0f * Frame()
                       : AiNow() + 8.0f * Frame();
        return -1.0f;
    }
    // Without steering the earlier request is kept; with it, PrepareState(1) replaces the request
    // by the steered direction and weight.
    if (steerWeight <= 0.00001f) {
        steerWeight = pushWeight;
        PrepareState(0);
    } else {
        PrepareState(1);
    }
    if (plan == nullptr) {
        return -1.0f;
    }
    // The new direction and end speed must be in the plan before Replan works with it.
    plan->direction = controlDirection;
    plan->SetPresent(Plan::kPresentDirection);
    plan->endSpeedFactor = pushWeight;
    if (!plan->Replan(contactPoint, plan->contactTime, std::atan2(controlDirection.z, controlDirection.x)) ||
        !plan->IsPresent(Plan::kPresentContactTime)) {
        return -1.0f;
    }
    steerTime = -1.0f;
    return plan->contactTime;
}

void PaControl::EventTouch(const ContactRecord& record)
{
    if ((oneTimeFlags & kNoContact) != 0) {
        // The control has already given the ball up, so the event is used up without a launch.
        oneTimeFlags |= kKicked | kContactOver;
        return;
    }
    float replanned = -1.0f;
    int chosen = 0;
    // With both marks set, a successful new plan selects touch 0 and a failed one touch 1. With
    // one or none, the first mark alone selects touch 1.
    if (record.marks[0] != 0 && record.marks[1] != 0) {
        replanned = ReplanTouch(1);
        chosen = replanned != -1.0f ? 0 : 1;
    } else {
        chosen = record.marks[0] != 0 ? 1 : 0;
        if (Has(kFollowUpReported)) {
            replanned = ReplanTouch(0);
        }
    }
    const ContactRecord::Touch& touch = record.touches[chosen];
    const bool firstAfterReplan = chosen == 0 && replanned != -1.0f;
    if (chosen == 1 || kickKind == 4 || !firstAfterReplan) {
        float angle = touch.angle;
        if (plan != nullptr && GetPlanAnswers().getFlag(plan, 16) != 0) {
            // Flag 16 of the plan mirrors the touch, so its angle changes sign.
            angle = -angle;
        }
        const float scale = plan != nullptr ? plan->GetSpeedScale() : 1.0f;
        // The polar offset as a ground pair (a, b), less the record's ground
        // offset, turned by the record's angle.
        float a = touch.length * scale * std::cos(angle) - record.groundOffset[0];
        float b = touch.length * scale * std::sin(angle) - record.groundOffset[1];
        const float c = std::cos(record.angle), s = std::sin(record.angle);
        // The pair is turned by the record's angle, then a goes to z and b to x. With all angles
        // and offsets 0, a scaled length of 1 puts the target 1 m along z.
        const float ra = a * c - b * s, rb = a * s + b * c;
        launchTarget = Vec4{contactPoint.x + rb, touch.height + 0.002f, contactPoint.z + ra, 1.0f};
        if (touchCount == 0) {
            recordAngle = record.angle;
        }
    } else if (plan != nullptr) {
        // The first touch after a new plan goes to the plan's destination in place of the recorded
        // offset.
        launchTarget = plan->destination;
    }
    const float delay = SnapToFrames(replanned != -1.0f ? replanned : touch.time);
    if (kickKind != 4 && chosen == 1) {
        // The second touch leaves the ball with the player, so the event sent by AfterTouch
        // reports control type 1.
        contactKind = 1;
        controlFlags |= kHasBall;
    }
    if (AiBall* ball = Ball()) {
        // Must stay below the target's calculation, which measures from the planned contact point.
        // AfterTouch judges the height of this new one.
        contactPoint = ball->GetPosition();
    }
    plannedTouchTime = delay;
    LaunchTouch(delay, chosen == 0 && kickKind != 4);
    if (replanned == -1.0f && timedEnd >= 0.0f && AiNow() >= timedEnd) {
        oneTimeFlags |= kContactOver;
    }
    AfterTouch();
}

// ------------------------------------------------------------------ requested kick

bool PaControl::TakeOverRequestedKick()
{
    // Only the first touch can be given up for a kick.
    if (touchCount > 0) {
        return false;
    }
    PrBallUser* role = BallUserRole();
    AiPlayer* player = GetPlayer();
    if (role == nullptr || player == nullptr || role->currentRequest == nullptr || role->currentRequest->isMove != 0) {
        return false;
    }
    // A computer player's role carries out its brain's decision first.
    if (player->pad == nullptr) {
        role->ActOnBrainDecision();
    }
    // Read again because the call above may have changed the role's request.
    BallUserRequest* request = role->currentRequest;
    if (request == nullptr || request->isMove != 0) {
        return false;
    }
    const AiClassInfo* info = AiClassRegistry::GetSlot(request->classId);
    const bool pass = IsA(info, AiClassId::PAPASS) != 0;
    const bool shot = IsA(info, AiClassId::PASHOT) != 0;
    const bool skill = IsA(info, AiClassId::PASPECIALPASS) != 0;
    // The cast to PaOneTime below is unchecked, so other classes must be turned away here.
    if (!pass && !shot && !skill) {
        return false;
    }
    AiObject* made = AiClassRegistry::Create(request->classId, player);
    if (made == nullptr) {
        return false;
    }
    auto* kick = static_cast<PaOneTime*>(made);
    // Released again if the planning fails; otherwise takenOver keeps it until it is replaced or
    // the control is destroyed.
    kick->AddRef();
    kick->SetKind(2);
    bool ready = false;
    // Tested before shot and pass, so a class that also belongs to one of those families is still
    // set up as a special pass.
    if (skill) {
        ready = static_cast<PaSpecialPass*>(kick)->SetUp(request->target) != 0;
    } else if (shot) {
        auto* strike = static_cast<PaShot*>(kick);
        ready = player->pad != nullptr ? strike->PlanShot(request->target, 0, request->power) : strike->PlanAutoShot(1);
    } else {
        auto* played = static_cast<PaPass*>(kick);
        if (request->armed != 0) {
            // The receiver is announced before the pass is planned.
            played->Announce(request->receiverIndex, request->held);
        }
        ready = request->receiver != nullptr ? played->PlanToTeamMate(request->receiver, request->power) != 0
                                              : played->PlanInDirection(request->target) != 0;
    }
    if (!ready) {
        // The request stays with the role, and LaunchBall goes on with the control's own touch.
        kick->Release();
        return false;
    }
    // The request moves from the current to the queued place only now that its kick is ready.
    request->immediate = 1;
    request->busy = 0;
    role->queuedRequest = request;
    role->currentRequest = nullptr;
    // The new action follows this control (the player starts it when the
    // control ends); the control's touch sets the ball up for it.
    if (takenOver != nullptr) {
        takenOver->Release();
    }
    takenOver = kick;
    followUp = kick;
    oneTimeFlags |= kTakenOver | kContactOver | kKicked;
    if (AiBall* ball = Ball()) {
        BallLaunch launch;
        // Uses the planned delay if one has been set, else TouchDelay, and at least one frame so
        // that the division below holds.
        const float d = std::max(plannedTouchTime < 9e19f ? plannedTouchTime : TouchDelay(), Frame());
        if (!BallPhysics::PredictPassFlight(launch, launchTarget, Vec4{0.8f, 0.0f, 0.0f, 0.0f}, 0, ball->body, d)) {
            const Vec4 from = ball->GetPosition();
            // The fallback sends the ball level, without the vertical part LaunchTouch gives its
            // own.
            ball->body.MakeLaunch(launch, Vec4{(launchTarget.x - from.x) / d, 0.0f, (launchTarget.z - from.z) / d, 0.0f});
        }
        modeWord = 1;
        oneTimeFlags |= kKeepsBallAfterContact;
        ball->LaunchDeflection(this, launch, 0, 0.0f);
    }
    // Handed in last, after the control's touch has launched the ball.
    kick->SubmitPlan();
    return true;
}
