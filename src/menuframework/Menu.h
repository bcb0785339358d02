// The menu driver. No menus exist yet, so no frame ever reads a key: the
// driver counts every front-end frame as a frame without input and raises
// the program's inactivity exit when the count reaches the limit.
#pragma once

#include <cstdint>

// The launcher's inactivity limit in frames (its seconds times the frame
// rate, kept to 16 bits by the start-up); 0 is reached at the first frame.
extern std::uint16_t gInactivityLimit;
// Raised by the menu driver when the count of frames without input reaches
// gInactivityLimit; the main loop then ends the program.
extern int gInactivityQuit;

class Menu {
public:
    // Runs the open menus for one frame (once per front-end frame).
    static void ProcessMenuStreams();
    // Draws the menus on screen.
    static void DisplayMenus() {}

    // Frames in a row in which no current menu read a key.
    static std::uint32_t ms_InactivityFrames;
    // True while the front-end menu set is active, false in a match.
    static bool m_IsOutGame;
};
