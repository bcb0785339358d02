/*
 * Opens the host's window through a backend, shows the GS canvas in it and hands out the pad
 * source that reads its input. The backend is either installed directly or taken from a module
 * that is loaded beside the program at the first try to open. While the window is open, a hook on
 * the vertical blank wait pumps events and presents the canvas. The state is shared at file level
 * without a lock, so the calls belong on the thread that opened the window.
 */
#include "platform/host/HostWindow.h"

#include "platform/gs/GsDisplay.h"
#include "platform/host/HostConfig.h"
#include "platform/kernel/Kernel.h"
#include "platform/pad/PadHost.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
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
    // Other threads may wait for the blank too, and they must not call into the window system.
    if (s_Open && std::this_thread::get_id() == s_WindowThread) HostWindow::PumpEvents();
}

std::string s_ModuleName;

// The backend of the window module beside the running program, or null
// (having said why).
HostWindowBackend* LoadBackendModule() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string path = (self.parent_path() / s_ModuleName).string();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        kvoPrintf("HostWindow: no window module (%s)\n", dlerror());
        return nullptr;
    }
    using Entry = HostWindowBackend* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(module, HostWindow::kWindowModuleEntry));
    if (entry == nullptr) {
        kvoPrintf("HostWindow: %s has no %s\n", path.c_str(), HostWindow::kWindowModuleEntry);
        dlclose(module);
        return nullptr;
    }
    // Kept loaded for the rest of the program.
    return entry();
}

}  // namespace

void HostWindow::SetBackendModule(const char* fileName) { s_ModuleName = fileName ? fileName : ""; }

void HostWindow::SetBackend(HostWindowBackend* backend) {
    Close();
    s_Backend = backend;
    // A new backend gets its own try; otherwise one failed Open would block it for good.
    s_Tried = false;
}

bool HostWindow::Open() {
    if (s_Open) return true;
    if (s_Tried || GetHostConfig().headless) return false;
    s_Tried = true;
    if (s_Backend == nullptr && !s_ModuleName.empty()) s_Backend = LoadBackendModule();
    if (s_Backend == nullptr) return false;
    s_Open = s_Backend->Open(kWidth, kHeight);
    if (s_Open) {
        s_WindowThread = std::this_thread::get_id();
        // Forgets the picture last shown, so a reopened window does not depend on what an earlier
        // one displayed.
        s_Shown = 0;
        kvoSetVBlankWaitHook(&OnVBlankWait);
        kvoGsSetCanvasShown(true);
    }
    return s_Open;
}

bool HostWindow::IsOpen() { return s_Open; }

void HostWindow::Close() {
    if (!s_Open) return;
    // The hook goes first, so no later wait pumps a closed window.
    kvoSetVBlankWaitHook(nullptr);
    kvoGsSetCanvasShown(false);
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
