/*
 * Keeps a career season's statistics: player records, last matches, bookings, suspensions,
 * injuries, rankings, awards and the managers' totals. Each player has a basic record, and players
 * of the followed teams also have detailed ones; the basic record's HasRecords flag tells which of
 * the two holds the figures. The stores are fixed arrays with a count, and the detailed one must
 * stay sorted by player because lookups bisect it. Clear comes before InitialisePlayerMatchStats
 * at a season's start. After a match, serving suspensions has to precede the new bookings, or a
 * fresh ban would lose a match at once.
 */
#include "gamedata/SeasonStatistics.h"

#include "foundation/MathUtil.h"
#include "foundation/TextSystem.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/X5GameSettings.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

SeasonStatistics gSeasonStatistics;

namespace SeasonNewsLink {
namespace {
// Null until Install is called, so users of News() check it before calling through it.
const Calls* gCalls = nullptr;
}
void Install(const Calls* calls) { gCalls = calls; }
}  // namespace SeasonNewsLink

namespace {

using P = PlayerMatchStats;

const SeasonNewsLink::Calls* News() { return SeasonNewsLink::gCalls; }

// Both values mark a squad slot without a player; 0x7fff is also the largest id that the 15-bit
// player masks in this code let through.
bool Empty(short id) { return id == -1 || id == 0x7fff; }

// Inserts into a sorted fixed store at the first entry whose player id is
// not below the new one; false (nothing changed) when it is full.
template <class T, std::size_t N>
bool InsertByPlayer(std::array<T, N>& store, int& count, const T& entry, bool dropLastWhenFull, const char* what) {
    // When the caller allows dropping, lowering the count gives up the last entry, which is the
    // one with the highest player id and not the oldest.
    if (count >= int(N)) {
        if (!dropLastWhenFull) {
            std::fprintf(stderr, "career: the store of %s is full; player %u is not added\n", what,
                         unsigned(entry.m_PlayerId));
            return false;
        }
        --count;
    }
    int at = 0;
    while (at < count && store[std::size_t(at)].m_PlayerId < entry.m_PlayerId) ++at;
    // Entries are shifted from the end backwards, so none is overwritten before it has been
    // copied. A new entry goes in front of existing ones for the same player.
    for (int i = count; i > at; --i) store[std::size_t(i)] = store[std::size_t(i - 1)];
    store[std::size_t(at)] = entry;
    ++count;
    return true;
}

template <class T, std::size_t N>
void RemoveAt(std::array<T, N>& store, int& count, int at) {
    // Closes the gap without changing the order, then resets the freed slot. Pointers into the
    // store refer to a different entry afterwards, so callers read what they need before removing.
    // The index must be a valid one below the count.
    for (int i = at; i + 1 < count; ++i) store[std::size_t(i)] = store[std::size_t(i + 1)];
    store[std::size_t(count - 1)] = T();
    --count;
}

// The team breaks ties, so a player with records for two teams gets them in a fixed order.
bool ByPlayerThenTeam(const PlayerMatchStats& a, const PlayerMatchStats& b) {
    if (a.GetPlayerId() != b.GetPlayerId()) return a.GetPlayerId() < b.GetPlayerId();
    return a.GetTeamId() < b.GetTeamId();
}

// Null when there is no season, the season has no such competition, or the competition has no
// description; GetBookingScope turns that into scope 0.
const CompDesc* DescOf(unsigned competition) {
    if (gpSeason == nullptr) return nullptr;
    const Competition* c = gpSeason->GetCompetition(competition);
    return c != nullptr ? c->GetDesc() : nullptr;
}

// Position 0 is the goalkeeper. An id past the database or a player without ability data counts as
// an outfield player.
bool IsGoalkeeper(unsigned player) {
    if (int(player) >= gStatsDatabase.GetNumPlayers()) return false;
    const AbilityStats* a = gStatsDatabase.GetPlayerAbilityStats(short(player));
    return a != nullptr && a->GetPosition() == 0;
}

// An unknown player gives 0, which GetInjuryLimit treats as the lowest class, with the highest
// limit.
int InjuryAbility(unsigned player) {
    if (int(player) >= gStatsDatabase.GetNumPlayers()) return 0;
    const AbilityStats* a = gStatsDatabase.GetPlayerAbilityStats(short(player));
    return a != nullptr ? a->m_Bytes[25] : 0;
}

}  // namespace

// ---- injuries

Injury::Injury(unsigned player, int type) : m_PlayerId(std::uint16_t(player)), m_Type(type) {
    auto rand = [](unsigned n) { return int(MathUtil::IntFastRand(n)); };
    // A type outside 1 to 9 keeps zero days: the return date is then today, and HasExpired is true
    // at once.
    int days = 0;
    switch (type) {
    case 1: days = 1 + rand(4); break;
    case 2:
    case 3: days = 1 + rand(6); break;
    case 4: days = 5 + rand(5); break;
    case 5: days = 5 + rand(7); break;
    case 6: days = 7 + rand(5); break;
    case 7: days = 7 + rand(7); break;
    case 8: days = 5 + rand(13); break;
    case 9: days = 9 + rand(9); break;
    default: break;
    }
    const unsigned today = gpSeason != nullptr ? unsigned(gpSeason->GetCurrentDate()) : 0;
    // The day number is held in 16 bits, so the sum is capped at 0xffff rather than wrapping to an
    // early date.
    m_ReturnDate = Date(std::uint16_t(std::min(today + unsigned(days), 0xffffu)));
}

bool Injury::HasExpired() const {
    const Date today = gpSeason != nullptr ? gpSeason->GetCurrentDate() : Date();
    // The return date itself counts as expired: a player due back on day 120 is fit on day 120,
    // not 121.
    return Date::Compare(m_ReturnDate, today) <= 0;
}

UnicodeString Injury::GetInjuryDurationText() const {
    struct Text {
        unsigned id;
        const char *minimum, *maximum;
    };
    // Indexed directly by injury type, with an unused first row. Types 1 to 5 have a fixed text; 6
    // to 9 share text 1470 and fill in its limits, so type 7 puts "2" and "3" in place of %minimum
    // and %maximum.
    static const Text kTexts[10] = {{0, nullptr, nullptr},   {1468, nullptr, nullptr}, {1469, nullptr, nullptr},
                                    {1469, nullptr, nullptr}, {1469, nullptr, nullptr}, {1469, nullptr, nullptr},
                                    {1470, "1", "3"},         {1470, "2", "3"},         {1470, "1", "4"},
                                    {1470, "2", "4"}};
    if (m_Type < 1 || m_Type > 9) return UnicodeString();
    const Text& t = kTexts[m_Type];
    UnicodeString text = GetText(TextID(t.id));
    if (t.minimum != nullptr) {
        UnicodeString minimum, maximum;
        minimum.BuildFromAsciiString(t.minimum);
        maximum.BuildFromAsciiString(t.maximum);
        text.ReplaceAllInstances("%minimum", minimum);
        text.ReplaceAllInstances("%maximum", maximum);
    }
    return text;
}

// ---- life

SeasonStatistics::SeasonStatistics() {
    for (BasicPlayerMatchStats& b : m_BasicPlayerMatchStats) b.Clear();
    for (PlayerMatchStats& r : m_PlayerMatchStats) r.Clear();
    for (TeamLastMatchStats& e : m_LastMatchStats)
        for (PlayerMatchStats& r : e.m_Records) r.Clear();
    for (auto& list : m_EndOfSeasonAwards)
        for (EndOfSeasonAward& a : list) a = EndOfSeasonAward();
}

