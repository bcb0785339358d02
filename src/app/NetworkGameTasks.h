// The network match's two tasks: the first of the match's list receives
// and applies what the other consoles sent before the match engine runs;
// the last sends this frame's messages after the drawing. Both exist only
// in network matches.
#pragma once

#include "app/Task.h"

#include <cstdint>
#include <cstdio>

class GameManager;

class NetworkGameStartOfFrameTask : public Task {
public:
    static constexpr std::uint32_t kMask = 125;

    // Builds the network objects of the match: the connection, the frame
    // clock, the message manager with the snapshot registered, and the
    // network game's manager.
    NetworkGameStartOfFrameTask(GameManager* match, std::uint32_t currentBits);
    ~NetworkGameStartOfFrameTask() override;
    void Update() override;

    // Where "frame digest" lines of the snapshots of network frames that
    // divide by 150 go (the serving console: the body it wrote, decoded; a
    // client: the one it applied); null none.
    static void SetDigestOutput(std::FILE* out);
    // The side (0 home, 1 away, -1 none) and user name of this console, as
    // the online screens know them.
    static void SetLocalConsole(int side, const char* user);
    // Snapshots written (serving) or applied (a client) in this match, and
    // the game frames since the last one (-1 before any).
    static int GetSnapshotCount();
    // This console's client id in the session (0 before any); the pad
    // records sent (a client) or applied (serving), and the messages and
    // records refused.
    static int GetOwnClientId();
    static int GetInputCount();
    static int GetRefusedCount();
    static long GetFramesSinceSnapshot();

private:
    GameManager* m_pMatch;
};

class NetworkGameEndOfFrameTask : public Task {
public:
    explicit NetworkGameEndOfFrameTask(GameManager* match, std::uint32_t currentBits);
    void Update() override;

private:
    GameManager* m_pMatch;
};
