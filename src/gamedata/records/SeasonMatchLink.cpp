/*
 * Passes the game-mode question on to the installed call table, with 0 as the fallback answer.
 */
#include "gamedata/records/SeasonMatchLink.h"

#include "foundation/CallTable.h"

namespace SeasonMatchLink {

namespace {
constinit CallTable<Calls> s_Calls;
}

void Install(const Calls* calls) { s_Calls.Install(calls); }

int GetGameMode() { return s_Calls.Ask(&Calls::getGameMode, 0); }

}  // namespace SeasonMatchLink
