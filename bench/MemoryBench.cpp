// The global heap and the small-block allocator against the C library's
// malloc on one mixed workload shaped like a match: many blocks of 8-128
// bytes, some of a few kilobytes, a few large ones, freed in random order.
// BM_MixedWorkloadRatio prints the time of each allocator relative to
// malloc's (below 1 is faster).
#include "foundation/MemPool.h"
#include "foundation/SmallBlockAllocator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Replays one fixed sequence of allocations and frees through three allocators. Workload builds
// the sequence once and keeps it; Libc, Heap and SmallBlocks wrap each allocator in the same
// static Get and Put, so Run is the same loop for all of them. BM_MixedWorkload times one
// allocator at a time, while BM_MixedWorkloadRatio runs all three in every iteration and reports
// their times relative to malloc's. InitMemory is called before any sequence is replayed.
struct Op {
    std::uint32_t size;  // 0: free the block in slot
    std::uint32_t slot;
};

// A fixed sequence: 200,000 operations over at most 4,096 live blocks.
const std::vector<Op>& Workload() {
    static const std::vector<Op> ops = [] {
        std::vector<Op> v;
        // The constant seed gives the same sequence in every run, so results can be compared
        // between allocators and between runs.
        std::mt19937 rng(12345);
        std::vector<bool> used(4096, false);
        std::vector<std::uint32_t> live;
        for (int i = 0; i < 200000; ++i) {
            // Below 256 live blocks it always allocates, at 4096 it always frees, and in between
            // it does either with even odds. An allocation therefore always finds a free slot,
            // without which the search below would never end.
            bool alloc = live.size() < 256 || (live.size() < 4096 && rng() % 100 < 50);
            if (alloc) {
                // Of 1000 picks, 900 are small, 90 give 129 to 4128 bytes and 10 give 8192 to
                // 128191. No size is 0, which is what lets 0 mark a free.
                std::uint32_t pick = rng() % 1000, size;
                if (pick < 900)
                    size = 8 + rng() % 121;  // 8-128
                else if (pick < 990)
                    size = 129 + rng() % 4000;
                else
                    size = 8192 + rng() % 120000;
                std::uint32_t slot;
                do slot = rng() % 4096; while (used[slot]);
                used[slot] = true;
                live.push_back(slot);
                v.push_back({size, slot});
            } else {
                std::size_t k = rng() % live.size();
                std::uint32_t slot = live[k];
                // Removes entry k by moving the last one into its place, without shifting the
                // rest: {7, 2, 9} with k = 0 becomes {9, 2}. Order is irrelevant because k is
                // random.
                live[k] = live.back();
                live.pop_back();
                used[slot] = false;
                v.push_back({0, slot});
            }
        }
        // Frees what is still live, so every replay starts and ends with no blocks held and can be
        // repeated without leaking.
        for (std::uint32_t slot : live) v.push_back({0, slot});
        return v;
    }();
    return ops;
}

struct Libc {
    static void* Get(std::size_t n) { return std::malloc(n); }
    static void Put(void* p, std::size_t) { std::free(p); }
};
struct Heap {
    static void* Get(std::size_t n) { return Malloc(n); }
    static void Put(void* p, std::size_t) { Free(p); }
};
struct SmallBlocks {
    static void* Get(std::size_t n) { return SmallBlockAllocator::Alloc(n); }
    // This allocator needs the block's size back on a free, which is why every Put takes one and
    // Run remembers it.
    static void Put(void* p, std::size_t n) { SmallBlockAllocator::OutlineFree(p, n); }
};

template <class A>
void Run(const std::vector<Op>& ops) {
    // Each instantiation has its own static arrays, so a block goes back to the allocator it came
    // from. The size is kept per slot because a free operation carries 0.
    static void* blocks[4096];
    static std::uint32_t sizes[4096];
    for (const Op& op : ops) {
        if (op.size) {
            void* p = A::Get(op.size);
            static_cast<char*>(p)[0] = 1;  // touch it
            blocks[op.slot] = p;
            sizes[op.slot] = op.size;
        } else {
            A::Put(blocks[op.slot], sizes[op.slot]);
        }
    }
    benchmark::DoNotOptimize(blocks);
}

template <class A>
void BM_MixedWorkload(benchmark::State& state) {
    InitMemory();
    const std::vector<Op>& ops = Workload();
    for (auto _ : state) Run<A>(ops);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ops.size()));
}
BENCHMARK_TEMPLATE(BM_MixedWorkload, Libc)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MixedWorkload, Heap)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MixedWorkload, SmallBlocks)->Unit(benchmark::kMillisecond);

template <class A>
double Seconds(const std::vector<Op>& ops) {
    auto start = std::chrono::steady_clock::now();
    Run<A>(ops);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MixedWorkloadRatio(benchmark::State& state) {
    InitMemory();
    const std::vector<Op>& ops = Workload();
    double libc = 0, heap = 0, small = 0;
    for (auto _ : state) {
        // Running the three in turn within each iteration spreads slow changes in machine speed
        // over all of them.
        libc += Seconds<Libc>(ops);
        heap += Seconds<Heap>(ops);
        small += Seconds<SmallBlocks>(ops);
    }
    // Ratio of summed times: 1.5 s against malloc's 2.0 s gives 0.75.
    state.counters["heap/malloc"] = heap / libc;
    state.counters["smallblock/malloc"] = small / libc;
}
BENCHMARK(BM_MixedWorkloadRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
