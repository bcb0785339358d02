// The small-block allocator's lists, page carving and page release. The
// tests work on the second page set, which nothing else in the test program
// uses, and leave it empty.
#include "MemTestHelpers.h"

#include "foundation/ByteBuffer.h"
#include "foundation/MemPool.h"
#include "foundation/SmallBlockAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <thread>
#include <vector>

using namespace memtest;
using SBA = SmallBlockAllocator;

namespace {

class SmallBlock : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitMemory(CMemPool::kFirstUseHeapBytes));
        SBA::SelectSecondPageSet();
        SBA::ReleaseEmptyPages();
        ASSERT_EQ(SBA::CountPages(), 0);
        for (std::size_t size = 8; size <= 128; size += 8) ASSERT_EQ(SBA::CountFreeBlocks(size), 0);
    }
    void TearDown() override {
        for (auto [p, size] : m_Held) SBA::OutlineFree(p, size);
        SBA::ReleaseEmptyPages();
        EXPECT_EQ(SBA::CountPages(), 0);
        SBA::SelectFirstPageSet();
    }
    // Allocations the test keeps until its end.
    std::uint8_t* Hold(std::size_t size) {
        void* p = SBA::Alloc(size);
        EXPECT_NE(p, nullptr);
        m_Held.emplace_back(p, size);
        return static_cast<std::uint8_t*>(p);
    }
    // Fills a fresh page so that `left` bytes stay uncarved, the cursor 8
    // bytes past a 16-byte boundary. Returns the cursor.
    std::uint8_t* FillPageLeaving(std::size_t left) {
        EXPECT_EQ((left - 8) % 16, 0u);
        std::size_t rest = SBA::kPageSpace - left;
        while (rest > 128) {
            Hold(128);
            rest -= 128;
        }
        std::uint8_t* last = Hold(rest);  // rest % 16 == 8
        EXPECT_EQ(SBA::CountPages(), 1);
        return last + rest;
    }
    std::vector<std::pair<void*, std::size_t>> m_Held;
};

TEST_F(SmallBlock, SizesShareTheirRoundedList) {
    void* a = SBA::Alloc(8);
    SBA::OutlineFree(a, 8);
    EXPECT_EQ(SBA::CountFreeBlocks(8), 1);
    void* b = SBA::Alloc(1);
    EXPECT_EQ(b, a);
    SBA::OutlineFree(b, 1);
    EXPECT_EQ(SBA::Alloc(0), a);  // 0 bytes count as the smallest size
    SBA::OutlineFree(a, 0);

    std::uint32_t calls = CMemPoolGlobal::globalHeap.GetStatistics().allocationCalls;
    std::size_t current = SBA::ms_CurrentAllocated;
    void* big = SBA::Alloc(129);
    EXPECT_TRUE(CMemPoolGlobal::globalHeap.Contains(big));
    EXPECT_EQ(CMemPoolGlobal::globalHeap.GetStatistics().allocationCalls, calls + 1);
    EXPECT_EQ(SBA::ms_CurrentAllocated, current);
    SBA::OutlineFree(big, 129);
    EXPECT_EQ(SBA::ms_CurrentAllocated, current);
}

TEST_F(SmallBlock, CurrentAllocatedFollowsTheRoundedSizes) {
    std::size_t current = SBA::ms_CurrentAllocated;
    void* a = SBA::Alloc(20);
    EXPECT_EQ(SBA::ms_CurrentAllocated, current + 24);
    EXPECT_GE(SBA::ms_PeakAllocated, current + 24);
    SBA::OutlineFree(a, 20);
    EXPECT_EQ(SBA::ms_CurrentAllocated, current);
}

