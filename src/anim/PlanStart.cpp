// Starting a motion plan: whether the character's running motion serves the
// request as it is (Prepare) or new motions must be built (Begin), the join
// state both rest on (where and when a new motion could join the running
// one), the stop's join state and re-planning towards a new point.
#include "anim/AnimManager.h"
#include "anim/MotionBuilders.h"
#include "anim/MotionEntry.h"
#include "anim/MotionInstance.h"
#include "anim/MotionKinds.h"
#include "anim/MotionQuery.h"
#include "anim/MotionRequest.h"
#include "anim/PlanQueries.h"
#include "anim/SelectAnim.h"
#include "anim/SelectionSlot.h"
#include "anim/ServerSidePlan.h"
#include "anim/SpeedProfile.h"
#include "match/AiCharacter.h"

#include <cmath>

namespace MotionUnit {

namespace {

constexpr int kPresentByte50 = 50;
constexpr int kPresentByte54 = 54;

bool ByteSet(const CServerSidePlan& p, int id)
{
    int v = 0;
    return p.GetParam(id, &v) && v != 0;
}

// The contact time of the clip the query chose; 0 when it names none.
float ChosenContactTime(const CParamIdList* q)
{
    // Only a trajectory entry carries a contact time, so this test also guards the cast below.
    if (q == nullptr || q->choice == nullptr || !q->choice->IsTrajectory()) {
        return 0.0f;
    }
    return static_cast<const TrajectoryMotionEntry*>(q->choice)->contactTime;
}

const MotionClip* SingleClip(const CSelectAnim* s)
{
    return s != nullptr && s->entry != nullptr ? AsSingleClip(s->entry->clip) : nullptr;
}

}  // namespace

// ------------------------------------------------------------ the join state

void CServerSidePlan::PrepareSelection(int kind)
{
    // Works out when and where a successor could take over and leaves it in the join fields, which
    // Prepare, FitRequestTiming and BuildMotions read from the current plan. The successor joins
    // now, or waits for the clip's exit.
    MotionRunner* run = runner;
    auto joinAtOnce = [this, run]() {
        joinMode = 0;
        joinTime = 0.0f;
        // Without a runner only the mode and time are reset; the join vectors keep their earlier
        // values.
        if (run != nullptr) {
            joinVelocity = run->record.velocity;
            joinPosition = run->record.position;
            joinDirection = run->record.direction;
        }
    };
    if (run == nullptr || PlanQueries::JoinsAtOnce(kind)) {
        joinAtOnce();
        return;
    }
    MotionBase* m = run->first;
    const CSelectAnim* s = m != nullptr ? m->selection : GetRunningSelection();
    const MotionClip* clip = SingleClip(s);
    // Only a clip that plays once to an exit is waited for.
    if (clip == nullptr || !clip->playsOnce) {
        joinAtOnce();
        return;
    }
    const float rate = s->speed > 0.0f ? s->speed : 1.0f;
    // Seconds left until the exit, in whole frames: exit time 1.2 at speed 0.5 with 0.2 spent
    // gives 0.6 - 0.2 = 0.4. A rest of -0.005 rounds down to -0.02, which the test below takes as
    // an exit already passed.
    const float t = PlanQueries::WholeFrames(clip->exitTime * rate - run->timeSpent + 0.0001f);
    // A mode chosen by an earlier call is kept, so the action is not judged again during a wait;
    // joining at once sets it back to 0.
    if (joinMode == 0) {
        const int action = s->entry->params.action;
        if (s->IsImpact()) {
            joinMode = 1;
        } else if (action != 0 && !(action >= 20 && action <= 26)) {
            joinMode = 2;
        } else {
            joinAtOnce();
            return;
        }
    }
    joinTime = t;
    // A rest of exactly 0 goes on: there is no wait, but the join takes the clip's exit speed
    // instead of the record's velocity.
    if (t < 0.0f) {
        joinAtOnce();
        return;
    }
    // Where the clip's root motion has the character at its exit.
    PolarVec2 position = run->record.position, direction = run->record.direction;
    if (m != nullptr) {
        m->Sample(&position, &direction, nullptr, nullptr, t);
    }
    position.Complete();
    direction.Complete();
    const float scale = run->source != nullptr ? run->source->heightScale : 1.0f;
    // The exit speed grows with the character: 4 at a height scale of 1.05 gives 4.2. It is laid
    // along the heading, so the join velocity has no sideways part.
    const float exitSpeed = clip->endValues[1] * scale;
    const float heading = direction.HasPolar() || direction.HasCartesian() ? direction.Angle() : 0.0f;
    joinPosition = position;
    joinDirection = PolarVec2::Cartesian(std::cos(heading), std::sin(heading));
    joinDirection.Complete();
    joinVelocity = PolarVec2::Cartesian(exitSpeed * std::cos(heading), exitSpeed * std::sin(heading));
    joinVelocity.Complete();
}

void CServerSidePlan::PrepareStop()
{
    PrepareSelection(4);
    SetPresent(kPresentContactTime);
    contactTime = joinTime;
    const float scale = runner != nullptr && runner->source != nullptr ? runner->source->heightScale : 1.0f;
    PolarVec2 d = joinDirection;
    d.Complete();
    PolarVec2 p = joinPosition;
    p.Complete();
    // The stop aims this far past the join position along the join direction. From the ground pair
    // (10, 5) with heading 0 and scale 1 it is (10.636711, 5).
    const float len = 0.636711f * scale;
    const float a = d.HasCartesian() ? d.Angle() : 0.0f;
    const PolarVec2 at = PolarVec2::Cartesian(p.x + len * std::cos(a), p.y + len * std::sin(a));
    destination = at.ToGround();
    SetPresent(kPresentDestination);
}

// ------------------------------------------------------------ Prepare

bool CServerSidePlan::Prepare(float* speedRatio, const void* unused, int lateCheck)
{
    (void)unused;
    // Chooses between keeping the running motion (state 1, false) and building a new one (state 2,
    // true). False also comes back without a running plan or after a failed query, so alone it
    // does not mean the request is served.
    state = 1;
    neverTime = 9e20f;
    joinMode = 0;
    joinTime = 0.0f;
    CServerSidePlan* current = owner != nullptr ? owner->motionPlan : nullptr;
    if (current == this) {
        current = nullptr;
    }
    if (current != nullptr && limitsInUse == nullptr) {
        SetLimits(limitsInUse, ByteSet(*this, kPresentByte50) ? current->limitsMirror : current->limits);
    }
    // A take-over position needs no comparison: directStart makes BuildMotions start there at rest
    // and ignore the running motion.
    if (IsPresent(kPresentTakeOverPosition)) {
        directStart = 1;
        state = 2;
        return true;
    }
    directStart = 0;
    MotionRunner* run = runner != nullptr ? runner : (current != nullptr ? current->runner : nullptr);
    if (run == nullptr || current == nullptr) {
        return false;
    }
    const int kind = GetParam(0);
    // Must come before the query and the time fit: both are given the current plan, and the fit
    // starts from the join state written here.
    current->PrepareSelection(kind);
    const float J = current->joinTime;
    if (kind == kKindStand && J == 0.0f && GetParam(10) == 0) {
        SetParam(5, 2);
    }
    const MotionKindRow* row = MotionKinds::Get(kind);
    const int category = row != nullptr ? row->category : 2;
    if (category == 2 || category == 3 || category == 4) {
        state = 2;
        return true;
    }
    if (category == 0 || category == 5) {
        database = AnimManager::GetMotionDatabase();
        if (database == nullptr || !PrepareSelectionQuery(*this, *current)) {
            AnimManager::CountQueryFailure();
            return false;
        }
    }
    const CParamIdList* q = queries[queryIndex & 1].query;
    const bool hasK = IsPresent(kPresentContactTime);
    float K = contactTime;
    // Without byte 54 there must be a time to weigh, a contact time or a second time of at least
    // 0; otherwise a new start is asked for.
    if (!ByteSet(*this, kPresentByte54)) {
        const bool second = IsPresent(kPresentSecondTime) && secondTime >= 0.0f;
        if (!(hasK && K >= 0.0f) && !second) {
            state = 2;
            estimatedTime = K;
            estimatedSpeed = -1.0f;
            return true;
        }
    }
    const float T = ChosenContactTime(q);
    // The clip can wait for the join and still make contact in time: T 0.4 and J 0.3 fit into K
    // 0.8. The state is provisional, since StartState may still change it, but it is the answer
    // when no time can be fitted.
    if (GetParam(10) == 3 && IsPresent(10) && T + J <= K) {
        estimatedTime = K;
        state = 2;
    }
    if (!IsPresent(kPresentDestination)) {
        state = 2;
        return true;
    }
    // The time to the destination from where the new motion would join.
    float endSpeed = -1.0f;
    // An end speed left at -1 is taken as 0 by the fit. This case arrives at a share of the top
    // speed instead: factor 0.5 of 8 gives 4.
    if (kind == 4 && (GetParam(1) == 23 || !IsPresent(1))) {
        endSpeed = speedFactor * (limitsInUse != nullptr ? limitsInUse->topSpeed : 8.0f);
    }
    if (IsPresent(kPresentSecondTime) && secondTime > 0.0f) {
        endSpeed = 0.0f;
    }
    const float E = FitRequestTiming(current, endSpeed);
    if (ByteSet(*this, kPresentByte54)) {
        K = E;
        contactTime = E;
        SetPresent(kPresentContactTime);
    }
    if (E < 0.0f) {
        return state == 2;
    }
    if (GetParam(10) == 2 && q != nullptr) {
        neverTime = E;
    }
    state = PlanQueries::StartState(state, kind, IsPresent(kPresentContactTime), K, J, T, E,
                                    ByteSet(*this, kPresentByte50), lateCheck == 1);
    // The ratio comes down to E over the time left after the join: E 1.2, K 1.5 and J 0.5 give
    // 1.2. When K is not past J the caller's value stays untouched.
    if (speedRatio != nullptr && K > J) {
        // What the rest of the way asks for over the time left.
        const float left = K - J;
        const float v = estimatedSpeed > 0.0f ? estimatedSpeed : 1.0f;
        *speedRatio = left > 0.0f ? (E * v / left) / v : 1.0f;
    }
    if (state == 1) {
        AnimManager::CountServed();
    }
    return state == 2;
}

// Estimates the time from the join point to the destination under the plan's limits and keeps it
// with the top speed used. A negative answer means no time was found. Without a current plan the
// start is the owner's position at rest, so the owner must exist.
float CServerSidePlan::FitRequestTiming(const CServerSidePlan* current, float endSpeed)
{
    const MotionLimits* l = limitsInUse != nullptr ? limitsInUse : (current != nullptr ? current->limits : nullptr);
    float top = l != nullptr ? l->topSpeed : 8.0f;
    if (IsPresent(kPresentSpeedFactor)) {
        top *= speedFactor;
    }
    PolarVec2 from = current != nullptr ? current->joinPosition : PolarVec2::FromGround(owner->position);
    from.Complete();
    PolarVec2 to = PolarVec2::FromGround(destination);
    to.Complete();
    PolarVec2 v = current != nullptr ? current->joinVelocity : PolarVec2::Cartesian(0.0f, 0.0f);
    v.Complete();
    if (!v.HasCartesian()) {
        v = PolarVec2::Cartesian(0.0f, 0.0f);
    }
    const PolarVec2 toGoal = PolarVec2::Cartesian(to.x - from.x, to.y - from.y);
    const float up = l != nullptr ? l->positiveLimit : 8.0f;
    const float down = l != nullptr ? -l->negativeLimit : 8.0f;
    float E = top > 0.0f ? TimeToCover(v, toGoal, top, endSpeed > 0.0f ? endSpeed : 0.0f, up, down) : -1.0f;
    // Short ways are held at 0.2 s, ten frames, so 0.05 becomes 0.2; a negative answer passes
    // unchanged because Prepare tests for it.
    if (E >= 0.0f && E < 0.2f) {
        E = 0.2f;
    }
    estimatedSpeed = top;
    estimatedTime = E;
    return E;
}

// ------------------------------------------------------------ Begin

bool CServerSidePlan::Begin() { return BuildMotions(false); }

// Builds the motions from a start record and ends in state 4 on success, 3 otherwise. Pass
// joinPrepared only when the current plan's join fields are up to date; otherwise they are worked
// out again here.
bool CServerSidePlan::BuildMotions(bool joinPrepared)
{
    database = AnimManager::GetMotionDatabase();
    result = 0;
    CServerSidePlan* current = owner != nullptr ? owner->motionPlan : nullptr;
    if (current == this) {
        current = nullptr;
    }
    if (current == nullptr) {
        const unsigned frame = AnimManager::Instance() != nullptr ? AnimManager::Instance()->GetFrame() : 0;
        MotionLimits* a = MotionLimits::Create(owner, frame);
        MotionLimits* b = MotionLimits::Create(owner, frame);
        SetLimits(limits, a);
        SetLimits(limitsMirror, b);
        SetLimits(limitsInUse, a);
    } else if (limitsInUse == nullptr) {
        SetLimits(limitsInUse, current->limits);
    }
    KinematicRecord start;
    MotionRunner* running = nullptr;
    if (directStart == 0 && current != nullptr) {
        if (!joinPrepared) {
            current->PrepareSelection(GetParam(0));
        }
        start.position = current->joinPosition;
        start.velocity = current->joinVelocity;
        start.direction = current->joinDirection;
        // Set only on this path: a direct start or an owner without another plan hands the builder
        // no running motion.
        running = current->runner;
    } else if (owner != nullptr) {
        start.position = PolarVec2::FromGround(directStart != 0 ? takeOverPosition : owner->position);
        start.velocity = PolarVec2::Cartesian(0.0f, 0.0f);
        start.direction = PolarVec2::FromGround(directStart != 0 ? takeOverFacing : owner->facing);
    }
    start.position.Complete();
    start.velocity.Complete();
    start.direction.Complete();
    const int answer = BuildPlanMotions(*this, running, start);
    result = static_cast<std::uint8_t>(answer);
    state = answer == 1 ? 4 : 3;
    return state == 4;
}

// ------------------------------------------------------------ Replan

bool CServerSidePlan::Replan(const Vec4& point, float time, float angle)
{
    // Turns the running plan towards a new point without building it again: a sequence is
    // retargeted in place, a stand gets a new sequence, and other kinds are refused with false and
    // left as they were.
    if (runner == nullptr) {
        return false;
    }
    auto* seq = MotionAs<MotionSequence>(runner->first);
    if (seq != nullptr) {
        PolarVec2 to = PolarVec2::FromGround(point);
        to.Complete();
        if (time > 0.0f) {
            // The end is kept on the runner's clock: 2.0 s spent and 1.5 s asked give 3.5.
            seq->endTime = runner->timeSpent + time;
            seq->flags |= MotionBase::kTimedEnd;
        } else {
            seq->endTime = -1.0f;
        }
        (void)angle;
        seq->currentTarget = to;
        seq->targetInput = to;
        // Cleared so that a sequence already marked as arrived can set off again.
        seq->arrived = 0;
        seq->finished = 0;
        return true;
    }
    if (GetParam(0) != kKindStand) {
        return false;
    }
    // A stand moves on: a sequence towards the point joins one frame ahead.
    MotionSequence* next = MotionSequence::Create();
    if (next == nullptr) {
        return false;
    }
    next->Attach(limitsInUse);
    PolarVec2 to = PolarVec2::FromGround(point);
    to.Complete();
    const float top = limitsInUse != nullptr ? limitsInUse->topSpeed : 8.0f;
    next->Init(MotionBase::kSteerToTarget | MotionBase::kStopAtTarget, runner->record.position,
               runner->record.velocity, to, time > 0.0f ? time : -1.0f, 0.5f * top);
    MotionChain c;
    c.Append(next);
    runner->Insert(c, 0, MotionBase::kFrame);
    return true;
}

}  // namespace MotionUnit
