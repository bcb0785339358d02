#include "platform/gs/GsDisplay.h"

#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "platform/kernel/Kernel.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr int kCanvasFirstVck = 656;
constexpr int kVckPerColumn = 5;
constexpr int kCanvasFirstLine = 72;

struct Canvas {
    std::vector<std::uint8_t> working = std::vector<std::uint8_t>(KVO_CANVAS_WIDTH * KVO_CANVAS_HEIGHT * 4);
    std::vector<std::uint8_t> newest = std::vector<std::uint8_t>(KVO_CANVAS_WIDTH * KVO_CANVAS_HEIGHT * 4);
    std::uint64_t serial = 0;
    std::mutex newestLock;  // only the copy of the finished canvas
    std::string dumpDir;
    int dumpEvery = 1;
    bool started = false;
    std::atomic<bool> shown{false};  // a window presents the canvas
};

Canvas& C() {
    static Canvas* s_canvas = new Canvas();
    return *s_canvas;
}

std::uint32_t ToRgba32(int psm, std::uint32_t v) {
    switch (psm) {
    case KVO_GS_PSMCT24: return v | 0x80000000u;
    case KVO_GS_PSMCT16: case KVO_GS_PSMCT16S:
        return ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19) | ((v & 0x8000) ? 0x80000000u : 0);
    default: return v;
    }
}

// One read circuit, set up for a scan-out: which canvas columns and rows it
// covers and, per column, the source pixels under it with their weights.
// Each canvas column covers 5 video clocks; a source pixel covers MAGH + 1
// of them. A column's colour is the clock-weighted average of the pixels
// under it (exact 1:1 at MAGH 4).
struct Circuit {
    bool on = false;
    std::uint32_t fbp = 0, fbw = 0, dbx = 0, dby = 0;
    int psm = 0, dy = 0, magv = 1, dh = 0;
    bool fieldLines = false;  // a buffer line to every second frame line
    int col0 = 0, col1 = 0;  // covered columns [col0, col1)
    struct Tap {
        std::uint16_t src, weight;
    };
    Tap taps[KVO_CANVAS_WIDTH][kVckPerColumn];
    std::uint8_t tapCount[KVO_CANVAS_WIDTH];
    bool oneToOne = false;  // one source pixel a column, in order (MAGH 4)

    void SetUp(std::uint64_t dispfb, std::uint64_t display, bool fields) {
        fieldLines = fields;
        fbp = static_cast<std::uint32_t>(GsBits(dispfb, 0, 9)) * 32;
        fbw = static_cast<std::uint32_t>(GsBits(dispfb, 9, 6));
        psm = static_cast<int>(GsBits(dispfb, 15, 5));
        dbx = static_cast<std::uint32_t>(GsBits(dispfb, 32, 11));
        dby = static_cast<std::uint32_t>(GsBits(dispfb, 43, 11));
        const int dx = static_cast<int>(GsBits(display, 0, 12));
        dy = static_cast<int>(GsBits(display, 12, 11));
        const int magh = static_cast<int>(GsBits(display, 23, 4)) + 1;
        magv = static_cast<int>(GsBits(display, 27, 2)) + 1;
        const int dw = static_cast<int>(GsBits(display, 32, 12)) + 1;
        dh = static_cast<int>(GsBits(display, 44, 11)) + 1;
        on = GsIsValidPsm(psm) && !GsIsZPsm(psm);
        col0 = KVO_CANVAS_WIDTH;
        col1 = 0;
        for (int c = 0; c < KVO_CANVAS_WIDTH; ++c) {
            tapCount[c] = 0;
            const int v0 = kCanvasFirstVck + c * kVckPerColumn;
            for (int vck = v0; vck < v0 + kVckPerColumn; ++vck) {
                if (vck < dx || vck >= dx + dw) continue;
                const auto src = static_cast<std::uint16_t>((vck - dx) / magh);
                if (tapCount[c] && taps[c][tapCount[c] - 1].src == src) ++taps[c][tapCount[c] - 1].weight;
                else taps[c][tapCount[c]++] = Tap{src, 1};
            }
            if (tapCount[c]) {
                if (c < col0) col0 = c;
                col1 = c + 1;
            }
        }
        oneToOne = col0 < col1;
        for (int c = col0; c < col1 && oneToOne; ++c)
            oneToOne = tapCount[c] == 1 && taps[c][0].src == taps[col0][0].src + (c - col0);
    }

