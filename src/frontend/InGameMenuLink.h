#pragma once
// What the in-game menus ask of the match process, the program and the
// network game above them. The program installs its calls beside the match
// engine's link while a match process exists; a call that is not installed
// answers as an offline console with no match process would (nothing
// happens, no time-out, no lobby session), so the menus work alone in tests
// and tools.
#include <cstdint>

namespace InGameMenuLink {

struct Calls {
    // The match process: play again (the game state 1 request), the
    // in-game menu flag set or cleared, the restart of the match.
    void (*requestPlay)();
    void (*enterInGameMenu)();
    void (*leaveInGameMenu)();
    void (*requestRestart)();
    // The user's replay: the recorded frames it could show, and its start
    // (the in-game menu left).
    int (*replayFrames)();
    void (*requestReplay)();
    // The program: leave the match for the front end; the state machine's
    // request for the front end (1) unless it already is there.
    void (*requestMenus)();
    void (*requestFrontEnd)();
    // The network game's time-outs.
    bool (*isTeamManagementAllowed)();
    bool (*isMenuItemEnabled)(int textId);
    bool (*mayAlsoCallTimeout)();
    void (*requestLocalTimeout)();
    void (*endLocalTimeout)();
    bool (*localTimeoutRunning)();
    // The network game: this console's local game slots, the menu flag,
    // the display name of a side's first slot, the full-time flag a client
    // keeps of the server's, whether this console is a client.
    int (*localGameSlots)();
    void (*setNetworkMenuFlag)(bool on);
    const char* (*slotDisplayName)(int side);
    bool (*isNetworkClient)();
    bool (*clientFullTime)();
    // The network session is connected with both error counts of its
    // statistics below 100 (the lobby is told of a quit only then).
    bool (*lobbyConnected)();
};

// nullptr removes the installed calls.
void Install(const Calls* calls);
bool IsInstalled();

void RequestPlay();
void EnterInGameMenu();
void LeaveInGameMenu();
void RequestRestart();
int ReplayFrames();
void RequestReplay();
void RequestMenus();
void RequestFrontEnd();
bool IsTeamManagementAllowed();
bool IsMenuItemEnabled(int textId);
bool MayAlsoCallTimeout();
void RequestLocalTimeout();
void EndLocalTimeout();
bool LocalTimeoutRunning();
int LocalGameSlots();
void SetNetworkMenuFlag(bool on);
const char* SlotDisplayName(int side);
bool IsNetworkClient();
bool ClientFullTime();
bool LobbyConnected();

// The lobby reports under the lobby's rule: only while connected and the
// lobby's error flag is clear, under its call semaphore, repeated on
// transport errors at most once a second and never after 22 seconds from
// the first try. The menu waits for them.
void ReportQuit(int reason);
void ReportAbort(std::int64_t otherManager);

}  // namespace InGameMenuLink
