// What the ball's frame step meets besides the samples it follows: the goal
// frames (three capsules per goal), the players' bodies and the goal nets,
// and the interface through which the body reports its contacts to the ball.
//
// The players' bodies and the nets belong to other parts of the game; they
// take part through the two small interfaces below.
#pragma once

#include "foundation/MathUtil.h"
#include "match/BallPhysics.h"

// The ball's side of the body's reports.
class BallContactListener {
public:
    virtual ~BallContactListener() = default;
    // The ball bounced off a post (1) or the crossbar (2).
    virtual void OnWoodwork(int part) = 0;
    // The ball met a goal net.
    virtual void OnNetContact() = 0;
    // The ball's centre left the pitch, widened by the ball's radius, over a
    // goal line (line 0) or a touch line (line 1) during this frame.
    virtual void OnLineCrossing(int line, const Vec4& point) = 0;
    // Reads and clears the ball's contact-this-frame flag (set by a player's
    // ball-contact handler that chose the outgoing velocity itself).
    virtual bool TakeContactThisFrame() = 0;
};

// A player's body: the frame step sweeps the ball against it, and it hears of
// the contact when found (flag 0) and after the bounce (flag 1).
class BallCharacterBody : public BallContactHandler {
public:
    // The earliest contact of a ball of the radius moving from start by move:
    // t in [0, 1], the unit contact normal (from the body towards the ball),
    // the body part and the body's velocity.
    virtual bool SweepBall(const Vec4& start, const Vec4& move, float radius, float& t, Vec4& normal, int& part,
                           Vec4& velocity) = 0;
    virtual void DeliverBallContact(const BallContact& contact, int flag) = 0;
};

// What a goal net answers for a contact.
struct BallNetHit {
    float t = 0.0f;                                 // along the move, 0 to 1
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 normal{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 response{0.0f, 0.0f, 0.0f, 0.0f};         // unit direction of the ball after the contact
    float factor = 1.0f;
    Vec4 arm{0.0f, 0.0f, 0.0f, 0.0f};              // lever of the contact, from the ball's centre
};

class BallNetCollider {
public:
    virtual ~BallNetCollider() = default;
    virtual bool SweepBall(const Vec4& start, const Vec4& move, float radius, BallNetHit& hit) = 0;
};

// A capsule of the goal frame: the segment from a to b and its radius.
struct ContactCapsule {
    Vec4 a{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 b{0.0f, 0.0f, 0.0f, 1.0f};
    float radius = 0.07f;
    int part = 1;  // 1 a post, 2 the crossbar
};

class BallGoalFrame {
public:
    static constexpr float kCapsuleRadius = 0.07f;
    // Sweep's quick test passes over a capsule whose box, grown by the reach
    // and this much (metres), the path's box does not meet.
    static constexpr float kBroadPhaseMargin = 0.05f;
    static constexpr int kCapsuleCount = 6;  // per goal: post at -z, post at +z, crossbar

    // The six capsules of both goals from the pitch geometry (false and no
    // capsules when there is no pitch).
    static bool Build(ContactCapsule out[kCapsuleCount]);

    // Sweep's quick test: true when the path's box stays clear, on some
    // axis, of the capsule's box grown by the reach and the margin, so that
    // the ball cannot touch the capsule. Inline: it passes over most bodies.
    static bool PathClear(const Vec4& start, const Vec4& move, float ballRadius, const ContactCapsule& capsule)
    {
        const float grow = capsule.radius + ballRadius + kBroadPhaseMargin;
        const auto clear = [grow](float s, float m, float a, float b) {
            const float lo = m < 0.0f ? s + m : s;
            const float hi = m < 0.0f ? s : s + m;
            return hi < (a < b ? a : b) - grow || lo > (a < b ? b : a) + grow;
        };
        return clear(start.x, move.x, capsule.a.x, capsule.b.x) || clear(start.z, move.z, capsule.a.z, capsule.b.z) ||
               clear(start.y, move.y, capsule.a.y, capsule.b.y);
    }

    // The distance from p to the segment and the closest point on it.
    static float DistanceToSegment(const Vec4& p, const ContactCapsule& capsule, Vec4& closest);
    // Whether a ball of the radius moving from start by move meets the
    // capsule: t in [0, 1] and the unit normal from the capsule's axis. A
    // ball that already overlaps it gives t = 0 with overlap set.
    static bool Sweep(const Vec4& start, const Vec4& move, float ballRadius, const ContactCapsule& capsule, float& t,
                      Vec4& normal, bool& overlap);
};
