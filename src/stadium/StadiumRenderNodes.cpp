#include "stadium/StadiumRenderNodes.h"
#include "stadium/scene/CrowdFlagNode.h"

#include "render/nodes/RenderNode.h"

namespace {

RenderNode* PlainNode(const XmlNode* subMesh, const char* owner, SubMeshData* data, ColourSet* colours,
                      const char* shaderName) {
    return new RenderNode(subMesh, owner, data, 0, colours, shaderName);
}

}  // namespace

void RegisterStadiumRenderNodes() {
    for (int kind = 9; kind <= 18; ++kind)
        if (kind != 15) RegisterRenderNodeConstructor(kind, &PlainNode);
    RegisterCrowdFlagNode();
}
