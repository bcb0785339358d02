// The pose tree that drives a skeleton: cards. Leaves play clips
// (IAL0_AnimationCard over an IAL0_Animation) or hand over ready poses
// (BakedPoseCard); inner cards blend two poses, add one onto another or hold
// a pose. When the skeleton is evaluated the tree writes a pose program of
// 32-bit command words, with the keys it samples copied into job records
// beside it; the skeleton layer runs the program once per joint on a stack of
// joint poses to get the joint's local matrix.
//
// Card clocks count milliseconds: a clip's rate is its frames per 1000 time
// units, and the key used at time t is that of frame floor(t x rate x 0.001).
#pragma once

#include "anim/IAL0_Events.h"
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
    // header. A clip whose masks, key table or keys reach past its record
    // is kept but poses its skeleton at rest (a debug line says so).
    bool InitFromRecord(const ChunkRecord* clipRecord);
    // Finds the clip by name in the pack's sorted name table (letters
    // compared without regard to case; the walk stops at the first name
    // that sorts after it) and initialises it from its record.
    static bool SetFromPack(const ChunkBlock& block, IAL0_Animation& animation, const char* name);
    // (frames - 1) / (rate x 0.001), worked as (frames - 1) x 1000 / rate so
    // that whole values come out whole; 0 for a clip without frames or rate.
    float GetDuration() const;
    // The clip's event record of that id (an array child of the header).
    const ChunkRecord* FindEvents(std::uint32_t id) const;

    // The keys around time t: A, B, the fraction between them and their
    // flags. False for a clip without usable keys.
    struct KeyPair {
        const std::uint8_t* a = nullptr;  // key data, from the masks' start
        const std::uint8_t* b = nullptr;
        float fraction = 0.0f;
        std::uint32_t flagsA = 0, flagsB = 0;
    };
    bool SelectKeys(float time, KeyPair& out) const;
    // The frame whose keys SelectKeys picks at time t: what it gives
    // depends on that frame alone. For a clip with keys.
    std::uint32_t FrameAt(float time) const;
    // SelectKeys of that frame.
    void KeysOfFrame(std::uint32_t frame, KeyPair& out) const;
    // One joint's pose at time t from the clip's keys (rest values where the
    // clip has no channel); the root-motion reader.
    void SampleJoint(float time, std::uint32_t joint, const JointPose& rest, JointPose& out) const;
    // The translation alone of SampleJoint's pose.
    void SampleTranslation(float time, std::uint32_t joint, const Vec4& rest, Vec4& out) const;
    // SampleJoint of the root from a rest pose of no turn and no move (with
    // the rotation and translation flags): the root-motion reader's.
    void SampleRoot(float time, JointPose& out) const;
    bool HasKeys() const { return valid; }
    std::uint32_t MaskWord(std::uint32_t kind, std::uint32_t word) const;
    bool HasChannel(std::uint32_t kind, std::uint32_t joint) const;
    // The position of joint's value in a key of that kind (its rank among the
    // kind's joints).
    std::uint32_t ChannelIndex(std::uint32_t kind, std::uint32_t joint) const;

    std::uint32_t channelCounts = 0;
    const std::uint8_t* channelMasks = nullptr;
    const ChunkRecord* record = nullptr;
    const ChunkRecord* header = nullptr;
    std::uint32_t looping = 0;
    float rate = 0.0f;
    std::uint32_t frames = 0;
    // Bytes of channel data from the masks on, and whether every key lies
    // inside them.
    std::uint32_t channelBytes = 0;
    bool valid = false;

    // Translations SampleTranslation worked out, by frame (one depends on
    // the frame and the joint alone): the motion code samples the root at
    // the start and at the end of every game frame, and an end's frame is
    // mostly the next start's. InitFromRecord clears them with the rest.
    struct TranslationSample {
        std::uint32_t frame = 0xffffffffu;  // none
        std::uint32_t joint = 0;
        Vec4 translation{};
    };
    static constexpr std::uint32_t kTranslationSamples = 8;
    mutable TranslationSample translationSamples[kTranslationSamples];
    // The root poses SampleRoot worked out, by frame likewise (a card's
    // time is set, and its root sampled, mostly at the same few frames);
    // InitFromRecord clears them too.
    struct RootSample {
        std::uint32_t frame = 0xffffffffu;  // none
        JointPose pose{};
    };
    static constexpr std::uint32_t kRootSamples = 8;
    mutable RootSample rootSamples[kRootSamples];
};

