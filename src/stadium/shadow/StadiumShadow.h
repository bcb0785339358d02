// The stands' shadow on the pitch. A "STADIUM_SHADOW" element makes a
// StadiumShadowNode: the shadow-receiving cells of the stadium (drawn over
// the grass through "StadiumShadowNode") and their StadiumShadowMap, a
// 256 x 128 picture of them seen from straight above. The map is drawn once,
// after the first frame of the match, into a render target of its own (not
// the display), read back and reduced to one byte a texel, 0 full shadow
// to 255 lit, so that moving objects can ask how much light reaches them.
#pragma once

#include "render/Camera.h"
#include "render/nodes/RenderNode.h"
#include "render/scene/SceneNode.h"

#include <cstdint>
#include <vector>

class MeshGroup;
class RenderGraph;
class XmlNode;

class StadiumShadowMap {
public:
    static constexpr int kWidth = 256, kHeight = 128;

    explicit StadiumShadowMap(MeshGroup* mesh);
    ~StadiumShadowMap();
    StadiumShadowMap(const StadiumShadowMap&) = delete;
    StadiumShadowMap& operator=(const StadiumShadowMap&) = delete;

    // The bounds of the mesh's render nodes (x and z), then the matrices.
    void Prepare();
    // The matrices for the rectangle minX..maxX x minZ..maxZ.
    void SetBounds(float minX, float minZ, float maxX, float maxZ);
    // After the frame: draws the map while it is pending.
    void PostFrame();
    // Draws, reads back and reduces the map now (pending or not).
    bool Render();

    // A world point's place on the map (u, v in texels), clamped to the
    // map; the point's pixel before clamping is mapMatrix x p.
    void MapPoint(const Vec4& p, float* u, float* v) const;

    MeshGroup* m_pMesh = nullptr;
    bool m_Pending = true;
    Vec4 m_BoundsMin{0, 0, 0, 1}, m_BoundsMax{0, 0, 0, 1};
    Matrix44 m_MapMatrix{};
    Camera m_Camera;  // straight down on the bounds, orthographic
    std::vector<std::uint8_t> m_Buffer;  // kWidth x kHeight, row-major
    const void* m_pPlainShader = nullptr;
    const void* m_pHiresShader = nullptr;
    int m_Renders = 0;
};

class StadiumShadowNode : public SceneNode {
public:
    explicit StadiumShadowNode(const XmlNode* element);
    ~StadiumShadowNode() override;
    int Cull(DrawList&, const Camera&) override { return 2; }
    void Render() override;
    void RefreshRenderInstances() override;

    RenderInstanceList m_Instances;
    StadiumShadowMap* m_pMap = nullptr;
};

namespace StadiumShadow {

// The shadow system of a match: its render-order file (leaves
// "InitShadowMapNode" and "ShadowMapNode") read from directory + fileName.
void Init(const char* fileName, const char* directory);
void Teardown();
bool Enabled();
StadiumShadowNode* CurrentNode();
StadiumShadowMap* CurrentMap();
RenderGraph* Layer();

// The light at a world point, 0 (full shadow) to 1 (lit); 1 without a map
// and outside the map's open rectangle. Filtered: the four texels about
// the point blended.
float ProjectIntoShadowMap(const StadiumShadowMap* map, const Vec4& point, bool filtered);
// The same on the match's map (the skinned models and the cloth ask so).
float LightAt(const Vec4& point, bool filtered);

}  // namespace StadiumShadow

// Registers the factory of "STADIUM_SHADOW" (type code 12).
SceneNode* MakeStadiumShadowNode(const XmlNode* element);
