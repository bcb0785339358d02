// Groups, tables, ties and draws of a running round, and the table views
// of the competitions built on them. Every view reads the season's match
// table through the rounds' match-id lists.
#include "gamedata/records/Competition.h"
#include "gamedata/records/Date.h"
#include "gamedata/records/Fixtures.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/records/SeasonMatchLink.h"
#include "gamedata/records/SeasonTeamLink.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// Null stands for both a missing description and a round that is no league; the group methods then
// treat the round as one group of all slots.
const LeagueRoundDesc* AsLeagueRound(const RoundDesc* r) {
    return r && r->IsLeague() ? dynamic_cast<const LeagueRoundDesc*>(r) : nullptr;
}

// The fixed draw of code 7, in slot order.
constexpr std::uint16_t kFixedDraw[32] = {574, 610, 624, 567, 614, 612, 599, 613, 557, 620, 562,
                                          564, 605, 601, 623, 602, 604, 559, 576, 608, 552, 596,
                                          571, 615, 565, 592, 586, 568, 589, 555, 607, 619};
// The country of this team is the one code 7 allows twice in a group; other countries are allowed
// once.
constexpr std::uint16_t kContinentalTeam = 571;

// The draw's state lasts for the program; draws run one at a time.
std::uint8_t sDrawAttempt = 0;
// Counts the candidates that led nowhere across the whole recursion of one placement, not per
// level, so it must be zeroed before each list is placed.
std::uint16_t sDrawTries = 0;

TeamIdList TeamsOf(const TableRows& rows) {
    TeamIdList out;
    for (const TableTeam& r : rows) out.push_back(r.m_TeamId);
    return out;
}

// Team ids of slots [first, end), empty ones left out.
TeamIdList SlotTeams(const CompRoundBase& round, unsigned first, unsigned end) {
    TeamIdList out;
    for (unsigned i = first; i < end; ++i)
        if (round.GetSlot(i) != kNoTeam) out.push_back(round.GetSlot(i));
    return out;
}

// Draws without replacement: each slot takes a random entry of those left. The index is used
// unchecked, so SeasonRand(k) has to stay within 0 to k - 1.
void Shuffle(std::uint16_t* slots, unsigned n) {
    std::vector<std::uint16_t> left(slots, slots + n);
    for (unsigned i = 0; i < n; ++i) {
        const unsigned r = unsigned(SeasonRand(int(n - i)));
        slots[i] = left[r];
        left.erase(left.begin() + r);
    }
}

// Working state of one backtracking draw. The rules in MayJoin are dropped one after another as
// sDrawAttempt rises, so from the fourth attempt on only the group size limits where a team may
// go.
struct RestrictedDraw {
    unsigned code, size, groups;
    std::vector<std::vector<std::uint16_t>> members;
    // Keys are the teams of odd slots, values the team in the slot just before. Teams of even
    // slots have no entry, which is enough because they are placed first.
    std::map<std::uint16_t, std::uint16_t> partner;
    std::map<int, unsigned> perAssociation;  // the round's teams of each association

    bool MayJoin(std::uint16_t x, unsigned g) const {
        const auto& group = members[g];
        const unsigned a = sDrawAttempt;
        // First attempt only. A second team of a country may join only when the country has more
        // teams than there are groups: with 8 groups, 8 teams must spread out, while 9 may double
        // up. A third is refused. The lookup cannot miss, since every drawn slot was counted
        // beforehand.
        if (a == 0 && (code == 5 || code == 6)) {
            const int v = SeasonTeamLink::GetTeamCountry(x);
            unsigned same = 0;
            for (std::uint16_t m : group) same += SeasonTeamLink::GetTeamCountry(m) == v;
            if (same > 1 || (same == 1 && groups >= perAssociation.at(v))) return false;
        }
        // Keeps the two teams of a slot pair out of the same group during the first two attempts.
        if (a <= 1 && (code == 3 || code == 4 || code == 6)) {
            auto it = partner.find(x);
            if (it != partner.end() && std::find(group.begin(), group.end(), it->second) != group.end()) return false;
        }
        if (a <= 2 && code == 7) {
            const int w = SeasonTeamLink::GetTeamCountry(kContinentalTeam), v = SeasonTeamLink::GetTeamCountry(x);
            unsigned same = 0;
            for (std::uint16_t m : group) same += SeasonTeamLink::GetTeamCountry(m) == v;
            // Two teams already present block the favoured country, one blocks any other.
            if (v == w ? same >= 2 : same > 0) return false;
        }
        return true;
    }

