#include "matchai/team/setpieces/PaKeeperActions.h"

#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/BallPhysics.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "matchai/team/setpieces/KeeperGeometry.h"
#include "matchai/team/setpieces/KeeperReach.h"
#include "matchai/team/setpieces/KeeperState.h"
#include "matchai/team/setpieces/PrKeeperPossessor.h"

#include <algorithm>
#include <cmath>

namespace {

using keeper::GroundDist;
using Plan = MotionUnit::CServerSidePlan;

constexpr int kActionsAgility = 23;
// A contact planned further ahead than this waits: the keeper runs first.
constexpr float kDiveWindow = 1.0f;

float Distance3(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The share of the ball's speed a parry keeps.
float DeflectionFactor() { return (0.25f + AiRandom::gFloats.Scaled(0.25f)) * 0.7f; }

// The direction from the keeper's goal into the pitch along x.
float AwayFromGoal(const AiPlayer* p)
{
    const PitchGoal* goal = p != nullptr && p->team != nullptr ? p->team->GetOwnGoal() : nullptr;
    return goal != nullptr && goal->goalLineX > 0.0f ? -1.0f : 1.0f;
}

}  // namespace

// ---- the shared contact ---------------------------------------------------------

PaKeeperAction::PaKeeperAction(AiCharacter* owner) : PaOneTime(owner)
{
    oneTimeFlags &= ~(kContactOver | kScriptedKind | kPreview);
    countsAsTouch = 1;
}

bool PaKeeperAction::PlanKeeperContact(float timeLimit, bool stretch)
{
    planned = 0;
    AiPlayer* p = GetPlayer();
    const KeeperState* state = p != nullptr ? p->keeperState : nullptr;
    if (state == nullptr || gAiGame == nullptr || gAiGame->ball == nullptr) {
        return false;
    }
    KeeperState::PathView view = state->ViewBallPath();
    if (RunsToContact()) {
        EarliestReach(view, state->Ability(kActionsAgility), stretch);
    }
    const float now = AiNow();
    contactTime = now + view.time;
    touchTime = contactTime;
    touchPosition = view.point;
    contactPoint = view.point;
    const float reach = KeeperReach::GroundReachIn(view.time, state->Ability(kActionsAgility), TopSpeed(), stretch);
    margin = reach - view.distance;
    const bool high = view.point.y > KeeperReach::HandHeight(stretch);
    const bool diveReach = view.distance <= KeeperReach::kArmReach + KeeperReach::kLongestDive;
    if (margin < 0.0f || high || contactTime > timeLimit || (view.time > kDiveWindow && !diveReach && !RunsToContact())) {
        return false;
    }
    motionTime = view.time;
    planned = 1;
    oneTimeFlags |= kContactPlanned;
    return true;
}

void PaKeeperAction::EarliestReach(KeeperState::PathView& view, float agility, bool stretch) const
{
    // The first sample of the flight he gets his hands to in time.
    const BallTrajectory& body = gAiGame->ball->body;
    if (body.m_SampleCount == 0 || owner == nullptr) {
        return;
    }
    const unsigned cur = body.m_CurrentSample;
    const float start = body.TimeAtSample(cur);
    for (unsigned i = cur; i <= body.m_SampleCount; ++i) {
        const Vec4 p = body.GetSamplePosition(i);
        const float t = body.TimeAtSample(i) - start;
        const float d = GroundDist(p, owner->position);
        if (p.y <= KeeperReach::HandHeight(stretch) && d <= KeeperReach::GroundReachIn(t, agility, TopSpeed(), stretch)) {
            view.nearest = static_cast<int>(i);
            view.point = p;
            view.distance = d;
            view.time = t;
            return;
        }
    }
}

void PaKeeperAction::PlanFixedContact(const Vec4& point, float time)
{
    contactPoint = point;
    touchPosition = point;
    contactTime = time;
    touchTime = time;
    motionTime = time - AiNow();
    planned = 1;
    oneTimeFlags |= kContactPlanned | kFixedContact;
}

void PaKeeperAction::SubmitMotion(int kind, int motionVariant, float speed)
{
    Plan* motion = Plan::Create();
    if (motion == nullptr) {
        return;
    }
    motion->AddRef();
    motion->SetParam(0, kind);
    if (motionVariant >= 0) {
        motion->SetParam(1, motionVariant);
    }
    motion->owner = owner;
    motion->SetPresent(Plan::kPresentOwner);
    motion->SetParam(5, 2);
    motion->SetParam(10, 2);
    motion->destination = contactPoint;
    motion->SetPresent(Plan::kPresentDestination);
    if (motionTime < kUnset) {
        motion->contactTime = std::max(0.0f, motionTime);
        motion->SetPresent(Plan::kPresentContactTime);
    }
    if (speed > 0.0f) {
        motion->speedFactor = speed;
        motion->SetPresent(Plan::kPresentSpeedFactor);
    }
    if (const AiGame* game = gAiGame; game != nullptr && game->ball != nullptr) {
        const Vec4 v = game->GetBallVelocity();
        motion->travel = Vec4{v.x, v.y, v.z, 0.0f};
        motion->SetPresent(Plan::kPresentTravel);
    }
    if (motion->Start()) {
        SetPlan(motion);
        SubmitPlan();
    }
    motion->Release();
}

void PaKeeperAction::Enter()
{
    AiPlayerAction::Enter();
    flags |= kLocked;
    RequestMotion();
}

void PaKeeperAction::Update()
{
    const float now = AiNow();
    if (planned == 0 || contactTime >= kUnset) {
        flags &= ~kLocked;
        End();
        return;
    }
    AiBall* ball = gAiGame != nullptr ? gAiGame->ball : nullptr;
    // The contact comes at the planned time with the ball where the plan
    // expected it, or whenever the ball reaches his body first (his run or
    // dive brought him there sooner, or the ball came later).
    const bool free = ball != nullptr && ball->state == AiBall::kLoose && ball->possessor == nullptr &&
                      (ball->stateFlags & AiBall::kOutOfPlay) == 0 &&
                      ball->GetPosition().y <= KeeperReach::HandHeight(true);
    const bool due = now + 0.5f * AiFrameTime() >= contactTime;
    if (contacted == 0 && free &&
        ((due && Distance3(ball->GetPosition(), contactPoint) <= kContactTolerance && InReachNow(*ball)) ||
         MeetsBodyThisFrame(*ball))) {
        contacted = 1;
        contactTime = std::min(contactTime, now);
        if (TouchesBall()) {
            success = 1;
            oneTimeFlags |= kKicked;
        }
        OnContact(*ball);
        // A catch hands over to his possessor role at once: its walk out
        // with the ball starts now, not after the dive's follow-through,
        // which carries a keeper who gathered a ball near his line over it.
        if (ball->state == AiBall::kHeld && ball->possessor == GetPlayer()) {
            flags &= ~kLocked;
            oneTimeFlags |= kContactOver;
            End();
            return;
        }
    }
    // Without a contact the action ends once its motion is over.
    if (contacted == 0 && now >= contactTime + kRecovery) {
        contacted = 1;
    }
    if (contacted != 0 && now >= contactTime + kRecovery) {
        flags &= ~kLocked;
        oneTimeFlags |= kContactOver;
        End();
    }
}

bool PaKeeperAction::MeetsBodyThisFrame(const AiBall& ball) const
{
    if (owner == nullptr || ball.GetPosition().y > KeeperReach::HandHeight(false)) {
        return false;
    }
    // The ball's way over the next frame against his body's axis.
    const Vec4 a = ball.GetPosition();
    const Vec4 v = ball.GetVelocity();
    const float dt = AiFrameTime();
    const float mx = v.x * dt;
    const float mz = v.z * dt;
    const float len2 = mx * mx + mz * mz;
    float f = 0.0f;
    if (len2 > 1e-8f) {
        f = std::clamp(((owner->position.x - a.x) * mx + (owner->position.z - a.z) * mz) / len2, 0.0f, 1.0f);
    }
    const Vec4 p{a.x + mx * f, 0.0f, a.z + mz * f, 1.0f};
    return GroundDist(p, owner->position) <= BodyReach();
}

bool PaKeeperAction::InOwnArea(const Vec4& point) const
{
    const AiPlayer* p = GetPlayer();
    const PitchPenaltyArea* area = p != nullptr && p->team != nullptr ? p->team->GetOwnGoalPoint() : nullptr;
    return area != nullptr && area->Contains(point, 0, 0.0f);
}

bool PaKeeperAction::InReachNow(const AiBall& ball) const
{
    // His dive bridges what his run did not.
    return owner != nullptr && GroundDist(owner->position, ball.GetPosition()) <=
                                   KeeperReach::kArmReach + KeeperReach::kLongestDive + KeeperReach::kStretch;
}

int PaKeeperAction::OnBallStrike(void* strike)
{
    (void)strike;
    return 1;
}

int PaKeeperAction::OnMotionPlanEnded(int flag)
{
    (void)flag;
    // The dive is over before the clock's contact: he stands where he is.
    return 0;
}

void PaKeeperAction::OnPossessionChange(int gained) { (void)gained; }

void PaKeeperAction::Deflect(AiBall& ball, Vec4 direction, float turn, float speed, float rise)
{
    const float len = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (len < 1e-6f) {
        direction = Vec4{AwayFromGoal(GetPlayer()), 0.0f, 0.0f, 0.0f};
    } else {
        direction = Vec4{direction.x / len, 0.0f, direction.z / len, 0.0f};
    }
    const float a = AiRandom::gFloats.Scaled(2.0f * turn) - turn;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const Vec4 v{(direction.x * c - direction.z * s) * speed, rise, (direction.x * s + direction.z * c) * speed, 0.0f};
    // A keeper's touch on a shot is its save, as the ball reports a touch.
    if (IsA(ball.history.Front(), AiClassId::PASHOT) != 0) {
        const Vec4 b = ball.GetVelocity();
        ShotOutcomeRecord::ReportShot(ShotOutcomeRecord::kKeeperTouch, ball.GetPosition(),
                                      std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z));
    }
    BallLaunch launch;
    ball.body.MakeLaunch(launch, v);
    launch.m_BodyState = BallPhysics::kAirborne;
    ball.Launch(this, launch);
}