// The packed 32-bit rotation of the clips, decoded (x, y, z, w).
Vec4 IAL0_DecodeRotation(std::uint32_t packed);

// A joint mask of up to 128 joints.
struct IAL0_JointMask {
    std::uint32_t words[4] = {};
    static IAL0_JointMask AllOf(std::uint32_t joints);
    bool Any() const { return (words[0] | words[1] | words[2] | words[3]) != 0; }
};

// A job record of one sampled clip: its masks, counts, key flags and the two
// keys' values scattered to one entry per joint.
struct IAL0_ClipJob {
    static constexpr std::uint32_t kKind = 1;
    struct JointKey {
        std::uint32_t rotation;
        float translation[3];
        float scale[3];
    };
    std::uint32_t kind;
    std::uint32_t size;  // bytes of the record, a multiple of 16
    std::uint32_t masks[3][4];
    std::uint32_t channelCounts;
    std::uint32_t keyFlags;  // key A's flags at bits 8-9, key B's at 10-11
    std::uint32_t jointCount;
    std::uint32_t pad[3];
    // Then key A's and key B's entries, jointCount each.

    static std::uint32_t SizeFor(std::uint32_t joints);
    JointKey* Keys(int k) { return reinterpret_cast<JointKey*>(this + 1) + k * jointCount; }
    const JointKey* Keys(int k) const { return reinterpret_cast<const JointKey*>(this + 1) + k * jointCount; }
};

// A job record of ready joint poses (a baked-pose card's).
struct IAL0_PoseJob {
    static constexpr std::uint32_t kKind = 2;
    std::uint32_t kind;
    std::uint32_t size;
    std::uint32_t jointCount;
    std::uint32_t pad;
    // Then jointCount poses.

    static std::uint32_t SizeFor(std::uint32_t joints);
    JointPose* Poses() { return reinterpret_cast<JointPose*>(this + 1); }
    const JointPose* Poses() const { return reinterpret_cast<const JointPose*>(this + 1); }
};

// Stored poses of hold-position cards: a slot of one pose per joint.
namespace IAL0_PoseStore {
constexpr int kSlots = 16;
// A free slot, marked in use; -1 when every slot is taken.
int Take();
void Give(int slot);
}  // namespace IAL0_PoseStore

// A pose program: command words, float operands stored as their bits, ended
// by a 0 word, and the job area the cards write their records into.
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
        kPushPose = 9,
        kStorePose = 10,
        kRecallPose = 11,
    };

    // What a run reads besides the words.
    struct Context {
        const SkeletonHierarchy* hierarchy = nullptr;
        const std::uint8_t* jobs = nullptr;  // the first job record
        const std::uint8_t* jobsEnd = nullptr;
    };

    // False when the program is full (the word is dropped).
    bool Push(std::uint32_t word);
    bool PushFloat(float value);
    // A job record of size bytes at the free end of the job area, or null
    // when it does not fit.
    std::uint8_t* TakeJob(std::uint8_t* job, std::uint32_t size) const;
    // Runs the program for one joint and gives its local pose. False for an
    // unknown command, a stack that runs dry or overflows, a missing job
    // record or a program without a write command.
    bool Run(const Context& context, std::uint32_t joint, JointPose& out) const;
    // Whether a run stores or recalls a pose of the pose store.
    bool UsesPoseStore() const;

    std::uint32_t words[kCapacity] = {};
    std::uint32_t count = 0;
    bool overflowed = false;
    std::uint32_t jointCount = 0;           // joints of the skeleton posed
    std::uint8_t* jobEnd = nullptr;         // the job area's end
};

class IAL0_Card {
public:
    enum Type : int { kAnimationCard = 0, kBlendCard = 1, kAddCard = 2, kBakedPoseCard = 3, kHoldPositionCard = 4 };

    IAL0_Card();
    virtual ~IAL0_Card() = default;