    // Places the whole list or restores it: every failed choice is taken back out of the group and
    // reinserted at its old position, so the caller sees list and groups unchanged after a false.
    bool Place(std::vector<std::uint16_t>& list) {
        if (list.empty()) return true;
        // The group follows from how many teams remain, so the groups are filled in turn: with 4
        // groups and 8 teams left it is 0, with 7 left 1, with 5 left 3, with 4 left 0 again.
        const unsigned g = (groups - unsigned(list.size()) % groups) % groups;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::uint16_t x = list[i];
            if (members[g].size() < size && MayJoin(x, g)) {
                members[g].push_back(x);
                list.erase(list.begin() + long(i));
                if (Place(list)) return true;
                list.insert(list.begin() + long(i), x);
                members[g].pop_back();
            }
            // The count is not reset on the way back, so once it reaches 1,000 every outer level
            // gives up as well and the whole placement ends instead of searching on.
            if (++sDrawTries >= 1000) return false;
        }
        return false;
    }
};

// Slots drawn into groups of size s under the rules; false when five
// attempts fail (the slots are then kept).
bool DrawRestricted(std::uint16_t* slots, unsigned n, unsigned s, unsigned code) {
    // An even count is needed because slots are read in pairs, and a multiple of s so that the
    // groups come out whole.
    if (s == 0 || n == 0 || n % 2 != 0 || n % s != 0) return false;
    RestrictedDraw draw{code, s, n / s, {}, {}, {}};
    for (unsigned i = 1; i < n; i += 2) draw.partner[slots[i]] = slots[i - 1];
    for (unsigned i = 0; i < n; ++i) ++draw.perAssociation[SeasonTeamLink::GetTeamCountry(slots[i])];
    for (sDrawAttempt = 0; sDrawAttempt < 5; ++sDrawAttempt) {
        // Start from empty groups each time: when the second list fails, the teams of the first
        // are still in them.
        draw.members.assign(draw.groups, {});
        std::vector<std::uint16_t> a, b;
        // Even slots go to the first list and odd slots to the second, so the first teams of all
        // pairs are seated before any of their partners.
        for (unsigned i = 0; i < n; ++i) (i % 2 ? b : a).push_back(slots[i]);
        sDrawTries = 0;
        if (!draw.Place(a)) continue;
        sDrawTries = 0;
        if (!draw.Place(b)) continue;
        // The slots are overwritten only after both lists are placed. Every group is then full, so
        // group g lands in slots g * s to g * s + s - 1.
        unsigned at = 0;
        for (const auto& group : draw.members)
            for (std::uint16_t t : group) slots[at++] = t;
        return true;
    }
    return false;
}

}  // namespace

// ---- Groups ----

unsigned CompRoundBase::GetNumGroups() const {
    // A league round with a group count of 0 also counts as one group, so loops over the groups
    // run at least once.
    const LeagueRoundDesc* league = AsLeagueRound(m_pDesc);
    return league && league->m_NumGroups != 0 ? league->m_NumGroups : 1;
}

