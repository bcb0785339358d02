/*
 * Runs a character's motions: clips whose root travel moves him, runs computed from speed
 * profiles, and sequences of steps steered to a target or along a vector. A motion bound to a
 * runner takes its time and kinematic record from there, and without one its time reads 0. For a
 * sequence, Init picks the speed rule, BindToPlan starts the first step, Steer then moves the
 * record frame by frame and raises event bits, and ReQuery turns those bits into a new choice of
 * clip. Selections, queries and limits are reference counted, and a chained motion is owned by the
 * one before it.
 */
#include "anim/MotionInstance.h"

#include "anim/ClipPlayer.h"
#include "anim/IAL0_Card.h"
#include "anim/MotionEntry.h"
#include "anim/MotionParamType.h"
#include "anim/MotionQuery.h"
#include "anim/MotionRunner.h"
#include "anim/SelectAnim.h"
#include "anim/SelectionSlot.h"
#include "anim/SpeedProfile.h"

#include "anim/ChunkRecord.h"
#include "tools/common/DataFormats.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <typeinfo>

namespace {

namespace AP = DataFormat::AnimPack;

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi * 0.5f;
// Slow enough to turn on the spot towards a target behind him (m/s).
constexpr float kTurnOnTheSpotSpeed = 0.5f;
constexpr float kMetresPerUnit = 0.01f;  // clip space is centimetres
// Must agree with MotionBase::kFrame: FramesOf counts frames with this rate while the sampling
// loop and the steering advance by kFrame.
constexpr int kFramesPerSecond = 50;

// Creates the pool only when none exists, so a repeated call leaves the objects of the first one
// alone.
template <class T>
void MakePool()
{
    if (T::g_Pool == nullptr) {
        FixedPool<T>::Init(T::kPoolCount);
    }
}

// Whole frames of a time, saturated to [0, the sampling cap].
int FramesOf(float seconds)
{
    const float n = seconds * static_cast<float>(kFramesPerSecond);
    // Written as a negated test so that a NaN time also gives 0 frames, like a negative one.
    if (!(n > 0.0f)) {
        return 0;
    }
    // The cap is compared as a float before the cast, because converting a float too large for an
    // int is undefined. Below the cap the fraction is dropped: 0.11 s is 5.5 and gives 5 frames.
    return n >= static_cast<float>(MotionBase::kMaxSampleFrames) ? MotionBase::kMaxSampleFrames
                                                                  : static_cast<int>(n);
}

// Whether the selection's clip goes on by itself (a looping clip or a
// table); 0 for a clip that plays once, or no clip.
int ClipContinues(const MotionUnit::CSelectAnim* s)
{
    if (s == nullptr || s->entry == nullptr || s->entry->clip == nullptr) {
        return 0;
    }
    const MotionClipBase* c = s->entry->clip;
    // A dynamic move is not kSingle, so it counts as going on here although its class derives from
    // the single clip.
    if (c->Kind() != MotionClipBase::kSingle) {
        return 1;
    }
    return static_cast<const MotionClip*>(c)->playsOnce ? 0 : 1;
}

// Narrower than AsSingleClip: a dynamic move gives null here, so the callers treat it like a table
// and not as a clip with an exit time.
const MotionClip* SingleClipOf(const MotionUnit::CSelectAnim* s)
{
    if (s == nullptr || s->entry == nullptr || s->entry->clip == nullptr ||
        s->entry->clip->Kind() != MotionClipBase::kSingle) {
        return nullptr;
    }
    return static_cast<const MotionClip*>(s->entry->clip);
}

// The clip's exit time x playback speed in whole frames.
float ExitOf(const MotionUnit::CSelectAnim* s)
{
    const MotionClip* c = SingleClipOf(s);
    if (c == nullptr) {
        return 0.0f;
    }
    const float speedFactor = s->player != nullptr ? s->player->speedFactor : 1.0f;
    // A clip without an exit time leaves at its full duration. The result is in seconds but lies
    // on a frame: 0.51 s at factor 1 becomes 0.5101 * 50 = 25.505, rounds to 26 and gives 0.52 s.
    const float e = (c->exitTime > 0.0f ? c->exitTime : c->duration) * speedFactor;
    return std::round((e + 0.0001f) * kFramesPerSecond) / kFramesPerSecond;
}

// The root's ground travel (centimetres of the clip, x and z) of a single
// clip's card between two card times (milliseconds). With a memo place the
// translation at `from` is its own when it was kept for this card, clip and
// time, and the translation at `to` is kept there for the next frame.
void CardTravel(const IAL0_AnimationCard* card, float from, float to, float* dx, float* dz,
                RootTravelMemo::Place* memo)
{
    Vec4 a, b;
    // The time is compared bit for bit, so a memo is used only when this frame starts exactly
    // where the last one ended. A miss merely costs a second sampling and gives the same travel.
    if (memo != nullptr && memo->card == card && memo->animation == card->animation &&
        memo->mirrored == card->mirrored && memo->timeBits == std::bit_cast<std::uint32_t>(from)) {
        a = memo->translation;
    } else {
        card->RootTranslationAt(from, a);
    }
    card->RootTranslationAt(to, b);
    if (memo != nullptr) {
        *memo = RootTravelMemo::Place{card, card->animation, card->mirrored, std::bit_cast<std::uint32_t>(to), b};
    }
    *dx = b.x - a.x;
    *dz = b.z - a.z;
}

// The root travel of a selection's player over the frame ending `ahead`
// seconds after its card's time; `memo` (optional) is two places, one for
// each card the player may read.
void PlayerTravel(ClipPlayerBase* p, float ahead, float* dx, float* dz, RootTravelMemo::Place* memo)
{
    *dx = 0.0f;
    *dz = 0.0f;
    if (p == nullptr) {
        return;
    }
    const auto travel = [&](SingleClipPlayer* s, float w, int place) {
        if (s == nullptr || s->card == nullptr) return;
        // Card times are milliseconds of the clip, so both the look-ahead and the one-frame window
        // are stretched by the player's speed factor before the two translations are subtracted.
        const float now = s->card->GetTime() + ahead * 1000.0f * s->speedFactor;
        float x = 0.0f, z = 0.0f;
        CardTravel(s->card, now - MotionBase::kFrame * 1000.0f * s->speedFactor, now, &x, &z,
                   memo != nullptr ? memo + place : nullptr);
        *dx += w * x;
        *dz += w * z;
    };
    // The two common players are told by their exact type, cheaper than the
    // casts, which still answer for any other.
    const std::type_info& type = typeid(*p);
    SingleClipPlayer* single = nullptr;
    SpeedTablePlayer* table = nullptr;
    if (type == typeid(SingleClipPlayer)) {
        single = static_cast<SingleClipPlayer*>(p);
    } else if (type == typeid(SpeedTablePlayer)) {
        table = static_cast<SpeedTablePlayer*>(p);
    } else if ((single = dynamic_cast<SingleClipPlayer*>(p)) == nullptr) {
        table = dynamic_cast<SpeedTablePlayer*>(p);
    }
    if (single != nullptr) {
        travel(single, 1.0f, 0);
    } else if (table != nullptr) {
        // The two children share the travel by the blend weight: at weight 0.25 the first gives
        // three quarters and the second one quarter. A child without a card adds nothing, and its
        // share is not handed to the other.
        travel(table->children[0], 1.0f - table->weight, 0);
        travel(table->children[1], table->weight, 1);
    }
}

// Adds the selection's root travel of the frame ending `ahead` seconds from
// now to the record's position: clip space (x, z) is the ground pair (z, x)
// in centimetres; it is turned into metres here and then by the heading.
// During a transition the newer clip counts by the transition's factor and
// the older by the rest. An impact's travel is scaled by its root factor
// up to its scale end (planTime is the motion's time now). The running
// motion's memo (optional) saves sampling a clip where its card's last
// frame ended.
void AddRootTravel(const MotionUnit::CSelectAnim* s, KinematicRecord& record, float ahead, float planTime,
                   RootTravelMemo* memo)
{
    if (s == nullptr) {
        return;
    }
    float dx = 0.0f, dz = 0.0f;
    // The first two memo places belong to this selection's player and the next two to the older
    // one, so two blending clips do not overwrite each other's translations.
    PlayerTravel(s->player, ahead, &dx, &dz, memo != nullptr ? memo->places : nullptr);
    const MotionUnit::CSelectAnim* older = s->timer.listener;
    if (s->timer.Running() && older != nullptr) {
        const float w = s->timer.progress;
        float ox = 0.0f, oz = 0.0f;
        PlayerTravel(older->player, ahead, &ox, &oz, memo != nullptr ? memo->places + 2 : nullptr);
        dx = w * dx + (1.0f - w) * ox;
        dz = w * dz + (1.0f - w) * oz;
    }
    // The factor applies to the blended travel, so during a transition the older clip's part is
    // scaled with it. The small margin keeps a frame that ends exactly at scaleEnd inside the
    // scaled stretch despite rounding.
    if (s->IsImpact()) {
        const auto* impact = static_cast<const MotionUnit::CSelectAnimImpact*>(s);
        if (planTime + ahead <= impact->scaleEnd + 0.0001f) {
            dx *= impact->rootFactor;
            dz *= impact->rootFactor;
        }
    }
    const float a = dz * kMetresPerUnit;
    const float b = dx * kMetresPerUnit;
    float c = 1.0f, sn = 0.0f;
    // Cosine and sine are kept with the direction they were made from and are reused while that
    // direction stays the same, which spares the trigonometry on straight travel.
    if (memo != nullptr && memo->heading.known && record.direction.SameAs(memo->heading.from)) {
        c = memo->heading.cosine;
        sn = memo->heading.sine;
    } else {
        PolarVec2 d = record.direction;
        d.Complete();
        // A direction of zero length counts as angle 0, so the travel is added unturned.
        c = d.length > 0.0f ? std::cos(d.Angle()) : 1.0f;
        sn = d.length > 0.0f ? std::sin(d.Angle()) : 0.0f;
        if (memo != nullptr) {
            memo->heading = RootTravelMemo::Heading{record.direction, c, sn, true};
        }
    }
    // Completed first because the record may hold only polar values, while the sum below needs x
    // and y. For a heading of 90 degrees, 10 cm of clip z give a = 0.1, which lands wholly on y.
    record.position.Complete();
    record.position = PolarVec2::Cartesian(record.position.x + a * c - b * sn, record.position.y + a * sn + b * c);
    record.position.Complete();
}

// The plan's kinematic record carried `time` ahead by the motion's clip,
// whole frames at a time (at most the sampling cap); a accumulates the
// distance at the record's speed, b its running sum. Answers the frames.
int SampleRootMotion(const MotionBase& m, PolarVec2* position, PolarVec2* direction, float* a, float* b, float time)
{
    // Works on a copy, so looking ahead does not move the character. Without a plan the sampling
    // starts from an empty record.
    KinematicRecord r = m.plan != nullptr ? m.plan->record : KinematicRecord{};
    const int n = FramesOf(time);
    const float rate = m.source != nullptr ? std::fabs(m.source->heightScale) : 1.0f;
    for (int i = 1; i <= n; ++i) {
        // No memo is passed: these future card times would displace the places that the running
        // motion needs for its next real frame. The transition factor is the present one for every
        // frame sampled.
        AddRootTravel(m.selection, r, static_cast<float>(i) * MotionBase::kFrame, m.PlanTime(), nullptr);
        r.velocity.Complete();
        if (a != nullptr) {
            *a += rate * r.velocity.length / kFramesPerSecond;
            // Both sums add to what the caller passes in, so they should start at zero. At 5 m/s
            // and rate 1, five frames give a = 0.5 and b = 0.1 + 0.2 + 0.3 + 0.4 + 0.5 = 1.5.
            // Without a, b is left alone.
            if (b != nullptr) {
                *b += rate * *a;
            }
        }
    }
    if (position != nullptr) {
        *position = r.position;
    }
    if (direction != nullptr) {
        *direction = r.direction;
    }
    return n;
}

}  // namespace