// Empties the season's stores up to their counts. The end-of-season awards and the game-management
// records are left alone, so they carry over; the latter have ClearGameManagementStats.
void SeasonStatistics::Clear() {
    // Level form each season: the form byte is cleared with the rest.
    for (BasicPlayerMatchStats& b : m_BasicPlayerMatchStats) b.Clear();
    for (int i = 0; i < m_NumPlayerMatchStats; ++i) {
        m_PlayerMatchStats[std::size_t(i)].Clear();
        m_PlayerMatchStats[std::size_t(i)].SetTeamId(0);
    }
    m_NumPlayerMatchStats = 0;
    for (int i = 0; i < m_NumSeparateBookings; ++i) m_SeparateBookings[std::size_t(i)] = BookingCount();
    for (int i = 0; i < m_NumSuspensions; ++i) m_Suspensions[std::size_t(i)] = Suspension();
    for (int i = 0; i < m_NumSeparateSuspensions; ++i) m_SeparateSuspensions[std::size_t(i)] = Suspension();
    for (int i = 0; i < m_NumNotes; ++i) m_Notes[std::size_t(i)] = PlayerStatusNote();
    for (int i = 0; i < m_NumInjuries; ++i) m_Injuries[std::size_t(i)] = Injury();
    m_NumSeparateBookings = m_NumSuspensions = m_NumSeparateSuspensions = m_NumNotes = m_NumInjuries = 0;
    // Only the team id is reset. The old player records stay in the slot, hidden by the count, and
    // SetTeamLastMatchStats overwrites all of them when it takes the slot again.
    for (int i = 0; i < m_NumLastMatchStats; ++i) m_LastMatchStats[std::size_t(i)].m_TeamId = 0xffff;
    m_NumLastMatchStats = 0;
    m_NumAchievements = 0;
    m_PrizeMoney = m_TransferOutgoings = m_OpeningBalance = 0;
}

void SeasonStatistics::GetSquad(unsigned team, short* out) {
    // Filled with -1 first, so an unknown team gives a squad of empty slots and callers need no
    // check of their own. The array must have room for kSquadSlots entries.
    for (int i = 0; i < kSquadSlots; ++i) out[i] = -1;
    if (int(team) >= gStatsDatabase.GetNumTeams()) return;
    const TeamStats* stats = gStatsDatabase.GetTeamStats(short(team));
    if (stats == nullptr) return;
    for (int i = 0; i < kSquadSlots; ++i) out[i] = stats->GetSlot(i);
}

bool SeasonStatistics::IsHuman(unsigned team) { return gpSeason != nullptr && gpSeason->IsHumanTeam(short(team)); }

void SeasonStatistics::InitialisePlayerMatchStats() {
    // Mode 2 follows every team of the season, other modes only the teams of the humans' main
    // competition. CalculateEndOfSeasonAwards makes the same choice, so its rankings cover the
    // teams given detailed records here.
    const std::set<std::uint16_t> teams = GetTeamSet(gpSeason != nullptr && gpSeason->m_Mode == 2 ? 8 : 2);
    for (std::uint16_t team : teams) {
        short squad[kSquadSlots];
        GetSquad(team, squad);
        const TeamStats* stats = gStatsDatabase.GetTeamStats(short(team));
        const unsigned ownId = stats != nullptr ? stats->GetTeamId() : team;
        for (short player : squad) {
            if (Empty(player) || player < 0 || player >= kPlayers) continue;
            if (m_NumPlayerMatchStats >= kDetailedRecords) {
                std::fprintf(stderr, "career: the store of detailed records is full; player %d of team %u has none\n",
                             int(player), unsigned(team));
                continue;
            }
            // Records are appended to those already held and the count is not reset, so a second
            // run without Clear in between would add the players again.
            PlayerMatchStats& r = m_PlayerMatchStats[std::size_t(m_NumPlayerMatchStats++)];
            r.Clear();
            r.SetPlayerId(unsigned(player));
            // Team ids are kept to ten bits here, and GetPlayerMatchStatsPtr masks its argument
            // the same way; the two must agree or the record would not be found.
            r.SetTeamId(ownId & 0x3ff);
            m_BasicPlayerMatchStats[std::size_t(player)].SetHasRecords(true);
        }
    }
    // The players were appended team by team. Without this sort the bisection in
    // GetPlayerMatchStatsPtr would miss records.
    std::stable_sort(m_PlayerMatchStats.begin(), m_PlayerMatchStats.begin() + m_NumPlayerMatchStats,
                     ByPlayerThenTeam);
}

void SeasonStatistics::ClearGameManagementStats() {
    for (int i = 0; i < m_NumGameManagementStats; ++i) m_GameManagementStats[std::size_t(i)].Reset();
    m_NumGameManagementStats = 0;
}

void SeasonStatistics::ResetIncomingsAndOutgoings() {
    m_TransferOutgoings = 0;
    // Only the first human team's balance is taken as the opening balance; without a season or a
    // human team it is 0.
    const short first = gpSeason != nullptr ? gpSeason->GetFirstHumanTeamId() : short(-1);
    m_OpeningBalance = first >= 0 ? gStatsDatabase.GetTeamBankBalance(first) : 0;
}

// ---- form

int SeasonStatistics::GetPlayerForm(int player) const {
    if (player < 0 || player >= kPlayers) return 0;
    return m_BasicPlayerMatchStats[std::size_t(player)].m_Form;
}

void SeasonStatistics::SetPlayerForm(int player, int form) {
    if (player < 0 || player >= kPlayers) return;
    // The form is narrowed to a signed byte, so callers need to stay within -128 to 127. An
    // unknown player is ignored, and GetPlayerForm gives 0 for one.
    m_BasicPlayerMatchStats[std::size_t(player)].m_Form = std::int8_t(form);
}

// ---- player records

const PlayerMatchStats* SeasonStatistics::GetPlayerMatchStatsPtr(unsigned player, unsigned short team) const {
    // The store is sorted by player id: the player's records are found by
    // bisection, then the first of them for the team.
    const unsigned id = player & 0x7fff;
    const PlayerMatchStats* begin = m_PlayerMatchStats.data();
    const PlayerMatchStats* end = begin + m_NumPlayerMatchStats;
    // Team 0xffff accepts the first record of the player whatever its team. The loop passes over
    // the player's records only, since they stand next to each other in the sorted store.
    for (const PlayerMatchStats* r = std::lower_bound(
             begin, end, id, [](const PlayerMatchStats& a, unsigned value) { return a.GetPlayerId() < value; });
         r != end && r->GetPlayerId() == id; ++r)
        if (team == 0xffff || r->GetTeamId() == (team & 0x3ffu)) return r;
    return nullptr;
}

PlayerMatchStats* SeasonStatistics::GetPlayerMatchStatsPtr(unsigned player, unsigned short team) {
    // The const view selects the other overload; without it this method would call itself.
    return const_cast<PlayerMatchStats*>(std::as_const(*this).GetPlayerMatchStatsPtr(player, team));
}

// Returns a copy, so changes to it do not reach the store. The detailed record comes first, then
// one built from the basic figures; a player outside the store gets a cleared record that carries
// the id.
PlayerMatchStats SeasonStatistics::GetPlayerMatchStats(unsigned player, unsigned short team) const {
    if (const PlayerMatchStats* r = GetPlayerMatchStatsPtr(player, team)) return *r;
    const BasicPlayerMatchStats* basic = GetBasicPlayerMatchStats(player);
    if (basic == nullptr) {
        PlayerMatchStats none;
        none.Clear();
        none.SetPlayerId(player);
        return none;
    }
    return basic->MakeRecord(player);
}

BasicPlayerMatchStats* SeasonStatistics::GetBasicPlayerMatchStats(unsigned player) {
    return player < unsigned(kPlayers) ? &m_BasicPlayerMatchStats[player] : nullptr;
}

const BasicPlayerMatchStats* SeasonStatistics::GetBasicPlayerMatchStats(unsigned player) const {
    return player < unsigned(kPlayers) ? &m_BasicPlayerMatchStats[player] : nullptr;
}

