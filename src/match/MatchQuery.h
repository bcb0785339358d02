// The read-only queries through which the rest of the program reads the
// running match, and the few requests the team data makes of the match
// engine's teams.
//
// This first version serves the team data before the match world exists:
// the clock comes from MatchClock; player energies are kept per side and
// player id as SetPlayerEnergy gives them (a player never given one is not
// found); there is no line-up to refresh and no player to exchange yet.
#pragma once

namespace MatchQuery {

// The displayed match clock; 0:00 without a clock.
void GetClockMinutesSeconds(int& minutes, int& seconds);

// 1 - the player's fatigue (0 to 1); 0 when the player is not found.
float GetPlayerEnergy(int side, short playerId);
// The player's fatigue becomes 1 - energy.
void SetPlayerEnergy(int side, short playerId, float energy);
// Forgets every energy (the first version's store).
void ClearPlayerEnergies();

// The match engine's team of the side rebuilds its line-up from its team
// manager (after substitutions).
void RefreshTeamLineup(int side);

// Index 0-7 of the pad that controls the player, -1 for a computer player.
int GetPlayerPadIndex(short playerId, int side);

// Cross on a pad: when neither team holds a pad input state and the current
// game state is a cut-scene state, the state is asked to skip. (The cut-scene
// states' skip comes with the match flow; until then nothing is skipped.)
void SkipCutsceneOnInput();
// The input mapping re-scans the pads (the network game's request).
void RescanPads();

// Exchanges a substituted player on the pitch: the outgoing player's model
// leaves the presentation and the scene and is destroyed, on the serving
// console of a network match his pad passes to a team-mate, and the
// incoming player's model (a goalkeeper's when asked) is built in its
// place. runningIndex counts the exchanges of the side in this match.
void ReplaceSubstitutedPlayer(int side, short offId, short onId, int runningIndex, bool goalkeeper);
// The match's models are the presentation's: the match process hands in
// how they are exchanged (none: only the pad passes on).
using ModelExchange = void (*)(int side, short offId, short onId, bool goalkeeper);
void SetModelExchange(ModelExchange exchange);

// Whether the current phase of play is recorded for the replays: normal
// play or a set piece.
bool IsRecordablePhase();
// Whether play is about to restart: the first frame of a set piece.
bool IsAboutToRestart();
// Whether the pad 0-7 plays in the match: its team is the home or the away
// team.
bool IsPadInPlay(int pad);

}  // namespace MatchQuery
