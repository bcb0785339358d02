// The match ball object: the ball's body also carries the ball's animated
// skeleton. While a character holds the ball (a keeper's catch, a throw-in)
// the ball is not simulated: it is attached to the holder and its position
// and orientation come from the holder's hands every frame.
//
// This first version has no skeleton to evaluate (the animation layer's
// hierarchies, skeletons and cards come with the animation engine): the
// holder record answers the ball joint's world position and orientation
// itself. BallSceneObject is the stadium's drawn ball, which takes the
// ball's state when the ball is placed.
#pragma once

#include "foundation/MathUtil.h"

class AiBall;
class AiGame;
class BallTrajectory;

// What the ball is attached to: the world transform of the ball joint in
// the holder's hands.
class BallHolderRecord {
public:
    virtual ~BallHolderRecord() = default;
    virtual Vec4 GetBallJointPosition() const = 0;
    // A unit quaternion (x, y, z, w).
    virtual Vec4 GetBallJointOrientation() const = 0;
};

class MatchBall {
public:
    explicit MatchBall(BallTrajectory* ballBody) : body(ballBody) {}

    void AttachTo(const BallHolderRecord* holder, int value);
    void Detach();
    // The body takes the ball joint's position and orientation.
    void UpdateFromSkeleton();

    bool IsAttached() const { return attached != 0; }

    BallTrajectory* body;
    const BallHolderRecord* holder = nullptr;
    int holderValue = 0;
    int attached = 0;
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