bool PaKeeperAction::StandsOverHisLine() const
{
    const AiPlayer* p = GetPlayer();
    const PitchGoal* goal = p != nullptr && p->team != nullptr ? p->team->GetOwnGoal() : nullptr;
    if (goal == nullptr) {
        return false;
    }
    const float inward = goal->goalLineX > 0.0f ? -1.0f : 1.0f;
    return (p->position.x - goal->goalLineX) * inward < kOverLineDepth;
}

void PaKeeperAction::Catch(AiBall& ball)
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr || gAiGame == nullptr) {
        return;
    }
    // The catch is the ball's newest touch; the keeper then has it in his
    // hands, with no flight left.
    gAiGame->OnBallPlayerTouch(this, 0.0f);
    BallLaunch still;
    ball.body.MakeLaunch(still, Vec4{0.0f, 0.0f, 0.0f, 0.0f});
    still.m_Kind = BallLaunch::kNoSamples;
    ball.body.StartFlight(still);
    owner->HoldBall();
    // Holding the ball he chases it no more: the chase lets go of him (and
    // of the role it gave him) before his possessor role replaces it.
    if (BallChase* chase = BallChase::Instance()) {
        chase->Remove(p, 0);
    }
    if (auto* role = new PrKeeperPossessor(p)) {
        role->Start();
    }
}

