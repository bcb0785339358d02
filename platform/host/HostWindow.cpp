#include "platform/host/HostWindow.h"

#include "platform/gs/GsDisplay.h"
#include "platform/host/HostConfig.h"
#include "platform/kernel/Kernel.h"

#include <SDL.h>

#include <thread>
#include <vector>

namespace {

SDL_Window* s_Window = nullptr;
SDL_Renderer* s_Renderer = nullptr;
SDL_Texture* s_Texture = nullptr;
bool s_Tried = false;
HostWindow::Listener s_Listener = nullptr;
void* s_ListenerUser = nullptr;
std::thread::id s_WindowThread;
std::vector<std::uint8_t> s_Pixels(KVO_CANVAS_WIDTH * KVO_CANVAS_HEIGHT * 4);
std::uint64_t s_Shown = 0;

// The wait for a vertical blank on the window's thread presents the picture
// and keeps the window answering.
void OnVBlankWait() {
    if (s_Window == nullptr || std::this_thread::get_id() != s_WindowThread) return;
    HostWindow::PumpEvents();
}

}  // namespace

bool HostWindow::Open() {
    if (s_Window != nullptr) return true;
    if (s_Tried || GetHostConfig().headless) return false;
    s_Tried = true;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        kvoPrintf("HostWindow: no display (%s)\n", SDL_GetError());
        return false;
    }
    s_Window = SDL_CreateWindow("game", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                SDL_WINDOW_RESIZABLE);
    if (s_Window == nullptr) {
        kvoPrintf("HostWindow: no window (%s)\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    // No vsync: the 50 Hz vertical-blank timer keeps the pace at any
    // monitor refresh rate.
    s_Renderer = SDL_CreateRenderer(s_Window, -1, 0);
    if (s_Renderer != nullptr)
        s_Texture = SDL_CreateTexture(s_Renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                      KVO_CANVAS_WIDTH, KVO_CANVAS_HEIGHT);
    if (s_Texture == nullptr) kvoPrintf("HostWindow: no picture (%s)\n", SDL_GetError());
    s_WindowThread = std::this_thread::get_id();
    s_Shown = 0;
    kvoSetVBlankWaitHook(&OnVBlankWait);
    return true;
}

bool HostWindow::IsOpen() { return s_Window != nullptr; }

SDL_Window* HostWindow::GetWindow() { return s_Window; }

void HostWindow::Close() {
    if (s_Window == nullptr) return;
    kvoSetVBlankWaitHook(nullptr);
    if (s_Texture) SDL_DestroyTexture(s_Texture);
    if (s_Renderer) SDL_DestroyRenderer(s_Renderer);
    s_Texture = nullptr;
    s_Renderer = nullptr;
    SDL_DestroyWindow(s_Window);
    s_Window = nullptr;
    SDL_Quit();
}

void HostWindow::SetListener(Listener listener, void* user) {
    s_Listener = listener;
    s_ListenerUser = user;
}

void HostWindow::PresentCanvas() {
    if (s_Texture == nullptr) return;
    if (!kvoGsCopyCanvas(s_Pixels.data(), &s_Shown)) return;
    SDL_UpdateTexture(s_Texture, nullptr, s_Pixels.data(), KVO_CANVAS_WIDTH * 4);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(s_Renderer, &w, &h);
    // The picture is 4:3 on a television: the largest 4:3 box, centred.
    SDL_Rect box{0, 0, w, h};
    if (w * 3 > h * 4) {
        box.w = h * 4 / 3;
        box.x = (w - box.w) / 2;
    } else {
        box.h = w * 3 / 4;
        box.y = (h - box.h) / 2;
    }
    SDL_SetRenderDrawColor(s_Renderer, 0, 0, 0, 255);
    SDL_RenderClear(s_Renderer);
    SDL_RenderCopy(s_Renderer, s_Texture, nullptr, &box);
    SDL_RenderPresent(s_Renderer);
}

void HostWindow::PumpEvents() {
    if (s_Window == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) kvoExit(0);
        if (s_Listener != nullptr) s_Listener(event, s_ListenerUser);
    }
    PresentCanvas();
}
