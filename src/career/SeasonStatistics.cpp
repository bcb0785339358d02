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
    if (at >= m_Records.size()) m_Records.resize(std::size_t(player + 1) * kRecordSize, 0);
    m_Records[at] = std::uint8_t(std::int8_t(form));
}
