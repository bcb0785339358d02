#include "match/BallFrameContacts.h"
#include "match/BallPhysics.h"
#include "match/BallVector.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace BallVec;

namespace {

BallPhysics OnGround(int state, const Vec4& v, const Vec4& w = Vec4{0, 0, 0, 0})
{
    BallPhysics b;
    b.m_State = state;
    b.m_Position = Vec4{0.0f, BallPhysics::kRadius, 0.0f, 1.0f};
    b.m_Velocity = v;
    b.m_Spin = w;
    b.m_AngularMomentum = Scale(w, b.m_Inertia);
    b.m_pSurface = &BallPhysics::kGround;
    return b;
}

// The body meets the ground at its position, as the ground contact search
// leaves it.
void GroundContact(BallPhysics& b)
{
    b.m_Contact = BallContact{};
    b.m_Contact.found = true;
    b.m_Contact.kind = BallContact::kGround;
    b.m_Contact.position = b.m_Position;
    b.m_Contact.surface = &BallPhysics::kGround;
    b.m_Contact.rollable = true;
    b.UseSurfaceContactValues();
}

struct Listener final : BallContactListener {
    void OnWoodwork(int) override {}
    void OnNetContact() override {}
    void OnLineCrossing(int, const Vec4&) override {}
    bool TakeContactThisFrame() override
    {
        const bool f = flag;
        flag = false;
        return f;
    }
    bool flag = false;
};

// A player's body that records what it is given and may change the result.
struct Handler final : BallContactHandler {
    void OnBallBounce(const Vec4& in, Vec4& out, const Vec4&, const BallContact&) override
    {
        incoming = in;
        if (replace) {
            out = replacement;
        }
        if (listener != nullptr) {
            listener->flag = setFlag;
        }
    }
    Vec4 incoming{0, 0, 0, 0};
    bool replace = false;
    Vec4 replacement{0, 0, 0, 0};
    bool setFlag = false;
    Listener* listener = nullptr;
};

}  // namespace

TEST(BallPhysics, RollingLosesSpeedByItsResistanceUntilItStops)
{
    struct Case {
        float speed;
        float resistance;
    };
    for (const Case& c : {Case{5.0f, 0.22f}, Case{3.0f, 0.55f}, Case{4.0f, 0.55f}, Case{12.0f, 0.22f}}) {
        BallPhysics b = OnGround(BallPhysics::kRolling, Vec4{c.speed, 0, 0, 0});
        b.UpdateVelocity(0.04f);
        EXPECT_NEAR(b.m_Velocity.x, c.speed * (1.0f - c.resistance * 0.04f / 0.41f), 1e-5f) << c.speed;
        EXPECT_EQ(b.m_State, BallPhysics::kRolling);
        // Rolling without slipping: w = (v x up) / r.
        EXPECT_NEAR(b.m_Spin.z, b.m_Velocity.x / BallPhysics::kRadius, 1e-3f);
    }
    BallPhysics slow = OnGround(BallPhysics::kRolling, Vec4{0.052f, 0, 0, 0});
    slow.UpdateVelocity(0.04f);
    EXPECT_EQ(slow.m_State, BallPhysics::kAtRest);
    EXPECT_EQ(slow.m_Velocity.x, 0.0f);
    BallPhysics justMoving = OnGround(BallPhysics::kRolling, Vec4{0.06f, 0, 0, 0});
    justMoving.UpdateVelocity(0.04f);
    EXPECT_EQ(justMoving.m_State, BallPhysics::kRolling);
}

TEST(BallPhysics, VerticalDropBouncesOrSettles)
{
    BallPhysics fast = OnGround(BallPhysics::kAirborne, Vec4{0, -5.0f, 0, 0});
    GroundContact(fast);
    fast.Bounce();
    EXPECT_NEAR(fast.m_Velocity.y, 3.0f, 1e-5f);
    EXPECT_EQ(fast.m_State, BallPhysics::kAirborne);

    BallPhysics slow = OnGround(BallPhysics::kAirborne, Vec4{0, -1.5f, 0, 0});
    GroundContact(slow);
    slow.Bounce();
    // 0.9 m/s up would be below 1.0: the vertical speed goes and it rolls on.
    EXPECT_EQ(slow.m_Velocity.y, 0.0f);
    EXPECT_EQ(slow.m_State, BallPhysics::kRolling);
    slow.UpdateVelocity(0.04f);
    EXPECT_EQ(slow.m_State, BallPhysics::kAtRest);
}