PlayerMatchStats SeasonStatistics::GetPlayerLastMatchStats(unsigned player, unsigned team) const {
    for (int e = 0; e < m_NumLastMatchStats; ++e) {
        const TeamLastMatchStats& entry = m_LastMatchStats[std::size_t(e)];
        // Team 0xffff looks through every team's last match and takes the first that holds the
        // player.
        if (team != 0xffff && entry.m_TeamId != team) continue;
        const PlayerMatchStats* begin = entry.m_Records;
        const PlayerMatchStats* end = begin + TeamLastMatchStats::kRecords;
        // The search spans all slots of the entry, cleared ones included, which works because
        // SetTeamLastMatchStats sorts the whole array. A player who is not found gets a cleared
        // record.
        const PlayerMatchStats* at = std::lower_bound(
            begin, end, player & 0x7fff, [](const PlayerMatchStats& r, unsigned id) { return r.GetPlayerId() < id; });
        if (at != end && at->GetPlayerId() == (player & 0x7fff)) return *at;
    }
    PlayerMatchStats none;
    none.Clear();
    none.SetTeamId(0);
    none.SetPlayerId(player);
    return none;
}

// Stores the players of a team's latest match in place of the previous one, leaving out those with
// no minutes. The caller's array must reach 26 records for a team that already has an entry; for a
// new entry the first 16 are read.
void SeasonStatistics::SetTeamLastMatchStats(unsigned team, const PlayerMatchStats* records) {
    TeamLastMatchStats* entry = nullptr;
    int looked = 26;
    for (int e = 0; e < m_NumLastMatchStats; ++e)
        if (m_LastMatchStats[std::size_t(e)].m_TeamId == team) entry = &m_LastMatchStats[std::size_t(e)];
    if (entry == nullptr) {
        if (m_NumLastMatchStats >= kLastMatchTeams) {
            std::fprintf(stderr, "career: the last-match store is full; team %u's match is not kept\n", team);
            return;
        }
        entry = &m_LastMatchStats[std::size_t(m_NumLastMatchStats++)];
        entry->m_TeamId = std::uint16_t(team);
        looked = 16;
    }
    int n = 0;
    for (int i = 0; i < looked; ++i) {
        if (records[i].GetStatByType(P::STAT_MINUTES) == 0) continue;
        if (n >= TeamLastMatchStats::kRecords) {
            std::fprintf(stderr, "career: team %u's last match had more than 14 players; player %u is not kept\n",
                         team, records[i].GetPlayerId());
            continue;
        }
        entry->m_Records[n++] = records[i];
    }
    // Slots left from a longer previous list are cleared, so players of an older match do not
    // remain.
    for (; n < TeamLastMatchStats::kRecords; ++n) entry->m_Records[n].Clear();
    std::stable_sort(entry->m_Records, entry->m_Records + TeamLastMatchStats::kRecords, ByPlayerThenTeam);
}

void SeasonStatistics::AddMatchStatsToSeason(const PlayerMatchStats& record) {
    BasicPlayerMatchStats* basic = GetBasicPlayerMatchStats(record.GetPlayerId());
    if (basic == nullptr) return;
    // The flag decides where the figures go: into the detailed record of that player and team, or
    // into the basic counts. Players with the flag set but no record for this team get nothing
    // added.
    if (basic->HasRecords()) {
        if (PlayerMatchStats* r = GetPlayerMatchStatsPtr(record.GetPlayerId(), std::uint16_t(record.GetTeamId())))
            r->Accumulate(record);
        return;
    }
    // The sums stop at 16383 minutes, 15 sendings-off and 63 yellow cards. A second yellow and a
    // direct red both count as a sending-off.
    basic->SetMinutes(std::min(basic->GetMinutes() + record.GetStatByType(P::STAT_MINUTES), 16383u));
    basic->SetSendingsOffCount(std::min(basic->GetSendingsOffCount() +
                                            record.GetStatByType(P::STAT_SECOND_YELLOW_SENDINGS_OFF) +
                                            record.GetStatByType(P::STAT_RED_CARDS),
                                        15u));
    basic->SetYellowCardCount(std::min(basic->GetYellowCardCount() + record.GetStatByType(P::STAT_YELLOW_CARDS), 63u));
}

void SeasonStatistics::AddPlayerMatchStatsRecord(short player, short team) {
    const unsigned id = unsigned(std::uint16_t(player)) & 0x7fff;
    if (m_NumPlayerMatchStats >= kDetailedRecords) {
        // The last record gives way.
        const unsigned dropped = m_PlayerMatchStats[kDetailedRecords - 1].GetPlayerId();
        // The count is lowered before the lookup, so the dropped record itself is not found. The
        // player loses the flag only when no other detailed record of theirs remains.
        --m_NumPlayerMatchStats;
        if (GetPlayerMatchStatsPtr(dropped, 0xffff) == nullptr)
            if (BasicPlayerMatchStats* b = GetBasicPlayerMatchStats(dropped)) b->SetHasRecords(false);
    }
    // The new record goes in front of the player's existing ones, which keeps the order by player
    // id. Until the store is sorted again, a lookup for any team therefore finds the newest record
    // first.
    int at = 0;
    while (at < m_NumPlayerMatchStats && m_PlayerMatchStats[std::size_t(at)].GetPlayerId() < id) ++at;
    for (int i = m_NumPlayerMatchStats; i > at; --i)
        m_PlayerMatchStats[std::size_t(i)] = m_PlayerMatchStats[std::size_t(i - 1)];
    PlayerMatchStats& r = m_PlayerMatchStats[std::size_t(at)];
    r.Clear();
    r.SetPlayerId(id);
    r.SetTeamId(unsigned(std::uint16_t(team)));
    ++m_NumPlayerMatchStats;
    if (BasicPlayerMatchStats* b = GetBasicPlayerMatchStats(id)) b->SetHasRecords(true);
}

// Compacts the store in place, which keeps it sorted, and clears the tail. The cleared flag sends
// the player's later figures to the basic record.
void SeasonStatistics::RemovePlayerMatchStatsRecords(short player) {
    const unsigned id = unsigned(std::uint16_t(player)) & 0x7fff;
    int kept = 0;
    for (int i = 0; i < m_NumPlayerMatchStats; ++i)
        if (m_PlayerMatchStats[std::size_t(i)].GetPlayerId() != id)
            m_PlayerMatchStats[std::size_t(kept++)] = m_PlayerMatchStats[std::size_t(i)];
    for (int i = kept; i < m_NumPlayerMatchStats; ++i) m_PlayerMatchStats[std::size_t(i)].Clear();
    m_NumPlayerMatchStats = kept;
    if (BasicPlayerMatchStats* b = GetBasicPlayerMatchStats(id)) b->SetHasRecords(false);
}

void SeasonStatistics::UpdateWithTransfer(unsigned player, unsigned fromTeam, unsigned toTeam, unsigned fee) {
    BasicPlayerMatchStats* basic = GetBasicPlayerMatchStats(player);
    if (basic == nullptr) return;
    const bool fromHuman = IsHuman(fromTeam), toHuman = IsHuman(toTeam);
    // A player who moves into the humans' league division starts to be followed in detail from
    // here on. One who already has detailed records is not given a record for the new team.
    if (!basic->HasRecords() && gpSeason != nullptr && gpSeason->GetHumansLeagueDivisionTeamIds().count(std::uint16_t(toTeam)))
        AddPlayerMatchStatsRecord(short(player), short(toTeam));
    basic->SetTransferred(true);
    const std::set<std::uint16_t> type2 = GetTeamSet(3);
    // Marks a player who already has minutes this season and arrives in a type 2 competition from
    // a team outside all of them. GetPlayerRankings leaves such players out of team sets 3, 4 and
    // 6 unless their team is human.
    if (type2.count(std::uint16_t(toTeam)) && !type2.count(std::uint16_t(fromTeam)) && basic->GetMinutes() != 0)
        basic->SetJoinedFromOutside(true);
    // Each human side books its own part of the deal, so a transfer between two human teams counts
    // as income for one and spending for the other.
    if (fromHuman) AddTransferIncome(fromTeam, fee);
    if (toHuman) {
        AddTransferSpending(toTeam, fee);
        m_TransferOutgoings += fee;
    }
}