void MotionInstanceCreatePools()
{
    MakePool<MotionObject>();
    MakePool<MotionSequence>();
}

// ------------------------------------------------------------ the base

MotionBase::~MotionBase()
{
    // A null link matches no motion, so the call runs down the whole chain and drops the selection
    // and limits of each one before the chain is deleted.
    Detach(nullptr);
    SetQuery(nullptr);
    MotionBase* next = chained;
    chained = nullptr;
    if (next != nullptr) {
        // Cleared before the delete so that the next motion holds no pointer to this
        // half-destroyed one. Its own destructor then deletes the rest of the chain.
        next->back = nullptr;
        delete next;
    }
}

// Unlinks the given motion from whichever one holds it and hands it back alive: it is not deleted
// here, so the caller must take care of it. Each motion passed on the way, the holder included,
// also gives up its selection and limits.
void MotionBase::Detach(MotionBase* link)
{
    if (link != nullptr && chained == link) {
        link->back = nullptr;
        chained = nullptr;
    } else if (chained != nullptr) {
        chained->Detach(link);
    }
    SetSelection(nullptr);
    if (source != nullptr) {
        MotionUnit::MotionLimits* s = source;
        // The field is cleared before the release, so nothing reached from Release finds a pointer
        // to limits that may be gone.
        source = nullptr;
        s->Release();
    }
}

int MotionBase::Attach(MotionUnit::MotionLimits* s)
{
    // The new reference is taken before the old one is dropped. Attaching the limits already held
    // would otherwise let their count reach zero in between.
    if (s != nullptr) {
        s->AddRef();
    }
    if (source != nullptr) {
        source->Release();
    }
    source = s;
    return 1;
}

int MotionBase::HasReachedTime(float offset)
{
    if (finished != 0) {
        return 1;
    }
    // With endRule 0 the sign of endTime decides, a negative one meaning no end; with another rule
    // only the timed flag does. Once set, finished stays set, even if endTime is moved later.
    const bool test = endRule != 0 ? (flags & kTimedEnd) != 0 : endTime >= 0.0f;
    if (test && PlanTime() > endTime + offset - 0.0001f) {
        finished = 1;
    }
    return finished;
}

int MotionBase::BindToPlan(MotionRunner* runner)
{
    plan = runner;
    if (runner != nullptr) {
        runner->motionState = 3;
        // A state set earlier is kept; only a motion without one shares the runner's. Unbinding
        // with null clears the plan but leaves this pointer as it is.
        if (state == nullptr) {
            state = &runner->shared;
        }
    }
    return 3;
}

int MotionBase::Sample(PolarVec2*, PolarVec2*, float*, float*, float) { return 0; }

int MotionBase::SampleRelative(PolarVec2* position, PolarVec2* direction, float* a, float* b)
{
    // Samples what is left until the end time. Past the end, or with endTime at -1, the rest is
    // negative and the clip motions step no frame.
    return Sample(position, direction, a, b, endTime - PlanTime());
}

int MotionBase::IsFinished() { return HasReachedTime(0.0f); }

void MotionBase::Finish()
{
    endTime = PlanTime();
    finished = 1;
}

void MotionBase::SetSelection(MotionUnit::CSelectAnim* s)
{
    if (s == selection) {
        return;
    }
    if (s != nullptr) {
        // Taken before the old selection is released, so an object that is reachable only through
        // the old one survives the exchange.
        s->AddRef();
    }
    MotionUnit::CSelectAnim* old = selection;
    selection = s;
    MotionUnit::CSelectAnim::Release(old);
}

