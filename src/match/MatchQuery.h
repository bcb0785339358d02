// The read-only queries through which the rest of the program reads the
// running match, and the few requests the team data makes of the match
// engine's teams.
//
// Team arguments are the team indices 0 and 1; player arguments are the
// database ids the teams know their players by.
#pragma once

#include "foundation/MathUtil.h"

class AiCharacter;
class AiPlayer;
class PlayerModel;

namespace MatchQuery {

// ---- game state and flow
// The class id of the current game state, and of its pending next state
// (0 when none).
int GetGameStateId();
int GetNextGameStateId();
bool IsNormalPlay();
bool IsSetPiece();
// The match administration's period code is 9 (the shoot-out).
bool IsGameType9();
// The period's time is up on the match clock.
bool IsPeriodTimeUp();
float GetMatchTime();
// The world's possession side: 0, 1, or another value for none.
int GetPossessionTeamIndex();
// In a cutscene: the team ahead on goals; level, the shoot-out's winner, or
// while it is undecided the state's subject team (the kick-off team here).
// Else 0.
int GetWinningTeam();
// 1 for a corner, 2 for a throw-in, else 0.
int GetSetPieceKind(int stateId);
// In a set piece: the set-piece team's index and the end it defends; else -1.
int GetSetPieceTeamSide();
int GetSetPieceTeamEnd();
// In a kick-off: the kick-off team's index; else -1.
int GetKickOffTeamSide();

// ---- teams and players
int GetTeamEnd(int team);
int GetTeamPlayerCount(int team);
// The model of the team's index-th player; null for team 3 and above or an
// index past the end.
PlayerModel* GetTeamPlayerModel(int team, int index);
bool TeamHasHumanPad(int team);
PlayerModel* GetPlayerModel(short playerId, int team);
Vec4 GetPlayerPosition(int team, short playerId);
bool IsPlayerInjured(int team, short playerId);
bool IsPlayerStretchered(int team, short playerId);
// Distance to the nearest player of the other team; 3e10 when there is none.
float GetNearestOpponentDistance(short playerId, int team);
// From the team's own goal: its x, half its width (and negated), and the
// goal line of the team's end.
void GetTeamGoalFrame(int team, float& goalX, float& halfWidth, float& goalLine, float& minusHalfWidth);
// The id of the player holding the ball, else of the possessor; -1 when
// neither.
int GetBallHolderId();
Vec4 GetBallPosition();

// ---- pitch and presentation
// The pitch's width and length in centimetres.
void GetPitchSize(float& width, float& length);
float GetGoalLineX(int end);
// 0, 1 or 2, counted from the team's end.
int GetPitchThird(const Vec4& point, int team);
// The ball has crossed the team's goal line between the posts.
bool IsBallBehindTeamGoal(int team);
// The challenge points of the match, 0 outside challenge matches.
int GetChallengeScore();
// The marker colour of the pad.
void GetPadColour(int pad, int& r, int& g, int& b);
void GetMenuViewDefaults(int& first, int& second);
float GetNetworkMarkerFactor();
// The displayed clock (a network client adopting the server's).
void SetDisplayedClock(int minutes, int seconds);

// The displayed match clock; 0:00 without a clock.
void GetClockMinutesSeconds(int& minutes, int& seconds);

// 1 - the player's fatigue (0 to 1); 0 when the player is not found.
float GetPlayerEnergy(int side, short playerId);
// The player's fatigue becomes 1 - energy (the network game's copy).
void SetPlayerEnergy(int side, short playerId, float energy);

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
