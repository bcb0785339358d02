// On-pitch markers: the table of marker, pass-icon, radar, arrow and
// offside-line textures the match loads, and the marker record drawn as a
// screen-space textured quad.
#pragma once

#include <cstdint>

class DrawList;
class Texture;

constexpr int kMarkerSlots = 25;
// The slots' textures (null: empty or not loaded; slots 8 and 12 are
// always empty).
extern Texture* gMarkerTextures[kMarkerSlots];
// The slots' texture names (null for the empty ones).
const char* MarkerTextureName(int slot);

// Loads every slot's picture from "/Resources/General_Textures/"; a picture
// that cannot be read leaves its slot empty.
void LoadMarkerTextures();
// Deletes every loaded slot's texture and empties the slot.
void FreeMarkerTextures();

struct Marker {
    Marker(float x, float y, float z, float halfWidth, float halfHeight, std::uint32_t colour, int slot, int mode);
    Marker(float x, float y, float z, float halfWidth, float halfHeight, const float overrides[4],
           std::uint32_t colour, int slot, int mode);
    Marker(float x, float y, float z, float halfWidth, float halfHeight, const float overrides[4], float leftU,
           float rightU, float topV, float bottomV, std::uint32_t colour, int slot, int mode);

    float m_X, m_Y, m_Z;
    float m_HalfWidth, m_HalfHeight;
    float m_Override[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float m_LeftU = 0.0f, m_RightU = 1.0f, m_TopV = 0.0f, m_BottomV = 1.0f;
    float m_Angle = 0.0f;  // degrees
    std::uint32_t m_Colour;
    std::uint8_t m_Slot;
    std::uint8_t m_Mode;
};

// Mode 3 places the marker's corners about its x and y (12.4 screen
// coordinates); other modes leave them about the origin, as the caller
// arranged. A marker with a corner outside the GS's coordinate range, or
// on an empty slot, is not drawn. True when drawn.
bool DrawMarker(const Marker& marker, DrawList& list, std::uint32_t z);
