/*
 * Each request is forwarded through one shared call table, with its arguments unchanged.
 */
#include "match/MatchProcessLink.h"

#include "foundation/CallTable.h"

namespace MatchProcessLink {

namespace {
// Constant initialisation makes the table usable even from another file's static constructor.
constinit CallTable<Calls> s_Calls;
}

void Install(const Calls* calls) { s_Calls.Install(calls); }
bool IsInstalled() { return s_Calls.IsInstalled(); }

void HandOverMatch(HandOver where) { s_Calls.Call(&Calls::handOver, where); }
void LeaveInGameMenu() { s_Calls.Call(&Calls::leaveInGameMenu); }
void RequestReplay(int kind, int team) { s_Calls.Call(&Calls::requestReplay, kind, team); }

}  // namespace MatchProcessLink
