/*
 * Holds a texture picture in main memory, as texels plus a CLUT for the indexed formats, and fills
 * it from a pim file, a BMP or another picture. A pim picture points straight into its file block,
 * while variants and mip chains get blocks of their own; the ownership and variant flags tell
 * FreeDeepData what to release. ComputeSizes derives the byte sizes from the sides and formats, so
 * those must be set first. Eight-bit CLUTs are kept in the GS's CSM1 order, which is why Overlay
 * and OverlayClutFromAct put them in plain index order, work on them and then swap them back.
 */
#include "render/images/BitMap.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "platform/gs/GsMemory.h"
#include "render/images/ActColourTable.h"
#include "render/images/BmpImage.h"
#include "render/images/ClutTint.h"
#include "render/images/VramImage.h"
#include "render/mesh/MeshDescription.h"

#include <algorithm>
#include <cstring>

namespace {

// Tables indexed by the GS's pixel format number, worked out at compile time. Sizes are in nibbles
// per pixel so that 4-bit formats stay whole numbers. Memory and VRAM sizes differ where a format
// leaves part of a 32-bit word unused: PSMCT24 takes 6 nibbles in memory but 8 in VRAM, and PSMT8H
// takes 2 against 8. Formats without a row stay 0, which makes every size computed from them 0.
struct SizeTables {
    std::uint8_t mem[64] = {};
    std::uint8_t vram[64] = {};
    std::uint8_t clut[64][2] = {};
    constexpr SizeTables() {
        struct Row {
            int psm, mem, vram, cw, ch;
        };
        // The columns are format, nibbles in memory, nibbles in VRAM, CLUT width and CLUT height.
        // The CLUT sides multiply to the entry count, 16 x 16 = 256 or 8 x 2 = 16, and are 0 for
        // formats without a CLUT.
        const Row rows[] = {
            {KVO_GS_PSMCT32, 8, 8, 0, 0}, {KVO_GS_PSMCT24, 6, 8, 0, 0},  {KVO_GS_PSMCT16, 4, 4, 0, 0},
            {KVO_GS_PSMCT16S, 4, 4, 0, 0}, {KVO_GS_PSMT8, 2, 2, 16, 16}, {KVO_GS_PSMT4, 1, 1, 8, 2},
            {KVO_GS_PSMT8H, 2, 8, 16, 16}, {KVO_GS_PSMT4HL, 1, 8, 8, 2}, {KVO_GS_PSMT4HH, 1, 8, 8, 2},
            {KVO_GS_PSMZ32, 8, 8, 0, 0},  {KVO_GS_PSMZ24, 6, 8, 0, 0},   {KVO_GS_PSMZ16, 4, 4, 0, 0},
            {KVO_GS_PSMZ16S, 4, 4, 0, 0},
        };
        for (const Row& r : rows) {
            mem[r.psm] = static_cast<std::uint8_t>(r.mem);
            vram[r.psm] = static_cast<std::uint8_t>(r.vram);
            clut[r.psm][0] = static_cast<std::uint8_t>(r.cw);
            clut[r.psm][1] = static_cast<std::uint8_t>(r.ch);
        }
    }
};
constexpr SizeTables kSizes;

constexpr std::uint32_t kHeaderBytes = 16;
// The largest picture the GS samples (TW and TH up to 10).
constexpr std::uint32_t kMaxSide = 1024;
// Mip levels after the base that the GS's registers address.
constexpr std::uint32_t kMaxMipLevels = 6;

// Reads a little-endian 16-bit value byte by byte, so the address need not be even.
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// A request for zero bytes still asks for 16. A failed allocation comes back as null, and callers
// have to check for it before writing.
std::uint8_t* AllocateBlock(std::uint32_t bytes, std::size_t alignment) {
    auto* block = static_cast<std::uint8_t*>(MemAlign(alignment, bytes == 0 ? 16 : bytes));
    if (block != nullptr) CMemPoolGlobal::globalHeap.SetBlockType(block, 2);
    return block;
}

class PixelCursor32 final : public PixelCursor {
public:
    using PixelCursor::PixelCursor;
    void Next() override { m_pEntry += 4; }
    void Prev() override { m_pEntry -= 4; }
    // Alpha is left out of the test, so a black entry counts as black whatever its fourth byte
    // holds.
    bool IsBlack() const override { return m_pEntry[0] == 0 && m_pEntry[1] == 0 && m_pEntry[2] == 0; }
    void SetRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
        m_pEntry[0] = r;
        m_pEntry[1] = g;
        m_pEntry[2] = b;
        // 0x80 is the GS's alpha for fully opaque, not 255.
        m_pEntry[3] = 0x80;
    }
};

class PixelCursor24 final : public PixelCursor {
public:
    using PixelCursor::PixelCursor;
    void Next() override { m_pEntry += 3; }
    void Prev() override { m_pEntry -= 3; }
    bool IsBlack() const override { return m_pEntry[0] == 0 && m_pEntry[1] == 0 && m_pEntry[2] == 0; }
    void SetRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
        m_pEntry[0] = r;
        m_pEntry[1] = g;
        m_pEntry[2] = b;
    }
};

