// Host stand-in for the graphics synthesizer: its register file (both
// drawing contexts), the GIF that feeds it on paths 1-3 (PACKED, REGLIST and
// IMAGE), transfers between host and local memory, the CLUT buffer, and the
// drawing of every primitive through the rasteriser (GsRaster.h).
// Everything runs synchronously on the caller's thread under GsMutex().
#pragma once

#include "platform/gs/GsMemory.h"
#include "platform/gs/GsRaster.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// General registers (A+D addresses).
enum : int {
    KVO_GS_PRIM = 0x00, KVO_GS_RGBAQ = 0x01, KVO_GS_ST = 0x02, KVO_GS_UV = 0x03,
    KVO_GS_XYZF2 = 0x04, KVO_GS_XYZ2 = 0x05, KVO_GS_TEX0_1 = 0x06, KVO_GS_TEX0_2 = 0x07,
    KVO_GS_CLAMP_1 = 0x08, KVO_GS_CLAMP_2 = 0x09, KVO_GS_FOG = 0x0A, KVO_GS_XYZF3 = 0x0C,
    KVO_GS_XYZ3 = 0x0D, KVO_GS_TEX1_1 = 0x14, KVO_GS_TEX1_2 = 0x15, KVO_GS_TEX2_1 = 0x16,
    KVO_GS_TEX2_2 = 0x17, KVO_GS_XYOFFSET_1 = 0x18, KVO_GS_XYOFFSET_2 = 0x19,
    KVO_GS_PRMODECONT = 0x1A, KVO_GS_PRMODE = 0x1B, KVO_GS_TEXCLUT = 0x1C, KVO_GS_SCANMSK = 0x22,
    KVO_GS_MIPTBP1_1 = 0x34, KVO_GS_MIPTBP1_2 = 0x35, KVO_GS_MIPTBP2_1 = 0x36, KVO_GS_MIPTBP2_2 = 0x37,
    KVO_GS_TEXA = 0x3B, KVO_GS_FOGCOL = 0x3D, KVO_GS_TEXFLUSH = 0x3F, KVO_GS_SCISSOR_1 = 0x40,
    KVO_GS_SCISSOR_2 = 0x41, KVO_GS_ALPHA_1 = 0x42, KVO_GS_ALPHA_2 = 0x43, KVO_GS_DIMX = 0x44,
    KVO_GS_DTHE = 0x45, KVO_GS_COLCLAMP = 0x46, KVO_GS_TEST_1 = 0x47, KVO_GS_TEST_2 = 0x48,
    KVO_GS_PABE = 0x49, KVO_GS_FBA_1 = 0x4A, KVO_GS_FBA_2 = 0x4B, KVO_GS_FRAME_1 = 0x4C,
    KVO_GS_FRAME_2 = 0x4D, KVO_GS_ZBUF_1 = 0x4E, KVO_GS_ZBUF_2 = 0x4F, KVO_GS_BITBLTBUF = 0x50,
    KVO_GS_TRXPOS = 0x51, KVO_GS_TRXREG = 0x52, KVO_GS_TRXDIR = 0x53, KVO_GS_HWREG = 0x54,
    KVO_GS_SIGNAL = 0x60, KVO_GS_FINISH = 0x61, KVO_GS_LABEL = 0x62,
    KVO_GS_REGISTER_COUNT = 0x64,
};

// Privileged registers.
enum : int {
    KVO_GS_PMODE, KVO_GS_SMODE1, KVO_GS_SMODE2, KVO_GS_SRFSH, KVO_GS_SYNCH1, KVO_GS_SYNCH2,
    KVO_GS_SYNCV, KVO_GS_DISPFB1, KVO_GS_DISPLAY1, KVO_GS_DISPFB2, KVO_GS_DISPLAY2, KVO_GS_EXTBUF,
    KVO_GS_EXTDATA, KVO_GS_EXTWRITE, KVO_GS_BGCOLOR, KVO_GS_CSR, KVO_GS_IMR, KVO_GS_BUSDIR,
    KVO_GS_SIGLBLID, KVO_GS_PRIV_COUNT,
};

constexpr std::uint64_t KVO_GS_CSR_FINISH = 1u << 1;
constexpr std::uint64_t KVO_GS_CSR_FIELD = 1u << 13;

// Bits a pixel of the format takes in a transfer's data stream (24 for the
// 24-bit formats, 8 for T8H, 4 for the 4-bit ones).
int GsTransferBits(int psm);

// Name of a general register ("FRAME_1"), or null.
const char* GsRegisterName(int address);
const char* GsPrivRegisterName(int reg);

// The lock every transfer into or out of the GS and the display scan-out
// hold. Recursive: a GIF chain started inside a VIF1 transfer takes it again.
std::recursive_mutex& GsMutex();

// Privileged registers: plain stores, safe from any thread (vertical-blank
// handlers write them while a transfer may be running). Writing CSR with
// FINISH set clears the FINISH event; the other CSR bits are read-only.
void kvoGsPrivWrite(int reg, std::uint64_t value);
std::uint64_t kvoGsPrivRead(int reg);
// The GS's own side of CSR: the field being displayed.
void kvoGsPrivWriteCsrField(bool odd);

