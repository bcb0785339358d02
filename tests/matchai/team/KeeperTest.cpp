// The goalkeeper's positioning (guard and rush positions, the rush decision,
// the stance) and the save decisions' reckoning (shot category, difficulty,
// outcome rolls, score tracking), over the demo teams in normal play. The
// home keeper is the one under test; points are given as metres into the
// pitch from his goal line and metres across.
#include "anim/ServerSidePlan.h"
#include "gamedata/MatchAdmin.h"
#include "match/AiClassRegistry.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/BallPhysics.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/team/setpieces/KeeperState.h"
#include "matchai/team/setpieces/PrKeeper.h"

#include "OpenPlayFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kPi = 3.14159265f;

class TestTouch : public PaOneTime {
public:
    TestTouch(AiCharacter* owner, int classId) : PaOneTime(owner) { SetClass(classId); }
};

class KeeperTest : public openplaytest::DemoTeamsWorld {
protected:
    void SetUp() override
    {
        openplaytest::DemoTeamsWorld::SetUp();
        home = game->teams[0];
        away = game->teams[1];
        keeper = home->GetKeeper();
        ASSERT_NE(keeper, nullptr);
        state = keeper->keeperState;
        ASSERT_NE(state, nullptr);
        const PitchGoal* goal = home->GetOwnGoal();
        X = goal->goalLineX;
        sx = X > 0.0f ? 1.0f : -1.0f;
        h = goal->goalWidth * 0.5f;
        Ball(Front(30.0f, 0.0f));
    }
    void TearDown() override
    {
        game->ball->history.Clear();
        game->ball->possessor = nullptr;
        gMatchAdmin.m_HomeGoals = gMatchAdmin.m_AwayGoals = 0;
        openplaytest::DemoTeamsWorld::TearDown();
    }
    // The point `depth` metres into the pitch from the home goal line.
    Vec4 Front(float depth, float z) const { return Vec4{X - sx * depth, 0.0f, z, 1.0f}; }
    // The point at `distance` from the goal centre, `degrees` off the axis.
    Vec4 AtAngle(float degrees, float distance) const
    {
        const float a = degrees * kPi / 180.0f;
        return Front(distance * std::cos(a), distance * std::sin(a));
    }
    // The ball lies at the point, loose and untouched.
    void Ball(const Vec4& p)
    {
        game->PlaceBallAt(p);
        game->ball->history.Clear();
        game->ball->possessor = nullptr;
    }
    // The ball's newest touch becomes an action of the class by the player.
    void Touch(AiPlayer* by, int classId)
    {
        auto* touch = new TestTouch(by, classId);
        touch->AddRef();
        game->ball->history.PushFront(touch);
        touch->Release();
    }
    // The ball is struck from where it lies with the velocity, as a shot by
    // the player.
    void Shoot(AiPlayer* by, const Vec4& velocity, int classId = AiClassId::PASHOT)
    {
        BallLaunch launch;
        game->ball->body.MakeLaunch(launch, velocity);
        launch.m_BodyState = BallPhysics::kAirborne;
        auto* shot = new TestTouch(by, classId);
        shot->AddRef();
        game->ball->Launch(shot, launch);
        shot->Release();
    }
    // The ball struck from `from` so that it reaches the goal line at z in
    // `seconds`, rising a little.
    void ShootAt(AiPlayer* by, const Vec4& from, float z, float seconds)
    {
        Ball(from);
        Shoot(by, Vec4{(X - from.x) / seconds, 2.0f, (z - from.z) / seconds, 0.0f});
    }
    static void Still(AiCharacter* c)
    {
        c->SetMotionPlan(nullptr);
        c->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    // The keeper's own outfield players go to the halfway line.
    void ClearDefenders()
    {
        for (AiPlayer* p : home->players) {
            if (p != keeper) {
                p->position = Vec4{0.0f, 0.0f, -30.0f + 5.0f * float(p->squadIndex % 12), 1.0f};
                Still(p);
            }
        }
    }
    void SetAbilities(AiPlayer* p, std::initializer_list<std::pair<int, float>> values)
    {
        for (const auto& [id, value] : values) {
            p->abilities->values[id] = value;
        }
    }
    static float Dist(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }

    AiTeam* home = nullptr;
    AiTeam* away = nullptr;
    AiPlayer* keeper = nullptr;
    KeeperState* state = nullptr;
    float X = 0.0f;
    float sx = 1.0f;
    float h = 0.0f;
};

// ---- the guard position ---------------------------------------------------------

TEST_F(KeeperTest, GuardDepthFollowsTheBallsAngleAndDistance)
{
    keeper->position = Front(6.0f, 0.0f);
    const float far = 0.4f + 1.5f + 13.5f / 3.2f;  // 6.11875
    struct Case {
        const char* name;
        Vec4 ball;
        Vec4 expected;
    };
    const Case cases[] = {
        // Straight in front at half the pitch or farther: the deepest.
        {"centre spot", Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Front(far, 0.0f)},
        {"beyond halfway", Front(70.0f, 0.0f), Front(far, 0.0f)},
        // 70 degrees or more off the axis: 0.7 m out at the near post.
        {"75 degrees", AtAngle(75.0f, 20.0f), Front(0.7f, h)},
        {"-80 degrees", AtAngle(-80.0f, 20.0f), Front(0.7f, -h)},
    };
    for (const Case& c : cases) {
        Ball(c.ball);
        const Vec4 t = state->GetGuardPosition(false);
        EXPECT_NEAR(t.x, c.expected.x, 0.01f) << c.name;
        EXPECT_NEAR(t.z, c.expected.z, 0.01f) << c.name;
        EXPECT_EQ(t.y, 0.0f) << c.name;
    }
    // A carrier heading behind the goal within the posts' width: 0.7 m out
    // at the centre.
    AiPlayer* carrier = away->players[9];
    Ball(Front(10.0f, 1.0f));
    game->ball->possessor = carrier;
    carrier->position = Front(10.0f, 1.0f);
    carrier->target = Front(-1.0f, 1.0f);
    const Vec4 centre = state->GetGuardPosition(false);
    EXPECT_NEAR(centre.x, Front(0.7f, 0.0f).x, 0.01f);
    EXPECT_NEAR(centre.z, 0.0f, 0.01f);
    // Unless the carrier is ignored.
    EXPECT_GT(sx * (X - state->GetGuardPosition(true).x), 1.0f);
    // A carrier close in front of the goal pushes him back towards his
    // line, never behind it.
    Ball(Front(0.9f, 0.0f));
    game->ball->possessor = carrier;
    carrier->position = Front(0.9f, 0.0f);
    carrier->target = Front(0.9f, 0.0f);
    EXPECT_NEAR(sx * (X - state->GetGuardPosition(false).x), 0.4f, 0.01f);
    game->ball->possessor = nullptr;
    // Halfway between: along the bisector, at a depth between the two.
    Ball(AtAngle(30.0f, 20.0f));
    const Vec4 t = state->GetGuardPosition(false);
    const float depth = sx * (X - t.x);
    EXPECT_GT(depth, 0.7f);
    EXPECT_LT(depth, far);
    EXPECT_GT(t.z, 0.0f);
}

TEST_F(KeeperTest, GuardTreatsABallBeyondTheGoalLineAsTwoMetresInside)
{
    Ball(Front(-1.0f, 0.0f));
    const Vec4 beyond = state->GetGuardPosition(false);
    Ball(Front(2.0f, 0.0f));
    const Vec4 inside = state->GetGuardPosition(false);
    EXPECT_NEAR(beyond.x, inside.x, 1e-4f);
    EXPECT_NEAR(beyond.z, inside.z, 1e-4f);
    EXPECT_TRUE(std::isfinite(beyond.x) && std::isfinite(beyond.z));
}

TEST_F(KeeperTest, AfterACrossTheDistanceTermShrinksWhileTheBallIsNear)
{
    const float straight = 13.5f / 3.2f;
    keeper->position = Front(6.0f, 0.0f);
    Ball(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    Touch(away->players[7], AiClassId::PACROSS);
    EXPECT_NEAR(sx * (X - state->GetGuardPosition(false).x), 1.9f + straight / 3.7f, 0.01f);
    // More than 50 m from the keeper the cross does not count.
    keeper->position = Front(1.0f, 0.0f);
    EXPECT_NEAR(sx * (X - state->GetGuardPosition(false).x), 1.9f + straight, 0.01f);
    // Any other newest touch leaves the depth alone.
    keeper->position = Front(6.0f, 0.0f);
    Touch(away->players[7], AiClassId::PAAIRPASS);
    EXPECT_NEAR(sx * (X - state->GetGuardPosition(false).x), 1.9f + straight, 0.01f);
}

// ---- the rush position ----------------------------------------------------------

TEST_F(KeeperTest, RushPositionStaysOnTheLineWhenTheCarriersRunIsShort)
{
    // The carrier heads for B, 20 m out; the keeper stands 10 m out and
    // 2.5 m off the line from B to the goal, so e = 2.5 and Q2 = the point
    // 10 m out.
    AiPlayer* carrier = away->players[9];
    const Vec4 B = Front(20.0f, 0.0f);
    Ball(B);
    game->ball->possessor = carrier;
    carrier->target = B;
    Still(keeper);
    keeper->position = Front(10.0f, 2.5f);
    state->onLine = 1;
    struct Case {
        float run;  // the carrier's distance from his destination
        float expectedDepth;
    };
    const Case cases[] = {
        // r = 0.45 < e: the square root of a negative number before; now the
        // foot of the keeper's perpendicular, on the line.
        {0.5f, 10.0f},
        {2.0f, 10.0f},
        // r = 4.5 > e: towards the ball by sqrt(r^2 - e^2).
        {5.0f, 10.0f + std::sqrt(4.5f * 4.5f - 2.5f * 2.5f)},
        // Beyond the rush point R (3 m from the ball) the keeper goes to R.
        {20.0f, 17.0f},
    };
    for (const Case& c : cases) {
        carrier->position = Front(20.0f + c.run, 0.0f);
        const Vec4 t = state->GetRushPosition();
        ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.z)) << c.run;
        EXPECT_NEAR(t.z, 0.0f, 1e-4f) << c.run;
        EXPECT_NEAR(sx * (X - t.x), c.expectedDepth, 1e-3f) << c.run;
    }
    // Between 2 and 3 m off the line the on-line flag holds; beyond 3 m it
    // clears, within 2 m it is set.
    EXPECT_EQ(state->onLine, 1);
    keeper->position = Front(10.0f, 3.5f);
    state->GetRushPosition();
    EXPECT_EQ(state->onLine, 0);
    // Within 1 m of the line: straight to R.
    keeper->position = Front(10.0f, 0.5f);
    EXPECT_NEAR(sx * (X - state->GetRushPosition().x), 17.0f, 1e-3f);
    EXPECT_EQ(state->onLine, 1);
}