TEST(BallPhysics, SpinAboutTheVerticalDecaysWhileRollingAndMostlyGoesInABounce)
{
    BallPhysics rolling = OnGround(BallPhysics::kRolling, Vec4{2.0f, 0, 0, 0}, Vec4{0, 3.0f, 0, 0});
    rolling.UpdateVelocity(0.04f);
    EXPECT_NEAR(rolling.m_Spin.y, 3.0f * 0.98f, 1e-6f);
    rolling.UpdateVelocity(0.04f);
    EXPECT_NEAR(rolling.m_Spin.y, 3.0f * 0.98f * 0.98f, 1e-6f);

    BallPhysics bouncing = OnGround(BallPhysics::kAirborne, Vec4{0, -6.0f, 0, 0}, Vec4{0, 3.0f, 0, 0});
    GroundContact(bouncing);
    bouncing.Bounce();
    EXPECT_NEAR(bouncing.m_Spin.y, 0.3f, 1e-6f);
}

TEST(BallPhysics, AirborneDragLiftAndAStillBall)
{
    // Drag at 20 m/s: 0.012 s^2 - 8.1 e^-(0.2 s - 5.6)^2, against the motion.
    BallPhysics b = OnGround(BallPhysics::kAirborne, Vec4{20.0f, 0, 0, 0});
    b.m_Position.y = 5.0f;
    b.UpdateVelocity(0.04f);
    const double drag = 0.012 * 400.0 - 8.1 * std::exp(-(4.0 - 5.6) * (4.0 - 5.6));
    EXPECT_NEAR(b.m_Velocity.x, 20.0 - drag * 0.04 / 0.41, 2e-3);
    EXPECT_NEAR(b.m_Velocity.y, -9.81f * 0.04f, 1e-5f);

    // Backspin lifts: v x w points up for v along +x and w along -z.
    BallPhysics spun = OnGround(BallPhysics::kAirborne, Vec4{20.0f, 0, 0, 0}, Vec4{0, 0, -30.0f, 0});
    spun.m_Position.y = 5.0f;
    spun.UpdateVelocity(0.04f);
    EXPECT_GT(spun.m_Velocity.y, b.m_Velocity.y);

    // A ball that does not move has no drag direction: gravity alone, no NaN.
    BallPhysics still = OnGround(BallPhysics::kAirborne, Vec4{0, 0, 0, 0});
    still.m_Position.y = 2.0f;
    still.UpdateVelocity(0.04f);
    EXPECT_EQ(still.m_Velocity.x, 0.0f);
    EXPECT_NEAR(still.m_Velocity.y, -9.81f * 0.04f, 1e-6f);
    EXPECT_FALSE(std::isnan(still.m_Velocity.z));
}

TEST(BallPhysics, SlidingBallEndsRollingAtTwoThirdsOfItsSpeed)
{
    // Friction keeps the angular momentum about the contact point: with
    // I = 0.5 m r^2 a ball without spin rolls on at 2/3 of its speed.
    BallPhysics b = OnGround(BallPhysics::kSliding, Vec4{6.0f, 0, 0, 0});
    int steps = 0;
    while (b.m_State == BallPhysics::kSliding && steps < 100) {
        b.UpdateVelocity(0.04f);
        ++steps;
    }
    ASSERT_EQ(b.m_State, BallPhysics::kRolling);
    EXPECT_GT(steps, 1);
    EXPECT_NEAR(b.m_Velocity.x, 4.0f, 1e-3f);
    EXPECT_NEAR(b.m_Spin.z, 4.0f / BallPhysics::kRadius, 0.05f);
}

