#include "match/AiHeap.h"

#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <string>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint16_t kNone = AiHeap::kNone;

struct Area {
    explicit Area(std::uint32_t bytes) : size(bytes), mem(static_cast<std::uint8_t*>(std::aligned_alloc(128, bytes))) {}
    ~Area() { std::free(mem); }
    std::uint32_t size;
    std::uint8_t* mem;
};

// Walks the block list and checks what must hold after every operation:
// blocks tile the area in address order, links agree both ways, no two free
// blocks are neighbours, the cursor names the lowest free block, topUsed the
// highest used block, and every record is either in the list or on the stack.
void CheckInvariants(const AiHeap& heap)
{
    std::uint16_t lowestFree = kNone;
    std::uint16_t highestUsed = kNone;
    int blocks = 0;
    std::uint32_t expectOffset = 0;
    std::uint16_t prev = kNone;
    bool prevFree = false;
    for (std::uint16_t i = heap.GetHead(); i != kNone; i = heap.GetRecord(i).next) {
        const AiHeap::BlockRecord& r = heap.GetRecord(i);
        ASSERT_EQ(r.prev, prev);
        ASSERT_EQ(r.offset, expectOffset);
        ASSERT_GT(r.SizeGranules(), 0u);
        if (!r.IsUsed()) {
            ASSERT_FALSE(prevFree) << "two neighbouring free blocks were not merged";
            if (lowestFree == kNone) {
                lowestFree = i;
            }
        } else {
            highestUsed = i;
        }
        prevFree = !r.IsUsed();
        expectOffset += r.SizeGranules();
        prev = i;
        ++blocks;
    }
    EXPECT_EQ(expectOffset * 16, heap.GetSize());
    EXPECT_EQ(heap.GetCursor(), lowestFree);
    EXPECT_EQ(heap.GetTopUsed(), highestUsed);
    EXPECT_EQ(heap.GetFreeRecordCount(), AiHeap::kRecordCount - blocks);
}

// Collects what is printed on the debug channel while it lives.
struct DebugCapture {
    DebugCapture() { previous = kvoSetDebugSink(&Sink, this); }
    ~DebugCapture() { kvoSetDebugSink(previous, nullptr); }
    static void Sink(const char* text, std::size_t length, void* user)
    {
        static_cast<DebugCapture*>(user)->text.append(text, length);
    }
    KvoDebugSink previous;
    std::string text;
};

int BlockCount(const AiHeap& heap)
{
    return AiHeap::kRecordCount - heap.GetFreeRecordCount();
}

}  // namespace

TEST(AiHeap, HostAreaIsTwiceTheConsoleArea)
{
    EXPECT_EQ(AiHeap::GetAreaSize(), 491520u);
    Area area(AiHeap::GetAreaSize());
    AiHeap heap(area.mem, area.size);
    EXPECT_EQ(heap.GetPageCount(), 481);
    CheckInvariants(heap);
    // The first record taken is the top of the free stack.
    EXPECT_EQ(heap.GetHead(), 767);
}

// A script of allocations ({'A', bytes}) and frees of the block made by an
// earlier allocation ({'F', n}: the n-th allocation); the invariants are
// checked after every step.
TEST(AiHeap, ScriptsKeepCursorTopUsedAndMerging)
{
    struct Step {
        char op;
        int value;
    };
    struct Script {
        const char* name;
        std::vector<Step> steps;
        int blocksAtEnd;
    };
    const std::vector<Script> scripts = {
        {"fill then free in order", {{'A', 100}, {'A', 200}, {'A', 300}, {'F', 0}, {'F', 1}, {'F', 2}}, 1},
        {"free in reverse", {{'A', 16}, {'A', 16}, {'A', 16}, {'F', 2}, {'F', 1}, {'F', 0}}, 1},
        {"middle hole is reused first fit", {{'A', 64}, {'A', 64}, {'A', 64}, {'F', 1}, {'A', 32}, {'A', 32}}, 5},
        {"free top block moves topUsed down", {{'A', 48}, {'A', 48}, {'A', 48}, {'F', 2}}, 3},
        {"free top with a free block below", {{'A', 48}, {'A', 48}, {'A', 48}, {'F', 1}, {'F', 2}}, 2},
        {"bridge between two free blocks", {{'A', 32}, {'A', 32}, {'A', 32}, {'A', 32}, {'F', 0}, {'F', 2}, {'F', 1}}, 3},
        {"odd and zero sizes round up", {{'A', 1}, {'A', 15}, {'A', 17}, {'A', 0}, {'A', 33}, {'F', 1}, {'F', 3}, {'A', 5}}, 6},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        Area area(16384);
        AiHeap heap(area.mem, area.size);
        std::vector<void*> ptrs;
        for (const Step& step : s.steps) {
            if (step.op == 'A') {
                void* p = heap.Alloc(static_cast<std::uint32_t>(step.value));
                ASSERT_NE(p, nullptr);
                EXPECT_EQ((static_cast<std::uint8_t*>(p) - area.mem) % 16, 0);
                ptrs.push_back(p);
            } else {
                heap.Free(ptrs[static_cast<std::size_t>(step.value)]);
            }
            CheckInvariants(heap);
        }
        EXPECT_EQ(BlockCount(heap), s.blocksAtEnd);
    }
}

