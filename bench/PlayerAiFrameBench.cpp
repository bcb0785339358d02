// One frame of the player AI in open play between the demo teams: the match
// engine's update of both teams and their 22 players (roles, actions and
// ball-user brains), the ball chase and the tackle system. The animation
// manager's update and the engine's post-update run between the timed
// frames, as the match task runs them, and are not counted. The budget is
// 3 ms a frame (15% of a 20 ms frame on one core); the slowest frame is
// reported beside the mean. (No player models are built here, so the
// clips' kick events strike no ball: the frames time possession, touches,
// runs and the chase, not the kicks' flights.)
#include "BenchDisc.h"
#include "OpenPlayWorld.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "match/AiManager.h"
#include "match/MatchClock.h"
#include "matchai/onball/PaControl.h"
#include "matchai/onball/PaPass.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

void BM_PlayerAiFrame(benchmark::State& state)
{
    // The kicks and runs choose their clips from the disc's animation.
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
        return;
    }
    OpenPlayWorld world;
    AiGame* game = world.game;
    AiPlayer* passer = SpreadOverTheMiddle(game);
    // The home side attacks, both in their open-play roles, and the home
    // midfielder takes the ball: play goes on from his touch.
    for (AiTeam* team : game->teams) {
        team->SetPossessionMode(team == game->teams[0] ? 0 : 1, 1);
        for (AiPlayer* p : team->players) {
            if (p->IsKeeper() == 0) {
                p->StartRoleOfClass(team == game->teams[0] ? AiClassId::PRDEFAULTATT : AiClassId::PRDEFAULTDEF);
            }
        }
    }
    PaControl::TakeBallNow(passer);
    const int passesBefore = PaPass::ms_Launches;
    double slowest = 0.0;
    long frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        AiManager::Update(game);
        const auto end = std::chrono::steady_clock::now();
        slowest = std::max(slowest, std::chrono::duration<double, std::micro>(end - start).count());
        ++frames;
        state.PauseTiming();
        IAL0_BeginFrame();
        world.anim->Update();
        AiManager::PostUpdate(game);
        IAL0_EndFrame();
        state.ResumeTiming();
    }
    state.counters["slowest_us"] = slowest;
    state.counters["frames"] = static_cast<double>(frames);
    // The play it timed: the passes played.
    state.counters["passes"] = static_cast<double>(PaPass::ms_Launches - passesBefore);
}
BENCHMARK(BM_PlayerAiFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