TEST(BallPhysics, GroundContactOfASimulatedStep)
{
    BallPhysics b = OnGround(BallPhysics::kAirborne, Vec4{10.0f, -2.0f, 0, 0});
    b.m_Position.y = BallPhysics::kRadius + 0.02f;
    b.m_Restitution = 0.36f;
    ASSERT_TRUE(b.FindGroundContact(0.04f));
    EXPECT_NEAR(b.m_Contact.remaining, 0.03f, 1e-6f);
    EXPECT_NEAR(b.m_Contact.position.x, 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(b.m_Restitution, 0.6f);
    EXPECT_FLOAT_EQ(b.m_Friction, 1.99f);
    // Not reaching the ground, moving up, or on the ground: no contact.
    b.m_Position.y = 1.0f;
    EXPECT_FALSE(b.FindGroundContact(0.04f));
    b.m_State = BallPhysics::kRolling;
    b.m_Position.y = BallPhysics::kRadius;
    EXPECT_FALSE(b.FindGroundContact(0.04f));
}

TEST(BallPhysics, PlayersBodyShapesTheOutgoingVelocity)
{
    Listener listener;
    Handler handler;
    handler.listener = &listener;
    const auto bounce = [&](const Vec4& v, const Vec4& normal) {
        BallPhysics b = OnGround(BallPhysics::kAirborne, v);
        b.m_Position.y = 1.0f;
        b.m_pListener = &listener;
        static BallSurface surface;
        surface.normal = normal;
        surface.offset = 0.0f;
        b.m_Contact = BallContact{};
        b.m_Contact.found = true;
        b.m_Contact.kind = BallContact::kCharacter;
        b.m_Contact.position = b.m_Position;
        b.m_Contact.surface = &surface;
        b.m_Contact.handler = &handler;
        b.m_Restitution = 0.216f;
        b.Bounce();
        return b;
    };
    // Off a chest the ball comes away at least 3 m/s up and 3 m/s across.
    const BallPhysics slow = bounce(Vec4{-6.0f, 0, 0, 0}, Vec4{1, 0, 0, 0});
    EXPECT_FLOAT_EQ(handler.incoming.x, -6.0f);
    EXPECT_NEAR(slow.m_Velocity.x, 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(slow.m_Velocity.y, 3.0f);

    // A fast ball keeps (a), (b) and its restitution's speed.
    const BallPhysics fast = bounce(Vec4{-20.0f, 0, 0, 0}, Vec4{1, 0, 0, 0});
    EXPECT_FLOAT_EQ(fast.m_Velocity.y, 3.0f);
    EXPECT_NEAR(fast.m_Velocity.x, 20.0f * 0.216f, 0.05f);

    // A steep rebound above 10 m/s up is halved and slowed to 0.75.
    handler.replace = true;
    handler.replacement = Vec4{4.0f, 14.0f, 0, 0};
    const BallPhysics steep = bounce(Vec4{-20.0f, 0, 0, 0}, Vec4{1, 0, 0, 0});
    const float before = Length(Vec4{4.0f, 14.0f, 0, 0});
    EXPECT_NEAR(Length(steep.m_Velocity), 0.75f * before, 1e-4f);
    EXPECT_NEAR(steep.m_Velocity.y / steep.m_Velocity.x, 7.0f / 4.0f, 1e-4f);

    // Never faster than the ball came: 0.75 of its speed then.
    handler.replacement = Vec4{0.0f, 0.0f, 8.0f, 0};
    const BallPhysics capped = bounce(Vec4{-6.0f, 0, 0, 0}, Vec4{1, 0, 0, 0});
    EXPECT_NEAR(Length(capped.m_Velocity), 4.5f, 1e-4f);

    // A handler that sets the contact-this-frame flag keeps its own answer.
    handler.replacement = Vec4{1.0f, 0.5f, 0, 0};
    handler.setFlag = true;
    const BallPhysics kept = bounce(Vec4{-20.0f, 0, 0, 0}, Vec4{1, 0, 0, 0});
    EXPECT_FLOAT_EQ(kept.m_Velocity.x, 1.0f);
    EXPECT_FLOAT_EQ(kept.m_Velocity.y, 0.5f);
    EXPECT_FALSE(listener.flag);
}

TEST(BallPhysics, RollingBallOffAWallStaysOnTheGround)
{
    // A wall cannot be rolled on: the ball slides on along the pitch instead
    // of taking the wall for its floor (and falling through the pitch).
    BallPhysics b = OnGround(BallPhysics::kRolling, Vec4{6.0f, 0, 0, 0});
    BallSurface wall{Vec4{-1.0f, 0, 0, 0}, -10.0f};
    b.m_Contact = BallContact{};
    b.m_Contact.found = true;
    b.m_Contact.kind = BallContact::kCollisionVolume;
    b.m_Contact.position = b.m_Position;
    b.m_Contact.surface = &wall;
    b.m_Contact.rollable = false;
    b.UseSurfaceContactValues();
    b.PrepareContactInertia(wall.normal);
    b.Bounce();
    EXPECT_NEAR(b.m_Velocity.x, -6.0f * 0.6f, 1e-5f);
    EXPECT_EQ(b.m_State, BallPhysics::kSliding);
    EXPECT_EQ(b.m_pSurface, &BallPhysics::kGround);
    for (int i = 0; i < 50; ++i) {
        b.UpdateVelocity(0.04f);
        EXPECT_EQ(b.m_Velocity.y, 0.0f);
    }
}

TEST(BallPhysics, ContactInertiaIsTheInverseOfTheRollingMatrix)
{
    BallPhysics b;
    const Vec4 n = Normalised(Vec4{0.3f, 0.9f, -0.2f, 0});
    b.PrepareContactInertia(n);
    const float mr2 = b.m_Mass * b.m_Radius * b.m_Radius;
    const float nc[3] = {n.x, n.y, n.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                const float a = (i == k ? b.m_Inertia + mr2 : 0.0f) - mr2 * nc[i] * nc[k];
                sum += a * b.m_ContactInertia[k][j];
            }
            EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, 1e-4f);
        }
    }
}