unsigned CompRoundBase::GetNumTeamsInGroup(unsigned group) const {
    const LeagueRoundDesc* league = AsLeagueRound(m_pDesc);
    // Group 31 means no group, and here the whole round.
    if (league == nullptr || group == 31) return m_NumSlots;
    const unsigned g = GetNumGroups(), t = league->m_TeamsPerGroup;
    if (group >= g) return 0;
    // When the slots do not fill every group, the last groups are each one team short. With 8
    // groups of 4 and 30 slots, 2 are missing, so groups 6 and 7 have 3 teams and the others 4.
    const unsigned shortGroups = t * g > m_NumSlots ? std::min(t * g - m_NumSlots, g) : 0;
    return group >= g - shortGroups ? t - 1 : t;
}

// Gives a half-open range, end excluded. Sizes of the earlier groups are summed because they can
// differ: with 30 slots in 8 groups of 4, group 7 runs from 6 * 4 + 3 = 27 to 30. A group past the
// last gets an empty range.
void CompRoundBase::GetGroupSlotRange(unsigned group, unsigned& first, unsigned& end) const {
    if (group == 31 || AsLeagueRound(m_pDesc) == nullptr) {
        first = 0;
        end = m_NumSlots;
        return;
    }
    first = 0;
    for (unsigned k = 0; k < group && k < GetNumGroups(); ++k) first += GetNumTeamsInGroup(k);
    first = std::min(first, m_NumSlots);
    end = std::min(first + GetNumTeamsInGroup(group), m_NumSlots);
}

// Finds a group's matches by its teams, not by the group stored in the match: one team in the
// group's slots is enough. The matches must therefore already carry team ids rather than slot
// numbers. A tie-break round is not divided and returns its whole list.
std::vector<std::uint16_t> CompRoundBase::GetGroupMatches(unsigned group) const {
    const LeagueRoundDesc* league = AsLeagueRound(m_pDesc);
    if (group == 31 || (league && league->m_IsTieBreakRound)) return m_Matches;
    unsigned first, end;
    GetGroupSlotRange(group, first, end);
    const TeamIdList teams = SlotTeams(*this, first, end);
    std::vector<std::uint16_t> out;
    for (std::uint16_t id : m_Matches) {
        const Match* m = gAllMatches.Get(id);
        if (m && (std::count(teams.begin(), teams.end(), m->GetHomeTeamId()) ||
                  std::count(teams.begin(), teams.end(), m->GetAwayTeamId())))
            out.push_back(id);
    }
    return out;
}

// ---- Tables ----

int CompRoundBase::GetTable(TableRows& rows, CompHuman& competition, unsigned group) const {
    // Collects matches and teams, then leaves the ranking to BuildSortedLeagueTable and passes on
    // its result, of which GetGroupTables takes 1 as final. The competition must have a
    // description, as it is read unchecked.
    std::vector<std::uint16_t> matches = GetGroupMatches(group);
    const CompDesc& desc = *competition.GetDesc();
    const unsigned roundId = m_pDesc ? m_pDesc->m_RoundId : 0;
    // The second round of a split league continues the first, so the first round's matches count
    // in its table too.
    if (desc.IsLeagueKind() && desc.m_LeagueType == 2 && roundId == 1)
        if (const CompRoundBase* first = competition.GetRound(0))
            matches.insert(matches.end(), first->GetMatches().begin(), first->GetMatches().end());
    TeamIdList teams;
    const LeagueRoundDesc* league = AsLeagueRound(m_pDesc);
    // The teams of a tie-break round are read from its matches, each once and in order of
    // appearance, up to the slot count.
    if (league && league->m_IsTieBreakRound) {
        for (std::uint16_t id : matches)
            if (const Match* m = gAllMatches.Get(id))
                for (unsigned t : {m->GetHomeTeamId(), m->GetAwayTeamId()})
                    if (std::find(teams.begin(), teams.end(), t) == teams.end() && teams.size() < m_NumSlots)
                        teams.push_back(std::uint16_t(t));
    } else {
        unsigned first, end;
        GetGroupSlotRange(group, first, end);
        teams = SlotTeams(*this, first, end);
    }
    return BuildSortedLeagueTable(rows, competition, roundId, group, matches, teams);
}

