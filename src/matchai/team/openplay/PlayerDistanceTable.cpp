/*
 * Caches the distances between the two teams' players and a single list of both teams ordered by
 * their shape entries' values. Queries go through Refresh, which recomputes only while valid is
 * false; after that the figures stand until Invalidate or Reset clears the flag. Rows belong to
 * team 0 and columns to team 1, and GetDistance swaps its arguments to fit.
 */
#include "matchai/team/openplay/PlayerDistanceTable.h"

#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/team/openplay/TeamShape.h"

#include <cmath>

void PlayerDistanceTable::Reset()
{
    for (auto& row : table) {
        for (float& d : row) {
            // Replaces the zeros the table is constructed with, so a pair not yet computed reads
            // as out of reach instead of touching.
            d = 9e20f;
        }
    }
    merged.clear();
    merged.reserve(2 * kPlayers);
    valid = false;
}

void PlayerDistanceTable::Update()
{
    // Set before the early return, so a missing team or shape is not retried on every query; the
    // table then keeps its earlier values.
    valid = true;
    merged.clear();
    AiTeam* home = game != nullptr ? game->teams[0] : nullptr;
    AiTeam* away = game != nullptr ? game->teams[1] : nullptr;
    if (home == nullptr || away == nullptr || home->shape == nullptr || away->shape == nullptr) {
        return;
    }
    const AiVector<TeamShape::Entry>& a = home->shape->GetEntries();
    const AiVector<TeamShape::Entry>& b = away->shape->GetEntries();
    int i = 0;
    int j = 0;
    // A merge of two lists that must each be in ascending order already. Home values 3, 8 and away
    // values 5, 8 give home 3, away 5, home 8, away 8: home goes first on a tie.
    while (i < a.size() || j < b.size()) {
        if (j >= b.size() || (i < a.size() && a[i].value <= b[j].value)) {
            merged.push_back(a[i++].player);
        } else {
            merged.push_back(b[j++].player);
        }
    }
    const int rows = home->players.size() < kPlayers ? home->players.size() : kPlayers;
    const int columns = away->players.size() < kPlayers ? away->players.size() : kPlayers;
    for (int r = 0; r < rows; ++r) {
        const Vec4& p = home->players[r]->position;
        for (int c = 0; c < columns; ++c) {
            const Vec4& q = away->players[c]->position;
            const float dx = p.x - q.x;
            const float dy = p.y - q.y;
            const float dz = p.z - q.z;
            table[r][c] = std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    }
}

namespace {

int IndexIn(const AiTeam* team, const AiPlayer* player)
{
    if (team == nullptr) {
        return -1;
    }
    for (int k = 0; k < team->players.size() && k < PlayerDistanceTable::kPlayers; ++k) {
        if (team->players[k] == player) {
            return k;
        }
    }
    return -1;
}

}  // namespace

float PlayerDistanceTable::GetDistance(const AiPlayer* a, const AiPlayer* b)
{
    Refresh();
    if (game == nullptr || a == nullptr || b == nullptr) {
        return 9e20f;
    }
    // Two players of the same team fail one of the lookups below and get 9e20.
    if (a->team == game->teams[1]) {
        const AiPlayer* t = a;
        a = b;
        b = t;
    }
    const int r = IndexIn(game->teams[0], a);
    const int c = IndexIn(game->teams[1], b);
    return r >= 0 && c >= 0 ? table[r][c] : 9e20f;
}

AiPlayer* PlayerDistanceTable::FindNearestOpponent(const AiPlayer* player, float* distance)
{
    Refresh();
    AiPlayer* best = nullptr;
    float bestDistance = 9e20f;
    const AiTeam* opponents = player != nullptr && player->team != nullptr ? player->team->GetOpponents() : nullptr;
    if (opponents != nullptr) {
        const int last = opponents->players.size() < kPlayers ? opponents->players.size() : kPlayers;
        // Running backwards with a strict comparison is what lets the last listed win a tie.
        for (int k = last - 1; k >= 0; --k) {
            AiPlayer* o = opponents->players[k];
            const float d = GetDistance(player, o);
            if (d < bestDistance) {
                bestDistance = d;
                best = o;
            }
        }
    }
    if (distance != nullptr) {
        *distance = bestDistance;
    }
    return best;
}
