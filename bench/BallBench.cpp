// The ball's trajectory predictions: how many whole flights the body
// simulates per second (a ground pass rolling to rest, a lofted pass with its
// bounces, a pass bent onto its target at the arrival step), the frame step
// that follows them, and launches solved through the fitted flight models
// of the demo disc (skipped when there is no disc). Then the predictions
// players read (filled from a flight, shared through the trajectory cache)
// and the interception searches over them.
#include "foundation/PackFile.h"
#include "match/AiClassRegistry.h"
#include "match/AiHeap.h"
#include "match/AiPlayer.h"
#include "match/BallInterception.h"
#include "match/BallPrediction.h"
#include "match/BallLaunch.h"
#include "match/BallPhysics.h"
#include "match/BallTrajectory.h"
#include "match/FlightModel.h"
#include "match/MatchClock.h"
#include "match/Pitch.h"
#include "match/TrajectoryCache.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"

#include "BenchDisc.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

BallLaunch Launch(const Vec4& velocity, int kind = BallLaunch::kSimulate)
{
    BallLaunch launch;
    launch.m_Position = Vec4{-10.0f, 0.108f, 3.0f, 1.0f};
    launch.m_Origin = launch.m_Position;
    launch.m_Velocity = velocity;
    launch.m_Kind = kind;
    return launch;
}

