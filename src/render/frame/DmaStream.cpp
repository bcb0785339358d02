/*
 * Builds DMA chains for the graphics hardware in a caller's buffer or a packet heap, then sends
 * them and waits for the units. A DmaStream is opened, filled through Reserve, and closed; tags
 * are written with a count of 0 that is patched when they are closed. Running out of room sets a
 * lasting flag instead of failing at each call, and WriteEndTag then turns the pass into an empty
 * chain. A finished chain is passed around as a pointer to its END tag, which also records where
 * the chain starts.
 */
#include "render/frame/DmaStream.h"

#include "foundation/CrashScreen.h"

#include "platform/dma/Dma.h"
#include "platform/dma/DmaAddress.h"
#include "platform/gs/Gs.h"
#include "platform/vu/Vif.h"
#include "platform/vu/VuMemory.h"
#include "render/frame/PacketMemory.h"

#include <cstring>

// Counts the passes WriteEndTag had to give up for lack of room.
std::uint32_t gDroppedPasses = 0;
DmaChannels gDmaChannels;

namespace {

// Reserve keeps this much free at all times, so a pass that overflows can still be ended.
constexpr std::size_t kEndTagBytes = 16;

// Copies bytes because the write position moves in steps of 4 and need not be aligned to 8.
void Store64(std::uint8_t* at, std::uint64_t v) { std::memcpy(at, &v, 8); }
std::uint64_t Load64(const std::uint8_t* at) {
    std::uint64_t v;
    std::memcpy(&v, at, 8);
    return v;
}
void Store32(std::uint8_t* at, std::uint32_t v) { std::memcpy(at, &v, 4); }

}  // namespace

// An address the DMA cannot reach becomes 0, the same value DmaChainStart gives for no chain.
std::uint32_t DmaAddressOf(const void* p) {
    const std::uint32_t a = ToDmaAddress(p);
    return a == KVO_DMA_BAD_ADDRESS ? 0 : a;
}

void DmaStream::Open(std::uint8_t* start, std::uint32_t bytes, DmaCloseCallback close) {
    m_pStart = m_pWrite = start;
    m_pEnd = start ? start + bytes : nullptr;
    m_pOpenTag = m_pOpenDirect = nullptr;
    m_Close = close;
    m_UploadCount = m_FlushCount = m_ByteCount = 0;
    // Less than an END tag's room cannot even close: taken as overflowed.
    m_Overflowed = start == nullptr || bytes < kEndTagBytes;
}

// The stream takes all the free room, and the heap learns the used size only through the callback
// in Close. A second stream opened on the same heap before that would start at the same bytes.
void DmaStream::OpenOnDrawHeap() { Open(gPHeap, DrawPacketHeapFree(), &AdvanceDrawPacketHeap); }
void DmaStream::OpenOnUploadHeap() { Open(gUploadHeap, UploadPacketHeapFree(), &AdvanceUploadPacketHeap); }

// Once a request fails the later ones fail too, so no smaller write can slip in behind a gap. A
// 48-byte buffer takes two quadwords; the third finds 16 bytes left where 32 are needed and marks
// the overflow.
std::uint8_t* DmaStream::Reserve(std::size_t bytes) {
    if (m_Overflowed) return nullptr;
    if (static_cast<std::size_t>(m_pEnd - m_pWrite) < bytes + kEndTagBytes) {
        m_Overflowed = true;
        return nullptr;
    }
    std::uint8_t* at = m_pWrite;
    m_pWrite += bytes;
    return at;
}

void DmaStream::AppendQuadword(std::uint64_t low, std::uint64_t high) {
    if (std::uint8_t* at = Reserve(16)) {
        Store64(at, low);
        Store64(at + 8, high);
    }
}

void DmaStream::AppendWords(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    AppendQuadword(a | static_cast<std::uint64_t>(b) << 32, c | static_cast<std::uint64_t>(d) << 32);
}

void DmaStream::AppendWord(std::uint32_t word) {
    if (std::uint8_t* at = Reserve(4)) Store32(at, word);
}

void DmaStream::AppendBytes(const void* data, std::uint32_t bytes) {
    // Rounds down to whole words, so 10 bytes copy 8. This keeps the position a multiple of 4,
    // which the padding loops need to reach their target.
    bytes &= ~3u;
    if (std::uint8_t* at = Reserve(bytes)) std::memcpy(at, data, bytes);
}

