// The display scan-out: read circuits, magnification with box resampling,
// PMODE's blend and background, the FIELD bit, frame files.
#include "GsTestArena.h"

#include "support/TestFiles.h"
#include "platform/gs/GsDisplay.h"
#include "platform/gs/GsPng.h"
#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::uint32_t Canvas(int x, int y) {
    const std::uint8_t* p = kvoGsCanvas() + (y * KVO_CANVAS_WIDTH + x) * 4;
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

std::uint64_t Display(int dx, int dy, int magh, int dw, int dh) {
    return static_cast<std::uint64_t>(dx) | (static_cast<std::uint64_t>(dy) << 12) |
           (static_cast<std::uint64_t>(magh) << 23) | (static_cast<std::uint64_t>(dw) << 32) |
           (static_cast<std::uint64_t>(dh) << 44);
}

// Page 0: column x has colour x (red channel); page 128: all 0x0000FF.
void FillFrames() {
    GsMemory& mem = Gs::Instance().Memory();
    for (std::uint32_t y = 0; y < 512; ++y)
        for (std::uint32_t x = 0; x < 512; ++x) {
            mem.WritePixel(KVO_GS_PSMCT32, 0, 8, x, y, 0x80000000u | ((x & 0xFF) << 8) | (y & 0xFF));
            mem.WritePixel(KVO_GS_PSMCT32, 128 * 32, 8, x, y, 0x80FF0000u);
        }
}

TEST(GsDisplay, DefaultEnvironmentShowsTheFrameOneToOne) {
    GsTestArena arena;
    FillFrames();
    kvoGsScanOut();
    EXPECT_EQ(Canvas(0, 0), 0x000000u);
    EXPECT_EQ(Canvas(37, 5), 0x002505u);
    EXPECT_EQ(Canvas(511, 511), 0x00FFFFu);
    // FIELD toggles at each scan-out.
    const bool field = kvoGsPrivRead(KVO_GS_CSR) & KVO_GS_CSR_FIELD;
    kvoGsScanOut();
    EXPECT_NE(static_cast<bool>(kvoGsPrivRead(KVO_GS_CSR) & KVO_GS_CSR_FIELD), field);
}

TEST(GsDisplay, CircuitsBlendOverEachOtherOrTheBackground) {
    struct Case {
        const char* name;
        std::uint64_t pmode;
        std::uint32_t expect;  // canvas (2, 0): circuit 1 shows 0x000200, circuit 2 0xFF0000
    };
    const std::uint32_t c1 = 0x000200, bg = 0x0000AA;
    const Case cases[] = {
        {"circuit 2 only", 0x2 | (1u << 5) | (0xFFu << 8), 0xFF0000},
        {"circuit 1 at ALP 255 over 2", 0x3 | (1u << 5) | (0xFFu << 8), c1},
        {"ALP 0 shows circuit 2", 0x3 | (1u << 5), 0xFF0000},
        // ALP 94: (c1 x 94 + c2 x 161 + 127) / 255 per channel.
        {"ALP 94", 0x3 | (1u << 5) | (94u << 8), ((0xFFu * 161 + 127) / 255) << 16 | ((2u * 94 + 127) / 255) << 8},
        {"pixel alpha 0x80", 0x3, ((0xFFu * 127 + 127) / 255) << 16 | ((2u * 128 + 127) / 255) << 8},
        {"background under circuit 1", 0x1 | (1u << 5) | (1u << 7), bg},
        {"nothing enabled", 0, bg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GsTestArena arena;
        FillFrames();
        kvoGsPrivWrite(KVO_GS_BGCOLOR, bg);
        kvoGsPrivWrite(KVO_GS_DISPFB1, 0 | (8ull << 9));
        kvoGsPrivWrite(KVO_GS_DISPFB2, 128 | (8ull << 9));
        kvoGsPrivWrite(KVO_GS_PMODE, c.pmode);
        kvoGsScanOut();
        EXPECT_EQ(Canvas(2, 0), c.expect);
    }
}

TEST(GsDisplay, MagnificationAndPosition) {
    GsTestArena arena;
    FillFrames();
    // MAGH 9: a source pixel spans two canvas columns. DY 82: ten lines
    // down. DBX 100 starts at frame column 100.
    kvoGsPrivWrite(KVO_GS_DISPLAY2, Display(656, 82, 9, 2559, 501));
    kvoGsPrivWrite(KVO_GS_DISPFB2, (8ull << 9) | (100ull << 32));
    kvoGsPrivWrite(KVO_GS_BGCOLOR, 0x0000AA);
    kvoGsScanOut();
    EXPECT_EQ(Canvas(0, 0), 0x0000AAu);               // above the picture: background
    EXPECT_EQ(Canvas(0, 10), 0x006400u);              // frame (100, 0)
    EXPECT_EQ(Canvas(1, 10), 0x006400u);
    EXPECT_EQ(Canvas(2, 10), 0x006500u);
    // MAGH 2: three clocks a pixel, five a column: column 0 averages pixels
    // 0 (3 clocks) and 1 (2 clocks).
    kvoGsPrivWrite(KVO_GS_DISPLAY2, Display(656, 72, 2, 2559, 511));
    kvoGsPrivWrite(KVO_GS_DISPFB2, (8ull << 9) | (10ull << 32));
    kvoGsScanOut();
    EXPECT_EQ(Canvas(0, 0), static_cast<std::uint32_t>((10 * 3 + 11 * 2 + 2) / 5) << 8);
}

TEST(GsDisplay, FrameFilesAndVramDumps) {
    GsTestArena arena;
    testsupport::TempDir dir;
    FillFrames();
    const std::string frames = dir.Path() + "/frames";
    kvoGsSetFrameDump(frames, 1);
    kvoGsScanOut();
    kvoGsSetFrameDump("", 1);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(frames)) {
        EXPECT_EQ(entry.path().filename().string().rfind("frame_", 0), 0u);
        EXPECT_GT(entry.file_size(), 1000u);
        ++files;
    }
    EXPECT_EQ(files, 1);
    EXPECT_TRUE(kvoGsDumpVram(dir.Path() + "/z.png", 0, 8, KVO_GS_PSMZ16, 0, 0, 32, 32));
    EXPECT_FALSE(kvoGsDumpVram(dir.Path() + "/bad.png", 0, 8, 0x07, 0, 0, 32, 32));
    EXPECT_FALSE(kvoWritePngRgba(dir.Path() + "/no/such/dir.png", kvoGsCanvas(), 4, 4));
}

