// gstool raster: a sheet of labelled cells, each drawn by the GS stand-in's
// rasteriser, for a person to judge; then the differential check.
#include "GsFeatureSheet.h"

#include "platform/gs/Gs.h"
#include "platform/gs/GsCheck.h"
#include "platform/gs/GsPng.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The sheet is 768 x 560 pixels. Its width must stay a multiple of 64, because the frame width
// below is counted in units of 64 pixels (12 here).
constexpr int kCellW = 128, kCellH = 112, kColumns = 6, kRows = 5;
constexpr int kSheetW = kCellW * kColumns, kSheetH = kCellH * kRows;
constexpr std::uint64_t kFbw = kSheetW / 64;
// In blocks of 256 bytes, 32 to a page. The 12-page-wide sheet needs 18 rows of pages, so 216; a
// larger grid means moving these two addresses up.
constexpr std::uint32_t kTexBlock = 232 * 32;   // textures above the sheet's 216 pages
constexpr std::uint32_t kClutBlock = 300 * 32;
// Leaves room for vertices left of or above the sheet: anything down to -1024 stays non-negative
// once this is added.
constexpr std::uint64_t kOrigin = 1024;         // XYOFFSET in pixels

void W(int reg, std::uint64_t v) { Gs::Instance().WriteRegister(reg, v); }
std::uint64_t Fb(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
// A vertex at pixel (x, y) of the sheet (12.4 with a quarter-pixel part).
void Xyz(double x, double y, std::uint32_t z = 0, int fog = -1) {
    // Fixed point with 16 steps a pixel, the rest cut off: y = 8.5 gives (1024 + 8.5) * 16 =
    // 16520. Each result must stay below 65536, or X would run into the Y field beside it.
    const std::uint64_t px = static_cast<std::uint64_t>((kOrigin + x) * 16), py = static_cast<std::uint64_t>((kOrigin + y) * 16);
    // Fog takes the top byte of the register, so z has only 24 bits here. Fog 0 is a real value,
    // full fog, which is why -1 marks its absence.
    if (fog >= 0) W(KVO_GS_XYZF2, px | (py << 16) | (static_cast<std::uint64_t>(z) << 32) | (static_cast<std::uint64_t>(fog) << 56));
    else W(KVO_GS_XYZ2, px | (py << 16) | (static_cast<std::uint64_t>(z) << 32));
}
// Colours are written 0xAABBGGRR, and alpha 0x80 stands for 1.0. The register keeps its value
// until rewritten, so one call can serve several vertices.
void Rgba(std::uint32_t c, float q = 1.0f) { W(KVO_GS_RGBAQ, c | (Fb(q) << 32)); }
void Uv(double u, double v) {
    // Unsigned, with 10 whole and 4 fraction bits, so callers must shift negative texture
    // coordinates up before they come here.
    W(KVO_GS_UV, (static_cast<std::uint64_t>(u * 16) & 0x3FFF) | ((static_cast<std::uint64_t>(v * 16) & 0x3FFF) << 16));
}
void St(float s, float t) { W(KVO_GS_ST, Fb(s) | (Fb(t) << 32)); }

// Uploads w x h texels of a format (values already in the format's width).
void Upload(std::uint32_t block, std::uint32_t bw, int psm, int w, int h, const std::function<std::uint32_t(int, int)>& texel) {
    // Only the destination half is filled in, as the texels come from the host. The buffer width
    // bw counts units of 64 pixels.
    W(KVO_GS_BITBLTBUF, (static_cast<std::uint64_t>(block) << 32) | (static_cast<std::uint64_t>(bw) << 48) |
                            (static_cast<std::uint64_t>(psm) << 56));
    W(KVO_GS_TRXPOS, 0);
    W(KVO_GS_TRXREG, static_cast<std::uint64_t>(w) | (static_cast<std::uint64_t>(h) << 32));
    // Direction 0 is host to GS memory. Writing this register starts the transfer, so the address,
    // position and size must already be set.
    W(KVO_GS_TRXDIR, 0);
    const int bits = GsTransferBits(psm);
    std::vector<std::uint8_t> data;
    int nibble = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = texel(x, y);
            if (bits == 4) {
                // The first texel of a pair goes in the low half of the byte: 3 then 10 gives
                // 0xA3. Pairs run on across row ends, since nibble is not reset for each row.
                if (nibble == 0) data.push_back(static_cast<std::uint8_t>(v & 15));
                else data.back() |= static_cast<std::uint8_t>((v & 15) << 4);
                nibble ^= 1;
            } else {
                // Low byte first; a 24-bit texel takes three bytes with no filler.
                for (int b = 0; b < bits / 8; ++b) data.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
            }
        }
    while (data.size() % 16) data.push_back(0);
    // GIF IMAGE data through the path, 16 bytes a quadword.
    std::vector<std::uint8_t> packet(16 + data.size());
    // The count of quadwords sits in the low 15 bits, flag 2 selects IMAGE mode and bit 15 ends
    // the packet. The count must stay below 32768 or it would spill into that bit; a 64 x 64
    // upload at 32 bits needs 1024.
    const std::uint64_t tag = (data.size() / 16) | (2ull << 58) | (1ull << 15);
    std::memcpy(packet.data(), &tag, 8);
    std::memset(packet.data() + 8, 0, 8);
    std::memcpy(packet.data() + 16, data.data(), data.size());
    Gs::Instance().GifFeed(KVO_GIF_PATH3, packet.data(), packet.size() / 16);
}

