// Dynamic runs: sampling a fitted run, when it ends, and where its speed
// crosses the bands of the running clips with the values accumulated over
// them.
#include "anim/MotionInstance.h"
#include "anim/MotionRunner.h"
#include "anim/SpeedProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A linear ramp at a from vA in the band [0, 10], reported up to T.
void Ramp(LinearSpeedProfile& p, float a, float vA, float T)
{
    p.minimumSpeed = 0.0f;
    p.maximumSpeed = 10.0f;
    p.limitTime = T;
    p.SetAcceleration(a, vA);
}

struct Crossings {
    int n = 0;
    float t[16], d[16], A[16], B[16], I[16];
    int band[16];
};

Crossings BandsOf(const MotionDynamic& m, const std::vector<float>& speeds, const std::vector<float>& c1,
              const std::vector<float>& c2)
{
    Crossings c;
    c.n = m.SpeedBandCrossings(c.t, c.d, c.band, speeds.data(), static_cast<int>(speeds.size()), c1.data(),
                               c2.data(), c.A, c.B, c.I);
    return c;
}

// The run's distance at time t, sampled.
float DistanceAt(MotionDynamic& m, float t)
{
    float d = 0.0f;
    m.SampleRun(nullptr, nullptr, &d, nullptr, false, t);
    return d;
}

TEST(MotionDynamicRuns, AFittedRunCoversTheDistanceAndStopsAtTheTarget)
{
    MotionDynamic m;
    ASSERT_TRUE(m.FitRun(PolarVec2::Cartesian(1.0f, 2.0f), PolarVec2::Cartesian(1.0f, 12.0f), 4.0f, 0.0f, -4.0f,
                         4.0f, 0.0f, 8.0f));
    EXPECT_EQ(m.segments[0].kind, MotionDynamic::kTrapezoid);
    PolarVec2 p, v;
    float d = 0.0f, s = -1.0f;
    ASSERT_EQ(m.SampleRun(&p, &v, &d, &s, false, 4.0f), 1);
    p.Complete();
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.y, 12.0f, 1e-3f);
    EXPECT_NEAR(d, 10.0f, 1e-3f);
    EXPECT_NEAR(s, 0.0f, 1e-3f);
    // Mirrored, everything scales.
    m.scale = 0.5f;
    m.SampleRun(nullptr, nullptr, &d, nullptr, true, 4.0f);
    EXPECT_NEAR(d, 5.0f, 1e-3f);
    // No fit: the run stays as it was.
    EXPECT_FALSE(m.FitRun(PolarVec2::Cartesian(0.0f, 0.0f), PolarVec2::Cartesian(100.0f, 0.0f), 1.0f, 0.0f, -4.0f,
                          4.0f, 0.0f, 8.0f));
    EXPECT_NEAR(m.endPoint.y, 12.0f, 1e-6f);
    // A segment of unknown kind gives no sample and writes nothing.
    m.segments[0].kind = 7;
    d = -3.0f;
    EXPECT_EQ(m.SampleRun(nullptr, nullptr, &d, nullptr, false, 1.0f), 0);
    EXPECT_EQ(d, -3.0f);
}

TEST(MotionDynamicRuns, EndsByTimeOrAtItsEndPoint)
{
    MotionDynamic m;
    MotionRunner runner;
    m.FitRun(PolarVec2::Cartesian(0.0f, 0.0f), PolarVec2::Cartesian(5.0f, 0.0f), 2.0f, 0.0f, -6.0f, 6.0f, 0.0f, 8.0f);
    m.plan = &runner;
    m.flags = MotionBase::kTimedEnd;
    m.endTime = 2.0f;
    runner.timeSpent = 1.98f;
    EXPECT_EQ(m.IsFinished(), 0);
    runner.timeSpent = 2.0f;
    EXPECT_EQ(m.IsFinished(), 1);
    runner.timeSpent = 0.5f;
    EXPECT_EQ(m.IsFinished(), 1) << "latched";

    MotionDynamic to;
    to.FitRun(PolarVec2::Cartesian(0.0f, 0.0f), PolarVec2::Cartesian(5.0f, 0.0f), 2.0f, 0.0f, -6.0f, 6.0f, 0.0f,
              8.0f);
    to.plan = &runner;
    to.flags = MotionBase::kSteerToTarget;
    runner.record.position = PolarVec2::Cartesian(4.9f, 0.0f);
    runner.record.velocity = PolarVec2::Cartesian(4.0f, 0.0f);
    EXPECT_EQ(to.IsFinished(), 0) << "0.1 m left is more than a frame at 4 m/s";
    runner.record.velocity = PolarVec2::Cartesian(6.0f, 0.0f);
    EXPECT_EQ(to.IsFinished(), 1);
    // Without its end rule a run is ended only by Finish, which puts the
    // character on the end point.
    MotionDynamic open;
    open.FitRun(PolarVec2::Cartesian(0.0f, 0.0f), PolarVec2::Cartesian(5.0f, 0.0f), 2.0f, 0.0f, -6.0f, 6.0f, 0.0f,
                8.0f);
    open.plan = &runner;
    open.flags = MotionBase::kSteerToTarget;
    open.endRule = 0;
    EXPECT_EQ(open.IsFinished(), 0);
    open.Finish();
    runner.record.position.Complete();
    EXPECT_NEAR(runner.record.position.x, 5.0f, 1e-6f);
    EXPECT_EQ(open.IsFinished(), 1);
}