// ---- team sets and rankings

std::set<std::uint16_t> SeasonStatistics::GetTeamSet(unsigned teamSet) const {
    std::set<std::uint16_t> teams;
    // Without a season every set is empty, even 5 and 7, which otherwise come from the database
    // alone.
    if (gpSeason == nullptr) return teams;
    // Collects the teams of competitions of either type; a caller that wants a single type passes
    // it twice. The id 0xffff is a place without a team.
    auto addCompetitionsOf = [&](int typeA, int typeB) {
        for (const Competition* c : gpSeason->GetCompetitions()) {
            if (c->GetDesc() == nullptr) continue;
            const int type = c->GetDesc()->m_CompetitionType;
            if (type != typeA && type != typeB) continue;
            for (std::uint16_t t : c->GetTeamSet())
                if (t != 0xffff) teams.insert(t);
        }
    };
    switch (teamSet) {
    case 1:
        for (short t : gpSeason->GetHumanTeamIds()) teams.insert(std::uint16_t(t));
        break;
    case 2:
        if (const Competition* c = gpSeason->GetHumansMainCompetition())
            for (std::uint16_t t : c->GetTeamSet())
                if (t != 0xffff) teams.insert(t);
        break;
    case 3: addCompetitionsOf(2, 2); break;
    case 4: addCompetitionsOf(2, 8); break;
    case 5:
    case 7:
        for (int t = 0; t < gStatsDatabase.GetNumTeams(); ++t) teams.insert(std::uint16_t(t));
        break;
    case 6: addCompetitionsOf(8, 8); break;
    case 8:
        for (std::uint16_t t : gpSeason->GetAllTeamIds())
            if (t != 0xffff) teams.insert(t);
        break;
    default: break;
    }
    return teams;
}

std::vector<PlayerRanking> SeasonStatistics::GetPlayerRankings(unsigned maxCount, unsigned category,
                                                               unsigned teamSet, unsigned teamId) const {
    std::vector<PlayerRanking> result;
    // Categories start at 1, so category 1 reads row 0 of the column table and the test keeps the
    // index inside its 18 rows.
    if (category < 1 || category > 18) return result;
    const StatColumn& column = kStatColumnTable[category - 1];
    // Keeper handling is estimated as the keepers' pass completion.
    const auto estimate = category == 18 ? &BasicPlayerMatchStats::GetBasicPassCompletion : column.basic;
    // Categories 13 to 16 and 18 rank goalkeepers, 17 ranks everybody and the rest rank outfield
    // players.
    const bool keepers = category >= 13 && category != 17, everybody = category == 17;
    const unsigned capacity = maxCount == 0 ? 1 : maxCount;
    std::set<std::uint16_t> teams;
    // Set 1 with a team id ranks that one team; team id 0 stands for all human teams, so team 0
    // cannot be asked for alone.
    if (teamSet == 1 && teamId != 0)
        teams.insert(std::uint16_t(teamId));
    else
        teams = GetTeamSet(teamSet);
    // Kept in order of value, highest first; equal values in insertion order.
    std::vector<std::pair<PlayerRanking, bool>> kept;
    for (std::uint16_t team : teams) {
        short squad[kSquadSlots];
        GetSquad(team, squad);
        const TeamStats* stats = gStatsDatabase.GetTeamStats(short(team));
        const unsigned ownId = stats != nullptr ? stats->GetTeamId() : team;
        const bool human = IsHuman(team);
        for (short player : squad) {
            if (Empty(player) || player < 0 || player >= kPlayers) continue;
            const BasicPlayerMatchStats& basic = m_BasicPlayerMatchStats[std::size_t(player)];
            if ((teamSet == 3 || teamSet == 4 || teamSet == 6) && !human && basic.JoinedFromOutside()) continue;
            if (!everybody && IsGoalkeeper(unsigned(player)) != keepers) continue;
            unsigned value;
            const PlayerMatchStats* r =
                basic.HasRecords() ? GetPlayerMatchStatsPtr(unsigned(player), std::uint16_t(ownId)) : nullptr;
            // A detailed record gives the real figure. Other players get an estimate from their
            // basic record, raised to 0 when it is negative so that the unsigned value does not
            // become huge.
            if (r != nullptr)
                value = column.record(*r);
            else
                value = unsigned(std::max((basic.*estimate)(unsigned(player)), 0));
            const PlayerRanking entry{std::uint16_t(player), std::uint16_t(value), std::uint16_t(ownId)};
            auto place = [&]() {
                // Inserting before the first lower value puts an equal one behind those already
                // there. With 9, 7, 5 kept, a new 7 lands third.
                auto it = std::find_if(kept.begin(), kept.end(),
                                       [&](const auto& k) { return k.first.m_Value < entry.m_Value; });
                kept.insert(it, {entry, human});
            };
            if (kept.size() < capacity) {
                place();
                continue;
            }
            // The lowest kept entry (among equal lowest, the one inserted
            // last): a human team's player takes its place on an equal value.
            const PlayerRanking& lowest = kept.back().first;
            // With 9 and 7 kept and room for two, another 7 replaces the last entry if it belongs
            // to a human team and is dropped otherwise. An 8 replaces it in either case.
            if (entry.m_Value > lowest.m_Value || (human && entry.m_Value == lowest.m_Value)) {
                kept.pop_back();
                place();
            }
        }
    }
    for (const auto& k : kept) result.push_back(k.first);
    return result;
}

void SeasonStatistics::CalculateEndOfSeasonAwards() {
    static const struct {
        int type;
        unsigned category;
    } kAwards[] = {{AWARD_TOP_SCORER, 1}, {AWARD_ASSISTS, 2}, {AWARD_TACKLES, 7},
                   {AWARD_POINTS, 17},    {AWARD_KEEPER, 18}, {AWARD_DISCIPLINE, 11}};
    // The same choice of teams as in InitialisePlayerMatchStats.
    const unsigned teamSet = gpSeason != nullptr && gpSeason->m_Mode == 2 ? 8 : 2;
    for (const auto& award : kAwards) {
        const std::vector<PlayerRanking> ranking = GetPlayerRankings(1, award.category, teamSet, 0);
        // A season whose ranking finds nobody gives no award.
        if (ranking.empty()) continue;
        EndOfSeasonAward* list = m_EndOfSeasonAwards[award.type];
        // Moves the earlier seasons back by one, starting from the oldest, which falls off the
        // end; entry 0 is then free for this season. Calling the method twice for a season would
        // store its winners twice.
        for (int i = kAwardSeasons - 1; i > 0; --i) list[i] = list[i - 1];
        const PlayerStats* player = gStatsDatabase.GetPlayerStats(short(ranking[0].m_PlayerId));
        list[0] = EndOfSeasonAward();
        // The name is stored by its surname id and not by player, so the entry does not need the
        // player's record later. It is 0 when the database has no such player.
        list[0].m_SurnameId = player != nullptr ? std::uint16_t(player->U16(2)) : 0;
        list[0].m_TeamId = ranking[0].m_TeamId;
        list[0].m_Value = ranking[0].m_Value;
    }
    // The league career's season ends with its report.
    if (gpSeason != nullptr && gpSeason->m_Mode == 1 && News() != nullptr && News()->buildReport != nullptr)
        News()->buildReport(m_Achievements.data(), m_NumAchievements);
}

// Types outside 1 to 5 all give list 0, so the index stays in range and the result is not null.
// The list holds kAwardSeasons entries, newest first.
const EndOfSeasonAward* SeasonStatistics::GetEndOfSeasonAwards(int type) const {
    return m_EndOfSeasonAwards[type >= 1 && type <= 5 ? type : 0];
}

// ---- game management

