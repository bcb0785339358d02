// The zone tables of the restart takers' target icons: the corner's, the
// free kick's three sets and the goal kick's. Each reader is handed its
// zone file's root when the match is built (null when the file is
// missing); the zones are given for a restart on the +z side by a team
// whose end flag is clear, and the takers mirror them.
#pragma once

#include "matchai/team/setpieces/SetPieceIconSet.h"

class XmlNode;

namespace RestartZipZones {

enum Kind { CORNER = 0, FREE_KICK = 1, GOAL_KICK = 2, KINDS = 3 };

constexpr int kMaxZones = 12;
constexpr int kFreeKickSets = 3;

struct ZoneTable {
    int count = 0;
    SetPieceZoneRecord zones[kMaxZones];
};

// Each reader first empties its table(s). A file's "NUM_ZONES" larger than
// the table is read only as far as the table goes (with a warning); a
// missing zone element ends the table there.
void ReadCornerZones(const XmlNode* root);
void ReadFreeKickZones(const XmlNode* root);
void ReadGoalKickZones(const XmlNode* root);

const ZoneTable& CornerZones();
// Set 0 to 2 (an empty table for any other).
const ZoneTable& FreeKickZones(int set);
const ZoneTable& GoalKickZones();

}  // namespace RestartZipZones
