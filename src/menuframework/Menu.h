// The menu driver. Stream 0 holds the main screen stack (the front end's
// root menu for now); streams 1 and 2 hold the two halves of a twin screen.
// Each frame the driver runs the current menu of every stream and counts the
// frames in which none of them read a key; when the count reaches the
// launcher's limit it raises the program's inactivity exit.
#pragma once

#include "menuframework/anim/MenuAnim.h"

#include <cstdint>

struct ControllerTable;
class MenuItem;

// The launcher's inactivity limit in frames (its seconds times the frame
// rate, kept to 16 bits by the start-up); 0 is reached at the first frame.
extern std::uint16_t gInactivityLimit;
// Raised by the menu driver when the count of frames without input reaches
// gInactivityLimit; the main loop then ends the program.
extern int gInactivityQuit;

class Menu {
public:
    static constexpr int kStreams = 3;

    Menu() = default;
    // Every manager drops the call-backs of the menu.
    virtual ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // One frame of the menu while it is its stream's current menu.
    virtual void ProcessMenu(ControllerTable& pads) { (void)pads; }
    // The keys the menu read from its controller this frame; 0 for none.
    virtual std::uint32_t ReadKeys(ControllerTable& pads) {
        (void)pads;
        return 0;
    }

    // What the delayed call-backs of the animations call (the screens
    // override them).
    virtual void Open() {}
    virtual void Close() {}
    virtual void UpdateCursor() {}
    virtual void AfterCloseTransition() {}
    virtual void ResetSelected() { m_pSelected = nullptr; }
    virtual void SetSelected(MenuItem* item) { m_pSelected = item; }
    // The first entry on show; null for a menu without entries.
    virtual MenuItem* FirstDisplayedItem() { return nullptr; }
    // Popups stop being drawn when not current.
    virtual void SetAlwaysDisplayOff(int on) { (void)on; }

    // Runs the open menus for one frame (once per front-end frame).
    static void ProcessMenuStreams(ControllerTable& pads);
    // Draws the menus on screen.
    static void DisplayMenus() {}

    // Makes the menu the root of stream 0 and empties streams 1 and 2. The
    // caller keeps the menu.
    static void SetRootMenu(Menu* root);
    // Empties a stream (0-2); its menus stay their owners'.
    static void ClearStream(std::uint8_t stream);
    // Empties every stream when the front end's or a match's menus are torn
    // down.
    static void ReleaseAll();

    // The current menu of each stream; null for an empty stream.
    static Menu* CurrentMenu[kStreams];
    // The menu given to SetRootMenu, the bottom of stream 0.
    static Menu* mRootMenu;

    // Frames in a row in which no current menu read a key.
    static std::uint32_t ms_InactivityFrames;
    // True while the front-end menu set is active, false in a match: the
    // program's flag gIsOutGame (foundation/OutGame.h), which the game data
    // reads.
    static bool& m_IsOutGame;

    // The stack change the driver carries out at the start of the next
    // frame (0 none).
    static int mMenuState;
    // The shared animations (the driver updates them once a frame).
    static MenuAnimManager mStaticAnimManager;

    MenuItem* m_pSelected = nullptr;
    // The stream the menu stands in.
    std::uint8_t m_StreamNumber = 0;
    // The menu's own animations.
    MenuAnimManager mAnimManager;
};