class PixelCursor16 final : public PixelCursor {
public:
    using PixelCursor::PixelCursor;
    void Next() override { m_pEntry += 2; }
    void Prev() override { m_pEntry -= 2; }
    // Masks off bit 15, the alpha bit, so that only the three 5-bit channels decide.
    bool IsBlack() const override { return (Get16(m_pEntry) & 0x7FFF) == 0; }
    void SetRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
        // Keeps the top five bits of each channel, red lowest, and leaves the alpha bit 0. For
        // 255, 128, 8 this gives 31 | 16 << 5 | 1 << 10 = 0x061F, stored as the bytes 1F 06.
        const unsigned v = (r >> 3) | (g >> 3) << 5 | (b >> 3) << 10;
        m_pEntry[0] = static_cast<std::uint8_t>(v);
        m_pEntry[1] = static_cast<std::uint8_t>(v >> 8);
    }
};

// Entry size of a CLUT or true-colour format (0 for others).
int EntryBytes(int psm) {
    switch (psm) {
    case KVO_GS_PSMCT32: return 4;
    case KVO_GS_PSMCT24: return 3;
    case KVO_GS_PSMCT16:
    case KVO_GS_PSMCT16S: return 2;
    default: return 0;
    }
}

// A cursor for a format on a buffer, built in place.
struct Cursor {
    // The cursor classes add no fields to their base, so storage sized for the 32-bit one fits
    // each of them. Any format that is neither 4 nor 3 bytes an entry gets the 16-bit cursor, so
    // callers must make sure that the format has entries at all.
    Cursor(int psm, std::uint8_t* at) {
        switch (EntryBytes(psm)) {
        case 4: p = new (storage) PixelCursor32(at); break;
        case 3: p = new (storage) PixelCursor24(at); break;
        default: p = new (storage) PixelCursor16(at); break;
        }
    }
    // The cursor was built by placement new in storage, so its destructor is called by hand and
    // nothing is deleted.
    ~Cursor() { p->~PixelCursor(); }
    PixelCursor* operator->() { return p; }
    alignas(PixelCursor32) unsigned char storage[sizeof(PixelCursor32)];
    PixelCursor* p;
};

// The pim file's format bytes.
int PimPixelFormat(std::uint8_t code) {
    switch (code) {
    case 1: return KVO_GS_PSMCT24;
    case 2: return KVO_GS_PSMCT16;
    case 3: return KVO_GS_PSMT8;
    case 4: return KVO_GS_PSMT4;
    default: return KVO_GS_PSMCT32;
    }
}

}  // namespace

// Nibbles per pixel in main memory by format number. MemBytes halves the product to get bytes.
const std::uint8_t gMemNibbleSizeArray[64] = {
#define E(i) kSizes.mem[i]
    E(0),  E(1),  E(2),  E(3),  E(4),  E(5),  E(6),  E(7),  E(8),  E(9),  E(10), E(11), E(12), E(13), E(14), E(15),
    E(16), E(17), E(18), E(19), E(20), E(21), E(22), E(23), E(24), E(25), E(26), E(27), E(28), E(29), E(30), E(31),
    E(32), E(33), E(34), E(35), E(36), E(37), E(38), E(39), E(40), E(41), E(42), E(43), E(44), E(45), E(46), E(47),
    E(48), E(49), E(50), E(51), E(52), E(53), E(54), E(55), E(56), E(57), E(58), E(59), E(60), E(61), E(62), E(63),
#undef E
};
const std::uint8_t gVramNibbleSizeArray[64] = {
#define E(i) kSizes.vram[i]
    E(0),  E(1),  E(2),  E(3),  E(4),  E(5),  E(6),  E(7),  E(8),  E(9),  E(10), E(11), E(12), E(13), E(14), E(15),
    E(16), E(17), E(18), E(19), E(20), E(21), E(22), E(23), E(24), E(25), E(26), E(27), E(28), E(29), E(30), E(31),
    E(32), E(33), E(34), E(35), E(36), E(37), E(38), E(39), E(40), E(41), E(42), E(43), E(44), E(45), E(46), E(47),
    E(48), E(49), E(50), E(51), E(52), E(53), E(54), E(55), E(56), E(57), E(58), E(59), E(60), E(61), E(62), E(63),
#undef E
};
const std::uint8_t gVramClutDimensionsInPixelsArray[64][2] = {
#define E(i) {kSizes.clut[i][0], kSizes.clut[i][1]}
    E(0),  E(1),  E(2),  E(3),  E(4),  E(5),  E(6),  E(7),  E(8),  E(9),  E(10), E(11), E(12), E(13), E(14), E(15),
    E(16), E(17), E(18), E(19), E(20), E(21), E(22), E(23), E(24), E(25), E(26), E(27), E(28), E(29), E(30), E(31),
    E(32), E(33), E(34), E(35), E(36), E(37), E(38), E(39), E(40), E(41), E(42), E(43), E(44), E(45), E(46), E(47),
    E(48), E(49), E(50), E(51), E(52), E(53), E(54), E(55), E(56), E(57), E(58), E(59), E(60), E(61), E(62), E(63),
#undef E
};

bool IsIndexedPsm(int psm) {
    return psm == KVO_GS_PSMT8 || psm == KVO_GS_PSMT4 || psm == KVO_GS_PSMT8H || psm == KVO_GS_PSMT4HL ||
           psm == KVO_GS_PSMT4HH;
}

