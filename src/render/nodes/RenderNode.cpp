/*
 * Builds a DMA chain that feeds a sub-mesh's VIF packets to the VU1, and draws by putting state
 * and a CALL of that chain into a draw list. Construction runs in a fixed order: find the shader,
 * walk and patch the packets in place, then build the chain from the stream and batch counts the
 * walk left. A step that fails leaves the chain null, which marks the node invalid and makes
 * drawing return early. Chains point at the packets instead of copying them, so the mesh data must
 * stay in place while nodes use it.
 */
#include "render/nodes/RenderNode.h"

#include "foundation/MathUtil.h"
#include "foundation/MemPool.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/frame/DrawList.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/nodes/ColourPairs.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/shaders/ShaderPass.h"
#include "render/shaders/ShaderXml.h"

#include <cmath>
#include <cstring>

namespace {

// The VIF adds TOPS, the current half of the double buffer, to an UNPACK address with this bit
// set, so one chain serves both halves.
constexpr std::uint32_t kUnpackTopsRelative = 1u << 15;
// Makes the VIF zero-extend small elements. Without it a colour byte of 0x80 or more would arrive
// negative.
constexpr std::uint32_t kUnpackUnsigned = 1u << 14;
constexpr std::uint32_t kChainScratchpadBytes = 16 * 1024;

// Copies through memcpy, so the packet bytes need no particular alignment and no aliasing rule is
// broken.
std::uint32_t NodeLoad32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void NodeStore32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
std::uint32_t UnpackNum(std::uint32_t word) { return (word >> 16) & 0xFF; }

// The set-up and batch programs of each renderer id.
struct RendererProgramPair {
    int setup, batch;
};
// Indexed by renderer id. The literal 17 in the range checks must change together with this
// table's length.
constexpr RendererProgramPair kRendererPrograms[17] = {
    {0, 0},  {4, 5},  {6, 7},  {8, 9},  {8, 10}, {11, 12}, {13, 14}, {0, 15}, {0, 16},
    {0, 17}, {18, 19}, {0, 20}, {0, 21}, {0, 22}, {0, 23}, {24, 25}, {8, 49},
};

}  // namespace

int RendererSetupProgram(int renderer) { return kRendererPrograms[renderer >= 0 && renderer < 17 ? renderer : 0].setup; }
int RendererBatchProgram(int renderer) { return kRendererPrograms[renderer >= 0 && renderer < 17 ? renderer : 0].batch; }

namespace {

// Without a program set the result is kVuNoneMicroAddress, so callers can still assemble a chain.
std::uint32_t ProgramMicroAddress(int program) {
    VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    return set != nullptr ? set->MicroAddress(program) : kVuNoneMicroAddress;
}

// The quadword of a batch's bounding sphere from its first V3-16 stream.
void BatchBoundingSphere(const std::uint8_t* record, std::uint32_t n, float out[4]) {
    // Takes the box around the n positions, then its centre and half its diagonal plus 0.5.
    // Corners (0,0,0) and (6,8,0) give centre (3,4,0) and radius 10 / 2 + 0.5 = 5.5. A null record
    // or n of 0 leaves the box at the origin with radius 0.5.
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (record != nullptr && n > 0) {
        for (int a = 0; a < 3; ++a) {
            // The seeds are the ends of the 16-bit range, so the first vertex replaces or equals
            // both.
            lo[a] = 32767.0f;
            hi[a] = -32768.0f;
        }
        for (std::uint32_t i = 0; i < n; ++i)
            for (int a = 0; a < 3; ++a) {
                std::int16_t v;
                // Skips the 4-byte UNPACK command, then reads packed triples of 16-bit values, 6
                // bytes a vertex.
                std::memcpy(&v, record + 4 + (i * 3 + static_cast<std::uint32_t>(a)) * 2, 2);
                lo[a] = std::fmin(lo[a], v);
                hi[a] = std::fmax(hi[a], v);
            }
    }
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    const float radius = std::sqrt(dx * dx + dy * dy + dz * dz) / 2.0f + 0.5f;
    out[0] = (lo[0] + hi[0]) / 2.0f;
    out[1] = (lo[1] + hi[1]) / 2.0f;
    out[2] = (lo[2] + hi[2]) / 2.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &radius, 4);
    // The lowest mantissa bit of the radius is given up to carry a flag for radii of 10000 or
    // more. The value itself shifts by one step of float precision at most.
    bits = (bits & ~1u) | (radius >= 10000.0f ? 1u : 0u);
    std::memcpy(&out[3], &bits, 4);
}

RenderNodeConstructor s_NodeConstructors[20] = {};