// Alignment is counted from the start of the stream, not from the address. The overflow test ends
// the loop, since the position stops moving once Reserve fails.
void DmaStream::PadTo16() {
    while (!m_Overflowed && ((m_pWrite - m_pStart) & 15) != 0) AppendWord(0);
}

// Leaves one free word in the quadword: from offset 20 it fills 20 and 24 and stops at 28. A VIF
// code written there has its data begin on the next quadword.
void DmaStream::PadToLastWord() {
    while (!m_Overflowed && ((m_pWrite - m_pStart) & 15) != 12) AppendWord(0);
}

// Works on the DMA address in steps of 16, so the position must already be on a quadword.
void DmaStream::AlignTo64() {
    while (!m_Overflowed && (DmaAddressOf(m_pWrite) & 63) != 0) AppendQuadword(0, 0);
}

// The count stays 0 until CloseTag, so close one tag before opening the next. If there is no room
// the open tag is null, and OpenDirect and CloseTag then do nothing.
void DmaStream::OpenCnt(std::uint32_t vif0, std::uint32_t vif1) {
    std::uint8_t* at = Reserve(16);
    m_pOpenTag = at;
    if (!at) return;
    Store64(at, static_cast<std::uint64_t>(kDmaCnt) << 28);
    Store32(at + 8, vif0);
    Store32(at + 12, vif1);
}

void DmaStream::OpenDirect(bool hl) {
    if (!m_pOpenTag) return;
    // The code goes in the tag's last word, replacing the second VIF word given to OpenCnt, so
    // that its data starts right behind the tag.
    m_pOpenDirect = m_pOpenTag + 12;
    Store32(m_pOpenDirect, hl ? kVifDirectHl : kVifDirect);
}

void DmaStream::CloseDirect() {
    if (!m_pOpenDirect) return;
    std::uint32_t code;
    std::memcpy(&code, m_pOpenDirect, 4);
    // Skips the 4 bytes of the code itself. With five quadwords behind the tag the position is tag
    // + 96, and 96 - 12 - 4 = 80 bytes gives 5, the same count CloseTag finds as 96 / 16 - 1.
    const auto qwc = static_cast<std::uint32_t>((m_pWrite - m_pOpenDirect - 4) / 16);
    Store32(m_pOpenDirect, (code & 0xFF000000u) | (qwc & 0xFFFF));
    m_pOpenDirect = nullptr;
}

void DmaStream::CloseTag() {
    // An open DIRECT shares the tag's data, so its count is settled at the same write position.
    if (m_pOpenDirect) CloseDirect();
    if (!m_pOpenTag) return;
    const auto qwc = static_cast<std::uint32_t>((m_pWrite - m_pOpenTag) / 16 - 1);
    Store64(m_pOpenTag, (Load64(m_pOpenTag) & ~0xFFFFull) | (qwc & 0xFFFF));
    m_pOpenTag = nullptr;
}

void DmaStream::AppendTag(int id, std::uint32_t qwc, std::uint32_t address, std::uint32_t vif0, std::uint32_t vif1) {
    AppendQuadword(kvoDmaTag(id, qwc, address), vif0 | static_cast<std::uint64_t>(vif1) << 32);
}

// Reports the used size in whole quadwords and writes no END tag. The cleared pointers make a
// second call do nothing, and a later append finds no room.
void DmaStream::Close() {
    if (m_Close && m_pStart) m_Close(static_cast<std::uint32_t>((m_pWrite - m_pStart) & ~std::ptrdiff_t{15}));
    m_pStart = m_pWrite = m_pEnd = nullptr;
    m_pOpenTag = m_pOpenDirect = nullptr;
}

std::uint32_t DmaStream::CloseAsDmaAddress() {
    // Taken first because Close clears the start pointer.
    const std::uint32_t start = DmaAddressOf(m_pStart);
    Close();
    return start;
}

