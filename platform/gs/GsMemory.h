// Host stand-in for the graphics synthesizer's 4 MiB local memory, stored in
// the real page/block/column arrangement of each pixel storage format, so
// that formats alias one another as they do on the console (a 16-bit view of
// a 32-bit buffer, the H formats in the top byte of 32-bit words, the Z
// formats' block order). Every reader and writer of local memory (transfers,
// drawing, sampling, display, the layout code's block tables) addresses it
// through this one module.
#pragma once

#include <cstddef>
#include <cstdint>

// Pixel storage format codes.
enum : int {
    KVO_GS_PSMCT32 = 0x00,
    KVO_GS_PSMCT24 = 0x01,
    KVO_GS_PSMCT16 = 0x02,
    KVO_GS_PSMCT16S = 0x0A,
    KVO_GS_PSMT8 = 0x13,
    KVO_GS_PSMT4 = 0x14,
    KVO_GS_PSMT8H = 0x1B,
    KVO_GS_PSMT4HL = 0x24,
    KVO_GS_PSMT4HH = 0x2C,
    KVO_GS_PSMZ32 = 0x30,
    KVO_GS_PSMZ24 = 0x31,
    KVO_GS_PSMZ16 = 0x32,
    KVO_GS_PSMZ16S = 0x3A,
};

constexpr std::size_t KVO_GS_MEMORY_BYTES = 4u << 20;
constexpr std::uint32_t KVO_GS_PAGE_BYTES = 8192;
constexpr std::uint32_t KVO_GS_BLOCK_BYTES = 256;

// The 13 formats, in the order above (tests walk them).
extern const int kGsAllPsms[13];

// Geometry of a format.
struct GsPsmInfo {
    int psm;
    int bitsPerPixel;    // bits a pixel takes in memory (32 for 24-bit and H formats)
    int pageWidth, pageHeight;
    int blockWidth, blockHeight;
    // Where the value lives inside its storage unit: the 4-bit H formats
    // keep theirs at bit 24 or 28 of a 32-bit word, T8H at bit 24.
    int valueShift;
    std::uint32_t valueMask;  // the value's bits, before the shift
};

// Null for an unknown format.
const GsPsmInfo* GsGetPsmInfo(int psm);
bool GsIsValidPsm(int psm);
bool GsIsZPsm(int psm);

// The block number of block (column bx, row by) of a page, from the
// format's block arrangement.
int GsBlockNumber(int psm, int bx, int by);
// The same times 256 (the block's byte offset within its page), by the
// table a layout calculation uses for the format; 0 for a format without
// one.
std::uint32_t kvoGsBlockOffset(int psm, int blockColumn, int blockRow);

// The local memory and its addressing.
class GsMemory {
public:
    GsMemory();
    ~GsMemory();
    GsMemory(const GsMemory&) = delete;
    GsMemory& operator=(const GsMemory&) = delete;
    // The memory the program's GS uses.
    static GsMemory& Instance();

    std::uint8_t* Data() { return m_pData; }
    const std::uint8_t* Data() const { return m_pData; }
    void Clear();

    // Address of pixel (x, y) of a buffer: base block bp (units of 256
    // bytes), width bw (units of 64 pixels). x and y wrap at 2048; the
    // address wraps at 4 MiB. For formats below 8 bits the result counts
    // nibbles, otherwise bytes.
    static std::uint32_t PixelAddress(int psm, std::uint32_t bp, std::uint32_t bw, std::uint32_t x, std::uint32_t y);

    // A pixel's value in the format's own width (24 bits for CT24/Z24,
    // 16 for the 16-bit formats, 8 or 4 for the indexed ones).
    std::uint32_t ReadPixel(int psm, std::uint32_t bp, std::uint32_t bw, std::uint32_t x, std::uint32_t y) const;
    // The pixel of a format at a byte (or, 4-bit formats, nibble) address.
    std::uint32_t ReadPixelAt(const GsPsmInfo& p, std::uint32_t a) const;
    void WritePixel(int psm, std::uint32_t bp, std::uint32_t bw, std::uint32_t x, std::uint32_t y, std::uint32_t value);

    // Precomputed page-local offsets: entry (y % pageHeight) * pageWidth +
    // (x % pageWidth) is the byte (nibble for 4-bit formats) offset inside
    // the page. For fast loops over rows.
    static const std::uint32_t* PageTable(int psm);

private:
    std::uint8_t* m_pData;
};

// PixelAddress along one row of a buffer: the row's page base and its line
// of the page table worked out once, each pixel then a lookup and an add.
// The same addresses as PixelAddress, x wrapping at 2048 as there.
class GsRowAddress {
public:
    // False (and no addresses) for an unknown format.
    bool Start(int psm, std::uint32_t bp, std::uint32_t bw, std::uint32_t y) {
        const GsPsmInfo* p = GsGetPsmInfo(psm);
        if (!p) return false;
        const std::uint32_t pw = static_cast<std::uint32_t>(p->pageWidth), ph = static_cast<std::uint32_t>(p->pageHeight);
        std::uint32_t pagesPerRow = bw * 64 / pw;
        if (pagesPerRow == 0) pagesPerRow = 1;
        y &= 2047;
        m_Row = GsMemory::PageTable(psm) + (y % ph) * pw;
        m_Base = bp * KVO_GS_BLOCK_BYTES + (y / ph) * pagesPerRow * KVO_GS_PAGE_BYTES;
        m_WidthShift = static_cast<std::uint32_t>(__builtin_ctz(pw));  // page widths are powers of two
        m_Nibbles = p->bitsPerPixel == 4;
        return true;
    }
    // Bytes, or nibbles for the 4-bit formats.
    std::uint32_t At(std::uint32_t x) const {
        x &= 2047;
        const std::uint32_t base = m_Base + (x >> m_WidthShift) * KVO_GS_PAGE_BYTES;
        const std::uint32_t inPage = m_Row[x & ((1u << m_WidthShift) - 1)];
        if (m_Nibbles) return (base * 2 + inPage) & (KVO_GS_MEMORY_BYTES * 2 - 1);
        return (base + inPage) & (KVO_GS_MEMORY_BYTES - 1);
    }

private:
    const std::uint32_t* m_Row = nullptr;
    std::uint32_t m_Base = 0;
    std::uint32_t m_WidthShift = 6;
    bool m_Nibbles = false;
};
