// One pass plan of the ball-user brain (a team-mate's reach and lead
// proposals through ten opponents) and one dribble plan, on an 11 v 11
// scene of open play. The budget is 60 us each.
#include "OpenPlayWorld.h"
#include "match/AiPlayer.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/DribblePlan.h"
#include "matchai/onball/PassPlayPlan.h"

#include <benchmark/benchmark.h>

namespace {

// A brain for the passer that has seen everyone where they stand.
BallUserBrain* SightedBrain(AiGame* game, AiPlayer* passer)
{
    BallUserBrain* brain = BallUserBrain::CreateFor(passer);
    brain->mentalMap.UpdateFocus();
    RememberEveryone(game, brain, Vec4{0.5f, 0.0f, 0.0f, 0.0f});
    return brain;
}

void BM_PassPlan(benchmark::State& state)
{
    OpenPlayWorld world;
    AiPlayer* passer = SpreadOverTheMiddle(world.game);
    BallUserBrain* brain = SightedBrain(world.game, passer);
    int step = 0;
    for (auto _ : state) {
        brain->planStep = 1 + (step++ % 10);
        brain->planState = 0;
        brain->StartPlan(0);
        benchmark::DoNotOptimize(brain->runningPlan);
    }
    delete brain;
}
BENCHMARK(BM_PassPlan);

void BM_DribblePlan(benchmark::State& state)
{
    OpenPlayWorld world;
    AiPlayer* passer = SpreadOverTheMiddle(world.game);
    BallUserBrain* brain = SightedBrain(world.game, passer);
    DribblePlan* plan = new DribblePlan(brain);
    for (auto _ : state) {
        plan->Build();
        benchmark::DoNotOptimize(plan->ProposalCount());
    }
    delete plan;
    delete brain;
}
BENCHMARK(BM_DribblePlan);

}  // namespace
