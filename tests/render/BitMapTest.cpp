// Pictures in main memory: ".pim" reading (and refusing), the CSM1 CLUT
// order, BMP palettes and rows, mirroring, overlays and mip levels.
#include "foundation/MemPool.h"
#include "platform/gs/GsMemory.h"
#include "render/images/ActColourTable.h"
#include "render/images/BitMap.h"
#include "render/images/BmpImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A ".pim" file: header, then `payload` bytes counting up from 0.
std::vector<std::uint8_t> Pim(int format, int clutFormat, int w, int h, int mips, int clutCount, std::size_t payload) {
    std::vector<std::uint8_t> d(16 + payload);
    d[4] = std::uint8_t(format);
    d[5] = std::uint8_t(clutFormat);
    d[6] = std::uint8_t(w), d[7] = std::uint8_t(w >> 8);
    d[8] = std::uint8_t(h), d[9] = std::uint8_t(h >> 8);
    d[10] = 1;
    d[11] = std::uint8_t(mips);
    d[12] = 2, d[13] = 0x80, d[14] = 0x80;
    d[15] = std::uint8_t(clutCount);
    for (std::size_t i = 0; i < payload; ++i) d[16 + i] = std::uint8_t(i / 4);  // 32-bit CLUT entry i holds i
    return d;
}

// Entry k of a 256-entry CLUT in CSM1 order holds the plain entry of this index.
int Csm1Source(int k) {
    const int i = k & 31;
    return (k & ~31) | (i >= 8 && i < 16 ? i + 8 : i >= 16 && i < 24 ? i - 8 : i);
}

TEST(BitMap, Csm1OrderSwapsTheMiddleOctetsOfEveryThirtyTwoAndUndoesItself) {
    std::vector<std::uint8_t> file = Pim(3, 0, 16, 16, 0, 1, 1024 + 256);
    BitMap image(false);
    ASSERT_TRUE(image.InitFromPimData(file.data(), std::uint32_t(file.size())));
    const int expected[] = {0, 7, 16, 23, 8, 15, 24, 31, 32, 48, 40, 56, 255};
    const int at[] = {0, 7, 8, 15, 16, 23, 24, 31, 32, 40, 48, 56, 255};
    for (std::size_t n = 0; n < std::size(at); ++n) EXPECT_EQ(image.m_pClut[at[n] * 4], expected[n]) << at[n];
    image.CorrectIdtex8Csm1Cluts();
    for (int k = 0; k < 256; ++k) ASSERT_EQ(image.m_pClut[k * 4], k & 0xFF);

    // 4-bit CLUTs are never permuted.
    std::vector<std::uint8_t> four = Pim(4, 0, 8, 8, 0, 1, 64 + 32);
    BitMap t4(false);
    ASSERT_TRUE(t4.InitFromPimData(four.data(), std::uint32_t(four.size())));
    for (int k = 0; k < 16; ++k) EXPECT_EQ(t4.m_pClut[k * 4], k);
}

TEST(BitMap, PimHeadersAndTheirCluts) {
    // Format byte 7 is read as PSMCT32 without a CLUT; CLUT byte 2 as a 32-bit CLUT.
    std::vector<std::uint8_t> odd = Pim(7, 2, 4, 4, 0, 1, 64);
    BitMap a(false);
    ASSERT_TRUE(a.InitFromPimData(odd.data(), std::uint32_t(odd.size())));
    EXPECT_EQ(a.m_PixelFormat, KVO_GS_PSMCT32);
    EXPECT_EQ(a.m_pClut, nullptr);
    EXPECT_EQ(a.m_pTexels, odd.data() + 16);
    std::vector<std::uint8_t> t8 = Pim(3, 2, 16, 16, 0, 88, 1024 + 256);
    BitMap b(false);
    ASSERT_TRUE(b.InitFromPimData(t8.data(), std::uint32_t(t8.size())));
    EXPECT_EQ(b.m_ClutFormat, KVO_GS_PSMCT32);
    EXPECT_EQ(b.m_ClutSize, 1024u);
    EXPECT_EQ(t8[15], 0);  // the count 88 reads as 0, in the data too

    // Eight CLUTs on a 128 x 128 image: texels after all of them, each in CSM1 order.
    std::vector<std::uint8_t> chart = Pim(3, 0, 128, 128, 0, 8, 8 * 1024 + 128 * 128);
    BitMap c(false);
    ASSERT_TRUE(c.InitFromPimData(chart.data(), std::uint32_t(chart.size())));
    EXPECT_EQ(c.m_pTexels, chart.data() + 16 + 8 * 1024);
    for (int n = 0; n < 8; ++n)
        for (int k : {8, 16, 200})
            EXPECT_EQ(chart[16 + n * 1024 + k * 4], std::uint8_t(n * 256 + Csm1Source(k))) << n << " " << k;
    // The same count on 64 x 64: one CLUT.
    std::vector<std::uint8_t> small = Pim(3, 0, 64, 64, 0, 8, 1024 + 64 * 64);
    BitMap d(false);
    ASSERT_TRUE(d.InitFromPimData(small.data(), std::uint32_t(small.size())));
    EXPECT_EQ(d.m_pTexels, small.data() + 16 + 1024);
}

