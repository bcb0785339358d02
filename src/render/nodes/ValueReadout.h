// A value read-out: a debug overlay element showing a value as a bar whose
// colour runs from the first colour towards the second as the value nears
// its threshold, a tick at a second value, the value as text and a label.
// Positions and lengths are in 12.4 screen units.
#pragma once

#include <cstdint>

class DrawList;

struct ValueReadout {
    const char* m_pLabel = "";
    float m_Value = 0.0f;
    float m_Scale = 1.0f;  // 12.4 units per unit of value
    float m_Threshold = 1.0f;
    std::uint32_t m_Colour1 = 0x8000FF00u;  // RGBA, red in the low byte
    std::uint32_t m_Colour2 = 0x800000FFu;
    float m_Second = 0.0f;
    int m_Y = 0;  // the top of the bar
    std::uint32_t m_Z = 0;

    // The bar's colour at its far end.
    std::uint32_t EndColour() const;
    // Draws the bar, the tick and (when the game font is loaded) the texts;
    // returns the bytes written into the list.
    int Draw(DrawList& list, int x) const;
};
