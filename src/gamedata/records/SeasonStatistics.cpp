/*
 * Keeps the season's per-player data in two shapes: a byte array indexed by player id, which holds
 * the form, and lists searched from the front for injuries, suspensions and match records. A
 * player with no entry reads as 0, false or null, and only setting a form grows the byte array.
 */
#include "gamedata/records/SeasonStatistics.h"

#include <algorithm>

SeasonStatistics gSeasonStatistics;

int SeasonStatistics::GetPlayerForm(int player) const {
    std::size_t at = std::size_t(player) * kRecordSize + kFormByte;
    if (player < 0 || at >= m_Records.size()) return 0;
    // The byte is signed: a form of -10 is stored as 246 and has to pass through int8_t to come
    // back as -10.
    return int(std::int8_t(m_Records[at]));
}

void SeasonStatistics::SetPlayerForm(int player, int form) {
    if (player < 0) return;
    std::size_t at = std::size_t(player) * kRecordSize + kFormByte;
    // Grows by whole zeroed records: player 3 in an empty array makes 24 bytes and uses byte 23,
    // and players 0 to 2 then read form 0.
    if (at >= m_Records.size()) m_Records.resize(std::size_t(player + 1) * kRecordSize, 0);
    m_Records[at] = std::uint8_t(std::int8_t(form));
}

bool SeasonStatistics::IsPlayerInjured(short player) const {
    for (short injured : m_InjuredPlayers)
        if (injured == player) return true;
    return false;
}

bool SeasonStatistics::IsPlayerSuspended(short player, int competition) const {
    for (const auto& [suspended, comp] : m_Suspensions)
        if (suspended == player && comp == competition) return true;
    return false;
}

// The availability counts are not kept yet.
void SeasonStatistics::ReportAvailablePlayers(short, int, int) {}

const PlayerMatchStats* SeasonStatistics::GetPlayerMatchStatsPtr(unsigned player, unsigned short team) const {
    // The result points into the vector, so adding or removing records can invalidate it.
    for (const PlayerMatchStats& r : m_PlayerMatchStats)
        if (r.GetPlayerId() == (player & 0x7fff) && (team == 0xffff || r.GetTeamId() == (team & 0x3ffu))) return &r;
    return nullptr;
}

void SeasonStatistics::AddPlayerMatchStatsRecord(short player, short team) {
    PlayerMatchStats record;
    record.Clear();
    record.SetPlayerId(unsigned(std::uint16_t(player)));
    record.SetTeamId(unsigned(std::uint16_t(team)));
    auto at = std::find_if(m_PlayerMatchStats.begin(), m_PlayerMatchStats.end(), [&](const PlayerMatchStats& r) {
        return r.GetPlayerId() > record.GetPlayerId() ||
               (r.GetPlayerId() == record.GetPlayerId() && r.GetTeamId() >= record.GetTeamId());
    });
    m_PlayerMatchStats.insert(at, record);
}

void SeasonStatistics::RemovePlayerMatchStatsRecords(short player) {
    const unsigned id = unsigned(std::uint16_t(player)) & 0x7fff;
    std::erase_if(m_PlayerMatchStats, [id](const PlayerMatchStats& r) { return r.GetPlayerId() == id; });
}
