/*
 * Answers questions about the running match and passes a few requests into it. The functions keep
 * little state of their own: they read gAiGame, gMatchData, gMatchAdmin and the singletons at the
 * time of the call, and fall back to a neutral value when an object is absent. Restart questions
 * run from the game state to the set-piece team, its newest role, the taker and his active
 * behaviour, with IsA tested before a cast. Engine positions are in metres; the getters that
 * multiply by 100 answer in centimetres. A few queries also write, to the query cache or the
 * network session.
 */
#include "match/MatchQuery.h"

#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"
#include "gamedata/TeamMatchLink.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiGroup.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/InputMapping.h"
#include "match/MatchClock.h"
#include "match/MatchQueryCache.h"
#include "match/MatchStatsRecorder.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/flow/GsAutoReplay.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamShape.h"
#include "matchai/team/setpieces/PenaltyRoles.h"
#include "matchai/team/setpieces/PrRestartTaker.h"
#include "matchai/team/setpieces/TrSetPiece.h"
#include "anim/MotionRunner.h"
#include "anim/ServerSidePlan.h"
#include "match/CharacterModel.h"

#include <cmath>

namespace {

// A local match does not count as a client, whatever the server flag holds.
bool IsNetworkClient() { return gMatchData.m_NetworkGame != 0 && gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] == 0; }

AiTeam* Team(int side);

// Null covers no match, no such side and no such player alike; the callers below turn it into
// their own neutral answer.
AiPlayer* FindPlayer(int side, short playerId)
{
    const AiTeam* team = Team(side);
    return team != nullptr ? team->FindPlayerById(playerId, 1) : nullptr;
}

// Searches by the team's own index and not by its place in the array, so a side number that no
// team carries gives null instead of reading out of bounds.
AiTeam* Team(int side)
{
    const AiGame* game = gAiGame;
    if (game == nullptr) return nullptr;
    for (AiTeam* team : game->teams)
        if (team != nullptr && team->index == side) return team;
    return nullptr;
}

AiGameState* State() { return gAiGame != nullptr ? gAiGame->gameState : nullptr; }

// The team of a set-piece state (kick-offs included), or null.
const AiTeam* SetPieceTeam()
{
    const AiGameState* state = State();
    return IsA(state, AiClassId::GSSETPIECE) != 0 ? static_cast<const GsSetPiece*>(state)->team : nullptr;
}

// Fills the frame in metres. goalX and goalLine receive the same value; a goalWidth of 7.32 gives
// halfWidth 3.66 and minusHalfWidth -3.66.
void GoalFrameOf(const AiTeam* t, float& goalX, float& halfWidth, float& goalLine, float& minusHalfWidth)
{
    // Zeroed before the early return, so that a caller without a team or a pitch still reads
    // defined values.
    goalX = halfWidth = goalLine = minusHalfWidth = 0.0f;
    const Pitch* pitch = Pitch::Instance();
    if (t == nullptr || pitch == nullptr) return;
    // The mask keeps the index within the two goals.
    const PitchGoal& goal = pitch->goals[t->end & 1];
    goalX = goal.goalLineX;
    halfWidth = goal.goalWidth * 0.5f;
    minusHalfWidth = -halfWidth;
    goalLine = goal.goalLineX;
}

}  // namespace

