// The challenge result's score password built from a tally the sound driver
// has handed over: masks, DES, MD5 and the base-62 text (budget: 0.05 ms).
#include "foundation/ChallengePassword.h"

#include <benchmark/benchmark.h>

namespace {
std::uint32_t ChallengeBenchTally() { return 123456; }
}  // namespace

static void BM_ChallengePassword(benchmark::State& state) {
    char out[13];
    for (auto _ : state) {
        ChallengePassword::MakeFrom(out, &ChallengeBenchTally);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ChallengePassword);
