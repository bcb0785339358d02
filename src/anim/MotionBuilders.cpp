/*
 * Turns a motion plan into the chain of motions that carries it out. BuildPlanMotions picks a
 * builder by the category of the plan's kind and takes back what was appended when that builder
 * fails. A builder has a query choose a clip, points the clip at a goal and appends waits, turns
 * or approaches ahead of it, so the order of the Append calls is the order of playing. Steps are
 * gathered in the plan's own table and then copied to a sequence, with ClearSteps before the
 * filling and CopySteps after it. The builders for categories 0 and 5 play a query already stored
 * in the plan's table, as PrepareSelectionQuery stores it.
 */
#include "anim/MotionBuilders.h"

#include "anim/MotionDatabase.h"
#include "anim/MotionEntry.h"
#include "anim/MotionInstance.h"
#include "anim/MotionKinds.h"
#include "anim/MotionParamType.h"
#include "anim/MotionQuery.h"
#include "anim/MotionRequest.h"
#include "anim/MotionRunner.h"
#include "anim/PlanQueries.h"
#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiCharacter.h"
#include "match/AiGame.h"
#include "match/MatchQuery.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace MotionUnit {

namespace {

constexpr float kFrame = MotionBase::kFrame;
// A target this close is reached with a step or a stand, not a run.
constexpr float kStepDistance = 0.6f;
// Below this a character counts as standing where he is.
constexpr float kStandDistance = 0.05f;
constexpr float kStepFromRestSpeed = 1.0f;  // m/s
// How fast a running character turns on the spot, radians per second.
constexpr float kTurnRate = 6.0f;
// Seconds a waiting motion must last to be worth making.
constexpr float kWaitMinimum = 7.0f / 60.0f;

// Works on a copy, so that x, y, length and Angle() can all be read from the result while the
// caller's vector stays as it was.
PolarVec2 Completed(PolarVec2 v)
{
    v.Complete();
    return v;
}

PolarVec2 Ground(const Vec4& v) { return Completed(PolarVec2::FromGround(v)); }

// A vector with neither form set means "not given". That differs from a zero vector, which counts
// as known and is used as a real value, for example as an end velocity of 0.
bool Known(const PolarVec2& v) { return v.HasCartesian() || v.HasPolar(); }

PolarVec2 Between(const PolarVec2& from, const PolarVec2& to)
{
    const PolarVec2 a = Completed(from), b = Completed(to);
    return Completed(PolarVec2::Cartesian(b.x - a.x, b.y - a.y));
}

PolarVec2 Unit(float angle)
{
    PolarVec2 u;
    u.SetPolar(1.0f, angle);
    return Completed(u);
}

// A ground pair turned by an angle.
PolarVec2 Turned(const PolarVec2& v, float angle)
{
    const PolarVec2 p = Completed(v);
    const float c = std::cos(angle), s = std::sin(angle);
    return Completed(PolarVec2::Cartesian(p.x * c - p.y * s, p.x * s + p.y * c));
}

// A parameter counts only while it is marked present, so a value left in an absent one has no
// effect.
bool Byte(const CServerSidePlan& plan, int id) { return plan.IsPresent(id) && plan.GetParam(id) != 0; }
bool ByteIs(const CServerSidePlan& plan, int id, int v) { return plan.IsPresent(id) && plan.GetParam(id) == v; }
// For the target parameters 5 and 20, value 0 names a character, 1 a point and 2 the ball; 3 means
// no target even though the parameter is present.
bool HasTarget(const CServerSidePlan& plan, int id) { return plan.IsPresent(id) && plan.GetParam(id) != 3; }

// The limits in use go before the plan's own. Both may be null, which is why the callers carry
// fallbacks such as a scale of 1 or a top speed of 8.
MotionLimits* LimitsOf(const CServerSidePlan& plan)
{
    return plan.limitsInUse != nullptr ? plan.limitsInUse : plan.limits;
}

float BodyScale(const CServerSidePlan& plan)
{
    const MotionLimits* l = LimitsOf(plan);
    return l != nullptr ? l->heightScale : 1.0f;
}

float TopSpeed(const CServerSidePlan& plan)
{
    const MotionLimits* l = LimitsOf(plan);
    return l != nullptr ? l->topSpeed : 8.0f;
}

// The owner's current plan (the one this plan will follow).
const CServerSidePlan* CurrentOf(const CServerSidePlan& plan)
{
    const CServerSidePlan* c = plan.owner != nullptr ? plan.owner->motionPlan : nullptr;
    // Once the owner runs this very plan there is no other plan to follow, so the answer is null
    // and not the plan itself.
    return c != &plan ? c : nullptr;
}

// The current plan's join time J (0 without one or when it joins at once).
float JoinTimeOf(const CServerSidePlan& plan)
{
    const CServerSidePlan* c = CurrentOf(plan);
    return c != nullptr && c->joinTime > 0.0f ? c->joinTime : 0.0f;
}

// The context keeps a pointer to start, so the record has to live as long as the context is used.
RequestContext ContextOf(const CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start)
{
    return RequestContext{.record = &start, .runner = running, .pace = PaceOf(plan)};
}

// The lowest bit of the index picks one of two entries, so counting the index up by one switches
// between them.
PlanQueryEntry& EntryOf(CServerSidePlan& plan) { return plan.queries[plan.queryIndex & 1]; }

// The query becomes the plan's current query-table entry, which holds the
// reference the builder was given.
void StoreQuery(CServerSidePlan& plan, CParamIdList* q)
{
    PlanQueryEntry& e = EntryOf(plan);
    // Storing the same query again must not release it, as that could destroy the query about to
    // be kept. A different one takes the place of the old query, whose reference is given back.
    if (e.query != q) {
        CParamIdList::Release(e.query);
        e.query = q;
    }
}

void DropQuery(CServerSidePlan& plan)
{
    PlanQueryEntry& e = EntryOf(plan);
    CParamIdList::Release(e.query);
    // Cleared so that a later StoreQuery does not release the same reference again.
    e.query = nullptr;
}

const MotionParamEntry* Param(const MotionEntry* e, int type) { return e != nullptr ? e->params.Find(type) : nullptr; }

float FloatOf(std::uint32_t w) { return std::bit_cast<float>(w); }

// The entry's value of a float type, `otherwise` without one.
float ValueOf(const MotionEntry* e, int type, float otherwise)
{
    const MotionParamEntry* p = Param(e, type);
    return p != nullptr ? FloatOf(p->value) : otherwise;
}

// The clip's own time to its contact (type 49, whole frames), seconds.
float OwnContactTime(const MotionEntry* e)
{
    const MotionParamEntry* p = Param(e, 49);
    // The low 16 bits are read as a signed number of frames: 25 gives 0.5 s. An entry without the
    // type counts as 0.
    return p != nullptr ? static_cast<float>(static_cast<std::int16_t>(p->value & 0xffffu)) * kFrame : 0.0f;
}

const TrajectoryMotionEntry* TrajectoryOf(const CParamIdList& q)
{
    // The cast is right only for entries that answer IsTrajectory(). Null covers both "no choice"
    // and "another sort of entry", and the callers take it as "no contact data".
    return q.choice != nullptr && q.choice->IsTrajectory() ? static_cast<const TrajectoryMotionEntry*>(q.choice)
                                                           : nullptr;
}

const MotionClip* SingleClip(const MotionEntry* e)
{
    if (e == nullptr || e->clip == nullptr) return nullptr;
    // Only these two clip kinds are taken as a MotionClip, whose start and end values the builders
    // read as speeds. Callers have to expect null for the others.
    const int k = e->clip->Kind();
    return k == MotionClipBase::kSingle || k == MotionClipBase::kDynamicMove ? static_cast<const MotionClip*>(e->clip)
                                                                              : nullptr;
}

// The new motion belongs to the caller until it is appended to the plan's chain, so each early
// return in between has to delete it.
MotionObject* NewObject(CServerSidePlan& plan)
{
    MotionObject* m = MotionObject::Create();
    if (m == nullptr) return nullptr;
    m->stateCode = 2;
    m->hold = 0;
    m->followOn = 0;
    m->Attach(LimitsOf(plan));
    return m;
}

MotionSequence* NewSequence(CServerSidePlan& plan)
{
    MotionSequence* s = MotionSequence::Create();
    if (s == nullptr) return nullptr;
    s->stateCode = 2;
    s->Attach(LimitsOf(plan));
    // Without limits the sequence keeps its own steering defaults. The negative limit is held
    // below 0 and steering wants a positive deceleration, so -6 becomes 6.
    if (const MotionLimits* l = LimitsOf(plan)) {
        s->steering.acceleration = l->positiveLimit;
        s->steering.deceleration = -l->negativeLimit;
        s->steering.maxSpeed = l->maxSpeed;
    }
    s->scale = BodyScale(plan);
    return s;
}

// The plan's steps go to the sequence; each copy holds its own reference.
void CopySteps(const CServerSidePlan& plan, MotionSequence& s)
{
    // The count is cut to what the sequence can hold; steps beyond that are left out.
    const int n = std::min<int>(plan.stepCount, MotionSequence::kMaxSteps);
    for (int i = 0; i < n; ++i) {
        const MotionStep& from = plan.steps[i];
        MotionStep& to = s.steps[i];
        to.onEnd = from.onEnd;
        to.onStart = from.onStart;
        to.word = from.word;
        to.conditionKind = from.conditionKind;
        to.conditionArgument = from.conditionArgument;
        to.state = from.state;
        // The query itself is shared between the plan's step and the copy, and only the reference
        // is separate. A change made to the query through the plan's step after copying therefore
        // reaches the sequence as well.
        to.SetQuery(from.query);
        to.time = from.time;
        to.kind = from.kind;
        to.values[0] = from.values[0];
        to.values[1] = from.values[1];
        to.last = from.last;
    }
    s.stepCount = n;
    s.stepIndex = 0;
}

// The plan's earlier steps let go of their queries.
void ClearSteps(CServerSidePlan& plan)
{
    for (MotionStep& s : plan.steps) {
        s.SetQuery(nullptr);
        s.onEnd = nullptr;
        s.onStart = nullptr;
        // Condition kind 2 with argument 0 is what the planners here give to a step that has no
        // end test of its own.
        s.conditionKind = 2;
        s.conditionArgument = 0;
        s.state = 0;
        s.time = 0.0f;
        s.kind = 0;
        s.values[0] = s.values[1] = 0.0f;
        s.last = 0;
    }
    plan.stepCount = 0;
}

// Appends a step with the query (chosen once now so that the motion has
// a clip the first time it plays the step).
MotionStep* AddStep(CServerSidePlan& plan, CParamIdList* q, const RequestContext& c)
{
    // The plan's table takes four steps. A query that nobody counts yet is released here because
    // the caller gave it up by passing it in; one that is counted elsewhere is left alone. After a
    // null answer the caller must not touch the query.
    if (q == nullptr || plan.stepCount >= 4) {
        if (q != nullptr && q->refCount <= 0) CParamIdList::Release(q);
        return nullptr;
    }
    EvaluateAndSelect(q, plan, c);
    MotionStep& s = plan.steps[plan.stepCount++];
    s.SetQuery(q);
    s.state = 0;
    return &s;
}

// The characteristic speeds of a move action (lowest, highest), scaled.
void CharacteristicSpeeds(const CServerSidePlan& plan, int action, float* lo, float* hi)
{
    const float k = BodyScale(plan);
    // -1 marks "no value". A lowest speed outside 0 to 1e7 becomes 0. A missing highest speed
    // becomes the top speed, divided by the scale first because the line's end multiplies by it
    // again: top speed 8 with scale 1.25 gives 6.4 and then 8.
    float a = -1.0f, b = -1.0f;
    if (plan.database != nullptr) {
        a = plan.database->GetLowest(action);
        b = plan.database->GetHighest(action);
    }
    *lo = (a >= 0.0f && a < 1e7f ? a : 0.0f) * k;
    *hi = (b > 0.0f ? b : TopSpeed(plan) / std::max(k, 0.01f)) * k;
}

// Points a clip's query at a direction: the clip is turned so that its
// value of `type` (an angle) points along `direction` (turned the other
// way when it plays mirrored), starting where the character is.
void OrientMotion(CParamIdList& q, int type, const PolarVec2& direction)
{
    const PolarVec2 d = Completed(direction);
    // An entry without the type counts as 0, which turns the clip to the direction itself.
    const float value = ValueOf(q.choice, type, 0.0f);
    // With a clip value of 0.5 and a direction at 2.0 the clip is turned to 1.5, since 1.5 + 0.5
    // is 2.0. Mirrored, the value counts the other way and the turn is 2.5.
    const float angle = q.choiceMirrored ? d.Angle() + value : d.Angle() - value;
    q.goalVector = Unit(angle);
    q.goalKind = 4;  // a ground direction, at once
    // The source points into the query itself, so a later change of goalVector moves the goal too.
    q.goalSource = &q.goalVector;
    q.goalAngleOffset = 0.0f;
    q.goalAngleMemory = angle;
    q.goalAngleMemorySet = true;
    q.endMode = 1;
    q.endValue = 0;
}

// The facing a contact is made with: the request's facing vector, the kick
// direction the kick request wrote, the way from the start to the contact
// point, else the start heading.
float ContactFacing(const CServerSidePlan& plan, const KinematicRecord& start, const Vec4* point)
{
    const int kind = plan.GetParam(0);
    if (plan.IsPresent(CServerSidePlan::kPresentFacing)) {
        const PolarVec2 f = Ground(plan.facing);
        // A vector without length has no angle worth using, so the search goes on to the next
        // source.
        if (f.length > 0.0f) return f.Angle();
    }
    // Kinds up to 3 and kind 9 have the direction looked at even when it is not marked present; a
    // zero one is passed over by the length test.
    if (kind <= 3 || kind == 9 || plan.IsPresent(CServerSidePlan::kPresentDirection)) {
        const PolarVec2 d = Ground(plan.direction);
        if (d.length > 0.0f) return d.Angle();
    }
    const PolarVec2 at = Completed(start.position);
    if (point != nullptr) {
        const PolarVec2 to = Between(at, Ground(*point));
        // A point within a centimetre of the start gives no usable way to it, so the start heading
        // is taken instead.
        if (to.length > 0.01f) return to.Angle();
    }
    const PolarVec2 h = Completed(start.direction);
    return h.length > 0.0f ? h.Angle() : 0.0f;
}

// Whether the record stands still.
bool AtRest(const KinematicRecord& r)
{
    const PolarVec2 v = Completed(r.velocity);
    return !(v.length > 0.0f);
}

float SpeedOf(const KinematicRecord& r) { return Completed(r.velocity).length; }

// The run speed that covers `distance` in `time` from speed u: speeding up
// (or slowing) to it at the limits' rates, holding it, braking to a stop at
// the end; `most` when even that speed is not enough.
float ArrivalSpeed(const CServerSidePlan& plan, float distance, float time, float u, float most)
{
    const MotionLimits* l = LimitsOf(plan);
    const float a = l != nullptr && l->positiveLimit > 0.0f ? l->positiveLimit : 8.0f;
    const float b = l != nullptr && l->negativeLimit < 0.0f ? -l->negativeLimit : 8.0f;
    // The distance covered when running at v: the change from u to v, the hold, and the braking to
    // 0. With u 0, v 4, both rates 8 and time 3, the ramps take 0.5 s each and cover 1 m each, the
    // hold lasts 2 s and covers 8 m, 10 m together.
    const auto covered = [&](float v) {
        const float ta = std::fabs(v - u) / (v > u ? a : b);
        const float tb = v / b;
        float hold = time - ta - tb;
        // When the two ramps alone take longer than the time, there is no hold and the ramps are
        // counted in full.
        if (hold < 0.0f) hold = 0.0f;
        return 0.5f * (u + v) * ta + v * hold + 0.5f * v * tb;
    };
    // Also the answer when no time is given. Past this line it is known that the highest speed
    // covers the distance, which the search below starts from.
    if (!(time > 0.0f) || covered(most) < distance) return most;
    float lo = 0.0f, hi = most;
    // Thirty halvings close in on the slowest speed that is enough. The upper end covers the
    // distance at each turn, so returning hi and not lo keeps the character from arriving late.
    for (int i = 0; i < 30; ++i) {
        const float mid = 0.5f * (lo + hi);
        (covered(mid) < distance ? lo : hi) = mid;
    }
    return hi;
}

// ------------------------------------------------------------ locomotion

// A move along a heading (when given) or towards the target point.
int PlanMoveSteps(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start,
                  const PolarVec2* target, const float* heading)
{
    const RequestContext c = ContextOf(plan, running, start);
    int action = ChooseMoveAction(plan, c.pace);
    CParamIdList* q = heading != nullptr ? BuildMoveQuery(plan, &action, c, *heading) : BuildMoveToQuery(plan, c);
    if (q == nullptr) return 0;
    float lo = 0.0f, hi = 0.0f;
    CharacteristicSpeeds(plan, action, &lo, &hi);
    const PolarVec2 at = Completed(start.position);
    // Both stay 0 without a known target, which also rules out the turn step further down.
    float distance = 0.0f, error = 0.0f;
    if (target != nullptr && Known(*target)) {
        const PolarVec2 to = Between(at, *target);
        distance = to.length;
        const PolarVec2 v = Completed(start.velocity);
        const PolarVec2 d = Completed(start.direction);
        // Above 0.1 m/s the way he moves counts as his heading; slower than that the velocity says
        // little and the way he faces is used.
        const float now = v.length > 0.1f ? v.Angle() : d.Angle();
        error = to.length > 0.0f ? std::fabs(wrappi(to.Angle() - now)) : 0.0f;
    }
    const int variant = plan.ints[10];
    const bool mayTurn = variant == 18 || heading == nullptr;
    const bool timed = plan.IsPresent(CServerSidePlan::kPresentContactTime) && plan.contactTime > 0.0f;
    // A turn of its own needs a target farther in metres than hi is in metres per second, about a
    // second's run, and an angle beyond the kind's tolerance. With a heading given, variant 18
    // alone may turn.
    if (distance > hi + 0.01f && error > TurnTolerance(plan.GetParam(0)) && mayTurn) {
        // First the turn, then the run.
        CParamIdList* turn = BuildMoveToQuery(plan, c);
        MotionStep* s = AddStep(plan, turn, c);
        // The turn query is written to only when the step was made, since AddStep may have been
        // given null or have released the query.
        if (s != nullptr) {
            turn->endMode = CParamIdList::kEndFar;
            turn->endValue = 0;
            s->conditionKind = 1;
            s->conditionArgument = timed ? 6 : 2;
            // At 6 radians per second an error of 3 radians takes 0.5 s.
            s->time = PlanQueries::WholeFrames(error / kTurnRate);
            s->values[0] = lo;
            s->values[1] = hi;
            s->kind = 0;
        }
    }
    MotionStep* s = AddStep(plan, q, c);
    if (s == nullptr) return plan.stepCount;
    // Set after AddStep has taken the query, because a refused query may already be gone.
    q->acceptTest = MoveTest;
    s->conditionKind = 2;
    s->conditionArgument = 0;  // the run ends by the sequence's own rule
    // The time the run would take at its highest speed, or 0 when there is no target to measure
    // to.
    s->time = hi > 0.0f ? distance / hi : 0.0f;
    s->values[0] = lo;
    s->values[1] = hi;
    s->kind = 0;
    return plan.stepCount;
}

// Slowing down and stopping where the character is.
int PlanStopSteps(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start)
{
    // Two steps, each left out when its query could not be made: one that slows him and hands over
    // on speed, and a stop without an end test that stays on after it.
    const RequestContext c = ContextOf(plan, running, start);
    if (MotionStep* s = AddStep(plan, BuildSlowDownQuery(plan, c), c)) {
        s->conditionKind = 1;
        s->conditionArgument = 5;  // ends once slower than the step's value
        s->time = 1.0f;
    }
    if (MotionStep* s = AddStep(plan, BuildStopQuery(plan, c, true), c)) {
        s->conditionKind = 2;
        s->conditionArgument = 0;
    }
    return plan.stepCount;
}

// The linesman moves sideways along his line with steps.
int PlanLinesmanMove(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start)
{
    const RequestContext c = ContextOf(plan, running, start);
    if (MotionStep* s = AddStep(plan, BuildStepQuery(plan, c, SpeedOf(start)), c)) {
        s->conditionKind = 2;
        s->conditionArgument = 0;
    }
    return plan.stepCount;
}

// The character's motion at the start record as a motion that can be
// oriented before it is bound.
Vec4 StartPoint(const KinematicRecord& start)
{
    const PolarVec2 p = Completed(start.position);
    return p.ToGround();
}

// A locomotion target: the destination, else the move target.
bool LocomotionTarget(const CServerSidePlan& plan, PolarVec2* out)
{
    // The destination goes before the move target. When neither is present, out is left as it was,
    // so callers must look at the answer first.
    if (plan.IsPresent(CServerSidePlan::kPresentDestination)) {
        *out = Ground(plan.destination);
        return true;
    }
    if (HasTarget(plan, 5)) {
        *out = Ground(PlanTargetPoint(plan));  // a character or the ball: where he or it is now
        return true;
    }
    return false;
}

// A single clip on the spot: a stand (facing the plan's target when it
// has one) or a step to a point close by; appended to the chain.
int BuildShortMove(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start, bool step)
{
    const RequestContext c = ContextOf(plan, running, start);
    MotionObject* m = NewObject(plan);
    if (m == nullptr) return 0;
    CParamIdList* q = step ? BuildStepQuery(plan, c, SpeedOf(start)) : BuildStandOnlyQuery(plan, c);
    if (q == nullptr) {
        delete m;
        return 0;
    }
    // This reference keeps the query alive through the selection until the motion has taken its
    // own. Each way out below gives it back.
    q->AddRef();  // the builder's
    PolarVec2 to;
    if (step && LocomotionTarget(plan, &to)) {
        AimStepTurn(*q, Completed(to).ToGround());  // the step turns him to the point
    }
    EvaluateAndSelect(q, plan, c);
    // Without a clip nothing is appended, and the answer 0 lets the caller try something else,
    // such as steering him there with a sequence.
    if (q->choice == nullptr) {
        CParamIdList::Release(q);
        delete m;
        return 0;
    }
    SetGoalFromPlan(plan, *q);
    if (!step) m->SetEndRule(0);  // a stand plays until it is replaced
    m->SetQuery(q);
    CParamIdList::Release(q);
    ResolveTarget(plan, m);
    // The motion now belongs to the chain and must not be deleted here any more.
    plan.chain.Append(m);
    return 1;
}

// The approach to a speed: a short run along the current velocity that
// ends once the speed is reached.
int PlanApproach(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start, float speed)
{
    MotionSequence* n = NewSequence(plan);
    if (n == nullptr) return 0;
    ResolveTarget(plan, n);
    const MotionLimits* l = LimitsOf(plan);
    const float now = SpeedOf(start);
    // The rate depends on whether he has to speed up or slow down. The negative limit is turned
    // round so that both rates are positive.
    const float rate = speed > now ? (l != nullptr ? l->positiveLimit : 8.0f) : (l != nullptr ? -l->negativeLimit : 8.0f);
    const float time = PlanQueries::WholeFrames(rate > 0.0f ? std::fabs(speed - now) / rate : 0.0f);
    // Already at the speed, or no usable rate: nothing is appended and 0 tells the caller that no
    // time was spent.
    if (!(time > 0.0f)) {
        delete n;
        return 0;
    }
    const PolarVec2 v = Completed(start.velocity);
    // A character at rest has no direction of movement, so the way he faces is used.
    const float heading = v.length > 0.0f ? v.Angle() : Completed(start.direction).Angle();
    // The mean speed times the time gives the point he reaches: going from 2 to 6 m/s in 0.5 s
    // takes him 2 m ahead.
    const PolarVec2 ahead = Turned(PolarVec2::Cartesian(0.5f * (now + speed) * time, 0.0f), heading);
    PolarVec2 point = Completed(start.position);
    point.Add(ahead);
    n->Init(MotionBase::kTimedEnd, start.position, start.velocity, Completed(point), time, speed);
    if (running != nullptr && n->stateCode == 3 && running->Current() != nullptr) {
        n->runSegments = running->Current()->runSegments;
        n->runSegmentCount = running->Current()->runSegmentCount;
    }
    // The plan's table may still hold steps of another sequence, and AddStep appends to whatever
    // is there.
    ClearSteps(plan);
    const RequestContext c = ContextOf(plan, running, start);
    int action = 0;
    CParamIdList* q = BuildMoveQuery(plan, &action, c, heading);
    if (MotionStep* s = AddStep(plan, q, c)) {
        s->conditionKind = 1;
        s->conditionArgument = 3;
        s->state = 1;
        s->kind = 1;
        s->time = time;
        CharacteristicSpeeds(plan, action, &s->values[0], &s->values[1]);
        s->last = 0;
        q->reselect = ReselectFromCharacter;
    }
    CopySteps(plan, *n);
    plan.chain.Append(n);
    return 1;
}

// ------------------------------------------------------------ contacts

void QueueContactMotion(CServerSidePlan& plan, bool trajectory, CParamIdList& q, MotionObject* m)
{
    if (trajectory) {
        q.endMode = 6;
        q.endValue = 0;
    }
    m->SetQuery(&q);
    ResolveTarget(plan, m);
    // The contact clip goes to the end of the chain, so waits and approaches have to be appended
    // before this is called.
    plan.chain.Append(m);
}

// Whether the approach would be shorter than a clip's own reach: then the
// clip plays from where the character is.
bool ApproachIsShort(const CServerSidePlan& plan, const KinematicRecord& start, const ApproachRecord& a)
{
    // With parameter 50 or 46 set the approach is kept however short it is.
    if (Byte(plan, 50) || Byte(plan, 46)) return false;
    return Between(start.position, a.targetPoint).length < kStepDistance;
}

// The approach speed and time fitted so that the clip's contact falls on
// the asked time (requests that arrive by the contact time alone); false
// when the contact cannot be made in time.
bool FitApproachTiming(const CServerSidePlan& plan, float* v, float* t, const Vec4& point,
                       const PlanQueryEntry& entry, const CParamIdList& q, float facing)
{
    const float K = plan.contactTime;
    // For requests this does not concern, v and t stay as they are and the answer is true.
    if (!ByteIs(plan, 50, 1) || !plan.IsPresent(CServerSidePlan::kPresentContactTime) || !(K > 0.0f)) return true;
    const CServerSidePlan* current = CurrentOf(plan);
    const float J = JoinTimeOf(plan);
    PolarVec2 from = current != nullptr && Known(current->joinPosition) ? current->joinPosition
                                                                        : PolarVec2::Cartesian(0.0f, 0.0f);
    // d becomes the way from the joining point to where the clip has to start: the contact point
    // moved back by the clip's offset, less the joining position.
    PolarVec2 d = Ground(point);
    if (Known(entry.offsetVector)) d.Add(entry.offsetVector);
    d.Subtract(Completed(from));
    d.Complete();
    const TrajectoryMotionEntry* e = TrajectoryOf(q);
    PolarVec2 o = e != nullptr && Known(e->contactOffset) ? Turned(e->contactOffset, facing)
                                                          : PolarVec2::Cartesian(0.0f, 0.0f);
    o.Scale(BodyScale(plan));
    // r is the way to the contact itself: the run to the clip's start plus the ground the clip
    // covers up to its contact.
    PolarVec2 r = Completed(o);
    r.Add(d);
    r.Complete();
    // The contact time less the time until the running plan is joined leaves what run and clip
    // have together.
    const float T = K - J;
    // Under a tenth of a frame no speed can be worked out by dividing, so the approach time alone
    // decides.
    if (T <= 0.1f * kFrame) return *t >= -0.0001f;
    const float ct = e != nullptr ? e->contactTime : 0.0f;
    *v = r.length / T;
    if (d.length > 0.001f && *v > 0.0f) {
        // With d 6 m, r 8 m and T 2 s the speed is 4 and the run takes 1.5 s, leaving 0.5 s. A
        // clip with its contact at 0.6 s would play at rate 1.2, inside the allowed 0.78 to 1.3.
        const float a = d.length / *v;
        float f = T - a;
        const float rate = f > 0.0f ? std::clamp(ct / f, 0.78f, 1.3f) : 1.3f;
        f = ct / rate;
        // The clip's own contact time was taken off t before; it is put back and the fitted time
        // comes off instead. In the example t goes from 1.4 to 1.5 s, just what the run takes.
        const float nt = *t + PlanQueries::WholeFrames(ct) - PlanQueries::WholeFrames(f);
        // When the fitted time would be negative, t stays and the speed is raised or lowered so
        // that the run fits beside the clip at its own rate.
        if (nt >= 0.0f) {
            *t = nt;
        } else if (T - ct > 0.0f) {
            *v = d.length / (T - ct);
        }
    } else if (T - ct > 0.0f) {
        *v = d.length / (T - ct);
    }
    // A tiny negative time is let through as rounding.
    return *t >= -0.0001f;
}

// Takes over m: it is appended to the chain on success and deleted on failure, so the caller must
// not use it afterwards. The steps, the fitted time and the speed are worked out for the clip's
// starting point, not for the contact point.
int BuildContactApproach(CServerSidePlan& plan, const Vec4& point, MotionRunner* running, MotionObject* m,
                         const KinematicRecord& start, ApproachRecord& a, float v, float t, CParamIdList& q,
                         bool trajectory, std::uint32_t flags, float facing)
{
    MotionSequence* n = NewSequence(plan);
    if (n == nullptr) {
        delete m;
        return 0;
    }
    ResolveTarget(plan, n);
    if ((flags & MotionBase::kTimedEnd) != 0 && !q.propositions.empty() && q.Current().action == 53) {
        flags |= MotionBase::kAlternativeEnd;  // ACTION_TACKLE_AVOID ends at its own time
        n->alternativeEnd = t - OwnContactTime(q.choice);
    }
    PlanQueryEntry& entry = EntryOf(plan);
    // The clip starts where its own contact offset puts the contact on the
    // point.
    PolarVec2 target = a.targetPoint;
    if (Known(entry.offsetVector)) {
        target.Add(entry.offsetVector);
        target.Complete();
    }
    if (Byte(plan, 50)) {
        const PolarVec2 to = Between(start.position, Ground(plan.destination));
        const PolarVec2 off = Completed(entry.offsetVector);
        // When the clip's offset is at least as long as the way to the destination, the point
        // worked out above could lie behind him. He is sent the offset's length along that way
        // instead: with a 2 m offset and 1.5 m to go, to a point 2 m ahead.
        if (Known(entry.offsetVector) && off.length >= to.length && to.length > 0.0f) {
            target = Completed(start.position);
            target.Add(Turned(PolarVec2::Cartesian(off.length, 0.0f), to.Angle()));
            target.Complete();
        }
    }
    // Written back because the steps, the short-approach test and the distance below all have to
    // use the same point.
    a.targetPoint = target;
    ClearSteps(plan);
    ChooseMovePlan(plan, running, start, &a.targetPoint);
    CopySteps(plan, *n);
    if (!FitApproachTiming(plan, &v, &t, point, entry, q, facing)) {
        delete n;
        delete m;
        return 0;
    }
    if (plan.stepCount > 0 && plan.steps[0].query != nullptr) {
        // The steps were copied already, but the copy shares this query, so the change reaches the
        // sequence too.
        plan.steps[0].query->endMode = CParamIdList::kEndNear;
        plan.steps[0].query->endValue = 0;
    }
    // The sequence was not appended yet and can simply be deleted. The time meant for the run
    // becomes a wait on the spot, so the clip still starts when planned.
    if (ApproachIsShort(plan, start, a)) {
        delete n;
        if (t > 0.0f) {
            BuildSequenceMotion(plan, running, start, t);
        }
        QueueContactMotion(plan, trajectory, q, m);
        return 1;
    }
    // A run that must arrive in time is at least as fast as that needs.
    const float distance = Between(start.position, a.targetPoint).length;
    const float most = 1.03f * TopSpeed(plan);
    // The time can raise the speed but not lower it. The ceiling is 3 percent above the top speed,
    // and it holds for a requested speed as well.
    if (t > 0.0f) v = std::max(v, ArrivalSpeed(plan, distance, t, SpeedOf(start), most));
    if (!(v > 0.0f)) v = TopSpeed(plan);
    v = std::min(v, most);
    if (q.startOffset != 0) {
        n->InitWithOffset(flags, start.position, start.velocity, a.targetPoint, t, v, entry.offset[0],
                          entry.offset[1], entry.offsetAngle);
    } else {
        n->Init(flags, start.position, start.velocity, a.targetPoint, t, v);
    }
    // A zero end velocity counts as known and gives a stop speed of 0.
    if (Known(a.endVelocity)) n->steering.stopSpeed = Completed(a.endVelocity).length;
    plan.chain.Append(n);
    QueueContactMotion(plan, trajectory, q, m);
    return 1;
}

// The kinds whose timed approach may run time-driven.
bool TimeDrivenKind(int kind)
{
    switch (kind) {
    case 2: case 3: case 4: case 7: case 10: case 11: case 19: return true;
    default: return false;
    }
}

// ------------------------------------------------------------ keeper pass

// The keeper walks to a point inside his goal frame from which the pass
// clip's kick leaves the margins clear, then plays the pass towards the
// kick target.
void PlanKeeperPassApproach(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start,
                            CParamIdList& q, float v)
{
    const TrajectoryMotionEntry* e = TrajectoryOf(q);
    const float reach = e != nullptr && Known(e->contactOffset) ? Completed(e->contactOffset).length : 0.0f;
    // The margin is the clip's reach plus a tenth, scaled to the body, plus 2 m: a reach of 1 m at
    // scale 1 gives 3.1 m.
    const float m = reach * 1.1f * BodyScale(plan) + 2.0f;
    float goalX = 0.0f, halfWidth = 0.0f, goalLine = 0.0f, minusHalfWidth = 0.0f;
    MatchQuery::GetCharacterGoalFrame(plan.owner, goalX, halfWidth, goalLine, minusHalfWidth);
    // The two bounds of a pair may come in either order, so they are sorted before being compared
    // with the position.
    const float a0 = std::min(minusHalfWidth, halfWidth), a1 = std::max(minusHalfWidth, halfWidth);
    const float b0 = std::min(goalX, goalLine), b1 = std::max(goalX, goalLine);
    PolarVec2 p = Completed(start.position);
    float x = p.x, y = p.y;
    if (x - a0 < m) {
        x = a0 + m;
    } else if (a1 - x < m) {
        x = a1 - m;
    }
    // Off the goal line towards the pitch: the bound nearer the centre spot
    // is the goal line's side the keeper stands on.
    const bool lowerSide = std::fabs(b0) < std::fabs(b1) || (b0 == b1 && b0 < 0.0f);
    const float bound = lowerSide ? b0 : b1;
    // Points from the goal line towards the centre: +1 for a line at -50, -1 for one at 50.
    const float inward = bound <= 0.0f ? 1.0f : -1.0f;
    bool moved = false;
    // Too near the line, or beyond it. With the line at -50, a margin of 3.1 and y at -49, he is
    // sent to -46.9.
    if (std::fabs(y - bound) < m || (y - bound) * inward < 0.0f) {
        y = bound + inward * m;
        moved = true;
    }
    const PolarVec2 target = Completed(PolarVec2::Cartesian(x, y));
    const PolarVec2 kick = Between(target, Ground(plan.kickTarget));
    // A walk is made only when y had to change. A change of x alone just shifts the point from
    // which the kick direction is measured.
    if (moved) {
        MotionSequence* n = NewSequence(plan);
        if (n != nullptr) {
            ResolveTarget(plan, n);
            const float top = TopSpeed(plan);
            n->Init(MotionBase::kSteerToTarget | 2u | MotionBase::kStopAtTarget, start.position, start.velocity,
                    target, -1.0f, 0.5f * top);
            n->steering.stopSpeed = v;  // he arrives at the pass clip's own pace
            plan.chain.Append(n);
            ClearSteps(plan);
            const float heading = kick.Angle();
            // The target supplies the distance while the kick's angle is the heading the move
            // query is built for.
            PlanMoveSteps(plan, running, start, &target, &heading);
            CopySteps(plan, *n);
        }
    }
    // When the kick target lies on the spot itself there is no direction to it, and he plays the
    // pass the way he faces.
    const float angle = kick.length > 0.0f ? kick.Angle() : Completed(start.direction).Angle();
    OrientMotion(q, 19, Unit(angle));
    q.mode = 4;
    q.endMode = 1;
    q.endValue = 0;
}

// ------------------------------------------------------------ category 2/3

bool SameStand(const CServerSidePlan& plan, const CServerSidePlan* previous)
{
    // The same stand goes on when both plans are of kind 8 with the same variant. Variant 11 is
    // the exception and is built anew each time.
    return previous != nullptr && plan.GetParam(0) == 8 && previous->GetParam(0) == 8 &&
           plan.ints[10] == previous->ints[10] && plan.ints[10] != 11;
}

// The side a linesman's motion faces along his line.
PolarVec2 LinesmanFacing(const KinematicRecord& start)
{
    const PolarVec2 p = Completed(start.position);
    // He faces the middle along x: from x -30 towards +x, from x 30 towards -x.
    return Completed(PolarVec2::Cartesian(p.x < 0.0f ? 1.0f : -1.0f, 0.0f));
}

// A linesman on the other side first turns with a side-change stand.
bool LinesmanSideChange(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start)
{
    const int now = CurrentSideCode(running);
    const int wanted = PlanSideCode(plan);
    // The answer is false only when the query or the motion could not be created. No turn needed
    // and no clip for the turn both count as success.
    if (now == wanted) return true;
    CParamIdList* q = CParamIdList::Create();
    if (q == nullptr) return false;
    q->AddRef();
    q->Setup(1, plan.database, 0, BodyScale(plan));
    CParamIdProposition& p = q->Current();
    p.Init(2, 27);  // ACTION_STAND_LINESMAN
    p.SetInt(0, 61, now, 0, 0);
    p.SetInt(1, 62, wanted, 0, 0);
    q->reselect = ReselectFromCharacter;
    q->EvaluateUntargeted();
    q->Select();
    ClearSteps(plan);
    if (q->choice == nullptr) {
        CParamIdList::Release(q);
        return true;  // no turn to play: the signal plays as it is
    }
    MotionObject* m = NewObject(plan);
    if (m == nullptr) {
        CParamIdList::Release(q);
        return false;
    }
    OrientMotion(*q, 8, LinesmanFacing(start));
    m->SetQuery(q);
    // The motion holds its own reference by now, so the one taken after Create can go.
    CParamIdList::Release(q);
    ResolveTarget(plan, m);
    plan.chain.Append(m);
    return true;
}

// The cases are tried in order and the first that fits decides, so moving one changes which
// requests the later ones see. Most point the clip by turning one of its angle values to a
// direction; when none fits, the clip is left unturned and only the blend mode and motion state
// are set.
void FaceAtEnd(CServerSidePlan& plan, CParamIdList& q, MotionRunner* running, const KinematicRecord& start)
{
    const int kind = plan.GetParam(0);
    const int variant = plan.ints[10];
    const bool given = plan.IsPresent(10);
    const PolarVec2 p = Completed(start.position);
    const PolarVec2 world = Completed(start.position);
    if (kind == 8 && given && variant == 4) {
        // Towards the middle of the pitch along y, whichever side he is on.
        OrientMotion(q, 8, Completed(PolarVec2::Cartesian(0.0f, p.y < 0.0f ? 1.0f : -1.0f)));
        return;
    }
    if (kind == 26 && plan.IsPresent(CServerSidePlan::kPresentFacing)) {
        OrientMotion(q, 7, Ground(plan.facing));
        return;
    }
    if ((kind == 8 || kind == 24 || kind == 26) && plan.IsPresent(5)) {
        OrientMotion(q, 8, Between(world, Ground(PlanTargetPoint(plan))));
        static constexpr int kBallVariants[] = {1, 2, 3, 19, 22, 23, 24};
        const bool ball = (given && std::find(std::begin(kBallVariants), std::end(kBallVariants), variant) !=
                                        std::end(kBallVariants)) ||
                          ByteIs(plan, 50, 1);
        if (ball && gAiGame != nullptr && gAiGame->ball != nullptr) {
            // These replace the fixed direction set just above. The goal reads the ball's position
            // through a pointer, so it follows the ball while the clip plays, and the clip's own
            // angle is taken off through the offset.
            q.goalKind = 1;
            q.goalSource = &gAiGame->ball->body.m_Position;
            q.goalAngleOffset = -ValueOf(q.choice, 8, 0.0f);
        } else if (kind == 8) {
            // A character or the ball replaces the direction set above; a point leaves it in
            // place.
            SetGoalFromPlan(plan, q);
        }
        return;
    }
    if (kind == 8 && plan.IsPresent(CServerSidePlan::kPresentDirection)) {
        OrientMotion(q, 8, Ground(plan.direction));
        return;
    }
    if (kind == 16) {
        OrientMotion(q, 14, Ground(plan.direction));
        return;
    }
    if (kind == 18 && plan.IsPresent(CServerSidePlan::kPresentFacing)) {
        OrientMotion(q, 7, Ground(plan.facing));
        return;
    }
    if (kind == 15 || kind == 20) {
        const PolarVec2 v = Completed(start.velocity);
        // A moving character plays the clip along his velocity. At rest, or with parameter 1 at
        // 35, the way he faces is used.
        const bool moving = v.length > 0.0f && !(plan.IsPresent(1) && plan.GetParam(1) == 35);
        OrientMotion(q, 7, moving ? v : Completed(start.direction));
        return;
    }
    if (kind == 24 && !(plan.IsPresent(1) && plan.GetParam(1) == 46)) {
        OrientMotion(q, 58, Between(world, Ground(plan.destination)));
        return;
    }
    if (kind == 27 || (kind == 8 && given && (variant == 15 || variant == 16))) {
        // The side change is appended here, while the caller appends the motion of q after this
        // returns, so the turn plays first.
        if (kind == 27) LinesmanSideChange(plan, running, start);
        OrientMotion(q, 8, LinesmanFacing(start));
        return;
    }
    q.blendMode = 1;
    q.motionState = 1;
}

}  // namespace

