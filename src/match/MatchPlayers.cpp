/*
 * Walks one side's players in the running game and hands each id, with a keeper flag, to the
 * caller's visit function. Install gives the link both functions in one table; without a game or a
 * matching team, nothing is visited.
 */
#include "match/MatchPlayers.h"

#include "gamedata/MatchPlayersLink.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"

namespace MatchPlayers {

namespace {

bool MatchRunning() { return gAiGame != nullptr; }

void ForEachPlayer(int side, MatchPlayersLink::Visit visit, void* context)
{
    const AiGame* game = gAiGame;
    if (game == nullptr) {
        return;
    }
    // The last team that holds the side.
    const AiTeam* team = nullptr;
    for (const AiTeam* t : game->teams) {
        if (t != nullptr && t->index == side) {
            team = t;
        }
    }
    if (team == nullptr) {
        return;
    }
    for (int i = 0; i < team->players.size(); ++i) {
        if (const AiPlayer* player = team->players[i]) {
            visit(context, short(player->id), player->GetRoleId() == AiClassId::PRKEEPER);
        }
    }
    // This player is held apart from the list, so he is visited last, and never flagged as keeper.
    if (team->offPitchPlayer != nullptr) {
        visit(context, short(team->offPitchPlayer->id), false);
    }
}

const MatchPlayersLink::Calls kCalls{MatchRunning, ForEachPlayer};

}  // namespace

void Install() { MatchPlayersLink::Install(&kCalls); }

}  // namespace MatchPlayers
