#include "foundation/StorableHandlerMaker.h"
#include "match/BallFrameContacts.h"
#include "match/MatchEventRecords.h"
#include "match/BallLaunch.h"
#include "match/BallTrajectory.h"
#include "match/BallVector.h"
#include "match/CollisionGeometry.h"
#include "foundation/EventManager.h"
#include "foundation/HandlerList.h"
#include "match/Pitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace BallVec;

namespace {

// A body with the samples and bounce entries a test writes itself.
class BallSamples : public ::testing::Test {
protected:
    BallSamples() : body(BallTrajectory::Scratch{}) {}

    void Line(unsigned count, const Vec4& from, const Vec4& step)
    {
        for (unsigned i = 0; i <= count; ++i) {
            body.m_Samples[i] = BallSample{from.x + step.x * i, from.y + step.y * i, from.z + step.z * i, 0.0f};
        }
        body.m_SampleCount = count;
    }
    void Bounces(std::initializer_list<unsigned> entries)
    {
        body.m_BounceCount = 0;
        for (unsigned e : entries) {
            body.m_BounceTable[body.m_BounceCount++] = e;
        }
    }

    BallTrajectory body;
};

BallLaunch Launch(const Vec4& position, const Vec4& velocity, int kind = BallLaunch::kSimulate)
{
    BallLaunch launch;
    launch.m_Position = position;
    launch.m_Origin = position;
    launch.m_Velocity = velocity;
    launch.m_Kind = kind;
    return launch;
}

// Records the ball's events and reports.
struct Recorder final : BallContactListener {
    Recorder()
    {
        StorableHandlerMaker::ConstructHandlerImpl(handler, this, &Recorder::OnEvent);
        HandlerList::Add(gEventManager.m_BallEvents, handler);
    }
    ~Recorder() override { HandlerList::Remove(gEventManager.m_BallEvents, handler); }
    void OnEvent(const void* e) { events.push_back(*static_cast<const BallEventRecord*>(e)); }
    void OnWoodwork(int part) override { woodwork.push_back(part); }
    void OnNetContact() override { ++nets; }
    void OnLineCrossing(int line, const Vec4&) override { lines.push_back(line); }
    bool TakeContactThisFrame() override { return false; }

    StorableHandler handler;
    std::vector<BallEventRecord> events;
    std::vector<int> woodwork;
    std::vector<int> lines;
    int nets = 0;
};

// Plays frames until the ball rests or the limit.
int Play(BallTrajectory& body, int limit)
{
    int f = 0;
    while (f < limit && body.m_State != BallPhysics::kAtRest) {
        body.AdvanceFrame();
        ++f;
    }
    return f;
}

}  // namespace

TEST_F(BallSamples, StepsIndicesAndTimesAroundBounces)
{
    Line(60, Vec4{0, 0.108f, 0, 1}, Vec4{0.1f, 0, 0, 0});
    Bounces({20, 41});
    body.m_Samples[20].t = 0.007f;
    body.m_Samples[41].t = 0.012f;
    struct Pair {
        unsigned step, index;
    };
    for (const Pair& p : {Pair{0, 0}, Pair{19, 19}, Pair{20, 21}, Pair{39, 40}, Pair{40, 42}, Pair{58, 60}}) {
        EXPECT_EQ(body.StepToSampleIndex(p.step), p.index) << p.step;
        EXPECT_EQ(body.SampleIndexToStep(p.index), p.step) << p.index;
    }
    EXPECT_EQ(body.SampleIndexToStep(20), 19u);
    EXPECT_EQ(body.SampleIndexToStep(41), 39u);
    EXPECT_EQ(body.SampleIndexAtTime(0.395f), 21u);  // 19.75 rounds up to step 20
    EXPECT_EQ(body.SampleIndexAtTime(0.385f), 19u);  // 19.25 stays at step 19
    EXPECT_EQ(body.SampleIndexAtTime(-1.0f), 0u);
    // A bounce sample lies its offset after the grid sample before it.
    EXPECT_NEAR(body.TimeAtSample(19), 0.38f, 1e-6f);
    EXPECT_NEAR(body.TimeAtSample(20), 0.387f, 1e-6f);
    EXPECT_NEAR(body.TimeAtSample(21), 0.40f, 1e-6f);
    EXPECT_NEAR(body.TimeAtSample(41), 0.792f, 1e-6f);
    // Without bounces steps and indices are the same.
    Bounces({});
    EXPECT_EQ(body.StepToSampleIndex(33), 33u);
    EXPECT_EQ(body.SampleIndexToStep(33), 33u);
}

