/*
 * Turns pixel coordinates into addresses in one 4 MiB array and reads or writes pixel values
 * there. Each format's layout record supplies its page and block sizes, block order and value
 * bits; from these a page-local offset table is built once per format. PixelAddress adds the
 * buffer base and page number to an entry of that table, and the pixel methods then pick out the
 * value's bits. Nothing here takes a lock, so callers sharing the memory between threads must hold
 * their own.
 */
#include "platform/gs/GsMemory.h"

#include <cstdlib>
#include <cstring>
#include <vector>

const int kGsAllPsms[13] = {KVO_GS_PSMCT32, KVO_GS_PSMCT24, KVO_GS_PSMCT16, KVO_GS_PSMCT16S, KVO_GS_PSMT8,
                            KVO_GS_PSMT4,   KVO_GS_PSMT8H,  KVO_GS_PSMT4HL, KVO_GS_PSMT4HH,  KVO_GS_PSMZ32,
                            KVO_GS_PSMZ24,  KVO_GS_PSMZ16,  KVO_GS_PSMZ16S};

namespace {

// Block arrangement of a page, row by row.
constexpr int kBlocks32[4][8] = {
    {0, 1, 4, 5, 16, 17, 20, 21},
    {2, 3, 6, 7, 18, 19, 22, 23},
    {8, 9, 12, 13, 24, 25, 28, 29},
    {10, 11, 14, 15, 26, 27, 30, 31},
};
constexpr int kBlocks16[8][4] = {
    {0, 2, 8, 10},    {1, 3, 9, 11},    {4, 6, 12, 14},   {5, 7, 13, 15},
    {16, 18, 24, 26}, {17, 19, 25, 27}, {20, 22, 28, 30}, {21, 23, 29, 31},
};
// Same page shape as kBlocks16 but another order: block column 2 of row 0 is block 16 here and
// block 8 there, so the two 16-bit formats are not interchangeable on one buffer.
constexpr int kBlocks16S[8][4] = {
    {0, 2, 16, 18},  {1, 3, 17, 19},  {8, 10, 24, 26}, {9, 11, 25, 27},
    {4, 6, 20, 22},  {5, 7, 21, 23},  {12, 14, 28, 30}, {13, 15, 29, 31},
};

enum class Table { B32, B16, B16S };

struct Layout {
    GsPsmInfo info;
    Table table;
    bool z;       // the Z order: the colour order with the block number XOR 24
    int column;   // column kind: 32, 16, 8 or 4 bits
};

// The block table follows from the page's shape in blocks. PSMT8 has 128 / 16 = 8 columns and 64 /
// 16 = 4 rows, so it shares B32; PSMT4 has 4 columns and 8 rows, so it shares B16. The H formats
// keep the full 32-bit geometry and differ only in shift and mask.
constexpr Layout kLayouts[] = {
    {{KVO_GS_PSMCT32, 32, 64, 32, 8, 8, 0, 0xFFFFFFFFu}, Table::B32, false, 32},
    {{KVO_GS_PSMCT24, 32, 64, 32, 8, 8, 0, 0x00FFFFFFu}, Table::B32, false, 32},
    {{KVO_GS_PSMCT16, 16, 64, 64, 16, 8, 0, 0xFFFFu}, Table::B16, false, 16},
    {{KVO_GS_PSMCT16S, 16, 64, 64, 16, 8, 0, 0xFFFFu}, Table::B16S, false, 16},
    {{KVO_GS_PSMT8, 8, 128, 64, 16, 16, 0, 0xFFu}, Table::B32, false, 8},
    {{KVO_GS_PSMT4, 4, 128, 128, 32, 16, 0, 0xFu}, Table::B16, false, 4},
    {{KVO_GS_PSMT8H, 32, 64, 32, 8, 8, 24, 0xFFu}, Table::B32, false, 32},
    {{KVO_GS_PSMT4HL, 32, 64, 32, 8, 8, 24, 0xFu}, Table::B32, false, 32},
    {{KVO_GS_PSMT4HH, 32, 64, 32, 8, 8, 28, 0xFu}, Table::B32, false, 32},
    {{KVO_GS_PSMZ32, 32, 64, 32, 8, 8, 0, 0xFFFFFFFFu}, Table::B32, true, 32},
    {{KVO_GS_PSMZ24, 32, 64, 32, 8, 8, 0, 0x00FFFFFFu}, Table::B32, true, 32},
    {{KVO_GS_PSMZ16, 16, 64, 64, 16, 8, 0, 0xFFFFu}, Table::B16, true, 16},
    {{KVO_GS_PSMZ16S, 16, 64, 64, 16, 8, 0, 0xFFFFu}, Table::B16S, true, 16},
};

constexpr int kLayoutCount = static_cast<int>(sizeof kLayouts / sizeof kLayouts[0]);

// Each format code's place in kLayouts (codes are six bits), -1 for none.
struct LayoutIndex {
    std::int8_t at[64];
    constexpr LayoutIndex() : at{} {
        for (std::int8_t& a : at) a = -1;
        for (int i = 0; i < kLayoutCount; ++i) at[kLayouts[i].info.psm] = static_cast<std::int8_t>(i);
    }
};
constexpr LayoutIndex kLayoutIndex{};

// The range test must come before the lookup, because format codes from callers may fall outside
// the 64 entries.
int LayoutAt(int psm) { return psm >= 0 && psm < 64 ? kLayoutIndex.at[psm] : -1; }

const Layout* FindLayout(int psm) {
    const int i = LayoutAt(psm);
    return i < 0 ? nullptr : &kLayouts[i];
}

int TableBlock(const Layout& l, int bx, int by) {
    int b = 0;
    switch (l.table) {
    case Table::B32: b = kBlocks32[by & 3][bx & 7]; break;
    case Table::B16: b = kBlocks16[by & 7][bx & 3]; break;
    case Table::B16S: b = kBlocks16S[by & 7][bx & 3]; break;
    }
    // XOR 24 flips bits 3 and 4 and so stays within 0 to 31: the first block of a PSMZ32 page is
    // 24, and block column 4 of row 0 goes from 16 to 8.
    return l.z ? b ^ 24 : b;
}

// Word of a 32-bit column (8 x 2 pixels) holding pixel (x, y).
constexpr int Column32Word(int x, int y) { return ((x >> 1) << 2) | (y << 1) | (x & 1); }

// Offset of pixel (x, y) inside its block, in bytes (nibbles for 4 bits).
std::uint32_t InBlockOffset(int column, int x, int y) {
    switch (column) {
    case 32:
        // Each pair of rows fills one 64-byte column. Pixel (3, 1) is word 7, byte 28; pixel (3,
        // 3) is 64 bytes further.
        return static_cast<std::uint32_t>((y >> 1) * 64 + Column32Word(x, y & 1) * 4);
    case 16:
        // Pixels 8 apart share a word, the right one in its upper half: (9, 1) takes word 3,
        // halfword 7, byte 14.
        return static_cast<std::uint32_t>((y >> 1) * 64 + (2 * Column32Word(x & 7, y & 1) + (x >> 3)) * 2);
    case 8: {
        const int c = y >> 2, cy = y & 3;
        // The lower two rows of a column swap their groups of four pixels, and odd columns reverse
        // which rows swap. Pixel (0, 2) therefore lands in word 8, at byte 32 + 1 = 33, and pixel
        // (0, 4) at 64 + 32 = 96.
        const int swap = ((cy >> 1) ^ (c & 1)) * 4;
        return static_cast<std::uint32_t>(c * 64 + Column32Word((x & 7) ^ swap, cy & 1) * 4 + 2 * (x >> 3) +
                                          (cy >> 1));
    }
    default: {  // 4 bits, in nibbles
        const int c = y >> 2, cy = y & 3;
        const int swap = ((cy >> 1) ^ (c & 1)) * 4;
        // The 8-bit scheme with four pixels across sharing a word, so the byte offset is doubled
        // before the nibble is added: (8, 2) gives 32 * 2 + 2 + 1 = 67.
        return static_cast<std::uint32_t>((c * 64 + Column32Word((x & 7) ^ swap, cy & 1) * 4) * 2 +
                                          2 * (x >> 3) + (cy >> 1));
    }
    }
}

struct PageTables {
    std::vector<std::uint32_t> tables[sizeof kLayouts / sizeof kLayouts[0]];
    PageTables() {
        for (std::size_t i = 0; i < sizeof kLayouts / sizeof kLayouts[0]; ++i) {
            const Layout& l = kLayouts[i];
            const GsPsmInfo& p = l.info;
            std::vector<std::uint32_t>& t = tables[i];
            t.resize(static_cast<std::size_t>(p.pageWidth * p.pageHeight));
            // Block offsets must be in the same unit as InBlockOffset's result. For PSMT4, pixel
            // (32, 0) lies in block 2, which starts at nibble 2 * 256 * 2 = 1024.
            const std::uint32_t unit = l.column == 4 ? 2 : 1;
            for (int y = 0; y < p.pageHeight; ++y)
                for (int x = 0; x < p.pageWidth; ++x) {
                    const int block = TableBlock(l, x / p.blockWidth, y / p.blockHeight);
                    t[static_cast<std::size_t>(y * p.pageWidth + x)] =
                        static_cast<std::uint32_t>(block) * KVO_GS_BLOCK_BYTES * unit +
                        InBlockOffset(l.column, x % p.blockWidth, y % p.blockHeight);
                }
        }
    }
};

const PageTables& Tables() {
    // The first call builds the tables of all formats. They are not changed afterwards, so
    // pointers handed out by PageTable stay valid while the program runs.
    static const PageTables s_tables;
    return s_tables;
}

}  // namespace

