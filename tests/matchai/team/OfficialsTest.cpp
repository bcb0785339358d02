// The officials' positioning on two 4-4-2 teams: the referee's open-play
// point (a keeper holding the ball near and far, a still ball), his free
// kick point, the linesmen's standard point and their throw-in and corner
// shifts, the mode table and the near-end signal's rate.
#include "anim/ServerSidePlan.h"
#include "gamedata/MatchData.h"
#include "match/AiBall.h"
#include "match/AiExtra.h"
#include "match/AiWorldFixture.h"
#include "match/Pitch.h"
#include "matchai/team/AiOfficialGroup.h"
#include "matchai/team/EaOfficialAction.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/flow/GsCutscene.h"
#include "matchai/team/openplay/TeamShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

// The role a keeper holding the ball runs.
class HoldingKeeper : public AiPlayerRole {
public:
    explicit HoldingKeeper(AiCharacter* owner) : AiPlayerRole(owner) { SetClass(69); }
    int OnGroupAssigned(AiTeamRole*) override { return 1; }
};

// The fixture relies on the group's member order: 0 is the referee, 1 the linesman on the +z touch
// line, 2 the one on the -z side. The casts are unchecked, so a changed order would hand the tests
// roles of the wrong type.
class OfficialsTest : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // A fatal failure during set-up makes gtest skip the test body, so no test runs with a
        // missing group or unset officials.
        ASSERT_NE(game->officialGroup, nullptr);
        ASSERT_EQ(game->officialGroup->members.size(), 3);
        referee = static_cast<AiExtra*>(game->officialGroup->members[0]);
        first = static_cast<AiExtra*>(game->officialGroup->members[1]);
        second = static_cast<AiExtra*>(game->officialGroup->members[2]);
    }
    // The role is looked up on each call, not cached, so after a test makes a new role current the
    // next call goes to that one.
    ErReferee* RefereeRole() { return static_cast<ErReferee*>(referee->role); }
    ErLinesman* LinesmanRole(AiExtra* l) { return static_cast<ErLinesman*>(l->role); }
    // The pitch is centred on the origin, so this is also the x of the +x goal line, and
    // HalfWidth() the z of the +z touch line.
    float HalfLength() const { return 0.5f * Pitch::Instance()->length; }
    float HalfWidth() const { return 0.5f * Pitch::Instance()->width; }

    AiExtra* referee = nullptr;
    AiExtra* first = nullptr;
    AiExtra* second = nullptr;
};

// The expected x is measured from the ball and signed by the team's end. For end 0 a referee 10 m
// away gets x = 21 and one 40 m away gets x = -6; for the other end the values are -21 and 6. His
// z must come back unchanged.
TEST_F(OfficialsTest, WithAKeeperHoldingTheBallTheRefereeStepsUpFieldByDistance)
{
    for (AiTeam* team : game->teams) {
        AiPlayer* keeper = team->GetKeeper();
        ASSERT_NE(keeper, nullptr);
        (new HoldingKeeper(keeper))->Start();
        // The kick goes away from the keeper's own end.
        const float s = team->end != 0 ? -1.0f : 1.0f;
        for (const auto& [distance, offset] : {std::pair{10.0f, 21.0f}, std::pair{40.0f, -6.0f}}) {
            game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
            game->ball->possessor = keeper;
            // With the ball at the origin and the referee on x = 0, his z is exactly his distance
            // from the ball.
            referee->position = Vec4{0.0f, 0.0f, distance, 1.0f};
            const Vec4 target = RefereeRole()->OpenPlayTarget();
            EXPECT_NEAR(target.x, s * offset, 1e-3f) << "end " << team->end << " at " << distance;
            EXPECT_EQ(target.z, distance);
        }
    }
    game->ball->possessor = nullptr;
}

