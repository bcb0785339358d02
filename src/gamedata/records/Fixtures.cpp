/*
 * Makes the matches of a competition, by generating them or reading them from a fixture file, and
 * finds them days in the season. New matches carry slot numbers where team ids will stand and are
 * entered in their round alone. SetMatchTeams later puts in the real teams and schedules the
 * match, which may push matches of lower priority to other days. Match records live in gAllMatches
 * and the matches of each day in gpSeason's m_DayMatchIds; a match's own day index and its entry
 * in that list must agree.
 */
#include "gamedata/records/Fixtures.h"

#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Day indices run from 0 to 364. A day is checked against this limit before it indexes
// m_DayMatchIds.
constexpr unsigned kLastDay = 364;

// The cast gives null for a null round as well as for one of another kind, so callers need a
// single test.
const KnockoutRoundDesc* AsKnockout(const RoundDesc* round) { return dynamic_cast<const KnockoutRoundDesc*>(round); }
const LeagueRoundDesc* AsLeague(const RoundDesc* round) { return dynamic_cast<const LeagueRoundDesc*>(round); }

// A match whose competition, description or round cannot be found counts as priority 0 and gives
// way to any request above that.
unsigned RoundPriorityOf(const Match& match) {
    const Competition* c = gpSeason->GetCompetition(match.GetCompetitionId());
    const RoundDesc* r = c && c->GetDesc() ? c->GetDesc()->GetRound(match.GetRoundIndex()) : nullptr;
    return r ? r->m_Priority : 0;
}

// One shared team is enough. The kNoTeam tests keep a request without teams from matching records
// whose own sides are empty.
bool Involves(const Match& m, unsigned home, unsigned away) {
    const unsigned h = m.GetHomeTeamId(), a = m.GetAwayTeamId();
    return (home != kNoTeam && (h == home || a == home)) || (away != kNoTeam && (h == away || a == away));
}

// One attempt at day a for a request at level g.
bool TryDay(unsigned a, bool preferred, unsigned g, unsigned home, unsigned away, const CompHuman& competition,
            unsigned priority, unsigned self, const std::vector<unsigned>& chosen,
            std::vector<std::uint16_t>& displaced) {
    const int today = gpSeason->GetTodayIndex();
    // Today passes this test, so a preferred day may be today itself.
    if (int(a) < today || a > kLastDay) return false;
    // A break is half open: its start day is closed and play is possible again on the restart day.
    for (const CompetitionBreak& b : competition.GetDesc()->m_Breaks)
        if (b.m_StartDay <= a && a < b.m_RestartDay) return false;
    // The gap is the number of days kept clear on either side. A preferred day needs at most 1,
    // while another day must also lie more than g days after today: with today 100 and g 2, the
    // first candidate is 103.
    unsigned gap = g;
    if (preferred) gap = std::min(g, 1u);
    else if (int(a) <= today + int(g)) return false;
    // With a gap of 2, a chosen day 50 rules out 48 to 52; with a gap of 0 it rules out just
    // itself.
    for (unsigned d : chosen)
        if (d + gap >= a && d <= a + gap) return false;
    // A team of another full competition cannot play on the days reserved for that competition,
    // both ends included. The competition's own reservation does not stop it, nor does that of a
    // background competition.
    if (home != kNoTeam || away != kNoTeam) {
        for (const SeasonAdmin::ExclusiveDateComp& e : gpSeason->m_ExclusiveDateComps) {
            if (e.m_CompetitionId == competition.m_CompetitionId || a < e.m_StartDay || a > e.m_EndDay) continue;
            const Competition* other = gpSeason->GetCompetition(e.m_CompetitionId);
            if (other == nullptr || !other->IsHumanComp()) continue;
            const TeamIdSet teams = other->GetTeamSet();
            if ((home != kNoTeam && teams.count(std::uint16_t(home))) ||
                (away != kNoTeam && teams.count(std::uint16_t(away))))
                return false;
        }
    }
    // Collected here first, because a later day in the window can still refuse the request, and
    // then displaced must stay as it was.
    std::vector<std::uint16_t> moved;
    // Guards the unsigned subtraction near the season's start: day 1 with a gap of 2 begins at 0.
    const unsigned from = a >= gap ? a - gap : 0;
    for (unsigned d = from; d <= a + gap && d <= kLastDay; ++d) {
        for (std::uint16_t id : gpSeason->m_DayMatchIds[d]) {
            const Match* m = gAllMatches.Get(id);
            if (m == nullptr || id == self || !Involves(*m, home, away)) continue;
            // Equal priority is enough to refuse the day, so a request of priority 5 moves a match
            // of priority 3 but not another of 5. A played match of lower priority neither blocks
            // the day nor is moved.
            if (RoundPriorityOf(*m) >= priority) return false;
            if (!m->IsPlayed()) moved.push_back(id);
        }
    }
    displaced.insert(displaced.end(), moved.begin(), moved.end());
    return true;
}

}  // namespace

