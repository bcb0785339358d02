#include "render/frame/DrawList.h"

#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/VuMicrocodeManager.h"

#include <cstring>

DmaStream gUploadStream;
int gUploadStreamFlags[2] = {0, 0};
bool gUploadBatchMarked = false;

namespace {

void OpenUploadStream() {
    gUploadStream.OpenOnUploadHeap();
    gUploadBatchMarked = false;
    gUploadStreamFlags[0] = gUploadStreamFlags[1] = 1;
}

}  // namespace

void CloseUploadBatch() {
    gUploadBatchMarked = false;
    if (!gUploadStream.IsOpen()) return;
    if (gUploadStream.m_UploadCount != 0) {
        gUploadStream.OpenCnt(kVifNop, kVifNop);
        gUploadStream.AppendGifTag(0, true, 0, 0, 0xF);
        gUploadStream.CloseTag();
        ++gUploadStream.m_FlushCount;
    }
    gUploadStream.CloseAsDmaList();
}

std::uint8_t* DrawList::TakePendingPlaceholder() {
    if (m_Placeholders.empty()) return nullptr;
    std::uint8_t* tag = m_Placeholders.front();
    m_Placeholders.erase(m_Placeholders.begin());
    return tag;
}

DrawList::DrawList() {
    m_Placeholders.reserve(8);
    if (VuProgramSet* set = VuMicrocodeManager::GetSet(0)) set->ResetResidency();
}

DrawList::~DrawList() = default;

void DrawList::AddPlaceholder() {
    m_Placeholders.push_back(m_pWrite);
    AppendQuadword(0, 0);
    if (m_Overflowed) m_Placeholders.pop_back();
}

void DrawList::Begin(std::uint8_t* start, DmaCloseCallback close, std::uint32_t size) {
    Open(start, size, close);
    m_pParent = nullptr;
    m_Placeholders.clear();
    OpenUploadStream();
    m_UploadCount = 0;
    m_pLastBatchMarker = nullptr;
    // 1. The placeholder, 2. the VU1 double buffer and PATH3.
    AddPlaceholder();
    OpenCnt(kVifBase50, kVifOffset241);
    AppendWords(kVifMskpath3Off, kVifNop, kVifNop, kVifNop);
    CloseTag();
    // 3. TEXA and CLAMP_1.
    OpenCnt(kVifFlush, kVifDirect);
    OpenDirect();
    AppendGifTag(2, true, 0, 1, kGifRegsAd);
    AppendAd(KVO_GS_TEXA, 0x4000008080ull);
    AppendAd(KVO_GS_CLAMP_1, 0);
    CloseTag();
    // 4. The screen offset (VU1 quadword 24), 5. the GIF template (25-26).
    OpenCnt(kVifStcycl11, VifUnpackV4_32(1, 24));
    AppendQuadword(0, 0);
    CloseTag();
    OpenCnt(kVifStcycl11, VifUnpackV4_32(2, 25));
    AppendGifTag(1, true, 0, 1, kGifRegsAd);
    AppendAd(KVO_GS_XYOFFSET_1, 0);
    CloseTag();
}

void DrawList::BeginOnDrawHeap() { Begin(gPHeap, &AdvanceDrawPacketHeap, DrawPacketHeapFree()); }

void DrawList::OpenInDmaStream(DmaStream& parent) {
    Open(parent.m_pWrite, static_cast<std::uint32_t>(parent.m_pEnd - parent.m_pWrite), nullptr);
    if (parent.Overflowed()) m_Overflowed = true;
    m_pParent = &parent;
    m_Placeholders.clear();
    OpenUploadStream();
    AddPlaceholder();
}

void DrawList::Finish() {
    // 1. The first placeholder waits for VU1 and every GIF path.
    if (!m_Placeholders.empty() && !m_Overflowed) {
        std::uint8_t* tag = m_Placeholders.front();
        const std::uint64_t low = kvoDmaTag(kDmaRef, 0, DmaAddressOf(tag));
        const std::uint64_t high = static_cast<std::uint64_t>(kVifFlushA) << 32;
        std::memcpy(tag, &low, 8);
        std::memcpy(tag + 8, &high, 8);
    }
    if (!m_Placeholders.empty()) m_Placeholders.erase(m_Placeholders.begin());
    // 2.
    if (VuProgramSet* set = VuMicrocodeManager::GetSet(0)) set->ClearResidency();
    // 3.
    if (gUploadStream.IsOpen()) {
        CloseUploadBatch();
        gUploadStreamFlags[0] = gUploadStreamFlags[1] = 1;
    }
}

std::uint8_t* DrawList::End() {
    Finish();
    return CloseAsDmaList();
}

int DrawList::CloseInDmaStream() {
    Finish();
    DmaStream* parent = m_pParent;
    const std::uint32_t used = BytesUsed() & ~15u;
    const bool overflowed = m_Overflowed;
    CloseAsDmaAddress();
    if (parent) {
        if (overflowed)
            parent->m_Overflowed = true;  // the parent's pass is dropped whole
        else
            parent->m_pWrite += used;
    }
    m_pParent = nullptr;
    return 1;
}