// Multiplies before halving, so a half byte is lost only from the total: 128 x 128 in PSMT4 gives
// 16384 x 1 / 2 = 8192 bytes. Format numbers outside the 64-entry tables give 0, among them the
// 0xFF that true-colour pictures carry as their CLUT format.
std::uint32_t MemBytes(std::uint32_t width, std::uint32_t height, int psm) {
    if (psm < 0 || psm >= 64) return 0;
    return width * height * gMemNibbleSizeArray[psm] / 2;
}

// Treats the CLUT as a small picture in its own format. An 8-bit texture with 32-bit colours needs
// 16 x 16 x 8 / 2 = 1024 bytes, a 4-bit one with 16-bit colours 8 x 2 x 4 / 2 = 32.
std::uint32_t ClutMemBytes(int texelPsm, int clutPsm) {
    if (texelPsm < 0 || texelPsm >= 64 || clutPsm < 0 || clutPsm >= 64) return 0;
    return MemBytes(gVramClutDimensionsInPixelsArray[texelPsm][0], gVramClutDimensionsInPixelsArray[texelPsm][1],
                    clutPsm);
}

BitMap::BitMap(bool ownsFileBlock) : m_OwnsFileBlock(ownsFileBlock) {}

BitMap::~BitMap() { FreeDeepData(); }

// Answers 16 for every format that is not 8-bit, true colour included, so the result means
// something only after the caller has checked that the picture is indexed.
int BitMap::ClutEntries() const {
    return m_PixelFormat == KVO_GS_PSMT8 || m_PixelFormat == KVO_GS_PSMT8H ? 256 : 16;
}

void BitMap::AllocateClutVram(const VramArenaPair& arenas) {
    m_ClutVramAddress = AllocateInArena(*arenas.m_pCluts, ClutVramBytes(m_PixelFormat, m_ClutFormat), 256);
}

// Each mip level has half the width and half the height of the one before, hence a quarter of its
// bytes. A base of 16384 bytes with two mip levels adds up to 16384 + 4096 + 1024 = 21504. It
// relies on m_TexelSize being the base level alone.
std::uint32_t BitMap::TexelBlockBytes() const {
    std::uint32_t total = 0, level = m_TexelSize;
    for (int i = 0; i <= m_MipLevels; ++i, level >>= 2) total += level;
    return total;
}

void BitMap::ComputeSizes() {
    m_TexelSize = MemBytes(m_Width, m_Height, m_PixelFormat);
    m_ClutSize = IsIndexedPsm(m_PixelFormat) ? ClutMemBytes(m_PixelFormat, m_ClutFormat) : 0;
}

// Frees the old contents, then takes the read-ahead copy if there is one and loads the file
// otherwise. If the parse fails and the image owns file blocks, m_pFileBlock still points at the
// data, and the next FreeDeepData releases it.
bool BitMap::InitPim(const char* name) {
    FreeDeepData();
    std::uint32_t size = 0;
    // A picture read ahead with its mesh description is taken from there.
    void* data = TakeReadAheadFile(name, &size);
    if (data == nullptr && name != nullptr) data = LoadFile_func(nullptr, name, &size);
    if (data == nullptr) return false;
    if (InitFromPimData(data, size)) return true;
    // An unusable file is not kept unless the image owns it.
    if (!m_OwnsFileBlock) {
        Free(data);
        m_pFileBlock = nullptr;
    }
    return false;
}

// Checks the 16-byte header against the file length before taking any value from it, then points
// the CLUT and texels into the block without copying. The block must therefore outlive the
// picture's use of it. The CLUT is reordered in place, so parsing the same 8-bit file bytes a
// second time would swap it back to file order.
bool BitMap::InitFromPimData(void* data, std::uint32_t size) {
    FreeDeepData();
    m_pFileBlock = data;
    if (data == nullptr || size < kHeaderBytes) return false;
    auto* d = static_cast<std::uint8_t*>(data);
    // Both sides are little-endian 16-bit values, at offsets 6 and 8.
    const std::uint32_t width = Get16(d + 6), height = Get16(d + 8);
    const int psm = PimPixelFormat(d[4]);
    const int cpsm = d[5] == 1 ? KVO_GS_PSMCT16 : KVO_GS_PSMCT32;
    const std::uint32_t levels = d[11];
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || levels > kMaxMipLevels) return false;
    // Everything the header promises must lie inside the file.
    const bool indexed = IsIndexedPsm(psm);
    const std::uint32_t clutBytes = indexed ? ClutMemBytes(psm, cpsm) : 0;
    // Eight CLUTs in a row are recognised only for an indexed picture of exactly 128 x 128. Any
    // other picture is read as having one, whatever byte 15 says.
    const bool eightCluts = indexed && d[15] == 8 && width == 128 && height == 128;
    // The sum is 64 bits wide so that it cannot wrap and slip under size. A 128 x 128 8-bit
    // picture with one 32-bit CLUT and no mips needs 16 + 1024 + 16384 = 17424 bytes, and with
    // eight CLUTs 16 + 8192 + 16384 = 24592.
    std::uint64_t need = kHeaderBytes + std::uint64_t(clutBytes) * (eightCluts ? 8 : 1);
    for (std::uint32_t i = 0, level = MemBytes(width, height, psm); i <= levels; ++i, level >>= 2) need += level;
    if (need > size) return false;

    m_Width = static_cast<std::uint16_t>(width);
    m_Height = static_cast<std::uint16_t>(height);
    m_PixelFormat = static_cast<std::uint8_t>(psm);
    m_ClutFormat = static_cast<std::uint8_t>(cpsm);
    m_MipLevels = static_cast<std::uint8_t>(levels);
    m_AlphaFlags = d[12];
    m_Alpha0 = d[13];
    m_Alpha1 = d[14];
    m_TransparencyKind = d[10];
    // Runs once the sides and both formats are set, because it reads them from the members.
    ComputeSizes();
    m_OwnsTexels = 0;
    if (indexed) {
        m_pClut = d + kHeaderBytes;
        m_OwnsClut = 0;
        // PermuteClut reads the pixel and CLUT formats from the members, so this has to come after
        // they are assigned. It handles the first CLUT; the loop below handles the other seven.
        CorrectIdtex8Csm1Cluts();
        if (d[15] == 88) d[15] = 0;
        std::uint8_t* texels = m_pClut + clutBytes;
        // Each pass reorders one CLUT and steps over it, so after seven passes the pointer stands
        // just behind the eighth, where the texels begin.
        if (eightCluts)
            for (int i = 1; i < 8; ++i, texels += clutBytes) PermuteClut(texels);
        m_pTexels = texels;
    } else {
        // 0xFF marks a picture without a CLUT.
        m_ClutFormat = 0xFF;
        m_ClutSize = 0;
        m_pTexels = d + kHeaderBytes;
    }
    return true;
}

