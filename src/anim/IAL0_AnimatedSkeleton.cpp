#include "anim/IAL0_AnimatedSkeleton.h"

#include "anim/IAL0_Card.h"
#include "platform/kernel/Kernel.h"

#include <new>

int IAL0_AnimatedSkeleton::ms_LiveCount = 0;

namespace {

// Slot states: 0 free, 1 in use and due this frame, 2 evaluated this frame.
std::uint8_t s_Slots[IAL0_AnimatedSkeleton::kSlotCount] = {};
int s_HighWater = 0;

// An attachment chain deeper than this is a loop.
constexpr int kMaxAttachmentDepth = 8;

}  // namespace

IAL0_AnimatedSkeleton* IAL0_AnimatedSkeleton::Create()
{
    if (g_Pool == nullptr) {
        return nullptr;
    }
    void* p = FixedPool<IAL0_AnimatedSkeleton>::Alloc(g_Pool, 1);
    if (p == nullptr) {
        return nullptr;
    }
    IAL0_AnimatedSkeleton* skeleton = new (p) IAL0_AnimatedSkeleton;
    if (skeleton->slot < 0) {
        kvoPrintf("IAL0_AnimatedSkeleton: all %d slots in use\n", kSlotCount);
        delete skeleton;
        return nullptr;
    }
    return skeleton;
}

IAL0_AnimatedSkeleton::IAL0_AnimatedSkeleton()
{
    JointMath::Identity(root);
    for (int s = 0; s < s_HighWater; ++s) {
        if (s_Slots[s] == 0) {
            slot = s;
            break;
        }
    }
    if (slot < 0 && s_HighWater < kSlotCount) {
        slot = s_HighWater++;
    }
    if (slot >= 0) {
        s_Slots[slot] = 1;
    }
    ++ms_LiveCount;
}

IAL0_AnimatedSkeleton::~IAL0_AnimatedSkeleton()
{
    --ms_LiveCount;
    if (slot >= 0) {
        s_Slots[slot] = 0;
    }
    joints.Release();
}

bool IAL0_AnimatedSkeleton::SetHierarchy(const SkeletonHierarchy* h)
{
    hierarchy = h;
    done = 0;
    if (h == nullptr) {
        joints.Release();
        return true;
    }
    if (!joints.Init(h->joints.count, 2)) {
        hierarchy = nullptr;
        return false;
    }
    for (std::uint32_t j = 0; j < joints.count; ++j) {
        joints.states[j] = h->joints.states[j];
        joints.matrices[j] = h->joints.matrices[j];
    }
    joints.states[0] = static_cast<std::uint16_t>(JointArray::kNoParent | kModelValid);
    return true;
}

void IAL0_AnimatedSkeleton::SetRootCard(IAL0_Card* card) { rootCard = card; }

bool IAL0_AnimatedSkeleton::AdvanceRootCard(float dt)
{
    if (rootCard == nullptr) {
        return false;
    }
    rootCard->Advance(dt);
    return true;
}

void IAL0_AnimatedSkeleton::SetJointMatrix(int joint, const Matrix44& m)
{
    if (joint < 0 || static_cast<std::uint32_t>(joint) >= joints.count) {
        return;
    }
    joints.matrices[joint] = m;
    joints.states[joint] = static_cast<std::uint16_t>(joints.states[joint] | kSetByHand);
}

void IAL0_AnimatedSkeleton::SetAttachment(Attachment* record)
{
    attachment = record;
}

void IAL0_AnimatedSkeleton::GetWorldMatrix(int joint, Matrix44& out) const
{
    if (joint < 0 || static_cast<std::uint32_t>(joint) >= joints.count) {
        JointMath::Identity(out);
        return;
    }
    JointMath::Multiply(out, joints.matrices[joint], root);
}

void IAL0_AnimatedSkeleton::GetWorldMatrices(Matrix44* out) const
{
    for (std::uint32_t j = 0; out != nullptr && j < joints.count; ++j) {
        JointMath::Multiply(out[j], joints.matrices[j], root);
    }
}