// The circle method: team 0 stays in place while the others rotate through 1 to n. For c = 4 the
// days are 0-3 and 1-2, then 0-2 and 3-1, then 0-1 and 2-3, so each pair meets once. An odd c, or
// one below 2, gives an empty list.
std::vector<std::vector<std::pair<unsigned, unsigned>>> BuildRoundRobinPairings(unsigned c) {
    std::vector<std::vector<std::pair<unsigned, unsigned>>> days;
    if (c < 2 || c % 2 != 0) return days;
    const unsigned n = c - 1, half = c / 2;
    std::vector<unsigned> a(half), b(half);
    for (unsigned j = 0; j < half; ++j) {
        a[j] = j;
        b[j] = n - j;
    }
    auto next = [n](unsigned v) { return v == 1 ? n : v - 1; };
    for (unsigned i = 0; i < n; ++i) {
        if (i > 0) {
            for (unsigned j = 0; j < half; ++j) {
                if (j > 0) a[j] = next(a[j]);
                b[j] = next(b[j]);
            }
            a[0] = 0;
        }
        std::vector<std::pair<unsigned, unsigned>> day;
        for (unsigned j = 0; j < half; ++j) day.push_back({a[j], b[j]});
        days.push_back(std::move(day));
    }
    return days;
}

std::vector<std::uint16_t> GenerateRoundRobinMatches(unsigned b, unsigned m, const std::vector<unsigned>& days,
                                                     unsigned competition, unsigned round, unsigned group) {
    std::vector<std::uint16_t> made;
    if (b < 2 || m == 0) return made;
    // An odd group gets a dummy team with the index b, and whoever is paired with it rests. Five
    // teams therefore need 5 days per meeting, just as six do.
    const unsigned c = b % 2 ? b + 1 : b;
    const auto pairings = BuildRoundRobinPairings(c);
    if (days.size() < std::size_t(c - 1) * m) return made;
    // A team's venue in its last match, the length of its present home or away run, and its home
    // matches, counted once per pairing whatever the number of meetings.
    struct Venue {
        bool home = false;
        unsigned run = 0, homes = 0;
    };
    std::vector<Venue> v(c);
    std::vector<std::vector<Match*>> pairMeetings;  // for a group of two
    for (unsigned i = 0; i + 1 < c; ++i) {
        for (auto [x, y] : pairings[i]) {
            if (x >= b || y >= b) continue;  // the dummy team's bye
            unsigned h = x, a = y;
            // The two teams were last at different venues, so both change over and each starts a
            // new run.
            if (v[x].home != v[y].home) {
                if (v[x].home) std::swap(h, a);
                v[x].run = v[y].run = 1;
                v[x].home = !v[x].home;
                v[y].home = !v[y].home;
            } else {
                // Both were last at the same venue, so one has to repeat it. The team with the
                // longer run switches; on equal runs the one with fewer home matches gets the home
                // match, and x gets it if those are level too. On the first day nobody has a run,
                // so x plays at home.
                unsigned sw = x, keep = y;
                if (v[x].run == v[y].run) {
                    // The one with fewer home matches plays at home.
                    const unsigned homeTeam = v[y].homes < v[x].homes ? y : x;
                    const unsigned other = homeTeam == x ? y : x;
                    sw = v[homeTeam].home ? other : homeTeam;
                    keep = sw == x ? y : x;
                } else if (v[y].run > v[x].run) {
                    sw = y;
                    keep = x;
                }
                v[sw].home = !v[sw].home;
                v[sw].run = 1;
                v[keep].run += 1;
                h = v[x].home ? x : y;
                a = h == x ? y : x;
            }
            v[h].homes += 1;
            std::vector<Match*> meetings;
            for (unsigned k = 0; k < m; ++k) {
                // Meeting k uses the k-th block of c - 1 days, so all pairs meet once before any
                // meets again. With c = 4, the second meeting of pairing day 1 falls on days[4].
                const unsigned day = days[i + (c - 1) * k];
                // Odd meetings reverse the venue. The group offset turns team indices into slots
                // of the round: in group 2 of four teams, 0 to 3 become 8 to 11.
                const unsigned hs = (k % 2 ? a : h) + group * b, as = (k % 2 ? h : a) + group * b;
                Match* match = Match::Create(day, hs, as, competition, round, group);
                if (match == nullptr) return made;
                made.push_back(std::uint16_t(match->GetId()));
                meetings.push_back(match);
            }
            // A group of two is a tie over several legs, so its meetings are chained in order and
            // the last points back to the first. With m = 2, the first becomes leg 1 and the
            // second leg 2, each linked to the other.
            if (c == 2 && m > 1) {
                for (unsigned k = 1; k < m; ++k) meetings[k - 1]->SetLegLink(meetings[k]->GetId(), k);
                meetings[m - 1]->SetLegLink(meetings[0]->GetId(), m);
            }
        }
    }
    return made;
}

