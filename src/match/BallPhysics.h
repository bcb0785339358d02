// The ball's physical body: its state and the rules that move it over one
// step: drag, lift and gravity in the air, friction while sliding, rolling
// resistance, the ground contact of a simulated step and the bounce at a
// contact. BallTrajectory applies these step by step to simulate a whole
// flight ahead of time, and again at frame time when the ball meets a goal
// frame, a wall, a goal net or a player.
//
// Units: metres, seconds, kilograms; y up. Plain float arithmetic only.
#pragma once

#include "foundation/MathUtil.h"

class BallContactHandler;
class BallContactListener;
class BallLaunch;
class BallTrajectory;

// A plane the ball rests on, rolls or slides over: a unit normal and the
// offset along it of the plane that the ball's centre touches.
struct BallSurface {
    Vec4 normal{0.0f, 1.0f, 0.0f, 0.0f};
    float offset = 0.108f;
};

// The contact found in the current step.
struct BallContact {
    enum Kind { kGround = 0, kCharacter = 1, kGoalFrame = 2, kCollisionVolume = 3, kGoalNet = 4 };

    bool found = false;
    int kind = kGround;
    // Seconds of the step that remain after the contact.
    float remaining = 0.0f;
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    const BallSurface* surface = nullptr;
    bool rollable = false;
    Vec4 surfaceVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    BallContactHandler* handler = nullptr;
    // Goal frame: 1 a post, 2 the crossbar. Character: the body part.
    int part = 0;
};

// Something the ball bounces off that has its own say in the bounce (a
// player's body). It is given the velocities and may change the outgoing one.
class BallContactHandler {
public:
    virtual ~BallContactHandler() = default;
    virtual void OnBallBounce(const Vec4& incoming, Vec4& outgoing, const Vec4& position,
                              const BallContact& contact) = 0;
};

class BallPhysics {
public:
    // Body states. Every value other than 1, 2 and 3 moves as airborne.
    enum State { kAtRest = 1, kRolling = 2, kSliding = 3, kAirborne = 4 };

    static constexpr float kRadius = 0.108f;
    static constexpr float kMass = 0.41f;
    static constexpr float kGravity = 9.81f;
    static constexpr float kInertia = 0.5f * kMass * kRadius * kRadius;  // 0.00239112
    static constexpr float kSampleInterval = 0.02f;
    static constexpr float kSimulationStep = 0.04f;
    // Speeds below this leave drag and lift out: the drag direction v / |v|
    // has no meaning for a ball that does not move.
    static constexpr float kMinDragSpeed = 0.0001f;

    // The pitch: normal up, the ball's centre at its radius.
    static const BallSurface kGround;

    BallPhysics();
    virtual ~BallPhysics() = default;

    // One step of length dt by the body state (positions are not moved).
    void UpdateVelocity(float dt);
    // While airborne: whether the step p -> p + v dt meets the ground; fills
    // the contact record (and sets the ground's contact values) when it does.
    bool FindGroundContact(float dt);
    // The bounce at the contact in m_Contact.
    void Bounce();
    // Makes A^-1 of the rolling spin for the normal (kept until it changes).
    void PrepareContactInertia(const Vec4& normal);

    // The velocity of the contact point sliding over a surface of normal n.
    static Vec4 SlidingVelocity(const Vec4& v, const Vec4& w, const Vec4& n);
    // The spin that keeps the angular momentum about the contact point when
    // the ball starts to roll on a surface of normal n.
    Vec4 RollingSpin(const Vec4& v, const Vec4& w, const Vec4& n);
    // Whether the friction impulse reverses the sliding.
    bool ReversesSliding(const Vec4& impulse, const Vec4& n, const Vec4& sigma) const;

    // At rest on the ground at the current position (height kept).
    void ComeToRest();
    // The current contact values of a contact with the ground or a wall.
    void UseSurfaceContactValues();

    // A launch record of the body's current state with the given velocity.
    void MakeLaunch(BallLaunch& launch, const Vec4& velocity) const;
    // The body takes the state of a launch record.
    void TakeLaunchState(const BallLaunch& launch);

    // A pass that must reach the target at the given time from the body's
    // position: a launch of kind 3 solved through the flight models, with
    // its arrival step and target correction (the body becomes the current
    // body). The control vector is clamped to [-1, 1] per component and kept
    // in the record; word is kept too.
    static bool PredictPassFlight(BallLaunch& launch, const Vec4& target, const Vec4& control, int word,
                                  BallTrajectory& body, float arrivalTime);
    // The same for a pass played through the air: solved through the
    // air-pass models so that the ball rises and comes down on the target
    // (at ground level when the target lies below the ball's radius) at the
    // arrival time. False when no air model covers the request.
    static bool PredictAirPassFlight(BallLaunch& launch, const Vec4& target, const Vec4& control, int word,
                                     BallTrajectory& body, float arrivalTime);
    // The launch of a ball knocked away in a tackle: a simulated flight
    // without a target from the body's position with the knock-away
    // velocity, without spin (the tackler's foot decides the flight, not the
    // ball's roll before it).
    static void TackleFlightHelper(BallLaunch& launch, const BallPhysics& body, const Vec4& velocity);

    // ---- state, in order
    Vec4 m_Position{0.0f, kRadius, 0.0f, 1.0f};
    Vec4 m_Orientation{0.0f, 0.0f, 0.0f, 1.0f};  // unit quaternion (x, y, z, w)
    Vec4 m_Velocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 m_Fourth{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 m_Spin{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 m_AngularMomentum{0.0f, 0.0f, 0.0f, 0.0f};
    int m_State = kAtRest;
    const BallSurface* m_pSurface = &kGround;
    // The body's copy of a contact surface's record while in contact with it.
    BallSurface m_OwnSurface;
    float m_TimeStep = kSampleInterval;

    // ---- physical parameters
    float m_Radius = kRadius;
    float m_Mass = kMass;
    float m_InvMass = 1.0f / kMass;
    float m_Weight = kMass * kGravity;
    float m_Inertia = kInertia;
    float m_SurfaceFriction = 1.99f;
    float m_SurfaceFriction2 = 1.9f;
    float m_SurfaceRestitution = 0.6f;
    float m_Friction = 1.99f * 1.99f;
    float m_Friction2 = 1.9f * 1.9f;
    float m_Restitution = 0.6f * 0.6f;
    float m_DragFactor = 1.0f;
    float m_SmallValue = kMinDragSpeed;
    float m_LiftFactor = 0.002f;
    float m_RollingResistanceFast = 0.22f;
    float m_RollingResistanceSlow = 0.55f;
    float m_RollingResistanceSpeed = 4.0f;

    BallContact m_Contact;

    // A^-1 of the rolling spin and the normal it was made for.
    float m_ContactInertia[3][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    Vec4 m_ContactInertiaNormal{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_ContactInertiaValid = false;

    // The ball's side of the contact reports (null: nobody listens). Read by
    // the bounce for the contact-this-frame flag.
    BallContactListener* m_pListener = nullptr;

private:
    void EnterContactState(int state, const BallSurface* surface);
    void ProjectOntoSurface(const Vec4& n);
};
