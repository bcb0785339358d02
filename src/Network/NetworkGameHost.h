// What the network game asks of the program that runs the match: its
// in-game menus, the match display's messages and the match engine's pad
// reading. The match process installs its calls at start-up; without them
// (tools, tests) no menu is open, the engine counts as running and the
// requests do nothing.
#pragma once

class UnicodeString;

namespace NetworkGameHost {

struct Calls {
    // The in-game menu is open on this console.
    int (*isInGameMenuOpen)();
    void (*leaveInGameMenu)();
    // Builds and shows the in-game menu of that type.
    void (*showInGameMenu)(int type);
    // A line of the match display's messages.
    void (*showMatchMessage)(const UnicodeString& text);
    // The match engine's input mapping re-reads its pads.
    void (*rescanPads)();
    // The match engine is suspended (paused play).
    int (*isMatchPaused)();
    // The match display's connection-quality icon: -1 none, 0 poor, 1 bad.
    void (*showConnectionQualityIcon)(int value);
    // The type of the in-game menu on show (0 none); opens the in-game menu
    // of that type on show (built first), entered as a pause would.
    int (*inGameMenuType)();
    void (*openInGameMenu)(int type);
};

// nullptr removes the installed calls.
void Install(const Calls* calls);

bool IsInGameMenuOpen();
void LeaveInGameMenu();
void ShowInGameMenu(int type);
void ShowMatchMessage(const UnicodeString& text);
void RescanPads();
bool IsMatchPaused();
// Keeps the value (read back by GetConnectionQualityIcon) and hands it to
// the match display when one is installed.
void ShowConnectionQualityIcon(int value);
int GetConnectionQualityIcon();
int InGameMenuType();
void OpenInGameMenu(int type);

}  // namespace NetworkGameHost