bool CompRoundBase::GetGroupTables(std::vector<TeamIdList>& out, CompHuman& competition) const {
    bool final = true;
    for (unsigned g = 0; g < GetNumGroups(); ++g) {
        TableRows rows;
        // GetTable stands before the && on purpose: every group's table is built and appended even
        // when an earlier one is not final.
        final = GetTable(rows, competition, g) == 1 && final;
        out.push_back(TeamsOf(rows));
    }
    return final;
}

// Ranks this round's teams over its own matches plus those of the linked round in another
// competition. Only teams in this round's slots get a row; the linked round contributes matches
// alone.
int CompRoundBase::GetCombinedTable(TableRows& rows, CompHuman& competition) const {
    std::vector<std::uint16_t> matches = m_Matches;
    const LeagueRoundDesc* league = AsLeagueRound(m_pDesc);
    if (league && league->m_CombinedCompetitionId != 255) {
        const Competition* other = gpSeason->GetCompetition(league->m_CombinedCompetitionId);
        const CompRoundBase* r = other && other->IsHumanComp()
                                     ? static_cast<const CompHuman*>(other)->GetRound(league->m_CombinedRoundId)
                                     : nullptr;
        // A link back to this same round is ignored, or its matches would be listed twice.
        if (r != nullptr && r != this) matches.insert(matches.end(), r->GetMatches().begin(), r->GetMatches().end());
    }
    return BuildSortedLeagueTable(rows, competition, m_pDesc ? m_pDesc->m_RoundId : 0, 31, matches,
                                  SlotTeams(*this, 0, m_NumSlots));
}

// Meant for round 0: it adds the matches of round 1 to its own and ranks all its slots as one
// table. Called on round 1, it would take that round's matches twice.
int CompRoundBase::GetOverallTable(TableRows& rows, CompHuman& competition) const {
    std::vector<std::uint16_t> matches = m_Matches;
    if (const CompRoundBase* split = competition.GetRound(1))
        matches.insert(matches.end(), split->GetMatches().begin(), split->GetMatches().end());
    return BuildSortedLeagueTable(rows, competition, 0, 31, matches, SlotTeams(*this, 0, m_NumSlots));
}

// The position counts from 0 through all tables laid end to end, and 99 means the team is in none.
// With groups of 4, the winner of the second group is at 4; in a split league the best of the
// bottom half follows the last of the top half.
unsigned CompRoundBase::GetTeamPosition(CompHuman& competition, unsigned team) const {
    TeamIdList order;
    const CompDesc& desc = *competition.GetDesc();
    const LeagueRoundDesc* league = AsLeagueRound(m_pDesc);
    if (desc.IsLeagueKind() && desc.m_LeagueType == 2) {
        TableRows top, bottom;
        competition.GetSplitTable(top, bottom);
        order = TeamsOf(top);
        const TeamIdList b = TeamsOf(bottom);
        order.insert(order.end(), b.begin(), b.end());
    } else if (league == nullptr || league->m_CombinedCompetitionId == 255) {
        std::vector<TeamIdList> groups;
        GetGroupTables(groups, competition);
        for (const TeamIdList& g : groups) order.insert(order.end(), g.begin(), g.end());
    } else {
        TableRows rows;
        GetCombinedTable(rows, competition);
        order = TeamsOf(rows);
    }
    auto it = std::find(order.begin(), order.end(), team);
    return it == order.end() ? 99 : unsigned(it - order.begin());
}

// ---- Ties ----