// ---- the rush decision ------------------------------------------------------------

class KeeperRushTest : public KeeperTest {
protected:
    void SetUp() override
    {
        KeeperTest::SetUp();
        carrier = away->players[9];
        ClearDefenders();
        Still(keeper);
        Still(carrier);
        keeper->position = Front(4.0f, 0.0f);
        Carry(Front(12.0f, 0.0f), 0.0f);
    }
    // The carrier has the ball at p, running towards the goal centre turned
    // by the angle.
    void Carry(const Vec4& p, float degrees)
    {
        Ball(p);
        carrier->position = p;
        game->ball->possessor = carrier;
        for (AiTeam* t : game->teams) {
            t->possessionMode = t == away ? 0 : 1;
        }
        const float a = std::atan2(-p.z, X - p.x) + degrees * kPi / 180.0f;
        carrier->velocity = Vec4{6.0f * std::cos(a), 0.0f, 6.0f * std::sin(a), 0.0f};
    }
    // The keeper's team has the ball for a frame: the delay reloads.
    void Reload()
    {
        home->possessionMode = 0;
        EXPECT_FALSE(state->ShouldRush());
        home->possessionMode = 1;
    }
    // The first of up to `frames` consecutive frames on which the keeper
    // would rush, 0 for none.
    int FirstRushFrame(int frames)
    {
        for (int f = 1; f <= frames; ++f) {
            if (state->ShouldRush()) {
                return f;
            }
        }
        return 0;
    }
    AiPlayer* carrier = nullptr;
};

