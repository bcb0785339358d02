// A coloured line strip through points given in screen units (0-1 across a
// 512-unit-wide screen), drawn straight to the GS from a stream; the menus
// use it for their lines.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class DmaStream;

class ScreenLinePrimitive {
public:
    struct Viewport {
        std::uint16_t width, height;
    };

    ScreenLinePrimitive() = default;
    virtual ~ScreenLinePrimitive() = default;
    // Moves each point by offset (x and y, stored back) and draws the strip
    // through them in rgba (alpha 0x80: antialiased, else blended).
    virtual void Draw(const Viewport& viewport, DmaStream& stream, int count, const Vec4& offset, Vec4* points,
                      const std::uint8_t rgba[4]);

    std::uint32_t m_PrimType = 2;  // line strip
    std::uint32_t m_PrimFlags = 64;
    // Where the screen's centre lies in the GS's 12.4 coordinates.
    std::uint16_t m_CentreX = 0x8000, m_CentreY = 0x8000;
};
