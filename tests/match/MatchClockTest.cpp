#include "match/AiHeap.h"
#include "match/AiTimer.h"
#include "match/MatchClock.h"

#include "TestMatchEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

class MatchClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area = std::aligned_alloc(128, AiHeap::GetAreaSize());
        AiHeap::Create(area, AiHeap::GetAreaSize());
        clock = MatchClock::Create();
        ASSERT_NE(clock, nullptr);
    }
    void TearDown() override
    {
        MatchClock::Destroy();
        AiHeap::Destroy();
        std::free(area);
    }
    // Runs the clock for the given seconds of logic frames, the current game
    // state's active time growing with them.
    void Run(float secondsToRun)
    {
        const int n = static_cast<int>(secondsToRun / env.frameDuration + 0.5f);
        for (int i = 0; i < n; ++i) {
            env.timeActive += env.frameDuration;
            clock->Update();
        }
    }

    TestMatchEnvironment env;
    void* area = nullptr;
    MatchClock* clock = nullptr;
};

enum { kFreeKick = 25, kGoalKick = 24 };

}  // namespace

TEST_F(MatchClockTest, FiveMinuteHalfShows45After300Seconds)
{
    env.matchLength = 5;
    clock->Reset();
    EXPECT_FLOAT_EQ(clock->scale, 9.0f);
    env.SetState(MatchClock::GSNORMALPLAY);
    Run(1.0f);
    EXPECT_EQ(clock->seconds, 9);  // one real second is nine displayed seconds
    Run(298.98f);                  // 14999 frames in all
    EXPECT_EQ(clock->timeUp, 0);
    EXPECT_EQ(clock->minutes, 44);
    Run(0.02f);
    EXPECT_EQ(clock->minutes, 45);
    EXPECT_EQ(clock->seconds, 0);
    EXPECT_EQ(clock->timeUp, 1);
    EXPECT_EQ(env.timeUpEvents, 1);
    EXPECT_FLOAT_EQ(clock->matchTime, 299.98f);  // the frame count before this frame
    // time-up only once the world says the period may end
    Run(2.0f);
    EXPECT_EQ(env.timeUpIncidents, 0);
    env.mayEnd = true;
    Run(0.02f);
    EXPECT_EQ(env.timeUpIncidents, 1);
    EXPECT_EQ(env.timeUpEvents, 1);
}

TEST_F(MatchClockTest, StoppagesAddTimeAndTimeUpWaitsForNormalPlay)
{
    env.matchLength = 5;
    clock->Reset();
    env.SetState(MatchClock::GSNORMALPLAY);
    Run(100.0f);
    // A free kick of 10 s runs the clock and adds the frames strictly between 4 s and 8 s.
    env.SetState(kFreeKick, {MatchClock::GSSETPIECE});
    Run(10.0f);
    EXPECT_NEAR(clock->addedTime, 4.0f, 0.03f);
    EXPECT_NEAR(clock->clockTime, 110.0f, 0.001f);
    // A goal celebration with the clock stopped adds 0.33 of its length.
    env.SetState(MatchClock::GSGOALSCORED);
    env.clockStop = true;
    const float before = clock->addedTime;
    Run(6.0f);
    EXPECT_NEAR(clock->addedTime - before, 1.98f, 0.001f);
    EXPECT_NEAR(clock->clockTime, 110.0f, 0.001f);
    // A kick-off does not run the clock and adds nothing.
    env.SetState(MatchClock::GSKICKOFF, {MatchClock::GSSETPIECE});
    const float added = clock->addedTime;
    Run(6.0f);
    EXPECT_EQ(clock->addedTime, added);
    EXPECT_NEAR(clock->clockTime, 110.0f, 0.001f);

    env.mayEnd = true;
    env.SetState(MatchClock::GSNORMALPLAY);
    Run(190.0f);
    EXPECT_EQ(clock->timeUp, 1);
    EXPECT_EQ(env.timeUpIncidents, 0);  // regular time is up, stoppage time is not
    // During a set piece after regular time no incident is raised.
    env.SetState(kGoalKick, {MatchClock::GSSETPIECE});
    Run(10.0f);
    EXPECT_EQ(env.timeUpIncidents, 0);
    EXPECT_EQ(clock->addedTime, added);  // added time is no longer gathered
    env.SetState(MatchClock::GSNORMALPLAY);
    Run(0.02f);
    EXPECT_EQ(env.timeUpIncidents, 1);
}