// ---- Scheduler ----

void MatchScheduler::GetRoundDayRange(const RoundDesc& round, unsigned& start, unsigned& end) {
    // The part of the round still ahead, clamped to the season. A round that ends in a different
    // season from the one it starts in is open until the last day. When the round is already over,
    // end may be below start, and callers have to cope with that.
    const int today = gpSeason->GetTodayIndex();
    start = std::max<int>(round.m_StartDay, std::max(today, 0));
    end = round.m_StartSeason == round.m_EndSeason ? round.m_EndDay : kLastDay;
    start = std::min(start, kLastDay);
    end = std::min(end, kLastDay);
}

// Spreads the days evenly from the first to the last of the range: three days in 10 to 20 give 10,
// 15 and 20. A single day is taken from the middle. If the range is too short, the last day is
// repeated, so five days in 10 to 12 give 10 and then 12 four times.
std::vector<unsigned> MatchScheduler::PickMatchDays(const RoundDesc& round, unsigned count) {
    unsigned s, e;
    GetRoundDayRange(round, s, e);
    std::vector<unsigned> days;
    if (count == 0) return days;
    if (e < s) e = s;
    if (count == 1) return {(s + e) / 2};
    days.push_back(s);
    if (e - s + 1 < count) {
        days.resize(count, e);
        return days;
    }
    // The spare days divided among the intervals. It is not negative here, so each step is at
    // least one day and the days stay distinct.
    const float step = float(int(e - s) - int(count) + 1) / float(count - 1);
    float value = float(s);
    for (unsigned k = 1; k + 1 < count; ++k) {
        value = std::min(value + step + 1.0f, float(e));
        days.push_back(unsigned(value));
    }
    days.push_back(e);
    return days;
}

std::vector<unsigned> MatchScheduler::GetDaysOnWeekday(const RoundDesc& round, unsigned w) {
    unsigned s, e;
    GetRoundDayRange(round, s, e);
    std::vector<unsigned> days;
    const Date start = gpSeason->GetDateOfDayIndex(0);
    for (unsigned d = s; d <= e; ++d)
        if (unsigned(Date(std::uint16_t(start + d)).GetDayOfWeek()) == w) days.push_back(d);
    return days;
}

// Enters the match in its round but seeks no day and adds it to no day list.
void MatchScheduler::AddMatchUnscheduled(CompHuman& competition, Match& match) {
    competition.AddMatchToRound(match.GetId());
}

void MatchScheduler::AddMatch(CompHuman& competition, Match& match) {
    competition.AddMatchToRound(match.GetId());
    ScheduleMatch(match, competition, false, match.GetDayIndex());
}

