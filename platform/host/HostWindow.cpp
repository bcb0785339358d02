#include "platform/host/HostWindow.h"

#include "platform/host/HostConfig.h"
#include "platform/pad/PadHost.h"

namespace {

HostWindowBackend* s_Backend = nullptr;
bool s_Open = false;
bool s_Tried = false;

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
    return s_Open;
}

bool HostWindow::IsOpen() { return s_Open; }

void HostWindow::Close() {
    if (!s_Open) return;
    s_Backend->Close();
    s_Open = false;
}

void HostWindow::PumpEvents() {
    if (s_Open) s_Backend->PumpEvents();
}

std::unique_ptr<PadSource> MakeWindowPadSource() {
    if (!s_Open) return nullptr;
    return s_Backend->MakePadSource();
}
