/*
 * Picks the teams a promotion rule sends on and keeps the rules that wait for the next season. One
 * part gathers the teams already placed in the target, in the set form the selection takes as its
 * exclusions; the selection then switches on the rule code and appends to the caller's list.
 * Pending moves sit in a fixed array with a count, and sorting them looks up round priorities
 * through gpSeason, which must be set by then.
 */
#include "gamedata/records/TeamMover.h"

#include "gamedata/records/SeasonAdmin.h"

#include <algorithm>

void TeamMover::Clear() {
    for (PendingMove& move : m_PendingMoves) move = PendingMove();
    m_NumPendingMoves = 0;
}

void TeamMover::AddPendingMove(const PendingMove& move) {
    // With all 450 slots used the count steps back to 449, so the entry below overwrites slot 449
    // and the count ends at 450 again.
    if (m_NumPendingMoves >= kMaxPendingMoves) m_NumPendingMoves = kMaxPendingMoves - 1;
    m_PendingMoves[m_NumPendingMoves++] = move;
}

Competition* TeamMover::FindCompetition(const SeasonAdmin& season, unsigned id) {
    for (Competition* c : season.GetCompetitions())
        if (c->m_CompetitionId == id) return c;
    return nullptr;
}

namespace {

bool HasTarget(const PromotionParams& rule) { return rule.m_CompetitionId != 255 && rule.m_RoundId != 31; }

// The PRIORITY of a round of the current season; a missing competition or
// round counts as 1.
int RoundPriority(unsigned competition, unsigned round) {
    const Competition* c = TeamMover::FindCompetition(*gpSeason, competition);
    const RoundDesc* r = c != nullptr && c->GetDesc() != nullptr ? c->GetDesc()->GetRound(round) : nullptr;
    return r != nullptr ? int(r->m_Priority) : 1;
}

int TargetPriority(const TeamMover::PendingMove& move) {
    // A rule with no target competition, or one that names a competition
    // but no round, moves nothing: it sorts as priority 1.
    if (!HasTarget(move.m_Rule)) return 1;
    return RoundPriority(move.m_Rule.m_CompetitionId, move.m_Rule.m_RoundId);
}

}  // namespace

void TeamMover::GenerateFixturesForNewTarget(bool sourceFull, Competition* target, unsigned round) {
    if (!sourceFull || target == nullptr || !target->IsHumanComp()) return;
    // The cast is valid only because IsHumanComp was tested above.
    CompHuman& full = static_cast<CompHuman&>(*target);
    std::vector<std::uint16_t> matches;
    full.GetAllMatches(matches);
    // Any existing match stops the generation, so fixtures already there are not made over.
    if (matches.empty()) full.GenerateKnockoutFixtures(round);
}

bool TeamMover::ComparePendingMoves(const PendingMove& a, const PendingMove& b) {
    const int ta = TargetPriority(a), tb = TargetPriority(b);
    // Strict comparison gives false both ways for equal entries, as the sort requires. A target
    // priority of 5 goes before 3 whatever the sources are; the source round decides only between
    // equal targets.
    if (ta != tb) return ta > tb;
    return RoundPriority(a.m_CompetitionId, a.m_RoundIndex) > RoundPriority(b.m_CompetitionId, b.m_RoundIndex);
}

void TeamMover::SortPendingMoves() {
    std::stable_sort(m_PendingMoves, m_PendingMoves + m_NumPendingMoves, ComparePendingMoves);
}

std::set<std::uint16_t> TeamMover::GetExclusiveSetTeams(const SeasonAdmin& season, const Competition& target,
                                                        const Competition& source, const PromotionParams& rule) {
    std::set<std::uint16_t> out;
    // Code 15 takes the first team of group 0 without an eligibility test, so the exclusive set
    // would have no effect on it.
    if (rule.m_Rule == 15) return out;
    // Here the source's own teams belong to the exclusive set, and gathering it would bar them all
    // from moving.
    if (target.IsInSameExclusiveSet(source) && &season == gpSeason) return out;
    for (const Competition* c : season.GetCompetitions())
        if (c == &target || c->IsInSameExclusiveSet(target)) {
            // Held in a local so that begin and end come from the same object.
            const TeamIdSet teams = c->GetTeamSet();
            out.insert(teams.begin(), teams.end());
        }
    return out;
}

std::set<std::uint16_t> TeamMover::GetExcludedTeams(const SeasonAdmin& season, const Competition& source,
                                                    const PromotionParams& rule) {
    std::set<std::uint16_t> out;
    if (!HasTarget(rule)) return out;
    const Competition* target = FindCompetition(season, rule.m_CompetitionId);
    if (target == nullptr) return out;
    out = target->GetRoundTeamSet(rule.m_RoundId);
    const std::set<std::uint16_t> exclusive = GetExclusiveSetTeams(season, *target, source, rule);
    out.insert(exclusive.begin(), exclusive.end());
    // An empty slot's marker is not a team, so it must not stay among the excluded ids.
    out.erase(kNoTeam);
    return out;
}

