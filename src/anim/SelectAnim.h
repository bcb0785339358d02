// Selections: the clip a motion query chose, held while its motion plays.
// A selection owns the clip player and produces the card the character's
// skeleton is posed by, blending from the selection it took over from while
// its transition timer runs. The timer runs on frame times.
#pragma once

#include "anim/PolarVec2.h"
#include "foundation/FixedPool.h"

class ClipPlayerBase;
class IAL0_BlendCard;
class IAL0_Card;
class MotionEntry;

namespace MotionUnit {

class CParamIdList;
class CSelectAnim;

class SelectionTimer {
public:
    static constexpr int kAccumulate = 1;
    static constexpr float kEnded = 3.0f;  // told to the listener when the transition ends

    void SetProgress(float x);
    void Update(float dt, float now);
    void SetTime(float t);
    bool Running() const { return progress >= 0.0f && progress < 1.0f; }

    float start = 0.0f;
    float duration = 0.0f;            // absolute mode
    float accumulateDuration = 0.0f;  // accumulating mode
    int mode = kAccumulate;
    CSelectAnim* listener = nullptr;  // the selection this one takes over from
    float progress = 0.0f;
    float accumulated = 0.0f;
    bool notify = true;

private:
    void Tell();
};

class CSelectAnim : public FixedPooled<CSelectAnim> {
public:
    static constexpr int kPoolCount = 100;
    using FixedPooled<CSelectAnim>::operator delete;

    // A selection from its pool; null without a pool.
    static CSelectAnim* Create();
    virtual ~CSelectAnim();
    virtual bool IsImpact() const { return false; }

    // Takes the player (the selection deletes it) for the entry's clip.
    void Init(MotionEntry* entry, ClipPlayerBase* player, bool mirrored);
    // The card to evaluate: the player's, blended with the older
    // selection's while the transition runs (nesting along a chain).
    IAL0_Card* BuildCard();
    // Runs the transition timer; answers whether it is still running.
    bool Advance(float dt, float now);
    // Called on the older selection: moves its timer and clip to position x
    // of the newer one's transition; ignored outside [0, 1].
    void SetBlendPosition(float x);

    PolarVec2 orientation;
    IAL0_BlendCard* blend = nullptr;
    SelectionTimer timer;
    float transitionBase = 0.0f;
    float transitionRange = 0.0f;  // -1 at a hand-over
    float transitionPosition = 0.0f;
    CSelectAnim* successor = nullptr;  // the selection that took over from this one
    MotionEntry* entry = nullptr;
    ClipPlayerBase* player = nullptr;
    bool mirrored = false;
    float start[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
};

// Hands the query's new selection over from the old one: the new one's
// timer listens to the old one, which links back to it.
CSelectAnim* TakeOver(CSelectAnim* fresh, CSelectAnim* old);

void SelectAnimCreatePools();

}  // namespace MotionUnit
