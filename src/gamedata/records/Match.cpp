#include "gamedata/records/Match.h"

MatchTable gAllMatches;

Match* MatchTable::Get(unsigned id) {
    if (id >= GetUsedCount()) return nullptr;
    return &m_Records[id];
}
