/*
 * Registers constructor functions with the renderer for the stadium's mesh kinds, by kind number.
 * Most kinds in the loop share a function that makes an ordinary render node; the grass kind gets
 * a node that owns a chain of extra layers and adds them to the draw list after itself. Further
 * kinds are registered by the modules that draw them.
 */
#include "stadium/StadiumRenderNodes.h"
#include "stadium/pitch/PitchSurface.h"
#include "stadium/scene/CrowdFlagNode.h"
#include "stadium/effects/CloudShadow.h"
#include "stadium/structure/StadiumStructure.h"

#include "render/nodes/GrassLayers.h"
#include "render/nodes/RenderNode.h"

namespace {

RenderNode* PlainNode(const XmlNode* subMesh, const char* owner, SubMeshData* data, ColourSet* colours,
                      const char* shaderName) {
    return new RenderNode(subMesh, owner, data, 0, colours, shaderName);
}

// The pitch's grass: made, it builds the layered grass's chain from its
// packets; each frame the layers follow the grass itself (in cutscenes).
class GrassRenderNode : public RenderNode {
public:
    GrassRenderNode(const XmlNode* subMesh, const char* owner, SubMeshData* data, ColourSet* colours,
                    const char* shaderName)
        : RenderNode(subMesh, owner, data, 0, colours, shaderName) {
        // The chain is built from the base node's packets, so it is made only when the base
        // constructor left the node valid.
        if (IsValid()) BuildGrassLayersChain(m_Layers, m_pPackets, m_pSubMesh->m_Bytes, BatchCount());
    }
    ~GrassRenderNode() override { FreeGrassLayersChain(m_Layers); }
    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override {
        RenderNode::Draw(camera, list, textures, context);
        DrawGrassLayers(m_Layers, list, camera, textures, context);
    }

    GrassLayersChain m_Layers;
};

RenderNode* MakeGrassNode(const XmlNode* subMesh, const char* owner, SubMeshData* data, ColourSet* colours,
                          const char* shaderName) {
    return new GrassRenderNode(subMesh, owner, data, colours, shaderName);
}

}  // namespace

void RegisterStadiumRenderNodes() {
    // Kind 9 becomes the layered grass; 10 to 14 and 16 to 18 become plain nodes.
    for (int kind = 9; kind <= 18; ++kind)
        if (kind != 15) RegisterRenderNodeConstructor(kind, kind == 9 ? &MakeGrassNode : &PlainNode);
    RegisterPitchRenderNodes();
    RegisterStadiumStructure();
    RegisterCrowdFlagNode();
    RegisterCloudRenderNode();
}
