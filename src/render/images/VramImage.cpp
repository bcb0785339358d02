/*
 * Lays out a picture's mip levels, CLUT and optional extra buffer in GS pages, and builds the GIF
 * packet of register writes that selects the picture. The layout holds byte offsets from the start
 * of the texels, so it must be computed before the registers, which add those offsets to the texel
 * block. When the texels or the CLUT move later, the address setters patch fields of the stored
 * packet in place, and the select methods copy the packet into a DMA stream. A small bump
 * allocator here hands out the video memory ranges of the arenas.
 */
#include "render/images/VramImage.h"

#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "render/frame/DmaStream.h"
#include "render/images/BitMap.h"

#include <algorithm>

VramArena gTextureArena;
VramArena gClutArena;
VramArena gHFormatArena;
// Both pairs point at the same CLUT arena, so colour tables placed through either one use up the
// same room.
VramArenaPair gMainArenaPair = {&gTextureArena, &gClutArena};
VramArenaPair gHArenaPair = {&gHFormatArena, &gClutArena};

namespace {

constexpr std::uint32_t kVramPage = 8192;

// Rounds the quotient up, so CeilDiv(65, 64) is 2; a zero divisor gives 0 instead of a division
// fault.
std::uint32_t CeilDiv(std::uint32_t a, std::uint32_t b) { return b == 0 ? 0 : (a + b - 1) / b; }
std::uint32_t RoundUp(std::uint32_t a, std::uint32_t b) { return CeilDiv(a, b) * b; }

// Smallest n with 2^n at least v: 100 gives 7, and 0 or 1 gives 0. The cap of 15 keeps the result
// within the 4-bit size fields of TEX0.
int Log2Ceil(int v) {
    int n = 0;
    while ((1 << n) < v && n < 15) ++n;
    return n;
}

// The formats' geometry; formats the GS does not have are laid out as
// PSMCT32.
const GsPsmInfo& Geometry(int psm) {
    const GsPsmInfo* info = GsGetPsmInfo(psm);
    return info != nullptr ? *info : *GsGetPsmInfo(KVO_GS_PSMCT32);
}

// Masks before shifting, so a value too large for its field loses its high bits instead of
// spilling into the neighbouring field.
std::uint64_t Field(std::uint64_t v, int lo, int bits) { return (v & ((1ull << bits) - 1)) << lo; }

}  // namespace

// Bump allocation: m_Next is rounded up to the alignment and then moved past the new range. With
// m_Next at 300, an alignment of 256 and 1000 bytes, the range starts at 512 and m_Next becomes
// 1512. An end equal to m_Limit still fits. The sum is taken in 64 bits so that a huge size cannot
// wrap round and pass the limit test.
std::uint32_t AllocateInArena(VramArena& arena, std::uint32_t bytes, std::uint32_t alignment) {
    const std::uint64_t start = RoundUp(arena.m_Next, alignment);
    const std::uint64_t end = start + bytes;
    // A refused allocation leaves the arena as it was, so that smaller ones
    // after it still find their room.
    if (arena.m_Limit < end) return kVramNone;
    arena.m_Next = static_cast<std::uint32_t>(end);
    return static_cast<std::uint32_t>(start);
}

// Multiplies the table's width and height by the CLUT format's nibbles per entry, then halves that
// to get bytes. Direct-colour formats need no table and give 0. The masks keep both indices below
// 64.
std::uint32_t ClutVramBytes(int texelPsm, int clutPsm) {
    if (!IsIndexedPsm(texelPsm)) return 0;
    const std::size_t t = std::size_t(texelPsm) & 63, c = std::size_t(clutPsm) & 63;
    return std::uint32_t(gVramClutDimensionsInPixelsArray[t][0]) * gVramClutDimensionsInPixelsArray[t][1] *
           gVramNibbleSizeArray[c] / 2;
}

VramLayout::VramLayout(int width, int height, int psm, int mipLevels, int clutPsm, int extraPsm) {
    Compute(width, height, psm, mipLevels, clutPsm, extraPsm);
}

