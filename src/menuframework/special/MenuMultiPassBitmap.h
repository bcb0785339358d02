// A menu picture laid down several times with small offsets and a share of
// its alpha each time, added together over a black backdrop, so that a
// rendered picture (the 3D views' targets) is shown smoothed: with the
// defaults the 2 x 2 average of the texture.
#pragma once

#include "menuframework/graphics/MenuShapes.h"

#include <cstdint>

class MenuMultiPassBitmap : public MenuBitmap {
public:
    explicit MenuMultiPassBitmap(int flag);
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;

    // ALPHA_1 of the passes: Cd + Cs x fix / 128 with fix = alpha / passes.
    static std::uint64_t PassBlend(int alpha, int passesX, int passesY);
    // The offset of pass i along an axis of `count` passes.
    static float PassOffset(int i, int count, float step);

    float m_PassStepX = 1.0f / 512.0f;
    float m_PassStepY = 1.0f / 512.0f;
    std::int32_t m_PassCountX = 2;
    std::int32_t m_PassCountY = 2;
};
