// The fonts: reading font files good and broken, choosing glyphs and slots,
// kerning, measuring, the sprite and vertical packets, the deferred glyph
// queues and text drawn into 4-bit bitmaps.
#include "RenderFixture.h"
#include "support/TestFiles.h"

#include "foundation/UnicodeString.h"
#include "render/frame/DrawList.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/text/FontManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Glyph {
    int c;
    std::uint16_t sheetLeft, sheetTop, sheetRight, sheetBottom;
    std::int16_t left, top, right, bottom, advance;
};

// A 16 x 8 sheet: "A" is 4 x 4 texels of 8 at (0, 0), "B" 4 x 4 of 9 at
// (4, 0). Kerning: (A, V) -2 pixels, (space, V) +2 pixels.
const Glyph kGlyphs[] = {
    {'A', 0, 0, 64, 64, 16, -40, 80, 0, 32},  {'B', 64, 0, 128, 64, 0, -40, 64, 0, 48},
    {'V', 0, 64, 64, 128, 0, -32, 64, 8, 90}, {'n', 0, 0, 0, 0, 0, 0, 0, 0, 100},
    {'I', 0, 0, 0, 0, 0, 0, 0, 0, 48},        {' ', 0, 0, 0, 0, 0, 0, 40, 0, 0},
    {'x', 0, 0, 9999, 9999, 0, 0, 0, 0, 0},  // sheet rectangle past the sheet
};

void Put16(std::vector<std::uint8_t>& out, std::size_t at, int v) {
    out[at] = std::uint8_t(v);
    out[at + 1] = std::uint8_t(v >> 8);
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

std::vector<std::uint8_t> FontFile(bool kerned) {
    const std::uint32_t width = 16, height = 8, sheet = width * height / 2;
    const std::uint32_t metrics = 8192 + (kerned ? 224 * 224 : 0);
    std::vector<std::uint8_t> out(16 + sheet + 4 + metrics, 0);
    Put32(out, 0, width);
    Put32(out, 4, height);
    Put32(out, 8, 18 * 16);
    Put32(out, 12, sheet);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const int value = x < 4 ? 8 : 9;
            out[16 + std::size_t(y) * 8 + std::size_t(x) / 2] |= std::uint8_t(value << (x & 1 ? 4 : 0));
        }
    Put32(out, 16 + sheet, metrics);
    const std::size_t records = 16 + sheet + 4;
    for (const Glyph& g : kGlyphs) {
        const std::size_t r = records + std::size_t(g.c) * 32;
        Put16(out, r, g.sheetLeft);
        Put16(out, r + 2, g.sheetTop);
        Put16(out, r + 4, g.sheetRight);
        Put16(out, r + 6, g.sheetBottom);
        Put16(out, r + 8, g.left);
        Put16(out, r + 10, g.top);
        Put16(out, r + 12, g.right);
        Put16(out, r + 14, g.bottom);
        Put16(out, r + 24, g.advance);
    }
    if (kerned) {
        const std::size_t matrix = records + 8192;
        out[matrix + ('A' - 32) * 224 + ('V' - 32)] = std::uint8_t(-1);  // (-1 - 1) x 16
        out[matrix + (' ' - 32) * 224 + ('V' - 32)] = 3;                 // (3 - 1) x 16
    }
    return out;
}

UnicodeString Text(const std::u16string& s) {
    UnicodeString out;
    for (char16_t u : s) out.AppendChar(u);
    return out;
}

int Width(const std::u16string& s, unsigned font = 2, float scale = 1.0f) {
    int width = -1, top = 0;
    Text(s).GetDimensions(font, scale, scale, &width, &top);
    return width;
}

std::uint64_t Xyz(int x, int y, std::uint32_t z) {
    return std::uint64_t(x) | std::uint64_t(y) << 16 | std::uint64_t(z) << 32;
}
std::uint64_t Uv(int u, int v) { return std::uint64_t(u) | std::uint64_t(v) << 16; }

class FontManagerTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        InitTestTextures();
        fm.SetGameVersion(0);
        const std::vector<std::uint8_t> kerned = FontFile(true);
        ASSERT_TRUE(fm.BuildSlot(2, "copylarge", kerned.data(), kerned.size(), FontManager::kFontColour, true));
    }
    void TearDown() override {
        for (int slot = 0; slot < FontManager::kSlots; ++slot) fm.EmptySlot(slot);
        fm.SetGameVersion(0);
        RenderTest::TearDown();
    }
    FontManager& fm = FontManager::m_fm;
};

TEST_F(FontManagerTest, FontFilesAreReadOrRefused) {
    const FontSlot& main = fm.GetSlot(2);
    EXPECT_EQ(main.empty, 0);
    EXPECT_EQ(main.lineValue, 18 * 16);
    EXPECT_EQ(main.spaceWidth, 100);  // the advance of "n"
    ASSERT_NE(main.texture, nullptr);
    EXPECT_EQ(main.texture->GetBitMap()->m_Width, 16);
    // Kerning (k - 1) x 16 by pair.
    int value = 0;
    EXPECT_TRUE(main.glyphs->FindKerning('A', 'V', &value));
    EXPECT_EQ(value, -32);
    EXPECT_TRUE(main.glyphs->FindKerning(' ', 'V', &value));
    EXPECT_EQ(value, 32);
    EXPECT_FALSE(main.glyphs->FindKerning('V', 'A', &value));
    EXPECT_EQ(main.glyphs->kerning.size(), 2u);
    // A sheet rectangle past the sheet is kept inside it.
    EXPECT_EQ(main.glyphs->table[int('x')].sheetRight, 16 * 16);
    EXPECT_EQ(main.glyphs->table[int('x')].sheetBottom, 8 * 16);
    EXPECT_FLOAT_EQ(fm.GetCapitalWidth(2), float(int(32 * 0.8f) >> 4) / 512);

    const std::vector<std::uint8_t> good = FontFile(false);
    const struct {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        std::size_t offset2;  // a second field, or 0
        std::uint32_t value2;
        std::size_t size;
        bool kerned;
    } broken[] = {
        {"sheet width 0", 0, 0, 0, 0, good.size(), false},
        {"sheet width not a power of two", 0, 24, 0, 0, good.size(), false},
        {"sheet height 0", 4, 0, 0, 0, good.size(), false},
        {"S not width x height / 2", 12, 60, 0, 0, good.size(), false},
        {"S past the file", 0, 1024, 4, 1024, good.size(), false},
        {"header short", 0, 16, 0, 0, 12, false},
        {"glyph block short", 0, 16, 0, 0, good.size() - 1, false},
        {"M short", 16 + 64, 8000, 0, 0, good.size(), false},
        {"no kerning matrix", 0, 16, 0, 0, good.size(), true},
    };
    for (const auto& b : broken) {
        std::vector<std::uint8_t> file(good.begin(), good.begin() + std::ptrdiff_t(b.size));
        if (b.offset + 4 <= file.size()) Put32(file, b.offset, b.value);
        if (b.offset2) {
            Put32(file, b.offset2, b.value2);
            Put32(file, 12, b.value * b.value2 / 2);
        }
        const char* why = nullptr;
        EXPECT_FALSE(fm.BuildSlot(6, "names", file.data(), file.size(), FontManager::kFontColour, b.kerned, &why))
            << b.what;
        EXPECT_NE(why, nullptr) << b.what;
        EXPECT_FALSE(fm.IsLoaded(6)) << b.what;
        // Its texts fall back to slot 2.
        EXPECT_EQ(fm.SelectSlotNumber(6), 2) << b.what;
    }
    EXPECT_TRUE(fm.BuildSlot(6, "names", good.data(), good.size(), FontManager::kFontColour, false));
    EXPECT_EQ(fm.SelectSlotNumber(6), 6);
    EXPECT_TRUE(fm.GetSlot(6).glyphs->kerning.empty());
    // Numbers without a slot, and empty slots, name slot 2; without slot 2
    // nothing draws.
    EXPECT_EQ(fm.SelectSlotNumber(3), 2);
    EXPECT_EQ(fm.SelectSlotNumber(99), 2);
    fm.EmptySlot(2);
    EXPECT_EQ(fm.SelectSlot(3), nullptr);
    EXPECT_EQ(Width(u"AV", 3), 0);
    std::uint64_t packet[2 * 16] = {};
    EXPECT_EQ(Text(u"AV").AddToTextQueue(packet, 3, 0, 0, 0, 0, nullptr, 1, 1, nullptr), 0);
}