// Works in blocks inside page groups. A level either goes into the free blocks of the current
// group or opens a new group of whole pages at the end, after which the older group's free space
// is no longer considered. Negative sizes and level counts are treated as 0. The addresses are
// offsets, to which the caller's texel address is added later.
void VramLayout::Compute(int width, int height, int psm, int mipLevels, int clutPsm, int extraPsm) {
    const GsPsmInfo& g = Geometry(psm);
    const std::uint32_t pw = g.pageWidth, ph = g.pageHeight, bw = g.blockWidth, bh = g.blockHeight;
    const std::uint32_t bx = pw / bw, by = ph / bh;
    m_PageCount = 0;
    // One entry more than mipLevels, because level 0 is the full-size picture.
    m_Levels.assign(static_cast<std::size_t>(std::max(mipLevels, 0)) + 1, Level{});
    std::uint32_t pages = 0, groupBase = 0, across = 0, down = 0, freeColumns = 0, freeRows = 0, freeX = 0,
                  freeY = 0;
    std::uint8_t tbw = 0;
    std::uint32_t w = static_cast<std::uint32_t>(std::max(width, 0)), h = static_cast<std::uint32_t>(std::max(height, 0));
    for (std::size_t i = 0; i < m_Levels.size(); ++i) {
        if (i > 0) {
            w /= 2;
            h /= 2;
        }
        const std::uint32_t k = CeilDiv(w, bw), j = CeilDiv(h, bh);
        Level& level = m_Levels[i];
        // A level packs into the group's free blocks only where the GS,
        // reading it from its own start block, finds each of its blocks
        // where the group's layout put it.
        auto fits = [&](std::uint32_t col0, std::uint32_t row0, std::uint32_t address) {
            // Compares block numbers, counting 256-byte blocks and 32 blocks to a page. Both sides
            // use the group's page width, because a packed level is also read with the group's
            // buffer width. The order of blocks within a page is not linear, so a free rectangle
            // of the right size can still fail here.
            const std::uint32_t start = address / 256, base = groupBase / 256;
            auto block = [&](std::uint32_t c, std::uint32_t r) {
                return ((r / by) * across + c / bx) * 32 + kvoGsBlockOffset(psm, int(c % bx), int(r % by)) / 256;
            };
            for (std::uint32_t r = 0; r < j; ++r)
                for (std::uint32_t c = 0; c < k; ++c)
                    if (start + block(c, r) != base + block(col0 + c, row0 + r)) return false;
            return true;
        };
        // Candidate starts: the first free block row in the group's bottom page row, and the first
        // free block column in its rightmost page. At level 0 there is no group yet, and the i > 0
        // tests below keep these values from being used.
        const std::uint32_t belowAddress =
            groupBase + across * (down - 1) * kVramPage + kvoGsBlockOffset(psm, 0, int(by - freeRows));
        const std::uint32_t besideAddress =
            groupBase + (across - 1) * kVramPage + kvoGsBlockOffset(psm, int(bx - freeColumns), 0);
        // Wide levels try the rows below and the others try the columns beside. The direction that
        // was not chosen is not tried as a fallback; the level opens a new group instead.
        if (i > 0 && h < w && freeRows >= j && fits(0, (down - 1) * by + (by - freeRows), belowAddress)) {
            level.m_X = 0;
            level.m_Y = static_cast<std::uint16_t>(freeY);
            level.m_Address = belowAddress;
            freeRows -= j;
            freeY += j * bh;
        } else if (i > 0 && h >= w && freeColumns >= k && fits((across - 1) * bx + (bx - freeColumns), 0, besideAddress)) {
            level.m_X = static_cast<std::uint16_t>(freeX);
            level.m_Y = 0;
            level.m_Address = besideAddress;
            freeColumns -= k;
            freeX += k * bw;
        } else {
            groupBase = pages * kVramPage;
            // For a PSMT8 picture 100 wide, whose pages are 128 by 64, across is 1 and the buffer
            // width becomes 1 * 128 / 64 = 2. The minimum of one page keeps the width from being 0
            // for an empty picture.
            across = CeilDiv(w, pw);
            // The group's width in 64-pixel units, whole pages across: the
            // GS reads an odd width as half a page row for the 8- and 4-bit
            // formats, whose pages are 128 pixels wide.
            tbw = static_cast<std::uint8_t>(std::max<std::uint32_t>(across, 1) * pw / 64);
            down = CeilDiv(h, ph);
            pages += across * down;
            level.m_Address = groupBase;
            level.m_X = level.m_Y = 0;
            // What is left over in the last page of each direction. A 64x32 PSMT8 level takes 4 by
            // 2 blocks of 16x16 in a page of 8 by 4, leaving 4 free columns from x = 64 and 2 free
            // rows from y = 32. A 32x16 level after it then goes below, at y = 32, and leaves 1
            // free row.
            freeColumns = RoundUp(k, bx) - k;
            freeX = k * bw;
            freeRows = RoundUp(j, by) - j;
            freeY = j * bh;
        }
        level.m_GroupBase = groupBase;
        level.m_Tbw = tbw;
    }
    // The CLUT: in the last page group's free blocks where the formats allow.
    m_ClutOffset = 0;
    // Only these two pairings try to share the last group; the other indexed cases take a page of
    // their own. A direct-colour format sets neither flag, so its CLUT offset stays 0 and no page
    // is added.
    const bool shares = (psm == KVO_GS_PSMT8 && clutPsm == KVO_GS_PSMCT32) ||
                        (psm == KVO_GS_PSMT4 && clutPsm == KVO_GS_PSMCT16);
    const bool ownPage = (psm == KVO_GS_PSMT8 && clutPsm != KVO_GS_PSMCT32) ||
                         (psm == KVO_GS_PSMT4 && clutPsm != KVO_GS_PSMCT16) || psm == KVO_GS_PSMT8H ||
                         psm == KVO_GS_PSMT4HL || psm == KVO_GS_PSMT4HH;
    bool newPage = ownPage;
    if (shares) {
        const GsPsmInfo& q = Geometry(clutPsm);
        const std::uint32_t cw = CeilDiv(gVramClutDimensionsInPixelsArray[psm][0], std::uint32_t(q.blockWidth));
        const std::uint32_t ch = CeilDiv(gVramClutDimensionsInPixelsArray[psm][1], std::uint32_t(q.blockHeight));
        if (clutPsm == KVO_GS_PSMCT32) {
            // Rounding down to even makes the start row or column even, since pages have an even
            // number of blocks each way. A PSMCT32 table then starts on a 2x2 block square, whose
            // four blocks are consecutive in memory; with 3 free rows, for example, it starts at
            // row 2, not row 1.
            freeColumns &= ~1u;
            freeRows &= ~1u;
        }
        if (freeRows >= ch)
            m_ClutOffset = groupBase + across * (down - 1) * kVramPage + kvoGsBlockOffset(psm, 0, int(by - freeRows));
        else if (freeColumns >= cw)
            m_ClutOffset = groupBase + (across - 1) * kVramPage + kvoGsBlockOffset(psm, int(bx - freeColumns), 0);
        else
            newPage = true;
    }
    if (newPage) {
        m_ClutOffset = pages * kVramPage;
        pages += 1;
    }
    // The extra buffer.
    m_ExtraOffset = 0;
    // 0xFF asks for no extra buffer. A format number above 0x3A is laid out with the texel
    // format's page size. The buffer has the full size of level 0 and starts on a page of its own.
    if (extraPsm != 0xFF) {
        m_ExtraOffset = pages * kVramPage;
        const GsPsmInfo& e = extraPsm > 0x3A ? g : Geometry(extraPsm);
        pages += CeilDiv(std::uint32_t(std::max(width, 0)), std::uint32_t(e.pageWidth)) *
                 CeilDiv(std::uint32_t(std::max(height, 0)), std::uint32_t(e.pageHeight));
    }
    m_PageCount = static_cast<std::uint16_t>(pages);
}