std::uint8_t* DmaStream::WriteEndTag() {
    if (m_pStart == nullptr) return nullptr;
    if (static_cast<std::size_t>(m_pEnd - m_pStart) < kEndTagBytes) {
        // Opened without room even for its END tag (its heap half was used
        // up): no chain at all, nothing written.
        ++gDroppedPasses;
        return nullptr;
    }
    // The write position goes back to the start, so the chain's recorded address still leads to a
    // valid END tag and the heap gets back all but 16 bytes.
    if (m_Overflowed) {
        // Everything written is given up; the END tag at the start (room for
        // it was kept) makes the pass an empty chain.
        m_pWrite = m_pStart;
        m_pOpenTag = m_pOpenDirect = nullptr;
        ++gDroppedPasses;
    }
    std::uint8_t* tag = m_pWrite;
    // An END tag with count 0 transfers nothing, which leaves its address field free to hold the
    // start of the chain for DmaChainStart and JoinDmaChains.
    Store64(tag, kvoDmaTag(kDmaEnd, 0, DmaAddressOf(m_pStart)));
    Store64(tag + 8, 0);
    m_pWrite += kEndTagBytes;
    return tag;
}

std::uint8_t* DmaStream::CloseAsDmaList() {
    std::uint8_t* tag = WriteEndTag();
    Close();
    return tag;
}

// Only writes the tag: the stream's pointers stay set and the callback has not run, so the used
// room is reported when Close is called.
std::uint32_t DmaStream::CloseWithEndTag() {
    const std::uint32_t start = DmaAddressOf(m_pStart);
    WriteEndTag();
    return start;
}

std::uint32_t DmaChainStart(const std::uint8_t* handle) {
    return handle ? static_cast<std::uint32_t>(Load64(handle) >> 32) : 0;
}

// Gives one chain that runs a, then b, with b as its handle. For starts 0x1000 and 0x2000, a's END
// becomes a NEXT to 0x2000 and b's END now records 0x1000. Both tags are read before either is
// changed. The two must be different chains, and a is no longer a handle afterwards.
std::uint8_t* JoinDmaChains(std::uint8_t* a, std::uint8_t* b) {
    if (a == nullptr) return b;
    if (b == nullptr) return a;
    const std::uint64_t aTag = Load64(a), bTag = Load64(b);
    const std::uint64_t aStart = aTag >> 32, bStart = bTag >> 32;
    Store64(b, (bTag & 0xFFFFFFFFull) | aStart << 32);
    Store64(a, ((aTag & 0xFFFFFFFFull) & ~(7ull << 28)) | static_cast<std::uint64_t>(kDmaNext) << 28 | bStart << 32);
    return b;
}

void AddImageUpload(DmaStream& stream, const void* data, std::uint32_t bytes, std::uint32_t width,
                    std::uint32_t height, std::uint32_t vramByteAddress, int psm, int extraLevels, bool final,
                    std::uint32_t givenWidth) {
    const auto* texels = static_cast<const std::uint8_t*>(data);
    for (int level = 0; level <= extraLevels; ++level) {
        const std::uint32_t align = (psm == KVO_GS_PSMT8 || psm == KVO_GS_PSMT4) ? 128 : 64;
        // Buffer width is in units of 64 pixels, and 8- and 4-bit formats round up to two units: a
        // width of 32 gives 2 there and 1 otherwise. A given width is already in these units and
        // applies to level 0 only.
        const std::uint32_t bufferWidth =
            givenWidth != 0 && level == 0 ? givenWidth : (width + align - 1) / align * align / 64;
        stream.OpenCnt(kVifNop, kVifDirectHl);
        stream.OpenDirect(true);
        stream.AppendGifTag(4, false, 0, 1, kGifRegsAd);
        stream.AppendAd(KVO_GS_BITBLTBUF, static_cast<std::uint64_t>(vramByteAddress / 256) << 32 |
                                              static_cast<std::uint64_t>(bufferWidth) << 48 |
                                              static_cast<std::uint64_t>(psm) << 56);
        stream.AppendAd(KVO_GS_TRXPOS, 0);
        stream.AppendAd(KVO_GS_TRXREG, static_cast<std::uint64_t>(height) << 32 | width);
        stream.AppendAd(KVO_GS_TRXDIR, 0);
        stream.CloseTag();
        // Rounds up to whole quadwords, so the source must be readable to the next multiple of 16
        // bytes.
        std::uint32_t left = (bytes + 15) / 16;
        const std::uint8_t* from = texels;
        while (left > 0) {
            // The GIF tag's loop count has 15 bits, so larger images are split: 1048576 bytes are
            // 65536 quadwords, sent as 32767, 32767 and 2.
            const std::uint32_t chunk = left < 0x7FFF ? left : 0x7FFF;
            stream.OpenCnt(kVifNop, kVifDirectHl | 1);
            stream.AppendGifTag(chunk, false, 2, 0, 0);
            stream.CloseTag();
            // The texels are referenced, not copied, so they must stay in place until the transfer
            // has finished.
            stream.AppendTag(kDmaRef, chunk, DmaAddressOf(from), kVifNop, kVifDirectHl | chunk);
            from += chunk * 16;
            left -= chunk;
        }
        // Levels lie back to back in both the source and video memory, each a quarter of the bytes
        // of the one before.
        texels += bytes;
        vramByteAddress += bytes;
        width /= 2;
        height /= 2;
        bytes /= 4;
    }
    // The tags above leave the GIF packet open, so several uploads can follow one another; the
    // last one closes it with an empty tag.
    if (final) {
        stream.OpenCnt(kVifNop, kVifDirectHl | 1);
        stream.AppendGifTag(0, true, 1, 0, 0xF);
        stream.CloseTag();
    }
}

