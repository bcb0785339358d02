#include "match/MatchQuery.h"

#include "gamedata/MatchData.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/InputMapping.h"
#include "match/MatchClock.h"
#include "match/PadInputState.h"

namespace {

AiPlayer* FindPlayer(int side, short playerId)
{
    const AiGame* game = gAiGame;
    if (game == nullptr || side < 0 || side > 1) return nullptr;
    for (const AiTeam* team : game->teams)
        if (team != nullptr && team->index == side) return team->FindPlayerById(playerId, 1);
    return nullptr;
}

}  // namespace

namespace MatchQuery {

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
    const AiGame* game = gAiGame;
    if (game == nullptr) return;
    for (AiTeam* team : game->teams)
        if (team != nullptr && team->index == side) team->RefreshLineup();
}

int GetPlayerPadIndex(short playerId, int side) {
    const AiGame* game = gAiGame;
    if (game == nullptr || side < 0 || side > 1 || game->teams[side] == nullptr) return -1;
    const AiPlayer* player = game->teams[side]->FindPlayerById(playerId, 0);
    return player != nullptr && player->pad != nullptr ? player->pad->padIndex : -1;
}

void ReplaceSubstitutedPlayer(int, short, short, int, bool) {}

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
