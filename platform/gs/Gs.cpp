#include "platform/gs/Gs.h"

#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

std::atomic<std::uint64_t> s_Priv[KVO_GS_PRIV_COUNT];

std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
float LoadFloat(const std::uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}
float BitsToFloat(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

bool Is16Bit(int psm) { return GsTransferBits(psm) == 16; }

std::uint32_t Expand16(std::uint32_t v) {
    return ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19) | ((v & 0x8000) ? 0x80000000u : 0);
}
std::uint32_t Pack16(std::uint32_t c) {
    return ((c >> 3) & 0x1F) | (((c >> 11) & 0x1F) << 5) | (((c >> 19) & 0x1F) << 10) | ((c >> 31) << 15);
}

struct RegName {
    int address;
    const char* name;
};
constexpr RegName kRegNames[] = {
    {0x00, "PRIM"}, {0x01, "RGBAQ"}, {0x02, "ST"}, {0x03, "UV"}, {0x04, "XYZF2"}, {0x05, "XYZ2"},
    {0x06, "TEX0_1"}, {0x07, "TEX0_2"}, {0x08, "CLAMP_1"}, {0x09, "CLAMP_2"}, {0x0A, "FOG"},
    {0x0C, "XYZF3"}, {0x0D, "XYZ3"}, {0x14, "TEX1_1"}, {0x15, "TEX1_2"}, {0x16, "TEX2_1"},
    {0x17, "TEX2_2"}, {0x18, "XYOFFSET_1"}, {0x19, "XYOFFSET_2"}, {0x1A, "PRMODECONT"},
    {0x1B, "PRMODE"}, {0x1C, "TEXCLUT"}, {0x22, "SCANMSK"}, {0x34, "MIPTBP1_1"}, {0x35, "MIPTBP1_2"},
    {0x36, "MIPTBP2_1"}, {0x37, "MIPTBP2_2"}, {0x3B, "TEXA"}, {0x3D, "FOGCOL"}, {0x3F, "TEXFLUSH"},
    {0x40, "SCISSOR_1"}, {0x41, "SCISSOR_2"}, {0x42, "ALPHA_1"}, {0x43, "ALPHA_2"}, {0x44, "DIMX"},
    {0x45, "DTHE"}, {0x46, "COLCLAMP"}, {0x47, "TEST_1"}, {0x48, "TEST_2"}, {0x49, "PABE"},
    {0x4A, "FBA_1"}, {0x4B, "FBA_2"}, {0x4C, "FRAME_1"}, {0x4D, "FRAME_2"}, {0x4E, "ZBUF_1"},
    {0x4F, "ZBUF_2"}, {0x50, "BITBLTBUF"}, {0x51, "TRXPOS"}, {0x52, "TRXREG"}, {0x53, "TRXDIR"},
    {0x54, "HWREG"}, {0x60, "SIGNAL"}, {0x61, "FINISH"}, {0x62, "LABEL"},
};
constexpr const char* kPrivNames[KVO_GS_PRIV_COUNT] = {
    "PMODE", "SMODE1", "SMODE2", "SRFSH", "SYNCH1", "SYNCH2", "SYNCV", "DISPFB1", "DISPLAY1", "DISPFB2",
    "DISPLAY2", "EXTBUF", "EXTDATA", "EXTWRITE", "BGCOLOR", "CSR", "IMR", "BUSDIR", "SIGLBLID"};

}  // namespace

int GsTransferBits(int psm) {
    switch (psm) {
    case KVO_GS_PSMCT24: case KVO_GS_PSMZ24: return 24;
    case KVO_GS_PSMCT16: case KVO_GS_PSMCT16S: case KVO_GS_PSMZ16: case KVO_GS_PSMZ16S: return 16;
    case KVO_GS_PSMT8: case KVO_GS_PSMT8H: return 8;
    case KVO_GS_PSMT4: case KVO_GS_PSMT4HL: case KVO_GS_PSMT4HH: return 4;
    default: return 32;
    }
}

const char* GsRegisterName(int address) {
    for (const RegName& r : kRegNames)
        if (r.address == address) return r.name;
    return nullptr;
}

const char* GsPrivRegisterName(int reg) {
    return reg >= 0 && reg < KVO_GS_PRIV_COUNT ? kPrivNames[reg] : nullptr;
}

std::recursive_mutex& GsMutex() {
    static std::recursive_mutex s_mutex;
    return s_mutex;
}

