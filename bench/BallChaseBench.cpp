// One ball-chase update with a full search of both teams: a loose ball
// rolling through midfield, every player of both sides a candidate, the
// chasers chosen, contested and given their roles. The budget is 300 us (a
// tenth of the player AI's frame).
#include "OpenPlayWorld.h"
#include "anim/AnimManager.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/BallLaunch.h"
#include "matchai/onball/BallChase.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void BM_BallChaseFullSearch(benchmark::State& state)
{
    OpenPlayWorld world;
    AiGame* game = world.game;
    game->gameState->stateFlags |= AiGameState::kNormalPlayOption;
    BallChase* chase = BallChase::Instance();
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        chase->Stop();
        // The animation engine's frame: the motion requests of the last
        // iteration are taken over or dropped, as in a match.
        world.anim->Update();
        const float t = static_cast<float>(frame++) * 0.02f;
        game->PlaceBallAt(Vec4{20.0f * std::sin(0.3f * t), 0.0f, 10.0f * std::sin(0.7f * t), 1.0f});
        game->ball->possessor = nullptr;
        game->ball->state = AiBall::kLoose;
        BallLaunch launch;
        game->ball->body.MakeLaunch(launch, Vec4{6.0f * std::cos(t), 0.0f, 4.0f * std::sin(t), 0.0f});
        launch.m_BodyState = BallPhysics::kRolling;
        game->ball->body.StartFlight(launch);
        game->ball->predictionFlags = 0;
        chase->Start();
        state.ResumeTiming();
        chase->Update();
        benchmark::DoNotOptimize(chase->chaserCount);
    }
    chase->Stop();
}
BENCHMARK(BM_BallChaseFullSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