// The offset from the ball is 10 * (cos 1, sin 1), about (5.40, 8.41), with the z part taking the
// referee's side. From the ball at (-10, 5) the targets are about (-4.60, 13.41) and (-4.60,
// -3.41).
TEST_F(OfficialsTest, AStillBallPutsTheRefereeTenMetresOffItARadianOffTheAxisOnHisSide)
{
    game->ball->possessor = nullptr;
    game->PlaceBallAt(Vec4{-10.0f, 0.0f, 5.0f, 1.0f});
    for (const float side : {1.0f, -1.0f}) {
        // The referee stands at z = 8 or z = 2. Both are positive, so the two answers differ only
        // if his side is taken relative to the ball and not to the pitch's long axis.
        referee->position = Vec4{-12.0f, 0.0f, 5.0f + 3.0f * side, 1.0f};
        const Vec4 target = RefereeRole()->OpenPlayTarget();
        EXPECT_NEAR(target.x, -10.0f + 10.0f * std::cos(1.0f), 1e-3f);
        EXPECT_NEAR(target.z, 5.0f + side * 10.0f * std::sin(1.0f), 1e-3f);
    }
}

TEST_F(OfficialsTest, AFreeKickTwelveMetresOutPutsTheRefereeAtTwentyFiveAndAcrossTheAxis)
{
    for (AiTeam* team : game->teams) {
        auto* kick = static_cast<GsSetPiece*>(MakeGameState(game, AiClassId::GSFREEKICK));
        // The team is set before the state becomes current, so the referee's role does not meet a
        // free kick without a side.
        kick->SetTeam(team);
        AiGame::SetGameState(game, kick);
        // 12 m from the goal line the team attacks.
        const float attack = team->end == 0 ? 1.0f : -1.0f;
        // End 0 attacks +x. The ball lies at z = 6, so the expected z of -15 is across the axis
        // from it, whichever team takes the kick.
        game->PlaceBallAt(Vec4{attack * (HalfLength() - 12.0f), 0.0f, 6.0f, 1.0f});
        const Vec4 point = RefereeRole()->GetFreeKickPoint();
        EXPECT_EQ(point.x, 25.0f * attack);
        EXPECT_EQ(point.z, -15.0f);
    }
}

TEST_F(OfficialsTest, LinesmenHoldTheirTouchLinesLevelWithTheLastDefenderButOne)
{
    for (AiExtra* linesman : {first, second}) {
        const bool isFirst = linesman == first;
        const Vec4 p = LinesmanRole(linesman)->GetStandardPoint();
        EXPECT_EQ(p.z, (isFirst ? 1.0f : -1.0f) * (HalfWidth() + 1.5f));
        // The first linesman covers the +x half and follows the team with end 1, which defends
        // that goal; the second follows the team with end 0. If teams[0] has end 0, the first
        // therefore follows teams[1].
        const AiTeam* followed = game->teams[0]->end == (isFirst ? 1 : 0) ? game->teams[0] : game->teams[1];
        ASSERT_NE(followed->shape->secondDeepest, nullptr);
        const float x = followed->shape->secondDeepest->position.x;
        // Each linesman stays at least half a metre inside his own half. A defender at x = 30 puts
        // the first at 30, but one at x = -8 leaves him at 0.5; the second mirrors this at -0.5.
        EXPECT_EQ(p.x, isFirst ? std::max(x, 0.5f) : std::min(x, -0.5f));
        // Facing into the pitch.
        const Vec4 face = LinesmanRole(linesman)->GetFacingPoint(p);
        EXPECT_EQ(face.z - p.z, isFirst ? -10.0f : 10.0f);
    }
}

TEST_F(OfficialsTest, ALinesmanStepsAsideForAThrowInAndTowardsHalfwayAtACorner)
{
    ErLinesman* role = LinesmanRole(first);
    // Taken once, before the ball moves. The expectations below are measured from it, so they need
    // a standard point that does not depend on the ball.
    const Vec4 p = role->GetStandardPoint();
    game->PlaceBallAt(Vec4{p.x + 1.0f, 0.0f, p.z, 1.0f});
    // The shift is counted from the ball, not from the linesman: 1 m to the ball plus 3.5 m beyond
    // it puts him 4.5 m from his standard point, towards the goal line.
    EXPECT_NEAR(role->GetThrowInPoint().x, p.x + 1.0f + 3.5f, 1e-3f);
    game->PlaceBallAt(Vec4{p.x + 5.0f, 0.0f, p.z, 1.0f});
    EXPECT_EQ(role->GetThrowInPoint().x, p.x) << "farther than 2 m: no shift";
    game->PlaceBallAt(Vec4{p.x, 0.0f, p.z - 4.0f, 1.0f});
    // His x is positive, so subtracting 3 m moves him towards halfway. The ball is 4 m away here,
    // inside the 4.47 m limit, and 5 m away in the next case, outside it.
    EXPECT_NEAR(role->GetCornerPoint().x, p.x - 3.0f, 1e-3f);
    game->PlaceBallAt(Vec4{p.x, 0.0f, p.z - 5.0f, 1.0f});
    EXPECT_EQ(role->GetCornerPoint().x, p.x) << "beyond 4.47 m: no shift";
}

