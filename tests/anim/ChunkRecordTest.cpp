// Chunk records and blocks: extents, navigation, pack tables, and records
// that reach past what holds them.
#include "anim/ChunkRecord.h"
#include "anim/IAL0_Card.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Header(Bytes& b, std::size_t at, std::uint32_t id, bool group, std::uint32_t count, std::uint32_t size)
{
    const std::uint32_t w0 = (id << 1 | (group ? 1u : 0u)) | count << 16;
    for (int i = 0; i < 4; ++i) {
        b[at + i] = std::uint8_t(w0 >> (8 * i));
        b[at + 4 + i] = std::uint8_t(size >> (8 * i));
    }
}

void PutU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// A group 1 holding an array of 3 x elementSize bytes and then a one-element
// value record 42.
Bytes GroupWithArray(std::uint32_t elementSize)
{
    const std::uint32_t arrayExtent = (elementSize * 3 + 15) & ~7u;
    Bytes b(8 + arrayExtent + 16, 0);
    Header(b, 0, 1, true, 2, static_cast<std::uint32_t>(b.size()));
    Header(b, 8, 5, false, 3, elementSize);
    Header(b, 8 + arrayExtent, 42, false, 1, 4);
    PutU32(b, 8 + arrayExtent + 8, 1234);
    return b;
}

TEST(ChunkRecordTest, SiblingsFollowTheArrayExtentRoundedToEightBytes)
{
    for (std::uint32_t size : {6u, 5u}) {
        SCOPED_TRACE(size);
        Bytes b = GroupWithArray(size);
        const ChunkRecord* group = ChunkRecord::At(b.data(), b.size());
        ASSERT_NE(group, nullptr);
        ChunkChildCursor cursor;
        const ChunkRecord* array = group->FirstChild(cursor);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->Extent(), size == 6 ? 32u : 24u);
        const ChunkRecord* value = ChunkRecord::NextChild(cursor);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->Id(), 42u);
        EXPECT_EQ(value->ValueU32(), 1234u);
        EXPECT_EQ(ChunkRecord::NextChild(cursor), nullptr);
        EXPECT_EQ(group->FindChild(42), value);
        EXPECT_EQ(group->FindChild(43), nullptr);
        // An array has no children.
        EXPECT_EQ(array->FirstChild(cursor), nullptr);
    }
}

TEST(ChunkRecordTest, EmptyAndSingleChildGroups)
{
    Bytes b(24, 0);
    Header(b, 0, 3, true, 0, 8);
    ChunkChildCursor cursor;
    EXPECT_EQ(ChunkRecord::At(b.data(), 8)->FirstChild(cursor), nullptr);
    Header(b, 0, 3, true, 1, 24);
    Header(b, 8, 4, false, 1, 4);
    const ChunkRecord* only = ChunkRecord::At(b.data(), 24)->FirstChild(cursor);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->Id(), 4u);
    EXPECT_EQ(ChunkRecord::NextChild(cursor), nullptr);
}

TEST(ChunkRecordTest, RecordsReachingPastTheirHolderEndTheWalk)
{
    Bytes b = GroupWithArray(6);
    // The group claims more children than fit: the walk stops at its end.
    Header(b, 0, 1, true, 9, static_cast<std::uint32_t>(b.size()));
    const ChunkRecord* group = ChunkRecord::At(b.data(), b.size());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->FindChild(77), nullptr);
    // The array claims elements beyond the group: it is not a child.
    Header(b, 8, 5, false, 1000, 6);
    ChunkChildCursor cursor;
    EXPECT_EQ(group->FirstChild(cursor), nullptr);
    // A group claiming more bytes than the buffer holds is no record; nor is
    // a header that does not fit.
    EXPECT_EQ(ChunkRecord::At(b.data(), b.size() - 1), nullptr);
    EXPECT_EQ(ChunkRecord::At(b.data(), 7), nullptr);
    Header(b, 0, 1, true, 2, 4);  // a group smaller than its header
    EXPECT_EQ(ChunkRecord::At(b.data(), b.size()), nullptr);
}

