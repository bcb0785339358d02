/*
 * Builds DMA chains that carry 16 x 16 macroblocks into GS memory, with the pixels referenced
 * where they lie instead of copied. An image has two chains: the constructor builds the macroblock
 * chain, which fixes each block's position and data address, and every placement rewrites the
 * header chain, which holds the buffer address. Moving a picture in video memory thus rewrites
 * only seven quadwords, but m_pData must stay where it is. BuildBlockImageUploadChain needs no
 * image: it fills a scratch chain shared by its calls and sends it itself.
 */
#include "render/frame/IPURGBBlockImage.h"

#include "foundation/MemPool.h"
#include "platform/dma/Dma.h"
#include "platform/dma/DmaAddress.h"
#include "render/frame/DmaStream.h"
#include "render/images/Texture.h"

#include <algorithm>
#include <cstring>

namespace {

// Must equal the default of m_TexelAddress, because BuildHeaderChain recognises an unplaced
// picture by this value.
constexpr std::uint32_t kNone = 0xFBADFF00u;
// With this descriptor the low half of each quadword is a value and the high half names the GS
// register it goes to.
constexpr std::uint64_t kGifAd = 0xE;
constexpr int kBitBltBuf = 0x50, kTrxPos = 0x51, kTrxReg = 0x52, kTrxDir = 0x53, kNop = 0x7F;

std::uint32_t AlignUp(std::uint32_t v, std::uint32_t a) { return (v + a - 1) / a * a; }

// nloop has 15 bits and is not masked here, so a larger count would run into the end-of-packet
// bit.
std::uint64_t GifTag(std::uint32_t nloop, bool eop, int flg, int nreg) {
    return nloop | (eop ? 1ull << 15 : 0) | static_cast<std::uint64_t>(flg) << 58 |
           static_cast<std::uint64_t>(nreg & 15) << 60;
}

void Put(std::uint64_t*& q, std::uint64_t lo, std::uint64_t hi) {
    q[0] = lo;
    q[1] = hi;
    q += 2;
}

// GS page of a pixel format, in pixels.
void PageSize(std::uint32_t psm, std::uint32_t* w, std::uint32_t* h) {
    // A page is 8192 bytes in every format, so fewer bits a pixel cover more pixels: 128 x 128 at
    // 4 bits is 8192 bytes.
    switch (psm) {
    case 2: case 10: case 50: case 58: *w = 64, *h = 64; break;
    case 19: *w = 128, *h = 64; break;
    case 20: *w = 128, *h = 128; break;
    default: *w = 64, *h = 32; break;
    }
}

std::uint64_t* AllocChain(std::uint32_t qwc) {
    auto* p = static_cast<std::uint64_t*>(MemAlign(16, std::size_t{qwc} * 16));
    if (p != nullptr) std::memset(p, 0, std::size_t{qwc} * 16);
    return p;
}

}  // namespace

std::uint32_t IpuMacroblockQuadwords(std::uint32_t pixelFormat) {
    // A macroblock is 256 pixels: at 32 bits that is 1024 bytes or 64 quadwords, at 4 bits 128
    // bytes or 8.
    switch (pixelFormat) {
    case 0: case 48: return 64;
    case 1: case 49: return 48;
    case 2: case 10: case 50: case 58: return 32;
    case 19: case 27: return 16;
    default: return 8;  // 20, 36, 44
    }
}

