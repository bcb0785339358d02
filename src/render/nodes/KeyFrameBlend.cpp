/*
 * Blends two key frames of a mesh on VU1 by editing ready-made vertex packets in place and feeding
 * them to the vector unit in pairs. PrepareBlendFrame runs once over a frame's packets and checks
 * or records their batch layout. BuildBlendChain turns such layouts into a DMA chain that refers
 * to the packets without copying them, so they have to outlive the chain. AddBlendStart must reach
 * VIF1 before the chain, because it sets up the buffers, constants and program that the chain's
 * MSCNT codes resume.
 */
#include "render/nodes/KeyFrameBlend.h"

#include "foundation/MemPool.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/frame/DmaStream.h"
#include "render/frame/DrawList.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/nodes/RenderNode.h"
#include "render/scene/FogSettings.h"

#include <cstring>

namespace {

constexpr int kBlendDmaRet = 6;
constexpr std::uint32_t kBlendFlg = 1u << 15;
constexpr std::uint32_t kBlendUnsigned = 1u << 14;
constexpr std::uint32_t kBlendMscnt = 0x17000000;
constexpr std::uint32_t kBlendFlushE = 0x10000000;
// CL 3, WL 1: one quadword is written and two are skipped, so three streams interleave into three
// quadwords per vertex.
constexpr std::uint32_t kBlendStcycl31 = 0x01000103;
constexpr std::uint32_t kBlendUnpackS32 = 0x60010000;  // NUM 1
constexpr int kBlendSetup = 44, kBlendBatch = 45;
constexpr std::uint32_t kBlendStreams[3] = {0x65, 0x6E, 0x69};

std::uint32_t BlendLoad32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint32_t BlendProgramAddress(VuProgramSet* set, int id) {
    return set != nullptr ? set->MicroAddress(id) : kVuNoneMicroAddress;
}

}  // namespace

// The command words are edited in place, so a second run over the same packets would shift them
// again. A frame that is refused may already be partly moved.
bool PrepareBlendFrame(std::uint8_t* packets, std::uint32_t bytes, int parity, BlendBatches& layout, bool first) {
    if (first) layout = BlendBatches{};
    const std::uint32_t move = parity == 0 ? 1 : Vu1Programs::kMorphSecondFrame;
    std::uint32_t at = 0;
    std::size_t batch = 0;
    while (at < bytes) {
        const std::uint32_t start = at;
        std::uint32_t n = 0;
        for (std::uint32_t s = 0; s < 3; ++s) {
            if (bytes - at < 4) return false;
            const std::uint32_t word = BlendLoad32(packets + at);
            const std::uint32_t num = word >> 16 & 0xFF;
            // The mask 0x6F ignores the interrupt and write-mask bits of the command.
            if ((word >> 24 & 0x6F) != kBlendStreams[s] || num == 0 || (s > 0 && num != n)) return false;
            n = num;
            const std::uint32_t size = UnpackRecordBytes(word);
            if (size > bytes - at) return false;
            // The address wraps within its 10 bits: address 2 moved by 161 becomes 163. FLG makes
            // it relative to the buffer being filled, so the same packet serves either half of the
            // double buffer.
            std::uint32_t moved = (word & ~0x3FFu) | (((word & 0x3FF) + move) & 0x3FF) | kBlendFlg;
            if (s == 1) moved |= kBlendUnsigned;
            std::memcpy(packets + at, &moved, 4);
            at += size;
        }
        // Quadword 0 is the GIF tag's and each vertex takes three: 53 vertices need 160 and fit
        // below the second frame at 161, while 54 need 163.
        if (1 + 3 * n > Vu1Programs::kMorphSecondFrame) return false;
        if (first) {
            layout.offsets.push_back(start);
            layout.quadwords.push_back((at - start) / 16);
            layout.vertices.push_back(n);
        } else if (batch >= layout.offsets.size() || layout.offsets[batch] != start || layout.vertices[batch] != n) {
            return false;
        }
        ++batch;
    }
    // Catches a later frame that ends early, whose batches all matched so far, and a frame without
    // data.
    return batch > 0 && batch == layout.offsets.size();
}

