// Building a match's engine and loading its data on the demo disc: the
// match task (the animation manager, every engine object, the match data
// files), the ball's skeleton and the stadium's collision volume, for the
// profile's two default teams. The budget is 100 ms on one core. The
// teardown is not timed.
#include "app/Main.h"
#include "app/MatchSetUp.h"
#include "app/MatchTasks.h"
#include "app/StaticInitialisers.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiHeap.h"
#include "match/CollisionVolume.h"

#include "BenchMatch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

bool SetUpDefaultMatch() { return SetUpDefaultBenchMatch(); }

void BM_BuildAndLoadTheMatchEngine(benchmark::State& state)
{
    if (!SetUpDefaultMatch()) {
        state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
        return;
    }
    const std::uint32_t size = AiHeap::GetAreaSize();
    void* area = std::aligned_alloc(128, size);
    bool complete = true;
    for (auto _ : state) {
        AiHeap::Create(area, size);
        IAL0_CreatePools();
        AiTask* task = new AiTask(nullptr, GAMESTATE_PLAY);
        const bool skeleton = task->LoadBallSkeleton();
        CollisionVolume* volume = CollisionVolume::Load("resources\\stadiums/europe1_d_c\\collisions.bin");
        complete = complete && task->IsBuilt() && skeleton && volume != nullptr;
        state.PauseTiming();
        CollisionVolume::Destroy(volume);
        delete task;
        IAL0_DestroyPools();
        AiHeap::Destroy();
        state.ResumeTiming();
    }
    std::free(area);
    if (!complete) state.SkipWithError("the engine, the ball's skeleton or the collision volume did not load");
}
BENCHMARK(BM_BuildAndLoadTheMatchEngine)->Unit(benchmark::kMillisecond);

}  // namespace
