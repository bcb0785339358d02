// Sprites: the fill rule on 12.4 coordinates, offset and scissor, the Z
// tests, frame masks through the 32-bit form, textures, and the depth-to-
// alpha copy that relies on the formats' aliasing.
#include "GsTestArena.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A 64-wide CT32 frame at page 0, Z32 at page 16; offset 0, full scissor.
void Environment(int framePsm = KVO_GS_PSMCT32, int zPsm = KVO_GS_PSMZ32, std::uint64_t test = 0x30000,
                 std::uint32_t fbmsk = 0, bool zmsk = false) {
    GsWrite(KVO_GS_FRAME_1, 0 | (1ull << 16) | (static_cast<std::uint64_t>(framePsm) << 24) |
                                (static_cast<std::uint64_t>(fbmsk) << 32));
    GsWrite(KVO_GS_ZBUF_1, 16 | (static_cast<std::uint64_t>(zPsm & 0xF) << 24) | (zmsk ? 1ull << 32 : 0));
    GsWrite(KVO_GS_TEST_1, test);
    GsWrite(KVO_GS_XYOFFSET_1, 0);
    GsWrite(KVO_GS_SCISSOR_1, 63ull << 16 | (63ull << 48));
}

void Sprite(int x0, int y0, int x1, int y1, std::uint32_t z, std::uint32_t rgba) {
    GsWrite(KVO_GS_PRIM, 6);
    GsWrite(KVO_GS_RGBAQ, rgba);
    GsWrite(KVO_GS_XYZ2, GsXyz(x0, y0, z));
    GsWrite(KVO_GS_XYZ2, GsXyz(x1, y1, z));
}

std::uint32_t Pixel(int x, int y, int psm = KVO_GS_PSMCT32) {
    return Gs::Instance().Memory().ReadPixel(psm, 0, 1, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
}

// Which of pixels 0-5 of row 0 a sprite from x0 to x1 (12.4) covers.
std::string Covered(int x0, int x1) {
    GsTestArena arena;
    Environment();
    Sprite(x0, 0, x1, 16, 0, 0x80FFFFFF);
    std::string s;
    for (int x = 0; x < 6; ++x) s += Pixel(x, 0) ? '#' : '.';
    return s;
}

TEST(GsDraw, SpriteEdgesFollowTheTopLeftRule) {
    const struct {
        int x0, x1;
        const char* covered;
    } cases[] = {
        {16, 48, ".##..."},   // whole pixels: start in, end out
        {8, 40, ".##..."},    // half pixels: centres 1 and 2 inside
        {17, 47, "..#..."},   // just past a centre misses it
        {17, 31, "......"},   // no centre inside
        {48, 16, ".##..."},   // corners in either order
        {0, 96, "######"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x0) + ".." + std::to_string(c.x1));
        EXPECT_EQ(Covered(c.x0, c.x1), c.covered);
    }
    // XYOFFSET moves the primitive; SCISSOR clips it (inclusive bounds).
    GsTestArena arena;
    Environment();
    GsWrite(KVO_GS_XYOFFSET_1, (2048ull * 16) | ((2048ull * 16) << 32));
    GsWrite(KVO_GS_SCISSOR_1, 2 | (3ull << 16) | (0ull << 32) | (0ull << 48));
    Sprite(2048 * 16, 2048 * 16, 2054 * 16, 2050 * 16, 0, 0x80FFFFFF);
    std::string s;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) s += Pixel(x, y) ? '#' : '.';
    EXPECT_EQ(s, "..##........");
}