const GsPsmInfo* GsGetPsmInfo(int psm) {
    const Layout* l = FindLayout(psm);
    return l ? &l->info : nullptr;
}

bool GsIsValidPsm(int psm) { return FindLayout(psm) != nullptr; }

bool GsIsZPsm(int psm) {
    const Layout* l = FindLayout(psm);
    return l && l->z;
}

int GsBlockNumber(int psm, int bx, int by) {
    const Layout* l = FindLayout(psm);
    // Coordinates beyond the page wrap through TableBlock's masks. An unknown format gives 0,
    // which is also a real block number, so callers that care must test the format first.
    return l ? TableBlock(*l, bx, by) : 0;
}

std::uint32_t kvoGsBlockOffset(int psm, int blockColumn, int blockRow) {
    if (!FindLayout(psm)) return 0;
    return static_cast<std::uint32_t>(GsBlockNumber(psm, blockColumn, blockRow)) * KVO_GS_BLOCK_BYTES;
}

const std::uint32_t* GsMemory::PageTable(int psm) {
    const int i = LayoutAt(psm);
    return i < 0 ? nullptr : Tables().tables[i].data();
}

GsMemory::GsMemory() {
    m_pData = static_cast<std::uint8_t*>(std::aligned_alloc(64, KVO_GS_MEMORY_BYTES));
    // aligned_alloc leaves the bytes undefined, so they are zeroed before anything can read them.
    Clear();
}