TEST_F(OfficialsTest, TheModeTableFollowsTheGameState)
{
    // ModeOf takes a state's class id, so no state has to be entered. Some states share a mode,
    // such as the two period-end states with 1, and -1 marks a state without one.
    const std::pair<int, int> table[] = {
        {AiClassId::GSNORMALPLAY, 0},  {AiClassId::GSSTARTOFPERIOD, 3}, {AiClassId::GSKICKOFF, 3},
        {AiClassId::GSENDOFPERIOD, 1}, {AiClassId::GSENDOFMATCH, 1},    {AiClassId::GSGOALKICK, 4},
        {AiClassId::GSCORNER, 5},      {AiClassId::GSPENALTYSHOOTOUT, 6}, {AiClassId::GSTHROWIN, 7},
        {AiClassId::GSFREEKICK, 8},    {AiClassId::GSDEADBALL, -1},      {AiClassId::GSGOALSCORED, -1},
    };
    for (const auto& [state, mode] : table) {
        EXPECT_EQ(AiOfficialGroup::ModeOf(state), mode) << state;
    }
}

TEST_F(OfficialsTest, NearTheEndOfAPeriodTheRefereeSignalsOnAboutOneFrameInFiveHundred)
{
    MatchClock* clock = MatchClock::Instance();
    // The scale is the divisor on the next line, so zero has to stop the test here.
    ASSERT_GT(clock->scale, 0.0f);
    const float end = 45.0f * 60.0f / clock->scale;
    // Ten units past the computed end must already give no signal at all, so being late does not
    // count as being near.
    clock->minutes = int(end) + 10;
    int far = 0;
    for (int i = 0; i < 20000; ++i) {
        far += ErReferee::IsPeriodEndNear();
    }
    EXPECT_EQ(far, 0);
    clock->minutes = int(end);
    int near = 0;
    // At one in 500, 100000 calls give about 200 signals. For independent draws the standard
    // deviation is about 14, so the limits of 100 and 300 lie some seven deviations away and
    // chance failures are negligible.
    for (int i = 0; i < 100000; ++i) {
        near += ErReferee::IsPeriodEndNear();
    }
    EXPECT_GT(near, 100);
    EXPECT_LT(near, 300);
}

// ---- signals ----------------------------------------------------------------------

using Plan = MotionUnit::CServerSidePlan;

