// The heap pool's layout, split and merge rules, deferred release, failure
// report and front ends. Thresholds are written in terms of the header size.
#include "MemTestHelpers.h"

#include "foundation/MemPool.h"
#include "foundation/FrameNum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

using namespace memtest;

namespace {

constexpr std::size_t kRegion = 1u << 20;

TEST(MemPool, FreshRegionHoldsSentinelsAndOneFreeBlock) {
    struct Case {
        std::size_t region;
        int classes;
    };
    // The class count depends on the region size: 16 KiB gets 11 classes, while 32 KiB and the
    // larger regions here get 12.
    for (Case c : {Case{25u << 20, 12}, Case{32u << 10, 12}, Case{16u << 10, 11}, Case{1u << 20, 12}}) {
        SCOPED_TRACE(c.region);
        TestPool pool(c.region);
        EXPECT_EQ(pool->ClassCount(), c.classes);
        CMemPool::Statistics s = pool->GetStatistics();
        // Besides one header per class there are two more: the free block's own and one at the end
        // of the region. With 11 classes that makes 13 headers, and freeBytes counts the payload
        // behind them.
        std::uint32_t fresh = static_cast<std::uint32_t>(c.region - (c.classes + 2) * kH);
        EXPECT_EQ(s.freeBytes, fresh);
        EXPECT_EQ(s.usedBytes, (c.classes + 2) * kH);
        EXPECT_EQ(s.freeBlocks, 1u);
        EXPECT_EQ(s.largestFreeBlock, fresh);
        EXPECT_EQ(s.allocatedBlocks, 0u);
        EXPECT_TRUE(pool->CheckHeap());
    }
}

TEST(MemPool, InitTakesOneHostBlockAndLaysOutTheRegion) {
    CMemPool pool;
    {
        // The scope ends the capture right after the one allocation that is meant to fail.
        DebugCapture quiet;
        EXPECT_EQ(pool.Allocate(16), nullptr);  // no region yet
    }
    ASSERT_TRUE(pool.Init((1u << 20) + 40, "Local Heap"));  // rounded down to 64
    // A second Init is refused and must leave the first region and its name as they were.
    EXPECT_FALSE(pool.Init(1u << 20, "Again"));
    EXPECT_STREQ(pool.GetName(), "Local Heap");
    EXPECT_EQ(Addr(pool.GetRegionBase()) % 64, 0u);
    CMemPool::Statistics s = pool.GetStatistics();
    // The request of 1048576 + 40 bytes ends up as a region of 1048512 bytes that starts on a
    // 64-byte boundary.
    EXPECT_EQ(s.regionBytes, (1u << 20) - 64);
    EXPECT_EQ(s.freeBytes, s.regionBytes - (pool.ClassCount() + 2) * kH);
    void* p = pool.Allocate(1000);
    EXPECT_TRUE(pool.Contains(p));
    pool.Deallocate(p);
    EXPECT_TRUE(pool.CheckHeap());
}

// Each class starts at a power of two, from 32 for class 1 up to 32768 for class 11. Smaller sizes
// fall into class 0, and larger ones stay in the last class: 32767 is still in class 10, while
// 32768 and 1 << 24 are both in class 11.
TEST(MemPool, SizeClasses) {
    TestPool pool(kRegion);
    struct Case {
        std::size_t size;
        int sizeClass;
    };
    for (Case c : {Case{0, 0}, Case{16, 0}, Case{31, 0}, Case{32, 1}, Case{63, 1}, Case{64, 2},
                   Case{32767, 10}, Case{32768, 11}, Case{1u << 24, 11}}) {
        EXPECT_EQ(pool->SizeClass(c.size), c.sizeClass) << c.size;
    }
}

TEST(MemPool, RequestIsRoundedAndTailSplitOff) {
    TestPool pool(kRegion);
    std::uint32_t fresh = pool->GetStatistics().freeBytes;
    void* p = pool->Allocate(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Addr(p), pool.FirstBlock() + kH);
    EXPECT_EQ(Addr(p) % 16, 0u);
    // With no alignment gap the stored back pointer leads exactly one header back, to the start of
    // the block.
    EXPECT_EQ(BackPointer(p), pool.FirstBlock());
    // 100 is rounded up to the next multiple of 16.
    EXPECT_EQ(pool->UsableSize(p), 112u);
    CMemPool::Statistics s = pool->GetStatistics();
    EXPECT_EQ(s.freeBytes, fresh - 112 - kH);  // the tail block is the rest minus a header
    EXPECT_EQ(s.freeBlocks, 1u);
    EXPECT_EQ(s.allocatedBlocks, 1u);
    // The 12 bytes of rounding are not slack. Slack is what a block holds beyond the rounded
    // request.
    EXPECT_EQ(s.slackBytes, 0u);
    EXPECT_TRUE(pool->CheckHeap());
    // The release merges the block with the tail behind it, so the tail's header becomes free
    // payload again and the count returns to its first value.
    pool->Deallocate(p);
    EXPECT_EQ(pool->GetStatistics().freeBytes, fresh);
    EXPECT_TRUE(pool->CheckHeap());
}

// A free block of `size` bytes with allocated neighbours on both sides.
void* MakeIsolatedFreeBlock(CMemPool& pool, std::size_t size) {
    void* block = pool.Allocate(size);
    // The guard is kept allocated on purpose. Without it the released block would merge with the
    // large free tail and no hole of the wanted size would exist.
    void* guard = pool.Allocate(4096);
    EXPECT_NE(guard, nullptr);
    pool.Deallocate(block);
    // The block is already released: callers may compare this address but must not access the
    // memory through it.
    return block;
}

TEST(MemPool, RemainderUpToSplitWasteStaysAsSlack) {
    struct Case {
        std::size_t remainder;
        bool split;
    };
    // Probes the split limit from both sides in steps of 16, the rounding unit. A remainder equal
    // to kSplitWaste still stays in the block; 16 bytes more are split off.
    for (Case c : {Case{CMemPool::kSplitWaste - 16, false}, Case{CMemPool::kSplitWaste, false},
                   Case{CMemPool::kSplitWaste + 16, true}}) {
        SCOPED_TRACE(c.remainder);
        TestPool pool(kRegion);
        const std::size_t size = 1024;
        void* hole = MakeIsolatedFreeBlock(*pool, size);
        std::uint32_t freeBlocks = pool->GetStatistics().freeBlocks;
        void* p = pool->Allocate(size - c.remainder);
        // The hole must be chosen over the much larger tail, or the remainder under test would not
        // arise.
        ASSERT_EQ(p, hole);
        CMemPool::Statistics s = pool->GetStatistics();
        if (c.split) {
            EXPECT_EQ(s.freeBlocks, freeBlocks);  // the hole is gone, a tail block took its place
            EXPECT_EQ(s.slackBytes, 0u);
            EXPECT_EQ(pool->UsableSize(p), size - c.remainder);
        } else {
            EXPECT_EQ(s.freeBlocks, freeBlocks - 1);
            // The caller gets the entire hole, and the unasked part shows up both as slack and in
            // the usable size.
            EXPECT_EQ(s.slackBytes, c.remainder);
            EXPECT_EQ(pool->UsableSize(p), size);
        }
        EXPECT_TRUE(pool->CheckHeap());
    }
}

TEST(MemPool, SmallestFittingBlockIsTaken) {
    TestPool pool(kRegion);
    // Holes of 2048, 1536 and 1280 bytes in one class, allocated between.
    void* a = pool->Allocate(2048);
    // These small blocks stay allocated, so the holes on either side of them cannot merge.
    pool->Allocate(64);
    void* b = pool->Allocate(1536);
    pool->Allocate(64);
    void* c = pool->Allocate(1280);
    pool->Allocate(64);
    pool->Deallocate(a);
    pool->Deallocate(b);
    pool->Deallocate(c);
    // 1400 rounds to 1408, which 1280 cannot hold, so 1536 is the closest fit. Next, 1024 goes
    // into the 1280 hole. For 1100, rounded to 1104, what is left of those two is too small, and
    // the 2048 hole beats the tail.
    EXPECT_EQ(pool->Allocate(1400), b);
    EXPECT_EQ(pool->Allocate(1024), c);
    EXPECT_EQ(pool->Allocate(1100), a);
    EXPECT_TRUE(pool->CheckHeap());
}

TEST(MemPool, LargeAlignmentSplitsOffTheGap) {
    // The region starts on a 4096 boundary; the first payload lies at
    // classes * H + H, far below the next boundary.
    TestPool pool(kRegion);
    const std::uintptr_t boundary = Addr(pool.Base()) + 4096;
    std::uint32_t freeBefore = pool->GetStatistics().freeBlocks;
    void* p = pool->Allocate(256, 4096);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Addr(p), boundary);
    // The gap has become a free block of its own, so the header sits directly in front of the
    // aligned payload.
    EXPECT_EQ(BackPointer(p), boundary - kH);
    CMemPool::Statistics s = pool->GetStatistics();
    EXPECT_EQ(s.freeBlocks, freeBefore + 1);  // the gap in front and the tail
    EXPECT_EQ(s.slackBytes, 0u);
    EXPECT_TRUE(pool->CheckHeap());
    pool->Deallocate(p);
    // Releasing the block joins it with the gap before it and the tail behind it.
    EXPECT_EQ(pool->GetStatistics().freeBlocks, 1u);
    EXPECT_TRUE(pool->CheckHeap());
}

