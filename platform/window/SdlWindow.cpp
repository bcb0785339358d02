#include "platform/window/SdlWindow.h"

#include "platform/host/HostWindow.h"
#include "platform/kernel/Kernel.h"
#include "platform/pad/PadHost.h"

#include <SDL.h>

namespace {

SDL_Window* s_Window = nullptr;
SdlWindow::Listener s_Listener = nullptr;
void* s_ListenerUser = nullptr;

class SdlBackend final : public HostWindowBackend {
public:
    bool Open(int width, int height) override {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
            kvoPrintf("HostWindow: no display (%s)\n", SDL_GetError());
            return false;
        }
        s_Window = SDL_CreateWindow("game", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
        if (s_Window == nullptr) {
            kvoPrintf("HostWindow: no window (%s)\n", SDL_GetError());
            SDL_Quit();
            return false;
        }
        return true;
    }

    void Close() override {
        if (s_Window == nullptr) return;
        SDL_DestroyWindow(s_Window);
        s_Window = nullptr;
        SDL_Quit();
    }

    void PumpEvents() override {
        if (s_Window == nullptr) return;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) kvoExit(0);
            if (s_Listener != nullptr) s_Listener(event, s_ListenerUser);
        }
    }

    std::unique_ptr<PadSource> MakePadSource() override { return SdlWindow::MakePadSource(); }
};

}  // namespace

void InstallSdlHostWindow() {
    static SdlBackend backend;
    HostWindow::SetBackend(&backend);
}

SDL_Window* SdlWindow::Get() { return s_Window; }

void SdlWindow::SetListener(Listener listener, void* user) {
    s_Listener = listener;
    s_ListenerUser = user;
}
