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

protected:
    // The alpha set-up and the PRIM/colour tag every kind begins with.
    void BeginPacket(DmaStream& stream, const std::uint8_t rgba[4]);
    // Moves a point by offset (stored back) and gives its XYZ2 value.
    std::uint64_t MovePoint(const Viewport& viewport, const Vec4& offset, Vec4& point) const;
    // Writes the XYZ2 tag for count values and the values, two to a quadword.
    static void AppendVertices(DmaStream& stream, const std::uint64_t* xyz, int count);
};

// A closed outline: the strip through the points and back to the first.
class ScreenLineLoop : public ScreenLinePrimitive {
public:
    void Draw(const Viewport& viewport, DmaStream& stream, int count, const Vec4& offset, Vec4* points,
              const std::uint8_t rgba[4]) override;
};

// Separate segments: points 0-1, 2-3 and so on, each its own line (an odd
// last point draws nothing, though it is moved like the others).
class ScreenLineSegments : public ScreenLinePrimitive {
public:
    ScreenLineSegments() { m_PrimType = 1; }  // lines
    void Draw(const Viewport& viewport, DmaStream& stream, int count, const Vec4& offset, Vec4* points,
              const std::uint8_t rgba[4]) override;
};