TEST_F(BallSamples, VelocityAtSamplesUsesTheNeighbourAndTheBounceOffsets)
{
    Line(10, Vec4{0, 0.108f, 0, 1}, Vec4{0.2f, 0, 0, 0});
    EXPECT_NEAR(body.GetVelocityAtSample(3).x, 10.0f, 1e-4f);
    body.m_Samples[10].x = 2.1f;  // the last sample: from the one before it
    EXPECT_NEAR(body.GetVelocityAtSample(10).x, 15.0f, 1e-3f);
    EXPECT_NEAR(body.GetVelocityAtSample(50).x, 15.0f, 1e-3f);
    body.m_Samples[5].t = 0.005f;  // grid 4 -> bounce 5 is 0.005 s apart
    EXPECT_NEAR(body.GetVelocityAtSample(4).x, 0.2f / 0.005f, 1e-2f);
    EXPECT_NEAR(body.GetVelocityAtSample(5).x, 0.2f / 0.015f, 1e-2f);
}

TEST_F(BallSamples, ClosestSampleFindsTheFirstPassAndNothingWithoutSamples)
{
    int index = 0;
    float distance = 0.0f;
    body.FindClosestSample(Vec4{1, 1, 1, 1}, index, distance);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(distance, 3e20f);
    float time = 0.0f;
    EXPECT_EQ(body.TimeOfClosestSample(Vec4{1, 1, 1, 1}, time), -1.0f);

    // Out along x for 30 samples, back along x: the point (1, 0.108, 0.5) is
    // passed at samples 10 and 50, which are more than a coarse step apart.
    for (unsigned i = 0; i <= 60; ++i) {
        const float x = i <= 30 ? 0.1f * i : 0.1f * (60 - i);
        body.m_Samples[i] = BallSample{x, 0.108f, i <= 30 ? 0.5f : 0.5001f, 0.0f};
    }
    body.m_SampleCount = 60;
    body.FindClosestSample(Vec4{1.02f, 0.108f, 0.5f, 1}, index, distance);
    EXPECT_EQ(index, 10);
    EXPECT_NEAR(distance, 0.02f, 1e-5f);
    EXPECT_NEAR(body.TimeOfClosestSample(Vec4{1.02f, 0.108f, 0.5f, 1}, time), 0.2f, 1e-6f);
    // Near the far end the fine pass behind the coarse stop finds it.
    body.FindClosestSample(Vec4{2.72f, 0.108f, 0.5f, 1}, index, distance);
    EXPECT_EQ(index, 27);
    // A single segment: sample 0 and the end.
    Line(1, Vec4{0, 0.108f, 0, 1}, Vec4{1, 0, 0, 0});
    body.FindClosestSample(Vec4{0.1f, 0.108f, 0, 1}, index, distance);
    EXPECT_EQ(index, 0);
}

