// The match-statistics recorder of the match engine.
//
// This first version counts the possession ticks of normal play per team;
// the other statistics come with the match-statistics handlers.
#pragma once

class AiMatchStats {
public:
    static AiMatchStats* Create();
    static void Destroy();
    static AiMatchStats* Instance() { return ms_pInstance; }

    // One tick for the team of that index (0 or 1; others count nothing).
    void TickPossession(int team);

    int possessionTicks[2] = {0, 0};

private:
    static AiMatchStats* ms_pInstance;
};

// The match-state queries' cache of values computed once per frame.
//
// This first version holds the rectangle that keeps players out of the
// goal-kick area (two x and two z bounds), empty until a goal kick sets it.
class MatchQueryCache {
public:
    static MatchQueryCache* Create();
    static void Destroy();
    static MatchQueryCache* Instance() { return ms_pInstance; }

    float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;

private:
    static MatchQueryCache* ms_pInstance;
};