void MotionBase::SetSelectionStarted(MotionUnit::CSelectAnim* s)
{
    if (s != nullptr) {
        s->start[0] = 1.0f;
        s->start[1] = 1.0f;
    }
    SetSelection(s);
}

void MotionBase::SetQuery(MotionUnit::CParamIdList* q)
{
    if (q == query) {
        return;
    }
    if (q != nullptr) {
        q->AddRef();
    }
    MotionUnit::CParamIdList* old = query;
    query = q;
    MotionUnit::CParamIdList::Release(old);
}

float MotionBase::PlanTime() const { return plan != nullptr ? plan->timeSpent : 0.0f; }

float MotionBase::OwnerSpeed() const
{
    // The record of the plan comes first, then that of the shared state, then the motion's own
    // speed. Only Cartesian values are read, so a purely polar velocity also falls back to the
    // stored speed.
    const KinematicRecord* r = plan != nullptr ? &plan->record : (state != nullptr ? state->kinematic : nullptr);
    if (r == nullptr || !r->velocity.HasCartesian()) {
        return speed;
    }
    const float v = std::sqrt(r->velocity.x * r->velocity.x + r->velocity.y * r->velocity.y);
    // Refuses NaN, infinite and absurdly large results; a NaN fails the comparison and gives the
    // stored speed.
    return v < 1e19f ? v : speed;
}

// Makes the query's choice the playing clip, choosing first when the query has none. With a runner
// that has slots the first slot starts it and this motion only shares that slot's selection;
// otherwise the motion creates and starts the player itself. The answer tells whether something
// plays afterwards, not whether the clip is new.
bool MotionBase::Play(MotionUnit::CParamIdList* q)
{
    if (q == nullptr || (q->choice == nullptr && !q->Select())) {
        return false;
    }
    if (plan != nullptr && plan->slotCount > 0) {
        // The runner's playing slot plays it (the old clip blends out there).
        MotionUnit::SelectionSlot& slot = *plan->slots[0];
        // The slot must start before its selection is read, since Start is what may replace it.
        slot.Start(*q, *this);
        SetSelection(slot.selection);
        return selection != nullptr;
    }
    if (!q->CreateMotion(*this, selection)) {
        q->DropCreatedMotion();
        // The playing selection goes on (a restart of the same clip).
        return selection != nullptr;
    }
    MotionUnit::CSelectAnim* s = q->TakeMotion(selection);
    if (s != nullptr && s->player != nullptr) {
        s->player->Start(*this, 1.0f);
    }
    SetSelection(s);
    return s != nullptr;
}

// Finds the next contact with the ball, from the playing clip's events. The first window runs from
// 0 to the first contact and the second from there to the second; later contacts are not looked
// at. With contacts at 0.4 s and 1.2 s, a time of 0.5 s answers 1.2 s, and 1.3 s answers 0.
int MotionBase::ContactRange(float* value, float* time) const
{
    const MotionClip* c = SingleClipOf(selection);
    if (c == nullptr || !c->playsOnce || c->animation == nullptr || !(c->animation->rate > 0.0f)) {
        return 0;
    }
    const ChunkRecord* events = c->animation->FindEvents(AP::kFootPlantEventId);
    if (events == nullptr || events->IsGroup() || events->ElementSize() < AP::kEventElementSize) {
        return 0;
    }
    const float speedFactor = selection->player != nullptr ? selection->player->speedFactor : 1.0f;
    const float now = PlanTime();
    float from = 0.0f;
    int windows = 0;
    for (std::uint32_t i = 0; i < events->Count() && windows < 2; ++i) {
        const std::uint8_t* e = events->Element(i);
        const std::uint32_t kind = ChunkRecord::ReadWord(e + AP::kEventKindOffset);
        if (kind < AP::kKickEventKind || kind > AP::kReleaseEventKind) {
            // An event of another kind neither uses up a window nor moves its start.
            continue;  // not a contact with the ball
        }
        ++windows;
        const float at =
            static_cast<float>(ChunkRecord::ReadWord(e + AP::kEventFrameOffset)) / c->animation->rate * speedFactor;
        if (now >= from && now <= at) {
            if (value != nullptr) *value = std::bit_cast<float>(ChunkRecord::ReadWord(e + AP::kEventValueOffset));
            if (time != nullptr) *time = at;
            return 1;
        }
        from = at;
    }
    return 0;
}

MotionBase* MotionBase::Last()
{
    MotionBase* m = this;
    while (m->chained != nullptr) {
        m = m->chained;
    }
    return m;
}

// ------------------------------------------------------------ single clips

MotionObject* MotionObject::Create() { return NewFromPool<MotionObject>(); }

void MotionObject::ApplyRootMotion(const MotionUnit::CSelectAnim* s, KinematicRecord& record, float t) const
{
    AddRootTravel(s, record, t, PlanTime(), plan != nullptr ? &plan->rootTravel : nullptr);
}

int MotionObject::Sample(PolarVec2* position, PolarVec2* direction, float* a, float* b, float time)
{
    return SampleRootMotion(*this, position, direction, a, b, time);
}

// With endRule 0 only the end time counts and a negative one means the motion runs on. Otherwise a
// looping clip or a table does not end by itself, and a clip that plays once ends at its exit
// frame.
int MotionObject::IsFinished()
{
    if (finished != 0) {
        return 1;
    }
    const float t = PlanTime();
    if (endRule == 0) {
        if (endTime >= 0.0f && t > endTime - 0.0001f) {
            finished = 1;
        }
        return finished;
    }
    if (ClipContinues(selection) != 0) {
        return 0;
    }
    if (SingleClipOf(selection) == nullptr) {
        // No clip: a timed motion ends at its end time.
        return HasReachedTime(0.0f);
    }
    if (t > ExitOf(selection) - 0.0001f) {
        finished = 1;
    }
    return finished;
}

void MotionObject::Finish()
{
    endTime = PlanTime();
    finished = 1;
}

// ------------------------------------------------------------ dynamic runs

MotionDynamic::~MotionDynamic()
{
    // The profiles are owned by this motion; deleting them is harmless when none were made, as
    // they are then null.
    delete linear[0];
    delete linear[1];
    delete trapezoid;
}

int MotionDynamic::Attach(MotionUnit::MotionLimits* s)
{
    // The three profiles are made together on the first call, so testing one of them is enough.
    // They outlive a change of limits.
    if (trapezoid == nullptr) {
        linear[0] = new LinearSpeedProfile;
        linear[1] = new LinearSpeedProfile;
        trapezoid = new TrapezoidSpeedProfile;
    }
    return MotionBase::Attach(s);
}

SpeedProfile* MotionDynamic::ProfileOf(int kind) const
{
    switch (kind) {
    case kLinearAlong:
    case kLinearFrom:
        return linear[0];
    case kSecondAlong:
    case kSecondFrom:
        return linear[1];
    case kTrapezoid:
        return trapezoid;
    default:
        return nullptr;
    }
}

int MotionDynamic::SampleRun(PolarVec2* position, PolarVec2* velocity, float* distance, float* speed, bool mirrored,
                             float time) const
{
    if (segmentCount <= 0) {
        return 0;
    }
    // The segment playing at `time`; past the run the last one goes on.
    int i = 0;
    float t = time;
    // The comparison is strict, so a time exactly on a border still belongs to the earlier
    // segment. With segments of 1 s and 2 s, 1.5 s is 0.5 s into the second and 4 s is 3 s into
    // it, past its own length.
    while (i + 1 < segmentCount && t > segments[i].duration) {
        t -= segments[i].duration;
        ++i;
    }
    const RunSegment& g = segments[i];
    const SpeedProfile* p = ProfileOf(g.kind);
    if (p == nullptr) {
        return 0;
    }
    // An "along" segment is evaluated from the origin, so its position is an offset; the others
    // start at startPoint and give a place on the pitch.
    const bool along = g.kind == kLinearAlong || g.kind == kSecondAlong;
    PolarVec2 at, v;
    p->EvaluateAt(direction, along ? PolarVec2::Cartesian(0.0f, 0.0f) : startPoint, t, &at, &v);
    float d = p->Distance(t) + g.startDistance;
    float u = p->Speed(t);
    if (mirrored) {
        at = PolarVec2::Cartesian(at.x * scale, at.y * scale);
        v = PolarVec2::Cartesian(v.x * scale, v.y * scale);
        d *= scale;
        u *= scale;
    }
    if (position != nullptr) *position = at;
    if (velocity != nullptr) *velocity = v;
    if (distance != nullptr) *distance = d;
    if (speed != nullptr) *speed = u;
    return 1;
}

