// Both teams' shape work of one frame of open play: each team's tactics
// update (mode, balancing, line depths, swaps, third geometry and two
// players' targets), and the team shapes and the player distance table
// refreshed. The budget is 3 us a frame.
#include "OpenPlayWorld.h"
#include "anim/AnimManager.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiHeap.h"
#include "match/AiManager.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/team/AiOfficialGroup.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/openplay/FormationNoise.h"
#include "matchai/team/openplay/PlayerDistanceTable.h"
#include "matchai/team/openplay/TeamShape.h"
#include "matchai/team/openplay/TeamTactics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

void BM_TeamShapeFrame(benchmark::State& state)
{
    OpenPlayWorld world;
    AiGame* game = world.game;
    int frame = 0;
    for (auto _ : state) {
        // The ball wanders up and down the pitch.
        const float t = static_cast<float>(frame++) * 0.02f;
        game->PlaceBallAt(Vec4{40.0f * std::sin(0.2f * t), 0.0f, 20.0f * std::sin(0.7f * t), 1.0f});
        for (AiTeam* team : game->teams) {
            team->tactics->ClearUpdatedFlag();
            team->shape->Invalidate();
        }
        game->distanceTable->Invalidate();
        for (AiTeam* team : game->teams) {
            team->tactics->Update();
        }
        for (AiTeam* team : game->teams) {
            team->shape->Refresh();
        }
        game->distanceTable->Refresh();
        benchmark::DoNotOptimize(game->distanceTable->table[0][0]);
    }
}
BENCHMARK(BM_TeamShapeFrame);

}  // namespace
