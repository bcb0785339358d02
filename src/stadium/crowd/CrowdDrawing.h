// The stands drawn: the crowd's pictures and the rows that show them.
//
// Each side has three pictures ("crowdh1"-"crowdh3" for the home set,
// "crowda1"-"crowda3" for the away set), render targets into which the
// side's eight animated figures are drawn in a line while the frame is
// built; picture k shows the first FiguresThroughBand(k) of them, so bands
// further out look fuller. A section's rows become textured strips, one
// render node per band, each row a pair of vertices the crowd's program
// doubles upwards by the picture's height.
#pragma once

#include "render/Camera.h"
#include "render/mesh/DynamicMesh.h"
#include "render/nodes/RenderNode.h"
#include "render/scene/SceneNode.h"
#include "stadium/crowd/CrowdSections.h"

#include <memory>
#include <vector>

class RenderTarget;
class XmlNode;

namespace CrowdTargets {

static constexpr int kPerSet = 3;
static constexpr int kWidth = 128, kHeight = 64;
// The picture's size on the stand, world units: one fan an eighth wide.
static constexpr float kWorldHeight = 120.0f;
static constexpr float kWorldWidth = kWorldHeight * kWidth / kHeight;

// The six pictures, made before the stadium's scene file (found by name as
// the crowd's render targets); released at teardown.
void Create();
void Release();
bool Exist();
RenderTarget* Get(int textureSet, int band);
// The camera the figures are drawn through: a line of eight figures
// spaced an eighth of the picture apart, centred on the origin.
const Camera& FigureCamera();
float FigureSpacing();

// Draws figures [first, end) of a side into the picture being built.
using FigureDrawer = void (*)(int side, int first, int end, const Camera& camera, RenderTarget& target,
                              DrawList& list, TextureList* textures);
void SetFigureDrawer(FigureDrawer drawer);
// Pictures drawn since Create (each target at most once a frame), and the
// figures drawn into a set's pictures in the frame before the last.
int DrawCount(int textureSet, int band);
int FiguresDrawn(int textureSet);

}  // namespace CrowdTargets

// A band's strip node: sets the doubling offset (the picture's height) for
// the crowd's program, then draws as any node.
class CrowdRenderNode : public RenderNode {
public:
    CrowdRenderNode(DynamicMeshBuffer& buffer, int band, int textureSet);
    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override;
    int m_Band = 0;
    int m_TextureSet = 0;
};

// One "CROWD_SECTION" in the scene: its rows, band by band.
class CrowdSectionNode : public SceneNode {
public:
    explicit CrowdSectionNode(const CrowdSection& section);
    ~CrowdSectionNode() override;
    int Cull(DrawList& list, const Camera& camera) override;
    void Render() override;
    void RefreshRenderInstances() override { ::RefreshRenderInstances(m_Instances); }

    struct Band {
        std::unique_ptr<DynamicMeshBuffer> buffer;
        std::unique_ptr<CrowdRenderNode> node;
        int rows = 0;
    };
    std::vector<Band> m_Bands;
    int m_TextureSet = 0;
    DrawContext m_Context;
    RenderInstanceList m_Instances;
    // Hidden by the cut-scenes' own crowd shots (all sections).
    static bool s_Hidden;
};

// The scene file's "CROWD_SECTION": read into the crowd's sections, and its
// rows' node when the crowd's pictures are made (else null).
CrowdSectionNode* MakeCrowdSectionNode(const XmlNode* element);
