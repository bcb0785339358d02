// The automatic replay's director: one frame of directing a goal replay
// over 60 recorded events, and reading both state machine files of the demo
// disc with their cameras resolved (the automatic-replay task's making).
#include "BenchDisc.h"
#include "app/CameraTask.h"
#include "foundation/XmlFile.h"
#include "presentation/replay/ReplayDirector.h"
#include "presentation/replay/ReplayEventList.h"

#include <benchmark/benchmark.h>

namespace {

// The clock the event list reads through BenchReplayNow. It moves only when the benchmark assigns
// it, so the recorded event times and the directed frames are the same on every run.
std::int32_t s_BenchReplayNow = 0;
std::int32_t BenchReplayNow() { return s_BenchReplayNow; }

void BM_DirectorFrame(benchmark::State& state) {
    if (!MountBenchDisc()) return state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
    CameraTask cameras(GAMESTATE_PLAY);
    ReplayEventList::SetClock(&BenchReplayNow);
    ReplayEventList events;
    gReplayEventList = &events;
    static const int kKinds[] = {ReplayEvent::kPlay, ReplayEvent::kPass, ReplayEvent::kTackle, ReplayEvent::kShot,
                                 ReplayEvent::kGameState};
    // The clock stands at i * 5 as each event is added, so the 60 events span 0 to 295. The kinds
    // repeat every five events, except that event 55, which would be a kPlay, becomes the goal:
    // clock 275, team 1, player 0.
    for (int i = 0; i < 60; ++i) {
        s_BenchReplayNow = i * 5;
        ReplayEvent e;
        e.kind = i == 55 ? int(ReplayEvent::kGoal) : kKinds[i % 5];
        e.team = i & 1;
        e.player = std::int16_t(i % 11);
        events.Add(e);
    }
    XmlFile file(ReplayDirector::kFile);
    ReplayDirector director(file.RootNode(), ReplayDirector::kFile);
    director.ResolveCameras();
    ReplayDirector::Request(ReplayDirector::kGoal, 0);
    director.Start(0);
    int frame = 0;
    for (auto _ : state) {
        // The goal idiom over its first 250 frames, again and again.
        s_BenchReplayNow = frame % 250;
        // The clock falls from 249 back to 0 here, so the director is started afresh rather than
        // updated against time running backwards. One timed frame in 250 therefore carries a Start
        // as well, the first included.
        if (s_BenchReplayNow == 0) director.Start(0);
        director.Update();
        ++frame;
        benchmark::DoNotOptimize(director.GetSpeed());
    }
    // The global points at a local list, so it is cleared before that list goes out of scope.
    gReplayEventList = nullptr;
    ReplayEventList::SetClock(nullptr);
}
BENCHMARK(BM_DirectorFrame)->Unit(benchmark::kMicrosecond);

void BM_LoadDirectorFiles(benchmark::State& state) {
    if (!MountBenchDisc()) return state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
    CameraTask cameras(GAMESTATE_PLAY);
    // One iteration covers both files, each parsed and directed afresh, with the destructors
    // inside the timing; the camera task is built once outside it.
    for (auto _ : state) {
        for (const char* name : {ReplayDirector::kFile, ReplayDirector::kOnlineFile}) {
            XmlFile file(name);
            ReplayDirector director(file.RootNode(), name);
            director.ResolveCameras();
            benchmark::DoNotOptimize(director.IdiomCount());
        }
    }
}
BENCHMARK(BM_LoadDirectorFiles)->Unit(benchmark::kMicrosecond);

}  // namespace