void IAL0_AnimatedSkeleton::EvaluatePose()
{
    const SkeletonHierarchy& h = *hierarchy;
    IAL0_PoseProgram program;
    if (rootCard != nullptr) {
        rootCard->EmitPose(program);
        program.Push(IAL0_PoseProgram::kWriteMatrix);
        program.Push(IAL0_PoseProgram::kEnd);
    }
    for (std::uint32_t j = 1; j < joints.count; ++j) {
        std::uint16_t& state = joints.states[j];
        if ((state & kSetByHand) == 0) {
            // Without a card, or from a broken tree, the rest pose.
            JointPose pose;
            if (rootCard != nullptr && program.Run(h, j, pose)) {
                pose.translation.x *= scale;
                pose.translation.y *= scale;
                pose.translation.z *= scale;
                pose.ToMatrix(joints.matrices[j]);
            } else {
                joints.matrices[j] = h.joints.matrices[j];
            }
        }
        state = static_cast<std::uint16_t>((state & ~(kModelValid | kSetByHand)) | kLocalFresh);
    }
}

void IAL0_AnimatedSkeleton::Evaluate(std::uint32_t steps, int depth)
{
    if (slot >= 0 && s_Slots[slot] == 1) {
        done = 0;
        s_Slots[slot] = 2;
    } else if ((done & kAllSteps) == kAllSteps) {
        return;
    }
    if (hierarchy == nullptr || joints.count == 0) {
        done = kAllSteps;
        return;
    }
    const std::uint32_t todo = steps & ~done;
    if ((todo & kStepPose) != 0) {
        EvaluatePose();
        done |= kStepPose;
    }
    if ((todo & kStepPlacement) != 0) {
        if (attachment != nullptr && attachment->parent != nullptr &&
            attachment->parent != this && depth < kMaxAttachmentDepth) {
            IAL0_AnimatedSkeleton* parent = attachment->parent;
            parent->Evaluate(kAllSteps, depth + 1);
            parent->GetWorldMatrix(attachment->parentJoint, attachment->work);
            root = attachment->work;  // the joint-0 transform is the identity
        } else if ((steps & kAbsoluteRoot) != 0) {
            JointMath::Identity(root);
        }
        done |= kStepPlacement;
    }
    if ((todo & kStepModel) != 0) {
        for (std::uint32_t j = 1; j < joints.count; ++j) {
            std::uint16_t& state = joints.states[j];
            if ((state & kLocalFresh) == 0 || (state & kModelValid) != 0) {
                continue;
            }
            const std::uint16_t parent = static_cast<std::uint16_t>(state & JointArray::kParentMask);
            if (parent > 0 && parent < j) {
                Matrix44 model;
                JointMath::Multiply(model, joints.matrices[j], joints.matrices[parent]);
                joints.matrices[j] = model;
            }
            state = static_cast<std::uint16_t>((state & ~kLocalFresh) | kModelValid);
        }
        done |= kStepModel;
    }
}

void IAL0_UpdateHierarchy(IAL0_AnimatedSkeleton* skeleton, std::uint32_t steps)
{
    if (skeleton != nullptr) {
        skeleton->Evaluate(steps, 0);
    }
}

void IAL0_BeginFrame()
{
    for (int s = 0; s < s_HighWater; ++s) {
        if (s_Slots[s] != 0) {
            s_Slots[s] = 1;
        }
    }
}

void IAL0_EndFrame()
{
    // One matrix set per skeleton in this version: nothing to switch.
}

void IAL0_CreatePools()
{
    if (IAL0_Animation::g_Pool == nullptr) {
        FixedPool<IAL0_Animation>::Init(IAL0_Animation::kPoolCount);
    }
    if (IAL0_AnimationCard::g_Pool == nullptr) {
        FixedPool<IAL0_AnimationCard>::Init(IAL0_AnimationCard::kPoolCount);
    }
    if (IAL0_AnimatedSkeleton::g_Pool == nullptr) {
        FixedPool<IAL0_AnimatedSkeleton>::Init(IAL0_AnimatedSkeleton::kPoolCount);
    }
}

void IAL0_DestroyPools()
{
    if (IAL0_AnimatedSkeleton::CountLive() != 0) {
        kvoPrintf("IAL0_DestroyPools: %d skeletons still live\n", IAL0_AnimatedSkeleton::CountLive());
    }
}
