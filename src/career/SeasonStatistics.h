// The season's per-player records, as far as the game data reads them: the
// player's form (-10 to +10), byte 5 of his record.
#pragma once

#include <cstdint>
#include <vector>

class SeasonStatistics {
public:
    static constexpr int kRecordSize = 6;
    static constexpr int kFormByte = 5;

    // The form of a player; 0 for a player without a record.
    int GetPlayerForm(int player) const;
    void SetPlayerForm(int player, int form);
    void Clear() { m_Records.clear(); }

private:
    std::vector<std::uint8_t> m_Records;  // kRecordSize bytes per player id
};

extern SeasonStatistics gSeasonStatistics;