// Under a long churn of mixed sizes every allocation lands on the first free
// block, in address order, that holds it: the block the list itself names.
TEST(AiHeap, ChurnAllocatesFirstFitInAddressOrder)
{
    Area area(65536);
    AiHeap heap(area.mem, area.size);
    std::vector<void*> live;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffffu;
    };
    for (int step = 0; step < 4000; ++step) {
        if (!live.empty() && (next() % 100 < 45 || live.size() > 200)) {
            const std::size_t i = next() % live.size();
            heap.Free(live[i]);
            live[i] = live.back();
            live.pop_back();
            continue;
        }
        const std::uint32_t bytes = next() % 7 == 0 ? 300 + next() % 900 : 1 + next() % 120;
        const std::uint32_t request = (bytes + 15) & ~15u;
        std::uint8_t* expected = nullptr;
        for (std::uint16_t b = heap.GetHead(); b != kNone; b = heap.GetRecord(b).next) {
            const AiHeap::BlockRecord& r = heap.GetRecord(b);
            if (!r.IsUsed() && r.SizeGranules() * 16 >= request) {
                expected = area.mem + r.offset * 16u;
                break;
            }
        }
        void* p = heap.Alloc(bytes);
        ASSERT_EQ(p, expected) << "step " << step;
        if (p != nullptr) {
            live.push_back(p);
        }
        if (step % 97 == 0) {
            CheckInvariants(heap);
        }
    }
    CheckInvariants(heap);
}

TEST(AiHeap, ExactFitTakesBlockWholeAndMergeReturnsRecords)
{
    Area area(4096);
    AiHeap heap(area.mem, area.size);
    void* a = heap.Alloc(64);
    void* b = heap.Alloc(64);
    void* c = heap.Alloc(64);
    void* d = heap.Alloc(64);
    ASSERT_TRUE(a && b && c && d);
    heap.Free(b);
    const int records = heap.GetFreeRecordCount();
    // A request of exactly the hole's size takes it whole: no new record.
    void* b2 = heap.Alloc(64);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(heap.GetFreeRecordCount(), records);
    CheckInvariants(heap);

    // Free a and c, then b between them: one free block spans all three and
    // two records go back to the stack.
    heap.Free(a);
    heap.Free(c);
    const int before = heap.GetFreeRecordCount();
    heap.Free(b2);
    EXPECT_EQ(heap.GetFreeRecordCount(), before + 2);
    CheckInvariants(heap);
    EXPECT_EQ(heap.GetCursor(), heap.GetHead());
    EXPECT_EQ(heap.GetRecord(heap.GetHead()).SizeGranules(), 12u);
}

TEST(AiHeap, ExhaustionAnswersNullAndLeavesHeapIntact)
{
    Area area(1024);
    AiHeap heap(area.mem, area.size);
    void* a = heap.Alloc(512);
    void* b = heap.Alloc(512);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(heap.GetCursor(), kNone);
    {
        DebugCapture capture;
        EXPECT_EQ(heap.Alloc(16), nullptr);  // no free block at all
        EXPECT_NE(capture.text.find("AiHeap: exhausted"), std::string::npos);
    }
    CheckInvariants(heap);
    heap.Free(a);
    EXPECT_EQ(heap.Alloc(528), nullptr);  // larger than any free block
    CheckInvariants(heap);
    EXPECT_NE(heap.Alloc(512), nullptr);
    CheckInvariants(heap);
}

TEST(AiHeap, RunningOutOfRecordsAnswersNull)
{
    Area area(AiHeap::GetAreaSize());
    AiHeap heap(area.mem, area.size);
    // Every split needs a record: 767 allocations leave one record for the
    // free tail, and the next split cannot be made.
    int made = 0;
    while (heap.Alloc(16) != nullptr) {
        ++made;
        ASSERT_LE(made, AiHeap::kRecordCount);
    }
    EXPECT_EQ(made, AiHeap::kRecordCount - 1);
    EXPECT_EQ(heap.GetFreeRecordCount(), 0);
    CheckInvariants(heap);
    // The free tail can still be taken whole.
    const std::uint32_t tail = heap.GetRecord(heap.GetCursor()).SizeGranules() * 16;
    EXPECT_NE(heap.Alloc(tail), nullptr);
    CheckInvariants(heap);
}