// The teams have to be set before scheduling, because the search for a day looks for clashes with
// these two teams. The match's present day is the one preferred.
void MatchScheduler::SetMatchTeams(Match& match, unsigned home, unsigned away, const CompHuman& competition) {
    match.SetHomeTeamId(home);
    match.SetAwayTeamId(away);
    ScheduleMatch(match, competition, false, match.GetDayIndex());
}

void MatchScheduler::ScheduleMatch(Match& match, const CompHuman& competition, bool displaced, unsigned preferredDay) {
    std::vector<std::uint16_t> moved;
    // A displaced match leaves its day first, so that it is not in its own way.
    if (displaced) RemoveFromDay(match.GetDayIndex(), match.GetId());
    // Matches that must give way for this day are gathered in moved and dealt with once this one
    // is placed.
    const std::vector<unsigned> days = FindDays(preferredDay, match.GetHomeTeamId(), match.GetAwayTeamId(),
                                                competition, match.GetRoundIndex(), 1, &moved);
    // When no day is found, a displaced match returns to its old day and another goes to today, or
    // to day 0 before the season starts.
    unsigned day = days.empty() ? (displaced ? match.GetDayIndex() : unsigned(std::max(gpSeason->GetTodayIndex(), 0)))
                                : days.front();
    day = std::min(day, kLastDay);
    // A tie's legs stay in day order.
    const unsigned leg = match.GetLeg();
    Match* other = leg != 0 ? gAllMatches.Get(match.GetLink()) : nullptr;
    // Only two matches that point at each other are renumbered; longer chains of meetings are left
    // alone. If leg 1 lands on day 90 while leg 2 is on day 80, the two swap leg numbers.
    if (other != nullptr && other != &match && other->GetLink() == match.GetId() && other->GetLeg() != 0) {
        const unsigned otherLeg = other->GetLeg();
        if (leg < otherLeg && day >= other->GetDayIndex()) {
            match.SetLegLink(other->GetId(), 2);
            other->SetLegLink(match.GetId(), 1);
        } else if (leg > otherLeg && day < other->GetDayIndex()) {
            match.SetLegLink(other->GetId(), 1);
            other->SetLegLink(match.GetId(), 2);
        }
    }
    // The match takes its place before the displaced ones look for theirs, so that they find the
    // day occupied and go elsewhere.
    match.SetDayIndex(day);
    AddToDay(day, match.GetId());
    // Each displaced match has a lower priority than the one that moved it, so the priority falls
    // with every nested call and the recursion ends.
    for (std::uint16_t id : moved) {
        Match* m = gAllMatches.Get(id);
        const Competition* c = m ? gpSeason->GetCompetition(m->GetCompetitionId()) : nullptr;
        if (c != nullptr && c->IsHumanComp())
            ScheduleMatch(*m, static_cast<const CompHuman&>(*c), true, kNoDay);
    }
}

