// One computer ball-user brain turn after another, on an 11 v 11 scene of
// open play: the turn's set-up (memory, view, geometry), then a step of the
// option cycle with its ratings, or two steps of the running pass plan, and
// the choice. The budget is 150 us (5% of the player AI's 3 ms frame).
#include "BenchDisc.h"
#include "OpenPlayWorld.h"
#include "gamedata/MatchData.h"
#include "match/AiPlayer.h"
#include "matchai/onball/CpuBallUserBrain.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CpuBrainTurn(benchmark::State& state)
{
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
        return;
    }
    OpenPlayWorld world;
    AiPlayer* user = SpreadOverTheMiddle(world.game);
    const int level = gMatchData.m_Difficulty;
    gMatchData.m_Difficulty = 2;
    user->AcquireBallUserBrain();
    auto* brain = static_cast<CpuBallUserBrain*>(user->ballUserBrain);
    RememberEveryone(world.game, brain, Vec4{0.5f, 0.0f, 0.0f, 0.0f});
    int planTurns = 0;
    for (auto _ : state) {
        brain->TurnSetup();
        brain->UpdateGeometry();
        brain->UpdateCanAct();
        brain->UpdateZoneFlag();
        brain->RunTurn();
        planTurns += brain->lastTurnWasPlan;
        benchmark::DoNotOptimize(brain->chosenOption);
    }
    // The share of turns that walked a pass plan.
    state.counters["planTurns"] = benchmark::Counter(static_cast<double>(planTurns), benchmark::Counter::kAvgIterations);
    user->ReleaseBallUserBrain();
    gMatchData.m_Difficulty = level;
}
BENCHMARK(BM_CpuBrainTurn)->Unit(benchmark::kMicrosecond);

}  // namespace
