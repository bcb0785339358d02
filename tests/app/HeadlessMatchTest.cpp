#include "app/HeadlessMatch.h"

#include "match/AiClassRegistry.h"
#include "match/AiRandom.h"

#include "match/AiWorldFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The build's animation files mounted while the match loads: the kicks
// strike the ball on their clips' kick events.
class HeadlessMatchTest : public aiworld::TeamsTest {
protected:
    void SetUp() override
    {
        aiworld::TeamsTest::SetUp();
        clips = std::make_unique<testsupport::TestPack>(std::map<std::string, std::string>{
            {"animation/anim-pack.taf", animdata::BuiltFile("anim-pack.taf")},
            {"animation/group-pack.taf", animdata::BuiltFile("group-pack.taf")},
            {"animation/PLAYER01_SKEL.hir", animdata::BuiltFile("PLAYER01_SKEL.hir")}});
        ASSERT_TRUE(clips->Mounted());
    }
    void TearDown() override
    {
        clips.reset();
        aiworld::TeamsTest::TearDown();
    }
    std::unique_ptr<testsupport::TestPack> clips;
};

TEST_F(HeadlessMatchTest, AMatchRunsAndLeavesNothingBehind)
{
    HeadlessMatchResult result;
    ASSERT_TRUE(RunHeadlessMatch(3000, &result));
    EXPECT_EQ(result.framesRun, 3000);
    EXPECT_EQ(result.blocksLeaked, 0);
    EXPECT_EQ(result.plansLeaked, 0);
    EXPECT_EQ(result.animationObjectsLeaked, 0);
    EXPECT_GT(result.highWaterMark, 0u);
    EXPECT_LT(result.highWaterMark, AiHeap::GetAreaSize());
    // Start of the match, the kick-off, then normal play, heard as
    // (previous, new); a ball that goes out stops play (dead ball), a
    // restart follows and play goes on: the states chain, and every
    // restart returns to normal play.
    ASSERT_GE(result.switchCount, 3);
    EXPECT_EQ(result.switches[0][0], 0);
    EXPECT_EQ(result.switches[0][1], AiClassId::GSSTARTOFMATCH);
    EXPECT_EQ(result.switches[1][0], AiClassId::GSSTARTOFMATCH);
    EXPECT_EQ(result.switches[1][1], AiClassId::GSKICKOFF);
    EXPECT_EQ(result.switches[2][0], AiClassId::GSKICKOFF);
    EXPECT_EQ(result.switches[2][1], AiClassId::GSNORMALPLAY);
    for (int i = 3; i < result.switchCount; ++i) {
        EXPECT_EQ(result.switches[i][0], result.switches[i - 1][1]) << "switch " << i;
        const int from = result.switches[i][0], to = result.switches[i][1];
        if (from == AiClassId::GSNORMALPLAY) EXPECT_EQ(to, AiClassId::GSDEADBALL) << "switch " << i;
        else if (from != AiClassId::GSDEADBALL) EXPECT_EQ(to, AiClassId::GSNORMALPLAY) << "switch " << i;
    }
    EXPECT_EQ(result.finalStateId, result.switches[result.switchCount - 1][1]);
    EXPECT_EQ(result.characters, 25);  // 22 players and 3 officials
}

TEST_F(HeadlessMatchTest, WithoutOfficialsNoGroupIsBuilt)
{
    gMatchData.m_OfficialsFlag = 0;
    HeadlessMatchResult result;
    ASSERT_TRUE(RunHeadlessMatch(100, &result));
    EXPECT_EQ(result.characters, 22);
    EXPECT_EQ(result.blocksLeaked, 0);
}

}  // namespace

#include "match/DemoTeamsFixture.h"

