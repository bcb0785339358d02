// Selections: the clip a motion query chose, held while its motion plays.
// A selection owns the clip player and produces the card the character's
// skeleton is posed by, blending from the selection it took over from while
// its transition timer runs. The timer runs on frame times.
#pragma once

#include "anim/MotionEntry.h"
#include "anim/PolarVec2.h"
#include "foundation/FixedPool.h"

#include <cstdint>

class ClipPlayerBase;
class IAL0_BlendCard;
class IAL0_Card;
class MotionBase;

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
    void Reach(float x);
};

// What the plans of one character share with the selections that play for
// them: the heading the clip is played at, the entry and node playing, the
// foot mode. Reference counted; deleted when the last holder lets go.
struct PlanState {
    void AddRef() { ++refCount; }
    // Drops one reference; deletes the state at 0 or less.
    static void Release(PlanState* state);

    std::int32_t refCount = 0;
    float heading = 0.0f;
    MotionEntry* entry = nullptr;
    ClipPlayerBase* node = nullptr;
    std::int32_t footMode = 0;
};

class CSelectAnim : public FixedPooled<CSelectAnim> {
public:
    static constexpr int kPoolCount = 100;
    using FixedPooled<CSelectAnim>::operator delete;

    // How the orientation is chosen (ComputeOrientation).
    enum Orientation : int {
        kPlanHeading = 2,       // the plan's heading and the clip's start heading
        kCharacterHeading = 3,  // the character's heading likewise
        kOffsetLessStart = 4,   // the offset less the clip's start heading
        kSecondHeading = 5,     // the clip's second start heading
        kClipTurn = 7,          // the clip's total turn
        kExitHeading = 8,       // the clip's exit heading
    };

    // A selection from its pool; null without a pool.
    static CSelectAnim* Create();
    virtual ~CSelectAnim();
    // The play heading by the orientation kind, wrapped into (-pi, pi],
    // into the plan state's heading and the orientation target; other kinds
    // leave both.
    virtual void ComputeOrientation(float characterHeading);
    virtual bool IsImpact() const { return false; }

    void AddRef() { ++refCount; }
    // Drops one reference; deletes the selection at 0 or less.
    static void Release(CSelectAnim* selection);

    // Takes the player (the selection deletes it) for the entry's clip.
    void Init(MotionEntry* entry, ClipPlayerBase* player, bool mirrored);
    // The owner, the node (the player, which the selection takes) and the
    // plan state (referenced).
    void Bind(MotionBase* owner, ClipPlayerBase* node, PlanState* state);
    // The new state is referenced before the old one is released.
    void SetPlanState(PlanState* state);
    const PolarVec2& GetOrientationTarget() const { return target; }
    // Hands a value to the store operation of the plan state's node.
    void StoreInPlanNode(void* value);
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
    std::int32_t refCount = 0;
    PlanState* planState = nullptr;
    MotionBase* owner = nullptr;
    std::uint8_t active = 1;
    PolarVec2 target;  // the second orientation vector
    std::int32_t orientationKind = 0;
    float orientationOffset = 0.0f;
    // The action the playing clip leads on to (FollowOnAction), and the
    // clip's state that decides it in a ball chase.
    std::int32_t followOnAction = -1;
    std::int32_t clipState = 0;
};

// A selection for an impact: it keeps the clip's contact, scaled to the
// character's body, and turns the character by the contact it reacts to.
class CSelectAnimImpact : public CSelectAnim, public FixedPooled<CSelectAnimImpact> {
public:
    static constexpr int kPoolCount = 10;
    static constexpr int kStoredHeading = 14;  // orientation by the stored heading
    using FixedPooled<CSelectAnimImpact>::operator delete;
    using FixedPooled<CSelectAnimImpact>::g_Pool;
    using FixedPooled<CSelectAnimImpact>::g_bFirstArrayElement;

    static CSelectAnimImpact* Create();
    // With no half of the target known the target is cleared; else it
    // becomes the unit vector at the impact heading: the contact's
    // direction (otherDirection) turned by the contact offset's angle (less
    // it when mirrored, the other way round for kinds 4 and 7) while the
    // ball flight is active, the stored heading for kind 14, then the
    // orientation offset added.
    void ComputeOrientation(float otherDirection) override;
    bool IsImpact() const override { return true; }

    PolarVec2 contactOffset;
    Vec4 contactPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float contactTime = 0.0f;
    BallFlightRecord ballFlight;
    bool hasBallFlight = false;
    float storedHeading = 0.0f;
    // Up to the contact (plan time) the clip's root travel is scaled by the
    // character's body, so that his foot meets the ball where the scaled
    // contact point lies.
    float rootFactor = 1.0f;
    float scaleEnd = -1.0f;
};

// Start-up data of the motion engine: the packet template of the upload of
// a character's animation to the vector unit (DMA cnt, two ref tags whose
// addresses a renderer fills in its own copy, end with the program call),
// the engine's sixteen-bit settings and its three-word record.
constexpr std::uint32_t kAnimUploadPacket[20] = {
    0x10000001, 0, 0x01000101, 0x60010000, 26,         0x60010001, 17, 0, 0x30000004, 0,
    0,          0x6c040002, 0x30000068, 0,  0, 0x6c680006, 0x70000000, 0, 0x14000000, 0x10000000};
constexpr std::uint16_t kMotionSettings[20] = {0,      16,     32,     8,      0,      0,      8192,
                                               8192,   8192,   8192,   0x8000, 0x8000, 0x7000, 0x9000,
                                               0x7000, 0x9000, 0x7000, 0x7000, 0x9000, 0x9000};
constexpr std::uint32_t kMotionRecord[3] = {0, 1000000, 0};

// Hands the query's new selection over from the old one: the new one's
// timer listens to the old one, which links back to it.
CSelectAnim* TakeOver(CSelectAnim* fresh, CSelectAnim* old);

// Makes the selections' pools (once).
void SelectAnimCreatePools();

}  // namespace MotionUnit