void kvoGsPrivWrite(int reg, std::uint64_t value) {
    if (reg < 0 || reg >= KVO_GS_PRIV_COUNT) return;
    Gs::Instance();  // its power-on defaults first, never over this write
    if (reg == KVO_GS_CSR) {
        // Writing 1 to an event bit clears it; FIELD and the rest are the GS's.
        std::uint64_t old = s_Priv[reg].load();
        s_Priv[reg].store(old & ~(value & 0x1Full));
        return;
    }
    s_Priv[reg].store(value);
}

void kvoGsPrivWriteCsrField(bool odd) {
    if (odd) s_Priv[KVO_GS_CSR].fetch_or(KVO_GS_CSR_FIELD);
    else s_Priv[KVO_GS_CSR].fetch_and(~KVO_GS_CSR_FIELD);
}

std::uint64_t kvoGsPrivRead(int reg) {
    if (reg < 0 || reg >= KVO_GS_PRIV_COUNT) return 0;
    Gs::Instance();
    return s_Priv[reg].load();
}

Gs& Gs::Instance() {
    static Gs* s_gs = new Gs();
    return *s_gs;
}

Gs::Gs() : m_Memory(GsMemory::Instance()) { Reset(false); }

void Gs::Reset(bool clearMemory) {
    std::lock_guard<std::recursive_mutex> lock(GsMutex());
    std::memset(m_Regs, 0, sizeof m_Regs);
    m_Regs[KVO_GS_PRMODECONT] = 1;
    for (GifPath& p : m_Paths) p = GifPath{};
    m_Transfer = false;
    m_QueueCount = 0;
    m_Q = 1.0f;
    m_Current = Vertex{};
    m_Current.q = 1.0f;
    m_ReadBack.clear();
    m_ReadBackPos = 0;
    if (clearMemory) m_Memory.Clear();
    for (auto& r : s_Priv) r.store(0);
    // The default display environment: 512 x 512 PAL, circuit 2 on the
    // buffer at page 0, DX 656, DY 72, MAGH 4, DW 2559, DH 511.
    const std::uint64_t display = 656ull | (72ull << 12) | (4ull << 23) | (2559ull << 32) | (511ull << 44);
    s_Priv[KVO_GS_PMODE].store(0x2 | (1u << 5) | (0xFFu << 8));
    s_Priv[KVO_GS_SMODE2].store(0);
    s_Priv[KVO_GS_DISPFB2].store(8ull << 9);  // FBP 0, FBW 8, CT32
    s_Priv[KVO_GS_DISPLAY2].store(display);
    s_Priv[KVO_GS_DISPFB1].store(8ull << 9);
    s_Priv[KVO_GS_DISPLAY1].store(display);
}

std::uint64_t Gs::ReadRegister(int address) const {
    return address >= 0 && address < KVO_GS_REGISTER_COUNT ? m_Regs[address] : 0;
}

