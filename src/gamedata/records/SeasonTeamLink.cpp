/*
 * Passes questions about a team on to the installed call table, with the id narrowed to short and
 * a default answer of 0, -1 or null beside it.
 */
#include "gamedata/records/SeasonTeamLink.h"

#include "foundation/CallTable.h"

namespace SeasonTeamLink {

namespace {
constinit CallTable<Calls> s_Calls;
}

void Install(const Calls* calls) { s_Calls.Install(calls); }

int GetTeamRating(unsigned team) { return s_Calls.Ask(&Calls::getTeamRating, 0, short(team)); }
int GetTeamCountry(unsigned team) { return s_Calls.Ask(&Calls::getTeamCountry, -1, short(team)); }
const unsigned short* GetTeamName(unsigned team) {
    return s_Calls.Ask(&Calls::getTeamName, static_cast<const unsigned short*>(nullptr), short(team));
}

}  // namespace SeasonTeamLink