TEST(GsDraw, DepthTestsAndZMask) {
    const struct {
        const char* name;
        int ztst;
        bool zmsk;
        std::uint32_t z;
        bool drawn;
        std::uint32_t zAfter;
    } cases[] = {
        {"never", 0, false, 900, false, 500},
        {"always lower", 1, false, 100, true, 100},
        {"gequal equal", 2, false, 500, true, 500},
        {"gequal lower", 2, false, 499, false, 500},
        {"greater equal", 3, false, 500, false, 500},
        {"greater higher", 3, false, 501, true, 501},
        {"masked", 3, true, 900, true, 500},
    };
    for (int zpsm : {KVO_GS_PSMZ32, KVO_GS_PSMZ24, KVO_GS_PSMZ16, KVO_GS_PSMZ16S}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " psm " + std::to_string(zpsm));
            GsTestArena arena;
            GsMemory& mem = Gs::Instance().Memory();
            mem.WritePixel(zpsm, 16 * 32, 1, 1, 1, 500);
            Environment(KVO_GS_PSMCT32, zpsm, 0x10000 | (static_cast<std::uint64_t>(c.ztst) << 17), 0, c.zmsk);
            Sprite(16, 16, 32, 32, c.z, 0x80123456);
            EXPECT_EQ(Pixel(1, 1) == 0x80123456u, c.drawn);
            EXPECT_EQ(mem.ReadPixel(zpsm, 16 * 32, 1, 1, 1), c.zAfter);
        }
    }
    // Depth beyond the format's range saturates.
    GsTestArena arena;
    Environment(KVO_GS_PSMCT32, KVO_GS_PSMZ16, 0x30000);
    Sprite(0, 0, 16, 16, 0x123456, 0x80FFFFFF);
    EXPECT_EQ(Gs::Instance().Memory().ReadPixel(KVO_GS_PSMZ16, 16 * 32, 1, 0, 0), 0xFFFFu);
}

TEST(GsDraw, FrameFormatsAndMasks) {
    const struct {
        const char* name;
        int psm;
        std::uint32_t before, fbmsk, colour, after;
    } cases[] = {
        {"CT32 no mask", KVO_GS_PSMCT32, 0x11223344, 0, 0x80FFFFFF, 0x80FFFFFF},
        {"CT32 alpha kept", KVO_GS_PSMCT32, 0x11223344, 0xFF000000, 0x80FFFFFF, 0x11FFFFFF},
        {"CT24 keeps the top byte", KVO_GS_PSMCT24, 0x00000000, 0, 0x80ABCDEF, 0xABCDEF},
        {"CT16 from 32 bits", KVO_GS_PSMCT16, 0, 0, 0x80F8F8F8, 0xFFFF},
        // The mask acts on the 32-bit form: green's bits 11-15 keep the
        // frame's green, red and blue take the colour.
        {"CT16 green masked", KVO_GS_PSMCT16, 0x7FFF, 0x0000F800, 0x00000000, 0x03E0},
        {"CT16S alpha masked", KVO_GS_PSMCT16S, 0x8000, 0x80000000, 0x000000F8, 0x801F},
        {"Z32 as a frame", KVO_GS_PSMZ32, 0, 0, 0x01020304, 0x01020304},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GsTestArena arena;
        GsMemory& mem = Gs::Instance().Memory();
        mem.WritePixel(c.psm, 0, 1, 2, 2, c.before);
        Environment(c.psm, KVO_GS_PSMZ32, 0x30000, c.fbmsk, true);
        Sprite(32, 32, 48, 48, 0, c.colour);
        EXPECT_EQ(mem.ReadPixel(c.psm, 0, 1, 2, 2), c.after);
    }
}