// Swaps entries 8-15 with 16-23 in each run of 32, which is how CSM1 lays out a 256-entry CLUT:
// entry 10 trades places with 18, and 42 with 50. The swap is its own inverse, so the same call
// converts either way. CLUTs of 16 entries are left alone. The buffer must hold all 256 entries.
void BitMap::PermuteClut(std::uint8_t* clut) const {
    if (m_PixelFormat != KVO_GS_PSMT8 && m_PixelFormat != KVO_GS_PSMT8H) return;
    const std::uint32_t entry = m_ClutFormat == KVO_GS_PSMCT16 || m_ClutFormat == KVO_GS_PSMCT16S ? 2 : 4;
    // Reads come from the untouched source and writes go to a temporary copy, as swapping directly
    // would overwrite entries still to be read.
    std::uint8_t temp[256 * 4];
    for (std::uint32_t run = 0; run < 256; run += 32)
        for (std::uint32_t i = 0; i < 32; ++i) {
            const std::uint32_t from = i >= 8 && i < 16 ? i + 8 : i >= 16 && i < 24 ? i - 8 : i;
            std::memcpy(temp + (run + i) * entry, clut + (run + from) * entry, entry);
        }
    std::memcpy(clut, temp, 256 * entry);
}

void BitMap::CorrectIdtex8Csm1Cluts() {
    if (m_pClut != nullptr) PermuteClut(m_pClut);
}

// With allocate set, the old contents are freed and new blocks made. Without it, the picture is
// written into the buffers already attached, which must be large enough for it. A refused BMP
// returns before anything is changed.
void BitMap::InitFromBmp(const BmpImage& bmp, bool allocate) {
    if (bmp.m_pFileData == nullptr || bmp.m_Compression != 0) return;
    // Sides and pixel sizes beyond what a texture can be are refused.
    if (bmp.m_Width > BmpImage::kMaxDecodedSide || bmp.m_Height > BmpImage::kMaxDecodedSide ||
        bmp.m_Height < -BmpImage::kMaxDecodedSide || bmp.m_BitsPerPixel > 32)
        return;
    if (allocate) FreeDeepData();
    m_ColourCount = bmp.ColourCount();
    auto takePalette = [&](int entries, bool csm1) {
        if (allocate) {
            m_pClut = AllocateBlock(std::uint32_t(entries) * 4, 64);
            m_OwnsClut = 1;
        }
        if (m_pClut == nullptr) return;
        std::memset(m_pClut, 0, std::size_t(entries) * 4);
        // Never more than the CLUT holds, whatever the header says.
        const std::uint32_t colours =
            std::min({m_ColourCount, std::uint32_t(entries), bmp.PaletteEntriesInData()});
        for (std::uint32_t i = 0; i < colours; ++i) {
            const std::uint8_t* in = bmp.m_pPalette + i * 4;
            std::uint32_t at = i;
            // Writes each colour straight to its CSM1 place, the same swap that PermuteClut makes,
            // so no second pass is needed.
            if (csm1) {
                const std::uint32_t k = i & 31;
                at = (i & ~31u) | (k >= 8 && k < 16 ? k + 8 : k >= 16 && k < 24 ? k - 8 : k);
            }
            std::uint8_t* out = m_pClut + at * 4;
            // BMP palette entries are stored blue, green, red, so the first and third bytes trade
            // places. The alpha is forced to at least 0x80.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = static_cast<std::uint8_t>(in[3] | 0x80);
        }
        // Entries without a colour become opaque black, having been cleared above.
        for (std::uint32_t i = colours; i < std::uint32_t(entries); ++i) m_pClut[i * 4 + 3] = 0x80;
        m_ClutFormat = KVO_GS_PSMCT32;
    };
    switch (bmp.m_BitsPerPixel) {
    case 4:
        takePalette(16, false);
        m_PixelFormat = KVO_GS_PSMT4;
        break;
    case 8:
        takePalette(256, true);
        m_PixelFormat = KVO_GS_PSMT8;
        break;
    case 24:
        m_PixelFormat = KVO_GS_PSMCT24;
        m_ClutFormat = 0xFF;
        break;
    case 32:
        m_PixelFormat = KVO_GS_PSMCT32;
        m_ClutFormat = 0xFF;
        break;
    default: break;
    }
    const std::uint32_t width = static_cast<std::uint32_t>(std::max(bmp.m_Width, 0));
    const std::uint32_t row = width * bmp.m_BitsPerPixel / 8;
    // BMP rows are padded to four bytes while the texels are packed. At 24 bits and 5 pixels wide,
    // a row is 15 bytes and the stride 16.
    const std::uint32_t stride = (row + 3) & ~3u;
    // A positive height means that the file starts with the bottom row, so rows are written in
    // reverse order; a negative one means top row first.
    const bool bottomUp = bmp.m_Height > 0;
    const std::uint32_t height =
        bottomUp ? std::uint32_t(bmp.m_Height) : static_cast<std::uint32_t>(-static_cast<std::int64_t>(bmp.m_Height));
    m_Width = static_cast<std::uint16_t>(width);
    m_Height = static_cast<std::uint16_t>(height);
    if (allocate) {
        m_pTexels = AllocateBlock(row * height, 64);
        m_OwnsTexels = 1;
    }
    // Rows past the end of the data stay zero.
    const std::uint64_t available = bmp.PixelBytesInData();
    if (m_pTexels != nullptr)
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint32_t to = bottomUp ? height - 1 - y : y;
            const std::uint64_t from = std::uint64_t(y) * stride;
            // The comparison comes before the subtraction because available - from is unsigned and
            // would wrap for a row starting past the end. A row cut off by the end is copied as
            // far as it goes and the rest is zeroed.
            const std::uint64_t bytes = from >= available ? 0 : std::min<std::uint64_t>(row, available - from);
            if (bytes != 0) std::memcpy(m_pTexels + std::size_t(to) * row, bmp.m_pPixels + from, std::size_t(bytes));
            if (bytes < row) std::memset(m_pTexels + std::size_t(to) * row + bytes, 0, std::size_t(row - bytes));
        }
    ComputeSizes();
    if (!IsIndexedPsm(m_PixelFormat)) m_ClutSize = 0;
}

