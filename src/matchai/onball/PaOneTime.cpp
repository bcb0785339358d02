/*
 * Carries a player's single touch of the ball from planning to its end. PlanBallContact predicts
 * the ball, solves an interception and adopts the motion plan it finds; Enter submits that plan,
 * Step watches it frame by frame, OnBallStrike leads to the launch, and Exit drops what is held.
 * PlanTimedTouch is the other way in: it sends the player to a spot for a given clock time without
 * a kick. The stages talk to each other through oneTimeFlags, above all kContactPlanned,
 * kSubmitted, kContactOver and kKicked, so a change to one flag has to be followed through all of
 * them. The current plan is a counted reference that is replaced through SetPlan.
 */
#include "matchai/onball/PaOneTime.h"

#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/BallInterception.h"
#include "match/BallLaunch.h"
#include "match/BallPhysics.h"
#include "match/BallPrediction.h"
#include "match/BallTrajectory.h"
#include "matchai/onball/BallChase.h"

#include <cmath>

// Both are shared by all one-touch actions. The code here writes 3 for a prediction without
// entries and 5 for a run that is too fast; PlanBallContact sets the reason back to 0, but the
// failure count keeps growing.
int PaOneTime::ms_PlanningReason = 0;
int PaOneTime::ms_PlanningFailures = 0;

namespace {

constexpr float kUnsetTime = 9e20f;
// The fastest launch a preview predicts (m/s).
constexpr float kBallTopSpeed = 40.0f;

bool PlanFloat(const PaOneTime::Plan* plan, int type, float* out) { return plan->GetFloat(type, out); }
int PlanFlag(const PaOneTime::Plan* plan, int type)
{
    int answer = 0;
    // GetFlag may have no answer for this type; Query is asked in that case.
    return plan->GetFlag(type, &answer) ? answer : plan->Query(type);
}
bool PlanRunning(const PaOneTime::Plan* plan) { return plan->IsRunning(); }

const PaOneTime::PlanAnswers kEngineAnswers{PlanFloat, PlanFlag, PlanRunning};
// Step, Replan and TimeToTouch put their plan questions through this pointer, so replacing the
// table changes how they see a plan. It is not null at any time, because installing null brings
// the engine's table back.
const PaOneTime::PlanAnswers* g_pAnswers = &kEngineAnswers;

// The action as a one-touch action, null when it is none.
const PaOneTime* AsOneTime(const AiPlayerAction* action)
{
    return IsA(action, AiClassId::PAONETIME) != 0 ? static_cast<const PaOneTime*>(action) : nullptr;
}

float Frame() { return AiFrameTime(); }

}  // namespace

AiPlayer* OwnerPlayer(const AiCharacterBehaviour* behaviour)
{
    return behaviour != nullptr ? behaviour->GetPlayer() : nullptr;
}

// The table is kept by pointer and not copied, so it must outlive its installation.
void PaOneTime::InstallPlanAnswers(const PlanAnswers* answers) { g_pAnswers = answers != nullptr ? answers : &kEngineAnswers; }

const PaOneTime::PlanAnswers& PaOneTime::GetPlanAnswers() { return *g_pAnswers; }

PaOneTime::PaOneTime(AiCharacter* owner) : AiPlayerAction(owner)
{
    SetClass(AiClassId::PAONETIME);
    const AiGame* game = gAiGame;
    if (game == nullptr || game->IsBallPossessor(owner) == 0) {
        // kNotPossessor keeps LostBallBeforeTouch from calling the action off, since there is no
        // possession to lose, and kPrepare makes Enter and Replan start the plan before submitting
        // it. With no game the player counts as being without the ball.
        oneTimeFlags |= kNotPossessor | kPrepare;
    }
}

PaOneTime::~PaOneTime()
{
    // These calls skip pointers that are already null, so they do nothing further when Exit has
    // run before.
    ReleaseContactPlan();
    SetPlan(nullptr);
    SetRoleRecord(nullptr, 0);
    oneTimeFlags &= ~kRoleRecord;
}

// ------------------------------------------------------------ small pieces

void PaOneTime::SetPlan(Plan* next)
{
    // Setting the same plan again must not change its count. Otherwise the member owns one
    // reference: the new plan gains its own before the old one is let go.
    if (next == plan) {
        return;
    }
    if (next != nullptr) {
        next->AddRef();
    }
    if (plan != nullptr) {
        plan->Release();
    }
    plan = next;
}

PaOneTime::Plan* PaOneTime::NewOwnerPlan(int motionCode, int kind) const
{
    // The plan comes back unstarted and with no reference taken here; the caller hands it to one
    // of the start helpers or to SetPlan.
    Plan* made = Plan::Create();
    if (made == nullptr) {
        return nullptr;
    }
    made->SetParam(0, motionCode);
    made->owner = owner;
    made->SetPresent(Plan::kPresentOwner);
    made->SetParam(1, kind);
    return made;
}

bool PaOneTime::StartHeldPlan(Plan* kick)
{
    // The temporary reference keeps the plan alive through Start. On success SetPlan takes its
    // own; on failure the previous plan stays in place and the release below may free this one, so
    // a caller must not use it after a false answer.
    kick->AddRef();
    const bool valid = kick->Start();
    if (valid) {
        SetPlan(kick);
    }
    kick->Release();
    return valid;
}

