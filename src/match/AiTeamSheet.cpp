/*
 * Thin, guarded access to the two team managers held by the global match manager. A call with a
 * side other than 0 or 1 does not reach a team manager; it gets a neutral answer instead, such as
 * null, -1, 0 or false. Squad reads go through one checked lookup, while player ids and sheet
 * places are tested before they are passed on. Nothing is cached here, so a result reflects the
 * team data at the moment of the call.
 */
#include "match/AiTeamSheet.h"

#include "gamedata/MatchManager.h"
#include "gamedata/StaticTeamData.h"

namespace {

// The abilities of an empty squad place: every stat at 50.
constexpr std::uint8_t kMiddling[AbilityStats::kStats] = {
    50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50,
    50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50,
};

bool ValidSide(int side) { return side == 0 || side == 1; }

// Returns a pointer into the team manager's own squad table, not a copy. The range test comes
// first because the index is handed on as it is; null therefore means a bad side or index, not an
// empty place.
const TeamManager::SquadEntry* Entry(int side, int squadIndex)
{
    if (!ValidSide(side) || squadIndex < 0 || squadIndex >= TeamManager::kSquadSize) {
        return nullptr;
    }
    return &gMatchManager.GetTeamManager(side).GetSquadEntry(squadIndex);
}

}  // namespace

namespace AiTeamSheet {

const StaticPlayerData* GetSquadSlot(int side, int squadIndex)
{
    const TeamManager::SquadEntry* e = Entry(side, squadIndex);
    // Null has two causes here: the index was rejected, or the entry exists but carries no player
    // data.
    return e != nullptr ? e->m_pData : nullptr;
}

int GetPlayerId(int side, int squadIndex)
{
    const TeamManager::SquadEntry* e = Entry(side, squadIndex);
    return e != nullptr ? e->m_PlayerId : -1;
}

// The result is not null: a rejected index or an entry without data yields the shared table of
// 50s, so callers can index the bytes without a test.
const std::uint8_t* GetAbilityBytes(int side, int squadIndex)
{
    const StaticPlayerData* p = GetSquadSlot(side, squadIndex);
    return p != nullptr ? p->m_Ability.Stats() : kMiddling;
}

int GetSquadIndexOfPlayer(int side, int playerId)
{
    // Negative ids stand for no player and are turned away before the id is narrowed to a short
    // for the lookup.
    if (!ValidSide(side) || playerId < 0) {
        return -1;
    }
    return gMatchManager.GetTeamManager(side).GetPlayerIndex(static_cast<short>(playerId), true);
}

int GetLineupPositionOfPlayer(int side, int playerId)
{
    if (!ValidSide(side) || playerId < 0) {
        return -1;
    }
    // The match manager takes the side as a flag, true for side 1. That is why the side is
    // validated first: a side of 2 would otherwise pass as side 0.
    return gMatchManager.GetLineupPositionOfPlayer(side == 1, static_cast<short>(playerId));
}

int GetPlayerIdAtLineupPosition(int side, int position)
{
    if (!ValidSide(side)) {
        return -1;
    }
    return gMatchManager.GetPlayerIdAtLineupPosition(side == 1, position);
}

void CommitLineupOrder(int side)
{
    if (ValidSide(side)) {
        gMatchManager.GetTeamManager(side).CommitLineupOrder();
    }
}

int GetCaptain(int side) { return ValidSide(side) ? gMatchManager.GetTeamManager(side).GetCaptain() : -1; }

int GetPlaceSquadIndex(int side, int third, int column)
{
    if (!ValidSide(side) || third < 0 || third > 2 || column < 0 || column >= kPlaceColumns) {
        return -1;
    }
    // Places are stored in one row, third by third: third 2, column 3 is place 2 * 5 + 3 = 13.
    const std::uint8_t place = gMatchManager.GetTeamManager(side).GetFormation().GetPlace(third * kPlaceColumns + column);
    return place == FormationSettings::kEmptyPlace ? -1 : place;
}

int GetPlaceBand(int side, int third, int column)
{
    if (!ValidSide(side) || third < 0 || third > 2 || column < 0 || column >= kPlaceColumns) {
        // Band 1, on the line, is the neutral answer both for bad arguments and for a flag outside
        // 0 to 2, so callers can rely on one of the three bands.
        return 1;
    }
    const int flag = gMatchManager.GetTeamManager(side).GetFormation().GetPlayerFlagAtPlace(third, column);
    return flag >= 0 && flag <= 2 ? flag : 1;
}

bool AllowsCentralShuffle(int side, int third)
{
    if (!ValidSide(side)) {
        return false;
    }
    const SubFormation* sub = gMatchManager.GetTeamManager(side).GetFormation().GetSubFormation(third);
    // A sub-formation permits the shuffle when its stack start is set, that is, not negative; a
    // missing sub-formation counts as no.
    return sub != nullptr && sub->m_StackStart >= 0;
}

int GetRating(int side) { return ValidSide(side) ? gMatchManager.GetTeamManager(side).GetTeamRating() : 0; }

int GetStrategy(int side) { return ValidSide(side) ? gMatchManager.GetTeamManager(side).GetStrategy() : 0; }

void SubscribeMatchEvents(bool remove) { gMatchManager.SubscribeMatchEventHandler(remove); }

}  // namespace AiTeamSheet
