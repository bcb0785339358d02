#include "render/nodes/FourFrameMorphNode.h"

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

constexpr int kMorphDmaCall = 5, kMorphDmaRet = 6;
constexpr std::uint32_t kMorphFlg = 1u << 15;
constexpr std::uint32_t kMorphUnsigned = 1u << 14;
constexpr std::uint32_t kMorphMscnt = 0x17000000;
constexpr std::uint32_t kMorphFlushE = 0x10000000;
constexpr std::uint32_t kMorphStcycl31 = 0x01000103;
constexpr std::uint32_t kMorphUnpackS32 = 0x60010000;  // NUM 1
constexpr int kMorphSetup = 44, kMorphBatch = 45;
// The streams the blend takes: ST V2-16, colour V4-8, position V3-16.
constexpr std::uint32_t kMorphStreams[3] = {0x65, 0x6E, 0x69};

std::uint32_t MorphLoad32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint32_t MorphProgramAddress(VuProgramSet* set, int id) {
    return set != nullptr ? set->MicroAddress(id) : kVuNoneMicroAddress;
}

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
    m_pSubMesh = nullptr;
}

bool FourFrameMorphNode::PrepareFrames() {
    for (int f = 0; f < kFrames; ++f) {
        SubMeshData* frame = m_apFrames[f];
        std::uint8_t* const packets = frame->Packets();
        const std::uint32_t size = frame->m_Bytes;
        const std::uint32_t move = f % 2 == 0 ? 1 : Vu1Programs::kMorphSecondFrame;
        std::uint32_t at = 0;
        std::size_t batch = 0;
        while (at < size) {
            const std::uint32_t start = at;
            std::uint32_t n = 0;
            for (std::uint32_t s = 0; s < 3; ++s) {
                if (size - at < 4) return false;
                const std::uint32_t word = MorphLoad32(packets + at);
                const std::uint32_t num = word >> 16 & 0xFF;
                if ((word >> 24 & 0x6F) != kMorphStreams[s] || num == 0 || (s > 0 && num != n)) return false;
                n = num;
                const std::uint32_t bytes = UnpackRecordBytes(word);
                if (bytes > size - at) return false;
                std::uint32_t moved = (word & ~0x3FFu) | (((word & 0x3FF) + move) & 0x3FF) | kMorphFlg;
                if (s == 1) moved |= kMorphUnsigned;
                std::memcpy(packets + at, &moved, 4);
                at += bytes;
            }
            if (1 + 3 * n > Vu1Programs::kMorphSecondFrame) return false;
            if (f == 0) {
                m_BatchOffsets.push_back(start);
                m_BatchQuadwords.push_back((at - start) / 16);
                m_BatchVertices.push_back(n);
            } else if (batch >= m_BatchOffsets.size() || m_BatchOffsets[batch] != start ||
                       m_BatchVertices[batch] != n) {
                return false;
            }
            ++batch;
        }
        if (batch == 0 || batch != m_BatchOffsets.size()) return false;
        frame->m_Prepared = kSubMeshPrepared;
    }
    m_nBatches = static_cast<std::int32_t>(m_BatchOffsets.size());
    m_nStreams = 3;
    return true;
}

std::uint8_t* FourFrameMorphNode::BuildPhaseChain(int first, int second) {
    ShaderPass* pass = m_pShader->FirstStage() != nullptr ? m_pShader->FirstStagePass() : nullptr;
    if (pass == nullptr) return nullptr;
    const std::uint64_t prim = pass->m_PrimBits & 0x7FF;
    const std::uint32_t bytes = static_cast<std::uint32_t>(m_BatchOffsets.size()) * 80 + 32;
    auto* block = static_cast<std::uint8_t*>(MemAlign(64, (bytes + 63) & ~63u));
    if (block == nullptr) return nullptr;
    DmaStream s;
    s.Open(block, bytes, nullptr);
    for (std::size_t b = 0; b < m_BatchOffsets.size(); ++b) {
        s.AppendTag(kDmaCnt, 1, 0, kMorphStcycl31, VifUnpackV4_32(1, 0) | kMorphFlg);
        s.AppendQuadword(GifTagLow(m_BatchVertices[b], true, 0, 3) | 1ull << 46 | prim << 47, 0x412);
        s.AppendTag(kDmaRef, m_BatchQuadwords[b], DmaAddressOf(m_apFrames[first]->Packets() + m_BatchOffsets[b]),
                    kVifNop, kVifNop);
        s.AppendTag(kDmaRef, m_BatchQuadwords[b], DmaAddressOf(m_apFrames[second]->Packets() + m_BatchOffsets[b]),
                    kVifNop, kVifNop);
        s.AppendTag(kDmaCnt, 0, 0, kMorphMscnt, kVifNop);
    }
    s.AppendTag(kMorphDmaRet, 0, 0, kVifNop, kVifNop);
    if (s.Overflowed()) {
        Free(block);
        return nullptr;
    }
    return block;
}