VramImage::VramImage(int width, int height, std::uint32_t texelAddress, int psm, std::uint32_t clutAddress,
                     int clutPsm, int context) {
    // 24-bit texels carry no alpha, so TA0 supplies 0x80 for them, which the GS blends as 1.0.
    Construct(width, height, texelAddress, psm, clutAddress, clutPsm, context, 0,
              psm == KVO_GS_PSMCT24 ? 0x80 : 0, 0, 0x80, nullptr);
}

VramImage::VramImage(int width, int height, std::uint32_t texelAddress, int psm, std::uint32_t clutAddress,
                     int clutPsm, int context, int ta0, int ta1, int aem) {
    // Construct takes aem between the two alpha values, unlike this constructor's own parameter
    // list.
    Construct(width, height, texelAddress, psm, clutAddress, clutPsm, context, 0, ta0, aem, ta1, nullptr);
}

VramImage::VramImage(const BitMap& image, const ShaderTexEnvAttribs* settings, int context, int height) {
    // A positive height replaces the image's own, both in the layout and in the TEX0 size, which
    // lets one frame of a taller image be shown.
    Construct(image.m_Width, height > 0 ? height : image.m_Height, image.m_TexelVramAddress, image.m_PixelFormat, image.m_ClutVramAddress,
              image.m_ClutFormat, context, image.m_MipLevels, image.m_Alpha0, image.m_AlphaFlags >> 1 & 1,
              image.m_Alpha1, settings);
}

