/*
 * Sizes a picture's texels and reorders its palette.
 */
#include "render/BitMap.h"

#include <algorithm>
#include <utility>

// Negative sizes become 0 before the texel count is taken, giving an empty picture.
BitMap::BitMap(int width, int height, int format)
    : m_Width(std::max(width, 0)),
      m_Height(std::max(height, 0)),
      m_Format(format),
      m_Texels(std::size_t(m_Width) * std::size_t(m_Height)) {}

void BitMap::CorrectIdtex8Csm1Cluts() {
    for (int block = 0; block < kPaletteEntries; block += 32)
        for (int i = 8; i < 16; ++i)
            for (int c = 0; c < 4; ++c) std::swap(m_Palette[block + i][c], m_Palette[block + i + 8][c]);
}
