// The match ball object: the ball's body also carries the ball's animated
// skeleton. While a character holds the ball (a keeper's catch, a throw-in)
// the ball is not simulated: its skeleton is attached to a joint of the
// holder's skeleton, and the ball joint's world transform, evaluated from
// the skeleton every frame, gives the body its position and orientation.
// BallSceneObject is the stadium's drawn ball, which takes the ball's state
// when the ball is placed.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class AiBall;
class AiGame;
class BallTrajectory;
class ChunkBlock;
class IAL0_AnimatedSkeleton;
class IAL0_Animation;
class IAL0_AnimationCard;
class SkeletonHierarchy;
struct Attachment;

class MatchBall {
public:
    static constexpr const char* kHierarchyFile = "animation/BALL_SKEL.hir";
    static constexpr const char* kSkeletonSetName = "BALL_SKEL";
    // The ball joint: the hierarchy's first record.
    static constexpr int kBallJoint = 1;
    // The holder's skeleton is in centimetres.
    static constexpr float kMetresPerUnit = 0.01f;

    explicit MatchBall(BallTrajectory* ballBody) : body(ballBody) {}
    // Gives the skeleton, its card and clips back to their pools and the
    // hierarchy back to its cache.
    ~MatchBall();
    MatchBall(const MatchBall&) = delete;
    MatchBall& operator=(const MatchBall&) = delete;

    // Once per match: the hierarchy "animation/BALL_SKEL.hir", a skeleton
    // from the pool, the clips of the resource's "BALL_SKEL" skeleton set,
    // both time stamps. False when the hierarchy or a skeleton cannot be
    // had (the ball then keeps its body's own state while held).
    bool LoadSkeleton(const ChunkBlock* animationResource);
    // The skeleton follows the holder record's joint (null: attached to
    // nothing). The joint argument is not read: the record names the joint.
    void AttachTo(Attachment* holderRecord, int joint);
    // Not attached any more, and the skeleton has no root card.
    void Detach();
    // Poses and evaluates the attached skeleton; the ball joint's world
    // transform becomes the body's position and orientation. An unattached
    // ball is left as it is: nothing places its skeleton.
    void UpdateFromSkeleton();

    bool IsAttached() const { return holder != nullptr; }
    bool HasSkeleton() const { return skeleton != nullptr; }

    BallTrajectory* body;
    SkeletonHierarchy* hierarchy = nullptr;
    IAL0_AnimatedSkeleton* skeleton = nullptr;
    Attachment* holder = nullptr;
    std::uint64_t timeStamps[2] = {0, 0};
    IAL0_Animation* animations = nullptr;
    std::uint32_t animationCount = 0;

private:
    void ReleaseSkeleton();

    IAL0_AnimationCard* m_pCard = nullptr;
};

// The stadium's ball (null while the stadium has none).
class BallSceneObject {
public:
    static BallSceneObject* Instance() { return ms_pInstance; }
    static void Install(BallSceneObject* object) { ms_pInstance = object; }

    virtual ~BallSceneObject() = default;
    virtual void TakeState(const Vec4& position, const Vec4& orientation)
    {
        m_Position = position;
        m_Orientation = orientation;
    }

    Vec4 m_Position{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 m_Orientation{0.0f, 0.0f, 0.0f, 1.0f};

private:
    static BallSceneObject* ms_pInstance;
};
