/*
 * Plays a mesh stored as a series of whole vertex frames by blending two neighbouring frames.
 * Build walks the frames, makes one node for each usable sub-mesh block and links neighbouring
 * frames into blend chains. FrameAt turns a playback state into a chain index and a weight, and
 * Draw puts that chain into a draw list. Nodes, chains and packets all refer to the same frame
 * data, which therefore has to stay in place as long as the mesh lives.
 */
#include "render/mesh/VertAnimMesh.h"

#include "foundation/Clock.h"
#include "foundation/MemPool.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "render/Camera.h"
#include "render/frame/DmaStream.h"
#include "render/frame/DrawList.h"
#include "render/images/TexManager.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderPass.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kVamDmaCall = 5;
constexpr std::uint32_t kVamHeader = 16;

// Copies byte by byte, so p needs no alignment.
std::uint32_t VamLoad32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

ShaderPass* VamFirstPass(Shader* shader) {
    if (shader == nullptr || shader->FirstStage() == nullptr) return nullptr;
    return shader->FirstStagePass();
}

const char* VamLabel(const XmlNode* element) {
    if (element == nullptr) return "?";
    const XmlNode* label = element->SelectSingleNode("LABEL");
    return label != nullptr ? label->NodeStringValue() : "?";
}

}  // namespace

// Prepares the block's packets in place for one side of a blend, given by parity, and records
// their layout for BuildBlendChain. A shader without a pass ends the work early, and Build drops
// any node that is not prepared.
VertAnimSubMesh::VertAnimSubMesh(const XmlNode* subMesh, const char* directory, SubMeshData* block, int parity,
                                 const char* shaderName)
    : RenderNode(subMesh, directory, nullptr, 1, nullptr, shaderName), m_nParity(parity) {
    m_pSubMesh = block;
    ShaderPass* pass = VamFirstPass(m_pShader);
    if (pass == nullptr) return;
    // The id is written into the block itself, so each frame's copy of a sub-mesh gets its own. No
    // texture name gives 0.
    block->m_TextureId = static_cast<std::uint16_t>(
        pass->m_TextureName.empty() ? 0 : TexManager::GetTexId(pass->m_TextureName.c_str()) & 0xFFFF);
    m_bPrepared = PrepareBlendFrame(block->Packets(), block->m_Bytes, parity, m_Layout, true);
    if (m_bPrepared) block->m_Prepared = kSubMeshPrepared;
    m_nBatches = static_cast<std::int32_t>(m_Layout.offsets.size());
    m_nStreams = 3;
}

VertAnimMesh::VertAnimMesh(const XmlNode* element, const char* file, const char* directory) : Mesh(element) {
    bool owned = true;
    std::uint32_t size = 0;
    void* data = LoadFileFromPackOrDisc(file, &owned, &size);
    if (data == nullptr || size == 0) {
        kvoPrintf("mesh %s: %s did not load\n", VamLabel(element), file != nullptr ? file : "");
        return;
    }
    // The nodes change the packets in place and the chains point into them:
    // the mesh keeps its own aligned copy.
    m_pData = static_cast<std::uint8_t*>(MemAlign(64, (std::size_t{size} + 63) & ~std::size_t{63}));
    if (m_pData != nullptr) std::memcpy(m_pData, data, size);
    if (owned) Free(data);
    m_Size = m_pData != nullptr ? size : 0;
    Build(element, directory);
}

// Takes over data without copying it: the nodes change it in place and the destructor frees it.
// With a shader name, blocks that have no SUB_MESH element still get nodes.
VertAnimMesh::VertAnimMesh(const XmlNode* element, void* data, std::uint32_t size, const char* directory,
                           const char* shaderName)
    : Mesh(element), m_pShaderName(shaderName), m_pData(static_cast<std::uint8_t*>(data)),
      m_Size(data != nullptr ? size : 0) {
    Build(element, directory);
}