void VramImage::Construct(int width, int height, std::uint32_t texelAddress, int psm, std::uint32_t clutAddress,
                          int clutPsm, int context, int mipLevels, int ta0, int aem, int ta1,
                          const ShaderTexEnvAttribs* settings) {
    // The layout comes first because BuildRegisters reads the level offsets and buffer widths from
    // it. The same goes for the block numbers and the context set below.
    m_Layout.Compute(width, height, psm, mipLevels, clutPsm, 0xFF);
    m_TexelBlock = texelAddress / 256;
    m_ClutBlock = clutAddress / 256;
    m_Context = context;
    BuildRegisters(width, height, mipLevels, psm, clutPsm, ta0, aem, ta1, settings);
}

// Rebuilds the whole packet: slot 0 is the GIF tag and each later slot is one register write, with
// the data in the low half and the register number in the high half. The slot members remember
// where each register landed, and -1 means it is absent, which the setters test before patching.
void VramImage::BuildRegisters(int width, int height, int mipLevels, int psm, int clutPsm, int ta0, int aem, int ta1,
                               const ShaderTexEnvAttribs* settings) {
    const ShaderTexEnvAttribs defaults;
    const ShaderTexEnvAttribs& s = settings != nullptr ? *settings : defaults;
    const int c = m_Context == 1 ? 1 : 0;
    // A picture without a place gets 0 in the registers, while the member keeps the none value.
    const std::uint32_t t = m_TexelBlock == kNoneBlock ? 0 : m_TexelBlock;
    const std::uint32_t k = m_ClutBlock == kNoneBlock ? 0 : m_ClutBlock;
    for (auto& qw : m_Packet) qw[0] = qw[1] = 0;
    m_Tex1 = m_Tex0 = m_Miptbp1 = m_Miptbp2 = m_Texa = -1;
    int n = 1;
    // A GIF tag with end-of-packet set and one A+D descriptor; its loop count is filled in at the
    // end, once the number of registers is known.
    m_Packet[0][0] = 0x1000000000008000ull;
    m_Packet[0][1] = 0xE;
    m_Tex1 = n++;
    m_Packet[m_Tex1][0] = (s.m_Tex1 & kTex1EnvMask) | Field(std::uint64_t(mipLevels), 2, 3);
    m_Packet[m_Tex1][1] = std::uint64_t(KVO_GS_TEX1_1 + c);
    m_Tex0 = n++;
    const std::uint64_t tbw = m_Layout.m_Levels.empty() ? 0 : m_Layout.m_Levels[0].m_Tbw;
    // The sizes are stored as powers of two, so a width of 100 is written as 7, meaning 128. The
    // last field, CLD, is 1, so the GS reloads its CLUT buffer on each write of TEX0.
    m_Packet[m_Tex0][0] = Field(t, 0, 14) | Field(tbw, 14, 6) | Field(std::uint64_t(psm), 20, 6) |
                          Field(std::uint64_t(Log2Ceil(width)), 26, 4) | Field(std::uint64_t(Log2Ceil(height)), 30, 4) |
                          (s.m_Tex0 & kTex0EnvMask) | Field(k, 37, 14) | Field(std::uint64_t(clutPsm), 51, 4) |
                          Field(1, 61, 3);
    m_Packet[m_Tex0][1] = std::uint64_t(KVO_GS_TEX0_1 + c);
    if (mipLevels != 0) {
        m_Miptbp1 = n++;
        m_Packet[m_Miptbp1][1] = std::uint64_t(KVO_GS_MIPTBP1_1 + c);
        m_Miptbp2 = n++;
        m_Packet[m_Miptbp2][1] = std::uint64_t(KVO_GS_MIPTBP2_1 + c);
        WriteMipTbp();
    }
    // TEXA matters only where the texels or the CLUT entries lack a full 8-bit alpha, so it is
    // left out for the other formats.
    const bool texa = psm == KVO_GS_PSMCT24 || psm == KVO_GS_PSMCT16 || psm == KVO_GS_PSMCT16S ||
                      ((psm == KVO_GS_PSMT8 || psm == KVO_GS_PSMT4) && clutPsm != KVO_GS_PSMCT32);
    if (texa) {
        m_Texa = n++;
        m_Packet[m_Texa][0] = Field(std::uint64_t(ta0), 0, 8) | Field(std::uint64_t(aem), 15, 1) |
                              Field(std::uint64_t(ta1), 32, 8);
        m_Packet[m_Texa][1] = KVO_GS_TEXA;
    }
    // n also counts the tag, hence n - 1: 2 for a PSMCT32 picture without mip levels, and 5 when
    // mip levels and TEXA are both present.
    m_Packet[0][0] = (m_Packet[0][0] & ~0x7FFFull) | std::uint64_t(n - 1);
}

