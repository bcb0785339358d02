// mkfont: renders a TrueType font into the game's ".fnt" bitmap font.
#include "common/DataFormats.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace F = DataFormat::Fnt;

const char kUsage[] =
    "usage: mkfont [--kerning] FONT PIXELS OUT.fnt\n"
    "\n"
    "Renders characters 32-255 of code page 1252 from the TrueType or\n"
    "OpenType FONT at PIXELS pixels into a 4-bit glyph sheet with 256 glyph\n"
    "records; with --kerning the font's kerning pairs follow, in whole\n"
    "pixels (a pair of -1 pixel cannot be held and is left out, others are\n"
    "clamped to -8..+7). Prints the sheet's size and the counts.\n";

// Returns 1 so that a check in main can report and leave in one statement; wrong arguments return
// 2 instead, after the usage text.
int Fail(const std::string& message) {
    std::fprintf(stderr, "mkfont: %s\n", message.c_str());
    return 1;
}

// Code page 1252 to Unicode; 0 for the five unused places.
std::uint32_t Cp1252(unsigned c) {
    // Indexed by c - 128, so 0x80 gives 0x20AC. Codes below 128 and from 160 up equal their
    // Unicode values and pass through unchanged.
    static const std::uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    return c >= 128 && c < 160 ? kHigh[c - 128] : c;
}

// One character's rendering, kept between the passes of main: loading fills all but x and y, Pack
// sets those, and the writing loops read them. With index 0 the rest stays zero and the
// character's record in the file is left blank.
struct Rendered {
    unsigned index = 0;  // FreeType's glyph index; 0 when the font lacks it
    int width = 0, rows = 0, left = 0, top = 0;
    long advance = 0;  // 26.6
    std::vector<std::uint8_t> coverage;
    int x = 0, y = 0;  // in the sheet
};

// Low byte first, whatever the host's order. Negative values keep their two's complement form: -8
// is stored as F8 FF. The buffer must already reach past at + 1.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, int v) {
    out[at] = std::uint8_t(v);
    out[at + 1] = std::uint8_t(v >> 8);
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Rows of glyphs with one texel between them; the packed height at width.
int Pack(std::vector<Rendered>& glyphs, int width) {
    int x = 0, y = 0, rowHeight = 0;
    for (Rendered& g : glyphs) {
        // Blank glyphs such as the space take no room and keep x and y at 0.
        if (g.width == 0 || g.rows == 0) continue;
        // A height no sheet can have, so the caller goes on to a wider sheet or, at the widest,
        // refuses the font.
        if (g.width > width) return 1 << 30;
        // At width 64, glyphs 30 wide land at x = 0 and 31; a third would start at 62 and end at
        // 92, so it opens a new row, one texel below the tallest glyph of the row before.
        if (x + g.width > width) {
            x = 0;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        // Each call overwrites the places of the one before, so the sheet must be drawn at the
        // width of the last call.
        g.x = x;
        g.y = y;
        x += g.width + 1;
        rowHeight = std::max(rowHeight, g.rows);
    }
    return y + rowHeight;
}

}  // namespace

