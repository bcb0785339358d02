#pragma once
// What the team managers ask of the match engine while they make
// substitutions: the match clock, a player's energy, and the exchange of a
// substituted player on the pitch. The start-up installs the engine's calls
// (MatchQuery::InstallTeamMatchLink); without them (tests and tools of the
// game data alone) the answers are those of a program with no match running:
// the clock reads 0:00, no player is found, and nothing on the pitch
// changes.
namespace TeamMatchLink {

struct Calls {
    void (*getClockMinutesSeconds)(int& minutes, int& seconds);
    // 1 - the player's fatigue; 0 when the player is not found.
    float (*getPlayerEnergy)(int side, short playerId);
    // The engine's team of the side rebuilds its line-up from its manager.
    void (*refreshTeamLineup)(int side);
    // The outgoing player leaves the pitch and the incoming one takes his
    // place; runningIndex counts the side's exchanges in this match.
    void (*replaceSubstitutedPlayer)(int side, short offId, short onId, int runningIndex, bool goalkeeper);
};

// nullptr removes the installed calls.
void Install(const Calls* calls);
bool IsInstalled();

void GetClockMinutesSeconds(int& minutes, int& seconds);
float GetPlayerEnergy(int side, short playerId);
void RefreshTeamLineup(int side);
void ReplaceSubstitutedPlayer(int side, short offId, short onId, int runningIndex, bool goalkeeper);

}  // namespace TeamMatchLink
