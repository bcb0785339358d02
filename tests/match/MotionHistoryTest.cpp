/*
 * Checks a history that samples an owner's position and velocity at a fixed interval and answers
 * questions about past position, average velocity, acceleration and extrapolation. A small walker
 * stands in as the owner, and the fixture supplies the heap, the clock and a normal-play state.
 * Each frame moves the walker, steps the clock and then updates the history, in that order, so a
 * sample pairs the new position with the new time.
 */
#include "match/AiHeap.h"
#include "match/MatchClock.h"
#include "match/MotionHistory.h"

#include "TestMatchEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

struct Walker : MotionHistory::Owner {
    Vec4 GetPosition() const override { return position; }
    Vec4 GetVelocity() const override { return velocity; }
    Vec4 position{0, 0, 0, 1};
    Vec4 velocity{0, 0, 0, 0};
};

class MotionHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area = std::aligned_alloc(128, AiHeap::GetAreaSize());
        AiHeap::Create(area, AiHeap::GetAreaSize());
        clock = MatchClock::Create();
        clock->Reset();
        env.SetState(MatchClock::GSNORMALPLAY);
    }
    void TearDown() override
    {
        // The clock is destroyed before the heap, and the memory under the heap is freed last.
        MatchClock::Destroy();
        AiHeap::Destroy();
        std::free(area);
    }
    // One frame: the walker moves with its velocity, the clock steps, the
    // history samples.
    void Frame(MotionHistory& h)
    {
        walker.position.x += walker.velocity.x * 0.02f;
        walker.position.z += walker.velocity.z * 0.02f;
        clock->Update();
        h.Update();
    }

    TestMatchEnvironment env;
    void* area = nullptr;
    MatchClock* clock = nullptr;
    Walker walker;
};

}  // namespace

TEST_F(MotionHistoryTest, EmptyAndSingleSampleAnswersComeFromTheOwner)
{
    MotionHistory h(&walker, 0.1f);
    walker.position = Vec4{3, 0, 4, 1};
    walker.velocity = Vec4{1, 0, 2, 0};
    EXPECT_FLOAT_EQ(h.PositionAgo(1.0f).x, 3.0f);
    EXPECT_FLOAT_EQ(h.AverageVelocity().z, 2.0f);
    // With no samples the velocity is not applied: z stays at the owner's 4, where half a second
    // at 2 m/s would give 5.
    EXPECT_FLOAT_EQ(h.ExtrapolateFrom(0.5f, 0.5f).z, 4.0f);
    Frame(h);
    ASSERT_EQ(h.GetCount(), 1);
    walker.velocity = Vec4{5, 0, 0, 0};
    // Before the second sample the acceleration is the current velocity.
    EXPECT_FLOAT_EQ(h.Acceleration().x, 5.0f);
}

TEST_F(MotionHistoryTest, SamplesAtTheIntervalAndLooksBack)
{
    MotionHistory h(&walker, 0.1f);
    walker.velocity = Vec4{2, 0, 0, 0};
    for (int i = 0; i < 80; ++i) {  // 1.6 s
        Frame(h);
        if (i == 10) {
            walker.velocity = Vec4{4, 0, 0, 0};
        }
    }
    // 1.6 s at 0.1 s would fill more than eight samples, so 8 is the cap and older ones have been
    // dropped. The speed change at frame 10 is long gone, which is why the average below is 4 and
    // the acceleration 0.
    EXPECT_EQ(h.GetCount(), 8);
    // Older than the history covers: the oldest stored sample.
    const Vec4 oldest = h.PositionAgo(100.0f);
    EXPECT_LT(oldest.x, h.PositionAgo(0.35f).x);
    EXPECT_FLOAT_EQ(h.PositionAgo(100.0f).x, h.PositionAgo(10.0f).x);
    EXPECT_NEAR(h.AverageVelocity().x, 4.0f, 1e-5f);
    EXPECT_NEAR(h.AccelerationMagnitude(), 0.0f, 1e-4f);
}

TEST_F(MotionHistoryTest, AccelerationAndCappedExtrapolation)
{
    MotionHistory h(&walker, 0.1f);
    walker.velocity = Vec4{2, 0, 0, 0};
    for (int i = 0; i < 20; ++i) {
        Frame(h);
    }
    walker.velocity = Vec4{20, 0, 0, 0};
    // Step to the first sample taken at the new speed.
    const float before = h.PositionAgo(0.0f).x;
    int guard = 0;
    do {
        // Most frames take no sample, so the loop runs until the newest stored position changes;
        // the guard ends it if that never happens.
        Frame(h);
    } while (h.PositionAgo(0.0f).x == before && ++guard < 20);
    const float a = h.AccelerationMagnitude();
    // The speed rises by 18 m/s between two samples. With 0.02 s frames they lie 0.1 to 0.12 s
    // apart, which gives 150 to 180 m/s².
    EXPECT_GE(a, 18.0f / 0.12f - 1e-2f);
    EXPECT_LE(a, 18.0f / 0.1f + 1e-2f);
    EXPECT_FLOAT_EQ(h.Acceleration().x, a);
    // A sampled velocity of 20 m/s extrapolates at 10 m/s.
    const Vec4 from = h.PositionAgo(0.0f);
    const Vec4 ahead = h.ExtrapolateFrom(0.0f, 1.0f);
    EXPECT_NEAR(ahead.x - from.x, 10.0f, 1e-4f);
}
