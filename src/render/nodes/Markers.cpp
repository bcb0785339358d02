/*
 * Keeps one table of marker pictures for the match and draws single markers from it as textured
 * screen quads. LoadMarkerTextures fills gMarkerTextures from the fixed file list, DrawMarker
 * looks a marker's slot up there, and FreeMarkerTextures removes the textures and clears the
 * table. A slot without a picture is a normal state: its markers are skipped, so drawing before
 * loading or after freeing does nothing. The Marker constructors only store values; range checks
 * wait until the draw.
 */
#include "render/nodes/Markers.h"

#include "foundation/FileLoad.h"

#include "platform/kernel/Kernel.h"
#include "render/frame/DrawList.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/nodes/SpritePackets.h"

#include <cmath>
#include <numbers>
#include <string>

Texture* gMarkerTextures[kMarkerSlots] = {};

namespace {

struct MarkerFile {
    const char* name;
    const char* file;  // null: the name
};
// The position in this table is the slot number that markers carry, so entries cannot be reordered
// or dropped; the empty rows hold the numbers of the slots after them. Where a second string is
// given, the picture is read from that file but registered under the first name.
const MarkerFile kMarkerFiles[kMarkerSlots] = {
    {"PlayerMarker.pim", nullptr},
    {"PlayerMarker2.pim", nullptr},
    {"PlayerMarkercz.pim", nullptr},
    {"iconpass_cross.pim", nullptr},
    {"iconpass_circle.pim", nullptr},
    {"iconpass_square.pim", nullptr},
    {"iconpass_triangle.pim", nullptr},
    {"iconpass_background.pim", nullptr},
    {nullptr, nullptr},
    {"radarplayer1.pim", nullptr},
    {"radarplayer2.pim", nullptr},
    {"radarball.pim", nullptr},
    {nullptr, nullptr},
    {"offscreen.pim", nullptr},
    {"ballshadow.pim", nullptr},
    {"arrow.pim", nullptr},
    {"arrowcol.pim", nullptr},
    {"ziconpass_cross.pim", "zonaliconpass_cross.pim"},
    {"ziconpass_circle.pim", "zonaliconpass_circle.pim"},
    {"ziconpass_square.pim", "zonaliconpass_square.pim"},
    {"ziconpass_triangle.pim", "zonaliconpass_triangle.pim"},
    {"ziconpass_backgnd.pim", "zonaliconpass_background.pim"},
    {"ball_target.pim", nullptr},
    {"offsideline.pim", nullptr},
    {"skid.pim", nullptr},
};

// The GS primitive coordinate range (4095 x 16).
constexpr float kCoordinateLimit = 65520.0f;

}  // namespace

// Slots outside the table, such as -1 or 25, give null just as the empty rows do.
const char* MarkerTextureName(int slot) { return slot >= 0 && slot < kMarkerSlots ? kMarkerFiles[slot].name : nullptr; }

// Slots are overwritten without removing what they held, so a repeated load belongs after
// FreeMarkerTextures.
void LoadMarkerTextures() {
    int missing = 0;
    for (int i = 0; i < kMarkerSlots; ++i) {
        gMarkerTextures[i] = nullptr;
        const MarkerFile& m = kMarkerFiles[i];
        if (m.name == nullptr) continue;
        const std::string file = std::string("/Resources/General_Textures/") + (m.file ? m.file : m.name);
        // Streamed pictures are read later: a missing one is named here.
        if (!Exists(file.c_str())) {
            kvoPrintf("markers: %s cannot be read\n", file.c_str());
            ++missing;
            continue;
        }
        // Sent with the draw that uses them: the marks are drawn from lists
        // of their own, after the scene has taken the streaming areas.
        const int id = TexManager::LoadNamedTexture(file.c_str(), m.name, Texture::kStreamedOnce, Texture::kStreamedOnce);
        // A failed load shows either as a negative id or as a null texture; both leave the slot
        // empty and are counted once.
        gMarkerTextures[i] = id >= 0 ? TexManager::GetTexture(id) : nullptr;
        if (gMarkerTextures[i] == nullptr) ++missing;
    }
    if (missing != 0) kvoPrintf("markers: %d of the marker pictures could not be read\n", missing);
}

