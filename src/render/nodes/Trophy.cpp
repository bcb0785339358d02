/*
 * Puts a difficulty's reflective material on a trophy mesh. OverrideShader looks up the shader by
 * name, adjusts its first stage and then hands it to the mesh's nodes. The adjustments are made on
 * the shader object itself, so they show wherever that object is used.
 */
#include "render/nodes/Trophy.h"

#include "platform/kernel/Kernel.h"
#include "render/images/TexManager.h"
#include "render/mesh/MeshDescription.h"
#include "render/nodes/RenderNode.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/shaders/ShaderPass.h"

namespace Trophy {

namespace {

const char* const kTrophyShaders[4] = {"Reflective_Trophy_Bronze", "Reflective_Trophy_Silver",
                                       "Reflective_Trophy_Gold", "Reflective_Trophy_Platinum"};
// Indexed by difficulty in step with kTrophyShaders, so the two tables must keep the same order
// and length.
const char* const kTrophyTextures[4] = {"TrophyAm.pim", "TrophyPro.pim", "TrophyWorld.pim", "TrophyMaster.pim"};

}  // namespace

const char* ShaderName(int difficulty) { return difficulty >= 0 && difficulty < 4 ? kTrophyShaders[difficulty] : nullptr; }
const char* BaseTextureName(int difficulty) {
    return difficulty >= 0 && difficulty < 4 ? kTrophyTextures[difficulty] : nullptr;
}

bool OverrideShader(RigidMesh* mesh, int difficulty) {
    if (mesh == nullptr || ShaderName(difficulty) == nullptr) return false;
    Shader* shader = ShaderLibrary::GetShader(ShaderName(difficulty), "/resources/trophies/models",
                                              {"TrophyWorld.pim", "TrophyEnvMap.pim"}, 0);
    if (shader == nullptr) {
        kvoPrintf("trophy: no shader %s\n", ShaderName(difficulty));
        return false;
    }
    if (RenderStage* stage = shader->FirstStage(); stage != nullptr && !stage->m_Passes.empty()) {
        // If no texture has that name, the pass keeps the one it already has.
        if (Texture* base = TexManager::GetNamedTexture(BaseTextureName(difficulty)))
            stage->m_Passes[0]->m_pTexture = base;
        for (std::size_t i = 0; i < stage->m_Passes.size() && i < 2; ++i) stage->m_Passes[i]->m_StreamingContext = 1;
    }
    // The passes are finished before this loop, so a node rebuilt here works from their new
    // settings. The entries are used without a null check.
    for (RenderNode* node : mesh->m_Nodes) {
        node->m_pTexture = nullptr;
        // A two-pass node's chain runs its shader's programs: it is built again.
        if (auto* twoPass = dynamic_cast<TwoPassRenderNode*>(node)) twoPass->SetShaderAndRebuild(shader);
        else node->m_pShader = shader;
    }
    return true;
}

}  // namespace Trophy