// Sizes the blocks from the current sides, formats and mip count, so those must be set beforehand.
// The pointers are replaced without freeing, so earlier blocks must already be released. The new
// memory is not cleared.
void BitMap::AllocateTextureData() {
    std::uint32_t bytes = 0;
    for (std::uint32_t i = 0, level = MemBytes(m_Width, m_Height, m_PixelFormat); i <= m_MipLevels; ++i, level >>= 2)
        bytes += level;
    m_pTexels = AllocateBlock(bytes, 64);
    m_OwnsTexels = 1;
    if (IsIndexedPsm(m_PixelFormat)) {
        m_pClut = AllocateBlock(ClutMemBytes(m_PixelFormat, m_ClutFormat), 64);
        m_OwnsClut = 1;
    }
}

// Releases everything that a picture which is no variant may own, then drops the pointers, since
// those into a file block are dangling once it is freed.
void BitMap::DeallocateTextureData() {
    m_TexelVramAddress = m_ClutVramAddress = kVramNone;
    // Texels and CLUT inside a file block are not owned; mip levels built
    // from them are.
    if (m_pFileBlock != nullptr && m_OwnsFileBlock) Free(m_pFileBlock);
    if (m_OwnsTexels) Free(m_pTexels);
    if (m_OwnsClut) Free(m_pClut);
    m_pTexels = m_pClut = nullptr;
    m_pFileBlock = nullptr;
}

// A variant shares one half of its data with the picture it was made from, so only its own copy
// may be freed: the CLUT of a CLUT variant, the texels of a texel variant. Other pictures go
// through DeallocateTextureData. The sides and formats keep their values; pointers, mip count and
// VRAM addresses are reset.
void BitMap::FreeDeepData() {
    m_UntintedClut.clear();
    m_TintedClut.clear();
    if (m_ClutVariant && !m_TexelVariant) {
        if (m_OwnsClut) Free(m_pClut);
    } else if (m_TexelVariant) {
        if (m_OwnsTexels) Free(m_pTexels);
    } else {
        DeallocateTextureData();
    }
    m_pTexels = m_pClut = nullptr;
    m_pFileBlock = nullptr;
    m_ClutVariant = m_TexelVariant = false;
    m_MipLevels = 0;
    m_TexelVramAddress = m_ClutVramAddress = kVramNone;
}

// Only the pointer and the flag are replaced. A block attached before is not freed, so the caller
// has to deal with it first.
void BitMap::SetTexelInfo(unsigned char* texels, bool owned) {
    m_pTexels = texels;
    m_OwnsTexels = owned ? 1 : 0;
}

void BitMap::SetClutInfo(unsigned int* clut, bool owned) {
    m_pClut = reinterpret_cast<std::uint8_t*>(clut);
    m_OwnsClut = owned ? 1 : 0;
}

// Copies the base level only; mip levels behind it keep their old texels.
void BitMap::TexelInfoOverwrite(const unsigned char* from) {
    if (m_pTexels != nullptr && from != nullptr) std::memcpy(m_pTexels, from, MemBytes(m_Width, m_Height, m_PixelFormat));
}