TEST_F(KeeperRushTest, TheRushDelayFollowsAgilityAndDecisionMaking)
{
    struct Case {
        float agility, decisions;
        int frame;
    };
    const Case cases[] = {{1.0f, 1.0f, 2}, {0.0f, 0.0f, 52}, {0.5f, 0.5f, 27}, {1.0f, 0.0f, 27}};
    for (const Case& c : cases) {
        SetAbilities(keeper, {{23, c.agility}, {18, c.decisions}});
        Reload();
        EXPECT_EQ(FirstRushFrame(60), c.frame) << c.agility << " " << c.decisions;
    }
    // Within 5 m of the goal centre in the area: at once, whatever the delay.
    SetAbilities(keeper, {{23, 0.0f}, {18, 0.0f}});
    Reload();
    Carry(Front(4.5f, 0.0f), 0.0f);
    EXPECT_EQ(FirstRushFrame(1), 1);
}

TEST_F(KeeperRushTest, ACoveringTeamMateOrTheKeepersOwnBallStopsTheRush)
{
    SetAbilities(keeper, {{23, 0.5f}, {18, 0.5f}});
    Reload();
    EXPECT_EQ(FirstRushFrame(10), 0);
    EXPECT_EQ(state->rushDelay, 15);
    // A defender between keeper and carrier covers: the delay starts again.
    AiPlayer* mate = home->players[4];
    mate->position = Front(8.0f, 0.5f);
    EXPECT_FALSE(state->ShouldRush());
    EXPECT_EQ(state->rushDelay, 25);
    // Beside the keeper but farther from the carrier he does not cover.
    mate->position = Front(3.0f, 2.0f);
    EXPECT_EQ(FirstRushFrame(30), 27);
    // Nobody on the ball: no rush.
    game->ball->possessor = nullptr;
    EXPECT_FALSE(state->ShouldRush());
}

TEST_F(KeeperRushTest, OnlyACarrierRunningWithinFortyFiveDegreesOfTheGoalIsRushed)
{
    SetAbilities(keeper, {{23, 1.0f}, {18, 1.0f}});
    Reload();
    Carry(Front(12.0f, 0.0f), 50.0f);
    EXPECT_EQ(FirstRushFrame(60), 0);
    // The turn away holds the delay where it was.
    EXPECT_EQ(state->rushDelay, 0);
    Carry(Front(12.0f, 0.0f), -40.0f);
    EXPECT_EQ(FirstRushFrame(60), 2);
    // With the rush on, a carrier inside the area is rushed at once.
    state->rush = 1;
    Reload();
    EXPECT_EQ(FirstRushFrame(1), 1);
}

TEST_F(KeeperRushTest, TheRangeShrinksWithTheAngleOffTheAxis)
{
    SetAbilities(keeper, {{23, 1.0f}, {18, 1.0f}});
    struct Case {
        float degrees, distance;
        bool rushes;
    };
    // r = 0.4 m for each degree short of 90, at most 27.4 m, none within
    // 0.15 rad of 90 degrees.
    const Case cases[] = {
        {0.0f, 15.0f, true}, {60.0f, 11.0f, true}, {60.0f, 13.0f, false},
        {80.0f, 6.0f, false}, {-60.0f, 11.0f, true}, {84.0f, 5.5f, false},
    };
    for (const Case& c : cases) {
        Carry(AtAngle(c.degrees, c.distance), 0.0f);
        Reload();
        EXPECT_EQ(FirstRushFrame(5) != 0, c.rushes) << c.degrees << " " << c.distance;
    }
}