void Predict(benchmark::State& state, const BallLaunch& launch)
{
    static BallTrajectory* s_pBody = new BallTrajectory(BallTrajectory::Scratch{});
    unsigned samples = 0;
    for (auto _ : state) {
        s_pBody->StartFlight(launch);
        samples += s_pBody->m_SampleCount;
        benchmark::DoNotOptimize(s_pBody->m_Samples[s_pBody->m_SampleCount]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["samples"] = benchmark::Counter(static_cast<double>(samples) / static_cast<double>(state.iterations()));
}

void BM_PredictGroundPass(benchmark::State& state)
{
    Predict(state, Launch(Vec4{14.0f, 0.0f, 2.0f, 0.0f}));
}
BENCHMARK(BM_PredictGroundPass);

void BM_PredictLoftedPass(benchmark::State& state)
{
    BallLaunch launch = Launch(Vec4{16.0f, 11.0f, -1.0f, 0.0f});
    launch.m_Spin = Vec4{0.0f, 4.0f, -15.0f, 0.0f};
    Predict(state, launch);
}
BENCHMARK(BM_PredictLoftedPass);

void BM_PredictCorrectedPass(benchmark::State& state)
{
    BallLaunch launch = Launch(Vec4{9.0f, 0.0f, 1.0f, 0.0f}, BallLaunch::kToArrivalStep);
    launch.m_HasTarget = true;
    launch.m_TargetOffset = Vec4{7.0f, 0.0f, 0.5f, 0.0f};
    launch.m_ArrivalStep = 60;
    Predict(state, launch);
}
BENCHMARK(BM_PredictCorrectedPass);

// One frame of a flight in play, with the goal frames to test.
void BM_FrameStep(benchmark::State& state)
{
    Pitch::Create(1.0f);
    BallTrajectory body(BallTrajectory::Scratch{});
    const BallLaunch launch = Launch(Vec4{18.0f, 6.0f, 0.5f, 0.0f});
    body.StartFlight(launch);
    for (auto _ : state) {
        body.AdvanceFrame();
        if (body.m_State == BallPhysics::kAtRest) {
            state.PauseTiming();
            body.StartFlight(launch);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    Pitch::Destroy();
}
BENCHMARK(BM_FrameStep);

// A pass solved through the fitted networks and simulated onto its target.
void BM_PredictPassFlight(benchmark::State& state)
{
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
        return;
    }
    BallTrajectory body;
    body.PlaceAtRest(Vec4{-10.0f, 0.108f, 3.0f, 1.0f});
    const Vec4 targets[] = {{2.0f, 0.108f, 9.0f, 1.0f}, {5.0f, 1.6f, -6.0f, 1.0f}};
    int i = 0;
    for (auto _ : state) {
        BallLaunch launch;
        const bool ok = BallPhysics::PredictPassFlight(launch, targets[i & 1], Vec4{0, 0, 0, 0}, 0, body, 1.4f);
        if (ok) {
            body.StartFlight(launch);
        }
        benchmark::DoNotOptimize(body.m_SampleCount);
        ++i;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PredictPassFlight);

// The match engine's heap and a lofted flight for the predictions to index.
struct PredictionWorld {
    PredictionWorld()
    {
        AiClassRegistry::RegisterCoreClasses();
        area = std::aligned_alloc(128, AiHeap::GetAreaSize());
        AiHeap::Create(area, AiHeap::GetAreaSize());
        MatchClock::Create();
        Pitch::Create(1.0f);
        body = std::make_unique<BallTrajectory>(BallTrajectory::Scratch{});
        BallLaunch launch = Launch(Vec4{16.0f, 9.0f, -1.0f, 0.0f});
        launch.m_Spin = Vec4{0.0f, 4.0f, -15.0f, 0.0f};
        body->StartFlight(launch);
        BallPrediction::SetBallBody(body.get());
        player = new AiPlayer(nullptr);
        player->position = Vec4{8.0f, 0.0f, 4.0f, 1.0f};
    }
    ~PredictionWorld()
    {
        delete player;
        BallPrediction::SetBallBody(nullptr);
        body.reset();
        Pitch::Destroy();
        MatchClock::Destroy();
        AiHeap::Destroy();
        std::free(area);
    }

    void* area = nullptr;
    std::unique_ptr<BallTrajectory> body;
    AiPlayer* player = nullptr;
};

// The ball's own flight prediction made again: every third sample of the
// next 2.2 s.
void BM_FillFlightPrediction(benchmark::State& state)
{
    PredictionWorld world;
    BallPrediction* p = new BallPrediction(1.33f, 3.0f);
    p->AddRef();
    for (auto _ : state) {
        p->Clear();
        p->Compute(0.0f, 2.2f);
        benchmark::DoNotOptimize(p->entryCount);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["entries"] = benchmark::Counter(static_cast<double>(p->entryCount));
    p->Release();
}
BENCHMARK(BM_FillFlightPrediction);

// A launch and its prediction of every sample over 3 s: the whole flight
// simulated, then the prediction filled (one new prediction a launch).
void BM_PredictLaunch(benchmark::State& state)
{
    PredictionWorld world;
    const BallLaunch launch = Launch(Vec4{14.0f, 6.0f, 2.0f, 0.0f});
    for (auto _ : state) {
        world.body->StartFlight(launch);
        BallPrediction* p = new BallPrediction();
        p->AddRef();
        p->Compute(0.0f, 3.0f);
        benchmark::DoNotOptimize(p->entryCount);
        p->Release();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PredictLaunch);

// A prediction the cache already holds.
void BM_CacheHit(benchmark::State& state)
{
    PredictionWorld world;
    TrajectoryCache* cache = TrajectoryCache::Create();
    for (int i = 0; i < 8; ++i) {
        cache->AcquireDefault(0.0f, 0.0f, 0.0f, 1.0f + 0.1f * static_cast<float>(i));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache->AcquireDefault(0.0f, 0.0f, 0.0f, 1.7f));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    TrajectoryCache::Destroy();
}
BENCHMARK(BM_CacheHit);

// One player's search for where he meets the flight, with the first
// version of the motion query (a straight run): kind 0 is the binary search
// from a first guess, kind 4 the full scan.
void Intercept(benchmark::State& state, int kind)
{
    PredictionWorld world;
    BallPrediction* p = new BallPrediction(1.0f, 1.0f);
    p->Compute(0.0f, 9e20f);
    BallInterception search(world.player, kind);
    search.SetPrediction(p);
    int found = 0;
    for (auto _ : state) {
        search.Clear();
        found += search.Solve();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["entries"] = benchmark::Counter(static_cast<double>(p->entryCount));
    state.counters["found"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

void BM_InterceptionBinarySearch(benchmark::State& state) { Intercept(state, 0); }
BENCHMARK(BM_InterceptionBinarySearch);

void BM_InterceptionFullScan(benchmark::State& state) { Intercept(state, 4); }
BENCHMARK(BM_InterceptionFullScan);

}  // namespace