// Chains and nodes go first, as both refer to packets in the two frame buffers freed after them.
VertAnimMesh::~VertAnimMesh() {
    for (std::uint8_t* c : m_Chains) Free(c);
    for (auto& list : m_FrameNodes)
        for (VertAnimSubMesh* n : list) delete n;
    Free(m_pExtraFrame);
    Free(m_pData);
}

// Reads the frame count, duration and position scale from the 16-byte header, then makes nodes for
// all frames before any chain, since a chain needs two prepared frames. A failure on the way
// leaves m_nFrames at 0 or m_Chains empty, and FrameAt then returns false, so nothing is drawn.
void VertAnimMesh::Build(const XmlNode* element, const char* directory) {
    const char* label = VamLabel(element);
    if (m_pData == nullptr || m_Size < kVamHeader) {
        if (m_pData != nullptr) kvoPrintf("mesh %s: no animation header\n", label);
        return;
    }
    m_nFrames = VamLoad32(m_pData);
    m_nDuration = VamLoad32(m_pData + 4);
    std::memcpy(&m_fPositionScale, m_pData + 8, 4);
    // Written as a negated range so that NaN also falls back to 1; Draw divides by this value.
    if (!(m_fPositionScale >= 1e-6f && m_fPositionScale <= 1e6f)) m_fPositionScale = 1.0f;
    const std::uint32_t body = m_Size - kVamHeader;
    // Frames are equally long and a multiple of 16 bytes. For example, 10 frames of 3200 bytes
    // need a body of 32000 and a file of 32016.
    if (m_nFrames == 0 || m_nFrames > 1024 || body == 0 || body % m_nFrames != 0 || (body / m_nFrames) % 16 != 0) {
        kvoPrintf("mesh %s: %u frames do not divide its %u bytes of frames\n", label, m_nFrames, body);
        m_nFrames = 0;
        return;
    }
    const std::uint32_t frameBytes = body / m_nFrames;
    // For 30 frames, a duration of 2 and 60 logic frames per second this is 30 / 120 = 0.25. A
    // zero duration gives 0 instead of a division by zero.
    m_fFramesPerLogicFrame = m_nDuration != 0 && FramesPerSecond > 0
                                 ? static_cast<float>(m_nFrames) / (static_cast<float>(m_nDuration) *
                                                                    static_cast<float>(FramesPerSecond))
                                 : 0.0f;
    std::vector<const XmlNode*> subMeshes;
    if (element != nullptr)
        for (const XmlNode* c = element->FirstChild(); c != nullptr; c = c->NextSibling())
            if (strcasecmp(c->NodeName(), "SUB_MESH") == 0) subMeshes.push_back(c);
    // A blend pairs an even-parity frame with an odd-parity one. With 5 frames, the closing pair 4
    // and 0 would both be even, so a copy of frame 4 is prepared with odd parity.
    const bool odd = m_nFrames % 2 == 1;
    if (odd) {
        m_pExtraFrame = static_cast<std::uint8_t*>(MemAlign(64, frameBytes));
        if (m_pExtraFrame == nullptr) return;
        // Must happen before the loop below, which changes the last frame's packets in place.
        std::memcpy(m_pExtraFrame, m_pData + kVamHeader + std::size_t{m_nFrames - 1} * frameBytes, frameBytes);
    }
    const std::uint32_t lists = m_nFrames + (odd ? 1 : 0);
    m_FrameNodes.assign(lists, {});
    for (std::uint32_t f = 0; f < lists; ++f) {
        std::uint8_t* frame = f < m_nFrames ? m_pData + kVamHeader + std::size_t{f} * frameBytes : m_pExtraFrame;
        const int parity = f < m_nFrames ? static_cast<int>(f % 2) : 1;
        std::uint32_t at = 0;
        // The subtraction is unsigned, so at must never pass frameBytes. i counts blocks of every
        // tag and also picks the SUB_MESH element.
        for (std::size_t i = 0; frameBytes - at >= 16; ++i) {
            const std::uint32_t size = VamLoad32(frame + at + 4);
            if (size > frameBytes - at - 16) break;  // a block past the frame's data ends the walk
            char tag[5] = {};
            std::memcpy(tag, frame + at, 4);
            std::uint8_t* data = frame + at + 16;
            // A block of 20 bytes advances by 16 + 32 = 48. The size was checked against the rest
            // of the frame first, so the rounding cannot overflow.
            at += 16 + ((size + 15) & ~15u);
            if (strcasecmp(tag, "tic") != 0 || (i >= subMeshes.size() && m_pShaderName == nullptr)) {
                // The null keeps index i on the same block in every frame's list, which the layout
                // comparison and the chains rely on.
                m_FrameNodes[f].push_back(nullptr);
                if (at > frameBytes) break;
                continue;
            }
            auto* block = reinterpret_cast<SubMeshData*>(data);
            VertAnimSubMesh* node = nullptr;
            // The first test keeps the subtraction in the second from wrapping below zero.
            if (size >= sizeof(SubMeshData) && block->m_Bytes <= size - sizeof(SubMeshData)) {
                node = new VertAnimSubMesh(i < subMeshes.size() ? subMeshes[i] : nullptr, directory, block, parity,
                                           m_pShaderName);
                const VertAnimSubMesh* first = f > 0 && i < m_FrameNodes[0].size() ? m_FrameNodes[0][i] : nullptr;
                // A chain uses one layout for the packets of both frames, so every frame must
                // match frame 0. If frame 0 has no node at i, later frames get none there either.
                const bool same = f == 0 || (first != nullptr && first->m_Layout.offsets == node->m_Layout.offsets &&
                                             first->m_Layout.vertices == node->m_Layout.vertices);
                if (!node->IsPrepared() || !same) {
                    kvoPrintf("mesh %s: frame %u's block %zu does not match frame 0's\n", label, f, i);
                    delete node;
                    node = nullptr;
                }
            }
            m_FrameNodes[f].push_back(node);
            // Frame 0's node stands for the sub-mesh in the flags and in the opaque and other
            // lists; adding later frames would repeat it.
            if (node != nullptr && f == 0 && node->m_pShader != nullptr) {
                m_TranslucencyFlags |= node->m_pShader->m_TranslucencyFlags;
                (node->m_pShader->m_TranslucencyFlags == 1 ? m_OpaqueNodes : m_OtherNodes).push_back(node);
            }
            if (at > frameBytes) break;
        }
    }
    // Chain f pairs frame f with frame f + 1; the last closes the cycle from
    // the last frame (the extra one for an odd count) to frame 0.
    auto chain = [&](std::uint32_t a, std::uint32_t b) {
        std::vector<BlendPair> pairs;
        const std::size_t n = std::min(m_FrameNodes[a].size(), m_FrameNodes[b].size());
        for (std::size_t i = 0; i < n; ++i) {
            const VertAnimSubMesh* x = m_FrameNodes[a][i];
            const VertAnimSubMesh* y = m_FrameNodes[b][i];
            const ShaderPass* pass = x != nullptr ? VamFirstPass(x->m_pShader) : nullptr;
            if (x == nullptr || y == nullptr || pass == nullptr) continue;
            pairs.push_back(BlendPair{&x->m_Layout, x->m_pSubMesh->Packets(), y->m_pSubMesh->Packets(),
                                      static_cast<std::uint64_t>(pass->m_PrimBits & 0x7FF)});
        }
        return pairs.empty() ? nullptr : BuildBlendChain(pairs);
    };
    for (std::uint32_t f = 0; f + 1 < m_nFrames; ++f) m_Chains.push_back(chain(f, f + 1));
    m_Chains.push_back(chain(odd ? m_nFrames : m_nFrames - 1, 0));
    bool any = false;
    for (const std::uint8_t* c : m_Chains) any = any || c != nullptr;
    // Clearing the list when no chain could be built lets FrameAt refuse the mesh by its empty
    // test.
    if (!any) {
        for (std::uint8_t* c : m_Chains) Free(c);
        m_Chains.clear();
    }
}

