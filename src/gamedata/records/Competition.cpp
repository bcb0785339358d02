#include "gamedata/records/Competition.h"

int Competition::GetLeaguePosition(short team) const {
    for (std::size_t i = 0; i < m_Table.size(); ++i)
        if (m_Table[i] == team) return int(i);
    return 0;
}