// Closes a node's chain (the open tag, then RET) and moves it from the
// scratchpad into its block when it was built there; null (the block freed)
// when the chain did not fit.
std::uint8_t* FinishNodeChain(DmaStream& s, std::uint8_t* area, std::uint8_t* block, bool inScratchpad,
                              std::uint32_t& chainBytes) {
    // The batch loops end with the write pointer moved back onto the last tag's second VIF code.
    // This NOP fills that word again before the padding.
    s.AppendWord(kVifNop);
    s.PadTo16();
    s.CloseTag();
    s.AppendTag(kDmaTagRet, 0, 0, kVifNop, kVifNop);
    const bool overflowed = s.Overflowed();
    chainBytes = s.BytesUsed();
    s.CloseAsDmaAddress();
    // A chain that overflowed is incomplete, so the block is freed here and the caller must not
    // free it again.
    if (overflowed) {
        Free(block);
        return nullptr;
    }
    if (inScratchpad) {
        // The first wait lets an earlier transfer finish. The second keeps the scratchpad
        // untouched until the copy is complete, since the next chain may be assembled in the same
        // place. The size is rounded up to whole quadwords.
        ScratchpadChannel::Wait();
        ScratchpadChannel::Start(area, (chainBytes + 15) / 16, block);
        ScratchpadChannel::Wait();
    }
    return block;
}

}  // namespace

int UnpackElementBytes(std::uint32_t commandByte) {
    // The index is the component count less one in the upper two bits and the element width code
    // in the lower two. Command 0x69 gives index 9, three 16-bit values or 6 bytes; 0x6E gives
    // index 14, four bytes.
    static const int kBytes[16] = {4, 2, 1, 0, 8, 4, 2, 0, 12, 6, 3, 0, 16, 8, 4, 2};
    return kBytes[commandByte & 15];
}

std::uint32_t UnpackRecordBytes(std::uint32_t word) {
    // The 19 is the 4-byte command plus 15 for rounding up. Ten elements of format 0x69 take 60
    // bytes, and (60 + 19) / 16 * 16 = 64.
    return (UnpackNum(word) * static_cast<std::uint32_t>(UnpackElementBytes(word >> 24)) + 19) / 16 * 16;
}

std::uint8_t* ColourSet::Take(std::uint32_t n) {
    // The offset is tested first because the unsigned subtraction would wrap if it lay beyond the
    // end. Dividing what is left by 4 avoids overflowing 4 * n. With 8 bytes left and n = 3, 8 / 4
    // < 3 gives null and the offset stays put.
    if (m_pData == nullptr || m_Offset > m_Bytes || (m_Bytes - m_Offset) / 4 < n) return nullptr;
    std::uint8_t* at = m_pData + m_Offset;
    m_Offset += 4 * n;
    return at;
}

// ------------------------------------------------------------ RenderNode

RenderNode::RenderNode(const XmlNode* subMesh, const char* owner, SubMeshData* data, int forceOpaqueAlpha,
                       ColourSet* colours, const char* shaderName)
    : m_pSubMesh(data) {
    // The key is the low 28 bits of the node's own address, so it is stable for the node's life
    // but differs from run to run.
    m_nSortKey = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this)) & 0x0FFFFFFFu;
    FindShader(subMesh, owner, shaderName);
    if (data == nullptr) return;
    data->m_TextureId = 0;
    m_pPackets = data->Packets();
    if (m_pShader == nullptr) {
        kvoPrintf("render node of %s: no shader %s\n", owner ? owner : "?", shaderName ? shaderName : "");
        return;
    }
    // Must come before the chain is built, which relies on the counts, patched addresses and
    // trimmed byte size set here.
    if (!PreparePackets(forceOpaqueAlpha)) return;
    // During construction this virtual call reaches the base version, whatever class is being
    // made. A derived class that needs its own chain has to build it in its own constructor.
    m_pChain = BuildVu1Chain(colours, 0);
}

// Only the chain belongs to the node. The sub-mesh data, shader and texture are left alone.
RenderNode::~RenderNode() {
    if (m_pChain != nullptr) Free(m_pChain);
    m_pChain = nullptr;
}

// An override name wins over the one in SHADER_REF and is looked up by name alone, so the
// reference's texture names and group are not used with it. With no name from either source the
// shader stays null.
void RenderNode::FindShader(const XmlNode* subMesh, const char* owner, const char* shaderName) {
    const XmlNode* ref = ShaderXml::Child(subMesh, "SHADER_REF");
    const char* name = nullptr;
    ShaderTextureNames textures;
    int group = 0;
    const bool withParameters = ref != nullptr && ReadShaderRef(ref, nullptr, &name, textures, &group);
    if (shaderName != nullptr) name = shaderName;
    if (name == nullptr) return;
    m_pShader = withParameters && shaderName == nullptr
                    ? ShaderLibrary::GetShader(name, owner ? owner : "", textures, group)
                    : ShaderLibrary::FindShader(name);
}

