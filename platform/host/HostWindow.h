// The host's window: a small SDL2 window, opened only when the game is not
// headless and a display is available. The pads read the host's keyboard
// and game controllers through its events; the renderer will draw into it.
// Main thread only.
#pragma once

struct SDL_Window;
union SDL_Event;

class HostWindow {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 512;

    // Opens the window (once); false when headless, when no display is
    // available, or when it cannot be made.
    static bool Open();
    static bool IsOpen();
    static SDL_Window* GetWindow();  // null while closed
    static void Close();

    // Drains the host's event queue, handing each event to the listener.
    // Closing the window ends the program.
    static void PumpEvents();
    using Listener = void (*)(const SDL_Event& event, void* user);
    static void SetListener(Listener listener, void* user);
};
