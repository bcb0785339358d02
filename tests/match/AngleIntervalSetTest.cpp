#include "match/AiHeap.h"
#include "match/AngleInterval.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

class AngleIntervalSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area = std::aligned_alloc(128, 65536);
        heap = new AiHeap(area, 65536);
    }
    void TearDown() override
    {
        delete heap;
        std::free(area);
    }
    static std::vector<AngleInterval> Items(const AngleIntervalSet& set)
    {
        std::vector<AngleInterval> out;
        for (const auto* n = set.First(); n != nullptr; n = set.Next(n)) {
            out.push_back(n->interval);
        }
        return out;
    }

    void* area = nullptr;
    AiHeap* heap = nullptr;
};

using V = std::vector<AngleInterval>;

}  // namespace

TEST_F(AngleIntervalSetTest, OrderedInsertions)
{
    AngleIntervalSet set(heap);
    set.InsertByWidth(AngleInterval(1, 1.5f));
    set.InsertByWidth(AngleInterval(2, 4));
    set.InsertByWidth(AngleInterval(5, 5.5f));  // equal widths keep insertion order
    set.InsertByWidth(AngleInterval(6, 0.5f));  // across zero, width about 0.78
    EXPECT_EQ(Items(set), (V{{2, 4}, {6, 0.5f}, {1, 1.5f}, {5, 5.5f}}));

    AngleIntervalSet near(heap);
    near.InsertByDistance(AngleInterval(2, 2.5f), 1.0f);  // 1 outside
    near.InsertByDistance(AngleInterval(0.5f, 1.5f), 1.0f);  // contains it
    near.InsertByDistance(AngleInterval(1.2f, 1.4f), 1.0f);  // 0.2 outside
    near.InsertByDistance(AngleInterval(0.7f, 0.8f), 1.0f);  // 0.2 outside: before the equal one
    EXPECT_EQ(Items(near), (V{{0.5f, 1.5f}, {0.7f, 0.8f}, {1.2f, 1.4f}, {2, 2.5f}}));

    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
    int used = 0;
    for (std::uint16_t i = heap->GetHead(); i != AiHeap::kNone; i = heap->GetRecord(i).next) {
        used += heap->GetRecord(i).IsUsed() ? 1 : 0;
    }
    EXPECT_EQ(used, near.Count());  // the cleared set's nodes went back to the heap
}

TEST_F(AngleIntervalSetTest, AddMergedKeepsDisjointOrder)
{
    AngleIntervalSet set(heap);
    set.AddMerged(AngleInterval(3, 3.000005f), false, 0);  // too narrow: ignored
    EXPECT_TRUE(set.IsEmpty());
    set.AddMerged(AngleInterval(1, 2), false, 0);
    set.AddMerged(AngleInterval(4, 5), false, 0);
    set.AddMerged(AngleInterval(2.5f, 3), false, 0);  // between: inserted in order
    EXPECT_EQ(Items(set), (V{{1, 2}, {2.5f, 3}, {4, 5}}));
    // One that bridges two neighbours leaves one interval covering all three.
    set.AddMerged(AngleInterval(1.5f, 4.5f), false, 0);
    EXPECT_EQ(Items(set), (V{{1, 5}}));

    // Wrap merging joins the last interval to the first across zero.
    AngleIntervalSet wrap(heap);
    wrap.AddMerged(AngleInterval(0, 1), true, 0);
    wrap.AddMerged(AngleInterval(3, 4), true, 0);
    wrap.AddMerged(AngleInterval(5.5f, 0), true, 0);
    EXPECT_EQ(Items(wrap), (V{{5.5f, 1}, {3, 4}}));
}

TEST_F(AngleIntervalSetTest, GapsAndNearestInside)
{
    AngleIntervalSet blocked(heap);
    AngleIntervalSet gaps(heap);
    gaps.AddGapsOf(blocked);  // nothing blocked: the whole circle is a gap
    EXPECT_EQ(Items(gaps), (V{AngleInterval::Full()}));
    gaps.Clear();
    blocked.Append(AngleInterval(1, 2));
    blocked.Append(AngleInterval(2.01f, 3));
    gaps.AddGapsOf(blocked);
    ASSERT_EQ(gaps.Count(), 1);  // the 0.01 gap is too narrow
    EXPECT_EQ(gaps.First()->interval, AngleInterval(3, 1));
    EXPECT_NEAR(gaps.First()->interval.Width(), 4.2831855f, 1e-5f);
    gaps.Clear();
    AngleIntervalSet full(heap);
    full.Append(AngleInterval::Full());
    gaps.AddGapsOf(full);
    EXPECT_TRUE(gaps.IsEmpty());

    AngleIntervalSet open(heap);
    EXPECT_FLOAT_EQ(open.NearestInside(2.0f, 0.1f), 2.0f);  // empty: unchanged
    open.Append(AngleInterval(1, 2));
    open.Append(AngleInterval(4, 5));
    EXPECT_FLOAT_EQ(open.NearestInside(4.5f, 0.1f), 4.5f);
    EXPECT_FLOAT_EQ(open.NearestInside(3.2f, 0.1f), 4.1f);  // into the nearer one, the margin inside its end
    EXPECT_FLOAT_EQ(open.NearestInside(2.3f, 0.1f), 1.9f);
}

TEST_F(AngleIntervalSetTest, ExhaustedHeapDropsNodesSafely)
{
    void* small = std::aligned_alloc(128, 1024);
    {
        AiHeap tiny(small, 64);  // room for two nodes
        AngleIntervalSet set(&tiny);
        for (int i = 0; i < 5; ++i) {
            set.Append(AngleInterval(static_cast<float>(i), static_cast<float>(i) + 0.5f));
        }
        EXPECT_EQ(set.Count(), 2);
        set.Clear();
        EXPECT_EQ(tiny.GetCursor(), tiny.GetHead());
    }
    std::free(small);
}
