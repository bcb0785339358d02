// The scene's fog, kept for the whole match (the weather is its only
// setter), its upload, and the scene-wide drawing states: the opaque and the
// translucent pass, the two-pass drawing of a node list by translucency and
// the fog layer that fogs the finished picture by depth.
//
// Fog in the VU1 programs: F = clamp((far - w) x, far factor, near factor)
// with w a vertex's distance ahead, x = (1 - near amount) x 255 / (far -
// near); F 255 is the vertex's own colour, 0 the fog colour.
#pragma once

#include <cstdint>
#include <vector>

class Camera;
class DrawList;
class RenderNode;
class TextureList;
class VramBuffer;
struct DrawContext;

struct FogSettings {
    bool m_Enabled = false;
    float m_Near = 0.0f;
    float m_Far = 65535.0f;
    float m_NearAmount = 0.0f;  // 0 none, 1 the fog colour
    float m_FarAmount = 0.0f;
    std::uint8_t m_Colour[4] = {0, 0, 0, 0x80};  // red, green, blue, alpha
};
extern FogSettings gFogSettings;

void SetFogEnabled(bool enabled);
void SetFogRange(float nearDistance, float farDistance);
void SetFogAmounts(float nearAmount, float farAmount);
void SetFogColour(int r, int g, int b, int a);

// The fog quadword of VU1 13 (and 145): with fog off both amounts are 0.
// With far <= near the far amount holds everywhere (x = 0).
void FogQuadword(float out[4]);
// Uploads the fog quadword to VU1 13 and FOGCOL; the people, the crowd and
// the shadow pass call it before they draw.
void ApplySceneFog(DrawList& list);
// The fog for VU1 145 (the draw list's set-up): the quadword with fog on,
// {255, 255, 255, 2^24} without.
void UploadFogParameters(DrawList& list);

// The opaque state: depth writes on, TEST 0x5060B (alpha at least 0x60,
// depth greater or equal); the translucent state: depth writes masked, TEST
// 0x50605 (alpha below 0x60). ZBUF_1/2 from the target (the View's without
// one); a target without a depth buffer gets only TEST_1/2. Each becomes the
// list's default TEST_1 and ZBUF_1 and sets its translucent-pass flag (0, 1).
constexpr std::uint64_t kOpaqueTest = 0x5060B;
constexpr std::uint64_t kTranslucentTest = 0x50605;
void SelectOpaqueDrawState(DrawList& list, const VramBuffer* target);
void SelectTranslucentDrawState(DrawList& list, const VramBuffer* target);
// The opaque nodes, then the semi-transparent ones, then the opaque state
// again: a node both opaque and semi-transparent is drawn in both passes.
void DrawNodesByTranslucency(const Camera& camera, DrawList& list, TextureList* textures,
                             const std::vector<RenderNode*>& nodes, const DrawContext* context,
                             const VramBuffer* target);

// Fogs the finished picture of the camera's layer by depth: the depth copied
// into the alpha, then sprites of the fog colour blended by it over every
// pixel nearer than the far depth.
class FogLayerNode {
public:
    static constexpr const char* kTextureName = "/Resources/General_Textures/Fog.pim";
    FogLayerNode();
    ~FogLayerNode();
    FogLayerNode(const FogLayerNode&) = delete;
    FogLayerNode& operator=(const FogLayerNode&) = delete;
    void Draw(const Camera& camera, DrawList& list) const;
    int m_TextureId = -1;
};
// The packets of the fog layer over one colour buffer (Draw's body).
void AddFogLayerPackets(DrawList& list, const VramBuffer& target, int colourBuffer);