// Finds up to count days for a match, in ascending order. The ids of matches that must leave those
// days are appended to displaced, and moving them is the caller's task. An unknown round or a
// count of 0 gives no days.
std::vector<unsigned> MatchScheduler::FindDays(unsigned preferredDay, unsigned home, unsigned away,
                                               const CompHuman& competition, unsigned round, unsigned count,
                                               std::vector<std::uint16_t>* displaced) {
    std::vector<unsigned> chosen;
    const RoundDesc* desc = competition.GetDesc() ? competition.GetDesc()->GetRound(round) : nullptr;
    if (desc == nullptr || count == 0) return chosen;
    std::vector<std::uint16_t> moved;
    // The match being placed is not in the way of itself.
    unsigned self = Match::kNoMatch;
    if (home != kNoTeam && preferredDay != kNoDay && preferredDay <= kLastDay)
        for (std::uint16_t id : gpSeason->m_DayMatchIds[preferredDay]) {
            const Match* m = gAllMatches.Get(id);
            if (m && m->GetHomeTeamId() == home && m->GetAwayTeamId() == away) self = id;
        }
    unsigned s, e;
    GetRoundDayRange(*desc, s, e);
    auto attempt = [&](unsigned a, bool preferred, unsigned g) {
        if (chosen.size() >= count || std::find(chosen.begin(), chosen.end(), a) != chosen.end()) return;
        if (TryDay(a, preferred, g, home, away, competition, desc->m_Priority, self, chosen, moved))
            chosen.push_back(a);
    };
    // Each pass accepts a smaller gap to the teams' other matches: 2 days, then 1, then 0. Within
    // a pass the preferred day comes first, then the round's reschedule weekdays in their listed
    // order, where 255 ends the list, then any day of the round.
    for (int g = 2; g >= 0 && chosen.size() < count; --g) {
        if (preferredDay != kNoDay) attempt(preferredDay, true, unsigned(g));
        for (unsigned w : desc->m_RescheduleDays) {
            if (w == 255) break;
            for (unsigned d : GetDaysOnWeekday(*desc, w)) attempt(d, false, unsigned(g));
        }
        for (unsigned d = s; d <= e; ++d) attempt(d, false, unsigned(g));
    }
    // Too few days passed the tests, so the rest are taken without them: the preferred day for a
    // single match, otherwise the round's latest free choices, working backwards. An empty range
    // can still leave fewer than count.
    if (chosen.size() < count) {
        if (count == 1 && preferredDay != kNoDay) {
            chosen.push_back(std::min(preferredDay, kLastDay));
        } else {
            for (unsigned d = e + 1; d-- > s && chosen.size() < count;)
                if (std::find(chosen.begin(), chosen.end(), d) == chosen.end()) chosen.push_back(d);
        }
    }
    // Callers rely on the order: the first day goes to the first leg.
    std::sort(chosen.begin(), chosen.end());
    if (displaced != nullptr) displaced->insert(displaced->end(), moved.begin(), moved.end());
    return chosen;
}

// Does not look for an earlier entry, so a match that changes its day has to leave the old one
// through RemoveFromDay first.
void MatchScheduler::AddToDay(unsigned day, unsigned match) {
    if (day <= kLastDay) gpSeason->m_DayMatchIds[day].push_back(std::uint16_t(match));
}

void MatchScheduler::RemoveFromDay(unsigned day, unsigned match) {
    if (day > kLastDay) return;
    auto& list = gpSeason->m_DayMatchIds[day];
    auto it = std::find(list.begin(), list.end(), std::uint16_t(match));
    if (it != list.end()) list.erase(it);
}

std::vector<std::uint16_t> MatchScheduler::GetHumanMatches(const std::vector<std::uint16_t>& list) {
    std::vector<std::uint16_t> out;
    for (std::uint16_t id : list)
        if (const Match* m = gAllMatches.Get(id); m && m->InvolvesHumanTeam()) out.push_back(id);
    return out;
}

// ---- Making a competition's fixtures ----

void CompHuman::AddMatchToRound(unsigned match) {
    // An unknown match, or one whose round index the competition does not have, is passed over
    // silently.
    const Match* m = gAllMatches.Get(match);
    if (CompRoundBase* r = m ? GetRound(m->GetRoundIndex()) : nullptr) r->AddMatch(std::uint16_t(match));
}

void CompHuman::GetAllMatches(std::vector<std::uint16_t>& out) const {
    for (unsigned i = 0; i < m_NumRounds; ++i)
        out.insert(out.end(), m_pRounds[i].GetMatches().begin(), m_pRounds[i].GetMatches().end());
}

void CompHuman::GenerateFixtures() {
    for (unsigned r = 0; r < m_NumRounds; ++r) {
        const RoundDesc* desc = m_pRounds[r].GetDesc();
        if (desc == nullptr) continue;
        if (const LeagueRoundDesc* league = AsLeague(desc); league && desc->IsLeague()) {
            const unsigned groups = league->m_NumGroups, per = league->m_TeamsPerGroup;
            // The slots of a group are found as group times group size, which holds only for equal
            // groups. Four groups of 5 with 19 teams are therefore left out.
            if (groups * per != desc->m_NumTeams) {
                std::fprintf(stderr,
                             "career: competition %u round %u has unequal groups (%u teams in %u groups of %u); "
                             "it gets no fixtures\n",
                             unsigned(m_CompetitionId), r, unsigned(desc->m_NumTeams), groups, per);
                continue;
            }
            for (unsigned g = 0; g < groups; ++g) GenerateLeagueFixtures(r, g, per);
        } else {
            GenerateKnockoutFixtures(r);
        }
    }
}