TEST_F(FontManagerTest, GlyphsOfWideUnits) {
    const struct {
        unsigned short unit;
        bool kanaLoaded;
        int slot, index;
    } cases[] = {
        {0x3042, false, 2, 0x42}, {0x3042, true, 10, 0x42}, {0x30F6, true, 10, 0xF6}, {0x3040, true, 2, 32},
        {0x30F7, true, 2, 32},    {0x2122, true, 2, 153},   {0x4E00, true, 2, 32},    {0x2123, true, 2, 32},
    };
    const std::vector<std::uint8_t> file = FontFile(false);
    for (const auto& c : cases) {
        if (c.kanaLoaded)
            ASSERT_TRUE(fm.BuildSlot(10, "hirakata", file.data(), file.size(), FontManager::kFontColour, false));
        else
            fm.EmptySlot(10);
        int slot = -1, index = -1;
        fm.GetGlyphTable(c.unit & 0xFF, c.unit >> 8, &slot, &index);
        EXPECT_EQ(slot, c.slot) << std::hex << c.unit;
        EXPECT_EQ(index, c.index) << std::hex << c.unit;
    }
}

TEST_F(FontManagerTest, MeasuringAppliesKerningAndScreenFactors) {
    // (A, V): 38 + int(-32 x 0.8) + 84.
    EXPECT_EQ(Width(u"A"), 38);
    EXPECT_EQ(Width(u"AV"), 38 - 25 + 84);
    // (space, V): the space is the advance of "n".
    EXPECT_EQ(Width(u" V"), 80 + 25 + 84);
    // Wide units take no kerning and leave the predecessor alone: (A, V)
    // still applies across one.
    EXPECT_EQ(Width(u"A\u4E00V"), 38 + 32 - 25 + 84);
    EXPECT_EQ(Width(u"\u4E00\u4E00"), 64);
    EXPECT_EQ(Width(u""), 0);
    EXPECT_EQ(Width(u"A", 2, 2.0f), 76);
    // The top of the tallest glyph, times 1.14, below what the caller gave.
    int width = 0, top = 0;
    Text(u"AV").GetDimensions(2, 1, 1, &width, &top);
    EXPECT_EQ(top, int(-40 * 1.14f));
    top = -100;
    Text(u"AV").GetDimensions(2, 1, 1, &width, &top);
    EXPECT_EQ(top, int(-100 * 1.14f));

    // The title font in editions 9 and 10 is 1.4 times larger.
    const std::vector<std::uint8_t> file = FontFile(true);
    ASSERT_TRUE(fm.BuildSlot(4, "title", file.data(), file.size(), FontManager::kFontColour, true));
    EXPECT_EQ(Width(u"A", 4), 38);
    fm.SetGameVersion(9);
    EXPECT_EQ(Width(u"A", 4), int(48 * 1.4f * 0.8f));
    EXPECT_EQ(Width(u"A", 2), 38);

    // Text into bitmaps: no screen factors; the letter spacing between units.
    int above = 0, below = 0;
    Text(u"AB").GetBitmapDimensions(2, 16, &width, &above, &below, false, 1, 1);
    EXPECT_EQ(width, 32 + 16 + 48);
    EXPECT_EQ(above, 80);
    EXPECT_EQ(below, 0);
    Text(u"AV").GetBitmapDimensions(2, 0, &width, &above, &below, true, 1, 1);
    EXPECT_EQ(width, 32 - 32 + 90);
    EXPECT_EQ(above, int(80 * 1.14f));
    EXPECT_EQ(below, int(16 * 1.14f));
}

