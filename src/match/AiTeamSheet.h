// What the match engine's teams read of the two teams of the match: the
// squad entries, the line-up, the captain, the rating and the strategy, and
// the commit of a changed line-up order. It is the one place where the
// engine meets the team data.
//
// It reads the match manager's two team managers (side 0 home, 1 away).
#pragma once

#include <cstdint>

struct StaticPlayerData;

namespace AiTeamSheet {

constexpr int kSquadSize = 26;

// The squad entry of a side (0 home, 1 away); null when the team data has
// none.
const StaticPlayerData* GetSquadSlot(int side, int squadIndex);
// The player's database id at a squad place, -1 for an empty place.
int GetPlayerId(int side, int squadIndex);
// The 26 ability bytes (percentages) of the squad entry.
const std::uint8_t* GetAbilityBytes(int side, int squadIndex);
// The line-up position of the player among those on the pitch, -1 when he
// is not on it; the player at a line-up position, -1 for none.
int GetLineupPositionOfPlayer(int side, int playerId);
int GetPlayerIdAtLineupPosition(int side, int position);
// The squad place of a player, -1 when he is not in the squad.
int GetSquadIndexOfPlayer(int side, int playerId);
void CommitLineupOrder(int side);
int GetCaptain(int side);
// The team rating, 0-100.
int GetRating(int side);
int GetStrategy(int side);
// The team sheet's places: five columns per third (0 defence, 1 midfield,
// 2 attack) from one touch-line to the other. The line-up position (1-10)
// playing at a place, -1 for an empty place; the position band of the
// player there (0 ahead of the line, 1 on it, 2 behind it); whether the
// third's sub-formation lets its central players change places.
constexpr int kPlaceColumns = 5;
int GetPlaceSquadIndex(int side, int third, int column);
int GetPlaceBand(int side, int third, int column);
bool AllowsCentralShuffle(int side, int third);
// The match manager's injury handler on the injury list (remove false) or
// off it (true).
void SubscribeMatchEvents(bool remove);

}  // namespace AiTeamSheet
