// The host's window: opened only when the game is not headless and a display
// is available, through a backend: one a test installs, or the window module
// (platform/window/, the only code that calls SDL2) that the game names and
// that is loaded when the window is first opened. Tests, tools and headless
// runs never load the window system's libraries. The pads read the host's
// keyboard and game controllers through it; it shows the display's picture.
// Main thread only.
#pragma once

#include <cstdint>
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
    // Shows a picture of width x height RGBA bytes, 4:3 letterboxed in the
    // window, without waiting for the monitor.
    virtual void Present(const std::uint8_t* rgba, int width, int height) = 0;
};

class HostWindow {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 512;

    // The backend the window opens through (null: none, Open fails).
    static void SetBackend(HostWindowBackend* backend);
    // The window module to load on the first Open when no backend is set: a
    // file name in the running program's folder. Its kWindowModuleEntry
    // function gives the backend.
    static void SetBackendModule(const char* fileName);
    static constexpr const char* kWindowModuleEntry = "GameHostWindowBackend";

    // Opens the window (tries once); false when headless, without a
    // backend, when no display is available, or when it cannot be made.
    static bool Open();
    static bool IsOpen();
    static void Close();
    // Drains the window's events and shows the display's newest picture
    // when it changed. Also run where the window's thread waits for a
    // vertical blank, so the picture keeps up at the 50 Hz pace.
    static void PumpEvents();
    static void PresentCanvas();
};
