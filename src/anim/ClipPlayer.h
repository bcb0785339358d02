// Clip players: the per-play objects that drive the cards of a character's
// skeleton for one chosen clip. A card's clock runs in milliseconds, so a
// player's card rate is 1000 x its playback rate.
//
// Single-clip and run-clip players share one pool of 250 (the pool of
// motion-database nodes, MotionDbNode), speed-table players a pool of 60
// (the motion-database records, MotionDbRecord), timed players a pool of 2; the fitted sequence
// and cross-fade players come from the heap. Every player is on one global
// list so that a match's tear-down can delete whatever is left.
#pragma once

#include "anim/IAL0_Card.h"
#include "foundation/FixedPool.h"

class MotionBase;
class MotionClip;
class DynamicMoveClip;
class SpeedTableClip;
class CompositeClip;

class ClipPlayerBase {
public:
    ClipPlayerBase();
    virtual ~ClipPlayerBase();
    ClipPlayerBase(const ClipPlayerBase&) = delete;
    ClipPlayerBase& operator=(const ClipPlayerBase&) = delete;
    void Store(void* value) { stored = value; }

    virtual float PlayedFraction() const { return fraction; }
    virtual void Advance(float dt) = 0;
    virtual void SetPlayedFraction(float f) = 0;
    virtual void Start(const MotionBase& motion, float speed) = 0;
    virtual float Length() const = 0;
    virtual float Duration() const = 0;
    virtual float Turn() const = 0;
    virtual IAL0_Card* Card() = 0;
    // The character's speed now, divided by the motion's clip scale: players
    // whose clips are chosen by speed follow it (the others ignore it).
    virtual void FollowSpeed(float) {}
    // Sets the card's time (milliseconds) and answers the card.
    IAL0_Card* CardAtTime(float t)
    {
        IAL0_Card* c = Card();
        if (c != nullptr) {
            c->SetTime(t);
        }
        return c;
    }

    // The global list, oldest first.
    static ClipPlayerBase* First() { return ms_pFirst; }
    ClipPlayerBase* Next() const { return m_pNext; }
    static int Count();
    // Deletes every player that no other player owns (their children go
    // with them); answers how many were deleted.
    static int DeleteAll();

    void* stored = nullptr;
    float fraction = 0.0f;
    float speedFactor = 1.0f;
    bool mirrored = false;
    bool child = false;  // owned (and deleted) by another player
    ClipPlayerBase** holder = nullptr;  // cleared when the player goes first

private:
    ClipPlayerBase* m_pPrev = nullptr;
    ClipPlayerBase* m_pNext = nullptr;
    static ClipPlayerBase* ms_pFirst;
    static ClipPlayerBase* ms_pLast;
};

// Plays one clip on one animation card.
class ClipCardPlayer : public ClipPlayerBase {
public:
    ~ClipCardPlayer() override;

    void BindClip(const MotionClip& clip, bool mirrored);
    void Advance(float dt) override;
    void SetPlayedFraction(float f) override;
    void Start(const MotionBase& motion, float speed) override;
    float Length() const override;
    float Duration() const override;
    float Turn() const override;
    IAL0_Card* Card() override { return card; }

    const MotionClip* clip = nullptr;
    IAL0_AnimationCard* card = nullptr;
};

class SingleClipPlayer : public ClipCardPlayer, public FixedPooled<SingleClipPlayer> {
public:
    static constexpr int kPoolCount = 250;
    using FixedPooled<SingleClipPlayer>::operator delete;

    // A player from its pool bound to the clip; null without a pool or card.
    static SingleClipPlayer* Create(const MotionClip& clip, bool mirrored);
};

// A dynamic move's clip played by a run: the clip's playback is stretched
// so that one pass of it lasts the run. Lives in the single-clip pool.
class RunClipPlayer : public SingleClipPlayer {
public:
    static RunClipPlayer* Create(const DynamicMoveClip& clip, bool mirrored);
    // Fits the clip's speed profile to a run of distance D in time T from
    // speed vA; on success the clip plays once over T. False (the playback
    // unchanged) when no profile in the clip's band covers the run.
    bool FitToRun(float T, float D, float vA);
    float Length() const override;
};

// A dynamic move's clip played by a motion that is not a run: the clip
// plays once over its profile's limit time.
class TimedClipPlayer : public ClipCardPlayer, public FixedPooled<TimedClipPlayer> {
public:
    static constexpr int kPoolCount = 2;
    using FixedPooled<TimedClipPlayer>::operator delete;