namespace {

// Calls f once per tie, with the tie's first listed match, and marks the linked matches as handled
// so they start no tie of their own. Ids without a record in use are skipped.
void EachTie(const std::vector<std::uint16_t>& matches, const std::function<void(const Match&)>& f) {
    std::vector<std::uint16_t> handled;
    for (std::uint16_t id : matches) {
        if (std::find(handled.begin(), handled.end(), id) != handled.end()) continue;
        const Match* m = gAllMatches.Get(id);
        if (m == nullptr) continue;
        handled.push_back(id);
        // The whole chain of legs and replays is one tie.
        for (unsigned link = m->GetLink(), guard = 0; link != Match::kNoMatch && guard < 8; ++guard) {
            const Match* other = gAllMatches.Get(link);
            // Links may lead back: if 10 and 11 link to each other, the walk from 10 marks 11,
            // meets 10 again and stops here. The guard ends any chain after 8 steps.
            if (other == nullptr || std::find(handled.begin(), handled.end(), link) != handled.end()) break;
            handled.push_back(std::uint16_t(link));
            link = other->GetLink();
        }
        f(*m);
    }
}

}  // namespace

void CompRoundBase::GetWinners(TeamIdList& out) const {
    EachTie(m_Matches, [&](const Match& m) { out.push_back(std::uint16_t(m.GetWinner())); });
}

void CompRoundBase::GetLosers(TeamIdList& out) const {
    EachTie(m_Matches, [&](const Match& m) {
        const unsigned w = m.GetWinner();
        // The loser is the other team of the same match, which relies on all legs and replays of a
        // tie being between the same two teams.
        out.push_back(std::uint16_t(w == m.GetHomeTeamId() ? m.GetAwayTeamId() : m.GetHomeTeamId()));
    });
}

// ---- Draws and round starts ----

bool CompRoundBase::Draw() {
    // Reorders the slots by the description's code; the matches learn of it only when GiveTeams
    // runs. False comes back only from codes 3 to 6, when no order was made.
    const unsigned n = m_NumSlots;
    const int code = m_pDesc ? m_pDesc->m_Randomise : 1;
    const LeagueRoundDesc* league = AsLeagueRound(m_pDesc);
    switch (code) {
    case 2: Shuffle(m_pSlots, n); return true;
    case 3:
    case 4:
    case 5:
    case 6: {
        // Code 3 draws pairs, so it also works without a league description; codes 4 to 6 need one
        // for the group size.
        const unsigned size = code == 3 ? 2 : (league ? league->m_TeamsPerGroup : 0);
        if (n % 2 != 0 || (code != 3 && league == nullptr) || size == 0) {
            std::fprintf(stderr, "career: a draw of code %d cannot be made for a round of %u teams; the slots stay\n",
                         code, n);
            return false;
        }
        if (!DrawRestricted(m_pSlots, n, size, unsigned(code))) {
            std::fprintf(stderr, "career: the draw of code %d found no order in five attempts; the slots stay\n", code);
            return false;
        }
        return true;
    }
    case 7: {
        const unsigned first = std::min(n, 32u);
        bool fixed = first == 32;
        // The fixed order applies when each of the first 32 slots holds a team of that list, in
        // whatever order. Membership alone is checked, so the slots must hold 32 different teams
        // for none to be replaced.
        for (unsigned i = 0; fixed && i < 32; ++i)
            fixed = std::count(kFixedDraw, kFixedDraw + 32, m_pSlots[i]) != 0;
        if (fixed) {
            std::copy(kFixedDraw, kFixedDraw + 32, m_pSlots);
            return true;
        }
        const int w = SeasonTeamLink::GetTeamCountry(kContinentalTeam);
        bool acceptable = true;
        // Counts each team's country among the slots up to its own, allowing 8 teams, or 16 for
        // the favoured country. The loop can start at slot 8 because the first 8 slots cannot
        // exceed 8.
        for (unsigned j = 8; j < first && acceptable; ++j) {
            const int v = SeasonTeamLink::GetTeamCountry(m_pSlots[j]);
            unsigned same = 0;
            for (unsigned i = 0; i <= j; ++i) same += SeasonTeamLink::GetTeamCountry(m_pSlots[i]) == v;
            acceptable = same <= (v == w ? 16u : 8u);
        }
        // Shuffled first because DrawRestricted tries teams in slot order and adds no chance of
        // its own. Its result is not needed: if it fails or is skipped, the plain shuffle stands.
        Shuffle(m_pSlots, n);
        if (acceptable && league && league->m_TeamsPerGroup != 0 && n % 2 == 0)
            DrawRestricted(m_pSlots, n, league->m_TeamsPerGroup, 7);
        return true;
    }
    case 8:
        // Shuffles inside each group's slot range, so the teams change places but never groups.
        for (unsigned g = 0; g < GetNumGroups(); ++g) {
            unsigned b, e;
            GetGroupSlotRange(g, b, e);
            Shuffle(m_pSlots + b, e - b);
        }
        return true;
    case 9:
        // Takes over the linked round's slots as they are now, so that round has to be drawn first
        // for both to share its order. Without such a round the slots stay.
        if (league && league->m_CombinedCompetitionId != 255 && league->m_CombinedRoundId != 31) {
            const Competition* other = gpSeason->GetCompetition(league->m_CombinedCompetitionId);
            const CompRoundBase* r = other && other->IsHumanComp()
                                         ? static_cast<const CompHuman*>(other)->GetRound(league->m_CombinedRoundId)
                                         : nullptr;
            if (r != nullptr)
                for (unsigned i = 0; i < n; ++i) m_pSlots[i] = r->GetSlot(i);
        }
        return true;
    default: return true;  // 0, 1 and 10 on keep the slots
    }
}