// A byte buffer takes its data from the lists once, keeps it through a
// second Init (whose capacity cannot outgrow it) and gives back exactly
// what it took, also from its destructor.
TEST_F(SmallBlock, ByteBufferTakesAndGivesBackItsData) {
    const std::size_t current = SBA::ms_CurrentAllocated;
    {
        ByteBuffer buffer;
        EXPECT_EQ(buffer.GetData(), nullptr);
        ASSERT_TRUE(buffer.Init(100));
        std::uint8_t* data = buffer.GetData();
        EXPECT_EQ(buffer.GetCapacity(), 100);
        EXPECT_EQ(buffer.GetPosition(), -1);
        EXPECT_EQ(SBA::ms_CurrentAllocated, current + 104);
        buffer.SetPosition(7);
        ASSERT_TRUE(buffer.Init(120));  // keeps its data: capacity stays within it
        EXPECT_EQ(buffer.GetData(), data);
        EXPECT_EQ(buffer.GetCapacity(), 100);
        EXPECT_EQ(buffer.GetPosition(), -1);
        ASSERT_TRUE(buffer.Init(50));
        EXPECT_EQ(buffer.GetCapacity(), 50);
        EXPECT_EQ(SBA::ms_CurrentAllocated, current + 104);
        buffer.Release();
        EXPECT_EQ(buffer.GetData(), nullptr);
        EXPECT_EQ(SBA::ms_CurrentAllocated, current);
        ASSERT_TRUE(buffer.Init(1300));  // above the lists: from the heap
        EXPECT_TRUE(CMemPoolGlobal::globalHeap.Contains(buffer.GetData()));
        ASSERT_TRUE(buffer.Init(16));
        EXPECT_EQ(SBA::ms_CurrentAllocated, current);
    }
    EXPECT_EQ(SBA::ms_CurrentAllocated, current);
    EXPECT_EQ(SBA::CountFreeBlocks(104), 1);
}

TEST_F(SmallBlock, FreshPageAlignsAndFilesTheGap) {
    auto* a = Hold(8);
    auto* b = Hold(16);
    EXPECT_EQ(Addr(a) % 16, 0u);
    EXPECT_EQ(b, a + 16);  // aligned to 16; the 8 bytes skipped are a free block
    EXPECT_EQ(SBA::CountFreeBlocks(8), 1);
    EXPECT_EQ(Hold(8), a + 8);
    EXPECT_EQ(SBA::CountFreeBlocks(8), 0);
}

TEST_F(SmallBlock, ShortPageRestIsFiledAndThePageClosed) {
    std::uint8_t* cursor = FillPageLeaving(40);
    Hold(48);  // needs 8 + 48 bytes: the 40 go onto their list
    EXPECT_EQ(SBA::CountFreeBlocks(40), 1);
    EXPECT_EQ(SBA::CountPages(), 2);
    EXPECT_EQ(Hold(40), cursor);
    EXPECT_EQ(SBA::CountFreeBlocks(40), 0);
}

TEST_F(SmallBlock, PageWithEnoughLeftStaysOpen) {
    std::uint8_t* cursor = FillPageLeaving(72);
    Hold(80);  // needs 88: a new page serves it, the first stays open
    EXPECT_EQ(SBA::CountPages(), 2);
    EXPECT_EQ(SBA::CountFreeBlocks(72), 0);
    EXPECT_EQ(Hold(64), cursor + 8);  // 8 + 64 = 72 bytes: the first page again
    EXPECT_EQ(SBA::CountFreeBlocks(8), 1);
    EXPECT_EQ(SBA::CountPages(), 2);
}

TEST_F(SmallBlock, ReleaseReturnsEveryUnusedPage) {
    // Three pages of 128-byte blocks, one block of the middle page kept.
    std::vector<void*> blocks;
    for (int i = 0; i < 3 * 256; ++i) blocks.push_back(SBA::Alloc(128));
    EXPECT_EQ(SBA::CountPages(), 3);
    void* kept = blocks[256 + 17];
    for (void* p : blocks)
        if (p != kept) SBA::OutlineFree(p, 128);
    SBA::ReleaseEmptyPages();
    EXPECT_EQ(SBA::CountPages(), 1);
    EXPECT_EQ(SBA::CountFreeBlocks(128), 255);  // only the kept page's blocks stay listed
    // The kept page serves its own free blocks again.
    void* again = SBA::Alloc(128);
    EXPECT_LT(std::abs(static_cast<long long>(Addr(again) - Addr(kept))), 32768);
    SBA::OutlineFree(again, 128);
    SBA::OutlineFree(kept, 128);
    SBA::ReleaseEmptyPages();
    EXPECT_EQ(SBA::CountPages(), 0);
    EXPECT_EQ(SBA::CountFreeBlocks(128), 0);
}

