// Ball predictions over a simulated flight, their sharing through the
// trajectory cache and its guard time.
#include "match/BallPrediction.h"
#include "match/BallTrajectory.h"
#include "match/TrajectoryCache.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class PredictionTest : public aiworld::HeapTest {
protected:
    void SetUp() override
    {
        HeapTest::SetUp();
        baseline = UsedBlocks();
        body = std::make_unique<BallTrajectory>(BallTrajectory::Scratch{});
        body->PlaceAtRest(Vec4{0.0f, BallPhysics::kRadius, 0.0f, 1.0f});
        BallLaunch launch;
        body->MakeLaunch(launch, Vec4{12.0f, 6.0f, 1.0f, 0.0f});
        launch.m_BodyState = BallPhysics::kAirborne;
        body->StartFlight(launch);
        ASSERT_GT(body->m_SampleCount, 100u);
        BallPrediction::SetBallBody(body.get());
        cache = TrajectoryCache::Create();
    }
    void TearDown() override
    {
        TrajectoryCache::Destroy();
        BallPrediction::SetBallBody(nullptr);
        body.reset();
        EXPECT_EQ(UsedBlocks(), baseline);
        HeapTest::TearDown();
    }
    int CachedCount() const
    {
        int n = 0;
        for (const auto& slot : cache->slots) {
            n += slot.prediction != nullptr ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<BallTrajectory> body;
    TrajectoryCache* cache = nullptr;
    int baseline = 0;
};

TEST_F(PredictionTest, ALaunchPredictionKeepsTheSamplesOfItsWindow)
{
    BallPrediction* p = cache->Acquire(1.0f, 0.3f, 0.0f, 0.0f, 0.5f, 1.5f);
    ASSERT_NE(p, nullptr);
    ASSERT_GT(p->GetEntryCount(), 40);
    EXPECT_GE(p->GetEntryTimeFromNow(0), 0.5f - 1e-4f);
    EXPECT_LE(p->GetEntryTimeFromNow(p->GetEntryCount() - 1), 1.5f + 1e-4f);
    // The entries follow the samples, in order.
    for (int i = 1; i < p->GetEntryCount(); ++i) {
        ASSERT_GT(p->GetSampleIndex(i), p->GetSampleIndex(i - 1));
    }
    EXPECT_EQ(p->GetEntryPosition(3).x, body->GetSamplePosition(static_cast<unsigned>(p->GetSampleIndex(3))).x);
    EXPECT_EQ(p->FindFirstFutureEntry(), 0);

    // Kind value 3: every third grid sample (and every bounce).
    BallPrediction* sparse = cache->Acquire(3.0f, 0.3f, 0.0f, 0.0f, 0.0f, 2.0f);
    ASSERT_NE(sparse, nullptr);
    EXPECT_NEAR(sparse->GetEntryCount(), 100 / 3 + 1, 3);
    // A height band keeps only the samples within it.
    BallPrediction* high = cache->Acquire(1.0f, 0.3f, 1.5f, 10.0f, 0.0f, 3.0f);
    ASSERT_NE(high, nullptr);
    ASSERT_GT(high->GetEntryCount(), 0);
    for (int i = 0; i < high->GetEntryCount(); ++i) {
        EXPECT_GE(high->GetEntryHeight(i), 1.5f);
    }

    // The entry closest to a time, and the last one before it.
    const int e = p->FindEntryClosestToTime(1.0f);
    EXPECT_NEAR(p->GetEntryTime(e), 1.0f, 0.011f);
    EXPECT_LT(p->GetSampleIndex(p->FindLastEntryBefore(1.0f)), 50);
}

TEST_F(PredictionTest, NearlyEqualParametersShareOnePrediction)
{
    BallPrediction* p = cache->AcquireDefault(0.0f, 0.0f, 0.0f, 2.0f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->refCount, 1);  // the cache's own; a hit adds none
    EXPECT_EQ(cache->AcquireDefault(1e-6f, 0.0f, 0.0f, 2.0f + 1e-6f), p);
    EXPECT_EQ(cache->Acquire(1.0f + 1e-6f, 0.3f, 0.0f, 0.0f, 0.0f, 2.0f), p);
    EXPECT_EQ(p->refCount, 1);
    EXPECT_NE(cache->AcquireDefault(2e-5f, 0.0f, 0.0f, 2.0f), p);
    EXPECT_NE(cache->Acquire(1.0f, 0.3f + 2e-5f, 0.0f, 0.0f, 0.0f, 2.0f), p);
    EXPECT_EQ(CachedCount(), 3);

    // Control values and points: the same count and values share.
    const float times[3] = {0.2f, 0.6f, 1.0f};
    BallPrediction* byTime = cache->AcquireByControlValues(3, times, 0.0f, 0.0f);
    ASSERT_NE(byTime, nullptr);
    ASSERT_EQ(byTime->GetEntryCount(), 3);
    EXPECT_EQ(byTime->GetSampleIndex(1), static_cast<int>(body->SampleIndexAtTime(0.6f)));
    const float nearly[3] = {0.2f, 0.6f + 1e-6f, 1.0f};
    EXPECT_EQ(cache->AcquireByControlValues(3, nearly, 0.0f, 0.0f), byTime);
    EXPECT_NE(cache->AcquireByControlValues(2, times, 0.0f, 0.0f), byTime);
    const Vec4 at = body->GetSamplePosition(30);
    const float point[3] = {at.x, at.y, at.z};
    BallPrediction* byPoint = cache->AcquireByPoints(3, point, 0.0f, 0.0f);
    ASSERT_NE(byPoint, nullptr);
    EXPECT_EQ(byPoint->byPoints, 1);
    ASSERT_EQ(byPoint->GetEntryCount(), 1);
    EXPECT_EQ(byPoint->GetSampleIndex(0), 30);
    EXPECT_NE(byPoint, cache->AcquireByControlValues(3, point, 0.0f, 0.0f));
}

TEST_F(PredictionTest, AFullCacheReplacesOnlySlotsUnusedForTheGuardTime)
{
    SetTime(10.0f);
    for (int i = 0; i < 8; ++i) {
        SetTime(10.0f + 0.01f * static_cast<float>(i));
        ASSERT_NE(cache->AcquireDefault(0.0f, 0.0f, 0.0f, 1.0f + 0.1f * static_cast<float>(i)), nullptr);
    }
    EXPECT_EQ(CachedCount(), 8);
    // The ninth within 0.2 s: handed out uncached, the caller's to keep.
    SetTime(10.1f);
    BallPrediction* ninth = cache->AcquireDefault(0.0f, 0.0f, 0.0f, 5.0f);
    ASSERT_NE(ninth, nullptr);
    EXPECT_EQ(ninth->refCount, 0);
    for (const auto& slot : cache->slots) {
        EXPECT_NE(slot.prediction, ninth);
    }
    ninth->AddRef();
    ninth->Release();  // deleted

    // After the guard time the least recently used slot (the first) goes,
    // its prediction released by the replacement.
    SetTime(10.25f);
    cache->AcquireDefault(0.0f, 0.0f, 0.0f, 1.1f);  // a hit keeps the second slot fresh
    BallPrediction* again = cache->AcquireDefault(0.0f, 0.0f, 0.0f, 5.0f);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(cache->slots[0].prediction, again);
    EXPECT_EQ(again->refCount, 1);
    EXPECT_EQ(CachedCount(), 8);
}

TEST_F(PredictionTest, RemovingATimeWindowKeepsTheEntriesAroundIt)
{
    const float times[6] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.1f};
    BallPrediction* p = cache->AcquireByControlValues(6, times, 0.0f, 0.0f);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetEntryCount(), 6);
    const int last = p->GetSampleIndex(5);
    const int firstIndex = p->GetSampleIndex(0);
    const int fifth = p->GetSampleIndex(4);
    p->RemoveTimeWindow(0.5f, 0.2f);  // start not before end: nothing
    EXPECT_EQ(p->GetEntryCount(), 6);
    p->RemoveTimeWindow(0.25f, 0.8f);  // the entries at 0.3, 0.5 and 0.7 go
    ASSERT_EQ(p->GetEntryCount(), 3);
    EXPECT_EQ(p->GetSampleIndex(0), firstIndex);
    EXPECT_EQ(p->GetSampleIndex(1), fifth);
    EXPECT_EQ(p->GetSampleIndex(2), last);
    p->RemoveTimeWindow(5.0f, 6.0f);  // no entry reaches the window
    EXPECT_EQ(p->GetEntryCount(), 3);
    p->RemoveTimeWindow(0.5f, 9.0f);  // nothing beyond the window: the last stays
    ASSERT_EQ(p->GetEntryCount(), 2);
    EXPECT_EQ(p->GetSampleIndex(1), last);
}

TEST_F(PredictionTest, WithoutAFlightAPredictionIsEmpty)
{
    body->PlaceAtRest(Vec4{0.0f, BallPhysics::kRadius, 0.0f, 1.0f});
    BallPrediction* p = cache->AcquireDefault(0.0f, 0.0f, 0.0f, 2.0f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetEntryCount(), 0);
    EXPECT_EQ(p->FindFirstFutureEntry(), -1);
    EXPECT_EQ(p->FindEntryClosestToTime(1.0f), -1);
    EXPECT_EQ(p->GetEntryTime(0), -1.0f);
    // Without a ball body nothing fills and nothing is cached.
    BallPrediction::SetBallBody(nullptr);
    EXPECT_EQ(cache->AcquireDefault(0.0f, 0.0f, 0.0f, 3.0f), nullptr);
}

}  // namespace