int PaOneTime::StartContactPlan(Plan* kick)
{
    if (!StartHeldPlan(kick)) {
        return 0;
    }
    oneTimeFlags |= kContactPlanned;
    // Clearing kSubmitted matters: Enter submits a plan only while that flag is off.
    oneTimeFlags &= ~(kContactOver | kSubmitted);
    return 1;
}

float PaOneTime::RequiredRunSpeed(const Vec4& point, float timeFromNow) const
{
    const float d = owner != nullptr ? std::hypot(point.x - owner->position.x, point.z - owner->position.z) : 0.0f;
    // 6 m in 1.5 s asks for 4 m/s. With no time left the answer is 9e19 and not 9e20, because
    // CanReachAtSpeed lets 9e20 through as unset; a player already on the point needs 0.
    return timeFromNow > 0.0f ? d / timeFromNow : (d > 0.0f ? 9e19f : 0.0f);
}

bool PaOneTime::StartTrialPlan(Plan* kick, const Vec4& point, float timeFromNow)
{
    // The reach test comes first, so a hopeless run is not started. Failure gives up the caller's
    // reference; success leaves it with the caller.
    if (!CanReachAtSpeed(RequiredRunSpeed(point, timeFromNow)) || !kick->Start()) {
        kick->Release();
        return false;
    }
    return true;
}

// Builds and starts a kick plan for one possible contact without touching the action's own plan.
// The returned plan carries a reference that the caller must release. inTime is written even when
// the trial then fails, but not when no plan could be created.
PaOneTime::Plan* PaOneTime::StartKickTrial(const Vec4& point, float timeFromNow, int motionCode, int style,
                                           int heightClass, int* inTime)
{
    Plan* kick = Plan::Create();
    if (kick == nullptr) {
        return nullptr;
    }
    kick->AddRef();
    kick->SetParam(0, motionCode);
    kick->SetParam(1, kickKind);
    // A negative style leaves parameter 2 unset.
    if (style >= 0) {
        kick->SetParam(2, style);
    }
    kick->SetParam(19, heightClass);
    FillKickPlan(kick);
    kick->destination = point;
    kick->SetPresent(Plan::kPresentDestination);
    kick->contactTime = AiNow() + timeFromNow;
    kick->SetPresent(Plan::kPresentContactTime);
    // This has to come before SetKickTiming, which replaces the aim with kickTarget for variant 1
    // when the player is in time.
    kick->kickTarget = launchTarget;
    kick->SetPresent(Plan::kPresentKickTarget);
    Vec4 direction = touchDirection;
    if ((oneTimeFlags & kFixedContact) == 0 && owner != nullptr) {
        // The travel is the plain offset from player to point and is not brought to unit length; a
        // fixed contact keeps the direction it was given.
        direction = Vec4{point.x - owner->position.x, 0.0f, point.z - owner->position.z, 0.0f};
    }
    kick->travel = direction;
    kick->SetPresent(Plan::kPresentTravel);
    *inTime = SetKickTiming(kick, point, timeFromNow);
    return StartTrialPlan(kick, point, timeFromNow) ? kick : nullptr;
}

void PaOneTime::TakeFlightPrediction()
{
    const AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return;
    }
    if (BallPrediction* p = game->ball->GetFlightPrediction()) {
        SetPrediction(p);
        // SetPrediction clears this flag, so it is set afterwards. PlanBallContact then uses the
        // given prediction and builds none of its own.
        oneTimeFlags |= kPredictionGiven;
    }
}

void PaOneTime::SubmitPlan()
{
    if (plan != nullptr) {
        // The flag keeps Enter from submitting the same plan a second time.
        oneTimeFlags |= kSubmitted;
        plan->Submit();
    }
}

void PaOneTime::SetPrediction(BallPrediction* p)
{
    oneTimeFlags &= ~kPredictionGiven;
    if (p != nullptr) {
        p->AddRef();
    }
    if (prediction != nullptr) {
        prediction->Release();
    }
    prediction = p;
}

void PaOneTime::SetRoleRecord(PlayerRecord* record, int bit)
{
    // There is no test for the same record here, so the new reference has to be taken before the
    // old one is dropped; the other order could free a record that is set twice.
    if (record != nullptr) {
        record->AddRef();
    }
    if (roleRecord != nullptr) {
        roleRecord->Release();
    }
    if (record == nullptr) {
        // Dropping the record leaves kRoleRecord as it was, which is why the destructor clears
        // that flag itself.
        roleRecord = nullptr;
        return;
    }
    oneTimeFlags |= kRoleRecord;
    oneTimeFlags = bit != 0 ? (oneTimeFlags | kRoleRecordBit) : (oneTimeFlags & ~kRoleRecordBit);
    roleRecord = record;
}

void PaOneTime::ReleaseContactPlan()
{
    // This drops the search and the prediction but leaves the motion plan alone. Enter depends on
    // that: it calls this first and submits the plan afterwards.
    delete interception;
    interception = nullptr;
    if (prediction != nullptr) {
        prediction->Release();
        prediction = nullptr;
    }
    oneTimeFlags &= ~kPredictionGiven;
}

BallInterception* PaOneTime::CreateInterception()
{
    BallInterception* search = new BallInterception(GetPlayer(), interceptionKind);
    if (search != nullptr) {
        // The search points back at the action without holding a reference. Searches kept in the
        // interception member are deleted by ReleaseContactPlan.
        search->listener = this;
    }
    return search;
}

