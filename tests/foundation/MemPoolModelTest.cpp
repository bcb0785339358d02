// A randomised run of the heap pool against a shadow map of its live
// blocks: 100,000 allocations, aligned allocations, releases and deferred
// releases. Every block must lie inside the region, apart from every other
// live or still deferred block, at its alignment, with its contents intact;
// the statistics must add up at every check, and at the end everything must
// have merged back into one free block.
#include "MemTestHelpers.h"

#include "foundation/MemPool.h"
#include "foundation/FrameNum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

using namespace memtest;

namespace {

// What the model knows of one block, keyed by payload address. The size is the one requested, not
// the pool's rounded one, so the checks cover just the bytes the test wrote.
struct Shadow {
    std::size_t size;
    std::uint8_t tag;
    std::uint32_t releaseFrame;  // deferred blocks only
    bool deferred;
};

// Compares eight bytes at a time against a word filled with the tag, then the rest singly: 20
// bytes take two words and four single bytes. The memcpy allows a load from any address.
bool Intact(const std::uint8_t* p, std::size_t size, std::uint8_t tag) {
    std::uint64_t word;
    std::memset(&word, tag, sizeof word);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (v != word) return false;
    }
    for (; i < size; ++i)
        if (p[i] != tag) return false;
    return true;
}

TEST(MemPoolModel, RandomOperationsAgainstAShadowMap) {
    constexpr std::size_t kRegion = 8u << 20;
    constexpr int kOperations = 100000;
    TestPool pool(kRegion);
    DebugCapture quiet;  // exhaustion is expected now and then
    const std::uint32_t fresh = pool->GetStatistics().freeBytes;
    const std::uintptr_t lo = Addr(pool.Base()), hi = lo + kRegion;

    // A fixed seed repeats the same run, so an "op" number in a failure message can be reproduced.
    std::mt19937 rng(20240601);
    std::map<std::uintptr_t, Shadow> blocks;  // live and deferred blocks by address
    std::vector<std::uintptr_t> live;          // addresses that may be freed
    std::size_t deferred = 0;
    std::uint32_t modelSweep = gFrameNum;
    int failures = 0, aligned = 0;

    // Drops the deferred blocks that fall due from the model. It has to follow the pool's own
    // timing, or the block counts compared below would drift apart.
    auto sweepModel = [&] {
        // The pool sweeps on an allocation when the frame moved on.
        if (deferred == 0 || modelSweep == gFrameNum) return;
        modelSweep = gFrameNum;
        for (auto it = blocks.begin(); it != blocks.end();) {
            // The signed difference survives a wrap of the frame counter. With release frame 5,
            // frame 4 gives -1 and the block stays; frame 5 gives 0 and it goes.
            if (it->second.deferred &&
                static_cast<std::int32_t>(gFrameNum - it->second.releaseFrame) >= 0) {
                it = blocks.erase(it);
                --deferred;
            } else {
                ++it;
            }
        }
    };
    // Sizes are mixed: 70% are 1 to 256 bytes, 27% are 257 to 8256, and 3% are 8192 to 128191.
    auto sizeFor = [&]() -> std::size_t {
        unsigned pick = rng() % 100;
        if (pick < 70) return 1 + rng() % 256;
        if (pick < 97) return 257 + rng() % 8000;
        return 8192 + rng() % 120000;
    };

    for (int op = 0; op < kOperations; ++op) {
        unsigned kind = rng() % 100;
        if (kind < 52 || live.empty()) {
            std::size_t size = sizeFor();
            std::size_t alignment = 16;
            if (kind % 5 == 0) {
                alignment = std::size_t{32} << (rng() % 8);  // 32 ... 4096
                ++aligned;
            }
            // This must come before the allocation: the pool may hand out memory it has just
            // swept, which a stale map entry would report as an overlap.
            sweepModel();
            void* p = kind % 5 == 0 ? pool->Allocate(size, alignment) : pool->Allocate(size);
            if (!p) {
                ++failures;
                continue;
            }
            std::uintptr_t a = Addr(p);
            ASSERT_EQ(a % alignment, 0u) << "op " << op;
            ASSERT_GE(a, lo + kH);
            ASSERT_LE(a + size, hi - kH);
            ASSERT_GE(pool->UsableSize(p), size);
            // The first block at or above the new address. Checking it and its predecessor is
            // enough, since the blocks in the map are already disjoint.
            auto next = blocks.lower_bound(a);
            if (next != blocks.end()) {
                ASSERT_LE(a + size, next->first) << "overlap, op " << op;
            }
            if (next != blocks.begin()) {
                auto prev = std::prev(next);
                ASSERT_LE(prev->first + prev->second.size, a) << "overlap, op " << op;
            }
            std::uint8_t tag = static_cast<std::uint8_t>(1 + rng() % 255);
            std::memset(p, tag, size);
            blocks[a] = Shadow{size, tag, 0, false};
            live.push_back(a);
        } else {
            std::size_t k = rng() % live.size();
            std::uintptr_t a = live[k];
            // Order does not matter here, so the last address fills the gap and removal takes
            // constant time.
            live[k] = live.back();
            live.pop_back();
            Shadow& s = blocks.at(a);
            ASSERT_TRUE(Intact(reinterpret_cast<std::uint8_t*>(a), s.size, s.tag)) << "op " << op;
            void* p = reinterpret_cast<void*>(a);
            if (kind >= 95) {
                int delay = 1 + static_cast<int>(rng() % 3);
                pool->SetBlockType(p, delay);
                // The entry stays in the map until the model sweeps it, so an allocation that
                // reuses the memory too early fails the overlap check.
                s.deferred = true;
                s.releaseFrame = gFrameNum + delay;
                ++deferred;
                pool->Deallocate(p);
            } else {
                pool->Deallocate(p);
                blocks.erase(a);
            }
        }
        if (op % 200 == 199) gFrameNum = gFrameNum + 1;
        if (op % 2000 == 1999) {
            // Deferred blocks still count as allocated, which is why the whole map is compared. A
            // frame step just before does no harm, as both sides wait for an allocation to sweep.
            CMemPool::Statistics s = pool->GetStatistics();
            ASSERT_EQ(std::uint64_t{s.freeBytes} + s.usedBytes, kRegion);
            ASSERT_EQ(s.allocatedBlocks, blocks.size());
            ASSERT_EQ(s.deferredBlocks, deferred);
            ASSERT_TRUE(pool->CheckHeap()) << "op " << op;
        }
    }
    // Of the 100 kinds, 11 below 52 are multiples of 5, so about 11,000 aligned requests are
    // expected.
    EXPECT_GT(aligned, 5000);
    EXPECT_LT(failures, kOperations / 20);

    for (std::uintptr_t a : live) {
        Shadow& s = blocks.at(a);
        ASSERT_TRUE(Intact(reinterpret_cast<std::uint8_t*>(a), s.size, s.tag));
        pool->Deallocate(reinterpret_cast<void*>(a));
    }
    // Forced, because the latest deferred blocks may not be due yet.
    pool->ReleaseDeferred(true);
    CMemPool::Statistics s = pool->GetStatistics();
    EXPECT_EQ(s.allocatedBlocks, 0u);
    EXPECT_EQ(s.deferredBlocks, 0u);
    EXPECT_EQ(s.slackBytes, 0u);
    EXPECT_EQ(s.freeBlocks, 1u);
    EXPECT_EQ(s.freeBytes, fresh);
    EXPECT_TRUE(pool->CheckHeap());
    // The frame counter is global, so it is put back for the tests that follow.
    gFrameNum = 0;
}

}  // namespace
