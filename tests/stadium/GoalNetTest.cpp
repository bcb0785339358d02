// The rigid goal nets (a stadium without cloth ones): where a ball meets them, from inside the goal and
// from outside, and that a shot stays in the net.
#include "match/BallFrameContacts.h"
#include "match/BallLaunch.h"
#include "match/BallTrajectory.h"
#include "match/Pitch.h"
#include "stadium/nets/GoalNet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class GoalNets : public ::testing::Test {
protected:
    void SetUp() override { Pitch::Create(1.0f); }
    void TearDown() override { Pitch::Destroy(); }
};

TEST_F(GoalNets, TheBoxBehindEachGoalIsMetFromBothSides) {
    // The goal at +x: line at 50, field towards -x, 7.32 wide, 2.44 high.
    GoalNetBox net(50.0f, -1.0f, 7.32f, 2.44f);
    struct Row {
        const char* what;
        Vec4 start, move;
        bool hit;
        Vec4 normal;  // from the net towards the ball
    };
    const Row rows[] = {
        {"into the back", {51.5f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, true, {-1.0f, 0.0f, 0.0f, 0.0f}},
        {"into a side", {51.0f, 1.0f, 3.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, true, {0.0f, 0.0f, -1.0f, 0.0f}},
        {"into the roof", {51.0f, 2.0f, 0.0f, 1.0f}, {0.0f, 0.6f, 0.0f, 0.0f}, true, {0.0f, -1.0f, 0.0f, 0.0f}},
        {"wide, onto the side from outside", {51.0f, 1.0f, 4.5f, 1.0f}, {0.0f, 0.0f, -1.0f, 0.0f}, true,
         {0.0f, 0.0f, 1.0f, 0.0f}},
        {"over the roof", {51.0f, 3.5f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, false, {}},
        {"onto the roof from above", {51.0f, 3.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, true,
         {0.0f, 1.0f, 0.0f, 0.0f}},
        {"along the goal line in front of the goal", {49.0f, 1.0f, 3.0f, 1.0f}, {0.0f, 0.0f, 2.0f, 0.0f}, false, {}},
        {"inside, not reaching a face", {51.0f, 1.0f, 0.0f, 1.0f}, {0.3f, 0.0f, 0.3f, 0.0f}, false, {}},
        {"wide of the goal past its back", {52.5f, 1.0f, 6.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, false, {}},
    };
    for (const Row& row : rows) {
        BallNetHit hit;
        EXPECT_EQ(net.SweepBall(row.start, row.move, 0.108f, hit), row.hit) << row.what;
        if (!row.hit) continue;
        EXPECT_GE(hit.t, 0.0f) << row.what;
        EXPECT_LE(hit.t, 1.0f) << row.what;
        EXPECT_FLOAT_EQ(hit.normal.x, row.normal.x) << row.what;
        EXPECT_FLOAT_EQ(hit.normal.y, row.normal.y) << row.what;
        EXPECT_FLOAT_EQ(hit.normal.z, row.normal.z) << row.what;
        // The ball leaves away from the net, and never upwards off the
        // back or the sides.
        EXPECT_GT(hit.response.x * hit.normal.x + hit.response.y * hit.normal.y + hit.response.z * hit.normal.z, 0.0f);
        if (row.normal.y == 0.0f) {
            EXPECT_LT(hit.response.y, 0.0f) << row.what;
        }
    }
}

TEST_F(GoalNets, AShotStaysInTheNet) {
    BallNets nets;
    nets.Build();
    ASSERT_EQ(nets.GetCount(), 2);
    const Pitch& pitch = *Pitch::Instance();
    for (int g = 0; g < 2; ++g) {
        const PitchGoal& goal = pitch.goals[g];
        const float into = goal.direction.x;  // from the goal line into the field
        BallNetCollider* colliders[] = {nets.Get(0), nets.Get(1)};
        BallTrajectory body(BallTrajectory::Scratch{});
        body.SetNetColliders(colliders, 2);
        BallLaunch launch;
        launch.m_Position = Vec4{goal.goalLineX + into * 14.0f, 0.108f, 1.0f, 1.0f};
        launch.m_Origin = launch.m_Position;
        launch.m_Velocity = Vec4{-into * 30.0f, 3.0f, 0.5f, 0.0f};
        launch.m_Kind = BallLaunch::kSimulate;
        body.StartFlight(launch);
        for (int f = 0; f < 500 && body.m_State != BallPhysics::kAtRest; ++f) body.AdvanceFrame();
        // Behind the goal line, inside the goal.
        EXPECT_LT((body.m_Position.x - goal.goalLineX) * into, -0.108f) << "goal " << g;
        EXPECT_LT(std::fabs(body.m_Position.z), goal.goalWidth * 0.5f) << "goal " << g;
        EXPECT_LT(std::fabs(body.m_Velocity.x), 0.5f) << "goal " << g;
    }
}

// A net the ball's move reaches and a body nearer on the same move: the
// body takes the ball and the nets' pending contacts are cleared; the net
// alone keeps its contact.
struct NearBody : BallCharacterBody {
    bool SweepBall(const Vec4&, const Vec4& move, float, float& t, Vec4& normal, int& part, Vec4& velocity) override {
        if (!on) return false;
        const float l = std::sqrt(move.x * move.x + move.y * move.y + move.z * move.z);
        if (!(l > 0.0f)) return false;
        t = 0.1f;
        normal = Vec4{-move.x / l, -move.y / l, -move.z / l, 0.0f};
        part = 1;
        velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        return true;
    }
    void DeliverBallContact(const BallContact&, int) override {}
    void OnBallBounce(const Vec4&, Vec4&, const Vec4&, const BallContact&) override {}
    bool on = true;
};
struct FarNet : BallNetCollider {
    bool SweepBall(const Vec4& start, const Vec4&, float, BallNetHit& hit) override {
        hit.t = 0.9f;
        hit.position = start;
        hit.normal = Vec4{-1.0f, 0.0f, 0.0f, 0.0f};
        hit.response = Vec4{-1.0f, 0.0f, 0.0f, 0.0f};
        return true;
    }
};
int g_NetClears = 0;

TEST_F(GoalNets, ANetPassedOverForANearerContactIsNotPushed) {
    for (const bool bodyFirst : {true, false}) {
        NearBody player;
        player.on = bodyFirst;
        FarNet net;
        BallCharacterBody* bodies[] = {&player};
        BallNetCollider* nets[] = {&net};
        BallTrajectory body(BallTrajectory::Scratch{});
        body.SetCharacterBodies(bodies, 1);
        body.SetNetColliders(nets, 1);
        g_NetClears = 0;
        body.SetNetContactsClear([] { ++g_NetClears; });
        BallLaunch launch;
        launch.m_Position = Vec4{10.0f, 1.0f, 0.0f, 1.0f};
        launch.m_Origin = launch.m_Position;
        launch.m_Velocity = Vec4{20.0f, 1.0f, 0.0f, 0.0f};
        launch.m_Kind = BallLaunch::kSimulate;
        body.StartFlight(launch);
        body.AdvanceFrame();
        EXPECT_TRUE(body.m_ContactThisFrame);
        EXPECT_EQ(g_NetClears, bodyFirst ? 1 : 0) << (bodyFirst ? "the body first" : "the net alone");
    }
}

}  // namespace