int PaOneTime::IsScriptedMode() const
{
    // The match world keeps no scripted-mode word yet: never scripted.
    return 0;
}

void PaOneTime::CopyPlanVectors()
{
    if (plan == nullptr) {
        return;
    }
    // A vector the plan has not marked as present is skipped, so the action's earlier value
    // survives.
    if (plan->IsPresent(Plan::kPresentKickTarget)) {
        launchTarget = plan->kickTarget;
    }
    if (plan->IsPresent(Plan::kPresentDestination)) {
        contactPoint = plan->destination;
    }
}

void PaOneTime::SetKind(int kind)
{
    kickKind = kind;
    // Any kind outside this list, such as 2 or 7, sets kScriptedKind, and ScriptedReplan does
    // nothing without that flag.
    const bool plain = kind == 0 || kind == 1 || kind == 3 || kind == 4 || kind == 5 || kind == 6;
    oneTimeFlags = plain ? (oneTimeFlags & ~kScriptedKind) : (oneTimeFlags | kScriptedKind);
}

void PaOneTime::SetSpeedFactor(int mode, float ratio)
{
    // Mode 1 gives 1.03 for a ratio above 1 and otherwise 1.0; other modes give 0.8.
    // CanReachAtSpeed recognises the 1.03 and widens its margin for it.
    speedFactor = mode == 1 ? (ratio > 1.0f ? 1.03f : 1.0f) : 0.8f;
}

float PaOneTime::TopSpeed() const { return owner != nullptr ? owner->runSpeed + owner->sprintBonus : 0.0f; }

bool PaOneTime::CanReachAtSpeed(float requiredSpeed) const
{
    // A negative speed is refused before the exceptions below, so even a fixed contact fails on
    // it.
    if (requiredSpeed < 0.0f) {
        ms_PlanningReason = 5;
        ++ms_PlanningFailures;
        return false;
    }
    // The unset value and a fixed contact pass without a look at the player's speed.
    if (IsScriptedMode() == 1 || requiredSpeed == kUnsetTime || (oneTimeFlags & kFixedContact) != 0) {
        return true;
    }
    if ((oneTimeFlags & kBit31) != 0 && (kickKind == 1 || kickKind == 3)) {
        return true;
    }
    // With a top speed of 8 m/s the limit is 8.16 m/s, or 8.4 at factor 1.03. A tackle while the
    // motion word is 49 stretches it to 12.8.
    float margin = std::fabs(speedFactor - 1.03f) <= 1e-5f ? 1.05f : 1.02f;
    if (IsA(this, AiClassId::PATACKLE) != 0 && owner != nullptr && owner->motionWord == 49) {
        margin = 1.6f;
    }
    if (TopSpeed() * margin >= requiredSpeed) {
        return true;
    }
    ms_PlanningReason = 5;
    ++ms_PlanningFailures;
    return false;
}

void PaOneTime::FillKickPlan(Plan* kick) const
{
    // Fills in what the kick plans have in common; the callers add aim, place and time. The
    // parameters behind a flag are written only when it is set, so the plan's own defaults hold
    // otherwise.
    kick->owner = owner;
    kick->SetPresent(Plan::kPresentOwner);
    kick->SetParam(20, 2);
    kick->SetParam(10, motionStyle);
    kick->speedFactor = speedFactor;
    kick->SetPresent(Plan::kPresentSpeedFactor);
    if ((oneTimeFlags & kNoContact) != 0) {
        kick->SetParam(4, 1);
    }
    if ((oneTimeFlags & kSlowPrediction) != 0) {
        kick->SetParam(50, 1);
    }
    if (target != nullptr) {
        kick->targetCharacter = target;
    }
}

int PaOneTime::SetKickTiming(Plan* kick, const Vec4& position, float time)
{
    // A time of exactly -1 means none was given: the contact is put one prediction step of the
    // ball from now, provided the ball reports a step that is not negative.
    if (time == -1.0f) {
        const AiGame* game = gAiGame;
        const float between = game != nullptr && game->ball != nullptr ? game->ball->GetTimeBetweenPredictionPoints()
                                                                        : -1.0f;
        if (between >= 0.0f) {
            kick->contactTime = AiNow() + between;
            kick->SetPresent(Plan::kPresentContactTime);
        }
    }
    // With a slow prediction the parameters 5, 45 and 46 stay untouched.
    if ((oneTimeFlags & kSlowPrediction) != 0) {
        return 0;
    }
    bool inTime = false;
    if ((oneTimeFlags & kInTimeCheck) != 0 && owner != nullptr) {
        const float dx = position.x - owner->position.x;
        const float dz = position.z - owner->position.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // Only 70 percent of the speed is counted, which leaves a reserve. At a top speed of 8 and
        // factor 1 that is 5.6 m/s, so 4 m take about 0.71 s and 0.8 s is enough. A player in a
        // stand plan within 0.6 m is in time whatever the time says.
        const float speed = 0.7f * speedFactor * TopSpeed();
        const bool standing = owner->motionPlan != nullptr && owner->motionPlan->GetParam(0) == Plan::kKindStand && d <= 0.6f;
        inTime = (speed > 0.0f && d / speed < time) || standing;
    }
    if (inTime) {
        kick->SetParam(5, kickVariant);
        kick->SetParam(45, 1);
        if (kickVariant == 1) {
            kick->kickTarget = kickTarget;
            kick->SetPresent(Plan::kPresentKickTarget);
        }
        return 1;
    }
    kick->SetParam(46, 1);
    kick->SetParam(45, 0);
    return 0;
}