TeamRecordStats* SeasonStatistics::GetGameManagementStat(unsigned team) {
    for (int i = 0; i < m_NumGameManagementStats; ++i)
        if (m_GameManagementStats[std::size_t(i)].m_TeamId == team) return &m_GameManagementStats[std::size_t(i)];
    if (m_NumGameManagementStats >= kGameManagementStats) {
        std::fprintf(stderr, "career: the game-management store is full; team %u has no record\n", team);
        return nullptr;
    }
    TeamRecordStats& r = m_GameManagementStats[std::size_t(m_NumGameManagementStats++)];
    r = TeamRecordStats(std::uint16_t(team));
    return &r;
}

int SeasonStatistics::GetNumTeamUsers(unsigned team) const {
    // The -1 for a team that is not human makes the callers' loops from 1 to this number run zero
    // times.
    if (!IsHuman(team)) return -1;
    // A human team outside the current match counts as one user, whom GetTeamUser then takes from
    // pad 0.
    if (team != gMatchAdmin.m_HomeTeamId && team != gMatchAdmin.m_AwayTeamId) return 1;
    const int side = team == gMatchAdmin.m_HomeTeamId ? 0 : 2;
    int n = 0;
    for (int pad = 0; pad < 8; ++pad)
        if (gMatchData.GetPadTeam(pad) == side && gMatchData.GetPadUser(pad) != 0) ++n;
    return n;
}

// Users are counted from 1 in pad order and the result is an index from 0. With pads 2 and 5 on
// the team's side, n = 2 gives the user of pad 5. The -1 for no user is turned away by UserStat
// and by RecordTrophyWin's own range check.
int SeasonStatistics::GetTeamUser(unsigned team, int n) const {
    if (!IsHuman(team)) return -1;
    if (team != gMatchAdmin.m_HomeTeamId && team != gMatchAdmin.m_AwayTeamId)
        return int(gMatchData.GetPadUser(0)) - 1;
    const int side = team == gMatchAdmin.m_HomeTeamId ? 0 : 2;
    for (int pad = 0, found = 0; pad < 8; ++pad)
        if (gMatchData.GetPadTeam(pad) == side && gMatchData.GetPadUser(pad) != 0 && ++found == n)
            return int(gMatchData.GetPadUser(pad)) - 1;
    return -1;
}

namespace {

// Finds or adds the user's lasting totals for one team in the profile. Null means a user index out
// of range or no record that could be added.
TeamRecordStats* UserStat(int user, unsigned team) {
    if (user < 0 || user >= UserProfile::kUserRecords) return nullptr;
    UserRecord& record = X5GameSettings::m_UserProfile.GetUserRecord(user);
    for (TeamRecordStats* s = record.GetTotalManagementStatsBegin(); s != record.GetTotalManagementStatsEnd(); ++s)
        if (s->m_TeamId == team) return s;
    TeamRecordStats* s = record.AddTotalManagementStat();
    if (s != nullptr) *s = TeamRecordStats(std::uint16_t(team));
    return s;
}

}  // namespace

TeamRecordStats* SeasonStatistics::GetUserGameManagementStat(unsigned team, int n) {
    return UserStat(GetTeamUser(team, n), team);
}

// Takes profile user 0 whatever the pads say, unlike GetUserGameManagementStat. Transfers are
// booked to this user.
TeamRecordStats* SeasonStatistics::GetMainUserGameManagementStat(unsigned team) { return UserStat(0, team); }

void SeasonStatistics::AddMatchResultToGameManagementStats(unsigned team, int goalsFor, int goalsAgainst, int result,
                                                           unsigned yellowCards, unsigned sendingsOff) {
    for (int n = 1; n <= GetNumTeamUsers(team); ++n)
        if (TeamRecordStats* r = GetUserGameManagementStat(team, n))
            r->AddMatch(goalsFor, goalsAgainst, result, yellowCards, sendingsOff);
    // The users' own totals above are kept in every mode, the season's record for the team only
    // when a season runs with a mode other than 0.
    if (gpSeason == nullptr || gpSeason->m_Mode == 0) return;
    if (TeamRecordStats* r = GetGameManagementStat(team))
        r->AddMatch(goalsFor, goalsAgainst, result, yellowCards, sendingsOff);
}

void SeasonStatistics::AddTrophyToGameManagementStats(unsigned team) {
    for (int n = 1; n <= GetNumTeamUsers(team); ++n)
        if (TeamRecordStats* r = GetUserGameManagementStat(team, n)) {
            // Stamp follows the change on each record that is touched, as in the transfer methods
            // below.
            ++r->m_TrophiesWon;
            r->Stamp();
        }
    if (TeamRecordStats* r = GetGameManagementStat(team)) {
        ++r->m_TrophiesWon;
        r->Stamp();
    }
}

void SeasonStatistics::RecordTrophyWin(unsigned competition, unsigned team) {
    // Ids 91 and 89 are counted under 92 and 90. This happens before the lookup, so the
    // competition examined and the trophy recorded are the same one.
    if (competition == 91) competition = 92;
    if (competition == 89) competition = 90;
    const Competition* c = gpSeason != nullptr ? gpSeason->GetCompetition(competition) : nullptr;
    if (c != nullptr && c->IsHumanComp() && c->HasHumanTeam()) {
        // A trophy whose every match was simulated is not recorded.
        const CompHuman& comp = static_cast<const CompHuman&>(*c);
        // A competition without any matches still records its trophy, because `any` stays false.
        // One match that was played, or that is no longer found in gAllMatches, is enough to
        // record it as well.
        bool any = false, allSimulated = true;
        for (unsigned r = 0; r < comp.GetNumRounds(); ++r)
            for (std::uint16_t id : comp.GetRound(r)->GetMatches()) {
                any = true;
                const Match* m = gAllMatches.Get(id);
                if (m == nullptr || !m->IsSimulated()) allSimulated = false;
            }
        if (any && allSimulated) return;
    }
    for (int n = 1; n <= GetNumTeamUsers(team); ++n) {
        const int user = GetTeamUser(team, n);
        if (user >= 0 && user < UserProfile::kUserRecords)
            X5GameSettings::m_UserProfile.GetUserRecord(user).AwardTrophy(
                int(competition), Difficulty(gpSeason != nullptr ? gpSeason->m_RecordsSetting : 0), short(team));
    }
    AddTrophyToGameManagementStats(team);
}

void SeasonStatistics::AddTransferSpending(unsigned team, std::uint64_t fee) {
    // The same fee goes to the main user's lasting totals and to the season's record; either can
    // be null and is then skipped without affecting the other.
    for (TeamRecordStats* r : {GetMainUserGameManagementStat(team), GetGameManagementStat(team)})
        if (r != nullptr) {
            r->m_TransferSpending += fee;
            r->Stamp();
        }
}

void SeasonStatistics::AddTransferIncome(unsigned team, std::uint64_t fee) {
    for (TeamRecordStats* r : {GetMainUserGameManagementStat(team), GetGameManagementStat(team)})
        if (r != nullptr) {
            r->m_TransferIncome += fee;
            r->Stamp();
        }
}

// ---- achievements

void SeasonStatistics::AddSeasonAchievement(int kind, unsigned competition, unsigned team) {
    // A full list gives its last record to the new one.
    if (m_NumAchievements >= kAchievements) m_NumAchievements = kAchievements - 1;
    SeasonAchievement& a = m_Achievements[m_NumAchievements++];
    a.m_Kind = kind;
    a.m_CompetitionId = std::uint16_t(competition);
    a.m_TeamId = std::uint16_t(team);
    // The slot may hold an achievement of an earlier season. Setting -1 makes GetReportPriority
    // work the value out again instead of returning the old one.
    a.m_Priority = -1;
}

