/*
 * Turns bitmap font files into slots and draws or measures UTF-16 text with them. Loading checks a
 * file, makes a 4-bit texture of its glyph sheet and keeps the glyph metrics and kerning pairs in
 * the slot; a text that asks for an unloaded font falls back to the main slot. Characters below
 * 256 go straight into a GS packet or a bitmap. In the packet path, characters from 256 up may
 * need another slot's texture, so they wait in two small static queues. FlushTextQueue must
 * therefore run after the texts of a draw list are added, and before the queues fill up.
 */
#include "render/text/FontManager.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/UnicodeString.h"
#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DrawList.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "tools/common/DataFormats.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>

FontManager FontManager::m_fm;

// BuildSlot steps through the file with FontManager's constants, so they have to stay equal to the
// shared format description.
static_assert(FontManager::kHeaderBytes == DataFormat::Fnt::kHeaderSize);
static_assert(FontManager::kGlyphRecordBytes == DataFormat::Fnt::kGlyphRecordSize);
static_assert(FontManager::kGlyphBlockBytes == DataFormat::Fnt::kGlyphBlockSize);
static_assert(FontManager::kKerningBytes == DataFormat::Fnt::kKerningSize);

namespace {

constexpr int kPsmT4 = 20;
constexpr std::uint64_t kTest = 0x30000;
constexpr std::uint64_t kAlpha = 0x44;  // (source - destination) x source alpha + destination
constexpr std::uint64_t kTex1 = 0x120;  // bilinear
constexpr std::uint64_t kPrimSprite = 0x156;
constexpr std::uint64_t kPrimStrip = 0x154;
// Register lists of one sprite glyph (UV, XYZ2, UV, XYZ2) and of one
// vertical glyph (UV, XYZ3, UV, XYZ3, UV, XYZ2, UV, XYZ2).
constexpr std::uint64_t kSpriteRegs = 0x5353;
// The GIF takes descriptors from the lowest nibble up. XYZ3 enters a vertex without drawing, so
// the first two corners of a glyph form no triangle with the glyph before it in the strip; the two
// XYZ2 corners then draw its two triangles.
constexpr std::uint64_t kStripRegs = 0x5353D3D3;
// Capacity of each of the two queues; a text that meets a wide character while its queue is full
// ends there.
constexpr int kQueueSize = 8;
// A queued sprite glyph sits this far (1/16 pixel) below the line.
constexpr int kQueuedGlyphDrop = 30;

// Assembles the little-endian value byte by byte, so p needs no alignment.
std::uint32_t Word(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Half(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Horizontal and vertical metrics on screen.
int Across(int m, float xscale) { return int(float(m) * xscale * 0.8f); }
// Across and Down truncate toward zero per call, so a text width is a sum of truncated parts: two
// advances of 17 at scale 1 give 13 + 13 = 26, not int(27.2) = 27. Measuring matches drawing only
// if both split the sum alike.
int Down(int m, float yscale) { return int(float(m) * 1.14f * yscale); }

// The 16-bit casts keep a negative coordinate inside its own field: x = -1 becomes 0xFFFF instead
// of sign-extending over y and z.
std::uint64_t Xyz(int x, int y, std::uint32_t z) {
    return std::uint64_t(std::uint16_t(x)) | std::uint64_t(std::uint16_t(y)) << 16 | std::uint64_t(z) << 32;
}
std::uint64_t Uv(unsigned u, unsigned v) { return std::uint64_t(u & 0x3FFF) | std::uint64_t(v & 0x3FFF) << 16; }

// q counts quadwords, so q = 3 fills words 6 and 7. For an A+D write, low is the value and high
// the register address.
void PutQuadword(std::uint64_t* packet, int q, std::uint64_t low, std::uint64_t high) {
    packet[2 * q] = low;
    packet[2 * q + 1] = high;
}

// The five quadwords every text packet starts with.
void WriteHeader(std::uint64_t* packet, std::uint64_t tagLow, std::uint64_t regs, std::uint64_t prim,
                 std::uint32_t colour) {
    // Quadword 0 must announce exactly the four register writes below. Quadword 5 is left for the
    // glyph tag, which the callers can write only once they know how many glyphs they emitted.
    PutQuadword(packet, 0, tagLow, regs);
    PutQuadword(packet, 1, kTest, KVO_GS_TEST_1);
    PutQuadword(packet, 2, kAlpha, KVO_GS_ALPHA_1);
    PutQuadword(packet, 3, prim, KVO_GS_PRIM);
    PutQuadword(packet, 4, colour, KVO_GS_RGBAQ);
}

// Lower half of a GIF tag: loop count in bits 0 to 14, end of packet in bit 15, data format from
// bit 58, register count from bit 60. The count field has four bits, in which 16 registers are
// coded as 0.
std::uint64_t TagLow(std::uint32_t nloop, bool eop, int flg, int nreg) {
    return (nloop & 0x7FFF) | (eop ? 1ull << 15 : 0) | std::uint64_t(flg & 3) << 58 | std::uint64_t(nreg & 15) << 60;
}

// A sprite glyph: two quadwords at packet[q].
void WriteSprite(std::uint64_t* packet, int q, const FontGlyph& g, int x, int y, std::uint32_t depth, float xscale,
                 float yscale) {
    // A GS sprite needs just two opposite corners. In the register list format two 64-bit
    // registers share a quadword, so UV goes low and XYZ high, in the order kSpriteRegs names
    // them.
    PutQuadword(packet, q, Uv(g.sheetLeft, g.sheetTop),
                Xyz(x + Across(g.left, xscale), y + Down(g.top, yscale), depth));
    PutQuadword(packet, q + 1, Uv(g.sheetRight, g.sheetBottom),
                Xyz(x + Across(g.right, xscale), y + Down(g.bottom, yscale), depth));
}

// The along and across factors of vertical text.
struct Vertical {
    // The text runs along screen y, so glyph widths are scaled into y and glyph heights into x. At
    // scales of 1 the factors are 0.56 along and about 1.786 across.
    float along, across;
    Vertical(float xscale, float yscale)
        : along(yscale * 286.72f * (1.0f / 512.0f)), across(xscale * 512.0f / 286.72f) {}
    // Carries the same doubling and 1.14 that horizontal text applies to its y metrics. At yscale
    // 1, a metric of 100 gives 2 x 114 x 0.56 = 127.68, cut to 127.
    int Along(int m) const { return int(2.0f * (float(m) * 1.14f) * along); }
    int Across(int m) const { return int(float(m) * across); }
};

// A vertical glyph: four quadwords at packet[q], the pen along the text.
void WriteVertical(std::uint64_t* packet, int q, const FontGlyph& g, int x, int y, int pen, int direction,
                   std::uint32_t depth, const Vertical& v) {
    // Direction 0 runs toward smaller y, any other value toward larger y. The sign flips x as
    // well, which makes the second case a half turn and not a mirror image. With y = 1000 and pen
    // + left = 100 along the text, the edge lies at 900 or at 1100.
    const int sign = direction == 0 ? 1 : -1;
    const int xTop = x + sign * v.Across(g.top), xBottom = x + sign * v.Across(g.bottom);
    const int yLeft = y - sign * (pen + v.Along(g.left)), yRight = y - sign * (pen + v.Along(g.right));
    // Corners go in strip order, left and right of the top edge, then left and right of the bottom
    // edge. Another order would cross the two triangles or put the drawing XYZ2 writes on the
    // wrong corners.
    PutQuadword(packet, q, Uv(g.sheetLeft, g.sheetTop), Xyz(xTop, yLeft, depth));
    PutQuadword(packet, q + 1, Uv(g.sheetRight, g.sheetTop), Xyz(xTop, yRight, depth));
    PutQuadword(packet, q + 2, Uv(g.sheetLeft, g.sheetBottom), Xyz(xBottom, yLeft, depth));
    PutQuadword(packet, q + 3, Uv(g.sheetRight, g.sheetBottom), Xyz(xBottom, yRight, depth));
}

// A wide character waiting for FlushTextQueue. It names its glyph by slot and index, not by
// pointer, so that EmptySlot can find and drop the entries of a slot it releases.
struct QueuedGlyph {
    int slot, glyph;
    // For a sprite, xOffset is the pen and yOffset the fixed drop; for a vertical glyph, xOffset
    // is 0 and yOffset is the pen along the text.
    int xOffset, yOffset;
    int x, y;
    std::uint32_t depth;
    // Scales as the adding method left them: a sprite's yscale is already doubled, a vertical
    // glyph's is not.
    float xscale, yscale;
    std::uint32_t colour;
    int direction;
};
// Shared by all texts between two flushes. Adding, flushing and EmptySlot touch the queues and
// counts without a lock, so they have to run on one thread.
QueuedGlyph s_SpriteQueue[kQueueSize];
QueuedGlyph s_VerticalQueue[kQueueSize];
int s_SpriteCount = 0;
int s_VerticalCount = 0;

// The slot and scales a text is measured and drawn with.
struct TextFont {
    // Null when neither the requested font nor the main slot is loaded; the users test it before
    // reading glyphs.
    const FontSlot* slot = nullptr;
    float xscale = 1, yscale = 1;
    TextFont(unsigned int font, float xs, float ys) : slot(FontManager::m_fm.SelectSlot(font)), xscale(xs), yscale(ys) {
        const int version = FontManager::m_fm.GetGameVersion();
        // The test is on the requested font number, not on the slot found, so the enlargement also
        // applies when the main slot stands in. A scale of 0.5 becomes 0.7.
        if ((version == 9 || version == 10) && font == 4) {
            xscale *= 1.4f;
            yscale *= 1.4f;
        }
    }
};

// The glyph of a unit of 256 and above, null when its slot is empty.
const FontGlyph* WideGlyph(unsigned short unit, int* slotOut = nullptr, int* indexOut = nullptr) {
    // Splits the unit into low and high byte for GetGlyphTable: 0x3042 asks for low 0x42 in page
    // 0x30. The slot and index are handed out even when the result is null.
    int slot = 0, index = 0;
    FontManager::m_fm.GetGlyphTable(unit & 0xFF, unit >> 8, &slot, &index);
    const FontSlot& s = FontManager::m_fm.GetSlot(slot);
    if (slotOut) *slotOut = slot;
    if (indexOut) *indexOut = index;
    return s.glyphs ? &s.glyphs->table[index] : nullptr;
}

// The kerning between the predecessor and c (0 when none); c becomes the
// predecessor.
int Kern(const FontSlot& slot, unsigned& predecessor, unsigned c) {
    // Callers start with predecessor 32, a space, and pass each character below 256 in text order.
    // Wide characters skip this call, so the pair after one is formed with the last narrow
    // character before it. The slot must have glyphs.
    int value = 0;
    if (!slot.glyphs->FindKerning(predecessor, c, &value)) value = 0;
    predecessor = c;
    return value;
}

}  // namespace

// ------------------------------------------------------------ FontGlyphs

bool FontGlyphs::FindKerning(unsigned first, unsigned second, int* value) const {
    // Leaves *value untouched when it returns false, which is why Kern resets its own.
    if (kerning.empty()) return false;
    // The first character is the high byte, so the keys sort by first, then second character: 'A'
    // before 'V' is 0x4156. Bits above the low eight of either character are dropped.
    const std::uint16_t key = std::uint16_t((first & 0xFF) << 8 | (second & 0xFF));
    auto found =
        std::lower_bound(kerning.begin(), kerning.end(), key,
                         [](const std::pair<std::uint16_t, std::int8_t>& e, std::uint16_t k) { return e.first < k; });
    // lower_bound stops at the next larger key when the pair is absent, so the key itself has to
    // be compared.
    if (found == kerning.end() || found->first != key) return false;
    *value = found->second;
    return true;
}

// ------------------------------------------------------------ FontManager

FontManager::FontManager() {
    for (int i = 0; i < kSlots; ++i) {
        // 27 marks a slot with nothing loaded; BuildSlot replaces it with the slot's own number
        // and EmptySlot puts it back.
        m_LoadedIds[i] = 27;
        m_CapitalWidths[i] = 0;
        m_CapitalHeights[i] = 0;
    }
}

// The game version must be set before this call, since it decides which slots are filled.
void FontManager::LoadMenuFonts() {
    // Loaded for every version, because SelectSlotNumber falls back to this slot.
    LoadFont(kMainSlot, "copylarge", "/Menus/Fonts/copylarge.fnt", kFontColour, true);
    if (m_GameVersion != 9 && m_GameVersion != 10)
        LoadFont(kTitleSlot, "title", "/Menus/Fonts/title.fnt", kFontColour, true);
    if (m_GameVersion == 9) {
        LoadFont(kKanaSlot, "hirakata", "/Menus/Fonts/hirakata.fnt", kFontColour, false);
        LoadFont(11, "kanji1", "/Menus/Fonts/kanji1.fnt", kFontColour, false);
        LoadFont(12, "kanji2", "/Menus/Fonts/kanji2.fnt", kFontColour, false);
        LoadFont(13, "kanji3", "/Menus/Fonts/kanji3.fnt", kFontColour, false);
    }
    if (m_GameVersion == 10) {
        LoadFont(14, "korean1", "/Menus/Fonts/korean1.fnt", kFontColour, false);
        LoadFont(15, "korean2", "/Menus/Fonts/korean2.fnt", kFontColour, false);
        LoadFont(16, "korean3", "/Menus/Fonts/korean3.fnt", kFontColour, false);
    }
}

// Loaded without kerning, so BuildSlot asks for the glyph block alone and accepts a file that has
// no matrix.
void FontManager::LoadPlayerFonts() {
    LoadFont(5, "playerNumbers", "/Menus/Fonts/playerNumbers.fnt", kFontColour, false);
    LoadFont(6, "PlayerNamesBig", "/Menus/Fonts/PlayerNamesBig.fnt", kFontColour, false);
    LoadFont(7, "PlayerNamesSmall", "/Menus/Fonts/PlayerNamesSmall.fnt", kFontColour, false);
}

void FontManager::LoadLedFont() {
    // A repeated call keeps the loaded font; LoadFont by itself would empty the slot and read the
    // file again.
    if (m_Slots[kLedSlot].empty) LoadFont(kLedSlot, "led", "/Menus/Fonts/led.fnt", kFontColour, false);
}

void FontManager::UnloadLedFont() { EmptySlot(kLedSlot); }

// Reads the file, has BuildSlot fill the slot and frees the file again. A missing file leaves the
// slot as it was, while a refused one leaves it empty, because BuildSlot empties the slot before
// it checks the data.
bool FontManager::LoadFont(int slot, const char* textureName, const char* path, std::uint32_t colour, bool kerning) {
    if (slot < 0 || slot >= kSlots) return false;
    std::uint32_t size = 0;
    void* file = LoadFile_func(nullptr, path, &size);
    if (!file) {
        kvoPrintf("FontManager: slot %d \"%s\" is missing\n", slot, path);
        return false;
    }
    const char* why = nullptr;
    const bool built =
        BuildSlot(slot, textureName, static_cast<const std::uint8_t*>(file), size, colour, kerning, &why);
    // Freed ahead of the test so that both outcomes release it. The reason stays printable, as it
    // points to a string literal and not into the file.
    Free(file);
    if (!built) {
        kvoPrintf("FontManager: slot %d \"%s\" is refused: %s; its texts use slot %d\n", slot, path, why, kMainSlot);
        return false;
    }
    int glyphs = 0;
    for (int i = 0; i < 256; ++i) {
        const FontGlyph& g = m_Slots[slot].glyphs->table[i];
        // Counts for the log line only: a record counts when it has a sheet width or an advance.
        if (g.sheetRight > g.sheetLeft || g.advance != 0) ++glyphs;
    }
    kvoPrintf("FontManager: slot %d \"%s\" %d glyphs %zu pairs\n", slot, path, glyphs,
              m_Slots[slot].glyphs->kerning.size());
    return true;
}

// Checks the whole layout before anything is allocated: header, sheet, a four-byte size of what
// follows, 256 glyph records and, on request, the kerning matrix. On false the slot is empty, or
// unchanged if its number was out of range, and *why says what was wrong.
bool FontManager::BuildSlot(int slot, const char* textureName, const std::uint8_t* data, std::size_t size,
                            std::uint32_t colour, bool kerning, const char** why) {
    const char* unused = nullptr;
    // Binds to the caller's pointer or to a local one, so the failure branches can assign a reason
    // without testing why.
    const char*& reason = why ? *why : unused;
    if (slot < 0 || slot >= kSlots) {
        reason = "no such slot";
        return false;
    }
    EmptySlot(slot);
    if (!data || size < kHeaderBytes) {
        reason = "the header is short";
        return false;
    }
    // Four little-endian words open the file: sheet width, sheet height, line value and sheet size
    // in bytes.
    const std::uint32_t width = Word(data), height = Word(data + 4), line = Word(data + 8), sheet = Word(data + 12);
    // The GS samples textures of at most 1024 x 1024 texels.
    if (width == 0 || (width & (width - 1)) != 0 || width > 1024) {
        reason = "the sheet width is not a power of two up to 1024";
        return false;
    }
    if (height == 0 || height > 1024) {
        reason = "the sheet height is not 1 to 1024";
        return false;
    }
    // Two texels share a byte, so 256 x 128 must give 16384. The product cannot overflow because
    // both sides were limited to 1024 above.
    if (sheet != width * height / 2) {
        reason = "the sheet size is not width x height / 2";
        return false;
    }
    // The header check above keeps this subtraction from wrapping below zero. The extra 4 covers
    // the size word behind the sheet.
    if (size - kHeaderBytes < std::size_t(sheet) + 4) {
        reason = "the sheet runs past the file";
        return false;
    }
    const std::uint8_t* metrics = data + kHeaderBytes + sheet + 4;
    const std::size_t left = size - kHeaderBytes - sheet - 4;
    const std::uint32_t declared = Word(data + kHeaderBytes + sheet);
    const std::size_t needed = kGlyphBlockBytes + (kerning ? kKerningBytes : 0);
    // Both the size the file declares and the bytes really left have to cover the block, since the
    // loops below read it without further checks.
    if (declared < needed || left < needed) {
        reason = kerning && left >= kGlyphBlockBytes && declared >= kGlyphBlockBytes ? "the kerning matrix is short"
                                                                                     : "the glyph block is short";
        return false;
    }

    // The sheet: a 4-bit image with the font's palette.
    auto* image = new BitMap(false);
    // Size and formats are set before AllocateTextureData, which takes no arguments and has
    // nothing else to go by.
    image->m_Width = std::uint16_t(width);
    image->m_Height = std::uint16_t(height);
    image->m_PixelFormat = kPsmT4;
    image->m_ClutFormat = 0;
    image->AllocateTextureData();
    // Nothing is in the slot yet, so deleting the image is enough. After AddTex, cleaning up is
    // left to EmptySlot.
    if (!image->m_pTexels || !image->m_pClut) {
        delete image;
        reason = "no memory for the sheet";
        return false;
    }
    image->m_TexelSize = MemBytes(width, height, kPsmT4);
    image->m_ClutSize = ClutMemBytes(kPsmT4, 0);
    image->m_ColourCount = 16;
    MakeFontPalette(reinterpret_cast<std::uint32_t*>(image->m_pClut), colour);
    image->TexelInfoOverwrite(data + kHeaderBytes);

    FontSlot& s = m_Slots[slot];
    // The sheet stays in main memory and is streamed into video memory
    // when a text draws with it: in the draw list itself, so that the
    // texts drawn over a match scene (the score bar, the panels) find
    // their glyphs there (a batched transfer left them reading the scene's
    // textures in most frames).
    s.textureId = TexManager::AddTex(image, textureName, Texture::kStreamedOnce, Texture::kStreamedOnce);
    s.texture = TexManager::GetTexture(s.textureId);

    // The glyph records, their sheet rectangles kept inside the sheet.
    s.glyphs = new FontGlyphs;
    // Raw aligned memory, so the records are constructed in place below, and EmptySlot returns it
    // with Free, apart from the FontGlyphs object that came from new.
    s.glyphs->table = static_cast<FontGlyph*>(MemAlign(64, 256 * sizeof(FontGlyph)));
    if (!s.glyphs->table) {
        EmptySlot(slot);
        reason = "no memory for the glyph table";
        return false;
    }
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* r = metrics + i * kGlyphRecordBytes;
        FontGlyph& g = *new (&s.glyphs->table[i]) FontGlyph;
        // Sheet coordinates are in 1/16 texel, so a sheet 256 wide ends at 4096. DrawIntoBitmap
        // indexes the texels by these rectangles and relies on the limit to stay inside the sheet.
        const unsigned maxU = width * 16, maxV = height * 16;
        g.sheetLeft = std::uint16_t(std::min<unsigned>(Half(r), maxU));
        g.sheetTop = std::uint16_t(std::min<unsigned>(Half(r + 2), maxV));
        g.sheetRight = std::uint16_t(std::min<unsigned>(Half(r + 4), maxU));
        g.sheetBottom = std::uint16_t(std::min<unsigned>(Half(r + 6), maxV));
        // Metrics are signed 1/16 pixels relative to the pen and the line; the cast turns 0xFFF0
        // into -16.
        g.left = std::int16_t(Half(r + 8));
        g.top = std::int16_t(Half(r + 10));
        g.right = std::int16_t(Half(r + 12));
        g.bottom = std::int16_t(Half(r + 14));
        g.advance = std::int16_t(Half(r + 24));
    }
    if (kerning) {
        const std::uint8_t* matrix = metrics + kGlyphBlockBytes;
        // The matrix covers characters 32 to 255, with the first character of the pair choosing
        // the row.
        for (unsigned i = 0; i < 224; ++i)
            for (unsigned j = 0; j < 224; ++j) {
                const int k = std::int8_t(matrix[i * 224 + j]);
                // Zero means no entry. Other values are one too high and in whole pixels: -3
                // becomes -64 sixteenths, while 9 would be 128 and is held at 127 to fit the
                // signed byte.
                if (k == 0) continue;
                const int value = std::clamp((k - 1) * 16, -128, 127);
                // The loops produce rising keys, and FindKerning's binary search depends on that
                // order; there is no sort afterwards.
                s.glyphs->kerning.emplace_back(std::uint16_t((i + 32) << 8 | (j + 32)), std::int8_t(value));
            }
    }
    // Cleared only now that texture, glyphs and kerning are in place.
    s.empty = 0;
    s.lineValue = std::int32_t(line);
    // The width of a space is the advance of 'n', not that of the space's own record.
    // DrawIntoBitmap uses 'I' instead.
    s.spaceWidth = s.glyphs->table[int('n')].advance;
    m_LoadedIds[slot] = slot;
    const FontGlyph& a = s.glyphs->table[int('A')];
    // The advance at scale 1 in whole pixels, as a fraction of 512: an advance of 320 gives 256,
    // then 16 pixels, then 0.03125.
    m_CapitalWidths[slot] = float(int(float(a.advance) * 0.8f) >> 4) / 512.0f;
    m_CapitalHeights[slot] = float(int(float(a.top) * 1.14f) >> 4) / 512.0f;
    return true;
}

// Releases what BuildSlot put into the slot, also when it stopped halfway, and returns the slot to
// its state before loading.
void FontManager::EmptySlot(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    FontSlot& s = m_Slots[slot];
    if (s.glyphs) {
        Free(s.glyphs->table);
        delete s.glyphs;
    }
    if (s.textureId >= 0) TexManager::RemoveTex(s.textureId);
    // A queued glyph of the slot would draw from released memory.
    auto drop = [slot](QueuedGlyph* queue, int& count) {
        // Closes the gaps and keeps the order of the glyphs of other slots.
        count =
            int(std::remove_if(queue, queue + count, [slot](const QueuedGlyph& q) { return q.slot == slot; }) - queue);
    };
    drop(s_SpriteQueue, s_SpriteCount);
    drop(s_VerticalQueue, s_VerticalCount);
    // Comes after the releases, which still read the table pointer and the texture id from the
    // slot.
    s = FontSlot{};
    m_LoadedIds[slot] = 27;
    m_CapitalWidths[slot] = m_CapitalHeights[slot] = 0;
}

// Gives -1 only when the main slot is empty too; the callers turn that into null or 0.
int FontManager::SelectSlotNumber(unsigned int font) const {
    if (IsLoaded(font)) return int(font);
    return m_Slots[kMainSlot].empty ? -1 : kMainSlot;
}

const FontSlot* FontManager::SelectSlot(unsigned int font) const {
    const int slot = SelectSlotNumber(font);
    return slot < 0 ? nullptr : &m_Slots[slot];
}

Texture* FontManager::GetTexture(unsigned int font) const {
    const FontSlot* slot = SelectSlot(font);
    return slot ? slot->texture : nullptr;
}

float FontManager::GetCapitalWidth(unsigned int font) const {
    const int slot = SelectSlotNumber(font);
    return slot < 0 ? 0 : m_CapitalWidths[slot];
}

float FontManager::GetCapitalHeight(unsigned int font) const {
    const int slot = SelectSlotNumber(font);
    return slot < 0 ? 0 : m_CapitalHeights[slot];
}

// Maps a character from 256 up to a slot and a record. Page 0x30 from 0x41 to 0xF6 uses the low
// byte as index, 0x2122 (the trademark sign) takes record 153, and the rest become the space
// record, 32.
void FontManager::GetGlyphTable(unsigned low, unsigned high, int* slot, int* index) const {
    if (high == 0x30 && low >= 0x41 && low <= 0xF6) {
        *slot = m_Slots[kKanaSlot].empty ? kMainSlot : kKanaSlot;
        *index = int(low);
    } else if (high == 0x21 && low == 0x22) {
        *slot = kMainSlot;
        *index = 153;
    } else {
        *slot = kMainSlot;
        *index = 32;
    }
}

const std::vector<std::int32_t>& FontManager::GetUnicodeAlphabet() {
    // Filled on the first call and kept; for versions 9 and 10 this method adds nothing.
    if (m_GameVersion != 9 && m_GameVersion != 10 && m_Alphabet.empty())
        for (char c = 'A'; c <= 'Z'; ++c) m_Alphabet.push_back(c);
    return m_Alphabet;
}

// ------------------------------------------------------------ palettes

void MakeFontPalette(std::uint32_t* palette, std::uint32_t colour) {
    // One colour with rising alpha, so the texel value acts as coverage: entry 0 has alpha 0,
    // entry 8 has 63 and entry 15 has 119. The top byte of colour is ignored.
    for (std::uint32_t i = 0; i < 16; ++i) palette[i] = (colour & 0xFFFFFF) | (i * 127 / 16) << 24;
}

// Here the alpha is fixed and the colour rises from black in steps of a sixteenth. The last entry
// reaches 15/16 of the colour: red 160 ends at 150.
void MakeColourRampPalette(std::uint32_t* palette, int red, int green, int blue) {
    for (int i = 0; i < 16; ++i)
        palette[i] = std::uint32_t(int(float(red) / 16 * float(i))) |
                     std::uint32_t(int(float(green) / 16 * float(i))) << 8 |
                     std::uint32_t(int(float(blue) / 16 * float(i))) << 16 | 0x7F000000u;
}

// ------------------------------------------------------------ measuring

void UnicodeString::GetDimensions(unsigned int font, float xscale, float yscale, int* width, int* height) const {
    const TextFont f(font, xscale, yscale);
    int w = 0;
    // *height is read as well as written: its incoming value is the starting top, so the caller
    // has to set it. The smallest glyph top then replaces it if lower.
    int top = height ? *height : 0;
    if (f.slot && GetLength() > 0) {
        unsigned predecessor = 32;
        for (const unsigned short* u = GetBuffer(); *u; ++u) {
            if (*u >> 8) {
                // A wide character advances by its right edge, as in AddToTextQueue. The sums here
                // follow that method term by term, so the width equals its final pen as long as
                // the queue does not cut the text short.
                if (const FontGlyph* g = WideGlyph(*u)) w += Across(g->right, f.xscale);
                continue;
            }
            const unsigned c = *u;
            w += Across(Kern(*f.slot, predecessor, c), f.xscale);
            if (c == 32) {
                w += Across(f.slot->spaceWidth, f.xscale);
            } else {
                const FontGlyph& g = f.slot->glyphs->table[c];
                // The extra 16 is one pixel between glyphs before scaling.
                w += Across(g.advance + 16, f.xscale);
                top = std::min<int>(top, g.top);
            }
        }
    }
    if (width) *width = w;
    if (height) *height = Down(top, f.yscale);
}

void UnicodeString::GetBitmapDimensions(unsigned int font, int spacing, int* width, int* above, int* below, bool aspect,
                                        float xscale, float yscale) const {
    // Measures in 1/16 pixel without the 0.8 factor and the extra pixel that GetDimensions
    // applies. Wide characters add to the width but not to the heights.
    const TextFont f(font, xscale, yscale);
    int w = 0, up = 0, down = 0;
    if (f.slot) {
        unsigned predecessor = 32;
        const int length = GetLength();
        const unsigned short* text = GetBuffer();
        const float tall = aspect ? 1.14f : 1.0f;
        for (int i = 0; i < length; ++i) {
            const unsigned short u = text[i];
            if (u >> 8) {
                if (const FontGlyph* g = WideGlyph(u)) w += int(float(g->right) * f.xscale);
            } else {
                const unsigned c = u;
                w += int(float(Kern(*f.slot, predecessor, c)) * f.xscale);
                if (c == 32) {
                    w += int(float(f.slot->spaceWidth) * f.xscale);
                } else {
                    const FontGlyph& g = f.slot->glyphs->table[c];
                    // Both extents start at 0 and come out positive, with tops negative above the
                    // baseline: a top of -100 at yscale 1 without aspect gives 200 above.
                    down = std::max(down, int(2.0f * float(g.bottom) * f.yscale * tall));
                    up = std::max(up, int(-2.0f * float(g.top) * f.yscale * tall));
                    w += int(float(g.advance) * f.xscale);
                }
            }
            // Spacing goes between characters, spaces included, and not after the last one.
            if (i + 1 < length) w += int(float(spacing) * f.xscale);
        }
    }
    if (width) *width = w;
    if (above) *above = up;
    if (below) *below = down;
}

// ------------------------------------------------------------ sprite text

int UnicodeString::AddToTextQueue(std::uint64_t* packet, unsigned int font, int x, int y, std::uint32_t depth,
                                  std::uint32_t colour, int* width, float xscale, float yscale, int* spare) const {
    TextFont f(font, xscale, yscale);
    // Returns 0 quadwords and leaves *width unwritten, so callers preset it.
    if (!f.slot || GetLength() == 0 || !packet) return 0;
    // Doubles the y metrics of this text; the doubled scale also goes into the queued glyphs.
    f.yscale *= 2.0f;
    WriteHeader(packet, TagLow(4, false, 0, 1), kGifRegsAd, kPrimSprite, colour);
    int sprites = 0, pen = 0;
    unsigned predecessor = 32;
    for (const unsigned short* u = GetBuffer(); *u; ++u) {
        if (*u >> 8) {
            // Without room in the queue the text ends here; the packet stays valid with the glyphs
            // written so far.
            if (s_SpriteCount >= kQueueSize) break;
            int slot = 0, index = 0;
            const FontGlyph* g = WideGlyph(*u, &slot, &index);
            if (!g) continue;
            // Stores the pen reached so far as the x offset, so the glyph lands in its place in
            // the line although it is drawn later with another slot's texture.
            s_SpriteQueue[s_SpriteCount++] = {slot,  index,    pen,      kQueuedGlyphDrop, x, y,
                                              depth, f.xscale, f.yscale, colour,           0};
            pen += Across(g->right, f.xscale);
            if (s_SpriteCount >= kQueueSize) break;
            continue;
        }
        const unsigned c = *u;
        pen += Across(Kern(*f.slot, predecessor, c), f.xscale);
        if (c == 32) {
            pen += Across(f.slot->spaceWidth, f.xscale);
            continue;
        }
        const FontGlyph& g = f.slot->glyphs->table[c];
        // Spaces and queued characters take no quadwords, so the packet holds at most 6 + 2 x
        // length, which is what AddTextToDrawList reserves.
        WriteSprite(packet, 6 + 2 * sprites, g, x + pen, y, depth, f.xscale, f.yscale);
        ++sprites;
        pen += Across(g.advance + 16, f.xscale);
    }
    // Written last because the loop count is known only now. One loop of four registers is two
    // quadwords: three sprites make 6 + 6 = 12 in all.
    PutQuadword(packet, 5, TagLow(std::uint32_t(sprites), true, 1, 4), kSpriteRegs);
    if (width) *width = pen;
    if (spare) *spare = -1;
    return 6 + 2 * sprites;
}

int UnicodeString::AddToVerticalTextQueue(int direction, std::uint64_t* packet, unsigned int font, int x, int y,
                                          std::uint32_t depth, std::uint32_t colour, float xscale, float yscale,
                                          int* spare, int* length) const {
    const TextFont f(font, xscale, yscale);
    if (!f.slot || GetLength() == 0 || !packet) return 0;
    depth &= 0xFFFFFF;
    const Vertical v(f.xscale, f.yscale);
    // One loop of four A+D descriptors, which carries the same four writes as the sprite packet's
    // four loops of one.
    WriteHeader(packet, TagLow(1, false, 0, 4), 0xEEEE, kPrimStrip, colour);
    int glyphs = 0, pen = 0;
    unsigned predecessor = 32;
    for (const unsigned short* u = GetBuffer(); *u; ++u) {
        if (*u >> 8) {
            if (s_VerticalCount >= kQueueSize) break;
            int slot = 0, index = 0;
            const FontGlyph* g = WideGlyph(*u, &slot, &index);
            if (!g) continue;
            // The pen goes into yOffset, from where FlushTextQueue hands it to WriteVertical as
            // the pen.
            s_VerticalQueue[s_VerticalCount++] = {slot,  index,    0,        pen,    x,        y,
                                                  depth, f.xscale, f.yscale, colour, direction};
            pen += v.Along(g->right);
            if (s_VerticalCount >= kQueueSize) break;
            continue;
        }
        const unsigned c = *u;
        pen += v.Along(Kern(*f.slot, predecessor, c));
        if (c == 32) {
            pen += v.Along(f.slot->spaceWidth);
            continue;
        }
        const FontGlyph& g = f.slot->glyphs->table[c];
        WriteVertical(packet, 6 + 4 * glyphs, g, x, y, pen, direction, depth, v);
        ++glyphs;
        pen += v.Along(g.advance + 16);
    }
    // Eight registers per loop are the four quadwords of one glyph.
    PutQuadword(packet, 5, TagLow(std::uint32_t(glyphs), true, 1, 8), kStripRegs);
    if (spare) *spare = -1;
    // Signed like the movement on screen: a pen of 500 gives -500 for direction 0, which runs
    // toward smaller y.
    if (length) *length = direction == 0 ? -pen : pen;
    return 6 + 4 * glyphs;
}

// ------------------------------------------------------------ the queues

int QueuedSpriteGlyphs() { return s_SpriteCount; }
int QueuedVerticalGlyphs() { return s_VerticalCount; }

namespace {

// Register writes in a DMA packet of their own.
void AppendRegisters(DrawList& list, std::initializer_list<std::pair<int, std::uint64_t>> writes) {
    list.OpenCnt(kVifNop, kVifDirect);
    list.OpenDirect();
    // The loop count comes from the list itself, so it matches the writes that follow.
    list.AppendGifTag(std::uint32_t(writes.size()), true, 0, 1, kGifRegsAd);
    for (const auto& [reg, value] : writes) list.AppendAd(reg, value);
    list.CloseTag();
}

// A packet of its own holding quadwords [1, quadwords) of a glyph packet
// whose quadword 0 is the tag.
void AppendGlyph(DrawList& list, std::uint64_t tagLow, std::uint64_t regs, const std::uint64_t* glyph, int quadwords) {
    list.OpenCnt(kVifNop, kVifDirect);
    list.OpenDirect();
    // The tag is passed in and appended first; glyph holds vertex data from its first word on.
    list.AppendQuadword(tagLow, regs);
    for (int q = 0; q < quadwords; ++q) list.AppendQuadword(glyph[2 * q], glyph[2 * q + 1]);
    list.CloseTag();
}

}  // namespace

// Draws the waiting wide characters of both queues, sprites first, and empties them. With nothing
// queued the list gets no register writes at all.
void FlushTextQueue(DrawList& list, TextureList* textures, int path) {
    if (s_SpriteCount == 0 && s_VerticalCount == 0) return;
    AppendRegisters(list, {{KVO_GS_TEST_1, kTest},
                           {KVO_GS_ALPHA_1, kAlpha},
                           {KVO_GS_TEX1_1, kTex1},
                           {KVO_GS_PRIM, kPrimSprite},
                           {KVO_GS_RGBAQ, 0}});
    // -1 matches no slot, so the first glyph selects its texture. The colour starts at 0 to agree
    // with the RGBAQ write above.
    int previousSlot = -1;
    std::uint32_t previousColour = 0;
    auto select = [&](const QueuedGlyph& q) {
        const FontSlot& slot = FontManager::m_fm.GetSlot(q.slot);
        // Texture and colour are sent only on a change, and the memory of both carries over from
        // the sprite loop to the vertical one.
        if (q.slot != previousSlot && slot.texture) slot.texture->Draw(list, textures, path);
        previousSlot = q.slot;
        if (q.colour != previousColour) AppendRegisters(list, {{KVO_GS_RGBAQ, q.colour}});
        previousColour = q.colour;
        return slot.glyphs ? &slot.glyphs->table[q.glyph] : nullptr;
    };
    // Room for the four quadwords of a vertical glyph; a sprite uses the first two.
    std::uint64_t glyph[8];
    for (int i = 0; i < s_SpriteCount; ++i) {
        const QueuedGlyph& q = s_SpriteQueue[i];
        const FontGlyph* g = select(q);
        if (!g) continue;
        WriteSprite(glyph, 0, *g, q.x + q.xOffset, q.y + q.yOffset, q.depth, q.xscale, q.yscale);
        AppendGlyph(list, TagLow(1, true, 1, 4), kSpriteRegs, glyph, 2);
    }
    // The vertical glyphs are strips, so PRIM has to change between the two loops.
    AppendRegisters(list, {{KVO_GS_PRIM, kPrimStrip}});
    for (int i = 0; i < s_VerticalCount; ++i) {
        const QueuedGlyph& q = s_VerticalQueue[i];
        const FontGlyph* g = select(q);
        if (!g) continue;
        WriteVertical(glyph, 0, *g, q.x + q.xOffset, q.y, q.yOffset, q.direction, q.depth,
                      Vertical(q.xscale, q.yscale));
        AppendGlyph(list, TagLow(1, true, 1, 8), kStripRegs, glyph, 4);
    }
    s_SpriteCount = s_VerticalCount = 0;
}

// ------------------------------------------------------------ into a draw list

namespace {

// Shared frame of both draw-list functions: write fills the packet, returns its quadwords and
// stores the advance. The texture is drawn first because it appends to the same list, which must
// happen before this packet is opened.
template <class Write>
int AppendTextPacket(DrawList& list, TextureList* textures, unsigned int font, int maxQuadwords, Write write) {
    Texture* texture = FontManager::m_fm.GetTexture(font);
    if (!texture) return 0;
    texture->Draw(list, textures);
    list.OpenCnt(kVifNop, kVifDirect);
    list.OpenDirect();
    std::uint8_t* at = list.Reserve(std::size_t(maxQuadwords) * 16);
    int advance = 0;
    // When Reserve gives no room, the packet is closed empty and the advance stays 0.
    if (at) {
        const int quadwords = write(reinterpret_cast<std::uint64_t*>(at), &advance);
        // Moves the write position back from the reserved maximum to what was used: ten characters
        // with two spaces reserve 26 quadwords and keep 22, or 352 bytes.
        list.m_pWrite = at + quadwords * 16;
    }
    list.CloseTag();
    return advance;
}

}  // namespace

int AddTextToDrawList(DrawList& list, TextureList* textures, const UnicodeString& text, unsigned int font, int x, int y,
                      std::uint32_t depth, std::uint32_t colour, float xscale, float yscale) {
    // Returns the horizontal advance. Wide characters are only queued by this and appear with the
    // next FlushTextQueue.
    return AppendTextPacket(list, textures, font, 6 + 2 * text.GetLength(), [&](std::uint64_t* packet, int* advance) {
        int spare = 0;
        return text.AddToTextQueue(packet, font, x, y, depth, colour, advance, xscale, yscale, &spare);
    });
}

int AddVerticalTextToDrawList(DrawList& list, TextureList* textures, const UnicodeString& text, unsigned int font,
                              int x, int y, std::uint32_t depth, std::uint32_t colour, float xscale, float yscale) {
    // Uses direction 0, so the returned length is zero or negative; four quadwords are reserved
    // per character.
    return AppendTextPacket(list, textures, font, 6 + 4 * text.GetLength(), [&](std::uint64_t* packet, int* length) {
        int spare = 0;
        return text.AddToVerticalTextQueue(0, packet, font, x, y, depth, colour, xscale, yscale, &spare, length);
    });
}

// ------------------------------------------------------------ into a bitmap

void UnicodeString::DrawIntoBitmap(BitMap& bitmap, unsigned int font, int penX, int baselineY, int spacing) const {
    // Adds the text to a 4-bit bitmap on the CPU at the size of the sheet, without scaling. A
    // bitmap of another format is left untouched.
    const FontSlot* main = FontManager::m_fm.SelectSlot(font);
    if (!main || bitmap.m_PixelFormat != kPsmT4 || !bitmap.m_pTexels || GetLength() == 0) return;
    // Rows of width / 2 bytes: an odd last column has no byte of its own.
    const int rowBytes = bitmap.m_Width / 2, width = rowBytes * 2, height = bitmap.m_Height;
    std::uint8_t* texels = bitmap.m_pTexels;
    // The pen and the spacing are in 1/16 pixel, penX and baselineY in whole pixels.
    int pen = penX * 16;
    unsigned predecessor = 32;
    const int length = GetLength();
    const unsigned short* text = GetBuffer();
    for (int i = 0; i < length; ++i) {
        const unsigned short u = text[i];
        const FontSlot* slot = main;
        const FontGlyph* g = nullptr;
        if (u >> 8) {
            int number = 0, index = 0;
            g = WideGlyph(u, &number, &index);
            slot = &FontManager::m_fm.GetSlot(number);
        } else {
            pen += Kern(*main, predecessor, u);
            if (u == 32) {
                pen += main->glyphs->table[int('I')].advance;
                if (i + 1 < length) pen += spacing;
                continue;
            }
            g = &main->glyphs->table[u];
        }
        // A character without glyph or sheet texels is skipped and moves the pen by neither
        // advance nor spacing.
        if (!g || !slot->texture || !slot->texture->GetBitMap() || !slot->texture->GetBitMap()->m_pTexels) continue;
        const BitMap& sheet = *slot->texture->GetBitMap();
        const int sheetRow = sheet.m_Width / 2;
        const int x0 = g->sheetLeft / 16, x1 = g->sheetRight / 16, y0 = g->sheetTop / 16, y1 = g->sheetBottom / 16;
        const int left = pen >> 4;
        // The glyph is placed by its bottom edge and its top follows from the sheet rectangle. A
        // baseline of 20 and a bottom of 24 give (320 + 48) >> 4 = 23.
        const int bottom = (baselineY * 16 + 2 * g->bottom) >> 4;
        const int top = bottom - (y1 - y0);
        // The loop bounds clip to the bitmap: a glyph starting at top = -3 begins with its row 3.
        for (int row = std::max(0, -top); row < y1 - y0 && top + row < height; ++row) {
            for (int col = std::max(0, -left); col < x1 - x0 && left + col < width; ++col) {
                const int sx = x0 + col, sy = y0 + row;
                // The even column is the low nibble of a byte, in the sheet as in the target.
                const int value = sheet.m_pTexels[sy * sheetRow + sx / 2] >> (sx & 1 ? 4 : 0) & 15;
                if (!value) continue;
                const int dx = left + col, dy = top + row;
                std::uint8_t& byte = texels[dy * rowBytes + dx / 2];
                const int shift = dx & 1 ? 4 : 0;
                // Adds to what is there and stops at 15, so overlapping glyph edges do not erase
                // each other or spill into the neighbouring texel: 9 + 9 gives 15.
                const int sum = std::min(15, (byte >> shift & 15) + value);
                byte = std::uint8_t((byte & ~(15 << shift)) | sum << shift);
            }
        }
        pen += g->advance;
        if (i + 1 < length) pen += spacing;
    }
}
