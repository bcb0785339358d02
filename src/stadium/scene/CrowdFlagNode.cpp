/*
 * Draws one of the stands' waving flags with a vertex-animated mesh. Update moves the node's own
 * clock on by the mesh's frames per logic frame, and Cull draws at that clock directly, queuing no
 * render instances.
 */
#include "stadium/scene/CrowdFlagNode.h"

#include "render/images/Texture.h"

CrowdFlagNode::CrowdFlagNode(VertAnimMesh* mesh, const std::vector<Texture*>& textures,
                             const CrowdFlagPlacement& placement)
    : m_pMesh(mesh), m_Textures(textures), m_Placement(placement) {
    m_Flags = kFlagUpdate | kFlagNotInTree;
    // Points into this node's own copy of the placement, so a copied node would still point at the
    // first one's.
    m_State.transform = &m_Placement.transform;
    m_State.speed = m_Placement.phase;
    m_State.time = m_Placement.phase;  // flags side by side start apart
}

void CrowdFlagNode::Update() {
    if (m_pMesh != nullptr) m_State.time += m_pMesh->FramesPerLogicFrame();
}

int CrowdFlagNode::Cull(DrawList& list, const Camera& camera) {
    if (m_pMesh == nullptr) return 0;
    if (!m_Textures.empty() && m_Textures[0] != nullptr) m_Textures[0]->Draw(list, nullptr);
    m_pMesh->Draw(m_State, list, camera);
    return 1;
}

namespace {

SceneNode* MakeCrowdFlagNode(VertAnimMesh* mesh, const std::vector<Texture*>& textures,
                             const CrowdFlagPlacement& placement) {
    return new CrowdFlagNode(mesh, textures, placement);
}

}  // namespace

void RegisterCrowdFlagNode() { RegisterCrowdFlagNodeConstructor(&MakeCrowdFlagNode); }
