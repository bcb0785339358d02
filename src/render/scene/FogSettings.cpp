#include "render/scene/FogSettings.h"

FogSettings gFogSettings;

void SetFogColour(int r, int g, int b, int a) {
    gFogSettings.m_Colour[0] = static_cast<std::uint8_t>(r);
    gFogSettings.m_Colour[1] = static_cast<std::uint8_t>(g);
    gFogSettings.m_Colour[2] = static_cast<std::uint8_t>(b);
    gFogSettings.m_Colour[3] = static_cast<std::uint8_t>(a);
}
