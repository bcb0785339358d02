// The skeleton layer's animated object: a hierarchy bound to per-skeleton
// joint matrices, a root card that poses it, a placement in the world, an
// optional attachment to a joint of another skeleton (the ball in a
// keeper's hands) and event subscriptions. IAL0_UpdateHierarchy evaluates a
// skeleton on demand, at most once per frame: IAL0_BeginFrame opens a frame,
// after which the first request evaluates and later ones find the work done.
//
// Every skeleton keeps two sets of joint matrices, set after set: the frame
// being evaluated writes the current set while the frame on screen reads the
// other, and IAL0_EndFrame switches the sets of the skeletons evaluated in
// the frame.
#pragma once

#include "anim/IAL0_Events.h"
#include "anim/SkeletonFileCache.h"
#include "foundation/FixedPool.h"

#include <cstdint>
#include <vector>

class IAL0_AnimatedSkeleton;
class IAL0_Card;

// Joints of a skeleton that copy their model-space matrix from joints of the
// skeleton it is attached to. The pairs live in one table shared by every
// list.
class JointLinkList {
public:
    static constexpr int kTableSize = 1000;

    struct Link {
        std::uint16_t joint = 0;        // of this skeleton
        std::uint16_t parentJoint = 0;  // of the parent skeleton
    };

    JointLinkList() = default;
    ~JointLinkList();
    JointLinkList(const JointLinkList&) = delete;
    JointLinkList& operator=(const JointLinkList&) = delete;

    // Takes the lowest free table entry for the pair and appends it; false
    // (with a debug line) when the table is full.
    bool Add(std::uint16_t joint, std::uint16_t parentJoint);
    std::uint32_t Count() const { return static_cast<std::uint32_t>(m_Entries.size()); }
    const Link& Get(std::uint32_t i) const;
    // Free entries of the shared table (tests).
    static int CountFree();

private:
    std::vector<std::uint16_t> m_Entries;  // table indices
};

// What a skeleton is attached to: a joint of a parent skeleton. Owned by the
// skeleton's user.
struct Attachment {
    IAL0_AnimatedSkeleton* parent = nullptr;
    int parentJoint = 0;
    Matrix44 work{};
    JointLinkList links;
};

// The default joint angle limits for the people models' joint tests
// (radians).
struct IAL0_AngleLimits {
    float wideMin, wideMax;      // +-50 degrees
    float narrowMin, narrowMax;  // +-15 degrees
    float range;                 // 200 degrees
    float bendMin, bendMax;      // -25 and 45 degrees
};
extern IAL0_AngleLimits g_IAL0_AngleLimits;

class IAL0_AnimatedSkeleton : public FixedPooled<IAL0_AnimatedSkeleton> {
public:
    static constexpr int kPoolCount = 320;
    static constexpr int kSlotCount = 500;
    // Joint state bits above the parent link.
    static constexpr std::uint16_t kLocalFresh = 0x80;
    static constexpr std::uint16_t kModelValid = 0x100;
    static constexpr std::uint16_t kSetByHand = 0x200;
    // Steps of an evaluation (and of done).
    static constexpr std::uint32_t kStepPose = 1;
    static constexpr std::uint32_t kStepModel = 2;
    static constexpr std::uint32_t kStepPlacement = 4;
    static constexpr std::uint32_t kAllSteps = kStepPose | kStepModel | kStepPlacement;
    static constexpr std::uint32_t kAbsoluteRoot = 0x10;

    // A skeleton from its pool, constructed; null without a pool, when the
    // pool cannot serve it or when every slot is taken (with a debug line).
    static IAL0_AnimatedSkeleton* Create();

    IAL0_AnimatedSkeleton();
    ~IAL0_AnimatedSkeleton();
    IAL0_AnimatedSkeleton(const IAL0_AnimatedSkeleton&) = delete;
    IAL0_AnimatedSkeleton& operator=(const IAL0_AnimatedSkeleton&) = delete;

    // Binds the hierarchy: two matrix sets per joint, the parent links copied.
    bool SetHierarchy(const SkeletonHierarchy* h);
    // Stores the card and tells it every subscribed event id.
    void SetRootCard(IAL0_Card* card)
    {
        rootCard = card;
        if (card != nullptr && !m_Subscriptions.empty()) {
            TellRootCardOfSubscriptions();
        }
    }
    bool AdvanceRootCard(float dt);
    void SetJointMatrix(int joint, const Matrix44& m);
    // Follows a joint of another skeleton (null: placed by its own root).
    void SetAttachment(Attachment* record);
    // out[j] = model-space matrix j x root, for every joint; the skeleton
    // must have been evaluated (IAL0_UpdateHierarchy) this frame.
    void GetWorldMatrices(Matrix44* out) const;
    // One joint's world matrix; identity for a joint outside the skeleton.
    void GetWorldMatrix(int joint, Matrix44& out) const;

    // Call-back for the event id with user data (a second subscription with
    // the same user data adds a second call); false when no element can be
    // made.
    bool SubscribeEvent(std::uint32_t id, void* user, IAL0_EventCallback callback);
    // Removes every subscriber of the id with that user data.
    void UnsubscribeEvent(std::uint32_t id, void* user);
    const IAL0_Subscriptions& Subscriptions() const { return m_Subscriptions; }

