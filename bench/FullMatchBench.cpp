// A whole computer match in the headless runner: 45-minute halves, the
// officials on, every subsystem of the match engine as the game runs it.
// The budget is 50,000 frames a second on one core (the two halves'
// 270,000 frames of play in at most 5.4 s). The disc's start-up is counted
// in, as the runner does it for every match. The automatic replays are off
// (their frames are not frames of play); the recording of the replay ring
// is counted in.
#include "app/MatchLog.h"
#include "app/MatchRun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

class FrameCount : public MatchRunListener {
public:
    void OnMatchEnd(MatchLog& log) override { frames = log.m_Frame; }
    long frames = 0;
};

void BM_FullMatch(benchmark::State& state)
{
    MatchRunOptions options;
    if (const char* disc = std::getenv("GAME_DISC_DIR")) options.disc = disc;
    options.seed = 1;
    options.minutesPerHalf = static_cast<int>(state.range(0));
    options.officials = 1;
    // As the runner's --replays 0: the frames counted are frames of play.
    options.replays = 0;
    FrameCount count;
    options.listener = &count;
    long frames = 0;
    for (auto _ : state) {
        if (RunMatch(options) != 0) {
            state.SkipWithError("the match did not run");
            return;
        }
        frames += count.frames;
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["frames"] = static_cast<double>(count.frames);
}

BENCHMARK(BM_FullMatch)->Arg(45)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
