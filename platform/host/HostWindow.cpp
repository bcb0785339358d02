#include "platform/host/HostWindow.h"

#include "platform/gs/GsDisplay.h"
#include "platform/host/HostConfig.h"
#include "platform/kernel/Kernel.h"
#include "platform/pad/PadHost.h"

#include <thread>
#include <vector>

namespace {

HostWindowBackend* s_Backend = nullptr;
bool s_Open = false;
bool s_Tried = false;
std::thread::id s_WindowThread;
std::vector<std::uint8_t> s_Pixels;
std::uint64_t s_Shown = 0;

// The wait for a vertical blank on the window's thread shows the picture
// and keeps the window answering.
void OnVBlankWait() {
    if (s_Open && std::this_thread::get_id() == s_WindowThread) HostWindow::PumpEvents();
}

}  // namespace

void HostWindow::SetBackend(HostWindowBackend* backend) {
    Close();
    s_Backend = backend;
    s_Tried = false;
}

bool HostWindow::Open() {
    if (s_Open) return true;
    if (s_Tried || s_Backend == nullptr || GetHostConfig().headless) return false;
    s_Tried = true;
    s_Open = s_Backend->Open(kWidth, kHeight);
    if (s_Open) {
        s_WindowThread = std::this_thread::get_id();
        s_Shown = 0;
        kvoSetVBlankWaitHook(&OnVBlankWait);
    }
    return s_Open;
}

bool HostWindow::IsOpen() { return s_Open; }

void HostWindow::Close() {
    if (!s_Open) return;
    kvoSetVBlankWaitHook(nullptr);
    s_Backend->Close();
    s_Open = false;
}

void HostWindow::PumpEvents() {
    if (!s_Open) return;
    s_Backend->PumpEvents();
    PresentCanvas();
}

void HostWindow::PresentCanvas() {
    if (!s_Open) return;
    s_Pixels.resize(std::size_t{KVO_CANVAS_WIDTH} * KVO_CANVAS_HEIGHT * 4);
    if (kvoGsCopyCanvas(s_Pixels.data(), &s_Shown)) s_Backend->Present(s_Pixels.data(), KVO_CANVAS_WIDTH, KVO_CANVAS_HEIGHT);
}

std::unique_ptr<PadSource> MakeWindowPadSource() {
    if (!s_Open) return nullptr;
    return s_Backend->MakePadSource();
}