// Splits time * speed into a frame index and a blend weight. It can change state.time, so the
// shift for a negative position carries over to later calls.
bool VertAnimMesh::FrameAt(VertAnimState& state, int* frame, float* weight) const {
    if (m_nFrames == 0 || m_Chains.empty()) return false;
    float position = state.time * state.speed;
    if (!std::isfinite(position) || position > 1e9f) position = 0.0f;  // a clock that ran wild starts again
    if (position < 0.0f) {
        // With 30 frames, speed 1 and time -2, the time becomes 28. A position still below zero
        // after one shift is taken as 0.
        state.time += static_cast<float>(m_nFrames);
        position = state.time * state.speed;
        if (!(position >= 0.0f && position <= 1e9f)) position = 0.0f;
    }
    const float whole = std::floor(position);
    float fraction = position - whole;
    const auto n = static_cast<std::uint64_t>(whole);
    std::uint32_t f = 0;
    if (state.looping) {
        f = static_cast<std::uint32_t>(n % m_nFrames);
    } else if (m_nFrames > 1) {
        // Without looping, the last frame never starts a pair, so it does not blend into frame 0.
        // With 10 frames, position 8.5 blends 8 into 9, and position 9.5 gives frame 0 here but
        // frame 9 when looping.
        f = static_cast<std::uint32_t>(n % (m_nFrames - 1));
    } else {
        fraction = 0.0f;  // one frame: nothing to blend to
    }
    // The weight is the share of the odd-parity frame, whichever comes first in the pair. At 2.25
    // it is 0.25 for frame 3; at 3.25 it is 0.75, again for frame 3.
    float w = f % 2 == 0 ? fraction : 1.0f - fraction;
    // The closing pair of an odd count starts with the odd-parity copy although f is even. With 5
    // frames, 4.25 gives 0.25 above and 0.75 here, the copy's share.
    if (m_nFrames % 2 == 1 && f == m_nFrames - 1) w = 1.0f - w;
    if (m_nFrames == 1) w = 0.0f;
    *frame = static_cast<int>(f);
    *weight = w;
    return true;
}

