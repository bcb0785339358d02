// A computer cross's target search: the high band, then the low one, over
// the team-mates in front of the goal, each candidate's run checked against
// the cross line and his reach in the cross's travel time, on an 11 v 11
// scene with the attack massed in and around the penalty area. The budget
// is 60 us (2% of the player AI's frame).
#include "OpenPlayWorld.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/PaCross.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CrossTargetSearch(benchmark::State& state)
{
    OpenPlayWorld world;
    AiGame* game = world.game;
    // Team 0 attacks +x: the crosser on the right wing by the goal line,
    // five attackers and five defenders in and around the area.
    AiTeam* attack = game->teams[0];
    AiTeam* defence = game->teams[1];
    AiPlayer* crosser = attack->players[7];
    crosser->position = Vec4{40.0f, 0.0f, -28.0f, 1.0f};
    const float spots[10][2] = {{44, 18}, {40, 16}, {46, 20}, {36, 20}, {30, 6},
                                {45, 14}, {42, 12}, {47, 17}, {38, 18}, {33, 9}};
    for (int i = 0; i < 5; ++i) {
        attack->players[1 + i]->position = Vec4{spots[i][0], 0.0f, spots[i][1], 1.0f};
        defence->players[1 + i]->position = Vec4{spots[5 + i][0], 0.0f, spots[5 + i][1], 1.0f};
    }
    game->PlaceBallAt(crosser->position);
    PaCross cross(crosser);
    cross.contactPoint = crosser->position;
    cross.passDirection = Vec4{0.3f, 0.0f, 0.95f, 0.0f};
    cross.goalLineX = cross.AttackedGoalLineX();
    cross.SetUpBands();
    int found = 0;
    for (auto _ : state) {
        Vec4 target{};
        AiPlayer* r = cross.FindTarget(target);
        found += r != nullptr ? 1 : 0;
        benchmark::DoNotOptimize(target);
    }
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CrossTargetSearch);

}  // namespace