std::vector<std::uint16_t> CompHuman::GenerateLeagueFixtures(unsigned round, unsigned group, unsigned b) {
    const CompRoundBase* r = GetRound(round);
    const LeagueRoundDesc* desc = r ? AsLeague(r->GetDesc()) : nullptr;
    if (desc == nullptr || b < 2) return {};
    const unsigned m = desc->m_MeetingsPerPair;
    // Must agree with the number GenerateRoundRobinMatches asks for, or it makes no matches: four
    // teams meeting twice need 6 days, five teams 10.
    const unsigned numDays = (b % 2 == 0 ? b - 1 : b) * m;
    const std::vector<unsigned> days = MatchScheduler::PickMatchDays(*desc, numDays);
    std::vector<std::uint16_t> made = GenerateRoundRobinMatches(b, m, days, m_CompetitionId, round, group);
    for (std::uint16_t id : made) MatchScheduler::AddMatchUnscheduled(*this, *gAllMatches.Get(id));
    return made;
}

void CompHuman::GenerateKnockoutFixtures(unsigned round) {
    const CompRoundBase* r = GetRound(round);
    const RoundDesc* desc = r ? r->GetDesc() : nullptr;
    if (desc == nullptr) return;
    const KnockoutRoundDesc* ko = AsKnockout(desc);
    const unsigned legs = ko ? ko->m_NumLegs : 1;
    const unsigned ties = desc->m_NumTeams / 2;
    // No teams are known yet, so the round's dates, the competition's breaks and the spacing
    // decide. Both legs are asked for in one call, which first tries to keep them at least three
    // days apart.
    const std::vector<unsigned> days =
        MatchScheduler::FindDays(MatchScheduler::kNoDay, kNoTeam, kNoTeam, *this, round, legs == 2 ? 2 : 1, nullptr);
    if (days.empty()) return;
    const unsigned d1 = days[0], d2 = days.size() > 1 ? days[1] : d1;
    for (unsigned k = 0; k < ties; ++k) {
        // Tie k is played between slots 2k and 2k + 1, so tie 3 takes slots 6 and 7. The second
        // leg has them the other way round.
        Match* first = Match::Create(d1, 2 * k, 2 * k + 1, m_CompetitionId, round, 31);
        if (first == nullptr) return;
        MatchScheduler::AddMatchUnscheduled(*this, *first);
        if (legs != 2) continue;
        Match* second = Match::Create(d2, 2 * k + 1, 2 * k, m_CompetitionId, round, 31);
        if (second == nullptr) return;
        // The link goes both ways, which ScheduleMatch requires before it will renumber legs.
        first->SetLegLink(second->GetId(), 1);
        second->SetLegLink(first->GetId(), 2);
        MatchScheduler::AddMatchUnscheduled(*this, *second);
    }
}

namespace {

int IntChild(const XmlNode* node, const char* name, int absent) {
    const XmlNode* child = node ? node->SelectSingleNode(name) : nullptr;
    return child ? child->NodeIntValue() : absent;
}

// A null node counts as one without children, so callers can pass on the result of a search
// untested.
void ForEachChild(const XmlNode* node, auto&& f) {
    for (const XmlNode* c = node ? node->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) f(c);
}

}  // namespace