// Unlike the clip motions this one overwrites a and b, with distance and speed, instead of adding
// to them, and the direction output receives the run's velocity.
int MotionDynamic::Sample(PolarVec2* position, PolarVec2* direction_, float* a, float* b, float time)
{
    return SampleRun(position, direction_, a, b, false, time);
}

int MotionDynamic::IsFinished()
{
    if (finished != 0) {
        return 1;
    }
    if (endRule == 0) {
        return 0;
    }
    if ((flags & kTimedEnd) != 0) {
        finished = PlanTime() >= endTime ? 1 : 0;
    } else if ((flags & kSteerToTarget) != 0 && plan != nullptr) {
        PolarVec2 p = plan->record.position;
        PolarVec2 v = plan->record.velocity;
        PolarVec2 e = endPoint;
        p.Complete();
        v.Complete();
        e.Complete();
        const float dx = std::fabs(e.x - p.x), dy = std::fabs(e.y - p.y);
        // Arrival is judged by the sums of the axis parts, without square roots: at velocity (3,
        // 4) one frame covers 7 / 50 = 0.14, so a rest of 0.05 + 0.08 counts as reached. The first
        // test catches a character standing on the point, whose step is 0.
        const float step = (std::fabs(v.x) + std::fabs(v.y)) * kFrame;
        finished = (dx < 0.0001f && dy < 0.0001f) || dx + dy < step ? 1 : 0;
    }
    return finished;
}

void MotionDynamic::Finish()
{
    if ((flags & kTimedEnd) != 0) {
        endTime = PlanTime();
    } else if (plan != nullptr) {
        // An untimed run is cut short by putting the character where it would have ended: the end
        // point when it steers to a target, else the start point.
        plan->record.position = (flags & kSteerToTarget) != 0 ? endPoint : startPoint;
        plan->record.position.Complete();
    }
    finished = 1;
}

bool MotionDynamic::FitRun(const PolarVec2& start, const PolarVec2& target, float T, float vA, float lowest,
                           float highest, float minimum, float maximum)
{
    if (trapezoid == nullptr) {
        // Called only to create the profiles. Passing the limits already held is fine, because
        // Attach adds a reference before it releases one.
        Attach(source);
    }
    PolarVec2 a = start, b = target;
    a.Complete();
    b.Complete();
    PolarVec2 d = PolarVec2::Cartesian(b.x - a.x, b.y - a.y);
    d.Complete();
    // Refused here because the direction is divided by this length further down. NaN fails these
    // tests too.
    if (!(d.length > 0.0f) || !(T > 0.0f)) {
        return false;
    }
    // Both profiles get the limits up front, so the linear one is ready when the trapezoid cannot
    // be fitted. When both fail, the earlier segments and end points stay, but the profiles have
    // been changed.
    for (SpeedProfile* p : {static_cast<SpeedProfile*>(trapezoid), static_cast<SpeedProfile*>(linear[0])}) {
        p->limitTime = T;
        p->lowestAcceleration = lowest;
        p->highestAcceleration = highest;
        p->minimumSpeed = minimum;
        p->maximumSpeed = maximum;
    }
    int kind = kTrapezoid;
    if (!trapezoid->Fit(T, d.length, vA, 0.0f)) {
        if (!linear[0]->Fit(T, d.length, vA)) {
            return false;
        }
        kind = kLinearFrom;
    }
    segments[0] = RunSegment{kind, T, vA, 0.0f};
    segmentCount = 1;
    runSegments = segments;
    runSegmentCount = 1;
    direction = PolarVec2::Cartesian(d.x / d.length, d.y / d.length);
    direction.Complete();
    startPoint = a;
    endPoint = b;
    return true;
}

int MotionDynamic::SpeedBandCrossings(float* times, float* distances, int* bands, const float* speeds, int count,
                                      const float* c1, const float* c2, float* A, float* B,
                                      float* integrals) const
{
    // Entry 0 is the start of the run, so crossings are stored from index 1. The arrays must have
    // room for that entry and for the crossings of all segments together.
    times[0] = distances[0] = A[0] = B[0] = integrals[0] = 0.0f;
    int n = 1;
    float t0 = 0.0f, d0 = 0.0f, i0 = 0.0f;  // what the earlier segments covered
    for (int s = 0; s < segmentCount; ++s) {
        const SpeedProfile* p = ProfileOf(segments[s].kind);
        if (p == nullptr) {
            break;
        }
        const int found = p->CrossingTimes(speeds, count, times + n, distances + n, bands + n, nullptr);
        for (int k = n; k < n + found; ++k) {
            const float local = times[k];
            // The integral of the run's whole distance: the earlier
            // segments', their distance held over this one, and its own.
            integrals[k] = i0 + d0 * local + p->DistanceIntegral(local);
            times[k] += t0;
            distances[k] += d0;
        }
        n += found;
        const float h = segments[s].duration;
        i0 += d0 * h + p->DistanceIntegral(h);
        d0 += p->Distance(h);
        t0 += h;
    }
    const int last = count >= 2 ? count - 2 : 0;
    const float v0 = segmentCount > 0 ? segments[0].startSpeed : 0.0f;
    int band = 0;
    // No crossing means that the speed stays in one band for the whole run, so the start speed is
    // looked up in the table. A speed below the slowest finds no band and keeps 0.
    if (n < 2) {
        if (count >= 2 && v0 >= speeds[count - 1]) {
            band = last;
        } else {
            for (int j = 0; j + 1 < count; ++j) {
                if (speeds[j] <= v0 && v0 < speeds[j + 1]) band = j;
            }
        }
    } else {
        // The band before the first crossing is a neighbour of the one entered there. With speeds
        // 1, 2, 3, entering band 1 from a start at 1.5 means coming from below, so band 0;
        // entering band 0 from 2.5 means coming from above, so band 1.
        band = bands[1];
        if (v0 < speeds[std::clamp(band, 0, count - 1)]) {
            --band;
        } else {
            ++band;
        }
    }
    // Below the slowest speed the first band's coefficients hold, above the
    // fastest the last's.
    bands[0] = band;
    for (int k = 0; k < n; ++k) {
        bands[k] = std::clamp(bands[k], 0, last);
    }
    for (int k = 0; k + 1 < n; ++k) {
        const int b = bands[k];
        const float dt = times[k + 1] - times[k];
        const float dd = distances[k + 1] - distances[k];
        const float dI = integrals[k + 1] - integrals[k];
        // A is the running integral of c1 + c2 * speed and B the integral of A. With c1 = 0.5, c2
        // = 0.25 and a constant speed of 2 over 2 s from rest values, A = 1 + 1 = 2 and B = 1 + 1
        // = 2. A[k] must be final before B[k + 1] uses it.
        A[k + 1] = A[k] + c1[b] * dt + c2[b] * dd;
        B[k + 1] = B[k] + A[k] * dt + c1[b] * dt * dt / 2.0f + c2[b] * (dI - distances[k] * dt);
    }
    return n;
}

// ------------------------------------------------------------ sequences