TEST_F(OfficialsTest, TheRefereePointsAtTheCornerFlagOrTheGoalAreaOrAlongTheRestart)
{
    const float l = HalfLength();
    const float w = HalfWidth();
    referee->position = Vec4{10.0f, 0.0f, -5.0f, 1.0f};
    // The goal area's half on the signal's side, midway along its depth.
    const float gx = 46.40185f + 2.75f;
    const float gz = 9.3301f * 0.5f;
    struct Case {
        int kind;
        Vec4 where;
        int extra;
        Vec4 to;  // the point signalled at
    };
    // Kinds 13 and 12 pick the corner flag or goal area from the signs of the signal's x and z.
    // For the last two rows the extra value alone sets the direction: 1 gives +x and 0 gives -x,
    // although both signals lie at x = 40.
    const Case cases[] = {
        {13, {30.0f, 0.0f, 20.0f, 1.0f}, 0, {l, 0.0f, w, 1.0f}},
        {13, {30.0f, 0.0f, -20.0f, 1.0f}, 1, {l, 0.0f, -w, 1.0f}},
        {13, {-30.0f, 0.0f, 20.0f, 1.0f}, 0, {-l, 0.0f, w, 1.0f}},
        {13, {-30.0f, 0.0f, -20.0f, 1.0f}, 1, {-l, 0.0f, -w, 1.0f}},
        {12, {40.0f, 0.0f, 3.0f, 1.0f}, 0, {gx, 0.0f, gz, 1.0f}},
        {12, {-40.0f, 0.0f, -3.0f, 1.0f}, 1, {-gx, 0.0f, -gz, 1.0f}},
        {12, {-40.0f, 0.0f, 3.0f, 1.0f}, 0, {-gx, 0.0f, gz, 1.0f}},
        // Any other kind along the x axis, the way the restart goes.
        {15, {40.0f, 0.0f, 3.0f, 1.0f}, 1, {11.0f, 0.0f, -5.0f, 1.0f}},
        {17, {40.0f, 0.0f, 3.0f, 1.0f}, 0, {9.0f, 0.0f, -5.0f, 1.0f}},
    };
    for (const Case& k : cases) {
        EaRefereeSignal signal(referee, k.kind, k.extra);
        signal.position = k.where;
        const Vec4 d = signal.GetSignalDirection();
        // The direction is the point minus the referee's position (10, -5), not normalised. The
        // first kind 12 row gives (49.15 - 10, 4.67 + 5), about (39.15, 9.67).
        EXPECT_NEAR(d.x, k.to.x - 10.0f, 1e-3f) << k.kind << " at " << k.where.x << "," << k.where.z;
        EXPECT_NEAR(d.z, k.to.z + 5.0f, 1e-3f) << k.kind << " at " << k.where.x << "," << k.where.z;
        EXPECT_EQ(d.y, 0.0f);
    }
}

TEST_F(OfficialsTest, TheRefereesPlanFacesTheBallAndTakesTheHandOfTheSignalsSide)
{
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    const float l = HalfLength();
    // Standing by the +x corner flags, facing -x towards the ball: a signal to
    // his +z side turns a quarter the positive way to the facing.
    referee->position = Vec4{l - 1.0f, 0.0f, 0.0f, 1.0f};
    for (const auto& [z, hand] : {std::pair{20.0f, 1}, std::pair{-20.0f, 0}}) {
        EaRefereeSignal signal(referee, 13, 0);
        signal.position = Vec4{40.0f, 0.0f, z, 1.0f};
        Plan* plan = signal.BuildPlan();
        ASSERT_NE(plan, nullptr);
        // The hand depends on the position, which is assigned after construction, so it can be
        // checked only once BuildPlan has run.
        EXPECT_EQ(signal.hand, hand) << z;
        EXPECT_EQ(plan->GetParam(0), Plan::kKindRefereeSignal);
        EXPECT_EQ(plan->GetParam(10), 14);
        EXPECT_EQ(plan->GetParam(6), 13);
        EXPECT_TRUE(plan->IsPresent(Plan::kPresentFacing));
        EXPECT_EQ(plan->facing.x, -1.0f);
        // A positive product means the direction points to the same z side as the signal, whatever
        // its length.
        EXPECT_GT(plan->direction.z * z, 0.0f);
        // BuildPlan leaves the caller with a reference to the plan, which has to be released on
        // each pass.
        plan->Release();
    }
}

TEST_F(OfficialsTest, ALinesmansFlagGoesToTheEndLineForKindsTwoAndFourElseLevelWithTheSignal)
{
    const float l = HalfLength();
    const float zoff = HalfWidth() + 1.5f;
    first->position = Vec4{5.0f, 0.0f, zoff, 1.0f};
    second->position = Vec4{-5.0f, 0.0f, -zoff, 1.0f};
    struct Case {
        AiExtra* linesman;
        int kind;
        int extra;
        float x;
        float z;
        int variant;
    };
    // Kinds 2 and 4 ignore the signal's x of 12 and end 3 m short of the goal line in the
    // linesman's own half. The last row shows that other kinds are not held to that half: the
    // second linesman is sent to x = 12. His z stays on his touch line throughout.
    const Case cases[] = {
        {first, 2, 1, l - 3.0f, zoff, 15},       {first, 4, 0, l - 3.0f, zoff, 15},
        {first, 1, 1, 12.0f, zoff, 15},          {second, 2, 0, -(l - 3.0f), -zoff, 16},
        {second, 4, 1, -(l - 3.0f), -zoff, 16}, {second, 15, 0, 12.0f, -zoff, 16},
    };
    for (const Case& k : cases) {
        EaLinesmanSignal signal(k.linesman, k.kind, k.extra);
        signal.position = Vec4{12.0f, 0.0f, 0.0f, 1.0f};
        Plan* plan = signal.BuildPlan();
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->GetParam(0), Plan::kKindLinesmanSignal);
        EXPECT_EQ(plan->GetParam(10), k.variant);
        EXPECT_EQ(plan->GetParam(7), k.kind);
        EXPECT_NEAR(plan->destination.x, k.x, 1e-3f) << "kind " << k.kind;
        EXPECT_NEAR(plan->destination.z, k.z, 1e-3f) << "kind " << k.kind;
        EXPECT_EQ(plan->direction.x, k.extra != 0 ? 1.0f : -1.0f);
        EXPECT_EQ(plan->speedFactor, 1.0f);
        plan->Release();
    }
}

}  // namespace

