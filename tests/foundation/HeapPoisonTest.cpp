// The sanitizer build sees overruns inside the game's own heaps: a read one
// byte past a block lands on bytes no caller owns (slack, a header, free
// space) and is reported. Other builds have nothing to test.
#include "foundation/FixedPool.h"
#include "foundation/MemPool.h"
#include "foundation/SmallBlockAllocator.h"
#include "MemTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>

#if defined(GAME_HEAP_POISON)

namespace {

struct Slot24 : FixedPooled<Slot24> {
    char bytes[24];
};

struct Block {
    const char* what;
    std::function<void*()> make;
    std::size_t size;
};

TEST(HeapPoisonDeathTest, OneBytePastABlockIsReported) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    memtest::TestPool pool(1 << 16);
    FixedPool<Slot24>::Init(4);
    const Block blocks[] = {
        {"global heap, no slack", [] { return Malloc(32); }, 32},
        {"global heap, slack behind", [] { return Malloc(21); }, 21},
        {"pool over the caller's memory", [&] { return pool->Allocate(48); }, 48},
        {"aligned block", [] { return MemAlign(256, 64); }, 64},
        {"small block", [] { return SmallBlockAllocator::Alloc(16); }, 16},
        {"small block of an odd size", [] { return SmallBlockAllocator::Alloc(13); }, 13},
        {"fixed pool slot", [] { return FixedPool<Slot24>::Alloc(Slot24::g_Pool, 1); }, sizeof(Slot24)},
    };
    for (const Block& b : blocks) {
        auto* p = static_cast<volatile char*>(b.make());
        ASSERT_NE(p, nullptr) << b.what;
        p[0] = 1;
        p[b.size - 1] = 1;  // the block itself is the caller's
        EXPECT_DEATH((void)p[b.size], "use-after-poison") << b.what;
    }
}

TEST(HeapPoisonDeathTest, FreedBlocksAreReported) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    auto* big = static_cast<volatile char*>(Malloc(100));
    Free(const_cast<char*>(big));
    EXPECT_DEATH((void)big[0], "use-after-poison");
    auto* small = static_cast<volatile char*>(SmallBlockAllocator::Alloc(24));
    SmallBlockAllocator::OutlineFree(const_cast<char*>(small), 24);
    EXPECT_DEATH((void)small[8], "use-after-poison");
}

}  // namespace

#endif