void Gs::WriteRegister(int address, std::uint64_t value) {
    if (address < 0 || address >= KVO_GS_REGISTER_COUNT) return;
    m_Regs[address] = value;
    switch (address) {
    case KVO_GS_PRIM:
        m_QueueCount = 0;
        break;
    case KVO_GS_RGBAQ:
        m_Current.rgba = static_cast<std::uint32_t>(value);
        m_Current.q = BitsToFloat(static_cast<std::uint32_t>(value >> 32));
        break;
    case KVO_GS_ST:
        m_Current.s = BitsToFloat(static_cast<std::uint32_t>(value));
        m_Current.t = BitsToFloat(static_cast<std::uint32_t>(value >> 32));
        break;
    case KVO_GS_UV:
        m_Current.u = static_cast<std::uint32_t>(GsBits(value, 0, 14));
        m_Current.v = static_cast<std::uint32_t>(GsBits(value, 16, 14));
        break;
    case KVO_GS_FOG:
        m_Current.f = static_cast<std::uint8_t>(value >> 56);
        break;
    case KVO_GS_XYZF2:
    case KVO_GS_XYZF3:
        m_Current.x = static_cast<std::int32_t>(GsBits(value, 0, 16));
        m_Current.y = static_cast<std::int32_t>(GsBits(value, 16, 16));
        m_Current.z = static_cast<std::uint32_t>(GsBits(value, 32, 24));
        m_Current.f = static_cast<std::uint8_t>(value >> 56);
        VertexKick(address == KVO_GS_XYZF2);
        break;
    case KVO_GS_XYZ2:
    case KVO_GS_XYZ3:
        m_Current.x = static_cast<std::int32_t>(GsBits(value, 0, 16));
        m_Current.y = static_cast<std::int32_t>(GsBits(value, 16, 16));
        m_Current.z = static_cast<std::uint32_t>(value >> 32);
        VertexKick(address == KVO_GS_XYZ2);
        break;
    case KVO_GS_TRXDIR:
        StartTransfer(static_cast<int>(value & 3));
        break;
    case KVO_GS_HWREG: {
        std::uint8_t bytes[8];
        std::memcpy(bytes, &value, 8);
        ImageData(bytes, 8);
        break;
    }
    case KVO_GS_FINISH:
        s_Priv[KVO_GS_CSR].fetch_or(KVO_GS_CSR_FINISH);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ GIF
namespace {
std::atomic<std::uint32_t> s_GifMode{0};
}  // namespace

void kvoGifWrite(int reg, std::uint32_t value) {
    if (reg == KVO_GIF_CTRL && (value & 1)) {
        std::lock_guard<std::recursive_mutex> lock(GsMutex());
        Gs::Instance().ResetGifPaths();
    } else if (reg == KVO_GIF_MODE) {
        s_GifMode.store(value & 5);
    }
}

std::uint32_t kvoGifRead(int reg) {
    if (reg == KVO_GIF_MODE || reg == KVO_GIF_STAT) return s_GifMode.load();
    return 0;
}

void Gs::ResetGifPaths() {
    for (GifPath& p : m_Paths) p = GifPath{};
}

bool Gs::GifPathIdle(int path) const { return path < 1 || path > 3 || !m_Paths[path].inTag; }

void Gs::PackedWrite(int descriptor, const std::uint8_t* qw) {
    const std::uint64_t lo = Load64(qw), hi = Load64(qw + 8);
    switch (descriptor) {
    case 0x0:
        WriteRegister(KVO_GS_PRIM, lo & 0x7FF);
        break;
    case 0x1: {
        const std::uint32_t rgba = (qw[0]) | (qw[4] << 8) | (qw[8] << 16) | (static_cast<std::uint32_t>(qw[12]) << 24);
        std::uint32_t qbits;
        std::memcpy(&qbits, &m_Q, 4);
        WriteRegister(KVO_GS_RGBAQ, rgba | (static_cast<std::uint64_t>(qbits) << 32));
        break;
    }
    case 0x2:
        m_Q = LoadFloat(qw + 8);
        WriteRegister(KVO_GS_ST, lo);
        break;
    case 0x3:
        WriteRegister(KVO_GS_UV, GsBits(lo, 0, 14) | (GsBits(lo, 32, 14) << 16));
        break;
    case 0x4: {  // XYZF2, or XYZF3 with ADC
        const std::uint64_t v = GsBits(lo, 0, 16) | (GsBits(lo, 32, 16) << 16) | (GsBits(hi, 4, 24) << 32) |
                                (GsBits(hi, 36, 8) << 56);
        WriteRegister(GsBits(hi, 47, 1) ? KVO_GS_XYZF3 : KVO_GS_XYZF2, v);
        break;
    }
    case 0x5: {  // XYZ2, or XYZ3 with ADC
        const std::uint64_t v = GsBits(lo, 0, 16) | (GsBits(lo, 32, 16) << 16) | (GsBits(hi, 0, 32) << 32);
        WriteRegister(GsBits(hi, 47, 1) ? KVO_GS_XYZ3 : KVO_GS_XYZ2, v);
        break;
    }
    case 0xA:
        WriteRegister(KVO_GS_FOG, GsBits(hi, 36, 8) << 56);
        break;
    case 0xC:
        WriteRegister(KVO_GS_XYZF3, GsBits(lo, 0, 16) | (GsBits(lo, 32, 16) << 16) | (GsBits(hi, 4, 24) << 32) |
                                        (GsBits(hi, 36, 8) << 56));
        break;
    case 0xD:
        WriteRegister(KVO_GS_XYZ3, GsBits(lo, 0, 16) | (GsBits(lo, 32, 16) << 16) | (GsBits(hi, 0, 32) << 32));
        break;
    case 0xE:
        WriteRegister(static_cast<int>(hi & 0xFF), lo);
        break;
    case 0xF:
        break;
    default:  // 6-9: TEX0_1/2, CLAMP_1/2 straight from the low half
        WriteRegister(descriptor, lo);
        break;
    }
}

bool Gs::GifFeed(int path, const std::uint8_t* data, std::size_t qwc) {
    if (path < 1 || path > 3) return false;
    GifPath& p = m_Paths[path];
    std::size_t i = 0;
    while (i < qwc) {
        const std::uint8_t* qw = data + i * 16;
        if (!p.inTag) {
            const std::uint64_t tag = Load64(qw);
            p.regs = Load64(qw + 8);
            p.nloop = static_cast<std::uint32_t>(GsBits(tag, 0, 15));
            p.eop = GsBits(tag, 15, 1) != 0;
            p.flg = static_cast<int>(GsBits(tag, 58, 2));
            p.nreg = static_cast<std::uint32_t>(GsBits(tag, 60, 4));
            if (p.nreg == 0) p.nreg = 16;
            p.reg = 0;
            p.hasHalf = false;
            m_Q = 1.0f;
            if (p.flg == 0 && GsBits(tag, 46, 1)) WriteRegister(KVO_GS_PRIM, GsBits(tag, 47, 11));
            p.inTag = p.nloop != 0;
            ++i;
            continue;
        }
        if (p.flg == 0) {  // PACKED: a register a quadword
            PackedWrite(static_cast<int>((p.regs >> (p.reg * 4)) & 0xF), qw);
            ++i;
            if (++p.reg == p.nreg) {
                p.reg = 0;
                if (--p.nloop == 0) p.inTag = false;
            }
        } else if (p.flg == 1) {  // REGLIST: two registers a quadword
            for (int half = 0; half < 2 && p.inTag; ++half) {
                const int d = static_cast<int>((p.regs >> (p.reg * 4)) & 0xF);
                const std::uint64_t v = Load64(qw + half * 8);
                if (d == 0x0) WriteRegister(KVO_GS_PRIM, v & 0x7FF);
                else if (d < 0xE && d != 0xB) WriteRegister(d == 0xA ? KVO_GS_FOG : d == 0x4 ? KVO_GS_XYZF2 : d, v);
                if (++p.reg == p.nreg) {
                    p.reg = 0;
                    if (--p.nloop == 0) p.inTag = false;
                }
            }
            ++i;  // an odd count leaves the last upper half unused
        } else {  // IMAGE: nloop quadwords of transfer data
            const std::size_t n = std::min<std::size_t>(p.nloop, qwc - i);
            ImageData(qw, n * 16);
            p.nloop -= static_cast<std::uint32_t>(n);
            i += n;
            if (p.nloop == 0) p.inTag = false;
        }
    }
    return true;
}

// ------------------------------------------------------------- transfers
void Gs::StartTransfer(int dir) {
    m_Transfer = false;
    m_PartialCount = 0;
    m_TrxX = m_TrxY = 0;
    const std::uint64_t blt = m_Regs[KVO_GS_BITBLTBUF], pos = m_Regs[KVO_GS_TRXPOS], reg = m_Regs[KVO_GS_TRXREG];
    const std::uint32_t w = static_cast<std::uint32_t>(GsBits(reg, 0, 12));
    const std::uint32_t h = static_cast<std::uint32_t>(GsBits(reg, 32, 12));
    if (dir == 0) {
        m_Transfer = w != 0 && h != 0 && GsIsValidPsm(static_cast<int>(GsBits(blt, 56, 6)));
    } else if (dir == 1) {
        // Local to host: the whole rectangle goes to the read-back queue,
        // packed as a host-to-local transfer of the format would be.
        const int psm = static_cast<int>(GsBits(blt, 24, 6));
        // Wider or taller than the 2048 x 2048 address space only repeats.
        if (!GsIsValidPsm(psm) || w > 2048 || h > 2048) {
            kvoPrintf("GS: local-to-host transfer of %ux%u in format %d refused\n", w, h, psm);
            return;
        }
        const std::uint32_t bp = static_cast<std::uint32_t>(GsBits(blt, 0, 14));
        const std::uint32_t bw = static_cast<std::uint32_t>(GsBits(blt, 16, 6));
        const std::uint32_t sx = static_cast<std::uint32_t>(GsBits(pos, 0, 11));
        const std::uint32_t sy = static_cast<std::uint32_t>(GsBits(pos, 16, 11));
        if (m_ReadBackPos >= m_ReadBack.size()) {
            m_ReadBack.clear();
            m_ReadBackPos = 0;
        }
        const int bits = GsTransferBits(psm);
        // The stream runs on across rows, as the host-to-local data does.
        int nibble = 0;
        std::uint8_t pending = 0;
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t v = m_Memory.ReadPixel(psm, bp, bw, sx + x, sy + y);
                if (bits == 4) {
                    pending |= static_cast<std::uint8_t>((v & 0xF) << (nibble * 4));
                    if (++nibble == 2) {
                        m_ReadBack.push_back(pending);
                        pending = 0;
                        nibble = 0;
                    }
                } else {
                    for (int b = 0; b < bits / 8; ++b) m_ReadBack.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
                }
            }
        }
        if (nibble) m_ReadBack.push_back(pending);
    } else if (dir == 2) {
        kvoPrintf("GS: TRXDIR 2 (local to local) not supported\n");
    }
}