    static TimedClipPlayer* Create(const DynamicMoveClip& clip, bool mirrored);
    void Advance(float dt) override;
    float Length() const override;
};

// A pair of neighbouring elements of a speed table blended by a weight.
class SequencePlayer : public ClipPlayerBase {
public:
    ~SequencePlayer() override;

    void Advance(float dt) override;
    void SetPlayedFraction(float f) override;
    float Length() const override;
    float Duration() const override;
    float Turn() const override;
    IAL0_Card* Card() override { return blend; }

    const SpeedTableClip* table = nullptr;
    SingleClipPlayer* children[2] = {nullptr, nullptr};
    IAL0_BlendCard* blend = nullptr;
    int index = -1;  // -1 before the start
    float weight = 0.0f;

    // The pair and weight that blend to speed r (already divided by the
    // clip scale); the cycle keeps its phase when the pair changes.
    void Follow(float r);

protected:
    // Makes the children and the blend card; false when one is missing.
    bool Make(const SpeedTableClip& table, bool mirrored);
    // Elements (i, i + 1) blended by w (clamped to [0, 1]) at the playback
    // rate, both children stepping over the blend's duration so they stay
    // in step.
    void SetPair(int i, float w, float rate);
    void SetWeight(float w);
    float rate = 1.0f;  // the playback rate the player was started with
};

// The element pair of a speed table that blends to the motion's speed.
class SpeedTablePlayer : public SequencePlayer, public FixedPooled<SpeedTablePlayer> {
public:
    static constexpr int kPoolCount = 60;
    using FixedPooled<SpeedTablePlayer>::operator delete;

    static SpeedTablePlayer* Create(const SpeedTableClip& table, bool mirrored);
    // Picks the segment and weight for the motion's speed / its clip scale.
    void Start(const MotionBase& motion, float speed) override;
    // Each frame the pair and weight follow the character's speed.
    void FollowSpeed(float r) override { Follow(r); }
};

// A speed table played by a run whose speed changes along piecewise speed
// segments: each frame the pair and weight follow the run's speed and the
// cycle advances by the distance the run covers, so the feet keep pace.
class FittedSequencePlayer : public SequencePlayer {
public:
    struct Segment {
        float start = 0.0f;         // time
        float speed = 0.0f;         // at the start
        float acceleration = 0.0f;  // constant within the segment
        float position = 0.0f;      // distance covered at the start
    };
    static constexpr int kMaxSegments = 8;

    static FittedSequencePlayer* Create(const SpeedTableClip& table, bool mirrored);
    // Takes the run's timing steps (none: a constant speed).
    void FitToRun(const MotionBase& run);
    void Start(const MotionBase& motion, float speed) override;
    void Advance(float dt) override;
    // The run's speed and distance at time t.
    float SpeedAt(float t) const;
    float PositionAt(float t) const;

    Segment segments[kMaxSegments];
    int segmentCount = 0;
    float time = 0.0f;
    float scale = 1.0f;  // the motion's clip scale
    const MotionBase* motion = nullptr;

private:
    int SegmentAt(float t) const;
};

// Two parts of a composite played together, faded by a weight:
// values = a x (1 - w) + w x b.
class CrossFadePlayer : public ClipPlayerBase {
public:
    static constexpr float kSequenceFade = 0.5f;
    static constexpr float kRunFade = 1.0f;

    static CrossFadePlayer* Create(const CompositeClip& clip, const MotionBase& motion, bool mirrored);
    ~CrossFadePlayer() override;
    // Fits both parts to the run.
    void FitToRun(const MotionBase& run);

    float PlayedFraction() const override;
    void Advance(float dt) override;
    void SetPlayedFraction(float f) override;
    void Start(const MotionBase& motion, float speed) override;
    void FollowSpeed(float r) override;
    float Length() const override;
    float Duration() const override;
    float Turn() const override;
    IAL0_Card* Card() override { return blend; }

    ClipPlayerBase* parts[2] = {nullptr, nullptr};  // the current part and the next
    int index = 0;
    float fade = kSequenceFade;
    IAL0_BlendCard* blend = nullptr;

private:
    float Mix(float a, float b) const { return a * (1.0f - fade) + fade * b; }
};

// The run's whole time, distance and start speed from its timing steps;
// false when it has none.
bool RunTiming(const MotionBase& run, float* T, float* D, float* vA);

// Makes the players' pools (once).
void ClipPlayerCreatePools();
