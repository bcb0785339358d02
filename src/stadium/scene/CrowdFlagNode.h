// The stands' waving flags: a scene node that draws the crowd-flag mesh
// (vertex-animated) at its placement, waving at its own phase.
#pragma once

#include "render/mesh/VertAnimMesh.h"
#include "render/nodes/CrowdFlags.h"
#include "render/scene/SceneNode.h"

#include <vector>

class Texture;

class CrowdFlagNode : public SceneNode {
public:
    CrowdFlagNode(VertAnimMesh* mesh, const std::vector<Texture*>& textures, const CrowdFlagPlacement& placement);
    // Drawn as it is culled: the mesh at the frame its clock reached.
    int Cull(DrawList& list, const Camera& camera) override;
    void RefreshRenderInstances() override {}
    void Update() override;

    VertAnimMesh* m_pMesh;
    std::vector<Texture*> m_Textures;
    CrowdFlagPlacement m_Placement;
    VertAnimState m_State;
};

// Registers the flag node's constructor with the renderer's crowd flags.
void RegisterCrowdFlagNode();
