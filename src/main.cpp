// The game's entry point. The console's start-up and main loop live in
// app/Main.cpp; this names the window module (loaded only when the window is
// opened, so headless runs never load SDL2) and hands the host command line
// over.
#include "platform/host/HostWindow.h"
#include "platform/window/SdlWindow.h"

int GameMain(int argc, char** argv);

int main(int argc, char** argv) {
    HostWindow::SetBackendModule(kSdlWindowModule);
    return GameMain(argc, argv);
}