// The first register holds levels 1 to 3 and the second 4 to 6, at 20 bits a level: 14 for the
// block address and 6 for the buffer width. Level 5 is therefore in the second register from bit
// 20. Levels the layout lacks stay 0.
void VramImage::WriteMipTbp() {
    const std::uint32_t t = m_TexelBlock == kNoneBlock ? 0 : m_TexelBlock;
    for (int reg = 0; reg < 2; ++reg) {
        const int index = reg == 0 ? m_Miptbp1 : m_Miptbp2;
        if (index < 0) continue;
        std::uint64_t v = 0;
        for (int i = 0; i < 3; ++i) {
            const std::size_t level = std::size_t(1 + reg * 3 + i);
            if (level >= m_Layout.m_Levels.size()) continue;
            const VramLayout::Level& l = m_Layout.m_Levels[level];
            v |= Field(t + l.m_Address / 256, 20 * i, 14) | Field(l.m_Tbw, 20 * i + 14, 6);
        }
        m_Packet[index][0] = v;
    }
}

// Moves the texels by rewriting only the address fields, leaving sizes, widths and settings alone.
// Each mip level moves with the base: for byte address 8192 the base is block 32, and a level at
// offset 2048 gets block 40.
void VramImage::SetTexelAddress(std::uint32_t byteAddress) {
    m_TexelBlock = byteAddress / 256;
    const std::uint32_t t = m_TexelBlock == kNoneBlock ? 0 : m_TexelBlock;
    if (m_Tex0 >= 0) m_Packet[m_Tex0][0] = (m_Packet[m_Tex0][0] & ~0x3FFFull) | Field(t, 0, 14);
    for (int reg = 0; reg < 2; ++reg) {
        const int index = reg == 0 ? m_Miptbp1 : m_Miptbp2;
        if (index < 0) continue;
        for (int i = 0; i < 3; ++i) {
            const std::size_t level = std::size_t(1 + reg * 3 + i);
            const std::uint32_t tbp =
                level < m_Layout.m_Levels.size() ? t + m_Layout.m_Levels[level].m_Address / 256 : 0;
            m_Packet[index][0] = (m_Packet[index][0] & ~(0x3FFFull << (20 * i))) | Field(tbp, 20 * i, 14);
        }
    }
}

