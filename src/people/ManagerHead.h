// A manager's face rendered into a 256x128 8-bit bitmap from his
// appearance (face, skin and hair values; the rest as the team sheet
// keeps them).
//
// This first version draws no head: the palette is a ramp of the skin tone
// the appearance picks and the texels a gradient over it, so that faces of
// different appearances differ and a face's picture is always the same.
#pragma once

#include <cstdint>

class BitMap;

struct ManagerAppearance {
    std::int32_t m_Values[6] = {};
    bool m_Valid = false;
};

void GenerateManagerHeadTexture(const ManagerAppearance& appearance, BitMap& bitmap);
