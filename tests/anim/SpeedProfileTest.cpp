// Speed profiles: fitting, evaluation, meeting a moving target, band
// crossings, the turning path and the time-to-cover estimate.
#include "anim/SpeedProfile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

LinearSpeedProfile Linear(float lo, float hi)
{
    LinearSpeedProfile p;
    p.minimumSpeed = lo;
    p.maximumSpeed = hi;
    return p;
}

TEST(SpeedProfileTest, LinearFitAndEvaluation)
{
    LinearSpeedProfile p = Linear(0.0f, 8.0f);
    // The average equals the start speed: no acceleration, a constant speed.
    ASSERT_TRUE(p.Fit(2.0f, 10.0f, 5.0f));
    EXPECT_FLOAT_EQ(p.acceleration, 0.0f);
    EXPECT_FLOAT_EQ(p.Speed(1.0f), 5.0f);
    EXPECT_FLOAT_EQ(p.Distance(2.0f), 10.0f);
    EXPECT_TRUE(std::isfinite(p.t1) && std::isfinite(p.t2));
    LinearSpeedProfile band = Linear(6.0f, 8.0f);
    EXPECT_FALSE(band.Fit(2.0f, 10.0f, 5.0f));
    // No time to cover a distance in.
    EXPECT_FALSE(p.Fit(0.0f, 10.0f, 5.0f));
    EXPECT_FALSE(p.Fit(-1.0f, 10.0f, 5.0f));

    // a > 0 from below the minimum: the speed holds at the minimum until t1,
    // then ramps to the maximum.
    LinearSpeedProfile ramp = Linear(2.0f, 6.0f);
    ramp.SetAcceleration(2.0f, 1.0f);
    EXPECT_FLOAT_EQ(ramp.t1, 0.5f);
    EXPECT_FLOAT_EQ(ramp.t2, 2.5f);
    EXPECT_FLOAT_EQ(ramp.Speed(0.25f), 2.0f);
    EXPECT_FLOAT_EQ(ramp.Speed(1.5f), 4.0f);
    EXPECT_FLOAT_EQ(ramp.Speed(3.0f), 6.0f);
    EXPECT_FLOAT_EQ(ramp.Distance(1.5f), 2.0f * 1.5f + 1.0f);
    EXPECT_FLOAT_EQ(ramp.Distance(3.5f), 2.0f * 2.5f + 4.0f + 6.0f);
    // The integral against a fine sum of the distance.
    double sum = 0.0;
    for (int i = 0; i < 35000; ++i) sum += ramp.Distance((i + 0.5f) * 0.0001f) * 0.0001;
    EXPECT_NEAR(ramp.DistanceIntegral(3.5f), sum, 1e-3);
}

TEST(SpeedProfileTest, LinearMeetsAndCrossings)
{
    LinearSpeedProfile p = Linear(0.0f, 10.0f);
    p.limitTime = 10.0f;
    p.SetAcceleration(2.0f, 0.0f);  // ramps from 0 to 10 over 5 s
    float t = 0.0f, at = 0.0f;
    // A target 4 m ahead, still: t^2 = 4.
    ASSERT_TRUE(p.SolveMeet(&t, &at, 0.0f, 4.0f, 1.0f, 0.0f));
    EXPECT_NEAR(t, 2.0f, 1e-5f);
    EXPECT_NEAR(at, 4.0f, 1e-5f);
    // Too fast a target is never met; a zero divisor meets nothing.
    EXPECT_FALSE(p.SolveMeet(&t, &at, 0.0f, 1.0f, 1.0f, 20.0f));
    EXPECT_FALSE(p.SolveMeetScaled(&t, &at, 4.0f, 0.0f, 0.0f));

    const float bands[] = {2.0f, 4.0f, 6.0f, 99.0f};
    float times[4], distances[4], speeds[4];
    int indices[4];
    ASSERT_EQ(p.CrossingTimes(bands, 4, times, distances, indices, speeds), 3);
    EXPECT_FLOAT_EQ(times[0], 1.0f);
    EXPECT_EQ(indices[2], 2);
    // Slowing down: the crossings still ascend in time, one band lower.
    LinearSpeedProfile slow = Linear(0.0f, 10.0f);
    slow.limitTime = 10.0f;
    slow.SetAcceleration(-2.0f, 10.0f);
    ASSERT_EQ(slow.CrossingTimes(bands, 4, times, distances, indices, nullptr), 3);
    EXPECT_LT(times[0], times[1]);
    EXPECT_LT(times[1], times[2]);
    EXPECT_FLOAT_EQ(times[0], 2.0f);  // 6 m/s first
    EXPECT_EQ(indices[0], 1);
}

