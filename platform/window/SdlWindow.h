// The window library: the host window's backend on SDL2, the only code that
// calls SDL2. Only the game binary links it.
#pragma once

#include <memory>

class PadSource;
struct SDL_Window;
union SDL_Event;

// Makes the SDL2 backend the host window's (HostWindow::SetBackend).
void InstallSdlHostWindow();

namespace SdlWindow {

SDL_Window* Get();  // null while closed

// Every event the pump drains goes to the listener.
using Listener = void (*)(const SDL_Event& event, void* user);
void SetListener(Listener listener, void* user);

// The pads of the open window: its game controllers and keyboard.
std::unique_ptr<PadSource> MakePadSource();

}  // namespace SdlWindow