MotionSequence* MotionSequence::Create() { return NewFromPool<MotionSequence>(); }

// Sets the flags, the speed rule and the end time together, as they depend on each other. The
// target is read in two ways: with kSteerToTarget it is a point to reach, without it a velocity
// whose angle gives the heading and whose length gives AlongVector its speed.
void MotionSequence::Init(std::uint32_t f, const PolarVec2& start, const PolarVec2& velocity, const PolarVec2& target,
                          float time, float desired)
{
    flags = f | ((f & kTimedEnd) != 0 ? 3u : 1u);
    // The direction source follows the flags as set now; so does the rule.
    if ((flags & kTimeDriven) != 0) {
        speedRule = TimeDrivenSpeed;
    } else if ((flags & kTimedEnd) != 0) {
        if ((flags & kSteerToTarget) == 0) {
            speedRule = AlongVector;
        } else if ((flags & kArriveByTime) != 0) {
            speedRule = (flags & kStopAtTarget) != 0 ? ArrivalByTimeBraking : ArrivalByTime;
        } else {
            speedRule = (flags & kStopAtTarget) != 0 ? BrakingStop : DesiredSpeed;
        }
    } else if ((flags & kSteerToTarget) == 0) {
        speedRule = AlongVector;
    } else if ((flags & (kStopAtTarget | kEndWhenArrived)) != 0) {
        speedRule = BrakingStop;
    } else {
        speedRule = DesiredSpeed;
    }
    startTime = time;
    steering.desiredSpeed = desired;
    stepIndex = 0;
    events = 0;
    lastEvents = 0;
    tolerance = (flags & kTimedEnd) != 0 ? 1.2f : 0.1f;
    // -1 marks a sequence without an end time. RunSpeedRule then counts the time left from 0, so
    // it is zero or negative.
    endTime = (flags & (kTimedEnd | kEndWhenArrived)) != 0 ? time : -1.0f;
    startPosition = start;
    startVelocity = velocity;
    targetInput = target;
    currentTarget = target;
}

void MotionSequence::InitWithOffset(std::uint32_t f, const PolarVec2& start, const PolarVec2& velocity,
                                    const PolarVec2& target, float time, float desired, float dx, float dy,
                                    float angle, float turn, float shorten)
{
    Init(f, start, velocity, target, time, desired);
    const float c = std::cos(angle), s = std::sin(angle);
    // Turns the offset by the angle and mirrors it as well: at angle 0, (0.2, 0.1) becomes (0.2,
    // -0.1) before scaling. It is only stored here; ApplyCorrection moves the record when the step
    // starts or the next Steer runs.
    correction[0] = (dx * c + dy * s) * scale;
    correction[1] = (dx * s - dy * c) * scale;
    correctionTurn = turn;
    correctionShorten = shorten;
    pendingCorrection = 1;
}

void MotionSequence::ApplyCorrection(KinematicRecord& record)
{
    if (pendingCorrection == 0) {
        return;
    }
    // Cleared before anything else, so the shift is made once although StartStep and Steer both
    // ask for it.
    pendingCorrection = 0;
    if (correction[0] == 0.0f && correction[1] == 0.0f) {
        return;
    }
    PolarVec2 offset = ChordTurn(PolarVec2::Cartesian(correction[0], correction[1]), -correctionTurn,
                                 correctionShorten);
    PolarVec2& p = record.position;
    p.Complete();
    p = PolarVec2::Cartesian(p.x + offset.x, p.y + offset.y);
    p.Complete();
}

int MotionSequence::BindToPlan(MotionRunner* runner)
{
    plan = runner;
    if (runner == nullptr) {
        return stateCode;
    }
    runner->motionState = stateCode;
    // Unlike the base, a sequence replaces any earlier state with its own. That state points into
    // the runner's record, so the runner must stay alive while the sequence is bound.
    state = &reselectState;
    reselectState.kinematic = &runner->record;
    outPosition = runner->record.position;
    outVelocity = runner->record.velocity;
    outDirection = runner->record.direction;
    // The steering starts from the way he heads now: without a target or a
    // direction of its own the sequence keeps him on it, rather than
    // turning him to the pitch's x axis.
    PolarVec2 heading = runner->record.direction;
    if (!heading.HasCartesian() && !heading.HasPolar()) {
        heading = runner->record.velocity;
    }
    if (heading.HasCartesian() || heading.HasPolar()) {
        heading.Complete();
        if (heading.length > 0.0f) {
            steering.targetHeading = heading.Angle();
        }
    }
    // Comes last because the step's start may overwrite the heading set above and uses it for the
    // velocity.
    StartStep();
    return stateCode;
}

int MotionSequence::Sample(PolarVec2* position, PolarVec2* direction, float* a, float* b, float time)
{
    return SampleRootMotion(*this, position, direction, a, b, time);
}

// Reports the arrival and remembers it: once arrived is set the answer stays true until Steer
// undoes it. Without a target only that memory is answered.
bool MotionSequence::Arrived(const KinematicRecord& record, float* headingError)
{
    PolarVec2 to = currentTarget;
    if (!to.HasCartesian() && !to.HasPolar()) {
        return arrived != 0;
    }
    to.CompleteCartesian();
    PolarVec2 at = record.position;
    at.CompleteCartesian();
    const PolarVec2 d = PolarVec2::Cartesian(to.x - at.x, to.y - at.y);
    const float distance = d.CartesianLength();
    // The heading error (two arc cosines) only for those who read it.
    if (headingError != nullptr || (arrived == 0 && mustFace != 0)) {
        PolarVec2 dir = record.direction;
        dir.Complete();
        const float error = distance > 0.0f ? wrappi(BearingOf(d.x, d.y) - dir.Angle()) : 0.0f;
        if (headingError != nullptr) {
            *headingError = error;
        }
        // A target that must be faced first does not count as reached while it lies more than 90
        // degrees off the way he faces, however near it is.
        if (arrived == 0 && mustFace != 0 && std::fabs(error) > kHalfPi) {
            return false;
        }
    }
    if (arrived != 0) {
        return true;
    }
    const float speedNow = record.velocity.Length();
    const float limit = stepIndex < stepCount && steps[stepIndex].values[0] > 0.0f ? steps[stepIndex].values[0]
                                                                                   : tolerance;
    // Either this frame's step would cover the rest, which at 5 m/s is anything under 0.1 m, or he
    // is slow enough and within 0.1 m. The second test catches someone nearly standing, whose step
    // is close to nothing.
    if (distance < speedNow / kFramesPerSecond ||
        (speedNow <= limit + 0.001f && distance < 0.1f)) {
        arrived = 1;
        arrivedPosition = at;
    }
    return arrived != 0;
}

int MotionSequence::IsFinished()
{
    if (finished != 0) {
        return 1;
    }
    if (endRule == 0) {
        return 0;
    }
    static const KinematicRecord kNoRecord{};
    const KinematicRecord& r = plan != nullptr ? plan->record : kNoRecord;
    bool done = false;
    if ((flags & kTimedEnd) != 0) {
        if ((flags & kSteerToTarget) != 0) {
            // Called for its memory only: a timed sequence ends by the clock, but Steer needs to
            // know about the arrival.
            Arrived(r, nullptr);
        }
        const float end = (flags & kAlternativeEnd) != 0 ? alternativeEnd : endTime;
        done = PlanTime() > end - 0.0001f;
    } else if ((flags & kSteerToTarget) != 0) {
        done = Arrived(r, nullptr);
        if ((flags & kEndWhenArrived) != 0) {
            // Reaching the point early is not enough with this flag; the sequence waits there
            // until the end time has passed too.
            done = done && PlanTime() > endTime - 0.0001f;
        }
    } else if ((flags & kStopAtTarget) != 0) {
        const float speedScale = plan != nullptr ? plan->speedScale : 1.0f;
        // A character slowing down without a target to steer to is done when his speed has settled
        // within 0.01 of his slowest clip's, or of the tolerance if that is larger. Lying within 1
        // cm of the target on both axes also ends it.
        const float target = std::max(tolerance, clipSpeeds[0] * speedScale);
        const float speed = r.velocity.Length();
        PolarVec2 to = currentTarget;
        PolarVec2 at = r.position;
        at.CompleteCartesian();
        bool near = false;
        if (to.HasCartesian() || to.HasPolar()) {
            to.CompleteCartesian();
            near = std::fabs(to.x - at.x) < 0.01f && std::fabs(to.y - at.y) < 0.01f;
        }
        done = (speed <= target && std::fabs(speed - target) < 0.01f) || near;
    }
    if (done) {
        finished = 1;
    }
    return finished;
}

