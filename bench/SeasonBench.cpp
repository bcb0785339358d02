// Setting up the demo career's first season from the disc's competition
// files: descriptions, entrants, the human club's placement and the pools.
#include "BenchDisc.h"
#include "career/CareerFlow.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/records/SeasonTeamLink.h"

#include <benchmark/benchmark.h>

namespace {

// Ratings as the database gives them, without loading it: lower ids rate
// higher, as the demo's strongest clubs come first.
const SeasonTeamLink::Calls kRatings = {
    [](short team) { return 1000 - team; },
    [](short) { return 0; },
    nullptr,
};

void BM_SeasonSetUp(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("the demo disc cannot be read");
        return;
    }
    SeasonTeamLink::Install(&kRatings);
    CareerFlow::FirstSeason start;
    start.humanTeam = 116;  // a non-league club of the demo
    start.chosenCompetition = 3;
    for (auto _ : state) {
        const bool ok = CareerFlow::StartFirstSeason(gSeason, start);
        benchmark::DoNotOptimize(ok);
        if (!ok) {
            state.SkipWithError("a competition file is missing");
            break;
        }
    }
    gSeason.Clear();
    SeasonTeamLink::Install(nullptr);
}
BENCHMARK(BM_SeasonSetUp)->Unit(benchmark::kMillisecond);

}  // namespace