TEST_F(KeeperTest, RunEstimatesMeetTheCarriersRunOrSeeItLeaveThePitch)
{
    AiPlayer* runner = home->players[4];
    runner->runSpeed = 5.0f;
    const Vec4 along{0.0f, 0.0f, 1.0f, 0.0f};
    Vec4 meeting{};
    bool met = false;
    // From the centre spot across the pitch at 5 m/s, 1 m every 0.2 s: the
    // runner 10 m ahead on that line meets it 5 m out after 1 s.
    runner->position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    EXPECT_NEAR(KeeperState::EstimateRun(runner, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, along, 5.0f, &meeting, &met), 1.0f,
                1e-3f);
    EXPECT_TRUE(met);
    EXPECT_NEAR(meeting.z, 5.0f, 1e-3f);
    // A run that leaves over the touch line first: its time, no meeting.
    runner->position = Vec4{40.0f, 0.0f, 0.0f, 1.0f};
    const float t = KeeperState::EstimateRun(runner, Vec4{0.0f, 0.0f, 30.0f, 1.0f}, along, 5.0f, &meeting, &met);
    EXPECT_FALSE(met);
    EXPECT_NEAR(t, 1.4f, 1e-3f);  // 6.1 m to the line: the seventh step
    // Far off the pitch the runner counts as never arriving; so does one
    // who cannot run at a carrier who stands.
    runner->position = Vec4{120.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(KeeperState::EstimateRun(runner, Vec4{}, along, 5.0f, &meeting, &met), 999.0f);
    EXPECT_FALSE(met);
    // A carrier who stands is met once the runner gets to him: 10 m at 5 m/s.
    runner->position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_NEAR(KeeperState::EstimateRun(runner, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, along, 0.0f, &meeting, &met), 2.0f,
                1e-3f);
    EXPECT_TRUE(met);
    runner->runSpeed = 0.0f;
    EXPECT_EQ(KeeperState::EstimateRun(runner, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, along, 0.0f, &meeting, &met), 999.0f);
    EXPECT_FALSE(met);
}

// ---- the stance and the role ---------------------------------------------------

TEST_F(KeeperTest, TheSetStanceOnlyWhenTheBallIsCloseLowAndInFront)
{
    Still(keeper);
    keeper->position = Front(3.0f, 0.0f);
    struct Case {
        const char* name;
        Vec4 ball;
        AiPlayer* possessor;
        int stance;
    };
    Vec4 high = Front(12.0f, 0.0f);
    high.y = 2.0f;
    const Case cases[] = {
        {"close in front", Front(12.0f, 0.0f), nullptr, KeeperState::kSetStance},
        {"farther than 15 m", Front(19.0f, 0.0f), nullptr, 0},
        {"above 1.5 m", high, nullptr, 0},
        {"a team-mate has it", Front(12.0f, 0.0f), home->players[5], 0},
        {"nearer the goal than he is", Front(2.0f, 0.0f), nullptr, 0},
    };
    for (const Case& c : cases) {
        Ball(c.ball);
        game->ball->body.m_Position.y = c.ball.y;
        game->ball->possessor = c.possessor;
        EXPECT_EQ(state->ChooseStance(), c.stance) << c.name;
    }
    // Off his rush line: no set stance.
    keeper->position = Front(3.0f, 4.0f);
    Ball(Front(12.0f, 0.0f));
    EXPECT_EQ(state->ChooseStance(), 0);
}

TEST_F(KeeperTest, InNormalPlayTheKeeperGoesBetweenBallAndGoal)
{
    ASSERT_EQ(keeper->GetRoleId(), AiClassId::PRKEEPER);
    ASSERT_NE(dynamic_cast<PrKeeper*>(keeper->role), nullptr);
    // The ball lies where it is put: without the ball chase nobody goes for it.
    BallChase::Destroy();
    Ball(Front(25.0f, 14.0f));
    Step(200);
    const Vec4 target = state->GetGuardPosition(false);
    EXPECT_LT(Dist(keeper->position, target), 0.5f);
    EXPECT_EQ(state->GetMode(false), KeeperState::kGuardInArea);
    // Between them: close to the line from the ball to the goal centre, on
    // the near side of the goal.
    const Vec4 ball = game->GetBallPosition();
    const float lx = ball.x - X;
    const float lz = ball.z;
    const float off = std::fabs((keeper->position.x - X) * lz - keeper->position.z * lx) / std::hypot(lx, lz);
    EXPECT_LT(off, 0.6f);
    EXPECT_GT(keeper->position.z, 0.0f);
    // The role keeps him across the open-play team roles.
    EXPECT_NE(keeper->role->OnGroupAssigned(home->GetNewestTeamRole()), 0);
}

TEST_F(KeeperTest, ThePendingActionStartsWhenTheRoleBegins)
{
    int deleted = 0;
    auto* pending = new aiworld::CountedAction(keeper, &deleted, AiClassId::PAKEEPERBLOCK);
    pending->AddRef();  // the slot's reference
    state->pendingAction = pending;
    ASSERT_TRUE(keeper->StartRoleOfClass(AiClassId::PRKEEPER));
    EXPECT_EQ(state->pendingAction, nullptr);
    EXPECT_EQ(keeper->action, pending);
    EXPECT_EQ(pending->GetRefCount(), 1);
    EXPECT_NE(keeper->tackleBrain, nullptr);
    keeper->EndAction();
    EXPECT_EQ(deleted, 1);
    // A slot still holding an action lets go of it with the keeper state.
    auto* left = new aiworld::CountedAction(keeper, &deleted);
    left->AddRef();
    state->pendingAction = left;
    state->Init();
    EXPECT_EQ(state->pendingAction, nullptr);
    EXPECT_EQ(deleted, 2);
}

TEST_F(KeeperTest, HandlingCountsAsOutsideTheAreaOnlyOnThePitchBeyondIt)
{
    struct Case {
        const char* name;
        Vec4 at;
        int outside;
    };
    const Case cases[] = {
        {"in the six-yard box", Front(3.0f, 0.0f), 0},
        {"at the penalty spot", Front(11.0f, 2.0f), 0},
        {"beyond the area", Front(20.0f, 0.0f), 1},
        {"beside the area", Front(8.0f, 25.0f), 1},
        {"behind the goal line", Front(-1.0f, 0.0f), 0},
    };
    for (const Case& c : cases) {
        keeper->position = c.at;
        EXPECT_EQ(keeper->role->AllowsBallContact(nullptr), c.outside) << c.name;
    }
}

// ---- the shot's category and difficulty -----------------------------------------

TEST(KeeperGoalPoint, CategoriesByTheWidenedMouth)
{
    const float hw = 3.66f;
    const float H = 2.44f;
    const float w = hw + 0.4f;
    const float top = H + 0.6f;
    struct Case {
        float z, y;
        int category;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 4},        {w, top, 4},           {-w, 0.0f, 4},
        {w + 0.79f, 1.0f, 2},   {-(w + 0.79f), 1.0f, 2}, {w + 3.49f, 1.0f, 1},
        {w + 3.6f, 1.0f, 0},    {0.0f, top + 0.2f, 2},  {0.0f, top + 5.0f, 1},
        {0.0f, top + 8.5f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeeperState::ClassifyGoalPoint(Vec4{0.0f, c.y, c.z, 1.0f}, hw, H), c.category)
            << c.z << " " << c.y;
    }
}