// A block: a record 2, the pack tables (group 6 with table 11) and two named
// records.
Bytes PackBlock(std::uint32_t setOffset)
{
    Bytes b(8 + 8 + 8 + 2 * 16 + 16 + 16, 0);
    Header(b, 0, 2, false, 0, 4);
    Header(b, 8, 6, true, 1, 8 + 8 + 2 * 16);
    Header(b, 16, 11, false, 2, 16);
    PutU32(b, 24, setOffset);
    std::memcpy(&b[28], "BALL_SKEL", 10);
    PutU32(b, 40, 72);
    std::memcpy(&b[44], "BALL_SKELETON", 12);  // 12 bytes, no room for the NUL
    Header(b, 56, 9, true, 0, 8);
    Header(b, 64, 8, false, 0, 4);
    Header(b, 72, 12, true, 0, 8);
    return b;
}

TEST(ChunkBlockTest, TablesNameRecordsInsideTheBlockOnly)
{
    Bytes b = PackBlock(56);
    ChunkBlock block;
    block.Attach(b.data(), static_cast<std::uint32_t>(b.size()));
    EXPECT_FALSE(block.IsOwned());
    EXPECT_NE(block.FindRecord(6), nullptr);  // not the first record
    EXPECT_EQ(block.FindRecord(7), nullptr);
    const ChunkRecord* table = block.FindSkeletonSetTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(block.FindAnimNameTable(), nullptr);
    const ChunkRecord* set = block.FindEntryByName(table, "BALL_SKEL");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Id(), 9u);
    // Names are compared exactly and within their element.
    EXPECT_EQ(block.FindEntryByName(table, "ball_skel"), nullptr);
    EXPECT_EQ(block.FindEntryByName(table, "BALL_SKE"), nullptr);
    const ChunkRecord* second = block.FindEntryByName(table, "BALL_SKELETO");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Id(), 12u);
    ChunkElementCursor outside{table, 5};
    EXPECT_EQ(block.RecordOfEntry(outside), nullptr);
    EXPECT_EQ(outside.index, ChunkBlock::kOutsideTable);

    // An offset at or past the block's end, or of a record that would reach
    // past it, names nothing.
    for (std::uint32_t offset : {0u, 88u, 4000u, 84u}) {
        Bytes bad = PackBlock(offset);
        ChunkBlock badBlock;
        badBlock.Attach(bad.data(), static_cast<std::uint32_t>(bad.size()));
        EXPECT_EQ(badBlock.FindEntryByName(badBlock.FindSkeletonSetTable(), "BALL_SKEL"), nullptr) << offset;
    }
}

TEST(ChunkBlockTest, AnimationsAreFoundByNameInTheSortedTable)
{
    // Table 7 names "alpha", "delta" and, out of order, "beta"; all three
    // name the one clip of 7 frames.
    Bytes b(96, 0);
    Header(b, 0, 6, true, 1, 64);
    Header(b, 8, 7, false, 3, 16);
    const char* names[] = {"alpha", "delta", "beta"};
    for (int i = 0; i < 3; ++i) {
        PutU32(b, 16 + 16 * i, 64);
        std::memcpy(&b[16 + 16 * i + 4], names[i], std::strlen(names[i]) + 1);
    }
    Header(b, 64, 1, true, 1, 32);
    Header(b, 72, 2, true, 1, 24);
    Header(b, 80, 101, false, 1, 4);
    PutU32(b, 88, 7);
    ChunkBlock block;
    block.Attach(b.data(), static_cast<std::uint32_t>(b.size()));
    IAL0_Animation clip;
    EXPECT_TRUE(IAL0_Animation::SetFromPack(block, clip, "ALPHA"));
    EXPECT_EQ(clip.frames, 7u);
    EXPECT_TRUE(IAL0_Animation::SetFromPack(block, clip, "Delta"));
    // The walk stops at "delta", which sorts after "beta".
    EXPECT_FALSE(IAL0_Animation::SetFromPack(block, clip, "beta"));
    EXPECT_FALSE(IAL0_Animation::SetFromPack(block, clip, "zulu"));
    EXPECT_FALSE(IAL0_Animation::SetFromPack(block, clip, "alph"));
}

TEST(ChunkBlockTest, AMissingFileLoadsNothing)
{
    ChunkBlock block;
    EXPECT_FALSE(block.LoadFromFile("animation/nothing-here.taf"));
    EXPECT_EQ(block.GetData(), nullptr);
    EXPECT_EQ(block.FindRecord(6), nullptr);
}

}  // namespace
