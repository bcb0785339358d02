// The rasteriser: coverage and interpolation, texture sampling of every
// format, the CLUT, mip levels, wrap modes, the per-pixel tests, blending,
// fog, decoded textures going stale, and the fast walk held to the
// reference walk byte for byte.
#include "GsTestArena.h"

#include "platform/gs/GsCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Block numbers count 256-byte blocks, 32 to a page, so this is page 64 and the CLUT is page 96.
// Tests that draw into the texture divide by 32 to get the page number FRAME wants.
constexpr std::uint32_t kTex = 64 * 32;  // texture block, above the frame and Z
constexpr std::uint32_t kClut = 96 * 32;

// A 64-wide CT32 frame at page 0 cleared to `clear`, Z32 at page 16, offset
// 0, full scissor, Z always with writes.
void Frame(std::uint32_t clear = 0, std::uint64_t test = 0x30000) {
    // Base page 0, width 1 (64 pixels), format 0 (CT32). Pixel() reads with these same values, so
    // the two must change together.
    GsWrite(KVO_GS_FRAME_1, 1ull << 16);
    GsWrite(KVO_GS_ZBUF_1, 16);
    // The clear runs under Z always with no alpha or destination test. The caller's test value
    // goes in only after the clearing sprite, since a failing test would otherwise leave old
    // pixels behind.
    GsWrite(KVO_GS_TEST_1, 0x30000);
    GsWrite(KVO_GS_XYOFFSET_1, 0);
    // Scissor bounds are inclusive, so 63 keeps columns and rows 0 to 63.
    GsWrite(KVO_GS_SCISSOR_1, 63ull << 16 | (63ull << 48));
    GsWrite(KVO_GS_PRIM, 6);
    GsWrite(KVO_GS_RGBAQ, clear);
    GsWrite(KVO_GS_XYZ2, GsXyz(0, 0, 0));
    // Coordinates are in sixteenths of a pixel and the far corner is exclusive: 64 * 16 covers
    // pixels up to 63. The sprite's Z of 0 also clears the Z buffer, which the alpha test cases
    // rely on.
    GsWrite(KVO_GS_XYZ2, GsXyz(64 * 16, 64 * 16, 0));
    GsWrite(KVO_GS_TEST_1, test);
    // Tests put texels into memory directly with WritePixel, so the flush makes later drawing look
    // at them afresh. Registers not written here, such as ALPHA, CLAMP, TEX1 and FBA, keep
    // whatever the previous case set.
    GsWrite(KVO_GS_TEXFLUSH, 0);
}

std::uint32_t Pixel(int x, int y) {
    return Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, 0, 1, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
}

// Positions are in sixteenths of a pixel. The colour has to be written before the position,
// because the position write is what sends the vertex on with the current colour and Q. Q is set
// to 1.0 (0x3F800000).
void Vertex(int x16, int y16, std::uint32_t rgba, std::uint32_t z = 0, int fog = -1) {
    GsWrite(KVO_GS_RGBAQ, rgba | (0x3F800000ull << 32));
    // XYZ2 has room for a 32-bit Z. XYZF2 gives its top byte to the fog factor, so with fog Z must
    // stay below 2^24 or it would run into F.
    if (fog < 0) GsWrite(KVO_GS_XYZ2, GsXyz(x16, y16, z));
    else GsWrite(KVO_GS_XYZF2, (GsXyz(x16, y16, 0) & 0xFFFFFFFF) | (static_cast<std::uint64_t>(z) << 32) | (static_cast<std::uint64_t>(fog) << 56));
}

// A textured sprite covering pixels [x0, x1) x [y0, y1) 1:1 from texel (u, v),
// texel centres at pixel centres.
void TexSprite(int x0, int y0, int x1, int y1, int u, int v, std::uint32_t rgba = 0x80808080, std::uint64_t extra = 0) {
    // 6 is a sprite, 0x10 turns texturing on and 0x100 takes UV instead of ST and Q. The write
    // also selects context 1 unless extra carries 0x200.
    GsWrite(KVO_GS_PRIM, 6 | 0x10 | 0x100 | extra);
    GsWrite(KVO_GS_RGBAQ, rgba);
    // UV is in sixteenths of a texel, and the 8 adds half a texel: u = 3 gives 56, the middle of
    // texel 3. Without it a sample would sit on the border between two texels.
    GsWrite(KVO_GS_UV, static_cast<std::uint64_t>(u * 16 + 8) | (static_cast<std::uint64_t>(v * 16 + 8) << 16));
    GsWrite(KVO_GS_XYZ2, GsXyz(x0 * 16, y0 * 16, 0));
    // The far corner carries the same half texel, so the step is exactly one texel per pixel: over
    // 8 pixels U goes from 8 to 136, which is 16 sixteenths each.
    GsWrite(KVO_GS_UV, static_cast<std::uint64_t>((u + x1 - x0) * 16 + 8) | (static_cast<std::uint64_t>((v + y1 - y0) * 16 + 8) << 16));
    GsWrite(KVO_GS_XYZ2, GsXyz(x1 * 16, y1 * 16, 0));
}

// tw and th are base-2 logarithms of the size, so 3 means 8 texels. The defaults, decal with the
// texture's alpha, put the texel into the frame unchanged. The 1 at bit 61 is CLD 1, so each write
// of this value reloads the CLUT, which must therefore be in memory beforehand.
std::uint64_t Tex0(int psm, int tw, int th, int tfx = 1, bool tcc = true, std::uint64_t cpsm = 0, std::uint32_t tbp = kTex) {
    return tbp | (1ull << 14) | (static_cast<std::uint64_t>(psm) << 20) | (static_cast<std::uint64_t>(tw) << 26) |
           (static_cast<std::uint64_t>(th) << 30) | (tcc ? 1ull << 34 : 0) | (static_cast<std::uint64_t>(tfx) << 35) |
           (static_cast<std::uint64_t>(kClut) << 37) | (cpsm << 51) | (1ull << 61);
}