TEST_F(FontManagerTest, SpriteAndVerticalPackets) {
    std::uint64_t packet[2 * 32] = {};
    int width = 0, spare = 0;
    const int quadwords = Text(u"AB").AddToTextQueue(packet, 2, 1000, 2000, 7, 0x80112233u, &width, 1, 1, &spare);
    // The y scale is doubled: top -40 gives int(-40 x 1.14 x 2) = -91.
    const std::uint64_t sprite[10][2] = {
        {4 | 1ull << 60, 0xE},
        {0x30000, 0x47},
        {0x44, 0x42},
        {0x156, 0x00},
        {0x80112233u, 0x01},
        {2 | 1ull << 15 | 1ull << 58 | 4ull << 60, 0x5353},
        {Uv(0, 0), Xyz(1012, 1909, 7)},
        {Uv(64, 64), Xyz(1064, 2000, 7)},
        {Uv(64, 0), Xyz(1038, 1909, 7)},
        {Uv(128, 64), Xyz(1089, 2000, 7)},
    };
    ASSERT_EQ(quadwords, 10);
    for (int q = 0; q < 10; ++q) {
        EXPECT_EQ(packet[2 * q], sprite[q][0]) << "quadword " << q;
        EXPECT_EQ(packet[2 * q + 1], sprite[q][1]) << "quadword " << q;
    }
    EXPECT_EQ(width, 38 + 51);
    EXPECT_EQ(spare, -1);

    // Vertical, upwards: the tops of the letters to the left. Along the
    // text m becomes int(2 x m x 1.14 x 0.56), across it int(m x 1.7857).
    int length = 0;
    const int vertical =
        Text(u"ABA").AddToVerticalTextQueue(0, packet, 2, 1000, 2000, 0x12345678, 0x80112233u, 1, 1, &spare, &length);
    ASSERT_EQ(vertical, 18);
    EXPECT_EQ(length, -(61 + 81 + 61));
    const std::uint64_t strip[10][2] = {
        {1 | 4ull << 60, 0xEEEE},
        {0x30000, 0x47},
        {0x44, 0x42},
        {0x154, 0x00},
        {0x80112233u, 0x01},
        {3 | 1ull << 15 | 1ull << 58 | 8ull << 60, 0x5353D3D3},
        {Uv(0, 0), Xyz(929, 1980, 0x345678)},
        {Uv(64, 0), Xyz(929, 1898, 0x345678)},
        {Uv(0, 64), Xyz(1000, 1980, 0x345678)},
        {Uv(64, 64), Xyz(1000, 1898, 0x345678)},
    };
    for (int q = 0; q < 10; ++q) {
        EXPECT_EQ(packet[2 * q], strip[q][0]) << "quadword " << q;
        EXPECT_EQ(packet[2 * q + 1], strip[q][1]) << "quadword " << q;
    }
    // Downwards the signs turn.
    Text(u"A").AddToVerticalTextQueue(1, packet, 2, 1000, 2000, 0, 0, 1, 1, &spare, &length);
    EXPECT_EQ(packet[2 * 6 + 1], Xyz(1071, 2020, 0));
    EXPECT_EQ(length, 61);
    EXPECT_EQ(Text(u"ABA").AddToTextQueue(packet, 2, 0, 0, 0, 0, &width, 1, 1, &spare), 12);
    // An empty text writes nothing and leaves the out values.
    length = 5;
    EXPECT_EQ(Text(u"").AddToVerticalTextQueue(0, packet, 2, 0, 0, 0, 0, 1, 1, &spare, &length), 0);
    EXPECT_EQ(length, 5);
}

