/*
 * Draws the marks laid over the match picture: player rings, set-piece icons, the aim arrow,
 * pointers to players out of view, the replay pad strips and the radar. World positions go through
 * ToPrim and frame pixels through PrimX and PrimY, both ending in GS primitive coordinates, and
 * textured quads then leave through AddQuad. The nodes' Draw methods put their marks between
 * BeginOsdMarks and EndOsdMarks, which switch the depth state and put it back. Off-screen pointers
 * need PreparePlayerCursor to succeed first, since DrawOffscreenPointer works from the planes it
 * stores. That cursor state, the radar picture and the radar's suppression count are shared by the
 * whole program.
 */
#include "presentation/OsdNodes.h"

#include "foundation/FileLoad.h"
#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"
#include "presentation/PlayerCursor.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"
#include "render/frame/RenderLayer.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/nodes/Markers.h"
#include "render/nodes/SpritePackets.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderLibrary.h"

#include <algorithm>
#include <cmath>

// Sets the turning angle of the selected player's ring, so the ring stands still while this does
// not change.
int gOsdFrameCount = 0;
RadarPicture RadarOsd::ms_Picture;

namespace {

// A count, not a flag: the radar is drawn while it is zero, so several callers can hide it
// independently.
int s_RadarSuppression = 0;
// Made on the first PreparePlayerCursor call, reused from frame to frame and deleted by
// FreePlayerCursorState.
PlayerCursorState* s_pCursor = nullptr;

// Degrees in a radian: dividing by it turns degrees into radians, multiplying does the reverse.
constexpr float kDegrees = 57.2958f;
// The GS primitive coordinate range (4095 x 16).
constexpr float kCoordinateLimit = 65520.0f;

// A projected point: x and y in sixteenths of a pixel, z as depth, and w as the divisor, which
// serves as the distance.
struct Prim {
    float x, y, z, w;
};

// A world point through V1: primitive coordinates, depth and distance.
bool ToPrim(const Camera& camera, const Vec4& p, Prim* out) {
    // Points are row vectors here, so the translation sits in the matrix's fourth row.
    const Matrix44& m = camera.V1();
    const float sx = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const float sy = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const float sz = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    // Refuses points behind the camera or almost at it before the division. Written as a negated
    // test so that a NaN is refused too.
    if (!(w > 1.0f)) return false;
    *out = Prim{sx / w, sy / w, sz / w, w};
    // By now out has been written, so a caller can find values in it even when the point is
    // refused for lying outside the range.
    return out->x >= 0.0f && out->x < kCoordinateLimit && out->y >= 0.0f && out->y < kCoordinateLimit;
}

// The layer being drawn to decides the size; the camera's own frame is used when it has no layer.
float FrameWidth(const Camera& camera) { return camera.m_pLayer ? camera.m_pLayer->m_Width : camera.m_FrameWidth; }
float FrameHeight(const Camera& camera) { return camera.m_pLayer ? camera.m_pLayer->m_Height : camera.m_FrameHeight; }

// Frame pixels to primitive coordinates about the drawing centre.
float PrimX(const Camera& camera, float px) { return Camera::kCentre + (px - FrameWidth(camera) * 0.5f) * 16.0f; }
// A pixel is 16 units. In a frame 448 high, py 224 gives kCentre and py 0 gives kCentre - 3584.
float PrimY(const Camera& camera, float py) { return Camera::kCentre + (py - FrameHeight(camera) * 0.5f) * 16.0f; }

// Holds the depth within 24 bits. The lower limit matters as well, since converting a negative
// float to an unsigned integer is undefined.
std::uint32_t Depth(float z) { return z <= 0.0f ? 0u : z >= 16777215.0f ? 16777215u : static_cast<std::uint32_t>(z); }

// Puts the texture's own packet in the list before the quad that uses it. The texture must not be
// null, so the callers test it. The corners go in the order top left, top right, bottom left,
// bottom right, and share one colour and one depth.
void AddQuad(DrawList& list, Texture* texture, const QuadCorner at[4], const float q[4], std::uint32_t z,
             std::uint32_t colour, const float st[4][2]) {
    texture->Draw(list, nullptr);
    const std::uint32_t colours[4] = {colour, colour, colour, colour};
    const QuadPacketStq packet(SpritePrim::kBlended, q, at, z, colours, st);
    AddSpritePacket(list, packet);
}

// Listed in the same corner order as the quads; a different order would twist the picture.
const float kWholePicture[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};

// A quad flat on the pitch about centre (half sizes on x and z, turned by
// degrees about the vertical), drawn with a marker slot's picture.
bool DrawGroundQuad(const Camera& camera, DrawList& list, const Vec4& centre, float halfX, float halfZ,
                    float degrees, int slot, std::uint32_t colour, const float st[4][2] = kWholePicture) {
    // A slot outside the table is treated like an empty one: nothing is drawn and the caller gets
    // false.
    Texture* texture = slot >= 0 && slot < kMarkerSlots ? gMarkerTextures[slot] : nullptr;
    if (texture == nullptr) return false;
    const float a = degrees / kDegrees, c = std::cos(a), s = std::sin(a);
    const float corners[4][2] = {{-halfX, -halfZ}, {halfX, -halfZ}, {-halfX, halfZ}, {halfX, halfZ}};
    QuadCorner at[4];
    float q[4];
    float zMax = 0.0f;
    for (int i = 0; i < 4; ++i) {
        // Turns the corner about the quad's centre in the x-z plane; at 90 degrees a corner at
        // (10, 0) moves to (0, 10).
        const float x = corners[i][0] * c - corners[i][1] * s, z = corners[i][0] * s + corners[i][1] * c;
        // There is no clipping: one corner that fails to project drops the whole quad. Nothing has
        // gone into the list yet, so leaving here is harmless.
        Prim p{};
        // A hair above the grass.
        if (!ToPrim(camera, Vec4{centre.x + x, centre.y + 1.0f, centre.z + z, 1.0f}, &p)) return false;
        at[i] = {static_cast<int>(p.x), static_cast<int>(p.y)};
        // The inverse distance of each corner lets the GS interpolate the picture in perspective;
        // equal values would make it slide on a quad that recedes.
        q[i] = 1.0f / p.w;
        // The packet takes a single depth, so the largest of the four corners stands for the quad.
        zMax = std::max(zMax, p.z);
    }
    AddQuad(list, texture, at, q, Depth(zMax), colour, st);
    return true;
}

// A sprite in frame pixels (centre, half sizes, turned by degrees).
bool DrawScreenQuad(const Camera& camera, DrawList& list, float px, float py, float halfW, float halfH,
                    float degrees, int slot, std::uint32_t colour, std::uint32_t z) {
    Texture* texture = slot >= 0 && slot < kMarkerSlots ? gMarkerTextures[slot] : nullptr;
    if (texture == nullptr) return false;
    const float a = degrees / kDegrees, c = std::cos(a), s = std::sin(a);
    const float corners[4][2] = {{-halfW, -halfH}, {halfW, -halfH}, {-halfW, halfH}, {halfW, halfH}};
    QuadCorner at[4];
    for (int i = 0; i < 4; ++i) {
        // The turn is made in pixels and converted to primitive units afterwards, so the rotation
        // is about the sprite's own centre.
        const float x = PrimX(camera, px + corners[i][0] * c - corners[i][1] * s);
        const float y = PrimY(camera, py + corners[i][0] * s + corners[i][1] * c);
        // The same range as in ToPrim. A sprite with one corner outside it is left out whole.
        if (!(x >= 0.0f && x < kCoordinateLimit && y >= 0.0f && y < kCoordinateLimit)) return false;
        at[i] = {static_cast<int>(x), static_cast<int>(y)};
    }
    // The sprite faces the screen, so equal values leave its picture without perspective.
    const float q[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    AddQuad(list, texture, at, q, z, colour, kWholePicture);
    return true;
}

// Red goes in the lowest byte and alpha in the highest: Rgba(255, 0, 0, 128) is 0x800000FF. Values
// are masked, not clamped, so 256 becomes 0.
std::uint32_t Rgba(int r, int g, int b, int a) {
    return std::uint32_t(r & 0xFF) | std::uint32_t(g & 0xFF) << 8 | std::uint32_t(b & 0xFF) << 16 |
           std::uint32_t(a & 0xFF) << 24;
}

// The marks blend over the picture without testing or writing depth; the
// frame's depth-tested state comes back afterwards.
}  // namespace

void BeginOsdMarks(DrawList& list) {
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    // The count of 3 must match the register writes that follow, or the GIF would misread the data
    // after them.
    list.AppendGifTag(3, true, 0, 1, kGifRegsAd);
    // Bit 16 turns the depth test on and bit 17 selects "always pass", so no mark is hidden by the
    // scene.
    list.AppendAd(KVO_GS_TEST_1, 1ull << 16 | 1ull << 17);
    // Bit 32 masks depth writes, while the buffer's address and format stay those of the frame.
    list.AppendAd(KVO_GS_ZBUF_1, list.m_DefaultZbuf | 1ull << 32);
    // Selects the usual blend, (source - destination) x source alpha + destination, in which an
    // alpha of 0x80 counts as one.
    list.AppendAd(KVO_GS_ALPHA_1, 0x44);
    list.CloseTag();
}

// Puts back the list's default test and depth settings, again with a count that matches the
// writes. The blend setting is not among them and keeps its value.
void EndOsdMarks(DrawList& list) {
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(2, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_TEST_1, list.m_DefaultTest);
    list.AppendAd(KVO_GS_ZBUF_1, list.m_DefaultZbuf);
    list.CloseTag();
}

namespace {

// Slots of the four controllers' markers and the target icons.
int ControllerSlot(int controller) {
    // The slots run downwards, 20 to 18 for controllers 1 to 3; controller 0 and other values
    // share slot 17.
    switch (controller) {
        case 1: return 20;
        case 2: return 19;
        case 3: return 18;
        default: return 17;
    }
}

// Leaves w out, so the plane tests below add the plane's distance separately.
float Dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A picture of the display's nodes; a missing one is named and left out.
Texture* LoadOsdTexture(const char* file, const char* name, Texture::StreamingClassification kind) {
    if (!Exists(file)) {
        kvoPrintf("osd: %s cannot be read\n", file);
        return nullptr;
    }
    const int id = TexManager::LoadNamedTexture(file, name, kind, kind);
    // A failed load gives a negative id, which becomes null like a missing file. The node that
    // holds the texture must give it back with RemoveTex.
    return id >= 0 ? TexManager::GetTexture(id) : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ nodes

OsdNodeBase::OsdNodeBase(const char* shaderName) : RenderNode(nullptr, "Osd", nullptr, 0, nullptr, shaderName) {}

int OsdNodeBase::GetShaderIndex() const { return m_pShader ? static_cast<std::int16_t>(m_pShader->m_Index) : 0; }

OsdResource::OsdResource() : OsdNodeBase("OsdResource") {
    m_pZBufferShader = ShaderLibrary::FindShader("OsdResourceWithZBuffer");
}

// The cursor state belongs to the whole file and not to one node; the next PreparePlayerCursor
// makes a new one.
OsdResource::~OsdResource() { FreePlayerCursorState(); }

// m_Kind chooses which of PlayerCursor's requests this node draws. An unknown kind still opens and
// closes the marks' state but draws nothing between.
void OsdResource::Draw(const Camera& camera, DrawList& list, TextureList*, const DrawContext*) {
    BeginOsdMarks(list);
    switch (m_Kind) {
        case 1: {
            for (int i = 0; i < PlayerCursor::GetMarkerCount(); ++i) {
                const PlayerMarkerRequest& m = PlayerCursor::GetMarker(i);
                DrawPlayerRing(m.position, list, camera, m.r, m.g, m.b, m.onBall != 0, false);
            }
            // The pointers look from the middle of what the camera shows.
            if (PlayerCursor::GetCursorCount() > 0) {
                const Vec4 view{camera.position.x + camera.forward.x * 2000.0f,
                                camera.position.y + camera.forward.y * 2000.0f,
                                camera.position.z + camera.forward.z * 2000.0f, 1.0f};
                // A refusal skips the pointers, because the stored planes would then not be this
                // camera's.
                if (PreparePlayerCursor(camera, view))
                    for (int i = 0; i < PlayerCursor::GetCursorCount(); ++i)
                        DrawOffscreenPointer(PlayerCursor::GetCursor(i).position, list, camera);
            }
            break;
        }
        case 2:
            for (int i = 0; i < PlayerCursor::GetIconCount(); ++i) {
                const SetPieceIconRequest& icon = PlayerCursor::GetIcon(i);
                // Icons of both kinds share one list: this case draws kind 1 and the next draws
                // kind 0. Size code 0 gives the marker 200 units across.
                if (icon.kind == 1) DrawPlayerMarker(icon.position, icon.value, list, camera, 0);
            }
            break;
        case 3:
            for (int i = 0; i < PlayerCursor::GetIconCount(); ++i) {
                const SetPieceIconRequest& icon = PlayerCursor::GetIcon(i);
                if (icon.kind == 0) {
                    // DrawTargetMark multiplies by 100 again, so the division here cancels out.
                    // The icon's own height is dropped, and a height of 100 puts the mark one unit
                    // above the ground.
                    const Vec4 metres{icon.position.x / 100.0f, 0.0f, icon.position.z / 100.0f, 1.0f};
                    DrawTargetMark(icon.value, list, camera, metres, 100.0f);
                }
            }
            break;
        case 4:
            if (const AimArrowRequest* arrow = PlayerCursor::GetAimArrow())
                DrawDirectionArrow(arrow->position, arrow->angle, arrow->progress, list, camera);
            break;
        case 5:
            if (const Vec4* landing = PlayerCursor::GetFlightMarker()) DrawGroundMark(*landing, list, camera, 0x80);
            break;
        default:
            break;
    }
    EndOsdMarks(list);
}

PenaltyOsd::PenaltyOsd() : OsdNodeBase("OsdResource") {
    m_pPenalty = LoadOsdTexture("/Resources/General_Textures/penalty.pim", "penalty.pim", Texture::kStreamed);
    m_pPenaltyBox = LoadOsdTexture("/Resources/General_Textures/penaltybox.pim", "penaltybox.pim", Texture::kStreamed);
}

PenaltyOsd::~PenaltyOsd() {
    // Either texture may be null after a failed load, so each is tested before it is given back.
    if (m_pPenalty) TexManager::RemoveTex(m_pPenalty->GetId());
    if (m_pPenaltyBox) TexManager::RemoveTex(m_pPenaltyBox->GetId());
}

RadarOsd::RadarOsd() : OsdNodeBase("OsdResource") {
    m_pPitch = LoadOsdTexture("/Resources/General_Textures/radar_pitch.pim", "radar_pitch.pim", Texture::kStreamedOnce);
}

RadarOsd::~RadarOsd() {
    if (m_pPitch) TexManager::RemoveTex(m_pPitch->GetId());
}

void RadarOsd::Draw(const Camera& camera, DrawList& list, TextureList*, const DrawContext*) {
    // Leaves before the state change, so a hidden radar adds nothing to the list. A missing pitch
    // picture does not stop the dots.
    if (!ms_Picture.shown || s_RadarSuppression != 0) return;
    BeginOsdMarks(list);
    DrawRadar(ms_Picture, m_pPitch, list, camera);
    EndOsdMarks(list);
}

int ReplayPadNode::ms_Drawn = 0;
// The strips as last drawn, in whole frame pixels; ms_Drawn tells how many are filled in.
ReplayPadNode::Box ReplayPadNode::ms_Boxes[2] = {};

ReplayPadNode::ReplayPadNode() : OsdNodeBase("OsdResource") {
    m_pTexture = LoadOsdTexture("/Resources/General_Textures/replay_pad.pim", "replay_pad.pim", Texture::kStreamedOnce);
}

ReplayPadNode::~ReplayPadNode() {
    if (m_pTexture) TexManager::RemoveTex(m_pTexture->GetId());
}

// Works out both strips in sixteenths of a pixel, standing on the same bottom line. The heights
// and the margin are in pixels and are multiplied by 16, while the left edges and the width are
// used as they are. Each height is cut to whole pixels first, so 20.6 rows after stretching count
// as 20.
void ReplayPadNode::StripBoxes(float frameWidth, float frameHeight, Box out[2]) {
    const int heights[2] = {int(kStripARows * kStretch), int(kStripBRows * kStretch)};
    const int lefts[2] = {kStripALeft, kStripBLeft};
    for (int i = 0; i < 2; ++i) {
        // Sixteenths from the frame's top left corner.
        const int bottom = int(frameHeight) * 16;
        out[i].x0 = lefts[i];
        out[i].x1 = lefts[i] + kStripWidth;
        out[i].y0 = bottom - (heights[i] + 2 * kBottomMarginHalf) * 16;
        out[i].y1 = bottom - 2 * kBottomMarginHalf * 16;
    }
    (void)frameWidth;
}

void ReplayPadNode::Draw(const Camera& camera, DrawList& list, TextureList*, const DrawContext*) {
    if (m_pTexture == nullptr) return;
    Box boxes[2];
    StripBoxes(FrameWidth(camera), FrameHeight(camera), boxes);
    const int rows[2][2] = {{kStripARow, kStripARow + kStripARows}, {kStripBRow, kStripBRow + kStripBRows}};
    // The boxes are measured from the frame's corner, so this offset turns them into primitive
    // coordinates.
    const int originX = int(PrimX(camera, 0.0f)), originY = int(PrimY(camera, 0.0f));
    BeginOsdMarks(list);
    for (int i = 0; i < 2; ++i) {
        const Box& b = boxes[i];
        const QuadCorner at[4] = {{originX + b.x0, originY + b.y0}, {originX + b.x1, originY + b.y0},
                                  {originX + b.x0, originY + b.y1}, {originX + b.x1, originY + b.y1}};
        const float q[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // Turns picture rows into texture coordinates over a height of 128, so row 32 becomes
        // 0.25.
        const float v0 = float(rows[i][0]) / 128.0f, v1 = float(rows[i][1]) / 128.0f;
        const float st[4][2] = {{0.0f, v0}, {1.0f, v0}, {0.0f, v1}, {1.0f, v1}};
        AddQuad(list, m_pTexture, at, q, 0xFFFFFF, 0x80808080u, st);
        // Records the box in pixels; the integer division drops a fraction of a pixel.
        ms_Boxes[i] = Box{b.x0 / 16, b.y0 / 16, b.x1 / 16, b.y1 / 16};
    }
    EndOsdMarks(list);
    ms_Drawn = 2;
}

// Three uses in one: change with reset clears the count and returns the old one, change alone
// lowers it, and no change raises it. From 2, a call without change gives 3, change alone then
// gives 2, and change with reset returns 2 and leaves 0. Lowering stops at zero, so an extra
// release cannot make the count negative.
int SuppressRadar(bool change, bool reset) {
    if (change && reset) {
        const int old = s_RadarSuppression;
        s_RadarSuppression = 0;
        return old;
    }
    if (change) {
        if (s_RadarSuppression > 0) --s_RadarSuppression;
    } else {
        ++s_RadarSuppression;
    }
    return s_RadarSuppression;
}

int GetRadarSuppression() { return s_RadarSuppression; }

// ------------------------------------------------------------- the marks

bool DrawPlayerRing(const Vec4& position, DrawList& list, const Camera& camera, int red, int green, int blue,
                    bool selected, bool flashing) {
    // Flashing counts only for a selected ring; an unselected one uses slot 1 either way.
    const int slot = !selected ? 1 : flashing ? 2 : 0;
    // Three degrees a frame make a full turn in 120 frames, so the remainder wraps round without a
    // visible jump. Frame 40 gives 120 degrees.
    const float angle = selected ? 3.0f * static_cast<float>(gOsdFrameCount % 120) : 0.0f;
    return DrawGroundQuad(camera, list, position, 37.5f, 37.5f, angle, slot, Rgba(red, green, blue, 128));
}

bool DrawGroundMark(const Vec4& position, DrawList& list, const Camera& camera, int alpha) {
    // The fixed colour fills the lower three bytes and alpha the top one, so alpha 0x80 gives
    // 0x80407f40.
    return DrawGroundQuad(camera, list, position, 37.5f, 37.5f, 0.0f, 22, 0x407f40u | std::uint32_t(alpha & 0xFF) << 24);
}

bool DrawPlayerMarker(const Vec4& position, int controller, DrawList& list, const Camera& camera, int sizeCode,
                      float halfBoxX, float halfBoxZ) {
    // The shadow goes into the list first so that the marker is blended over it. Its half sizes
    // are given in hundreds of world units.
    const bool shadow =
        DrawGroundQuad(camera, list, position, halfBoxX * 100.0f, halfBoxZ * 100.0f, 0.0f, 21, 0x30202020u);
    const float size = sizeCode == 24 ? 300.0f : sizeCode == 25 ? 250.0f : 200.0f;
    const bool marker =
        DrawGroundQuad(camera, list, position, size * 0.5f, size * 0.5f, 0.0f, ControllerSlot(controller), 0x80808080u);
    // True when at least one of the two quads was drawn.
    return shadow || marker;
}

bool DrawTargetMark(int kind, DrawList& list, const Camera& camera, const Vec4& position, float height) {
    // Positions arrive in hundreds of world units, but the height is divided by 100, so a height
    // of 100 raises the mark by a single unit.
    const Vec4 world{position.x * 100.0f, position.y * 100.0f + height / 100.0f, position.z * 100.0f, 1.0f};
    Prim p{};
    if (!ToPrim(camera, world, &p)) return false;
    // Billboards: the size follows the distance within 0.7 to 1.4 times
    // their own (14 and 28 pixels half size at 48 to 96 metres).
    const float scale = std::clamp(4800.0f / p.w, 0.7f, 1.4f);
    // Undoes PrimX and PrimY, because DrawScreenQuad takes pixels.
    const float px = (p.x - Camera::kCentre) / 16.0f + FrameWidth(camera) * 0.5f;
    const float py = (p.y - Camera::kCentre) / 16.0f + FrameHeight(camera) * 0.5f;
    const std::uint32_t z = Depth(p.z);
    // At a distance of 6000 the scale is 0.8, which makes the base 22.4 pixels across and the icon
    // 11.2.
    const bool base = DrawScreenQuad(camera, list, px, py, 28.0f * scale * 0.5f, 28.0f * scale * 0.5f, 0.0f, 7,
                                     0x80808080u, z);
    static const int kIcons[4] = {3, 6, 5, 4};
    // An unknown kind shows the base alone and must not index the table.
    if (kind < 0 || kind > 3) return base;
    // The draw call stands left of &&, so the icon is drawn even when the base was refused; the
    // result is true only if both were drawn.
    return DrawScreenQuad(camera, list, px, py, 14.0f * scale * 0.5f, 14.0f * scale * 0.5f, 0.0f, kIcons[kind],
                          0x80808080u, z) &&
           base;
}

bool DrawDirectionArrow(const Vec4& position, float angle, float progress, DrawList& list, const Camera& camera) {
    // The arrow lies along the aim from the ball: length 300, its charged
    // part in the second colour over it.
    const float degrees = angle * kDegrees;
    const float c = std::cos(angle), s = std::sin(angle);
    // The quad is placed by its centre, so half the length along the aim makes the arrow begin at
    // the ball.
    const Vec4 centre{position.x + c * 150.0f, position.y, position.z + s * 150.0f, 1.0f};
    const bool drawn = DrawGroundQuad(camera, list, centre, 150.0f, 30.0f, degrees, 15, 0x80c8c880u);
    const float charged = std::clamp(progress, 0.0f, 1.0f) * 300.0f;
    // A charged part of one unit or less is skipped.
    if (charged > 1.0f) {
        const Vec4 part{position.x + c * charged * 0.5f, position.y, position.z + s * charged * 0.5f, 1.0f};
        // The picture is cut at the same fraction as the length, so it is uncovered and not
        // squeezed. Progress 0.5 gives a part 150 long, centred 75 from the ball, showing the left
        // half.
        const float st[4][2] = {{0.0f, 0.0f}, {charged / 300.0f, 0.0f}, {0.0f, 1.0f}, {charged / 300.0f, 1.0f}};
        DrawGroundQuad(camera, list, part, charged * 0.5f, 30.0f, degrees, 16, 0xff808080u, st);
    }
    // Reports the full arrow; the charged part's own result is not passed on.
    return drawn;
}

// ------------------------------------------------------------ the pointers

PlayerCursorState* GetPlayerCursorState() { return s_pCursor; }

void FreePlayerCursorState() {
    delete s_pCursor;
    s_pCursor = nullptr;
}

// Stores what the pointers need for this camera and viewpoint. After a false result the state is
// allocated but not refreshed, so DrawOffscreenPointer must not be called for this frame.
bool PreparePlayerCursor(const Camera& camera, const Vec4& viewpoint) {
    if (s_pCursor == nullptr) s_pCursor = new PlayerCursorState;
    const Matrix44& v = camera.V3();
    // The viewpoint's depth in the space of V3, from that matrix's third column; one nearer than
    // 150 is refused.
    const float depth = viewpoint.x * v.m[0][2] + viewpoint.y * v.m[1][2] + viewpoint.z * v.m[2][2] + v.m[3][2];
    if (depth < 150.0f) return false;
    // The tilt counts downwards (the lens's x angle is negative looking
    // down): refused while the top of the view is 5 degrees or more above
    // the horizon.
    if (camera.VerticalFieldOfView() * 0.5f + camera.m_Angles.x >= 5.0f) return false;
    PlayerCursorState& c = *s_pCursor;
    c.viewpoint = viewpoint;
    c.cameraPosition = camera.position;
    c.focalLength = camera.FocalLengthInPixels();
    c.width = FrameWidth(camera);
    c.height = FrameHeight(camera);
    // The stored sizes use the same 97% as the planes below, half on each side of the centre.
    c.halfWidth97 = c.width * 0.5f * 0.97f;
    c.halfHeight97 = c.height * 0.5f * 0.97f;
    float sx = 1.0f, sy = 1.0f;
    camera.PixelScale(c.width, c.height, &sx, &sy);
    // A zero scale gives a zero inverse and avoids the division.
    c.inverseScaleX = sx != 0.0f ? 1.0f / sx : 0.0f;
    c.inverseScaleY = sy != 0.0f ? 1.0f / sy : 0.0f;
    // The side planes (top, bottom, left, right) of 97% of the screen,
    // through the camera, normals pointing out.
    Vec4 planes[5];
    camera.GetFrustumPlanes(planes, c.width * 0.97f, c.height * 0.97f);
    for (int i = 0; i < 4; ++i) {
        // The first plane is passed over, since the sides are entries 1 to 4. The distance moves
        // to its own array and w is cleared, leaving a pure direction.
        c.planeNormal[i] = planes[i + 1];
        c.planeNormal[i].w = 0.0f;
        c.planeDistance[i] = planes[i + 1].w;
        // The marks are cleared here and set by DrawOffscreenPointer, so they tell which sides had
        // pointers since this call.
        c.edge[i] = 0;
    }
    c.mode = 8;
    return true;
}

bool DrawOffscreenPointer(const Vec4& position, DrawList& list, const Camera& camera) {
    if (s_pCursor == nullptr) return false;
    PlayerCursorState& c = *s_pCursor;
    // In the picture: no pointer.
    bool outside = false;
    // The normals point outwards, so a positive value against one side is enough to put the player
    // out of the picture.
    for (int i = 0; i < 4; ++i)
        if (Dot3(c.planeNormal[i], position) + c.planeDistance[i] > 0.0f) outside = true;
    if (!outside) return false;
    const Vec4 dir{position.x - c.viewpoint.x, position.y - c.viewpoint.y, position.z - c.viewpoint.z, 0.0f};
    int best = -1;
    float bestT = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const float along = Dot3(c.planeNormal[i], dir);
        if (std::fabs(along) < 1e-6f) continue;  // parallel: this side is never crossed
        // Solves for the point where the line from the viewpoint (t = 0) to the player (t = 1)
        // meets the plane. If the viewpoint lies 100 inside and the line moves 400 towards the
        // outside, t is 0.25.
        const float t = -(Dot3(c.planeNormal[i], c.viewpoint) + c.planeDistance[i]) / along;
        // The smallest t in range is the side crossed first, which is where the line leaves the
        // picture. Crossings behind the viewpoint or beyond the player do not count.
        if (t > 0.0f && t <= 1.0f && (best < 0 || t < bestT)) {
            best = i;
            bestT = t;
        }
    }
    // No side is crossed between the two points, so there is no place for a pointer.
    if (best < 0) return false;
    c.edge[best] = 1;
    const Vec4 cross{c.viewpoint.x + dir.x * bestT, c.viewpoint.y + dir.y * bestT, c.viewpoint.z + dir.z * bestT,
                     1.0f};
    Prim p{};
    Prim toward{};
    const bool seen = ToPrim(camera, cross, &p);
    // The viewpoint is projected too, because the pointer's direction is measured on the screen
    // and not in the world.
    const bool hasView = ToPrim(camera, c.viewpoint, &toward);
    if (!seen || !hasView) return false;
    // Screen pixels, kept within the margins.
    const float px = std::clamp((p.x - Camera::kCentre) / 16.0f + c.width * 0.5f, 40.0f, c.width - 40.0f);
    // The upper bound must not fall below the lower one for std::clamp, so the frame has to be at
    // least 80 wide and 100 high.
    const float py = std::clamp((p.y - Camera::kCentre) / 16.0f + c.height * 0.5f, 50.0f, c.height - 50.0f);
    // The direction is taken from the unclamped crossing, so the margins do not bend it. Straight
    // to the right gives 180 here and a sprite turned by 90; straight down the screen gives 270
    // and 180.
    const float angle = std::atan2(p.y - toward.y, p.x - toward.x) * kDegrees + 180.0f;
    c.lastX = px;
    c.lastY = py;
    return DrawScreenQuad(camera, list, px, py, 12.0f, 12.0f, angle - 90.0f, 13, 0x80808080u, 0xFFFFFF);
}

// --------------------------------------------------------------- the radar

void RadarOrigin(const Camera& camera, float* left, float* top) {
    *left = std::floor((FrameWidth(camera) - RadarOsd::kWidth) * 0.5f);
    *top = FrameHeight(camera) - RadarOsd::kBottom - RadarOsd::kHeight;
}

void RadarPoint(const RadarPicture& picture, const Camera& camera, const Vec4& position, float* x, float* y) {
    // The pitch's length across the radar, its width down it.
    const float length = picture.pitchLength > 0.0f ? picture.pitchLength : 1.0f;
    // A size of zero or less is replaced by 1 to avoid dividing by zero.
    const float width = picture.pitchWidth > 0.0f ? picture.pitchWidth : 1.0f;
    // Positions are measured from the middle of the pitch, hence the added half. With a length of
    // 10000, x 2500 gives 0.75, and x 8000 gives 1.3, held at 1 so that the dot stays on the
    // radar's edge.
    const float u = std::clamp(position.x / length + 0.5f, 0.0f, 1.0f);
    const float v = std::clamp(position.z / width + 0.5f, 0.0f, 1.0f);
    float left = 0.0f, top = 0.0f;
    RadarOrigin(camera, &left, &top);
    *x = left + u * RadarOsd::kWidth;
    *y = top + v * RadarOsd::kHeight;
}

// Puts the pitch in first and the dots over it, and returns the number of dots drawn. The caller
// sets up the marks' state around it.
int DrawRadar(const RadarPicture& picture, Texture* pitch, DrawList& list, const Camera& camera) {
    if (pitch != nullptr) {
        float left = 0.0f, top = 0.0f;
        RadarOrigin(camera, &left, &top);
        const int x0 = int(PrimX(camera, left)), x1 = int(PrimX(camera, left + RadarOsd::kWidth));
        const int y0 = int(PrimY(camera, top)), y1 = int(PrimY(camera, top + RadarOsd::kHeight));
        const QuadCorner at[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
        const float q[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        AddQuad(list, pitch, at, q, 0xFFFFFF, 0x80808080u, kWholePicture);
    }
    int drawn = 0;
    // The count is checked against the array's size as well, so a larger one cannot read past its
    // end.
    for (int i = 0; i < picture.dots && i < RadarPicture::kMaxDots; ++i) {
        float x = 0.0f, y = 0.0f;
        RadarPoint(picture, camera, picture.position[i], &x, &y);
        // Flat quads in the radar pictures' colours: red, blue, the ball white.
        const std::uint32_t colour = picture.team[i] == 0 ? 0x802020E0u : picture.team[i] == 1 ? 0x80E02020u : 0x80FFFFFFu;
        const float h = RadarOsd::kDot * 0.5f;
        const int x0 = int(PrimX(camera, x - h)), x1 = int(PrimX(camera, x + h));
        const int y0 = int(PrimY(camera, y - h)), y1 = int(PrimY(camera, y + h));
        // Skips this dot alone and goes on with the rest; it is not counted.
        if (x0 < 0 || y0 < 0 || x1 >= int(kCoordinateLimit) || y1 >= int(kCoordinateLimit)) continue;
        // The vertices carry only position, depth and colour, so the dots need no texture, and
        // they go in the order a triangle strip needs for a rectangle.
        const GifVertex v[4] = {{x0, y0, 0xFFFFFF, colour}, {x1, y0, 0xFFFFFF, colour},
                                {x0, y1, 0xFFFFFF, colour}, {x1, y1, 0xFFFFFF, colour}};
        AddVertexPacket(list, SpritePrim::kTriangleStrip, v, 4);
        ++drawn;
    }
    return drawn;
}
