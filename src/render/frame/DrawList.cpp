/*
 * Builds the DMA chain of one drawing pass and ties the shared upload stream to its life. Begin
 * writes a fixed prologue into memory of its own, while OpenInDmaStream borrows the tail of a
 * parent stream and gives the used bytes back at the close. Both reopen gUploadStream, and End and
 * CloseInDmaStream both run Finish, which turns the first placeholder still pending into a real
 * tag and closes that stream. Room is checked at the writes, so a pass that overflows is carried
 * to its close and dropped there.
 */
#include "render/frame/DrawList.h"

#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "render/Camera.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/RenderLayer.h"
#include "render/frame/View.h"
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
    // The closing GIF tag has NLOOP 0 and EOP set: it brings no data and only marks the end of a
    // GIF packet.
    if (gUploadStream.m_UploadCount != 0) {
        gUploadStream.OpenCnt(kVifNop, kVifNop);
        gUploadStream.AppendGifTag(0, true, 0, 0, 0xF);
        gUploadStream.CloseTag();
        ++gUploadStream.m_FlushCount;
    }
    gUploadStream.CloseAsDmaList();
}

// Placeholders leave in the order they were written. One taken here is no longer Finish's to
// patch, so the taker has to fill it: a tag left at zero has DMA id 0, which ends a chain.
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

// The address is noted before the write, which moves m_pWrite. If the quadword did not fit, the
// entry is taken back, so no one later patches memory the stream does not own.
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
    // These addresses point into the last pass's memory; 0 stands for no camera block.
    m_CameraBlocks[0] = m_CameraBlocks[1] = 0;
    m_HasFrame1 = false;
    // 1. The placeholder, 2. the VU1 double buffer and PATH3.
    AddPlaceholder();
    // BASE 50 and OFFSET 241 put VU1's two buffers at quadwords 50 and 291 (50 + 241), above the
    // constants at 15 to 26.
    OpenCnt(kVifBase50, kVifOffset241);
    AppendWords(kVifMskpath3Off, kVifNop, kVifNop, kVifNop);
    CloseTag();
    // 3. TEXA and CLAMP_1.
    OpenCnt(kVifFlush, kVifDirect);
    OpenDirect();
    // NLOOP 2 has to match the number of A+D writes that follow before the tag closes.
    AppendGifTag(2, true, 0, 1, kGifRegsAd);
    AppendAd(KVO_GS_TEXA, 0x4000008080ull);
    AppendAd(KVO_GS_CLAMP_1, 0);
    CloseTag();
    // 4. The screen offset (VU1 quadword 24), 5. the GIF template (25-26).
    OpenCnt(kVifStcycl11, VifUnpackV4_32(1, 24));
    // The count given to VifUnpackV4_32 must equal the quadwords appended before CloseTag: one
    // here, two for the template below.
    AppendQuadword(0, 0);
    CloseTag();
    OpenCnt(kVifStcycl11, VifUnpackV4_32(2, 25));
    AppendGifTag(1, true, 0, 1, kGifRegsAd);
    AppendAd(KVO_GS_XYOFFSET_1, 0);
    CloseTag();
}

std::uint64_t DrawList::CurrentFrameValue() const {
    return m_HasFrame1 ? m_Frame1 : View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer());
}

// The list gets all the room DrawPacketHeapFree reports; how much it really used reaches
// AdvanceDrawPacketHeap only at the close.
void DrawList::BeginOnDrawHeap() { Begin(gPHeap, &AdvanceDrawPacketHeap, DrawPacketHeapFree()); }

// The parent's write pointer stays put until CloseInDmaStream, so nothing may be written to the
// parent in between: both would fill the same bytes. An overflow of the parent is passed on, and
// the list then starts out overflowed.
void DrawList::OpenInDmaStream(DmaStream& parent) {
    Open(parent.m_pWrite, static_cast<std::uint32_t>(parent.m_pEnd - parent.m_pWrite), nullptr);
    if (parent.Overflowed()) m_Overflowed = true;
    m_pParent = &parent;
    m_CameraBlocks[0] = m_CameraBlocks[1] = 0;
    m_Placeholders.clear();
    OpenUploadStream();
    AddPlaceholder();
}

void DrawList::Finish() {
    // 1. The first placeholder waits for VU1 and every GIF path.
    if (!m_Placeholders.empty() && !m_Overflowed) {
        std::uint8_t* tag = m_Placeholders.front();
        // A REF with QWC 0 moves no data, so its own address will do. The tag is there for its
        // upper half, which holds two VIF codes: NOP, then FLUSHA.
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
    // The size and the overflow flag are read before the stream is closed. Rounding down keeps the
    // parent on a quadword: 100 bytes used count as 96.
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

// Writes 16 quadwords of matrices into the chain's own memory and has the DMA jump over them. The
// NEXT tag goes in last, since its target is known only after the matrices are written.
void DrawList::AddCameraMatrices(const Camera& camera) {
    std::uint8_t* placeholder = m_pWrite;
    AppendQuadword(0, 0);
    if (m_Overflowed) return;
    static const Matrix44 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    m_CameraBlocks[0] = DmaAddressOf(m_pWrite);
    AppendBytes(&kIdentity, 64);
    AppendBytes(&camera.V1(), 64);
    AppendBytes(&camera.V2(), 64);
    m_CameraBlocks[1] = DmaAddressOf(m_pWrite);
    AppendBytes(&camera.V3(), 64);
    if (m_Overflowed) {
        m_CameraBlocks[0] = m_CameraBlocks[1] = 0;
        return;
    }
    const std::uint64_t next = kvoDmaTag(kDmaNext, 0, DmaAddressOf(m_pWrite));
    std::memcpy(placeholder, &next, 8);
    std::memset(placeholder + 8, 0, 8);
}

void DrawList::SetupCamera(const Camera& camera) {
    float width = camera.m_Viewport[2], height = camera.m_Viewport[3];
    if (camera.m_pLayer != nullptr) {
        width = camera.m_pLayer->m_Width;
        height = camera.m_pLayer->m_Height;
    }
    Matrix44 layer, guard;
    camera.GetScreenMatrix(&layer, width, height);
    camera.GetScreenMatrix(&guard, 4095.9375f, 4095.9375f);
    auto transposed = [](const Matrix44& m) {
        Matrix44 t;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) t.m[i][j] = m.m[j][i];
        return t;
    };
    const Matrix44 a = transposed(layer), b = transposed(guard);
    OpenCnt(kVifStcycl11, VifUnpackV4_32(9, 15));
    // The diagonal is the same before and after transposing. With it the block is 1 + 4 + 4 = 9
    // quadwords, filling 15 to 23 and ending just below the screen offset that Begin puts at 24.
    const float scale[4] = {layer.m[0][0], layer.m[1][1], layer.m[2][2], layer.m[3][3]};
    AppendBytes(scale, 16);
    AppendBytes(&a, 64);
    AppendBytes(&b, 64);
    CloseTag();
}
