// The season's per-player records, as far as the game data reads them: the
// player's form (-10 to +10), byte 5 of his record; the injured players and
// the suspensions per competition; the detailed records per player and
// team, which move with a transferred player.
#pragma once

#include "gamedata/records/PlayerMatchStats.h"

#include <cstdint>
#include <utility>
#include <vector>

class SeasonStatistics {
public:
    static constexpr int kRecordSize = 6;
    static constexpr int kFormByte = 5;

    // The form of a player; 0 for a player without a record.
    int GetPlayerForm(int player) const;
    void SetPlayerForm(int player, int form);
    void Clear() {
        m_Records.clear();
        m_InjuredPlayers.clear();
        m_Suspensions.clear();
        m_PlayerMatchStats.clear();
    }

    // The first detailed record of the player for the team (any team for
    // 0xffff); null when none.
    const PlayerMatchStats* GetPlayerMatchStatsPtr(unsigned player, unsigned short team) const;
    // A new empty record for the player and team, kept in order of player
    // id, then team id.
    void AddPlayerMatchStatsRecord(short player, short team);
    // Every record of the player goes.
    void RemovePlayerMatchStatsRecords(short player);

    // Whether the player is in the season's injured set.
    bool IsPlayerInjured(short player) const;
    // Whether the player is suspended for the competition.
    bool IsPlayerSuspended(short player, int competition) const;
    // Told how many squad players the team has available for its match.
    void ReportAvailablePlayers(short team, int competition, int count);

    // The injured players and the suspensions {player, competition}.
    std::vector<short> m_InjuredPlayers;
    std::vector<std::pair<short, int>> m_Suspensions;

private:
    std::vector<std::uint8_t> m_Records;  // kRecordSize bytes per player id
    std::vector<PlayerMatchStats> m_PlayerMatchStats;
};

extern SeasonStatistics gSeasonStatistics;
