/*
 * Plays motion clips on animation cards, with one clip on one card, two neighbouring clips of a
 * speed table blended by speed, or two players cross-faded. A clip's CreatePlayer() chooses the
 * player by the motion's kind and, for a dynamic run, fits it to the run's steps. Start() then
 * sets the card speeds and reads the played fraction, and Advance() moves both on. Composite
 * players own their sub-players and mark them as children, which the global list of players relies
 * on when it deletes everything. Durations are in seconds while cards count milliseconds, hence
 * the factors of 1000 and 0.001.
 */
#include "anim/ClipPlayer.h"

#include "anim/MotionBase.h"
#include "anim/MotionEntry.h"
#include "anim/SpeedProfile.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr float kCardRate = 1000.0f;  // card clocks run in milliseconds

// A pool that already exists is kept, so a repeated call does not disturb players living in it.
template <class T>
void MakePool()
{
    if (T::g_Pool == nullptr) {
        FixedPool<T>::Init(T::kPoolCount);
    }
}

// Rounds down, so negative values wrap upwards too: 2.25 gives 0.25 and -0.25 gives 0.75.
float Fraction(float f)
{
    return f - std::floor(f);
}

}  // namespace

void ClipPlayerCreatePools()
{
    MakePool<SingleClipPlayer>();
    MakePool<SpeedTablePlayer>();
    MakePool<TimedClipPlayer>();
}

// ---------------------------------------------------------------------------
// The global list

ClipPlayerBase* ClipPlayerBase::ms_pFirst = nullptr;
ClipPlayerBase* ClipPlayerBase::ms_pLast = nullptr;

// Appends to the tail of the list. The conditional picks the pointer to write: the last player's
// next link or, for an empty list, the list head.
ClipPlayerBase::ClipPlayerBase()
{
    m_pPrev = ms_pLast;
    (ms_pLast != nullptr ? ms_pLast->m_pNext : ms_pFirst) = this;
    ms_pLast = this;
}

ClipPlayerBase::~ClipPlayerBase()
{
    // The outside pointer is cleared only while it still names this player; a holder that has
    // already been given another one keeps it.
    if (holder != nullptr && *holder == this) {
        *holder = nullptr;
    }
    (m_pPrev != nullptr ? m_pPrev->m_pNext : ms_pFirst) = m_pNext;
    (m_pNext != nullptr ? m_pNext->m_pPrev : ms_pLast) = m_pPrev;
}

int ClipPlayerBase::Count()
{
    int n = 0;
    for (const ClipPlayerBase* p = ms_pFirst; p != nullptr; p = p->m_pNext) {
        ++n;
    }
    return n;
}

