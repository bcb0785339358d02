// The match-wide tackle state: the pending tackle list and the teams'
// tackle brains.
//
// This first version keeps the pending count and counts gained balls; no
// tackle is ever pending.
#pragma once

class AiPlayer;

class TackleSystem {
public:
    static TackleSystem* Create();
    static void Destroy();
    static TackleSystem* Instance() { return ms_pInstance; }

    // The per-frame step.
    void Update() {}
    // A player gained the ball.
    void OnPossessionChange(AiPlayer* player);

    int pendingCount = 0;
    int gainedCount = 0;

private:
    static TackleSystem* ms_pInstance;
};
