// The window module: the host window's backend on SDL2, the only code that
// calls SDL2. The game loads it (HostWindow::SetBackendModule) when the window
// is first opened; it calls back into the game's own platform code.
#pragma once

#include <memory>

class PadSource;
struct SDL_Window;
union SDL_Event;

// The module's file name, in the game's folder.
constexpr const char* kSdlWindowModule = "game_window.so";

namespace SdlWindow {

SDL_Window* Get();  // null while closed

// Every event the pump drains goes to the listener.
using Listener = void (*)(const SDL_Event& event, void* user);
void SetListener(Listener listener, void* user);

// The pads of the open window: its game controllers and keyboard.
std::unique_ptr<PadSource> MakePadSource();

}  // namespace SdlWindow