TEST_F(BallSamples, InterpolatingABounceSegmentRampsTheHeights)
{
    Line(30, Vec4{0, 0.5f, 0, 1}, Vec4{0.1f, 0, 0, 0});
    Bounces({10, 20});
    body.m_CurrentSample = 0;
    body.InterpolateInBounceSegment(14, 1.5f);
    // From the bounce at 10 up to the sample: a ramp of (1.5 - 0.5) / 4.
    EXPECT_FLOAT_EQ(body.GetSample(10).y, 0.5f);
    EXPECT_NEAR(body.GetSample(12).y, 0.5f + 0.5f, 1e-5f);
    EXPECT_NEAR(body.GetSample(14).y, 1.5f, 1e-5f);
    // On towards the next bounce: delta - j (delta - 0.108) / 6.
    EXPECT_NEAR(body.GetSample(17).y, 0.5f + 1.0f - 3.0f * (1.0f - 0.108f) / 6.0f, 1e-5f);
    EXPECT_FLOAT_EQ(body.GetSample(20).y, 0.5f);
    // Past the last bounce only the ramp in from the bounce applies; it
    // stops short of the sample itself.
    body.InterpolateInBounceSegment(25, 0.0f);
    EXPECT_NEAR(body.GetSample(24).y, 0.5f - 0.5f * 4.0f / 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(body.GetSample(25).y, 0.5f);
    EXPECT_FLOAT_EQ(body.GetSample(26).y, 0.5f);
}

TEST(BallTrajectory, BouncingFlightKeepsTheGridAndIncreasingTimes)
{
    // A high, spinning ball that bounces several times, rolls and stops.
    const struct {
        Vec4 p, v, w;
    } flights[] = {{Vec4{0, 3.0f, 0, 1}, Vec4{4.0f, 0, 1.0f, 0}, Vec4{0, 0, 0, 0}},
                   {Vec4{0, 0.108f, 0, 1}, Vec4{14.0f, 9.0f, 0, 0}, Vec4{0, 5.0f, -20.0f, 0}},
                   {Vec4{0, 0.108f, 0, 1}, Vec4{9.0f, 0, 0, 0}, Vec4{0, 0, 0, 0}},
                   {Vec4{5, 1.0f, 5, 1}, Vec4{-3.0f, -6.0f, 2.0f, 0}, Vec4{10, 0, 0, 0}}};
    for (const auto& f : flights) {
        BallTrajectory body(BallTrajectory::Scratch{});
        BallLaunch launch = Launch(f.p, f.v);
        launch.m_Spin = f.w;
        body.StartFlight(launch);
        ASSERT_GT(body.m_SampleCount, 10u);
        EXPECT_EQ(body.GetSpinRecord(body.m_SampleCount).state, BallPhysics::kAtRest);
        unsigned bounces = 0;
        for (unsigned i = 1; i <= body.m_SampleCount; ++i) {
            EXPECT_GT(body.TimeAtSample(i), body.TimeAtSample(i - 1)) << i;
            if (body.IsBounceSample(i)) {
                ASSERT_LT(bounces, body.GetBounceEntryCount());
                EXPECT_EQ(body.m_BounceTable[bounces], i);
                ++bounces;
                EXPECT_NEAR(body.GetSample(i).y, BallPhysics::kRadius, 1e-4f);
                EXPECT_LT(body.GetSample(i).t, 0.02f);
            } else {
                EXPECT_NEAR(body.TimeAtSample(i), 0.02f * body.SampleIndexToStep(i), 1e-5f) << i;
            }
            EXPECT_GE(body.GetSample(i).y, BallPhysics::kRadius - 1e-4f);
        }
        EXPECT_EQ(bounces, body.GetBounceEntryCount());
        // The body itself is at the flight's start, ready to follow it.
        EXPECT_EQ(body.m_CurrentSample, 0u);
        EXPECT_FLOAT_EQ(body.m_Position.x, f.p.x);
    }
}

TEST(BallTrajectory, FlightsEndAtRestWithinTheCapacity)
{
    // Without rolling resistance the ball never stops: the flight ends at
    // rest on the ground once the samples are nearly full.
    BallTrajectory rolling(BallTrajectory::Scratch{});
    rolling.m_RollingResistanceFast = 0.0f;
    rolling.m_RollingResistanceSlow = 0.0f;
    rolling.StartFlight(Launch(Vec4{0, 0.108f, 0, 1}, Vec4{3.0f, 0, 0, 0}));
    EXPECT_LE(rolling.m_SampleCount, BallTrajectory::kLastSampleIndex);
    EXPECT_GE(rolling.m_SampleCount, BallTrajectory::kWriteLimit - 1);
    EXPECT_EQ(rolling.GetSpinRecord(rolling.m_SampleCount).state, BallPhysics::kAtRest);
    EXPECT_FLOAT_EQ(rolling.GetSample(rolling.m_SampleCount).y, BallPhysics::kRadius);

    // A livelier ball keeps bouncing low (its explicit steps give back what
    // the bounces take) more often than the table holds: the 46th and later
    // bounces overwrite the last entry.
    BallTrajectory bouncing(BallTrajectory::Scratch{});
    bouncing.m_SurfaceRestitution = 0.75f;
    bouncing.StartFlight(Launch(Vec4{0, 0.3f, 0, 1}, Vec4{0.2f, 0, 0, 0}));
    ASSERT_GT(bouncing.m_BounceCount, BallTrajectory::kBounceCapacity);
    EXPECT_EQ(bouncing.GetBounceEntryCount(), BallTrajectory::kBounceCapacity);
    unsigned lastBounce = 0;
    for (unsigned i = 1; i <= bouncing.m_SampleCount; ++i) {
        lastBounce = bouncing.IsBounceSample(i) ? i : lastBounce;
    }
    EXPECT_EQ(bouncing.m_BounceTable[BallTrajectory::kBounceCapacity - 1], lastBounce);
    EXPECT_LE(bouncing.m_SampleCount, BallTrajectory::kLastSampleIndex);
}

TEST(BallTrajectory, LaunchKindsWithoutASimulationLeaveNoSamples)
{
    for (int kind : {BallLaunch::kNone, BallLaunch::kNoFlight, BallLaunch::kNoSamples}) {
        BallTrajectory body(BallTrajectory::Scratch{});
        body.StartFlight(Launch(Vec4{1, 0.108f, 2, 1}, Vec4{5, 1, 0, 0}, kind));
        EXPECT_EQ(body.m_SampleCount, 0u) << kind;
        int index = 0;
        float distance = 0.0f;
        body.FindClosestSample(Vec4{0, 0, 0, 1}, index, distance);
        EXPECT_EQ(index, -1);
        body.AdvanceFrame();
        EXPECT_FLOAT_EQ(body.m_Position.x, 1.0f);
    }
}

TEST(BallTrajectory, TargetCorrectionPutsTheArrivalOnTheTarget)
{
    const Vec4 origin{0, 0.108f, 0, 1};
    // Kind 3: bent so that the sample of the arrival step lies on the target.
    {
        BallTrajectory body(BallTrajectory::Scratch{});
        BallLaunch launch = Launch(origin, Vec4{9.0f, 0, 1.5f, 0}, BallLaunch::kToArrivalStep);
        launch.m_HasTarget = true;
        launch.m_TargetOffset = Vec4{6.5f, 0, -0.5f, 0};
        launch.m_ArrivalStep = 60;
        body.StartFlight(launch);
        const Vec4 at = body.GetSamplePosition(body.StepToSampleIndex(60));
        EXPECT_NEAR(at.x, 6.5f, 1e-4f);
        EXPECT_NEAR(at.z, -0.5f, 1e-4f);
        EXPECT_GT(body.m_SampleCount, 60u);  // and the flight goes on from there
        EXPECT_FLOAT_EQ(body.GetSamplePosition(0).x, 0.0f);
    }
    // An air pass retimed onto a raised target at its arrival step.
    {
        BallTrajectory body(BallTrajectory::Scratch{});
        BallLaunch launch = Launch(origin, Vec4{14.0f, 8.0f, 0.5f, 0}, BallLaunch::kTracked);
        launch.m_HasTarget = true;
        launch.m_TargetOffset = Vec4{19.0f, 1.2f, 1.0f, 0};
        launch.m_ArrivalDistance = HorizontalLength(launch.m_TargetOffset);
        launch.m_Options = BallLaunch::kHeightArrival;
        launch.m_ArrivalStep = 80;
        body.StartFlight(launch);
        const Vec4 at = body.GetSamplePosition(80);
        EXPECT_NEAR(at.x, 19.0f, 1e-3f);
        EXPECT_NEAR(at.y, 1.2f + 0.108f, 1e-3f);
        EXPECT_NEAR(at.z, 1.0f, 1e-3f);
        for (unsigned i = 1; i <= 80; ++i) {
            EXPECT_FALSE(body.IsBounceSample(i));
        }
    }
    // A shot sheared onto its target where it arrives at the target's height.
    {
        BallTrajectory body(BallTrajectory::Scratch{});
        BallLaunch launch = Launch(origin, Vec4{22.0f, 4.0f, 1.0f, 0}, BallLaunch::kTrackedShot);
        launch.m_HasTarget = true;
        launch.m_TargetOffset = Vec4{17.0f, 1.5f, 0.0f, 0};
        launch.m_Options = BallLaunch::kHeightArrival;
        launch.m_ArrivalMode = 1;
        body.StartFlight(launch);
        ASSERT_TRUE(body.m_Arrival.found);
        const Vec4 at = body.GetSamplePosition(body.m_Arrival.index);
        EXPECT_NEAR(Distance(at, launch.GetTarget()), 0.0f, 1e-3f);
    }
    // A ground pass with the end-at-target option stays on the target.
    {
        BallTrajectory body(BallTrajectory::Scratch{});
        BallLaunch launch = Launch(origin, Vec4{8.0f, 0, 0, 0}, BallLaunch::kTracked);
        launch.m_HasTarget = true;
        launch.m_TargetOffset = Vec4{4.0f, 0, 0.3f, 0};
        launch.m_ArrivalDistance = 4.0f;
        launch.m_Options = BallLaunch::kHorizontalArrival | BallLaunch::kEndAtTarget;
        body.StartFlight(launch);
        const Vec4 end = body.GetSamplePosition(body.m_SampleCount);
        EXPECT_NEAR(end.x, 4.0f, 1e-3f);
        EXPECT_NEAR(end.z, 0.3f, 1e-3f);
        EXPECT_EQ(body.GetSpinRecord(body.m_SampleCount).state, BallPhysics::kAtRest);
    }
}

TEST(BallTrajectory, ResetGivesARandomOrientationAtRest)
{
    BallTrajectory body(BallTrajectory::Scratch{});
    body.StartFlight(Launch(Vec4{0, 0.108f, 0, 1}, Vec4{5, 0, 0, 0}));
    body.Reset();
    EXPECT_EQ(body.m_State, BallPhysics::kAtRest);
    EXPECT_EQ(body.m_SampleCount, 0u);
    const Vec4& q = body.m_Orientation;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f);
    const Vec4 first = q;
    body.Reset();
    EXPECT_FALSE(first.x == body.m_Orientation.x && first.w == body.m_Orientation.w);
}

