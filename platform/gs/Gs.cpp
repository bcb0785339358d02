/*
 * Turns GIF packets into GS register writes and carries out what those writes cause. GifFeed
 * splits a path's quadwords into tags and data, PackedWrite reshapes packed data, and both end in
 * WriteRegister, which stores the value and then starts a vertex kick, CLUT load or image
 * transfer. Vertices gather in m_Current and m_Queue until Draw hands a primitive to the
 * rasteriser with a DrawState rebuilt from the registers only when they have changed. Transfers
 * move pixels between the data stream and GS memory, with their position kept between calls. The
 * privileged registers stand apart as atomics with their own access functions.
 */
#include "platform/gs/Gs.h"

#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Atomics, because the kvoGsPriv functions read and write them without taking GsMutex. The
// WriteRegister case for FINISH also sets its event bit here.
std::atomic<std::uint64_t> s_Priv[KVO_GS_PRIV_COUNT];

// memcpy makes no demand on the alignment of p, so a half quadword at any byte address can be
// read.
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

struct GsRegName {
    int address;
    const char* name;
};
// Sparse and searched from the start by GsRegisterName; an address with no entry gives a null
// name, which callers must expect.
constexpr GsRegName kRegNames[] = {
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
// Indexed directly by register number, so the order of the names must follow the numbering of the
// privileged register constants.
constexpr const char* kPrivNames[KVO_GS_PRIV_COUNT] = {
    "PMODE", "SMODE1", "SMODE2", "SRFSH", "SYNCH1", "SYNCH2", "SYNCV", "DISPFB1", "DISPLAY1", "DISPFB2",
    "DISPLAY2", "EXTBUF", "EXTDATA", "EXTWRITE", "BGCOLOR", "CSR", "IMR", "BUSDIR", "SIGLBLID"};

}  // namespace

// Width of a pixel in the transfer stream, which can differ from its width in memory: a PSMCT24
// pixel travels as 3 bytes. Unknown formats also answer 32, so this is no validity test; use
// GsIsValidPsm for that.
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
    for (const GsRegName& r : kRegNames)
        if (r.address == address) return r.name;
    return nullptr;
}

const char* GsPrivRegisterName(int reg) {
    return reg >= 0 && reg < KVO_GS_PRIV_COUNT ? kPrivNames[reg] : nullptr;
}

// Recursive because calls nest: kvoGifWrite locks it and then calls Gs::Instance(), whose first
// use constructs the Gs and runs Reset, which locks it again on the same thread.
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
        // Only the low five bits can be cleared this way. With the register at 0x3, writing 0x2
        // leaves 0x1.
        s_Priv[reg].store(old & ~(value & 0x1Full));
        return;
    }
    s_Priv[reg].store(value);
}

// Changes the FIELD bit in one atomic step, leaving the event bits beside it as they are. Going
// through kvoGsPrivWrite would not work, since a CSR write there can only clear event bits.
void kvoGsPrivWriteCsrField(bool odd) {
    if (odd) s_Priv[KVO_GS_CSR].fetch_or(KVO_GS_CSR_FIELD);
    else s_Priv[KVO_GS_CSR].fetch_and(~KVO_GS_CSR_FIELD);
}

// An unknown register reads as 0. Asking for the instance first makes sure the power-on defaults
// are in place before the load.
std::uint64_t kvoGsPrivRead(int reg) {
    if (reg < 0 || reg >= KVO_GS_PRIV_COUNT) return 0;
    Gs::Instance();
    return s_Priv[reg].load();
}

// Built on first use and never deleted, so it stays valid for code that runs during program exit.
Gs& Gs::Instance() {
    static Gs* s_gs = new Gs();
    return *s_gs;
}

// Runs inside the initialiser of Instance's static, so nothing called from here may ask for
// Instance() again. Reset therefore has to store to s_Priv directly and not through
// kvoGsPrivWrite.
Gs::Gs() : m_Memory(GsMemory::Instance()), m_Raster(m_Memory) { Reset(false); }

