/*
 * Counts league tables from match records and puts them in order. Played matches are looked up by
 * id in gAllMatches and tallied into one row per team, then turned into points with the
 * competition's win weights. The sorted variant orders by points, keeps a list of row ranges that
 * are still level, and lets each position rule split those ranges further until none is left or
 * the rules end. Some rules recount a smaller table from the matches between the level teams; two
 * others depend on an extra round, which this code fills and schedules itself, so asking for a
 * table can change the competition.
 */
#include "gamedata/records/LeagueTable.h"

#include "gamedata/records/Competition.h"
#include "gamedata/records/Fixtures.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"

#include <algorithm>
#include <map>

// Appends to out without clearing it and keeps the order of matches. The teams come by value
// because the binary searches need them sorted, and the caller's order must not change. Ids
// without a record are skipped.
void FilterMatchesBetweenTeams(std::vector<std::uint16_t>& out, const std::vector<std::uint16_t>& matches,
                               std::vector<std::uint16_t> teams) {
    std::sort(teams.begin(), teams.end());
    for (std::uint16_t id : matches) {
        const Match* m = gAllMatches.Get(id);
        if (m && std::binary_search(teams.begin(), teams.end(), std::uint16_t(m->GetHomeTeamId())) &&
            std::binary_search(teams.begin(), teams.end(), std::uint16_t(m->GetAwayTeamId())))
            out.push_back(id);
    }
}

// Rows are appended after whatever the caller already has, and points are worked out for the new
// ones only. The map holds indexes rather than pointers because push_back may move the rows.
void BuildLeagueTable(TableRows& rows, const std::vector<std::uint16_t>& matches,
                      const std::vector<std::uint16_t>& teams, const CompDesc& competition, const RoundDesc* round) {
    const std::size_t first = rows.size();
    std::map<unsigned, std::size_t> at;
    for (std::uint16_t t : teams) {
        TableTeam row;
        row.m_TeamId = t;
        at.emplace(t, rows.size());
        rows.push_back(row);
    }
    TableTeam outside;  // teams not in the list count nothing
    auto rowOf = [&](unsigned team) -> TableTeam& {
        auto it = at.find(team);
        return it == at.end() ? outside : rows[it->second];
    };
    for (std::uint16_t id : matches) {
        const Match* m = gAllMatches.Get(id);
        // Fixtures still to be played leave no trace in the table, not even as a draw.
        if (m == nullptr || !m->IsPlayed()) continue;
        TableTeam& home = rowOf(m->GetHomeTeamId());
        TableTeam& away = rowOf(m->GetAwayTeamId());
        const unsigned hg = m->GetHomeGoals(), ag = m->GetAwayGoals();
        // Total columns take home and away results alike, while the away columns are a subset kept
        // for the away team only. A loss goes into the same column whether it came in normal time,
        // extra time or on penalties.
        if (hg > ag) {
            ++(m->IsExtraTime() ? home.m_ExtraTimeWins : home.m_Wins);
            ++away.m_Losses;
            ++away.m_AwayLosses;
        } else if (hg < ag) {
            ++home.m_Losses;
            if (m->IsExtraTime()) {
                ++away.m_ExtraTimeWins;
                ++away.m_AwayExtraTimeWins;
            } else {
                ++away.m_Wins;
                ++away.m_AwayWins;
            }
        } else if (m->IsPenalties()) {
            if (m->GetHomeShootoutGoals() > m->GetAwayShootoutGoals()) {
                ++home.m_PenaltyWins;
                ++away.m_Losses;
                ++away.m_AwayLosses;
            } else {
                ++away.m_PenaltyWins;
                ++away.m_AwayPenaltyWins;
                ++home.m_Losses;
            }
        } else {
            ++home.m_Draws;
            ++away.m_Draws;
            ++away.m_AwayDraws;
        }
        // Shootout goals are left out here, so a match of 1-1 settled on penalties adds one goal
        // for and one against to both teams.
        home.m_GoalsFor += std::uint16_t(hg);
        home.m_GoalsAgainst += std::uint16_t(ag);
        away.m_GoalsFor += std::uint16_t(ag);
        away.m_GoalsAgainst += std::uint16_t(hg);
        away.m_AwayGoalsFor += std::uint16_t(ag);
        away.m_AwayGoalsAgainst += std::uint16_t(hg);
    }
    const unsigned nt = competition.m_NTWinPoints, et = competition.m_ETOrGGWinPoints,
                   pen = competition.m_PenaltiesWinPoints;
    for (std::size_t i = first; i < rows.size(); ++i) {
        TableTeam& r = rows[i];
        // A draw is worth one point and a loss none; the three kinds of win are weighted by the
        // competition. With weights 3, 2 and 1, a team with 5 wins, 1 extra time win, 1 penalty
        // win and 2 draws gets 15 + 2 + 1 + 2 = 20.
        r.m_Points = std::uint16_t(nt * r.m_Wins + et * r.m_ExtraTimeWins + pen * r.m_PenaltyWins + r.m_Draws);
        r.m_AwayPoints =
            std::uint16_t(nt * r.m_AwayWins + et * r.m_AwayExtraTimeWins + pen * r.m_AwayPenaltyWins + r.m_AwayDraws);
        // Carried points go into the total but not into m_AwayPoints.
        if (round != nullptr && round->m_HasCarriedPoints)
            r.m_Points = std::uint16_t(r.m_Points + gpSeason->GetCarriedPoints(r.m_TeamId));
    }
}