// Works in two walks: the first learns the stream formats from the first batch, the second checks
// each batch against them, patches it and counts it. Packet memory is changed, so the sub-mesh
// must be writable.
bool RenderNode::PreparePackets(int forceOpaqueAlpha) {
    m_Weight = 1.0f;
    m_nStreams = 0;
    m_nBatches = 0;
    const bool prepared = m_pSubMesh->m_Prepared == kSubMeshPrepared;
    std::uint8_t* p = m_pPackets;
    std::uint8_t* const end = m_pPackets + m_pSubMesh->m_Bytes;
    auto prepare = [&](std::uint8_t* record) {
        // The address shift is not repeatable: a second pass over patched packets would move the
        // vertices up another quadword.
        if (prepared) return;
        std::uint32_t word = NodeLoad32(record);
        if ((word >> 24) == 0x6E) word |= kUnpackUnsigned;
        // Moves the destination up by one to leave quadword 0 for the GIF tag. Only the low half
        // is changed, so a carry cannot reach NUM: 0x6E0A0001 becomes 0x6E0A4001 with the unsigned
        // bit, then 0x6E0A4002.
        word = (word & 0xFFFF0000u) | ((word + 1) & 0xFFFF);
        NodeStore32(record, word);
    };
    // The first batch: its streams until the first stream's command comes again.
    std::uint32_t first = 0;
    while (end - p >= 4) {
        const std::uint32_t word = NodeLoad32(p);
        const std::uint32_t cmd = word >> 24;
        // A batch is recognised by its first format coming round again, so that format cannot
        // occur twice within one batch.
        if (m_nStreams > 0 && cmd == first) break;
        // Commands with both 0x60 bits set are UNPACKs. Anything else, a zero count or an
        // undefined format ends the walk without an error.
        if ((cmd & 0x60) != 0x60 || UnpackNum(word) == 0 || UnpackElementBytes(cmd) == 0) break;
        const std::uint32_t bytes = UnpackRecordBytes(word);
        if (static_cast<std::uint32_t>(end - p) < bytes) break;
        if (m_nStreams == kMaxStreams) {
            kvoPrintf("render node %s: more than %d streams in a batch\n", m_pSubMesh->m_TextureName, kMaxStreams);
            return false;
        }
        if (m_nStreams == 0) first = cmd;
        m_aStreamFormat[m_nStreams++] = static_cast<std::uint8_t>(cmd);
        p += bytes;
    }
    // Terminates the format list. The array has kMaxStreams + 1 entries, so this fits even with
    // the full number of streams.
    m_aStreamFormat[m_nStreams] = 0;
    if (m_nStreams == 0) return false;
    // Every batch that is whole: the same streams, each NUM the batch's count.
    std::uint8_t* batch = m_pPackets;
    while (batch < end) {
        std::uint8_t* r = batch;
        std::uint32_t n = 0;
        bool whole = true;
        for (int s = 0; s < m_nStreams && whole; ++s) {
            if (end - r < 4) {
                whole = false;
                break;
            }
            const std::uint32_t word = NodeLoad32(r);
            // Formats must match in order, and later streams must have the first one's vertex
            // count, because the streams are interleaved into one vertex list.
            if ((word >> 24) != m_aStreamFormat[s] || (s > 0 && UnpackNum(word) != n) || UnpackNum(word) == 0) whole = false;
            if (s == 0) n = UnpackNum(word);
            const std::uint32_t bytes = UnpackRecordBytes(word);
            if (static_cast<std::uint32_t>(end - r) < bytes) whole = false;
            if (whole) r += bytes;
        }
        // A partial or foreign tail is not an error. The walk stops and the batches accepted so
        // far are kept.
        if (!whole) break;
        const int cl = m_nStreams;
        // The 2 covers the GIF tag in front and the bounding sphere behind. With 3 streams, 79
        // vertices need 239 quadwords and fit in 241, while 80 need 242 and do not.
        if (static_cast<int>(n) * cl + 2 > kBufferQuadwords) {
            kvoPrintf("render node %s: a batch of %u vertices does not fit the VU buffer\n", m_pSubMesh->m_TextureName,
                      n);
            return false;
        }
        std::uint8_t* record = batch;
        while (record < r) {
            const std::uint32_t bytes = UnpackRecordBytes(NodeLoad32(record));
            prepare(record);
            // Writes the fourth byte of each colour. This runs for already prepared packets too,
            // where repeating it changes nothing.
            if (forceOpaqueAlpha && (NodeLoad32(record) >> 24) == 0x6E)
                for (std::uint32_t i = 0; i < n; ++i) record[4 + i * 4 + 3] = 0x80;
            record += bytes;
        }
        ++m_nBatches;
        batch = r;
    }
    m_pSubMesh->m_Prepared = kSubMeshPrepared;
    // Only the whole batches are drawn.
    m_pSubMesh->m_Bytes = static_cast<std::uint32_t>(batch - m_pPackets);
    return m_nBatches > 0;
}