// These senders take DMA addresses, such as DmaChainStart or CloseAsDmaAddress return, not
// pointers.
void SendChainOnVif1(std::uint32_t address) { kvoDmaSendChain(KVO_DMA_VIF1, address, true); }
void SendNormalOnVif1(std::uint32_t address, std::uint32_t qwc) { kvoDmaSendNormal(KVO_DMA_VIF1, address, qwc); }
void SendChainOnGif(std::uint32_t address) { kvoDmaSendChain(KVO_DMA_GIF, address, false); }
void SendNormalOnGif(std::uint32_t address, std::uint32_t qwc) { kvoDmaSendNormal(KVO_DMA_GIF, address, qwc); }
void SendChainOnVif0(std::uint32_t address) { kvoDmaSendChain(KVO_DMA_VIF0, address, true); }

void KickGifChain(std::uint32_t address, int wait) {
    kvoDmaWrite(KVO_DMA_GIF, KVO_DMA_QWC, 0);
    kvoDmaWrite(KVO_DMA_GIF, KVO_DMA_TADR, address);
    // Written last because it starts the channel: the count must already be 0 and the tag address
    // set, so that the transfer begins by reading the first tag.
    kvoDmaWrite(KVO_DMA_GIF, KVO_DMA_CHCR, 0x105);
    // The wait ends as soon as either the channel has stopped or the tested GIF status bits are
    // clear.
    if (wait)
        while ((kvoDmaRead(KVO_DMA_GIF, KVO_DMA_CHCR) & KVO_DMA_CHCR_STR) && (kvoGifRead(KVO_GIF_STAT) & 0xC00)) {
        }
}

int WaitForGraphicsUnits(int query) {
    if (query != 0) return GraphicsPathBusy();
    return WaitGraphicsIdle();
}

// The channels are waited for first, since they could still feed units that looked idle a moment
// earlier.
void WaitForGraphicsDma() {
    kvoDmaWait(KVO_DMA_GIF);
    kvoDmaWait(KVO_DMA_VIF1);
    WaitForGraphicsUnits(0);
}

void WaitForVif1() {
    kvoDmaWait(KVO_DMA_VIF1);
    // The channel can finish while the VIF is still working through what it received, so its own
    // status is polled too.
    while (kvoVifRead(1, KVO_VIF_STAT) & 3) {
    }
}

void ResetVifUnits() {
    kvoVifReset(1);
    // Read first so that the register's other bits keep their values.
    kvoVifWrite(0, KVO_VIF_ERR, kvoVifRead(0, KVO_VIF_ERR) | 6);
    kvoVifWrite(1, KVO_VIF_ERR, kvoVifRead(1, KVO_VIF_ERR) | 6);
}

void ResetGraphicsDevices(DmaChannels& channels) {
    kvoVifReset(0);
    kvoVuReset(0);
    kvoVifReset(1);
    kvoVuReset(1);
    ResetVifUnits();
    kvoDmaResetAll();
    ResetGraphicsPath();
    channels.m_Initialised = 1;
    for (int i = 0; i < 10; ++i) {
        // A handle is simply the channel's number. Tag transfer is enabled for the channels up to
        // the GIF one and left off for the rest.
        channels.m_Handles[i] = i;
        channels.m_Control[i] = i <= KVO_DMA_GIF ? KVO_DMA_CHCR_TTE : 0;
    }
}
