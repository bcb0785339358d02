// The crash screen draws its report with the stroke font straight into the
// frame buffer it shows; read back from video memory.
#include "foundation/CrashScreen.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsMemory.h"
#include "platform/vu/Vif.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Buffer n mod 2 of the 512 x 512 PSMCT32 crash display; coordinates are
// the draw calls' (the offset centres 2048 on the screen).
std::uint32_t Pixel(int buffer, int x, int y) {
    return Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, static_cast<std::uint32_t>(buffer * 512 * 512 * 4 / 256),
                                             8, static_cast<std::uint32_t>(x - 1792),
                                             static_cast<std::uint32_t>(y - 1792)) & 0xFFFFFF;
}

// Whether anything lit lies in the rectangle [x0, x1) x [y0, y1).
bool Lit(int buffer, int x0, int y0, int x1, int y1, std::uint32_t background = 0) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Pixel(buffer, x, y) != background) return true;
    return false;
}

class CrashScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gs::Instance().Reset(true);
        kvoDmaResetAll();
        Gs::Instance().Memory().Clear();
    }
};

TEST(CrashScreen, CodeAddressesAreWordsInTheProgramsRange) {
    struct Case {
        std::uint32_t address;
        bool code;
    } cases[] = {{0x0FFFFC, false}, {0x100000, true},    {0x100002, false},  {0x1FFFFFC, true},
                 {0x1FFFFFF, false}, {0x2000000, false}, {0x80100000, false}};
    for (const Case& c : cases) EXPECT_EQ(IsCodeAddress(c.address), c.code) << std::hex << c.address;
}

TEST(CrashScreen, ExceptionNamesRunToCodeThirteen) {
    EXPECT_STREQ(CrashScreen::ExceptionName(0), "Int (Interrupt)");
    EXPECT_STREQ(CrashScreen::ExceptionName(4 << 2), "AdEL (Address error (instruction fetch or load))");
    EXPECT_STREQ(CrashScreen::ExceptionName(13 << 2 | 0x80000003u), "Tr (Trap)");
    for (std::uint32_t code = 0; code < 32; ++code)
        EXPECT_EQ(CrashScreen::ExceptionName(code << 2) != nullptr, code < 14) << code;
}

TEST_F(CrashScreenTest, EveryCharacterAdvancesTheStrokeFontsCell) {
    // A drawn from 1800, ':' and ' ' draw nothing, then 'b' as 'B' at 1848.
    CrashScreen::SetDrawBuffer(0, false);
    CrashScreen::DrawText(1800, 1800, "A: b");
    EXPECT_TRUE(Lit(0, 1800, 1800, 1816, 1816));
    EXPECT_FALSE(Lit(0, 1816, 1800, 1848, 1816));
    // B's upright at grid x 3, rows 2 to 14.
    for (int y = 1802; y < 1814; ++y) EXPECT_EQ(Pixel(0, 1851, y), 0x808080u) << y;
    EXPECT_EQ(CrashScreen::GlyphFor('b').strokes, CrashScreen::GlyphFor('B').strokes);
    EXPECT_EQ(CrashScreen::GlyphFor(':').count, 0);
    // The glyphs there are: digits, letters, brackets and the triangle.
    for (unsigned char c : {std::uint8_t('0'), std::uint8_t('9'), std::uint8_t('A'), std::uint8_t('Z'), std::uint8_t('('),
                            std::uint8_t(')'), CrashScreen::kTriangle})
        EXPECT_GT(CrashScreen::GlyphFor(c).count, 0) << int(c);
}

TEST_F(CrashScreenTest, FirstFramesShowAddressAndNameThenTheWholeReport) {
    CrashScreen::Report report;
    report.cause = 4 << 2;
    report.epc = 0x00100003;  // not on a word: no instruction word
    for (int j = 0; j < 32; ++j) report.registers[j] = 0x1111111100000000ull | std::uint32_t(j);
    CrashScreen::DrawFrame(report, 0);
    EXPECT_TRUE(Lit(0, 1800, 1800, 2040, 1816));   // "epc  0x00100003"
    EXPECT_FALSE(Lit(0, 2040, 1800, 2300, 1816));  // nothing after it
    EXPECT_TRUE(Lit(0, 1820, 1820, 1900, 1836));   // the name
    EXPECT_FALSE(Lit(0, 1800, 1900, 2300, 2240));  // no registers yet
    EXPECT_EQ(Pixel(0, 2290, 2290), 0u);            // no clearing yet

    report.epc = 0x00100000;
    report.instruction = 0xFFFFFFFF;
    for (int n = 1; n <= 601; ++n) CrashScreen::DrawFrame(report, n);
    // Frame 601 is buffer 1, cleared to dark blue.
    const std::uint32_t blue = 0x181010;
    EXPECT_EQ(Pixel(1, 2290, 2290), blue);
    EXPECT_TRUE(Lit(1, 2040, 1800, 2300, 1816, blue));  // the instruction word now
    EXPECT_TRUE(Lit(1, 1800, 1820, 2300, 1836, blue));  // stat and cause
    EXPECT_TRUE(Lit(1, 1800, 1840, 2300, 1856, blue));  // bva and bpa
    EXPECT_TRUE(Lit(1, 1820, 1870, 2300, 1886, blue));  // the name, lower down
    for (int j = 0; j < 16; ++j) EXPECT_TRUE(Lit(1, 1800, 1900 + 20 * j, 2300, 1916 + 20 * j, blue)) << j;
    EXPECT_EQ(Pixel(1, 2000 + 7, 2250 + 3), 0x407F40u);  // the triangle's tip in green
}

TEST_F(CrashScreenTest, AnExceptionCodeWithoutANameDrawsNone) {
    CrashScreen::Report report;
    report.cause = 14 << 2;
    CrashScreen::DrawFrame(report, 0);
    EXPECT_TRUE(Lit(0, 1800, 1800, 2040, 1816));
    EXPECT_FALSE(Lit(0, 1800, 1820, 2300, 1840));
}

TEST_F(CrashScreenTest, GraphicsPathResetLeavesVif1Idle) {
    kvoVifWrite(1, KVO_VIF_STAT, 3);
    EXPECT_NE(GraphicsPathBusy() & 4, 0);
    ResetGraphicsPath();
    EXPECT_EQ(GraphicsPathBusy(), 0);
    EXPECT_EQ(kvoVifRead(1, KVO_VIF_CYCLE), 0x0404u);
    EXPECT_EQ(WaitGraphicsIdle(), 0);
}

}  // namespace
