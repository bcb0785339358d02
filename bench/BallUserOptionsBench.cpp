// Every option of one ball-user brain turn rated: eleven rough passes, the
// clearance, the three dribbles and the dive. The budget is 30 us (1% of
// the player AI's 3 ms frame).
#include "anim/AnimManager.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiHeap.h"
#include "match/AiManager.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/DribbleOptions.h"
#include "matchai/onball/PassAssessments.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/team/AiOfficialGroup.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

// The world, the brain and the sixteen options are built once, outside the timed loop, so an
// iteration costs only the Evaluate calls and the turn's set-up is not counted.
void BM_BallUserTurnOptions(benchmark::State& state)
{
    AiClassRegistry::RegisterCoreClasses();
    AiClassRegistry::RegisterBehaviourClasses();
    RegisterBallAiClasses();
    RegisterTeamAiClasses();
    // The caller owns this block: the heap is created inside it, so it is freed only after
    // AiHeap::Destroy.
    void* area = std::aligned_alloc(128, AiHeap::GetAreaSize());
    AiHeap::Create(area, AiHeap::GetAreaSize());
    AnimManager* anim = new AnimManager;
    AiManager::CreateAll();
    AiGame* game = gAiGame;
    AiManager::LoadAll(game);
    AiTeam* team = game->teams[0];
    AiPlayer* user = team->players[6];
    BallUserBrain* brain = BallUserBrain::CreateFor(user);
    // Run once before the options are built; all iterations rate against this one set-up.
    brain->TurnSetup();
    brain->UpdateGeometry();
    std::vector<BallUserOption*> options;
    for (int i = 0; i < 11; ++i) {
        // The user is players[6], so index 6 would be a pass to himself; 10 takes its place.
        // Receiver 10 is therefore rated twice, which keeps the count at eleven.
        options.push_back(new RoughPassAssessment(brain, i == 6 ? 10 : i));
    }
    options.push_back(new ClearanceAssessment(brain));
    options.push_back(new KeepBallOption(brain));
    options.push_back(new DribbleTowardsGoalOption(brain));
    options.push_back(new BeatPlayerOption(brain, Vec4{5.0f, 0.0f, 0.0f, 1.0f}));
    options.push_back(new DiveOption(brain));
    for (auto _ : state) {
        float sum = 0.0f;
        for (BallUserOption* o : options) {
            sum += o->Evaluate();
        }
        // Using the sum keeps the compiler from dropping the ratings as dead code.
        benchmark::DoNotOptimize(sum);
    }
    // The options were constructed on the brain, so they go before it.
    for (BallUserOption* o : options) {
        delete o;
    }
    delete brain;
    AiManager::Shutdown(gAiGame, 1);
    AiManager::DestroyAll();
    anim->Update();
    delete anim;
    AiHeap::Destroy();
    std::free(area);
}
BENCHMARK(BM_BallUserTurnOptions);

}  // namespace
