// The controller assignment screen's markers: a pad picture that turns,
// grows and changes colour between two states, and a bar that grows from
// one width to another, each over a few frames when it is switched on or
// off.
#pragma once

#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/MenuShapes.h"

#include <cstdint>

class ControllerMarker : public MenuGraphic {
public:
    ControllerMarker();
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;
    void SetActive(bool active);

    MenuBitmap m_Bitmap;
    std::int32_t m_TotalFrames = 1;
    std::int32_t m_StartFrame = 0;
    std::int32_t m_CurrentFrame = 0;
    std::uint32_t m_Colour0 = kDefaultColour, m_Colour1 = kDefaultColour;
    float m_Scale0 = 1.0f, m_Scale1 = 1.0f;
    float m_Angle0 = 0.0f, m_Angle1 = 0.0f;
    std::int32_t m_Animating = 0;
    std::int32_t m_Direction = 0;
};

class ControllerMarkerRect : public MenuGraphic {
public:
    ControllerMarkerRect();
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;
    void SetActive(bool active);

    MenuRect m_Rect;
    std::int32_t m_TotalFrames = 1;
    std::int32_t m_CurrentFrame = 0;
    std::uint32_t m_Colour0 = kDefaultColour, m_Colour1 = kDefaultColour;
    float m_Width0 = 0.0f, m_Width1 = 0.0f;
    std::int32_t m_LayoutMode = 0;
    std::int32_t m_Animating = 0;
    std::int32_t m_Direction = 0;
};

// Each channel of a + (b - a) x t, truncated.
std::uint32_t ControllerMarkerColour(std::uint32_t a, std::uint32_t b, float t);