GsMemory::~GsMemory() { std::free(m_pData); }

GsMemory& GsMemory::Instance() {
    // Never deleted, so it remains usable while other static objects are destroyed at exit.
    static GsMemory* s_memory = new GsMemory();
    return *s_memory;
}

void GsMemory::Clear() { std::memset(m_pData, 0, KVO_GS_MEMORY_BYTES); }

// Example: PSMCT32, bp 0, bw 10, pixel (70, 40) is in page 1 * 10 + 1 = 11. Inside it, (6, 8)
// falls in block 2 at byte 48, so the address is 11 * 8192 + 512 + 48 = 90672.
std::uint32_t GsMemory::PixelAddress(int psm, std::uint32_t bp, std::uint32_t bw, std::uint32_t x, std::uint32_t y) {
    const GsPsmInfo* p = GsGetPsmInfo(psm);
    if (!p) return 0;
    x &= 2047;
    y &= 2047;
    const std::uint32_t pw = static_cast<std::uint32_t>(p->pageWidth), ph = static_cast<std::uint32_t>(p->pageHeight);
    std::uint32_t pagesPerRow = bw * 64 / pw;
    // A PSMT8 buffer with bw 1 gives 64 / 128 = 0; without this minimum, every page row would land
    // on the first.
    if (pagesPerRow == 0) pagesPerRow = 1;
    const std::uint32_t page = (y / ph) * pagesPerRow + x / pw;
    const std::uint32_t inPage = PageTable(psm)[(y % ph) * pw + (x % pw)];
    const std::uint32_t base = bp * KVO_GS_BLOCK_BYTES + page * KVO_GS_PAGE_BYTES;
    if (p->bitsPerPixel == 4) return (base * 2 + inPage) & (KVO_GS_MEMORY_BYTES * 2 - 1);
    return (base + inPage) & (KVO_GS_MEMORY_BYTES - 1);
}

