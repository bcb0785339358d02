// The crowd's frame: both sides' mood steps with four envelopes running in
// each of the six sets, and one event heard (a goal, with its walla trigger).
#include "foundation/Clock.h"
#include "gamedata/MatchAdmin.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "stadium/crowd/CrowdReactions.h"

#include <benchmark/benchmark.h>

// Named, not anonymous: the unity build puts this file beside others.
namespace crowd_bench {

void BM_CrowdReactionsFrame(benchmark::State& state) {
    CrowdReactions crowd;
    crowd.LoadWallaTriggers(nullptr);
    crowd.Reset();
    // The goal's walla: level, a long hold, for the scorers and the others.
    for (int i = 0; i < CrowdReactions::kTriggers; ++i) {
        WallaTrigger& t = crowd.triggers[i];
        t.values[WallaTrigger::kHappy] = 12;
        t.values[WallaTrigger::kExcite] = 9;
        t.values[WallaTrigger::kAnger] = 1;
        t.values[WallaTrigger::kHold] = 1000;
        t.values[WallaTrigger::kHalf + WallaTrigger::kHappy] = -8;
        t.values[WallaTrigger::kHalf + WallaTrigger::kAnger] = 3;
        t.values[WallaTrigger::kHalf + WallaTrigger::kHold] = 1000;
    }
    ShotOutcomeRecord goal;
    goal.code = ShotOutcomeRecord::kGoal;
    for (auto _ : state) {
        state.PauseTiming();
        crowd.Reset();
        // Three envelopes a set, the goal's walla the fourth.
        for (int set = 0; set < 3; ++set)
            for (int side = 0; side < 2; ++side)
                for (int k = 0; k < 3; ++k) crowd.GetEnvelopes(set, side)->Add(5 + k, 1, 1000, 1);
        goal.team = int(Clock::m_Instance.m_FrameCount & 1);
        state.ResumeTiming();
        crowd.OnShotOutcome(&goal);
        crowd.Update();
        ++Clock::m_Instance.m_FrameCount;
        benchmark::DoNotOptimize(crowd.excitement[0]);
    }
}
BENCHMARK(BM_CrowdReactionsFrame);

}  // namespace crowd_bench