// The bytes are copied as they are, so an 8-bit CLUT must already be in CSM1 order.
void BitMap::ClutInfoOverwrite(const unsigned char* from) {
    if (m_pClut != nullptr && from != nullptr) std::memcpy(m_pClut, from, m_ClutSize);
}

// Copies pointers and ownership flags alike, leaving two pictures that both claim the same blocks.
// The variant makers must therefore correct the flags and clear m_pFileBlock straight afterwards,
// or the blocks would be freed twice.
void BitMap::CopyHeader(const BitMap& o) {
    m_Width = o.m_Width;
    m_Height = o.m_Height;
    m_AlphaFlags = o.m_AlphaFlags;
    m_Alpha0 = o.m_Alpha0;
    m_Alpha1 = o.m_Alpha1;
    m_TransparencyKind = o.m_TransparencyKind;
    m_TexelVramAddress = o.m_TexelVramAddress;
    m_ClutVramAddress = o.m_ClutVramAddress;
    m_PixelFormat = o.m_PixelFormat;
    m_ClutFormat = o.m_ClutFormat;
    m_MipLevels = o.m_MipLevels;
    m_ClutVariant = o.m_ClutVariant;
    m_TexelVariant = o.m_TexelVariant;
    m_ClutSize = o.m_ClutSize;
    m_TexelSize = o.m_TexelSize;
    m_ColourCount = o.m_ColourCount;
    m_OwnsTexels = o.m_OwnsTexels;
    m_OwnsClut = o.m_OwnsClut;
    m_pTexels = o.m_pTexels;
    m_pClut = o.m_pClut;
    m_pFileBlock = o.m_pFileBlock;
}

// Gives this picture its own copy of the CLUT and lets it share the other's texels, so the other
// must keep its texels for as long as this one is used. It must not be called with the picture
// itself, whose data is freed first.
void BitMap::MakeClutVariant(const BitMap* other) {
    FreeDeepData();
    CopyHeader(*other);
    ComputeSizes();
    m_pClut = nullptr;
    if (other->m_pClut != nullptr && m_ClutSize != 0) {
        m_pClut = AllocateBlock(m_ClutSize, 16);
        if (m_pClut != nullptr) std::memcpy(m_pClut, other->m_pClut, m_ClutSize);
    }
    m_OwnsClut = 1;
    m_OwnsTexels = 0;
    m_ClutVariant = true;
    m_TexelVariant = false;
    m_pFileBlock = nullptr;
}

// The counterpart of MakeClutVariant: the texels are copied and the CLUT is shared.
void BitMap::MakeTexelVariant(const BitMap& other) {
    FreeDeepData();
    CopyHeader(other);
    ComputeSizes();
    m_pTexels = nullptr;
    if (other.m_pTexels != nullptr && m_TexelSize != 0) {
        m_pTexels = AllocateBlock(m_TexelSize, 16);
        if (m_pTexels != nullptr) std::memcpy(m_pTexels, other.m_pTexels, m_TexelSize);
    }
    // m_TexelSize covers the base level alone, so no mip level was copied and the count inherited
    // from the other picture has to go.
    m_MipLevels = 0;
    m_OwnsTexels = 1;
    m_OwnsClut = 0;
    m_TexelVariant = true;
    m_ClutVariant = false;
    m_pFileBlock = nullptr;
}

// Builds a new block with the base level and the smaller levels packed behind it, then puts it in
// place of the old texels. Only 32-bit, PSMCT16 and 8-bit pictures are handled; others are left
// unchanged, as is the picture when memory runs out.
void BitMap::BuildMipMaps(int levels) {
    if (levels <= 0 || m_pTexels == nullptr) return;
    const int psm = m_PixelFormat;
    if (psm != KVO_GS_PSMCT32 && psm != KVO_GS_PSMCT16 && psm != KVO_GS_PSMT8) return;
    std::uint32_t pixels = 0;
    // For 64 x 64 and two levels this counts 4096 + 1024 + 256 = 5376 pixels. The three formats
    // take the same space in VRAM as in memory, so the VRAM table gives the right block size.
    for (int i = 0; i <= levels; ++i) pixels += std::uint32_t(m_Width >> i) * std::uint32_t(m_Height >> i);
    std::uint8_t* block = AllocateBlock(pixels * gVramNibbleSizeArray[psm] / 2, 128);
    if (block == nullptr) return;
    const std::uint32_t base = MemBytes(m_Width, m_Height, psm);
    std::memcpy(block, m_pTexels, base);
    const std::uint8_t* prev = block;
    std::uint8_t* out = block + base;
    for (int d = 1; d <= levels; ++d) {
        const int pw = m_Width >> (d - 1), w = m_Width >> d, h = m_Height >> d;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (psm == KVO_GS_PSMCT32) {
                    // a is the upper left of the four source pixels in the level before and c the
                    // one below it, a row of pw pixels further on. Each channel, alpha included,
                    // is their average rounded down.
                    const std::uint8_t* a = prev + (std::size_t(2 * y) * pw + 2 * x) * 4;
                    const std::uint8_t* c = a + std::size_t(pw) * 4;
                    for (int k = 0; k < 4; ++k)
                        out[(std::size_t(y) * w + x) * 4 + k] = static_cast<std::uint8_t>((a[k] + a[4 + k] + c[k] + c[4 + k]) >> 2);
                } else if (psm == KVO_GS_PSMCT16) {
                    const std::uint8_t* a = prev + (std::size_t(2 * y) * pw + 2 * x) * 2;
                    const std::uint8_t* c = a + std::size_t(pw) * 2;
                    const unsigned p[4] = {Get16(a), Get16(a + 2), Get16(c), Get16(c + 2)};
                    unsigned v = 0;
                    // The 5-bit channels are summed one at a time, because adding whole pixels
                    // would carry from one channel into the next.
                    for (int s = 0; s < 15; s += 5) {
                        unsigned sum = 0;
                        for (unsigned q : p) sum += (q >> s) & 31;
                        v |= (sum >> 2) << s;
                    }
                    unsigned alpha = 0;
                    for (unsigned q : p) alpha += q >> 15;
                    // The sum of four alpha bits reaches 4 only if all are set, so one clear bit
                    // makes the result clear.
                    v |= (alpha >> 2) << 15;
                    out[(std::size_t(y) * w + x) * 2] = static_cast<std::uint8_t>(v);
                    out[(std::size_t(y) * w + x) * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
                } else {
                    // Averaging colour indices would give unrelated colours, so one texel is
                    // picked instead, straight from the base level: x = 3 on level 2 reads column
                    // 12.
                    out[std::size_t(y) * w + x] = block[(std::size_t(y) << d) * m_Width + (std::size_t(x) << d)];
                }
            }
        prev = out;
        out += MemBytes(std::uint32_t(w), std::uint32_t(h), psm);
    }
    // The old texels are released only now, as the base level was copied from them.
    if (m_OwnsTexels) Free(m_pTexels);
    m_pTexels = block;
    m_OwnsTexels = 1;
    m_MipLevels = static_cast<std::uint8_t>(levels);
}