TEST_F(MatchClockTest, SubstitutionRunsTheClockOnlyOnceThePeriodHasBegun)
{
    env.matchLength = 5;
    clock->Reset();
    env.SetState(MatchClock::GSSUBSTITUTION);
    Run(3.0f);
    EXPECT_FLOAT_EQ(clock->clockTime, 0.0f);
    EXPECT_FALSE(clock->IsRunning());
    env.SetState(MatchClock::GSNORMALPLAY);
    Run(50.0f);
    env.SetState(MatchClock::GSSUBSTITUTION);
    EXPECT_TRUE(clock->IsRunning());
    Run(3.0f);
    EXPECT_NEAR(clock->clockTime, 53.0f, 0.001f);
    // A dead ball follows its clock-stop flag.
    env.SetState(99, {MatchClock::GSDEADBALL});
    env.clockStop = false;
    EXPECT_TRUE(clock->IsRunning());
    env.clockStop = true;
    EXPECT_FALSE(clock->IsRunning());
    env.SetState(MatchClock::GSPENALTY, {MatchClock::GSSETPIECE});
    EXPECT_FALSE(clock->IsRunning());
}

TEST_F(MatchClockTest, SecondHalfEndsAtNinety)
{
    env.matchLength = 5;
    env.periodStart = 45;
    env.periodEnd = 90;
    clock->Reset();
    EXPECT_EQ(clock->minutes, 45);
    EXPECT_FLOAT_EQ(clock->clockTime, 300.0f);
    env.SetState(MatchClock::GSNORMALPLAY);
    Run(1.0f);
    EXPECT_EQ(clock->timeUp, 0);  // not past its end at once
    Run(298.98f);
    EXPECT_EQ(clock->timeUp, 0);
    Run(0.02f);
    EXPECT_EQ(clock->timeUp, 1);
    EXPECT_EQ(clock->minutes, 90);
    EXPECT_EQ(clock->seconds, 0);
}

TEST_F(MatchClockTest, MatchTimeKeepsRunningAtHalfTheFrameRate)
{
    env.frameDuration = 0.04f;
    clock->Reset();
    env.SetState(MatchClock::GSNORMALPLAY);
    for (int i = 0; i < 11; ++i) {
        clock->Update();
    }
    EXPECT_EQ(clock->frames, 22);
    EXPECT_FLOAT_EQ(clock->matchTime, 0.40f);
    EXPECT_NEAR(clock->clockTime, 0.44f, 1e-5f);
}

TEST_F(MatchClockTest, ReferenceMinutesByPeriod)
{
    env.extraMinutes[0] = 3;
    env.extraMinutes[1] = 5;
    const std::vector<std::pair<int, float>> table = {{1, 90}, {2, 90}, {3, 45}, {4, 48}, {5, 45}, {6, 140},
                                                      {7, 45}, {8, 45}, {9, 45}, {0, 0},  {10, 0}};
    for (const auto& [code, want] : table) {
        env.periodCode = code;
        EXPECT_FLOAT_EQ(clock->GetReferenceMinutes(), want) << "period code " << code;
    }
}

TEST_F(MatchClockTest, TimersStartStopCancelAndNotify)
{
    clock->Reset();
    env.SetState(MatchClock::GSNORMALPLAY);
    const AiCharacter* player = reinterpret_cast<const AiCharacter*>(0x1000);
    const AiCharacter* other = reinterpret_cast<const AiCharacter*>(0x2000);

    AiHoldTimerA shot;
    AiHoldTimerB air;
    EXPECT_FLOAT_EQ(shot.GetHoldThreshold(), 0.25f);
    EXPECT_FALSE(shot.Stop());
    Run(1.0f);
    EXPECT_TRUE(shot.Start(player));
    EXPECT_FALSE(shot.Start(other));
    Run(0.5f);
    EXPECT_NEAR(shot.GetElapsed(), 0.5f, 1e-5f);
    EXPECT_TRUE(shot.Stop());
    Run(1.0f);
    EXPECT_NEAR(shot.GetElapsed(), 0.5f, 1e-5f);  // held time frozen at the stop

    EXPECT_TRUE(air.Start(player));
    EXPECT_FALSE(air.Cancel(other));  // not the subject: nothing
    EXPECT_TRUE(air.IsRunning());
    EXPECT_TRUE(air.Cancel(player));
    EXPECT_FALSE(air.IsRunning());
    EXPECT_EQ(air.subject, nullptr);

    const std::vector<std::pair<int, int>> events = {{0, 2}, {0, 3}, {1, 2}, {1, 3}};
    EXPECT_EQ(env.holdEvents, events);

    // On a network client the held time comes from the server's record.
    env.runsLogic = false;
    EXPECT_FLOAT_EQ(shot.GetElapsed(), 0.0f);
    env.hasNetworkRecord = true;
    env.networkHeld = 0.7f;
    EXPECT_FLOAT_EQ(shot.GetElapsed(), 0.7f);
}