// Without clearMemory the contents of GS memory survive, but registers, GIF paths, vertex queue,
// CLUT and read-back data are dropped either way.
void Gs::Reset(bool clearMemory) {
    std::lock_guard<std::recursive_mutex> lock(GsMutex());
    std::memset(m_Regs, 0, sizeof m_Regs);
    // With this bit set ActivePrim takes the attributes from PRIM; at 0 they would come from
    // PRMODE.
    m_Regs[KVO_GS_PRMODECONT] = 1;
    for (GifPath& p : m_Paths) p = GifPath{};
    m_Transfer = false;
    m_QueueCount = 0;
    // A packed colour written before any ST takes its Q from here, so it must be 1 and not 0.
    m_Q = 1.0f;
    m_Current = Vertex{};
    m_Current.q = 1.0f;
    m_ReadBack.clear();
    m_ReadBackPos = 0;
    if (clearMemory) m_Memory.Clear();
    // Decoded textures go as well, since they may stem from memory or a CLUT that no longer holds.
    m_Raster.Cache().Clear();
    std::memset(m_Clut, 0, sizeof m_Clut);
    m_Clut16 = false;
    m_Cbp0 = m_Cbp1 = 0;
    m_StateDirty = true;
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

// Gives the stored value, which for TEX0 includes the fields a later TEX2 write merged in.
// Addresses out of range read as 0.
std::uint64_t Gs::ReadRegister(int address) const {
    return address >= 0 && address < KVO_GS_REGISTER_COUNT ? m_Regs[address] : 0;
}

// The value is stored before its effects run, because StartTransfer, VertexKick and ImageData read
// their parameters back from m_Regs. The first switch decides whether the cached draw state goes
// stale, the second carries out the effect. Addresses out of range are ignored.
void Gs::WriteRegister(int address, std::uint64_t value) {
    if (address < 0 || address >= KVO_GS_REGISTER_COUNT) return;
    m_Regs[address] = value;
    switch (address) {
    // These carry vertex or image data that BuildState never reads. Marking the state dirty for
    // them would force a rebuild for almost every primitive.
    case KVO_GS_RGBAQ: case KVO_GS_ST: case KVO_GS_UV: case KVO_GS_FOG: case KVO_GS_XYZF2: case KVO_GS_XYZF3:
    case KVO_GS_XYZ2: case KVO_GS_XYZ3: case KVO_GS_HWREG:
        break;
    default:
        m_StateDirty = true;
        break;
    }
    switch (address) {
    case KVO_GS_TEX0_1:
    case KVO_GS_TEX0_2:
        LoadClut(value);
        break;
    case KVO_GS_TEX2_1:
    case KVO_GS_TEX2_2: {
        // TEX2 replaces TEX0's format and CLUT fields.
        const std::uint64_t fields = (0x3Full << 20) | (~0ull << 37);
        // Maps the TEX2 register of a context to the TEX0 register of the same context: 0x16 to
        // 0x06 and 0x17 to 0x07.
        std::uint64_t& tex0 = m_Regs[KVO_GS_TEX0_1 + (address - KVO_GS_TEX2_1)];
        tex0 = (tex0 & ~fields) | (value & fields);
        LoadClut(tex0);
        break;
    }
    case KVO_GS_TEXFLUSH:
        m_Raster.Cache().Flush();
        break;
    case KVO_GS_PRIM:
        // A new PRIM drops the vertices of an unfinished primitive. Because of this the queue
        // never mixes vertices gathered under two primitive types.
        m_QueueCount = 0;
        break;
    case KVO_GS_RGBAQ:
        m_Current.rgba = static_cast<std::uint32_t>(value);
        // The upper half holds the bits of a float, so they are copied as they are and not
        // converted as a number.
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
        // X and Y are unsigned with four fraction bits; the window offset comes off later, in
        // VertexKick. Z has 24 bits here because the top byte is fog, while XYZ2 and XYZ3 use the
        // whole upper half for Z.
        m_Current.x = static_cast<std::int32_t>(GsBits(value, 0, 16));
        m_Current.y = static_cast<std::int32_t>(GsBits(value, 16, 16));
        m_Current.z = static_cast<std::uint32_t>(GsBits(value, 32, 24));
        m_Current.f = static_cast<std::uint8_t>(value >> 56);
        // Both addresses put the vertex in the queue, but XYZF3 does so without drawing.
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
        // Direction 3 matches no branch in StartTransfer, so it does nothing but end the transfer
        // in progress.
        StartTransfer(static_cast<int>(value & 3));
        break;
    case KVO_GS_HWREG: {
        // One HWREG write counts as 8 bytes of image data and continues the transfer where the
        // last piece stopped.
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

// Bit 0 of CTRL resets the paths and needs GsMutex, as it changes state GifFeed works on. MODE
// keeps bits 0 and 2 of the value, so writing 7 stores 5.
void kvoGifWrite(int reg, std::uint32_t value) {
    if (reg == KVO_GIF_CTRL && (value & 1)) {
        std::lock_guard<std::recursive_mutex> lock(GsMutex());
        Gs::Instance().ResetGifPaths();
    } else if (reg == KVO_GIF_MODE) {
        s_GifMode.store(value & 5);
    }
}

// STAT reports the stored mode bits alone, and registers other than MODE and STAT read as 0.
std::uint32_t kvoGifRead(int reg) {
    if (reg == KVO_GIF_MODE || reg == KVO_GIF_STAT) return s_GifMode.load();
    return 0;
}

// Abandons a tag whose data is only partly in, so the next quadword on each path is read as a new
// tag. Registers, queued vertices and a running transfer are left alone.
void Gs::ResetGifPaths() {
    for (GifPath& p : m_Paths) p = GifPath{};
}

// Paths are numbered 1 to 3 and index m_Paths directly; other numbers count as idle. A path is
// busy while its current tag still expects data.
bool Gs::GifPathIdle(int path) const { return path < 1 || path > 3 || !m_Paths[path].inTag; }

// Rearranges one 128-bit PACKED quadword into the 64-bit layout of the target register and passes
// it to WriteRegister, so packed data has the same effects as a direct write.
void Gs::PackedWrite(int descriptor, const std::uint8_t* qw) {
    const std::uint64_t lo = Load64(qw), hi = Load64(qw + 8);
    switch (descriptor) {
    case 0x0:
        WriteRegister(KVO_GS_PRIM, lo & 0x7FF);
        break;
    case 0x1: {
        // Each component sits in the low byte of its own 32-bit word, hence bytes 0, 4, 8 and 12.
        // The cast keeps an alpha of 0x80 or more from being shifted into the sign bit of an int.
        const std::uint32_t rgba = (qw[0]) | (qw[4] << 8) | (qw[8] << 16) | (static_cast<std::uint32_t>(qw[12]) << 24);
        std::uint32_t qbits;
        // Packed colour carries no Q, so the one saved by the latest packed ST is used. In a
        // register list ST must therefore come before RGBAQ for the two to belong to the same
        // vertex.
        std::memcpy(&qbits, &m_Q, 4);
        WriteRegister(KVO_GS_RGBAQ, rgba | (static_cast<std::uint64_t>(qbits) << 32));
        break;
    }
    case 0x2:
        // Q is only remembered here; it reaches the vertex with the next packed RGBAQ.
        m_Q = LoadFloat(qw + 8);
        WriteRegister(KVO_GS_ST, lo);
        break;
    case 0x3:
        // U stays in bits 0-13, and V moves from the second word, bits 32-45, to bits 16-29.
        WriteRegister(KVO_GS_UV, GsBits(lo, 0, 14) | (GsBits(lo, 32, 14) << 16));
        break;
    case 0x4: {  // XYZF2, or XYZF3 with ADC
        // Y moves from bit 32 to bit 16, Z from bit 4 of the upper half to bit 32, and fog from
        // bit 36 of the upper half to the top byte.
        const std::uint64_t v = GsBits(lo, 0, 16) | (GsBits(lo, 32, 16) << 16) | (GsBits(hi, 4, 24) << 32) |
                                (GsBits(hi, 36, 8) << 56);
        // Bit 47 of the upper half is ADC. When set, the vertex still enters the queue but no
        // primitive is drawn for it.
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
        // Same layout as descriptor 4, but always without drawing, so the ADC bit is not looked
        // at.
        WriteRegister(KVO_GS_XYZF3, GsBits(lo, 0, 16) | (GsBits(lo, 32, 16) << 16) | (GsBits(hi, 4, 24) << 32) |
                                        (GsBits(hi, 36, 8) << 56));
        break;
    case 0xD:
        WriteRegister(KVO_GS_XYZ3, GsBits(lo, 0, 16) | (GsBits(lo, 32, 16) << 16) | (GsBits(hi, 0, 32) << 32));
        break;
    case 0xE:
        // A+D: the low half is the value and the low byte of the upper half the register address.
        // WriteRegister drops an address outside its range.
        WriteRegister(static_cast<int>(hi & 0xFF), lo);
        break;
    // Writes nothing, yet the quadword still counts as one register of the loop in GifFeed.
    case 0xF:
        break;
    default:  // 6-9: TEX0_1/2, CLAMP_1/2 straight from the low half
        WriteRegister(descriptor, lo);
        break;
    }
}

// Progress is kept in m_Paths, so a packet may be cut between any two quadwords and continued by
// the next call for the same path. The paths share the registers, m_Q and the vertex queue.
// Returns false only for a path number outside 1 to 3, before reading any data.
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
            // The field has four bits, so 16 registers are written as 0.
            if (p.nreg == 0) p.nreg = 16;
            p.reg = 0;
            p.hasHalf = false;
            // Each tag starts again at Q 1, so a Q from an earlier packet cannot leak into colours
            // sent without an ST.
            m_Q = 1.0f;
            // Only PACKED tags may carry a PRIM value. It is written even when the tag has no
            // loops, and like any PRIM write it empties the vertex queue.
            if (p.flg == 0 && GsBits(tag, 46, 1)) WriteRegister(KVO_GS_PRIM, GsBits(tag, 47, 11));
            // With NLOOP 0 no data follows and the next quadword is again a tag.
            p.inTag = p.nloop != 0;
            ++i;
            continue;
        }
        if (p.flg == 0) {  // PACKED: a register a quadword
            // The descriptors are four bits each, lowest first. With regs 0x51 and nreg 2, the
            // first quadword goes to RGBAQ (1) and the second to XYZ2 (5), then the next loop
            // starts at 1 again.
            PackedWrite(static_cast<int>((p.regs >> (p.reg * 4)) & 0xF), qw);
            ++i;
            if (++p.reg == p.nreg) {
                p.reg = 0;
                if (--p.nloop == 0) p.inTag = false;
            }
        } else if (p.flg == 1) {  // REGLIST: two registers a quadword
            // The inTag test stops after the lower half when the data ends there. NLOOP 1 with
            // NREG 3 takes two quadwords, and the upper half of the second is skipped.
            for (int half = 0; half < 2 && p.inTag; ++half) {
                const int d = static_cast<int>((p.regs >> (p.reg * 4)) & 0xF);
                const std::uint64_t v = Load64(qw + half * 8);
                // REGLIST values are already in register layout, so they bypass PackedWrite.
                // Descriptors 0xB, 0xE and 0xF write nothing but still use up their 64 bits.
                if (d == 0x0) WriteRegister(KVO_GS_PRIM, v & 0x7FF);
                else if (d < 0xE && d != 0xB) WriteRegister(d == 0xA ? KVO_GS_FOG : d == 0x4 ? KVO_GS_XYZF2 : d, v);
                if (++p.reg == p.nreg) {
                    p.reg = 0;
                    if (--p.nloop == 0) p.inTag = false;
                }
            }
            ++i;  // an odd count leaves the last upper half unused
        } else {  // IMAGE: nloop quadwords of transfer data
            // Takes what the tag still wants or what this call still holds, whichever is less.
            // Both are at least 1 here, so the loop always moves on, and the rest of nloop waits
            // for the next call.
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
    // Any TRXDIR write ends the running transfer first. Only direction 0 can set the flag again,
    // which ImageData needs before it accepts data.
    m_Transfer = false;
    // Half a pixel left by an unfinished transfer is dropped with it.
    m_PartialBits = 0;
    m_PartialCount = 0;
    m_TrxX = m_TrxY = 0;
    const std::uint64_t blt = m_Regs[KVO_GS_BITBLTBUF], pos = m_Regs[KVO_GS_TRXPOS], reg = m_Regs[KVO_GS_TRXREG];
    const std::uint32_t w = static_cast<std::uint32_t>(GsBits(reg, 0, 12));
    const std::uint32_t h = static_cast<std::uint32_t>(GsBits(reg, 32, 12));
    if (dir == 0) {
        // An empty rectangle must not start: ImageData ends a row when the column count reaches w,
        // and a count that begins at 0 and is then incremented would not meet a width of 0.
        m_Transfer = w != 0 && h != 0 && GsIsValidPsm(static_cast<int>(GsBits(blt, 56, 6)));
        if (m_Transfer) MarkTransfer();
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
        // The queue is emptied only once everything in it has been read. Otherwise the new
        // rectangle is appended behind the unread bytes, so the reader gets transfers in order.
        if (m_ReadBackPos >= m_ReadBack.size()) {
            m_ReadBack.clear();
            m_ReadBackPos = 0;
        }
        const int bits = GsTransferBits(psm);
        // The stream runs on across rows, as the host-to-local data does.
        int nibble = 0;
        // Collects two 4-bit pixels, the first in the low nibble: values 5 and then 0xA give the
        // byte 0xA5.
        std::uint8_t pending = 0;
        // Each row's page base and line of the page table worked out once.
        const GsPsmInfo& info = *GsGetPsmInfo(psm);
        GsRowAddress row;
        for (std::uint32_t y = 0; y < h; ++y) {
            row.Start(psm, bp, bw, sy + y);
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t v = m_Memory.ReadPixelAt(info, row.At(sx + x));
                if (bits == 4) {
                    pending |= static_cast<std::uint8_t>((v & 0xF) << (nibble * 4));
                    if (++nibble == 2) {
                        m_ReadBack.push_back(pending);
                        pending = 0;
                        nibble = 0;
                    }
                } else {
                    // Low byte first, as many bytes as the stream format has: three for a 24-bit
                    // pixel, leaving out the rest of v.
                    for (int b = 0; b < bits / 8; ++b) m_ReadBack.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
                }
            }
        }
        // An odd number of 4-bit pixels leaves one waiting; its byte goes out with the upper
        // nibble zero.
        if (nibble) m_ReadBack.push_back(pending);
    } else if (dir == 2) {
        kvoPrintf("GS: TRXDIR 2 (local to local) not supported\n");
    }
}

// Decoded textures of the destination's pages go stale.
void Gs::MarkTransfer() {
    const std::uint64_t blt = m_Regs[KVO_GS_BITBLTBUF], pos = m_Regs[KVO_GS_TRXPOS], reg = m_Regs[KVO_GS_TRXREG];
    const int dx = static_cast<int>(GsBits(pos, 32, 11)), dy = static_cast<int>(GsBits(pos, 48, 11));
    // MarkRect is given inclusive corners, hence the -1: a transfer 64 wide starting at column 16
    // marks columns 16 to 79.
    m_Raster.Cache().MarkRect(static_cast<int>(GsBits(blt, 56, 6)), static_cast<std::uint32_t>(GsBits(blt, 32, 14)),
                              static_cast<std::uint32_t>(GsBits(blt, 48, 6)), dx, dy,
                              dx + static_cast<int>(GsBits(reg, 0, 12)) - 1, dy + static_cast<int>(GsBits(reg, 32, 12)) - 1);
}

// Writes the next piece of a host-to-local transfer at m_TrxX, m_TrxY. A transfer may arrive in
// many calls; data beyond the end of the rectangle, or with no transfer open, is ignored.
void Gs::ImageData(const std::uint8_t* data, std::size_t bytes) {
    if (!m_Transfer) return;
    // Repeated for each piece, because a draw between two pieces may have decoded a texture from
    // the half-written area.
    MarkTransfer();
    const std::uint64_t blt = m_Regs[KVO_GS_BITBLTBUF], pos = m_Regs[KVO_GS_TRXPOS], reg = m_Regs[KVO_GS_TRXREG];
    const int psm = static_cast<int>(GsBits(blt, 56, 6));
    const std::uint32_t bp = static_cast<std::uint32_t>(GsBits(blt, 32, 14));
    const std::uint32_t bw = static_cast<std::uint32_t>(GsBits(blt, 48, 6));
    const std::uint32_t dx = static_cast<std::uint32_t>(GsBits(pos, 32, 11));
    const std::uint32_t dy = static_cast<std::uint32_t>(GsBits(pos, 48, 11));
    const std::uint32_t w = static_cast<std::uint32_t>(GsBits(reg, 0, 12));
    const std::uint32_t h = static_cast<std::uint32_t>(GsBits(reg, 32, 12));
    // This is the pixel width in the stream. The width of the memory unit written is
    // info->bitsPerPixel further down, and the two need not agree.
    const int bits = GsTransferBits(psm);
    std::uint8_t* mem = m_Memory.Data();

    // Steps one pixel on, and closes the transfer after the last pixel of the last row.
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
            // Coordinates wrap at 2048 in both directions, so a rectangle that crosses the edge
            // goes on at row or column 0.
            const std::uint32_t y = (dy + m_TrxY) & 2047;
            const std::uint32_t rowBase = bp * 256 + (y >> 5) * pagesPerRow * KVO_GS_PAGE_BYTES;
            const std::uint32_t* rowTable = table + (y & 31) * 64;
            // Up to the end of the row or of the data. The callers here pass 8 bytes or whole
            // quadwords, so no 32-bit pixel is split between pieces.
            std::uint32_t n = std::min<std::uint32_t>(w - m_TrxX, static_cast<std::uint32_t>((bytes - i) / 4));
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint32_t x = (dx + m_TrxX + k) & 2047;
                // Page of the column plus the pixel's byte offset inside the page. The mask wraps
                // addresses past the end of GS memory to its start, which needs the memory size to
                // be a power of two.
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
    // The other formats pixel by pixel, each row's addressing worked out
    // when the transfer enters it; values stored as GsMemory::WritePixel
    // stores them.
    const GsPsmInfo* info = GsGetPsmInfo(psm);
    const int store = info->bitsPerPixel;
    const std::uint32_t shift = static_cast<std::uint32_t>(info->valueShift);
    const std::uint32_t wordMask = info->valueMask << shift;
    GsRowAddress row;
    std::uint32_t rowY = ~0u;
    // Store is a template argument, so the choice of memory width is made once per call in the
    // switch below and not for each pixel.
    auto transfer = [&]<int Store>() {
        auto write = [&](std::uint32_t a, std::uint32_t value) __attribute__((always_inline)) {
            if constexpr (Store == 32) {
                std::uint32_t word;
                // Reads the word first because the pixel may own only part of it: bits outside
                // wordMask keep what another format stored there.
                std::memcpy(&word, mem + a, 4);
                word = (word & ~wordMask) | ((value << shift) & wordMask);
                std::memcpy(mem + a, &word, 4);
            } else if constexpr (Store == 16) {
                const std::uint16_t half = static_cast<std::uint16_t>(value);
                std::memcpy(mem + a, &half, 2);
            } else if constexpr (Store == 8) {
                mem[a] = static_cast<std::uint8_t>(value);
            } else {
                // For 4-bit storage the address counts nibbles: address 5 is the upper nibble of
                // byte 2. The other nibble belongs to the neighbouring pixel and must be kept.
                std::uint8_t& b = mem[a >> 1];
                const int nibble = (a & 1) * 4;
                b = static_cast<std::uint8_t>((b & ~(0xF << nibble)) | ((value & 0xF) << nibble));
            }
        };
        // n pixels of the current row from the transfer's place on, pixel
        // k's value from value(k); then on to the next row.
        auto span = [&](std::uint32_t n, auto&& value) __attribute__((always_inline)) {
            row.Start(psm, bp, bw, dy + m_TrxY);
            // Records which row the addressing now stands for, so that the byte path can tell
            // whether it must start the row again.
            rowY = m_TrxY;
            const std::uint32_t x0 = dx + m_TrxX;
            for (std::uint32_t k = 0; k < n; ++k) write(row.At(x0 + k), value(k));
            m_TrxX += n;
            // Equality is enough since callers limit n to w - m_TrxX, so a span never runs past
            // its row.
            if (m_TrxX == w) {
                m_TrxX = 0;
                if (++m_TrxY == h) m_Transfer = false;
            }
        };
        if (bits == 4) {
            // Two pixels a byte, the low nibble first; a transfer that ends
            // inside a byte leaves its other nibble unused.
            std::size_t nibble = 2 * i;
            const std::size_t end = 2 * bytes;
            while (m_Transfer && nibble < end) {
                // nibble and end count pixels, not bytes, so a row may end in the middle of a byte
                // and the next row takes its upper half.
                const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(w - m_TrxX, end - nibble));
                span(n, [&](std::uint32_t k) __attribute__((always_inline)) {
                    const std::size_t q = nibble + k;
                    return static_cast<std::uint32_t>((data[q >> 1] >> (4 * (q & 1))) & 0xF);
                });
                nibble += n;
            }
            return;
        }
        const int pixelBytes = bits / 8;
        // A byte at a time, for a pixel split between pieces of the data.
        auto byte = [&] {
            // Bytes fill the pixel from the low end, and the partial state lives in members so it
            // outlasts the call. A 24-bit quadword holds five pixels and one byte; that byte waits
            // here for two more from the next piece.
            m_PartialBits |= static_cast<std::uint32_t>(data[i]) << (8 * m_PartialCount);
            if (++m_PartialCount == pixelBytes) {
                // rowY starts at a value no row has, so the first pixel finished here always sets
                // up the addressing.
                if (m_TrxY != rowY) {
                    row.Start(psm, bp, bw, dy + m_TrxY);
                    rowY = m_TrxY;
                }
                write(row.At(dx + m_TrxX), m_PartialBits);
                m_PartialBits = 0;
                m_PartialCount = 0;
                advance();
            }
        };
        // The end of a pixel the last piece began, then whole pixels a row
        // at a time, then the start of one the next piece ends.
        for (; i < bytes && m_Transfer && m_PartialCount != 0; ++i) byte();
        const std::size_t step = static_cast<std::size_t>(pixelBytes);
        // i never exceeds bytes, so the unsigned subtraction cannot wrap. Fewer than step bytes
        // remain afterwards if the transfer is still open, and these start the next partial pixel.
        while (m_Transfer && bytes - i >= step) {
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(w - m_TrxX, (bytes - i) / step));
            const std::uint8_t* from = data + i;
            span(n, [&](std::uint32_t k) __attribute__((always_inline)) {
                const std::uint8_t* q = from + k * step;
                std::uint32_t v = q[0];
                // step is 1, 2 or 3 on this path; the tests keep a short pixel from reading bytes
                // of its neighbour or beyond the data.
                if (step >= 2) v |= static_cast<std::uint32_t>(q[1]) << 8;
                if (step >= 3) v |= static_cast<std::uint32_t>(q[2]) << 16;
                return v;
            });
            i += n * step;
        }
        for (; i < bytes && m_Transfer; ++i) byte();
    };
    switch (store) {
    case 32: transfer.template operator()<32>(); break;
    case 16: transfer.template operator()<16>(); break;
    case 8: transfer.template operator()<8>(); break;
    default: transfer.template operator()<4>(); break;
    }
}

// Copies at most what is pending and returns that count, which may be less than asked or 0. Only
// the position moves; the storage is reused when StartTransfer next finds the queue fully read.
std::size_t Gs::ReadBack(std::uint8_t* dst, std::size_t bytes) {
    const std::size_t n = std::min(bytes, ReadBackPending());
    std::memcpy(dst, m_ReadBack.data() + m_ReadBackPos, n);
    m_ReadBackPos += n;
    return n;
}

// --------------------------------------------------------------- drawing
std::uint64_t Gs::ActivePrim() const {
    // PRMODECONT 0: the attributes come from PRMODE, the type from PRIM.
    return m_Regs[KVO_GS_PRMODECONT] & 1 ? m_Regs[KVO_GS_PRIM] & 0x7FF
                                         : (m_Regs[KVO_GS_PRIM] & 7) | (m_Regs[KVO_GS_PRMODE] & 0x7F8);
}

// Joins the attributes last written to m_Current with the new position and queues the result.
// Attributes stay in m_Current, so a vertex that sets only its position inherits colour, texture
// coordinates and fog from the one before.
void Gs::VertexKick(bool drawing) {
    const std::uint64_t prim = ActivePrim();
    const int type = static_cast<int>(prim & 7);
    // Vertices needed by primitive type: point, line, line strip, triangle, triangle strip, fan,
    // sprite, and type 7, which Draw only counts.
    static constexpr int kVertices[8] = {1, 2, 2, 3, 3, 3, 2, 1};
    const int needed = kVertices[type];
    const int ctxt = static_cast<int>(GsBits(prim, 9, 1));
    const std::uint64_t xyoff = m_Regs[KVO_GS_XYOFFSET_1 + ctxt];
    gsraster::Vertex v;
    // Takes the context's window offset from the primitive coordinate, both in sixteenths of a
    // pixel, and may go negative. X 32768 with offset 28672 gives 4096, which is pixel 256.
    v.x = m_Current.x - static_cast<std::int32_t>(GsBits(xyoff, 0, 16));
    v.y = m_Current.y - static_cast<std::int32_t>(GsBits(xyoff, 32, 16));
    v.z = m_Current.z;
    v.rgba = m_Current.rgba;
    v.s = m_Current.s;
    v.t = m_Current.t;
    v.q = m_Current.q;
    v.u = static_cast<std::int32_t>(m_Current.u);
    v.v = static_cast<std::int32_t>(m_Current.v);
    v.f = m_Current.f;
    if (m_QueueCount < 3) m_Queue[m_QueueCount++] = v;
    if (m_QueueCount < needed) return;
    // Without drawing the queue still advances below, so a vertex with ADC set breaks a strip
    // without disturbing the order of its vertices.
    if (drawing) Draw(type);
    // Strips and fans keep their last vertices; the others start again.
    switch (type) {
    case 2:  // line strip
        m_Queue[0] = m_Queue[1];
        m_QueueCount = 1;
        break;
    // After A, B, C the queue keeps B and C, so D completes the triangle B, C, D.
    case 4:  // triangle strip
        m_Queue[0] = m_Queue[1];
        m_Queue[1] = m_Queue[2];
        m_QueueCount = 2;
        break;
    // Entry 0 is the shared centre and stays; only the previous outer vertex moves down.
    case 5:  // fan
        m_Queue[1] = m_Queue[2];
        m_QueueCount = 2;
        break;
    default:
        m_QueueCount = 0;
        break;
    }
}

// Copies palette entries from GS memory into m_Clut if the CLD field asks for it. Later writes to
// that memory have no effect on drawing until another load.
void Gs::LoadClut(std::uint64_t tex0) {
    const int psm = static_cast<int>(GsBits(tex0, 20, 6));
    const std::uint32_t cbp = static_cast<std::uint32_t>(GsBits(tex0, 37, 14));
    const int cld = static_cast<int>(GsBits(tex0, 61, 3));
    bool load = false;
    switch (cld) {
    case 1: load = true; break;
    case 2: load = true; m_Cbp0 = cbp; break;
    case 3: load = true; m_Cbp1 = cbp; break;
    // Modes 4 and 5 load only when the base differs from the remembered one, so the comparison
    // must come before the update. Sending the same base twice with mode 4 loads at most once.
    case 4: load = cbp != m_Cbp0; m_Cbp0 = cbp; break;
    case 5: load = cbp != m_Cbp1; m_Cbp1 = cbp; break;
    default: break;
    }
    const int bits = GsTransferBits(psm);
    // Only formats of 8 bits or fewer use a palette. A remembered base has been updated by now
    // even if nothing is loaded.
    if (!load || bits > 8 || !GsIsValidPsm(psm)) return;
    const int cpsmField = static_cast<int>(GsBits(tex0, 51, 4));
    const int cpsm = cpsmField == 2 ? KVO_GS_PSMCT16 : cpsmField == 0xA ? KVO_GS_PSMCT16S : KVO_GS_PSMCT32;
    // Entries stay raw in m_Clut; this flag tells BuildState whether to expand them as 16-bit
    // colours.
    m_Clut16 = cpsm != KVO_GS_PSMCT32;
    // CSM1: an 8-bit CLUT is a 16 x 16 rectangle whose entries 8-15 and
    // 16-23 of every 32 trade places; a 4-bit one is 8 x 2.
    const int count = bits == 8 ? 256 : 16;
    // The entries lie in the first page of the CLUT buffer: its in-page
    // offsets from the format's table.
    const std::uint32_t* table = GsMemory::PageTable(cpsm);
    const std::uint32_t pageWidth = static_cast<std::uint32_t>(GsGetPsmInfo(cpsm)->pageWidth);
    const std::uint8_t* mem = m_Memory.Data();
    for (int e = 0; e < count; ++e) {
        int x, y;
        if (count == 256) {
            // Swaps bits 3 and 4 of the index. Entry 8 becomes 16, at x 0, y 1, and entry 16
            // becomes 8, at x 8, y 0.
            const int p = (e & ~0x18) | ((e & 0x08) << 1) | ((e & 0x10) >> 1);
            x = p & 15;
            y = p >> 4;
        } else {
            x = e & 7;
            y = e >> 3;
        }
        const std::uint32_t a = (cbp * KVO_GS_BLOCK_BYTES + table[static_cast<std::uint32_t>(y) * pageWidth + static_cast<std::uint32_t>(x)]) &
                                (KVO_GS_MEMORY_BYTES - 1);
        if (m_Clut16) {
            std::uint16_t h;
            std::memcpy(&h, mem + a, 2);
            m_Clut[e] = h;
        } else {
            std::memcpy(&m_Clut[e], mem + a, 4);
        }
    }
    // The draw state holds its own expanded copy of the palette, which has to be built again.
    m_StateDirty = true;
}

// Decodes the registers of the context that prim selects into m_State, so the rasteriser need not
// look at registers for each primitive. Draw calls it when the dirty flag is set or prim has
// changed.
void Gs::BuildState(std::uint64_t prim) {
    gsraster::DrawState& s = m_State;
    // Starts from an empty state, since the early returns for untextured primitives would
    // otherwise leave texture fields of an earlier one.
    s = gsraster::DrawState{};
    m_StateDirty = false;
    m_StatePrim = prim;
    // Context 0 or 1, added to the first register of each pair below; this relies on the two
    // contexts having neighbouring addresses.
    const int c = static_cast<int>(GsBits(prim, 9, 1));
    s.type = static_cast<int>(prim & 7);
    s.iip = GsBits(prim, 3, 1);
    s.tme = GsBits(prim, 4, 1);
    s.fge = GsBits(prim, 5, 1);
    s.abe = GsBits(prim, 6, 1);
    s.fst = GsBits(prim, 8, 1);
    const std::uint64_t scissor = m_Regs[KVO_GS_SCISSOR_1 + c];
    s.sx0 = static_cast<int>(GsBits(scissor, 0, 11));
    s.sx1 = static_cast<int>(GsBits(scissor, 16, 11));
    s.sy0 = static_cast<int>(GsBits(scissor, 32, 11));
    s.sy1 = static_cast<int>(GsBits(scissor, 48, 11));
    const std::uint64_t frame = m_Regs[KVO_GS_FRAME_1 + c];
    // The register counts pages and the state counts blocks of 256 bytes, 32 to a page. Z bases
    // are converted the same way.
    s.fbp = static_cast<std::uint32_t>(GsBits(frame, 0, 9)) * 32;
    s.fbw = static_cast<std::uint32_t>(GsBits(frame, 16, 6));
    s.fpsm = static_cast<int>(GsBits(frame, 24, 6));
    s.fbmsk = static_cast<std::uint32_t>(frame >> 32);
    auto widthOf = [](int psm) {
        switch (psm) {
        case KVO_GS_PSMCT32: case KVO_GS_PSMZ32: return 32;
        case KVO_GS_PSMCT24: case KVO_GS_PSMZ24: return 24;
        case KVO_GS_PSMCT16: case KVO_GS_PSMCT16S: case KVO_GS_PSMZ16: case KVO_GS_PSMZ16S: return 16;
        default: return 0;  // not a format a frame or Z buffer can take
        }
    };
    s.fbits = widthOf(s.fpsm);
    const std::uint64_t zbuf = m_Regs[KVO_GS_ZBUF_1 + c];
    s.zbp = static_cast<std::uint32_t>(GsBits(zbuf, 0, 9)) * 32;
    // The field holds only the low four bits of the format; 0x30 puts it among the Z formats.
    s.zpsm = static_cast<int>(GsBits(zbuf, 24, 4)) | 0x30;
    s.zbits = widthOf(s.zpsm);
    if (s.zbits == 0) s.zpsm = KVO_GS_PSMZ32;  // an unknown Z format: no Z read or written
    s.zTable = GsMemory::PageTable(s.zpsm);
    s.zPageHeight = GsGetPsmInfo(s.zpsm)->pageHeight;
    // A frame format that cannot be drawn to leaves the table unset. m_StateDrawable is then
    // false, and Draw stops before the table is needed.
    if (s.fbits != 0) {
        s.fTable = GsMemory::PageTable(s.fpsm);
        s.fPageHeight = GsGetPsmInfo(s.fpsm)->pageHeight;
    }
    s.zmax = s.zbits == 32 ? 0xFFFFFFFFu : s.zbits == 24 ? 0xFFFFFFu : 0xFFFFu;
    const std::uint64_t test = m_Regs[KVO_GS_TEST_1 + c];
    s.ate = GsBits(test, 0, 1);
    s.atst = static_cast<int>(GsBits(test, 1, 3));
    s.aref = static_cast<int>(GsBits(test, 4, 8));
    s.afail = static_cast<int>(GsBits(test, 12, 2));
    s.date = GsBits(test, 14, 1);
    s.datm = GsBits(test, 15, 1);
    // With the depth test off the method becomes 1, always pass. Methods 2 and 3 compare with
    // stored depth, so only they need Z to be read.
    s.ztst = GsBits(test, 16, 1) ? static_cast<int>(GsBits(test, 17, 2)) : 1;
    s.zRead = s.zbits != 0 && s.ztst >= 2;
    s.zWrite = s.zbits != 0 && !GsBits(zbuf, 32, 1);
    const std::uint64_t alpha = m_Regs[KVO_GS_ALPHA_1 + c];
    s.blendA = static_cast<int>(GsBits(alpha, 0, 2));
    s.blendB = static_cast<int>(GsBits(alpha, 2, 2));
    s.blendC = static_cast<int>(GsBits(alpha, 4, 2));
    s.blendD = static_cast<int>(GsBits(alpha, 6, 2));
    s.fix = static_cast<int>(GsBits(alpha, 32, 8));
    s.colclamp = GsBits(m_Regs[KVO_GS_COLCLAMP], 0, 1);
    // Dithering applies to 16-bit frames only, so the matrix is not decoded for the others.
    s.dthe = GsBits(m_Regs[KVO_GS_DTHE], 0, 1) && s.fbits == 16;
    if (s.dthe)
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                const int v = static_cast<int>(GsBits(m_Regs[KVO_GS_DIMX], row * 16 + col * 4, 3));
                // The entries are 3-bit two's complement, from -4 to 3: a field of 5 becomes -3.
                s.dimx[row][col] = static_cast<std::int8_t>(v >= 4 ? v - 8 : v);
            }
    s.fba = GsBits(m_Regs[KVO_GS_FBA_1 + c], 0, 1);
    s.fogcol = static_cast<std::uint32_t>(GsBits(m_Regs[KVO_GS_FOGCOL], 0, 24));
    const std::uint64_t texa = m_Regs[KVO_GS_TEXA];
    s.ta0 = static_cast<std::uint32_t>(GsBits(texa, 0, 8));
    s.ta1 = static_cast<std::uint32_t>(GsBits(texa, 32, 8));
    s.aem = GsBits(texa, 15, 1);
    // False when no pixel could result: an unusable frame format, a depth test that never passes,
    // or primitive type 7.
    m_StateDrawable = s.fbits != 0 && s.ztst != 0 && s.type != 7;
    if (!s.tme) return;
    const std::uint64_t tex0 = m_Regs[KVO_GS_TEX0_1 + c];
    const std::uint64_t tex1 = m_Regs[KVO_GS_TEX1_1 + c];
    const std::uint64_t clamp = m_Regs[KVO_GS_CLAMP_1 + c];
    s.psm = static_cast<int>(GsBits(tex0, 20, 6));
    if (!GsIsValidPsm(s.psm)) {
        s.tme = false;  // nothing to sample: the vertex colour alone
        return;
    }
    s.tcc = GsBits(tex0, 34, 1);
    s.tfx = static_cast<int>(GsBits(tex0, 35, 2));
    s.mmag = static_cast<int>(GsBits(tex1, 5, 1));
    s.mmin = static_cast<int>(GsBits(tex1, 6, 3));
    // Capped at 6 because the state has seven levels, 0 to 6, while the field can say 7.
    s.mxl = std::min(6, static_cast<int>(GsBits(tex1, 2, 3)));
    s.lodL = static_cast<int>(GsBits(tex1, 19, 2));
    // Sign-extends a 12-bit value by moving it to the top of a 16-bit integer and shifting back:
    // 0xFF0 becomes -16.
    s.lodK = static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint16_t>(GsBits(tex1, 32, 12) << 4)) >> 4);
    // The LOD matters only where it picks between filters or levels.
    s.fixedLod = s.fst || GsBits(tex1, 0, 1) || (s.mmin == s.mmag && s.mmin <= 1);
    s.wms = static_cast<int>(GsBits(clamp, 0, 2));
    s.wmt = static_cast<int>(GsBits(clamp, 2, 2));
    s.minu = static_cast<int>(GsBits(clamp, 4, 10));
    s.maxu = static_cast<int>(GsBits(clamp, 14, 10));
    s.minv = static_cast<int>(GsBits(clamp, 24, 10));
    s.maxv = static_cast<int>(GsBits(clamp, 34, 10));
    // Sizes are powers of two, limited to 2 to the 10th, or 1024 texels, though the field can hold
    // up to 15.
    const int tw = std::min(10, static_cast<int>(GsBits(tex0, 26, 4)));
    const int th = std::min(10, static_cast<int>(GsBits(tex0, 30, 4)));
    for (int i = 0; i < 7; ++i) {
        gsraster::TexLevel& l = s.levels[i];
        if (i == 0) {
            l.tbp = static_cast<std::uint32_t>(GsBits(tex0, 0, 14));
            l.tbw = static_cast<std::uint32_t>(GsBits(tex0, 14, 6));
        } else {
            // Levels 1-3 come from MIPTBP1 and 4-6 from MIPTBP2, with 20 bits a level. Level 5 has
            // k 1, so its base starts at bit 20 and its width at bit 34.
            const std::uint64_t mip = m_Regs[(i <= 3 ? KVO_GS_MIPTBP1_1 : KVO_GS_MIPTBP2_1) + c];
            const int k = (i - 1) % 3;
            l.tbp = static_cast<std::uint32_t>(GsBits(mip, 20 * k, 14));
            l.tbw = static_cast<std::uint32_t>(GsBits(mip, 20 * k + 14, 6));
        }
        // Each level halves the size but stops at one texel: a width of 8 gives 8, 4, 2, 1 and
        // then 1 again.
        l.wLog = std::max(0, tw - i);
        l.hLog = std::max(0, th - i);
        l.w = 1 << l.wLog;
        l.h = 1 << l.hLog;
    }
    if (GsTransferBits(s.psm) <= 8) {
        for (int e = 0; e < 256; ++e) {
            const std::uint32_t raw = m_Clut[e];
            if (m_Clut16) {
                // A 16-bit entry has one alpha bit, which chooses TA1 or TA0. With AEM set, an
                // entry that is black with the bit clear becomes fully transparent.
                const std::uint32_t a = (raw & 0x8000) ? s.ta1 : ((s.aem && (raw & 0x7FFF) == 0) ? 0 : s.ta0);
                s.clut[e] = (gsraster::Expand16(raw) & 0xFFFFFF) | (a << 24);
            } else {
                s.clut[e] = raw;
            }
        }
    }
}