// ------------------------------------------------------------ the pieces

int ResolveTarget(const CServerSidePlan& plan, MotionBase* motion)
{
    // The face target (20) goes before the move target (5), and the answer is the target's kind,
    // with 3 for none.
    int id = -1;
    if (HasTarget(plan, 20)) {
        id = 20;
    } else if (plan.IsPresent(5)) {
        id = 5;
    }
    if (id < 0) return 3;
    const int kind = plan.GetParam(id);
    if (motion != nullptr && motion->Kind() == MotionBase::kSequence && kind != 3) {
        auto* s = static_cast<MotionSequence*>(motion);
        // A sequence that already knows its target keeps it.
        if (!Known(s->currentTarget)) {
            // For the face target a missing character falls through to the ball, and without a
            // game the point is the origin.
            const Vec4 p = id == 5 ? PlanTargetPoint(plan)
                           : kind == 0 && plan.faceCharacter != nullptr ? plan.faceCharacter->position
                           : kind == 1                                  ? plan.facePoint
                           : gAiGame != nullptr                         ? gAiGame->GetBallPosition()
                                                                        : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
            s->currentTarget = Ground(p);
            s->targetInput = s->currentTarget;
        }
    }
    return kind;
}

bool ReselectFromCharacter(CParamIdList& query, MotionState& state)
{
    if (query.propositions.empty()) return false;
    // With a kinematic record the targets are worked out again from the character's motion as it
    // is now; without one the query is evaluated with no targets. The answer is whether a clip
    // could be chosen.
    if (state.kinematic != nullptr) {
        query.ComputeTargetsFromMotion(state);
        query.Current().Evaluate();
    } else {
        query.EvaluateUntargeted();
    }
    return query.Select();
}

