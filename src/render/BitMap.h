// A picture in host memory: 8-bit texels indexing a 256-entry palette of
// red, green, blue and alpha (128 is opaque).
#pragma once

#include <cstdint>
#include <vector>

class BitMap {
public:
    static constexpr int kPaletteEntries = 256;
    static constexpr int kFormat8Bit = 19;

    BitMap(int width, int height, int format = kFormat8Bit);

    // Reorders the palette for the display's 8-bit colour table layout: in
    // every block of 32 entries, entries 8-15 and 16-23 change places (so
    // doing it twice gives the palette back; entries 0-7 and 24-31 of a
    // block, entry 255 among them, stay).
    void CorrectIdtex8Csm1Cluts();

    int m_Width, m_Height, m_Format;
    std::vector<std::uint8_t> m_Texels;  // width * height
    std::uint8_t m_Palette[kPaletteEntries][4] = {};
};