// ------------------------------------------------------------ entering

void PaOneTime::Enter()
{
    AiPlayerAction::Enter();
    ReleaseContactPlan();
    if (plan != nullptr && (oneTimeFlags & kSubmitted) == 0) {
        // Without kPrepare the plan is submitted as it is, with no start here.
        if ((oneTimeFlags & kPrepare) != 0) {
            plan->Start();
        }
        SubmitPlan();
    }
    if ((oneTimeFlags & kNoContact) == 0 && owner != nullptr) {
        owner->SetHoldOffTime(-1.0f);
        owner->QueryMotion(0);
    }
}

void PaOneTime::Exit()
{
    if (owner != nullptr && owner->IsMotionLocked() == 0) {
        owner->SetHoldOffTime(0.3f);
    }
    AiPlayerAction::Exit();
    ReleaseContactPlan();
    // Step attaches the handler only once contact is near, so it is detached only when the flag
    // says it was attached.
    if ((oneTimeFlags & kEventsAttached) != 0 && owner != nullptr) {
        owner->DetachAnimEventHandler();
        oneTimeFlags &= ~kEventsAttached;
    }
    SetPlan(nullptr);
    SetRoleRecord(nullptr, 0);
}

void PaOneTime::OnPossessionChange(int gained)
{
    // Gaining the ball is swallowed here; other changes go on to the base class.
    if (gained == 1) {
        return;
    }
    AiPlayerAction::OnPossessionChange(gained);
}

// ------------------------------------------------------------ per frame

void PaOneTime::EndContact()
{
    // Step may have locked the action, so the lock comes off before End, in the same order as in
    // Abort.
    flags &= ~kLocked;
    End();
}

int PaOneTime::Step()
{
    // Returns 1 while the action goes on and 0 once it has ended. The order of the tests counts: a
    // lost ball comes first, a timed touch leaves before any of the contact logic, and a finished
    // kick leaves before the tests for a touch that was called off or is late.
    const float now = AiNow();
    if (LostBallBeforeTouch()) {
        // Called off, and ended whatever the kind's own calling off keeps.
        // Calling off ends a running action, which could free it before the
        // contact's end: a reference keeps it until both are done.
        AddRef();
        Abort();
        EndContact();
        Release();
        return 0;
    }
    if ((oneTimeFlags & kTimed) != 0) {
        // A plan that cannot tell the time to the touch (-1) leaves the
        // given touch time to end the approach; without that fallback the
        // player stood at his approach point for the rest of the match.
        const float t = plan != nullptr ? TimeToTouch() : -1.0f;
        if (t != -1.0f) {
            // With frames of 0.02 s the approach ends 0.08 s before the touch the plan reports, or
            // 0.04 s before the given touch time when the plan cannot tell.
            if (t <= 4.0f * Frame()) {
                oneTimeFlags |= kContactOver;
            }
        } else if (now >= touchTime - 2.0f * Frame() - 1e-6f) {
            oneTimeFlags |= kContactOver;
        }
        // A start time of -1 keeps the action going even when the contact is over.
        if ((oneTimeFlags & kContactOver) == 0 || std::fabs(startTime + 1.0f) <= 1e-5f) {
            return 1;
        }
        EndContact();
        return 0;
    }
    if (plan != nullptr) {
        // Without a plan the last known state stays in force.
        contactState = GetPlanAnswers().getFlag(plan, 11);
    }
    // The delay falls by one per step, and the handler waits until it is below zero: starting from
    // 2, that is the third step. The contact state must also be 1 by then.
    --eventDelay;
    if ((oneTimeFlags & kEventsAttached) == 0 && contactState == 1 && eventDelay < 0 && owner != nullptr) {
        owner->AttachAnimEventHandler(0);
        oneTimeFlags |= kEventsAttached;
    }
    // After a kick, or for a tackle, the end depends on kContactOver alone. Kick sets both flags
    // together, so the next step ends the action.
    if ((oneTimeFlags & kKicked) != 0 || IsA(this, AiClassId::PATACKLE) != 0) {
        if ((oneTimeFlags & kContactOver) != 0) {
            EndContact();
            return 0;
        }
        return 1;
    }
    // Called off before its kick (no contact to come, its contact over)
    // while he still has the ball: it ends, and his role plays the ball
    // again. Left running (a kick his control had set the ball up for), it
    // held him while the ball he possessed rolled away and lay for nobody.
    if ((oneTimeFlags & (kNoContact | kContactOver)) == (kNoContact | kContactOver) && gAiGame != nullptr &&
        gAiGame->GetGameStateId() == AiClassId::GSNORMALPLAY && gAiGame->GetBallPossessor() == owner) {
        EndContact();
        return 0;
    }
    // A touch that never came (the ball stopped short of the contact point
    // or went past it) is given up well after its planned time: otherwise
    // the player stands waiting beside a ball that nobody else may chase.
    if (touchTime > 0.0f && touchTime < 9e19f && now > touchTime + kLateTouch) {
        // The bounds on touchTime keep out the unset values -1 and 9e20, which would otherwise
        // count as long past or meaningless.
        Abort();
        return 0;
    }
    // A player who had the ball is locked in from the first step that gets this far; one who had
    // to fetch it stays free until the contact state leaves 0.
    if (!IsCommitted() && ((oneTimeFlags & kNotPossessor) == 0 || contactState != 0)) {
        flags |= kLocked;
    }
    return 1;
}