TEST_F(FontManagerTest, GlyphQueuesStopWhenFullAndFlush) {
    std::uint64_t packet[2 * 40] = {};
    int width = 0, spare = 0;
    // Ten wide units: the eighth fills the queue and ends the text.
    EXPECT_EQ(Text(u"\u4E00\u4E00\u4E00\u4E00\u4E00\u4E00\u4E00\u4E00\u4E00\u4E00")
                  .AddToTextQueue(packet, 2, 0, 0, 0, 0, &width, 1, 1, &spare),
              6);
    EXPECT_EQ(QueuedSpriteGlyphs(), 8);
    EXPECT_EQ(width, 8 * 32);
    // A text meeting the full queue stops at its first wide unit.
    EXPECT_EQ(Text(u"A\u4E00B").AddToTextQueue(packet, 2, 0, 0, 0, 0, &width, 1, 1, &spare), 8);
    EXPECT_EQ(QueuedSpriteGlyphs(), 8);
    EXPECT_EQ(QueuedVerticalGlyphs(), 0);

    DrawList list;
    list.BeginOnDrawHeap();
    FlushTextQueue(list, nullptr);
    const std::vector<RegWrite> writes = ChainRegisterWrites(DmaChainStart(list.End()));
    EXPECT_EQ(QueuedSpriteGlyphs(), 0);
    // The header, then glyphs; the flush ends with the triangle strip even
    // with no vertical glyph, and the texture is selected once for one slot.
    int prims = 0, tex0 = 0;
    std::uint64_t lastPrim = 0;
    for (const RegWrite& w : writes) {
        if (w.reg == KVO_GS_PRIM) ++prims, lastPrim = w.value;
        if (w.reg == KVO_GS_TEX0_1) ++tex0;
    }
    EXPECT_EQ(prims, 2);
    EXPECT_EQ(lastPrim, 0x154u);
    EXPECT_LE(tex0, 1);
    const std::vector<RegWrite> header = {{KVO_GS_TEST_1, 0x30000},
                                          {KVO_GS_ALPHA_1, 0x44},
                                          {KVO_GS_TEX1_1, 0x120},
                                          {KVO_GS_PRIM, 0x156},
                                          {KVO_GS_RGBAQ, 0}};
    EXPECT_NE(std::search(writes.begin(), writes.end(), header.begin(), header.end()), writes.end());
    // Nothing queued: nothing written.
    DrawList empty;
    empty.BeginOnDrawHeap();
    const std::uint32_t before = empty.BytesUsed();
    FlushTextQueue(empty, nullptr);
    EXPECT_EQ(empty.BytesUsed(), before);
    empty.End();

    // The vertical queue stops the same way, and unloading a slot drops
    // its queued glyphs.
    std::u16string many(9, u'\u4E00');
    int length = 0;
    Text(many).AddToVerticalTextQueue(0, packet, 2, 0, 0, 0, 0, 1, 1, &spare, &length);
    EXPECT_EQ(QueuedVerticalGlyphs(), 8);
    fm.EmptySlot(2);
    EXPECT_EQ(QueuedVerticalGlyphs(), 0);
}

// The disc's fonts as mkfont renders them read back as made: kerned pairs
// that bring "To" together, descenders below the line, the trade mark sign
// in its place of the code page, and no pair of -1 pixel (which the matrix
// cannot hold).
TEST_F(FontManagerTest, FontsRenderedByMkfontAreRead) {
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::RunToolOk(
        "mkfont", {"--kerning", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "20", dir.Path("copylarge.fnt")}));
    const std::vector<std::uint8_t> file = dir.Read("copylarge.fnt");
    const char* why = "";
    ASSERT_TRUE(fm.BuildSlot(2, "copylarge", file.data(), file.size(), FontManager::kFontColour, true, &why)) << why;
    const FontSlot& slot = fm.GetSlot(2);
    const std::uint16_t width = slot.texture->GetBitMap()->m_Width;
    EXPECT_EQ(width & (width - 1), 0);
    EXPECT_LT(Width(u"To"), Width(u"T") + Width(u"o"));
    EXPECT_EQ(Width(u"oo"), 2 * Width(u"o"));
    EXPECT_GT(slot.spaceWidth, 0);
    EXPECT_GT(slot.glyphs->table[int('g')].bottom, 0);
    EXPECT_LT(slot.glyphs->table[int('A')].top, 0);
    EXPECT_GT(slot.glyphs->table[153].sheetRight, slot.glyphs->table[153].sheetLeft);
    EXPECT_GT(slot.glyphs->kerning.size(), 20u);
    for (const auto& pair : slot.glyphs->kerning) EXPECT_NE(pair.second, -16);
}