TEST_F(KeeperTest, ShotCategoryOfBallsLeavingOverTheGoalLine)
{
    AiPlayer* shooter = away->players[9];
    keeper->position = Front(1.0f, 0.0f);
    struct Case {
        const char* name;
        float aimZ;
        int category;
    };
    const Case cases[] = {
        {"at the centre", 0.0f, 4},
        {"inside the widened post", h + 0.3f, 4},
        {"just wide", h + 0.9f, 2},
        {"well wide", h + 12.0f, 0},
    };
    for (const Case& c : cases) {
        ShootAt(shooter, Front(18.0f, 8.0f), c.aimZ, 0.8f);
        EXPECT_EQ(state->GetShotCategory(), c.category) << c.name;
    }
    // A team-mate's ball, or one that leaves at the other end, is no shot
    // at this goal.
    Ball(Front(18.0f, 8.0f));
    Shoot(home->players[3], Vec4{sx * 25.0f, 2.0f, 0.0f, 0.0f});
    EXPECT_EQ(state->GetShotCategory(), -1);
    Ball(Front(80.0f, 0.0f));
    Shoot(shooter, Vec4{-sx * 30.0f, 1.0f, 0.0f, 0.0f});
    EXPECT_EQ(state->GetShotCategory(), -1);
    Ball(Front(18.0f, 8.0f));
    EXPECT_EQ(state->GetShotCategory(), -1);
}