// Deletes the players that no other player owns and returns their number, children not counted.
// Children are skipped because their owner's destructor deletes them; taking one directly would
// lead to a second delete.
int ClipPlayerBase::DeleteAll()
{
    int n = 0;
    for (;;) {
        // Each round starts again from the head, since one delete may unlink several players and a
        // remembered next pointer could be one of them.
        ClipPlayerBase* p = ms_pFirst;
        while (p != nullptr && p->child) {
            p = p->m_pNext;
        }
        if (p == nullptr) {
            break;
        }
        delete p;  // unlinks itself and the children it owns
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------
// One clip on one card

ClipCardPlayer::~ClipCardPlayer()
{
    delete card;
}

// Also used to swap the clip of a living player, which keeps its card, so a blend built on that
// card stays valid. The clip is held by address and must outlive the player. The card can still be
// null afterwards; Bound() checks for that.
void ClipCardPlayer::BindClip(const MotionClip& c, bool isMirrored)
{
    clip = &c;
    mirrored = isMirrored;
    if (card == nullptr) {
        card = IAL0_AnimationCard::Create(c.animation, 0.0f);
    } else {
        card->SetAnimation(c.animation, 0.0f);
    }
    if (card != nullptr) {
        card->mirrored = isMirrored ? 1 : 0;
    }
}

void ClipCardPlayer::Advance(float dt)
{
    card->Advance(dt);
    const float d = Duration();
    // The fraction counts clip durations and is not wrapped: 0.02 s of a 0.8 s clip adds 0.025,
    // and a second cycle runs from 1 to 2.
    fraction += d > 0.0f ? dt / d : 0.0f;
}

void ClipCardPlayer::SetPlayedFraction(float f)
{
    const bool looped = clip->animation != nullptr && clip->animation->looping != 0;
    // A looped clip takes 1 and above as it is, any other value is wrapped. For a 0.8 s clip and f
    // = 1.25, a looped card is set to 1000 ms and a non-looped one to 200 ms. The stored fraction
    // keeps the unwrapped f.
    const float at = f >= 1.0f && looped ? f : Fraction(f);
    card->SetTime(clip->duration * at * kCardRate);
    fraction = f;
}

void ClipCardPlayer::Start(const MotionBase&, float speed)
{
    // A speed of 1 with a factor of 1 makes the card run 1000 ms per second.
    card->speed = speedFactor * speed * kCardRate;
    const float d = Duration();
    // Taken from where the card stands, not reset to 0: a card at 200 ms of a 0.8 s clip gives
    // 0.25.
    fraction = d > 0.0f ? card->GetTime() * 0.001f / d : 0.0f;
}

float ClipCardPlayer::Length() const
{
    return clip->duration * speedFactor;
}

float ClipCardPlayer::Duration() const
{
    return clip->duration;
}

float ClipCardPlayer::Turn() const
{
    // A mirrored clip turns the other way by the same amount.
    return mirrored ? -clip->totalTurn : clip->totalTurn;
}

namespace {

// Binds a freshly made card player; deletes it when it got no card.
template <class P>
P* Bound(P* p, const MotionClip& c, bool isMirrored)
{
    if (p == nullptr) {
        return nullptr;
    }
    p->BindClip(c, isMirrored);
    // The other methods use the card without a null check, so a player without one must not leave
    // here.
    if (p->card == nullptr) {
        delete p;
        return nullptr;
    }
    return p;
}

}  // namespace

SingleClipPlayer* SingleClipPlayer::Create(const MotionClip& c, bool isMirrored)
{
    return Bound(NewFromPool<SingleClipPlayer>(), c, isMirrored);
}

// ---------------------------------------------------------------------------
// Dynamic moves

// A run-clip player is a single-clip player with other operations, so it
// fits the single-clip pool's slots and returns to that pool.
static_assert(sizeof(RunClipPlayer) == sizeof(SingleClipPlayer));

RunClipPlayer* RunClipPlayer::Create(const DynamicMoveClip& c, bool isMirrored)
{
    void* slot = FixedPool<SingleClipPlayer>::Alloc(SingleClipPlayer::g_Pool, 1);
    // The null test comes before the placement new because the pool may have no slot to give.
    return Bound(slot != nullptr ? new (slot) RunClipPlayer : nullptr, c, isMirrored);
}

namespace {

// The indices follow the order in which SetProfile() stores the values; change both together.
void Describe(SpeedProfile& p, const DynamicMoveClip& c)
{
    p.limitTime = c.profile[0];
    p.lowestAcceleration = c.profile[1];
    p.highestAcceleration = c.profile[2];
    p.minimumSpeed = c.profile[3];
    p.maximumSpeed = c.profile[4];
}

}  // namespace

// Sets the factor so that the whole clip lasts T seconds, provided the clip's profile can cover
// distance D in that time from start speed vA. On failure the factor stays as it was. T must be
// above 0, which a true result of RunTiming() ensures.
bool RunClipPlayer::FitToRun(float T, float D, float vA)
{
    LinearSpeedProfile profile;
    // The cast holds because Create() accepts only a DynamicMoveClip; binding a plain clip later
    // would break it.
    Describe(profile, static_cast<const DynamicMoveClip&>(*clip));
    if (!profile.Fit(T, D, vA)) {
        return false;
    }
    speedFactor = Duration() / T;
    return true;
}

float RunClipPlayer::Length() const
{
    // Undoes the factor of FitToRun(): a 0.9 s clip fitted to T = 0.6 has factor 1.5 and length
    // 0.6 again.
    return speedFactor > 0.0f ? Duration() / speedFactor : Duration();
}

TimedClipPlayer* TimedClipPlayer::Create(const DynamicMoveClip& c, bool isMirrored)
{
    TimedClipPlayer* p = Bound(NewFromPool<TimedClipPlayer>(), c, isMirrored);
    if (p != nullptr) {
        const float limit = c.profile[0];
        // Makes the clip last its limit time: 0.9 s with a limit of 0.6 s gives 1.5. Without a
        // limit it keeps its own duration.
        p->speedFactor = limit > 0.0f ? c.duration / limit : 1.0f;
    }
    return p;
}

void TimedClipPlayer::Advance(float dt)
{
    // The played fraction runs over the limit time, not the clip's own.
    card->Advance(dt);
    const float l = Length();
    fraction += l > 0.0f ? dt / l : 0.0f;
}

float TimedClipPlayer::Length() const
{
    return speedFactor > 0.0f ? Duration() / speedFactor : Duration();
}

void DynamicMoveClip::SetProfile(float limitTime, float lowest, float highest, float minimum, float maximum)
{
    profile[0] = limitTime;
    profile[1] = lowest;
    profile[2] = highest;
    profile[3] = minimum;
    profile[4] = maximum;
    // Copies the duration as it is now, so the clip's duration has to be set before this call.
    baseDuration = duration;
}

ClipPlayerBase* DynamicMoveClip::CreatePlayer(const MotionBase* motion, bool isMirrored) const
{
    if (motion == nullptr) {
        return nullptr;
    }
    if (motion->Kind() == MotionBase::kDynamicRun) {
        RunClipPlayer* p = RunClipPlayer::Create(*this, isMirrored);
        float T = 0.0f, D = 0.0f, vA = 0.0f;
        if (p != nullptr && RunTiming(*motion, &T, &D, &vA)) {
            // The result is not needed: if the run has no timing or does not fit, the player is
            // still returned, with its factor unchanged.
            p->FitToRun(T, D, vA);
        }
        return p;
    }
    TimedClipPlayer* p = TimedClipPlayer::Create(*this, isMirrored);
    if (p != nullptr) {
        p->SetPlayedFraction(0.0f);
    }
    return p;
}

// Sums up a run as total time, end distance and start speed. Steps of 0.5 s from distance 0 at
// speed 2 and of 0.25 s from distance 1.5 at speed 4 give T = 0.75, D = 1.5 + 4 x 0.25 = 2.5 and
// vA = 2. Without steps the outputs stay unwritten; with a total time of 0 they are written but
// the result is false.
bool RunTiming(const MotionBase& run, float* T, float* D, float* vA)
{
    if (run.runSegments == nullptr || run.runSegmentCount <= 0) {
        return false;
    }
    const RunSegment* s = run.runSegments;
    const int n = run.runSegmentCount;
    float t = 0.0f;
    for (int i = 0; i < n; ++i) {
        t += s[i].duration;
    }
    // Each step's speed runs to the next step's start speed; the last one
    // holds its start speed to the end.
    *T = t;
    *D = s[n - 1].startDistance + s[n - 1].startSpeed * s[n - 1].duration;
    *vA = s[0].startSpeed;
    return t > 0.0f;
}

// ---------------------------------------------------------------------------
// Speed tables

SequencePlayer::~SequencePlayer()
{
    // The blend goes first because it was built on the cards that the children own.
    delete blend;
    delete children[0];
    delete children[1];
}

// A false result can leave the player half built; the caller then deletes it and the destructor
// releases what was made.
bool SequencePlayer::Make(const SpeedTableClip& t, bool isMirrored)
{
    table = &t;
    mirrored = isMirrored;
    if (t.count <= 0) {
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        // With a single element both children play the same clip, so the blend needs no special
        // case.
        children[i] = SingleClipPlayer::Create(*t.elements[std::min(i, t.count - 1)].clip, isMirrored);
        if (children[i] == nullptr) {
            return false;
        }
        children[i]->child = true;
    }
    blend = IAL0_BlendCard::Create(children[0]->card, children[1]->card, 0.0f);
    return blend != nullptr;
}

void SequencePlayer::SetPair(int i, float w, float playRate)
{
    index = std::clamp(i, 0, table->count - 1);
    // On the last element the pair closes on itself: with 4 elements, index 3 blends element 3
    // with element 3.
    const int next = std::min(index + 1, table->count - 1);
    children[0]->BindClip(*table->elements[index].clip, mirrored);
    children[1]->BindClip(*table->elements[next].clip, mirrored);
    rate = playRate;
    // Has to come last, since it works out the card speeds from the clips just bound and from the
    // new rate.
    SetWeight(w);
}

void SequencePlayer::SetWeight(float w)
{
    weight = std::clamp(w, 0.0f, 1.0f);
    blend->weight = weight;
    // Both children step over the blend's duration so that they stay in step.
    const float d = Duration();
    // Clips of 0.8 s and 0.6 s at weight 0.5 blend to 0.7 s, giving factors of about 1.143 and
    // 0.857. After 0.7 s at rate 1 the cards have moved 800 and 600 ms, one full cycle each. The
    // weight must already be stored, as Duration() reads it.
    for (SingleClipPlayer* c : children) {
        c->speedFactor = d > 0.0f ? c->Duration() / d : 1.0f;
        c->card->speed = c->speedFactor * rate * kCardRate;
    }
}

void SequencePlayer::Follow(float r)
{
    if (table == nullptr || table->count <= 0 || blend == nullptr) {
        return;
    }
    // A negative result of FindSegment() falls back to the first segment.
    const int i = std::max(table->FindSegment(r, 1.0f), 0);
    const float w = table->SegmentWeight(i, r);
    if (i != index) {
        // New clips are bound only when the segment changes. They are then set to the fraction the
        // old pair had reached, so the stride carries on instead of jumping.
        const float f = fraction;
        SetPair(i, w, rate);
        SetPlayedFraction(f);
    } else {
        SetWeight(w);
    }
}

void SequencePlayer::Advance(float dt)
{
    children[0]->card->Advance(dt);
    children[1]->card->Advance(dt);
    const float d = Duration();
    fraction += d > 0.0f ? dt / d : 0.0f;
}

// The children share a fraction, not a time: at 0.5, clips of 0.8 s and 0.6 s stand at 400 and 300
// ms.
void SequencePlayer::SetPlayedFraction(float f)
{
    children[0]->SetPlayedFraction(f);
    children[1]->SetPlayedFraction(f);
    fraction = f;
}

float SequencePlayer::Duration() const
{
    const float a = children[0]->Duration();
    const float b = children[1]->Duration();
    return a + weight * (b - a);
}

float SequencePlayer::Length() const
{
    return Duration() * speedFactor;
}

float SequencePlayer::Turn() const
{
    // The children's turns already carry the mirrored sign, so it is not applied again here.
    const float a = children[0]->Turn();
    return a + weight * (children[1]->Turn() - a);
}

SpeedTablePlayer* SpeedTablePlayer::Create(const SpeedTableClip& t, bool isMirrored)
{
    if (t.count <= 0) {
        return nullptr;
    }
    SpeedTablePlayer* p = NewFromPool<SpeedTablePlayer>();
    if (p != nullptr && !p->Make(t, isMirrored)) {
        delete p;
        return nullptr;
    }
    return p;
}

void SpeedTablePlayer::Start(const MotionBase& motion, float speed)
{
    const float v = motion.OwnerSpeed();
    // The table is searched with the speed of an unscaled body: speed 6 at scale 1.2 looks up 5.
    const float r = motion.scale > 0.0f ? v / motion.scale : v;
    const int i = std::max(table->FindSegment(r, 1.0f), 0);
    SetPair(i, table->SegmentWeight(i, r), speed);
    const float d = children[0]->Duration();
    fraction = d > 0.0f ? children[0]->card->GetTime() * 0.001f / d : 0.0f;
}

FittedSequencePlayer* FittedSequencePlayer::Create(const SpeedTableClip& t, bool isMirrored)
{
    if (t.count <= 0) {
        return nullptr;
    }
    auto* p = new (std::nothrow) FittedSequencePlayer;
    if (p != nullptr && !p->Make(t, isMirrored)) {
        delete p;
        return nullptr;
    }
    return p;
}

// Copies the run's steps, so later changes to the run need another call. Steps beyond kMaxSegments
// are dropped, and the last one kept holds its start speed. Two steps of 0.5 s with start speeds 2
// and 4 become starts 0 and 0.5 with accelerations 4 and 0.
void FittedSequencePlayer::FitToRun(const MotionBase& run)
{
    segmentCount = std::min(run.runSegmentCount, kMaxSegments);
    if (run.runSegments == nullptr) {
        segmentCount = 0;
    }
    float start = 0.0f;
    for (int k = 0; k < segmentCount; ++k) {
        const RunSegment& s = run.runSegments[k];
        Segment& g = segments[k];
        g.start = start;
        g.speed = s.startSpeed;
        g.position = s.startDistance;
        // The speed moves linearly to the next step's start speed.
        const bool last = k + 1 >= segmentCount;
        g.acceleration = !last && s.duration > 0.0f ? (run.runSegments[k + 1].startSpeed - s.startSpeed) / s.duration
                                                    : 0.0f;
        // Negative durations count as 0 so that the starts never decrease, which the search in
        // SegmentAt() depends on.
        start += std::max(s.duration, 0.0f);
    }
}

int FittedSequencePlayer::SegmentAt(float t) const
{
    // The last segment that starts at or before t.
    int lo = 0, hi = segmentCount - 1;
    while (lo < hi) {
        // Rounding up is needed: with lo 0 and hi 1 a rounded-down middle would be 0, and lo = mid
        // would loop forever.
        const int mid = (lo + hi + 1) / 2;
        if (segments[mid].start <= t) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

float FittedSequencePlayer::SpeedAt(float t) const
{
    // SegmentAt() needs at least one segment; without any, the motion's own speed is used, or 0
    // before Start().
    if (segmentCount == 0) {
        return motion != nullptr ? motion->speed : 0.0f;
    }
    const Segment& g = segments[SegmentAt(t)];
    const float c = std::max(t - g.start, 0.0f);
    return g.speed + c * g.acceleration;
}

float FittedSequencePlayer::PositionAt(float t) const
{
    if (segmentCount == 0) {
        return t * SpeedAt(t);
    }
    const Segment& g = segments[SegmentAt(t)];
    const float c = std::max(t - g.start, 0.0f);
    // Distance under constant acceleration within the step: from position 0 at speed 2 with
    // acceleration 4, 0.25 s gives 0.5 + 0.125 = 0.625.
    return g.position + c * g.speed + 0.5f * c * c * g.acceleration;
}

void FittedSequencePlayer::Start(const MotionBase& m, float speed)
{
    // Must be set before SpeedAt() below, which reads the motion when no steps were copied. It is
    // kept by address, so the motion has to stay alive while the player runs.
    motion = &m;
    scale = m.scale;
    time = 0.0f;
    const float v = SpeedAt(0.0f);
    const float r = scale > 0.0f ? v / scale : v;
    const int i = std::max(table->FindSegment(r, 1.0f), 0);
    SetPair(i, table->SegmentWeight(i, r), speed);
    const float d = children[0]->Duration();
    fraction = d > 0.0f ? children[0]->card->GetTime() * 0.001f / d : 0.0f;
}

void FittedSequencePlayer::Advance(float dt)
{
    if (motion == nullptr) {
        SequencePlayer::Advance(dt);
        return;
    }
    // Ground covered, not time, drives the clips here. It has to be measured before the clock
    // moves on.
    const float covered = PositionAt(time + dt) - PositionAt(time);
    time += dt;
    Follow(SpeedAt(time));
    // One cycle of the blend covers its blended distance (on the scaled body).
    const SpeedTableClip::Element& a = table->elements[index];
    const SpeedTableClip::Element& b = table->elements[std::min(index + 1, table->count - 1)];
    // Computed after Follow(), which may have changed index and weight. Distances 2 and 3 at
    // weight 0.5 and scale 1.2 give a cycle of 3, so covering 0.15 adds 0.05 to the fraction.
    const float cycle = (a.distance + weight * (b.distance - a.distance)) * (scale > 0.0f ? scale : 1.0f);
    // A pair that covers no distance leaves the fraction where it is and avoids a division by
    // zero.
    if (cycle > 0.0f) {
        SetPlayedFraction(fraction + covered / cycle);
    }
}

ClipPlayerBase* SpeedTableClip::CreatePlayer(const MotionBase* motion, bool isMirrored) const
{
    if (motion == nullptr) {
        return nullptr;
    }
    if (motion->Kind() == MotionBase::kDynamicRun) {
        FittedSequencePlayer* p = FittedSequencePlayer::Create(*this, isMirrored);
        if (p != nullptr) {
            // Fitted before the player is handed out because Start() picks the first pair from the
            // speed of the copied steps.
            p->FitToRun(*motion);
        }
        return p;
    }
    return SpeedTablePlayer::Create(*this, isMirrored);
}

// ---------------------------------------------------------------------------
// Composites

CrossFadePlayer* CrossFadePlayer::Create(const CompositeClip& c, const MotionBase& motion, bool isMirrored)
{
    if (c.count <= 0 || c.parts == nullptr || c.parts[0].clip == nullptr) {
        return nullptr;
    }
    auto* p = new (std::nothrow) CrossFadePlayer;
    if (p == nullptr) {
        return nullptr;
    }
    p->mirrored = isMirrored;
    p->fade = motion.Kind() == MotionBase::kDynamicRun ? kRunFade : kSequenceFade;
    // Without a usable second part the first one is played twice, in two separate players, so that
    // the blend still has two cards.
    const int next = c.count > 1 && c.parts[1].clip != nullptr ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
        // Each part chooses its own player for this motion and may refuse; the whole composite is
        // then given up, along with any part already made.
        p->parts[i] = c.parts[i == 0 ? 0 : next].clip->CreatePlayer(&motion, isMirrored);
        if (p->parts[i] == nullptr) {
            delete p;
            return nullptr;
        }
        p->parts[i]->child = true;
    }
    p->blend = IAL0_BlendCard::Create(p->parts[0]->Card(), p->parts[1]->Card(), p->fade);
    if (p->blend == nullptr) {
        delete p;
        return nullptr;
    }
    return p;
}

CrossFadePlayer::~CrossFadePlayer()
{
    delete blend;
    delete parts[0];
    delete parts[1];
}

// Refits speed-table and run-clip parts; a part of another type keeps its timing. A run without
// usable timing leaves a run-clip part unchanged.
void CrossFadePlayer::FitToRun(const MotionBase& run)
{
    for (ClipPlayerBase* p : parts) {
        if (auto* s = dynamic_cast<FittedSequencePlayer*>(p)) {
            s->FitToRun(run);
        } else if (auto* r = dynamic_cast<RunClipPlayer*>(p)) {
            float T = 0.0f, D = 0.0f, vA = 0.0f;
            if (RunTiming(run, &T, &D, &vA)) {
                r->FitToRun(T, D, vA);
            }
        }
    }
}

float CrossFadePlayer::PlayedFraction() const
{
    return Mix(parts[0]->PlayedFraction(), parts[1]->PlayedFraction());
}

void CrossFadePlayer::Advance(float dt)
{
    parts[0]->Advance(dt);
    parts[1]->Advance(dt);
    // The field is a stored copy of the mixed value, so it has to be refreshed once both parts
    // have moved.
    fraction = PlayedFraction();
}

void CrossFadePlayer::SetPlayedFraction(float f)
{
    parts[0]->SetPlayedFraction(f);
    parts[1]->SetPlayedFraction(f);
    fraction = f;
}

void CrossFadePlayer::FollowSpeed(float r)
{
    parts[0]->FollowSpeed(r);
    parts[1]->FollowSpeed(r);
}

void CrossFadePlayer::Start(const MotionBase& motion, float speed)
{
    parts[0]->Start(motion, speed);
    parts[1]->Start(motion, speed);
    fraction = PlayedFraction();
}

float CrossFadePlayer::Length() const
{
    return Mix(parts[0]->Length(), parts[1]->Length());
}

float CrossFadePlayer::Duration() const
{
    return Mix(parts[0]->Duration(), parts[1]->Duration());
}

float CrossFadePlayer::Turn() const
{
    return Mix(parts[0]->Turn(), parts[1]->Turn());
}

ClipPlayerBase* MotionClip::CreatePlayer(const MotionBase* motion, bool isMirrored) const
{
    // The motion's kind does not matter for a plain clip; only its presence is checked.
    return motion != nullptr ? SingleClipPlayer::Create(*this, isMirrored) : nullptr;
}

ClipPlayerBase* CompositeClip::CreatePlayer(const MotionBase* motion, bool isMirrored) const
{
    // A composite cross-fades between its parts, which a single-clip motion
    // cannot play.
    if (motion == nullptr || motion->Kind() == MotionBase::kSingleClip) {
        return nullptr;
    }
    CrossFadePlayer* p = CrossFadePlayer::Create(*this, *motion, isMirrored);
    if (p != nullptr && motion->Kind() == MotionBase::kDynamicRun) {
        p->FitToRun(*motion);
    }
    return p;
}