// Draws the whole chain with the texture and state of the first node in frame 0; the other
// sub-meshes' passes only supply their primitive bits, set when the chain was built.
void VertAnimMesh::Draw(VertAnimState& state, DrawList& list, const Camera& camera) {
    int frame = 0;
    float weight = 0.0f;
    if (!FrameAt(state, &frame, &weight)) return;
    // Chain f belongs to frame f, so the index from FrameAt is used directly. A null entry means
    // that this pair had no matching sub-meshes, and nothing is drawn for it.
    const std::uint8_t* chain = m_Chains[std::min<std::size_t>(static_cast<std::size_t>(frame), m_Chains.size() - 1)];
    if (chain == nullptr) return;
    const VertAnimSubMesh* first = nullptr;
    for (const VertAnimSubMesh* n : m_FrameNodes[0])
        if (n != nullptr && first == nullptr) first = n;
    ShaderPass* pass = first != nullptr ? VamFirstPass(first->m_pShader) : nullptr;
    if (pass == nullptr) return;
    Matrix44 object{};
    // Undoes the scale of the stored positions: state.scale 2 with a position scale of 4 gives
    // 0.5.
    const float s = state.scale / m_fPositionScale;
    for (int i = 0; i < 3; ++i) object.m[i][i] = s;
    object.m[3][3] = 1.0f;
    if (state.transform != nullptr) Matrix44Vu0::Multiply(object, object, *state.transform);
    Matrix44 screen, clip;
    Matrix44Vu0::Multiply(screen, object, camera.V1());
    Matrix44Vu0::Multiply(clip, object, camera.V2());
    if (pass->m_pTexture != nullptr) pass->m_pTexture->Draw(list, nullptr, 0);
    pass->AddGsStateWithFrameMask(list);
    AddBlendStart(list, screen, clip, weight);
    // The list gets the chain's address, not its packets, so the mesh must outlive the list's use.
    // The matrices and weight go in just before, as the shared chain does not hold them.
    list.AppendTag(kVamDmaCall, 0, DmaAddressOf(chain), kVifNop, kVifNop);
    pass->AddGsStateWithTestAndZBuffer(list);
}
