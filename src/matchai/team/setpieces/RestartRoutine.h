// A restart's routine document: the six formation lines and the placings of
// both sides, read from a compiled routine file.
//
// A routine is written for a restart on the +z side by a team whose end flag
// is clear (it attacks +x). Reading mirrors it for the real case: every x is
// multiplied by xSign (-1 when the restart team's end flag is set) and every
// z by zSign (-1 when the ball spot's z is negative). Both sides are read in
// the restart team's frame. Element names are matched without regard to
// case; a missing element or value takes the default.
#pragma once

#include "foundation/MathUtil.h"

#include <vector>

class AiTeam;
class XmlDocument;
class XmlNode;

namespace RestartRoutine {

// Players read from one side's element; the keeper's child counts.
constexpr int kMaxPlayers = 11;
// Waypoints read for one player after his set position.
constexpr int kMaxWaypoints = 30;

// The placing codes of the "role" attribute.
enum PlaceCode {
    PLACE_NONE = -1,  // no "role" attribute
    PLACE_STAND_AND_ATTACK = 0,
    PLACE_FAR_POST = 1,
    PLACE_NEAR_POST = 2,
    PLACE_SHORT_MAN = 3,
    PLACE_STAND = 4,
    PLACE_KEEPER = 7,
    PLACE_OTHER = 8,  // any other text
};

// The code of a "role" text, compared exactly (case included); null gives
// PLACE_NONE.
int PlaceCodeOf(const char* text);

// x of a side's defence, midfield and attack lines during the restart.
struct Lines {
    float defence = 0.0f;
    float midfield = 0.0f;
    float attack = 0.0f;
};

// The lines without a routine (or for a missing line element), already
// signed by xSign: the restart team holds (-27, -11, -0.1), the other team
// (26, 12, 3).
Lines DefaultLines(bool restartTeam, float xSign);

// One placing: the set position followed by the run's waypoints (points[0]
// is the set position), and the placing code.
struct Placing {
    int placeCode = PLACE_NONE;
    std::vector<Vec4> points;
    const Vec4& Position() const { return points.front(); }
};

// One side's part of a routine.
struct Side {
    Lines lines;
    // The "Keeper" placing, which belongs to the goalkeeper's slot.
    bool hasKeeper = false;
    Placing keeper;
    // The other placings in file order.
    std::vector<Placing> players;
};

// The signs that mirror a routine for the restart team and the ball spot.
float XSignFor(const AiTeam* restartTeam);
float ZSignFor(const Vec4& spot);

// The child element of node named name (any case); null when there is none.
const XmlNode* FindChild(const XmlNode* node, const char* name);

// A side's lines and placings from the document (null: no routine, the
// default lines and no placings). restartTeam picks the "ATTACKING..."
// elements, else the "DEFENDING..." ones. At most kMaxPlayers children
// and kMaxWaypoints waypoints each are read; a "Keeper" child goes to
// keeper (a second one too, the later one winning) and counts towards the
// players read.
Side ReadSide(const XmlDocument* routine, bool restartTeam, float xSign, float zSign);

}  // namespace RestartRoutine