std::uint32_t GsMemory::ReadPixel(int psm, std::uint32_t bp, std::uint32_t bw, std::uint32_t x,
                                  std::uint32_t y) const {
    const GsPsmInfo* p = GsGetPsmInfo(psm);
    if (!p) return 0;
    return ReadPixelAt(*p, PixelAddress(psm, bp, bw, x, y));
}

// The address is not checked or masked here: it must come from PixelAddress or GsRowAddress for
// the same format, since its unit depends on the format.
std::uint32_t GsMemory::ReadPixelAt(const GsPsmInfo& p, std::uint32_t a) const {
    switch (p.bitsPerPixel) {
    case 32: {
        std::uint32_t w;
        std::memcpy(&w, m_pData + a, 4);
        // From the word 0xA5123456, PSMT8H reads 0xA5, PSMT4HL 5, PSMT4HH 0xA and PSMCT24
        // 0x123456.
        return (w >> p.valueShift) & p.valueMask;
    }
    case 16: {
        std::uint16_t h;
        std::memcpy(&h, m_pData + a, 2);
        return h;
    }
    case 8:
        return m_pData[a];
    default:
        // An even nibble address is the low half of its byte, an odd one the high half.
        return (m_pData[a >> 1] >> ((a & 1) * 4)) & 0xF;
    }
}

void GsMemory::WritePixel(int psm, std::uint32_t bp, std::uint32_t bw, std::uint32_t x, std::uint32_t y,
                          std::uint32_t value) {
    const GsPsmInfo* p = GsGetPsmInfo(psm);
    if (!p) return;
    const std::uint32_t a = PixelAddress(psm, bp, bw, x, y);
    switch (p->bitsPerPixel) {
    case 32: {
        std::uint32_t w;
        std::memcpy(&w, m_pData + a, 4);
        const std::uint32_t mask = p->valueMask << p->valueShift;
        // Bits outside the format's mask are kept, so a PSMCT24 write preserves an H-format
        // texture in the top byte. Excess bits of value are dropped.
        w = (w & ~mask) | ((value << p->valueShift) & mask);
        std::memcpy(m_pData + a, &w, 4);
        break;
    }
    case 16: {
        const std::uint16_t h = static_cast<std::uint16_t>(value);
        std::memcpy(m_pData + a, &h, 2);
        break;
    }
    case 8:
        m_pData[a] = static_cast<std::uint8_t>(value);
        break;
    default: {
        std::uint8_t& b = m_pData[a >> 1];
        const int shift = (a & 1) * 4;
        // The neighbouring pixel shares this byte, so only one half may be replaced.
        b = static_cast<std::uint8_t>((b & ~(0xF << shift)) | ((value & 0xF) << shift));
        break;
    }
    }
}
