// A computer shot planned from 18 m, from PlanAutoShot to the kick motion:
// the accuracy, the speed, the open angles into the goal mouth through the
// shooter's memory of four defenders and the keeper, the aim point, the
// height, the direction error and the standing kick motion validated. The
// budget is 60 us (2% of the player AI's frame).
#include "BenchDisc.h"
#include "OpenPlayWorld.h"
#include "gamedata/MatchData.h"
#include "match/AiBall.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/PaShot.h"
#include "matchai/onball/ShotTarget.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PlanAutoShot(benchmark::State& state)
{
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
        return;
    }
    OpenPlayWorld world;
    SpreadOverTheMiddle(world.game);
    AiTeam* own = world.game->teams[0];
    AiTeam* other = own->GetOpponents();
    const float s = -own->GetEndSign();
    const float line = other->GetOwnGoal()->goalLineX;
    AiPlayer* shooter = own->players[9];
    shooter->position = Vec4{line - s * 18.0f, 0.0f, 2.0f, 1.0f};
    world.game->PlaceBallAt(shooter->position);
    world.game->ball->possessor = shooter;
    // The keeper on his line, four defenders between the ball and the goal.
    other->GetKeeper()->position = Vec4{line - s * 1.0f, 0.0f, 0.0f, 1.0f};
    const float across[4] = {-4.0f, -1.0f, 1.5f, 5.0f};
    for (int i = 0; i < 4; ++i) {
        other->players[1 + i]->position = Vec4{line - s * (8.0f + 2.0f * i), 0.0f, across[i], 1.0f};
    }
    const int level = gMatchData.m_Difficulty;
    gMatchData.m_Difficulty = 2;
    shooter->AcquireBallUserBrain();
    BallUserBrain* brain = shooter->ballUserBrain;
    brain->TurnSetup();
    brain->UpdateGeometry();
    RememberEveryone(world.game, brain, Vec4{0.0f, 0.0f, 0.0f, 0.0f});
    int planned = 0;
    int open = 0;
    for (auto _ : state) {
        PaShot* shot = new PaShot(shooter);
        shot->oneTimeFlags &= ~PaOneTime::kNotPossessor;
        planned += shot->PlanAutoShot(0) ? 1 : 0;
        open += shot->shotTarget->OpenCount();
        benchmark::DoNotOptimize(shot->launchTarget);
        delete shot;
        state.PauseTiming();
        world.anim->Update();
        state.ResumeTiming();
    }
    state.counters["planned"] = benchmark::Counter(static_cast<double>(planned), benchmark::Counter::kAvgIterations);
    state.counters["openIntervals"] = benchmark::Counter(static_cast<double>(open), benchmark::Counter::kAvgIterations);
    shooter->ReleaseBallUserBrain();
    gMatchData.m_Difficulty = level;
}
BENCHMARK(BM_PlanAutoShot);

}  // namespace