    // The row's pixels as 0xAABBGGRR into out[col0, col1); false when the
    // circuit shows nothing on this canvas row.
    bool Row(int row, std::uint32_t* out) const {
        const int line = kCanvasFirstLine + row;
        if (!on || line < dy || line >= dy + dh || col0 >= col1) return false;
        const GsMemory& mem = GsMemory::Instance();
        const int fromTop = fieldLines ? (line - dy) >> 1 : line - dy;
        const std::uint32_t sy = (dby + static_cast<std::uint32_t>(fromTop / magv)) & 2047;
        const std::uint8_t* data = mem.Data();
        const std::uint32_t* table = GsMemory::PageTable(psm);
        const bool fast32 = psm == KVO_GS_PSMCT32 || psm == KVO_GS_PSMCT24;
        const std::uint32_t rowBase = fbp * 256 + (sy >> 5) * (fbw ? fbw : 1) * KVO_GS_PAGE_BYTES;
        const std::uint32_t* rowTable = table + (sy & 31) * 64;
        auto fetch = [&](std::uint32_t sx) {
            sx = (dbx + sx) & 2047;
            if (!fast32) return ToRgba32(psm, mem.ReadPixel(psm, fbp, fbw, sx, sy));
            std::uint32_t v;
            std::memcpy(&v, data + ((rowBase + (sx >> 6) * KVO_GS_PAGE_BYTES + rowTable[sx & 63]) & (KVO_GS_MEMORY_BYTES - 1)), 4);
            return psm == KVO_GS_PSMCT24 ? (v & 0xFFFFFF) | 0x80000000u : v;
        };
        if (fast32 && oneToOne) {
            const std::uint32_t alpha = psm == KVO_GS_PSMCT24 ? 0x80000000u : 0;
            const std::uint32_t keep = psm == KVO_GS_PSMCT24 ? 0x00FFFFFFu : 0xFFFFFFFFu;
            std::uint32_t sx = dbx + taps[col0][0].src;
            for (int c = col0; c < col1; ++c, ++sx) {
                const std::uint32_t x = sx & 2047;
                std::uint32_t v;
                std::memcpy(&v, data + ((rowBase + (x >> 6) * KVO_GS_PAGE_BYTES + rowTable[x & 63]) & (KVO_GS_MEMORY_BYTES - 1)), 4);
                out[c] = (v & keep) | alpha;
            }
            return true;
        }
        for (int c = col0; c < col1; ++c) {
            const int n = tapCount[c];
            if (n == 1) {
                out[c] = fetch(taps[c][0].src);
                continue;
            }
            if (n == 0) {
                out[c] = 0;
                continue;
            }
            std::uint32_t sum[4] = {0, 0, 0, 0}, total = 0;
            for (int t = 0; t < n; ++t) {
                const std::uint32_t v = fetch(taps[c][t].src);
                for (int i = 0; i < 4; ++i) sum[i] += ((v >> (8 * i)) & 0xFF) * taps[c][t].weight;
                total += taps[c][t].weight;
            }
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i) v |= ((sum[i] + total / 2) / total) << (8 * i);
            out[c] = v;
        }
        return true;
    }
};

bool DumpDueAt(const Canvas& canvas, std::uint64_t blank) {
    if (canvas.dumpDir.empty()) return false;
    return canvas.dumpEvery <= 1 || blank % static_cast<std::uint64_t>(canvas.dumpEvery) == 0;
}
bool DumpDue(const Canvas& canvas) { return DumpDueAt(canvas, kvoVBlankCount()); }

// Interlaced frame mode: a scan-out draws one field's lines.
bool FieldScanOut() { return (kvoGsPrivRead(KVO_GS_SMODE2) & 3) == 3; }

// FIELD toggles at every blank. In interlaced frame mode it picks the frame
// lines a scan-out refreshes; otherwise it is only counted.
void ToggleField() {
    const std::uint64_t csr = kvoGsPrivRead(KVO_GS_CSR);
    kvoGsPrivWriteCsrField(!(csr & KVO_GS_CSR_FIELD));
}

// Composing the canvas costs far more than a frame's game logic, so a blank
// composes only when something will look at the picture.
void VBlankStartHook() {
    const Canvas& canvas = C();
    // A dumped frame of fields is composed from the two fields before it.
    const std::uint64_t blank = kvoVBlankCount();
    if (canvas.shown.load() || DumpDue(canvas) ||
        (FieldScanOut() && (DumpDueAt(canvas, blank + 1) || DumpDueAt(canvas, blank + 2))))
        kvoGsScanOut();
    else
        ToggleField();
}

}  // namespace