TEST(AiHeap, FreeOfForeignPointersIsIgnored)
{
    Area area(2048);
    AiHeap heap(area.mem, area.size);
    void* a = heap.Alloc(100);
    ASSERT_NE(a, nullptr);
    int local = 0;
    heap.Free(&local);
    heap.Free(static_cast<std::uint8_t*>(a) + 16);  // inside a block
    heap.Free(nullptr);
    CheckInvariants(heap);
    heap.Free(a);
    heap.Free(a);  // twice
    CheckInvariants(heap);
    EXPECT_EQ(BlockCount(heap), 1);
}

TEST(AiHeap, FreeFindsBlocksAcrossPages)
{
    // Many blocks over several 1 KB pages, freed in a scattered order.
    Area area(16384);
    AiHeap heap(area.mem, area.size);
    std::vector<void*> ptrs;
    for (int i = 0; i < 60; ++i) {
        void* p = heap.Alloc(static_cast<std::uint32_t>(48 + (i * 37) % 200));
        ASSERT_NE(p, nullptr);
        ptrs.push_back(p);
    }
    for (int k = 0; k < 60; ++k) {
        const int i = (k * 17) % 60;
        heap.Free(ptrs[static_cast<std::size_t>(i)]);
        CheckInvariants(heap);
        // refill some holes so the page table is exercised both ways
        if (k % 5 == 0) {
            void* p = heap.Alloc(32);
            ASSERT_NE(p, nullptr);
            heap.Free(p);
            CheckInvariants(heap);
        }
    }
    EXPECT_EQ(BlockCount(heap), 1);
}

TEST(AiHeap, CreateDestroyAndReset)
{
    Area area(AiHeap::GetAreaSize());
    AiHeap* heap = AiHeap::Create(area.mem, area.size);
    ASSERT_EQ(AiHeap::Instance(), heap);
    ASSERT_NE(heap->Alloc(1000), nullptr);
    heap->Reset();
    EXPECT_EQ(heap->GetHead(), kNone);
    EXPECT_EQ(heap->GetFreeRecordCount(), AiHeap::kRecordCount);
    EXPECT_EQ(heap->GetBase(), nullptr);
    AiHeap::Destroy();
    EXPECT_EQ(AiHeap::Instance(), nullptr);
}

#if defined(GAME_HEAP_POISON)
// The sanitizer build reports a read one byte past a block, at the end of a
// whole granule and inside one, and a read of a freed block.
TEST(AiHeapDeathTest, OverrunsAndFreedBlocksAreReported)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    Area area(4096);
    AiHeap heap(area.mem, area.size);
    auto* part = static_cast<volatile char*>(heap.Alloc(20));
    auto* whole = static_cast<volatile char*>(heap.Alloc(32));  // free space behind it
    ASSERT_TRUE(whole && part);
    whole[31] = 1;
    part[19] = 1;
    EXPECT_DEATH((void)whole[32], "use-after-poison");
    EXPECT_DEATH((void)part[20], "use-after-poison");
    heap.Free(const_cast<char*>(whole));
    EXPECT_DEATH((void)whole[0], "use-after-poison");
    heap.Reset();
}
#endif

TEST(SlotPool, TakesInOrderAndAnswersNullWhenEmpty)
{
    std::uint8_t slots[4 * 24];
    SlotPool pool;
    pool.Init(4, 24, slots);
    EXPECT_EQ(pool.Take(), slots);
    EXPECT_EQ(pool.Take(), slots + 24);
    EXPECT_EQ(pool.Take(), slots + 48);
    EXPECT_EQ(pool.Take(), slots + 72);
    EXPECT_EQ(pool.Take(), nullptr);
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(pool.Give(slots + 48), 1);
    EXPECT_EQ(pool.Take(), slots + 48);
    EXPECT_EQ(pool.Give(slots), 1);
    EXPECT_EQ(pool.Give(slots + 24), 2);
    EXPECT_EQ(pool.Give(slots + 48), 3);
    EXPECT_EQ(pool.Give(slots + 72), 4);
    EXPECT_EQ(pool.Give(slots + 72), 4);  // a full pool refuses
    pool.Release();
    EXPECT_EQ(pool.GetCapacity(), 0);
    EXPECT_EQ(pool.Take(), nullptr);
}