    virtual bool CanSynchronise() const { return false; }
    virtual void ClearEvents() = 0;
    virtual void WantEvent(std::uint32_t id) = 0;
    virtual float GetDuration() const = 0;
    virtual void Advance(float dt) { time += dt; }
    // Moves the events queued since the last call into out (a blend pairs
    // and delivers its children's first); true when there were any.
    virtual bool TakeEvents(const IAL0_EventTarget& target, IAL0_EventList& out)
    {
        (void)target;
        (void)out;
        return false;
    }
    // Writes the card's commands for the joints of mask and its job records
    // from job on; the next free job position, or null when the job area is
    // full.
    virtual std::uint8_t* EmitPose(const IAL0_JointMask& mask, std::uint8_t* job, IAL0_PoseProgram& program)
    {
        (void)mask;
        (void)program;
        return job;
    }
    // The root joint's motion: the absolute pose and the change since the
    // previous call.
    virtual void GetRootMotion(JointPose& absolute, JointPose& change)
    {
        (void)absolute;
        (void)change;
    }
    virtual float GetSyncTimeFirst() const = 0;
    virtual float GetSyncTimeSecond() const = 0;
    virtual float GetSyncTimeThird() const = 0;
    virtual float GetTime() const { return time; }
    virtual int GetType() const = 0;
    virtual void SetTime(float t) { time = t; }

    float time;
    std::uint32_t mirrored;
};

// A root turn: the angle and the sine and cosine of half of it.
struct IAL0_CardTurn {
    void SetTurn(float angle);
    float turn = 0.0f;
    float turnSin = 0.0f;
    float turnCos = 1.0f;
};

class IAL0_AnimationCard : public IAL0_Card, public IAL0_CardTurn, public FixedPooled<IAL0_AnimationCard> {
public:
    static constexpr int kPoolCount = 200;
    // flags
    static constexpr std::uint8_t kWrapped = 1u << 0;
    static constexpr std::uint8_t kStoppedAtEnd = 1u << 1;
    static constexpr std::uint8_t kTimeSet = 1u << 3;

    IAL0_AnimationCard();
    ~IAL0_AnimationCard() override;
    // A card from its pool playing the clip; null without a pool.
    static IAL0_AnimationCard* Create(const IAL0_Animation* animation, float value);
    // The pool's delete operator (both bases are empty of one).
    using FixedPooled<IAL0_AnimationCard>::operator delete;

    virtual void SetAnimation(const IAL0_Animation* clip, float cardValue);
    void Reset();
    // Mode 1 moves through the clip to t so that events on the way are
    // passed (0 when a clip that does not loop would have to wrap); other
    // modes jump. 1 when done.
    int SetTime(int mode, float t);

    void ClearEvents() override;
    void WantEvent(std::uint32_t id) override;
    float GetDuration() const override;
    void Advance(float dt) override;
    bool TakeEvents(const IAL0_EventTarget& target, IAL0_EventList& out) override;
    std::uint8_t* EmitPose(const IAL0_JointMask& mask, std::uint8_t* job, IAL0_PoseProgram& program) override;
    void GetRootMotion(JointPose& absolute, JointPose& change) override;
    float GetSyncTimeFirst() const override { return time; }
    float GetSyncTimeSecond() const override { return time; }
    float GetSyncTimeThird() const override { return time; }
    int GetType() const override { return kAnimationCard; }
    void SetTime(float t) override;

    // The root joint's pose at card time t (milliseconds), clamped to the
    // clip; it does not move the card.
    void RootPoseAt(float t, JointPose& out) const;
    // The translation alone of RootPoseAt's pose.
    void RootTranslationAt(float t, Vec4& out) const;

    JointPose rootPoses[4];  // [0] the absolute root pose of the last call
    float speed = 1.0f;
    float value = 0.0f;
    float weight = 1.0f;
    const IAL0_Animation* animation = nullptr;
    std::vector<EventCursor> eventCursors;
    IAL0_EventList eventQueue;
    std::uint8_t flags = 0;

private:
    void WrapOrClamp();

    int m_Wraps = 0;  // loops passed since the last root-motion call
};

class IAL0_BlendCard : public IAL0_Card, public IAL0_CardTurn, public FixedPooled<IAL0_BlendCard> {
public:
    static constexpr int kPoolCount = 100;