// GIF paths.
enum : int { KVO_GIF_PATH1 = 1, KVO_GIF_PATH2 = 2, KVO_GIF_PATH3 = 3 };

// GIF registers. CTRL bit 0 resets the paths; MODE is kept (PATH3 masking
// and intermittent mode change nothing in a synchronous model); STAT reads
// idle, with MODE's M3R and IMT bits mirrored.
enum : int { KVO_GIF_CTRL, KVO_GIF_MODE, KVO_GIF_STAT };
void kvoGifWrite(int reg, std::uint32_t value);
std::uint32_t kvoGifRead(int reg);

class Gs {
public:
    static Gs& Instance();

    // Back to the state after power-on: registers 0, local memory kept
    // unless clearMemory, GIF paths idle, the default display environment.
    void Reset(bool clearMemory);

    // A general register write (what an A+D quadword does).
    void WriteRegister(int address, std::uint64_t value);
    std::uint64_t ReadRegister(int address) const;

    // Feeds quadwords to a GIF path. A packet may span calls. Returns false
    // (with the message in LastError()) on data the GIF cannot take.
    bool GifFeed(int path, const std::uint8_t* data, std::size_t qwc);
    // True when the path stands between packets (no tag in progress).
    bool GifPathIdle(int path) const;
    void ResetGifPaths();
    const char* LastError() const { return m_Error; }

    // Local-to-host data a TRXDIR 1 transfer produced, taken in order by
    // the VIF1 receive DMA. Returns the bytes copied.
    std::size_t ReadBack(std::uint8_t* dst, std::size_t bytes);
    std::size_t ReadBackPending() const { return m_ReadBack.size() - m_ReadBackPos; }

    GsMemory& Memory() { return m_Memory; }

    // True: every primitive is drawn by the rasteriser's reference walk, the
    // one that defines each pixel (for comparison with the fast walk).
    void SetReferenceRaster(bool on) { m_Raster.SetReference(on); }
    bool ReferenceRaster() const { return m_Raster.Reference(); }

    // Statistics.
    std::uint64_t m_SpritesDrawn = 0;
    std::uint64_t m_PrimitivesDrawn = 0;    // every primitive kicked with drawing on
    std::uint64_t m_PrimitivesSkipped = 0;  // the reserved primitive type 7

private:
    Gs();

    struct Vertex {
        std::int32_t x, y;   // 12.4, before the offset
        std::uint32_t z;
        std::uint32_t rgba;
        float s, t, q;
        std::uint32_t u, v;  // 12.4 texels
        std::uint8_t f;
    };
    struct GifPath {
        bool inTag = false;
        std::uint32_t nloop = 0;    // loops left
        std::uint32_t nreg = 0;
        std::uint32_t reg = 0;      // register index within the loop
        int flg = 0;
        std::uint64_t regs = 0;
        bool eop = false;
        bool hasHalf = false;       // REGLIST: upper half of a quadword pending
    };

    void PackedWrite(int descriptor, const std::uint8_t* qw);
    std::uint64_t ActivePrim() const;
    void VertexKick(bool drawing);
    void DrawSprite(const gsraster::Vertex& a, const gsraster::Vertex& b);
    void Draw(int type);
    void BuildState(std::uint64_t prim);
    void LoadClut(std::uint64_t tex0);
    void MarkTransfer();
    void StartTransfer(int dir);
    void ImageData(const std::uint8_t* data, std::size_t bytes);

    GsMemory& m_Memory;
    std::uint64_t m_Regs[KVO_GS_REGISTER_COUNT] = {};
    GifPath m_Paths[4];
    const char* m_Error = "";

    // Vertex state.
    float m_Q = 1.0f;
    Vertex m_Current{};
    gsraster::Vertex m_Queue[3]{};
    int m_QueueCount = 0;

    // Drawing state, rebuilt when a register it reads changes.
    gsraster::Rasterizer m_Raster;
    gsraster::DrawState m_State;
    std::uint64_t m_StatePrim = ~0ull;
    bool m_StateDirty = true;
    bool m_StateDrawable = false;
    // The CLUT buffer: entries as loaded, in the CLUT's own format.
    std::uint32_t m_Clut[256] = {};
    bool m_Clut16 = false;
    std::uint32_t m_Cbp0 = 0, m_Cbp1 = 0;

    // Host-to-local transfer in progress.
    bool m_Transfer = false;
    std::uint32_t m_TrxX = 0, m_TrxY = 0;
    std::uint32_t m_PartialBits = 0;
    int m_PartialCount = 0;
    std::vector<std::uint8_t> m_ReadBack;
    std::size_t m_ReadBackPos = 0;
};

// Field extraction helper.
constexpr std::uint64_t GsBits(std::uint64_t v, int lo, int count) {
    return (v >> lo) & ((count >= 64) ? ~0ull : ((1ull << count) - 1));
}