// Rebuilds the state at the first primitive after a change, so a run of register writes costs one
// rebuild and not one per write.
void Gs::Draw(int type) {
    const std::uint64_t prim = ActivePrim();
    if (m_StateDirty || prim != m_StatePrim) BuildState(prim);
    if (type == 7) {
        ++m_PrimitivesSkipped;
        return;
    }
    // Counted before the drawable test, so the figure includes primitives that leave no pixels.
    ++m_PrimitivesDrawn;
    if (!m_StateDrawable) return;
    switch (type) {
    case 0: m_Raster.Point(m_State, m_Queue[0]); break;
    case 1: case 2: m_Raster.Line(m_State, m_Queue[0], m_Queue[1]); break;
    case 3: case 4: case 5: m_Raster.Triangle(m_State, m_Queue[0], m_Queue[1], m_Queue[2]); break;
    // Type 7 has already returned, so only sprites, type 6, arrive here.
    default: DrawSprite(m_Queue[0], m_Queue[1]); break;
    }
}

void Gs::DrawSprite(const gsraster::Vertex& a, const gsraster::Vertex& b) {
    ++m_SpritesDrawn;
    gsraster::DrawState& s = m_State;
    // True when no pixel's result depends on texture, blending, fog or a test that can fail, and
    // any depth written is 32-bit. Every pixel then gets the same colour and depth, which the
    // direct stores below rely on.
    const bool plainFill = !s.tme && !s.abe && !s.fge && !s.fba && (!s.ate || s.atst == 1) && !s.date && s.ztst == 1 &&
                           s.fpsm == KVO_GS_PSMCT32 && (!s.zWrite || s.zpsm == KVO_GS_PSMZ32);
    if (!plainFill || m_Raster.Reference()) {
        m_Raster.Sprite(s, a, b);
        return;
    }
    // Clears and flat fills of a 32-bit frame: one store per pixel (a
    // frame mask keeps its bits of the old pixel).
    const std::int32_t x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const std::int32_t y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    // Rounds up to the first pixel on or after the left edge and leaves out one lying exactly on
    // the right edge. Edges at 8 and 40 sixteenths, or 0.5 and 2.5, cover pixels 1 and 2. The
    // result is clipped to the inclusive scissor.
    const std::int32_t px0 = std::max((x0 + 15) >> 4, s.sx0), px1 = std::min(((x1 + 15) >> 4) - 1, s.sx1);
    const std::int32_t py0 = std::max((y0 + 15) >> 4, s.sy0), py1 = std::min(((y1 + 15) >> 4) - 1, s.sy1);
    if (px0 > px1 || py0 > py1) return;
    // Must be told here, as these stores bypass the rasteriser and its cache would not learn of
    // the new pixels.
    m_Raster.MarkDrawn(s, px0, py0, px1, py1);
    // A sprite takes its flat colour and its depth from the second vertex.
    const std::uint32_t flat = b.rgba, z = b.z;
    const bool useZ = s.zWrite;
    std::uint8_t* mem = m_Memory.Data();
    const std::uint32_t* ft = GsMemory::PageTable(KVO_GS_PSMCT32);
    const std::uint32_t* zt = GsMemory::PageTable(KVO_GS_PSMZ32);
    const std::uint32_t fpr = s.fbw ? s.fbw : 1;
    // Pages (64 x 32 pixels in both formats) wholly inside the rectangle
    // are filled as runs, when the frame and Z share no page, so that the
    // order of the writes cannot matter (a frame mask keeps its bits of
    // each word of the page).
    int fx0 = (px0 + 63) & ~63, fx1 = ((px1 + 1) & ~63) - 1;
    // Rounds inwards to whole pages: rows 5 to 100 contain the complete page rows 32 to 95. When
    // no page fits, the end falls before the start.
    int fy0 = (py0 + 31) & ~31, fy1 = ((py1 + 1) & ~31) - 1;
    // Beyond 2047 the coordinates wrap, which the page loop does not handle.
    bool wholePages = fx0 <= fx1 && fy0 <= fy1 && px1 <= 2047 && py1 <= 2047;
    if (wholePages && useZ) {
        // One bit for each of the 512 pages of memory. Pages only partly covered by the rectangle
        // are included too, because their pixels are written as well.
        std::uint64_t framePages[8] = {};
        auto pages = [&](std::uint32_t bp, auto&& f) {
            for (std::uint32_t band = static_cast<std::uint32_t>(py0) >> 5; band <= static_cast<std::uint32_t>(py1) >> 5; ++band)
                for (std::uint32_t col = static_cast<std::uint32_t>(px0) >> 6; col <= static_cast<std::uint32_t>(px1) >> 6; ++col)
                    f((bp / 32 + band * fpr + col) & 511);
        };
        pages(s.fbp, [&](std::uint32_t page) { framePages[page >> 6] |= 1ull << (page & 63); });
        pages(s.zbp, [&](std::uint32_t page) {
            // A single page used by both buffers rules out the page runs.
            if (framePages[page >> 6] & (1ull << (page & 63))) wholePages = false;
        });
    }
    if (wholePages) {
        for (int band = fy0 >> 5; band <= fy1 >> 5; ++band)
            for (int col = fx0 >> 6; col <= fx1 >> 6; ++col) {
                const std::uint32_t page = (static_cast<std::uint32_t>(band) * fpr + static_cast<std::uint32_t>(col)) * KVO_GS_PAGE_BYTES;
                std::uint8_t* fp = mem + ((s.fbp * 256 + page) & (KVO_GS_MEMORY_BYTES - 1));
                if (s.fbmsk) {
                    // Mask bits set to 1 protect the old pixel. The colour is masked once here, so
                    // the loop only has to merge the two parts.
                    const std::uint32_t kept = s.fbmsk, put = flat & ~s.fbmsk;
                    for (std::uint32_t i = 0; i < KVO_GS_PAGE_BYTES; i += 4) {
                        std::uint32_t v;
                        std::memcpy(&v, fp + i, 4);
                        v = (v & kept) | put;
                        std::memcpy(fp + i, &v, 4);
                    }
                } else {
                    for (std::uint32_t i = 0; i < KVO_GS_PAGE_BYTES; i += 4) std::memcpy(fp + i, &flat, 4);
                }
                if (useZ) {
                    std::uint8_t* zp = mem + ((s.zbp * 256 + page) & (KVO_GS_MEMORY_BYTES - 1));
                    for (std::uint32_t i = 0; i < KVO_GS_PAGE_BYTES; i += 4) std::memcpy(zp + i, &z, 4);
                }
            }
    } else {
        fx0 = 1;  // no pixel lies in an empty column range
        fx1 = 0;
    }
    for (std::int32_t y = py0; y <= py1; ++y) {
        const std::uint32_t yy = static_cast<std::uint32_t>(y) & 2047;
        const bool inPages = y >= fy0 && y <= fy1;
        // Byte address of the page row this line falls in; the tables fr and zr then place each of
        // the 64 columns within its page.
        const std::uint32_t fRow = s.fbp * 256 + (yy >> 5) * fpr * KVO_GS_PAGE_BYTES;
        const std::uint32_t zRow = s.zbp * 256 + (yy >> 5) * fpr * KVO_GS_PAGE_BYTES;
        const std::uint32_t* fr = ft + (yy & 31) * 64;
        const std::uint32_t* zr = zt + (yy & 31) * 64;
        // Page by page: frame and Z pages start on page boundaries, so a
        // page never straddles the end of memory.
        for (std::int32_t x = px0; x <= px1;) {
            if (inPages && x == fx0) {
                x = fx1 + 1;
                continue;
            }
            const std::uint32_t xx = static_cast<std::uint32_t>(x) & 2047;
            const std::uint32_t page = (xx >> 6) * KVO_GS_PAGE_BYTES;
            // Ends at the last column of this page or of the rectangle. From x 70 the page ends at
            // 127, after which the page address must be worked out again.
            const std::int32_t spanEnd = std::min<std::int32_t>(px1, x + static_cast<std::int32_t>(63 - (xx & 63)));
            std::uint8_t* fp = mem + ((fRow + page) & (KVO_GS_MEMORY_BYTES - 1));
            std::uint8_t* zp = mem + ((zRow + page) & (KVO_GS_MEMORY_BYTES - 1));
            for (std::uint32_t i = xx & 63; x <= spanEnd; ++x, ++i) {
                std::uint32_t v = flat;
                if (s.fbmsk) {
                    std::memcpy(&v, fp + fr[i], 4);
                    v = (v & s.fbmsk) | (flat & ~s.fbmsk);
                }
                std::memcpy(fp + fr[i], &v, 4);
                // Depth is stored without a comparison, since a plain fill has the test that
                // always passes.
                if (useZ) std::memcpy(zp + zr[i], &z, 4);
            }
        }
    }
}
