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

struct EnergyEntry {
    int side;
    short playerId;
    float energy;
};

// Two sides of 26 squad players.
constexpr int kMaxEnergies = 52;
EnergyEntry s_Energies[kMaxEnergies];
int s_EnergyCount = 0;

EnergyEntry* FindEnergy(int side, short playerId) {
    for (int i = 0; i < s_EnergyCount; ++i)
        if (s_Energies[i].side == side && s_Energies[i].playerId == playerId) return &s_Energies[i];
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
    const EnergyEntry* entry = FindEnergy(side, playerId);
    return entry != nullptr ? entry->energy : 0.0f;
}

void SetPlayerEnergy(int side, short playerId, float energy) {
    EnergyEntry* entry = FindEnergy(side, playerId);
    if (entry == nullptr) {
        if (s_EnergyCount >= kMaxEnergies) return;
        entry = &s_Energies[s_EnergyCount++];
        entry->side = side;
        entry->playerId = playerId;
    }
    entry->energy = energy;
}

void ClearPlayerEnergies() { s_EnergyCount = 0; }

void RefreshTeamLineup(int side) {
    // The line-up itself is rebuilt by the team (with the substitutions);
    // the ball meets the bodies of whoever is now on the pitch.
    (void)side;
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