// Works out the value once and keeps it in the record, with -1 meaning not yet known. Listed
// competition ids come first, and any other goes by its competition type: id 61 gives 20, while an
// unlisted competition of type 12 gives 70. An unknown competition gives 1.
int SeasonAchievement::GetReportPriority(SeasonAchievement& record) {
    if (record.m_Priority != -1) return record.m_Priority;
    int p = 1;
    switch (record.m_CompetitionId) {
    case 9: p = 17; break;
    case 13: p = 15; break;
    case 14: p = 5; break;
    case 16: p = 10; break;
    case 18: p = 1; break;
    case 61: case 79: p = 20; break;
    case 90: case 92: p = 30; break;
    case 255: p = 90; break;
    default: {
        const Competition* c = gpSeason != nullptr ? gpSeason->GetCompetition(record.m_CompetitionId) : nullptr;
        const int type = c != nullptr && c->GetDesc() != nullptr ? c->GetDesc()->m_CompetitionType : 0;
        switch (type) {
        case 1: p = 40; break;
        case 2: case 8: p = 30; break;
        case 3: p = 50; break;
        case 10: p = 60; break;
        case 11: p = 45; break;
        case 12: p = 70; break;
        default: p = 1; break;
        }
    }
    }
    record.m_Priority = std::int16_t(p);
    return p;
}

// Puts the higher priority first and, for equal priorities, the higher kind. The const is cast
// away because GetReportPriority may store its result in the record.
int SeasonAchievement::Compare(const void* pa, const void* pb) {
    SeasonAchievement& a = *static_cast<SeasonAchievement*>(const_cast<void*>(pa));
    SeasonAchievement& b = *static_cast<SeasonAchievement*>(const_cast<void*>(pb));
    const int x = GetReportPriority(a), y = GetReportPriority(b);
    if (x != y) return x > y ? -1 : 1;
    return a.m_Kind > b.m_Kind ? -1 : 1;
}

void SeasonStatistics::SortSeasonAchievements(SeasonAchievement* list, int count) {
    if (list == nullptr || count <= 1) return;
    // The priorities are worked out first, so the comparison only reads.
    for (int i = 0; i < count; ++i) SeasonAchievement::GetReportPriority(list[i]);
    std::qsort(list, std::size_t(count), sizeof *list, SeasonAchievement::Compare);
}

// ---- injuries and suspensions: queries

int SeasonStatistics::GetBookingScope(unsigned competition) const {
    const CompDesc* desc = DescOf(competition);
    return desc != nullptr ? desc->m_BookingScope : 0;
}

SeasonStatistics::SuspensionList SeasonStatistics::GetSuspensionList(unsigned competition) const {
    // Scope 3 keeps bans in a list of its own, and all other scopes share the main one. A player
    // banned under scope 3 can therefore still play elsewhere, and the other way round.
    return GetBookingScope(competition) == 3 ? LIST_SEPARATE : LIST_SUSPENSIONS;
}

const Suspension* SeasonStatistics::FindSuspension(unsigned player, SuspensionList list) const {
    const Suspension* s = GetSuspensions(list);
    for (int i = 0; i < ListCount(list); ++i)
        if (s[i].m_PlayerId == player) return &s[i];
    return nullptr;
}

Suspension* SeasonStatistics::FindSuspension(unsigned player, SuspensionList list) {
    return const_cast<Suspension*>(std::as_const(*this).FindSuspension(player, list));
}

bool SeasonStatistics::IsPlayerSuspended(short player, int competition) const {
    return FindSuspension(unsigned(std::uint16_t(player)), GetSuspensionList(unsigned(competition))) != nullptr;
}

bool SeasonStatistics::IsPlayerInjured(short player) const { return GetPlayerInjury(player) != nullptr; }

const Injury* SeasonStatistics::GetPlayerInjury(int player) const {
    // The player is compared as 16 bits, the width in which the store keeps it. The pointer is
    // good only until an injury is added or removed, since both shift the entries.
    for (int i = 0; i < m_NumInjuries; ++i)
        if (m_Injuries[std::size_t(i)].m_PlayerId == unsigned(std::uint16_t(player))) return &m_Injuries[std::size_t(i)];
    return nullptr;
}

BookingCount* SeasonStatistics::FindBooking(unsigned player) {
    for (int i = 0; i < m_NumSeparateBookings; ++i)
        if (m_SeparateBookings[std::size_t(i)].m_PlayerId == player) return &m_SeparateBookings[std::size_t(i)];
    return nullptr;
}

void SeasonStatistics::GetSeparateBookings(unsigned player, int& yellowCards, int& sendingsOff) const {
    // Both results are set to zero first, so a player without an entry reads as having no separate
    // cards.
    yellowCards = sendingsOff = 0;
    for (int i = 0; i < m_NumSeparateBookings; ++i)
        if (m_SeparateBookings[std::size_t(i)].m_PlayerId == player) {
            yellowCards = m_SeparateBookings[std::size_t(i)].m_YellowCards;
            sendingsOff = m_SeparateBookings[std::size_t(i)].m_SendingsOff;
            return;
        }
}

int SeasonStatistics::GetNumInjuredPlayers(unsigned team) const {
    short squad[kSquadSlots];
    GetSquad(team, squad);
    int n = 0;
    for (short p : squad)
        if (!Empty(p) && IsPlayerInjured(p)) ++n;
    return n;
}

int SeasonStatistics::GetNumSuspendedPlayers(unsigned team, unsigned competition) const {
    short squad[kSquadSlots];
    GetSquad(team, squad);
    int n = 0;
    for (short p : squad)
        if (!Empty(p) && IsPlayerSuspended(p, int(competition))) ++n;
    return n;
}

unsigned SeasonStatistics::GetSoonestReturningPlayer(unsigned team) const {
    short squad[kSquadSlots];
    GetSquad(team, squad);
    // The result is 0 when nobody is injured, which is also a valid player number; callers look
    // the injury up again before acting on it. Of equal dates the first in squad order wins.
    unsigned best = 0;
    Date soonest(2070, 12, 31);
    for (short p : squad) {
        const Injury* injury = Empty(p) ? nullptr : GetPlayerInjury(p);
        if (injury != nullptr && Date::Compare(injury->m_ReturnDate, soonest) < 0) {
            soonest = injury->m_ReturnDate;
            best = unsigned(p);
        }
    }
    return best;
}

unsigned SeasonStatistics::GetShortestSuspendedPlayer(unsigned team, unsigned competition) const {
    short squad[kSquadSlots];
    GetSquad(team, squad);
    unsigned best = 0;
    // The count of matches is a byte, so 256 lies above any entry and the first suspended player
    // found is taken. As with injuries, 0 can also mean that nobody was found.
    int fewest = 256;
    const SuspensionList list = GetSuspensionList(competition);
    for (short p : squad) {
        const Suspension* s = Empty(p) ? nullptr : FindSuspension(unsigned(p), list);
        if (s != nullptr && s->m_Matches < fewest) {
            fewest = s->m_Matches;
            best = unsigned(p);
        }
    }
    return best;
}

int SeasonStatistics::GetPlayerDisciplinaryPoints(unsigned player) const {
    const BasicPlayerMatchStats* b = GetBasicPlayerMatchStats(player);
    if (b == nullptr) return 0;
    int yellow, off;
    GetSeparateBookings(player, yellow, off);
    // Separate cards are included in the basic counts and are taken out here. With 3 yellows and 1
    // sending-off in all, of which 1 yellow is separate, the result is 2 * 1 + 3 - 1 = 4.
    return 2 * int(b->GetSendingsOffCount()) + int(b->GetYellowCardCount()) - (2 * off + yellow);
}

int SeasonStatistics::GetTeamDisciplinaryPoints(unsigned team) const {
    short squad[kSquadSlots];
    GetSquad(team, squad);
    int sum = 0;
    for (short p : squad)
        if (!Empty(p)) sum += GetPlayerDisciplinaryPoints(unsigned(p));
    return sum;
}

// The number of injuries a player may have in a season before ProcessInjuries stops giving more.
// An ability of 45 gives 3, or 2 in a human team; from 80 upwards it is 1 for both, so the limit
// does not fall to zero.
int SeasonStatistics::GetInjuryLimit(unsigned player, bool human) const {
    const int a = InjuryAbility(player);
    if (gpSeason != nullptr && (gpSeason->m_Mode == 6 || gpSeason->m_Mode == 7)) return a < 50 ? 2 : 1;
    int limit = a < 30 ? 4 : a < 60 ? 3 : a < 80 ? 2 : 1;
    if (human && a < 80) --limit;
    return limit;
}

