/*
 * Shows a processor exception on screen as text made of line strokes, and holds helpers that wait
 * for or reset the graphics path. Handle copies the fault's values into a Report, waits for
 * running transfers to end, then loops forever with one DrawFrame per vertical sync. Text passes
 * through GlyphFor and DrawGlyph into a Packet, which is sent before the next one begins. The
 * stored width, height and pixel format decide the buffer addresses and the coordinate offset, so
 * they have to match the display before the first frame. ReportOutOfMemory stands apart: it logs
 * the heap's state and aborts.
 */
#include "foundation/CrashScreen.h"

#include "foundation/MemPool.h"
#include "platform/dma/Dma.h"
#include "platform/dma/DmaAddress.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsLib.h"
#include "platform/gs/GsMemory.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/Vif.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const int ExceptionHandlerEnabled = 0;

namespace {

// The crash display: frame-buffer format and size, stored at installation.
std::uint16_t s_PixelFormat = 0;
std::uint16_t s_Width = 512;
std::uint16_t s_Height = 512;

const char* const kExceptionNames[14] = {
    "Int (Interrupt)",
    "Mod (TLB Modified)",
    "TLBL (TLB Refill (instruction fetch or load))",
    "TLBS (TLB Refill (store))",
    "AdEL (Address error (instruction fetch or load))",
    "AdES (Address error (store))",
    "IBE (Bus error (instruction))",
    "DBE (Bus error (data))",
    "Sys (System call))",
    "Bp (Breakpoint)",
    "RI (Reserved instruction)",
    "CpU (Coprocessor Unusable)",
    "Ov (Overflow)",
    "Tr (Trap)",
};

// The stroke font, each glyph written as strokes "xyXY" in hex grid units.
struct GlyphSource {
    unsigned char c;
    // Each group is one line from (x, y) to (X, Y): 727E in the digit 1 runs from (7, 2) down to
    // (7, 14).
    const char* strokes;
};
constexpr GlyphSource kGlyphSources[] = {
    {'0', "32B2 B2BE BE3E 3E32 3EB2"},
    {'1', "727E 5472 5E9E"},
    {'2', "32B2 B2B8 B838 383E 3EBE"},
    {'3', "32B2 B2BE BE3E 58B8"},
    {'4', "3238 38B8 B2BE"},
    {'5', "B232 3238 38B8 B8BE BE3E"},
    {'6', "B232 323E 3EBE BEB8 B838"},
    {'7', "32B2 B25E"},
    {'8', "32B2 B2BE BE3E 3E32 38B8"},
    {'9', "B838 3832 32B2 B2BE BE3E"},
    {'A', "3E72 72BE 5999"},
    {'B', "323E 3292 92B5 B598 3898 98BB BB9E 9E3E"},
    {'C', "B232 323E 3EBE"},
    {'D', "323E 3282 82B6 B6BA BA8E 8E3E"},
    {'E', "B232 323E 3EBE 3888"},
    {'F', "B232 323E 3888"},
    {'G', "B232 323E 3EBE BEB8 B878"},
    {'H', "323E B2BE 38B8"},
    {'I', "5292 727E 5E9E"},
    {'J', "B2BE BE3E 3E3A"},
    {'K', "323E 38B2 38BE"},
    {'L', "323E 3EBE"},
    {'M', "3E32 3278 78B2 B2BE"},
    {'N', "3E32 32BE BEB2"},
    {'O', "32B2 B2BE BE3E 3E32"},
    {'P', "3E32 32B2 B2B8 B838"},
    {'Q', "32B2 B2BE BE3E 3E32 8ABE"},
    {'R', "3E32 32B2 B2B8 B838 58BE"},
    {'S', "B242 4234 3436 3648 48A8 A8BA BABC BCAE AE3E"},
    {'T', "32B2 727E"},
    {'U', "323E 3EBE BEB2"},
    {'V', "327E 7EB2"},
    {'W', "325E 5E78 789E 9EB2"},
    {'X', "32BE B23E"},
    {'Y', "3278 B278 787E"},
    {'Z', "32B2 B23E 3EBE"},
    {'(', "9264 646C 6C9E"},
    {')', "5284 848C 8C5E"},
    {CrashScreen::kTriangle, "733C 3CBC BC73"},
};

constexpr int kMaxStrokes = 12;
struct BuiltGlyph {
    // Two bytes per stroke, start point then end point, each with x in the low four bits and y in
    // the high four.
    std::uint8_t strokes[kMaxStrokes * 2] = {};
    int count = 0;
};

constexpr int Hex(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

constexpr std::array<BuiltGlyph, 256> BuildFont() {
    std::array<BuiltGlyph, 256> font{};
    for (const GlyphSource& source : kGlyphSources) {
        BuiltGlyph& glyph = font[source.c];
        for (const char* s = source.strokes; *s && glyph.count < kMaxStrokes;) {
            if (*s == ' ') {
                ++s;
                continue;
            }
            // The digits are swapped to put y on top: 727E becomes the bytes 0x27 and 0xE7.
            glyph.strokes[glyph.count * 2] = static_cast<std::uint8_t>(Hex(s[1]) << 4 | Hex(s[0]));
            glyph.strokes[glyph.count * 2 + 1] = static_cast<std::uint8_t>(Hex(s[3]) << 4 | Hex(s[2]));
            ++glyph.count;
            s += 4;
        }
    }
    return font;
}
constexpr std::array<BuiltGlyph, 256> kFont = BuildFont();

// Packets go out of the scratchpad's last kilobyte: the crash context has no
// heap to trust.
constexpr std::size_t kPacketOffset = KVO_SCRATCHPAD_SIZE - 1024;
constexpr int kPacketQuadwords = 1024 / 16;

struct Packet {
    std::uint64_t* words = reinterpret_cast<std::uint64_t*>(kvoScratchpad() + kPacketOffset);
    int quadwords = 1;  // the GIF tag
    void Ad(int reg, std::uint64_t value) {
        // With 64 quadwords and one kept for the tag, 63 register writes fit; further ones are
        // dropped rather than run past the end of the scratchpad.
        if (quadwords >= kPacketQuadwords) return;
        words[quadwords * 2] = value;
        words[quadwords * 2 + 1] = static_cast<std::uint64_t>(reg);
        ++quadwords;
    }
    // One PACKED A+D tag over everything, sent on the GIF channel and waited
    // for.
    void Send() {
        const std::uint64_t nloop = static_cast<std::uint64_t>(quadwords - 1);
        words[0] = nloop | 1ull << 15 | 1ull << 60;
        words[1] = 0xE;
        kvoDmaSendNormal(KVO_DMA_GIF, ToDmaAddress(words), static_cast<std::uint32_t>(quadwords));
        // The wait must stay: the next packet is built in the same scratchpad bytes and would
        // overwrite one still being read.
        kvoDmaWait(KVO_DMA_GIF);
    }
};

// A 24-bit pixel still takes a 32-bit word in GS memory, hence 4 bytes for both.
int BytesPerPixel() { return s_PixelFormat == KVO_GS_PSMCT32 || s_PixelFormat == KVO_GS_PSMCT24 ? 4 : 2; }
// Buffers lie one after another from address 0, counted in pages of 8192 bytes: at 512 by 512 and
// 4 bytes per pixel, buffer 1 starts at page 128 and the depth buffer, as number 2, at page 256.
std::uint32_t BufferPage(int buffer) {
    return static_cast<std::uint32_t>(buffer) * s_Width * s_Height * static_cast<std::uint32_t>(BytesPerPixel()) / 8192;
}
// Puts the picture's centre at 2048, the middle of the GS coordinate range. At width 512 the left
// edge is 1792, so text drawn at x = 1800 starts 8 pixels in.
int OffsetX() { return 2048 - s_Width / 2; }
int OffsetY() { return 2048 - s_Height / 2; }

// The draw environment of buffer 0 or 1: depth in the 24-bit format behind
// both buffers and never written, centred offset, and, once clearing is on,
// the buffer cleared to dark blue.
void SendDrawEnvironmentPacket(int buffer, bool clear) {
    Packet p;
    p.Ad(KVO_GS_FRAME_1, BufferPage(buffer) | static_cast<std::uint64_t>(s_Width / 64) << 16 |
                             static_cast<std::uint64_t>(s_PixelFormat) << 24);
    p.Ad(KVO_GS_ZBUF_1, BufferPage(2) | static_cast<std::uint64_t>(KVO_GS_PSMZ24 & 0xF) << 24 | 1ull << 32);
    p.Ad(KVO_GS_XYOFFSET_1, static_cast<std::uint64_t>(OffsetX() << 4) | static_cast<std::uint64_t>(OffsetY() << 4) << 32);
    p.Ad(KVO_GS_SCISSOR_1, static_cast<std::uint64_t>(s_Width - 1) << 16 | static_cast<std::uint64_t>(s_Height - 1) << 48);
    // Depth test on, with the method that always passes, so nothing left in the depth memory can
    // hide the text.
    p.Ad(KVO_GS_TEST_1, 1ull << 16 | 1ull << 17);
    p.Ad(KVO_GS_PRMODECONT, 1);
    p.Ad(KVO_GS_COLCLAMP, 1);
    if (clear) {
        p.Ad(KVO_GS_PRIM, 6);
        p.Ad(KVO_GS_RGBAQ, 0x10 | 0x10 << 8 | 0x18 << 16 | 0x80ull << 24);
        p.Ad(KVO_GS_XYZ2, static_cast<std::uint64_t>(OffsetX() << 4) | static_cast<std::uint64_t>(OffsetY() << 4) << 16);
        p.Ad(KVO_GS_XYZ2, static_cast<std::uint64_t>((OffsetX() + s_Width) << 4) |
                              static_cast<std::uint64_t>((OffsetY() + s_Height) << 4) << 16);
    }
    p.Send();
}

void ShowBuffer(int buffer) {
    // The horizontal magnification, less one, that fits the width into 2560 video clocks: 512
    // gives 3071 / 512 = 5, so 4 is stored, and the display width becomes 512 * 5 - 1 = 2559. A
    // width of 0 would divide by zero.
    const int magh = (2560 + s_Width - 1) / s_Width - 1;
    kvoGsPrivWrite(KVO_GS_PMODE, 0xFF25);  // circuit 1 alone at full level
    kvoGsPrivWrite(KVO_GS_DISPFB1, BufferPage(buffer) | static_cast<std::uint64_t>(s_Width / 64) << 9 |
                                       static_cast<std::uint64_t>(s_PixelFormat) << 15);
    kvoGsPrivWrite(KVO_GS_DISPLAY1, 656 | 72ull << 12 | static_cast<std::uint64_t>(magh) << 23 |
                                        static_cast<std::uint64_t>(s_Width * (magh + 1) - 1) << 32 |
                                        static_cast<std::uint64_t>(s_Height - 1) << 44);
}

// The instruction word at a code address, as main memory holds it.
std::uint32_t InstructionAt(std::uint32_t address) {
    const std::uint8_t* at = kvoDmaHostPointer(address, 4);
    if (!at) return 0;
    std::uint32_t word = 0;
    // Builds the little-endian word from its highest byte down, whatever the host's byte order: 08
    // 00 E0 03 gives 0x03E00008.
    for (int i = 3; i >= 0; --i) word = word << 8 | at[i];
    return word;
}

// Kept from one frame to the next; DrawFrame clears it at frame 0 and sets it at frame 600, so
// frames have to be drawn in sequence.
bool s_Clearing = false;

}  // namespace

void InstallExceptionHandlers(int width, int height, int pixelFormat) {
    if (!ExceptionHandlerEnabled) {
        kvoPrintf("Exception Handler not enabled\n");
        return;
    }
    // Never reached in this program; no host signal is taken over for it.
    kvoPrintf("Initing Exception Handler\n");
    s_Width = static_cast<std::uint16_t>(width);
    s_Height = static_cast<std::uint16_t>(height);
    s_PixelFormat = static_cast<std::uint16_t>(pixelFormat);
    static const char* const kInstalled[] = {
        "TLB change exception", "TLB mismatch exceptoin (load or instruction fetch)",
        "TLB mismatch exception (store)", "address error exception (load or instruction fetch)",
        "sddress error exception (store)", "bus error exception (instruction fetch)",
        "bus error exception (data load or store)", "breakpoint exception", "reserved instruction exception",
        "coprocessor unused exception", "calculation overflow exception", "trap exception",
    };
    for (const char* what : kInstalled) kvoPrintf("Installed %s handler\n", what);
    kvoPrintf("Inited Exception Handler\n");
}

// The highest address that passes is 0x1FFFFFC, so the four bytes of an instruction stay below 32
// MB.
bool IsCodeAddress(std::uint32_t address) { return address >= 0x100000 && address <= 0x1FFFFFF && address % 4 == 0; }

// Each bit names one busy part: 1 the VIF1 DMA channel, 2 the GIF channel, 4 the VIF1 unit or its
// FIFO, 16 a GIF path in use. Both channels running, with the rest idle, gives 3.
int GraphicsPathBusy() {
    int mask = 0;
    if (kvoDmaRead(KVO_DMA_VIF1, KVO_DMA_CHCR) & KVO_DMA_CHCR_STR) mask |= 1;
    if (kvoDmaRead(KVO_DMA_GIF, KVO_DMA_CHCR) & KVO_DMA_CHCR_STR) mask |= 2;
    const std::uint32_t stat = kvoVifRead(1, KVO_VIF_STAT);
    if ((stat >> 24 & 0x1F) != 0 || (stat & 3) != 0) mask |= 4;
    // VU1 runs each micro program to its end when it is started, so it is
    // never found running (bit 8 stays clear).
    if (kvoGifRead(KVO_GIF_STAT) & 0xC00) mask |= 16;
    return mask;
}

int WaitGraphicsIdle() {
    while (GraphicsPathBusy() != 0) {
    }
    return 0;
}

void ResetGraphicsPath() {
    kvoVifWrite(1, KVO_VIF_FBRST, KVO_VIF_FBRST_RST);
    kvoVifWrite(1, KVO_VIF_ERR, 2);
    // Stopping VU1 and the units' reset word (0x404) have nothing to stop:
    // a micro program has always ended when its start returns.
    // Two quadwords into the FIFO: STCYCL 0x0404, STMASK with its zero
    // mask word, STMOD 0; then MSKPATH3 0, BASE 0, OFFSET 0, ITOP 0.
    const std::uint32_t codes[8] = {0x01000404, 0x20000000, 0x00000000, 0x05000000,
                                    0x06000000, 0x03000000, 0x02000000, 0x04000000};
    std::string error;
    kvoVifFeed(1, codes, 8, &error);
    kvoGifWrite(KVO_GIF_CTRL, 1);
}

namespace CrashScreen {

void SetDrawBuffer(int buffer, bool clear) { SendDrawEnvironmentPacket(buffer & 1, clear); }

Glyph GlyphFor(unsigned char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    return Glyph{kFont[c].strokes, kFont[c].count};
}

const char* ExceptionName(std::uint32_t cause) {
    // The code is bits 2 to 6: a cause of 0x10 gives 4, the address error on a load or fetch.
    // Codes from 14 up have no name and give null.
    const std::uint32_t code = cause >> 2 & 0x1F;
    return code < 14 ? kExceptionNames[code] : nullptr;
}

void DrawGlyph(int x, int y, const Glyph& glyph, int r, int g, int b) {
    Packet p;
    // Primitive type 1 is a line, so each pair of vertices draws one stroke. At the twelve-stroke
    // limit the packet holds 2 + 24 writes, well within its 63.
    p.Ad(KVO_GS_PRIM, 1);
    p.Ad(KVO_GS_RGBAQ, static_cast<std::uint64_t>(r & 0xFF) | static_cast<std::uint64_t>(g & 0xFF) << 8 |
                           static_cast<std::uint64_t>(b & 0xFF) << 16 | 0x80ull << 24);
    for (int i = 0; i < glyph.count; ++i)
        for (int end = 0; end < 2; ++end) {
            const std::uint8_t point = glyph.strokes[i * 2 + end];
            const std::uint64_t px = static_cast<std::uint64_t>((x + (point & 0xF)) * 16) & 0xFFFF;
            const std::uint64_t py = static_cast<std::uint64_t>((y + (point >> 4)) * 16) & 0xFFFF;
            p.Ad(KVO_GS_XYZ2, px | py << 16 | 0xFFFFFFull << 32);
        }
    p.Send();
}

void DrawText(int x, int y, const char* text) {
    // The position moves on even for a character with no glyph, so spaces and unknown characters
    // leave a gap.
    for (const char* c = text; *c; ++c, x += kAdvance) {
        const Glyph glyph = GlyphFor(static_cast<unsigned char>(*c));
        if (glyph.count) DrawGlyph(x, y, glyph, 128, 128, 128);
    }
}

void DrawButtons(int x, int y) {
    DrawGlyph(x, y, GlyphFor(kTriangle), 64, 127, 64);
    DrawGlyph(x + 32, y, GlyphFor('O'), 127, 64, 64);
    DrawGlyph(x + 64, y, GlyphFor('X'), 64, 64, 127);
    DrawGlyph(x + 96, y, GlyphFor('0'), 127, 64, 127);
}

// The report comes in two stages. Frames 0 to 599 draw the address and the exception name over
// what the buffers already hold; frame 600 turns clearing on and draws the address line alone;
// from 601 on each frame is cleared and shows the full report.
void DrawFrame(const Report& report, int n) {
    if (n == 0) s_Clearing = false;
    if (n == 600) s_Clearing = true;
    const int buffer = n & 1;
    ShowBuffer(buffer);
    SetDrawBuffer(buffer, s_Clearing);
    WaitGraphicsIdle();
    char line[96];
    if (IsCodeAddress(report.epc))
        std::snprintf(line, sizeof line, "epc  0x%08X (inst 0x%08X)", report.epc, report.instruction);
    else
        std::snprintf(line, sizeof line, "epc  0x%08X", report.epc);
    DrawText(1800, 1800, line);
    const char* name = ExceptionName(report.cause);
    if (n < 600) {
        if (name) DrawText(1820, 1820, name);
    } else if (n > 600) {
        std::snprintf(line, sizeof line, "stat 0x%08X cause 0x%08X", report.status, report.cause);
        DrawText(1800, 1820, line);
        std::snprintf(line, sizeof line, "bva  0x%08X bpa  0x%08X", report.badVirtual, report.badPhysical);
        DrawText(1800, 1840, line);
        if (name) DrawText(1820, 1870, name);
        // Sixteen rows pair r0 with r16 up to r15 with r31, each showing the low 32 bits. The last
        // row is at 1900 + 300 = 2200, above the buttons at 2250.
        for (int j = 0; j < 16; ++j) {
            std::snprintf(line, sizeof line, "r%2d 0x%08X  r%2d 0x%08X", j,
                          static_cast<std::uint32_t>(report.registers[j]), j + 16,
                          static_cast<std::uint32_t>(report.registers[j + 16]));
            DrawText(1800, 1900 + 20 * j, line);
        }
        DrawButtons(2000, 2250);
    }
    WaitGraphicsIdle();
}

void Handle(std::uint32_t status, std::uint32_t cause, std::uint32_t epc, std::uint32_t badVirtualAddress,
            std::uint32_t badPhysicalAddress, const std::uint64_t* registers) {
    Report report;
    report.status = status;
    report.cause = cause;
    report.epc = epc;
    report.badVirtual = badVirtualAddress;
    report.badPhysical = badPhysicalAddress;
    if (IsCodeAddress(epc)) report.instruction = InstructionAt(epc);
    // The caller's array must hold as many registers as the report does, since the full size is
    // copied; null skips the copy.
    if (registers) std::memcpy(report.registers, registers, sizeof report.registers);
    kvoFlushCache(0);
    WaitGraphicsIdle();
    // At 60 syncs per second the switch at frame 600 comes after about ten seconds.
    for (int n = 0;; ++n) {
        DrawFrame(report, n);
        kvoGsSyncV();
    }
}

}  // namespace CrashScreen

void ReportOutOfMemory(std::size_t size, std::size_t alignment) {
    kvoPrintf("OUT OF MEMORY: %zu bytes (alignment %zu) could not be allocated\n", size, alignment);
    const CMemPool& heap = CMemPoolGlobal::globalHeap;
    // A failure before the heap is ready logs only the first line.
    if (heap.IsReady()) {
        CMemPool::Statistics s = heap.GetStatistics();
        kvoPrintf("OUT OF MEMORY: heap %s: %u of %u bytes free in %u blocks, %u blocks allocated\n",
                  heap.GetName() ? heap.GetName() : "", s.freeBytes, s.regionBytes, s.freeBlocks,
                  s.allocatedBlocks);
    }
    std::abort();
}