TEST(BitMap, PimFilesWhoseFieldsDoNotFitTheirSizeLeaveTheImageEmpty) {
    struct Row {
        const char* what;
        std::vector<std::uint8_t> file;
        std::size_t cut;  // bytes taken off the end
    };
    std::vector<std::uint8_t> header(10, 0);
    const Row rows[] = {
        {"shorter than the header", header, 0},
        {"no width", Pim(0, 0, 0, 4, 0, 1, 64), 0},
        {"wider than the GS samples", Pim(0, 0, 2048, 1, 0, 1, 2048 * 4), 0},
        {"texels one byte short", Pim(0, 0, 8, 8, 0, 1, 256), 1},
        {"CLUT cut off", Pim(3, 0, 16, 16, 0, 1, 512), 0},
        {"mip levels missing", Pim(0, 0, 8, 8, 2, 1, 256 + 64), 0},
        {"eight CLUTs promised, one given", Pim(3, 0, 128, 128, 0, 8, 1024 + 128 * 128), 0},
        {"more mip levels than the registers hold", Pim(0, 0, 256, 256, 7, 1, 400000), 0},
    };
    for (const Row& row : rows) {
        std::vector<std::uint8_t> file = row.file;
        file.resize(file.size() - row.cut);
        BitMap image(false);
        EXPECT_FALSE(image.InitFromPimData(file.data(), std::uint32_t(file.size()))) << row.what;
        EXPECT_EQ(image.m_Width, 0) << row.what;
        EXPECT_EQ(image.m_pTexels, nullptr) << row.what;
        EXPECT_EQ(image.m_pClut, nullptr) << row.what;
    }
}

// A 54-byte header, then the palette and rows as given.
std::vector<std::uint8_t> Bmp(int bits, int w, int h, std::uint32_t coloursUsed, const std::vector<std::uint8_t>& palette,
                              const std::vector<std::uint8_t>& rows) {
    std::vector<std::uint8_t> d(54);
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) d[std::size_t(at + i)] = std::uint8_t(v >> (8 * i));
    };
    d[0] = 'B', d[1] = 'M';
    put32(10, std::uint32_t(54 + palette.size()));
    put32(14, 40);
    put32(18, std::uint32_t(w));
    put32(22, std::uint32_t(h));
    d[26] = 1;
    d[28] = std::uint8_t(bits);
    put32(46, coloursUsed);
    d.insert(d.end(), palette.begin(), palette.end());
    d.insert(d.end(), rows.begin(), rows.end());
    return d;
}

TEST(BitMap, BmpPalettesBecomeRgbaInCsm1OrderAndRowsTurnTheRightWayUp) {
    std::vector<std::uint8_t> palette(256 * 4, 0);
    std::memcpy(&palette[8 * 4], "\x10\x20\x30\x00", 4);
    // Two rows of 4 pixels, stored bottom up.
    std::vector<std::uint8_t> data = Bmp(8, 4, 2, 0, palette, {1, 2, 3, 4, 5, 6, 7, 8});
    BmpImage bmp(data.data(), std::uint32_t(data.size()), false);
    BitMap image(true);
    image.InitFromBmp(bmp, true);
    ASSERT_EQ(image.m_PixelFormat, KVO_GS_PSMT8);
    ASSERT_EQ(image.m_Height, 2);
    EXPECT_EQ(std::memcmp(image.m_pClut + 16 * 4, "\x30\x20\x10\x80", 4), 0);  // entry 8 lands at 16
    EXPECT_EQ(image.m_pTexels[0], 5);  // the first stored row is the picture's second
    EXPECT_EQ(image.m_pTexels[4], 1);

    // A header that claims more colours than the CLUT holds copies at most
    // 16 entries into the 64-byte CLUT (the palette has them all here).
    std::vector<std::uint8_t> many(300 * 4, 0x44);
    std::vector<std::uint8_t> four = Bmp(4, 2, -1, 300, many, {0x12, 0, 0, 0});
    BmpImage bmp4(four.data(), std::uint32_t(four.size()), false);
    BitMap t4(true);
    t4.InitFromBmp(bmp4, true);
    ASSERT_EQ(t4.m_PixelFormat, KVO_GS_PSMT4);
    EXPECT_EQ(t4.m_ClutSize, 64u);
    EXPECT_EQ(t4.m_pClut[15 * 4 + 3], 0xC4);
    EXPECT_EQ(t4.m_pTexels[0], 0x12);  // top-down rows keep their nibble order
}