namespace {

// The demo disc's world with the profile's two default teams.
class DefaultTeamsMatch : public aiworld::DemoTeamsTest {
protected:
    // The profile's default teams set up as the front end does, under the
    // game-end rule (0: the match data's own), then played for `frames`;
    // prints the periods and how the match stands at the end.
    static void PlayDefaultTeams(int frames, int gameEndRule, HeadlessMatchResult* result)
    {
        if (gameEndRule != 0) {
            gMatchData.m_GameEndRule = gameEndRule;
        }
        InitDefaultTeams();
        ASSERT_TRUE(RunHeadlessMatch(frames, result));
        for (int i = 0; i < result->periodStartCount; ++i) {
            const HeadlessMatchResult::PeriodStart& start = result->periodStarts[i];
            std::printf("period %d begins at %d:%02d\n", start.period, start.minutes, start.seconds);
        }
        std::printf("after %d frames: period %d at %d:%02d, %d-%d, result kind %d\n", result->framesRun,
                    result->finalPeriod, result->finalMinutes, result->finalSeconds, gMatchAdmin.m_HomeGoals,
                    gMatchAdmin.m_AwayGoals, result->resultKind);
    }
};

TEST_F(DefaultTeamsMatch, ThreeThousandFramesBetweenTheDefaultTeams)
{
    X5GameSettings::m_UserProfile.SetDefaultTeams();
    const short home = X5GameSettings::m_UserProfile.GetDefaultTeam1();
    const short away = X5GameSettings::m_UserProfile.GetDefaultTeam2();
    gIsOutGame = true;
    gMatchManager.InitTeams(home, away);
    gIsOutGame = false;
    gMatchManager.ResetTeams(true);
    ASSERT_EQ(gMatchData.m_HomeTeam.m_TeamId, home);
    ASSERT_EQ(gMatchData.m_AwayTeam.m_TeamId, away);

    HeadlessMatchResult result;
    ASSERT_TRUE(RunHeadlessMatch(3000, &result));
    EXPECT_EQ(result.framesRun, 3000);
    EXPECT_EQ(result.blocksLeaked, 0);
    EXPECT_EQ(result.plansLeaked, 0);
    EXPECT_EQ(result.characters, 25);
    // The ball's skeleton came from the disc and went back to its pool.
    EXPECT_EQ(result.ballSkeletonLoaded, 1);
    EXPECT_EQ(result.animationObjectsLeaked, 0);
    ASSERT_EQ(result.switchCount, 3);
    EXPECT_EQ(result.switches[1][0], AiClassId::GSSTARTOFMATCH);
    EXPECT_EQ(result.switches[1][1], AiClassId::GSKICKOFF);
    EXPECT_EQ(result.switches[2][1], AiClassId::GSNORMALPLAY);
    std::printf("heap high-water mark: %u of %u bytes\n", result.highWaterMark, AiHeap::GetAreaSize());
}

// The demo's halves (3 minutes each) played to the end: the second half
// kicks off at 45:00 and the match ends after 90:00 (the draw stands).
TEST_F(DefaultTeamsMatch, AWholeMatchPlaysBothHalvesAndEnds)
{
    HeadlessMatchResult result;
    PlayDefaultTeams(20000, 0, &result);
    ASSERT_EQ(gMatchAdmin.m_GameEndRule, 1);
    ASSERT_GE(result.periodStartCount, 1);
    EXPECT_EQ(result.periodStarts[0].period, 2);
    EXPECT_EQ(result.periodStarts[0].minutes, 45);
    EXPECT_EQ(result.periodStarts[0].seconds, 0);
    EXPECT_EQ(result.periodStartCount, 1);
    EXPECT_EQ(result.finalPeriod, 8);
    EXPECT_GE(result.finalMinutes, 90);
    EXPECT_EQ(result.finalStateId, AiClassId::GSENDOFMATCH);
    EXPECT_NE(result.resultKind, -1);
    EXPECT_EQ(result.blocksLeaked, 0);
}

// Under rule 4 a draw goes to extra time: its halves begin at 90:00 and
// 105:00.
TEST_F(DefaultTeamsMatch, ADrawnMatchGoesToExtraTimeUnderItsRule)
{
    HeadlessMatchResult result;
    PlayDefaultTeams(30000, 4, &result);
    EXPECT_EQ(gMatchAdmin.m_GameEndRule, 4);
    if (gMatchAdmin.m_HomeGoals != gMatchAdmin.m_AwayGoals) {
        GTEST_SKIP() << "the match was not drawn";
    }
    ASSERT_GE(result.periodStartCount, 3);
    const int expected[3][2] = {{2, 45}, {4, 90}, {5, 105}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(result.periodStarts[i].period, expected[i][0]);
        EXPECT_EQ(result.periodStarts[i].minutes, expected[i][1]);
        EXPECT_EQ(result.periodStarts[i].seconds, 0);
    }
}

TEST_F(DefaultTeamsMatch, TheSameMatchTwiceEndsTheSame)
{
    X5GameSettings::m_UserProfile.SetDefaultTeams();
    HeadlessMatchResult runs[2];
    for (HeadlessMatchResult& result : runs) {
        gIsOutGame = true;
        gMatchManager.InitTeams(X5GameSettings::m_UserProfile.GetDefaultTeam1(),
                                X5GameSettings::m_UserProfile.GetDefaultTeam2());
        gIsOutGame = false;
        gMatchManager.ResetTeams(true);
        // The same seeds for both runs.
        AiRandom::gIntegers.Seed(1);
        AiRandom::gFloats.Seed(1);
        MathUtil::SetSeed(7);
        ASSERT_TRUE(RunHeadlessMatch(600, &result));
    }
    EXPECT_EQ(runs[0].finalStateId, runs[1].finalStateId);
    EXPECT_EQ(runs[0].finalDigest, runs[1].finalDigest);
    EXPECT_EQ(runs[0].switchCount, runs[1].switchCount);
}

}  // namespace
