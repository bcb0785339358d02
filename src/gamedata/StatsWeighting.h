// The statistics weighting sets of "stats\StatsWeightings.xml": per ability
// position (kind 0, "POSITION") and per playing role (kind 1, "ROLE"), a
// weight for each of the 26 stats. An ability record's overall rating is
// the sum of stat x weight of its position's set.
#pragma once

class StatsWeighting {
public:
    static constexpr int kStats = 26;
    static constexpr int kMaxSets = 64;

    // The first set of that kind and key; null when there is none.
    static const StatsWeighting* GetWeighting(int kind, int key);
    // Reads the sets (any sets read before are dropped).
    static void Load(const char* path);
    static void Unload();
    static int Count();

    int m_Kind = 0;
    int m_Key = 0;
    int m_Weights[kStats] = {};
};

// Start-up's entry: StatsWeighting::Load of the file.
void LoadStatsWeightings(const char* path);