// tw and th are base-2 logarithms, so 6 means 64 texels. The default tfx 1 is DECAL, which shows
// the texel colour and ignores the vertex colour. The final 1 at bit 61 reloads the CLUT on each
// write of this register, so the palette must be in memory first.
std::uint64_t Tex0(std::uint32_t block, std::uint64_t bw, int psm, int tw, int th, int tfx = 1, bool tcc = true,
                   std::uint64_t cpsm = 0) {
    return block | (bw << 14) | (static_cast<std::uint64_t>(psm) << 20) | (static_cast<std::uint64_t>(tw) << 26) |
           (static_cast<std::uint64_t>(th) << 30) | (tcc ? 1ull << 34 : 0) | (static_cast<std::uint64_t>(tfx) << 35) |
           (static_cast<std::uint64_t>(kClutBlock) << 37) | (cpsm << 51) | (1ull << 61);
}

// A sprite with UV (texel units) over the rectangle of the sheet.
void UvSprite(double x0, double y0, double x1, double y1, double u0, double v0, double u1, double v1, std::uint64_t extra = 0) {
    // 6 is a sprite, 0x10 turns texturing on and 0x100 selects UV instead of ST. Each Xyz takes
    // the colour and UV current at that moment, so they are set before it; the second Xyz draws.
    W(KVO_GS_PRIM, 6 | 0x10 | 0x100 | extra);
    Rgba(0x80808080);
    Uv(u0, v0);
    Xyz(x0, y0);
    Uv(u1, v1);
    Xyz(x1, y1);
}

// A 3 x 5 pixel font for the labels.
const char* Glyph(char c) {
    // Each string is five rows of three pixels, top row first, so pixel (x, y) is character y * 3
    // + x.
    static const struct { char c; const char* rows; } kFont[] = {
        {'A', "010101111101101"}, {'B', "110101110101110"}, {'C', "011100100100011"}, {'D', "110101101101110"},
        {'E', "111100110100111"}, {'F', "111100110100100"}, {'G', "011100101101011"}, {'H', "101101111101101"},
        {'I', "111010010010111"}, {'L', "100100100100111"}, {'M', "101111111101101"}, {'N', "110101101101101"},
        {'O', "010101101101010"}, {'P', "110101110100100"}, {'R', "110101110101101"}, {'S', "011100010001110"},
        {'T', "111010010010010"}, {'U', "101101101101111"}, {'V', "101101101101010"}, {'W', "101101111111101"},
        {'X', "101101010101101"}, {'Y', "101101010010010"}, {'Z', "111001010100111"}, {'K', "101101110101101"},
        {'Q', "010101101111011"}, {'J', "001001001101010"}, {'0', "111101101101111"}, {'1', "010110010010111"},
        {'2', "110001010100111"}, {'3', "110001010001110"}, {'4', "101101111001001"}, {'5', "111100110001110"},
        {'6', "011100111101111"}, {'8', "111101111101111"}, {'7', "111001010010010"}, {'9', "111101111001110"},
        {'-', "000000111000000"}, {'+', "000010111010000"},
    };
    // A character without an entry comes out blank, which is how the spaces in labels are made;
    // lower-case letters would vanish too.
    for (const auto& g : kFont)
        if (g.c == c) return g.rows;
    return "000000000000000";
}