// The frame step with the pitch's goal frames.
class BallFrameStep : public ::testing::Test {
protected:
    void SetUp() override { Pitch::Create(1.0f); }
    void TearDown() override { Pitch::Destroy(); }
};

TEST_F(BallFrameStep, FollowsTheSamplesFrameByFrameToRest)
{
    BallTrajectory body(BallTrajectory::Scratch{});
    Recorder recorder;
    body.m_pListener = &recorder;
    body.StartFlight(Launch(Vec4{0, 2.0f, 0, 1}, Vec4{6.0f, 1.0f, 0, 0}));
    const unsigned count = body.m_SampleCount;
    const Vec4 end = body.GetSamplePosition(count);
    int frames = 0;
    float lastX = body.m_Position.x;
    while (body.m_State != BallPhysics::kAtRest && frames < 900) {
        body.AdvanceFrame();
        ++frames;
        // One frame moves to the next grid sample, through any bounce sample.
        EXPECT_FALSE(body.IsBounceSample(body.m_CurrentSample));
        EXPECT_GE(body.m_Position.x, lastX);
        lastX = body.m_Position.x;
    }
    EXPECT_EQ(static_cast<unsigned>(frames), body.SampleIndexToStep(count));
    EXPECT_FLOAT_EQ(body.m_Position.x, end.x);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(recorder.lines.empty());
}

