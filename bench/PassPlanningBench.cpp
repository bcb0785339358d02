// A computer pass planned with its play plan, from PlanPass to the built
// kick motion: the receiver chosen along the direction, the pass plan made
// and built, the target taken and the kick motion validated, on an 11 v 11
// scene of open play. The budget is 90 us (3% of the player AI's frame).
#include "BenchDisc.h"
#include "OpenPlayWorld.h"
#include "gamedata/MatchData.h"
#include "match/AiPlayer.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/PaGroundPass.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void BM_PlanComputerPass(benchmark::State& state)
{
    // The kick motion chooses its clip from the disc's animation.
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
        return;
    }
    OpenPlayWorld world;
    AiPlayer* passer = SpreadOverTheMiddle(world.game);
    const int level = gMatchData.m_Difficulty;
    gMatchData.m_Difficulty = 2;
    passer->AcquireBallUserBrain();
    BallUserBrain* brain = passer->ballUserBrain;
    brain->TurnSetup();
    brain->UpdateGeometry();
    RememberEveryone(world.game, brain, Vec4{0.5f, 0.0f, 0.0f, 0.0f});
    // Towards each team-mate in turn.
    AiTeam* team = passer->team;
    int step = 0;
    int planned = 0;
    for (auto _ : state) {
        AiPlayer* mate = team->players[1 + (step++ % 10)];
        if (mate == passer) {
            mate = team->players[0];
        }
        const float dx = mate->position.x - passer->position.x;
        const float dz = mate->position.z - passer->position.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        PaGroundPass* pass = new PaGroundPass(passer);
        pass->oneTimeFlags &= ~PaOneTime::kNotPossessor;
        pass->PlanPass(Vec4{dx / len, 0.0f, dz / len, 0.0f}, 0.5f);
        planned += pass->playPlan != nullptr && pass->plan != nullptr ? 1 : 0;
        benchmark::DoNotOptimize(pass->plan);
        delete pass;
        // The released kick motions go back to their pool.
        state.PauseTiming();
        world.anim->Update();
        state.ResumeTiming();
    }
    // The share of passes that got a play plan and a kick motion.
    state.counters["withPlan"] = benchmark::Counter(static_cast<double>(planned), benchmark::Counter::kAvgIterations);
    passer->ReleaseBallUserBrain();
    gMatchData.m_Difficulty = level;
}
BENCHMARK(BM_PlanComputerPass);

}  // namespace