TEST_F(SmallBlock, MixedSizesKeepTheirPageAlive) {
    // Blocks of many sizes on one page; the page goes only when all are back.
    std::vector<std::pair<void*, std::size_t>> blocks;
    for (std::size_t i = 0; i < 200; ++i) {
        std::size_t size = 8 * (1 + i % 16);
        blocks.emplace_back(SBA::Alloc(size), size);
    }
    ASSERT_EQ(SBA::CountPages(), 1);
    auto last = blocks.back();
    blocks.pop_back();
    for (auto [p, size] : blocks) SBA::OutlineFree(p, size);
    SBA::ReleaseEmptyPages();
    EXPECT_EQ(SBA::CountPages(), 1);
    SBA::OutlineFree(last.first, last.second);
    SBA::ReleaseEmptyPages();
    EXPECT_EQ(SBA::CountPages(), 0);
}

TEST_F(SmallBlock, ReserveAppendsPagesToTheSecondSet) {
    SBA::ReservePages(786432);
    EXPECT_EQ(SBA::CountPages(), 24);
    Hold(64);
    EXPECT_EQ(SBA::CountPages(), 24);  // served from the reserve
    // Released pages that were never carved go back too.
    for (auto [p, size] : m_Held) SBA::OutlineFree(p, size);
    m_Held.clear();
    SBA::ReleaseEmptyPages();
    EXPECT_EQ(SBA::CountPages(), 0);
}

TEST_F(SmallBlock, StringsAndListsUseTheAllocator) {
    using String = std::basic_string<char, std::char_traits<char>, SmallBlockAllocTemplate<char>>;
    std::size_t current = SBA::ms_CurrentAllocated;
    {
        String s("a text longer than the short-string buffer of the library");
        s += " and some more";
        std::list<int, SmallBlockAllocTemplate<int>> l{1, 2, 3};
        EXPECT_GT(SBA::ms_CurrentAllocated, current);
        EXPECT_EQ(s.substr(0, 6), "a text");
        EXPECT_EQ(l.back(), 3);
    }
    EXPECT_EQ(SBA::ms_CurrentAllocated, current);
}

TEST_F(SmallBlock, TwoThreadsUnderTheSemaphore) {
    SBA::m_bUseSemaphore = 1;
    auto worker = [](std::uint8_t fill, unsigned seed) {
        std::vector<std::pair<std::uint8_t*, std::size_t>> live;
        bool ok = true;
        for (int i = 0; i < 20000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            if (live.size() < 200 && (seed >> 31) == 0) {
                std::size_t size = 1 + (seed >> 8) % 128;
                auto* p = static_cast<std::uint8_t*>(SBA::Alloc(size));
                std::fill(p, p + size, fill);
                live.emplace_back(p, size);
            } else if (!live.empty()) {
                std::size_t k = (seed >> 4) % live.size();
                auto [p, size] = live[k];
                ok = ok && std::all_of(p, p + size, [fill](std::uint8_t v) { return v == fill; });
                SBA::OutlineFree(p, size);
                live[k] = live.back();
                live.pop_back();
            }
        }
        for (auto [p, size] : live) SBA::OutlineFree(p, size);
        return ok;
    };
    std::size_t current = SBA::ms_CurrentAllocated;
    bool okOther = false;
    std::thread other([&] { okOther = worker(0xC3, 5); });
    bool okMain = worker(0x3C, 9);
    other.join();
    SBA::m_bUseSemaphore = 0;
    EXPECT_TRUE(okOther);
    EXPECT_TRUE(okMain);
    EXPECT_EQ(SBA::ms_CurrentAllocated, current);
}

}  // namespace
