// The running motion of a plan: the chain of motions the character plays
// now and those queued behind it, the character's kinematic record and the
// clip's contact data. The builders append the motions they make to the
// plan's own chain; the take-over merges that chain into the runner.
#pragma once

#include "anim/KeepClear.h"
#include "anim/MotionBase.h"

#include <cstdint>

class IAL0_Animation;
class IAL0_AnimationCard;
class MotionClipBase;
namespace MotionUnit {
class SelectionSlot;
}

// The root translations at which the cards of a runner's clips ended their
// last frame's root travel. A frame's travel mostly starts at the card time
// where the one before ended, and the clip's translation there is taken
// from here rather than sampled again. Each place keeps what its answer
// was worked out from (the card, its clip and mirroring, the card time).
struct RootTravelMemo {
    // Two cards each for the playing selection's player and the older
    // one it blends from.
    static constexpr int kPlaces = 4;
    struct Place {
        const IAL0_AnimationCard* card = nullptr;
        const IAL0_Animation* animation = nullptr;
        std::uint32_t mirrored = 0;
        std::uint32_t timeBits = 0;
        Vec4 translation{};
    };
    Place places[kPlaces];
    // The cosine and sine the travel was last turned by, with the facing
    // they came from: a facing nobody turned since needs neither again.
    struct Heading {
        PolarVec2 from;
        float cosine = 1.0f;
        float sine = 0.0f;
        bool known = false;
    };
    Heading heading;
};

// A chain of motions linked by their chained-motion field; each motion
// deletes the one chained behind it.
class MotionChain {
public:
    MotionChain() = default;
    MotionChain(const MotionChain&) = delete;
    MotionChain& operator=(const MotionChain&) = delete;
    virtual ~MotionChain() { DeleteAll(); }

    // Forgets the motions without deleting them.
    void Clear();
    void DeleteAll();
    // The motion (and what is chained behind it) follows the tail, whose old
    // successor is deleted. Always true.
    bool Append(MotionBase* motion);
    // Moves the other chain behind this one and empties it.
    void AppendChain(MotionChain& other);

    MotionBase* first = nullptr;
    MotionBase* last = nullptr;
    std::int32_t count = 0;
};

class MotionRunner : public MotionChain {
public:
    static constexpr float kNoRemaining = -10000.0f;

    MotionRunner() { shared.kinematic = &record; }
    MotionRunner(const MotionRunner&) = delete;
    MotionRunner& operator=(const MotionRunner&) = delete;
    ~MotionRunner() override;

    // Subtracts dt from the remaining time; answers it.
    float AdvanceTime(float dt);
    // Stores the record and empties the list of selection slots.
    void SetKinematicRecord(const KinematicRecord& r);
    // Puts the slot at the next free place (at most three) with this runner
    // as its owner; the first plays the current motion's clips.
    bool AddSelectionSlot(MotionUnit::SelectionSlot* slot);
    // Turns the facing towards the goal of the query that made the playing
    // selection, refreshes the contact value and keeps the direction a unit
    // vector.
    void Steer();
    // Merges the chain in at time t: below one frame it replaces the current
    // motion; t > 0 links it after the motion playing t from now; -1 appends.
    // Other negative times answer false and leave the chain to the caller;
    // otherwise the given chain is emptied (the runner owns its motions).
    bool Insert(MotionChain& chain, int mode, float t);
    bool Replace(MotionChain& chain, int mode, float t);
    // 0 while the current motion runs, 2 when it finished and is the last,
    // 1 when the next one became current.
    int NextMotion();
    // Makes the motion current: bound to this runner, the old current
    // motion detached and deleted, the source referenced.
    void DetachCurrent(MotionBase* motion);
    // Moves the kinematic record by the playing motion's root motion.
    void UpdatePosition();
    // Rotates a ground vector by a direction given as (cos, sin).
    static void RotateByDirection(PolarVec2& v, const PolarVec2& unitDirection);
    // The velocity's part along the constraint direction (the target
    // vector, when known) is limited to the constraint limit (0 removes
    // it); a part against it is kept.
    void ConstrainVelocity();
    // One frame: the time runs on, the current motion is steered or moved.
    void Update(float dt);

    MotionBase* Current() const { return first; }

    static constexpr int kMaxSlots = 3;
    MotionUnit::SelectionSlot* slots[kMaxSlots] = {nullptr, nullptr, nullptr};
    int slotCount = 0;
    float timeSpent = 0.0f;
    float contactValue = 0.0f;
    KinematicRecord record;
    MotionUnit::MotionLimits* source = nullptr;
    MotionBase* firstEver = nullptr;
    float remaining = kNoRemaining;
    const MotionClipBase* playingClip = nullptr;
    PolarVec2 target;  // the constraint direction
    float constraintLimit = 0.0f;
    int motionState = 0;
    float speedScale = 1.0f;
    // What the queries of its motions read of the character: the record.
    MotionState shared;
    // What the character is kept clear of (the plan's requests).
    MotionKeepClear keepClear;
    // The root travel of the playing clips' last frame.
    RootTravelMemo rootTravel;

private:
    // The facing Steer made a unit vector last, and what it was before: a
    // facing nobody turned since is not worked out again.
    PolarVec2 m_unitFacingFrom;
    PolarVec2 m_unitFacing;
    bool m_unitFacingKnown = false;
    // Starts the current motion's query and consumes the time spent.
    void StartCurrent();
    // The motion playing `t` after now and the time left in it.
    MotionBase* FindAt(float t, float* rest);
    bool LinkAt(MotionChain& chain, float t);
    // Deletes what follows m; m becomes the tail.
    void CutAfter(MotionBase* m);
};