// Emits, for each batch, a GIF tag, a REF to the packets, the bounding sphere and an MSCAL of the
// batch program. Returns a block the caller must free, or null without a shader, streams, a pass
// or memory.
std::uint8_t* RenderNode::BuildVu1Chain(ColourSet* colours, int doubled) {
    Shader* shader = m_pShader;
    if (shader == nullptr || m_nStreams == 0) return nullptr;
    shader->FirstStage();
    const ShaderPass* pass = shader->FirstStagePass();
    if (pass == nullptr) {
        kvoPrintf("render node %s: shader %s has no pass\n", m_pSubMesh->m_TextureName, shader->GetName());
        return nullptr;
    }
    const std::uint64_t prim = pass->m_PrimBits & 0x7FF;
    const int renderer = pass->m_Renderer < 17 ? pass->m_Renderer : 0;
    const std::uint32_t setup = ProgramMicroAddress(kRendererPrograms[renderer].setup);
    const std::uint32_t program = ProgramMicroAddress(kRendererPrograms[renderer].batch);
    const std::uint32_t start = ProgramMicroAddress(0);
    // A texture name alone counts as textured, so the vertex layout does not depend on the texture
    // being loaded yet.
    const bool textured = pass->m_pTexture != nullptr || !pass->m_TextureName.empty();
    const std::uint32_t cl = doubled ? 6 : textured ? 3 : 2;
    // GIF register descriptors, read from the lowest nibble: 0x412 is ST, RGBAQ, XYZF2 and 0x41 is
    // RGBAQ, XYZF2. They must follow the order of the streams in a vertex.
    const std::uint64_t regs = textured || doubled ? 0x412 : 0x41;
    // Write one quadword, then skip to the next multiple of cl. With cl = 3 a stream starting at 1
    // lands on 1, 4, 7 and the one starting at 2 on 2, 5, 8, which interleaves them into vertices.
    const std::uint32_t stcycl = 0x01000000u | 1u << 8 | cl;

    // The chain's size: the set-up, five quadwords a batch, the end.
    const std::uint32_t bytes = (6 + 5 * static_cast<std::uint32_t>(m_nBatches) + 2) * 16;
    // Ten batches need (6 + 50 + 2) * 16 = 928 bytes, rounded up to 960. Whole 64-byte cache lines
    // keep a block written by DMA from sharing a line with its neighbours.
    const std::uint32_t blockBytes = (bytes + 63) & ~63u;
    auto* block = static_cast<std::uint8_t*>(MemAlign(64, blockBytes));
    if (block == nullptr) {
        kvoPrintf("render node %s: no memory for its chain\n", m_pSubMesh->m_TextureName);
        return nullptr;
    }
    // Assembled in the scratchpad when it fits there, else in the block itself.
    const bool inScratchpad = bytes + 16 <= kChainScratchpadBytes;
    std::uint8_t* area = inScratchpad ? kvoScratchpad() : block;
    DmaStream s;
    s.Open(area, inScratchpad ? kChainScratchpadBytes : blockBytes + 16, nullptr);
    if (!textured && !doubled) {
        s.OpenCnt(0x01000101u, VifUnpackV4_32(1, Vu1Programs::kAddrGifTemplate));
        // Three registers with the first as NOP (0xF), so a three-quadword vertex passes through
        // without setting texture coordinates.
        s.AppendQuadword(GifTagLow(0, true, 0, 3) | 1ull << 46 | prim << 47, 0x41F);
        s.CloseTag();
    }
    // Both programs run once, ahead of the first batch. The STCYCL that follows stays in force for
    // the batches.
    s.OpenCnt(kVifMscal | setup, kVifMscal | start);
    s.AppendWord(stcycl);
    std::uint8_t* batch = m_pPackets;
    std::uint8_t* const end = m_pPackets + m_pSubMesh->m_Bytes;
    for (int b = 0; b < m_nBatches && batch < end; ++b) {
        const std::uint32_t n = UnpackNum(NodeLoad32(batch));
        std::uint32_t q = 0;
        const std::uint8_t* positions = nullptr;
        std::uint8_t* r = batch;
        for (int k = 0; k < m_nStreams; ++k) {
            const std::uint32_t word = NodeLoad32(r);
            q += UnpackRecordBytes(word) / 16;
            // The first V3-16 stream is taken as the positions; without one the sphere falls back
            // to the origin.
            if ((word >> 24) == 0x69 && positions == nullptr) positions = r;
            // A colour set shorter than the streams ends the pairing there.
            if ((word >> 24) == 0x6E && colours != nullptr && colours->m_pData != nullptr &&
                !AddColourPairs(r + 4, n, colours))
                colours = nullptr;
            r += UnpackRecordBytes(word);
        }
        const std::uint32_t nloop = doubled ? 2 * n : n;
        s.AppendWord(VifUnpackV4_32(1, 0) | kUnpackTopsRelative);
        // Bit 46 tells the GIF to take PRIM from the tag, where it sits from bit 47 on, so each
        // batch starts its own primitive.
        s.AppendQuadword(GifTagLow(nloop, true, 0, m_nStreams) | 1ull << 46 | prim << 47, regs);
        s.PadTo16();
        s.CloseTag();
        // Records are padded to 16 bytes, so q is a whole quadword count and the DMA can send the
        // batch straight from the mesh.
        s.AppendTag(kDmaRef, q, DmaAddressOf(batch), kVifNop, kVifNop);
        // First quadword after the tag and the vertices: 20 vertices of 3 streams put it at 1 + 60
        // = 61.
        const std::uint32_t sphereAt = 1 + (doubled ? 2 : 1) * n * static_cast<std::uint32_t>(m_nStreams);
        s.AppendTag(kDmaCnt, 1, 0, kVifNop, VifUnpackV4_32(1, sphereAt) | kUnpackTopsRelative);
        float sphere[4];
        BatchBoundingSphere(positions, positions ? n : 0, sphere);
        s.AppendBytes(sphere, 16);
        s.OpenCnt(kVifMscal | program, kVifNop);
        // The next batch's UNPACK takes the tag's second code.
        s.m_pWrite -= 4;
        batch = r;
    }
    return FinishNodeChain(s, area, block, inScratchpad, m_ChainBytes);
}