bool PaOneTime::LostBallBeforeTouch() const
{
    // A possessor's touch that has not come when the ball is no longer his
    // (a tackle, or the ball striking his body, took it; his own kick is the
    // ball's newest touch) has nothing left to touch. Left running, it held
    // him, his next role and the chase of the loose ball for the rest of
    // the match. Restarts hand the ball over their own way.
    const AiGame* game = gAiGame;
    if ((oneTimeFlags & (kNotPossessor | kKicked)) != 0 || game == nullptr || game->ball == nullptr ||
        game->GetGameStateId() != AiClassId::GSNORMALPLAY) {
        return false;
    }
    // His own kick also takes the ball out of his possession; the newest touch is this action
    // then, and that is not a loss.
    return game->ball->possessor != owner && game->GetBallNewestTouch() != this;
}

float PaOneTime::TimeToTouch() const
{
    // Gives the seconds to the touch, with -1 for unknown. A running plan is asked first through
    // value 10; if that is -1, or the plan is not running, the time is worked out from value 8
    // with the touch time or value 7.
    const float now = AiNow();
    if ((oneTimeFlags & kTimed) != 0 && plan == nullptr) {
        return touchTime - (now + 0.1f);
    }
    if (IsCommitted() || plan == nullptr) {
        return 0.0f;
    }
    const PlanAnswers& answers = GetPlanAnswers();
    if (answers.isRunning(plan)) {
        float t = -1.0f;
        if (!answers.getFloat(plan, 10, &t)) {
            return -1.0f;
        }
        if (t >= 0.0f) {
            return t;
        }
        // Negative values other than -1 mean the touch is due now; -1 itself falls through to the
        // estimate below.
        if (t != -1.0f) {
            return 0.0f;
        }
    }
    float d = -1.0f;
    if (!answers.getFloat(plan, 8, &d) || d == -1.0f) {
        return -1.0f;
    }
    float result;
    if (touchTime != -1.0f) {
        // With a touch time of 12, a clock of 10 and d at 0.5 the touch is 1.5 s away. Without a
        // touch time half the span from d to e is used, so 0.5 and 1.3 give 0.4 s.
        result = touchTime - now - d;
    } else {
        float e = -1.0f;
        answers.getFloat(plan, 7, &e);
        result = (e - d) * 0.5f;
    }
    if (result == -1.0f) {
        return -1.0f;
    }
    return result < 0.0f ? 0.0f : result;
}

// ------------------------------------------------------------ contact planning

int PaOneTime::TakeInterceptionResult()
{
    // The caller must have a search in place. A search that was solved but brought no plan still
    // gets the fallback.
    Plan* found = interception->plan;
    if (found == nullptr) {
        return Fallback();
    }
    SetPlan(found);
    touchPosition = interception->GetTargetPosition();
    const InterceptionCandidate* best = interception->GetBest();
    // Arrival times count from now, while touchTime is a clock time, hence the addition. The best
    // candidate's time goes before the search's own.
    touchTime = AiNow() + (best != nullptr ? best->GetArrivalTime() : interception->arrivalTime);
    oneTimeFlags |= kContactPlanned;
    oneTimeFlags &= ~kContactOver;
    return 1;
}

int PaOneTime::ScriptedReplan()
{
    // Plain kinds leave here with 0, so the fallback helps scripted kinds only.
    if ((oneTimeFlags & kScriptedKind) == 0) {
        return 0;
    }
    oneTimeFlags &= ~kContactPlanned;
    if (interception == nullptr) {
        interception = CreateInterception();
    } else {
        interception->Clear();
    }
    if (interception == nullptr) {
        return 0;
    }
    interceptionTag = 0;
    // This path runs UpdateTimes where PlanBallContact runs Solve, and it hands the search no
    // prediction.
    if (interception->UpdateTimes() == 0 || interception->plan == nullptr) {
        return 0;
    }
    SetPlan(interception->plan);
    touchPosition = interception->GetTargetPosition();
    touchTime = AiNow() + interception->arrivalTime;
    oneTimeFlags |= kContactPlanned;
    oneTimeFlags &= ~kContactOver;
    return 1;
}

int PaOneTime::Fallback()
{
    // The fallback applies only when the ball's sampled path ends by latestTouchTime; if the path
    // runs on beyond that, planning simply fails.
    const BallTrajectory* body = BallPrediction::GetBallBody();
    if (prediction != nullptr && body != nullptr && body->m_SampleCount > 0 &&
        body->TimeAtSample(body->m_SampleCount - 1) <= latestTouchTime) {
        return ScriptedReplan();
    }
    return 0;
}