namespace {

// Until this runs, a match holds slot numbers in its team fields; here they are exchanged for the
// teams in those slots. Fields at or past the slot count are left alone, while any smaller value
// is taken for a slot number.
void GiveTeams(const CompRoundBase& round, CompHuman& competition) {
    for (std::uint16_t id : round.GetMatches()) {
        Match* m = gAllMatches.Get(id);
        if (m == nullptr) continue;
        const unsigned h = m->GetHomeTeamId(), a = m->GetAwayTeamId();
        if (h >= round.GetNumSlots() || a >= round.GetNumSlots()) continue;
        MatchScheduler::SetMatchTeams(*m, round.GetSlot(h), round.GetSlot(a), competition);
    }
}

}  // namespace

void CompRoundBase::StartRound(CompHuman& competition) {
    const LeagueRoundDesc* league = AsLeagueRound(m_pDesc);
    // A tie-break round has no draw; its matches already name their teams, which is where GetTable
    // reads them.
    if (league && league->m_IsTieBreakRound) return;
    // The draw has to come before the teams are given out, since matches pick them by slot. A
    // failed draw does not stop the round: it starts with the slots as they were.
    Draw();
    GiveTeams(*this, competition);
}

// The first round of the first season keeps the entrants where they were
// placed, except in the season game mode for the three competitions that
// are drawn even then.
void CompRoundBase::StartFirstRound(CompHuman& competition) {
    const unsigned id = competition.m_CompetitionId;
    if (SeasonMatchLink::GetGameMode() == 2 && (id == 17 || id == 56 || id == 59)) {
        StartRound(competition);
        return;
    }
    GiveTeams(*this, competition);
}

// ---- Competition views ----

void CompHuman::StartRound(unsigned round) {
    if (CompRoundBase* r = GetRound(round)) r->StartRound(*this);
}

void CompHuman::StartFirstRound() {
    if (CompRoundBase* r = GetRound(0)) r->StartFirstRound(*this);
}

// Returns 1 when the table is final, and also for a round that does not exist, in which case the
// rows are left untouched.
int CompHuman::GetCurrentTable(TableRows& rows, unsigned round) {
    const CompRoundBase* r = GetRound(round);
    if (r == nullptr) return 1;
    const CompRoundBase* first = GetRound(0);
    // From the day after the first round's end a split league shows its top half followed by its
    // bottom half, whichever round was asked for. On the end day itself the round's own table
    // still applies.
    if (m_pDesc->m_LeagueType == 2 && first && first->GetDesc() && Today() > int(first->GetDesc()->m_EndDay)) {
        TableRows top, bottom;
        const bool built = GetSplitTable(top, bottom);
        rows = top;
        rows.insert(rows.end(), bottom.begin(), bottom.end());
        return built ? 1 : 0;
    }
    return r->GetCombinedTable(rows, *this);
}