int RenderNode::GetShaderIndex() const { return m_pShader ? static_cast<std::int16_t>(m_pShader->m_Index) : 0; }
// Opaque and semi-transparent are separate bits, so a shader may answer yes to both or to neither.
bool RenderNode::IsOpaque() const { return m_pShader && (m_pShader->m_TranslucencyFlags & 1); }
bool RenderNode::IsSemiTransparent() const { return m_pShader && (m_pShader->m_TranslucencyFlags & 2); }

void RenderNode::AddTransformUpload(const Camera& camera, DrawList& list, const DrawContext* context) {
    if (context != nullptr && context->m_pWorld != nullptr) {
        const Matrix44& m = *context->m_pWorld;
        Matrix44 screen, clip;
        // The object's matrix is the left operand, in keeping with matrices that hold their
        // translation in row 3. The three 64-byte matrices make up the 12 quadwords of the UNPACK.
        Matrix44Vu0::Multiply(screen, m, camera.V1());
        Matrix44Vu0::Multiply(clip, m, camera.V2());
        list.OpenCnt(kVifStcycl11, VifUnpackV4_32(12, Vu1Programs::kAddrTransform));
        list.AppendBytes(&m, 64);
        list.AppendBytes(&screen, 64);
        list.AppendBytes(&clip, 64);
        list.CloseTag();
        return;
    }
    // Zero means the list has no default block yet. It is added on first need and later nodes in
    // the same list refer to it.
    if (list.m_CameraBlocks[0] == 0) list.AddCameraMatrices(camera);
    list.AppendTag(kDmaRef, 12, list.m_CameraBlocks[0], kVifStcycl11, VifUnpackV4_32(12, Vu1Programs::kAddrTransform));
}

// The frame-mask state goes ahead of the chain, the test and Z-buffer state behind it, then the
// stage's restore pass if there is one. The pass is not checked for null, so call this only with a
// chain built.
void RenderNode::DrawPassAndChain(DrawList& list, TextureList* textures) {
    m_pShader->FirstStage();
    ShaderPass* pass = m_pShader->FirstStagePass();
    pass->AddGsStateWithFrameMask(list);
    // The chain's closing RET brings the DMA back to the next tag here. The list holds only the
    // address, so the chain must not be freed before the list has been sent.
    list.AppendTag(kDmaTagCall, 0, DmaAddressOf(m_pChain), kVifNop, kVifNop);
    pass->AddGsStateWithTestAndZBuffer(list);
    if (!m_pShader->m_Stages.empty() && m_pShader->m_Stages[0]->m_pRestorePass != nullptr)
        m_pShader->m_Stages[0]->m_pRestorePass->AddGsStateRef(list);
    (void)textures;
}

void RenderNode::Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) {
    if (m_pChain == nullptr) return;
    m_pShader->FirstStage();
    ShaderPass* pass = m_pShader->FirstStagePass();
    // A texture set on the node takes precedence over the pass's own.
    if (Texture* t = m_pTexture != nullptr ? m_pTexture : pass->m_pTexture) t->Draw(list, textures);
    AddTransformUpload(camera, list, context);
    DrawPassAndChain(list, textures);
}

void SuperSampleRenderNode::Draw(const Camera& camera, DrawList& list, TextureList* textures,
                                 const DrawContext* context) {
    const std::uint32_t x = camera.m_Viewport[0], y = camera.m_Viewport[1];
    const std::uint32_t w = camera.m_Viewport[2], h = camera.m_Viewport[3];
    // The viewport centre in 12.4 fixed point is subtracted from the drawing centre, modulo 16
    // bits. A viewport at 0 with width 640 gives 320 * 16 = 5120 to subtract.
    const std::uint32_t ox = (Camera::kCentre - (((x + w / 2) * 16) & 0xFFF0)) & 0xFFFF;
    const std::uint32_t oy = (Camera::kCentre - (((y + h / 2) * 16) & 0xFFF0)) & 0xFFFF;
    list.OpenCnt(kVifStcycl11, VifUnpackV4_32(1, Vu1Programs::kAddrScreenOffset));
    list.AppendWords(ox, oy, 1, 0);
    list.CloseTag();
    RenderNode::Draw(camera, list, textures, context);
    list.OpenCnt(kVifStcycl11, VifUnpackV4_32(1, Vu1Programs::kAddrScreenOffset));
    // Clears the offset again, or the nodes drawn afterwards would be shifted too.
    list.AppendWords(0, 0, 0, 0);
    list.CloseTag();
}