void Gs::ImageData(const std::uint8_t* data, std::size_t bytes) {
    if (!m_Transfer) return;
    const std::uint64_t blt = m_Regs[KVO_GS_BITBLTBUF], pos = m_Regs[KVO_GS_TRXPOS], reg = m_Regs[KVO_GS_TRXREG];
    const int psm = static_cast<int>(GsBits(blt, 56, 6));
    const std::uint32_t bp = static_cast<std::uint32_t>(GsBits(blt, 32, 14));
    const std::uint32_t bw = static_cast<std::uint32_t>(GsBits(blt, 48, 6));
    const std::uint32_t dx = static_cast<std::uint32_t>(GsBits(pos, 32, 11));
    const std::uint32_t dy = static_cast<std::uint32_t>(GsBits(pos, 48, 11));
    const std::uint32_t w = static_cast<std::uint32_t>(GsBits(reg, 0, 12));
    const std::uint32_t h = static_cast<std::uint32_t>(GsBits(reg, 32, 12));
    const int bits = GsTransferBits(psm);
    std::uint8_t* mem = m_Memory.Data();

    auto advance = [&] {
        if (++m_TrxX == w) {
            m_TrxX = 0;
            if (++m_TrxY == h) m_Transfer = false;
        }
    };

    std::size_t i = 0;
    // 32-bit formats whole words at a time: the common upload path.
    if (bits == 32 && (psm == KVO_GS_PSMCT32 || psm == KVO_GS_PSMZ32)) {
        const std::uint32_t* table = GsMemory::PageTable(psm);
        std::uint32_t pagesPerRow = bw;
        if (pagesPerRow == 0) pagesPerRow = 1;
        while (m_Transfer && i + 4 <= bytes) {
            const std::uint32_t y = (dy + m_TrxY) & 2047;
            const std::uint32_t rowBase = bp * 256 + (y >> 5) * pagesPerRow * KVO_GS_PAGE_BYTES;
            const std::uint32_t* rowTable = table + (y & 31) * 64;
            std::uint32_t n = std::min<std::uint32_t>(w - m_TrxX, static_cast<std::uint32_t>((bytes - i) / 4));
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint32_t x = (dx + m_TrxX + k) & 2047;
                const std::uint32_t a = (rowBase + (x >> 6) * KVO_GS_PAGE_BYTES + rowTable[x & 63]) & (KVO_GS_MEMORY_BYTES - 1);
                std::memcpy(mem + a, data + i + k * 4, 4);
            }
            i += n * 4;
            m_TrxX += n;
            if (m_TrxX == w) {
                m_TrxX = 0;
                if (++m_TrxY == h) m_Transfer = false;
            }
        }
        return;
    }
    if (bits == 4) {
        for (; i < bytes && m_Transfer; ++i) {
            for (int n = 0; n < 2 && m_Transfer; ++n) {
                m_Memory.WritePixel(psm, bp, bw, dx + m_TrxX, dy + m_TrxY, (data[i] >> (4 * n)) & 0xF);
                advance();
            }
        }
        return;
    }
    const int pixelBytes = bits / 8;
    for (; i < bytes && m_Transfer; ++i) {
        m_PartialBits |= static_cast<std::uint32_t>(data[i]) << (8 * m_PartialCount);
        if (++m_PartialCount == pixelBytes) {
            m_Memory.WritePixel(psm, bp, bw, dx + m_TrxX, dy + m_TrxY, m_PartialBits);
            m_PartialBits = 0;
            m_PartialCount = 0;
            advance();
        }
    }
}