void MotionSequence::Finish()
{
    if ((flags & kTimedEnd) != 0) {
        endTime = PlanTime();
    }
    finished = 1;
}

// The speed rules share one signature: the sequence, the time left, the distance to the target and
// the present speed, as RunSpeedRule passes them. They answer a wanted speed and do not move
// anything.
float MotionSequence::DesiredSpeed(MotionSequence& s, float, float, float) { return s.steering.desiredSpeed; }

float MotionSequence::TimeDrivenSpeed(MotionSequence& s, float t, float d, float v)
{
    if (!s.steering.timeDrivenEnabled) {
        return s.steering.desiredSpeed;
    }
    // Spreads the distance over the time left less one frame: 3 m with 1.02 s left gives 3 m/s. In
    // the last three frames the divisor would become tiny and the speed leap, so the present one
    // is kept.
    if (2.0f * kFrame < t - kFrame) {
        return d / (t - kFrame);
    }
    return v;
}

float MotionSequence::ArrivalByTime(MotionSequence& s, float t, float d, float v)
{
    // Compares the way covered at the present speed with the way left after this frame. At 5 m/s
    // and 10.1 m the rest is 10 m: with 2 s left he keeps 5, with 1.5 s he is too slow and gets
    // the desired speed, with 3 s he is too fast and gets 0.
    const float rest = d - v * kFrame;
    if (std::fabs(v * t - rest) < 0.01f) {
        return v;
    }
    if (t > 0.0f && v < rest / t) {
        return s.steering.desiredSpeed;
    }
    return 0.0f;
}

float MotionSequence::BrakingDistance(float v, float stop, float a)
{
    if (!(a > 0.0f)) {
        return 0.0f;
    }
    // Sums the way frame by frame as SpeedStep slows him, not by the smooth formula. From 5 to 1
    // m/s at 4 m/s2 that is n = 50 frames, 2.04 m for the part above the stop speed plus 1 m at
    // it, 3.04 m in all.
    const float n = std::round(-(stop - v) / a * kFramesPerSecond);
    return a * (n + 1.0f) * n / 2.0f / (kFramesPerSecond * kFramesPerSecond) + n * stop / kFramesPerSecond;
}

float MotionSequence::ArrivalByTimeBraking(MotionSequence& s, float t, float d, float v)
{
    SteeringBlock& b = s.steering;
    const float n = std::round(-(v - b.stopSpeed) / b.deceleration * kFramesPerSecond);
    b.brakingDistance =
        b.deceleration * (n + 1.0f) * n / 2.0f / (kFramesPerSecond * kFramesPerSecond) + n * v / kFramesPerSecond;
    PolarVec2 dir = s.outVelocity;
    dir.Complete();
    // Without a usable velocity the target heading itself is taken, so the angle test below passes
    // and a standing character may set off.
    const float heading = dir.length > 0.0f ? dir.Angle() : b.targetHeading;
    if (std::fabs(wrappi(b.targetHeading - heading)) > kHalfPi) {
        return 0.0f;
    }
    const float brakeTime = n * kFrame;
    if (n > 1.0f && b.brakingDistance > v * kFrame) {
        const float distance = d - b.brakingDistance;
        const float time = t - brakeTime;
        if (distance > 0.0f && time > 0.0f) {
            return std::fabs(v * time - distance) < 0.05f ? v : distance / time;
        }
        return b.desiredSpeed;
    }
    return t > 0.0f ? (d - v * kFrame) / t : 0.0f;
}

float MotionSequence::BrakingStop(MotionSequence& s, float, float d, float v)
{
    const SteeringBlock& b = s.steering;
    float speed = b.desiredSpeed;
    if (v > b.stopSpeed) {
        const float brake = BrakingDistance(v, b.stopSpeed, b.deceleration);
        // Brakes as soon as the distance left after this frame no longer exceeds the braking
        // distance. At 5 m/s with 3.04 m to brake, 3.2 m leaves 3.1 and he runs on; 3.1 m leaves
        // 3.0 and he brakes.
        if (!(brake < d - v * kFrame)) {
            speed = b.stopSpeed;
        }
    }
    return speed < b.stopSpeed ? 0.0f : speed;
}

float MotionSequence::AlongVector(MotionSequence& s, float, float, float v)
{
    PolarVec2 g = s.targetInput;
    g.Complete();
    const float want = g.HasPolar() ? g.length : 0.0f;
    // Only the limit on the side he is heading for applies: speeding up is capped by the highest
    // speed, slowing down stops at the lowest. Without a vector the wanted speed is 0, which ends
    // at the lowest speed.
    return want > v ? std::min(want, s.steering.maxSpeed) : std::max(want, s.steering.minSpeed);
}

// Moves the speed one frame towards the target without passing it: at 5 m/s2, 3 m/s becomes 3.1,
// and a target of 3.05 is met exactly.
float MotionSequence::SpeedStep(const SteeringBlock& b, float v, float target)
{
    if (target > v) {
        return std::min(target, v + b.acceleration / kFramesPerSecond);
    }
    return std::max(target, v - b.deceleration / kFramesPerSecond);
}

float MotionSequence::TurnStep(const SteeringBlock& b, float heading, float target, float v)
{
    const float error = wrappi(target - heading);
    if (!(v > 0.0f)) {
        return target;
    }
    // The turn rate is lateral acceleration / speed, taken here for one frame: 10 m/s2 at 5 m/s
    // allows 10 / 250 = 0.04 rad. The faster he runs, the wider he turns. The error is wrapped
    // first, so he turns the shorter way.
    const float limit = std::fabs(b.lateralAcceleration / (kFramesPerSecond * v));
    return std::fabs(error) <= limit ? target : wrappi(heading + std::copysign(limit, error));
}

bool MotionSequence::TargetInsideTurningCircle(float dx, float dy, float heading, float b, float c)
{
    if (c == 0.0f) {
        return false;
    }
    // Turning radius is speed squared / lateral acceleration, and f is twice that: 4 m/s and 8
    // m/s2 give f = 4 m. At speed 0 f is 0 and no target lies inside, which frees a character who
    // has slowed down to turn.
    const float f = 2.0f * b * b / std::fabs(c);
    const float distance = std::sqrt(dx * dx + dy * dy);
    // A quick refusal before the trigonometry. A point that passes the last test is at most 1.5 f
    // away, so nothing is lost by it.
    if (!(distance < 2.0f * f + 0.01f)) {
        return false;
    }
    // The centre of the turning circle (diameter f) on the target's side.
    const float ch = std::cos(heading), sh = std::sin(heading);
    // The sign of the cross product tells on which side of his heading the target lies, positive
    // being counter-clockwise.
    const float side = ch * dy - sh * dx >= 0.0f ? 1.0f : -1.0f;
    const float cx = -sh * side * f * 0.5f, cy = ch * side * f * 0.5f;
    const float ex = dx - cx, ey = dy - cy;
    return ex * ex + ey * ey < f * f;
}