void LitRenderNode::Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) {
    if (m_pChain == nullptr) return;
    AddTransformUpload(camera, list, context);
    const LightSet* set = context != nullptr && context->m_pLightSet != nullptr ? context->m_pLightSet
                                                                                : LightSet::GetMainSet();
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    if (context != nullptr && context->m_pWorld != nullptr) {
        const Matrix44& m = *context->m_pWorld;
        // Row 3 of the world matrix is the translation, so the lighting is computed at the
        // object's origin. Without a world matrix the world origin is used.
        position = Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f};
    }
    Matrix44 vectors, colours;
    LightSet::ComputeLighting(set, position, vectors, colours, 1.0f);
    if (context != nullptr && context->m_pRotation != nullptr)
        Matrix44Vu0::Multiply(vectors, *context->m_pRotation, vectors);
    UploadLighting(set, list, vectors, colours, 1.0f);
    m_pShader->FirstStage();
    ShaderPass* pass = m_pShader->FirstStagePass();
    if (Texture* t = m_pTexture != nullptr ? m_pTexture : pass->m_pTexture) t->Draw(list, textures);
    DrawPassAndChain(list, textures);
}

// ------------------------------------------------------------ two passes

namespace {

// MSCNT resumes the VU1 program where it last stopped, whereas MSCAL starts one at a given
// address.
constexpr std::uint32_t kTwoPassMscnt = 0x17000000u;
constexpr std::uint32_t kTwoPassOffset193 = 0x02000000u | Vu1Programs::kTwoPassBufferSize;
constexpr std::uint32_t kTwoPassStcycl31 = 0x01000103u;
constexpr std::uint32_t kTwoPassStmod0 = 0x05000000u;
constexpr std::uint32_t kTwoPassUnpackV2_32 = 0x64000000u;

}  // namespace

TwoPassRenderNode::TwoPassRenderNode(const XmlNode* subMesh, const char* owner, SubMeshData* data,
                                     const char* shaderName)
    : RenderNode(subMesh, owner, data, 1, nullptr, shaderName) {
    // The base built its own chain (virtual calls do not reach here from it).
    if (m_pChain != nullptr) Free(m_pChain);
    // Cleared before the early return, so the destructor cannot free the base's chain a second
    // time.
    m_pChain = nullptr;
    if (data == nullptr || m_pShader == nullptr || m_nBatches == 0) return;
    const int id = TexManager::GetTexId(data->m_TextureName);
    // An unknown texture name gives a negative id, which is stored as 0.
    data->m_TextureId = static_cast<std::uint16_t>(id >= 0 ? id : 0);
    m_pChain = BuildVu1Chain(nullptr, 0);
}

// Requires exactly three streams and ignores both arguments. Unlike the base chain it carries no
// bounding sphere, so a batch costs three quadwords: GIF tag, REF and the tag that resumes the
// program.
std::uint8_t* TwoPassRenderNode::BuildVu1Chain(ColourSet*, int) {
    if (m_pShader == nullptr || m_nStreams != 3) {
        if (m_pShader != nullptr)
            kvoPrintf("two-pass node %s: batches of %d streams (ST, colour and position wanted)\n",
                      m_pSubMesh->m_TextureName, m_nStreams);
        return nullptr;
    }
    m_pShader->FirstStage();
    const ShaderPass* pass = m_pShader->FirstStagePass();
    if (pass == nullptr) return nullptr;
    const std::uint64_t prim = pass->m_PrimBits & 0x7FF;
    const std::uint32_t bytes = (3 + 3 * static_cast<std::uint32_t>(m_nBatches) + 2) * 16;
    const std::uint32_t blockBytes = (bytes + 63) & ~63u;
    auto* block = static_cast<std::uint8_t*>(MemAlign(64, blockBytes));
    if (block == nullptr) return nullptr;
    const bool inScratchpad = bytes + 16 <= kChainScratchpadBytes;
    std::uint8_t* area = inScratchpad ? kvoScratchpad() : block;
    DmaStream s;
    s.Open(area, inScratchpad ? kChainScratchpadBytes : blockBytes + 16, nullptr);
    s.OpenCnt(kVifMscal | ProgramMicroAddress(1), kTwoPassMscnt);
    // The fourth word is already the UNPACK for the first batch's GIF tag, which is why the loop
    // adds that code only from the second batch on.
    s.AppendWords(kVifMscal | ProgramMicroAddress(0), kVifMscal | ProgramMicroAddress(Vu1Programs::kTwoPassProgram),
                  0x01000100u | static_cast<std::uint32_t>(m_nStreams), VifUnpackV4_32(1, 0) | kUnpackTopsRelative);
    std::uint8_t* batch = m_pPackets;
    std::uint8_t* const end = m_pPackets + m_pSubMesh->m_Bytes;
    for (int b = 0; b < m_nBatches && batch < end; ++b) {
        const std::uint32_t n = UnpackNum(NodeLoad32(batch));
        std::uint32_t q = 0;
        std::uint8_t* r = batch;
        for (int k = 0; k < m_nStreams; ++k) {
            q += UnpackRecordBytes(NodeLoad32(r)) / 16;
            r += UnpackRecordBytes(NodeLoad32(r));
        }
        if (b > 0) s.AppendWord(VifUnpackV4_32(1, 0) | kUnpackTopsRelative);
        s.AppendQuadword(GifTagLow(n, true, 0, 3) | 1ull << 46 | prim << 47, 0x412);
        s.PadTo16();
        s.CloseTag();
        s.AppendTag(kDmaRef, q, DmaAddressOf(batch), kVifNop, kVifNop);
        // The two-pass program was started once at the head of the chain, and each batch only
        // resumes it.
        s.OpenCnt(kTwoPassMscnt, kVifNop);
        // The next batch's UNPACK takes the tag's second code.
        s.m_pWrite -= 4;
        batch = r;
    }
    return FinishNodeChain(s, area, block, inScratchpad, m_ChainBytes);
}