// The match's injury code sets the lowest type and the spread, and a higher ability pulls the draw
// down. For code 1 and ability 50, 2.8 * 50 / 100 + 0.1 = 1.5 is cut to 1, so draws of 2 and 1
// give 1 + (2 + 1 - 1) = 3. The highest result is 7 + 2 = 9, the last type that Injury knows.
int SeasonStatistics::DrawInjuryType(int code, unsigned player) const {
    int s = 0, base = 4;
    switch (code) {
    case 1: s = 3; base = 1; break;
    case 2: s = 3; base = 2; break;
    case 3:
    case 4: s = 3; base = 3; break;
    case 5: s = 2; base = 5; break;
    case 6: s = 2; base = 6; break;
    case 7:
    case 8: s = 2; base = 7; break;
    default: break;
    }
    int r1 = 0, r2 = 0;
    // Codes without a spread give type 4 directly; the test also keeps the remainder from dividing
    // by zero.
    if (s > 0) {
        r1 = int(MathUtil::IntFastRand(unsigned(2 * s))) % s;
        r2 = int(MathUtil::IntFastRand(unsigned(2 * s))) % s;
    }
    const int a = InjuryAbility(player);
    int v = r1 + r2 - int((float(s) - 0.2f) * float(a) / 100.0f + 0.1f);
    // The sum of two draws can exceed the spread, and the ability can take it below zero. The
    // clamp keeps the type within the code's own range.
    v = std::clamp(v, 0, s);
    return base + v;
}

// ---- changes

void SeasonStatistics::RemoveInjury(unsigned player) {
    for (int i = 0; i < m_NumInjuries; ++i)
        if (m_Injuries[std::size_t(i)].m_PlayerId == player) {
            RemoveAt(m_Injuries, m_NumInjuries, i);
            return;
        }
}

void SeasonStatistics::RemoveSuspension(unsigned player, SuspensionList list) {
    // A reference, because RemoveAt lowers the list's own count through it.
    int& count = list == LIST_SEPARATE ? m_NumSeparateSuspensions : m_NumSuspensions;
    for (int i = 0; i < count; ++i) {
        if (GetSuspensions(list)[i].m_PlayerId != player) continue;
        if (list == LIST_SEPARATE)
            RemoveAt(m_SeparateSuspensions, count, i);
        else
            RemoveAt(m_Suspensions, count, i);
        return;
    }
}

void SeasonStatistics::AddInjury(unsigned player, int type) {
    // A full store drops its last entry to make room.
    InsertByPlayer(m_Injuries, m_NumInjuries, Injury(player, type), true, "injuries");
}

// Turns a match's points m, 1 for a yellow and 2 for a sending-off, into a ban. The player's
// counts must not yet include this match, since the points before and after m are compared. A
// negligible case is no ban at all: a yellow that completes no step returns without an entry.
void SeasonStatistics::AddSuspension(unsigned player, int m, int scope, bool human, unsigned team) {
    const BasicPlayerMatchStats* b = GetBasicPlayerMatchStats(player);
    if (b == nullptr || scope < 1 || scope > 4) return;  // no points rule for other scopes
    int yellow, off;
    GetSeparateBookings(player, yellow, off);
    int points, sendings, divisor;
    SuspensionList list = LIST_SUSPENSIONS;
    if (scope == 3) {
        // Scope 3 counts the separate cards alone, scope 4 counts all cards, and scopes 1 and 2
        // count all but the separate ones. A step is reached every 2 points under scopes 3 and 4,
        // and every 5 under the others.
        points = yellow + 2 * off;
        sendings = off;
        divisor = 2;
        list = LIST_SEPARATE;
    } else if (scope == 4) {
        points = int(b->GetYellowCardCount()) + 2 * int(b->GetSendingsOffCount());
        sendings = int(b->GetSendingsOffCount());
        divisor = 2;
    } else {
        points = (int(b->GetYellowCardCount()) - yellow) + 2 * (int(b->GetSendingsOffCount()) - off);
        sendings = int(b->GetSendingsOffCount()) - off;
        divisor = 5;
    }
    int previous = sendings + points / divisor;
    int ban = 0;
    // Under scope 1 a player with four yellows gets one more: 4 / 5 = 0 is below 5 / 5 = 1, so the
    // ban is 0 + 1 = 1 match. Earlier sendings-off and steps already passed make it longer.
    if (points / divisor < (points + m) / divisor) {
        ban = previous + 1;
        previous = ban;
    }
    // A sending-off always brings a ban. Under scope 1 a first one with no cards before gives 0 +
    // 1 + 0 = 1 match; with one earlier sending-off the sum is 0 + 1 + 1 = 2.
    if (m >= 2) ban = ban + 1 + previous;
    if (ban == 0) return;
    // The longest ban is one match under scope 4, two under scope 3 and three otherwise.
    ban = std::min(ban, scope == 4 ? 1 : scope == 3 ? 2 : 3);
    Suspension entry;
    entry.m_PlayerId = std::uint16_t(player);
    entry.m_Matches = std::uint8_t(ban);
    const bool added = list == LIST_SEPARATE
                           ? InsertByPlayer(m_SeparateSuspensions, m_NumSeparateSuspensions, entry, false, "suspensions")
                           : InsertByPlayer(m_Suspensions, m_NumSuspensions, entry, false, "suspensions");
    // News goes out only for a ban that was really stored, since a full list refuses the entry.
    if (added && human && News() != nullptr) News()->suspension(team, player, ban, scope);
}

void SeasonStatistics::AddPlayerStatusNote(int kind, unsigned player, int value) {
    // A full list drops the new note without a message. Kind and value are kept to four bits each,
    // enough for the injury types 1 to 9.
    if (m_NumNotes >= kUsableNotes) return;
    PlayerStatusNote& n = m_Notes[std::size_t(m_NumNotes++)];
    n.m_PlayerId = std::uint16_t(player);
    n.m_Kind = std::uint8_t(kind & 0xf);
    n.m_Value = std::uint8_t(value & 0xf);
    n.m_Countdown = 3;
}

void SeasonStatistics::DeclareFit(unsigned team, unsigned player, bool human) {
    const Injury* injury = GetPlayerInjury(int(player));
    if (injury == nullptr) return;
    if (human) {
        if (News() != nullptr) News()->injuryReturn(team, player);
        // The injury is read here, before RemoveInjury shifts the store and leaves the pointer on
        // another entry. The type goes into the note because UpdateAfterMatch treats type 2
        // differently.
        AddPlayerStatusNote(PlayerStatusNote::BACK_FROM_INJURY, player, injury->m_Type);
    }
    RemoveInjury(player);
}

// ---- after a match

void SeasonStatistics::ProcessInjuryReturns(unsigned team) {
    short squad[kSquadSlots];
    GetSquad(team, squad);
    const bool human = IsHuman(team);
    for (short p : squad) {
        const Injury* injury = Empty(p) ? nullptr : GetPlayerInjury(p);
        // The squad is a copy and each injury is looked up afresh, so removing entries during the
        // loop is harmless.
        if (injury != nullptr && injury->HasExpired()) DeclareFit(team, unsigned(p), human);
    }
}

// Counts one match of the given competition's list for every banned player of the squad. A ban of
// two goes from 2 to 1 after the first match and is removed after the second; bans in the other
// list do not move.
void SeasonStatistics::ServeSuspensions(unsigned team, unsigned competition) {
    short squad[kSquadSlots];
    GetSquad(team, squad);
    const bool human = IsHuman(team);
    const SuspensionList list = GetSuspensionList(competition);
    for (short p : squad) {
        Suspension* s = Empty(p) ? nullptr : FindSuspension(unsigned(p), list);
        if (s == nullptr) continue;
        if (s->m_Matches > 1) {
            --s->m_Matches;
        } else if (s->m_Matches == 1) {
            // The pointer s must not be used after this call, because the entries behind it have
            // moved up.
            RemoveSuspension(unsigned(p), list);
            if (human) {
                if (News() != nullptr) News()->suspensionServed(team, unsigned(p), GetBookingScope(competition));
                AddPlayerStatusNote(list == LIST_SUSPENSIONS ? PlayerStatusNote::SUSPENSION_SERVED
                                                             : PlayerStatusNote::SEPARATE_SUSPENSION_SERVED,
                                    unsigned(p), 0);
            }
        }
    }
}

