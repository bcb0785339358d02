// The read-only queries through which the rest of the program reads the
// running match, and the few requests the team data makes of the match
// engine's teams.
//
// Team arguments are the team indices 0 and 1; player arguments are the
// database ids the teams know their players by.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class AiCharacter;
struct AiClassInfo;
class MatchQueryCache;
class AiPlayer;
class CharacterModel;
class PadInputState;
template <class T>
class AiVector;

namespace MatchQuery {

// ---- game state and flow
// The class id of the current game state, and of its pending next state
// (0 when none).
int GetGameStateId();
int GetNextGameStateId();
bool IsNormalPlay();
// Set by the end-of-match state; the in-game menu returns to the front end
// when it is closed after the match. The match set-up clears it.
bool IsMatchEnded();
void SetMatchEnded(bool ended);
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

// ---- goals and bookings
// In a goal state (by id): the team it is about (0 home, 1 away); else 0.
int GetScoringTeam();
// In a goal state (by id): the scorer's side; else -1.
int GetScorerTeam();
// In a goal state: its celebration variant (1-5); else -1.
int GetGoalCelebrationVariant();
// In a goal state: its goal record (the match administration's word for the
// goal); else null.
const std::uint32_t* GetGoalRecord();
// Whether the camera's moment (its position and target, six values in
// metres) may be recorded for the replays: never in an automatic replay or
// a dead ball; in a cut-scene only in a goal state, and there unless the
// camera stands inside the net; in a restart once its kick is under way;
// otherwise yes.
bool IsReplayableMoment(const float camera[6]);
// During a booking: the position of the character it focuses on; else
// (0, 0, 0, 1).
Vec4 GetBookingPosition();
// Where the match logic runs: the current cut-scene's tables of the players
// already cast are cleared.
void ClearCutsceneTables();
// The cut-scene casting: the model of the player the current cut-scene
// state casts for the actor role (its ChooseActor), null when nobody plays
// it or no cut-scene state runs; the casting is forgotten by
// ResetCutsceneCasting (ClearCutsceneTables).
CharacterModel* GetCutsceneRoleModel(int role);
void ResetCutsceneCasting();
// In a goal state: the zone of the goal, the band (0-6, from the far side
// to the near) of the pitch's width the ball crossed in; else -1.
int GetGoalZone();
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
CharacterModel* GetTeamPlayerModel(int team, int index);
bool TeamHasHumanPad(int team);
// -1 when the first team has no human pad; else 1 when the second has none;
// else 0.
int GetControlledTeamCode();
CharacterModel* GetPlayerModel(short playerId, int team);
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
// The ball's velocity in metres per second.
Vec4 GetBallVelocity();
// The incident position of the current game state in metres: in a booking
// the booked player's, otherwise the point the camera's focus tracking last
// centred on; x = 9e20 when there is none.
Vec4 GetIncidentPosition();
// Clears the cached incident position; the next one is worked out afresh
// (and is the same).
void ResetIncidentCache();
// The x in centimetres of the goal of the team index (0 or 1).
float GetGoalX(int team);

// ---- pitch and presentation
// The pitch's width and length in centimetres.
void GetPitchSize(float& width, float& length);
float GetGoalLineX(int end);
// 0, 1 or 2, counted from the team's end.
int GetPitchThird(const Vec4& point, int team);
// The ball has crossed the team's goal line between the posts.
bool IsBallBehindTeamGoal(int team);
// The ball lies in the area in front of the team's own goal (its penalty
// area).
bool IsBallNearOwnGoal(int team);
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
// The side's formation changed on its team manager: the team's three lines
// are rebuilt at once (nothing without a match).
void NotifyFormationChanged(int side);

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
// Hands the team managers (gamedata/TeamMatchLink.h) the clock, energy,
// line-up and exchange calls above; the start-up does it once.
void InstallTeamMatchLink();

// Whether the current phase of play is recorded for the replays: normal
// play or a set piece.
bool IsRecordablePhase();
// Whether play is about to restart: the first frame of a set piece.
bool IsAboutToRestart();
// Whether the pad 0-7 plays in the match: its team is the home or the away
// team.
bool IsPadInPlay(int pad);

// ---- the restart, its taker and the flight of the ball
const AiClassInfo* GetGameStateClass();
// In normal play, with the ball not at rest: the last ball action is an air
// pass.
bool IsAirPassInFlight();
// The set-piece team's role is a set-piece role in phase 1 or 2.
bool IsSetPieceKickUnderway();
// Phase 1: 1, with isShot telling whether the taker shoots; else 0.
int GetSetPieceKickKind(int& isShot);
bool IsSetPieceShotTaken();
// The same questions as the cameras name them: the set-piece role in its
// phase 1 or 2; in its phase 1 (shotStarted: the taker's active behaviour is
// the set-piece shot); the taker's active behaviour is the set-piece shot.
inline bool IsSetPieceUnderWay() { return IsSetPieceKickUnderway(); }
inline bool IsSetPieceInPhase1(int& shotStarted) { return GetSetPieceKickKind(shotStarted) != 0; }
inline bool IsSetPieceShotStruck() { return IsSetPieceShotTaken(); }
// The ball's last action is a set-piece shot and the ball is not at rest.
bool IsSetPieceShotInFlight();
// In a set piece: the taker's behaviour began at most 1.2 frames ago.
bool HasSetPieceKickJustStarted();
// In a set piece: the ball lies within 35 m of the goal the set-piece team
// attacks.
bool IsSetPieceInShootingRange();
// In a restart whose team role is the restart role: its taker; else
// null.
AiPlayer* GetSetPieceTaker();
// The spot the set-piece cameras orbit: in a set piece the ball, which
// stands on its restart spot; else the centre spot.
Vec4 GetSetPieceCameraSubject();
// In a set piece: the taker's pad, 8 when he has none; else -1.
int GetSetPieceTakerPad();
// In a set piece: the opponents of the set-piece team; outside one the
// last answer (1 before any set piece).
int GetSetPieceDefendingTeam();
// In a free kick whose taker plays his kick to a zone: the human taker's
// target icons offer zones. A computer taker's kick is never zonal.
bool IsZonalFreeKick();
// In a throw-in: the throw is committed (the role's phase 1), or under way
// with the thrower's motion at its ball contact (the moment the throw-in
// close-up frames).
bool IsThrowInCloseUp();
// The ball is airborne and its flight comes down within the touch lines.
bool IsBallInFlightOverPitch();
// The newest touch of the ball is the set-piece shot: nobody has touched it
// since it was struck.
bool IsBallFromSetPieceShot();
// The model of the character the current game state focuses on (a set
// piece's taker, the coming taker in a dead ball); without one, the model
// of the character last in control of the ball. Null when neither has one.
CharacterModel* GetStateFocusModel();
// The model of the character that last touched the ball; null when none.
CharacterModel* GetLastTouchPlayerModel();
// In a set piece: the model of the set-piece team's goalkeeper; else null.
CharacterModel* GetSetPieceKeeperModel();
// In a restart: the taker's model, which the cache keeps (and, in a
// network match, reports to the network game); otherwise the model it kept
// from the last restart.
CharacterModel* GetSetPieceTakerModel(MatchQueryCache* cache);
// While a restart's kick is under way: the taker's motion is at its ball
// contact (his plan's contact flag).
bool IsSetPieceTakerAtKickEvent(MatchQueryCache* cache);
// The taker is choosing between his target icons.
bool IsSetPieceTakerChoosing();
// The charge of the taker's aim, 0 to 1.
float GetSetPieceAimProgress();
// 0 in a network match; else whether the set-piece role is still setting
// up (phase 0).
bool IsSetPieceWaiting();
// The side that a set piece's team, else the latest set-piece kick in the
// touch history, belongs to; 0 when none.
int GetFocusSide();
// The penalty taker's meter; 0 outside a penalty.
float GetPenaltyMeter();
// The charge of the team's human player's held shot (A) or air pass (B):
// the running timer's elapsed time over its hold threshold, at most 1; 0
// while it does not run (on a network client the network's held time).
float GetHoldProgressA(int team);
float GetHoldProgressB(int team);
// The power meters' charge of the human of a side (the hold progress above).
inline float GetShotPowerFraction(int side) { return GetHoldProgressA(side); }
inline float GetPassPowerFraction(int side) { return GetHoldProgressB(side); }
// The penalty meter as a percentage for the aim panel.
inline float GetPenaltyMeterValue() { return GetPenaltyMeter(); }

// ---- teams and players, further
void RefreshTeamThirds(int team);
// Fewer pads are given to the team than its players on the pitch less one.
bool CanTeamTakeAnotherPad(int team);
// The team's featured player: the human-controlled one, else the one on the
// ball or nearest to it, else the first with a model; -1 when none.
int GetFocusPlayerId(int team);
bool IsPlayerInAirPass(int team, short playerId);
// 0 for team or id -1, 1 for an unknown player, else the third of the
// player's formation slot (-1 when he has none).
int GetPlayerFormationLine(int team, short playerId);
// The model of the character last in control of the ball; null when none.
CharacterModel* GetBallFocusModel();
// The referee's model when officials take part; else null.
CharacterModel* GetRefereeModel();
void RefreshBallPrediction();
// As GetTeamGoalFrame for the character's team (zeros for an official).
void GetCharacterGoalFrame(const AiCharacter* character, float& goalX, float& halfWidth, float& goalLine,
                           float& minusHalfWidth);

// ---- the network game's entities
// The network entity of the active ball chaser, else of the character last
// in control of the ball; 63 when none or without a network game.
int GetActiveChaserEntityIndex();
// The network entity of the team's ball chaser, with the side he counts
// for (the team of the player on the ball when he is that player, else the
// chase's team); 63 when none or without a network game.
int GetChaserEntityIndex(int team, int& side);

// ---- the state's team, the pads, the restart's aim and icons
// In a cut-scene: the index of the team the state is about (its subject
// team's); 0 in other states.
int GetStateTeamIndex();
// In a cut-scene: the team of the state's subject player; 0 in other states.
int GetStateTeam();
// Whether the state's team is not the first team.
bool IsStateTeamChanged();
// 0 in a network match; during an automatic replay whether the pad may
// skip it; else 1.
int AutoReplayQuery(int value);
// The pads of the first team that has any; else, in a cut-scene, the
// state's; else the world's.
const AiVector<PadInputState*>* GetHumanPadList();
// In a kick-off whose team role is the kick-off role with a taker: the
// taker's model; else null.
CharacterModel* GetKickOffTakerModel();
// In a set piece: the taker's aim (the serving console of a network match
// passes it on); else (-1, -1, -1, 1).
Vec4 GetSetPieceDirection();
// In a set piece with a set-piece team role: type becomes the role's type.
// Answers type.
int GetSetPieceType(int& type);
// What the four icons of a taker choosing his target show, for the network
// clients: a zone (isZone 1, value its index) or a team-mate (isZone 0,
// value his network entity, 63 for none), and the restart's kind.
struct SetPieceIcons {
    int isZone[4] = {};
    int value[4] = {63, 63, 63, 63};
    int kind = 0;
};
// In a set piece whose taker shows his icons: state 1 and the icons (the
// cache's taker model is brought up to date); else state 0 and the icons
// left as they are.
void GetSetPieceIcons(MatchQueryCache* cache, int& state, SetPieceIcons& icons);

}  // namespace MatchQuery
