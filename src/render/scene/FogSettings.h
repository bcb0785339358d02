// The scene's fog settings, kept for the whole match; the weather sets them.
#pragma once

#include <cstdint>

struct FogSettings {
    std::uint8_t m_Colour[4] = {0, 0, 0, 0x80};  // red, green, blue, alpha
};
extern FogSettings gFogSettings;

void SetFogColour(int r, int g, int b, int a);