int PaOneTime::PlanBallContact(int solveNow)
{
    // Returns 1 when a contact was found and its plan adopted. A fixed contact skips the
    // prediction and the solving, and takes touchPosition and touchDirection as they were set
    // beforehand.
    const bool fixed = (oneTimeFlags & kFixedContact) != 0;
    if (!fixed) {
        touchDirection = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    }
    ms_PlanningReason = 0;
    if (IsScriptedMode() == 1 || (oneTimeFlags & kScriptedOnly) != 0) {
        return ScriptedReplan();
    }
    oneTimeFlags &= ~kContactPlanned;
    if (!fixed) {
        if ((oneTimeFlags & kPredictionGiven) == 0) {
            BuildPrediction();
        }
        if (prediction == nullptr || prediction->GetEntryCount() <= 0) {
            ms_PlanningReason = 3;
            ++ms_PlanningFailures;
            return Fallback();
        }
    }
    if (interception == nullptr) {
        interception = CreateInterception();
        if (interception == nullptr) {
            return 0;
        }
    } else {
        interception->Clear();
    }
    if (!fixed) {
        interception->SetPrediction(prediction);
        if (interceptionKind == 7) {
            interception->targetTime = kindSevenLimit;
        }
    }
    // The search object is used again between calls, so the low bit is cleared as well as set.
    interception->flagWord = (oneTimeFlags & kStrict) != 0 ? (interception->flagWord | 1u) : (interception->flagWord & ~1u);
    interception->targetValue = static_cast<int>(interceptionTag);
    // A nonzero solveNow stops at this point: the search is set up but left unsolved, and the
    // answer is 0 with kContactPlanned clear.
    if (solveNow != 0) {
        return 0;
    }
    if (fixed) {
        interception->fixedPosition = touchPosition;
        interception->MarkSolved();
        if (interception->solved == 0) {
            return 0;
        }
    } else if (interception->Solve() == 0) {
        return Fallback();
    }
    if (TakeInterceptionResult() == 0) {
        return 0;
    }
    if (!fixed) {
        // The touch direction comes from the plan's travel if it has one, else from the ball's
        // velocity at the sample nearest the touch, brought to unit length. A ball at rest there
        // leaves the default along x.
        if (plan != nullptr && plan->IsPresent(Plan::kPresentTravel)) {
            touchDirection = plan->travel;
        } else if (const BallTrajectory* body = BallPrediction::GetBallBody(); body != nullptr && body->m_SampleCount > 0) {
            int index = 0;
            float distance = 0.0f;
            body->FindClosestSample(touchPosition, index, distance);
            const Vec4 v = body->GetVelocityAtSample(static_cast<unsigned>(index));
            const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            if (len > 0.0f) {
                touchDirection = Vec4{v.x / len, v.y / len, v.z / len, 1.0f};
            }
        }
    }
    return 1;
}

int PaOneTime::Replan(int keepOld)
{
    // With nothing running to replace, or with kScriptedOnly set, the present state is kept and
    // reported as success.
    if (plan == nullptr || !GetPlanAnswers().isRunning(plan) || (oneTimeFlags & kScriptedOnly) != 0) {
        return 1;
    }
    Plan* old = plan;
    // This reference keeps the old plan alive after SetPlan(nullptr), so it can be put back if the
    // new planning fails.
    old->AddRef();
    SetPlan(nullptr);
    oneTimeFlags |= kReplanning;
    // The return value is not needed: plan was cleared just before, so a plan found afterwards is
    // the new one.
    PlanBallContact(0);
    oneTimeFlags &= ~kReplanning;
    int result;
    if (plan != nullptr) {
        oneTimeFlags &= ~kSubmitted;
        if ((oneTimeFlags & kPrepare) != 0 && !plan->Start()) {
            SetPlan(nullptr);
            if (keepOld == 1) {
                SetPlan(old);
                // The old plan was already under way, so it is marked as submitted again; the flag
                // was cleared for the new plan a few lines above.
                oneTimeFlags |= kSubmitted | kContactPlanned;
                result = 1;
            } else {
                oneTimeFlags &= ~kContactPlanned;
                result = 0;
            }
        } else {
            SubmitPlan();
            oneTimeFlags |= kContactPlanned;
            result = 1;
        }
    } else {
        if (keepOld == 1) {
            SetPlan(old);
            // kSubmitted has not been cleared on this path, so it still describes the old plan.
            oneTimeFlags |= kContactPlanned;
        } else {
            oneTimeFlags &= ~kContactPlanned;
        }
        result = plan != nullptr ? 1 : 0;
    }
    old->Release();
    return result;
}

// ------------------------------------------------------------ timed contacts

