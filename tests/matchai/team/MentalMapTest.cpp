#include "matchai/team/openplay/MentalMap.h"

#include "match/AiWorldFixture.h"
#include "matchai/onball/BallUserBrain.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class MentalMapTest : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        me = game->teams[0]->players[6];
        us = me->team->index;
        them = 1 - us;
        me->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        brain = BallUserBrain::CreateFor(me);
        ASSERT_NE(brain, nullptr);
        brain->forgotTeamMate = [](MentalMapOwner*, int slot) { s_forgotten.push_back(slot); };
        s_forgotten.clear();
    }
    void TearDown() override
    {
        delete brain;
        WorldTest::TearDown();
    }
    MentalMap& Map() { return brain->mentalMap; }

    AiPlayer* me = nullptr;
    int us = 0;
    int them = 1;
    BallUserBrain* brain = nullptr;
    static inline std::vector<int> s_forgotten;
};

const Vec4 kStill{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace

TEST_F(MentalMapTest, ForgetsAfterTheForgetTimeAndReportsOnlyTeamMates)
{
    Map().forgetTime = 2.0f;
    SetMatchTime(10.0f);
    Map().Remember(3, us, Vec4{5.0f, 0.0f, 1.0f, 1.0f}, kStill, 5.0f, 0.2f);
    EXPECT_TRUE(brain->teamMateChanged);
    brain->teamMateChanged = false;
    Map().Remember(4, them, Vec4{8.0f, 0.0f, 1.0f, 1.0f}, kStill, 8.0f, 0.1f);
    EXPECT_FALSE(brain->teamMateChanged);
    SetMatchTime(11.9f);
    Map().Forget();
    EXPECT_EQ(Map().GetEntryValues(3, us).known, 1);
    EXPECT_EQ(Map().GetEntryValues(4, them).known, 1);
    SetMatchTime(12.0f);
    Map().Forget();
    EXPECT_EQ(Map().GetEntryValues(3, us).known, 0);
    EXPECT_EQ(Map().GetEntryValues(4, them).known, 0);
    ASSERT_EQ(s_forgotten.size(), 1u);
    EXPECT_EQ(s_forgotten[0], 3);
    // Seen again: a team-mate's return raises the flag again.
    Map().Remember(3, us, Vec4{5.0f, 0.0f, 1.0f, 1.0f}, kStill, 5.0f, 0.2f);
    EXPECT_TRUE(brain->teamMateChanged);
}

TEST_F(MentalMapTest, BelievedPositionsStopAtTheLineToGoalForNearOpponents)
{
    SetMatchTime(20.0f);
    Map().UpdateFocus();  // the focus is the owner, at the centre spot
    EXPECT_FLOAT_EQ(Map().focus.x, 0.0f);
    const float goalX = Map().goalVector.x;  // the attacked goal's x
    ASSERT_NE(goalX, 0.0f);
    const float dir = goalX > 0.0f ? 1.0f : -1.0f;

    // Never seen: unknown.
    const Vec4 unknown = Map().GetBelievedPosition(5, them, 0.0f);
    EXPECT_EQ(unknown.x, MentalMap::kUnknown);
    EXPECT_EQ(unknown.z, MentalMap::kUnknown);

    // Moving across the line from the focus to the goal, 10 m up the pitch,
    // 2 m to one side, 4 m/s across, seen 1 s ago.
    const Vec4 from{10.0f * dir, 0.0f, 2.0f, 1.0f};
    const Vec4 across{0.0f, 0.0f, -4.0f, 0.0f};
    SetMatchTime(19.0f);
    Map().Remember(5, us, from, across, 10.0f, 0.0f);
    Map().Remember(5, them, from, across, 10.0f, 0.0f);
    Map().Remember(7, them, Vec4{30.0f * dir, 0.0f, 2.0f, 1.0f}, across, 30.0f, 0.0f);
    SetMatchTime(20.0f);
    // A team-mate goes where his sighting leads, through the line.
    const Vec4 mate = Map().GetBelievedPosition(5, us, 0.0f);
    EXPECT_FLOAT_EQ(mate.z, -2.0f);
    // A near opponent stops on it.
    const Vec4 near = Map().GetBelievedPosition(5, them, 0.0f);
    EXPECT_NEAR(near.z, 0.0f, 1e-4f);
    EXPECT_NEAR(near.x, 10.0f * dir, 1e-4f);
    // One 15 m or more from the owner goes through.
    EXPECT_FLOAT_EQ(Map().GetBelievedPosition(7, them, 0.0f).z, -2.0f);
    // Of the opponents within 15 m, the one believed nearest.
    Map().Remember(8, them, Vec4{20.0f * dir, 0.0f, 6.0f, 1.0f}, kStill, 16.0f, 0.0f);
    const Vec4 nearest = Map().FindNearestOpponent(Vec4{20.0f * dir, 0.0f, 6.0f, 1.0f});
    EXPECT_NEAR(nearest.x, 10.0f * dir, 1e-4f);

    // A copy takes everything but the snapshot.
    ASSERT_NE(Map().MakeSnapshot(), nullptr);
    MentalMap copy(Map());
    EXPECT_EQ(copy.GetSnapshot(), nullptr);
    EXPECT_FLOAT_EQ(copy.GetBelievedPosition(5, us, 0.0f).z, -2.0f);
}

TEST_F(MentalMapTest, AFocusMoveOfMoreThanAMetreIsReported)
{
    Map().UpdateFocus();
    brain->focusChanged = false;
    me->position.x += 0.9f;
    Map().UpdateFocus();
    EXPECT_FALSE(brain->focusChanged);
    me->position.x += 1.1f;
    Map().UpdateFocus();
    EXPECT_TRUE(brain->focusChanged);
}