TEST(MemPool, SmallAlignmentGapStaysInTheBlock) {
    TestPool pool(kRegion);
    const std::uintptr_t boundary = Addr(pool.Base()) + 4096;
    const std::size_t gap = 48;
    // The test depends on a gap that is too small to be split off, so it stops here if the limit
    // ever drops below 48.
    ASSERT_LE(gap, CMemPool::kSplitWaste);
    // A first block that ends so that the next payload starts `gap` bytes
    // below the boundary.
    std::size_t first = boundary - gap - kH - (pool.FirstBlock() + kH);
    void* filler = pool->Allocate(first);
    ASSERT_NE(filler, nullptr);
    // The base alignment path, as MemAlign did it, and the explicit one.
    std::size_t old = pool->SetBaseAlignment(4096);
    EXPECT_EQ(old, 16u);
    void* p = pool->Allocate(256);
    pool->SetBaseAlignment(old);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Addr(p), boundary);
    EXPECT_EQ(BackPointer(p), boundary - gap - kH);  // further back than one header
    // The 48 bytes in front of the payload belong to the block and are counted as slack.
    EXPECT_EQ(pool->GetStatistics().slackBytes, gap);
    EXPECT_TRUE(pool->CheckHeap());
    pool->Deallocate(p);
    // Once the first block is released the same gap exists again, so the explicit alignment must
    // lead to the same address.
    void* q = pool->Allocate(256, 4096);
    EXPECT_EQ(q, p);
    EXPECT_TRUE(pool->CheckHeap());
}

