// Team-mate avoidance frame by frame over the engine with two squads.
#include "matchai/onball/TeamMateAvoid.h"

#include "match/AiBall.h"
#include "match/AiWorldFixture.h"
#include "match/MatchClock.h"
#include "match/XmlFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class TeamMateAvoidTest : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        saved = TeamMateAvoid::ms_Tunables;
        XmlText xml("<TeamMateAvoid><ExclusionZoneRadius>0.8</ExclusionZoneRadius>"
                    "<BackOffZoneRadius>1.5</BackOffZoneRadius><StopStandingRadius>2</StopStandingRadius>"
                    "<AttemptEvadeRadius>3</AttemptEvadeRadius><ConsiderRadius>8</ConsiderRadius>"
                    "<CarryOnAngleForInFront>30</CarryOnAngleForInFront>"
                    "<CarryOnAngleForBehind>60</CarryOnAngleForBehind>"
                    "<EvadeInFrontExtraDistFactor>1.5</EvadeInFrontExtraDistFactor>"
                    "<EvadeUpdatePeriod>0.5</EvadeUpdatePeriod><SignificantMovementSS>0.5</SignificantMovementSS>"
                    "<SignificantMovementOther>1</SignificantMovementOther></TeamMateAvoid>");
        TeamMateAvoid::Load(xml.Root());
        team = game->teams[0];
        me = team->players[7];
        mate = team->players[6];
        Put(mate, 0.0f, 0.0f);
        mate->facing = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
        mate->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        game->ball->possessor = mate;
        SetMatchTime(100.0f);
    }
    void TearDown() override
    {
        game->ball->possessor = nullptr;
        TeamMateAvoid::ms_Tunables = saved;
        WorldTest::TearDown();
    }
    static void Put(AiPlayer* p, float x, float z) { p->position = Vec4{x, 0.0f, z, 1.0f}; }

    TeamMateAvoid::Tunables saved;
    AiTeam* team = nullptr;
    AiPlayer* me = nullptr;
    AiPlayer* mate = nullptr;
};

}  // namespace

TEST_F(TeamMateAvoidTest, FarAwayOrFromAKeeperInHisBoxTheDestinationStands)
{
    TeamMateAvoid avoid(me);
    Put(me, -8.5f, 0.0f);
    Vec4 d{10.0f, 0.0f, 0.0f, 1.0f};
    avoid.Update(d);
    EXPECT_EQ(d.x, 10.0f);
    EXPECT_EQ(avoid.state, TeamMateAvoid::kNone);
    EXPECT_EQ(avoid.current, mate);

    // The keeper holding the ball in his own box is not avoided.
    AiPlayer* keeper = team->players[0];
    const PitchGoal* goal = team->GetOwnGoal();
    Put(keeper, goal->goalLineX * 0.95f, 0.0f);
    Put(me, goal->goalLineX * 0.95f + 0.5f, 0.0f);
    game->ball->possessor = keeper;
    Vec4 e{0.0f, 0.0f, 0.0f, 1.0f};
    avoid.Update(e);
    EXPECT_EQ(avoid.current, nullptr);
    EXPECT_EQ(e.x, 0.0f);
}

TEST_F(TeamMateAvoidTest, TooCloseBacksOffThenHoldsOutsideTheBackOffZone)
{
    TeamMateAvoid avoid(me);
    // Standing at 0.5 m, not wanting to move: back off to 2.25 m from him.
    Put(me, -0.5f, 0.0f);
    Vec4 d = me->position;
    avoid.Update(d);
    EXPECT_EQ(avoid.state, TeamMateAvoid::kBackOff);
    EXPECT_NEAR(d.x, -2.25f, 1e-4f);
    EXPECT_NEAR(d.z, 0.0f, 1e-4f);
    // Still inside the back-off zone: again; once out of it: hold there.
    Put(me, -1.2f, 0.0f);
    d = me->position;
    avoid.Update(d);
    EXPECT_EQ(avoid.state, TeamMateAvoid::kBackOff);
    Put(me, -2.0f, 0.0f);
    d = me->position;
    avoid.Update(d);
    EXPECT_EQ(avoid.state, TeamMateAvoid::kHold);
    EXPECT_EQ(d.x, -2.0f);
    // Holding and wanting to go past beyond the stop-standing radius: clear.
    Put(me, -2.1f, 0.0f);
    d = Vec4{-20.0f, 0.0f, 0.0f, 1.0f};
    avoid.Update(d);
    EXPECT_EQ(avoid.state, TeamMateAvoid::kNone);
    EXPECT_EQ(d.x, -20.0f);

    // A back-off straight along his direction of travel turns 20 degrees.
    TeamMateAvoid ahead(me);
    Put(me, 0.0f, 0.5f);
    d = me->position;
    ahead.Update(d);
    EXPECT_EQ(ahead.state, TeamMateAvoid::kBackOff);
    EXPECT_NEAR(std::atan2(d.z, d.x), 1.5707963f + 0.349066f, 1e-3f);  // on the side it lies: +
}

TEST_F(TeamMateAvoidTest, EvadingKeepsItsDestinationBetweenDecisionsAndRestartsForANewTeamMate)
{
    TeamMateAvoid avoid(me);
    // 2 m short of him on the way to a point behind him: evade to a side.
    Put(me, -2.0f, 0.0f);
    Vec4 d{6.0f, 0.0f, 0.0f, 1.0f};
    avoid.Update(d);
    ASSERT_TRUE(avoid.state == TeamMateAvoid::kEvadeFirst || avoid.state == TeamMateAvoid::kEvadeSecond);
    const Vec4 evade = d;
    EXPECT_NEAR(std::fabs(evade.z), 3.0f, 1.6f);
    // Before the evade period has passed the role's new destination gives
    // way to the last frame's.
    SetMatchTime(100.2f);
    Vec4 next{6.0f, 0.0f, 0.0f, 1.0f};
    avoid.Update(next);
    EXPECT_EQ(next.x, evade.x);
    EXPECT_EQ(next.z, evade.z);
    // Another team-mate on the ball: the state starts again from none.
    AiPlayer* other = team->players[5];
    Put(other, -2.5f, 0.3f);
    game->ball->possessor = other;
    SetMatchTime(100.3f);
    avoid.state = TeamMateAvoid::kBackOff;
    Vec4 far{-30.0f, 0.0f, 0.0f, 1.0f};
    avoid.Update(far);
    EXPECT_EQ(avoid.current, other);
    EXPECT_NE(avoid.state, TeamMateAvoid::kBackOff);
}