// ---- the save --------------------------------------------------------------------

PaKeeperSave::PaKeeperSave(AiCharacter* owner) : PaKeeperAction(owner) { SetClass(AiClassId::PAKEEPERSAVE); }

int PaKeeperSave::DiveFamily(int outcome, int style)
{
    static constexpr int kCatchFamily[4] = {7, 8, 8, 10};
    static constexpr int kOther[4] = {11, 12, 12, 14};
    const int s = std::clamp(style, 0, 3);
    return outcome == kCatch ? kCatchFamily[s] : kOther[s];
}

bool PaKeeperSave::Plan(int how, int withStyle, float d, float limit, bool stretch)
{
    outcome = how;
    style = withStyle;
    deflect = how == kCatch ? 0 : 1;
    difficulty = d;
    timeLimit = limit;
    kickVariant = DiveFamily(how, withStyle);
    if (!PlanKeeperContact(limit, stretch)) {
        return false;
    }
    // A loose ball (no shot) that he would meet only outside his area is
    // no ball for his hands: diving out there to parry it hands it to
    // whoever follows up, in front of an empty goal. The chase deals with it.
    const bool atShot = IsA(gAiGame->GetBallNewestTouch(), AiClassId::PASHOT) != 0;
    if (!atShot && !InOwnArea(contactPoint)) {
        planned = 0;
        oneTimeFlags &= ~kContactPlanned;
        return false;
    }
    // A ball (a shot or a loose one) running out wide of his goal that he
    // would meet within 3 m of his line is left to go out for his goal
    // kick: the dive that gathers it there carries him, ball in hands,
    // over the line.
    if (LeavesWideNearLine(*gAiGame->ball, contactPoint)) {
        planned = 0;
        oneTimeFlags &= ~kContactPlanned;
        return false;
    }
    // Outside his area he may not take the ball in his hands: he parries;
    // so too a ball he would meet at his line, where the dive that gathers
    // it carries him over the line with it in his hands (a penalty down the
    // middle he still catches, standing).
    // A keeper still behind his line (a dive that carried him over it)
    // parries too, however far out he meets the ball: the ball in his hands
    // is where he stands.
    if (how == kCatch && (!InOwnArea(contactPoint) ||
                          (penalty == 0 && (MeetsAtHisLine(contactPoint) || StandsOverHisLine())))) {
        outcome = kParry;
        deflect = 1;
        kickVariant = DiveFamily(kParry, withStyle);
    }
    // A catch of a shot that crosses the goal line above the keeper's
    // hands is no catch.
    const AiBall* ball = gAiGame->ball;
    if (how == kCatch && IsA(gAiGame->GetBallNewestTouch(), AiClassId::PASHOT) != 0 &&
        (ball->stateFlags & AiBall::kLeavesPitch) != 0 && ball->exitPosition.y > 1.96f &&
        contactPoint.y > 1.96f) {
        planned = 0;
        return false;
    }
    return true;
}