std::uint8_t* BuildBlendChain(const std::vector<BlendPair>& pairs) {
    // A batch takes four tags and a GIF tag, 80 bytes; the 32 cover the closing RET and a spare
    // quadword. One batch gives 112 bytes, allocated as 128.
    std::uint32_t bytes = 32;
    for (const BlendPair& p : pairs) bytes += static_cast<std::uint32_t>(p.layout->offsets.size()) * 80;
    auto* block = static_cast<std::uint8_t*>(MemAlign(64, (bytes + 63) & ~63u));
    if (block == nullptr) return nullptr;
    DmaStream s;
    s.Open(block, bytes, nullptr);
    for (const BlendPair& p : pairs)
        for (std::size_t b = 0; b < p.layout->offsets.size(); ++b) {
            s.AppendTag(kDmaCnt, 1, 0, kBlendStcycl31, VifUnpackV4_32(1, 0) | kBlendFlg);
            // Bit 46 makes the GIF take PRIM from the tag. Read from its low digit, 0x412 names
            // ST, RGBAQ and XYZF2, the order of the interleaved streams.
            s.AppendQuadword(GifTagLow(p.layout->vertices[b], true, 0, 3) | 1ull << 46 | p.prim << 47, 0x412);
            s.AppendTag(kDmaRef, p.layout->quadwords[b], DmaAddressOf(p.first + p.layout->offsets[b]), kVifNop, kVifNop);
            s.AppendTag(kDmaRef, p.layout->quadwords[b], DmaAddressOf(p.second + p.layout->offsets[b]), kVifNop,
                        kVifNop);
            // MSCNT swaps VIF1's buffers as it resumes the program, so it has to follow both
            // frames' data.
            s.AppendTag(kDmaCnt, 0, 0, kBlendMscnt, kVifNop);
        }
    s.AppendTag(kBlendDmaRet, 0, 0, kVifNop, kVifNop);
    if (s.Overflowed()) {
        Free(block);
        return nullptr;
    }
    return block;
}

void AddBlendStart(DrawList& list, const Matrix44& screen, const Matrix44& clip, float weight) {
    VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    if (set != nullptr) {
        if (!set->IsResident(kBlendSetup)) set->AddProgramUpload(list, kBlendSetup);
        if (!set->IsResident(kBlendBatch)) set->AddProgramUpload(list, kBlendBatch);
    }
    const std::uint32_t setup = BlendProgramAddress(set, kBlendSetup);
    const std::uint32_t batch = BlendProgramAddress(set, kBlendBatch);
    const std::uint32_t p0 = BlendProgramAddress(set, 0), p1 = BlendProgramAddress(set, 1);
    list.OpenCnt((kVifBase50 & 0xFF000000u) | Vu1Programs::kMorphBufferBase,
                 (kVifOffset241 & 0xFF000000u) | Vu1Programs::kMorphBufferOffset);
    list.CloseTag();
    // A batch chain leaves the write cycle at 3:1; the matrices need consecutive quadwords, hence
    // 1:1 again.
    list.OpenCnt(kVifStcycl11, VifUnpackV4_32(4, Vu1Programs::kAddrObjectToScreen));
    list.AppendBytes(&screen, 64);
    list.CloseTag();
    UploadFogParameters(list);
    // A weight of 0.25 takes 0.75 of the first buffer and 0.25 of the second.
    const float weights[4] = {1.0f - weight, weight, 0.0f, 0.0f};
    const float colour[4] = {0.0f, 0.0f, 127.0f, 0.0f};
    list.OpenCnt(kVifStcycl11, VifUnpackV4_32(4, Vu1Programs::kAddrObjectToClip));
    list.AppendBytes(&clip, 64);
    list.AppendWord(VifUnpackV4_32(1, Vu1Programs::kAddrMorphWeights));
    list.AppendBytes(weights, 16);
    list.AppendWord(VifUnpackV4_32(1, Vu1Programs::kAddrMorphColour));
    list.AppendBytes(colour, 16);
    list.AppendWord(kBlendUnpackS32 | Vu1Programs::kAddrJump);
    list.AppendWord(setup);
    list.AppendWord(kVifMscal | (p1 & 0xFFFF));
    list.AppendWord(kBlendMscnt);
    list.AppendWord(kBlendUnpackS32 | Vu1Programs::kAddrJump);
    list.AppendWord(batch);
    list.AppendWord(kVifMscal | (p0 & 0xFFFF));
    list.AppendWord(kVifMscal | (p1 & 0xFFFF));
    // Holds VIF1 until the program has stopped, so batch data cannot arrive while it is still
    // starting.
    list.AppendWord(kBlendFlushE);
    list.PadTo16();
    list.CloseTag();
}