void SetGoalFromPlan(const CServerSidePlan& plan, CParamIdList& query)
{
    const int id = HasTarget(plan, 20) ? 20 : HasTarget(plan, 5) ? 5 : -1;
    if (id < 0) return;
    const AiCharacter* ch = id == 20 ? plan.faceCharacter : plan.moveCharacter;
    switch (plan.GetParam(id)) {
    case 0:
        if (ch == nullptr) return;
        query.goalKind = 6;
        // The character's position is copied at this moment, unlike the ball's below, which is
        // read through a pointer and keeps up with the ball.
        query.goalVector = Ground(ch->position);
        query.goalSource = &query.goalVector;
        break;
    case 2:
        if (gAiGame == nullptr || gAiGame->ball == nullptr) return;
        query.goalKind = 5;
        query.goalSource = &gAiGame->ball->body.m_Position;
        break;
    default:
        return;  // a point gives no goal
    }
    query.goalAngleOffset = 0.0f;
}

PolarVec2 PlanTargetVector(const CServerSidePlan& plan, int id, const KinematicRecord& record)
{
    const int kind = plan.GetParam(id);
    // The ball gives a vector with neither form set, so callers have to test it with Known before
    // using its angle.
    if (kind == 2) return PolarVec2{};
    const AiCharacter* ch = id == 20 ? plan.faceCharacter : plan.moveCharacter;
    const Vec4 p = kind == 0 ? (ch != nullptr ? ch->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f})
                             : (id == 20 ? plan.facePoint : plan.movePoint);
    return Between(record.position, Ground(p));
}

