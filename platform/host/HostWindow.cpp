#include "platform/host/HostWindow.h"

#include "platform/host/HostConfig.h"
#include "platform/kernel/Kernel.h"

#include <SDL.h>

namespace {

SDL_Window* s_Window = nullptr;
bool s_Tried = false;
HostWindow::Listener s_Listener = nullptr;
void* s_ListenerUser = nullptr;

}  // namespace

bool HostWindow::Open() {
    if (s_Window != nullptr) return true;
    if (s_Tried || GetHostConfig().headless) return false;
    s_Tried = true;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        kvoPrintf("HostWindow: no display (%s)\n", SDL_GetError());
        return false;
    }
    s_Window = SDL_CreateWindow("game", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
    if (s_Window == nullptr) {
        kvoPrintf("HostWindow: no window (%s)\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    return true;
}

bool HostWindow::IsOpen() { return s_Window != nullptr; }

SDL_Window* HostWindow::GetWindow() { return s_Window; }

void HostWindow::Close() {
    if (s_Window == nullptr) return;
    SDL_DestroyWindow(s_Window);
    s_Window = nullptr;
    SDL_Quit();
}

void HostWindow::SetListener(Listener listener, void* user) {
    s_Listener = listener;
    s_ListenerUser = user;
}

void HostWindow::PumpEvents() {
    if (s_Window == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) kvoExit(0);
        if (s_Listener != nullptr) s_Listener(event, s_ListenerUser);
    }
}