// Asks whether the present step is over. Combinations not listed do not end a step, so it lasts
// until something else changes the sequence.
bool MotionSequence::StepCondition() const
{
    if (stepIndex >= stepCount) {
        return false;
    }
    const MotionUnit::MotionStep& s = steps[stepIndex];
    const float t = PlanTime();
    PolarVec2 v = plan != nullptr ? plan->record.velocity : PolarVec2::Cartesian(0.0f, 0.0f);
    v.Complete();
    const float speedScale = plan != nullptr ? plan->speedScale : 1.0f;
    switch (s.conditionKind) {
    case 1:
        switch (s.conditionArgument) {
        case 2:
        case 3:
            return t >= s.time;
        case 4:
            return mustFace != 0;
        case 5:
            // The step's time field is read as a speed here: the step ends once he is slower than
            // it.
            return v.length < s.time;
        case 6:
            return clipSpeeds[0] * speedScale > v.length - 0.01f;
        default:
            return false;
        }
    case 2:
        return (s.conditionArgument == 2 || s.conditionArgument == 3) && t >= s.time;
    case 0:
        if (s.conditionArgument == 1) {
            // Without a single clip the exit time is 0, so this holds from the start.
            return t > ExitOf(selection) - 0.0001f;
        }
        return s.conditionArgument == 2 && t >= s.time;
    default:
        return false;
    }
}

// Needs a valid stepIndex, which Steer checks before the call. The order matters: the old step's
// handler runs while stepIndex still names it, and the new step sets up heading and velocity
// before its clip is chosen.
void MotionSequence::NextStep()
{
    MotionUnit::MotionStep& s = steps[stepIndex];
    if (s.onEnd != nullptr) {
        s.onEnd(s);
    }
    events = kEventStepEnded;
    ++stepIndex;
    StartStep();
    if (stepIndex < stepCount) {
        Play(steps[stepIndex].query);
    }
}

void MotionSequence::StartStep()
{
    if (stepCount <= 0 || stepIndex >= stepCount || plan == nullptr) {
        return;
    }
    MotionUnit::MotionStep& s = steps[stepIndex];
    s.state = 2;
    // The position is corrected before the heading is taken, because the bearing to the target
    // depends on where he stands. The step's handler runs after both and can still change them.
    ApplyCorrection(plan->record);
    DirectionSource(plan->record);
    if (s.onStart != nullptr) {
        s.onStart(s);
    }
    PolarVec2& v = plan->record.velocity;
    v.Complete();
    // Kind 1 turns the present speed onto the way he faces; kind 2 starts him at the step's own
    // speed along the target heading. Other kinds keep the velocity.
    if (s.kind == 1) {
        PolarVec2 d = plan->record.direction;
        d.Complete();
        v.SetPolar(v.length, d.Angle());
        v.Complete();
    } else if (s.kind == 2) {
        v.SetPolar(s.values[1], steering.targetHeading);
        v.Complete();
    }
}

void MotionSequence::DirectionSource(const KinematicRecord& record)
{
    if ((flags & kSteerToTarget) != 0 && (currentTarget.HasCartesian() || currentTarget.HasPolar())) {
        PolarVec2 to = currentTarget;
        to.CompleteCartesian();
        PolarVec2 at = record.position;
        at.CompleteCartesian();
        const float dx = to.x - at.x, dy = to.y - at.y;
        // Standing on the target there is no bearing, so the earlier heading is kept. With neither
        // a target nor a vector it stays as well, which is why BindToPlan sets it beforehand.
        if (PolarVec2::Cartesian(dx, dy).CartesianLength() > 0.0f) {
            steering.targetHeading = BearingOf(dx, dy);
        }
        return;
    }
    PolarVec2 g = targetInput;
    if (g.HasCartesian() || g.HasPolar()) {
        g.Complete();
        if (g.length > 0.0f) {
            steering.targetHeading = g.Angle();
        }
    }
}

float MotionSequence::BearingOf(float dx, float dy)
{
    const std::uint32_t bx = std::bit_cast<std::uint32_t>(dx), by = std::bit_cast<std::uint32_t>(dy);
    // The bearing depends on these two values alone, so the last one can be reused while their
    // bits are equal. DirectionSource and Arrived often ask for the same pair within a frame.
    if (!m_bearingKnown || bx != m_bearingFrom[0] || by != m_bearingFrom[1]) {
        PolarVec2 d = PolarVec2::Cartesian(dx, dy);
        d.Complete();
        m_bearing = d.Angle();
        m_bearingFrom[0] = bx;
        m_bearingFrom[1] = by;
        m_bearingKnown = true;
    }
    return m_bearing;
}

float MotionSequence::RunSpeedRule(const KinematicRecord& record)
{
    const float speed = record.velocity.Length();
    float d = 0.0f;
    if (currentTarget.HasCartesian() || currentTarget.HasPolar()) {
        PolarVec2 to = currentTarget;
        to.CompleteCartesian();
        PolarVec2 at = record.position;
        at.CompleteCartesian();
        d = std::hypot(to.x - at.x, to.y - at.y);
    }
    const float t = (endTime >= 0.0f ? endTime : 0.0f) - PlanTime();
    steering.targetSpeed = speedRule(*this, t, d, speed);
    return steering.targetSpeed;
}

// Decides whether the clip should be chosen again and starts the new one. Reasons are a clip held
// for over half a second, an event, or an explicit request; actions 20 to 23 are exempt from the
// half second only.
bool MotionSequence::ReQuery()
{
    if (stepIndex >= stepCount) {
        return false;
    }
    MotionUnit::CParamIdList* q = steps[stepIndex].query;
    bool due = false;
    const int row = q != nullptr && !q->propositions.empty() ? q->Current().action : -1;
    // Only events that were absent in the previous frame, so a lasting condition asks once and not
    // in every frame. After a refusal the events stay set, and the next Steer moves them to
    // lastEvents.
    const std::uint32_t raised = events & ~lastEvents;
    if (selectionHoldTime > 0.5f && (row < 20 || row >= 24)) {
        due = true;
    } else if ((events & 0x10u) != 0 || (raised & (0x01u | 0x04u | 0x80u)) != 0) {
        due = true;
    } else if (ClipContinues(selection) == 0 && SingleClipOf(selection) != nullptr &&
               SingleClipOf(selection)->playsOnce && (events & (0x04u | 0x40u)) != 0) {
        due = true;
    } else if (reselectAsked) {
        due = true;
    }
    queryHoldTime -= kFrame;
    if (!due || q == nullptr) {
        return false;
    }
    // Reset even if the choice below is refused, so the time rule waits another half second before
    // it asks again.
    selectionHoldTime = 0.0f;
    reselectAsked = false;
    MotionEntry* before = q->choice;
    const bool beforeMirrored = q->choiceMirrored;
    const bool agreed = q->reselect != nullptr ? q->reselect(*q, reselectState) : q->Select();
    if (!agreed) {
        return false;
    }
    events = 0;
    queryHoldTime = 0.175f;
    const bool table = selection != nullptr && selection->entry != nullptr && selection->entry->clip != nullptr &&
                       selection->entry->clip->Kind() != MotionClipBase::kSingle;
    // The same table in the same form is not started again, since that would throw its cycle back
    // to the start. A single clip is restarted even when it is chosen again.
    if (table && q->choice == before && q->choiceMirrored == beforeMirrored) {
        return true;  // the playing run goes on
    }
    Play(q);
    if (plan != nullptr) {
        PolarVec2 v = plan->record.velocity;
        v.Complete();
        storedSpeed = v.length;
    }
    return true;
}

