/*
 * Holds the online session's shared values and turns the lobby's match data into the game's own
 * match state. InitForExhibition fills gMatchData, then gMatchAdmin, then both team managers; it
 * reads the two team ids from gMatchData for the stadium draw, so they must be there before it
 * runs. InitTeamManagementData then lays one lobby team over the manager of its side, and does
 * nothing while that manager has no team data. The converters are plain table lookups that the
 * set-up shares with the menus.
 */
#include "online/session/OnlineMatchData.h"

#include "foundation/MathUtil.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/Stadiums.h"
#include "gamedata/TeamManager.h"

#include <cstring>

std::int32_t OnlineMatchData::m_TeamId = -1;
std::int64_t OnlineMatchData::m_RoomId = -1;
std::int64_t OnlineMatchData::m_MatchId = -1;
std::int32_t OnlineMatchData::m_IsHomeTeam = 0;
std::int32_t OnlineMatchData::m_IsAManager = 0;
std::int64_t OnlineMatchData::m_HomeManagerUserId = 0;
std::int64_t OnlineMatchData::m_AwayManagerUserId = 0;
std::int32_t OnlineMatchData::m_IsUserInPublicRoom = 0;
std::int32_t OnlineMatchData::m_PublicRoomMatchLength = 0;
std::int32_t OnlineMatchData::m_PublicRoomETFormat = 0;
std::int32_t OnlineMatchData::m_PublicRoomPenalties = 0;
std::int64_t OnlineMatchData::s_LoginUserId = 0;
char OnlineMatchData::s_LoginUsername[OnlineMatchData::kUsernameSize] = {};

void OnlineMatchData::Reset() {
    m_TeamId = -1;
    m_RoomId = m_MatchId = -1;
    m_IsHomeTeam = m_IsAManager = 0;
    m_HomeManagerUserId = m_AwayManagerUserId = 0;
    m_IsUserInPublicRoom = m_PublicRoomMatchLength = m_PublicRoomETFormat = m_PublicRoomPenalties = 0;
    s_LoginUserId = 0;
    s_LoginUsername[0] = '\0';
}

