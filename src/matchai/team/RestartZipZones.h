// The zip-zone readers of the restart roles: the corner taker's, the free
// kick's and the goal kick's. Each is handed its zone file's root when the
// match is built (null when the file is missing).
//
// These first versions keep only the number of zone elements each file
// gave; the restart roles read the zones themselves.
#pragma once

class XmlNode;

namespace RestartZipZones {

enum Kind { CORNER = 0, FREE_KICK = 1, GOAL_KICK = 2, KINDS = 3 };

void ReadCornerZones(const XmlNode* root);
void ReadFreeKickZones(const XmlNode* root);
void ReadGoalKickZones(const XmlNode* root);

// The child elements of the root last read for the kind; -1 before any
// read or after a missing file.
int ZoneElements(int kind);

}  // namespace RestartZipZones
