/*
 * Draws a value as a coloured bar, a second value as a tick, and both as text below with an
 * optional label to the left. Draw works in 12.4 units, 16 to a pixel, and takes the bar's
 * right-hand colour from EndColour. The bar and tick have gDrawingAreaOffset added by their packet
 * constructors, while the text is passed x as given.
 */
#include "render/nodes/ValueReadout.h"

#include "foundation/UnicodeString.h"
#include "render/frame/DrawList.h"
#include "render/nodes/SpritePackets.h"
#include "render/text/FontManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

std::uint32_t ReadoutLerp(std::uint32_t a, std::uint32_t b, float k) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = float(a >> shift & 0xFF), cb = float(b >> shift & 0xFF);
        const int c = static_cast<int>(ca + (cb - ca) * k);
        // The clamp matters when k lies outside 0-1. The fraction is dropped: 0 to 255 at k = 0.5
        // gives 127.
        out |= static_cast<std::uint32_t>(c < 0 ? 0 : c > 255 ? 255 : c) << shift;
    }
    return out;
}

void ReadoutText(DrawList& list, const char* text, int x, int y, std::uint32_t z) {
    UnicodeString s;
    s.BuildFromAsciiString(text);
    // The shadow one pixel down and right, then the text.
    AddTextToDrawList(list, nullptr, s, FontManager::kMainSlot, x + 16, y + 16, z, 0x80FFFFFFu, 1.0f, 1.0f);
    AddTextToDrawList(list, nullptr, s, FontManager::kMainSlot, x, y, z, 0xFFFFFFu, 1.0f, 1.0f);
}

}  // namespace

std::uint32_t ValueReadout::EndColour() const {
    const float magnitude = std::fabs(m_Value);
    // Written as a negation so that a NaN threshold also returns here, before the division.
    if (!(m_Threshold > 0.0f) || magnitude > m_Threshold) return m_Colour2;
    // Threshold 10 and value -4 give k = 0.6, six tenths of the way from m_Colour1 to m_Colour2.
    return ReadoutLerp(m_Colour1, m_Colour2, (m_Threshold - magnitude) / m_Threshold);
}

int ValueReadout::Draw(DrawList& list, int x) const {
    std::uint8_t* from = list.m_pWrite;
    // The bar, whole pixels long, four high; a negative value runs left.
    const float length = m_Value * m_Scale;
    // 65520 is 4095 whole pixels, the most a 16-bit 12.4 field holds. The finite test comes first
    // because converting infinity or NaN to int is undefined.
    int w = std::isfinite(length) ? static_cast<int>(std::fabs(length) > 65520.0f ? 65520.0f : std::fabs(length)) : 0;
    // Drops the part pixel: 100 becomes 96, six pixels.
    w &= ~15;
    if (w > 0) {
        const std::uint32_t end = EndColour();
        // In the packet's corner order, m_Colour1 is on the left edge whichever way the bar runs.
        const std::uint32_t colours[4] = {m_Colour1, end, m_Colour1, end};
        const int left = length < 0.0f ? x - w : x;
        AddSpritePacket(list, GradientQuadPacket(left, m_Y, m_Z, colours, w, 64));
    }
    // The tick at the second value.
    const float tick = m_Second * m_Scale;
    // An out-of-range tick is left out, not clamped like the bar.
    if (std::isfinite(tick) && std::fabs(tick) < 65520.0f) {
        const std::uint32_t c = m_Colour2;
        AddSpritePacket(list, FlatSpritePacket(0, x + static_cast<int>(tick), m_Y, 32, 64, m_Z, int(c & 0xFF),
                                               int(c >> 8 & 0xFF), int(c >> 16 & 0xFF), int(c >> 24 & 0xFF)));
    }
    // The texts, in the game font once it is loaded.
    if (FontManager::m_fm.IsLoaded(FontManager::kMainSlot)) {
        char text[64];
        std::snprintf(text, sizeof text, "%4.4Lf", static_cast<long double>(m_Value));
        ReadoutText(list, text, x, m_Y + 64, m_Z);
        std::snprintf(text, sizeof text, "%4.4Lf", static_cast<long double>(m_Second));
        ReadoutText(list, text, x + 1024, m_Y + 64, m_Z);
        if (m_pLabel != nullptr && m_pLabel[0] != '\0') {
            // Right-aligned, ending 512 units left of x (the font's capital
            // width per character).
            const float charWidth = FontManager::m_fm.GetCapitalWidth(FontManager::kMainSlot);
            // Five characters of width 8 give 640, so the label starts at x - 1152.
            const int width = static_cast<int>(charWidth * 16.0f * float(std::strlen(m_pLabel)));
            ReadoutText(list, m_pLabel, x - 512 - width, m_Y, m_Z);
        }
    }
    // Bytes appended by this call, 0 if nothing was drawn.
    return static_cast<int>(list.m_pWrite - from);
}