void SeasonStatistics::SortNotes() {
    // Sorts the whole array and not just the notes in use. UpdateAfterMatch depends on reset notes
    // ending up behind the live ones, so a default note's player id has to sort last.
    std::stable_sort(m_Notes.begin(), m_Notes.end(),
                     [](const PlayerStatusNote& a, const PlayerStatusNote& b) { return a.m_PlayerId < b.m_PlayerId; });
}

void SeasonStatistics::UpdateAfterMatch(const std::set<short>& played, unsigned competition) {
    const SuspensionList list = GetSuspensionList(competition);
    int removed = 0;
    for (int i = 0; i < m_NumNotes; ++i) {
        PlayerStatusNote& n = m_Notes[std::size_t(i)];
        // Notes of players who did not take part wait for a later match.
        if (!played.count(short(n.m_PlayerId))) continue;
        bool remove;
        if (n.m_Kind == PlayerStatusNote::SUSPENSION_SERVED)
            remove = list == LIST_SUSPENSIONS;
        else if (n.m_Kind == PlayerStatusNote::SEPARATE_SUSPENSION_SERVED)
            remove = list == LIST_SEPARATE;
        else if (n.m_Kind == PlayerStatusNote::BACK_FROM_INJURY && n.m_Value == 2 && n.m_Countdown > 0) {
            --n.m_Countdown;
            remove = false;
        } else {
            remove = true;
        }
        // Removed notes are only reset in the loop, so the indices stay valid. The sort then moves
        // them to the end, and lowering the count cuts them off, which must happen in this order.
        if (remove) {
            n = PlayerStatusNote();
            ++removed;
        }
    }
    if (removed == 0) return;
    SortNotes();
    m_NumNotes -= removed;
}

void SeasonStatistics::ProcessInjuries(PlayerMatchStats* records, int count, unsigned team) {
    const bool human = IsHuman(team);
    int recorded = 0;
    for (int i = 0; i < count; ++i) {
        PlayerMatchStats& r = records[i];
        const unsigned code = r.GetStatByType(P::STAT_INJURY);
        if (r.GetPlayerId() == 0x7fff || code == 0) continue;
        const unsigned player = r.GetPlayerId();
        const int limit = GetInjuryLimit(player, human);
        if (int(GetPlayerMatchStats(player, std::uint16_t(team)).GetStatByType(P::STAT_INJURY)) >= limit) return;
        // One call records at most 8 injuries for a human team and 10 for another.
        if (recorded >= (human ? 8 : 10)) return;
        // At the squad's limit, 4 injured for a human team and 5 for others, the player due back
        // soonest is declared fit first, so the new injury does not raise the number.
        if (GetNumInjuredPlayers(team) == (human ? 4 : 5)) DeclareFit(team, GetSoonestReturningPlayer(team), human);
        const int type = DrawInjuryType(int(code), player);
        // The record held the match's injury code until now. It becomes a count of one, so that
        // adding the record to the season counts an injury and not the code; the type has to be
        // drawn before this.
        r.SetStatByType(P::STAT_INJURY, 1);
        AddInjury(player, type);
        if (human && News() != nullptr) News()->injury(team, player, type);
        ++recorded;
    }
}

// Finds or creates the player's separate count. The insertion always succeeds because a full store
// gives up its last entry, so the lookup afterwards finds the new one. The reference lasts until
// the next insertion or removal.
BookingCount& SeasonStatistics::BookingFor(unsigned player) {
    if (BookingCount* b = FindBooking(player)) return *b;
    BookingCount entry;
    entry.m_PlayerId = std::uint16_t(player);
    // A full store drops its last entry to make room.
    InsertByPlayer(m_SeparateBookings, m_NumSeparateBookings, entry, true, "bookings");
    return *FindBooking(player);
}

void SeasonStatistics::ProcessBookings(const PlayerMatchStats* records, int count, unsigned competition,
                                       unsigned team) {
    const int scope = GetBookingScope(competition);
    const bool human = IsHuman(team);
    for (int i = 0; i < count; ++i) {
        const PlayerMatchStats& r = records[i];
        const unsigned yellow = r.GetStatByType(P::STAT_YELLOW_CARDS);
        const unsigned red = r.GetStatByType(P::STAT_RED_CARDS);
        const unsigned sendings = r.GetStatByType(P::STAT_SECOND_YELLOW_SENDINGS_OFF) + red;
        if (yellow == 0 && sendings == 0) continue;
        const unsigned player = r.GetPlayerId();
        BasicPlayerMatchStats* b = GetBasicPlayerMatchStats(player);
        if (b == nullptr) continue;
        // Must come before the counts are raised below: AddSuspension adds this match's points to
        // the earlier ones itself, and would otherwise count them twice.
        AddSuspension(player, int(yellow + 2 * red), scope, human, team);
        // Two yellows in a match count as one sending-off and not as yellow cards. A yellow
        // followed by a direct red adds one of each.
        if (yellow == 1) {
            b->SetYellowCardCount(std::min(b->GetYellowCardCount() + 1, 63u));
            // Scope 3 cards go into the separate count in addition to the basic one;
            // GetPlayerDisciplinaryPoints and AddSuspension subtract them again where they should
            // not matter.
            if (scope == 3) {
                BookingCount& c = BookingFor(player);
                c.m_YellowCards = std::uint8_t(std::min(c.m_YellowCards + 1, 255));
            }
        }
        if (yellow == 2 || sendings == 1) {
            b->SetSendingsOffCount(std::min(b->GetSendingsOffCount() + 1, 15u));
            if (scope == 3) {
                BookingCount& c = BookingFor(player);
                c.m_SendingsOff = std::uint8_t(std::min(c.m_SendingsOff + 1, 255));
            }
        }
    }
}

// Makes players available until the match squad can be filled: first the injured, soonest return
// first, then the suspended, shortest ban first. With 18 required and 16 available, two players
// are released. The result is true when there are still too few.
bool SeasonStatistics::EnsureAvailablePlayers(unsigned team, unsigned competition, int available) {
    const int required = gMatchData.m_MatchSquadSize;
    if (available >= required) return false;
    const bool human = IsHuman(team);
    const SuspensionList list = GetSuspensionList(competition);
    while (available < required && GetNumInjuredPlayers(team) > 0) {
        const unsigned player = GetSoonestReturningPlayer(team);
        // GetSoonestReturningPlayer gives 0 for nobody, so the injury is confirmed here; the break
        // keeps the loop from running on without progress.
        if (GetPlayerInjury(int(player)) == nullptr) break;
        DeclareFit(team, player, human);
        ++available;
        // A released player who is also banned would still be unable to play, so the ban in this
        // competition's list goes too, without news or a note.
        RemoveSuspension(player, list);
    }
    while (available < required && GetNumSuspendedPlayers(team, competition) > 0) {
        const unsigned player = GetShortestSuspendedPlayer(team, competition);
        // The same guard as for injuries, because 0 can mean that no suspended player was found.
        if (FindSuspension(player, list) == nullptr) break;
        RemoveSuspension(player, list);
        ++available;
        if (human) {
            if (News() != nullptr) News()->suspensionServed(team, player, GetBookingScope(competition));
            AddPlayerStatusNote(list == LIST_SUSPENSIONS ? PlayerStatusNote::SUSPENSION_SERVED
                                                         : PlayerStatusNote::SEPARATE_SUSPENSION_SERVED,
                                player, 0);
        }
    }
    return available < required;
}