// Moves the record by one frame. A remembered arrival, a single clip and a run are handled in
// turn, and the first two return early. The steps are of kFrame length; dt is only noted and added
// to the hold time.
void MotionSequence::Steer(float dt, KinematicRecord& record)
{
    lastEvents = events;
    events = 0;
    steering.frameTime = dt;
    PolarVec2& v = record.velocity;
    PolarVec2& p = record.position;
    v.Complete();
    p.Complete();
    if (arrived != 0) {
        // Hold the arrival; cancel it when the time ran out or the
        // character runs away from the point.
        bool cancel = alternativeEnd > 0.0f && alternativeEnd < PlanTime();
        // Without an alternative end time, a negative dot product of the way to the target and the
        // velocity means he is running away from it.
        if (!cancel && !(alternativeEnd > 0.0f) && (currentTarget.HasCartesian() || currentTarget.HasPolar())) {
            PolarVec2 to = currentTarget;
            to.CompleteCartesian();
            cancel = (to.x - p.x) * v.x + (to.y - p.y) * v.y < 0.0f && v.length > 0.0f;
        }
        if (cancel) {
            // The arrival is undone: back to where it was, the step's
            // clip chosen again.
            arrived = 0;
            if (stepCount > 0) {
                p = arrivedPosition;
                p.Complete();
                if (stepIndex < stepCount) {
                    Play(steps[stepIndex].query);
                }
            }
        }
        // While the arrival holds he keeps his velocity: no speed rule or turn is applied, and the
        // step does not change.
        p = PolarVec2::Cartesian(p.x + v.x * kFrame, p.y + v.y * kFrame);
        return;
    }
    ApplyCorrection(record);
    DirectionSource(record);
    // Binding starts a step without playing a clip, so the first one is chosen here, after the
    // speed rule has filled in the target speed. The handler runs again at this point, so it can
    // be called twice for one step.
    if (stepIndex < stepCount && selection == nullptr) {
        RunSpeedRule(record);
        MotionUnit::MotionStep& s = steps[stepIndex];
        if (s.onStart != nullptr) {
            s.onStart(s);
        }
        Play(s.query);
    }
    if (SingleClipOf(selection) != nullptr) {
        // A clip that carries the character itself: its root motion.
        const MotionClip* c = SingleClipOf(selection);
        if (c->playsOnce && selection->player != nullptr &&
            ExitOf(selection) <= selection->player->PlayedFraction() * c->duration + kFrame) {
            events |= 0x40u;
        }
        const PolarVec2 d = (record.direction.Complete(), record.direction);
        if (hold == 0) {
            // The clip's root travel moves him, so the velocity is reduced to a bare heading;
            // otherwise its speed would be used on top. The speed rule below therefore sees a
            // speed of 0 unless hold is set.
            v.SetPolar(0.0f, d.Angle());
            v.Complete();
        }
        if (RunSpeedRule(record) >= steering.stopSpeed && steering.stopSpeed <= steering.targetSpeed) {
            events |= 0x04u;
        }
        // Returns right after this, so while a single clip plays neither the step condition is
        // tested nor the hold time advanced here.
        AddRootTravel(selection, record, 0.0f, PlanTime(), plan != nullptr ? &plan->rootTravel : nullptr);
        return;
    }
    float heading = v.length > 0.0f ? v.Angle() : (record.direction.Complete(), record.direction.Angle());
    const float e = std::fabs(wrappi(steering.targetHeading - heading));
    const bool steering_ = (flags & kSteerToTarget) != 0;
    if ((flags & kTimeDriven) != 0) {
        float turned = heading;
        if (!steering_ || mustFace == 0 || e < kHalfPi) {
            // The floor of 0.1 keeps TurnStep from snapping round at once, as it does at speed 0.
            // At 10 m/s2 it allows up to 2 rad in a frame, still a quick turn.
            turned = TurnStep(steering, heading, steering.targetHeading, std::max(v.length, 0.1f));
        }
        const float target = RunSpeedRule(record);
        // The rule's speed is taken as it is, without the acceleration limit, so that a
        // time-driven run can meet its time.
        v.SetPolar(target, turned);
        v.Complete();
    } else {
        // A target inside his turning circle or behind him: he slows down
        // until he can turn to it (on the spot for one behind him) before he
        // runs on. At speed he would circle it, or run away from it for ever.
        const bool stopToTurn = steering_ && (mustFace != 0 || e >= kHalfPi);
        float target = hold != 0 ? 0.0f : RunSpeedRule(record);
        if (stopToTurn) target = 0.0f;
        float s = SpeedStep(steering, v.length, target);
        float turned = heading;
        if (!steering_ || mustFace == 0 || e < kHalfPi || s < kTurnOnTheSpotSpeed) {
            turned = TurnStep(steering, heading, steering.targetHeading, std::max(s, 0.1f));
        }
        const float speedScale = plan != nullptr ? plan->speedScale : 1.0f;
        const float lo = clipSpeeds[0] * speedScale, hi = clipSpeeds[1] * speedScale;
        // The events are judged on the speed before the limits below, which could otherwise hide
        // that the playing clips no longer fit it.
        if (mustFace != 0 && s < lo + 0.01f) events |= 0x80u;
        if (s > 1.1f * hi) events |= 0x04u;
        if ((flags & 2u) != 0) events |= 0x10u;
        if ((stepMode & 2u) != 0) s = std::min(s, stepMaximum);
        // Applied after the maximum, so the minimum wins if the two contradict each other.
        if ((stepMode & 1u) != 0) s = std::max(s, stepMinimum);
        if ((flags & kTimedEnd) != 0 && s < steering.stopSpeed) events |= 0x01u;
        if (s > 0.0f && s < stepMinimum) s = stepMinimum;
        // With a slowest clip of 1.5 m/s, a speed of 0.6 is raised to 1.5, but stays 0.6 while he
        // stops to turn; else he could not get slow enough to turn on the spot.
        if ((stepMode & 2u) == 0 && s < lo && !stopToTurn) s = lo;  // a run cannot go slower than its slowest clip
        v.SetPolar(s, turned);
        v.Complete();
        if (stopToTurn && s < kTurnOnTheSpotSpeed) {
            // Turning on the spot: too slow for the velocity to carry the
            // heading, so he faces the way he turned.
            record.direction.SetPolar(1.0f, turned);
            record.direction.Complete();
        }
        if (steering_ && (currentTarget.HasCartesian() || currentTarget.HasPolar())) {
            PolarVec2 to = currentTarget;
            to.CompleteCartesian();
            // Uses the new heading and speed. The turn above has already been made with the old
            // value, so the result steers him from the next frame on, though the arrival test
            // below reads it now.
            mustFace = TargetInsideTurningCircle(to.x - p.x, to.y - p.y, turned, s, steering.lateralAcceleration)
                           ? 1
                           : 0;
        }
    }
    // Arrival this frame keeps only the part along the final direction.
    float dxm = v.x, dym = v.y;
    if (steering_ && Arrived(record, nullptr)) {
        PolarVec2 to = currentTarget;
        to.CompleteCartesian();
        const float fx = to.x - p.x, fy = to.y - p.y;
        const float len = std::hypot(fx, fy);
        // Only a step leading away from the target is reduced: velocity (-1, 1) with the target
        // along (1, 0) becomes (-1, 0). A step towards it is taken whole, and the record's
        // velocity stays as it was in both cases.
        if (len > 0.0f && dxm * fx + dym * fy < 0.0f) {
            const float along = (dxm * fx + dym * fy) / len;
            dxm = along * fx / len;
            dym = along * fy / len;
        }
    }
    p = PolarVec2::Cartesian(p.x + dxm * kFrame, p.y + dym * kFrame);
    p.Complete();
    if (StepCondition() && stepIndex < stepCount) {
        steps[stepIndex].state = MotionUnit::MotionStep::kDone;
        // The last step is marked done but stays the current one, so the sequence goes on steering
        // with it until IsFinished ends it.
        if (stepIndex + 1 < stepCount) {
            NextStep();
        }
    }
    selectionHoldTime += dt;
}