// The nearest sample of the path from the current one on: the first of the
// least distance, as a plain scan of the samples finds it, with paths that
// tie, that pass the keeper twice at the same distance, that hold samples
// with no value and that run past the store's end.
TEST_F(KeeperTest, ThePathsNearestSampleIsTheFirstOfTheLeastDistance)
{
    BallTrajectory& body = game->ball->body;
    keeper->position = Front(3.0f, 0.5f);
    const Vec4 k = keeper->position;
    std::uint32_t seed = 7;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int round = 0; round < 60; ++round) {
        const unsigned count = round % 10 == 9 ? BallTrajectory::kSampleCapacity : 3 + (round * 37) % 300;
        body.m_State = BallPhysics::kAirborne;
        body.m_BounceCount = 0;
        body.m_SampleCount = count;
        body.m_CurrentSample = static_cast<unsigned>(round % 4);
        for (unsigned i = 0; i < std::min(count, BallTrajectory::kSampleCapacity); ++i) {
            // Points on rings around the keeper: few distinct distances, so
            // many ties, some an ulp apart.
            const float r = 1.0f + static_cast<float>(static_cast<int>(next() * 6.0f));
            const float a = next() * 6.2831853f;
            float x = k.x + r * std::cos(a);
            if (round % 3 == 1 && i % 5 == 2) {
                x = std::nextafter(x, 1e9f);
            }
            body.m_Samples[i] = BallSample{x, next(), k.z + r * std::sin(a), 0.0f};
            if (round % 7 == 3 && i % 11 == 4) {
                body.m_Samples[i].x = NAN;
            }
        }
        // The plain scan: every sample from the current one to the last the
        // store holds, the strictly nearer taking the place.
        int expected = -1;
        float best = 9e20f;
        const unsigned last = std::min(count, BallTrajectory::kLastSampleIndex);
        for (unsigned i = body.m_CurrentSample; i <= last; ++i) {
            const BallSample& p = body.GetSample(i);
            const float d = std::sqrt((p.x - k.x) * (p.x - k.x) + (p.z - k.z) * (p.z - k.z));
            if (d < best) {
                best = d;
                expected = static_cast<int>(i);
            }
        }
        const KeeperState::PathView view = state->ViewBallPath();
        ASSERT_EQ(view.nearest, expected) << "round " << round;
        EXPECT_EQ(view.distance, best) << "round " << round;
        // The cheap test never rules out a path the view finds nearer.
        EXPECT_TRUE(state->PathMayPassWithin(std::nextafter(best, 1e30f)) || expected < 0) << "round " << round;
    }

    // Two squares apart with one root: the earlier sample, the larger square,
    // is the nearest all the same.
    float dx = 0.0f;
    float x = k.x;
    for (int n = 0; n < 2000; ++n) {
        x = std::nextafter(x, 1e9f);
        const float d = x - k.x;
        const float sq = d * d + 2.0f * 2.0f;
        if (sq != 4.0f && std::sqrt(sq) == 2.0f) {
            dx = d;
            break;
        }
    }
    ASSERT_NE(dx, 0.0f);
    body.m_CurrentSample = 0;
    body.m_SampleCount = 12;
    for (unsigned i = 0; i < 12; ++i) {
        body.m_Samples[i] = BallSample{k.x + 10.0f, 0.2f, k.z, 0.0f};
    }
    body.m_Samples[3] = BallSample{k.x + dx, 0.2f, k.z + 2.0f, 0.0f};
    body.m_Samples[8] = BallSample{k.x, 0.2f, k.z + 2.0f, 0.0f};
    EXPECT_EQ(state->ViewBallPath().nearest, 3);
    EXPECT_TRUE(state->PathMayPassWithin(2.5f));
    // Ten metres off along the pitch all the way: ruled out without the view.
    for (unsigned i = 0; i <= 12; ++i) {
        body.m_Samples[i] = BallSample{k.x + 10.0f, 0.2f, k.z, 0.0f};
    }
    EXPECT_FALSE(state->PathMayPassWithin(3.0f));
    Ball(Front(30.0f, 0.0f));
}

TEST(KeeperDifficulty, CloseShotsAreHardFarOnesEasyAndSomeNeverCount)
{
    struct Case {
        const char* name;
        float s, t, r, goalLine;
        bool setPiece;
        int type;
        float expected;
    };
    const Case cases[] = {
        {"within 5 m", 1.0f, 0.2f, 4.0f, 0.3f, false, 1, 100.0f},
        {"at 10 m, near him", 0.6f, 0.3f, 10.0f, 0.4f, false, 1, 79.0f},
        {"at 25 m, wide of him", 3.5f, 0.5f, 25.0f, 0.7f, false, 1, 20.0f},
        {"from 40 m", 4.0f, 0.5f, 40.0f, 0.7f, false, 1, 0.0f},
        {"straight at him", 0.3f, 0.2f, 8.0f, 0.3f, false, 1, 0.0f},
        {"set piece within reach", 1.5f, 0.2f, 8.0f, 0.3f, true, 1, 0.0f},
        {"reaches him late", 2.5f, 0.95f, 8.0f, 0.3f, false, 1, 0.0f},
        {"slow and near", 2.0f, 0.7f, 8.0f, 0.3f, false, 1, 0.0f},
        {"far from the line", 2.0f, 0.3f, 8.0f, 1.1f, false, 1, 0.0f},
        {"a long shot of kind 0", 2.0f, 0.3f, 15.0f, 0.5f, false, 0, 0.0f},
        {"a long shot of kind 5", 2.0f, 0.3f, 16.0f, 0.5f, false, 5, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(KeeperState::ShotDifficulty(c.s, c.t, c.r, c.goalLine, c.setPiece, c.type), c.expected, 0.01f)
            << c.name;
    }
    for (float r = 25.0f; r < 60.0f; r += 5.0f) {
        EXPECT_LE(KeeperState::ShotDifficulty(3.0f, 0.3f, r, 0.5f, false, 1), 20.0f) << r;
    }
}

TEST_F(KeeperTest, OnlyAShotHasADifficulty)
{
    keeper->position = Front(2.0f, -1.5f);
    ShootAt(away->players[9], Front(6.0f, 3.0f), 0.0f, 0.25f);
    const float d = state->GetShotDifficulty();
    EXPECT_GT(d, 80.0f);
    EXPECT_LE(d, 100.0f);
    ShootAt(away->players[9], Front(6.0f, 3.0f), 0.0f, 0.25f);
    Touch(away->players[9], AiClassId::PAGROUNDPASS);
    EXPECT_EQ(state->GetShotDifficulty(), 0.0f);
}

// ---- the outcome rolls ------------------------------------------------------------

TEST(KeeperOutcomeRoll, SaveFailsAtTheRateOfItsThreshold)
{
    AiRandom random(12345);
    struct Case {
        float d, skill;
    };
    const Case cases[] = {{50.0f, 0.5f}, {90.0f, 0.2f}, {20.0f, 0.9f}, {100.0f, 0.0f}};
    const int rolls = 20000;
    for (const Case& c : cases) {
        int failed = 0;
        for (int i = 0; i < rolls; ++i) {
            failed += KeeperState::SaveFailsFor(c.d, c.skill, random) ? 1 : 0;
        }
        const float t = 100.0f - ((100.0f - c.d) * 0.25f + 75.0f * c.skill);
        const float expected = std::fmax(0.0f, (t - 0.1f) / 100.0f);
        EXPECT_NEAR(float(failed) / rolls, expected, 0.015f) << c.d << " " << c.skill;
    }
    // At 0.01 or below it never fails, and draws nothing.
    const std::uint32_t before = random.GetCurrent();
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(KeeperState::SaveFailsFor(0.01f, 0.0f, random));
    }
    EXPECT_EQ(random.GetCurrent(), before);
}