// A null name is stored as an empty one. With 14 ASCII bytes and a two-byte character the length
// is 16 and is cut to 15; name[15] is a continuation byte, so the length drops to 14 and the whole
// character is left out.
void OnlineMatchData::SetLoginUsername(const char* name) {
    if (name == nullptr) name = "";
    std::size_t length = std::strlen(name);
    if (length > kUsernameSize - 1) {
        length = kUsernameSize - 1;
        // Not inside a character: back over continuation bytes to a lead.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(s_LoginUsername, name, length);
    s_LoginUsername[length] = '\0';
}

// ------------------------------------------------------------ converters
namespace {

// N is deduced from the braced list at each call, so a value added to a list widens its accepted
// range by itself. The size is compared as a signed number; otherwise a negative index would turn
// into a huge unsigned one.
template <std::size_t N>
int OnlineFromTable(const int (&table)[N], long long index) {
    return index >= 0 && index < static_cast<long long>(N) ? table[index] : 0;
}

}  // namespace

int ConvertLinearToQandrimex::MatchLength(int index) { return OnlineFromTable({0, 1, 2, 3, 4}, index); }
int ConvertLinearToQandrimex::RoomSize(int index) { return OnlineFromTable({2, 4, 8, 16, 24, 32, 64, 128}, index); }
int ConvertLinearToQandrimex::RoomAccess(int index) { return OnlineFromTable({0, 1, 2}, index); }
// The order is reversed, 0 to 3 and 1 to 2, so the same table also serves the way back. An index
// outside it gives 0, which is also the value of index 3.
int ConvertLinearToQandrimex::ExtraTimeFormat(int index) { return OnlineFromTable({3, 2, 1, 0}, index); }
int ConvertQandrimexToLinear::MatchLength(KOBLobby::KOBLobby__MatchLength length) {
    return OnlineFromTable({0, 1, 2, 3, 4}, length);
}
int ConvertQandrimexToLinear::RoomAccess(KOBLobby::KOBLobby__RoomAccess access) {
    return OnlineFromTable({0, 1, 2}, access);
}
int ConvertQandrimexToLinear::ExtraTimeFormat(KOBLobby::KOBLobby__ExtraTimeFormat format) {
    return OnlineFromTable({3, 2, 1, 0}, format);
}
int ConvertQandrimexToLinear::AvailabilityStatus(KOBLobby::KOBLobby__AvailabilityStatus status) {
    return OnlineFromTable({0, 1, 2}, status);
}

int MatchLengthToMinutes(int length) { return OnlineFromTable({4, 6, 8, 10, 20}, length); }

// The row is the format and the column the penalties. Format 1 with penalties gives 11; a format
// outside 0-3 is taken as 3, so 7 without penalties gives 1.
int ExtraTimeFormatToGameEndRule(int format, bool penalties) {
    static const int rules[4][2] = {{3, 4}, {10, 11}, {5, 6}, {1, 2}};
    if (format < 0 || format > 3) format = 3;
    return rules[format][penalties ? 1 : 0];
}

// ---------------------------------------------------------------- set-up
void OnlineMatchData::DrawStadiumAndTimeOfDay(short homeTeamId, short awayTeamId, int stadiumCount, int* stadiumIndex,
                                              int* timeOfDay) {
    // The product is the same whichever team is at home, so teams 3 and 5 draw the same as 5 and
    // 3. Nothing local to one console may enter the seed, or the consoles would pick different
    // stadiums.
    MathUtil::SetSeed(static_cast<std::uint32_t>(static_cast<int>(homeTeamId) * static_cast<int>(awayTeamId)));
    std::uint32_t state = MathUtil::gLastSeed;
    // One step of a linear congruential generator; the unsigned arithmetic wraps at 32 bits, which
    // both consoles need to do alike.
    state = state * 1664525u + 1013904223u;
    // A count of 0 or less is taken as 1, which avoids a division by zero and gives index 0.
    const std::uint32_t count = stadiumCount > 0 ? static_cast<std::uint32_t>(stadiumCount) : 1u;
    if (stadiumIndex != nullptr) *stadiumIndex = static_cast<int>(static_cast<std::uint8_t>(state % count));
    // This step is taken even when no stadium index was asked for, so the time of day does not
    // depend on which outputs the caller passes.
    state = state * 1664525u + 1013904223u;
    if (timeOfDay != nullptr) *timeOfDay = static_cast<int>(state & 1u);
    MathUtil::gLastSeed = state;
}

void OnlineMatchData::InitForExhibition(const KOBLobby::MatchInitialisationData& data) {
    MatchData& match = gMatchData;
    const KOBLobby::MatchSettings& settings = data.GetSettings();
    match.m_Settings.m_Strictness = static_cast<std::int32_t>(data.GetRefStrictness());
    // A length outside the table is played with 2-minute halves, not 0.
    int half = MatchLengthToMinutes(settings.GetLength()) / 2;
    if (half == 0) half = 2;
    match.m_MinutesPerHalf = static_cast<std::uint8_t>(half);
    Stadiums* stadiums = Stadiums::GetInstance();
    const int count = stadiums != nullptr ? stadiums->GetNumberOfBasicRandomStadiums() : 1;
    int stadium = 0, timeOfDay = 0;
    DrawStadiumAndTimeOfDay(match.m_HomeTeam.m_TeamId, match.m_AwayTeam.m_TeamId, count, &stadium, &timeOfDay);
    // The pick is saved only when the drawn index has a stadium; otherwise the earlier pick stays.
    if (stadiums != nullptr && stadiums->GetStadium(static_cast<unsigned char>(stadium)) != nullptr)
        stadiums->SavePickedStadium(static_cast<unsigned char>(stadium));
    match.m_Settings.m_TimeOfDay.m_Setting = match.m_Settings.m_TimeOfDay.m_Resolved = timeOfDay;
    match.m_Settings.m_Weather.m_Setting = match.m_Settings.m_Weather.m_Resolved = 0;
    match.m_Difficulty = 0;
    match.m_Settings.m_Cards = match.m_Settings.m_Fouls = 1;
    match.m_Settings.m_Offside = match.m_Settings.m_Injuries = 1;
    match.m_GameMode = 5;
    match.m_FlaresFlag = match.m_TickerTapeFlag = 0;
    match.m_MatchSquadSize = 18;
    match.m_LineupSize = 11;
    match.m_SubstitutionsAllowed = 3;
    match.m_GameEndRule = ExtraTimeFormatToGameEndRule(settings.GetETFormat(), settings.GetPenalties() != KOBLobby::false_);

    gMatchAdmin.Initialise(2047);
    // The same rule as in match.m_GameEndRule above; the two expressions must be changed together.
    gMatchAdmin.SetGameEndRule(ExtraTimeFormatToGameEndRule(settings.GetETFormat(), settings.GetPenalties() != KOBLobby::false_));

    for (int side = 0; side < 2; ++side) {
        TeamManager& team = gMatchManager.GetTeamManager(side);
        team.Reset(false);
        // The managers are given the addresses of the teams inside gMatchData, with side 0 as
        // home.
        team.SetTeam(side == 0 ? &match.m_HomeTeam : &match.m_AwayTeam);
        team.PrepareForMatch(false);
    }
}

void OnlineMatchData::InitTeamManagementData(KOBLobby::Team team, short side) {
    if (side != 0 && side != 1) return;
    TeamManager& manager = gMatchManager.GetTeamManager(side);
    StaticTeamData* data = manager.GetTeamData();
    if (data == nullptr) return;
    const KOBLobby::SquadPositions positions = team.GetSquadPositions();
    const int n = static_cast<int>(positions.size());
    std::uint8_t roles[11];
    // 0xFF marks a slot for which the lobby sent no position.
    std::memset(roles, 0xFF, sizeof roles);
    // Each slot takes the first position whose role code equals it, and the break ignores later
    // duplicates. Slots end at the number of positions sent, so with 11 positions only codes 0 to
    // 10 are used.
    for (int slot = 0; slot < n && slot < StaticTeamData::kSquadSize; ++slot) {
        for (const KOBLobby::SquadPosition& position : positions) {
            if (position.GetRoleCode() != slot) continue;
            if (slot < 11) roles[slot] = static_cast<std::uint8_t>(position.GetFormationFlag());
            // The formation flag above is kept even for a position without a player (-1). The
            // player's index is looked up afresh for each slot, because the swaps for earlier
            // slots may have moved him.
            if (position.GetTeamPlayerID() != -1) {
                const int index =
                    manager.GetPlayerIndex(static_cast<short>(position.GetTeamPlayerID()), true);
                if (index >= 0 && index < StaticTeamData::kSquadSize) manager.SwapSquadPositions(index, slot);
            }
            break;
        }
    }
    // A formation that does not fit the three 5-place lists leaves the
    // team's formation as it is.
    const std::int64_t d = team.GetNumDefenders(), m = team.GetNumMidfielders(), a = team.GetNumAttackers();
    // The limits keep the writes below inside lists[3][5] and roles[11]. With 4-4-2, slots 1-4 go
    // to the first list, 5-8 to the second and 9-10 to the third, slot 9 landing at 9 - 4 - 4 - 1
    // = 0. Slot 0 belongs to no list, and unused places stay 0xFF.
    if (d >= 0 && m >= 0 && a >= 0 && d <= 5 && m <= 5 && a <= 5 && d + m + a <= 10) {
        std::uint8_t lists[3][5];
        std::memset(lists, 0xFF, sizeof lists);
        for (int s = 1; s <= 10; ++s) {
            if (s <= d) lists[0][s - 1] = roles[s];
            else if (s <= d + m) lists[1][s - d - 1] = roles[s];
            else if (s <= d + m + a) lists[2][s - d - m - 1] = roles[s];
        }
        data->m_Defenders = static_cast<std::uint8_t>(d);
        data->m_Midfielders = static_cast<std::uint8_t>(m);
        data->m_Attackers = static_cast<std::uint8_t>(a);
        std::memcpy(data->m_FormationFlags, lists, sizeof lists);
        // Comes after the counts and flags are written, so that the formation is set from the new
        // values.
        manager.GetFormation().SetFromTeamData();
    }
    manager.SetStrategy(static_cast<int>(team.GetDefaultStrategy()));
    // The strategy and the takers are set even when the formation was refused. The order is
    // captain, penalty, free kick, left corner, right corner, each a role code narrowed to one
    // byte.
    data->m_Takers[0] = static_cast<std::uint8_t>(team.GetCaptainRoleCode());
    data->m_Takers[1] = static_cast<std::uint8_t>(team.GetPenaltyKickRoleCode());
    data->m_Takers[2] = static_cast<std::uint8_t>(team.GetFreeKickRoleCode());
    data->m_Takers[3] = static_cast<std::uint8_t>(team.GetLeftCornerRoleCode());
    data->m_Takers[4] = static_cast<std::uint8_t>(team.GetRightCornerRoleCode());
}
