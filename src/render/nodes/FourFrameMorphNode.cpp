/*
 * Builds and plays a looping morph over four frames. Construction copies the frames, has the
 * copies prepared for alternating buffers and builds one chain per pair of neighbouring frames.
 * Drawing then only advances the time, picks a chain and sends the blend weight ahead of it. An
 * early exit from construction leaves the chains null, and drawing does nothing.
 */
#include "render/nodes/FourFrameMorphNode.h"

#include "render/nodes/KeyFrameBlend.h"

#include "foundation/MemPool.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/Camera.h"
#include "render/frame/DmaStream.h"
#include "render/frame/DrawList.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/Texture.h"
#include "render/scene/FogSettings.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderPass.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kMorphDmaCall = 5;

}  // namespace

FourFrameMorphNode::FourFrameMorphNode(const XmlNode* subMesh, const char* owner, SubMeshData* const frames[kFrames],
                                       const char* shaderName)
    : RenderNode(subMesh, owner, nullptr, 1, nullptr, shaderName) {
    if (m_pShader == nullptr) {
        kvoPrintf("morph node of %s: no shader\n", owner != nullptr ? owner : "?");
        return;
    }
    for (int f = 0; f < kFrames; ++f) {
        if (frames[f] == nullptr) {
            kvoPrintf("morph node of %s: frame %d is missing\n", owner != nullptr ? owner : "?", f);
            return;
        }
        // Header and packets are copied as one block, so a source frame needs its m_Bytes of
        // packets directly behind the record. The allocation is rounded up to whole 64-byte units:
        // 1000 bytes take 1024.
        const std::size_t bytes = sizeof(SubMeshData) + frames[f]->m_Bytes;
        m_apFrames[f] = static_cast<SubMeshData*>(MemAlign(64, (bytes + 63) & ~std::size_t{63}));
        if (m_apFrames[f] == nullptr) return;
        std::memcpy(m_apFrames[f], frames[f], bytes);
    }
    m_pSubMesh = m_apFrames[0];
    if (!PrepareFrames()) {
        kvoPrintf("morph node of %s: its four frames do not share one layout\n", owner != nullptr ? owner : "?");
        return;
    }
    // The last phase pairs frame 3 with frame 0, which closes the loop.
    for (int p = 0; p < kFrames; ++p) m_apPhaseChains[p] = BuildPhaseChain(p, (p + 1) % kFrames);
    if (m_apPhaseChains[kFrames - 1] == nullptr)
        for (std::uint8_t*& c : m_apPhaseChains) {
            Free(c);
            c = nullptr;
        }
}

FourFrameMorphNode::~FourFrameMorphNode() {
    for (std::uint8_t* c : m_apPhaseChains) Free(c);
    for (SubMeshData* f : m_apFrames) Free(f);
    // The base destructor runs after this body and must not find a pointer to the freed frame 0.
    m_pSubMesh = nullptr;
}

bool FourFrameMorphNode::PrepareFrames() {
    for (int f = 0; f < kFrames; ++f) {
        SubMeshData* frame = m_apFrames[f];
        // Frame 0 has to come first: it supplies the layout the other three are checked against.
        if (!PrepareBlendFrame(frame->Packets(), frame->m_Bytes, f % 2, m_Layout, f == 0)) return false;
        frame->m_Prepared = kSubMeshPrepared;
    }
    m_nBatches = static_cast<std::int32_t>(m_Layout.offsets.size());
    m_nStreams = 3;
    return true;
}

std::uint8_t* FourFrameMorphNode::BuildPhaseChain(int first, int second) {
    ShaderPass* pass = m_pShader->FirstStage() != nullptr ? m_pShader->FirstStagePass() : nullptr;
    if (pass == nullptr) return nullptr;
    // The 11 PRIM bits are read from the pass once, when the chain is built.
    return BuildBlendChain({BlendPair{&m_Layout, m_apFrames[first]->Packets(), m_apFrames[second]->Packets(),
                                      static_cast<std::uint64_t>(pass->m_PrimBits & 0x7FF)}});
}

void FourFrameMorphNode::Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext*) {
    if (!IsBuilt()) return;
    // 1. The time moves on; its whole part picks the phase, its fraction the blend.
    m_fTime += kStep;
    const float whole = std::trunc(m_fTime);
    const int n = static_cast<int>(whole);
    const float f = m_fTime - whole;
    // The weight belongs to the second buffer, which holds the odd frame. At time 1.25 frame 1 is
    // fading into frame 2, so the weight is 1 - 0.25 = 0.75.
    m_fWeight = n % 2 == 0 ? f : 1.0f - f;
    // The remainder takes the sign of n; adding kFrames keeps the index within 0-3, so -1 gives 3.
    m_nPhase = ((n % kFrames) + kFrames) % kFrames;
    // 3. The picture and the pass's state.
    ShaderPass* pass = m_pShader->FirstStage() != nullptr ? m_pShader->FirstStagePass() : nullptr;
    if (pass == nullptr) return;
    if (pass->m_pTexture != nullptr) pass->m_pTexture->Draw(list, textures, 0);
    pass->AddGsStateWithFrameMask(list);
    // 2, 4-6. The programs, both camera matrices, the fog and the weights.
    AddBlendStart(list, camera.V1(), camera.V2(), m_fWeight);
    // 7. The phase's chain.
    list.AppendTag(kMorphDmaCall, 0, DmaAddressOf(m_apPhaseChains[m_nPhase]), kVifNop, kVifNop);
    pass->AddGsStateWithTestAndZBuffer(list);
    if (!m_pShader->m_Stages.empty() && m_pShader->m_Stages[0]->m_pRestorePass != nullptr)
        m_pShader->m_Stages[0]->m_pRestorePass->AddGsStateRef(list);
}