TEST(MotionDynamicRuns, SpeedBandCrossingsFindTheBandsInTimeOrder)
{
    const std::vector<float> four = {0.0f, 2.0f, 4.0f, 6.0f, 12.0f}, two = {1.0f, 2.0f, 12.0f};
    const std::vector<float> ones = {1.0f, 1.0f, 1.0f, 1.0f}, zeros = {0.0f, 0.0f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        const std::vector<float>& speeds;
        float a, vA;
        std::vector<float> times;
        std::vector<int> bands;
    };
    const Case cases[] = {
        {"speeding up from 1", four, 1.0f, 1.0f, {0.0f, 1.0f, 3.0f, 5.0f}, {0, 1, 2, 3}},
        {"slowing from 7", four, -1.0f, 7.0f, {0.0f, 1.0f, 3.0f, 5.0f}, {3, 2, 1, 0}},
        {"holding in the third band", four, 0.0f, 5.0f, {0.0f}, {2}},
        {"holding above the last", four, 0.0f, 11.0f, {0.0f}, {3}},
        // Under the slowest speed the run stays in the first band.
        {"slowing below the slowest", two, -1.0f, 3.0f, {0.0f, 1.0f, 2.0f}, {1, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MotionDynamic m;
        m.Attach(nullptr);
        Ramp(*m.linear[0], k.a, k.vA, 10.0f);
        m.segments[0] = RunSegment{MotionDynamic::kLinearAlong, 10.0f, k.vA, 0.0f};
        m.segmentCount = 1;
        const Crossings c = BandsOf(m, k.speeds, ones, zeros);
        ASSERT_EQ(c.n, static_cast<int>(k.times.size()));
        for (int i = 0; i < c.n; ++i) {
            EXPECT_NEAR(c.t[i], k.times[i], 1e-4f) << i;
            EXPECT_EQ(c.band[i], k.bands[i]) << i;
            EXPECT_NEAR(c.d[i], m.linear[0]->Distance(c.t[i]), 1e-4f) << i;
            // c1 = 1 in every band: A is the time, B its integral.
            EXPECT_NEAR(c.A[i], c.t[i], 1e-4f) << i;
            EXPECT_NEAR(c.B[i], c.t[i] * c.t[i] / 2.0f, 1e-3f) << i;
        }
    }
}

TEST(MotionDynamicRuns, LaterSegmentsCarryTheEarlierTimeDistanceAndIntegral)
{
    // 2 s holding 1 m/s, then a ramp at 1 m/s^2 from 1 m/s.
    MotionDynamic m;
    m.Attach(nullptr);
    Ramp(*m.linear[0], 0.0f, 1.0f, 2.0f);
    Ramp(*m.linear[1], 1.0f, 1.0f, 10.0f);
    m.segments[0] = RunSegment{MotionDynamic::kLinearAlong, 2.0f, 1.0f, 0.0f};
    m.segments[1] = RunSegment{MotionDynamic::kSecondAlong, 10.0f, 1.0f, 2.0f};
    m.segmentCount = 2;
    const std::vector<float> speeds = {0.0f, 3.0f, 12.0f};
    // c2 = 1 in every band: A is the distance, B the integral of it.
    const Crossings c = BandsOf(m, speeds, {0.0f, 0.0f}, {1.0f, 1.0f});
    ASSERT_EQ(c.n, 2);
    EXPECT_EQ(c.band[0], 0);
    EXPECT_EQ(c.band[1], 1);
    EXPECT_NEAR(c.t[1], 4.0f, 1e-4f);  // 3 m/s two seconds into the ramp
    EXPECT_NEAR(c.d[1], 2.0f + 4.0f, 1e-4f);
    EXPECT_NEAR(DistanceAt(m, 4.0f), c.d[1], 1e-4f);
    // The whole run's distance integrated up to 4 s, by steps.
    double integral = 0.0;
    for (int i = 0; i < 4000; ++i) integral += DistanceAt(m, (i + 0.5f) * 0.001f) * 0.001;
    EXPECT_NEAR(c.I[1], integral, 1e-3);
    EXPECT_NEAR(c.A[1], c.d[1], 1e-4f);
    EXPECT_NEAR(c.B[1], integral, 1e-3);
}

TEST(MotionDynamicRuns, ARunnerPlayingARunReachesItsEndPointAndMovesOn)
{
    MotionRunner runner;
    auto* run = new MotionDynamic;
    ASSERT_TRUE(run->FitRun(PolarVec2::Cartesian(0.0f, 0.0f), PolarVec2::Cartesian(0.0f, 6.0f), 3.0f, 0.0f, -6.0f,
                            6.0f, 0.0f, 8.0f));
    run->flags = MotionBase::kSteerToTarget;
    MotionChain chain;
    chain.Append(run);
    runner.Insert(chain, 0, -1.0f);
    int frames = 0;
    while (runner.Current() == run && runner.NextMotion() == 0 && frames < 400) {
        runner.Update(MotionBase::kFrame);
        ++frames;
    }
    runner.record.position.Complete();
    EXPECT_NEAR(runner.record.position.y, 6.0f, 0.05f);
    EXPECT_NEAR(frames, 150, 3) << "three seconds";
    EXPECT_EQ(run->finished, 1);
}

}  // namespace
