// Time-outs of a network match. Each side may call one time-out (about 31
// seconds of team management while play is paused) or ask for one to three
// automatic substitutions made at the next dead ball. The serving console
// decides: a client sends requests, the server grants them, starts, counts
// down and ends the time-outs and tells every console (TimeoutMessage).
// The player steps through the choices with SELECT; the choice shown two
// seconds after the last press is submitted.
#pragma once

#include <cstdint>
#include <string>

// The request shown on the match display of a side.
class TimeoutIndicator {
public:
    void Cycle(int frame);
    void Confirm(int value, int frame);
    void Reset();
    void ClearConfirmed() { m_Confirmed = 0; }

    int m_Selection = 0;
    int m_Confirmed = 0;
    int m_SubmitFrame = 0;
    int m_ExpiryFrame = 0;
    int m_Submitted = 0;
    std::uint8_t m_Side = 0;
};

class OnlineTimeoutManager {
public:
    // Time-out message kinds.
    enum : int {
        kRequest = 1,
        kWithdraw = 2,
        kClientEnded = 3,
        kGranted = 4,
        kStarted = 5,
        kCountdown = 6,
        kEnded = 7,
        kWithdrawn = 8,
        kResetOrClose = 9,
    };
    // The in-game menu items the manager answers for.
    enum : int { kItemTeamManagement = 7, kItemTimeoutMenu = 332, kItemEndTimeout = 333 };

    // What the match and the front end tell the manager; every entry may be
    // null (the menu then counts as closed, the camera as showing play).
    struct Calls {
        // The in-game menu is open; the time-out menu on show (4 or 5, 0 none).
        bool (*menuOpen)() = nullptr;
        int (*timeoutMenuShown)() = nullptr;
        // An instant replay runs; the camera shows play (behaviour kind 1 or 2).
        bool (*replayRunning)() = nullptr;
        bool (*cameraShowsPlay)() = nullptr;
        // The match clock's minute and the match period (server), the minute
        // of the situation display's match time (client).
        int (*clockMinute)() = nullptr;
        int (*matchPeriod)() = nullptr;
        int (*shownMinute)() = nullptr;
        // The two teams' names and the game text of an id.
        const char* (*teamName)(int side) = nullptr;
        std::string (*gameText)(int id) = nullptr;
        // The sound interface's music message.
        void (*postMusicMessage)(int code) = nullptr;
        // The substitutions a side has left (null: its team manager answers).
        int (*substitutionsLeft)(int side) = nullptr;
        // Each change of a side's indicator (requested and confirmed values).
        void (*showIndicator)(int side, int requested, int confirmed) = nullptr;
        // The alert overlay's text while a time-out menu shows (each change).
        void (*showAlert)(const std::string& text) = nullptr;
    };
    static void SetCalls(const Calls& calls);

    static OnlineTimeoutManager* Create();
    static void Destroy();
    static OnlineTimeoutManager* Instance();

    void Reset();
    void Update();
    // A received time-out message; sender is the client id of the console
    // that sent it (0 for this console's own).
    void ApplyMessage(std::uint8_t header, std::uint8_t value, int sender);
    void Request(int kind, int side);
    void CancelRequest(int side);
    void CancelLocalRequest();
    void StartTimeout(int side);
    void EndTimeout(int side);
    void ForceTimeouts();
    void Close();
    void ClearAll();
    void RequestLocal(int kind);
    void EndLocalTimeout();
    bool IsTeamManagementAllowed() const;
    bool IsMenuItemEnabled(int item) const;
    bool MayAlsoCallTimeout();
    bool IsTimeoutMenuShown() const;
    int SubstitutionsLeft(int side) const;
    void WarnCountdown(int side);
    void ShowAlert();

    // The match's hooks (through the game data's network link).
    static void OnCutsceneEnd(int cutsceneId);
    static void OnDeadBall();

    // The network frame of this game frame; a test may set its own source
    // and its own roles.
    static void SetFrameSource(int (*frame)());
    static int Frame();
    // Who this console is: the session server or a client, its side and
    // whether its first lead slot has a local pad whose pressed buttons are
    // read (null: the network game's controller slots answer).
    struct LocalCalls {
        bool (*serving)() = nullptr;
        int (*localSide)() = nullptr;
        // The pressed-buttons word of the first lead slot's local pad, -1
        // when this console plays no lead slot with a local pad.
        int (*localPadPressed)() = nullptr;
        // The session-table side of a client id, -1 when it has none.
        int (*sideOfClient)(int clientId) = nullptr;
        // The serving console's client id, -1 unknown (then any is heard).
        int (*serverId)() = nullptr;
    };
    static void SetLocalCalls(const LocalCalls& calls);

    TimeoutIndicator m_Indicators[2];
    int m_LocalPlays = 0;
    int m_Initialised = 0;
    int m_Closed = 0;
    std::uint8_t m_LocalSide = 0;
    int m_Requested[2] = {};
    std::uint8_t m_TimeoutsLeft[2] = {};
    int m_Running[2] = {};
    std::uint8_t m_Countdown[2] = {};
    int m_EndFrame[2] = {};
    std::uint8_t m_AutoSubs[2] = {};
    int m_Forced = 0;
    int m_PendingGameState = 0;
    int m_ResumeFrame = 0;
    // The alert text last shown (the online alert overlay's string).
    std::string m_Alert;

    static bool IsServing();

private:
    void CycleIndicator(int side);
    void ConfirmIndicator(int side, int value);
    void ResetIndicator(int side);
    void UpdateIndicator(int side);
    void ClearGrants(int side);
    void Withdraw(int side);
    bool HasGrant(int side) const { return m_Requested[side] != 0 || m_Running[side] != 0 || m_AutoSubs[side] != 0; }
};
