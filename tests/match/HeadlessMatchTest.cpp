/*
 * Runs headless matches for a fixed number of frames and checks the result record they fill: what
 * was left allocated, which game states followed each other, and how many characters took part.
 */
#include "match/HeadlessMatch.h"

#include "match/AiClassRegistry.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

namespace {

using HeadlessMatchTest = aiworld::TeamsTest;

TEST_F(HeadlessMatchTest, AMatchRunsAndLeavesNothingBehind)
{
    HeadlessMatchResult result;
    ASSERT_TRUE(RunHeadlessMatch(3000, &result));
    EXPECT_EQ(result.framesRun, 3000);
    EXPECT_EQ(result.blocksLeaked, 0);
    EXPECT_EQ(result.plansLeaked, 0);
    EXPECT_GT(result.highWaterMark, 0u);
    // With the check above, this shows that the heap was used but never filled.
    EXPECT_LT(result.highWaterMark, AiHeap::GetAreaSize());
    // Start of the match, then normal play, heard as (previous, new).
    ASSERT_EQ(result.switchCount, 2);
    EXPECT_EQ(result.switches[0][0], 0);
    EXPECT_EQ(result.switches[0][1], AiClassId::GSSTARTOFMATCH);
    EXPECT_EQ(result.switches[1][0], AiClassId::GSSTARTOFMATCH);
    EXPECT_EQ(result.switches[1][1], AiClassId::GSNORMALPLAY);
    EXPECT_EQ(result.finalStateId, AiClassId::GSNORMALPLAY);
    EXPECT_EQ(result.characters, 25);  // 22 players and 3 officials
}

TEST_F(HeadlessMatchTest, WithoutOfficialsNoGroupIsBuilt)
{
    // The flag must be cleared before the run; the count then falls from 25 to 22.
    gMatchData.m_OfficialsFlag = 0;
    HeadlessMatchResult result;
    ASSERT_TRUE(RunHeadlessMatch(100, &result));
    EXPECT_EQ(result.characters, 22);
    EXPECT_EQ(result.blocksLeaked, 0);
}

}  // namespace