TeamIdList CompHuman::GetCurrentTable(unsigned round) const {
    TableRows rows;
    // A table may schedule its tie-break round: that lasting effect is the
    // competition's own.
    const_cast<CompHuman*>(this)->GetCurrentTable(rows, round);
    return TeamsOf(rows);
}

// Fills both halves of a split league from the slots of round 1 and is true only when both tables
// are final. If either round is missing, or round 1 is no league round, it returns false and
// leaves the rows alone.
bool CompHuman::GetSplitTable(TableRows& top, TableRows& bottom) {
    const CompRoundBase* split = GetRound(1);
    const CompRoundBase* first = GetRound(0);
    const LeagueRoundDesc* league = split ? AsLeagueRound(split->GetDesc()) : nullptr;
    if (league == nullptr || first == nullptr) return false;
    const unsigned t = league->m_TeamsPerGroup;
    bool built = true;
    for (unsigned g = 0; g < 2; ++g) {
        std::vector<std::uint16_t> matches = split->GetGroupMatches(g);
        // Both halves receive all matches of the first round, so earlier results carry over into
        // the split.
        matches.insert(matches.end(), first->GetMatches().begin(), first->GetMatches().end());
        // With 6 teams per group the top half is slots 0 to 5 and the bottom half 6 to 11, cut off
        // at the slot count.
        const TeamIdList teams = SlotTeams(*split, std::min(g * t, split->GetNumSlots()),
                                           std::min((g + 1) * t, split->GetNumSlots()));
        built = BuildSortedLeagueTable(g == 0 ? top : bottom, *this, 1, g, matches, teams) == 1 && built;
    }
    return built;
}

// Steps back from the current round to the nearest one that is not hidden and has matches: if
// round 3 is hidden and round 2 is empty, it gives 1. Round 0 is the answer when none qualifies. A
// current index past the end starts at the last round.
unsigned CompHuman::GetCurrentRoundIdToDisplay() const {
    if (m_NumRounds == 0) return 0;
    unsigned i = GetCurrentRoundIndex();
    if (i >= m_NumRounds) i = m_NumRounds - 1;
    // The counter is signed so that it can pass below 0 and end the loop.
    for (int k = int(i); k >= 0; --k)
        if (!m_pRounds[k].GetDesc()->m_IsHidden && !m_pRounds[k].GetMatches().empty()) return unsigned(k);
    return 0;
}

bool CompHuman::IsInSplitLeagueStage() const {
    // The stage is recognised by the display falling back to an earlier round than the current
    // one, as happens when the current round is hidden or has no matches.
    return m_pDesc->m_LeagueType == 2 && GetCurrentRoundIdToDisplay() != GetCurrentRoundIndex();
}

void CompHuman::GetFinalPositions(TeamIdList& out) {
    // Asking for round 0 is enough for a split league too, as the table switches to the two halves
    // by date.
    const TeamIdList table = GetCurrentTable(0);
    out.insert(out.end(), table.begin(), table.end());
}

void CompHuman::GetGroups(std::vector<TeamIdList>& out, unsigned round) {
    if (const CompRoundBase* r = GetRound(round)) r->GetGroupTables(out, *this);
}

void CompHuman::GetCombinedTableTeams(TeamIdList& out, unsigned round) {
    TableRows rows;
    if (const CompRoundBase* r = GetRound(round)) r->GetCombinedTable(rows, *this);
    const TeamIdList t = TeamsOf(rows);
    out.insert(out.end(), t.begin(), t.end());
}

void CompHuman::GetOverallTableTeams(TeamIdList& out) {
    TableRows rows;
    if (const CompRoundBase* r = GetRound(0)) r->GetOverallTable(rows, *this);
    const TeamIdList t = TeamsOf(rows);
    out.insert(out.end(), t.begin(), t.end());
}

