/*
 * Answers questions about a planned or running character motion: which foot and contact it has,
 * how long it lasts, where it leads and how soon a target can be reached. The free functions in
 * the first half work from clip parameters and plain numbers, while the plan's methods in the
 * second half find the clip, limits and kinematic record to use and pass them on. A running motion
 * comes first as the source, then the plan's own query or its owner, and fixed defaults stand in
 * when neither has an answer. Asking is not always free of effects: some answers set the
 * database's current action, the plan's brake fields or the height of its destination.
 */
#include "anim/PlanQueries.h"

#include "anim/MotionDatabase.h"
#include "anim/MotionEntry.h"
#include "anim/MotionInstance.h"
#include "anim/MotionParamType.h"
#include "anim/MotionQuery.h"
#include "anim/MotionRequest.h"
#include "anim/MotionRunner.h"
#include "anim/SelectAnim.h"
#include "anim/ServerSidePlan.h"
#include "anim/SpeedProfile.h"
#include "match/AiCharacter.h"

#include <algorithm>

#include <bit>
#include <cmath>

namespace MotionUnit::PlanQueries {
namespace {

// Parameter words hold raw float bits, so they are reinterpreted, not converted: 0x3f800000 gives
// 1.0.
float F(std::uint32_t w) { return std::bit_cast<float>(w); }

// Type-22 and the other short values keep a signed 16-bit number.
int Short(std::uint32_t w) { return static_cast<std::int16_t>(w & 0xffffu); }

// On false, lo and hi keep what the caller put in them.
bool Range(const MotionEntry& entry, int type, float* lo, float* hi)
{
    const MotionParamEntry* e = entry.params.Find(type);
    if (e == nullptr) {
        return false;
    }
    *lo = F(e->minimum);
    *hi = F(e->maximum);
    return true;
}

}  // namespace

// Snaps a time to the 50-per-second frame grid. The small bias lifts exact half frames: 0.33 s
// becomes 16.505 frames, rounds to 17 and gives 0.34 s.
float WholeFrames(float seconds)
{
    constexpr float kTwo23 = 8388608.0f;
    const float frames = (seconds + 0.0001f) * 50.0f;
    // Negative times go down to the frame below instead of to the nearest: -0.01 s is -0.495
    // frames, floors to -1 and gives -0.02 s.
    if (frames < 0.0f) {
        return std::floor(frames) / 50.0f;
    }
    // Adding and subtracting 2^23 rounds to the nearest whole number, ties
    // to even; the volatile keeps the compiler from folding it away.
    volatile float shifted = frames + kTwo23;
    return (shifted - kTwo23) / 50.0f;
}

// Turns the clip's parameter 22 into foot code 10 or 11. A missing parameter or another value
// gives false and leaves foot untouched.
bool FootOf(const MotionEntry& entry, bool mirrored, int* foot)
{
    const MotionParamEntry* e = entry.params.Find(22);
    if (e == nullptr) {
        return false;
    }
    std::uint32_t value = e->value;
    // A mirrored clip swaps its value through the parameter map before the code is chosen, so the
    // switch below needs no mirrored cases.
    if (mirrored) {
        MotionParamType::Map2(&value, e->value, 1.0f);
    }
    switch (Short(value)) {
    case 0:
        *foot = 10;
        return true;
    case 1:
        *foot = 11;
        return true;
    default:
        return false;
    }
}

// The actions that may have a tackle window; TackleWindow refuses all others before it looks at
// their parameters.
bool IsTackleRow(int action)
{
    switch (action) {
    case 0:
    case 4:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 50:
    case 59:
    case 60:
    case 61:
        return true;
    default:
        return false;
    }
}

// Length in seconds of the clip behind an entry. A speed table answers with its first element's
// duration, and a missing clip, an empty table or another kind gives 0, which callers take as no
// length known.
float ClipLength(const MotionEntry& entry)
{
    const MotionClipBase* clip = entry.clip;
    if (clip == nullptr) {
        return 0.0f;
    }
    // The kind must be tested before the cast, since static_cast does not check that the clip
    // really has that type.
    switch (clip->Kind()) {
    case MotionClipBase::kSingle:
    case MotionClipBase::kDynamicMove:
        return static_cast<const MotionClip*>(clip)->duration;
    case MotionClipBase::kSpeedTable: {
        const auto* table = static_cast<const SpeedTableClip*>(clip);
        return table->count > 0 && table->elements != nullptr ? table->elements[0].duration : 0.0f;
    }
    default:
        return 0.0f;
    }
}

// Finds the time span, in clip seconds, in which the tackle counts. An authored range wins;
// without one the span is derived from the contact time, and without that there is no window.
bool TackleWindow(const MotionEntry& entry, bool second, float* from, float* to)
{
    const int action = entry.params.action;
    if (!IsTackleRow(action)) {
        return false;
    }
    // Parameter 67 is read only for actions 34 to 37 when the second window is not asked for; all
    // other cases read 68.
    const int type = second || action < 34 || action > 37 ? 68 : 67;
    if (Range(entry, type, from, to)) {
        return true;
    }
    const MotionParamEntry* contact = entry.params.Find(15);
    if (contact == nullptr) {
        return false;
    }
    // The derived window opens at 70% of the contact time and closes 80% of the way from contact
    // to the clip's end. Contact at 0.5 s in a clip of 1.5 s gives 0.35 to 1.3 s.
    const float t = F(contact->value);
    const float length = ClipLength(entry);
    *from = 0.7f * t;
    *to = t + 0.8f * (length - t);
    return true;
}

// Both ends of the window count as inside. The before flag is written only when a window exists,
// so a caller must preset it to tell "no window" from "not yet open".
bool InTackleWindow(const MotionEntry& entry, float time, bool second, bool* before)
{
    float from = 0.0f, to = 0.0f;
    if (!TackleWindow(entry, second, &from, &to)) {
        return false;
    }
    if (before != nullptr) {
        *before = time < from;
    }
    return time >= from && time <= to;
}

// Averages clip data over an action: out[0..1] hold the mean range of parameter 31, out[2..3] that
// of parameter 19 and out[4..5] the mean contact offset. The return value is the number of clips,
// including those without an entry.
int ActionMeans(const MotionDatabase& database, int action, float out[6])
{
    // The database remembers this action after the call, although it is passed as const.
    database.currentAction = action;
    for (int i = 0; i < 6; ++i) {
        out[i] = 0.0f;
    }
    const int count = database.GetClipCount(action);
    int with31 = 0, with19 = 0;
    for (int c = 0; c < count; ++c) {
        const MotionEntry* entry = database.FindEntry(action, c);
        if (entry == nullptr) {
            continue;
        }
        float lo = 0.0f, hi = 0.0f;
        if (Range(*entry, 31, &lo, &hi)) {
            out[0] += lo;
            out[1] += hi;
            ++with31;
        }
        if (Range(*entry, 19, &lo, &hi)) {
            out[2] += lo;
            out[3] += hi;
            ++with19;
        }
        if (entry->IsTrajectory()) {
            const PolarVec2 offset = static_cast<const TrajectoryMotionEntry*>(entry)->contactOffset;
            // Only offsets already stored as x and y are added; a purely polar one is not
            // converted here.
            if (offset.HasCartesian()) {
                out[4] += offset.x;
                out[5] += offset.y;
            }
        }
    }
    // A clip that lacks a range has no say in its mean.
    if (with31 >= 2) {
        out[0] /= static_cast<float>(with31);
        out[1] /= static_cast<float>(with31);
    }
    if (with19 >= 2) {
        out[2] /= static_cast<float>(with19);
        out[3] /= static_cast<float>(with19);
    }
    // Offsets are divided by the full clip count, unlike the ranges. With three clips of which one
    // has an offset x of 3, out[4] is 1.
    if (count >= 2) {
        out[4] /= static_cast<float>(count);
        out[5] /= static_cast<float>(count);
    }
    return count;
}

bool JoinsAtOnce(int kind) { return kind == 10 || kind == 15 || kind == 20; }

// Decides whether a waiting motion's state changes, by comparing K, the time left to the contact,
// with the other times. It returns 1, 2 or the state passed in. Without a contact, or with a
// negative K, the answer is 2 at once.
int StartState(int state, int kind, bool hasContact, float K, float J, float T, float E, bool contactOnly,
               bool lateCheck)
{
    if (!hasContact || K < 0.0f) {
        return 2;
    }
    // A K of exactly 0 counts as no slack instead of a shortage, so it cannot give 1. With
    // contactOnly, T is left out of the sum.
    const float slack = K == 0.0f ? 0.0f : contactOnly ? K - J : K - J - T;
    if (slack < 0.0f) {
        return 1;  // the running motion reaches the contact before a new one could
    }
    const float r = kind == 11 ? 1.0f : 0.8f;
    const float d = E - (T + J);
    // This equals the larger of r * d and d - 0.1, so the margin trails d by at most 0.1 s when d
    // is positive. For d = 1.0 it is 0.9, for d = 0.3 it is 0.24; kind 11 has r = 1 and gets d
    // itself.
    const float margin = (1.0f - r) * d > 0.1f ? d - 0.1f : r * d;
    const float left = K - (T + J);
    // Reached with a negative value when contactOnly left T out above, or when K is 0; the state
    // then stays as it is.
    if (left < -1e-4f) {
        return state;
    }
    // Once K is within 0.02 s of E, or beyond it, the answer is 2 whether or not the late check is
    // on.
    if (K - E >= -0.02f) {
        return 2;
    }
    // With E = 1.2 and T + J = 0.2 the margin is 0.9. K = 1.09 leaves 0.89, which is 0.01 short
    // and within the 0.035 s tolerance, so the answer is 2.
    if (lateCheck && left - margin >= -0.035f) {
        return 2;
    }
    return state;
}

}  // namespace MotionUnit::PlanQueries