int Nibble(const BitMap& b, int x, int y) { return b.m_pTexels[y * (b.m_Width / 2) + x / 2] >> (x & 1 ? 4 : 0) & 15; }

TEST_F(FontManagerTest, TextIntoBitmapsAddsAndClips) {
    BitMap bitmap(false);
    bitmap.m_Width = 16;
    bitmap.m_Height = 8;
    bitmap.m_PixelFormat = 20;
    bitmap.AllocateTextureData();
    bitmap.ClearTexels();
    // "A" (8s) at x 0-3, then "B" (9s) two pixels on: the overlap sums to 15.
    Text(u"AB").DrawIntoBitmap(bitmap, 2, 0, 5, 0);
    const int row1[8] = {8, 8, 15, 15, 9, 9, 0, 0};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Nibble(bitmap, x, 1), row1[x]) << x;
    EXPECT_EQ(Nibble(bitmap, 0, 0), 0);
    EXPECT_EQ(Nibble(bitmap, 0, 4), 8);
    EXPECT_EQ(Nibble(bitmap, 0, 5), 0);
    // Drawn again: sums stay at 15.
    Text(u"AB").DrawIntoBitmap(bitmap, 2, 0, 5, 0);
    EXPECT_EQ(Nibble(bitmap, 0, 1), 15);
    EXPECT_EQ(Nibble(bitmap, 2, 1), 15);

    // A space moves the pen by the advance of "I" (3 pixels), the spacing
    // adds between units; the top rows past the edge are cut, as are the
    // columns past the right.
    bitmap.ClearTexels();
    Text(u" A").DrawIntoBitmap(bitmap, 2, 0, 2, 16);
    EXPECT_EQ(Nibble(bitmap, 3, 0), 0);
    EXPECT_EQ(Nibble(bitmap, 4, 0), 8);
    EXPECT_EQ(Nibble(bitmap, 4, 1), 8);
    EXPECT_EQ(Nibble(bitmap, 4, 2), 0);
    EXPECT_EQ(Nibble(bitmap, 8, 0), 0);
    bitmap.ClearTexels();
    Text(u"A").DrawIntoBitmap(bitmap, 2, 14, 9, 0);
    EXPECT_EQ(Nibble(bitmap, 15, 7), 8);
    EXPECT_EQ(Nibble(bitmap, 13, 7), 0);
    Text(u"A").DrawIntoBitmap(bitmap, 2, -2, 3, 0);
    EXPECT_EQ(Nibble(bitmap, 0, 0), 8);
    EXPECT_EQ(Nibble(bitmap, 2, 0), 0);
}

TEST(FontPaletteTest, FontAndRampPalettes) {
    std::uint32_t palette[16];
    MakeFontPalette(palette, 0x127F7F7F);
    EXPECT_EQ(palette[0], 0x007F7F7Fu);
    EXPECT_EQ(palette[1], 0x077F7F7Fu);
    EXPECT_EQ(palette[2], 0x0F7F7F7Fu);
    EXPECT_EQ(palette[15], 0x777F7F7Fu);
    MakeColourRampPalette(palette, 255, 128, 16);
    EXPECT_EQ(palette[0], 0x7F000000u);
    EXPECT_EQ(palette[8], 0x7F08407Fu);
    EXPECT_EQ(palette[15], 0x7F0F78EFu);
}

}  // namespace