TEST_F(BallFrameStep, WoodworkIsMetOnceAndReported)
{
    const Pitch& pitch = *Pitch::Instance();
    const float goalX = pitch.goals[1].goalLineX;
    const float half = pitch.goals[1].goalWidth * 0.5f;
    struct Shot {
        Vec4 p, v;
        int part;
    };
    const Shot shots[] = {{Vec4{goalX - 18.0f, 0.108f, half - 1.0f, 1}, Vec4{18.0f, 5.6f, 1.05f, 0}, 1},
                          {Vec4{goalX - 20.0f, 0.108f, 0.5f, 1}, Vec4{20.0f, 9.5f, 0, 0}, 2}};
    for (const Shot& shot : shots) {
        BallTrajectory body(BallTrajectory::Scratch{});
        Recorder recorder;
        body.m_pListener = &recorder;
        body.StartFlight(Launch(shot.p, shot.v));
        Play(body, 600);
        ASSERT_EQ(recorder.woodwork.size(), 1u) << shot.part;
        EXPECT_EQ(recorder.woodwork[0], shot.part);
        ASSERT_EQ(recorder.events.size(), 1u);
        EXPECT_EQ(recorder.events[0].code, shot.part == 1 ? BallEventRecord::kPost : BallEventRecord::kCrossbar);
        EXPECT_GT(recorder.events[0].speed, 5.0f);
        EXPECT_NEAR(std::fabs(recorder.events[0].position.x), goalX, 0.3f);
    }
}