TEST(GsRaster, StripsAndFansCoverEachPixelOnce) {
    GsTestArena arena;
    // Additive blending of 1 per draw: a pixel drawn twice reads 2.
    for (const int type : {4, 5}) {
        SCOPED_TRACE(type == 4 ? "strip" : "fan");
        Frame();
        // FIX 0x80 stands for 1.0, so a source red of 1 adds exactly 1 for each time a pixel is
        // drawn.
        GsWrite(KVO_GS_ALPHA_1, 0 | (2 << 2) | (2 << 4) | (1 << 6) | (0x80ull << 32));  // Cs * FIX + Cd
        GsWrite(KVO_GS_PRIM, static_cast<std::uint64_t>(type) | 0x40);
        if (type == 4) {
            // The vertices zigzag between y 37 and 900 sixteenths and lie off the pixel grid, so
            // the shared edges pass between pixel centres at varied fractions. The six triangles
            // cover about 2370 pixels.
            for (int i = 0; i < 8; ++i) Vertex(3 + i * 117, (i & 1) ? 900 : 37, 0x80010101);
        } else {
            Vertex(500, 520, 0x80010101);
            // The ring repeats its first point at the end to close the fan, so the last triangle
            // shares an edge with the first. The whole outline holds about 3120 pixels.
            const int ring[][2] = {{40, 30}, {700, 10}, {1010, 500}, {900, 1000}, {300, 980}, {20, 600}, {40, 30}};
            for (const auto& p : ring) Vertex(p[0], p[1], 0x80010101);
        }
        int twice = 0, once = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const std::uint32_t p = Pixel(x, y) & 0xFF;
                twice += p > 1;
                once += p == 1;
            }
        // A pixel on an edge shared by two triangles must belong to just one of them.
        EXPECT_EQ(twice, 0);
        // Guards against an empty pass: with nothing drawn, no pixel would be drawn twice either.
        // The bound sits well below the area of both shapes.
        EXPECT_GT(once, 1500);
    }
}

TEST(GsRaster, GouraudEndsAndMiddleAndFlatColour) {
    GsTestArena arena;
    Frame();
    // A right triangle on whole pixels: (0,0) red 0, (32,0) red 64, (0,32) red 128.
    GsWrite(KVO_GS_PRIM, 3 | 8);
    Vertex(0, 0, 0x80000000);
    Vertex(32 * 16, 0, 0x80000040);
    Vertex(0, 32 * 16, 0x80000080);
    // Red rises by 64/32 = 2 a pixel along x and 128/32 = 4 a pixel down y, sampled at whole pixel
    // positions. So (16, 0) reads 32 and (0, 31) reads 4 * 31 = 124.
    EXPECT_EQ(Pixel(0, 0) & 0xFF, 0u);
    EXPECT_EQ(Pixel(16, 0) & 0xFF, 32u);
    EXPECT_EQ(Pixel(0, 16) & 0xFF, 64u);
    EXPECT_EQ(Pixel(8, 8) & 0xFF, 48u);  // 64 * 8/32 + 128 * 8/32
    EXPECT_EQ(Pixel(0, 31) & 0xFF, 124u);
    // Flat: the last vertex's colour everywhere; the far edges stay out.
    Frame();
    // Without the 8 in PRIM shading is flat. The three vertices differ in red so that the result
    // shows which of them supplied the colour.
    GsWrite(KVO_GS_PRIM, 3);
    Vertex(0, 0, 0x80000010);
    Vertex(32 * 16, 0, 0x80000020);
    Vertex(0, 32 * 16, 0x80000030);
    EXPECT_EQ(Pixel(0, 0), 0x80000030u);
    EXPECT_EQ(Pixel(10, 10), 0x80000030u);
    // x = 32 lies exactly on the triangle's right end and is excluded, just as (16, 16) is, where
    // x + y = 32.
    EXPECT_EQ(Pixel(32, 0), 0u);
    EXPECT_EQ(Pixel(16, 16), 0u);  // on the hypotenuse, a right-hand edge
}