bool PaKeeperSave::LeavesWideNearLine(AiBall& ball, const Vec4& contact) const
{
    const AiPlayer* p = GetPlayer();
    const PitchGoal* goal = p != nullptr && p->team != nullptr ? p->team->GetOwnGoal() : nullptr;
    if (goal == nullptr || std::fabs(goal->goalLineX - contact.x) >= kLetGoOutDepth) {
        return false;
    }
    // Where the ball crosses his line: the predicted exit when its flight
    // leaves the pitch within the prediction, else along its heading when
    // it is going fast enough to get there.
    ball.UpdateIfStale();
    const Vec4 at = ball.GetPosition();
    const Vec4 v = ball.GetVelocity();
    float crossZ = 0.0f;
    if ((ball.stateFlags & AiBall::kLeavesPitch) != 0) {
        if (ball.exitPosition.x * goal->goalLineX <= 0.0f ||
            std::fabs(std::fabs(ball.exitPosition.x) - std::fabs(goal->goalLineX)) >= 0.5f) {
            return false;
        }
        crossZ = ball.exitPosition.z;
    } else {
        const float toLine = goal->goalLineX - at.x;
        if (v.x * toLine <= 0.0f || std::hypot(v.x, v.z) * kLetGoOutSeconds < std::fabs(toLine)) {
            return false;
        }
        crossZ = at.z + v.z * (toLine / v.x);
    }
    return std::fabs(crossZ) > goal->goalWidth * 0.5f + 0.5f;
}

