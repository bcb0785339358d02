/*
 * Keeps each player's form in a flat byte array indexed by player id, and answers injury and
 * suspension questions by searching short lists.
 */
#include "career/SeasonStatistics.h"

SeasonStatistics gSeasonStatistics;

int SeasonStatistics::GetPlayerForm(int player) const {
    std::size_t at = std::size_t(player) * kRecordSize + kFormByte;
    if (player < 0 || at >= m_Records.size()) return 0;
    return int(std::int8_t(m_Records[at]));
}

void SeasonStatistics::SetPlayerForm(int player, int form) {
    if (player < 0) return;
    std::size_t at = std::size_t(player) * kRecordSize + kFormByte;
    // The array grows only when a form is set: player 10 needs 66 bytes, with his form in byte 65.
    // New bytes are zero, so players skipped over read as form 0.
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