// The loop takes each pointer by reference so that it clears the table itself; a second call then
// finds only nulls and removes nothing.
void FreeMarkerTextures() {
    for (Texture*& slot : gMarkerTextures) {
        if (slot != nullptr) TexManager::RemoveTex(slot->GetId());
        slot = nullptr;
    }
}

// The slot is narrowed to a byte: -1 becomes 255, which lies past the table and so draws nothing,
// but 256 would wrap to slot 0.
Marker::Marker(float x, float y, float z, float halfWidth, float halfHeight, std::uint32_t colour, int slot, int mode)
    : m_X(x), m_Y(y), m_Z(z), m_HalfWidth(halfWidth), m_HalfHeight(halfHeight), m_Colour(colour),
      m_Slot(static_cast<std::uint8_t>(slot)), m_Mode(static_cast<std::uint8_t>(mode)) {}

// The four values are copied, so the caller's array need not outlive the call.
Marker::Marker(float x, float y, float z, float halfWidth, float halfHeight, const float overrides[4],
               std::uint32_t colour, int slot, int mode)
    : Marker(x, y, z, halfWidth, halfHeight, colour, slot, mode) {
    for (int i = 0; i < 4; ++i) m_Override[i] = overrides[i];
}

// The texture edges select part of the picture: leftU 0.5 with rightU 1 shows its right half, and
// swapping the two mirrors it.
Marker::Marker(float x, float y, float z, float halfWidth, float halfHeight, const float overrides[4], float leftU,
               float rightU, float topV, float bottomV, std::uint32_t colour, int slot, int mode)
    : Marker(x, y, z, halfWidth, halfHeight, overrides, colour, slot, mode) {
    m_LeftU = leftU, m_RightU = rightU, m_TopV = topV, m_BottomV = bottomV;
}

// Every refusal comes before the first write to the list, so a false result leaves the list as it
// was.
bool DrawMarker(const Marker& marker, DrawList& list, std::uint32_t z) {
    Texture* texture = marker.m_Slot < kMarkerSlots ? gMarkerTextures[marker.m_Slot] : nullptr;
    if (texture == nullptr) return false;
    const float w = marker.m_HalfWidth, h = marker.m_HalfHeight;
    // Top left, top right, bottom left, bottom right; the texture coordinates below must keep this
    // order.
    float corners[4][2] = {{-w, -h}, {w, -h}, {-w, h}, {w, h}};
    // The turn is made about the marker's centre, before its position is added. With y pointing
    // down, 90 degrees takes the corner (-w, -h) to (h, -w), which is clockwise on the screen.
    if (marker.m_Angle != 0.0f) {
        const float a = marker.m_Angle * 2.0f * std::numbers::pi_v<float> / 360.0f;
        const float c = std::cos(a), s = std::sin(a);
        for (auto& p : corners) {
            const float x = p[0] * c - p[1] * s, y = p[0] * s + p[1] * c;
            p[0] = x, p[1] = y;
        }
    }
    QuadCorner at[4];
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0], y = corners[i][1];
        // In sixteenths of a pixel, a centre of 1600 with a half width of 80 puts the sides at
        // 1520 and 1680, pixels 95 and 105.
        if (marker.m_Mode == 3) x += marker.m_X, y += marker.m_Y;
        // Written as a negated range test so that a NaN, which fails every comparison, is refused
        // too before the conversion to int. One corner outside drops the whole marker; nothing is
        // clipped.
        if (!(x >= 0.0f && x < kCoordinateLimit && y >= 0.0f && y < kCoordinateLimit)) return false;
        at[i] = {static_cast<int>(x), static_cast<int>(y)};
    }
    // The texture has to be set in the list ahead of the quad that samples it.
    texture->Draw(list, nullptr);
    // With q at 1 in every corner the coordinates are used without perspective, as suits a flat
    // screen quad.
    const float q[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const std::uint32_t colours[4] = {marker.m_Colour, marker.m_Colour, marker.m_Colour, marker.m_Colour};
    const float st[4][2] = {{marker.m_LeftU, marker.m_TopV},
                            {marker.m_RightU, marker.m_TopV},
                            {marker.m_LeftU, marker.m_BottomV},
                            {marker.m_RightU, marker.m_BottomV}};
    const QuadPacketStq packet(SpritePrim::kBlended, q, at, z, colours, st);
    list.OpenCnt(kVifNop, kVifDirect);
    list.OpenDirect();
    list.AppendBytes(&packet, sizeof packet);
    list.CloseTag();
    return true;
}