void VramImage::SetClutAddress(std::uint32_t byteAddress) {
    m_ClutBlock = byteAddress / 256;
    const std::uint32_t k = m_ClutBlock == kNoneBlock ? 0 : m_ClutBlock;
    if (m_Tex0 >= 0) m_Packet[m_Tex0][0] = (m_Packet[m_Tex0][0] & ~(0x3FFFull << 37)) | Field(k, 37, 14);
}

// Replaces only the bits under the two masks, so the addresses, sizes and mip count survive a
// change of settings. Null settings bring back the defaults.
void VramImage::ApplyTexEnv(const ShaderTexEnvAttribs* settings) {
    const ShaderTexEnvAttribs defaults;
    const ShaderTexEnvAttribs& s = settings != nullptr ? *settings : defaults;
    if (m_Tex1 >= 0) m_Packet[m_Tex1][0] = (m_Packet[m_Tex1][0] & ~kTex1EnvMask) | (s.m_Tex1 & kTex1EnvMask);
    if (m_Tex0 >= 0) m_Packet[m_Tex0][0] = (m_Packet[m_Tex0][0] & ~kTex0EnvMask) | (s.m_Tex0 & kTex0EnvMask);
}

// Returns the quadwords written, including the DMA tag's own. An unknown path writes nothing but
// still returns 1.
int VramImage::Select(DmaStream& stream, int path, int context) const {
    const int quadwords = Nloop() + 1;
    // The context's own register numbers (TEXA is shared by both).
    const int c = context == 1 ? 1 : 0;
    // The register numbers are patched in a copy, so the stored packet keeps the context it was
    // built for. Six slots cover the largest packet: the tag and five registers.
    std::uint64_t address[6];
    for (int i = 0; i < 6; ++i) address[i] = m_Packet[i][1];
    if (m_Tex1 >= 0) address[m_Tex1] = KVO_GS_TEX1_1 + c;
    if (m_Tex0 >= 0) address[m_Tex0] = KVO_GS_TEX0_1 + c;
    if (m_Miptbp1 >= 0) address[m_Miptbp1] = KVO_GS_MIPTBP1_1 + c;
    if (m_Miptbp2 >= 0) address[m_Miptbp2] = KVO_GS_MIPTBP2_1 + c;
    if (path == TexEnv::kViaVif1) {
        stream.OpenCnt(kVifFlush, kVifDirect);
        stream.OpenDirect();
    } else if (path == TexEnv::kRawGs) {
        stream.AppendQuadword(kvoDmaTag(kDmaCnt, std::uint32_t(quadwords), 0), 0);
    } else {
        return 1;
    }
    for (int i = 0; i < quadwords; ++i) stream.AppendQuadword(m_Packet[i][0], address[i]);
    if (path == TexEnv::kViaVif1) stream.CloseTag();
    return quadwords + 1;
}

// Uses the register numbers as stored, so the context is the one the packet was built for.
int VramImage::SelectViaVu1(DmaStream& stream, std::uint32_t vu1Address, bool endOfPacket) const {
    const std::uint32_t nloop = std::uint32_t(Nloop());
    stream.AppendTag(kDmaCnt, nloop + 1, 0, kVifStcycl11, VifUnpackV4_32(nloop + 1, vu1Address));
    // The stored tag always ends the packet, so a new one is written with the caller's choice, and
    // the loop starts at 1 to skip the old one.
    stream.AppendQuadword(GifTagLow(nloop, endOfPacket, 0, 1), kGifRegsAd);
    for (std::uint32_t i = 1; i <= nloop; ++i) stream.AppendQuadword(m_Packet[i][0], m_Packet[i][1]);
    // Counts the bytes unpacked to VU1 memory, without the DMA tag: 2 registers and the GIF tag
    // make 48.
    return int(nloop + 1) * 16;
}
