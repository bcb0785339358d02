// Clip players: the per-play objects that drive the cards of a character's
// skeleton for one chosen clip. A card's clock runs in milliseconds, so a
// player's card rate is 1000 x its playback rate.
//
// Single-clip players share a pool of 250 (the run-clip players of dynamic
// moves will share it too), speed-table players a pool of 60.
#pragma once

#include "anim/IAL0_Card.h"
#include "foundation/FixedPool.h"

class MotionBase;
class MotionClip;
class SpeedTableClip;

class ClipPlayerBase {
public:
    virtual ~ClipPlayerBase() = default;
    void Store(void* value) { stored = value; }

    virtual float PlayedFraction() const { return fraction; }
    virtual void Advance(float dt) = 0;
    virtual void SetPlayedFraction(float f) = 0;
    virtual void Start(const MotionBase& motion, float speed) = 0;
    virtual float Length() const = 0;
    virtual float Duration() const = 0;
    virtual float Turn() const = 0;
    virtual IAL0_Card* Card() = 0;
    // Sets the card's time (milliseconds) and answers the card.
    IAL0_Card* CardAtTime(float t)
    {
        IAL0_Card* c = Card();
        if (c != nullptr) {
            c->SetTime(t);
        }
        return c;
    }

    void* stored = nullptr;
    float fraction = 0.0f;
    float speedFactor = 1.0f;
    bool mirrored = false;
};

class SingleClipPlayer : public ClipPlayerBase, public FixedPooled<SingleClipPlayer> {
public:
    // Shared with the run-clip players; the pool is rounded up to whole
    // groups of 16 (the console's pool of motion-database nodes).
    static constexpr int kPoolCount = 250;
    using FixedPooled<SingleClipPlayer>::operator delete;

    // A player from its pool bound to the clip; null without a pool or card.
    static SingleClipPlayer* Create(const MotionClip& clip, bool mirrored);
    ~SingleClipPlayer() override;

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

// The element pair of a speed table that blends to the motion's speed.
class SpeedTablePlayer : public ClipPlayerBase, public FixedPooled<SpeedTablePlayer> {
public:
    // The console's pool of motion-database records.
    static constexpr int kPoolCount = 60;
    using FixedPooled<SpeedTablePlayer>::operator delete;

    static SpeedTablePlayer* Create(const SpeedTableClip& table, bool mirrored);
    ~SpeedTablePlayer() override;

    void Advance(float dt) override;
    void SetPlayedFraction(float f) override;
    // Picks the segment and weight for speed / the motion's clip scale.
    void Start(const MotionBase& motion, float speed) override;
    float Length() const override;
    float Duration() const override;
    float Turn() const override;
    IAL0_Card* Card() override { return blend; }

    const SpeedTableClip* table = nullptr;
    SingleClipPlayer* children[2] = {nullptr, nullptr};
    IAL0_BlendCard* blend = nullptr;
    int index = -1;  // -1 before the start
    float weight = 0.0f;
};

// Makes the players' pools (once).
void ClipPlayerCreatePools();