TEST(GsRaster, EveryFormatSampledAtTexelCentres) {
    GsTestArena arena;
    GsMemory& mem = Gs::Instance().Memory();
    // The CLUT: entry e = 0x80000000 | e * 0x010101 (CSM1 positions).
    for (int e = 0; e < 256; ++e) {
        // CSM1 swaps bits 3 and 4 of the index: entry 8 is stored at position 16 and entry 16 at
        // position 8, while 0x21 has neither bit and stays. The position is then split into a
        // 16-wide column and row.
        const int p = (e & ~0x18) | ((e & 0x08) << 1) | ((e & 0x10) >> 1);
        mem.WritePixel(KVO_GS_PSMCT32, kClut, 1, static_cast<std::uint32_t>(p & 15), static_cast<std::uint32_t>(p >> 4),
                       0x80000000u | static_cast<std::uint32_t>(e) * 0x010101u);
    }
    // The 16-bit formats widen five bits by a shift of 3. For 0x3456 red is 22, green 2 and blue
    // 13, giving 0xB0, 0x10 and 0x68, and the clear alpha bit selects TA0: 0x406810B0. The indexed
    // formats return the CLUT entry, so 0x21 gives 0x80212121.
    const struct {
        int psm;
        std::uint32_t raw;     // texel (3, 2) as stored
        std::uint32_t expect;  // the pixel drawn by decal
    } cases[] = {
        {KVO_GS_PSMCT32, 0x12345678, 0x12345678},
        {KVO_GS_PSMCT24, 0x345678, 0x40345678},    // TA0
        {KVO_GS_PSMCT16, 0x801F, 0x700000F8},      // TA1 for the alpha bit
        {KVO_GS_PSMCT16S, 0x03E0, 0x4000F800},
        {KVO_GS_PSMT8, 0x21, 0x80212121},
        {KVO_GS_PSMT4, 0x9, 0x80090909},
        {KVO_GS_PSMT8H, 0xC3, 0x80C3C3C3},
        {KVO_GS_PSMT4HL, 0x5, 0x80050505},
        {KVO_GS_PSMT4HH, 0xE, 0x800E0E0E},
        {KVO_GS_PSMZ32, 0x00003456, 0x00003456},
        {KVO_GS_PSMZ24, 0x003456, 0x40003456},
        {KVO_GS_PSMZ16, 0x3456, 0x406810B0},
        {KVO_GS_PSMZ16S, 0x8000, 0x70000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(GsGetPsmInfo(c.psm)->psm);
        // The CLUT was written once, before the loop, so this reset has to leave local memory as
        // it is.
        Gs::Instance().Reset(false);
        Frame();
        // Just texel (3, 2) is set and the rest of the 8 x 8 texels are zero, so a wrong address
        // or swapped coordinates would show as a missing value.
        for (std::uint32_t v = 0; v < 8; ++v)
            for (std::uint32_t u = 0; u < 8; ++u) mem.WritePixel(c.psm, kTex, 1, u, v, u == 3 && v == 2 ? c.raw : 0);
        // TA0 is 0x40 and TA1 is 0x70, two values that differ from the stored texels' alphas, so
        // the expected alpha shows which one was used. AEM is off.
        GsWrite(KVO_GS_TEXA, 0x40 | (0x70ull << 32));
        GsWrite(KVO_GS_TEX0_1, Tex0(c.psm, 3, 3));
        TexSprite(0, 0, 8, 8, 0, 0);
        EXPECT_EQ(Pixel(3, 2), c.expect);
    }
}

TEST(GsRaster, ClutOrderAndTexa) {
    GsTestArena arena;
    GsMemory& mem = Gs::Instance().Memory();
    // CSM1: T8 index 8 is the CLUT's pixel 16 (0, 1), index 16 its pixel 8.
    mem.WritePixel(KVO_GS_PSMCT32, kClut, 1, 0, 1, 0x80000011);
    // Two different colours at the swapped positions tell a swapped lookup from a straight one: T8
    // index 8 must give 0x11 and index 16 must give 0x22.
    mem.WritePixel(KVO_GS_PSMCT32, kClut, 1, 8, 0, 0x80000022);
    // CT16 entries for the TEXA cases: colour, black without and with the alpha bit.
    mem.WritePixel(KVO_GS_PSMCT16, kClut + 32, 1, 0, 0, 0x001F);
    // Entries 1 and 2 are both black and differ only in the alpha bit. AEM makes black transparent
    // only when that bit is clear, so entry 1 becomes 0 and entry 2 still gets TA1.
    mem.WritePixel(KVO_GS_PSMCT16, kClut + 32, 1, 1, 0, 0x0000);
    mem.WritePixel(KVO_GS_PSMCT16, kClut + 32, 1, 2, 0, 0x8000);
    const struct {
        const char* name;
        int psm;
        std::uint32_t index;
        std::uint64_t cpsm, cbp, texa;
        std::uint32_t expect;
    } cases[] = {
        {"T8 index 8", KVO_GS_PSMT8, 8, 0, kClut, 0, 0x80000011},
        {"T8 index 16", KVO_GS_PSMT8, 16, 0, kClut, 0, 0x80000022},
        {"T4 index 8 (no swap)", KVO_GS_PSMT4, 8, 0, kClut, 0, 0x80000011},
        {"CT16 colour, TA0", KVO_GS_PSMT4, 0, 2, kClut + 32, 0x30 | (0x60ull << 32), 0x300000F8},
        {"CT16 black, TA0", KVO_GS_PSMT4, 1, 2, kClut + 32, 0x30 | (0x60ull << 32), 0x30000000},
        {"CT16 black, AEM", KVO_GS_PSMT4, 1, 2, kClut + 32, 0x30 | (1 << 15) | (0x60ull << 32), 0x00000000},
        {"CT16 alpha bit, TA1", KVO_GS_PSMT4, 2, 2, kClut + 32, 0x30 | (1 << 15) | (0x60ull << 32), 0x60000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame();
        mem.WritePixel(c.psm, kTex, 1, 0, 0, c.index);
        GsWrite(KVO_GS_TEXA, c.texa);
        // Tex0 always puts kClut in the 14-bit CLUT base at bit 37, so that field is emptied
        // before the case's own base goes in. The CLUT format can simply be OR-ed because its
        // default is 0.
        GsWrite(KVO_GS_TEX0_1, (Tex0(c.psm, 0, 0) & ~(0x3FFFull << 37)) | (c.cbp << 37) | (c.cpsm << 51));
        TexSprite(0, 0, 1, 1, 0, 0);
        EXPECT_EQ(Pixel(0, 0), c.expect);
    }
    // The CLUT is loaded when TEX0 is written (CLD 1), not when drawing;
    // CLD 0 keeps the buffer.
    Frame();
    mem.WritePixel(KVO_GS_PSMT8, kTex, 1, 0, 0, 8);
    GsWrite(KVO_GS_TEX0_1, Tex0(KVO_GS_PSMT8, 0, 0));
    // This changes the entry after the load, so the next draw must still show 0x11 from the CLUT
    // buffer.
    mem.WritePixel(KVO_GS_PSMCT32, kClut, 1, 0, 1, 0x80000033);
    TexSprite(0, 0, 1, 1, 0, 0);
    EXPECT_EQ(Pixel(0, 0), 0x80000011u);
    // Clearing the three bits at 61 gives CLD 0: TEX0 is written again but the buffer stays, so
    // the old colour remains until the CLD 1 write below picks up 0x33.
    GsWrite(KVO_GS_TEX0_1, Tex0(KVO_GS_PSMT8, 0, 0) & ~(7ull << 61));
    TexSprite(0, 0, 1, 1, 0, 0);
    EXPECT_EQ(Pixel(0, 0), 0x80000011u);
    GsWrite(KVO_GS_TEX0_1, Tex0(KVO_GS_PSMT8, 0, 0));
    TexSprite(0, 0, 1, 1, 0, 0);
    EXPECT_EQ(Pixel(0, 0), 0x80000033u);
}

TEST(GsRaster, MipLevelsFromLAndK) {
    GsTestArena arena;
    GsMemory& mem = Gs::Instance().Memory();
    // A 4 x 4 level 0 (colour 1), 2 x 2 level 1 (2), 1 x 1 level 2 (3).
    const std::uint32_t blocks[3] = {kTex, kTex + 32, kTex + 64};
    // Level l is 4 >> l texels on a side and filled with l + 1, so the low byte of a drawn pixel
    // names the level it came from.
    for (int l = 0; l < 3; ++l)
        for (std::uint32_t v = 0; v < (4u >> l); ++v)
            for (std::uint32_t u = 0; u < (4u >> l); ++u) mem.WritePixel(KVO_GS_PSMCT32, blocks[l], 1, u, v, 0x80000001u + static_cast<std::uint32_t>(l));
    // LOD is log2(1/Q) shifted left by L, plus K, and k16 is K in sixteenths. Q 1/2 with L 1 gives
    // 1 << 1 = 2, so level 2 and colour 3. For K 0.5 the blend of colours 1 and 2 is 1.5, cut to
    // 1; the 1 / 2 there is an integer division.
    const struct {
        const char* name;
        bool st;
        float q;
        int l, k16, mmin;
        std::uint32_t expect;
    } cases[] = {
        {"UV, K 0: magnified, level 0", false, 1, 0, 0, 2, 1},
        {"UV, K 1", false, 1, 0, 16, 2, 2},
        {"UV, K 2", false, 1, 0, 32, 2, 3},
        {"UV, K 5 stops at MXL 2", false, 1, 0, 80, 2, 3},
        {"UV, K 0.4 rounds to level 0", false, 1, 0, 6, 2, 1},
        {"UV, K 0.5 between levels 0 and 1", false, 1, 0, 8, 3, 1 + 1 / 2},
        {"ST, Q 1/2: LOD 1", true, 0.5f, 0, 0, 2, 2},
        {"ST, Q 1/2, L 1: LOD 2", true, 0.5f, 1, 0, 2, 3},
        {"ST, Q 1/2, K -1: LOD 0", true, 0.5f, 0, -16, 2, 1},
        {"ST, Q 1/4, MMIN linear: level 0 only", true, 0.25f, 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame();
        GsWrite(KVO_GS_TEX0_1, Tex0(KVO_GS_PSMCT32, 2, 2));
        // Levels 1 and 2 have their own base and width here; level 0 comes from TEX0.
        GsWrite(KVO_GS_MIPTBP1_1, blocks[1] | (1ull << 14) | (static_cast<std::uint64_t>(blocks[2]) << 20) | (1ull << 34));
        // The 2 at bit 2 is MXL, the last level allowed, which holds K 5 at level 2. K is a signed
        // 12-bit field, so the mask turns -16 into 0xFF0 and keeps the sign from spilling into
        // higher bits.
        GsWrite(KVO_GS_TEX1_1, (2ull << 2) | (static_cast<std::uint64_t>(c.mmin) << 6) | (static_cast<std::uint64_t>(c.l) << 19) |
                                   ((static_cast<std::uint64_t>(c.k16) & 0xFFF) << 32));
        if (c.st) {
            std::uint32_t qb;
            std::memcpy(&qb, &c.q, 4);
            // Leaving out 0x100 selects ST and Q, so the level follows from Q. S, T and Q are
            // written once and shared by both corners, which keeps the LOD the same over the whole
            // sprite.
            GsWrite(KVO_GS_PRIM, 6 | 0x10);
            GsWrite(KVO_GS_RGBAQ, 0x80808080 | (static_cast<std::uint64_t>(qb) << 32));
            GsWrite(KVO_GS_ST, 0);
            GsWrite(KVO_GS_XYZ2, GsXyz(0, 0, 0));
            GsWrite(KVO_GS_XYZ2, GsXyz(64, 64, 0));
        } else {
            TexSprite(0, 0, 4, 4, 0, 0);
        }
        EXPECT_EQ(Pixel(1, 1) & 0xFF, c.expect);
    }
}

TEST(GsRaster, WrapModesAtTheEdges) {
    GsTestArena arena;
    GsMemory& mem = Gs::Instance().Memory();
    // An 8 x 1 texture whose texel u holds u + 1.
    for (std::uint32_t u = 0; u < 8; ++u) mem.WritePixel(KVO_GS_PSMCT32, kTex, 1, u, 0, 0x80000001u + u);
    // Region clamp has its low limit at bit 4 and its high limit at bit 14. Region repeat uses the
    // same fields as an AND mask and an OR value: u = 17 gives (17 & 3) | 4 = 5, and texel 5 holds
    // 6.
    const struct {
        const char* name;
        std::uint64_t clamp;
        std::uint32_t at[6];  // texels sampled at u = 0, 7, 8, 9, 15, 17
    } cases[] = {
        {"repeat", 0, {1, 8, 1, 2, 8, 2}},
        {"clamp", 1, {1, 8, 8, 8, 8, 8}},
        {"region clamp 2..5", 2 | (2ull << 4) | (5ull << 14), {3, 6, 6, 6, 6, 6}},
        {"region repeat (u & 3) | 4", 3 | (3ull << 4) | (4ull << 14), {5, 8, 5, 6, 8, 6}},
    };
    const int us[6] = {0, 7, 8, 9, 15, 17};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame();
        GsWrite(KVO_GS_TEX0_1, Tex0(KVO_GS_PSMCT32, 3, 0));
        // The 1 << 2 clamps vertically, as the texture is one texel high; only the horizontal mode
        // varies.
        GsWrite(KVO_GS_CLAMP_1, c.clamp | (1 << 2));
        // Each u gets its own one-pixel sprite, so the six samples lie side by side and no
        // interpolation between them enters the result.
        for (int i = 0; i < 6; ++i) TexSprite(i, 0, i + 1, 1, us[i], 0);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(Pixel(i, 0) & 0xFF, c.at[i]) << "u " << us[i];
    }
}

TEST(GsRaster, BlendFormulas) {
    GsTestArena arena;
    // Cs = (200, 100, 40), As 0x40; Cd = (100, 50, 20), Ad 0x80.
    const struct {
        const char* name;
        int a, b, c, d, fix;
        bool colclamp;
        std::uint32_t expect;  // red of the result
    } cases[] = {
        {"(Cs - Cd) As + Cd", 0, 1, 0, 1, 0, true, 150},
        {"(Cs - Cd) Ad + Cd", 0, 1, 1, 1, 0, true, 200},
        {"(Cs - 0) FIX + Cd", 0, 2, 2, 1, 0x40, true, 200},
        {"(Cs - 0) FIX + Cd, clamped", 0, 2, 2, 1, 0x80, true, 255},
        {"(Cs - 0) FIX + Cd, wrapped", 0, 2, 2, 1, 0x80, false, 300 & 0xFF},
        {"(0 - Cs) FIX + Cd, clamped at 0", 2, 0, 2, 1, 0x80, true, 0},
        {"(Cd - Cs) As + Cs", 1, 0, 0, 0, 0, true, 150},
        {"(Cs - Cd) FIX + Cs, wrapped", 0, 1, 2, 0, 0x80, false, 300 & 0xFF},
        {"(0 - 0) As + 0", 2, 2, 0, 2, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame(0x80142864);
        GsWrite(KVO_GS_ALPHA_1, static_cast<std::uint64_t>(c.a | (c.b << 2) | (c.c << 4) | (c.d << 6)) |
                                    (static_cast<std::uint64_t>(c.fix) << 32));
        // With clamping off the result keeps its low eight bits, so 200 + 100 = 300 becomes 44
        // instead of 255.
        GsWrite(KVO_GS_COLCLAMP, c.colclamp ? 1 : 0);
        GsWrite(KVO_GS_PRIM, 6 | 0x40);
        Vertex(0, 0, 0x402864C8);
        Vertex(16, 16, 0x402864C8);
        EXPECT_EQ(Pixel(0, 0) & 0xFF, c.expect);
        EXPECT_EQ(Pixel(0, 0) >> 24, 0x40u);  // alpha is the source's
    }
    // FBA sets the alpha's top bit on the way out.
    Frame();
    GsWrite(KVO_GS_FBA_1, 1);
    GsWrite(KVO_GS_PRIM, 6);
    Vertex(0, 0, 0x10000000);
    Vertex(16, 16, 0x10000000);
    EXPECT_EQ(Pixel(0, 0), 0x90000000u);
}

TEST(GsRaster, AlphaTestMethodsAndFailModes) {
    GsTestArena arena;
    GsMemory& mem = Gs::Instance().Memory();
    // Alpha 0x40 against AREF 0x40 for the eight methods.
    const bool passes[8] = {false, true, false, true, true, true, false, false};
    for (int atst = 0; atst < 8; ++atst) {
        for (int afail = 0; afail < 4; ++afail) {
            SCOPED_TRACE("ATST " + std::to_string(atst) + " AFAIL " + std::to_string(afail));
            Frame(0x11223344);
            GsWrite(KVO_GS_TEST_1, 0x30000 | 1 | (atst << 1) | (0x40 << 4) | (afail << 12));
            GsWrite(KVO_GS_PRIM, 6);
            Vertex(0, 0, 0x40AABBCC, 0x1234);
            Vertex(16, 16, 0x40AABBCC, 0x1234);
            // The Z buffer is at page 16, block 16 * 32, and was cleared to 0, so 0x1234 there
            // means that Z was written.
            const std::uint32_t z = mem.ReadPixel(KVO_GS_PSMZ32, 16 * 32, 1, 0, 0);
            if (passes[atst]) {
                EXPECT_EQ(Pixel(0, 0), 0x40AABBCCu);
                EXPECT_EQ(z, 0x1234u);
                continue;
            }
            // Indexed by AFAIL: keep everything, write the frame only, write Z only, write colour
            // only. The last keeps the destination's alpha, hence 0x11 above the new AABBCC.
            const std::uint32_t frame[4] = {0x11223344, 0x40AABBCC, 0x11223344, 0x11AABBCC};
            const std::uint32_t zs[4] = {0, 0, 0x1234, 0};
            EXPECT_EQ(Pixel(0, 0), frame[afail]);
            EXPECT_EQ(z, zs[afail]);
        }
    }
}

TEST(GsRaster, DestinationAlphaTest) {
    GsTestArena arena;
    for (const bool datm : {false, true})
        for (const std::uint32_t dst : {0x00000000u, 0x80000000u}) {
            Frame(dst);
            // Bit 14 turns the destination alpha test on and bit 15 is the value wanted. It
            // compares the top bit of the frame's alpha, so the clear colours 0x00000000 and
            // 0x80000000 cover both states.
            GsWrite(KVO_GS_TEST_1, 0x30000 | (1 << 14) | (datm ? 1 << 15 : 0));
            GsWrite(KVO_GS_PRIM, 6);
            Vertex(0, 0, 0x80123456);
            Vertex(16, 16, 0x80123456);
            const bool pass = (dst != 0) == datm;
            EXPECT_EQ(Pixel(0, 0), pass ? 0x80123456u : dst) << "DATM " << datm << " dest " << dst;
        }
}

TEST(GsRaster, FogBlendsTowardsFogColour) {
    GsTestArena arena;
    const struct {
        int f;
        std::uint32_t red;
    } cases[] = {{255, 199}, {128, 124}, {0, 49}};  // colour 200, fog colour 50: (F C + (255 - F) FOGCOL) >> 8
    // F = 128 gives (128 * 200 + 127 * 50) >> 8 = 124. The weights add up to 255 but the shift
    // divides by 256, so even F = 255 falls one short, at 199.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        Frame();
        GsWrite(KVO_GS_FOGCOL, 50);
        GsWrite(KVO_GS_PRIM, 3 | 0x20);
        Vertex(0, 0, 0x800000C8, 0, c.f);
        Vertex(32 * 16, 0, 0x800000C8, 0, c.f);
        Vertex(0, 32 * 16, 0x800000C8, 0, c.f);
        EXPECT_EQ(Pixel(2, 2) & 0xFF, c.red);
    }
}

TEST(GsRaster, DecodedTexturesFollowWritesIntoTheirPages) {
    GsTestArena arena;
    GsMemory& mem = Gs::Instance().Memory();
    mem.WritePixel(KVO_GS_PSMCT32, kTex, 1, 0, 0, 0x80000001);
    Frame();
    GsWrite(KVO_GS_TEX0_1, Tex0(KVO_GS_PSMCT32, 0, 0));
    TexSprite(0, 0, 1, 1, 0, 0);
    ASSERT_EQ(Pixel(0, 0), 0x80000001u);
    // A transfer into the texture's page.
    GsWrite(KVO_GS_BITBLTBUF, (static_cast<std::uint64_t>(kTex) << 32) | (1ull << 48));
    GsWrite(KVO_GS_TRXPOS, 0);
    // Two pixels by one row is exactly one 64-bit HWREG write: the low word goes to pixel 0 and
    // the high word to pixel 1. TRXDIR comes last because writing it starts the transfer with the
    // registers set before.
    GsWrite(KVO_GS_TRXREG, 2 | (1ull << 32));
    GsWrite(KVO_GS_TRXDIR, 0);
    GsWrite(KVO_GS_HWREG, 0x8000000580000002ull);
    // Neither TEXFLUSH nor TEX0 is written in between, so the transfer itself must make the
    // decoded texture stale.
    TexSprite(0, 0, 1, 1, 0, 0);
    EXPECT_EQ(Pixel(0, 0), 0x80000002u);
    // Drawing into the texture's page (a render target sampled afterwards).
    GsWrite(KVO_GS_FRAME_2, (kTex / 32) | (1ull << 16));
    GsWrite(KVO_GS_TEST_2, 0x30000);
    GsWrite(KVO_GS_ZBUF_2, 16 | (1ull << 32));
    GsWrite(KVO_GS_SCISSOR_2, 63ull << 16 | (63ull << 48));
    GsWrite(KVO_GS_PRIM, 6 | 0x200);
    Vertex(0, 0, 0x80000003);
    Vertex(16, 16, 0x80000003);
    TexSprite(0, 0, 1, 1, 0, 0);
    EXPECT_EQ(Pixel(0, 0), 0x80000003u);
    // The same bytes sent again, then bytes changed behind the GS's back
    // (a direct write) and a flush: each drawing samples what is there.
    const std::uint32_t now = mem.ReadPixel(KVO_GS_PSMCT32, kTex, 1, 0, 0);
    GsWrite(KVO_GS_TRXDIR, 0);
    // Both words equal what memory already holds, so the transfer changes nothing and the texture
    // must still read 3.
    GsWrite(KVO_GS_HWREG, (0x80000005ull << 32) | now);
    GsWrite(KVO_GS_TEXFLUSH, 0);
    TexSprite(0, 0, 1, 1, 0, 0);
    EXPECT_EQ(Pixel(0, 0), 0x80000003u);
    // This write goes past the GS registers, so the flush that follows is the only sign that the
    // texel changed.
    mem.WritePixel(KVO_GS_PSMCT32, kTex, 1, 0, 0, 0x80000004);
    GsWrite(KVO_GS_TEXFLUSH, 0);
    TexSprite(0, 0, 1, 1, 0, 0);
    EXPECT_EQ(Pixel(0, 0), 0x80000004u);
    // The same for an indexed level.
    mem.WritePixel(KVO_GS_PSMCT32, kClut, 1, 0, 0, 0x80000010);
    mem.WritePixel(KVO_GS_PSMCT32, kClut, 1, 1, 0, 0x80000011);
    mem.WritePixel(KVO_GS_PSMT8, kTex + 32, 2, 0, 0, 0);
    GsWrite(KVO_GS_TEXFLUSH, 0);
    GsWrite(KVO_GS_TEX0_1, Tex0(KVO_GS_PSMT8, 0, 0, 1, true, 0, kTex + 32));
    TexSprite(0, 0, 1, 1, 0, 0);
    EXPECT_EQ(Pixel(0, 0), 0x80000010u);
    // Only the index changes, from 0 to 1. Both entries were loaded by the TEX0 write above, so no
    // CLUT reload is needed for the new colour.
    mem.WritePixel(KVO_GS_PSMT8, kTex + 32, 2, 0, 0, 1);
    GsWrite(KVO_GS_TEXFLUSH, 0);
    TexSprite(0, 0, 1, 1, 0, 0);
    EXPECT_EQ(Pixel(0, 0), 0x80000011u);
}

TEST(GsRaster, FastWalkMatchesTheReferenceOnRandomScenes) {
    GsTestArena arena;
    std::string difference;
    std::uint64_t changed = 0;
    EXPECT_EQ(kvoGsDifferential(35, 120, &difference, &changed), 120) << difference;
    // Two renderers that draw nothing would agree too, so the total change over the 120 scenes
    // must exceed 240000.
    EXPECT_GT(changed, 120u * 2000u);  // the scenes draw
    // The states a match draws most, which the span walk takes.
    changed = 0;
    EXPECT_EQ(kvoGsDifferential(36, 120, &difference, &changed, true), 120) << difference;
    EXPECT_GT(changed, 120u * 2000u);
}

// Clears fill whole pages at once; where the Z buffer shares pages with
// the frame (here Z starts one page in), the order of the writes decides,
// so the result must still be the reference's. A frame mask (the match
// clears keep alpha) keeps its bits of what was there.
TEST(GsRaster, ClearsMatchTheReferenceWithSharedPages) {
    GsTestArena arena;
    Gs& gs = Gs::Instance();
    // The 128-wide frame takes pages 0 to 7. Z from page 1 overlaps it and Z from page 40 does
    // not. The last mask protects scattered bits within the colour bytes rather than a whole
    // channel.
    const struct {
        std::uint64_t zbp, fbmsk;
    } cases[] = {{1, 0}, {40, 0}, {1, 0xFF000000}, {40, 0xFF000000}, {40, 0x00F0F00F}};
    for (const auto& [zbp, fbmsk] : cases) {
        SCOPED_TRACE(testing::Message() << "zbp " << zbp << " fbmsk " << std::hex << fbmsk);
        std::vector<std::uint8_t> reference;
        // The reference must run first, since it fills the copy that the fast pass is compared
        // with.
        for (const bool ref : {true, false}) {
            gs.Reset(true);
            gs.SetReferenceRaster(ref);
            // Something under the clear for the mask to keep.
            std::uint8_t* bytes = gs.Memory().Data();
            // The pattern depends on the address and shifts every 512 bytes, so bytes kept by the
            // mask or written to the wrong place are likely to show. The 64 pages cover the frame
            // and both Z positions.
            for (std::size_t i = 0; i < 64 * KVO_GS_PAGE_BYTES; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
            GsWrite(KVO_GS_FRAME_1, 2ull << 16 | (fbmsk << 32));
            GsWrite(KVO_GS_ZBUF_1, zbp);
            GsWrite(KVO_GS_TEST_1, 0x30000);
            GsWrite(KVO_GS_XYOFFSET_1, 0);
            GsWrite(KVO_GS_SCISSOR_1, 127ull << 16 | (127ull << 48));
            GsWrite(KVO_GS_PRIM, 6);
            GsWrite(KVO_GS_RGBAQ, 0x80402010);
            // Starting at x = 3 and ending at y = 100 leaves some pages partly covered, while
            // those in the right half above row 96 are covered whole, so one sprite needs both
            // ways of clearing.
            GsWrite(KVO_GS_XYZ2, GsXyz(3 * 16, 0, 0x12345678));
            GsWrite(KVO_GS_XYZ2, GsXyz(128 * 16, 100 * 16, 0x12345678));
            const std::uint8_t* mem = gs.Memory().Data();
            // All of local memory is compared, not only the frame, so a stray write outside it
            // fails as well.
            if (ref) reference.assign(mem, mem + KVO_GS_MEMORY_BYTES);
            else EXPECT_EQ(std::memcmp(mem, reference.data(), KVO_GS_MEMORY_BYTES), 0);
        }
    }
    // The Gs instance is shared by the tests, so the fast walk is switched back on for those that
    // follow.
    gs.SetReferenceRaster(false);
}

// Sprites that copy a texture as it is (a movie picture: UV, decal with
// the texture's alpha, nearest, no Z write) and their neighbours that shade
// each pixel: repeat and clamp, stretched and shrunk, past the texture's
// edge, inside a scissor; each must be the reference's to the byte.
TEST(GsRaster, TextureCopiesMatchTheReference) {
    GsTestArena arena;
    Gs& gs = Gs::Instance();
    // In zbuf the 1 at bit 32 masks Z writes, and 1 << 5 in tex1 asks for bilinear magnification.
    // Going from texel 40 to 98 passes the 64-texel edge in the repeat and clamp cases.
    const struct {
        const char* name;
        std::uint64_t clamp, zbuf, tex1;
        int x0, y0, x1, y1, u0, v0, u1, v1;  // pixels and texels
    } cases[] = {
        {"one to one", 0, 16 | 1ull << 32, 0, 0, 0, 64, 48, 0, 0, 64, 48},
        {"repeat past the edge", 0, 16 | 1ull << 32, 0, 3, 2, 61, 60, 40, 20, 98, 78},
        {"clamp past the edge", 1 | 1 << 2, 16 | 1ull << 32, 0, 3, 2, 61, 60, 40, 20, 98, 78},
        {"stretched", 1 << 2, 16 | 1ull << 32, 0, 0, 0, 64, 64, 5, 5, 21, 37},
        {"shrunk", 0, 16 | 1ull << 32, 0, 1, 1, 30, 30, 0, 0, 63, 63},
        {"with Z writes", 0, 16, 0, 0, 0, 64, 48, 0, 0, 64, 48},
        {"bilinear", 0, 16 | 1ull << 32, 1 << 5, 0, 0, 64, 48, 3, 0, 40, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> reference;
        for (const bool ref : {true, false}) {
            gs.Reset(true);
            gs.SetReferenceRaster(ref);
            std::uint8_t* bytes = gs.Memory().Data();
            for (std::size_t i = 0; i < 256 * KVO_GS_PAGE_BYTES; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + (i >> 11));
            GsWrite(KVO_GS_FRAME_1, 1ull << 16);
            GsWrite(KVO_GS_ZBUF_1, c.zbuf);
            GsWrite(KVO_GS_TEST_1, 0x30000);
            GsWrite(KVO_GS_XYOFFSET_1, 0);
            // The scissor keeps columns 2 to 62 and rows 1 to 62, so it cuts into the larger
            // sprites and the first texel drawn is not the one at the sprite's corner.
            GsWrite(KVO_GS_SCISSOR_1, 2 | (62ull << 16) | (1ull << 32) | (62ull << 48));
            GsWrite(KVO_GS_TEXFLUSH, 0);
            GsWrite(KVO_GS_CLAMP_1, c.clamp);
            GsWrite(KVO_GS_TEX1_1, c.tex1);
            GsWrite(KVO_GS_TEX0_1, Tex0(KVO_GS_PSMCT32, 6, 6));
            GsWrite(KVO_GS_PRIM, 6 | 0x10 | 0x100);
            GsWrite(KVO_GS_RGBAQ, 0x80808080);
            GsWrite(KVO_GS_UV, static_cast<std::uint64_t>(c.u0 * 16 + 8) | (static_cast<std::uint64_t>(c.v0 * 16 + 8) << 16));
            GsWrite(KVO_GS_XYZ2, GsXyz(c.x0 * 16, c.y0 * 16, 5));
            GsWrite(KVO_GS_UV, static_cast<std::uint64_t>(c.u1 * 16 + 8) | (static_cast<std::uint64_t>(c.v1 * 16 + 8) << 16));
            GsWrite(KVO_GS_XYZ2, GsXyz(c.x1 * 16, c.y1 * 16, 5));
            const std::uint8_t* mem = gs.Memory().Data();
            if (ref) reference.assign(mem, mem + KVO_GS_MEMORY_BYTES);
            else EXPECT_EQ(std::memcmp(mem, reference.data(), KVO_GS_MEMORY_BYTES), 0);
        }
    }
    gs.SetReferenceRaster(false);
}

TEST(GsRaster, MatchViewFrameMatchesTheReference) {
    GsTestArena arena;
    const GsMatchView view = kvoGsMakeMatchView(11);
    Gs& gs = Gs::Instance();
    std::vector<std::uint8_t> reference;
    for (const bool ref : {true, false}) {
        gs.Reset(true);
        gs.SetReferenceRaster(ref);
        // The stream length is passed in units of 16 bytes, hence the division. The setup has to
        // be fed before the frame, and again after each reset.
        ASSERT_TRUE(gs.GifFeed(KVO_GIF_PATH3, view.setup.data(), view.setup.size() / 16));
        ASSERT_TRUE(gs.GifFeed(KVO_GIF_PATH3, view.frame.data(), view.frame.size() / 16));
        const std::uint8_t* mem = gs.Memory().Data();
        if (ref) {
            reference.assign(mem, mem + KVO_GS_MEMORY_BYTES);
            continue;
        }
        // The memory size serves as "no difference", since valid offsets lie below it. Searching
        // byte by byte lets a failure report where the two images first part.
        std::size_t first = KVO_GS_MEMORY_BYTES;
        for (std::size_t i = 0; i < KVO_GS_MEMORY_BYTES && first == KVO_GS_MEMORY_BYTES; ++i)
            if (mem[i] != reference[i]) first = i;
        EXPECT_EQ(first, KVO_GS_MEMORY_BYTES) << "first difference at byte " << first;
    }
    gs.SetReferenceRaster(false);
}

TEST(GsRaster, AnyRegisterValuesDrawWithoutFault) {
    GsTestArena arena;
    std::uint64_t x = 12345;
    // A xorshift generator with a fixed seed, so each run writes the same sequence. The seed must
    // not be zero, because zero would stay zero for good.
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    const int regs[] = {KVO_GS_PRIM, KVO_GS_RGBAQ, KVO_GS_ST, KVO_GS_UV, KVO_GS_XYZF2, KVO_GS_XYZ2, KVO_GS_TEX0_1,
                        KVO_GS_TEX0_2, KVO_GS_CLAMP_1, KVO_GS_TEX1_1, KVO_GS_TEX2_1, KVO_GS_MIPTBP1_1, KVO_GS_MIPTBP2_1,
                        KVO_GS_TEXA, KVO_GS_TEST_1, KVO_GS_ALPHA_1, KVO_GS_FRAME_1, KVO_GS_ZBUF_1, KVO_GS_FBA_1,
                        KVO_GS_PRMODECONT, KVO_GS_PRMODE, KVO_GS_XYZF3};
    // Nothing is reset between rounds, so odd register values pile up and the position writes
    // among them draw with whatever state has gathered.
    for (int i = 0; i < 3000; ++i) {
        const int reg = regs[next() % (sizeof regs / sizeof regs[0])];
        std::uint64_t v = next();
        // Small scissors keep the run short; everything else is any value.
        GsWrite(KVO_GS_SCISSOR_1, (v & 0x7FF) | (((v & 0x7FF) + 40) << 16) | ((v >> 20 & 0x7FF) << 32) |
                                      (((v >> 20 & 0x7FF) + 40) << 48));
        GsWrite(reg, v);
    }
    // There is no image to compare; reaching this line without a crash is the result.
    SUCCEED();
}

}  // namespace