Vec4 ContactApproachPoint(const CServerSidePlan& plan, const CParamIdList& query, const KinematicRecord& start)
{
    if (plan.IsPresent(CServerSidePlan::kPresentDestination)) {
        return plan.destination;
    }
    if (const TrajectoryMotionEntry* e = TrajectoryOf(query)) {
        // The clip's contact point is scaled to the body, turned by the angle the query remembers
        // and added to the start: a contact 1 m ahead, turned a quarter circle from (10, 0), lands
        // at (10, 1).
        PolarVec2 c = Ground(e->contactPoint);
        c.Scale(BodyScale(plan));
        PolarVec2 p = Completed(start.position);
        p.Add(Turned(c, query.goalAngleMemory));
        p.Complete();
        return p.ToGround();
    }
    // Without a contact point of its own the clip is aimed at the request's
    // move target, else played where the character will be.
    if (HasTarget(plan, 5)) {
        Vec4 p = PlanTargetPoint(plan);
        // The height is dropped, so a ball in the air gives the ground point below it.
        p.y = 0.0f;
        p.w = 1.0f;
        return p;
    }
    return StartPoint(start);
}

std::uint32_t SetApproachEnd(const CServerSidePlan& plan, ApproachRecord& a, std::uint32_t flags,
                             const KinematicRecord& start)
{
    const float top = TopSpeed(plan);
    bool facing = false;
    // -1 marks that no end speed was asked for; 0 is a real request to arrive standing.
    float endSpeed = -1.0f;
    if (plan.IsPresent(CServerSidePlan::kPresentFacing)) {
        a.endDirection = Ground(plan.facing);
        flags |= 1u << 1;
        facing = true;
        if (plan.IsPresent(37)) {
            // A factor of 0.5 with a top speed of 8 asks for 4 m/s. Parameter 45 at 0 replaces
            // this speed below.
            endSpeed = plan.endSpeedFactor * top;
            flags |= 1u << 2;
        }
    }
    if (plan.IsPresent(45) && plan.GetParam(45) == 0) {
        // A given end speed is taken as it is. Without one, a request with a speed factor ends at
        // 0 and the others at top speed.
        endSpeed = plan.endSpeed > 0.0f                                           ? plan.endSpeed
                   : plan.IsPresent(CServerSidePlan::kPresentSpeedFactor) ? 0.0f
                                                                                  : top;
    } else {
        flags |= 1u << 2;
    }
    if (endSpeed >= 0.0f) {
        // The end velocity points along the asked facing, or along the way to the target when no
        // facing is given.
        PolarVec2 dir = facing ? Completed(a.endDirection) : Between(start.position, a.targetPoint);
        PolarVec2 v;
        v.SetPolar(endSpeed, dir.Angle());
        a.endVelocity = Completed(v);
    } else {
        a.endVelocity = Completed(PolarVec2::Cartesian(0.0f, 0.0f));
    }
    return flags;
}