void BitMap::ClearTexels() {
    if (m_pTexels != nullptr) std::memset(m_pTexels, 0, MemBytes(m_Width, m_Height, m_PixelFormat));
}

// Makes the rows symmetrical by copying one half reversed onto the other: mode 0 keeps the left
// half, mode 1 the right. In an 8-bit row of 8, mode 0 copies byte 0 to 7, 1 to 6, 2 to 5 and 3 to
// 4. Returns 0 for a mode or format it cannot handle, but 1 for a picture without texels.
int BitMap::MirrorHalf(int mode) {
    if (mode != 0 && mode != 1) return 0;
    const bool t4 = m_PixelFormat == KVO_GS_PSMT4;
    if (m_PixelFormat != KVO_GS_PSMT8 && !t4) return 0;
    if (t4 && (m_Width & 1)) return 0;
    if (m_pTexels == nullptr) return 1;
    const std::uint32_t row = t4 ? (m_Width + 1u) / 2 : m_Width;
    for (std::uint32_t y = 0; y < m_Height; ++y) {
        std::uint8_t* left = m_pTexels + std::size_t(y) * row;
        std::uint8_t* right = left + row - 1;
        for (; left < right; ++left, --right) {
            const std::uint8_t from = mode == 0 ? *left : *right;
            // A 4-bit byte holds two texels, so mirroring must also swap its halves: 0x21 becomes
            // 0x12. This is why an odd width is refused above.
            const std::uint8_t v = t4 ? static_cast<std::uint8_t>(from >> 4 | from << 4) : from;
            (mode == 0 ? *right : *left) = v;
        }
    }
    return 1;
}

// A table with more colours than the CLUT has entries is refused whole, so a 257-colour table
// changes nothing. The cursor writes in plain index order, and the swap to CSM1 order comes last.
int BitMap::SetClutFromAct(const ActColourTable& table) {
    if (m_pClut == nullptr || (m_PixelFormat != KVO_GS_PSMT8 && m_PixelFormat != KVO_GS_PSMT4)) return 0;
    if (table.m_ColourCount > std::uint32_t(ClutEntries())) return 0;
    Cursor cursor(m_ClutFormat, m_pClut);
    for (std::uint32_t i = 0; i < table.m_ColourCount; ++i) {
        const std::uint8_t* rgb = table.m_pData + i * 3;
        cursor->SetRgb(rgb[0], rgb[1], rgb[2]);
        cursor->Next();
    }
    CorrectIdtex8Csm1Cluts();
    return 1;
}

// Black in the table means keep the present colour. Table entry i has to meet CLUT index i, so the
// CLUT is put in plain order first and swapped back at the end.
int BitMap::OverlayClutFromAct(const ActColourTable& table) {
    if (m_pClut == nullptr || (m_PixelFormat != KVO_GS_PSMT8 && m_PixelFormat != KVO_GS_PSMT4)) return 0;
    if (table.m_ColourCount > std::uint32_t(ClutEntries())) return 0;
    CorrectIdtex8Csm1Cluts();
    Cursor cursor(m_ClutFormat, m_pClut);
    for (std::uint32_t i = 0; i < table.m_ColourCount; ++i) {
        const std::uint8_t* rgb = table.m_pData + i * 3;
        if (rgb[0] != 0 || rgb[1] != 0 || rgb[2] != 0) cursor->SetRgb(rgb[0], rgb[1], rgb[2]);
        cursor->Next();
    }
    CorrectIdtex8Csm1Cluts();
    return 1;
}

