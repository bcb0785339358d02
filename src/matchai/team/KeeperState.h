#pragma once

class AiPlayer;

// The keeper's state (the program's general heap).
class KeeperState {
public:
    explicit KeeperState(AiPlayer* owner) : player(owner) {}
    void Init()
    {
        markTargets[0] = markTargets[1] = -1;
        rush = false;
    }
    // The keeper is told to rush out (or not).
    void SetRush(bool on) { rush = on; }

    AiPlayer* player;
    int markTargets[2] = {-1, -1};
    bool rush = false;
};