// Fills the plan's step table and answers how many steps it holds. The first case that fits
// decides, and a plan with no target at all slows down and stops. New steps go behind those
// already in the table, so callers clear it first.
int ChooseMovePlan(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start,
                   const PolarVec2* target)
{
    const int variant = plan.ints[10];
    if (plan.IsPresent(10) && (variant == 15 || variant == 16) && (target == nullptr || !Known(*target))) {
        // The linesman's steps where he is; to a point he moves sideways
        // along his line (the step clips carry him forward, off it).
        return PlanLinesmanMove(plan, running, start);
    }
    if (plan.GetParam(0) == CServerSidePlan::kKindStick && plan.IsPresent(CServerSidePlan::kPresentDirection)) {
        const float heading = Ground(plan.direction).Angle();
        return PlanMoveSteps(plan, running, start, nullptr, &heading);
    }
    if (target != nullptr && Known(*target)) {
        return PlanMoveSteps(plan, running, start, target, nullptr);
    }
    if (HasTarget(plan, 20)) {
        const PolarVec2 face = PlanTargetVector(plan, 20, start);
        const RequestContext c = ContextOf(plan, running, start);
        CParamIdList* q = BuildMoveToQuery(plan, c);
        if (MotionStep* s = AddStep(plan, q, c)) {
            q->endMode = CParamIdList::kEndFacing;
            // The field is an unsigned word, so the angle goes in as the bits of the float and has
            // to be read back the same way.
            q->endValue = std::bit_cast<std::uint32_t>(Known(face) ? face.Angle() : 0.0f);
            s->conditionKind = 2;
            s->conditionArgument = 0;
            SetGoalFromPlan(plan, *q);
        }
        return plan.stepCount;
    }
    return PlanStopSteps(plan, running, start);
}