void PaOneTime::PlanTimedTouch(float time, const Vec4& position, int flag)
{
    AiPlayer* player = GetPlayer();
    Vec4 approach = position;
    if (player != nullptr && player->team != nullptr) {
        // Towards the centre of his own goal line.
        const float goalX = player->team->GetEndSign() * 0.5f * 105.0f;
        const float dx = goalX - position.x;
        const float dz = -position.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        if (len > 0.0f) {
            // The approach point lies 0.7 m from the given spot on the side of his own goal: with
            // that goal at x = -52.5, a spot at (10, 0) becomes (9.3, 0).
            approach.x += dx / len * 0.7f;
            approach.z += dz / len * 0.7f;
        }
    }
    approach.y = 0.0f;
    SetPlan(nullptr);
    // SetNoContact also asks the player to stand, so it is called before the run is requested.
    SetNoContact(1);
    oneTimeFlags |= kNoContact | kContactPlanned | kTimed;
    oneTimeFlags = flag == 1 ? (oneTimeFlags | kTimedWithFlag) : (oneTimeFlags & ~kTimedWithFlag);
    // This is a clock time, not a delay: Step compares it with the present time.
    touchTime = time;
    touchPosition = approach;
    if (owner != nullptr) {
        owner->RetargetIfMoved(approach, 0.66f);
    }
    speedFactor = speedFactor < 0.8f ? 0.8f : (speedFactor > 1.0f ? 1.0f : speedFactor);
    if (Plan* run = Plan::Create()) {
        run->SetParam(0, Plan::kKindLocomotion);
        run->owner = owner;
        run->SetPresent(Plan::kPresentOwner);
        run->destination = approach;
        run->SetPresent(Plan::kPresentDestination);
        run->SetParam(10, 6);
        run->speedFactor = speedFactor;
        run->SetPresent(Plan::kPresentSpeedFactor);
        run->SetParam(20, 2);
        // The plan is stored before it is started so that the action holds a reference during
        // Start. If the start fails it is dropped, and the plain move request below takes over.
        SetPlan(run);
        if (run->Start()) {
            SubmitPlan();
        } else {
            SetPlan(nullptr);
        }
    }
    if (plan == nullptr && owner != nullptr) {
        owner->RequestMove(0, speedFactor > 0.8f ? 1 : 0, 6, 0, speedFactor);
    }
    oneTimeFlags &= ~kContactOver;
}

int PaOneTime::OnMotionPlanEnded(int flag)
{
    (void)flag;
    if ((oneTimeFlags & kTimed) == 0) {
        return 0;
    }
    // A timed touch sees two plan endings. The first is the run, after which the player is given a
    // stand plan; the next one finds kArrived set and ends the contact.
    if ((oneTimeFlags & kArrived) != 0) {
        oneTimeFlags |= kContactOver;
        return 0;
    }
    oneTimeFlags |= kArrived;
    Plan* stand = Plan::Create();
    if (stand == nullptr) {
        return 0;
    }
    stand->SetParam(0, Plan::kKindStand);
    stand->owner = owner;
    stand->SetPresent(Plan::kPresentOwner);
    stand->SetParam(10, 6);
    stand->SetParam(5, 2);
    stand->SetParam(20, 2);
    if (target != nullptr) {
        stand->targetCharacter = target;
    }
    if (stand->Start()) {
        // The stand is submitted directly and not stored, so the plan member and kSubmitted stay
        // as they were. A return of 1 says that a new motion was started.
        stand->Submit();
        return 1;
    }
    return 0;
}

int PaOneTime::HasArrived()
{
    if ((oneTimeFlags & kArrived) != 0) {
        return 1;
    }
    if (owner == nullptr) {
        return 0;
    }
    const float dx = owner->position.x - touchPosition.x;
    const float dz = owner->position.z - touchPosition.z;
    // Within 1 m on the ground counts as arrived. The flag then stays set, so moving off later
    // does not undo it.
    if (dx * dx + dz * dz <= 1.0f) {
        oneTimeFlags |= kArrived;
        return 1;
    }
    return 0;
}

int PaOneTime::RequestReceiveMotion()
{
    const AiGame* game = gAiGame;
    const Vec4 ball = game != nullptr ? game->GetBallPosition() : Vec4{};
    Vec4 direction{1.0f, 0.0f, 0.0f, 0.0f};
    // The direction is the target's own planned travel if he has one, else the line from the ball
    // to him, else the x axis.
    if (target != nullptr && target->motionPlan != nullptr && target->motionPlan->IsPresent(Plan::kPresentTravel)) {
        direction = target->motionPlan->travel;
    } else if (target != nullptr) {
        const float dx = target->position.x - ball.x;
        const float dz = target->position.z - ball.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        if (len > 0.0f) {
            direction = Vec4{dx / len, 0.0f, dz / len, 0.0f};
        }
    }
    Plan* receive = Plan::Create();
    if (receive == nullptr) {
        return 0;
    }
    receive->SetParam(0, 1);
    receive->SetParam(1, 0);
    receive->owner = owner;
    receive->SetPresent(Plan::kPresentOwner);
    receive->SetParam(10, 6);
    receive->SetParam(19, 2);
    receive->SetParam(4, 1);
    receive->SetParam(49, 1);
    receive->travel = direction;
    receive->SetPresent(Plan::kPresentTravel);
    receive->targetCharacter = target;
    receive->SetParam(5, 2);
    receive->SetParam(20, 2);
    SetPlan(receive);
    if (!receive->Start()) {
        SetPlan(nullptr);
        return 0;
    }
    SubmitPlan();
    // Step would end the timed touch at once if kContactOver stayed set.
    oneTimeFlags &= ~kContactOver;
    return 1;
}

int PaOneTime::OnInterceptionReport(int code)
{
    if (code != 1) {
        return 0;
    }
    // The report is noted even when no motion follows; the receive motion needs a timed touch
    // planned with its flag, a target and a player who has arrived.
    oneTimeFlags |= kListenerReported;
    if ((oneTimeFlags & kTimed) != 0 && (oneTimeFlags & kTimedWithFlag) != 0 && target != nullptr &&
        HasArrived() != 0) {
        return RequestReceiveMotion();
    }
    return 0;
}

// ------------------------------------------------------------ the kick

