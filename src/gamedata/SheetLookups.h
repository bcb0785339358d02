// The lookup tables of the match's two team sheets (home first): for each
// team six slots and two values for each squad entry, -1 when unset. The
// match process clears both as it builds a match.
#pragma once

#include "gamedata/StaticTeamData.h"

#include <cstdint>

struct SheetLookupTable {
    std::int16_t m_Slots[6];
    std::int16_t m_Squad[StaticTeamData::kSquadSize][2];
};

extern SheetLookupTable gSheetLookups[2];

void ClearSheetLookups();
