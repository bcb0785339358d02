/*
 * Moves the ball's physics body along with an animated skeleton while something holds the ball.
 * LoadSkeleton gathers the shared hierarchy, a skeleton and the ball's clips, and ReleaseSkeleton
 * gives them all back. AttachTo and Detach set the holder, which is remembered even while no
 * skeleton is loaded. UpdateFromSkeleton then poses the skeleton and copies one joint's position
 * and rotation into the body.
 */
#include "match/MatchBall.h"

#include "anim/ChunkRecord.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "anim/SkeletonFileCache.h"
#include "foundation/Clock.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/BallTrajectory.h"
#include "platform/kernel/Kernel.h"

#include <cmath>

BallSceneObject* BallSceneObject::ms_pInstance = nullptr;

MatchBall::~MatchBall() { ReleaseSkeleton(); }

void MatchBall::ReleaseSkeleton()
{
    // The skeleton lets go of the card and the attachment before the card is deleted, so it is not
    // left pointing at freed memory. The holder itself is not owned here and is kept.
    if (skeleton != nullptr) {
        skeleton->SetRootCard(nullptr);
        skeleton->SetAttachment(nullptr);
    }
    delete m_pCard;
    m_pCard = nullptr;
    delete skeleton;  // back to the skeleton pool
    skeleton = nullptr;
    delete animations;  // the whole run goes back to the clip pool
    animations = nullptr;
    animationCount = 0;
    // A non-null hierarchy stands for one Acquire, so the cache gets exactly one Release for it,
    // after the skeleton using it is gone. A second call finds nothing left to do.
    if (hierarchy != nullptr) {
        SkeletonFileCache::Release(kHierarchyFile);
        hierarchy = nullptr;
    }
}

bool MatchBall::LoadSkeleton(const ChunkBlock* animationResource)
{
    // Loading again starts from an empty state, so nothing from an earlier load is leaked.
    ReleaseSkeleton();
    hierarchy = SkeletonFileCache::Acquire(kHierarchyFile);
    if (hierarchy == nullptr) {
        kvoPrintf("MatchBall::LoadSkeleton: no hierarchy %s\n", kHierarchyFile);
        return false;
    }
    skeleton = IAL0_AnimatedSkeleton::Create();
    if (skeleton == nullptr) {
        kvoPrintf("MatchBall::LoadSkeleton: no skeleton\n");
        ReleaseSkeleton();
        return false;
    }

    // The clips of the ball's skeleton set, the last child first.
    const ChunkRecord* set = nullptr;
    // Missing clips do not make the load fail: the count stays 0 and UpdateFromSkeleton works
    // without a clip.
    if (animationResource != nullptr) {
        set = animationResource->FindEntryByName(animationResource->FindSkeletonSetTable(), kSkeletonSetName);
    }
    const ChunkRecord* clips = set != nullptr && set->IsGroup()
                                   ? set->FindChild(DataFormat::AnimPack::kSkeletonSetAnimationsId)
                                   : nullptr;
    if (clips != nullptr && clips->IsGroup()) {
        // Only the children that are really there count.
        std::uint32_t count = 0;
        ChunkChildCursor cursor;
        for (const ChunkRecord* c = clips->FirstChild(cursor); c != nullptr; c = ChunkRecord::NextChild(cursor)) {
            ++count;
        }
        animations = count > 0 ? IAL0_Animation::NewArray(count) : nullptr;
        if (animations != nullptr) {
            animationCount = count;
            std::uint32_t k = 0;
            for (const ChunkRecord* c = clips->FirstChild(cursor); c != nullptr && k < count;
                 c = ChunkRecord::NextChild(cursor), ++k) {
                // Filled from the back: of three children the first lands in slot 2 and the last
                // in slot 0, the clip UpdateFromSkeleton plays.
                animations[count - 1 - k].InitFromRecord(c);
            }
        }
    } else {
        kvoPrintf("MatchBall::LoadSkeleton: no %s clips in the animation resource\n", kSkeletonSetName);
    }

    if (!skeleton->SetHierarchy(hierarchy)) {
        ReleaseSkeleton();
        return false;
    }
    // Hands over a holder that AttachTo stored before the skeleton existed.
    skeleton->SetAttachment(holder);
    const std::uint64_t now = Clock::m_Instance.GetTime();
    timeStamps[0] = now;
    timeStamps[1] = now;
    return true;
}

void MatchBall::AttachTo(Attachment* record, int)
{
    holder = record;
    if (skeleton != nullptr) {
        skeleton->SetAttachment(record);
    }
}

void MatchBall::Detach()
{
    holder = nullptr;
    if (skeleton != nullptr) {
        skeleton->SetAttachment(nullptr);
        // The root card is taken off the skeleton before it is deleted below; the next update with
        // a holder builds a new one.
        skeleton->SetRootCard(nullptr);
    }
    delete m_pCard;
    m_pCard = nullptr;
}

void MatchBall::UpdateFromSkeleton()
{
    // Unless body, skeleton and holder are all present, the body keeps its own position.
    if (body == nullptr || skeleton == nullptr || holder == nullptr) {
        return;
    }
    // The ball's pose tree: its first clip (a still pose).
    if (m_pCard == nullptr) {
        m_pCard = IAL0_AnimationCard::Create(animationCount > 0 ? &animations[0] : nullptr, 0.0f);
    }
    // The order matters: the hierarchy update poses the joints from this card, and the world
    // matrix read below depends on that result.
    skeleton->SetRootCard(m_pCard);
    IAL0_UpdateHierarchy(skeleton, IAL0_AnimatedSkeleton::kAllSteps);

    // Falls back to the root joint when the skeleton has too few joints to contain the ball's.
    const int joint = static_cast<int>(skeleton->joints.count) > kBallJoint ? kBallJoint : 0;
    Matrix44 world;
    skeleton->GetWorldMatrix(joint, world);
    // The rotation as a quaternion, of the rows made unit length.
    Matrix44 rotation = world;
    for (int r = 0; r < 3; ++r) {
        const float len = std::sqrt(world.m[r][0] * world.m[r][0] + world.m[r][1] * world.m[r][1] +
                                    world.m[r][2] * world.m[r][2]);
        for (int c = 0; c < 3; ++c) {
            // Takes any scale out of the rows, so (0, 2, 0) becomes (0, 1, 0). A row of zero
            // length is replaced by the identity row, which avoids a division by zero.
            rotation.m[r][c] = len > 0.0f ? world.m[r][c] / len : (r == c ? 1.0f : 0.0f);
        }
    }
    // Skeleton space is centimetres.
    body->SetPosition(Vec4{world.m[3][0] * kMetresPerUnit, world.m[3][1] * kMetresPerUnit,
                           world.m[3][2] * kMetresPerUnit, 1.0f});
    body->m_Orientation = Matrix44Vu0::ToQuaternion(rotation);
    body->m_TimeStep = BallPhysics::kSampleInterval;
}