std::size_t Gs::ReadBack(std::uint8_t* dst, std::size_t bytes) {
    const std::size_t n = std::min(bytes, ReadBackPending());
    std::memcpy(dst, m_ReadBack.data() + m_ReadBackPos, n);
    m_ReadBackPos += n;
    return n;
}

// --------------------------------------------------------------- drawing
void Gs::VertexKick(bool drawing) {
    const std::uint64_t prim = m_Regs[KVO_GS_PRMODECONT] & 1 ? m_Regs[KVO_GS_PRIM] : (m_Regs[KVO_GS_PRIM] & 7) | (m_Regs[KVO_GS_PRMODE] & ~7ull);
    const int type = static_cast<int>(prim & 7);
    static constexpr int kVertices[8] = {1, 2, 2, 3, 3, 3, 2, 1};
    const int needed = kVertices[type];
    if (m_QueueCount < 3) m_Queue[m_QueueCount++] = m_Current;
    if (m_QueueCount < needed) return;
    if (drawing) {
        if (type == 6) {
            DrawSprite(m_Queue[0], m_Queue[1]);
        } else if (type != 7) {
            ++m_PrimitivesSkipped;
        }
    }
    // Strips and fans keep their last vertices; the others start again.
    switch (type) {
    case 2:  // line strip
        m_Queue[0] = m_Queue[1];
        m_QueueCount = 1;
        break;
    case 4:  // triangle strip
        m_Queue[0] = m_Queue[1];
        m_Queue[1] = m_Queue[2];
        m_QueueCount = 2;
        break;
    case 5:  // fan
        m_Queue[1] = m_Queue[2];
        m_QueueCount = 2;
        break;
    default:
        m_QueueCount = 0;
        break;
    }
}