// Lays another picture of the same format and size over this one, black being see-through. For
// indexed pictures both CLUTs are put in plain order meanwhile, which is why other is not const;
// it gets its own order back. Without merge, the two colour counts must agree.
int BitMap::Overlay(BitMap& other, bool merge) {
    if (m_PixelFormat != other.m_PixelFormat || m_Width != other.m_Width || m_Height != other.m_Height) return 0;
    if (m_pClut != nullptr && IsIndexedPsm(m_PixelFormat)) {
        if (!merge && other.m_pClut != nullptr && m_ColourCount != other.m_ColourCount) return 0;
        CorrectIdtex8Csm1Cluts();
        other.CorrectIdtex8Csm1Cluts();
        if (merge) MergeCluts(other);
        OverlayIndexed(other);
        CorrectIdtex8Csm1Cluts();
        other.CorrectIdtex8Csm1Cluts();
    } else {
        OverlayTrueColour(other);
    }
    return 1;
}

// Puts the other's colours in front and moves this picture's own up behind them, so the other's
// indices stay valid as they are. With 20 colours added, own colour 5 moves to 25 and so does each
// texel that used it. Both CLUTs must have the same entry format and be in plain order. Returns 0,
// with nothing changed, when the sum does not fit.
int BitMap::MergeCluts(const BitMap& other) {
    const std::uint32_t entries = std::uint32_t(ClutEntries());
    const std::uint32_t add = other.m_ColourCount;
    if (m_ColourCount + add > entries || m_pClut == nullptr || other.m_pClut == nullptr) return 0;
    const std::uint32_t entry = EntryBytes(m_ClutFormat);
    if (entry == 0) return 0;
    // Source and destination overlap when more colours are kept than added, hence memmove.
    std::memmove(m_pClut + add * entry, m_pClut, m_ColourCount * entry);
    std::memcpy(m_pClut, other.m_pClut, add * entry);
    if (m_pTexels != nullptr) {
        // Two 4-bit indices share a byte, so both halves are raised at once: adding 3 uses 0x33
        // and turns 0x21 into 0x54. No carry crosses over as long as the texels use indices below
        // m_ColourCount, since the new total is at most 16.
        const std::uint8_t inc = m_PixelFormat == KVO_GS_PSMT4 ? static_cast<std::uint8_t>(add | add << 4)
                                                               : static_cast<std::uint8_t>(add);
        for (std::uint32_t i = 0; i < m_TexelSize; ++i) m_pTexels[i] = static_cast<std::uint8_t>(m_pTexels[i] + inc);
    }
    m_ColourCount += add;
    return 1;
}

// The other's indices are looked up in this picture's CLUT, which must be in plain order here so
// that position i is colour i. With no black entry nothing can be see-through, and the texels are
// copied whole.
void BitMap::OverlayIndexed(const BitMap& other) {
    if (m_pTexels == nullptr || other.m_pTexels == nullptr) return;
    const int entries = ClutEntries();
    bool black[256] = {};
    int blacks = 0;
    Cursor cursor(m_ClutFormat, m_pClut);
    for (int i = 0; i < entries; ++i, cursor->Next())
        if (cursor->IsBlack()) {
            black[i] = true;
            ++blacks;
        }
    const std::uint32_t bytes = MemBytes(m_Width, m_Height, m_PixelFormat);
    if (blacks == 0) {
        std::memcpy(m_pTexels, other.m_pTexels, bytes);
    } else if (m_PixelFormat == KVO_GS_PSMT8) {
        for (std::uint32_t i = 0; i < bytes; ++i)
            if (!black[other.m_pTexels[i]]) m_pTexels[i] = other.m_pTexels[i];
    }
}

// Copies each texel that is not black, alpha included, and leaves this picture's own texel where
// the other is black.
void BitMap::OverlayTrueColour(const BitMap& other) {
    const int entry = EntryBytes(m_PixelFormat);
    if (entry == 0 || m_PixelFormat == KVO_GS_PSMCT16S || m_pTexels == nullptr || other.m_pTexels == nullptr) return;
    Cursor from(m_PixelFormat, other.m_pTexels);
    const std::uint32_t pixels = std::uint32_t(m_Width) * m_Height;
    for (std::uint32_t i = 0; i < pixels; ++i, from->Next())
        if (!from->IsBlack()) std::memcpy(m_pTexels + std::size_t(i) * entry, from->m_pEntry, std::size_t(entry));
}

// Tints from a saved untinted copy, so repeated calls do not pile one tint on another. If the CLUT
// no longer matches the last tinted result, something else has written it, and its present bytes
// become the new untinted copy. The first call takes the same path, as nothing has been saved yet.
void BitMap::TintClut(const ClutTint& tint) {
    if (m_pClut == nullptr || m_ClutSize == 0) return;
    const std::uint8_t* clut = m_pClut;
    // The sizes are compared first, so std::equal never reads past the end of the CLUT.
    const bool rewritten = m_TintedClut.size() != m_ClutSize || !std::equal(m_TintedClut.begin(), m_TintedClut.end(), clut);
    if (m_UntintedClut.size() != m_ClutSize || rewritten) m_UntintedClut.assign(clut, clut + m_ClutSize);
    std::copy(m_UntintedClut.begin(), m_UntintedClut.end(), m_pClut);
    TintClutByWeather(m_pClut, static_cast<int>(m_ClutSize), tint);
    m_TintedClut.assign(m_pClut, m_pClut + m_ClutSize);
}