std::uint32_t BuildBlockImageUploadChain(const unsigned char* data, std::uint32_t vramAddress, std::uint32_t columns,
                                         std::uint32_t rows, std::uint32_t pixelFormat) {
    // The scratch area: eight quadwords a macroblock, grown on demand.
    static std::uint64_t* s_Scratch = nullptr;
    static std::size_t s_ScratchEntries = 0;
    const std::size_t entries = std::size_t{columns} * rows;
    if (data == nullptr || entries == 0) return 0;
    if (entries > s_ScratchEntries) {
        Free(s_Scratch);
        s_Scratch = static_cast<std::uint64_t*>(MemAlign(128, entries * 128));
        // A failed allocation leaves the capacity at zero, so the next call tries again.
        s_ScratchEntries = s_Scratch != nullptr ? entries : 0;
        if (s_Scratch == nullptr) return 0;
    }
    const std::uint32_t qwc = IpuMacroblockQuadwords(pixelFormat);
    // The buffer width counts units of 64 pixels: 20 columns are 320 pixels, giving 5. Fewer than
    // 4 columns would give 0, hence the minimum.
    const std::uint64_t dbw = std::max<std::uint32_t>(1, columns * 16 / 64);
    std::uint64_t* q = s_Scratch;
    std::uint64_t* lastRef = nullptr;
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c) {
            // Six quadwords follow inline: a GIF tag, four register writes and the image tag. This
            // tag and the closing reference bring the entry to eight.
            Put(q, kvoDmaTag(KVO_DMA_CNT, 6, 0), 0);
            Put(q, GifTag(4, false, 0, 1), kGifAd);
            Put(q, std::uint64_t{(vramAddress / 256) & 0x3FFF} << 32 | (dbw & 0x3F) << 48 |
                       std::uint64_t{pixelFormat & 0x3F} << 56,
                kBitBltBuf);
            Put(q, std::uint64_t{16 * c} << 32 | std::uint64_t{16 * r} << 48, kTrxPos);
            Put(q, 16ull | 16ull << 32, kTrxReg);
            // Writing the direction starts the transfer, so buffer, position and size must be set
            // before it.
            Put(q, 0, kTrxDir);
            Put(q, GifTag(qwc, true, 2, 0), 0);
            // Remembered so that the final reference can become a REFE, which ends the chain after
            // its data.
            lastRef = q;
            Put(q, kvoDmaTag(KVO_DMA_REF, qwc, ToDmaAddress(data)), 0);
            data += std::size_t{qwc} * 16;
        }
    *lastRef = kvoDmaTag(KVO_DMA_REFE, qwc, static_cast<std::uint32_t>(*lastRef >> 32));
    const std::uint32_t chain = ToDmaAddress(s_Scratch);
    WaitForGraphicsDma();
    SendChainOnGif(chain);
    return chain;
}

std::uint32_t IpuBytesPerMacroblock(std::uint32_t pixelFormat) {
    return pixelFormat == 2 ? 512 : pixelFormat == 20 ? 128 : 1024;
}

// Sizes round down to whole macroblocks: a width of 100 gives 6 columns, and Width() then returns
// 96.
IPURGBBlockImage::IPURGBBlockImage(unsigned int width, unsigned int height, unsigned int pixelFormat,
                                   unsigned char* data)
    : m_PixelFormat(pixelFormat), m_Columns(width / 16), m_Rows(height / 16) {
    m_BytesPerMacroblock = IpuBytesPerMacroblock(pixelFormat);
    if (data != nullptr) {
        m_pData = data;
    } else {
        const std::size_t bytes = std::size_t{m_Columns} * m_Rows * m_BytesPerMacroblock;
        m_pData = static_cast<unsigned char*>(MemAlign(128, bytes == 0 ? 16 : bytes));
        if (m_pData != nullptr) {
            CMemPoolGlobal::globalHeap.SetBlockType(m_pData, 2);
            std::memset(m_pData, 0, bytes);
        }
        m_OwnsData = 1;
    }
    // Six quadwords a macroblock plus the closing RET: 320 x 240 is 300 macroblocks, so 1801.
    m_MacroblockQwc = m_Columns * m_Rows * 6 + 1;
    m_pHeaderChain = AllocChain(m_HeaderQwc);
    m_pMacroblockChain = AllocChain(m_MacroblockQwc);
    BuildMacroblockChain(0, 0);
    BuildHeaderChain();
}

IPURGBBlockImage::~IPURGBBlockImage() {
    if (m_OwnsData) Free(m_pData);
    Free(m_pHeaderChain);
    Free(m_pMacroblockChain);
}

// For 320 x 240, format 0 rounds to 320 x 256 and takes 327680 bytes (40 pages); format 20 rounds
// to 384 x 256 and takes 49152 (6 pages).
std::uint32_t IPURGBBlockImage::VramBytes() const {
    std::uint32_t pw, ph;
    PageSize(m_PixelFormat, &pw, &ph);
    const std::uint32_t pixels = AlignUp(Width(), pw) * AlignUp(Height(), ph);
    return m_PixelFormat == 20 ? pixels / 2 : m_PixelFormat == 2 ? pixels * 2 : pixels * 4;
}

std::uint32_t IPURGBBlockImage::UploadChainAddress() const { return ToDmaAddress(m_pHeaderChain); }

void IPURGBBlockImage::PlaceInArena(VramArena& arena) {
    const std::uint32_t at = AlignUp(arena.m_Next, 8192);
    // The arena advances even when the picture does not fit, so later placements fail too until
    // m_Next is set back.
    arena.m_Next = at + VramBytes();
    m_TexelAddress = arena.m_Next > arena.m_Limit ? kNone : at;
    m_ClutAddress = kNone;
    BuildHeaderChain();
}