namespace {

// The free places of a target round: empty slots among its first NUMTEAMS
// of a full competition, else NUMTEAMS less the teams it holds.
int FreePlaces(const Competition* target, unsigned round) {
    if (target == nullptr || target->GetDesc() == nullptr) return 0;
    const RoundDesc* desc = target->GetDesc()->GetRound(round);
    if (desc == nullptr) return 0;
    if (target->IsHumanComp()) {
        const CompRoundBase* r = static_cast<const CompHuman*>(target)->GetRound(round);
        if (r == nullptr) return 0;
        int n = 0;
        // Stops at the smaller of the two counts: with NUMTEAMS 8 and 12 slots, only slots 0 to 7
        // are looked at, and three of them empty gives 3.
        for (unsigned i = 0; i < desc->m_NumTeams && i < r->GetNumSlots(); ++i)
            if (r->GetSlot(i) == kNoTeam) ++n;
        return n;
    }
    // Goes negative when the competition holds more teams than the round names; codes 16 and 24
    // then pick nothing.
    return int(desc->m_NumTeams) - int(static_cast<const CompNonHuman*>(target)->GetNumTeams());
}

}  // namespace

void TeamMover::GetLeagueRoundPromotionRuleTeams(std::vector<std::uint16_t>& out, const GroupTables& tables,
                                                 const std::set<std::uint16_t>& excluded, const Competition* target,
                                                 const Competition* source, unsigned round, const PromotionParams& rule) {
    // What x and y mean depends on the code: a number of teams, a position counted from 0 or a
    // group index.
    const int x = rule.m_X, y = rule.m_Y;
    auto eligible = [&](std::uint16_t team) { return team != kNoTeam && excluded.count(team) == 0; };
    // The first n eligible teams of a list from position `from`, downwards
    // (step 1) or upwards (step -1); the scan stops at the list's end.
    auto take = [&](const std::vector<std::uint16_t>& list, int from, int step, int n) {
        // Ineligible teams are passed over without using up n: from A, B, C with B excluded, n 2
        // gives A and C. A start outside the list, such as -1 for an empty one, ends the loop at
        // once.
        for (int i = from; n > 0 && i >= 0 && i < int(list.size()); i += step)
            if (eligible(list[std::size_t(i)])) {
                out.push_back(list[std::size_t(i)]);
                --n;
            }
    };
    auto group = [&](int g) -> const std::vector<std::uint16_t>* {
        return g >= 0 && g < int(tables.size()) ? &tables[std::size_t(g)] : nullptr;
    };
    // The source's own lists are read from the competition itself.
    Competition* src = const_cast<Competition*>(source);
    const bool sourceFull = src != nullptr && src->IsHumanComp();
    switch (rule.m_Rule) {
    case 1:
    case 36:
        for (const auto& t : tables) take(t, 0, 1, x);
        break;
    case 2:
        // Bottom teams come out last place first, x of them from each group.
        for (const auto& t : tables) take(t, int(t.size()) - 1, -1, x);
        break;
    case 3:
        if (const auto* t = group(y)) take(*t, 0, 1, x);
        break;
    case 4:
        if (const auto* t = group(y)) take(*t, int(t->size()) - 1, -1, x);
        break;
    case 5:
    case 37:
        // Position x counts from 0, so x 1 asks for the second team; when it is not eligible, the
        // next eligible one below takes its place.
        for (const auto& t : tables) take(t, x, 1, 1);
        break;
    case 6:
        // Here x counts up from the bottom: in a table of 20, x 1 starts at index 18 and goes on
        // towards the top.
        for (const auto& t : tables) take(t, int(t.size()) - 1 - x, -1, 1);
        break;
    case 7:
        if (const auto* t = group(y)) take(*t, x, 1, 1);
        break;
    case 8:
        if (const auto* t = group(y)) take(*t, int(t->size()) - 1 - x, -1, 1);
        break;
    case 9:
        // y is the start and x the number: y 4 and x 2 ask for the fifth and sixth of each group.
        for (const auto& t : tables) take(t, y, 1, x);
        break;
    case 10:
        if (const auto* t = group(0)) take(*t, 0, 1, x);
        break;
    case 12:
        for (const auto& t : tables)
            for (std::uint16_t team : t)
                if (eligible(team) && gpSeason->IsHumanTeam(short(team))) out.push_back(team);
        break;
    case 15:
        if (const auto* t = group(0); t != nullptr && !t->empty()) out.push_back(t->front());
        break;
    case 16:
    case 24: {
        const int n = FreePlaces(target, rule.m_RoundId);
        // For these codes x names the group, and the number taken is limited by the places still
        // free in the target round.
        if (n <= 0) break;
        if (const auto* t = group(x)) {
            if (rule.m_Rule == 16)
                take(*t, 0, 1, n);
            else
                take(*t, int(t->size()) - 1, -1, n);
        }
        break;
    }
    case 18: {
        const auto* t = group(0);
        if (t == nullptr || t->empty()) break;
        const std::uint16_t w = t->front();
        // Promotion type 14 sends the winner on without looking at who is already in the target.
        if (rule.m_PromotionType == 14) {
            out.push_back(w);
            break;
        }
        Competition* tc = FindCompetition(*gpSeason, rule.m_CompetitionId);
        // A winner already in the target round leaves his place to the second team, and no
        // fixtures are made then. Neither team is tested against the exclusions.
        if (tc == nullptr || tc->GetRoundTeamSet(rule.m_RoundId).count(w) == 0) {
            out.push_back(w);
            GenerateFixturesForNewTarget(sourceFull, tc, rule.m_RoundId);
        } else if (t->size() > 1) {
            out.push_back((*t)[1]);
        }
        break;
    }
    case 19:
    case 20: {
        TeamIdList list;
        if (sourceFull)
            src->GetOverallTableTeams(list);
        else if (const auto* t = group(0))
            list = *t;
        // Clamped to the list's size, so the iterators and indices below stay in range; a negative
        // x picks nothing.
        const int n = std::min<int>(std::max(x, 0), int(list.size()));
        // From A, B, C, D with n 2, code 19 gives C, D in table order and code 20 gives B, A. The
        // exclusions are not applied.
        if (rule.m_Rule == 19)
            out.insert(out.end(), list.end() - n, list.end());
        else
            for (int i = n - 1; i >= 0; --i) out.push_back(list[std::size_t(i)]);
        break;
    }
    case 23:
        if (!sourceFull) break;
        // Looks at a fixed window of positions: y 0 and x 4 cover the first four, and a team that
        // is not human uses up its position without a replacement.
        for (const auto& t : tables)
            for (int i = y; i < y + x && i < int(t.size()); ++i)
                if (i >= 0 && gpSeason->IsHumanTeam(short(t[std::size_t(i)]))) out.push_back(t[std::size_t(i)]);
        break;
    case 25:
        if (!sourceFull || gpSeason->m_SeasonIndex < y) break;
        // Unlike take, this looks at exactly the last x positions: with x 3 and one of them
        // excluded, two teams come out.
        for (const auto& t : tables)
            for (int i = int(t.size()) - 1; i >= int(t.size()) - x && i >= 0; --i)
                if (eligible(t[std::size_t(i)])) out.push_back(t[std::size_t(i)]);
        break;
    case 26: {
        if (src == nullptr) break;
        TeamIdList list;
        src->GetTeamsByDiscipline(list);
        take(list, 0, 1, x);
        break;
    }
    case 27: {
        // A random draw from a working copy of the group: at most the
        // teams the group holds are drawn.
        const auto* t = group(y);
        if (t == nullptr) break;
        std::vector<std::uint16_t> copy = *t;
        int taken = 0;
        // One team leaves the copy on each pass, eligible or not, so no team is drawn twice and
        // the loop ends.
        while (taken < x && !copy.empty()) {
            const std::size_t at = std::size_t(SeasonRand(int(copy.size())));
            // A drawn index outside the copy falls back to its last team, which keeps both the
            // read and the erase in range.
            const std::uint16_t team = copy[at < copy.size() ? at : copy.size() - 1];
            copy.erase(copy.begin() + std::ptrdiff_t(at < copy.size() ? at : copy.size() - 1));
            if (eligible(team)) {
                out.push_back(team);
                ++taken;
            }
        }
        break;
    }
    case 31:
    case 32: {
        if (src == nullptr) break;
        TeamIdList list;
        src->GetCombinedTableTeams(list, round);
        // Code 31 starts y places below the top, code 32 y places above the bottom: with 10 teams
        // and y 1 they start at index 1 and index 8.
        if (rule.m_Rule == 31)
            take(list, y, 1, x);
        else
            take(list, int(list.size()) - 1 - y, -1, x);
        break;
    }
    case 33: {
        // Past the group's end the scan goes on at the top of the next.
        bool found = false;
        // Tries groups y and y + 1 at most. With y 2 and x 3 it starts at index 3 of group 2, then
        // at index 0 of group 3, and ends at the first eligible team.
        for (int g = y, from = x; !found && g <= y + 1 && group(g) != nullptr; ++g, from = 0) {
            const auto& t = *group(g);
            for (int i = std::max(from, 0); i < int(t.size()); ++i)
                if (eligible(t[std::size_t(i)])) {
                    out.push_back(t[std::size_t(i)]);
                    found = true;
                    break;
                }
        }
        break;
    }
    default:
        break;
    }
}