int main(int argc, char** argv) {
    bool kerning = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--kerning") {
            kerning = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // Options may stand anywhere among the arguments, but no file name can begin with a
            // dash.
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            args.push_back(arg);
        }
    }
    if (args.size() != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    char* end = nullptr;
    const long pixels = std::strtol(args[1].c_str(), &end, 10);
    if (!end || *end || pixels < 4 || pixels > 128) return Fail("PIXELS is not a number from 4 to 128");

    FT_Library library;
    if (FT_Init_FreeType(&library)) return Fail("FreeType did not start");
    FT_Face face;
    if (FT_New_Face(library, args[0].c_str(), 0, &face)) return Fail(args[0] + " is not a font FreeType reads");
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels))) return Fail(args[0] + " has no size of " + args[1] + " pixels");

    // Indexed by code page value, not by Unicode; entries 0 to 31 stay empty.
    std::vector<Rendered> glyphs(F::kGlyphCount);
    for (unsigned c = 32; c < F::kGlyphCount; ++c) {
        const std::uint32_t code = Cp1252(c);
        Rendered& g = glyphs[c];
        g.index = code ? FT_Get_Char_Index(face, code) : 0;
        if (g.index == 0) continue;
        if (FT_Load_Glyph(face, g.index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
            return Fail("character " + std::to_string(c) + " does not render");
        // FreeType reuses this slot for the next glyph it loads, so the measures and the pixels
        // are copied out here.
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0)
            return Fail("character " + std::to_string(c) + " is not rendered in grey levels");
        g.width = int(bitmap.width);
        g.rows = int(bitmap.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = slot->advance.x;
        g.coverage.resize(std::size_t(g.width) * std::size_t(g.rows));
        // The bitmap's rows lie pitch bytes apart, which can be more than its width; coverage
        // holds them without padding.
        for (int r = 0; r < g.rows; ++r)
            for (int x = 0; x < g.width; ++x)
                g.coverage[std::size_t(r) * std::size_t(g.width) + std::size_t(x)] =
                    bitmap.buffer[r * bitmap.pitch + x];
    }
    if (glyphs['n'].index == 0) return Fail(args[0] + " has no \"n\", which gives the space its width");

    // Tries widths 64, 128 and so on up to 1024, and stops at the first where the sheet is no
    // taller than wide.
    int width = 64, height = Pack(glyphs, width);
    while (height > width && width < 1024) height = Pack(glyphs, width *= 2);
    if (height > 1024) return Fail("the glyphs do not fit a sheet of 1024 x 1024 texels");
    height = std::max(height, 1);
    // S must be a multiple of 4: whole rows of 64 texels and more are.
    const std::uint32_t sheetBytes = std::uint32_t(width) * std::uint32_t(height) / 2;

    // The file is header, sheet, a 4-byte size, glyph records and, if asked for, the kerning
    // matrix. The size counts the records and the matrix, not itself. The zero fill serves as the
    // content of everything not written below.
    const std::uint32_t metrics = F::kGlyphBlockSize + (kerning ? F::kKerningSize : 0);
    std::vector<std::uint8_t> out(F::kHeaderSize + sheetBytes + 4 + metrics, 0);
    Put32(out, F::kWidthOffset, std::uint32_t(width));
    Put32(out, F::kHeightOffset, std::uint32_t(height));
    Put32(out, F::kLineOffset, std::uint32_t(face->size->metrics.height / 4));  // 26.6 to 1/16 pixel
    Put32(out, F::kSheetSizeOffset, sheetBytes);
    int drawn = 0;
    for (const Rendered& g : glyphs) {
        for (int r = 0; r < g.rows; ++r)
            for (int x = 0; x < g.width; ++x) {
                // Keeps the upper four bits of the coverage: 255 becomes 15, and anything under 16
                // becomes 0.
                const int value = g.coverage[std::size_t(r) * std::size_t(g.width) + std::size_t(x)] >> 4;
                const std::size_t texel = std::size_t(g.y + r) * std::size_t(width) + std::size_t(g.x + x);
                // Two texels share a byte, the even one in the low half: texels 6 and 7 both go to
                // byte 3. The OR relies on the zeroed buffer and on Pack giving no texel to two
                // glyphs.
                out[F::kHeaderSize + texel / 2] |= std::uint8_t(value << (texel & 1 ? 4 : 0));
            }
        if (g.rows) ++drawn;
    }
    const std::size_t block = F::kHeaderSize + sheetBytes;
    Put32(out, block, metrics);
    const std::size_t records = block + 4;
    int mapped = 0;
    for (unsigned c = 0; c < F::kGlyphCount; ++c) {
        const Rendered& g = glyphs[c];
        if (g.index == 0) continue;
        ++mapped;
        const std::size_t r = records + c * F::kGlyphRecordSize;
        // Sheet edges are in sixteenths of a texel; the largest, 1024 * 16 = 16384, still fits a
        // signed 16-bit field.
        Put16(out, r + F::kSheetLeftOffset, g.x * 16);
        Put16(out, r + F::kSheetTopOffset, g.y * 16);
        Put16(out, r + F::kSheetRightOffset, (g.x + g.width) * 16);
        Put16(out, r + F::kSheetBottomOffset, (g.y + g.rows) * 16);
        Put16(out, r + F::kLeftOffset, g.left * 16);
        // FreeType measures top upwards from the baseline, the record downwards, and in eighths:
        // top 10 with 12 rows gives -80 here and 16 for the bottom.
        Put16(out, r + F::kTopOffset, -g.top * 8);
        Put16(out, r + F::kRightOffset, (g.left + g.width) * 16);
        Put16(out, r + F::kBottomOffset, (g.rows - g.top) * 8);
        // Rounds 26.6 to sixteenths, then stores one pixel less: an advance of 10 pixels is 640,
        // becomes 160 and is written as 144.
        Put16(out, r + F::kAdvanceOffset, int((g.advance + 2) / 4) - 16);
    }
    int pairs = 0, dropped = 0, clamped = 0;
    if (kerning) {
        if (!FT_HAS_KERNING(face)) return Fail(args[0] + " has no kerning pairs");
        const std::size_t matrix = records + F::kGlyphBlockSize;
        for (unsigned i = 0; i < F::kKerningSide; ++i)
            for (unsigned j = 0; j < F::kKerningSide; ++j) {
                // The row is the left character of the pair and the column the right one, both
                // counted from kKerningFirst.
                const Rendered &a = glyphs[i + F::kKerningFirst], &b = glyphs[j + F::kKerningFirst];
                if (a.index == 0 || b.index == 0) continue;
                FT_Vector delta;
                if (FT_Get_Kerning(face, a.index, b.index, FT_KERNING_DEFAULT, &delta)) continue;
                // Rounds to the nearest pixel, halves away from zero. Division truncates towards
                // zero, so negatives are rounded as positives and negated: -96 gives -2, -20 gives
                // 0.
                long p = delta.x >= 0 ? (delta.x + 32) / 64 : -((-delta.x + 32) / 64);
                if (p == 0) continue;
                // Cells hold the kerning plus one, so -1 would be stored as 0, the same as a cell
                // with no pair.
                if (p == -1) {
                    ++dropped;
                    continue;
                }
                if (p < F::kMinKerningPixels || p > F::kMaxKerningPixels) {
                    p = std::clamp<long>(p, F::kMinKerningPixels, F::kMaxKerningPixels);
                    ++clamped;
                }
                // -2 pixels is stored as -1 (0xFF) and 3 as 4. Clamped pairs are counted here as
                // well.
                out[matrix + i * F::kKerningSide + j] = std::uint8_t(std::int8_t(p + 1));
                ++pairs;
            }
    }

    // Opened only once the whole image is built, so a font refused above leaves an existing output
    // file as it was.
    std::ofstream file(args[2], std::ios::binary | std::ios::trunc);
    if (!file) return Fail(args[2] + " cannot be written");
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!file) return Fail(args[2] + " cannot be written");
    std::printf(
        "mkfont: %s: %d x %d sheet, %d glyphs (%d drawn), %d kerning pairs (%d of -1 pixel left out, %d clamped)\n",
        args[2].c_str(), width, height, mapped, drawn, pairs, dropped, clamped);
    // The face goes first, since closing the library also destroys the faces it still holds.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