// A wait: a sequence with a single stand step that keeps him where he is and ends after the given
// seconds. It appends itself to the chain, so it has to be called before the motion that follows
// the wait is appended. On null the chain is unchanged.
MotionSequence* BuildSequenceMotion(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start,
                                    float seconds)
{
    MotionSequence* n = NewSequence(plan);
    if (n == nullptr) return nullptr;
    const RequestContext c = ContextOf(plan, running, start);
    CParamIdList* q = BuildStandOnlyQuery(plan, c);
    if (q == nullptr) {
        delete n;
        return nullptr;
    }
    q->AddRef();
    EvaluateAndSelect(q, plan, c);
    n->steps[0].SetQuery(q);
    n->steps[0].conditionKind = 2;
    n->steps[0].conditionArgument = 0;
    n->stepCount = 1;
    CParamIdList::Release(q);
    // The empty vector says that there is no target to move to.
    n->Init(MotionBase::kTimedEnd, start.position, Completed(PolarVec2::Cartesian(0.0f, 0.0f)), PolarVec2{},
            seconds, 0.0f);
    plan.chain.Append(n);
    return n;
}

// ------------------------------------------------------------ the builders

int BuildDirectMotion(CServerSidePlan& plan)
{
    const int kind = plan.GetParam(0);
    if (kind != 0 && kind != 1 && kind != 8) return 1;  // nothing to play: the take-over places him
    // The record of a character just placed: at the take-over position, at rest, facing the plan's
    // direction, or angle 0 when that has no length. The context below points at this local, so it
    // must not be kept beyond this call.
    KinematicRecord placed;
    placed.position = Ground(plan.takeOverPosition);
    const PolarVec2 facing = Ground(plan.direction);
    placed.direction = facing.length > 0.0f ? Unit(facing.Angle()) : Unit(0.0f);
    const RequestContext c = ContextOf(plan, nullptr, placed);
    MotionObject* m = NewObject(plan);
    if (m == nullptr) return 0;
    CParamIdList* q = kind == 8 ? BuildStandQuery(plan, c) : BuildKickQuery(plan, c);
    if (q == nullptr) {
        delete m;
        return 0;
    }
    // StoreQuery hands this reference to the plan's table, so it is given back through DropQuery
    // and not by a release here.
    q->AddRef();
    EvaluateAndSelect(q, plan, c);
    StoreQuery(plan, q);
    if (q->choice == nullptr) {
        DropQuery(plan);
        delete m;
        return 0;
    }
    if (kind == 8) m->SetEndRule(0);
    ResolveTarget(plan, m);
    m->SetQuery(q);
    plan.chain.Append(m);
    return 1;
}

