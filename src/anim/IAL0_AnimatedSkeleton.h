// The skeleton layer's animated object: a hierarchy bound to per-skeleton
// joint matrices, a root card that poses it, a placement in the world and an
// optional attachment to a joint of another skeleton (the ball in a
// keeper's hands). IAL0_UpdateHierarchy evaluates a skeleton on demand, at
// most once per frame: IAL0_BeginFrame opens a frame, after which the first
// request evaluates and later ones find the work done.
//
// This first version keeps one matrix set per skeleton (the drawn frame's
// copy comes with the renderer), has no event subscriptions and no joint
// link lists: an attached skeleton is placed on its parent's joint.
#pragma once

#include "anim/SkeletonFileCache.h"
#include "foundation/FixedPool.h"

#include <cstdint>

class IAL0_AnimatedSkeleton;
class IAL0_Card;

// What a skeleton is attached to: a joint of a parent skeleton. Owned by the
// skeleton's user.
struct Attachment {
    IAL0_AnimatedSkeleton* parent = nullptr;
    int parentJoint = 0;
    Matrix44 work{};
};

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
    // pool cannot serve it or when every slot is taken.
    static IAL0_AnimatedSkeleton* Create();

    IAL0_AnimatedSkeleton();
    ~IAL0_AnimatedSkeleton();
    IAL0_AnimatedSkeleton(const IAL0_AnimatedSkeleton&) = delete;
    IAL0_AnimatedSkeleton& operator=(const IAL0_AnimatedSkeleton&) = delete;

    // Binds the hierarchy: two matrices per joint, the parent links copied.
    bool SetHierarchy(const SkeletonHierarchy* h);
    void SetRootCard(IAL0_Card* card);
    bool AdvanceRootCard(float dt);
    void SetJointMatrix(int joint, const Matrix44& m);
    // Follows a joint of another skeleton (null: placed by its own root).
    void SetAttachment(Attachment* record);
    // out[j] = model-space matrix j x root, for every joint; the skeleton
    // must have been evaluated (IAL0_UpdateHierarchy) this frame.
    void GetWorldMatrices(Matrix44* out) const;
    // One joint's world matrix; identity for a joint outside the skeleton.
    void GetWorldMatrix(int joint, Matrix44& out) const;

    const Matrix44& ModelMatrix(std::uint32_t joint) const { return joints.matrices[joint]; }

    int slot = -1;
    const SkeletonHierarchy* hierarchy = nullptr;
    JointArray joints;
    IAL0_Card* rootCard = nullptr;
    Matrix44 root{};
    Attachment* attachment = nullptr;  // the placement follows it when set
    std::uint32_t done = 0;
    float scale = 1.0f;

    // Live skeletons (tests and leak checks).
    static int CountLive() { return ms_LiveCount; }

private:
    friend void IAL0_UpdateHierarchy(IAL0_AnimatedSkeleton* skeleton, std::uint32_t steps);
    void Evaluate(std::uint32_t steps, int depth);
    void EvaluatePose();

    static int ms_LiveCount;
};

// Evaluates the steps of the mask not yet done this frame (bit 0 pose,
// bit 1 model-space matrices, bit 2 placement, bit 0x10 absolute root).
void IAL0_UpdateHierarchy(IAL0_AnimatedSkeleton* skeleton, std::uint32_t steps);
// Opens a frame: every skeleton in use is due for evaluation again.
void IAL0_BeginFrame();
// Closes the frame.
void IAL0_EndFrame();
// The skeleton layer's pools (animations, animation cards, skeletons), made
// once per run.
void IAL0_CreatePools();
// Pages live for the rest of the run; the pools are only checked empty.
void IAL0_DestroyPools();