std::uint32_t Gs::SampleTexture(int ctxt, std::int32_t u, std::int32_t v) const {
    const std::uint64_t tex0 = m_Regs[KVO_GS_TEX0_1 + ctxt];
    const std::uint64_t clamp = m_Regs[KVO_GS_CLAMP_1 + ctxt];
    const std::uint64_t texa = m_Regs[KVO_GS_TEXA];
    const int psm = static_cast<int>(GsBits(tex0, 20, 6));
    const std::int32_t tw = 1 << std::min<int>(10, static_cast<int>(GsBits(tex0, 26, 4)));
    const std::int32_t th = 1 << std::min<int>(10, static_cast<int>(GsBits(tex0, 30, 4)));
    auto wrap = [](std::int32_t c, std::int32_t size, int mode, std::int32_t mn, std::int32_t mx) {
        switch (mode) {
        case 0: return c & (size - 1);
        case 1: return std::clamp(c, 0, size - 1);
        case 2: return std::clamp(c, mn, mx);
        default: return (c & mn) | mx;
        }
    };
    u = wrap(u, tw, static_cast<int>(GsBits(clamp, 0, 2)), static_cast<std::int32_t>(GsBits(clamp, 4, 10)),
             static_cast<std::int32_t>(GsBits(clamp, 14, 10)));
    v = wrap(v, th, static_cast<int>(GsBits(clamp, 2, 2)), static_cast<std::int32_t>(GsBits(clamp, 24, 10)),
             static_cast<std::int32_t>(GsBits(clamp, 34, 10)));
    const std::uint32_t tbp = static_cast<std::uint32_t>(GsBits(tex0, 0, 14));
    const std::uint32_t tbw = static_cast<std::uint32_t>(GsBits(tex0, 14, 6));
    const std::uint32_t raw = m_Memory.ReadPixel(psm, tbp, tbw, static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(v));
    const std::uint32_t ta0 = static_cast<std::uint32_t>(GsBits(texa, 0, 8));
    const std::uint32_t ta1 = static_cast<std::uint32_t>(GsBits(texa, 32, 8));
    const bool aem = GsBits(texa, 15, 1) != 0;
    switch (GsTransferBits(psm)) {
    case 32:
        return raw;
    case 24: {
        const std::uint32_t rgb = raw & 0xFFFFFF;
        return rgb | ((aem && rgb == 0) ? 0 : ta0 << 24);
    }
    case 16: {
        const std::uint32_t c = Expand16(raw) & 0xFFFFFF;
        const std::uint32_t a = (raw & 0x8000) ? ta1 : ((aem && (raw & 0x7FFF) == 0) ? 0 : ta0);
        return c | (a << 24);
    }
    default:
        return 0;  // indexed formats are sampled by the rasteriser's CLUT path (not built yet)
    }
}