void kvoGsScanOut() {
    Canvas& canvas = C();
    bool fields = false;
    int field = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(GsMutex());
        const std::uint64_t pmode = kvoGsPrivRead(KVO_GS_PMODE);
        const std::uint32_t bg = static_cast<std::uint32_t>(kvoGsPrivRead(KVO_GS_BGCOLOR) & 0xFFFFFF);
        const bool en1 = pmode & 1, en2 = (pmode >> 1) & 1;
        const bool mmod = (pmode >> 5) & 1, slbg = (pmode >> 7) & 1;
        const std::uint32_t alp = static_cast<std::uint32_t>((pmode >> 8) & 0xFF);
        // Interlaced frame mode reads every line of a field-high buffer for
        // each field: a scan-out refreshes the frame lines of the field shown
        // and the other field's lines stay as the previous one left them, as
        // on a television. Otherwise the canvas is the whole frame at once.
        fields = FieldScanOut();
        field = (kvoGsPrivRead(KVO_GS_CSR) & KVO_GS_CSR_FIELD) ? 1 : 0;
        static Circuit c1, c2;
        c1.on = c2.on = false;
        if (en1) c1.SetUp(kvoGsPrivRead(KVO_GS_DISPFB1), kvoGsPrivRead(KVO_GS_DISPLAY1), fields);
        if (en2 && !slbg) c2.SetUp(kvoGsPrivRead(KVO_GS_DISPFB2), kvoGsPrivRead(KVO_GS_DISPLAY2), fields);
        std::uint32_t top[KVO_CANVAS_WIDTH], below[KVO_CANVAS_WIDTH];
        std::uint8_t* out = canvas.working.data();
        for (int row = 0; row < KVO_CANVAS_HEIGHT; ++row) {
            if (fields && ((kCanvasFirstLine + row) & 1) != field) {
                const std::size_t at = static_cast<std::size_t>(row) * KVO_CANVAS_WIDTH * 4;
                std::memcpy(out + at, canvas.newest.data() + at, KVO_CANVAS_WIDTH * 4);
                continue;
            }
            // Below circuit 1: circuit 2 where it shows, else the background.
            for (int c = 0; c < KVO_CANVAS_WIDTH; ++c) below[c] = bg;
            if (c2.Row(row, below)) {
                for (int c = 0; c < c2.col0; ++c) below[c] = bg;
                for (int c = c2.col1; c < KVO_CANVAS_WIDTH; ++c) below[c] = bg;
            }
            const bool shows1 = c1.Row(row, top);
            std::uint8_t* o = out + static_cast<std::size_t>(row) * KVO_CANVAS_WIDTH * 4;
            for (int c = 0; c < KVO_CANVAS_WIDTH; ++c) {
                std::uint32_t px = below[c];
                if (shows1 && c >= c1.col0 && c < c1.col1) {
                    const std::uint32_t t = top[c];
                    const std::uint32_t a = mmod ? alp : (t >> 24);
                    if (a >= 255) {
                        px = t;
                    } else if (a) {
                        std::uint32_t mixed = 0;
                        for (int k = 0; k < 3; ++k) {
                            const std::uint32_t tc = (t >> (8 * k)) & 0xFF, bc = (px >> (8 * k)) & 0xFF;
                            mixed |= ((tc * a + bc * (255 - a) + 127) / 255) << (8 * k);
                        }
                        px = mixed;
                    }
                }
                px |= 0xFF000000u;  // bytes R, G, B, A on a little-endian host
                std::memcpy(o + c * 4, &px, 4);
            }
        }
    }
    ToggleField();
    {
        std::lock_guard<std::mutex> lock(canvas.newestLock);
        canvas.newest.swap(canvas.working);
        ++canvas.serial;
    }
    if (DumpDue(canvas)) {
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(kvoVBlankCount()));
        // A picture of fields is shown odd field first: a dump on an odd
        // field writes the whole frame the even field before it completed.
        std::lock_guard<std::mutex> lock(canvas.newestLock);
        const std::uint8_t* frame = fields && field == 1 ? canvas.working.data() : canvas.newest.data();
        if (!kvoWritePngRgba(canvas.dumpDir + name, frame, KVO_CANVAS_WIDTH, KVO_CANVAS_HEIGHT))
            kvoPrintf("GS: cannot write %s%s\n", canvas.dumpDir.c_str(), name);
    }
}

void kvoGsStartDisplay() {
    Canvas& canvas = C();
    if (canvas.started) return;
    canvas.started = true;
    Gs::Instance();  // the default display environment
    kvoSetVBlankStartHook(&VBlankStartHook);
}

void kvoGsSetCanvasShown(bool shown) { C().shown.store(shown); }

void kvoGsSetFrameDump(const std::string& dir, int every) {
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
    }
    C().dumpDir = dir;
    C().dumpEvery = every < 1 ? 1 : every;
}

bool kvoGsCopyCanvas(std::uint8_t* rgba, std::uint64_t* serial) {
    Canvas& canvas = C();
    std::lock_guard<std::mutex> lock(canvas.newestLock);
    if (canvas.serial == *serial) return false;
    std::memcpy(rgba, canvas.newest.data(), canvas.newest.size());
    *serial = canvas.serial;
    return true;
}

const std::uint8_t* kvoGsCanvas() { return C().newest.data(); }