TEST(GsDraw, TexturedSprites) {
    GsTestArena arena;
    GsMemory& mem = Gs::Instance().Memory();
    // An 8 x 8 CT32 texture at block 64 with texel (u, v) = 0x80 | u | v << 8
    // in its low bytes, and a CT16 texture at block 96.
    for (std::uint32_t v = 0; v < 8; ++v)
        for (std::uint32_t u = 0; u < 8; ++u) {
            mem.WritePixel(KVO_GS_PSMCT32, 64, 1, u, v, 0x80000000u | (v << 8) | (u * 16));
            mem.WritePixel(KVO_GS_PSMCT16, 96, 1, u, v, u == 0 ? 0x8000 : 0x001F);
        }
    struct Case {
        const char* name;
        std::uint64_t tex0;
        bool st;
        std::uint32_t rgba;
        std::uint32_t expect00, expect31;  // pixels (0, 0) and (3, 1)
    };
    const std::uint64_t ct32 = 64 | (1ull << 14) | (3ull << 26) | (3ull << 30);
    const std::uint64_t ct16 = 96 | (1ull << 14) | (2ull << 20) | (3ull << 26) | (3ull << 30);
    const Case cases[] = {
        {"decal with alpha", ct32 | (1ull << 34) | (1ull << 35), false, 0x40404040, 0x80000000, 0x80000130},
        {"decal, vertex alpha", ct32 | (1ull << 35), false, 0x40404040, 0x40000000, 0x40000130},
        {"modulate halves", ct32 | (1ull << 34), false, 0x40404040, 0x40000000, 0x40000018},
        {"highlight adds alpha", ct32 | (2ull << 35), false, 0x10808080, 0x10101010, 0x10101140},
        {"STQ nearest", ct32 | (1ull << 34) | (1ull << 35), true, 0x80808080, 0x80000000, 0x80000130},
        {"CT16 with TEXA", ct16 | (1ull << 34) | (1ull << 35), false, 0x80808080, 0x70000000, 0x200000F8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment();
        GsWrite(KVO_GS_TEX0_1, c.tex0);
        GsWrite(KVO_GS_TEXA, 0x20 | (0x70ull << 32));  // TA0 0x20, TA1 0x70
        GsWrite(KVO_GS_PRIM, c.st ? 0x16 : 0x116);
        GsWrite(KVO_GS_RGBAQ, c.rgba | (0x3F800000ull << 32));
        if (c.st) {
            GsWrite(KVO_GS_ST, 0);
            GsWrite(KVO_GS_XYZ2, GsXyz(0, 0, 0));
            GsWrite(KVO_GS_ST, 0x3F0000003F000000ull);  // s = t = 0.5 at the far corner
            GsWrite(KVO_GS_XYZ2, GsXyz(64, 64, 0));
        } else {
            GsWrite(KVO_GS_UV, 0);
            GsWrite(KVO_GS_XYZ2, GsXyz(0, 0, 0));
            GsWrite(KVO_GS_UV, 64 | (64ull << 16));
            GsWrite(KVO_GS_XYZ2, GsXyz(64, 64, 0));
        }
        EXPECT_EQ(Pixel(0, 0), c.expect00);
        EXPECT_EQ(Pixel(3, 1), c.expect31);
    }
    // Every primitive type is drawn; the reserved type 7 is counted and skipped.
    const std::uint64_t drawn = Gs::Instance().m_PrimitivesDrawn, skipped = Gs::Instance().m_PrimitivesSkipped;
    GsWrite(KVO_GS_PRIM, 3);
    for (int i = 0; i < 3; ++i) GsWrite(KVO_GS_XYZ2, GsXyz(i * 16, 0, 0));
    GsWrite(KVO_GS_PRIM, 7);
    GsWrite(KVO_GS_XYZ2, GsXyz(0, 0, 0));
    EXPECT_EQ(Gs::Instance().m_PrimitivesDrawn, drawn + 1);
    EXPECT_EQ(Gs::Instance().m_PrimitivesSkipped, skipped + 1);
}

// The display's depth-to-alpha copy: Z read as a Z16 texture, the colour
// buffer written as a CT16 frame at twice the height with FBMSK 0x3FFF.
// Z 0x3456 gives alpha 0x34 and leaves the colour as it was.
TEST(GsDraw, DepthToAlphaThroughSixteenBitViews) {
    GsTestArena arena;
    GsMemory& mem = Gs::Instance().Memory();
    const std::uint32_t width = 64, height = 32, framePage = 0, zPage = 8;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            mem.WritePixel(KVO_GS_PSMCT32, framePage * 32, 1, x, y, 0x00112233u);
            mem.WritePixel(KVO_GS_PSMZ32, zPage * 32, 1, x, y, 0x00003456u);
        }
    const std::uint64_t ofx = 0x8000 - 8 * width, ofy = 0x8000 - 8 * height, lines = 2 * height;
    GsWrite(KVO_GS_ZBUF_1, zPage | (0x31ull << 24) | (1ull << 32));
    GsWrite(KVO_GS_TEST_1, 0x30000);
    GsWrite(KVO_GS_XYOFFSET_1, ofx | (ofy << 32));
    GsWrite(KVO_GS_SCISSOR_1, (width - 1ull) << 16 | ((2ull * height - 1) << 48));
    GsWrite(KVO_GS_TEXA, 0x8000000000ull);
    GsWrite(KVO_GS_TEX1_1, 0);
    GsWrite(KVO_GS_TEX0_1, zPage * 32 | (width / 64ull) << 14 | 0x32ull << 20 | 10ull << 26 | 10ull << 30 | 1ull << 34 | 1ull << 35);
    GsWrite(KVO_GS_FRAME_1, framePage | (width / 64ull) << 16 | 2ull << 24 | 0x3FFFull << 32);
    GsWrite(KVO_GS_PRIM, 0x116);
    GsWrite(KVO_GS_RGBAQ, 0x3F80000080808080ull);
    for (std::uint64_t k = 0; k < width / 16; ++k) {
        GsWrite(KVO_GS_UV, (256 * k + 8) | (8ull << 16));
        GsWrite(KVO_GS_XYZ2, (ofx + 128 + 256 * k) | (ofy << 16));
        GsWrite(KVO_GS_UV, (256 * k + 136) | ((16 * lines + 8) << 16));
        GsWrite(KVO_GS_XYZ2, (ofx + 256 + 256 * k) | ((ofy + 16 * lines) << 16));
    }
    int wrong = 0;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            wrong += mem.ReadPixel(KVO_GS_PSMCT32, framePage * 32, 1, x, y) != 0x34112233u;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMZ32, zPage * 32, 1, 5, 5), 0x3456u);  // Z untouched
}