void CompHuman::ReadFixtures(const XmlNode* root) {
    if (root == nullptr) return;
    const unsigned startYear = gpSeason->GetSeasonStartYear();
    const Date seasonStart = gpSeason->GetDateOfDayIndex(0);
    const int month = gpSeason->m_CalendarType == 1 ? 7 : 1;
    // The days from the 4th to the first Saturday on or after it, 0 to 6, select the file's set of
    // day changes. In 2024, 4 July is a Thursday, which gives 2.
    const int alternative = Date::Compare(Date(int(startYear), month, 4, 6), Date(int(startYear), month, 4));
    std::map<int, int> changes;  // the first entry for a day wins
    ForEachChild(root->SelectSingleNode("alternatives"), [&](const XmlNode* alt) {
        if (IntChild(alt, "id", -1) != alternative) return;
        ForEachChild(alt->SelectSingleNode("daychanges"), [&](const XmlNode* change) {
            changes.insert({IntChild(change, "olddaynum", -1), IntChild(change, "newdayoffset", 0)});
        });
    });
    // The Easter changes are inserted after those of the file, and insert keeps an existing entry,
    // so the file's own change for a day prevails.
    if (gpSeason->m_CalendarType == 1) {
        const int easterType = IntChild(root, "easterdayoffsettype", 0);
        Date easter;
        easter.SetToEaster(startYear + 1);
        const int cur = Date::Compare(easter, seasonStart);
        // Matches on Easter Sunday and Easter Monday both move to the Saturday before.
        if (easterType == 1) {
            changes.insert({cur, -1});
            changes.insert({cur + 1, -2});
        } else if (easterType == 2) {
            const int y = IntChild(root, "startyear", int(startYear));
            if (y > 1900 && y < 2100) {
                Date refEaster;
                refEaster.SetToEaster(unsigned(y + 1));
                const int ref = Date::Compare(refEaster, Date(y, 7, 4, 6));
                // Exchanges the seven days from the Saturday before Easter between the reference
                // season and this one. With ref 277 and cur 270, day 276 moves by -7 and day 269
                // by +7.
                for (int k = 0; k < 7; ++k) {
                    const int r = ref - 1 + k, c = cur - 1 + k;
                    changes.insert({r, c - r});
                    changes.insert({c, r - c});
                }
            }
        }
    }
    // Remembers the latest leg 1 between nodes, so in the file a second leg has to come after its
    // first leg and before the next tie's.
    Match* firstLeg = nullptr;
    ForEachChild(root->SelectSingleNode("matches"), [&](const XmlNode* node) {
        int d = IntChild(node, "day", -1);
        const int comp = IntChild(node, "comp", -1), round = IntChild(node, "round", -1);
        const int home = IntChild(node, "hometeam", -1), away = IntChild(node, "awayteam", -1);
        const int leg = IntChild(node, "leg", 0);
        const CompRoundBase* r = round >= 0 ? GetRound(unsigned(round)) : nullptr;
        const RoundDesc* desc = r ? r->GetDesc() : nullptr;
        // The team numbers of the file are slots of the round, hence the comparison with the
        // number of slots.
        if (desc == nullptr || comp != int(m_CompetitionId) || d < 0 || home < 0 || away < 0 ||
            home >= int(r->GetNumSlots()) || away >= int(r->GetNumSlots()) || (leg == 2 && firstLeg == nullptr)) {
            std::fprintf(stderr, "career: competition %u skips a fixture (day %d comp %d round %d slots %d %d leg %d)\n",
                         unsigned(m_CompetitionId), d, comp, round, home, away, leg);
            return;
        }
        // A change that would leave the season is ignored. Only one change is applied, and the
        // moved day is not looked up again.
        if (auto it = changes.find(d); it != changes.end() && d + it->second >= 0 && d + it->second <= int(kLastDay))
            d += it->second;
        d = std::min(d, int(kLastDay));
        unsigned group = 31;
        const LeagueRoundDesc* league = AsLeague(desc);
        // The home slot gives the group: slot 9 in groups of four is group 2. The cap of 30 keeps
        // a group from being taken for 31, the whole round.
        if (league && desc->IsLeague() && league->m_TeamsPerGroup != 0 && league->m_TeamsPerGroup != desc->m_NumTeams)
            group = std::min(unsigned(home) / league->m_TeamsPerGroup, 30u);
        Match* m = Match::Create(unsigned(d), unsigned(home), unsigned(away), unsigned(comp), unsigned(round), group);
        // Ends the work on this node alone; the loop goes on to the next fixture.
        if (m == nullptr) return;
        if (leg == 1) {
            firstLeg = m;
        } else if (leg == 2) {
            m->SetLegLink(firstLeg->GetId(), 2);
            firstLeg->SetLegLink(m->GetId(), 1);
        }
        MatchScheduler::AddMatchUnscheduled(*this, *m);
    });
}