TEST(KeeperOutcomeRoll, SkillFollowsTheGoalDifferenceBothWays)
{
    const float level = KeeperState::SaveSkill(0.6f, 0.4f, 1, 1);
    EXPECT_NEAR(level, 0.52f * 0.85f + 0.1f, 1e-5f);
    EXPECT_NEAR(KeeperState::SaveSkill(0.6f, 0.4f, 0, 2) - level, 0.04f, 1e-5f);
    EXPECT_NEAR(KeeperState::SaveSkill(0.6f, 0.4f, 3, 0) - level, -0.06f, 1e-5f);
    EXPECT_EQ(KeeperState::SaveSkill(1.0f, 1.0f, 0, 5), 1.0f);
    EXPECT_EQ(KeeperState::SaveSkill(0.0f, 0.0f, 9, 0), 0.0f);
}

TEST_F(KeeperTest, AKeeperWhoseTeamLeadsIsNotGivenAHugeSkill)
{
    SetAbilities(keeper, {{22, 0.5f}, {23, 0.5f}});
    const bool homeKeeper = home->index == 0;
    (homeKeeper ? gMatchAdmin.m_HomeGoals : gMatchAdmin.m_AwayGoals) = 5;
    // Skill 0.425 + 0.1 - 0.1: at difficulty 50 about half the saves fail
    // (the goals read unsigned would give skill 1 and one in eight).
    AiRandom::gFloats.Seed(7);
    int failed = 0;
    for (int i = 0; i < 4000; ++i) {
        failed += state->SaveFails(50.0f) ? 1 : 0;
    }
    const float t = 100.0f - (12.5f + 75.0f * 0.425f);
    EXPECT_NEAR(float(failed) / 4000.0f, (t - 0.1f) / 100.0f, 0.03f);
}

TEST(KeeperOutcomeRoll, OutcomeRatesByDifficultySpeedAndQuality)
{
    AiRandom random(99);
    const int rolls = 20000;
    struct Case {
        const char* name;
        float d, v, q;
        bool lowExit;
        float catches, tips;  // expected shares
    };
    const Case cases[] = {
        // A fast ball is never caught: a parry, or one in a hundred (plus
        // four for a poor keeper) parried or tipped over.
        {"fast", 30.0f, 32.0f, 1.0f, false, 0.0f, 0.01f},
        {"fast, poor keeper", 30.0f, 32.0f, 0.5f, false, 0.0f, 0.03f},
        // A slow or easy ball is always caught, whatever the keeper.
        {"slow", 50.0f, 10.0f, 0.0f, false, 1.0f, 0.0f},
        // Between: b = ((60 - 20) / 60 + 5 x 0.0625) x 50 = 48.96, raised
        // by (100 - b)(1 - q) and by 20 for a ball leaving low.
        {"middling", 60.0f, 20.0f, 1.0f, false, 0.5104f, 0.0049f},
        {"middling, low", 60.0f, 20.0f, 1.0f, true, 0.3104f, 0.0069f},
        {"middling, q 0.5", 60.0f, 20.0f, 0.5f, false, 0.2552f, 0.0223f},
    };
    for (const Case& c : cases) {
        int counts[4] = {};
        for (int i = 0; i < rolls; ++i) {
            const int outcome = KeeperState::SaveOutcomeFor(c.d, c.v, c.q, c.lowExit, random);
            ASSERT_TRUE(outcome == 0 || outcome == 2 || outcome == 3) << c.name;
            ++counts[outcome];
        }
        EXPECT_NEAR(float(counts[2]) / rolls, c.catches, 0.015f) << c.name;
        EXPECT_NEAR(float(counts[3]) / rolls, c.tips, 0.006f) << c.name;
    }
}

TEST_F(KeeperTest, TheEasiestSavesAreAlwaysCatches)
{
    SetAbilities(keeper, {{22, 0.0f}, {23, 0.0f}, {1, 0.0f}});
    keeper->position = Front(1.0f, -2.0f);
    ShootAt(away->players[9], Front(12.0f, 4.0f), 1.0f, 0.35f);
    int catches = 0;
    int hardCatches = 0;
    for (int i = 0; i < 200; ++i) {
        catches += state->MakeSaveOutcome(0.05f) == 2 ? 1 : 0;
        hardCatches += state->MakeSaveOutcome(90.0f) == 2 ? 1 : 0;
    }
    EXPECT_EQ(catches, 200);
    EXPECT_EQ(hardCatches, 0);
}

