// Layered textures: a ".lyr2" template holds a shaded base picture (folds,
// seams) and, per layer group, alternative coverage masks; a LayerTexture
// paints chosen masks in chosen colours over the template's shading. Kits,
// managers' suits and flags are made this way.
//
// ".lyr2" layout (little-endian, offsets from the start of the file):
//   0  4  not read (we write "LYR2")
//   4  2  width, 6 2 height
//   8  4  offset of the base picture, width x height texels of red, green, blue
//   12 4  read, not used
//   16 + 4g  offset of layer group g's table: a 32-bit variant count, then
//            per variant the 32-bit offset of its mask
// A mask is a transpose flag byte, then a run-length stream of one coverage
// byte per texel in row order: a non-zero byte is one texel; a zero byte is
// followed by a value byte and a 16-bit count; 0, 0, 0xFFFF ends it.
//
// Template data comes from the disc: every offset, group, variant and run is
// checked against the file and the texture, and a layer that does not fit is
// left off (a debug line says why).
#pragma once

#include <cstddef>
#include <cstdint>

struct Rgba32 {
    std::uint8_t r, g, b, a;
};

// A layer request: template group, variant, colour; the list ends at a null
// link.
struct LayerInfoType {
    std::int32_t m_Group = 0;
    std::int32_t m_Variant = 0;
    std::uint8_t m_Red = 0, m_Green = 0, m_Blue = 0;
    LayerInfoType* m_pNext = nullptr;
};

class LayerTexture {
public:
    // Output modes: 1 = 24-bit picture followed by two mip levels; 8 = palette
    // mode (the picture goes on to colour reduction; the palette starts as a
    // grey ramp); anything else = 24-bit picture.
    static constexpr int kModeMipped = 1;
    static constexpr int kModePalette = 8;
    static constexpr int kModeRgb = 24;

    // An empty texture (no texels).
    LayerTexture() = default;
    // Composes the layers over the template. `buffer`, when given, receives
    // the output and must hold the mode's texel count x 3 bytes. A template
    // whose header or base picture does not fit its size gives an empty
    // texture.
    LayerTexture(const char* templ, std::size_t templSize, const LayerInfoType* layers, int mode,
                 char* buffer = nullptr);
    ~LayerTexture();
    LayerTexture(const LayerTexture&) = delete;
    LayerTexture& operator=(const LayerTexture&) = delete;

    bool Empty() const { return m_pOutput == nullptr; }
    // The composed picture's texel (x, y), 3 bytes.
    const std::uint8_t* Texel(int x, int y) const {
        return m_pOutput + (std::size_t(y) * std::size_t(m_Width) + std::size_t(x)) * 3;
    }

    std::uint8_t* m_pOutput = nullptr;
    Rgba32* m_pPalette = nullptr;
    std::uint8_t* m_pCoverage = nullptr;
    std::uint8_t* m_pPicture = nullptr;
    const std::uint8_t* m_pBase = nullptr;
    int m_TexelCount = 0;  // of the output (with mip levels in mode 1)
    int m_Width = 0;
    int m_Height = 0;
    bool m_OwnsOutput = false;

    // Decodes a mask stream into `coverage` (texels entries, zeroed first).
    // False for a broken mask: a stream that runs off the data, that decodes
    // more texels than the texture holds, or a transposed mask that is not
    // square. Exposed for the template tools and tests.
    static bool DecodeMask(const std::uint8_t* data, std::size_t size, std::size_t offset, int texels,
                           std::uint8_t* coverage);
    // The colour a layer of colour `c` takes over a base texel of brightness f.
    static std::uint8_t Shade(int c, int f) {
        int v = c * f >> 8;
        if (f > 192) v += (f - 192) * (255 - c) / 258;
        return std::uint8_t(v);
    }

private:
    void Paint(const LayerInfoType& layer);
};

// The number of variants of a template's layer group (0 when the template or
// group is out of range).
int NumberIdsInTemplate(const char* templ, std::size_t templSize, int group);

// Shifts every entry of `palette` by the difference between reference[refIndex]
// and palette[index] (25 darker per channel with `darken`), clamped, alpha
// kept.
void ProcessClut(const Rgba32* reference, int refIndex, Rgba32* palette, int index, bool darken);

// The most frequent value of the rectangle (x, y, w, h) of an 8-bit picture
// (the lowest among equals), moved between palette order and the stored
// CLUT order (positions 8-15 and 16-23 of each 32 exchanged).
int ObtainModa(const unsigned char* picture, int stride, int pictureHeight, int x, int y, int w, int h);

// Appends `levels` box-filtered mip levels to a square 24-bit picture of
// side `side`; the buffer holds them after the picture.
void BuildMipLevels(std::uint8_t* picture, int side, int levels);