TEST(SpeedProfileTest, PathDisplacement)
{
    LinearSpeedProfile p = Linear(1.0f, 5.0f);
    p.SetAcceleration(2.0f, 1.0f);  // 1 to 5 m/s over 2 s
    PolarVec2 d;
    float heading = 0.0f;
    // No lateral acceleration: straight along the heading, the distance run.
    p.PathDisplacement(3.0f, 0.5f, 0.0f, &d, &heading);
    EXPECT_NEAR(std::hypot(d.x, d.y), p.Distance(3.0f), 1e-4f);
    EXPECT_NEAR(std::atan2(d.y, d.x), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(heading, 0.5f);
    // A constant speed on a circle: radius v^2 / K, a quarter turn.
    LinearSpeedProfile c = Linear(0.0f, 10.0f);
    c.SetAcceleration(0.0f, 2.0f);
    const float K = 2.0f;  // radius 2 m, pi / 2 after pi / 2 s
    c.PathDisplacement(1.5707964f, 0.0f, K, &d, &heading);
    EXPECT_NEAR(heading, 1.5707964f, 1e-5f);
    EXPECT_NEAR(d.x, 2.0f, 1e-4f);
    EXPECT_NEAR(d.y, 2.0f, 1e-4f);
    // Speeding up while turning: the heading turns by (K / c) ln(u1 / u0).
    p.PathDisplacement(2.0f, 0.0f, 1.0f, &d, &heading);
    EXPECT_NEAR(heading, 0.5f * std::log(5.0f), 1e-5f);
}

TEST(SpeedProfileTest, TrapezoidFits)
{
    TrapezoidSpeedProfile p;
    p.minimumSpeed = 0.0f;
    p.maximumSpeed = 8.0f;
    p.lowestAcceleration = -4.0f;
    p.highestAcceleration = 4.0f;
    // Start and end at the average: a cruise at that speed.
    ASSERT_TRUE(p.Fit(2.0f, 10.0f, 5.0f, 5.0f));
    EXPECT_NEAR(p.cruise, 5.0f, 1e-3f);
    EXPECT_NEAR(p.Distance(2.0f), 10.0f, 1e-3f);

    // From rest to rest: up, cruise, down; the distance is met at T.
    ASSERT_TRUE(p.Fit(4.0f, 12.0f, 0.0f));
    EXPECT_GT(p.cruise, 3.0f);
    EXPECT_NEAR(p.Distance(4.0f), 12.0f, 1e-3f);
    EXPECT_NEAR(p.Speed(4.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(p.Distance(5.0f), 12.0f, 1e-3f);  // stopped after T
    double sum = 0.0;
    for (int i = 0; i < 40000; ++i) sum += p.Distance((i + 0.5f) * 0.0001f) * 0.0001;
    EXPECT_NEAR(p.DistanceIntegral(4.0f), sum, 2e-3);
    float t = 0.0f, at = 0.0f;
    ASSERT_TRUE(p.SolveMeet(&t, &at, 0.0f, 6.0f, 1.0f, 0.0f));
    EXPECT_NEAR(p.Distance(t), 6.0f, 1e-3f);
    // Speed bands crossed up and down, in time order.
    const float bands[] = {1.0f, 2.0f, 99.0f};
    float times[4], distances[4];
    int indices[4];
    ASSERT_EQ(p.CrossingTimes(bands, 3, times, distances, indices, nullptr), 4);
    for (int i = 1; i < 4; ++i) EXPECT_LT(times[i - 1], times[i]);

    // Equal end speeds that no cruise serves fail (no division by zero),
    // and no time fails.
    TrapezoidSpeedProfile tight = p;
    tight.lowestAcceleration = -0.1f;
    tight.highestAcceleration = 0.1f;
    EXPECT_FALSE(tight.Fit(2.0f, 14.0f, 5.0f, 5.0f));
    EXPECT_FALSE(p.Fit(0.0f, 1.0f, 0.0f));
}

TEST(SpeedProfileTest, TimeToCover)
{
    const PolarVec2 still = PolarVec2::Cartesian(0.0f, 0.0f);
    // Already there.
    EXPECT_EQ(TimeToCover(still, PolarVec2::Cartesian(0.0005f, 0.0f), 5.0f, 5.0f, 4.0f, 4.0f), 0.0f);
    // At the target speed all the way: distance over speed.
    EXPECT_NEAR(TimeToCover(PolarVec2::Cartesian(5.0f, 0.0f), PolarVec2::Cartesian(20.0f, 0.0f), 5.0f, 5.0f, 4.0f,
                            4.0f),
                4.0f, 1e-5f);
    // From rest it takes longer, and the allowance shortens it.
    const float fromRest = TimeToCover(still, PolarVec2::Cartesian(20.0f, 0.0f), 5.0f, 5.0f, 4.0f, 4.0f);
    EXPECT_GT(fromRest, 4.0f);
    EXPECT_LT(TimeToCover(still, PolarVec2::Cartesian(20.0f, 0.0f), 5.0f, 5.0f, 4.0f, 4.0f, 5.0f), fromRest);
    // A short distance is covered within the first ramp.
    const float shortRun = TimeToCover(still, PolarVec2::Cartesian(0.5f, 0.0f), 5.0f, 5.0f, 4.0f, 4.0f);
    EXPECT_NEAR(shortRun, 0.5f, 1e-4f);  // 2 t^2 = 0.5
}

}  // namespace