// Each row builds a fresh role and checks whether making it current moves the official's target. A
// missing motion stands the referee at his point in every row, while the linesman also needs a
// current state, and a free kick stands him even when he is moving.
TEST_F(OfficialsTest, ANewRoleStandsTheOfficialAtHisPointOnlyInARestartOrWithoutAMotion)
{
    struct Row {
        const char* name;
        int stateId;
        bool withMotion;
        bool linesmanStands, refereeStands;
    };
    const Row rows[] = {
        {"open play, no motion yet", AiClassId::GSNORMALPLAY, false, true, true},
        {"open play, moving", AiClassId::GSNORMALPLAY, true, false, false},
        {"a free kick, moving", AiClassId::GSFREEKICK, true, true, false},
        // The world being built: the linesman keeps the group's start point.
        {"no state yet, no motion yet", 0, false, false, true},
    };
    const Vec4 away{30.0f, 0.0f, 30.0f, 1.0f};
    for (const Row& r : rows) {
        AiGameState* held = nullptr;
        if (r.stateId != 0) {
            AiGame::SetGameState(game, MakeGameState(game, r.stateId));
        } else {
            // Swapping with null takes the state out without destroying it, so the same object can
            // be put back after the row.
            std::swap(held, game->gameState);
        }
        for (AiExtra* official : {referee, first}) {
            ASSERT_EQ(official->action, nullptr);
            if (!r.withMotion) {
                official->SetMotionPlan(nullptr);
            }
            // A motion plan appears only after the world has been stepped, so up to five steps are
            // allowed; the assertion below confirms that the row's precondition was reached.
            for (int i = 0; i < 5 && r.withMotion && official->motionPlan == nullptr; ++i) {
                Step();
            }
            ASSERT_EQ(official->motionPlan != nullptr, r.withMotion) << r.name;
            // A marker target: if the role leaves the official alone, x = 30 survives.
            official->target = away;
            // The casts are needed because the two role pointer types have no common type for the
            // conditional operator.
            AiExtraRole* role = official == referee ? static_cast<AiExtraRole*>(new ErReferee(official))
                                                    : static_cast<AiExtraRole*>(new ErLinesman(official));
            role->variant = 14 + official->index;
            // Non-zero values are planted before MakeCurrent, so the zero checks below prove that
            // it resets them.
            role->signalCode = 5;
            role->placed = 1;
            role->MakeCurrent();
            const bool stands = official == referee ? r.refereeStands : r.linesmanStands;
            // Asked after MakeCurrent, so the new role supplies the point. For the referee it is
            // the kick-off point in every row, whatever the state.
            const Vec4 point = official == referee ? RefereeRole()->GetKickOffPoint()
                                                   : LinesmanRole(official)->GetStandardPoint();
            if (stands) {
                EXPECT_EQ(official->target.x, point.x) << r.name;
                EXPECT_EQ(official->target.z, point.z) << r.name;
            } else {
                EXPECT_EQ(official->target.x, away.x) << r.name;
            }
            // Open play from the start, the restart's request not yet made.
            EXPECT_EQ(role->signalCode, 0) << r.name;
            EXPECT_EQ(role->placed, 0) << r.name;
        }
        if (held != nullptr) {
            game->gameState = held;
        }
    }
}