    // The matrices being written this frame, and those drawn: the set last
    // written, so that the drawing and the root it is placed by show the
    // same pose (a frame's drawing is built before the sets switch at the
    // frame's end); a set whose pose waits to be worked out is worked out
    // first.
    Matrix44* CurrentMatrices() const { return PosedSet(joints.buffer); }
    const Matrix44* DrawnMatrices() const { return PosedSet(m_WrittenSet); }
    const Matrix44& ModelMatrix(std::uint32_t joint) const { return CurrentMatrices()[joint]; }
    // The matrices of set 0 or 1, worked out when they wait to be.
    const Matrix44* PosedMatrices(std::uint32_t set) const { return PosedSet(set & 1u); }
    // One joint's matrix of set 0 or 1 (below the joint count): only it and
    // the joints above it are worked out when the set waits to be.
    const Matrix44& PosedJoint(std::uint32_t set, std::uint32_t joint) const;

    int slot = -1;
    const SkeletonHierarchy* hierarchy = nullptr;
    JointArray joints;
    IAL0_Card* rootCard = nullptr;
    Matrix44 root{};
    Attachment* attachment = nullptr;  // the placement follows it when set
    std::uint32_t attached = 0;
    std::uint32_t done = 0;
    float scale = 1.0f;
    Vec4* outRotations = nullptr;  // when set: each joint's local rotation
    // Set by an owner that places the root itself after every evaluation:
    // the root motion of the pose is not worked out.
    bool ownerPlacesRoot = false;
    // Set by an owner that seldom reads the matrices: an evaluation writes
    // the pose program and delivers the events, and the joint matrices of
    // that set are worked out when first read.
    bool deferMatrices = false;

    // Live skeletons (tests and leak checks).
    static int CountLive() { return ms_LiveCount; }

private:
    friend void IAL0_UpdateHierarchy(IAL0_AnimatedSkeleton* skeleton, std::uint32_t steps);
    friend void IAL0_EndFrame();
    friend void IAL0_DetachAllCards();
    friend void IAL0_ResolveDeferredPoses();
    void Evaluate(std::uint32_t steps, std::uint8_t* scratch);
    void EvaluatePose(std::uint32_t steps, std::uint8_t* scratch);
    void DeliverEvents();
    void TellRootCardOfSubscriptions();
    // A pose whose matrices are not worked out yet (one per matrix set).
    struct DeferredPose;
    bool CanDefer(std::uint32_t todo, const IAL0_AnimatedSkeleton* parent) const;
    Matrix44* MatrixSet(std::uint32_t set) const { return joints.matrices + set * joints.count; }
    Matrix44* PosedSet(std::uint32_t set) const
    {
        if (m_DeferredPending[set]) RunDeferred(set);
        return MatrixSet(set);
    }
    void DeferPose(std::uint32_t steps);
    void TakeRootMotion(std::uint32_t steps);
    // Works out the set's joint matrices from its deferred pose.
    void RunDeferred(std::uint32_t set) const;
    // Works out one joint of the set's deferred pose, and its parents.
    void WorkOutDeferredJoint(std::uint32_t set, std::uint32_t joint) const;
    // Writes the deferred pose's program from the cards (a card tree or its
    // snapshot).
    template <class Cards>
    void WriteDeferredProgram(DeferredPose& d, Cards& cards) const;

    IAL0_Subscriptions m_Subscriptions;
    Matrix44 m_Joint0{};  // the root motion of the last pose, until placed
    DeferredPose* m_pDeferred[2] = {nullptr, nullptr};  // by matrix set
    mutable bool m_DeferredPending[2] = {false, false};
    // The joints of a pending set already worked out (bit per joint; sized with the hierarchy).
    mutable std::vector<std::uint64_t> m_DeferredDone[2];
    // The set last written (by an evaluation or by hand): the other set
    // until the first.
    std::uint32_t m_WrittenSet = 1;
    // Whether a joint but the root is set by hand since the last evaluation.
    bool m_JointsSetByHand = false;
    // Whether the states of the joints but the root are as a deferred pose
    // leaves them: the next deferred pose need not write them again.
    bool m_StatesDeferred = false;
    IAL0_AnimatedSkeleton* m_pNextLive = nullptr;
    IAL0_AnimatedSkeleton* m_pPrevLive = nullptr;

    static int ms_LiveCount;
};

// Evaluates the steps of the mask not yet done this frame (bit 0 pose,
// bit 1 model-space matrices, bit 2 placement, bit 0x10 absolute root) in a
// 16 KB block of the frame scratch stack, with the vector unit's skeleton
// programs selected.
void IAL0_UpdateHierarchy(IAL0_AnimatedSkeleton* skeleton, std::uint32_t steps);
// Opens a frame: every skeleton in use is due for evaluation again.
void IAL0_BeginFrame();
// Closes the frame: every skeleton evaluated in it switches matrix sets.
void IAL0_EndFrame();
// Works out every pose still waiting to be: before the animations its cards
// played are freed.
void IAL0_ResolveDeferredPoses();
// Every live skeleton loses its root card and its subscriptions.
void IAL0_DetachAllCards();
// The skeleton layer's pools, made once per run in this order: animations,
// animation cards, blend cards, skeletons, event structs, event managers,
// event elements, manual joints; the slot table is cleared.
void IAL0_CreatePools();
// Pages live for the rest of the run; the pools are only checked empty.
void IAL0_DestroyPools();
void IAL0_InitAngleLimits();