int PaOneTime::OnBallStrike(void* strike)
{
    (void)strike;
    // Both ways answer 1. Without an expected contact Kick is not run, so kKicked stays clear.
    if (ExpectsContact() == 0) {
        return KickWithoutContact();
    }
    Kick();
    return 1;
}

void PaOneTime::Kick()
{
    // A second strike report must not launch the ball again; kKicked, set on the last line, guards
    // against that.
    if ((oneTimeFlags & kKicked) != 0) {
        return;
    }
    if ((oneTimeFlags & kNoContact) != 0) {
        FinishWithoutKick();
    } else {
        LaunchBall();
    }
    AiPlayer* player = GetPlayer();
    // The role is refreshed only for an action with a role record whose player is a receiver now
    // and has no receiver role pending; control and special passes are left out.
    if ((oneTimeFlags & kRoleRecord) != 0 && player != nullptr && IsA(player->role, AiClassId::PRRECEIVER) != 0 &&
        IsA(player->pendingRole, AiClassId::PRRECEIVER) == 0 && IsA(this, AiClassId::PACONTROL) == 0 &&
        IsA(this, AiClassId::PASPECIALPASS) == 0) {
        player->RefreshRole();
    }
    oneTimeFlags |= kKicked | kContactOver;
}

int PaOneTime::KickWithoutContact()
{
    if ((oneTimeFlags & kNoContact) != 0) {
        FinishWithoutKick();
    }
    return 1;
}

void PaOneTime::FinishWithoutKick()
{
    AiPlayer* player = GetPlayer();
    // A player taking part in the ball chase keeps his role. Otherwise a receiver role, current or
    // pending, is enough for a refresh.
    if (player != nullptr && BallChase::IsParticipant(player) == 0 &&
        (IsA(player->role, AiClassId::PRRECEIVER) != 0 || IsA(player->pendingRole, AiClassId::PRRECEIVER) != 0)) {
        player->RefreshRole();
    }
    oneTimeFlags |= kContactOver;
}

void PaOneTime::Abort()
{
    // Called off: no contact is made, and a running action ends.
    SetNoContact(1);
    oneTimeFlags |= kContactOver;
    const AiPlayer* player = GetPlayer();
    // Only the player's current action is ended; one that is merely planned just keeps the flags
    // that call it off.
    if (player != nullptr && player->action == this) {
        flags &= ~kLocked;
        End();
    }
}

void PaOneTime::PreviewKick(const Vec4& velocity, float time)
{
    if ((oneTimeFlags & kPreview) == 0 || ExpectsContact() == 0) {
        return;
    }
    AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return;
    }
    Vec4 v = velocity;
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Faster launches are scaled back with their direction kept: (30, 0, 40) has length 50 and
    // becomes (24, 0, 32).
    if (len > kBallTopSpeed && len > 0.0f) {
        v = Vec4{v.x * kBallTopSpeed / len, v.y * kBallTopSpeed / len, v.z * kBallTopSpeed / len, 0.0f};
    }
    const Vec4 from = game->ball->body.m_Position;
    // The end point is a straight run over the ground at the ball's present height; the upward
    // speed does not enter into it.
    const Vec4 to{from.x + v.x * time, from.y, from.z + v.z * time, 1.0f};
    BallLaunch launch;
    BallPhysics::PredictPassFlight(launch, to, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, 0, game->ball->body, time);
}

void PaOneTime::OnBallTouchedByOther(AiCharacter* character)
{
    if (character == owner) {
        return;
    }
    // Once he has kicked, another player's touch does not turn the kick into one without contact,
    // though the follow-up is still dropped.
    if ((oneTimeFlags & kKicked) == 0) {
        oneTimeFlags |= kNoContact;
    }
    followUp = nullptr;
    if (owner != nullptr) {
        owner->RequestStand(0, 0, 0);
    }
}

void PaOneTime::SetNoContact(int on)
{
    // Switching the flag off has the same side effects as switching it on: the follow-up is
    // cleared and the player is asked to stand.
    oneTimeFlags = on != 0 ? (oneTimeFlags | kNoContact) : (oneTimeFlags & ~kNoContact);
    followUp = nullptr;
    if (owner != nullptr) {
        owner->RequestStand(0, 0, 0);
    }
}

// ------------------------------------------------------------ the ball's queries

int PaOneTime::KeepsBall() const
{
    // Both flags are ignored unless the mode word is 1.
    if (modeWord != 1) {
        return 0;
    }
    return (oneTimeFlags & (kKeepsBallAfterContact | kKeepsBallOnDeflection)) != 0 ? 1 : 0;
}

int PaOneTime::KeepsBallOf(const AiPlayerAction* action)
{
    const PaOneTime* oneTime = AsOneTime(action);
    return oneTime != nullptr ? oneTime->KeepsBall() : 0;
}

int PaOneTime::CountsAsTouchOf(const AiPlayerAction* action)
{
    const PaOneTime* oneTime = AsOneTime(action);
    // An action of another class counts as a touch, whereas KeepsBallOf answers 0 for it.
    return oneTime != nullptr ? oneTime->CountsAsTouch() : 1;
}

AiPlayer* PaOneTime::ReceiverOf(const AiPlayerAction* action)
{
    const PaOneTime* oneTime = AsOneTime(action);
    // Null can mean another class of action or a one-touch action without a receiver; the caller
    // cannot tell which.
    return oneTime != nullptr ? oneTime->receiver : nullptr;
}