void Label(int cell, const char* text) {
    GsMemory& mem = Gs::Instance().Memory();
    // Cell 8 is column 2 of row 1, so its text starts at (259, 215).
    const int cx = (cell % kColumns) * kCellW + 3, cy = (cell / kColumns) * kCellH + kCellH - 9;
    for (int i = 0; text[i]; ++i) {
        const char* g = Glyph(text[i]);
        // The loops go one pixel past the glyph on each side to give it a black border. Glyphs
        // advance by 4, so a border overlaps only the empty column of its neighbour and never a
        // lit pixel.
        for (int y = -1; y < 6; ++y)
            for (int x = -1; x < 4; ++x) {
                const bool on = x >= 0 && x < 3 && y >= 0 && y < 5 && g[y * 3 + x] == '1';
                // Written straight to memory, so the scissor, tests and blending left by the cell
                // do not affect the text. Labels go on last, over the shapes.
                mem.WritePixel(KVO_GS_PSMCT32, 0, kFbw, static_cast<std::uint32_t>(cx + i * 4 + x),
                               static_cast<std::uint32_t>(cy + y), on ? 0x80FFFFFFu : 0x80000000u);
            }
    }
}

// Restricts drawing to a cell and returns its top-left corner.
void Cell(int cell, double* x, double* y) {
    *x = (cell % kColumns) * kCellW;
    *y = (cell / kColumns) * kCellH;
    const std::uint64_t sx = static_cast<std::uint64_t>(*x), sy = static_cast<std::uint64_t>(*y);
    // Scissor bounds are inclusive, hence the - 1: cell 8 covers x 256 to 383 and y 112 to 223.
    W(KVO_GS_SCISSOR_1, sx | ((sx + kCellW - 1) << 16) | (sy << 32) | ((sy + kCellH - 1) << 48));
    // Depth test on but always passing, alpha test off. This and the next two writes undo the
    // alpha test, filtering, mipmapping and wrap mode of earlier cells, so a cell must set its own
    // after calling Cell.
    W(KVO_GS_TEST_1, 0x30000);
    W(KVO_GS_TEX1_1, 0);
    W(KVO_GS_CLAMP_1, 0);
    W(KVO_GS_TEXFLUSH, 0);
    // The cell's background: a dark checker so that alpha shows.
    W(KVO_GS_PRIM, 6);
    for (int by = 0; by < kCellH; by += 8)
        for (int bx = 0; bx < kCellW; bx += 8) {
            Rgba(((bx ^ by) & 8) ? 0x80302828u : 0x80403838u);
            Xyz(*x + bx, *y + by);
            Xyz(*x + bx + 8, *y + by + 8);
        }
}

std::uint32_t Hue(int i) {
    // Blue, green, red from the high byte down, without alpha, which callers add. The index wraps,
    // so Hue(8) equals Hue(0).
    static const std::uint32_t kColours[8] = {0x0000FF, 0x0080FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF, 0xFFFFFF};
    return kColours[i & 7];
}