int BuildCategory0Motion(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start)
{
    // The query and its clip were chosen beforehand; without them there is nothing to build
    // around.
    CParamIdList* q = EntryOf(plan).query;
    if (q == nullptr || q->choice == nullptr) return 0;
    const float J = JoinTimeOf(plan);
    const float K = plan.contactTime;
    const float E = plan.estimatedTime;
    const bool trajectory = q->choice->IsTrajectory();
    // Worked out before OrientMotion below, which overwrites the remembered angle that this may
    // turn the contact point by.
    const Vec4 point = ContactApproachPoint(plan, *q, start);
    const float facing = ContactFacing(plan, start, &point);
    MotionObject* m = NewObject(plan);
    if (m == nullptr) return 0;
    OrientMotion(*q, -1, Unit(facing));
    q->blendMode = 1;

    ApproachRecord a;
    a.targetPoint = Ground(point);
    float v = RequestedSpeed(plan, TopSpeed(plan));
    std::uint32_t flags = SetApproachEnd(plan, a, MotionBase::kSteerToTarget | MotionBase::kStopAtTarget, start);
    // A single clip brings its own speed, which replaces the end velocity just set. Only the
    // length is read afterwards, so the angle is left at 0.
    if (const MotionClip* clip = SingleClip(q->choice)) {
        PolarVec2 end;
        end.SetPolar(clip->endValues[1], 0.0f);
        a.endVelocity = Completed(end);
    }
    // -1 means that the approach has no time limit.
    float t = -1.0f;
    if (plan.IsPresent(CServerSidePlan::kPresentContactTime) && K > 0.0f) {
        t = K;
        flags |= MotionBase::kTimedEnd;
        // What is left for the approach: a contact due at 2.0 s, less 0.6 s up to the clip's own
        // contact, less 0.4 s until the running plan is joined, gives 1.0 s.
        if (trajectory) t -= PlanQueries::WholeFrames(static_cast<const TrajectoryMotionEntry*>(q->choice)->contactTime);
        t -= J;
        // A request with parameter 50 at 1 is not turned away here even when the time is negative.
        if (!ByteIs(plan, 50, 1) && t < -0.0001f) {
            delete m;
            return 0;  // too late for this clip
        }
        if (TimeDrivenKind(plan.GetParam(0)) && Completed(a.endVelocity).length > 0.0f && Byte(plan, 50)) {
            flags |= MotionBase::kTimeDriven;
        }
        if (ByteIs(plan, 46, 1)) flags |= MotionBase::kArriveByTime;
    } else if (plan.IsPresent(CServerSidePlan::kPresentSecondTime) && plan.secondTime > 0.0f) {
        t = plan.secondTime;
        flags |= MotionBase::kEndWhenArrived;
    }
    PlanQueryEntry& entry = EntryOf(plan);
    const float toPoint = Between(start.position, Ground(point)).length;
    const MotionParamEntry* reach = Param(q->choice, 13);
    // Capped at the way to the point, so the reach does not go past the contact.
    entry.reach = reach != nullptr ? std::min(BodyScale(plan) * FloatOf(reach->value), toPoint) : 0.0f;

    if ((flags & MotionBase::kArriveByTime) != 0 && !Byte(plan, 50)) {
        // The spare time before he has to set off. With a contact due in 3 s and 1 s estimated for
        // the motion, 2 s are spare: at rest he waits all of them, on the move only 1 s, and none
        // when the estimate is as long as the spare time.
        const float d = K - E;
        float w = 0.0f;
        if (d > kWaitMinimum) {
            if (AtRest(start)) {
                w = d;
            } else if (E < d) {
                w = d - E;
            }
        }
        // Cut down to whole frames, so a wait of 0.73 s becomes 0.72 s and he does not set off
        // late.
        w = std::trunc(w / kFrame) * kFrame;
        // The approach loses the waiting time only if the wait was really appended.
        if (w > 0.0f && BuildSequenceMotion(plan, running, start, w) != nullptr) t -= w;
    }
    if (plan.IsPresent(10) && plan.GetParam(10) == 3) {
        // Wait, then play the clip where it stands.
        if (t > 0.0f) BuildSequenceMotion(plan, running, start, t);
        QueueContactMotion(plan, trajectory, *q, m);
        return 1;
    }
    // No time is left for an approach, so the clip starts at once.
    if ((flags & MotionBase::kTimedEnd) != 0 && t <= 0.0001f && t != -1.0f) {
        QueueContactMotion(plan, trajectory, *q, m);
        return 1;
    }
    return BuildContactApproach(plan, point, running, m, start, a, v, t, *q, trajectory, flags, facing);
}

int BuildCategory1Motion(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start)
{
    // A stick request needs its direction. Without one it is handled like any other locomotion
    // request.
    const bool stick = plan.GetParam(0) == CServerSidePlan::kKindStick &&
                       plan.IsPresent(CServerSidePlan::kPresentDirection);
    PolarVec2 target;
    const bool hasTarget = !stick && LocomotionTarget(plan, &target);
    const float distance = hasTarget ? Between(start.position, target).length : 0.0f;
    const int variant = plan.ints[10];
    const bool linesman = plan.IsPresent(10) && (variant == 15 || variant == 16);
    // A step is taken from rest: a character still running to a point this
    // close is braked onto it by the steered run instead (a step clip would
    // carry him on past it at his running pace, plan after plan).
    const bool fromRest = SpeedOf(start) < kStepFromRestSpeed;
    // From rest, a target under 5 cm away gives a stand and one from 5 to 60 cm a step. Farther
    // away, or at 1 m/s and more, he is steered by a sequence.
    if (!stick && !linesman && (!hasTarget || (distance < kStepDistance && fromRest))) {
        // Close by: a step to the point, or a stand (facing the target).
        if (BuildShortMove(plan, running, start, hasTarget && distance >= kStandDistance) != 0) return 1;
        // With no target there is nowhere to steer him to, so a missing stand clip is a failure.
        if (!hasTarget) return 0;
        // No clip for it: he is steered there all the same.
    }
    MotionSequence* n = NewSequence(plan);
    if (n == nullptr) return 0;
    ClearSteps(plan);
    // The steps choose the clips; without clips to choose from the
    // sequence still steers him.
    ChooseMovePlan(plan, running, start, hasTarget ? &target : nullptr);
    CopySteps(plan, *n);
    const float top = TopSpeed(plan);
    float speed = plan.IsPresent(CServerSidePlan::kPresentSpeedFactor) ? RequestedSpeed(plan, top) : top;
    std::uint32_t flags = 0;
    float time = -1.0f;
    PolarVec2 goal;
    if (stick) {
        // Along the stick's direction at the asked speed.
        PolarVec2 along;
        // A polar length must not be negative, so a negative speed counts as 0. For the stick the
        // goal is a velocity and not a place, which goes with the AlongVector rule set below.
        along.SetPolar(std::max(speed, 0.0f), Ground(plan.direction).Angle());
        goal = Completed(along);
        n->Init(0, start.position, start.velocity, goal, -1.0f, speed);
        n->flags &= ~MotionBase::kSteerToTarget;
        n->speedRule = MotionSequence::AlongVector;
    } else {
        flags = MotionBase::kSteerToTarget | MotionBase::kStopAtTarget;
        const float K = plan.contactTime;
        if (plan.IsPresent(CServerSidePlan::kPresentContactTime) && K > 0.0f) {
            flags |= MotionBase::kTimedEnd;
            // The time decides the speed: he arrives when asked.
            time = std::max(K - JoinTimeOf(plan), kFrame);
            // 10 m in 3 s from rest with both limits at 8 gives 4 m/s.
            speed = ArrivalSpeed(plan, distance, time, SpeedOf(start), 1.03f * top);
        }
        n->Init(flags, start.position, start.velocity, target, time, speed);
    }
    ResolveTarget(plan, n);
    plan.chain.Append(n);
    if (!stick && hasTarget) {
        // Arrived, he stands (facing the plan's target when it has one).
        PolarVec2 there = target;
        // The motion he will have on arrival: at the target, at rest, facing the way he came. The
        // stand is chosen for this record and not for the present one.
        KinematicRecord end;
        end.position = there;
        end.direction = Unit(Between(start.position, target).Angle());
        // The stand is an extra, and the run counts as built even when there is no clip for it.
        BuildShortMove(plan, running, end, false);
    }
    return 1;
}

// A single clip's query, built for the motion and kept in the plan's table
// with the clip it chose; null (the motion deleted) when it could not be
// built or chose nothing.
static CParamIdList* ChosenQuery(CServerSidePlan& plan, const CServerSidePlan* previous, MotionObject* m,
                                 const RequestContext& c)
{
    CParamIdList* q = BuildMotionQuery(plan, previous, m, c);
    if (q == nullptr) {
        delete m;
        return nullptr;
    }
    // The table takes over the builder's reference before the choice is looked at, so a query
    // without a clip is given back through DropQuery.
    StoreQuery(plan, q);
    if (q->choice == nullptr) {
        DropQuery(plan);
        delete m;
        return nullptr;
    }
    return q;
}