// An 8- or 4-bit image with its own blocks.
void Indexed(BitMap& image, int psm, int w, int h) {
    image.m_Width = std::uint16_t(w);
    image.m_Height = std::uint16_t(h);
    image.m_PixelFormat = std::uint8_t(psm);
    image.m_ClutFormat = KVO_GS_PSMCT32;
    image.AllocateTextureData();
    image.m_TexelSize = MemBytes(std::uint32_t(w), std::uint32_t(h), psm);
    image.m_ClutSize = ClutMemBytes(psm, KVO_GS_PSMCT32);
    std::memset(image.m_pClut, 0x40, image.m_ClutSize);
    std::memset(image.m_pTexels, 0, image.m_TexelSize);
}

TEST(BitMap, MirrorHalfCopiesOneHalfOntoTheOther) {
    BitMap t8(true);
    Indexed(t8, KVO_GS_PSMT8, 5, 1);
    std::memcpy(t8.m_pTexels, "\x01\x02\x03\x04\x05", 5);
    EXPECT_EQ(t8.MirrorHalf(0), 1);
    EXPECT_EQ(std::memcmp(t8.m_pTexels, "\x01\x02\x03\x02\x01", 5), 0);
    EXPECT_EQ(t8.MirrorHalf(2), 0);
    BitMap t4(true);
    Indexed(t4, KVO_GS_PSMT4, 4, 1);
    t4.m_pTexels[0] = 0x21, t4.m_pTexels[1] = 0x43;
    EXPECT_EQ(t4.MirrorHalf(1), 1);
    EXPECT_EQ(t4.m_pTexels[0], 0x34);  // the nibbles change places
    BitMap odd(true);
    Indexed(odd, KVO_GS_PSMT4, 3, 1);
    EXPECT_EQ(odd.MirrorHalf(0), 0);
}

TEST(BitMap, OverlaysKeepWhatIsBehindBlack) {
    BitMap back(true), front(true);
    Indexed(back, KVO_GS_PSMT8, 4, 1);
    Indexed(front, KVO_GS_PSMT8, 4, 1);
    back.m_ColourCount = front.m_ColourCount = 4;
    std::memcpy(front.m_pTexels, "\x01\x02\x03\x04", 4);
    // No black entry in the back's CLUT: every texel is copied.
    EXPECT_EQ(back.Overlay(front, false), 1);
    EXPECT_EQ(std::memcmp(back.m_pTexels, "\x01\x02\x03\x04", 4), 0);
    // Entry 2 black: front texels of index 2 leave the back as it was.
    std::memset(back.m_pClut + Csm1Source(2) * 4, 0, 4);
    std::memset(back.m_pTexels, 9, 4);
    EXPECT_EQ(back.Overlay(front, false), 1);
    EXPECT_EQ(std::memcmp(back.m_pTexels, "\x01\x09\x03\x04", 4), 0);
    // Colour counts differ without merge: refused; 200 + 200 with merge:
    // the CLUTs stay unmerged and the overlay still happens.
    front.m_ColourCount = 3;
    EXPECT_EQ(back.Overlay(front, false), 0);
    back.m_ColourCount = front.m_ColourCount = 200;
    std::memset(back.m_pTexels, 9, 4);
    EXPECT_EQ(back.Overlay(front, true), 1);
    EXPECT_EQ(back.m_ColourCount, 200u);
    EXPECT_EQ(back.m_pTexels[0], 1);

    // An ACT table whose second colour is black keeps CLUT entry 1.
    const std::uint8_t table[] = {10, 20, 30, 0, 0, 0, 40, 50, 60};
    const ActColourTable act(table, 9, false);
    EXPECT_EQ(back.OverlayClutFromAct(act), 1);
    EXPECT_EQ(back.m_pClut[0], 10);
    EXPECT_EQ(back.m_pClut[4], 0x40);
    EXPECT_EQ(back.m_pClut[8], 40);
    const std::vector<std::uint8_t> tooMany(257 * 3, 1);
    EXPECT_EQ(back.SetClutFromAct(ActColourTable(tooMany.data(), 257 * 3, false)), 0);
}

TEST(BitMap, MipLevelsOfA4x4AverageEachTwoByTwo) {
    BitMap image(true);
    image.m_Width = image.m_Height = 4;
    image.m_PixelFormat = KVO_GS_PSMCT32;
    image.m_ClutFormat = 0xFF;
    image.AllocateTextureData();
    image.m_TexelSize = 64;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c) image.m_pTexels[i * 4 + c] = std::uint8_t(i * 8 + c);
    image.BuildMipMaps(2);
    ASSERT_EQ(image.m_MipLevels, 2);
    const std::uint8_t* level1 = image.m_pTexels + 64;
    EXPECT_EQ(level1[0], (0 + 8 + 32 + 40) / 4);  // pixels 0, 1, 4, 5
    const std::uint8_t* last = image.m_pTexels + 80;
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(last[c], (level1[c] + level1[4 + c] + level1[8 + c] + level1[12 + c]) >> 2) << c;
}

}  // namespace