// ------------------------------------------------------------ the plan's answers

namespace MotionUnit {
namespace {

constexpr float kQueryPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kQueryPi;
// The turn a run takes in its stride before it must slow to turn.
constexpr float kTurnAllowance = kQueryPi / 10.0f;
// In radians per second: the part of a turn beyond the allowance is divided by this to get its
// time.
constexpr float kTurnRate = 6.0f;

// Works on a copy, so a stored vector stays as it was while the caller can read both x and y and
// length and angle from the result.
PolarVec2 QueryCompleted(PolarVec2 v)
{
    v.Complete();
    return v;
}

PolarVec2 Ground(const Vec4& v) { return QueryCompleted(PolarVec2::FromGround(v)); }

// A vector with neither form set carries no value; callers test this before completing it and
// choose a fallback instead.
bool Known(const PolarVec2& v) { return v.HasCartesian() || v.HasPolar(); }

float F32(std::uint32_t w) { return std::bit_cast<float>(w); }

const MotionParamEntry* Param(const MotionEntry* e, int type) { return e != nullptr ? e->params.Find(type) : nullptr; }

// On false the outputs stay untouched. GetInfo relies on this by filling in defaults first and
// ignoring the result.
bool RangeOf(const MotionEntry* e, int type, float* lo, float* hi)
{
    const MotionParamEntry* p = Param(e, type);
    if (p == nullptr) return false;
    *lo = F32(p->minimum);
    *hi = F32(p->maximum);
    return true;
}

// fmod keeps the sign of its input, so a negative remainder needs one more turn: -0.5 becomes
// about 5.783.
float Wrap2Pi(float a)
{
    a = std::fmod(a, kTwoPi);
    return a < 0.0f ? a + kTwoPi : a;
}

// The limits in use win over those of the running motion's runner, and the plan's own come last.
// The result can be null, so callers supply their own defaults.
const MotionLimits* LimitsOf(const CServerSidePlan& plan)
{
    if (plan.limitsInUse != nullptr) return plan.limitsInUse;
    if (plan.runner != nullptr && plan.runner->source != nullptr) return plan.runner->source;
    return plan.limits;
}

// The owner's current plan when it is another one.
const CServerSidePlan* CurrentOf(const CServerSidePlan& plan)
{
    // Null also when the owner has no plan at all, so callers cannot tell that case from this plan
    // being the current one.
    const CServerSidePlan* c = plan.owner != nullptr ? plan.owner->motionPlan : nullptr;
    return c != &plan ? c : nullptr;
}

// The clip the plan plays now (the running motion's), else the one its
// query chose.
const MotionEntry* CurrentEntry(const CServerSidePlan& plan, bool* mirrored)
{
    const MotionBase* m = plan.runner != nullptr ? plan.runner->Current() : nullptr;
    if (m != nullptr && m->selection != nullptr && m->selection->entry != nullptr) {
        *mirrored = m->selection->mirrored;
        return m->selection->entry;
    }
    // The mask keeps the index within the two query slots.
    const CParamIdList* q = plan.queries[plan.queryIndex & 1].query;
    if (q != nullptr && q->choice != nullptr) {
        *mirrored = q->choiceMirrored;
        return q->choice;
    }
    *mirrored = false;
    return nullptr;
}

// The character's record: the running motion's, else the character's own.
KinematicRecord RecordOf(const CServerSidePlan& plan)
{
    // With neither a runner nor an owner the default-built record is returned after completion.
    KinematicRecord r;
    if (plan.runner != nullptr) {
        r = plan.runner->record;
    } else if (plan.owner != nullptr) {
        r.position = Ground(plan.owner->position);
        r.velocity = Ground(plan.owner->velocity);
        r.direction = Ground(plan.owner->facing);
    }
    // Only the local copy is completed; the runner's record is not changed.
    r.position.Complete();
    r.velocity.Complete();
    r.direction.Complete();
    return r;
}

const TrajectoryMotionEntry* TrajectoryOf(const MotionBase& m)
{
    // A selection hides the query even when its own entry is null, so such a motion yields no
    // trajectory.
    const MotionEntry* e = m.selection != nullptr ? m.selection->entry
                           : m.query != nullptr   ? m.query->choice
                                                  : nullptr;
    return e != nullptr && e->IsTrajectory() ? static_cast<const TrajectoryMotionEntry*>(e) : nullptr;
}

// Seconds a motion ahead of the contact clip lasts (the time it ends by).
float DurationOf(const MotionBase& m)
{
    // A set end time overrides the clip's length. A motion without one that is not a single clip
    // counts as 0 s, which GetFloat type 10 uses to spot open-ended motions.
    if (m.endTime >= 0.0f) return m.endTime;
    const MotionEntry* e = m.selection != nullptr ? m.selection->entry : m.query != nullptr ? m.query->choice : nullptr;
    return m.Kind() == MotionBase::kSingleClip && e != nullptr ? PlanQueries::ClipLength(*e) : 0.0f;
}

// Where a motion leaves the character: a sequence at its target, a clip
// where it started.
bool EndPointOf(const MotionBase& m, PolarVec2* out)
{
    // On false the output is untouched, and GetContact depends on that to keep its start point
    // across clips.
    if (m.Kind() == MotionBase::kSequence) {
        const auto& s = static_cast<const MotionSequence&>(m);
        if (Known(s.currentTarget)) {
            *out = QueryCompleted(s.currentTarget);
            return true;
        }
    }
    return false;
}

}  // namespace

// Ignores its argument and answers 0.
int CServerSidePlan::Query(int) const { return 0; }

// Gives foot code 10 or 11, or 0 when there is no clip or the clip names no foot.
int CServerSidePlan::GetFoot() const
{
    bool mirrored = false;
    const MotionEntry* e = CurrentEntry(*this, &mirrored);
    int foot = 0;
    return e != nullptr && PlanQueries::FootOf(*e, mirrored, &foot) ? foot : 0;
}

// Falls back from this plan's limits to those of the owner's current plan, then to 1, so that
// scaling changes nothing when no limits are known.
float CServerSidePlan::GetSpeedScale() const
{
    if (const MotionLimits* l = LimitsOf(*this)) return l->heightScale;
    const CServerSidePlan* c = CurrentOf(*this);
    const MotionLimits* l = c != nullptr ? LimitsOf(*c) : nullptr;
    return l != nullptr ? l->heightScale : 1.0f;
}

// Tells whether the plan aims at the given character, or at any character when null is passed.
// Parameter 20 decides unless it is absent or 3; then parameter 5 does. A value of 20 other than 0
// or 3 gives false without looking at 5.
bool CServerSidePlan::IsTargeting(const AiCharacter* character) const
{
    const bool face = IsPresent(20) && GetParam(20) != 3;
    const int id = face ? 20 : IsPresent(5) ? 5 : -1;
    if (id < 0 || GetParam(id) != 0) return false;
    const AiCharacter* target = id == 20 ? faceCharacter : moveCharacter;
    return target != nullptr && (character == nullptr || character == target);
}

// The 0 for no motion is a plain fallback; GetFlag type 11 answers whether a motion is running.
int CServerSidePlan::CurrentStepKind() const
{
    const MotionBase* m = runner != nullptr ? runner->Current() : nullptr;
    return m != nullptr ? m->Kind() : 0;
}

bool CServerSidePlan::InTackleWindow(bool* before) const
{
    bool mirrored = false;
    const MotionEntry* e = CurrentEntry(*this, &mirrored);
    // Before a runner exists the clip is judged at time 0.
    const float now = runner != nullptr ? runner->timeSpent : 0.0f;
    return e != nullptr && PlanQueries::InTackleWindow(*e, now, false, before);
}

// Walks the chain of motions to the first single clip with a trajectory entry and reports where
// and when its contact happens. Times and end points of the motions before it are added up on the
// way. Either output may be null; 0 means no such clip was found and nothing was written.
int CServerSidePlan::GetContact(Vec4* point, float* time) const
{
    const MotionBase* m = runner != nullptr ? runner->Current() : chain.first;
    const KinematicRecord record = RecordOf(*this);
    // Seconds from now to the start of the motion looked at.
    const CServerSidePlan* current = CurrentOf(*this);
    // A running motion began timeSpent ago, so the sum starts below zero and ends as time from
    // now. With 0.4 s spent of a 1.0 s run and a clip contact at 0.3 s, the result is -0.4 + 1.0 +
    // 0.3 = 0.9 s.
    float ahead = runner != nullptr ? -runner->timeSpent
                  : current != nullptr && current->joinTime > 0.0f ? current->joinTime
                                                                   : 0.0f;
    PolarVec2 start = record.position;
    for (; m != nullptr; m = m->chained) {
        const TrajectoryMotionEntry* e = m->Kind() == MotionBase::kSingleClip ? TrajectoryOf(*m) : nullptr;
        if (e == nullptr) {
            PolarVec2 end;
            if (m->endTime < 0.0f && m->Kind() == MotionBase::kSequence && EndPointOf(*m, &end)) {
                // A run that ends on arrival: the way left at its speed.
                const auto& s = static_cast<const MotionSequence&>(*m);
                start.Complete();
                const bool current = runner != nullptr && m == runner->Current();
                // The remaining way is measured from the present position, so the time already
                // spent must not be subtracted; this cancels it.
                if (current) ahead += runner->timeSpent;
                const PolarVec2 way = PolarVec2::Cartesian(end.x - start.x, end.y - start.y);
                // The running sequence continues from the actual velocity, a queued one from the
                // velocity it is planned to start with. An unknown one counts as standing still.
                const PolarVec2 from = current ? QueryCompleted(record.velocity) : QueryCompleted(s.startVelocity);
                // The desired speed is held to at least 0.5 so that a run with no speed set still
                // has a usable pace.
                ahead += TimeToCover(Known(from) ? from : QueryCompleted(PolarVec2::Cartesian(0.0f, 0.0f)), way,
                                     std::max(s.steering.desiredSpeed, 0.5f), s.steering.stopSpeed,
                                     s.steering.deceleration, s.steering.acceleration);
                start = end;
                continue;
            }
            // A motion with a known end adds its duration; a sequence with a target also moves the
            // start point there, while a clip leaves it in place.
            ahead += DurationOf(*m);
            EndPointOf(*m, &start);
            continue;
        }
        // Only the running motion's selection is used; queued motions go by the choice stored in
        // their query.
        const bool playing = runner != nullptr && m == runner->Current() && m->selection != nullptr;
        const auto* impact = playing && m->selection->IsImpact()
                                 ? static_cast<const CSelectAnimImpact*>(m->selection)
                                 : nullptr;
        const float scale = m->source != nullptr ? m->source->heightScale : GetSpeedScale();
        const bool mirrored = playing ? m->selection->mirrored : m->query != nullptr && m->query->choiceMirrored;
        PolarVec2 offset;
        // An impact's own offset is taken as it is, while the clip's authored offset must be
        // scaled by heightScale.
        if (impact != nullptr && Known(impact->contactOffset)) {
            offset = QueryCompleted(impact->contactOffset);
        } else if (Known(e->contactOffset)) {
            offset = QueryCompleted(e->contactOffset);
            offset.Scale(scale);
        } else {
            offset = QueryCompleted(PolarVec2::Cartesian(0.0f, 0.0f));
        }
        // Mirroring flips the sideways component only; the forward one stays.
        offset = QueryCompleted(PolarVec2::Cartesian(offset.x, mirrored ? -offset.y : offset.y));
        // The clip plays along the character's heading, which its query's
        // goal sets when it has one.
        float heading = QueryCompleted(record.direction).Angle();
        if (m->query != nullptr && m->query->goalKind == 4 && Known(m->query->goalVector)) {
            heading = QueryCompleted(m->query->goalVector).Angle();
        }
        // Offsets count from where the clip began, and the character may have moved since, so the
        // present position would add that movement twice.
        if (playing) {
            start = QueryCompleted(PolarVec2::Cartesian(m->selection->start[0], m->selection->start[1]));
        }
        const float c = std::cos(heading), s = std::sin(heading);
        start.Complete();
        // Rotates the offset by the heading and adds it to the start: an offset of (1, 0) with a
        // heading of 90 degrees lands one unit along y.
        const PolarVec2 at = PolarVec2::Cartesian(start.x + offset.x * c - offset.y * s,
                                                  start.y + offset.x * s + offset.y * c);
        if (point != nullptr) *point = at.ToGround();
        if (time != nullptr) {
            *time = PlanQueries::WholeFrames(ahead + (impact != nullptr ? impact->contactTime : e->contactTime));
        }
        return 1;
    }
    return 0;
}

// Answers a numbered question with a float. False means the answer does not exist and the output
// is not set, except that type 14 succeeds with a huge value when the clip has no contact time.
bool CServerSidePlan::GetFloat(int type, float* out) const
{
    bool mirrored = false;
    const MotionEntry* e = CurrentEntry(*this, &mirrored);
    switch (type) {
    case 5:
        if (runner != nullptr) {
            *out = QueryCompleted(runner->record.velocity).length;
        } else {
            // Before a running motion the character moves as he is moved.
            *out = owner != nullptr && owner->motionPlan == this ? Ground(owner->velocity).length : 0.0f;
        }
        return true;
    case 6: {
        float t = 0.0f;
        if (GetContact(nullptr, &t) == 0) return false;
        *out = t;
        return true;
    }
    // The estimate goes through a const_cast because it may write the brake fields, so asking this
    // can change the plan.
    case 7: {
        Vec4 target = IsPresent(kPresentDestination) ? destination : owner != nullptr ? owner->position : destination;
        const MotionLimits* l = LimitsOf(*this);
        const float top = l != nullptr ? l->topSpeed : 8.0f;
        *out = const_cast<CServerSidePlan*>(this)->EstimateTime(EstimateMode(), target, top, top, true);
        return true;
    }
    case 8: {
        const MotionBase* m = runner != nullptr ? runner->Current() : nullptr;
        if (m == nullptr) return false;
        *out = PlanQueries::WholeFrames(DurationOf(*m));
        return true;
    }
    // Unlike type 8 this is not rounded to frames, and it can go negative once the motion has run
    // past its duration.
    case 9: {
        const MotionBase* m = runner != nullptr ? runner->Current() : nullptr;
        if (m == nullptr) return false;
        *out = DurationOf(*m) - runner->timeSpent;
        return true;
    }
    case 10: {
        // What is queued still to play; -1 when a motion plays until
        // replaced.
        if (runner == nullptr || runner->Current() == nullptr) return false;
        // Durations of the current and queued motions are summed, then the time spent is taken
        // off: 1.0 and 0.5 s with 0.3 s spent leave 1.2 s.
        float sum = 0.0f;
        for (const MotionBase* m = runner->Current(); m != nullptr; m = m->chained) {
            const float d = DurationOf(*m);
            if (m->endTime == -1.0f && d <= 0.0f) {
                *out = -1.0f;
                return true;
            }
            if (d > 0.0f) sum += d;
        }
        *out = sum - runner->timeSpent;
        return true;
    }
    case 13: {
        const MotionParamEntry* p = Param(e, 13);
        if (p == nullptr) return false;
        *out = F32(p->value) * GetSpeedScale();
        return true;
    }
    case 14: {
        const MotionParamEntry* p = Param(e, 15);
        *out = p != nullptr ? F32(p->value) : 9e20f;
        return true;
    }
    case 17:
        if (stepCount <= 0) return false;
        *out = steps[0].values[0];
        return true;
    default:
        return false;
    }
}

bool CServerSidePlan::GetVector(int type, Vec4* out) const
{
    const KinematicRecord r = RecordOf(*this);
    switch (type) {
    case 0: *out = r.velocity.ToGround(); out->w = 0.0f; return true;
    case 1: *out = r.position.ToGround(); return true;
    case 2: *out = r.direction.ToGround(); out->w = 0.0f; return true;
    // Parameter 5 names the target first: 0 a character, 1 a point. If 0 is given without a
    // character, the search goes on to the destination and then to the owner's own position.
    case 15:
        if (IsPresent(5) && GetParam(5) == 0 && moveCharacter != nullptr) {
            *out = moveCharacter->position;
        } else if (IsPresent(5) && GetParam(5) == 1) {
            *out = movePoint;
        } else if (IsPresent(kPresentDestination)) {
            *out = destination;
        } else if (owner != nullptr) {
            *out = owner->position;
        } else {
            return false;
        }
        return true;
    default:
        return false;
    }
}

bool CServerSidePlan::GetFlag(int type, int* out) const
{
    bool mirrored = false;
    switch (type) {
    case 11:
        *out = runner != nullptr && runner->Current() != nullptr ? 1 : 0;
        return true;
    case 12:
        *out = runner != nullptr && runner->contactValue > 1.5f ? 1 : 0;
        return true;
    case 16:
        // The entry itself is not needed; the call sets the flag in all cases, to false when there
        // is no clip.
        CurrentEntry(*this, &mirrored);
        *out = mirrored ? 1 : 0;
        return true;
    default:
        return false;
    }
}

// Fills out with rows for a numbered question and returns the row count, 0 for none. The layout
// differs by type, so the caller must provide room for the type it asks. For type 1 the first
// column sits in out[0..1] and the second in out[2..3].
int CServerSidePlan::GetInfo(int type, int value, float* out, const float* record)
{
    bool mirrored = false;
    const MotionEntry* e = CurrentEntry(*this, &mirrored);
    const float scale = GetSpeedScale();
    const int kind = GetParam(0);
    switch (type) {
    case 0:
        // The per-kind table of this query is not known: no rows.
        return 0;
    case 1: {
        float lo = 0.0f, hi = 0.0f;
        // These kinds get the two ends of parameter 31, or 4 and 7 without it, scaled, and a fixed
        // second column.
        if (kind == 4 || kind == 18 || kind == 19) {
            if (!RangeOf(e, 31, &lo, &hi)) {
                lo = 4.0f;
                hi = 7.0f;
            }
            out[0] = lo * scale;
            out[1] = hi * scale;
            out[2] = 1.2f;
            out[3] = 1.8f;
            return 2;
        }
        if (kind == 7) {
            if (!RangeOf(e, 31, &lo, &hi)) lo = hi = 5.0f;
            out[0] = lo * scale;
            out[1] = hi * scale;
            float f0 = 1.2f, f1 = 1.8f;
            // The result is ignored on purpose: without parameter 65 the 1.2 and 1.8 stay in
            // place.
            if (IsPresent(1) && GetParam(1) == 4) RangeOf(e, 65, &f0, &f1);
            out[2] = f0;
            out[3] = f1;
            return 2;
        }
        // From here on the input record is needed: elements 0 to 2 are a direction, 3 and 4 the
        // low and high ends to blend between.
        if (record == nullptr) return 0;
        const MotionLimits* l = LimitsOf(*this);
        const PolarVec2 join = Known(joinVelocity) ? QueryCompleted(joinVelocity) : QueryCompleted(RecordOf(*this).velocity);
        const float top = l != nullptr && l->topSpeed > 0.0f ? l->topSpeed : 8.0f;
        const float r = std::clamp(join.length / top * (IsPresent(kPresentSpeedFactor) ? speedFactor : 1.0f), 0.0f, 1.0f);
        PolarVec2 dir = QueryCompleted(PolarVec2::FromGround(Vec4{record[0], record[1], record[2], 0.0f}));
        const float heading = QueryCompleted(RecordOf(*this).direction).Angle();
        // Measures how well the heading matches the direction: 1 ahead, 0 behind, 0.5 without a
        // direction. From 0.92 on, about 33 degrees off or less, it counts as a full match.
        float a = dir.length > 0.0f ? (1.0f + std::cos(heading - dir.Angle())) / 2.0f : 0.5f;
        if (a >= 0.92f) a = 1.0f;
        const float low = record[3], high = record[4];
        // Speed and alignment weigh equally: low 10, high 20, r = 0.5 and a = 1 give 17.5 before
        // scaling.
        out[0] = (low + (high - low) * (r + a) / 2.0f) * scale;
        // Poor alignment costs up to 0.2 s more: a join time of 0.2 s with a = 0 gives 1.0 s.
        out[2] = std::max(joinTime, 0.0f) + 0.6f + 0.2f * (1.0f - a);
        return 1;
    }
    case 2:
        // Without a direction the offset is none (callers still read 0.15).
        out[0] = out[1] = out[2] = 0.0f;
        if (IsPresent(kPresentDirection)) {
            out[0] = direction.x * 0.7f;
            out[2] = direction.z * 0.7f;
        }
        out[3] = 0.15f;
        return 1;
    case 3:
    case 4: {
        float lo = 0.0f, hi = 0.0f;
        const MotionParamEntry* p = Param(e, type == 3 ? 18 : 19);
        if (p == nullptr) return 0;
        lo = F32(p->minimum);
        hi = F32(p->maximum);
        const float mid = F32(p->value);
        const float h = QueryCompleted(RecordOf(*this).direction).Angle();
        // Mirroring negates the angles and swaps the ends, so out[0] stays the most positive turn.
        // For low -0.2, middle 0.1, high 0.5 and heading 1 the row is 1.5, 1.1, 0.8, or 1.2, 0.9,
        // 0.5 when mirrored. Wrapping can still break the numeric order near a full turn.
        if (!mirrored) {
            out[0] = Wrap2Pi(h + hi);
            out[1] = Wrap2Pi(h + mid);
            out[2] = Wrap2Pi(h + lo);
        } else {
            out[0] = Wrap2Pi(h - lo);
            out[1] = Wrap2Pi(h - mid);
            out[2] = Wrap2Pi(h - hi);
        }
        // Stays -1 for type 3, and for type 4 when the clip has no parameter 31.
        out[5] = out[6] = -1.0f;
        if (type == 3) {
            if (!RangeOf(e, 20, &out[3], &out[4])) out[3] = out[4] = 0.0f;
        } else {
            const int footMode = IsPresent(1) ? GetParam(1) : 0;
            float a = 0.0f, b = 0.0f;
            // Parameter 35 is mapped by (v + 1) / 10, so 2 to 9 becomes 0.3 to 1.0. Other values
            // of parameter 1, or a missing range, give the full span 0 to 1.
            if (RangeOf(e, 35, &a, &b) && (footMode == 0 || footMode == 2)) {
                out[3] = (a + 1.0f) / 10.0f;
                out[4] = (b + 1.0f) / 10.0f;
            } else {
                out[3] = 0.0f;
                out[4] = 1.0f;
            }
            RangeOf(e, 31, &out[5], &out[6]);
        }
        return 1;
    }
    case 6: {
        const MotionParamEntry* p = Param(e, 64);
        if (p == nullptr) return 0;
        const int v = static_cast<std::int16_t>(p->value & 0xffffu);
        // Only 0 to 2 are accepted, and the order is reversed: 0 gives 3 and 2 gives 1.
        if (v < 0 || v > 2) return 0;
        out[0] = static_cast<float>(3 - v);
        return 1;
    }
    case 7: {
        // The first of the three that exists wins; failing all, parameter 13 fills all three
        // places, or 0 does.
        for (int t : {28, 29, 30}) {
            if (const MotionParamEntry* p = Param(e, t)) {
                out[0] = F32(p->minimum);
                out[1] = F32(p->maximum);
                out[2] = F32(p->value);
                return 1;
            }
        }
        const MotionParamEntry* p13 = Param(e, 13);
        out[0] = out[1] = out[2] = p13 != nullptr ? F32(p13->value) : 0.0f;
        return 1;
    }
    case 8:
        if (database == nullptr) return 0;
        PlanQueries::ActionMeans(*database, value, out);
        return 1;
    case 9: {
        if (database == nullptr) return 0;
        database->currentAction = value;
        int n = 0;
        for (int c = 0; c < database->GetClipCount(value); ++c) {
            const MotionParamEntry* p = Param(database->FindEntry(value, c), 15);
            // Clips without a contact time are skipped, so row n need not be clip n. Only the
            // second of each row's four floats is written.
            if (p != nullptr) out[4 * n++ + 1] = F32(p->value);
        }
        return n;
    }
    case 10: {
        const MotionParamEntry* p = Param(e, 34);
        if (p == nullptr) return 0;
        std::uint32_t v = p->value;
        // The stored value is valid for the unmirrored clip, so a mirrored one goes through the
        // parameter map first.
        if (mirrored) MotionParamType::Map5(&v, p->value, 1.0f);
        out[0] = static_cast<float>(static_cast<std::int16_t>(v & 0xffffu));
        out[1] = 0.0f;
        return 1;
    }
    case 11: {
        if (e == nullptr || !e->IsTrajectory()) return 0;
        float lo = 0.0f, hi = 0.0f;
        // Settles the contact height and writes it back to the destination, so this query alters
        // the plan. A height range limits the requested height; without one the clip's own contact
        // height replaces it.
        float h = destination.y;
        if (RangeOf(e, 27, &lo, &hi)) {
            h = std::clamp(h, lo * scale, hi * scale);
        } else {
            h = static_cast<const TrajectoryMotionEntry*>(e)->contactPoint.y * scale;
        }
        out[0] = h;
        destination.y = h;
        return 1;
    }
    default:
        return 0;
    }
}

// Parameter 5 takes precedence over a timed contact. Mode 0 starts from the present state, modes 1
// and 2 from the point where the running plan is joined.
int CServerSidePlan::EstimateMode() const
{
    if (IsPresent(5)) return 1;
    if (IsPresent(kPresentContactTime) && IsPresent(50) && contactTime > 0.0f && GetParam(50) == 1) return 2;
    return 0;
}

// Estimates the seconds needed to reach a target. With topSpeed set, speedAsked is ignored, but
// speedLimit still caps the speed. A result of -1 means no estimate: an unknown mode, or mode 2
// without a positive limit.
float CServerSidePlan::EstimateTime(int mode, const Vec4& target, float speedAsked, float speedLimit, bool topSpeed)
{
    const MotionLimits* l = LimitsOf(*this);
    const float scale = GetSpeedScale();
    const float accel = l != nullptr ? l->positiveLimit : 8.0f;
    // The limit is kept as a negative acceleration, and the sign is turned to get a positive rate.
    const float decel = l != nullptr ? -l->negativeLimit : 8.0f;
    const PolarVec2 goal = Ground(target);
    if (mode == 0) {
        const KinematicRecord r = RecordOf(*this);
        float top = l != nullptr ? l->topSpeed : 8.0f;
        if (database != nullptr) {
            // The best speed of the move action that would be chosen replaces the general limit
            // when the database has one.
            const int action = ChooseMoveAction(*this, PaceOf(*this));
            const float hi = database->GetHighest(action);
            if (hi > 0.0f) top = hi * scale;
        }
        const float now = QueryCompleted(r.velocity).length;
        const float running = std::max(top, now);
        float want = topSpeed ? top : std::min(speedAsked, top);
        want = std::min(want, speedLimit);
        PolarVec2 to = PolarVec2::Cartesian(goal.x - r.position.x, goal.y - r.position.y);
        to.Complete();
        const float heading = QueryCompleted(r.direction).Angle();
        const float e = to.length > 0.0f ? std::fabs(wrappi(to.Angle() - heading)) : 0.0f;
        float time = 0.0f;
        PolarVec2 v;
        v.SetPolar(now, to.Angle());
        // Only the excess over the allowance costs time. A 90 degree turn leaves about 1.257 rad,
        // which at 6 rad/s is 0.209 s and rounds to 0.20 s.
        if (e > kTurnAllowance) {
            time += PlanQueries::WholeFrames((e - kTurnAllowance) / kTurnRate);
            v.SetPolar(std::min(now, running), to.Angle());
        }
        return time + TimeToCover(QueryCompleted(v), to, want, 0.0f, decel, accel);
    }
    const CServerSidePlan* current = CurrentOf(*this);
    // The plan now in charge sets the joining point; if this plan is itself the current one, its
    // own fields serve.
    const CServerSidePlan& from = current != nullptr ? *current : *this;
    PolarVec2 p = Known(from.joinPosition) ? QueryCompleted(from.joinPosition) : QueryCompleted(RecordOf(from).position);
    const PolarVec2 jv = Known(from.joinVelocity) ? QueryCompleted(from.joinVelocity) : QueryCompleted(RecordOf(from).velocity);
    // A negative join time means no wait, not a credit against the estimate.
    float time = std::max(from.joinTime, 0.0f);
    if (mode == 2) {
        PolarVec2 d = PolarVec2::Cartesian(goal.x - p.x, goal.y - p.y);
        d.Complete();
        // Mode 2 ignores acceleration: 10 units at a limit of 5 with a join time of 0.3 s take 2.3
        // s.
        return speedLimit > 0.0f ? time + d.length / speedLimit : -1.0f;
    }
    if (mode != 1) return -1.0f;
    float cs = l != nullptr ? l->topSpeed : 8.0f;
    if (database != nullptr) {
        const float hi = database->GetHighest(ChooseMoveAction(*this, PaceOf(*this)));
        if (hi > 0.0f) cs = hi * (limitsInUse != nullptr ? limitsInUse->heightScale : scale);
    }
    const float r = std::max(cs, jv.length);
    float want = topSpeed ? cs : std::min(speedAsked, cs);
    want = std::min(want, speedLimit);
    PolarVec2 d = QueryCompleted(PolarVec2::Cartesian(goal.x - p.x, goal.y - p.y));
    const float e = jv.length > 0.0f && d.length > 0.0f ? wrappi(d.Angle() - jv.Angle()) : 0.0f;
    // Clears the result of an earlier estimate; -1 marks that no braking comes first. Modes 0 and
    // 2 leave the field alone.
    brakeTime = -1.0f;
    // Braking comes first only when the joining speed is above the top speed and the turn exceeds
    // 18 degrees. The negative limit is checked because it is divided by below.
    if (cs < r && std::fabs(e) > 0.31415927f && l != nullptr && l->negativeLimit < 0.0f) {
        const float a = l->negativeLimit;
        // Braking time in whole frames: from 8 to 5 at -10 is 0.3 s, hence 15 frames.
        const float n = std::round((cs - r) / a * 50.0f);
        brakeTime = n / 50.0f;
        time += brakeTime;
        const float dist = -a * (n + 1.0f) * n / 2.0f / 2500.0f + n * r / 50.0f;
        p = QueryCompleted(PolarVec2::Cartesian(p.x + std::cos(jv.Angle()) * dist, p.y + std::sin(jv.Angle()) * dist));
        // The start point has moved, so the remaining way must be measured again before its angle
        // and length are used.
        d = QueryCompleted(PolarVec2::Cartesian(goal.x - p.x, goal.y - p.y));
        brakeEndSpeed = cs;
    }
    PolarVec2 v;
    v.SetPolar(cs, d.Angle());
    return time + TimeToCover(QueryCompleted(v), d, want, 0.0f, decel, l != nullptr ? l->positiveLimitCopy : accel);
}

// Time to reach the plan's goal at top speed; the 1e9 limit means no cap. The destination wins as
// target point, but parameter 5 still selects the mode when both are present. Mode 1 also
// refreshes the brake fields, so this is not const.
float CServerSidePlan::EstimateTimeToAct()
{
    const Vec4 target = IsPresent(kPresentDestination) ? destination
                        : IsPresent(5)                 ? PlanTargetPoint(*this)
                        : owner != nullptr             ? owner->position
                                                       : destination;
    const MotionLimits* l = LimitsOf(*this);
    const float top = l != nullptr ? l->topSpeed : 8.0f;
    return EstimateTime(EstimateMode(), target, top, 1e9f, true);
}

}  // namespace MotionUnit
