// The 16-bit string of shown text, and the helpers on zero-terminated 16-bit
// arrays beside it.
//
// A string is a pointer to its code units and an info word: the length in
// bits 0-15, the owns-buffer flag in bit 16 and the capacity in bits 17-31
// (so at most 32,767 units). The units are always followed by a 0 unit.
// Units below 256 are Windows code page 1252 characters; units of 256 and
// above are drawn through the fonts' extended glyph tables.
//
// Owned buffers come from the small-block allocator and are sized exactly:
// (capacity + 1) x 2 bytes, given back with the same size. A borrowed buffer
// (Attach: the loaded text file) is never released; its capacity is its
// length, so anything that lengthens the text first moves it into an owned
// buffer of its own.
//
// Measuring and drawing a string through the fonts are members of the class
// but live with the fonts (render/text/FontManager.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

class BitMap;

// Number of units before the 0 unit (0 for null).
int unilen(const unsigned short* s);
// Copies the units of src and its terminator.
void unicpy(unsigned short* dst, const unsigned short* src);
// Compares up to n units and returns the difference a - b of the first
// unequal pair, or 0; two strings that end together compare equal there.
// With fold each unit is first taken to its base letter (unibaseletter):
// accents are ignored, case is not.
int unicmp(const unsigned short* a, const unsigned short* b, unsigned short n, bool fold);
// As unicmp; with fold a pair of units below 256 is compared after
// unitoupper and unibaseletter, other pairs after unibaseletter: case and
// accents of Latin letters are ignored.
int unicmpi(const unsigned short* a, const unsigned short* b, unsigned short n, bool fold);
// True when every unit before the terminator is below 256.
bool uniislatin1(const unsigned short* s);
// Case of one unit (ASCII and the code page's Latin letters).
unsigned short unitoupper(unsigned short c);
unsigned short unitolower(unsigned short c);
// The capital base letter of an accented Latin letter (S and Z with caron
// among them); every other unit unchanged.
unsigned short unibaseletter(unsigned short c);

class UnicodeString {
public:
    static constexpr int kMaxLength = 0x7FFF;

    // Empty, no buffer, owns flag set.
    UnicodeString() = default;
    // An owned buffer for n units holding an empty text.
    explicit UnicodeString(int n);
    explicit UnicodeString(const unsigned short* text) { BuildFromUnicodeString(text); }
    UnicodeString(const UnicodeString& other) { Append(other); }
    UnicodeString& operator=(const UnicodeString& other);
    ~UnicodeString() { Erase(true); }

    int GetLength() const { return int(m_Info & 0xFFFF); }
    int GetCapacity() const { return int(m_Info >> 17); }
    bool OwnsBuffer() const { return (m_Info & kOwns) != 0; }
    bool HasBuffer() const { return m_pText != nullptr; }
    // The units, zero-terminated (a string without a buffer gives "").
    const unsigned short* GetBuffer() const {
        static const unsigned short kEmpty = 0;
        return m_pText ? m_pText : &kEmpty;
    }
    unsigned short* GetWritableBuffer() { return m_pText; }

    // Without release the text becomes empty in its buffer; with release the
    // buffer is dropped (freed only when owned).
    void Erase(bool release);
    // Room for n units and an empty text.
    void EraseAndReserve(unsigned short n);
    UnicodeString& Truncate(unsigned short n);
    // Refers to the zero-terminated units without owning them. A text longer
    // than a string holds is copied, cut at kMaxLength.
    void Attach(const unsigned short* units);

    void BuildFromAsciiString(const char* s);
    void BuildFromUnicodeString(const unsigned short* units);
    void BuildFromNumber(int v);
    void Append(const UnicodeString& other);
    void Append(const char* s);
    // n units that the source follows with a 0 unit. A result longer than
    // kMaxLength is refused: the string stays as it was.
    void AppendUnits(const unsigned short* units, unsigned short n);
    void AppendChar(unsigned short c);

    // The low byte of each unit and the terminator.
    void GetAsciiString(char* out) const;
    // The units and the terminator as raw 16-bit units (one 0 unit when empty).
    void GetWholeString(char* out) const;
    UnicodeString Left(unsigned short n) const;
    UnicodeString Right(unsigned short n) const;

    // Searches from the position the caller puts in pos.
    bool Find(const UnicodeString& what, unsigned short& pos) const;
    bool FindFrom(const unsigned short* units, unsigned short n, unsigned short& pos) const;
    bool FindNewLineOrCarriageReturn(unsigned short& pos) const;
    // The first occurrence of the ASCII tag; true when one was replaced.
    bool Replace(const char* tag, const UnicodeString& with);
    // Every occurrence, left to right; the inserted text is not searched
    // again. True when at least one was replaced.
    bool ReplaceAllInstances(const char* tag, const UnicodeString& with);
    bool ReplaceAt(const unsigned short* tag, unsigned short tagLength, const UnicodeString& with, unsigned short& pos);

    void UpperCase();
    void LowerCase();
    // Trailing spaces go; the first unit always stays.
    void StripSpaces();

    bool operator==(const UnicodeString& other) const;

    // ---- Measuring and drawing through the fonts (render/text). Sizes and
    // positions are in 1/16 pixel; a font number names a loaded slot, any
    // other number the main text font.
    // Width of the text, and the top of its tallest glyph kept in *height
    // when higher than what the caller put there.
    void GetDimensions(unsigned int font, float xscale, float yscale, int* width, int* height) const;
    // The text's extent when drawn into a bitmap (no screen factors).
    void GetBitmapDimensions(unsigned int font, int spacing, int* width, int* above, int* below, bool aspect,
                             float xscale, float yscale) const;
    // Writes a GS packet of sprites drawing the text at (x, y) into packet,
    // which must hold 6 + 2 x GetLength() quadwords (two 64-bit words each),
    // and returns its length in quadwords; units of 256 and above are queued
    // for FlushTextQueue.
    int AddToTextQueue(std::uint64_t* packet, unsigned int font, int x, int y, std::uint32_t depth,
                       std::uint32_t colour, int* width, float xscale, float yscale, int* spare) const;
    // The same, the text running up (direction 0) or down the screen as
    // triangle strips; packet holds 6 + 4 x GetLength() quadwords.
    int AddToVerticalTextQueue(int direction, std::uint64_t* packet, unsigned int font, int x, int y,
                               std::uint32_t depth, std::uint32_t colour, float xscale, float yscale, int* spare,
                               int* length) const;
    // Adds the glyphs' texel values into a 4-bit bitmap, the pen at (penX,
    // baselineY) in pixels, clipped to the bitmap.
    void DrawIntoBitmap(BitMap& bitmap, unsigned int font, int penX, int baselineY, int spacing) const;

private:
    static constexpr std::uint32_t kOwns = 1u << 16;
    void SetLength(int length) { m_Info = (m_Info & ~0xFFFFu) | std::uint32_t(length); }
    // An owned buffer of capacity units; the old one released when owned.
    unsigned short* NewBuffer(int capacity);
    void ReleaseBuffer();

    unsigned short* m_pText = nullptr;
    std::uint32_t m_Info = kOwns;
};