// DTHE adds DIMX's entry for the pixel (row y & 3, column x & 3) to each
// channel of a 16-bit frame before it is cut to 5 bits; 32-bit frames and
// DTHE off keep the colour as it is. Every walk a primitive can take.
TEST(GsDraw, DitherMatrixOnSixteenBitFrames) {
    const int rows[4][4] = {{-4, 2, -3, 3}, {0, -2, 1, -1}, {-3, 3, -4, 2}, {1, -1, 0, -2}};
    std::uint64_t dimx = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) dimx |= static_cast<std::uint64_t>(rows[i][j] & 7) << (i * 16 + j * 4);
    const int c = 0x42;  // 66: 62..69 with the offsets, 7 or 8 in 5 bits
    const std::uint32_t colour = 0x80000000u | c << 16 | c << 8 | c;
    for (const bool reference : {false, true})
        for (const int prim : {6, 3})
            for (const int psm : {KVO_GS_PSMCT16, KVO_GS_PSMCT32})
                for (const bool on : {true, false}) {
                    SCOPED_TRACE(std::string(reference ? "reference " : "fast ") + (prim == 6 ? "sprite " : "triangle ") +
                                 (psm == KVO_GS_PSMCT16 ? "CT16 " : "CT32 ") + (on ? "on" : "off"));
                    GsTestArena arena;
                    Gs::Instance().SetReferenceRaster(reference);
                    Environment(psm, KVO_GS_PSMZ32, 0x30000, 0, true);
                    GsWrite(KVO_GS_DIMX, dimx);
                    GsWrite(KVO_GS_DTHE, on ? 1 : 0);
                    GsWrite(KVO_GS_COLCLAMP, 1);
                    if (prim == 6) {
                        Sprite(0, 0, 8 * 16, 8 * 16, 0, colour);
                    } else {
                        GsWrite(KVO_GS_PRIM, 3);
                        GsWrite(KVO_GS_RGBAQ, colour);
                        GsWrite(KVO_GS_XYZ2, GsXyz(0, 0, 0));
                        GsWrite(KVO_GS_XYZ2, GsXyz(40 * 16, 0, 0));
                        GsWrite(KVO_GS_XYZ2, GsXyz(0, 40 * 16, 0));
                    }
                    int wrong = 0;
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x) {
                            const int d = on && psm == KVO_GS_PSMCT16 ? rows[y & 3][x & 3] : 0;
                            const std::uint32_t red = Pixel(x, y, psm) & (psm == KVO_GS_PSMCT16 ? 0x1Fu : 0xFFu);
                            const std::uint32_t want = psm == KVO_GS_PSMCT16 ? std::uint32_t(c + d) >> 3 : std::uint32_t(c);
                            wrong += red != want;
                        }
                    EXPECT_EQ(wrong, 0);
                    Gs::Instance().SetReferenceRaster(false);
                }
}

}  // namespace
