// The marks of the on-screen display that belong to the pitch and its
// players: rings under the controlled players, pointers at the edge of the
// picture to controlled players outside it, the markers, target icons and
// aim arrow of a restart's taker, marks on the ground, the radar and the
// penalty meter's pictures.
//
// They are drawn by render nodes of their own (OsdResource by kind,
// PenaltyOsd, RadarOsd) that the on-screen display task binds to the match
// scene's "PlayerMarkersNode" and "OsdNode". The nodes draw what the match
// asked for this frame (PlayerCursor's requests) and what the task gathered
// for the radar; they read no match object themselves.
//
// The draw functions write sprite packets (the marker pictures' slots are
// the sprite texture numbers) into a draw list whose drawing centre is the
// camera's (XYOFFSET about 0x8000, as the render layers set it).
#pragma once

#include "foundation/MathUtil.h"
#include "render/nodes/RenderNode.h"

#include <cstdint>

class Camera;
class DrawList;
class Shader;
class Texture;

// A node drawn in the translucent pass through its shader's index.
class OsdNodeBase : public RenderNode {
public:
    explicit OsdNodeBase(const char* shaderName);
    int GetShaderIndex() const override;
    bool IsOpaque() const override { return false; }
    bool IsSemiTransparent() const override { return true; }
};

class OsdResource : public OsdNodeBase {
public:
    OsdResource();
    ~OsdResource() override;
    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override;

    int m_Kind = 0;  // 1-6
    Shader* m_pZBufferShader = nullptr;
};

class PenaltyOsd : public OsdNodeBase {
public:
    PenaltyOsd();
    ~PenaltyOsd() override;
    // The penalty meter draws with the pictures itself.
    void Draw(const Camera&, DrawList&, TextureList*, const DrawContext*) override {}
    Texture* m_pPenalty = nullptr;
    Texture* m_pPenaltyBox = nullptr;
};

// What the radar shows this frame, gathered by the display task.
struct RadarPicture {
    static constexpr int kMaxDots = 24;
    bool shown = false;
    float pitchWidth = 0.0f, pitchLength = 0.0f;  // centimetres
    int dots = 0;
    Vec4 position[kMaxDots];  // centimetres, on the ground
    int team[kMaxDots];       // 0, 1; 2 the ball
};

class RadarOsd : public OsdNodeBase {
public:
    // The radar's size and its place: centred at the bottom of the frame,
    // kBottom pixels above its foot (pixels of the frame).
    static constexpr int kWidth = 96, kHeight = 64, kDot = 4, kBottom = 40;
    RadarOsd();
    ~RadarOsd() override;
    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override;
    static RadarPicture ms_Picture;
    Texture* m_pPitch = nullptr;
};

// The replay pad: the picture of the replay controls, two strips of one
// texture standing at the bottom left of the frame, drawn while the user's
// instant replay runs (the display task queues it only then). Strip A, the
// buttons, is texture rows 52-127; strip B, the sticks and the camera, rows
// 0-50; both end 10 pixels above the bottom edge.
class ReplayPadNode : public OsdNodeBase {
public:
    static constexpr int kBottomMarginHalf = 5;
    static constexpr float kStretch = 1.117f;
    static constexpr int kStripARow = 52, kStripARows = 76;
    static constexpr int kStripBRow = 0, kStripBRows = 51;
    // Sixteenths of a pixel: strip A's and strip B's distance from the left
    // edge, and the width of either (256 texels).
    static constexpr int kStripALeft = 10 * 16;
    static constexpr int kStripBLeft = int(374 * 0.8 * 16);
    static constexpr int kStripWidth = 3276;

    ReplayPadNode();
    ~ReplayPadNode() override;
    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override;

    // A strip drawn in the last frame, in the frame's pixels.
    struct Box {
        int x0, y0, x1, y1;
    };
    // The strips' boxes on a frame of the size (sixteenths as drawn).
    static void StripBoxes(float frameWidth, float frameHeight, Box out[2]);
    static int ms_Drawn;
    static Box ms_Boxes[2];

    Texture* m_pTexture = nullptr;
    void* m_pDrawData = nullptr;
};

// The radar suppression count: shown only while 0. Without change it goes
// up by one; with change alone down by one when above 0; with change and
// reset it becomes 0 (and the old count is returned). Returns the count.
int SuppressRadar(bool change, bool reset);
int GetRadarSuppression();

// The frame count the turning rings follow.
extern int gOsdFrameCount;

// The drawing state of the marks: blended over the picture, no depth test
// or write; and the frame's depth-tested state back (the list's defaults).
void BeginOsdMarks(DrawList& list);
void EndOsdMarks(DrawList& list);

// Marks on the pitch (positions in centimetres, y up). Each returns whether
// it drew: nothing without its picture or off the drawing space.
bool DrawPlayerRing(const Vec4& position, DrawList& list, const Camera& camera, int red, int green, int blue,
                    bool selected, bool flashing);
bool DrawGroundMark(const Vec4& position, DrawList& list, const Camera& camera, int alpha);
// halfBox: half the player's ground box on x and z, in metres.
bool DrawPlayerMarker(const Vec4& position, int controller, DrawList& list, const Camera& camera, int sizeCode,
                      float halfBoxX = 0.4f, float halfBoxZ = 0.4f);
// position in metres (a zone's centre), raised by height / 100.
bool DrawTargetMark(int kind, DrawList& list, const Camera& camera, const Vec4& position, float height);
// angle about the vertical axis in radians; progress 0-1 the aim's charge.
bool DrawDirectionArrow(const Vec4& position, float angle, float progress, DrawList& list, const Camera& camera);

// The pointers to controlled players out of the picture.
struct PlayerCursorState {
    Vec4 viewpoint{}, cameraPosition{};
    float focalLength = 0.0f;
    float width = 0.0f, height = 0.0f, halfWidth97 = 0.0f, halfHeight97 = 0.0f;
    float inverseScaleX = 0.0f, inverseScaleY = 0.0f;
    Vec4 planeNormal[4]{};
    float planeDistance[4]{};
    std::uint8_t edge[4]{};
    int mode = 8;
    // Where the last pointer was drawn (frame pixels).
    float lastX = 0.0f, lastY = 0.0f;
};
// The shared state (null before the first preparation); freed with the nodes.
PlayerCursorState* GetPlayerCursorState();
void FreePlayerCursorState();
// False, changing nothing, when the viewpoint lies less than 150 in front
// of the camera or the camera looks up too far (half its vertical field of
// view minus its tilt is 5 degrees or more).
bool PreparePlayerCursor(const Camera& camera, const Vec4& viewpoint);
// A pointer at the edge towards a player out of the picture; false when
// the player is in it, nothing was prepared, or the line to him meets no
// side of the window.
bool DrawOffscreenPointer(const Vec4& position, DrawList& list, const Camera& camera);
// The radar of a picture (its pitch and a dot per entry). Returns the dots drawn.
int DrawRadar(const RadarPicture& picture, Texture* pitch, DrawList& list, const Camera& camera);
// The radar's top left corner in the camera's frame, and the screen point
// (frame pixels) of a radar position.
void RadarOrigin(const Camera& camera, float* left, float* top);
void RadarPoint(const RadarPicture& picture, const Camera& camera, const Vec4& position, float* x, float* y);