TEST_F(BallFrameStep, SweepsSkipTheCapsuleHitLastButOverlapsCount)
{
    ContactCapsule capsules[BallGoalFrame::kCapsuleCount];
    ASSERT_TRUE(BallGoalFrame::Build(capsules));
    const ContactCapsule& post = capsules[4];  // +x goal, post at +z
    EXPECT_EQ(post.part, 1);
    float t = 0.0f;
    Vec4 n;
    bool overlap = false;
    // Straight at the post: the contact is where the ball touches it.
    const Vec4 start{post.a.x - 1.0f, 1.0f, post.a.z, 1};
    ASSERT_TRUE(BallGoalFrame::Sweep(start, Vec4{2.0f, 0, 0, 0}, 0.108f, post, t, n, overlap));
    EXPECT_FALSE(overlap);
    EXPECT_NEAR(t, (1.0f - 0.178f) / 2.0f, 1e-4f);
    EXPECT_NEAR(n.x, -1.0f, 1e-4f);
    // Over the top of the crossbar: the end sphere of the post is not met,
    // the bar is.
    const ContactCapsule& bar = capsules[5];
    ASSERT_TRUE(BallGoalFrame::Sweep(Vec4{bar.a.x - 1.0f, bar.a.y + 0.1f, 0, 1}, Vec4{2.0f, 0, 0, 0}, 0.108f, bar, t, n,
                                     overlap));
    EXPECT_GT(n.y, 0.4f);
    EXPECT_FALSE(BallGoalFrame::Sweep(Vec4{bar.a.x - 1.0f, bar.a.y + 0.2f, 0, 1}, Vec4{2.0f, 0, 0, 0}, 0.108f, bar, t, n,
                                      overlap));
    // A ball already inside counts at once.
    ASSERT_TRUE(BallGoalFrame::Sweep(Vec4{post.a.x - 0.1f, 1.0f, post.a.z, 1}, Vec4{0.5f, 0, 0, 0}, 0.108f, post, t, n,
                                     overlap));
    EXPECT_TRUE(overlap);
    EXPECT_EQ(t, 0.0f);

    // In the frame step the same post is not taken twice in a row.
    BallTrajectory body(BallTrajectory::Scratch{});
    Recorder recorder;
    body.m_pListener = &recorder;
    body.StartFlight(Launch(Vec4{post.a.x - 0.6f, 1.0f, post.a.z, 1}, Vec4{12.0f, 0.0f, 0, 0}));
    int frames = 0;
    while (recorder.woodwork.empty() && frames++ < 10) {
        body.AdvanceFrame();
    }
    ASSERT_EQ(recorder.woodwork.size(), 1u);
    EXPECT_EQ(body.m_LastWoodwork, 5);
    EXPECT_LT(body.m_Velocity.x, 0.0f);
    // Forgotten after a frame without any contact.
    body.AdvanceFrame();
    EXPECT_EQ(body.m_LastWoodwork, 0);
    EXPECT_EQ(recorder.woodwork.size(), 1u);
}