void Gs::DrawSprite(const Vertex& a, const Vertex& b) {
    ++m_SpritesDrawn;
    const std::uint64_t prim = m_Regs[KVO_GS_PRMODECONT] & 1 ? m_Regs[KVO_GS_PRIM] : m_Regs[KVO_GS_PRMODE];
    const int ctxt = static_cast<int>(GsBits(prim, 9, 1));
    const bool tme = GsBits(prim, 4, 1) != 0;
    const bool fst = GsBits(prim, 8, 1) != 0;
    const std::uint64_t xyoff = m_Regs[KVO_GS_XYOFFSET_1 + ctxt];
    const std::uint64_t scissor = m_Regs[KVO_GS_SCISSOR_1 + ctxt];
    const std::uint64_t frame = m_Regs[KVO_GS_FRAME_1 + ctxt];
    const std::uint64_t zbuf = m_Regs[KVO_GS_ZBUF_1 + ctxt];
    const std::uint64_t test = m_Regs[KVO_GS_TEST_1 + ctxt];
    const std::uint64_t tex0 = m_Regs[KVO_GS_TEX0_1 + ctxt];

    const std::int32_t ofx = static_cast<std::int32_t>(GsBits(xyoff, 0, 16));
    const std::int32_t ofy = static_cast<std::int32_t>(GsBits(xyoff, 32, 16));
    std::int32_t x0 = a.x - ofx, x1 = b.x - ofx, y0 = a.y - ofy, y1 = b.y - ofy;
    // Texture coordinates follow their vertex when the corners come swapped.
    float s0 = a.s, s1 = b.s, t0 = a.t, t1 = b.t, q0 = a.q, q1 = b.q;
    std::int32_t u0 = static_cast<std::int32_t>(a.u), u1 = static_cast<std::int32_t>(b.u);
    std::int32_t v0 = static_cast<std::int32_t>(a.v), v1 = static_cast<std::int32_t>(b.v);
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(u0, u1);
        std::swap(s0, s1);
        std::swap(q0, q1);
    }
    if (y0 > y1) {
        std::swap(y0, y1);
        std::swap(v0, v1);
        std::swap(t0, t1);
    }
    // Top-left rule: pixel centres at whole coordinates, covered when
    // start <= centre < end.
    std::int32_t px0 = (x0 + 15) >> 4, px1 = ((x1 + 15) >> 4) - 1;
    std::int32_t py0 = (y0 + 15) >> 4, py1 = ((y1 + 15) >> 4) - 1;
    px0 = std::max(px0, static_cast<std::int32_t>(GsBits(scissor, 0, 11)));
    px1 = std::min(px1, static_cast<std::int32_t>(GsBits(scissor, 16, 11)));
    py0 = std::max(py0, static_cast<std::int32_t>(GsBits(scissor, 32, 11)));
    py1 = std::min(py1, static_cast<std::int32_t>(GsBits(scissor, 48, 11)));
    if (px0 > px1 || py0 > py1) return;

    const int fpsm = static_cast<int>(GsBits(frame, 24, 6));
    const std::uint32_t fbp = static_cast<std::uint32_t>(GsBits(frame, 0, 9)) * 32;
    const std::uint32_t fbw = static_cast<std::uint32_t>(GsBits(frame, 16, 6));
    const std::uint32_t fbmsk = static_cast<std::uint32_t>(frame >> 32);
    const int zpsm = static_cast<int>(GsBits(zbuf, 24, 4)) | 0x30;
    const std::uint32_t zbp = static_cast<std::uint32_t>(GsBits(zbuf, 0, 9)) * 32;
    const bool zmsk = GsBits(zbuf, 32, 1) != 0;
    const bool zte = GsBits(test, 16, 1) != 0;
    const int ztst = zte ? static_cast<int>(GsBits(test, 17, 2)) : 1;
    if (!GsIsValidPsm(fpsm)) return;
    const bool zValid = GsIsValidPsm(zpsm);
    const bool useZ = zValid && (ztst >= 2 || !zmsk);
    std::uint32_t z = b.z;
    const std::uint32_t zmax = zpsm == KVO_GS_PSMZ32 ? 0xFFFFFFFFu : zpsm == KVO_GS_PSMZ24 ? 0xFFFFFFu : 0xFFFFu;
    if (z > zmax) z = zmax;
    if (ztst == 0) return;
    const std::uint32_t flat = b.rgba;

    // Clears and flat fills of a 32-bit frame: one store per pixel.
    if (!tme && fpsm == KVO_GS_PSMCT32 && fbmsk == 0 && (ztst == 1) &&
        (!useZ || zpsm == KVO_GS_PSMZ32)) {
        std::uint8_t* mem = m_Memory.Data();
        const std::uint32_t* ft = GsMemory::PageTable(KVO_GS_PSMCT32);
        const std::uint32_t* zt = GsMemory::PageTable(KVO_GS_PSMZ32);
        const std::uint32_t fpr = fbw ? fbw : 1;
        for (std::int32_t y = py0; y <= py1; ++y) {
            const std::uint32_t yy = static_cast<std::uint32_t>(y) & 2047;
            const std::uint32_t fRow = fbp * 256 + (yy >> 5) * fpr * KVO_GS_PAGE_BYTES;
            const std::uint32_t zRow = zbp * 256 + (yy >> 5) * fpr * KVO_GS_PAGE_BYTES;
            const std::uint32_t* fr = ft + (yy & 31) * 64;
            const std::uint32_t* zr = zt + (yy & 31) * 64;
            // Page by page: frame and Z pages start on page boundaries, so a
            // page never straddles the end of memory.
            for (std::int32_t x = px0; x <= px1;) {
                const std::uint32_t xx = static_cast<std::uint32_t>(x) & 2047;
                const std::uint32_t page = (xx >> 6) * KVO_GS_PAGE_BYTES;
                const std::int32_t spanEnd = std::min<std::int32_t>(px1, x + static_cast<std::int32_t>(63 - (xx & 63)));
                std::uint8_t* fp = mem + ((fRow + page) & (KVO_GS_MEMORY_BYTES - 1));
                std::uint8_t* zp = mem + ((zRow + page) & (KVO_GS_MEMORY_BYTES - 1));
                for (std::uint32_t i = xx & 63; x <= spanEnd; ++x, ++i) {
                    std::memcpy(fp + fr[i], &flat, 4);
                    if (useZ) std::memcpy(zp + zr[i], &z, 4);
                }
            }
        }
        return;
    }

    const int tfx = static_cast<int>(GsBits(tex0, 35, 2));
    const bool tcc = GsBits(tex0, 34, 1) != 0;
    const float tw = static_cast<float>(1 << std::min<int>(10, static_cast<int>(GsBits(tex0, 26, 4))));
    const float th = static_cast<float>(1 << std::min<int>(10, static_cast<int>(GsBits(tex0, 30, 4))));
    const bool is16 = Is16Bit(fpsm);
    const std::int32_t dxs = std::max(1, x1 - x0), dys = std::max(1, y1 - y0);

    for (std::int32_t y = py0; y <= py1; ++y) {
        const double fy = (static_cast<double>(y) * 16 - y0) / dys;
        for (std::int32_t x = px0; x <= px1; ++x) {
            std::uint32_t colour = flat;
            if (tme) {
                const double fx = (static_cast<double>(x) * 16 - x0) / dxs;
                std::int32_t tu, tv;
                if (fst) {
                    tu = static_cast<std::int32_t>(std::floor((u0 + (u1 - u0) * fx) / 16.0));
                    tv = static_cast<std::int32_t>(std::floor((v0 + (v1 - v0) * fy) / 16.0));
                } else {
                    const double q = q0 + (q1 - q0) * fx;
                    const double s = s0 + (s1 - s0) * fx, t = t0 + (t1 - t0) * fy;
                    tu = static_cast<std::int32_t>(std::floor(s / q * tw));
                    tv = static_cast<std::int32_t>(std::floor(t / q * th));
                }
                const std::uint32_t t = SampleTexture(ctxt, tu, tv);
                auto ch = [](std::uint32_t c, int i) { return static_cast<int>((c >> (8 * i)) & 0xFF); };
                const int af = ch(flat, 3), at = ch(t, 3);
                std::uint32_t out = 0;
                for (int i = 0; i < 3; ++i) {
                    int c = ch(t, i);
                    if (tfx != 1) c = (c * ch(flat, i)) >> 7;
                    if (tfx >= 2) c += af;
                    out |= static_cast<std::uint32_t>(std::min(c, 255)) << (8 * i);
                }
                int alpha = af;
                if (tcc) {
                    if (tfx == 0) alpha = (at * af) >> 7;
                    else if (tfx == 2) alpha = at + af;
                    else alpha = at;
                }
                colour = out | (static_cast<std::uint32_t>(std::min(alpha, 255)) << 24);
            }
            const std::uint32_t ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
            if (useZ) {
                const std::uint32_t zd = m_Memory.ReadPixel(zpsm, zbp, fbw, ux, uy);
                if ((ztst == 2 && z < zd) || (ztst == 3 && z <= zd)) continue;
                if (!zmsk) m_Memory.WritePixel(zpsm, zbp, fbw, ux, uy, z);
            }
            if (fbmsk == 0xFFFFFFFFu) continue;
            if (is16) {
                const std::uint32_t d32 = Expand16(m_Memory.ReadPixel(fpsm, fbp, fbw, ux, uy));
                m_Memory.WritePixel(fpsm, fbp, fbw, ux, uy, Pack16((colour & ~fbmsk) | (d32 & fbmsk)));
            } else {
                const std::uint32_t d = fbmsk ? m_Memory.ReadPixel(fpsm, fbp, fbw, ux, uy) : 0;
                m_Memory.WritePixel(fpsm, fbp, fbw, ux, uy, (colour & ~fbmsk) | (d & fbmsk));
            }
        }
    }
}
