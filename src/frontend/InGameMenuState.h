// The in-game menus: which one is open (by type: 1 the pause menu, 2 the
// network pause menu, 6 and 26 the network waits, 23 and 24 the controller
// menus) and the controller that holds it.
//
// This first version has the pause menu only as far as leaving it: Start on
// the holding controller resumes the match. The other types open and stay
// until they are closed.
#pragma once

#include <cstdint>

class InGameMenuState {
public:
    enum Type : int {
        kNone = 0,
        kPause = 1,
        kNetworkPause = 2,
        kNetworkWait = 6,
        kSeasonMatchEnd = 10,
        kChallengeResult = 12,
        kControllers = 23,
        kNetworkControllers = 24,
        kNetworkFailed = 26,
    };
    // What the menu asks of the match after its update.
    enum Action : int { kStay = 0, kResume = 1 };

    static InGameMenuState& Instance();

    // Chooses the menu that opens next.
    void SetType(int type) { m_Type = type; }
    // Builds and installs the in-game menu of the type (0-30); another
    // type changes nothing. This first version only chooses it.
    void SetMenu(int type)
    {
        if (type >= 0 && type <= 30) m_Type = type;
    }
    int GetType() const { return m_Type; }
    void Open(int pad);
    void Close();
    bool IsOpen() const { return m_Open; }
    void ClaimActiveController(int pad) { m_Pad = pad; }
    int GetActiveController() const { return m_Pad; }

    // One frame of the open menu with the buttons newly pressed on its
    // controller.
    Action Update(std::uint16_t pressed);

private:
    int m_Type = kNone;
    int m_Pad = 0;
    bool m_Open = false;
};