void FourFrameMorphNode::Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext*) {
    if (!IsBuilt()) return;
    // 1. The time moves on; its whole part picks the phase, its fraction the blend.
    m_fTime += kStep;
    const float whole = std::trunc(m_fTime);
    const int n = static_cast<int>(whole);
    const float f = m_fTime - whole;
    m_fWeight = n % 2 == 0 ? f : 1.0f - f;
    m_nPhase = ((n % kFrames) + kFrames) % kFrames;
    // 2. The programs.
    VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    if (set != nullptr) {
        if (!set->IsResident(kMorphSetup)) set->AddProgramUpload(list, kMorphSetup);
        if (!set->IsResident(kMorphBatch)) set->AddProgramUpload(list, kMorphBatch);
    }
    const std::uint32_t setup = MorphProgramAddress(set, kMorphSetup);
    const std::uint32_t batch = MorphProgramAddress(set, kMorphBatch);
    const std::uint32_t p0 = MorphProgramAddress(set, 0), p1 = MorphProgramAddress(set, 1);
    // 3. The picture and the pass's state.
    ShaderPass* pass = m_pShader->FirstStage() != nullptr ? m_pShader->FirstStagePass() : nullptr;
    if (pass == nullptr) return;
    if (pass->m_pTexture != nullptr) pass->m_pTexture->Draw(list, textures, 0);
    pass->AddGsStateWithFrameMask(list);
    // 4-6. The double buffer, both camera matrices, the fog, the weights and
    // the programs started.
    list.OpenCnt((kVifBase50 & 0xFF000000u) | Vu1Programs::kMorphBufferBase,
                 (kVifOffset241 & 0xFF000000u) | Vu1Programs::kMorphBufferOffset);
    list.CloseTag();
    list.OpenCnt(kVifStcycl11, VifUnpackV4_32(4, Vu1Programs::kAddrObjectToScreen));
    list.AppendBytes(&camera.V1(), 64);
    list.CloseTag();
    UploadFogParameters(list);
    const float weights[4] = {1.0f - m_fWeight, m_fWeight, 0.0f, 0.0f};
    const float colour[4] = {0.0f, 0.0f, 127.0f, 0.0f};
    list.OpenCnt(kVifStcycl11, VifUnpackV4_32(4, Vu1Programs::kAddrObjectToClip));
    list.AppendBytes(&camera.V2(), 64);
    list.AppendWord(VifUnpackV4_32(1, Vu1Programs::kAddrMorphWeights));
    list.AppendBytes(weights, 16);
    list.AppendWord(VifUnpackV4_32(1, Vu1Programs::kAddrMorphColour));
    list.AppendBytes(colour, 16);
    list.AppendWord(kMorphUnpackS32 | Vu1Programs::kAddrJump);
    list.AppendWord(setup);
    list.AppendWord(kVifMscal | (p1 & 0xFFFF));
    list.AppendWord(kMorphMscnt);
    list.AppendWord(kMorphUnpackS32 | Vu1Programs::kAddrJump);
    list.AppendWord(batch);
    list.AppendWord(kVifMscal | (p0 & 0xFFFF));
    list.AppendWord(kVifMscal | (p1 & 0xFFFF));
    list.AppendWord(kMorphFlushE);
    list.PadTo16();
    list.CloseTag();
    // 7. The phase's chain.
    list.AppendTag(kMorphDmaCall, 0, DmaAddressOf(m_apPhaseChains[m_nPhase]), kVifNop, kVifNop);
    pass->AddGsStateWithTestAndZBuffer(list);
    if (!m_pShader->m_Stages.empty() && m_pShader->m_Stages[0]->m_pRestorePass != nullptr)
        m_pShader->m_Stages[0]->m_pRestorePass->AddGsStateRef(list);
}