TEST(MemPool, ThreeAdjacentBlocksMergeInAnyOrder) {
    // The order must start sorted: next_permutation then goes through all six orders and returns
    // false after the last, which ends the loop.
    std::array<int, 3> order{0, 1, 2};
    const std::array<std::size_t, 3> sizes{64, 128, 256};
    do {
        SCOPED_TRACE(testing::PrintToString(order));
        TestPool pool(kRegion);
        void* blocks[3];
        for (int i = 0; i < 3; ++i) blocks[i] = pool->Allocate(sizes[i]);
        // Keeps the merged block apart from the tail, so the two can be counted separately.
        void* guard = pool->Allocate(64);
        ASSERT_NE(guard, nullptr);
        for (int i : order) pool->Deallocate(blocks[i]);
        CMemPool::Statistics s = pool->GetStatistics();
        // The merged block and the tail.
        EXPECT_EQ(s.freeBlocks, 2u);
        // The merged block is filed again: a request of exactly its size
        // takes it back at the first block's address.
        EXPECT_EQ(pool->Allocate(64 + 128 + 256 + 2 * kH), blocks[0]);
        EXPECT_TRUE(pool->CheckHeap());
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(MemPool, DeferredReleaseWaitsForItsFrame) {
    struct Case {
        std::uint32_t start;
        int delay;
        int framesToRelease;
    };
    // The second case takes the frame counter through its wrap: released at 0xFFFFFFFF with a
    // delay of 2, the block must wait through frame 0 and come free at frame 1.
    for (Case c : {Case{100, 2, 2}, Case{0xFFFFFFFFu, 2, 2}, Case{7, 1, 1}, Case{7, 5, 5}}) {
        SCOPED_TRACE(c.start);
        TestPool pool(kRegion);
        gFrameNum = c.start;
        void* p = pool->Allocate(512);
        pool->SetBlockType(p, c.delay);
        pool->Deallocate(p);
        // An allocation in each frame before the due one gives the pool a chance to sweep, and the
        // block must still be held back. The small block is released at once, so it does not
        // disturb the later counts.
        for (int f = 0; f < c.framesToRelease; ++f) {
            gFrameNum = c.start + f;
            void* q = pool->Allocate(16);
            EXPECT_EQ(pool->GetStatistics().deferredBlocks, 1u) << "frame +" << f;
            EXPECT_NE(q, p);
            pool->Deallocate(q);
        }
        gFrameNum = c.start + c.framesToRelease;
        EXPECT_EQ(pool->GetStatistics().deferredBlocks, 1u);  // nothing happens until an allocation
        void* q = pool->Allocate(16);
        CMemPool::Statistics s = pool->GetStatistics();
        EXPECT_EQ(s.deferredBlocks, 0u);
        // Just the new block is left, as a deferred block counts as allocated until it is swept.
        EXPECT_EQ(s.allocatedBlocks, 1u);
        EXPECT_EQ(q, p);  // the released block is the first again
        EXPECT_TRUE(pool->CheckHeap());
    }
    gFrameNum = 0;
}

TEST(MemPool, ForcedSweepAndSwitchReleaseAtOnce) {
    TestPool pool(kRegion);
    gFrameNum = 50;
    void* a = pool->Allocate(512);
    void* b = pool->Allocate(512);
    void* c = pool->Allocate(512);
    for (void* p : {a, b, c}) pool->SetBlockType(p, 2);
    pool->Deallocate(a);
    pool->Deallocate(b);
    EXPECT_EQ(pool->GetStatistics().deferredBlocks, 2u);
    // Released in frame 50 with a delay of 2, the blocks are due in frame 52, so an unforced sweep
    // leaves both in place.
    pool->ReleaseDeferred(false);  // not due yet
    EXPECT_EQ(pool->GetStatistics().deferredBlocks, 2u);
    pool->ReleaseDeferred(true);
    EXPECT_EQ(pool->GetStatistics().deferredBlocks, 0u);
    EXPECT_EQ(pool->GetStatistics().allocatedBlocks, 1u);

    // With the switch off, a block that was given a delay is released immediately all the same.
    pool->EnableDeferredRelease(false);
    pool->Deallocate(c);
    EXPECT_EQ(pool->GetStatistics().deferredBlocks, 0u);
    EXPECT_EQ(pool->GetStatistics().allocatedBlocks, 0u);
    EXPECT_EQ(pool->GetStatistics().freeBlocks, 1u);
    pool->EnableDeferredRelease(true);
    EXPECT_TRUE(pool->CheckHeap());
    gFrameNum = 0;
}

TEST(MemPool, FailureIsReportedAndReturnsNull) {
    TestPool pool(64u << 10);
    DebugCapture capture;
    // An untouched region has one free block, so its size is also the largest request that can
    // succeed.
    std::uint32_t fresh = pool->GetStatistics().freeBytes;
    EXPECT_EQ(pool->Allocate(fresh + 16), nullptr);
    // Rounding this size up to 16 in plain size_t arithmetic would wrap to 0, so the pool has to
    // refuse it rather than serve a tiny block.
    EXPECT_EQ(pool->Allocate(static_cast<std::size_t>(-1)), nullptr);
    EXPECT_EQ(pool->Allocate(64, 3), nullptr);  // not a power of two
    // A power of two, but far larger than the region.
    EXPECT_EQ(pool->Allocate(64, std::size_t{1} << 40), nullptr);
    EXPECT_NE(capture.Text().find("ALLOC FAIL..."), std::string::npos);
    // The largest request that fits still does.
    void* p = pool->Allocate(fresh);
    EXPECT_NE(p, nullptr);
    // The previous request took the one free block whole, so even the smallest request must fail
    // now.
    EXPECT_EQ(pool->Allocate(16), nullptr);
    pool->Deallocate(p);
    EXPECT_TRUE(pool->CheckHeap());
}

// A request for zero bytes still takes a real block with its own address, which has to be released
// like any other. Releasing null does nothing.
TEST(MemPool, ZeroBytesGiveDistinctBlocks) {
    TestPool pool(kRegion);
    void* a = pool->Allocate(0);
    void* b = pool->Allocate(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    pool->Deallocate(a);
    pool->Deallocate(b);
    pool->Deallocate(nullptr);
    EXPECT_EQ(pool->GetStatistics().freeBlocks, 1u);
    EXPECT_TRUE(pool->CheckHeap());
}

TEST(MemPoolGlobal, FrontEndsCountTheirCalls) {
    ASSERT_TRUE(InitMemory(CMemPool::kFirstUseHeapBytes));
    CMemPool& heap = CMemPoolGlobal::globalHeap;
    EXPECT_STREQ(heap.GetName(), "Global Heap");
    // Other tests use the same global heap, so the counters are compared as differences and not as
    // absolute values.
    CMemPool::Statistics before = heap.GetStatistics();
    void* a = Malloc(40);
    // MemAlign takes the alignment first, the reverse of the pool's Allocate.
    void* b = MemAlign(256, 40);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Addr(a) % 16, 0u);
    EXPECT_EQ(Addr(b) % 256, 0u);
    EXPECT_TRUE(heap.Contains(a));
    Free(a);
    Free(b);
    Free(nullptr);
    CMemPool::Statistics after = heap.GetStatistics();
    EXPECT_EQ(after.allocationCalls - before.allocationCalls, 2u);
    // Three calls to Free but two releases: a null pointer is not counted.
    EXPECT_EQ(after.releaseCalls - before.releaseCalls, 2u);
    EXPECT_EQ(after.allocatedBlocks, before.allocatedBlocks);
    EXPECT_LE(heap.GetStatistics().regionBytes, CMemPool::kMaxRegionBytes);
}

TEST(MemPoolGlobal, ReallocAllocatesCopiesAndFrees) {
    CMemPool& heap = CMemPoolGlobal::globalHeap;
    // With a null pointer Realloc simply allocates.
    auto* p = static_cast<std::uint8_t*>(Realloc(nullptr, 24));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 24; ++i) p[i] = static_cast<std::uint8_t>(i + 1);
    // The count includes the block just made and is the baseline for the checks below.
    std::uint32_t blocks = heap.GetStatistics().allocatedBlocks;

    auto* grown = static_cast<std::uint8_t*>(Realloc(p, 4000));
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(grown[i], i + 1);
    EXPECT_EQ(heap.GetStatistics().allocatedBlocks, blocks);  // the old block went back

    // When shrinking, the bytes up to the new size must survive.
    auto* shrunk = static_cast<std::uint8_t*>(Realloc(grown, 8));
    ASSERT_NE(shrunk, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(shrunk[i], i + 1);

    {
        DebugCapture quiet;
        EXPECT_EQ(Realloc(shrunk, static_cast<std::size_t>(-1) / 2), nullptr);
    }
    EXPECT_EQ(shrunk[7], 8);  // a failed realloc leaves the block alone
    // Size zero releases the block and returns null. Unlike the failure above, the pointer is no
    // longer valid afterwards, and the block count drops by one.
    EXPECT_EQ(Realloc(shrunk, 0), nullptr);
    EXPECT_EQ(heap.GetStatistics().allocatedBlocks, blocks - 1);
}

TEST(MemPoolGlobal, OperatorNewEntryPointsFindTheirBlocks) {
    // Several tests call InitMemory and expect true, so in a shared process a repeat call must
    // succeed as well.
    ASSERT_TRUE(InitMemory(CMemPool::kFirstUseHeapBytes));
    void* a = HeapOperatorNew(100, 16);
    void* b = HeapOperatorNew(100, 128);
    EXPECT_TRUE(CMemPoolGlobal::globalHeap.Contains(a));
    EXPECT_EQ(Addr(b) % 128, 0u);
    // A block the host allocator made before the heap existed goes back
    // there.
    void* host = std::malloc(32);
    EXPECT_FALSE(CMemPoolGlobal::globalHeap.Contains(host));
    // The one delete entry point has to tell the two kinds of block apart by address, as the
    // caller does not say which allocator made them.
    HeapOperatorDelete(host);
    HeapOperatorDelete(a);
    HeapOperatorDelete(b);
    HeapOperatorDelete(nullptr);
    // 24 is not a power of two, so this is refused although the size is small.
    EXPECT_EQ(HeapOperatorNew(8, 24), nullptr);
    EXPECT_TRUE(CMemPoolGlobal::globalHeap.CheckHeap());
}

// A request the heap cannot serve: Malloc and the nothrow path answer null,
// the throwing operator new stops with the out-of-memory report instead of
// handing null to a constructor.
TEST(MemPoolGlobalDeathTest, OperatorNewStopsWhenTheHeapIsExhausted) {
    // GoogleTest runs suites whose names end in DeathTest first, so the heap may not exist yet
    // when this test starts.
    ASSERT_TRUE(InitMemory(CMemPool::kFirstUseHeapBytes));
    const std::size_t huge = std::size_t(CMemPool::kFirstUseHeapBytes) * 4;
    {
        DebugCapture quiet;
        EXPECT_EQ(Malloc(huge), nullptr);
        EXPECT_EQ(HeapOperatorNew(huge, 16), nullptr);
    }
    // A request that fits must come back normally, which shows that the stop below is caused by
    // the size.
    void* small = HeapOperatorNewOrStop(64, 16);
    EXPECT_NE(small, nullptr);
    HeapOperatorDelete(small);
    // The statement runs in a child process, so the stop does not end the test run. The pattern is
    // matched against the child's standard error and leaves the byte count open.
    EXPECT_DEATH(HeapOperatorNewOrStop(huge, 16), "OUT OF MEMORY: [0-9]+ bytes \\(alignment 16\\)");
}

// Two threads allocate with different alignments at once: each must get
// its own alignment and the heap must stay whole.
TEST(MemPool, TwoThreadsWithDifferentAlignments) {
    TestPool pool(8u << 20);
    // Runs one thread's random mix of allocations and releases and returns whether every check
    // held. Apart from the pool it works on its own data, and the sticky flag leaves the
    // assertions to the main thread.
    auto worker = [&](std::size_t alignment, std::uint8_t fill, int seed) {
        std::vector<std::pair<std::uint8_t*, std::size_t>> live;
        unsigned state = static_cast<unsigned>(seed);
        bool ok = true;
        for (int i = 0; i < 6000; ++i) {
            // A linear congruential step that wraps at 32 bits. Its lowest bits repeat quickly, so
            // the choices below use higher ones.
            state = state * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so with fewer than 64 live blocks 10 of 16 steps
            // allocate. At 64 the step releases instead, which bounds the memory each thread
            // holds.
            if (live.size() < 64 && (state >> 28) < 10) {
                std::size_t size = 16 + ((state >> 8) % 700);
                auto* p = static_cast<std::uint8_t*>(pool->Allocate(size, alignment));
                if (!p) continue;
                ok = ok && Addr(p) % alignment == 0 && pool->UsableSize(p) >= size;
                std::memset(p, fill, size);
                live.emplace_back(p, size);
            } else if (!live.empty()) {
                std::size_t k = (state >> 4) % live.size();
                // The binding copies the pair, so the entry can be overwritten below while p is
                // still in use.
                auto [p, size] = live[k];
                // Each thread has its own fill value, so a block shared by mistake would show the
                // other thread's bytes.
                ok = ok && std::all_of(p, p + size, [fill](std::uint8_t v) { return v == fill; });
                pool->Deallocate(p);
                live[k] = live.back();
                live.pop_back();
            }
        }
        for (auto [p, size] : live) pool->Deallocate(p);
        return ok;
    };
    bool okA = false;
    std::thread other([&] { okA = worker(4096, 0xA5, 7); });
    bool okB = worker(16, 0x5A, 11);
    // okA is written by the other thread and may be read only after the join, which also ensures
    // that both workers have returned their blocks before the heap is checked.
    other.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
    EXPECT_TRUE(pool->CheckHeap());
    EXPECT_EQ(pool->GetStatistics().freeBlocks, 1u);
}

}  // namespace
