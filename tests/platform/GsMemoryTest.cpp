// Local memory in the page/block/column arrangement of each format: every
// format fills a page exactly once, the formats alias as the console's do,
// and the block tables a layout calculation uses.
#include "platform/gs/GsMemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(GsMemory, EachFormatFillsItsPageExactlyOnce) {
    for (int psm : kGsAllPsms) {
        SCOPED_TRACE(psm);
        const GsPsmInfo* info = GsGetPsmInfo(psm);
        ASSERT_NE(info, nullptr);
        // H formats share 32-bit words: one pixel per word. Others: one
        // storage unit (byte pair, byte or nibble) per pixel.
        const std::uint32_t unitsPerPage = info->bitsPerPixel == 4 ? 16384 : 8192 / (info->bitsPerPixel / 8);
        std::vector<int> seen(unitsPerPage, 0);
        const std::uint32_t bw = static_cast<std::uint32_t>(info->pageWidth / 64);
        for (int y = 0; y < info->pageHeight; ++y)
            for (int x = 0; x < info->pageWidth; ++x) {
                std::uint32_t a = GsMemory::PixelAddress(psm, 0, bw, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
                if (info->bitsPerPixel == 16) a /= 2;
                else if (info->bitsPerPixel == 32) a /= 4;
                ASSERT_LT(a, unitsPerPage);
                ++seen[a];
            }
        for (std::uint32_t i = 0; i < unitsPerPage; ++i) ASSERT_EQ(seen[i], 1) << "unit " << i;
        EXPECT_EQ(info->pageWidth * info->pageHeight, static_cast<int>(unitsPerPage));
        // The next page follows: pixel (pageWidth, 0) of a two-page-wide buffer.
        EXPECT_EQ(GsMemory::PixelAddress(psm, 0, bw * 2, static_cast<std::uint32_t>(info->pageWidth), 0) /
                      (info->bitsPerPixel == 4 ? 2 : 1) / 8192,
                  1u);
    }
}

// A 16-bit view of a 32-bit buffer (same base and width, twice the
// height): in every 16 columns the left 8 hold the low halves of eight
// 32-bit pixels and the right 8 their high halves. Z32 seen as Z16 alike.
// The rasteriser's groups of four pixels (starting on a multiple of four)
// read and write 32-bit frames and Z buffers as two pairs of neighbouring
// words: pixels 2k and 2k + 1 of a row are neighbours in every 32-bit
// colour and Z format, and the row address agrees with PixelAddress.
TEST(GsMemory, EvenAndOddPixelsOfThirtyTwoBitRowsAreNeighbours) {
    for (int psm : {KVO_GS_PSMCT32, KVO_GS_PSMZ32}) {
        SCOPED_TRACE(psm);
        const std::uint32_t* table = GsMemory::PageTable(psm);
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = 0; x < 64; x += 2) EXPECT_EQ(table[y * 64 + x + 1], table[y * 64 + x] + 4);
    }
    for (int psm : kGsAllPsms) {
        SCOPED_TRACE(psm);
        for (const std::uint32_t bw : {1u, 3u, 10u}) {
            GsRowAddress row;
            for (const std::uint32_t y : {0u, 37u, 130u, 2047u, 2050u}) {
                ASSERT_TRUE(row.Start(psm, 200, bw, y));
                for (const std::uint32_t x : {0u, 5u, 63u, 64u, 127u, 128u, 700u, 2047u, 2049u})
                    EXPECT_EQ(row.At(x), GsMemory::PixelAddress(psm, 200, bw, x, y));
            }
        }
    }
}

TEST(GsMemory, SixteenBitViewsSplitThirtyTwoBitPixels) {
    const struct {
        int wide, narrow;
    } pairs[] = {{KVO_GS_PSMCT32, KVO_GS_PSMCT16}, {KVO_GS_PSMZ32, KVO_GS_PSMZ16}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.wide);
        // Byte address -> 16-bit pixel of a 64-wide buffer, 2 pages.
        std::vector<int> at(2 * 8192, -1);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 64; ++x)
                at[GsMemory::PixelAddress(pair.narrow, 0, 1, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))] = y * 64 + x;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const std::uint32_t a = GsMemory::PixelAddress(pair.wide, 0, 1, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
                const int lo = at[a], hi = at[a + 2];
                ASSERT_GE(lo, 0);
                ASSERT_GE(hi, 0);
                EXPECT_EQ(lo / 64, hi / 64);              // same row
                EXPECT_LT(lo % 16, 8);                    // low half on the left of its group
                EXPECT_EQ(hi % 64 - lo % 64, 8);          // high half 8 columns right
            }
    }
}

TEST(GsMemory, HFormatsLiveInTheTopBitsOfThirtyTwoBitWords) {
    GsMemory mem;
    const struct {
        int psm;
        std::uint32_t value, word;
    } cases[] = {
        {KVO_GS_PSMT8H, 0xA5, 0xA5112233u},
        {KVO_GS_PSMT4HL, 0x7, 0x07112233u},
        {KVO_GS_PSMT4HH, 0x9, 0x90112233u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.psm);
        mem.Clear();
        mem.WritePixel(KVO_GS_PSMCT32, 32, 1, 5, 3, 0x00112233u);
        mem.WritePixel(c.psm, 32, 1, 5, 3, c.value);
        EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMCT32, 32, 1, 5, 3), c.word);  // colour bits untouched
        EXPECT_EQ(mem.ReadPixel(c.psm, 32, 1, 5, 3), c.value);
    }
    // CT24 and Z24 writes keep the top byte (where T8H lives).
    mem.WritePixel(KVO_GS_PSMT8H, 0, 1, 1, 1, 0x5A);
    mem.WritePixel(KVO_GS_PSMCT24, 0, 1, 1, 1, 0xFFFFFFFFu);
    EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMCT32, 0, 1, 1, 1), 0x5AFFFFFFu);
}

TEST(GsMemory, BlockTablesOfTheLayoutCode) {
    const struct {
        int psm, column, row;
        std::uint32_t offset;
    } cases[] = {
        // A 64 x 64 CT32 picture's third level, packed at block column 4,
        // row 0 of its page: block 16.
        {KVO_GS_PSMCT32, 4, 0, 16 * 256},
        {KVO_GS_PSMCT32, 1, 1, 3 * 256},
        {KVO_GS_PSMCT32, 7, 3, 31 * 256},
        {KVO_GS_PSMCT24, 2, 2, 12 * 256},
        {KVO_GS_PSMT8, 4, 0, 16 * 256},     // the 32-bit table
        {KVO_GS_PSMT8H, 3, 1, 7 * 256},
        {KVO_GS_PSMCT16, 1, 0, 2 * 256},
        {KVO_GS_PSMT4, 2, 4, 24 * 256},     // the 16-bit table
        {KVO_GS_PSMCT16S, 2, 0, 16 * 256},
        {KVO_GS_PSMZ32, 0, 0, 24 * 256},    // colour order XOR 24
        {KVO_GS_PSMZ24, 4, 2, 0},
        {KVO_GS_PSMZ16, 0, 4, 8 * 256},
        {KVO_GS_PSMZ16S, 2, 0, 8 * 256},
        {0x07, 1, 1, 0},                     // no such format
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.psm);
        EXPECT_EQ(kvoGsBlockOffset(c.psm, c.column, c.row), c.offset);
    }
}

}  // namespace
