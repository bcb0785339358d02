// The match view at speed: the demo match drawn in the runner as the game
// draws it (the broadcast camera's view of open play: scene, pitch, ball,
// the 25 dressed people with their shadows, the programs, DMA and the GS
// model at 512 x 448 on one core). The match is stepped to frame 300 (play
// has run for some five seconds), then each of the next frames is timed
// whole, from one frame's end to the next: the engine's update, the scene's
// culling and drawing, the frame's packets run through the vector units and
// rasterised, in the main thread's processor time. Budget 20 ms a frame (50
// frames a second). Each iteration is
// one such frame; the run's frames are measured once and handed out in turn.
#include "app/MatchLog.h"
#include "app/MatchRun.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdlib>
#include <vector>

namespace {

constexpr long kFirstTimedFrame = 300;
constexpr long kTimedFrames = 100;

// The main thread's processor time: one core's work, whatever else the
// machine runs meanwhile.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

class FrameTimes : public MatchRunListener {
public:
    void OnFrame(MatchLog& log) override {
        const double now = ThreadSeconds();
        if (log.m_Frame > kFirstTimedFrame) seconds.push_back(now - last);
        last = now;
    }
    double last = ThreadSeconds();
    std::vector<double> seconds;
};

const std::vector<double>* MeasureMatchView() {
    static FrameTimes times;
    static const bool measured = [] {
        MatchRunOptions options;
        if (const char* disc = std::getenv("GAME_DISC_DIR")) options.disc = disc;
        options.seed = 0;
        options.draw = true;
        options.frames = kFirstTimedFrame + kTimedFrames + 1;
        options.listener = &times;
        return RunMatch(options) == 0 && !times.seconds.empty();
    }();
    return measured ? &times.seconds : nullptr;
}

void BM_MatchViewFrame(benchmark::State& state) {
    const std::vector<double>* frames = MeasureMatchView();
    if (frames == nullptr) {
        state.SkipWithError("the drawn match did not run (set GAME_DISC_DIR)");
        return;
    }
    std::size_t next = 0;
    double worst = 0.0;
    for (auto _ : state) {
        const double s = (*frames)[next++ % frames->size()];
        worst = s > worst ? s : worst;
        state.SetIterationTime(s);
    }
    state.counters["frames"] = static_cast<double>(frames->size());
    state.counters["worst_ms"] = worst * 1000.0;
}
BENCHMARK(BM_MatchViewFrame)->Iterations(kTimedFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
