/*
 * Passes a team's requests to the presentation through one shared call table; none of them returns
 * a result, so callers cannot tell whether anything was done.
 */
#include "gamedata/TeamPresentationLink.h"

#include "foundation/CallTable.h"

namespace TeamPresentationLink {

namespace {
constinit CallTable<Calls> s_Calls;
}

void Install(const Calls* calls) { s_Calls.Install(calls); }
bool IsInstalled() { return s_Calls.IsInstalled(); }

void DetachSubstitutePerson(int team, int slot) { s_Calls.Call(&Calls::detachSubstitutePerson, team, slot); }
void ResetReplayRecord() { s_Calls.Call(&Calls::resetReplayRecord); }
void UpdateCaptainArmband(int side) { s_Calls.Call(&Calls::updateCaptainArmband, side); }

}  // namespace TeamPresentationLink