void DrawSheet() {
    W(KVO_GS_FRAME_1, 0 | (kFbw << 16));
    // The Z buffer address is in pages, beyond the textures and the CLUT.
    W(KVO_GS_ZBUF_1, 1ull << 32 | 400);  // Z writes masked
    // Cancels the origin that Xyz adds, so sheet pixel (0, 0) lands on frame pixel (0, 0).
    W(KVO_GS_XYOFFSET_1, (kOrigin * 16) | ((kOrigin * 16) << 32));
    // Blend results saturate at 0 and 255 instead of wrapping round, which matters for the
    // additive sprite.
    W(KVO_GS_COLCLAMP, 1);
    W(KVO_GS_PRMODECONT, 1);
    // Gives 24-bit and 16-bit texels alpha 0x80, whichever way the 16-bit alpha bit is set.
    W(KVO_GS_TEXA, 0x80 | (0x80ull << 32));
    int cell = 0;
    double x, y;
    // Flat and Gouraud triangles.
    for (const bool gouraud : {false, true}) {
        Cell(cell, &x, &y);
        W(KVO_GS_PRIM, 3 | (gouraud ? 8 : 0));
        Rgba(0x800000FF); Xyz(x + 10, y + 90);
        Rgba(0x8000FF00); Xyz(x + 64, y + 8);
        // A flat triangle takes the colour of its last vertex, so the first two colours count only
        // in the Gouraud pass.
        Rgba(gouraud ? 0x80FF0000 : 0x80FF8000); Xyz(x + 118, y + 90);
        Label(cell++, gouraud ? "GOURAUD" : "FLAT");
    }
    // A fan of eight Gouraud triangles.
    Cell(cell, &x, &y);
    W(KVO_GS_PRIM, 5 | 8);
    Rgba(0x80FFFFFF); Xyz(x + 64, y + 50);
    // Nine rim points make eight triangles; the last repeats angle 0 and its colour to close the
    // ring.
    for (int i = 0; i <= 8; ++i) {
        const double a = i * 3.14159265358979 / 4;
        Rgba(0x80000000u | Hue(i));
        Xyz(x + 64 + 44 * std::cos(a), y + 50 + 44 * std::sin(a));
    }
    Label(cell++, "FAN");
    // Lines and a line strip.
    Cell(cell, &x, &y);
    W(KVO_GS_PRIM, 1 | 8);
    for (int i = 0; i < 12; ++i) {
        Rgba(0x80000000u | Hue(i)); Xyz(x + 8, y + 8 + i * 3);
        Rgba(0x80FFFFFF); Xyz(x + 120, y + 8 + i * 6);
    }
    W(KVO_GS_PRIM, 2);
    Rgba(0x8000FFFF);
    for (int i = 0; i < 9; ++i) Xyz(x + 8 + i * 14, y + (i & 1 ? 70 : 96));
    Label(cell++, "LINES");
    // Every format 1:1: a 64 x 64 pattern through TEXA and the CLUT.
    // The CLUT: scattered colours in CSM1 order (entries 8-15 and 16-23 of every 32 swapped).
    Upload(kClutBlock, 1, KVO_GS_PSMCT32, 16, 16, [](int px, int py) {
        int e = py * 16 + px;
        // Swaps bits 3 and 4 of the index: position 8 holds the colour of entry 16, which is red
        // 80, green 176, blue 112. The odd multipliers below keep all 256 colours distinct.
        e = (e & ~0x18) | ((e & 0x08) << 1) | ((e & 0x10) >> 1);
        return 0x80000000u | static_cast<std::uint32_t>((e * 37) & 255) | (static_cast<std::uint32_t>((e * 91) & 255) << 8) |
               (static_cast<std::uint32_t>((e * 151) & 255) << 16);
    });
    const struct {
        int psm;
        const char* name;
    } formats[] = {{KVO_GS_PSMCT32, "CT32"}, {KVO_GS_PSMCT24, "CT24"}, {KVO_GS_PSMCT16, "CT16"}, {KVO_GS_PSMCT16S, "CT16S"},
                   {KVO_GS_PSMT8, "T8"},     {KVO_GS_PSMT4, "T4"},     {KVO_GS_PSMT8H, "T8H"},    {KVO_GS_PSMT4HL, "T4HL"},
                   {KVO_GS_PSMT4HH, "T4HH"}, {KVO_GS_PSMZ32, "Z32"},   {KVO_GS_PSMZ24, "Z24"},    {KVO_GS_PSMZ16, "Z16"},
                   {KVO_GS_PSMZ16S, "Z16S"}};
    for (const auto& f : formats) {
        Cell(cell, &x, &y);
        const int bits = GsTransferBits(f.psm);
        Upload(kTexBlock, 1, f.psm, 64, 64, [&](int u, int v) -> std::uint32_t {
            // Red rises with u, green with v, and blue is a checker of 8 x 8 squares, so swapped
            // axes or misplaced blocks show up.
            const int r = u * 4, g = v * 4, b = ((u / 8 + v / 8) & 1) * 255;
            switch (bits) {
            case 32: return 0x80000000u | static_cast<std::uint32_t>(r | (g << 8) | (b << 16));
            case 24: return static_cast<std::uint32_t>(r | (g << 8) | (b << 16));
            // Five bits a channel: u = 63, v = 0 has r = 252, g = 0, b = 255 and packs to 0xFC1F.
            case 16: return 0x8000u | static_cast<std::uint32_t>((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10));
            // An index into the CLUT, with the top bit flipped in the lower half: u = 10, v = 40
            // gives 40 ^ 128 = 168.
            case 8: return static_cast<std::uint32_t>((u * 4) ^ (v & 32 ? 0x80 : 0));
            default: return static_cast<std::uint32_t>((u / 8 + (v / 8) * 3) & 15);
            }
        });
        W(KVO_GS_TEX0_1, Tex0(kTexBlock, 1, f.psm, 6, 6));
        UvSprite(x + 32, y + 16, x + 96, y + 80, 0, 0, 64, 64);
        Label(cell++, f.name);
    }
    // Bilinear magnification of an 8 x 8 checker.
    Cell(cell, &x, &y);
    Upload(kTexBlock, 1, KVO_GS_PSMCT32, 8, 8, [](int u, int v) { return 0x80000000u | (((u ^ v) & 1) ? 0xFFFFFFu : Hue(u + v)); });
    W(KVO_GS_TEX0_1, Tex0(kTexBlock, 1, KVO_GS_PSMCT32, 3, 3));
    // Sets the magnification filter to linear. Q is 1, so the LOD is 0 and that filter applies;
    // each texel spans 12 pixels.
    W(KVO_GS_TEX1_1, 1ull << 5);
    UvSprite(x + 16, y + 4, x + 112, y + 100, 0, 0, 8, 8);
    Label(cell++, "BILINEAR");
    // A mip pyramid (64, 32, 16, 8: red, green, blue, yellow) at three distances.
    Cell(cell, &x, &y);
    // Level 0 fills 64 blocks (64 x 64 x 4 bytes), so level 1 starts right after it.
    const std::uint32_t mipBlocks[4] = {kTexBlock, kTexBlock + 64, kTexBlock + 96, kTexBlock + 104};
    const std::uint32_t mipColours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
    for (int l = 0; l < 4; ++l)
        Upload(mipBlocks[l], 1, KVO_GS_PSMCT32, 64 >> l, 64 >> l, [&](int u, int v) {
            // The XOR inverts the level's colour in every other 4 x 4 square: red alternates with
            // cyan.
            return 0x80000000u | (((u ^ v) & 4 ? 0xFFFFFF : 0) ^ mipColours[l]) ;
        });
    W(KVO_GS_TEX0_1, Tex0(kTexBlock, 1, KVO_GS_PSMCT32, 6, 6));
    W(KVO_GS_MIPTBP1_1, mipBlocks[1] | (1ull << 14) | (static_cast<std::uint64_t>(mipBlocks[2]) << 20) | (1ull << 34) |
                            (static_cast<std::uint64_t>(mipBlocks[3]) << 40) | (1ull << 54));
    W(KVO_GS_TEX1_1, (3ull << 2) | (2ull << 6));  // MXL 3, nearest within the nearest level
    for (int d = 0; d < 3; ++d) {
        // The LOD is -log2(Q), so 1/2, 1/4 and 1/8 select levels 1, 2 and 3 though the sprites are
        // equal in size. S and T are divided by Q, so St(q, q) still reaches the texture's far
        // corner.
        const float q = 1.0f / static_cast<float>(1 << (d * 1 + 1));  // LOD 1, 2, 3
        const double x0 = x + 4 + d * 42, w = 36;
        W(KVO_GS_PRIM, 6 | 0x10);
        Rgba(0x80808080, q);
        St(0, 0);
        Xyz(x0, y + 30);
        St(q, q);
        Xyz(x0 + w, y + 30 + w);
    }
    Label(cell++, "MIP LOD 1 2 3");
    // The four wrap modes over u and v from -16 to 48 of a 16 x 16 texture.
    const struct {
        // Two mode bits each for u and v, then the min and max of u and of v. Region clamp holds
        // to 4..11, so 20 becomes 11; region repeat computes (u & 7) | 8, so 21 becomes 13.
        std::uint64_t clamp;
        const char* name;
    } wraps[] = {{0, "REPEAT"}, {1 | 4, "CLAMP"},
                 {2 | 8 | (4ull << 4) | (11ull << 14) | (4ull << 24) | (11ull << 34), "REGION CLAMP"},
                 {3 | 12 | (7ull << 4) | (8ull << 14) | (7ull << 24) | (8ull << 34), "REGION REPEAT"}};
    Upload(kTexBlock, 1, KVO_GS_PSMCT32, 16, 16, [](int u, int v) {
        return 0x80000000u | (u == 0 || v == 0 ? 0xFFFFFFu : Hue(u / 4 + (v / 4) * 2));
    });
    for (const auto& wm : wraps) {
        Cell(cell, &x, &y);
        W(KVO_GS_TEX0_1, Tex0(kTexBlock, 1, KVO_GS_PSMCT32, 4, 4));
        W(KVO_GS_CLAMP_1, wm.clamp);
        // UV cannot be negative, so both ends are moved up by one texture width and run from 0 to
        // 64.
        UvSprite(x + 16, y + 2, x + 112, y + 98, -16 + 16, -16 + 16, 48 + 16, 48 + 16);
        Label(cell++, wm.name);
    }
    // Blending: (Cs - Cd) As + Cd with vertex alpha 0x40, and FIX 0x80 additive.
    Cell(cell, &x, &y);
    // Alpha 0x40 is one half: red 255 over a background red of 56 gives 56 + (199 * 64 >> 7) =
    // 155.
    W(KVO_GS_ALPHA_1, 0x44);
    W(KVO_GS_PRIM, 6 | 0x40);
    Rgba(0x400000FF); Xyz(x + 10, y + 10); Xyz(x + 80, y + 80);
    Rgba(0x4000FF00); Xyz(x + 40, y + 20); Xyz(x + 118, y + 60);
    W(KVO_GS_ALPHA_1, 0ull | 2ull << 2 | 2ull << 4 | 1ull << 6 | (0x80ull << 32));          // Cs * FIX + Cd
    Rgba(0x80600000); Xyz(x + 30, y + 50); Xyz(x + 100, y + 96);
    Label(cell++, "BLEND");
    // An alpha-test cut-out: texel alpha from a disc, GEQUAL 0x40, KEEP.
    Cell(cell, &x, &y);
    Upload(kTexBlock, 1, KVO_GS_PSMCT32, 64, 64, [](int u, int v) {
        const int d = (u - 32) * (u - 32) + (v - 32) * (v - 32);
        return (d < 900 ? 0x80000000u : 0x00000000u) | Hue(u / 8);
    });
    W(KVO_GS_TEX0_1, Tex0(kTexBlock, 1, KVO_GS_PSMCT32, 6, 6));
    // Bit 0 enables the test and 5 is GEQUAL. Texels outside the disc have alpha 0 and fail,
    // leaving the checker visible.
    W(KVO_GS_TEST_1, 0x30000 | 1 | (5 << 1) | (0x40 << 4));
    UvSprite(x + 24, y + 4, x + 120, y + 100, 0, 0, 64, 64);
    Label(cell++, "ALPHA TEST");
    // Fog: F from 255 at the left to 0 at the right, towards grey-blue.
    Cell(cell, &x, &y);
    W(KVO_GS_FOGCOL, 0xC08080);
    W(KVO_GS_PRIM, 4 | 8 | 0x20);
    for (int i = 0; i <= 8; ++i) {
        Rgba(0x80000000u | Hue(i));
        // Fog 255 keeps the vertex colour and 0 replaces it with the fog colour; the middle pair,
        // i = 4, gets 255 - 127 = 128.
        Xyz(x + 4 + i * 15, y + 10, 0, 255 - i * 255 / 8);
        Xyz(x + 4 + i * 15, y + 96, 0, 255 - i * 255 / 8);
    }
    Label(cell++, "FOG 255 TO 0");
}

}  // namespace

int kvoGsToolRaster(const std::string& dir) {
    // An existing directory is fine; a failure throws and is not caught here.
    std::filesystem::create_directories(dir);
    Gs::Instance().Reset(true);
    DrawSheet();
    const std::string path = dir + "/features.png";
    const bool written = kvoGsDumpVram(path, 0, static_cast<std::uint32_t>(kFbw), KVO_GS_PSMCT32, 0, 0, kSheetW, kSheetH);
    std::printf("wrote %s (%d x %d, cells of %d x %d)%s\n", path.c_str(), kSheetW, kSheetH, kCellW, kCellH,
                written ? "" : " FAILED");
    std::string difference;
    std::uint64_t changed = 0;
    constexpr int kScenes = 200;
    const int identical = kvoGsDifferential(1, kScenes, &difference, &changed);
    if (identical == kScenes)
        std::printf("differential: %d scenes identical (%llu bytes drawn)\n", identical, static_cast<unsigned long long>(changed));
    else
        std::printf("differential: %d scenes identical, then %s\n", identical, difference.c_str());
    // The exit code is 0 only if the image was written and all scenes matched. A failed write does
    // not skip the differential check.
    return written && identical == kScenes ? 0 : 1;
}