void IPURGBBlockImage::PlaceWithClut(VramArena& texels, VramArena& cluts) {
    // Must come first, because it clears the colour table address.
    PlaceInArena(texels);
    const std::uint32_t at = AlignUp(cluts.m_Next, 256);
    cluts.m_Next = at + 32;
    m_ClutAddress = cluts.m_Next > cluts.m_Limit ? kNone : at;
    BuildHeaderChain();
}

void IPURGBBlockImage::PlaceWithClutAddress(VramArena& texels, std::uint32_t clutAddress) {
    PlaceInArena(texels);
    m_ClutAddress = clutAddress;
    BuildHeaderChain();
}

void IPURGBBlockImage::PlaceInStreamingArea(StreamingArea& area, std::uint32_t pages) {
    // The caller chooses the size and it is not checked against VramBytes().
    const std::uint32_t at = area.Allocate(pages * 8192);
    m_TexelAddress = at;  // the none address when the area has no room
    m_ClutAddress = kNone;
    BuildHeaderChain();
}

void IPURGBBlockImage::ForgetPlacement() {
    m_TexelAddress = kNone;
    m_ClutAddress = kNone;
    BuildHeaderChain();
}

void IPURGBBlockImage::SetPlacement(std::uint32_t texelAddress, std::uint32_t clutAddress) {
    m_TexelAddress = texelAddress;
    m_ClutAddress = clutAddress;
    BuildHeaderChain();
}

void IPURGBBlockImage::AddUploadPackets(DmaStream& stream) const {
    if (m_pHeaderChain == nullptr || m_pMacroblockChain == nullptr) return;
    // Everything but the closing END: the macroblock chain returns into the
    // stream, which goes on after the header's last packet.
    for (int i = 0; i < 6; ++i) stream.AppendQuadword(m_pHeaderChain[2 * i], m_pHeaderChain[2 * i + 1]);
}

void IPURGBBlockImage::BuildHeaderChain() {
    if (m_pHeaderChain == nullptr) return;
    std::uint64_t* q = m_pHeaderChain;
    const std::uint32_t unit = (m_PixelFormat == 19 || m_PixelFormat == 20) ? 128 : 64;
    const std::uint64_t dbw = AlignUp(Width(), unit) / 64;
    // An unplaced picture is encoded as base 0, so the chain alone does not show that it has no
    // place.
    const std::uint64_t dbp = m_TexelAddress == kNone ? 0 : m_TexelAddress / 256;
    // CALL sends the three quadwords after it, then the macroblock chain, whose RET resumes at the
    // CNT below.
    Put(q, kvoDmaTag(KVO_DMA_CALL, 3, ToDmaAddress(m_pMacroblockChain)), 0);
    Put(q, GifTag(2, false, 0, 1), kGifAd);
    Put(q, (dbp & 0x3FFF) << 32 | (dbw & 0x3F) << 48 | static_cast<std::uint64_t>(m_PixelFormat & 0x3F) << 56,
        kBitBltBuf);
    Put(q, 16ull | 16ull << 32, kTrxReg);
    Put(q, kvoDmaTag(KVO_DMA_CNT, 1, 0), 0);
    // An empty packet whose only purpose is the end-of-packet flag, which the macroblock image
    // tags leave clear.
    Put(q, GifTag(0, true, 0, 1), kNop);
    Put(q, kvoDmaTag(KVO_DMA_END, 0, 0), 0);
}

void IPURGBBlockImage::BuildMacroblockChain(unsigned int originX, unsigned int originY) {
    if (m_pMacroblockChain == nullptr) return;
    std::uint64_t* q = m_pMacroblockChain;
    const std::uint32_t qwc = m_BytesPerMacroblock / 16;
    const unsigned char* data = m_pData;
    for (std::uint32_t r = 0; r < m_Rows; ++r)
        for (std::uint32_t c = 0; c < m_Columns; ++c) {
            Put(q, kvoDmaTag(KVO_DMA_CNT, 4, 0), 0);
            Put(q, GifTag(2, false, 0, 1), kGifAd);
            Put(q, static_cast<std::uint64_t>(originX + 16 * c) << 32 | static_cast<std::uint64_t>(originY + 16 * r) << 48,
                kTrxPos);
            // Needed for every block, since this write starts its transfer; the buffer and size
            // from the header stay in force.
            Put(q, 0, kTrxDir);
            Put(q, GifTag(qwc, false, 2, 0), 0);
            Put(q, kvoDmaTag(KVO_DMA_REF, qwc, ToDmaAddress(data)), 0);
            data += m_BytesPerMacroblock;
        }
    Put(q, kvoDmaTag(KVO_DMA_RET, 0, 0), 0);
}
