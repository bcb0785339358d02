#include "match/MatchQuery.h"

#include "career/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/InputMapping.h"
#include "match/MatchClock.h"
#include "match/MatchStatsRecorder.h"
#include "match/Pitch.h"
#include "matchai/team/GsStates.h"
#include "match/PadInputState.h"

#include <cmath>

namespace {

AiTeam* Team(int side);

AiPlayer* FindPlayer(int side, short playerId)
{
    const AiTeam* team = Team(side);
    return team != nullptr ? team->FindPlayerById(playerId, 1) : nullptr;
}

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

}  // namespace

namespace MatchQuery {

int GetGameStateId() { return gAiGame != nullptr ? gAiGame->GetGameStateId() : 0; }

int GetNextGameStateId()
{
    const AiGameState* state = State();
    return state != nullptr ? state->GetNextStateId() : 0;
}

bool IsNormalPlay() { return IsA(State(), AiClassId::GSNORMALPLAY) != 0; }
bool IsSetPiece() { return IsA(State(), AiClassId::GSSETPIECE) != 0; }
bool IsGameType9() { return gMatchAdmin.m_Period == 9; }

bool IsPeriodTimeUp()
{
    const MatchClock* clock = MatchClock::Instance();
    return clock != nullptr && clock->timeUp == 1;
}

float GetMatchTime() { return MatchClock::GetMatchTime(); }
int GetPossessionTeamIndex() { return gAiGame != nullptr ? gAiGame->lastPossessionTeam : -1; }

int GetWinningTeam()
{
    if (IsA(State(), AiClassId::GSCUTSCENE) == 0) return 0;
    if (gMatchAdmin.m_HomeGoals != gMatchAdmin.m_AwayGoals) return gMatchAdmin.m_HomeGoals > gMatchAdmin.m_AwayGoals ? 0 : 1;
    const int winner = gMatchAdmin.GetPenaltyShootoutWinner();
    if (winner >= 0) return winner;
    return gAiGame != nullptr ? gAiGame->kickOffTeam : 0;
}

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

PlayerModel* GetTeamPlayerModel(int team, int index)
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

PlayerModel* GetPlayerModel(short playerId, int team)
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
    goalX = halfWidth = goalLine = minusHalfWidth = 0.0f;
    const AiTeam* t = Team(team);
    const Pitch* pitch = Pitch::Instance();
    if (t == nullptr || pitch == nullptr) return;
    const PitchGoal& goal = pitch->goals[t->end & 1];
    goalX = goal.goalLineX;
    halfWidth = goal.goalWidth * 0.5f;
    minusHalfWidth = -halfWidth;
    goalLine = goal.goalLineX;
}

int GetBallHolderId()
{
    const AiPlayer* holder = gAiGame != nullptr ? gAiGame->GetBallPossessor() : nullptr;
    return holder != nullptr ? holder->id : -1;
}

Vec4 GetBallPosition() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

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

int GetPitchThird(const Vec4& point, int team)
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? pitch->GetThird(point, GetTeamEnd(team)) : 0;
}

bool IsBallBehindTeamGoal(int team)
{
    const AiTeam* t = Team(team);
    const Pitch* pitch = Pitch::Instance();
    if (t == nullptr || pitch == nullptr) return false;
    const PitchGoal& goal = pitch->goals[t->end & 1];
    const Vec4 ball = GetBallPosition();
    if (std::fabs(ball.z) > goal.goalWidth * 0.5f) return false;
    return goal.goalLineX >= 0.0f ? ball.x >= goal.goalLineX : ball.x <= goal.goalLineX;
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
    clock->clockTime = clock->scale != 0.0f ? float(minutes * 60 + seconds) / clock->scale : 0.0f;
}

void GetClockMinutesSeconds(int& minutes, int& seconds) {
    const MatchClock* clock = MatchClock::Instance();
    minutes = clock != nullptr ? clock->minutes : 0;
    seconds = clock != nullptr ? clock->seconds : 0;
}

float GetPlayerEnergy(int side, short playerId) {
    const AiPlayer* player = FindPlayer(side, playerId);
    return player != nullptr ? 1.0f - player->fatigue : 0.0f;
}

void SetPlayerEnergy(int side, short playerId, float energy) {
    if (AiPlayer* player = FindPlayer(side, playerId)) player->fatigue = 1.0f - energy;
}

void RefreshTeamLineup(int side) {
    // The team rebuilds its line-up (with the substitutions); the ball then
    // meets the bodies of whoever is now on the pitch.
    if (AiTeam* team = Team(side)) team->RefreshLineup();
    if (AiGame* game = gAiGame) game->GiveBallTheBodies();
}

int GetPlayerPadIndex(short playerId, int side) {
    const AiGame* game = gAiGame;
    if (game == nullptr || side < 0 || side > 1 || game->teams[side] == nullptr) return -1;
    const AiPlayer* player = game->teams[side]->FindPlayerById(playerId, 0);
    return player != nullptr && player->pad != nullptr ? player->pad->padIndex : -1;
}

namespace {
ModelExchange s_ModelExchange = nullptr;
}  // namespace

void SetModelExchange(ModelExchange exchange) { s_ModelExchange = exchange; }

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
                if (mate != off && mate->pad == nullptr) {
                    mate->AttachPadController(pad);
                    break;
                }
            }
        }
    }
    if (s_ModelExchange != nullptr) s_ModelExchange(side, offId, onId, goalkeeper);
}

void SkipCutsceneOnInput() {
    const AiGame* game = gAiGame;
    if (game == nullptr) return;
    for (const AiTeam* team : game->teams)
        if (team != nullptr && team->HasPads()) return;
    if (IsA(game->gameState, AiClassId::GSCUTSCENE) == 0) return;
    // The cut-scene state's skip is the match flow's to give.
}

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

bool IsPadInPlay(int pad) {
    const std::int32_t team = gMatchData.GetPadTeam(pad);
    return team == MatchData::PAD_TEAM_HOME || team == MatchData::PAD_TEAM_AWAY;
}

void RescanPads() {
    if (InputMapping* mapping = InputMapping::Instance()) mapping->RescanPads();
}

}  // namespace MatchQuery
