/*
 * Drives HostWindow through a fake backend that counts calls instead of opening a real window. The
 * tests cover when the backend is asked to open, when a scanned-out canvas reaches it, and how its
 * pad source feeds the pad library. HostWindow, the host configuration and the vertical blank mode
 * are shared by the whole process, so the fixture saves and restores the configuration and the
 * tests put the mode back to Stepped. Each FakeBackend is a local of its test, so a window it
 * opened has to be closed before the test body ends.
 */
#include "platform/gs/Gs.h"
#include "platform/gs/GsDisplay.h"
#include "platform/host/HostConfig.h"
#include "platform/host/HostWindow.h"
#include "platform/kernel/Kernel.h"
#include "platform/pad/Pad.h"
#include "platform/pad/PadHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A window system that records the calls; its pad source holds CROSS on a
// digital pad in port 0.
class FakeBackend final : public HostWindowBackend {
public:
    bool Open(int width, int height) override {
        ++opens;
        // Packs both sides into one integer so a single comparison checks them: 640 by 480 becomes
        // 6400480. Present does the same.
        size = width * 10000 + height;
        return opensFine;
    }
    void Close() override { ++closes; }
    void PumpEvents() override { ++pumps; }
    std::unique_ptr<PadSource> MakePadSource() override {
        class Source final : public PadSource {
        public:
            void Sample(std::uint64_t, PadHostState& state) override {
                // Sampling the pads pumps the window's events first, which is how the pad test can
                // see pumps rise without calling PumpEvents itself.
                HostWindow::PumpEvents();
                state.pads[0][0].kind = PadKind::Digital;
                state.pads[0][0].buttons = PAD_HOST_CROSS;
            }
        };
        return std::make_unique<Source>();
    }

    void Present(const std::uint8_t* rgba, int width, int height) override {
        ++presents;
        presentedSize = width * 10000 + height;
        // Only one byte is copied; the pixel pointer is not kept after the call.
        firstByte = rgba[0];
    }

    bool opensFine = true;
    // firstByte starts at -1, which no byte can equal, so a canvas never presented differs from a
    // black one.
    int opens = 0, closes = 0, pumps = 0, size = 0, presents = 0, presentedSize = 0, firstByte = -1;
};

class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override { m_Saved = GetHostConfig(); }
    void TearDown() override {
        // The test's FakeBackend is already destroyed here. Removing a backend closes its open
        // window, so a test must do that, or call Close, before it returns.
        HostWindow::SetBackend(nullptr);
        GetHostConfig() = m_Saved;
    }
    HostConfig m_Saved;
};

TEST_F(HostWindowTest, OpensThroughTheInstalledBackendOnceAndNeverWhenHeadless) {
    GetHostConfig().headless = false;
    EXPECT_FALSE(HostWindow::Open());  // no backend, no module named
    EXPECT_EQ(MakeWindowPadSource(), nullptr);

    // A window module that is not there: no window, and the reason said.
    static std::string printed;
    // A static string outlives the test, so a repeated run would otherwise begin with old text.
    printed.clear();
    // The lambda captures nothing, so it can convert to a plain function pointer; it reaches
    // printed because that is static.
    KvoDebugSink old = kvoSetDebugSink([](const char* text, std::size_t n, void*) { printed.append(text, n); },
                                       nullptr);
    HostWindow::SetBackend(nullptr);
    HostWindow::SetBackendModule("no-such-window-module.so");
    EXPECT_FALSE(HostWindow::Open());
    HostWindow::SetBackendModule("");
    kvoSetDebugSink(old, nullptr);
    EXPECT_NE(printed.find("HostWindow: no window module ("), std::string::npos) << printed;
    EXPECT_NE(printed.find("no-such-window-module.so"), std::string::npos) << printed;

    FakeBackend backend;
    GetHostConfig().headless = true;
    HostWindow::SetBackend(&backend);
    EXPECT_FALSE(HostWindow::Open());
    EXPECT_EQ(backend.opens, 0);

    GetHostConfig().headless = false;
    HostWindow::SetBackend(&backend);
    backend.opensFine = false;
    EXPECT_FALSE(HostWindow::Open());
    EXPECT_FALSE(HostWindow::Open());  // a window that cannot be made is tried once
    EXPECT_EQ(backend.opens, 1);

    // Installing a backend again, even the same one, lets Open try afresh; without this the
    // earlier failure would still stand.
    HostWindow::SetBackend(&backend);
    backend.opensFine = true;
    EXPECT_TRUE(HostWindow::Open());
    EXPECT_TRUE(HostWindow::Open());
    EXPECT_TRUE(HostWindow::IsOpen());
    // One failed attempt and one successful one. The second Open on an open window returns true
    // without reaching the backend.
    EXPECT_EQ(backend.opens, 2);
    EXPECT_EQ(backend.size, HostWindow::kWidth * 10000 + HostWindow::kHeight);
    HostWindow::Close();
    HostWindow::Close();
    EXPECT_FALSE(HostWindow::IsOpen());
    EXPECT_EQ(backend.closes, 1);
}

// The window shows each new scan-out once, from the pump and from the
// window thread's wait for a vertical blank.
TEST_F(HostWindowTest, PresentsEachNewCanvasOnce) {
    FakeBackend backend;
    GetHostConfig().headless = false;
    HostWindow::SetBackend(&backend);
    ASSERT_TRUE(HostWindow::Open());
    Gs::Instance().Reset(true);
    kvoGsScanOut();
    HostWindow::PumpEvents();
    // No scan-out happened since the last pump, so this one has nothing new to show.
    HostWindow::PumpEvents();
    EXPECT_EQ(backend.presents, 1);
    EXPECT_EQ(backend.presentedSize, KVO_CANVAS_WIDTH * 10000 + KVO_CANVAS_HEIGHT);
    EXPECT_EQ(backend.firstByte, 0);  // nothing drawn: black
    kvoGsScanOut();
    kvoSetVBlankMode(KvoVBlankMode::Timer);
    kvoWaitVBlank();
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    // A lower bound, because more than one canvas may be shown while the timer runs.
    EXPECT_GE(backend.presents, 2);
    HostWindow::Close();
}

TEST_F(HostWindowTest, PadsReadTheWindowsControllersWhenNoScriptIsGiven) {
    FakeBackend backend;
    GetHostConfig().headless = false;
    GetHostConfig().padsFile.clear();
    HostWindow::SetBackend(&backend);
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    kvoPadInit(0);
    alignas(64) static std::uint8_t buffer[KVO_PAD_DMA_BUFFER_SIZE];
    kvoPadPortOpen(0, 0, buffer);
    // One stepped blank is enough to have the pads sampled; nothing in this test calls
    // HostWindow::Open directly.
    kvoVBlankStep(1);
    EXPECT_TRUE(HostWindow::IsOpen());
    EXPECT_GT(backend.pumps, 0);
    std::uint8_t block[32] = {};
    kvoPadRead(0, 0, block);
    // Buttons are active low in the pad's reply.
    EXPECT_EQ(block[1], 0x41);
    // The first byte is the high half. Bytes 0xFF and 0xBF join to 0xFFBF, whose complement cut to
    // 16 bits is 0x0040, the one button held. The cast drops the upper bits that ~ sets in the
    // promoted int.
    std::uint16_t held = static_cast<std::uint16_t>(~(block[2] << 8 | block[3]));
    EXPECT_EQ(held, PAD_HOST_CROSS);
    kvoPadEnd();
    // Closes the window while backend still exists.
    HostWindow::SetBackend(nullptr);
    EXPECT_EQ(backend.closes, 1);
}

}  // namespace