// Interlaced frame mode: each field's buffer is read line by line onto
// every second frame line; a scan-out refreshes its own field's lines only.
TEST(GsDisplay, InterlacedFrameModeWeavesTwoFieldBuffers) {
    GsTestArena arena;
    GsMemory& mem = Gs::Instance().Memory();
    // Field buffers of 256 lines: line y of the first is green y, of the
    // second blue y.
    for (std::uint32_t y = 0; y < 256; ++y)
        for (std::uint32_t x = 0; x < 512; ++x) {
            mem.WritePixel(KVO_GS_PSMCT32, 0, 8, x, y, 0x80000000u | y << 8);
            mem.WritePixel(KVO_GS_PSMCT32, 64 * 32, 8, x, y, 0x80000000u | y << 16);
        }
    kvoGsPrivWrite(KVO_GS_PMODE, 1 | (1u << 5) | (0xFFu << 8));
    kvoGsPrivWrite(KVO_GS_DISPLAY1, Display(656, 72, 4, 2559, 511));
    kvoGsPrivWrite(KVO_GS_DISPFB1, 8ull << 9);
    kvoGsScanOut();  // frame mode: the whole canvas from one buffer
    EXPECT_EQ(Canvas(3, 9), 0x000900u);
    kvoGsPrivWrite(KVO_GS_SMODE2, 3);
    kvoGsPrivWriteCsrField(false);
    kvoGsPrivWrite(KVO_GS_DISPFB1, 64 | 8ull << 9);
    kvoGsScanOut();  // the even field, from the second buffer
    EXPECT_EQ(Canvas(3, 8), 0x040000u);
    EXPECT_EQ(Canvas(3, 9), 0x000900u);  // the odd lines as they were
    kvoGsPrivWrite(KVO_GS_DISPFB1, 8ull << 9);
    kvoGsScanOut();  // the odd field, from the first buffer
    EXPECT_EQ(Canvas(3, 8), 0x040000u);
    EXPECT_EQ(Canvas(3, 9), 0x000400u);
    EXPECT_EQ(Canvas(3, 511), 0x00FF00u);
}

// A blank composes the canvas only while a window shows it or a frame dump
// is due; otherwise it only toggles FIELD.
TEST(GsDisplay, ABlankComposesOnlyWhatIsLookedAt) {
    GsTestArena arena;
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    kvoGsStartDisplay();
    std::uint64_t serial = 0;
    std::vector<std::uint8_t> copy(std::size_t{KVO_CANVAS_WIDTH} * KVO_CANVAS_HEIGHT * 4);
    kvoGsCopyCanvas(copy.data(), &serial);
    const bool field = kvoGsPrivRead(KVO_GS_CSR) & KVO_GS_CSR_FIELD;
    kvoVBlankStep(1);
    EXPECT_NE(static_cast<bool>(kvoGsPrivRead(KVO_GS_CSR) & KVO_GS_CSR_FIELD), field);
    EXPECT_FALSE(kvoGsCopyCanvas(copy.data(), &serial));
    kvoGsSetCanvasShown(true);
    kvoVBlankStep(1);
    kvoGsSetCanvasShown(false);
    EXPECT_TRUE(kvoGsCopyCanvas(copy.data(), &serial));
}

}  // namespace