void CompHuman::GetTeamsByDiscipline(TeamIdList& out) {
    // The season keeps no discipline points yet: every team is level, so
    // the order is the teams' ids.
    const TeamIdSet teams = GetTeamSet();
    out.insert(out.end(), teams.begin(), teams.end());
}

void CompHuman::GetRoundWinners(TeamIdList& out, unsigned round) {
    if (const CompRoundBase* r = GetRound(round)) r->GetWinners(out);
}

void CompHuman::GetRoundLosers(TeamIdList& out, unsigned round) {
    if (const CompRoundBase* r = GetRound(round)) r->GetLosers(out);
}

TeamIdSet CompHuman::GetRoundTeamSet(unsigned round) const {
    const CompRoundBase* r = GetRound(round);
    return r ? r->GetTeamSet() : TeamIdSet{};
}

void CompNonHuman::GetFinalPositions(TeamIdList& out) {
    // The teams are ranked on first need and that order then answers all the queries below; no
    // matches are read. Ranking must come before m_pTeams is read.
    if (!m_Ranked) RankTeams();
    const RoundDesc* r = m_pDesc ? m_pDesc->GetRound(0) : nullptr;
    const unsigned n = std::min(r ? unsigned(r->m_NumTeams) : 0u, m_Capacity);
    out.insert(out.end(), m_pTeams, m_pTeams + n);
}

void CompNonHuman::GetGroups(std::vector<TeamIdList>& out, unsigned round) {
    const RoundDesc* r = m_pDesc ? m_pDesc->GetRound(round) : nullptr;
    if (r == nullptr) return;
    if (!m_Ranked) RankTeams();
    const auto* league = AsLeagueRound(r);
    const unsigned g = league && league->m_NumGroups ? league->m_NumGroups : 1;
    const unsigned n = std::min(unsigned(r->m_NumTeams), GetNumTeams());
    const std::size_t base = out.size();
    // Adds one list per group behind those already in out, even for groups that stay empty.
    out.resize(base + g);
    // Deals the ranking out in turn: with 4 groups, places 0, 4 and 8 go to the first group. Each
    // list thus runs from best to worst.
    for (unsigned i = 0; i < n; ++i) out[base + i % g].push_back(m_pTeams[i]);
}

void CompNonHuman::GetCombinedTableTeams(TeamIdList& out, unsigned round) { GetRoundWinners(out, round); }

void CompNonHuman::GetOverallTableTeams(TeamIdList& out) {
    std::vector<TeamIdList> groups;
    GetGroups(groups, 0);
    // The first group of round 0 stands for the overall table, so with several groups the other
    // teams are left out.
    if (!groups.empty()) out.insert(out.end(), groups.front().begin(), groups.front().end());
}

void CompNonHuman::GetRoundWinners(TeamIdList& out, unsigned round) {
    const RoundDesc* r = m_pDesc ? m_pDesc->GetRound(round) : nullptr;
    if (r == nullptr) return;
    if (!m_Ranked) RankTeams();
    // The winners are the best n of the ranking, n being the round's team count held to the teams
    // present.
    const unsigned n = std::min(unsigned(r->m_NumTeams), GetNumTeams());
    out.insert(out.end(), m_pTeams, m_pTeams + n);
}

void CompNonHuman::GetRoundLosers(TeamIdList& out, unsigned round) {
    const RoundDesc* r = m_pDesc ? m_pDesc->GetRound(round) : nullptr;
    if (r == nullptr) return;
    if (!m_Ranked) RankTeams();
    // The losers are the last n of the ranking, still best first: with 20 teams and n = 4, places
    // 16 to 19. Holding n to the teams in use keeps the start from going below 0. If n is more
    // than half the teams, winners and losers overlap.
    const unsigned used = GetNumTeams(), n = std::min(unsigned(r->m_NumTeams), used);
    out.insert(out.end(), m_pTeams + (used - n), m_pTeams + used);
}
