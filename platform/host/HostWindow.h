// The host's window: a small SDL2 window, opened only when the game is not
// headless and a display is available. The pads read the host's keyboard
// and game controllers through its events; it shows the display's picture.
// Main thread only.
#pragma once

struct SDL_Window;
union SDL_Event;

class HostWindow {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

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

    // Shows the display's newest picture, 4:3 letterboxed in the window,
    // when it changed since the last call. Called where the main thread
    // waits for a vertical blank or pumps events; it never waits for the
    // monitor.
    static void PresentCanvas();
};