namespace {

// A player's body: a sphere that records the contacts it is told of.
// Paths from every side at capsules of either orientation (an upright body,
// a bar whose ends run against the axes): Sweep meets the capsule exactly
// when the path comes within the reach of its axis, as a fine walk along the
// path measures it; nothing near is passed over.
TEST(BallGoalFrameSweep, MeetsWhatComesWithinReachFromEverySide)
{
    const ContactCapsule capsules[] = {
        {Vec4{3.0f, 0.3f, -2.0f, 1.0f}, Vec4{3.0f, 1.6f, -2.0f, 1.0f}, 0.3f, 4},
        {Vec4{1.5f, 2.4f, 3.66f, 1.0f}, Vec4{-1.0f, 2.0f, -3.66f, 1.0f}, 0.07f, 2},
    };
    const float radius = 0.108f;
    int hits = 0;
    int misses = 0;
    for (const ContactCapsule& c : capsules) {
        const float reach = c.radius + radius;
        const Vec4 centre = BallVec::Scale(BallVec::Add(c.a, c.b), 0.5f);
        for (int k = 0; k < 400; ++k) {
            // Starts over a box around the capsule; moves of up to a metre in
            // all directions.
            const float u = static_cast<float>(k % 7) / 6.0f - 0.5f;
            const float v = static_cast<float>((k / 7) % 5) / 4.0f - 0.5f;
            const float w = static_cast<float>((k * 13) % 11) / 10.0f - 0.5f;
            const Vec4 start{centre.x + 3.0f * u, centre.y + 2.0f * v, centre.z + 4.0f * w, 1.0f};
            const float angle = 0.7f * static_cast<float>(k);
            const Vec4 aim = BallVec::Sub(centre, start);
            const Vec4 move{0.7f * aim.x + 0.6f * std::cos(angle), 0.7f * aim.y + 0.3f * std::sin(1.3f * angle),
                            0.7f * aim.z + 0.6f * std::sin(angle), 0.0f};
            float nearest = 1e9f;
            for (int i = 0; i <= 4000; ++i) {
                const Vec4 p = BallVec::Point(BallVec::AddScaled(start, move, static_cast<float>(i) / 4000.0f));
                Vec4 closest;
                nearest = std::min(nearest, BallGoalFrame::DistanceToSegment(p, c, closest));
            }
            float t = 0.0f;
            Vec4 n;
            bool overlap = false;
            const bool met = BallGoalFrame::Sweep(start, move, radius, c, t, n, overlap);
            if (nearest < reach - 2e-3f) {
                EXPECT_TRUE(met) << "k " << k << " nearest " << nearest;
                ++hits;
            } else if (nearest > reach + 2e-3f) {
                EXPECT_FALSE(met) << "k " << k << " nearest " << nearest;
                ++misses;
            }
        }
    }
    // The cases reach both answers, near and far.
    EXPECT_GT(hits, 40);
    EXPECT_GT(misses, 40);
}

struct SphereBody final : BallCharacterBody {
    bool SweepBall(const Vec4& start, const Vec4& move, float radius, float& t, Vec4& normal, int& part,
                   Vec4& velocity) override
    {
        CollisionSegment segment(start, move);
        if (!segment.IntersectSphere(centre, size + radius) || segment.t < 0.0f || segment.t > 1.0f) {
            return false;
        }
        t = segment.t;
        normal = Normalised(Direction(Sub(AddScaled(start, move, t), centre)));
        part = bodyPart;
        velocity = Vec4{0, 0, 0, 0};
        return true;
    }
    void DeliverBallContact(const BallContact& contact, int flag) override
    {
        flags.push_back(flag);
        kinds.push_back(contact.kind);
    }
    void OnBallBounce(const Vec4& in, Vec4& out, const Vec4&, const BallContact& contact) override
    {
        incoming = in;
        outgoing = out;
        normal = contact.surface->normal;
    }
    Vec4 centre{5.0f, 1.0f, 0.0f, 1.0f};
    float size = 0.3f;
    int bodyPart = 3;
    std::vector<int> flags;
    std::vector<int> kinds;
    Vec4 incoming{0, 0, 0, 0};
    Vec4 outgoing{0, 0, 0, 0};
    Vec4 normal{0, 0, 0, 0};
};

}  // namespace

TEST_F(BallFrameStep, PlayersBodyIsToldOfTheContactBeforeAndAfterTheBounce)
{
    SphereBody player;
    BallCharacterBody* bodies[] = {&player};
    BallTrajectory body(BallTrajectory::Scratch{});
    body.SetCharacterBodies(bodies, 1);
    body.StartFlight(Launch(Vec4{0, 1.0f, 0, 1}, Vec4{15.0f, 2.0f, 0, 0}));
    Play(body, 40);
    ASSERT_EQ(player.flags.size(), 2u);
    EXPECT_EQ(player.flags[0], 0);
    EXPECT_EQ(player.flags[1], 1);
    EXPECT_EQ(player.kinds[0], BallContact::kCharacter);
    // A body's contact restitution is 0.6 x 0.6 x 0.6.
    EXPECT_GT(player.incoming.x, 5.0f);
    EXPECT_NEAR(Dot(player.outgoing, player.normal), -0.216f * Dot(player.incoming, player.normal), 1e-3f);
    // It came off the body and flies back.
    EXPECT_LT(body.m_Velocity.x, 0.0f);
}

TEST_F(BallFrameStep, LeavingThePitchIsReported)
{
    const Pitch& pitch = *Pitch::Instance();
    struct Case {
        Vec4 p, v;
        int line;
    };
    for (const Case& c : {Case{Vec4{45, 0.108f, 30.0f, 1}, Vec4{0, 0, 14.0f, 0}, 1},
                          Case{Vec4{pitch.length * 0.5f - 3.0f, 0.108f, 12.0f, 1}, Vec4{12.0f, 0, 0, 0}, 0}}) {
        BallTrajectory body(BallTrajectory::Scratch{});
        Recorder recorder;
        body.m_pListener = &recorder;
        body.StartFlight(Launch(c.p, c.v));
        Play(body, 400);
        ASSERT_EQ(recorder.lines.size(), 1u);
        EXPECT_EQ(recorder.lines[0], c.line);
    }
}