int BuildCategory2Motion(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start, int last)
{
    const CServerSidePlan* previous = CurrentOf(plan);
    if (SameStand(plan, previous)) return 1;  // the running stand continues
    MotionObject* m = NewObject(plan);
    if (m == nullptr) return 0;
    const RequestContext c = ContextOf(plan, running, start);
    CParamIdList* q = ChosenQuery(plan, previous, m, c);
    if (q == nullptr) return 0;
    const MotionClip* clip = SingleClip(q->choice);
    // The speed the clip starts at, or 0 when the choice is not a single clip.
    const float v = clip != nullptr ? clip->startValues[1] : 0.0f;
    const float speed = SpeedOf(start);
    ResolveTarget(plan, m);
    const int kind = plan.GetParam(0);
    if (q->choice->IsTrajectory()) {
        m->hold = 1;
        m->stateCode = 0;
    }
    if (kind == 1 && plan.IsPresent(10) && plan.GetParam(10) == 4) {
        PlanKeeperPassApproach(plan, running, start, *q, v);
    } else {
        // Category 3 alone gets here with last at 1. He is first brought to the clip's starting
        // speed, but not when he is at 1 m/s or slower, or within 0.01 of that speed already.
        if (last == 1 && running != nullptr && plan.directStart == 0 && speed > 1.0f && std::fabs(speed - v) > 0.01f) {
            PlanApproach(plan, running, start, v);
        }
        FaceAtEnd(plan, *q, running, start);
    }
    m->SetQuery(q);
    // Appended last, behind whatever walk, approach or side change was put in the chain above.
    plan.chain.Append(m);
    return 1;
}

int BuildCategory4Motion(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start, int last)
{
    MotionObject* m = NewObject(plan);
    if (m == nullptr) return 0;
    const RequestContext c = ContextOf(plan, running, start);
    CParamIdList* q = ChosenQuery(plan, CurrentOf(plan), m, c);
    if (q == nullptr) return 0;
    // The time until the clip has to start so that its own contact falls on the asked time.
    float T = plan.contactTime - OwnContactTime(q->choice);
    const float speed = SpeedOf(start);
    const MotionLimits* l = LimitsOf(plan);
    if (running != nullptr && last == 1 && plan.directStart == 0 && speed > 0.01f && l != nullptr &&
        l->negativeLimit < 0.0f) {
        // The time to brake to a stop, rounded to frames: from 6 m/s at a limit of -8 it is 0.75
        // s, which becomes 0.76 s.
        const float s = std::round(-speed / l->negativeLimit * 50.0f) / 50.0f;
        // Braking is added only when it fits in the time left, and its time comes off only when it
        // was really built. The rest is spent waiting, so the chain runs brake, wait, clip.
        if (T > s && PlanApproach(plan, running, start, 0.0f) != 0) T -= s;
    }
    if (T > 0.0f) BuildSequenceMotion(plan, running, start, T);
    if (q->choice->IsTrajectory()) m->hold = 1;
    PolarVec2 against = Ground(plan.travel);
    // Turned round so that the clip's angle of type 7 points against the travel.
    against.Negate();
    OrientMotion(*q, 7, Completed(against));
    ResolveTarget(plan, m);
    m->SetQuery(q);
    plan.chain.Append(m);
    return 1;
}

int BuildCategory5Motion(CServerSidePlan& plan, MotionRunner*, const KinematicRecord&)
{
    // The stored choice is played as it stands, with no turning, wait or approach.
    CParamIdList* q = EntryOf(plan).query;
    if (q == nullptr || q->choice == nullptr) return 0;
    MotionObject* m = NewObject(plan);
    if (m == nullptr) return 0;
    ResolveTarget(plan, m);
    m->SetQuery(q);
    plan.chain.Append(m);
    return 1;
}

namespace {

int BuildByCategory(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start)
{
    // A direct start goes before the category, so the kind's table row is not even looked up.
    if (plan.directStart != 0) return BuildDirectMotion(plan);
    const MotionKindRow* row = MotionKinds::Get(plan.GetParam(0));
    if (row == nullptr) return 0;
    switch (row->category) {
    case 0: return BuildCategory0Motion(plan, running, start);
    case 1: return BuildCategory1Motion(plan, running, start);
    // Categories 2 and 3 share a builder. The last argument is what allows category 3 the approach
    // to the clip's starting speed.
    case 2: return BuildCategory2Motion(plan, running, start, 0);
    case 3: return BuildCategory2Motion(plan, running, start, 1);
    case 4: return BuildCategory4Motion(plan, running, start, 1);
    case 5: return BuildCategory5Motion(plan, running, start);
    default: return 0;
    }
}

}  // namespace

int BuildPlanMotions(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start)
{
    // The chain's end and length before building, by which the motions added by a failed build are
    // found again. The chain may already hold others, and those must stay.
    MotionBase* const before = plan.chain.last;
    const int count = plan.chain.count;
    const int answer = BuildByCategory(plan, running, start);
    if (answer == 1) return 1;
    // A start that failed half way leaves nothing behind: what it put in
    // front of the motion it could not make goes again.
    MotionBase* extra = before != nullptr ? before->chained : plan.chain.first;
    if (extra != nullptr) {
        if (before != nullptr) {
            // The new part is cut off at both ends before the delete below, because deleting a
            // motion also deletes those chained behind it.
            before->chained = nullptr;
            extra->back = nullptr;
            plan.chain.last = before;
            plan.chain.count = count;
        } else {
            // The chain was empty before, so it becomes empty again. The motions are freed by the
            // delete that follows.
            plan.chain.Clear();
        }
        delete extra;
    }
    // The steps of the failed build would otherwise go on holding their queries.
    ClearSteps(plan);
    return answer;
}

bool PrepareSelectionQuery(CServerSidePlan& plan, const CServerSidePlan& current)
{
    // The motion he will have when this plan takes over: the runner's record or the character's
    // own values first, then replaced one by one by the joining values the current plan knows.
    KinematicRecord join;
    if (current.runner != nullptr) {
        join = current.runner->record;
    } else if (const AiCharacter* ch = current.owner != nullptr ? current.owner : plan.owner) {
        join.position = Ground(ch->position);
        join.velocity = Ground(ch->velocity);
        join.direction = Ground(ch->facing);
    }
    if (Known(current.joinPosition)) join.position = current.joinPosition;
    if (Known(current.joinVelocity)) join.velocity = current.joinVelocity;
    if (Known(current.joinDirection)) join.direction = current.joinDirection;
    join.position.Complete();
    join.velocity.Complete();
    join.direction.Complete();
    const RequestContext c = ContextOf(plan, current.runner, join);
    CParamIdList* q = BuildSelectionQuery(plan, c);
    if (q == nullptr) return false;
    // The table now holds the builder's reference, so q stays usable below without another one.
    StoreQuery(plan, q);
    PlanQueryEntry& e = EntryOf(plan);
    const Vec4* point = plan.IsPresent(CServerSidePlan::kPresentDestination) ? &plan.destination : nullptr;
    const float facing = ContactFacing(plan, join, point);
    // ContactApproachPoint later turns the clip's contact point by this angle.
    q->goalAngleMemory = facing;
    q->goalAngleMemorySet = true;
    e.offsetAngle = facing;
    // The offset starts as a known zero, so a clip without contact data starts right at the point.
    e.offset[0] = e.offset[1] = 0.0f;
    e.offsetVector = Completed(PolarVec2::Cartesian(0.0f, 0.0f));
    if (const TrajectoryMotionEntry* t = TrajectoryOf(*q)) {
        // The clip starts where its contact offset, turned to the facing,
        // puts the contact on the point.
        PolarVec2 o = Completed(t->contactOffset);
        if (Known(t->contactOffset)) {
            // Kept unscaled and unturned here; only offsetVector below has the body scale and the
            // facing in it.
            e.offset[0] = o.x;
            e.offset[1] = o.y;
            o.Scale(BodyScale(plan));
            PolarVec2 back = Turned(o, facing);
            // The offset leads from the clip's start to its contact, so its reverse leads back.
            // With a contact 1 m ahead at facing 0 it is (-1, 0), and a contact point at (10, 0)
            // puts the clip's start at (9, 0).
            back.Negate();
            e.offsetVector = Completed(back);
        }
    }
    const MotionParamEntry* r28 = Param(q->choice, 28);
    const MotionParamEntry* r13 = Param(q->choice, 13);
    // The maximum of type 28 goes before the value of type 13; with neither the reach is 0.
    e.reach = r28 != nullptr   ? BodyScale(plan) * FloatOf(r28->maximum)
              : r13 != nullptr ? BodyScale(plan) * FloatOf(r13->value)
                               : 0.0f;
    return true;
}

}  // namespace MotionUnit