bool PaKeeperSave::MeetsAtHisLine(const Vec4& contact) const
{
    const AiPlayer* p = GetPlayer();
    const PitchGoal* goal = p != nullptr && p->team != nullptr ? p->team->GetOwnGoal() : nullptr;
    if (goal == nullptr) {
        return false;
    }
    // The contact's distance into the pitch from his line.
    const float inward = goal->goalLineX > 0.0f ? -1.0f : 1.0f;
    return (contact.x - goal->goalLineX) * inward < kCatchLineDepth;
}

void PaKeeperSave::Enter()
{
    PaKeeperAction::Enter();
    if (AiPlayer* p = GetPlayer(); p != nullptr && p->keeperState != nullptr) {
        p->keeperState->beaten = outcome == kNoDeflection ? 1 : 0;
    }
}

void PaKeeperSave::RequestMotion() { SubmitMotion(Plan::kKindKeeperDive, kickVariant, -1.0f); }

void PaKeeperSave::OnContact(AiBall& ball)
{
    AiPlayer* p = GetPlayer();
    KeeperState* state = p != nullptr ? p->keeperState : nullptr;
    const Vec4 v = ball.GetVelocity();
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Whether the ball was going wide or over, for the report.
    KeeperSaveReport report;
    if (p != nullptr) {
        report.keeperId = p->GetDatabaseId();
        report.team = p->team != nullptr ? p->team->index : -1;
    }
    report.difficulty = difficulty;
    if (const PitchGoal* goal = p != nullptr && p->team != nullptr ? p->team->GetOwnGoal() : nullptr;
        goal != nullptr && (ball.stateFlags & AiBall::kLeavesPitch) != 0) {
        report.wide = std::fabs(ball.exitPosition.z) > goal->goalWidth * 0.5f + 0.12f ? 1 : 0;
        report.over = ball.exitPosition.y > goal->height + 0.12f ? 1 : 0;
    }
    // Carried over his line since the plan, he may not hold it there.
    if (outcome == kCatch && penalty == 0 && StandsOverHisLine()) {
        outcome = kParry;
    }
    const float away = AwayFromGoal(p);
    const Vec4 side{away, 0.0f, v.z >= 0.0f ? 0.6f : -0.6f, 0.0f};
    switch (outcome) {
    case kParry:
        Deflect(ball, side, 0.6f, speed * DeflectionFactor(), 2.0f);
        break;
    case kParryOrTip:
        if (AiRandom::gIntegers.Range(2) == 0) {
            Deflect(ball, side, 0.6f, speed * DeflectionFactor(), 2.0f);
        } else {
            // Tipped over the bar: on towards the goal line, steeply up.
            const float f = DeflectionFactor();
            Deflect(ball, Vec4{v.x, 0.0f, v.z, 0.0f}, 0.2f, std::max(4.0f, speed * f), 7.0f);
        }
        break;
    case kCatch:
        Catch(ball);
        break;
    default:
        break;
    }
    if (outcome == kNoDeflection) {
        return;
    }
    report.kind = ownReport != 0 ? 4 : (outcome == kCatch ? 9 : 2);
    if (state != nullptr) {
        state->ReportSave(report);
    }
}

// ---- the block ------------------------------------------------------------------

PaKeeperBlock::PaKeeperBlock(AiCharacter* owner) : PaKeeperAction(owner) { SetClass(AiClassId::PAKEEPERBLOCK); }

void PaKeeperBlock::RequestMotion() { SubmitMotion(Plan::kKindKeeperBlock, -1, -1.0f); }

void PaKeeperBlock::OnContact(AiBall& ball)
{
    // The ball comes off his body: slowed, back the way it came.
    const Vec4 v = ball.GetVelocity();
    const float speed = std::sqrt(v.x * v.x + v.z * v.z);
    Deflect(ball, Vec4{AwayFromGoal(GetPlayer()), 0.0f, -v.z, 0.0f}, 0.8f, std::max(3.0f, speed * 0.3f), 1.5f);
}

// ---- the miss ---------------------------------------------------------------------

PaKeeperMiss::PaKeeperMiss(AiCharacter* owner) : PaKeeperAction(owner) { SetClass(AiClassId::PAKEEPERMISS); }

