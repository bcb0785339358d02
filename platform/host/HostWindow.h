// The host's window: opened only when the game is not headless, a display is
// available and the program links the window library (platform/window/),
// which installs itself as the window's backend. Programs without it (tests,
// tools) never load the window system's libraries. The pads read the host's
// keyboard and game controllers through it; the renderer will draw into it.
// Main thread only.
#pragma once

#include <memory>

class PadSource;

// What the window library gives: the calls into the window system.
class HostWindowBackend {
public:
    virtual ~HostWindowBackend() = default;
    // Opens a window of the given size; false (having said why) when there
    // is no display or it cannot be made.
    virtual bool Open(int width, int height) = 0;
    virtual void Close() = 0;
    // Drains the window system's events; closing the window ends the program.
    virtual void PumpEvents() = 0;
    // The source of the window's game controllers and keyboard.
    virtual std::unique_ptr<PadSource> MakePadSource() = 0;
};

class HostWindow {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 512;

    // The backend the window opens through (null: none, Open fails). The
    // window library's installer sets it before the program starts.
    static void SetBackend(HostWindowBackend* backend);

    // Opens the window (tries once); false when headless, without a
    // backend, when no display is available, or when it cannot be made.
    static bool Open();
    static bool IsOpen();
    static void Close();
    static void PumpEvents();
};
