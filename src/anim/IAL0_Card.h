// The pose tree that drives a skeleton: cards. Leaves play clips
// (IAL0_AnimationCard over an IAL0_Animation); when the skeleton is
// evaluated, the tree writes a pose program of 32-bit command words that the
// skeleton layer runs once per joint on a stack of joint poses.
//
// This first version has the root card and the animation card. The clip's
// key data is not sampled yet: command 1 gives each joint its rest pose, so
// an animation card shows its skeleton's still pose. Blends, additions,
// held poses and the cards' events come with the motion engine.
#pragma once

#include "anim/SkeletonFileCache.h"
#include "foundation/FixedPool.h"

#include <cstdint>

class ChunkBlock;
class ChunkRecord;

// One clip of an animation pack.
class IAL0_Animation : public FixedPooled<IAL0_Animation> {
public:
    static constexpr int kPoolCount = 150;

    // count cleared clips in one run of the pool; null without a pool, for
    // a count of 0 or when the pool cannot serve it. Deleting the first
    // returns the whole run.
    static IAL0_Animation* NewArray(std::uint32_t count);

    // Reads the clip's header (frames, looping, rate) and channel masks
    // from its group record. False when the record is not a group or has no
    // header.
    bool InitFromRecord(const ChunkRecord* clipRecord);
    // Finds the clip by name in the pack's sorted name table (letters
    // compared without regard to case; the walk stops at the first name
    // that sorts after it) and initialises it from its record.
    static bool SetFromPack(const ChunkBlock& block, IAL0_Animation& animation, const char* name);
    // (frames - 1) / (rate x 0.001); 0 for a clip without frames or rate.
    float GetDuration() const;

    std::uint32_t channelCounts = 0;
    const std::uint8_t* channelMasks = nullptr;
    const ChunkRecord* record = nullptr;
    const ChunkRecord* header = nullptr;
    std::uint32_t looping = 0;
    float rate = 0.0f;
    std::uint32_t frames = 0;
};

// A pose program: command words, float operands stored as their bits, ended
// by a 0 word.
struct IAL0_PoseProgram {
    static constexpr std::uint32_t kCapacity = 256;

    enum Command : std::uint32_t {
        kEnd = 0,
        kClipPose = 1,
        kMirrorPose = 3,
        kMirrorJoint = 4,
        kBlend = 5,
        kWriteMatrix = 7,
        kAddRotation = 8,
        kRestPose = 9,
    };

    // False when the program is full (the word is dropped).
    bool Push(std::uint32_t word);
    bool PushFloat(float value);
    // Runs the program for one joint and gives its local pose. False for an
    // unknown command, a stack that runs dry or overflows, or a program
    // without a write command.
    bool Run(const SkeletonHierarchy& hierarchy, std::uint32_t joint, JointPose& out) const;

    std::uint32_t words[kCapacity] = {};
    std::uint32_t count = 0;
    bool overflowed = false;
};

class IAL0_Card {
public:
    enum Type : int { kAnimationCard = 0, kBlendCard = 1, kAddCard = 2, kHoldPositionCard = 4 };

    IAL0_Card();
    virtual ~IAL0_Card() = default;

    virtual bool CanSynchronise() const { return false; }
    virtual float GetDuration() const = 0;
    virtual void Advance(float dt) { time += dt; }
    // Writes the card's commands for every joint.
    virtual void EmitPose(IAL0_PoseProgram& program) const { (void)program; }
    virtual float GetTime() const { return time; }
    virtual int GetType() const = 0;
    virtual void SetTime(float t) { time = t; }

    float time;
    std::uint32_t mirrored;
};

class IAL0_AnimationCard : public IAL0_Card, public FixedPooled<IAL0_AnimationCard> {
public:
    static constexpr int kPoolCount = 200;
    // flags
    static constexpr std::uint8_t kWrapped = 1u << 0;
    static constexpr std::uint8_t kStoppedAtEnd = 1u << 1;
    static constexpr std::uint8_t kTimeSet = 1u << 3;

    IAL0_AnimationCard();
    // A card from its pool playing the clip; null without a pool.
    static IAL0_AnimationCard* Create(const IAL0_Animation* animation, float value);
    // The pool's delete operator (both bases are empty of one).
    using FixedPooled<IAL0_AnimationCard>::operator delete;

    virtual void SetAnimation(const IAL0_Animation* clip, float cardValue);
    void Reset();

    float GetDuration() const override;
    void Advance(float dt) override;
    void EmitPose(IAL0_PoseProgram& program) const override;
    int GetType() const override { return kAnimationCard; }
    void SetTime(float t) override;

    JointPose rootPoses[4];
    float speed = 1.0f;
    float value = 0.0f;
    float weight = 1.0f;
    const IAL0_Animation* animation = nullptr;
    std::uint8_t flags = 0;
    float turn = 0.0f;
    float turnSin = 0.0f;
    float turnCos = 1.0f;

private:
    void WrapOrClamp();
};
