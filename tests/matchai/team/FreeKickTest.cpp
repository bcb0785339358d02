// The free kick: the wall's size and place, the players each side commits,
// the step limiter, the human's wall moves, the computer's jump call, the
// taker's choice between shot and pass and his direct shot.
#include "match/AiWorldFixture.h"
#include "match/AiRandom.h"
#include "match/Pitch.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/setpieces/FreeKickRoles.h"
#include "matchai/team/setpieces/FreeKickWall.h"
#include "matchai/onball/PaSetPieceShot.h"

#include <gtest/gtest.h>
#include <algorithm>

#include <cmath>
#include <vector>

namespace {

constexpr float kHalfLength = 51.901851f;
constexpr float kHalfWidth = 36.1356f;

float Ground(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(FreeKickWall, SizeFollowsDistanceAndAngleToGoal)
{
    const Vec4 goal{kHalfLength, 0.0f, 0.0f, 1.0f};
    struct Case {
        const char* what;
        Vec4 spot;
        bool inRange;
        int requested;
        int size;
    };
    const Case cases[] = {
        {"15 m straight in front", {kHalfLength - 15.0f, 0.0f, 0.0f, 1.0f}, true, 2, 6},
        {"30 m straight in front", {kHalfLength - 30.0f, 0.0f, 0.0f, 1.0f}, true, 2, 3},
        {"40 m out of range", {kHalfLength - 40.0f, 0.0f, 0.0f, 1.0f}, false, -1, 0},
        {"37 m in range still none", {kHalfLength - 37.0f, 0.0f, 0.0f, 1.0f}, true, 2, 0},
        // Out wide by the goal line: the angle shrinks the wall to the requested least.
        {"wide, the request is the least", {kHalfLength - 2.0f, 0.0f, 30.0f, 1.0f}, true, 2, 2},
        {"a request above 4 is held to 4", {kHalfLength - 2.0f, 0.0f, 30.0f, 1.0f}, true, 9, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FreeKickWall::ChooseSize(c.spot, goal, c.inRange, c.requested), c.size) << c.what;
    }
}

TEST(FreeKickWall, StandsTenYardsFromTheBallOnTheLineToTheNearPostAcrossIt)
{
    for (const float z : {0.0f, 8.0f, -12.0f}) {
        const Vec4 spot{kHalfLength - 22.0f, 0.0f, z, 1.0f};
        FreeKickWall wall(nullptr, spot, kHalfLength, 7.32f, nullptr);
        wall.Frame(4);
        EXPECT_NEAR(Ground(wall.centre, spot), FreeKickWall::kDistance, 1e-4f) << z;
        // On the line from the spot to the near-post aim point.
        const Vec4 aim{kHalfLength, 0.0f, (z >= 0.0f ? 1.0f : -1.0f) * 0.2f * 7.32f, 1.0f};
        const float cross = (aim.x - spot.x) * (wall.centre.z - spot.z) - (aim.z - spot.z) * (wall.centre.x - spot.x);
        EXPECT_NEAR(cross, 0.0f, 1e-3f) << z;
        // Its slots 0.6 m apart across the facing direction.
        EXPECT_NEAR(Ground(wall.Slot(0), wall.Slot(1)), 0.6f, 1e-4f);
        const Vec4 s = wall.Slot(3);
        const float along = (s.x - wall.centre.x) * wall.facing.x + (s.z - wall.centre.z) * wall.facing.z;
        EXPECT_NEAR(along, 0.0f, 1e-4f);
    }
}

TEST(FreeKickWall, AnEndOffThePitchIsSlidBackOntoTheLine)
{
    // A spot by the goal line near the touchline: the wall lies along the
    // goal line and its far end would be over it.
    const Vec4 spot{kHalfLength - 5.0f, 0.0f, 6.0f, 1.0f};
    FreeKickWall wall(nullptr, spot, kHalfLength, 7.32f, nullptr);
    wall.Frame(6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_LE(std::fabs(wall.Slot(i).x), kHalfLength + 1e-3f) << i;
        EXPECT_LE(std::fabs(wall.Slot(i).z), kHalfWidth + 1e-3f) << i;
    }
}

TEST(FreeKickWall, BetterPlayersReactMoreOftenToABallPastThem)
{
    // The reaction test's threshold over the 0..100 rating stays in
    // [0.8, 1]: never always, never never.
    EXPECT_FLOAT_EQ(FreeKickWall::ReactionThreshold(0), 1.0f);
    EXPECT_FLOAT_EQ(FreeKickWall::ReactionThreshold(100), 0.8f);
    EXPECT_GT(FreeKickWall::ReactionThreshold(40), FreeKickWall::ReactionThreshold(90));
}

TEST(FreeKick, TheSpotIsKeptFiveMetresInsideTheLines)
{
    struct Case {
        Vec4 in;
        float x;
        float z;
    };
    const Case cases[] = {
        {{10.0f, 0.0f, kHalfWidth - 3.0f, 1.0f}, 10.0f, kHalfWidth - 5.0f},
        {{-kHalfLength + 1.0f, 0.0f, -kHalfWidth, 1.0f}, -kHalfLength + 5.0f, -kHalfWidth + 5.0f},
        {{20.0f, 0.0f, 4.0f, 1.0f}, 20.0f, 4.0f},
    };
    for (const Case& c : cases) {
        const Vec4 out = GsFreeKick::SpotFor(c.in, kHalfLength, kHalfWidth);
        EXPECT_FLOAT_EQ(out.x, c.x);
        EXPECT_FLOAT_EQ(out.z, c.z);
        EXPECT_NEAR(out.y, 0.108f, 1e-6f);  // at rest on the ground
    }
}

TEST(FreeKick, CountSetPiecePlayers)
{
    struct Case {
        const char* what;
        float x;
        int count;
        bool attacking;
        int inThird;
        int missing;
        int strategy;
        int wall;
        int expected;
    };
    const Case cases[] = {
        {"own half: nobody", -5.0f, 8, true, 2, 0, 0, 0, 0},
        {"own half: no defenders either", 0.0f, 8, false, 4, 0, 0, 3, 0},
        {"attack at 25 m: 6 less one", 25.0f, 9, true, 2, 0, 0, 0, 5},
        {"all-out attack keeps the sixth", 25.0f, 9, true, 2, 0, 4, 0, 6},
        {"two players short", 25.0f, 9, true, 2, 2, 0, 0, 3},
        {"never below the attack third", 25.0f, 9, true, 4, 3, 0, 0, 4},
        {"defence at 25 m: 9", 25.0f, 12, false, 4, 0, 0, 3, 9},
        {"defence against all-out attack: one fewer", 25.0f, 12, false, 4, 0, 4, 3, 8},
        {"defence at 12.5 m: 4 + 2", 12.5f, 12, false, 4, 0, 0, 3, 6},
        {"defence raised to the wall", 2.5f, 12, false, 3, 0, 0, 5, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrFreeKick::CountSetPiecePlayers(c.x, c.count, c.attacking, c.inThird, c.missing, c.strategy, 11,
                                                   c.wall),
                  c.expected)
            << c.what;
    }
}

TEST(FreeKick, StepsEndNoNearerTheBallThanTheRadius)
{
    const Vec4 ball{0.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        const char* what;
        Vec4 from;
        Vec4 direction;
        float length;
        int unchanged;
        float endDistance;
    };
    const Case cases[] = {
        {"far step left alone", {20.0f, 0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 1, 19.0f},
        {"stops on the circle", {10.0f, 0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, 2.0f, 0, 9.144f},
        {"inside steps out", {8.0f, 0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, 0.5f, 0, 9.144f},
    };
    for (const Case& c : cases) {
        Vec4 d = c.direction;
        float len = c.length;
        EXPECT_EQ(TrFreeKick::LimitStep(c.from, ball, 9.144f, d, &len), c.unchanged) << c.what;
        const Vec4 end{c.from.x + d.x * len, 0.0f, c.from.z + d.z * len, 1.0f};
        EXPECT_NEAR(Ground(end, ball), c.endDistance, 1e-3f) << c.what;
    }
}

TEST(FreeKick, AWallThatDecidesWellAlwaysMakesTheRightJumpCall)
{
    AiRandom::SeedGlobals(7);
    int wrongAtOne = 0;
    int wrongAtZero = 0;
    for (int i = 0; i < 400; ++i) {
        const bool high = i % 2 == 0;
        wrongAtOne += TrFreeKick::DecideWallJump(high, 1.0f) != (high ? 1 : 0) ? 1 : 0;
        wrongAtZero += TrFreeKick::DecideWallJump(high, 0.0f) != (high ? 1 : 0) ? 1 : 0;
    }
    EXPECT_EQ(wrongAtOne, 0);
    EXPECT_GT(wrongAtZero, 150);  // about half
    EXPECT_LT(wrongAtZero, 250);
}

TEST(FreeKick, PassChanceGrowsWithDistanceAngleAndPoorShooting)
{
    // Straight in front at the angle's knee (0.34901), a perfect shooter:
    // only the distance counts.
    EXPECT_NEAR(PrFreeKickTaker::PassChance(17.0f, 1.0f, 0.34901f), 10.0f, 1e-3f);
    EXPECT_NEAR(PrFreeKickTaker::PassChance(26.0f, 1.0f, 0.34901f), 200.0f, 1e-3f);
    EXPECT_NEAR(PrFreeKickTaker::PassChance(17.0f, 0.0f, 0.34901f), 20.0f, 1e-3f);
    // Both a straight and a wide angle add to it.
    EXPECT_NEAR(PrFreeKickTaker::PassChance(17.0f, 1.0f, 0.0f), 20.0f, 1e-3f);
    EXPECT_NEAR(PrFreeKickTaker::PassChance(17.0f, 1.0f, 0.87270f), 20.0f, 1e-3f);
}

TEST(FreeKick, DirectShotTargetWeightsAndSpeed)
{
    float w[4];
    PrFreeKickTaker::TargetWeights(0.25f, w);
    EXPECT_FLOAT_EQ(w[0], 0.15f);
    EXPECT_FLOAT_EQ(w[1], 0.1f);
    EXPECT_FLOAT_EQ(w[2], 0.675f);
    EXPECT_FLOAT_EQ(w[3], 0.075f);
    PrFreeKickTaker::TargetWeights(0.75f, w);
    EXPECT_FLOAT_EQ(w[0], 0.675f);
    EXPECT_FLOAT_EQ(w[1], 0.075f);
    EXPECT_FLOAT_EQ(w[2], 0.15f);
    EXPECT_FLOAT_EQ(w[3], 0.1f);
    EXPECT_FLOAT_EQ(PrFreeKickTaker::ShotSpeed(0.0f), 25.375f);
    EXPECT_FLOAT_EQ(PrFreeKickTaker::ShotSpeed(1.0f), 29.0f);
    // A perfect shooter's targets lie inside the posts and under the bar.
    AiRandom::SeedGlobals(3);
    for (int i = 0; i < 200; ++i) {
        const Vec4 t = PrFreeKickTaker::ChooseShotTarget(Vec4{30.0f, 0.0f, 5.0f, 1.0f}, kHalfLength, 7.32f, 2.34f,
                                                         1.0f, 1.0f);
        EXPECT_FLOAT_EQ(t.x, kHalfLength);
        EXPECT_LE(std::fabs(t.z), 3.66f - 0.2f + 0.5f) << i;
        EXPECT_LE(t.y, 2.34f);
        EXPECT_GT(t.y, 0.0f);
    }
}

TEST(FreeKick, TheDirectShotsCurlGrowsWithInaccuracyAndALeftFootMirrorsIt)
{
    struct Case {
        float accuracy;
        float reach;
    };
    const Case cases[] = {{1.0f, 0.1f}, {0.5f, 0.2f}, {0.0f, 0.3f}};
    for (const Case& c : cases) {
        float widest = 0.0f;
        for (unsigned seed = 1; seed <= 50; ++seed) {
            float side[2];
            float curl[2];
            for (int foot = 0; foot < 2; ++foot) {
                AiRandom::SeedGlobals(seed * 0x9E3779B9u);
                PrFreeKickTaker::ShotCurl(c.accuracy, foot == 0, &side[foot], &curl[foot]);
                EXPECT_LE(std::fabs(side[foot]), c.reach + 1e-6f);
                EXPECT_LE(std::fabs(curl[foot]), c.reach + 1e-6f);
            }
            // The same draws with the other foot bend the ball the other way.
            EXPECT_FLOAT_EQ(side[1], -side[0]);
            EXPECT_FLOAT_EQ(curl[1], -curl[0]);
            widest = std::max({widest, std::fabs(side[0]), std::fabs(curl[0])});
        }
        EXPECT_GT(widest, 0.5f * c.reach) << c.accuracy;
    }
}

TEST(FreeKick, TheKeeperWaitsAMetreOffHisLine)
{
    // Straight on, he leans away from the ball's side; from a wide angle
    // he covers his near post.
    const Vec4 central = PrFreeKickKeeper::WaitingPoint(kHalfLength, Vec4{kHalfLength - 25.0f, 0.0f, 2.0f, 1.0f}, 7.32f);
    EXPECT_FLOAT_EQ(central.x, kHalfLength - 1.0f);
    EXPECT_LT(central.z, 0.0f);
    const Vec4 wide = PrFreeKickKeeper::WaitingPoint(-kHalfLength, Vec4{-kHalfLength + 8.0f, 0.0f, -20.0f, 1.0f}, 7.32f);
    EXPECT_FLOAT_EQ(wide.x, -kHalfLength + 1.0f);
    EXPECT_NEAR(wide.z, -(3.66f - 1.7f), 1e-4f);
}

// ---- the human's wall moves, on real players

class WallWorld : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        defenders = game->teams[0];
        std::vector<AiPlayer*> members;
        for (int i = 1; i <= 3; ++i) {
            members.push_back(defenders->players[static_cast<std::size_t>(i)]);
        }
        const PitchGoal* goal = defenders->GetOwnGoal();
        const Vec4 spot{goal->goalLineX + (goal->goalLineX < 0.0f ? 22.0f : -22.0f), 0.0f, 0.0f, 1.0f};
        wall = new FreeKickWall(nullptr, spot, goal->goalLineX, 7.32f, nullptr);
        wall->SetUp(members);
        for (const FreeKickWall::Member& m : wall->members) {
            m.player->position = m.nominal;
        }
    }
    void TearDown() override
    {
        delete wall;
        WorldTest::TearDown();
    }
    // The first member moved d metres along the wall's axis.
    void DriftFirst(float d)
    {
        const FreeKickWall::Member& m = wall->members.front();
        m.player->position = Vec4{m.nominal.x + wall->axis.x * d, 0.0f, m.nominal.z + wall->axis.z * d, 1.0f};
    }
    AiTeam* defenders = nullptr;
    FreeKickWall* wall = nullptr;
};

TEST_F(WallWorld, AStepEveryFifthOfASecondAndAtMostOnePointTwoMetres)
{
    EXPECT_EQ(wall->Move(0), 0);
    EXPECT_NE(wall->flags & FreeKickWall::kMoving, 0);
    // A change within 0.2 s is not taken.
    wall->stepTime = 0.1f;
    EXPECT_EQ(wall->Move(1), 0);
    wall->stepTime = 0.2f;
    EXPECT_EQ(wall->Move(-1), -1);
    EXPECT_EQ(wall->flags & FreeKickWall::kMoving, 0);
    // 1.2 m off to the left: no farther left, but back to the right.
    DriftFirst(1.2f);
    wall->stepTime = 0.2f;
    EXPECT_EQ(wall->Move(0), -1);
    EXPECT_EQ(wall->Move(1), 1);
    // Just short of the limit the step is still let through.
    DriftFirst(1.1f);
    wall->stepTime = 0.2f;
    EXPECT_EQ(wall->Move(-1), -1);
    wall->stepTime = 0.2f;
    EXPECT_EQ(wall->Move(0), 0);
}

TEST_F(WallWorld, TheWallStopsBeforeItLeavesTheKeepersSideAndLatches)
{
    AiPlayer* keeper = defenders->players[0];
    wall->keeper = keeper;
    // The keeper 3 m off his goal's centre on the side opposite the step:
    // a step to the left (along the axis) would leave him exposed.
    const PitchGoal* goal = defenders->GetOwnGoal();
    keeper->position = Vec4{goal->goalLineX, 0.0f, -3.0f * (wall->axis.z >= 0.0f ? 1.0f : -1.0f), 1.0f};
    EXPECT_EQ(wall->Move(0), -1);
    EXPECT_EQ(wall->latched, 1);
    // The latch holds the wall while it stays where it is ...
    wall->stepTime = 0.2f;
    keeper->position = Vec4{goal->goalLineX, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(wall->Move(0), -1);
    // ... and lets go once the first member is back the other side.
    DriftFirst(-0.5f);
    wall->stepTime = 0.2f;
    EXPECT_EQ(wall->Move(0), 0);
    EXPECT_EQ(wall->latched, 0);
}

TEST_F(WallWorld, TheKeepersShuffleStartsAfreshAtEachFreeKick)
{
    // A shuffle direction left over from an earlier free kick (or match)
    // must not swallow the first shuffle of the next one.
    FreeKickWall::ms_KeeperShuffle = 0;
    AiPlayer* keeper = defenders->players[0];
    auto* role = new PrFreeKickKeeper(keeper);
    role->Enter();
    EXPECT_EQ(FreeKickWall::ms_KeeperShuffle, -1);
    role->timer = 1.0f;
    role->Shuffle(0);
    EXPECT_EQ(FreeKickWall::ms_KeeperShuffle, 0);
    // Not again within 0.2 s.
    role->timer = 1.1f;
    role->Shuffle(1);
    EXPECT_EQ(FreeKickWall::ms_KeeperShuffle, 0);
    role->timer = 1.2f;
    role->Shuffle(1);
    EXPECT_EQ(FreeKickWall::ms_KeeperShuffle, 1);
    role->Exit();
    delete role;
}

}  // namespace

namespace {

// A free kick for the away side 20 m straight in front of the home goal.
TEST(FreeKick, ThePlacesTheTeamRoleAllows)
{
    // A ball 20 m from the +x goal; the opponents' line at x 40 with their
    // goal at +x; the wall's middle slot 7 m in front of the ball.
    const Vec4 ball{kHalfLength - 20.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 middle{ball.x + 7.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        const char* what;
        Vec4 at;
        float keepOff;
        bool wall;
        int ok;
        Vec4 moved;
    };
    const Case cases[] = {
        {"a defender 6 m off goes out to 10 m", {ball.x - 6.0f, 0.0f, 0.0f, 1.0f}, 10.0f, false, 0,
         {ball.x - 10.0f, 0.0f, 0.0f, 1.0f}},
        {"an attacker 6 m off may stay", {ball.x, 0.0f, -6.0f, 1.0f}, 5.0f, false, 1, {ball.x, 0.0f, -6.0f, 1.0f}},
        {"an attacker 3 m off goes out to 5 m", {ball.x, 0.0f, -3.0f, 1.0f}, 5.0f, false, 0,
         {ball.x, 0.0f, -5.0f, 1.0f}},
        {"0.1 m past the line is allowed", {40.1f, 0.0f, 15.0f, 1.0f}, 5.0f, false, 1, {40.1f, 0.0f, 15.0f, 1.0f}},
        {"1 m past the line comes back onto it", {41.0f, 0.0f, 15.0f, 1.0f}, 5.0f, false, 0,
         {40.0f, 0.0f, 15.0f, 1.0f}},
        {"beside the wall's middle goes out of its reach", {middle.x, 0.0f, 1.0f, 1.0f}, 5.0f, true, 0,
         {middle.x, 0.0f, 2.5f, 1.0f}},
        {"3 m from the wall's middle is allowed", {middle.x, 0.0f, 3.0f, 1.0f}, 5.0f, true, 1,
         {middle.x, 0.0f, 3.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        Vec4 probe = c.at;
        EXPECT_EQ(TrFreeKick::ClampFreeKickPosition(probe, 0, ball, c.keepOff, 40.0f, 1.0f, c.wall ? &middle : nullptr),
                  c.ok)
            << c.what;
        EXPECT_FLOAT_EQ(probe.x, c.at.x) << c.what << ": unchanged without adjust";
        Vec4 moved = c.at;
        TrFreeKick::ClampFreeKickPosition(moved, 1, ball, c.keepOff, 40.0f, 1.0f, c.wall ? &middle : nullptr);
        EXPECT_NEAR(moved.x, c.moved.x, 1e-3f) << c.what;
        EXPECT_NEAR(moved.z, c.moved.z, 1e-3f) << c.what;
    }
}

TEST(FreeKick, TheTakersZoneSetAndRunUp)
{
    struct Case {
        const char* what;
        float x;
        bool wide;
        int set;
        float shift;
    };
    const Case cases[] = {
        {"deep in the own half: set 1 moved up", -30.0f, false, 0, -30.0f + 51.901851f - 25.0f},
        {"near halfway: set 1, the shift held to 15 m", -5.0f, false, 0, 15.0f},
        {"up to 25 m in: set 2", 25.0f, false, 1, 0.0f},
        {"far in and wide: set 3", 30.0f, true, 2, 0.0f},
        {"far in and central: in shooting range, no zones", 30.0f, false, -1, 0.0f},
    };
    for (const Case& c : cases) {
        float shift = -1.0f;
        EXPECT_EQ(PrFreeKickTaker::ZoneSetFor(c.x, c.wide, &shift), c.set) << c.what;
        EXPECT_NEAR(shift, c.shift, 1e-4f) << c.what;
    }
    // The run-up lies behind the ball on the line from the aim point,
    // turned by the angle.
    const Vec4 ball{20.0f, 0.0f, 10.0f, 1.0f};
    const Vec4 goal{kHalfLength, 0.0f, 0.0f, 1.0f};
    const Vec4 straight = PrFreeKickTaker::RunUpPoint(ball, goal, 0.0f, 3.0f);
    EXPECT_NEAR(Ground(straight, ball), 3.0f, 1e-4f);
    const float cross = (goal.x - ball.x) * (straight.z - ball.z) - (goal.z - ball.z) * (straight.x - ball.x);
    EXPECT_NEAR(cross, 0.0f, 1e-3f);
    EXPECT_LT(straight.x, ball.x);  // behind the ball as he looks at goal
    const Vec4 turned = PrFreeKickTaker::RunUpPoint(ball, goal, 0.0436f, 3.0f);
    EXPECT_NEAR(Ground(turned, straight), 2.0f * 3.0f * std::sin(0.0218f), 1e-3f);
}

class FreeKickWorld : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_GE(StepUntilState(AiClassId::GSNORMALPLAY), 0);
        attackers = game->teams[1];
        defenders = game->teams[0];
        const PitchGoal* goal = defenders->GetOwnGoal();
        spot = Vec4{goal->goalLineX + (goal->goalLineX < 0.0f ? 20.0f : -20.0f), 0.0f, 0.0f, 1.0f};
        game->PlaceBallAt(spot);
        auto* kick = static_cast<GsSetPiece*>(AiClassRegistry::Create(AiClassId::GSFREEKICK, game));
        kick->SetTeam(attackers);
        kick->useBallPosition = 1;
        AiGame::SetGameState(game, kick);
        Step(2);
        ASSERT_EQ(game->GetGameStateId(), AiClassId::GSFREEKICK);
        wallRole = static_cast<TrFreeKick*>(TrSetPiece::Of(defenders));
        ASSERT_EQ(wallRole->GetClassId(), AiClassId::TRFREEKICK);
    }
    AiTeam* attackers = nullptr;
    AiTeam* defenders = nullptr;
    TrFreeKick* wallRole = nullptr;
    Vec4 spot{0.0f, 0.0f, 0.0f, 1.0f};
};

TEST_F(FreeKickWorld, TheDefendersBuildAWallAndTheTakerShootsOrPasses)
{
    ASSERT_NE(wallRole->wall, nullptr);
    EXPECT_EQ(wallRole->wall->Size(), 5);  // 20 m straight in front: trunc(2 + 4 x 17/19)
    EXPECT_NEAR(Ground(wallRole->wall->centre, spot), FreeKickWall::kDistance, 0.01f);
    for (const FreeKickWall::Member& m : wallRole->wall->members) {
        EXPECT_EQ(m.player->GetRoleId(), AiClassId::PRFREEKICK);
        EXPECT_NE(m.player->IsKeeper(), 1);
    }
    EXPECT_EQ(defenders->players[0]->GetRoleId(), AiClassId::PRFREEKICKKEEPER);
    // Nobody else of the defending side is placed within 10 m of the ball.
    for (AiPlayer* p : defenders->players) {
        if (wallRole->wall->IndexOf(p) < 0 && p->IsKeeper() == 0) {
            EXPECT_GE(Ground(p->target, spot), 9.9f) << p->GetId();
        }
    }
    // The computer kicks after 4 s and open play follows.
    int frames = 0;
    for (; frames < 600 && game->GetGameStateId() == AiClassId::GSFREEKICK; ++frames) {
        Step();
    }
    EXPECT_EQ(game->GetGameStateId(), AiClassId::GSNORMALPLAY);
    EXPECT_GT(frames, 190);
    const AiPlayerAction* kick = game->GetBallNewestTouch();
    ASSERT_NE(kick, nullptr);
    EXPECT_TRUE(IsA(kick, AiClassId::PASETPIECESHOT) != 0 || IsA(kick, AiClassId::PAPASS) != 0) << kick->GetClassId();
}

TEST_F(FreeKickWorld, MarkersStandAtTheAttackersPlacesAndTheTakerRunsUp)
{
    const TrFreeKick* attacking = static_cast<TrFreeKick*>(TrSetPiece::Of(attackers));
    ASSERT_EQ(attacking->GetClassId(), AiClassId::TRFREEKICK);
    ASSERT_NE(attacking->taker, nullptr);
    // Each defender's marker record names an attacker and stands at his
    // routine place; no wall member holds a record.
    int markers = 0;
    for (AiPlayer* p : defenders->players) {
        const int slot = wallRole->SlotOf(p);
        if (slot < 0 || wallRole->slots[slot].roleId != AiClassId::PRFREEKICKMARKER) {
            continue;
        }
        ++markers;
        const SetPiecePosition& marker = wallRole->slots[slot];
        ASSERT_NE(marker.mark, nullptr);
        EXPECT_EQ(marker.mark->team, attackers);
        Vec4 at;
        ASSERT_EQ(const_cast<TrFreeKick*>(attacking)->GetSlotPosition(marker.mark, at), 1);
        EXPECT_NEAR(Ground(at, marker.position), 0.0f, 1e-4f);
        EXPECT_LT(wallRole->wall->IndexOf(p), 0);
        EXPECT_EQ(p->GetRoleId(), AiClassId::PRFREEKICKMARKER);
    }
    int placed = 0;
    for (AiPlayer* p : attackers->players) {
        Vec4 at;
        placed += p != attacking->taker && const_cast<TrFreeKick*>(attacking)->GetSlotPosition(p, at) != 0 ? 1 : 0;
    }
    EXPECT_EQ(markers > 0, placed > 0) << placed << " attackers placed, " << markers << " markers";
    // The taker waits 0.5 to 2.5 m behind the ball.
    const float d = Ground(attacking->taker->target, spot);
    EXPECT_GE(d, 0.5f - 0.01f);
    EXPECT_LE(d, 2.5f + 0.01f);
}

TEST_F(FreeKickWorld, TheHumansChargedShotCurlsAsTheComputersDoes)
{
    const TrFreeKick* attacking = static_cast<TrFreeKick*>(TrSetPiece::Of(attackers));
    ASSERT_NE(attacking->taker, nullptr);
    AiPlayer* taker = attacking->taker;
    ASSERT_EQ(taker->GetRoleId(), AiClassId::PRFREEKICKTAKER);
    // Once he stands at his run-up, before the computer's 4 s are up.
    for (int frames = 0; frames < 150 && (TrSetPiece::Of(attackers)->phase != 0 || taker->action != nullptr);
         ++frames) {
        Step();
    }
    ASSERT_EQ(TrSetPiece::Of(attackers)->phase, 0);
    ASSERT_EQ(taker->action, nullptr) << taker->action->GetClassId();
    ASSERT_EQ(static_cast<PrFreeKickTaker*>(taker->role)->FireChargedShot(0.5f), 1);
    ASSERT_NE(IsA(taker->action, AiClassId::PASETPIECESHOT), 0);
    // Both terms within the widest reach (an accuracy of 0), not both 0.
    const Vec4 spin = static_cast<const PaSetPieceShot*>(taker->action)->spin;
    EXPECT_LE(std::fabs(spin.x), 0.3f + 1e-6f);
    EXPECT_LE(std::fabs(spin.y), 0.3f + 1e-6f);
    EXPECT_GT(std::fabs(spin.x) + std::fabs(spin.y), 0.0f);
}

}  // namespace