// The packets stay prepared, so only the chain is built again. A null shader leaves the node
// without a chain, and it draws nothing. Cached draw keys go stale until the instances are
// refreshed.
void TwoPassRenderNode::SetShaderAndRebuild(Shader* shader) {
    m_pShader = shader;
    if (m_pChain != nullptr) Free(m_pChain);
    m_pChain = shader != nullptr && m_nBatches > 0 ? BuildVu1Chain(nullptr, 0) : nullptr;
}

void TwoPassRenderNode::Draw(const Camera& camera, DrawList& list, TextureList* textures,
                             const DrawContext* context) {
    if (m_pChain == nullptr) return;
    RenderStage* stage = m_pShader->FirstStage();
    ShaderPass* first = m_pShader->FirstStagePass();
    ShaderPass* second = stage != nullptr && stage->m_Passes.size() > 1 ? stage->m_Passes[1] : nullptr;
    if (first == nullptr || second == nullptr) return;
    const int r1 = first->m_Renderer < 17 ? first->m_Renderer : 0, r2 = second->m_Renderer < 17 ? second->m_Renderer : 0;
    const int programs[3] = {kRendererPrograms[r1].setup, kRendererPrograms[r1].batch, kRendererPrograms[r2].batch};
    // The chain calls these programs by address, so any that are not resident are uploaded ahead
    // of it in the list.
    if (VuProgramSet* set = VuMicrocodeManager::GetSet(0))
        for (int id : programs)
            if (!set->IsResident(id)) set->AddProgramUpload(list, id);
    // Sets the double buffer to the two-pass size. The codes at the end of this method put back
    // the 241-quadword layout that ordinary nodes expect.
    list.OpenCnt(kTwoPassOffset193, kVifBase50);
    list.AppendWord(kTwoPassStcycl31);
    list.PadTo16();
    list.CloseTag();
    AddTransformUpload(camera, list, context);
    if (context != nullptr && context->m_pWorld != nullptr) {
        Matrix44 view;
        Matrix44Vu0::Multiply(view, *context->m_pWorld, camera.V3());
        list.OpenCnt(kVifStcycl11, VifUnpackV4_32(4, Vu1Programs::kAddrTwoPassView));
        list.AppendBytes(&view, 64);
        list.CloseTag();
    } else {
        // Relies on AddTransformUpload above having put the camera blocks into the list.
        list.AppendTag(kDmaRef, 4, list.m_CameraBlocks[1], kVifStcycl11,
                       VifUnpackV4_32(4, Vu1Programs::kAddrTwoPassView));
    }
    // FLUSH waits for running VU1 programs and their GIF transfers to end, since the state below
    // goes to fixed VU addresses they might still be reading.
    list.AppendTag(kDmaCnt, 0, 0, kVifNop, kVifFlush);
    Texture* t1 = m_pTexture != nullptr ? m_pTexture : first->m_pTexture;
    std::uint32_t at = Vu1Programs::kTwoPassFirstState;
    // Each pass's block opens with the other pass's test and Z-buffer state, then adds its own
    // texture and frame-mask state. The calls return bytes, so 32, 96 and 64 would advance the
    // quadword address by 2 + 6 + 4 = 12.
    at += static_cast<std::uint32_t>(second->AddGsStateWithTestAndZBufferToVu1(list, at, 0)) / 16;
    if (t1 != nullptr) at += static_cast<std::uint32_t>(t1->SelectViaVu1(list, textures, at)) / 16;
    at += static_cast<std::uint32_t>(first->AddGsStateWithFrameMaskToVu1(list, at, 1)) / 16;
    const std::uint32_t e1 = at;
    at = Vu1Programs::kTwoPassSecondState;
    at += static_cast<std::uint32_t>(first->AddGsStateWithTestAndZBufferToVu1(list, at, 0)) / 16;
    if (second->m_pTexture != nullptr)
        at += static_cast<std::uint32_t>(second->m_pTexture->SelectViaVu1(list, textures, at)) / 16;
    at += static_cast<std::uint32_t>(second->AddGsStateWithFrameMaskToVu1(list, at, 0)) / 16;
    // The batches' tags carry the first pass's PRIM; the second sets its own.
    list.OpenCnt(kVifStcycl11, VifUnpackV4_32(2, at));
    // One A+D register write, two quadwords with its tag, which is why the second block ends at at
    // + 2.
    list.AppendQuadword(GifTagLow(1, true, 0, 1), kGifRegsAd);
    list.AppendQuadword(second->m_PrimBits & 0x7FFu, KVO_GS_PRIM);
    list.CloseTag();
    const std::uint32_t e2 = at + 2;
    // A CALL with a count of 3 sends the three quadwords behind it before jumping, so the
    // parameters reach VU memory ahead of the chain. The count must match the words appended
    // below.
    list.AppendTag(kDmaTagCall, 3, DmaAddressOf(m_pChain), kVifNop,
                   VifUnpackV4_32(2, Vu1Programs::kAddrTwoPassParams));
    list.AppendWords(e1, e2, 0, 0);
    list.AppendWords(ProgramMicroAddress(programs[2]), 0, 0, 0);
    // One quadword holding a whole UNPACK: the code, two words of data and a NOP to fill it up.
    list.AppendWords(kTwoPassUnpackV2_32 | 1u << 16 | Vu1Programs::kAddrJump, ProgramMicroAddress(programs[0]),
                     ProgramMicroAddress(programs[1]), kVifNop);
    second->AddGsStateWithTestAndZBuffer(list);
    if (stage->m_pRestorePass != nullptr) stage->m_pRestorePass->AddGsStateRef(list);
    list.OpenCnt(kVifStcycl11, kVifBase50);
    list.AppendWord(kVifOffset241);
    list.AppendWord(kTwoPassStmod0);
    list.PadTo16();
    list.CloseTag();
}