namespace {

using Range = std::pair<std::size_t, std::size_t>;  // rows [first, second) level so far

// Splits each range into the runs whose rows the key cannot tell apart.
std::vector<Range> SplitLevel(const TableRows& rows, const std::vector<Range>& ranges, auto&& level) {
    // Only neighbours are compared, so the rows must already be sorted by the same key. The loop
    // runs to i == e to close the last run, and runs of one row are dropped as settled. Points 10,
    // 8, 8, 8, 5 in the range 0 to 5 give the single range 1 to 4.
    std::vector<Range> out;
    for (auto [b, e] : ranges) {
        std::size_t s = b;
        for (std::size_t i = b + 1; i <= e; ++i) {
            if (i < e && level(rows[i - 1], rows[i])) continue;
            if (i - s > 1) out.push_back({s, i});
            s = i;
        }
    }
    return out;
}

// Tells whether the round has been filled: one occupied slot is enough.
bool HasTeams(const CompRoundBase& round) {
    for (unsigned i = 0; i < round.GetNumSlots(); ++i)
        if (round.GetSlot(i) != kNoTeam) return true;
    return false;
}

}  // namespace

int BuildSortedLeagueTable(TableRows& rows, CompHuman& competition, unsigned round, unsigned /*group: the matches passed are the group's*/,
                           const std::vector<std::uint16_t>& matches, const std::vector<std::uint16_t>& teams) {
    rows.clear();
    const CompDesc& desc = *competition.GetDesc();
    const RoundDesc* roundDesc = desc.GetRound(round);
    BuildLeagueTable(rows, matches, teams, desc, roundDesc);
    // Sorting by id first gives the stable sorts that follow their fallback: rows no rule can
    // separate keep this ascending order.
    std::stable_sort(rows.begin(), rows.end(), [](const TableTeam& a, const TableTeam& b) {
        return a.m_TeamId < b.m_TeamId;
    });
    std::stable_sort(rows.begin(), rows.end(), [](const TableTeam& a, const TableTeam& b) {
        return a.m_Points > b.m_Points;
    });
    std::vector<Range> level =
        SplitLevel(rows, {{0, rows.size()}}, [](const TableTeam& a, const TableTeam& b) { return a.m_Points == b.m_Points; });
    // A round that is not a league round has no position rules, so its table rests on points and
    // team id alone.
    const auto* league = dynamic_cast<const LeagueRoundDesc*>(roundDesc);
    static const std::vector<std::int32_t> kNoRules;
    const std::vector<std::int32_t>& rules = league ? league->m_PositionRules : kNoRules;
    for (std::size_t n = 0; !level.empty() && n < rules.size(); ++n) {
        const int rule = rules[n];
        // A key per row of the rule (higher ranks above); false ends the
        // tie-breaking with the rows as they stand.
        std::map<unsigned, long> key;
        bool criterion = true;
        for (const Range& range : level) {
            std::vector<std::uint16_t> groupTeams;
            for (std::size_t i = range.first; i < range.second; ++i) groupTeams.push_back(rows[i].m_TeamId);
            TableRows h2h;
            // The head-to-head rules count a fresh table of the matches among this range's teams
            // only. Passing no round keeps carried points out of it.
            if (rule == 5 || rule == 6 || rule == 7 || rule == 12 || rule == 14) {
                std::vector<std::uint16_t> between;
                FilterMatchesBetweenTeams(between, matches, groupTeams);
                BuildLeagueTable(h2h, between, groupTeams, desc, nullptr);
            }
            std::vector<std::uint16_t> tieOrder;
            // These rules take the order from a tie-break round, the one after this round. The
            // table stays undecided, with 0 returned, while this round is unfinished, when the
            // extra round has just been set up, and until its matches are played. Without a
            // following round the tie-breaking ends.
            if (rule == 23 || rule == 24) {
                CompRoundBase* thisRound = competition.GetRound(round);
                CompRoundBase* next = competition.GetRound(round + 1);
                if (next == nullptr) {
                    criterion = false;
                    break;
                }
                if (!thisRound->AreAllMatchesPlayed()) return 0;
                if (!HasTeams(*next)) {
                    for (const Range& r : level) {
                        std::vector<std::uint16_t> t;
                        for (std::size_t i = r.first; i < r.second; ++i) t.push_back(rows[i].m_TeamId);
                        competition.AddRoundTeams(t, round + 1);
                        for (std::uint16_t id : competition.GenerateLeagueFixtures(round + 1, 0, unsigned(t.size()))) {
                            Match* m = gAllMatches.Get(id);
                            // The new fixtures still hold slot numbers in place of teams, read
                            // here as indexes into t: with t = {12, 40}, the fixture 0-1 becomes
                            // 12 against 40.
                            const unsigned h = m->GetHomeTeamId(), a = m->GetAwayTeamId();
                            if (h < t.size() && a < t.size()) MatchScheduler::SetMatchTeams(*m, t[h], t[a], competition);
                        }
                    }
                    return 0;
                }
                if (!next->AreAllMatchesPlayed()) return 0;
                std::vector<TeamIdList> groups;
                next->GetGroupTables(groups, competition);
                if (!groups.empty()) tieOrder = groups.front();
            }
            for (std::size_t i = range.first; i < range.second; ++i) {
                const TableTeam& r = rows[i];
                // Stays null for rules that build no head-to-head table.
                const TableTeam* h = nullptr;
                for (const TableTeam& row : h2h)
                    if (row.m_TeamId == r.m_TeamId) h = &row;
                long k = 0;
                switch (rule) {
                case 1: k = r.GetGoalDifference(); break;
                case 2: k = r.m_GoalsFor; break;
                case 3: k = r.GetAllWins(); break;
                case 4: k = 0; break;  // no discipline points are kept yet: level
                case 5: k = h ? h->m_Points : 0; break;
                case 6: k = h ? h->GetGoalDifference() : 0; break;
                case 7: k = h ? h->m_GoalsFor : 0; break;
                case 9: k = long(r.m_AwayGoalsFor) - long(r.m_AwayGoalsAgainst); break;
                case 10: k = r.m_AwayGoalsFor; break;
                case 12: k = h ? h->m_AwayPoints : 0; break;
                case 14: k = h ? h->m_AwayGoalsFor : 0; break;
                case 23:
                case 24: {
                    auto it = std::find(tieOrder.begin(), tieOrder.end(), r.m_TeamId);
                    // Negated because higher keys rank above: first place gives 0, second -1. A
                    // team missing from the tie-break table falls below those in it.
                    k = it == tieOrder.end() ? -100000 : -long(it - tieOrder.begin());
                    break;
                }
                case 25: k = gpSeason->IsHumanTeam(short(r.m_TeamId)) ? 1 : 0; break;
                case 26:
                // Puts the higher team id first, the reverse of the fallback order.
                case 27: k = r.m_TeamId; break;
                case 28: k = r.m_PenaltyWins; break;
                // A rule number without a case ends the tie-breaking, and the rules after it are
                // not tried.
                default: criterion = false; break;
                }
                // Keyed by team id, since the sort below moves rows and would make row indexes
                // stale.
                key[r.m_TeamId] = k;
            }
            if (!criterion) break;
        }
        // Leaves before sorting, so a half-filled key never reorders the rows.
        if (!criterion) break;
        // Each sort stays inside its own range, so a later rule cannot undo what points or an
        // earlier rule decided.
        for (const Range& range : level)
            std::stable_sort(rows.begin() + long(range.first), rows.begin() + long(range.second),
                             [&](const TableTeam& a, const TableTeam& b) { return key[a.m_TeamId] > key[b.m_TeamId]; });
        // Distinct ids leave nothing level, so further rules would have no effect.
        if (rule == 26 || rule == 27) break;
        // Only rows still level go on to the next rule. Three teams with goal differences 5, 2 and
        // 2 leave the last two, and a head-to-head rule after that counts just their own matches.
        level = SplitLevel(rows, level, [&](const TableTeam& a, const TableTeam& b) {
            return key[a.m_TeamId] == key[b.m_TeamId];
        });
    }
    // Means that no tie-break round is being waited for; matches of the round itself may still be
    // unplayed.
    return 1;
}