TEST_F(KeeperTest, TheOutcomeRollMarksTheBallSlowUnlessStruckHardFromClose)
{
    keeper->position = Front(1.0f, 0.0f);
    struct Case {
        float from, seconds;
        int slow;
    };
    // From 20 m in 0.6 s (about 33 m/s): fast; in 1.5 s: slow; from 40 m
    // whatever the speed: slow.
    const Case cases[] = {{20.0f, 0.6f, 0}, {20.0f, 1.5f, 1}, {40.0f, 1.0f, 1}};
    for (const Case& c : cases) {
        ShootAt(away->players[9], Front(c.from, 2.0f), 0.0f, c.seconds);
        state->slowBall = 1 - c.slow;
        state->RollSave(50.0f, 4, true);
        EXPECT_EQ(state->slowBall, c.slow) << c.from << " " << c.seconds;
    }
}

TEST_F(KeeperTest, AShotIsRolledForOnceWhateverTheFramesThatFollow)
{
    // The keeper is asked for his save in every frame of a shot; its
    // outcome is rolled once, and the later frames of the same shot draw
    // no further numbers (a roll a frame skews the score tracking's second
    // roll): five frames and twenty leave the generator alike.
    SetAbilities(keeper, {{22, 0.3f}, {23, 0.3f}, {1, 0.3f}});
    keeper->position = Front(2.0f, -1.5f);
    const auto drawsAfter = [&](int frames) {
        ShootAt(away->players[9], Front(6.0f, 3.0f), 0.0f, 0.25f);
        // Each shot struck at its own time.
        game->ball->touchTime += float(frames);
        state->waitCounter = 0;
        AiRandom::gFloats.Seed(5);
        for (int frame = 0; frame < frames; ++frame) {
            if (AiPlayerAction* chosen = state->ChooseSave(false)) chosen->Release();
        }
        return AiRandom::gFloats.GetCurrent();
    };
    const std::uint32_t afterFive = drawsAfter(5);
    EXPECT_NE(afterFive, 5u) << "the shot is rolled for";
    EXPECT_EQ(drawsAfter(20), afterFive);
}

TEST_F(KeeperTest, ACrossLyingBesideTheKeeperIsGathered)
{
    // A cross that rolled to rest on his line, half a metre from him: the
    // cross rule leaves a ball going nowhere near the goal to the keeper's
    // cross actions, but one at rest is a loose ball like any pass's and is
    // picked up (left alone, nobody played it and the match stood still).
    keeper->position = Front(0.9f, -1.8f);
    Still(keeper);
    ClearDefenders();
    for (const int newest : {AiClassId::PACROSS, AiClassId::PASETPIECEAIRPASS, AiClassId::PAGROUNDPASS}) {
        Ball(Front(0.8f, -2.3f));
        ASSERT_NE(game->ball->IsAtRest(), 0);
        Touch(away->players[7], newest);
        game->ball->lastToucher = away->players[7];
        AiPlayerAction* chosen = state->ChooseSave(true);
        EXPECT_NE(IsA(chosen, AiClassId::PAKEEPERSAVE), 0) << newest;
        if (chosen != nullptr) {
            chosen->Release();
        }
    }
}

// ---- the score tracking ---------------------------------------------------------

TEST_F(KeeperTest, AnUnexpectedGoalBuysOneSecondRollOnTarget)
{
    const std::int16_t& conceded = state->concededCount;
    std::uint8_t& opponents = home->index == 0 ? gMatchAdmin.m_AwayGoals : gMatchAdmin.m_HomeGoals;
    SetAbilities(keeper, {{22, 0.0f}, {23, 0.0f}});
    // The first goal was not expected: conceded 1.
    opponents = 1;
    state->TrackScore();
    EXPECT_EQ(conceded, 1);
    EXPECT_EQ(state->expectedGoals, 1);
    // Off target, or without permission to act, no second roll: every
    // failure is expected.
    AiRandom::gFloats.Seed(3);
    int failures = 0;
    for (int i = 0; i < 20; ++i) {
        failures += state->RollSave(99.0f, 3, true) ? 1 : 0;
        failures += state->RollSave(99.0f, 4, false) ? 1 : 0;
    }
    EXPECT_EQ(conceded, 1);
    EXPECT_EQ(state->expectedGoals, 1 + failures);
    EXPECT_GT(failures, 30);
    // On target the failed roll is taken again (failing below d): at d 50
    // a second roll soon succeeds and spends the counter.
    int rolls = 0;
    while (conceded > 0 && rolls < 100) {
        state->RollSave(50.0f, 4, true);
        ++rolls;
    }
    EXPECT_EQ(conceded, 0);
    EXPECT_LT(rolls, 100);
    // The goals the keeper's rolls expected raise nothing.
    opponents = 2;
    state->TrackScore();
    EXPECT_EQ(conceded, 0);
    // A goal taken back lowers the expectation to it.
    opponents = 1;
    state->TrackScore();
    EXPECT_EQ(state->expectedGoals, 1);
}

}  // namespace