    // A card from its pool blending a and b by w; null without a pool.
    static IAL0_BlendCard* Create(IAL0_Card* a, IAL0_Card* b, float w);
    using FixedPooled<IAL0_BlendCard>::operator delete;

    bool CanSynchronise() const override;
    void ClearEvents() override;
    void WantEvent(std::uint32_t id) override;
    float GetDuration() const override;
    void Advance(float dt) override;
    bool TakeEvents(const IAL0_EventTarget& target, IAL0_EventList& out) override;
    std::uint8_t* EmitPose(const IAL0_JointMask& mask, std::uint8_t* job, IAL0_PoseProgram& program) override;
    void GetRootMotion(JointPose& absolute, JointPose& change) override;
    float GetSyncTimeFirst() const override;
    float GetSyncTimeSecond() const override;
    float GetSyncTimeThird() const override;
    int GetType() const override { return kBlendCard; }

    IAL0_Card* childA = nullptr;
    IAL0_Card* childB = nullptr;
    float weight = 0.0f;
};

// What the pose of a tree of clip and blend cards is made of (each clip's
// animation, time and mirroring, each blend's weight), kept so that the pose
// program can be written after the cards are gone. The animations must live
// until then.
class IAL0_CardSnapshot {
public:
    static constexpr int kMaxNodes = 16;

    // False when the tree holds another kind of card or more than
    // kMaxNodes cards: its pose cannot be written later (EmitPose writes
    // nothing).
    bool Take(const IAL0_Card* root);
    // Writes what the tree's EmitPose wrote when it was taken.
    std::uint8_t* EmitPose(const IAL0_JointMask& mask, std::uint8_t* job, IAL0_PoseProgram& program) const;

private:
    // The cards in preorder.
    struct Node {
        const IAL0_Animation* animation;
        float value;  // a clip's time, a blend's weight
        std::uint32_t mirrored;
        bool blend;
        bool hasA, hasB;
    };
    // The index after the subtree of the node at index (worked out when the
    // pose is written, which is seldom, not when the cards are taken).
    int SubtreeEnd(int index) const;
    std::uint8_t* EmitNode(int index, const IAL0_JointMask& mask, std::uint8_t* job, IAL0_PoseProgram& program) const;

    Node nodes[kMaxNodes] = {};
    int count = 0;
};

// A card with one child to which it forwards everything but its pose.
class IAL0_FilterCard : public IAL0_Card {
public:
    bool CanSynchronise() const override { return child != nullptr && child->CanSynchronise(); }
    void ClearEvents() override;
    void WantEvent(std::uint32_t id) override;
    float GetDuration() const override { return child != nullptr ? child->GetDuration() : 0.0f; }
    void Advance(float dt) override;
    bool TakeEvents(const IAL0_EventTarget& target, IAL0_EventList& out) override;
    void GetRootMotion(JointPose& absolute, JointPose& change) override;
    float GetSyncTimeFirst() const override { return child != nullptr ? child->GetSyncTimeFirst() : time; }
    float GetSyncTimeSecond() const override { return child != nullptr ? child->GetSyncTimeSecond() : time; }
    float GetSyncTimeThird() const override { return child != nullptr ? child->GetSyncTimeThird() : time; }

    IAL0_Card* child = nullptr;
};

// Adds child B's rotations onto child A's pose (A is the forwarded child).
class IAL0_AddCard : public IAL0_FilterCard {
public:
    IAL0_AddCard(IAL0_Card* a, IAL0_Card* b);
    void Advance(float dt) override;
    std::uint8_t* EmitPose(const IAL0_JointMask& mask, std::uint8_t* job, IAL0_PoseProgram& program) override;
    int GetType() const override { return kAddCard; }

    IAL0_Card* childB = nullptr;
};

// Poses its child once, stores the pose and shows the stored pose from then
// on.
class IAL0_HoldPositionCard : public IAL0_FilterCard {
public:
    explicit IAL0_HoldPositionCard(IAL0_Card* child);
    ~IAL0_HoldPositionCard() override;
    std::uint8_t* EmitPose(const IAL0_JointMask& mask, std::uint8_t* job, IAL0_PoseProgram& program) override;
    int GetType() const override { return kHoldPositionCard; }

    int slot = -1;
    bool captured = false;
};