int PaKeeperMiss::MissVariant(int cause)
{
    switch (cause) {
    case kStanding: return 43;
    case kLate: return 44;
    default: return 45;
    }
}

void PaKeeperMiss::Enter()
{
    PaKeeperAction::Enter();
    if (cause == kFailedSave) {
        if (AiPlayer* p = GetPlayer(); p != nullptr && p->keeperState != nullptr) {
            p->keeperState->beaten = 1;
        }
    }
}

void PaKeeperMiss::RequestMotion()
{
    if (cause == kFailedSave || cause == kPenaltySide) {
        SubmitMotion(Plan::kKindKeeperDive, 11, -1.0f);
        return;
    }
    Plan* motion = Plan::Create();
    if (motion == nullptr) {
        return;
    }
    motion->AddRef();
    motion->SetParam(0, Plan::kKindKeeperMiss);
    motion->SetParam(1, MissVariant(cause));
    motion->owner = owner;
    motion->SetPresent(Plan::kPresentOwner);
    motion->SetParam(5, 2);
    motion->SetParam(10, 2);
    // The miss's geometry: how far to the side, ahead and up the ball
    // passes him (decimetres).
    const AiPlayer* p = GetPlayer();
    const Vec4 at = p != nullptr ? p->position : contactPoint;
    motion->SetParam(14, static_cast<int>(std::lround((contactPoint.z - at.z) * 10.0f)));
    motion->SetParam(15, static_cast<int>(std::lround((contactPoint.x - at.x) * 10.0f)));
    motion->SetParam(16, static_cast<int>(std::lround(contactPoint.y * 10.0f)));
    if (motion->Start()) {
        SetPlan(motion);
        SubmitPlan();
    }
    motion->Release();
}

// ---- the cross actions ------------------------------------------------------------

PaKeeperCross::PaKeeperCross(AiCharacter* owner, int classId, int variantOfMotion)
    : PaKeeperAction(owner), motionVariant(variantOfMotion)
{
    SetClass(classId);
}

void PaKeeperCross::RequestMotion()
{
    Plan* motion = Plan::Create();
    if (motion == nullptr) {
        return;
    }
    motion->AddRef();
    motion->SetParam(0, Plan::kKindKeeperDive);
    motion->SetParam(1, motionVariant);
    motion->owner = owner;
    motion->SetPresent(Plan::kPresentOwner);
    motion->speedFactor = 0.8f;
    motion->SetPresent(Plan::kPresentSpeedFactor);
    motion->SetParam(5, 2);
    motion->SetParam(10, 2);
    if (commit != 0) {
        motion->SetParam(4, 1);
    }
    motion->destination = contactPoint;
    motion->SetPresent(Plan::kPresentDestination);
    if (motionTime < kUnset) {
        motion->contactTime = std::max(0.0f, motionTime);
        motion->SetPresent(Plan::kPresentContactTime);
    }
    if (motion->Start()) {
        SetPlan(motion);
        SubmitPlan();
    }
    motion->Release();
}

PaKeeperCrossPunch::PaKeeperCrossPunch(AiCharacter* owner)
    : PaKeeperCross(owner, AiClassId::PAKEEPERCROSSPUNCH, 16)
{
}

void PaKeeperCrossPunch::OnContact(AiBall& ball)
{
    // Punched clear, away from goal, in a randomly turned direction.
    Deflect(ball, Vec4{AwayFromGoal(GetPlayer()), 0.0f, 0.0f, 0.0f}, 0.9f, 14.0f, 6.0f);
}

PaKeeperCrossCatch::PaKeeperCrossCatch(AiCharacter* owner)
    : PaKeeperCross(owner, AiClassId::PAKEEPERCROSSCATCH, 9)
{
}

void PaKeeperCrossCatch::OnContact(AiBall& ball)
{
    if (StandsOverHisLine()) {
        // Over his line he punches it clear rather than hold it out of play.
        Deflect(ball, Vec4{AwayFromGoal(GetPlayer()), 0.0f, 0.0f, 0.0f}, 0.9f, 14.0f, 6.0f);
        return;
    }
    Catch(ball);
}