// ------------------------------------------------------------ kinds

void RegisterRenderNodeConstructor(int nodeKind, RenderNodeConstructor constructor) {
    // A later registration replaces an earlier one, null removes it, and kinds outside the table
    // are ignored.
    if (nodeKind >= 0 && nodeKind < 20) s_NodeConstructors[nodeKind] = constructor;
}

RenderNodeConstructor FindRenderNodeConstructor(int nodeKind) {
    return nodeKind >= 0 && nodeKind < 20 ? s_NodeConstructors[nodeKind] : nullptr;
}

RenderNode* CreateRenderNode(int kind, const XmlNode* subMesh, const char* owner, SubMeshData* data,
                             ColourSet* colours, const char* shaderName) {
    RenderNode* node = nullptr;
    switch (kind) {
    case 1: node = new OpaqueRenderNode(subMesh, owner, data); break;
    case 2: node = new RenderNode(subMesh, owner, data, 1, colours, shaderName); break;
    case 3: node = new SuperSampleRenderNode(subMesh, owner, data); break;
    case 4: node = new HiddenRenderNode(subMesh, owner, data); break;
    case 6: node = new LitRenderNode(subMesh, owner, data); break;
    case 7: node = new TwoPassRenderNode(subMesh, owner, data, shaderName); break;
    // Keeps the mesh's own alpha, unlike kind 2. Being handled here, kind 15 does not reach a
    // registered constructor.
    case 15: node = new RenderNode(subMesh, owner, data, 0, colours, shaderName); break;
    default:
        if (kind >= 9 && kind <= 18)
            if (RenderNodeConstructor make = FindRenderNodeConstructor(kind))
                node = make(subMesh, owner, data, colours, shaderName);
        break;
    }
    // A node without a chain is deleted, so a caller that gets a pointer gets a node that can
    // draw, and owns it.
    if (node != nullptr && !node->IsValid()) {
        delete node;
        node = nullptr;
    }
    return node;
}

// Copies the node's answers at this moment; nothing updates them when the node's shader changes
// later.
void RenderInstance::Refresh() {
    m_SortKey = m_pNode->GetSortKey();
    m_ShaderIndex = static_cast<std::int16_t>(m_pNode->GetShaderIndex());
    m_Opaque = m_pNode->IsOpaque() ? 1 : 0;
    m_SemiTransparent = m_pNode->IsSemiTransparent() ? 1 : 0;
}

void AddRenderInstance(RenderInstanceList& owner, RenderInstance* instance) {
    // A null instance is skipped without being counted, which keeps the count in step with the
    // vector.
    if (instance == nullptr) return;
    owner.m_Instances.push_back(instance);
    ++owner.m_Count;
}

void RefreshRenderInstances(RenderInstanceList& list) {
    for (RenderInstance* i : list.m_Instances) i->Refresh();
}
