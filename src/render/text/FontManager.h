// The bitmap fonts: each font is one 4-bit glyph sheet uploaded as a
// resident texture, 256 glyph records and, for the two main text fonts, a
// table of kerning pairs. One instance, FontManager::m_fm, lives for the run;
// the text fonts load at start-up, the LED font with a match's in-game menus.
//
// A font file (".fnt", little-endian) holds: sheet width (a power of two) and
// height in texels, the line value, S = width x height / 2; the sheet (4 bits
// a texel, low nibble first, rows top to bottom); M; then 256 glyph records
// of 32 bytes and, for kerned fonts, a 224 x 224 matrix of signed bytes
// (entry i x 224 + j is the pair (i + 32, j + 32); 0 is no pair, k any other
// value the kerning (k - 1) x 16).
//
// Glyph metrics, pen positions and measured sizes are in 1/16 pixel, sheet
// coordinates in 1/16 texel. Measured and sprite text scales every
// horizontal metric by 0.8 and every vertical one by 1.14; text drawn into
// a bitmap uses the metrics as they are.
//
// The text operations themselves are members of UnicodeString, defined in
// FontManager.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class DrawList;
class Texture;
class TextureList;
class UnicodeString;

// One glyph record as the font file holds it.
struct FontGlyph {
    std::uint16_t sheetLeft = 0, sheetTop = 0, sheetRight = 0, sheetBottom = 0;
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
    std::int16_t advance = 0;
};

// A font's glyph table and its kerning map: pairs (first << 8 | second),
// ordered, with the kerning in 1/16 pixel.
struct FontGlyphs {
    FontGlyph* table = nullptr;  // 256 records
    std::vector<std::pair<std::uint16_t, std::int8_t>> kerning;
    // The kerning of a pair; false when the map has none.
    bool FindKerning(unsigned first, unsigned second, int* value) const;
};

struct FontSlot {
    FontGlyphs* glyphs = nullptr;  // null while empty
    std::int32_t lineValue = 0;
    std::int32_t spaceWidth = 0;  // the advance of "n"
    std::int32_t empty = 1;
    Texture* texture = nullptr;
    int textureId = -1;
};

class FontManager {
public:
    static constexpr int kSlots = 17;
    static constexpr int kMainSlot = 2;
    static constexpr int kTitleSlot = 4;
    static constexpr int kLedSlot = 9;
    static constexpr int kKanaSlot = 10;
    // Every font's palette: grey at half intensity, so that the colour a
    // text is drawn in decides its colour.
    static constexpr std::uint32_t kFontColour = 0x7F7F7F;
    static constexpr std::size_t kHeaderBytes = 16;
    static constexpr std::size_t kGlyphRecordBytes = 32;
    static constexpr std::size_t kGlyphBlockBytes = 256 * kGlyphRecordBytes;
    static constexpr std::size_t kKerningBytes = 224 * 224;

    FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    static FontManager m_fm;

    // The edition decides the Japanese and Korean fonts and the title font's
    // scale; given by the program frame before the fonts load.
    void SetGameVersion(int version) { m_GameVersion = version; }
    int GetGameVersion() const { return m_GameVersion; }

    // At start-up, in this order: the text fonts (copylarge in slot 2, the
    // title font in 4, and the kana, kanji and hangul fonts of the editions
    // that show them), then the player fonts (5, 6, 7).
    void LoadMenuFonts();
    void LoadPlayerFonts();
    // Slot 9, with and without a match's in-game menu task.
    void LoadLedFont();
    void UnloadLedFont();
    // The front-end process's two hooks; they do nothing.
    void FrontEndStarted() {}
    void FrontEndEnded() {}

    // Loads a font file into a slot (see BuildSlot); false, the slot left
    // empty and a line printed, when the file is missing or refused.
    bool LoadFont(int slot, const char* textureName, const char* path, std::uint32_t colour, bool kerning);
    // Builds a slot from a font file in memory. A file is refused (false,
    // the slot left empty, *why says what is wrong) when its sheet width is
    // not a power of two, its S is not width x height / 2 or runs past the
    // file, or its glyph block (or, when kerned, its matrix) is short.
    bool BuildSlot(int slot, const char* textureName, const std::uint8_t* data, std::size_t size, std::uint32_t colour,
                   bool kerning, const char** why = nullptr);
    // Releases a slot's glyphs and texture and marks it empty.
    void EmptySlot(int slot);

    // The slot a font number names: itself when loaded, otherwise slot 2.
    // Null when that is empty too.
    const FontSlot* SelectSlot(unsigned int font) const;
    int SelectSlotNumber(unsigned int font) const;
    bool IsLoaded(unsigned int font) const { return font < kSlots && m_LoadedIds[font] == int(font); }
    const FontSlot& GetSlot(int slot) const { return m_Slots[slot]; }
    // The texture a font number draws with (null when no font is loaded).
    Texture* GetTexture(unsigned int font) const;
    float GetCapitalWidth(unsigned int font) const;
    float GetCapitalHeight(unsigned int font) const;
    // Where the glyph of a unit of 256 and above comes from: slot and glyph.
    void GetGlyphTable(unsigned low, unsigned high, int* slot, int* index) const;
    const std::vector<std::int32_t>& GetUnicodeAlphabet();

    // The key flag that menu key reads set.
    std::int32_t m_KeyFlag = 0;

private:
    int m_GameVersion = 0;
    std::int32_t m_LoadedIds[kSlots];
    float m_CapitalWidths[kSlots];
    float m_CapitalHeights[kSlots];
    std::vector<std::int32_t> m_Alphabet;
    FontSlot m_Slots[kSlots];
};

// Draws the glyphs queued by the frame's texts (units of 256 and above)
// into the draw list and empties both queues.
void FlushTextQueue(DrawList& list, TextureList* textures, int path = 0);
// Glyphs waiting in the sprite and the vertical queue (8 each at most).
int QueuedSpriteGlyphs();
int QueuedVerticalGlyphs();

// The 16-entry palette of a font drawn in colour: alpha (i x 127) / 16.
void MakeFontPalette(std::uint32_t* palette, std::uint32_t colour);
// A ramp from black to (red, green, blue) at alpha 0x7F.
void MakeColourRampPalette(std::uint32_t* palette, int red, int green, int blue);

// A text's sprite packet written straight into a draw list (its own GIF
// packet in a DMA tag of its own), the font's texture first; returns the
// pen's final advance.
int AddTextToDrawList(DrawList& list, TextureList* textures, const UnicodeString& text, unsigned int font, int x, int y,
                      std::uint32_t depth, std::uint32_t colour, float xscale, float yscale);
int AddVerticalTextToDrawList(DrawList& list, TextureList* textures, const UnicodeString& text, unsigned int font,
                              int x, int y, std::uint32_t depth, std::uint32_t colour, float xscale, float yscale);
