/*
 * Forwards questions about the running match to the installed call table; without one, no match is
 * running and nobody is visited.
 */
#include "gamedata/MatchPlayersLink.h"

#include "foundation/CallTable.h"

namespace MatchPlayersLink {

namespace {
constinit CallTable<Calls> s_Calls;
}

void Install(const Calls* calls) { s_Calls.Install(calls); }
bool IsInstalled() { return s_Calls.IsInstalled(); }

bool IsMatchRunning() { return s_Calls.Ask(&Calls::matchRunning, false); }
void ForEachPlayer(int side, Visit visit, void* context) { s_Calls.Call(&Calls::forEachPlayer, side, visit, context); }

}  // namespace MatchPlayersLink