namespace MatchQuery {

namespace {
// Changed by SetMatchEnded alone and not tied to gAiGame, so it keeps its value from one match to
// the next until someone clears it.
bool s_MatchEnded = false;
}

bool IsMatchEnded() { return s_MatchEnded; }
void SetMatchEnded(bool ended) { s_MatchEnded = ended; }

int GetGameStateId() { return gAiGame != nullptr ? gAiGame->GetGameStateId() : 0; }

int GetNextGameStateId()
{
    const AiGameState* state = State();
    return state != nullptr ? state->GetNextStateId() : 0;
}

bool IsNormalPlay() { return IsA(State(), AiClassId::GSNORMALPLAY) != 0; }
bool IsSetPiece() { return IsA(State(), AiClassId::GSSETPIECE) != 0; }
// Tests the period number, not a game type.
bool IsGameType9() { return gMatchAdmin.m_Period == 9; }

bool IsPeriodTimeUp()
{
    const MatchClock* clock = MatchClock::Instance();
    return clock != nullptr && clock->timeUp == 1;
}

float GetMatchTime() { return MatchClock::GetMatchTime(); }
int GetPossessionTeamIndex() { return gAiGame != nullptr ? gAiGame->lastPossessionTeam : -1; }

// Outside a cut-scene state the answer is 0, the same as a home win, so it means something only
// once such a state is running. Goals decide first: 2-1 gives 0 and 1-3 gives 1, while 1-1 goes on
// to the shoot-out.
int GetWinningTeam()
{
    if (IsA(State(), AiClassId::GSCUTSCENE) == 0) return 0;
    if (gMatchAdmin.m_HomeGoals != gMatchAdmin.m_AwayGoals) return gMatchAdmin.m_HomeGoals > gMatchAdmin.m_AwayGoals ? 0 : 1;
    const int winner = gMatchAdmin.GetPenaltyShootoutWinner();
    if (winner >= 0) return winner;
    // An undecided shoot-out: the team of the state's subject.
    return GetStateTeam();
}

// ---- goals and bookings

int GetScoringTeam()
{
    AiGameState* state = State();
    if (GetClassIdOf(state) != AiClassId::GSGOALSCORED) return 0;
    return static_cast<GsGoalScored*>(state)->GetSubjectTeam();
}

// Reads the team of the scoring player himself, where GetScoringTeam asks the state for its
// subject team. Here -1 means no goal state, no scorer or a scorer without a team.
int GetScorerTeam()
{
    const AiGameState* state = State();
    if (GetClassIdOf(state) != AiClassId::GSGOALSCORED) return -1;
    const AiPlayer* scorer = static_cast<const GsGoalScored*>(state)->scorer;
    return scorer != nullptr && scorer->team != nullptr ? scorer->team->index : -1;
}

int GetGoalCelebrationVariant()
{
    const AiGameState* state = State();
    return IsA(state, AiClassId::GSGOALSCORED) != 0 ? static_cast<const GsGoalScored*>(state)->celebrationVariant : -1;
}

// Points into the game state itself, so the pointer is good only while that state exists; fetch it
// again instead of keeping it.
const std::uint32_t* GetGoalRecord()
{
    const AiGameState* state = State();
    return IsA(state, AiClassId::GSGOALSCORED) != 0 ? &static_cast<const GsGoalScored*>(state)->goalRecord : nullptr;
}

bool IsReplayableMoment(const float camera[6])
{
    const AiGameState* state = State();
    const int id = GetClassIdOf(state);
    if (id == AiClassId::GSAUTOREPLAY || id == AiClassId::GSDEADBALL) return false;
    // Among the cut-scenes, a goal qualifies when its camera test gives 0. The others are refused
    // here and do not reach the tests below.
    if (IsA(state, AiClassId::GSCUTSCENE) != 0) {
        return IsA(state, AiClassId::GSGOALSCORED) != 0 &&
               static_cast<const GsGoalScored*>(state)->TestCameraValues(camera) == 0;
    }
    if (IsA(state, AiClassId::GSSETPIECE) != 0) {
        // The kick's run-up and flight; the waiting before it is not kept.
        return IsSetPieceKickUnderway();
    }
    // Whatever was not refused above counts, normal play included.
    return true;
}

// Without a booking or a booked player the origin is returned, so check the state first where the
// difference matters.
Vec4 GetBookingPosition()
{
    const AiGameState* state = State();
    if (GetClassIdOf(state) != AiClassId::GSBOOKING) return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    const AiPlayer* booked = static_cast<const GsBooking*>(state)->bookedPlayer;
    return booked != nullptr ? booked->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

void ClearCutsceneTables()
{
    AiGameState* state = State();
    // A network client leaves the tables as they are, even during a cut-scene.
    if (IsNetworkClient() || IsA(state, AiClassId::GSCUTSCENE) == 0) return;
    auto* cutscene = static_cast<GsCutscene*>(state);
    for (auto& team : cutscene->actorUsed) {
        for (int& used : team) used = 0;
    }
}

CharacterModel* GetCutsceneRoleModel(int role)
{
    AiGameState* state = State();
    if (IsA(state, AiClassId::GSCUTSCENE) == 0) return nullptr;
    AiPlayer* player = static_cast<GsCutscene*>(state)->ChooseActor(role);
    return player != nullptr ? player->model : nullptr;
}

void ResetCutsceneCasting() { ClearCutsceneTables(); }

// Cuts the pitch's width into seven equal strips, 0 to 6, and gives the one the ball is in. With a
// width of 68, z = 0 gives 3.5 and so strip 3, and z = 10 gives about 4.53 and so strip 4.
int GetGoalZone()
{
    const AiGameState* state = State();
    if (GetClassIdOf(state) != AiClassId::GSGOALSCORED || gAiGame == nullptr) return -1;
    const Pitch* pitch = Pitch::Instance();
    // The fallback width keeps the division below valid when there is no pitch.
    const float width = pitch != nullptr ? pitch->width : 68.0f;
    const Vec4 ball = GetBallPosition();
    const int zone = int((ball.z / width + 0.5f) * 7.0f);
    // The clamp handles a ball on or over a touchline: z = 34 on a width of 68 works out at
    // exactly 7, which would be an eighth strip, and becomes 6.
    return zone < 0 ? 0 : zone > 6 ? 6 : zone;
}

// Compares exact state ids. Other restarts, free kicks among them, and states that are no restart
// share the answer 0.
int GetSetPieceKind(int stateId)
{
    if (stateId == AiClassId::GSCORNER) return 1;
    if (stateId == AiClassId::GSTHROWIN) return 2;
    return 0;
}

int GetSetPieceTeamSide()
{
    const AiTeam* team = SetPieceTeam();
    return team != nullptr ? team->index : -1;
}

int GetSetPieceTeamEnd()
{
    const AiTeam* team = SetPieceTeam();
    return team != nullptr ? team->end : -1;
}

int GetKickOffTeamSide()
{
    if (IsA(State(), AiClassId::GSKICKOFF) == 0) return -1;
    const AiTeam* team = SetPieceTeam();
    return team != nullptr ? team->index : -1;
}

// A missing team reads as end 0, which is also a real end; GetSetPieceTeamEnd uses -1 for that
// case instead.
int GetTeamEnd(int team)
{
    const AiTeam* t = Team(team);
    return t != nullptr ? t->end : 0;
}

int GetTeamPlayerCount(int team)
{
    const AiTeam* t = Team(team);
    return t != nullptr ? t->players.size() : 0;
}

// Sides 0 to 2 are accepted here, one more than the two playing sides. The index is a place in the
// team's current list, not a player id, so it may name someone else after the line-up changes.
CharacterModel* GetTeamPlayerModel(int team, int index)
{
    const AiTeam* t = team >= 0 && team <= 2 ? Team(team) : nullptr;
    if (t == nullptr || index < 0 || index >= t->players.size()) return nullptr;
    return t->players[index]->model;
}

bool TeamHasHumanPad(int team)
{
    const AiTeam* t = Team(team);
    return t != nullptr && t->HasPads() != 0;
}

// Pads on both teams give 0 and on the home team alone 1. Without a home pad the answer is -1,
// even when the away team has one.
int GetControlledTeamCode()
{
    if (!TeamHasHumanPad(0)) return -1;
    return TeamHasHumanPad(1) ? 0 : 1;
}

CharacterModel* GetPlayerModel(short playerId, int team)
{
    const AiPlayer* player = FindPlayer(team, playerId);
    return player != nullptr ? player->model : nullptr;
}

Vec4 GetPlayerPosition(int team, short playerId)
{
    const AiPlayer* player = FindPlayer(team, playerId);
    return player != nullptr ? player->GetPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

bool IsPlayerInjured(int team, short playerId)
{
    const AiPlayer* player = FindPlayer(team, playerId);
    return player != nullptr && player->IsInjured() != 0;
}

bool IsPlayerStretchered(int team, short playerId)
{
    const AiPlayer* player = FindPlayer(team, playerId);
    return player != nullptr && player->NeedsStretcher() != 0;
}

// Compares squared distances over the ground, height ignored, and takes one square root at the
// end: offsets of 3 and 4 give 25, then 5 metres. With an unknown player or no opponents the
// starting value remains and the result is 3e10, which reads as nobody near.
float GetNearestOpponentDistance(short playerId, int team)
{
    const AiPlayer* player = FindPlayer(team, playerId);
    const AiTeam* opponents = Team(1 - team);
    // The search starts from 9e20 (squared metres).
    float best = 9e20f;
    if (player != nullptr && opponents != nullptr) {
        const Vec4 at = player->GetPosition();
        for (const AiPlayer* other : opponents->players) {
            const Vec4 p = other->GetPosition();
            const float dx = p.x - at.x, dz = p.z - at.z;
            const float d = dx * dx + dz * dz;
            if (d < best) best = d;
        }
    }
    return std::sqrt(best);
}

void GetTeamGoalFrame(int team, float& goalX, float& halfWidth, float& goalLine, float& minusHalfWidth)
{
    GoalFrameOf(Team(team), goalX, halfWidth, goalLine, minusHalfWidth);
}

int GetBallHolderId()
{
    const AiPlayer* holder = gAiGame != nullptr ? gAiGame->GetBallPossessor() : nullptr;
    return holder != nullptr ? holder->id : -1;
}

Vec4 GetBallPosition() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

Vec4 GetBallVelocity()
{
    return gAiGame != nullptr && gAiGame->ball != nullptr ? gAiGame->ball->GetVelocity() : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

namespace {
// The incident position as last worked out (valid while set).
Vec4 s_IncidentPosition{9e20f, 0.0f, 0.0f, 1.0f};
bool s_IncidentCached = false;
}  // namespace

// Works the position out anew on each call. A booking takes precedence over the cache's last
// focus, and with neither the 9e20 marker is returned. A booking state without a booked player
// gives the origin, not the marker.
Vec4 GetIncidentPosition()
{
    Vec4 p{9e20f, 0.0f, 0.0f, 1.0f};
    if (GetGameStateId() == AiClassId::GSBOOKING) {
        p = GetBookingPosition();
    } else if (const MatchQueryCache* cache = MatchQueryCache::Instance(); cache != nullptr && cache->hasFocus) {
        p = cache->lastFocus;
    }
    s_IncidentPosition = p;
    s_IncidentCached = true;
    return p;
}

void ResetIncidentCache()
{
    s_IncidentCached = false;
    s_IncidentPosition = Vec4{9e20f, 0.0f, 0.0f, 1.0f};
}

// Metres to centimetres: a goal line at -52.5 comes back as -5250. Without a team or a pitch the
// result is 0.
float GetGoalX(int team)
{
    float goalX = 0.0f, halfWidth = 0.0f, goalLine = 0.0f, minusHalfWidth = 0.0f;
    GetTeamGoalFrame(team, goalX, halfWidth, goalLine, minusHalfWidth);
    return goalX * 100.0f;
}

void GetPitchSize(float& width, float& length)
{
    const Pitch* pitch = Pitch::Instance();
    width = pitch != nullptr ? pitch->width * 100.0f : 0.0f;
    length = pitch != nullptr ? pitch->length * 100.0f : 0.0f;
}

float GetGoalLineX(int end)
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? pitch->goals[end & 1].goalLineX * 100.0f : 0.0f;
}

// The third depends on which end the team has; a side that is not found is treated as end 0.
int GetPitchThird(const Vec4& point, int team)
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? pitch->GetThird(point, GetTeamEnd(team)) : 0;
}

// Tests the ground plane only, so a ball above the bar counts as well.
bool IsBallBehindTeamGoal(int team)
{
    const AiTeam* t = Team(team);
    const Pitch* pitch = Pitch::Instance();
    if (t == nullptr || pitch == nullptr) return false;
    const PitchGoal& goal = pitch->goals[t->end & 1];
    const Vec4 ball = GetBallPosition();
    // The goal is centred on z = 0, so the ball is between the posts while |z| is at most half the
    // goal's width.
    if (std::fabs(ball.z) > goal.goalWidth * 0.5f) return false;
    // The sign of the goal line tells which way is behind. For a line at 52.5 a ball at x = 53 is
    // behind it, and for one at -52.5 a ball at x = -53 is; a ball exactly on the line counts too.
    return goal.goalLineX >= 0.0f ? ball.x >= goal.goalLineX : ball.x <= goal.goalLineX;
}

// Near means inside the penalty area that GetOwnGoalPoint returns; no distance to the goal is
// measured.
bool IsBallNearOwnGoal(int team)
{
    const AiTeam* t = Team(team);
    const PitchPenaltyArea* area = t != nullptr ? t->GetOwnGoalPoint() : nullptr;
    return area != nullptr && area->Contains(GetBallPosition(), 0, 0.0f);
}

int GetChallengeScore()
{
    const MatchStatsRecorder* stats = MatchStatsRecorder::Instance();
    return stats != nullptr ? stats->GetChallengeScore() : 0;
}

void GetPadColour(int pad, int& r, int& g, int& b) { InputMapping::GetPadColour(pad, r, g, b); }

void GetMenuViewDefaults(int& first, int& second)
{
    first = 10;
    second = 20;
}

float GetNetworkMarkerFactor() { return 0.8f; }

void SetDisplayedClock(int minutes, int seconds)
{
    MatchClock* clock = MatchClock::Instance();
    if (clock == nullptr) return;
    clock->minutes = minutes;
    clock->seconds = seconds;
    // The running time is set along with the shown digits so that the two agree. With a scale of
    // 9, 45:00 is 2700 shown seconds and gives a clockTime of 300. A scale of 0 gives 0 instead of
    // a division by zero.
    clock->clockTime = clock->scale != 0.0f ? float(minutes * 60 + seconds) / clock->scale : 0.0f;
}

void GetClockMinutesSeconds(int& minutes, int& seconds) {
    const MatchClock* clock = MatchClock::Instance();
    minutes = clock != nullptr ? clock->minutes : 0;
    seconds = clock != nullptr ? clock->seconds : 0;
}

// Energy is the complement of the stored fatigue: fatigue 0.25 reads as 0.75. An unknown player
// reads as 0, the same as an exhausted one.
float GetPlayerEnergy(int side, short playerId) {
    const AiPlayer* player = FindPlayer(side, playerId);
    return player != nullptr ? 1.0f - player->fatigue : 0.0f;
}

// The inverse of GetPlayerEnergy. The value is stored without clamping, so the caller keeps it
// between 0 and 1.
void SetPlayerEnergy(int side, short playerId, float energy) {
    if (AiPlayer* player = FindPlayer(side, playerId)) player->fatigue = 1.0f - energy;
}

void RefreshTeamLineup(int side) {
    // The team rebuilds its line-up (with the substitutions); the ball then
    // meets the bodies of whoever is now on the pitch.
    if (AiTeam* team = Team(side)) team->RefreshLineup();
    if (AiGame* game = gAiGame) game->GiveBallTheBodies();
}

void NotifyFormationChanged(int side) {
    if (AiTeam* team = Team(side)) team->ResetTactics();
}

// Here the side is the place in the array and must be checked before use, unlike the lookups that
// go through Team. A player without a pad and a player not found both give -1.
int GetPlayerPadIndex(short playerId, int side) {
    const AiGame* game = gAiGame;
    if (game == nullptr || side < 0 || side > 1 || game->teams[side] == nullptr) return -1;
    const AiPlayer* player = game->teams[side]->FindPlayerById(playerId, 0);
    return player != nullptr && player->pad != nullptr ? player->pad->padIndex : -1;
}

namespace {
// While this is null a substitution leaves the models alone; the pad hand-over does not depend on
// it.
ModelExchange s_ModelExchange = nullptr;
}  // namespace

void SetModelExchange(ModelExchange exchange) { s_ModelExchange = exchange; }

// The pad is handed on before the models are exchanged, while the outgoing player is still looked
// up by his old id.
void ReplaceSubstitutedPlayer(int side, short offId, short onId, int runningIndex, bool goalkeeper) {
    (void)runningIndex;
    AiGame* game = gAiGame;
    // On the serving console of a network match the outgoing player's pad
    // passes to the first team-mate without one.
    if (game != nullptr && side >= 0 && side <= 1 && game->teams[side] != nullptr && gMatchData.m_NetworkGame &&
        gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER]) {
        AiTeam* team = game->teams[side];
        AiPlayer* off = team->FindPlayerById(offId, 1);
        if (off != nullptr && off->pad != nullptr) {
            PadInputState* pad = off->pad;
            for (int i = 0; i < team->players.size(); ++i) {
                AiPlayer* mate = team->players[i];
                // The outgoing player is excluded by name, and the loop stops at the first match,
                // so one pad goes to one man. If the team-mates all have pads already, nothing is
                // handed on.
                if (mate != off && mate->pad == nullptr) {
                    mate->AttachPadController(pad);
                    break;
                }
            }
        }
    }
    if (s_ModelExchange != nullptr) s_ModelExchange(side, offId, onId, goalkeeper);
}

// No input is read here: the caller decides when a press has happened. A single team with a pad is
// enough to make this do nothing.
void SkipCutsceneOnInput() {
    const AiGame* game = gAiGame;
    if (game == nullptr) return;
    for (const AiTeam* team : game->teams)
        if (team != nullptr && team->HasPads()) return;
    if (IsA(game->gameState, AiClassId::GSCUTSCENE) == 0) return;
    // A pad of no team skips where the state lets anybody skip.
    auto* cutscene = static_cast<GsCutscene*>(game->gameState);
    if (cutscene->CanSkip(-1) != 0) cutscene->Skip();
}

// Set pieces count from their first moment, waiting included, whereas IsReplayableMoment accepts
// them only once the kick is under way.
bool IsRecordablePhase() {
    const AiGame* game = gAiGame;
    if (game == nullptr || game->gameState == nullptr) return false;
    return IsA(game->gameState, AiClassId::GSNORMALPLAY) != 0 || IsA(game->gameState, AiClassId::GSSETPIECE) != 0;
}

bool IsAboutToRestart() {
    const AiGame* game = gAiGame;
    if (game == nullptr || game->gameState == nullptr) return false;
    // The set piece has run one frame at most (the engine's step comes first
    // in the frame).
    return IsA(game->gameState, AiClassId::GSSETPIECE) != 0 && game->gameState->GetTimeActive() <= 0.021f;
}

// A pad assigned to neither side gives false.
bool IsPadInPlay(int pad) {
    const std::int32_t team = gMatchData.GetPadTeam(pad);
    return team == MatchData::PAD_TEAM_HOME || team == MatchData::PAD_TEAM_AWAY;
}

void RescanPads() {
    if (InputMapping* mapping = InputMapping::Instance()) mapping->RescanPads();
}

// ---- the restart, its taker and the flight of the ball

namespace {

// The set-piece team's current role when it is a set-piece role.
TrSetPiece* SetPieceRole()
{
    const AiTeam* team = SetPieceTeam();
    AiTeamRole* role = team != nullptr ? team->GetNewestTeamRole() : nullptr;
    return IsA(role, AiClassId::TRSETPIECE) != 0 ? static_cast<TrSetPiece*>(role) : nullptr;
}

AiPlayer* SetPieceTaker()
{
    const TrSetPiece* role = SetPieceRole();
    return role != nullptr ? role->taker : nullptr;
}

// The active behaviour may be the taker's role or a kick action, so a caller must test its class
// before casting; TakerRole looks for the one and IsSetPieceShotTaken for the other.
const AiCharacterBehaviour* TakerBehaviour()
{
    const AiPlayer* taker = SetPieceTaker();
    return taker != nullptr ? taker->GetActiveBehaviour() : nullptr;
}

// The taker's set-piece taker role, in a set piece.
const PrSetPieceTaker* TakerRole()
{
    const AiCharacterBehaviour* behaviour = TakerBehaviour();
    return IsA(behaviour, AiClassId::PRSETPIECETAKER) != 0 ? static_cast<const PrSetPieceTaker*>(behaviour) : nullptr;
}



}  // namespace

const AiClassInfo* GetGameStateClass() { return gAiGame != nullptr ? gAiGame->GetGameStateClass() : nullptr; }

// The pass stays the ball's newest touch until another touch is recorded, so the touch alone is
// not enough: body state 1 ends the answer, as does leaving normal play.
bool IsAirPassInFlight()
{
    const AiGame* game = gAiGame;
    if (game == nullptr || !IsNormalPlay() || game->GetBallBodyState() == 1) return false;
    return IsA(game->GetBallNewestTouch(), AiClassId::PAAIRPASS) != 0;
}

// Phase 0 is the waiting before the kick; 1 and 2 are the run-up and the flight.
bool IsSetPieceKickUnderway()
{
    const TrSetPiece* role = SetPieceRole();
    return role != nullptr && (role->phase == 1 || role->phase == 2);
}

// Answers 1 in phase 1 only, so it falls back to 0 in phase 2 while IsSetPieceKickUnderway still
// holds. isShot is written on each path.
int GetSetPieceKickKind(int& isShot)
{
    isShot = 0;
    const TrSetPiece* role = SetPieceRole();
    if (role == nullptr || role->phase != 1) return 0;
    isShot = IsSetPieceShotTaken() ? 1 : 0;
    return 1;
}

// Looks at what the taker is doing now, whereas IsSetPieceShotInFlight looks at the ball's newest
// touch.
bool IsSetPieceShotTaken() { return IsA(TakerBehaviour(), AiClassId::PASETPIECESHOT) != 0; }

AiPlayer* GetSetPieceTaker() { return IsSetPiece() ? SetPieceTaker() : nullptr; }

Vec4 GetSetPieceCameraSubject() { return IsSetPiece() ? GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

// The game state is not asked, so the answer can outlast the set-piece state for as long as the
// shot remains the newest touch.
bool IsSetPieceShotInFlight()
{
    const AiGame* game = gAiGame;
    return game != nullptr && IsA(game->GetBallNewestTouch(), AiClassId::PASETPIECESHOT) != 0 &&
           game->GetBallBodyState() != 1;
}

// The limit of 1.2 steps of 0.02 s is 0.024 s: a behaviour one step old passes despite rounding
// and one two steps old does not. A negative start time is refused.
bool HasSetPieceKickJustStarted()
{
    const AiCharacterBehaviour* behaviour = IsSetPiece() ? TakerBehaviour() : nullptr;
    return behaviour != nullptr && behaviour->startTime >= 0.0f && behaviour->GetTimeActive() <= 1.2f * 0.02f;
}

// Measures to the middle of the goal at the other end from the team's own, with squares to spare
// the root; the limit is 1225. With the goal line at 52.5 and the ball at x = 30, z = 20 gives
// 906.25 and is in range, while z = 30 gives 1406.25 and is not.
bool IsSetPieceInShootingRange()
{
    const AiTeam* team = SetPieceTeam();
    const Pitch* pitch = Pitch::Instance();
    if (team == nullptr || pitch == nullptr) return false;
    const PitchGoal& attacked = pitch->goals[1 - (team->end & 1)];
    const Vec4 ball = GetBallPosition();
    const float dx = ball.x - attacked.goalLineX, dz = ball.z;
    return dx * dx + dz * dz <= 35.0f * 35.0f;
}

// Two different negatives: -1 means no set piece, and 8 means a set piece whose taker is missing
// or has no pad.
int GetSetPieceTakerPad()
{
    if (!IsSetPiece()) return -1;
    const AiPlayer* taker = SetPieceTaker();
    return taker != nullptr && taker->pad != nullptr ? taker->pad->padIndex : 8;
}

namespace {
// Remembers the last answer, so that GetSetPieceDefendingTeam still names the same side after the
// restart is over. Before the first restart it is 1.
int s_DefendingTeam = 1;
}  // namespace

int GetSetPieceDefendingTeam()
{
    if (const AiTeam* team = SetPieceTeam()) s_DefendingTeam = team->index == 0 ? 1 : 0;
    return s_DefendingTeam;
}

// Looks at the first icon alone to decide for the whole set. The icon set belongs to the taker's
// role, so this turns false once another behaviour takes over from that role.
bool IsZonalFreeKick()
{
    if (GetGameStateId() != AiClassId::GSFREEKICK) return false;
    const PrSetPieceTaker* role = TakerRole();
    const SetPieceIconSet* icons = role != nullptr ? role->iconSet.get() : nullptr;
    return icons != nullptr && icons->kind == SetPieceIconSet::kTarget && icons->FindZoneNumber(0) >= 0;
}

bool IsThrowInCloseUp()
{
    if (GetGameStateId() != AiClassId::GSTHROWIN) return false;
    // The throw's motions report no ball contact of their own: the
    // committed throw (phase 1) counts as the moment too.
    const TrSetPiece* role = SetPieceRole();
    return (role != nullptr && role->phase == 1) || IsSetPieceTakerAtKickEvent(MatchQueryCache::Instance());
}

bool IsBallInFlightOverPitch()
{
    const AiGame* game = gAiGame;
    const Pitch* pitch = Pitch::Instance();
    if (game == nullptr || game->ball == nullptr || pitch == nullptr) return false;
    if (game->ball->body.m_State != BallPhysics::kAirborne) return false;
    Vec4 end{};
    if (game->GetBallFlightEnd(&end, nullptr) == 0) return false;
    float width = 0.0f, length = 0.0f;
    GetPitchSize(width, length);
    // Compares centimetres with centimetres. On a pitch 68 m wide the half is 3400: a landing at z
    // = 30 gives 3000 and passes, one at z = 35 gives 3500 and fails. The position along the
    // length is not tested.
    return std::fabs(end.z) * 100.0f < width * 0.5f;
}

bool IsBallFromSetPieceShot()
{
    const AiGame* game = gAiGame;
    return game != nullptr && IsA(game->GetBallNewestTouch(), AiClassId::PASETPIECESHOT) != 0;
}

CharacterModel* GetStateFocusModel()
{
    AiGameState* state = State();
    // A state may draw its focus by chance (a dead ball's official or
    // fouled player): asking leaves the match's generators where they were,
    // so that a camera's question never changes the match.
    const AiRandom integers = AiRandom::gIntegers, floats = AiRandom::gFloats;
    const AiCharacter* focus = state != nullptr ? state->GetFocusCharacter() : nullptr;
    // Both generators are put back before either return, so neither path leaves them advanced.
    AiRandom::gIntegers = integers;
    AiRandom::gFloats = floats;
    if (focus != nullptr && focus->model != nullptr) return focus->model;
    return GetBallFocusModel();
}

CharacterModel* GetLastTouchPlayerModel()
{
    const AiPlayer* toucher = gAiGame != nullptr ? gAiGame->GetBallLastToucher() : nullptr;
    return toucher != nullptr ? toucher->model : nullptr;
}

// This is the keeper of the team taking the restart, not of the side defending it.
CharacterModel* GetSetPieceKeeperModel()
{
    const AiTeam* team = SetPieceTeam();
    const AiPlayer* keeper = team != nullptr ? team->GetKeeper() : nullptr;
    return keeper != nullptr ? keeper->model : nullptr;
}

// During a set piece this looks the taker up, stores his model in the cache and, in a network
// match, reports it to the session. Afterwards it returns the model remembered from the last
// restart, so a non-null result does not prove that a restart is on.
CharacterModel* GetSetPieceTakerModel(MatchQueryCache* cache)
{
    if (cache == nullptr) return nullptr;
    if (IsSetPiece()) {
        const AiPlayer* taker = SetPieceTaker();
        cache->takerModel = taker != nullptr ? taker->model : nullptr;
        if (gMatchData.m_NetworkGame != 0) {
            if (NetworkMatchLink::Session* manager = NetworkMatchLink::GetSession())
                manager->ReportSetPieceTakerModel(cache->takerModel);
        }
    }
    return cache->takerModel;
}

bool IsSetPieceTakerAtKickEvent(MatchQueryCache* cache)
{
    // Tested first because the cache may still hold the taker of an earlier restart.
    if (!IsSetPieceKickUnderway()) return false;
    const CharacterModel* model = GetSetPieceTakerModel(cache);
    const AiCharacter* character = model != nullptr ? model->m_pCharacter : nullptr;
    const MotionUnit::CServerSidePlan* plan = character != nullptr ? character->motionPlan : nullptr;
    // Starts at 0 so that contact is reported only when the plan has the flag and sets it to 1.
    int atContact = 0;
    return plan != nullptr && plan->GetFlag(12, &atContact) && atContact == 1;
}

// A true answer also guarantees that TakerRole and its icon set exist, on which GetSetPieceIcons
// relies.
bool IsSetPieceTakerChoosing()
{
    const PrSetPieceTaker* role = TakerRole();
    return role != nullptr && role->iconSet != nullptr && role->iconSet->kind == SetPieceIconSet::kTarget &&
           !role->iconSet->IsAiming();
}

float GetSetPieceAimProgress()
{
    const PrSetPieceTaker* role = IsSetPiece() ? TakerRole() : nullptr;
    return role != nullptr && role->iconSet != nullptr ? role->iconSet->AimProgress() : 0.0f;
}

bool IsSetPieceWaiting()
{
    // A network match does not report waiting, whatever the phase.
    if (gMatchData.m_NetworkGame != 0) return false;
    const TrSetPiece* role = IsSetPiece() ? SetPieceRole() : nullptr;
    return role != nullptr && role->phase == 0;
}

int GetFocusSide()
{
    if (IsSetPiece()) {
        const AiTeam* team = SetPieceTeam();
        return team != nullptr && !team->players.empty() ? team->players[0]->team->index : 0;
    }
    const AiGame* game = gAiGame;
    if (game == nullptr) return 0;
    // Walks the recorded touches from index 0 to the first null entry and stops at the first
    // set-piece kick. Ordinary touches are passed over, so the focus stays with the side that took
    // the restart while that kick is still recorded.
    for (int i = 0; const AiPlayerAction* action = game->GetBallTouchAt(i); ++i) {
        if (IsA(action, AiClassId::PASETPIECEAIRPASS) != 0 || IsA(action, AiClassId::PASETPIECEGROUNDPASS) != 0 ||
            IsA(action, AiClassId::PASETPIECECROSS) != 0 || IsA(action, AiClassId::PASETPIECESHOT) != 0) {
            const AiPlayer* player = action->GetPlayer();
            return player != nullptr && player->team != nullptr ? player->team->index : 0;
        }
    }
    return 0;
}

float GetPenaltyMeter()
{
    // A client takes the meter from the session before its own game state is looked at, so its
    // local taker has no say in the value.
    if (IsNetworkClient()) {
        const NetworkMatchLink::Session* manager = NetworkMatchLink::GetSession();
        return manager != nullptr ? manager->GetPenaltyMeter() : 0.0f;
    }
    if (!IsSetPiece()) return 0.0f;
    const AiCharacterBehaviour* behaviour = TakerBehaviour();
    return IsA(behaviour, AiClassId::PRPENALTYTAKER) != 0 ? static_cast<const PrPenaltyTaker*>(behaviour)->GetMeterValue()
                                                          : 0.0f;
}

namespace {

// Gives the share of the hold threshold reached, from the shot timer for 0 and the pass timer
// otherwise. An elapsed 0.3 of 1.2 gives 0.25, and 1.5 of 1.2 is capped at 1.
float HoldProgress(int team, int timer)
{
    // On a network client the timer's elapsed time is the network's.
    const AiTeam* t = Team(team);
    if (t == nullptr) return 0.0f;
    // The cast gives both branches the common base type, so this refers to the team's own timer.
    const AiTimer& hold = timer == 0 ? static_cast<const AiTimer&>(t->shotHoldTimer) : t->passHoldTimer;
    const AiPlayer* subject = IsA(hold.subject, AiClassId::PLAYER) != 0 ? static_cast<const AiPlayer*>(hold.subject) : nullptr;
    // A hold by a player without a pad reads as 0. The threshold test also protects the division
    // below; written as a negation, it rejects a NaN as well as zero.
    if (!hold.IsRunning() || subject == nullptr || subject->pad == nullptr || !(hold.GetHoldThreshold() > 0.0f))
        return 0.0f;
    const float progress = hold.GetElapsed() / hold.GetHoldThreshold();
    return progress < 1.0f ? progress : 1.0f;
}

}  // namespace

// A is the shot's hold and B the pass's.
float GetHoldProgressA(int team) { return HoldProgress(team, 0); }
float GetHoldProgressB(int team) { return HoldProgress(team, 1); }

// ---- teams and players, further

void RefreshTeamThirds(int team)
{
    if (AiTeam* t = Team(team)) t->RefreshThirds();
}

bool CanTeamTakeAnotherPad(int team)
{
    const AiTeam* t = Team(team);
    if (t == nullptr || (team != 0 && team != 1)) return false;
    const std::int32_t side = team == 0 ? MatchData::PAD_TEAM_HOME : MatchData::PAD_TEAM_AWAY;
    int given = 0;
    for (int pad = 0; pad < MatchData::kPads; ++pad)
        if (gMatchData.GetPadTeam(pad) == side) ++given;
    // One player must stay without a pad: in a team of 11, nine given pads leave room for a tenth,
    // and ten leave no room. The count comes from the pad assignments, not from the team's own pad
    // list.
    return given < t->players.size() - 1;
}

// Tries the likeliest subject first: a player with a pad, the ball's holder if he is of this team,
// the first filled entry of the team's shape, then one of the first eleven who has a model. The
// order matters, since the first hit is returned.
int GetFocusPlayerId(int team)
{
    AiTeam* t = Team(team);
    if (t == nullptr) return -1;
    for (const AiPlayer* p : t->players)
        if (p->pad != nullptr) return p->id;
    const AiPlayer* onBall = gAiGame != nullptr ? gAiGame->GetBallPossessor() : nullptr;
    if (onBall != nullptr && onBall->team == t) return onBall->id;
    if (t->shape != nullptr) {
        for (const TeamShape::Entry& e : t->shape->GetEntries())
            if (e.player != nullptr) return e.player->id;
    }
    for (int i = 0; i < t->players.size() && i < 11; ++i)
        if (t->players[i]->model != nullptr) return t->players[i]->id;
    return -1;
}

bool IsPlayerInAirPass(int team, short playerId)
{
    const AiPlayer* player = FindPlayer(team, playerId);
    return player != nullptr && IsA(player->GetActiveBehaviour(), AiClassId::PAAIRPASS) != 0;
}

// The fallbacks differ: 0 when either argument is -1, 1 when the player is not found and -1 when
// he has no formation.
int GetPlayerFormationLine(int team, short playerId)
{
    if (team == -1 || playerId == -1) return 0;
    const AiPlayer* player = FindPlayer(team, playerId);
    if (player == nullptr) return 1;
    return player->formation != nullptr ? player->formation->GetCurrentThird() : -1;
}

CharacterModel* GetBallFocusModel()
{
    const AiPlayer* focus = gAiGame != nullptr ? gAiGame->GetBallFocusCharacter() : nullptr;
    return focus != nullptr ? focus->model : nullptr;
}

CharacterModel* GetRefereeModel()
{
    const AiGame* game = gAiGame;
    if (game == nullptr || gMatchData.m_OfficialsFlag == 0 || game->officialGroup == nullptr ||
        game->officialGroup->members.empty())
        return nullptr;
    // The referee is the first member of the officials' group, so this depends on the order in
    // which that group is filled.
    return game->officialGroup->members[0]->model;
}

void RefreshBallPrediction()
{
    if (gAiGame != nullptr && gAiGame->ball != nullptr) gAiGame->ball->UpdateIfStale();
}

// A character who is not a player, such as an official, has no team here and gets a frame of
// zeros.
void GetCharacterGoalFrame(const AiCharacter* character, float& goalX, float& halfWidth, float& goalLine,
                           float& minusHalfWidth)
{
    const AiTeam* team = IsA(character, AiClassId::PLAYER) != 0 ? static_cast<const AiPlayer*>(character)->team : nullptr;
    GoalFrameOf(team, goalX, halfWidth, goalLine, minusHalfWidth);
}

// ---- the network game's entities

namespace {

// The answer 63 stands for no entity: no session, no player or a player without a model. Callers
// should compare with 63, not with a negative number.
int EntityOf(const AiPlayer* player)
{
    const NetworkMatchLink::Session* manager = NetworkMatchLink::GetSession();
    if (manager == nullptr || player == nullptr || player->model == nullptr) return 63;
    return manager->GetPlayerEntityIndex(player->model);
}

}  // namespace

int GetActiveChaserEntityIndex()
{
    const AiPlayer* chaser = BallChase::GetActiveChaser();
    // With nobody chasing, the ball's focus character stands in.
    if (chaser == nullptr && gAiGame != nullptr) chaser = gAiGame->GetBallFocusCharacter();
    return EntityOf(chaser);
}

// side is written on each path, starting as the team asked for. A team other than 0 or 1 has no
// chaser and gives 63.
int GetChaserEntityIndex(int team, int& side)
{
    side = team;
    const AiPlayer* chaser = team == 0 || team == 1 ? BallChase::GetTeamChaser(team) : nullptr;
    const AiPlayer* onBall = gAiGame != nullptr ? gAiGame->GetBallPossessor() : nullptr;
    if (chaser != nullptr && chaser == onBall && chaser->team != nullptr) side = chaser->team->index;
    return EntityOf(chaser);
}

// ---- the state's team, the pads, the restart's aim and icons

namespace {

GsCutscene* Cutscene()
{
    AiGameState* state = State();
    return IsA(state, AiClassId::GSCUTSCENE) != 0 ? static_cast<GsCutscene*>(state) : nullptr;
}

// Not the plain opposite of IsNetworkClient: in a local match both are false.
bool IsServing() { return gMatchData.m_NetworkGame != 0 && gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] != 0; }

}  // namespace

int GetStateTeamIndex()
{
    GsCutscene* cutscene = Cutscene();
    return cutscene != nullptr ? cutscene->GetStateTeamIndex() : 0;
}

int GetStateTeam()
{
    GsCutscene* cutscene = Cutscene();
    return cutscene != nullptr ? cutscene->GetSubjectTeam() : 0;
}

// Compares with the team in the first slot. Outside a cut-scene the state's team reads as 0, so
// the answer then depends on that team's index alone.
bool IsStateTeamChanged()
{
    const AiGame* game = gAiGame;
    if (game == nullptr || game->teams[0] == nullptr) return false;
    return GetStateTeamIndex() != game->teams[0]->index;
}

// A network match gives 0 before the state is looked at. Outside an automatic replay the answer is
// 1; during one the state's own CanSkip decides.
int AutoReplayQuery(int value)
{
    if (gMatchData.m_NetworkGame != 0) return 0;
    AiGameState* state = State();
    if (IsA(state, AiClassId::GSAUTOREPLAY) == 0) return 1;
    return static_cast<const GsAutoReplay*>(state)->CanSkip(value);
}

// The first team with pads wins, then the running cut-scene's list, then the game's own. The
// pointer leads into one of those live objects, so ask again after a change of state.
const AiVector<PadInputState*>* GetHumanPadList()
{
    AiGame* game = gAiGame;
    if (game == nullptr) return nullptr;
    for (const AiTeam* team : game->teams)
        if (team != nullptr && team->HasPads() != 0) return &team->pads;
    if (const GsCutscene* cutscene = Cutscene()) return &cutscene->pads;
    return &game->pads;
}

CharacterModel* GetKickOffTakerModel()
{
    if (IsA(State(), AiClassId::GSKICKOFF) == 0) return nullptr;
    const AiTeam* team = SetPieceTeam();
    const AiTeamRole* role = team != nullptr ? team->GetNewestTeamRole() : nullptr;
    if (IsA(role, AiClassId::TRKICKOFF) == 0) return nullptr;
    const AiPlayer* taker = static_cast<const TrSetPiece*>(role)->taker;
    return taker != nullptr ? taker->model : nullptr;
}

// Outside a set piece the three -1 components mark that there is no direction. On the serving
// console the call also hands the aim to the session, so it is more than a read.
Vec4 GetSetPieceDirection()
{
    const AiGameState* state = State();
    if (IsA(state, AiClassId::GSSETPIECE) == 0) return Vec4{-1.0f, -1.0f, -1.0f, 1.0f};
    const Vec4 aim = static_cast<const GsSetPiece*>(state)->aim;
    if (IsServing()) {
        if (NetworkMatchLink::Session* manager = NetworkMatchLink::GetSession()) manager->SetSetPieceDirection(aim);
    }
    return aim;
}

// type is both input and output: without a set-piece role it keeps the caller's value, which is
// then returned too, so set it before the call.
int GetSetPieceType(int& type)
{
    if (const TrSetPiece* role = IsSetPiece() ? SetPieceRole() : nullptr) type = role->type;
    return type;
}

// state tells whether icons was filled. When it is 0 the icons are left untouched and must not be
// read as this frame's.
void GetSetPieceIcons(MatchQueryCache* cache, int& state, SetPieceIcons& icons)
{
    state = 0;
    // Called for its effect: it refreshes the cached taker and the session's copy even when the
    // return below follows.
    GetSetPieceTakerModel(cache);
    if (!IsSetPieceTakerChoosing()) return;
    // Dereferenced without a check because IsSetPieceTakerChoosing has just established that both
    // pointers are set.
    const SetPieceIconSet& set = *TakerRole()->iconSet;
    for (int i = 0; i < SetPieceIconSet::kIcons; ++i) {
        const int zone = set.FindZoneNumber(i);
        icons.isZone[i] = zone >= 0 ? 1 : 0;
        // The value's meaning follows isZone: zone 4 gives isZone 1 and value 4, while a
        // team-mate's icon gives isZone 0 and his entity index, or 63 if he has none.
        icons.value[i] = zone >= 0 ? zone : EntityOf(set.FindPlayerIcon(i));
    }
    icons.kind = GetSetPieceKind(GetGameStateId());
    state = 1;
}

namespace {
// Filled by position, so the order must follow the fields of TeamMatchLink::Calls.
const TeamMatchLink::Calls kTeamMatchCalls = {&GetClockMinutesSeconds, &GetPlayerEnergy, &RefreshTeamLineup,
                                              &ReplaceSubstitutedPlayer};
}  // namespace

// The table has static storage, so the installed pointer stays good for the whole run.
void InstallTeamMatchLink() { TeamMatchLink::Install(&kTeamMatchCalls); }

}  // namespace MatchQuery
