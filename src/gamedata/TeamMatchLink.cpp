/*
 * Forwards the team managers' questions and orders to one shared table of engine calls, supplying
 * neutral answers for when none is installed.
 */
#include "gamedata/TeamMatchLink.h"

#include "foundation/CallTable.h"

namespace TeamMatchLink {

namespace {
constinit CallTable<Calls> s_Calls;
}

void Install(const Calls* calls) { s_Calls.Install(calls); }
bool IsInstalled() { return s_Calls.IsInstalled(); }

void GetClockMinutesSeconds(int& minutes, int& seconds)
{
    // Zeroed first, so that callers read 0:00 rather than stale values when no call fills them in.
    minutes = 0;
    seconds = 0;
    s_Calls.Call(&Calls::getClockMinutesSeconds, minutes, seconds);
}

float GetPlayerEnergy(int side, short playerId) { return s_Calls.Ask(&Calls::getPlayerEnergy, 0.0f, side, playerId); }
void RefreshTeamLineup(int side) { s_Calls.Call(&Calls::refreshTeamLineup, side); }

void ReplaceSubstitutedPlayer(int side, short offId, short onId, int runningIndex, bool goalkeeper)
{
    s_Calls.Call(&Calls::replaceSubstitutedPlayer, side, offId, onId, runningIndex, goalkeeper);
}

}  // namespace TeamMatchLink
