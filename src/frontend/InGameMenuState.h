// The in-game menus: which one is on screen (by type, 0 none) and the one
// place that builds them. The match process, the end-of-match state and the
// network game call SetMenu and then open the in-game menu; the menus end
// it themselves (resume, restart, or the front end).
//
// Types: 1 the pause menu, 2 the network pause menu, 3 and 4 the match
// statistics (4 a network time-out with its team management), 5 the
// network pause after a time-out offer, 6 the wait for the other consoles,
// 7, 8 and 11 countdown notices, 10 the end-of-match question, 12 the
// challenge result, 13-22 the network questions and notices of each side,
// 23 and 24 the controller screens, 26, 27, 29 and 30 the countdowns that
// abandon a network match. Others open the pause menu.
#pragma once

#include <cstdint>

class Menu;
struct ControllerTable;

// The controller that opened the in-game menu (written by the match
// process and the end-of-match state).
extern std::uint8_t gPauseController;

class InGameMenuState {
public:
    enum Type : int {
        kNone = 0,
        kPause = 1,
        kNetworkPause = 2,
        kStats = 3,
        kTimeout = 4,
        kTimeoutPause = 5,
        kNetworkWait = 6,
        kSeasonMatchEnd = 10,
        kChallengeResult = 12,
        kControllers = 23,
        kNetworkControllers = 24,
        kNetworkFailed = 26,
        kLastType = 30,
    };

    static InGameMenuState& Instance();
    static void Destroy();

    // Builds the menu of the type and installs it as the in-game root menu
    // (without opening it); types 1 and 2 keep a menu of their own type
    // already built, type 0 only records that no menu is on show.
    void SetMenu(int type);
    int GetType() const { return int(m_Type); }
    // The waiting screen moves on to the notice linked behind it.
    void AdvanceWaitingScreen();

    // The in-game menu opens over the match: the root menu takes the
    // controller and plays its opening; and closes: the menus opened above
    // the root go.
    void Enter(int pad);
    void Leave();
    bool IsOpen() const { return m_Open; }
    // The controller of the menu on show (the root's, else the one that
    // opened it).
    int GetActiveController() const;

    // One frame of the in-game menus: the streams' input, then their
    // drawing.
    static void Frame(ControllerTable& pads);

private:
    InGameMenuState() = default;
    static Menu* Build(int type, int previous);

    std::uint32_t m_Type = kNone;
    bool m_Open = false;
    static InGameMenuState* ms_pInstance;
};
