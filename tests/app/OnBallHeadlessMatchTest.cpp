// A headless stretch of the demo disc's default teams on the real animation
// engine: 3,000 frames from the kick-off, twice with one seed. Both runs end
// with one digest and the same touches (the kick-off pass is taken under
// control), and the teardown leaves the heap and the plan pool empty. (This
// runner builds no player models, so few kicks strike the ball; the runner
// tool's test plays the same stretch with its passes completed.)
#include "app/HeadlessMatch.h"
#include "foundation/Clock.h"
#include "foundation/StorableHandlerMaker.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "foundation/MathUtil.h"
#include "foundation/OutGame.h"
#include "foundation/EventManager.h"
#include "match/MatchEventRecords.h"

#include "match/DemoTeamsFixture.h"

#include <gtest/gtest.h>

namespace {

struct Tally {
    int controls = 0;
    int completed = 0;
};
Tally g_Tally;

// A control whose touch before it was a team-mate's pass completes that pass.
void OnControl(const void* event)
{
    const auto* e = static_cast<const BallControlEventRecord*>(event);
    ++g_Tally.controls;
    const AiGame* game = gAiGame;
    const AiPlayerAction* newest = game != nullptr ? game->GetBallNewestTouch() : nullptr;
    const AiPlayerAction* before = newest != nullptr ? game->GetBallNewestTouchExcept(newest) : nullptr;
    const AiPlayer* passer = before != nullptr ? before->GetPlayer() : nullptr;
    if (IsA(before, AiClassId::PAPASS) != 0 && passer != nullptr && passer->team != nullptr &&
        passer->team->index == e->side && passer->GetDatabaseId() != e->player) {
        ++g_Tally.completed;
    }
}

class HeadlessPlay : public aiworld::DemoTeamsTest {
protected:
    HeadlessMatchResult Play()
    {
        X5GameSettings::m_UserProfile.SetDefaultTeams();
        gIsOutGame = true;
        gMatchManager.InitTeams(X5GameSettings::m_UserProfile.GetDefaultTeam1(),
                                X5GameSettings::m_UserProfile.GetDefaultTeam2());
        gIsOutGame = false;
        gMatchManager.ResetTeams(true);
        // The same seeds for both runs.
        Clock::m_Instance.m_FrameCount = 1;
        AiRandom::gIntegers.Seed(1);
        AiRandom::gFloats.Seed(1);
        MathUtil::SetSeed(7);
        g_Tally = Tally{};
        StorableHandler handler;
        StorableHandlerMaker::ConstructFunctionHandler(handler, OnControl);
        HandlerList::Add(gEventManager.m_BallControlEvents, handler);
        HeadlessMatchResult result;
        EXPECT_TRUE(RunHeadlessMatch(3000, &result));
        HandlerList::Remove(gEventManager.m_BallControlEvents, handler);
        return result;
    }
};

}  // namespace

TEST_F(HeadlessPlay, OneSeedPlaysOneMatchAndLeavesNothingBehind)
{
    const HeadlessMatchResult first = Play();
    const Tally tally = g_Tally;
    EXPECT_EQ(first.framesRun, 3000);
    EXPECT_EQ(first.blocksLeaked, 0);
    EXPECT_EQ(first.plansLeaked, 0);
    EXPECT_GE(tally.controls, 1);
    const HeadlessMatchResult second = Play();
    EXPECT_EQ(second.finalDigest, first.finalDigest);
    EXPECT_EQ(g_Tally.controls, tally.controls);
    EXPECT_EQ(g_Tally.completed, tally.completed);
    EXPECT_EQ(second.blocksLeaked, 0);
    EXPECT_EQ(second.plansLeaked, 0);
}
