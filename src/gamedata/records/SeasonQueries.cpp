// The season's answers about its competitions, teams, calendar and results,
// the points teams carry into a table and the forced-result lists.
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/records/SeasonTeamLink.h"

#include <algorithm>

// The lookup is a binary search, so m_Competitions must stay sorted by ascending m_CompetitionId.
// Id 255 never reaches the search: it stands for the front entry. The empty check comes first
// because front() needs at least one element.
Competition* SeasonAdmin::GetCompetition(unsigned id) const {
    if (m_Competitions.empty()) return nullptr;
    if (id == 255) return m_Competitions.front();
    auto it = std::lower_bound(m_Competitions.begin(), m_Competitions.end(), id,
                               [](const Competition* c, unsigned v) { return c->m_CompetitionId < v; });
    return it != m_Competitions.end() && (*it)->m_CompetitionId == id ? *it : nullptr;
}

std::vector<Competition*> SeasonAdmin::GetCompHumans() const {
    std::vector<Competition*> out;
    for (Competition* c : m_Competitions)
        if (c->IsHumanComp()) out.push_back(c);
    return out;
}

std::vector<Competition*> SeasonAdmin::GetDisplayableCompetitions() const {
    std::vector<Competition*> out;
    for (Competition* c : m_Competitions)
        if (c->IsDisplayable()) out.push_back(c);
    return out;
}

// The first fit in list order wins. A competition without a description is passed over, and the
// result is null when no human competition is of league kind.
Competition* SeasonAdmin::GetHumansLeagueDivision() const {
    for (Competition* c : m_Competitions)
        if (c->IsHumanComp() && c->GetDesc() && c->GetDesc()->IsLeagueKind()) return c;
    return nullptr;
}

TeamIdSet SeasonAdmin::GetHumansLeagueDivisionTeamIds() const {
    const Competition* c = GetHumansLeagueDivision();
    return c ? c->GetTeamSet() : TeamIdSet();
}

// Modes 1, 3 and 4 search for the league division, while 2, 5, 6 and 7 take the front of the list,
// so for those the order of m_Competitions decides the answer.
Competition* SeasonAdmin::GetHumansMainCompetition() const {
    switch (m_Mode) {
    case 1:
    case 3:
    case 4: return GetHumansLeagueDivision();
    case 2:
    case 5:
    case 6:
    case 7: return m_Competitions.empty() ? nullptr : m_Competitions.front();
    default: return nullptr;
    }
}

TeamIdSet SeasonAdmin::GetExclusiveSetTeams(unsigned set) const {
    TeamIdSet teams;
    // 255 means no exclusive set, so competitions whose description holds 255 are not gathered as
    // if they shared one.
    if (set == 255) return teams;
    for (const Competition* c : m_Competitions)
        if (c->GetDesc() && c->GetDesc()->m_ExclusiveSet == set) {
            const TeamIdSet s = c->GetTeamSet();
            teams.insert(s.begin(), s.end());
        }
    return teams;
}

TeamIdSet SeasonAdmin::GetAllTeamIds() const {
    TeamIdSet teams;
    for (const Competition* c : m_Competitions) {
        const TeamIdSet s = c->GetTeamSet();
        teams.insert(s.begin(), s.end());
    }
    return teams;
}

TeamIdSet SeasonAdmin::TeamsOfTypes(int a, int b) const {
    TeamIdSet teams;
    for (const Competition* c : m_Competitions) {
        // A competition without a description counts as type 0, so it is included when a or b is
        // 0.
        const int type = c->GetDesc() ? c->GetDesc()->m_CompetitionType : 0;
        if (type != a && type != b) continue;
        const TeamIdSet s = c->GetTeamSet();
        teams.insert(s.begin(), s.end());
    }
    return teams;
}

Competition* SeasonAdmin::GetTeamsLeagueCompetition(unsigned team) const {
    for (Competition* c : m_Competitions)
        if (c->GetDesc() && c->GetDesc()->IsLeagueKind() && c->GetTeamSet().count(std::uint16_t(team))) return c;
    return nullptr;
}

std::vector<Competition*> SeasonAdmin::GetTeamsLeagueCompetitions(unsigned team) const {
    std::vector<Competition*> out;
    for (Competition* c : m_Competitions)
        if (c->GetDesc() && c->GetDesc()->IsLeagueKind() && c->GetTeamSet().count(std::uint16_t(team)))
            out.push_back(c);
    return out;
}

TeamIdList SeasonAdmin::GetAllTeamsInCountry(std::uint16_t country) const {
    TeamIdList out;
    for (const Competition* c : m_Competitions) {
        if (!c->GetDesc() || !c->GetDesc()->IsLeagueKind()) continue;
        const TeamIdSet set = c->GetTeamSet();
        // The first team in the set speaks for the whole league: its country decides whether all
        // the league's teams are added. A team that sits in two matching leagues appears twice in
        // the list.
        if (set.empty() || SeasonTeamLink::GetTeamCountry(*set.begin()) != int(country)) continue;
        out.insert(out.end(), set.begin(), set.end());
    }
    return out;
}

TeamIdList SeasonAdmin::GetAllTeamsInTeamsCountry(std::uint16_t team) const {
    const int country = SeasonTeamLink::GetTeamCountry(team);
    // Competitions 143 and 144 count as one country group.
    TeamIdSet group;
    for (unsigned id : {143u, 144u})
        if (const Competition* c = gSeason.GetCompetition(id)) {
            const TeamIdSet s = c->GetTeamSet();
            group.insert(s.begin(), s.end());
        }
    TeamIdList out;
    for (const Competition* c : m_Competitions) {
        if (!c->GetDesc() || !c->GetDesc()->IsLeagueKind()) continue;
        const TeamIdSet set = c->GetTeamSet();
        if (set.empty()) continue;
        const std::uint16_t t = *set.begin();
        // A league counts if its first team has the same country, or if that team and the asked
        // one are both in the group. A team of competition 143 thus also gets a league led by a
        // team of 144, even when their country numbers differ.
        if (SeasonTeamLink::GetTeamCountry(t) == country || (group.count(team) && group.count(t)))
            out.insert(out.end(), set.begin(), set.end());
    }
    return out;
}

// The asked team is not left out of the comparison, so a competition it plays in itself gives
// true.
bool SeasonAdmin::CompHasTeamOfSameCountry(const Competition& competition, unsigned team) const {
    const int country = SeasonTeamLink::GetTeamCountry(team);
    for (std::uint16_t t : competition.GetTeamSet())
        if (SeasonTeamLink::GetTeamCountry(t) == country) return true;
    return false;
}

UnicodeString SeasonAdmin::GetTeamName(unsigned team) const {
    UnicodeString name;
    if (const unsigned short* text = SeasonTeamLink::GetTeamName(team)) name = UnicodeString(text);
    return name;
}

Date SeasonAdmin::GetDateOfDayIndex(unsigned day) const {
    unsigned n = unsigned(m_SeasonStartDate) + day;
    // In mode 7 with competition 149 the calendar is shifted by 730 days: day index 10 becomes the
    // start date plus 740.
    if (m_Mode == 7 && m_SingleCompetitionId == 149) n += 730;
    return Date(static_cast<unsigned short>(n));
}

// A match carried over from earlier seasons keeps a day index that counts from its own season's
// start. With a start year of 2010 and 2 seasons carried, the index is added to the start date of
// 2008.
Date SeasonAdmin::GetDateOfMatch(const Match& match) const {
    const unsigned carried = match.GetSeasonsCarried();
    if (carried == 0) return GetDateOfDayIndex(match.GetDayIndex());
    const Date start = GetSeasonStartDate(GetSeasonStartYear() - carried);
    return Date(static_cast<unsigned short>(unsigned(start) + match.GetDayIndex()));
}

// Visits played matches from the newest to the oldest: days run from today down to 0, and each
// day's list is read backwards. The visitor returns false to stop the walk. Matches in
// m_OtherMatchIds are not visited, and a negative today index visits nothing.
template <class Visit>
void SeasonAdmin::WalkResults(Visit&& visit) const {
    const int today = std::min(GetTodayIndex(), kDays - 1);
    for (int day = today; day >= 0; --day) {
        const std::vector<std::uint16_t>& list = m_DayMatchIds[day];
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const Match* m = gAllMatches.Get(*it);
            if (m == nullptr || !m->IsPlayed()) continue;
            if (!visit(*it, *m)) return;
        }
    }
}

namespace {

// Wins and defeats by the goals alone: a shoot-out counts as a draw.
int Outcome(const Match& m, unsigned team) {
    // A team that is not the home side is taken to be the away side, so callers must check Plays
    // first.
    const int mine = int(m.GetHomeTeamId() == team ? m.GetHomeGoals() : m.GetAwayGoals());
    const int theirs = int(m.GetHomeTeamId() == team ? m.GetAwayGoals() : m.GetHomeGoals());
    return mine > theirs ? 1 : mine < theirs ? -1 : 0;
}

bool Plays(const Match& m, unsigned team) { return m.GetHomeTeamId() == team || m.GetAwayTeamId() == team; }

bool InCompetition(const Match& m, unsigned competition) {
    return competition == 255 || m.GetCompetitionId() == competition;
}

}  // namespace

std::vector<std::uint16_t> SeasonAdmin::GetAllHumanMatches() const {
    std::vector<std::uint16_t> out;
    auto take = [&out](const std::vector<std::uint16_t>& list) {
        for (std::uint16_t id : list)
            if (const Match* m = gAllMatches.Get(id); m != nullptr && m->InvolvesHumanTeam()) out.push_back(id);
    };
    // The matches outside the day lists come first, then the rest in calendar order.
    take(m_OtherMatchIds);
    const int days = m_SeasonStartDate.FollowingYearHasLeapDay() ? 366 : 365;
    for (int d = 0; d < days; ++d) take(m_DayMatchIds[d]);
    return out;
}

// The result tells whether the streak spans every played match of the team found by the walk.
// Going back through win, win, draw gives a count of 2 and false; a team with no played match
// gives 0 and true.
bool SeasonAdmin::GetCurrentWinningStreak(unsigned& count, unsigned team) const {
    count = 0;
    bool whole = true;
    WalkResults([&](std::uint16_t, const Match& m) {
        if (!Plays(m, team)) return true;
        // The assignment clears the flag and its value, false, also ends the walk.
        if (Outcome(m, team) != 1) return whole = false;
        ++count;
        return true;
    });
    return whole;
}

bool SeasonAdmin::GetCurrentLosingStreak(unsigned& count, unsigned team, unsigned competition) const {
    count = 0;
    bool whole = true;
    WalkResults([&](std::uint16_t, const Match& m) {
        if (!Plays(m, team) || !InCompetition(m, competition)) return true;
        // A draw ends the losing streak just as a win does. Matches of other competitions were
        // skipped above and do not break it.
        if (Outcome(m, team) != -1) return whole = false;
        ++count;
        return true;
    });
    return whole;
}

bool SeasonAdmin::GetHighestConsecutiveMatchesWon(unsigned& count, unsigned team, unsigned competition) const {
    count = 0;
    unsigned run = 0;
    WalkResults([&](std::uint16_t, const Match& m) {
        if (!InCompetition(m, competition) || !Plays(m, team)) return true;
        // The walk runs backwards in time, which does not change the length of a run. For win,
        // win, defeat, win, run goes 1, 2, 0, 1 and count stays at 2.
        run = Outcome(m, team) == 1 ? run + 1 : 0;
        count = std::max(count, run);
        return true;
    });
    return true;
}

std::vector<std::uint16_t> SeasonAdmin::GetRecentlyPlayedMatches(unsigned count, unsigned team,
                                                                  unsigned competition) const {
    std::vector<std::uint16_t> out;
    // The visitor tests the size only after adding, so without this exit a count of 0 could still
    // return one match.
    if (count == 0) return out;
    WalkResults([&](std::uint16_t id, const Match& m) {
        if (Plays(m, team) && InCompetition(m, competition)) out.push_back(id);
        return out.size() < count;
    });
    return out;
}

unsigned SeasonAdmin::GetNumGoalsInSeasonForTeam(unsigned team) const {
    unsigned goals = 0;
    WalkResults([&](std::uint16_t, const Match& m) {
        if (m.GetHomeTeamId() == team) goals += m.GetHomeGoals();
        else if (m.GetAwayTeamId() == team) goals += m.GetAwayGoals();
        return true;
    });
    return goals;
}

bool SeasonAdmin::IsTeamsLastMatchOfSeason(unsigned team) const {
    const int today = GetTodayIndex();
    // Before day index 200 the answer is false without looking at the fixtures.
    if (today < 200) return false;
    const Match* last = nullptr;
    int unplayed = 0;
    for (int d = std::max(today, 0); d < kDays; ++d)
        for (std::uint16_t id : m_DayMatchIds[d]) {
            const Match* m = gAllMatches.Get(id);
            if (m == nullptr || m->IsPlayed() || !Plays(*m, team)) continue;
            last = m;
            // A second unplayed match from today onwards settles the answer, so the search stops
            // there.
            if (++unplayed > 1) return false;
        }
    if (unplayed != 1) return false;
    const Competition* c = GetCompetition(last->GetCompetitionId());
    const CompDesc* desc = c ? c->GetDesc() : nullptr;
    // Round indexes start at 0, so in a competition of 4 rounds only index 3 passes. This also
    // keeps the index valid for GetRound below.
    if (desc == nullptr || last->GetRoundIndex() + 1 != desc->GetNumRounds()) return false;
    const RoundDesc* round = desc->GetRound(last->GetRoundIndex());
    // The end rule matters only for leg 0 of a round of type 2; any other match that got this far
    // is the last.
    if (last->GetLeg() != 0 || round->m_RoundType != 2) return true;
    const int rule = round->m_GameEndRule;
    return !(rule == 1 || rule == 3 || rule == 5 || rule == 7 || rule == 9);
}

int SeasonAdmin::GetNextHumanMatchImportance() const {
    // The id comes from today's list alone, so a human match on a later day is not considered. 50
    // is the answer whenever the match, competition, description or round is not found.
    const Match* next = gAllMatches.Get(gpSeason->GetNextHumanMatchId());
    if (next == nullptr) return 50;
    const Competition* c = GetCompetition(next->GetCompetitionId());
    const RoundDesc* round = c && c->GetDesc() ? c->GetDesc()->GetRound(next->GetRoundIndex()) : nullptr;
    return round ? round->m_Importance : 50;
}

// Takes the first free slot without looking for an earlier entry of the team, so set each team
// once: GetCarriedPoints reads the first slot that matches. With no slot free the points are
// dropped.
void SeasonAdmin::SetCarriedPoints(unsigned team, unsigned points) {
    for (CarriedPoints& slot : m_CarriedPoints)
        if (slot.m_TeamId == kNoTeam) {
            slot.m_TeamId = std::uint16_t(team);
            slot.m_Points = std::uint8_t(points);
            return;
        }
}

unsigned SeasonAdmin::GetCarriedPoints(unsigned team) const {
    for (const CarriedPoints& slot : m_CarriedPoints)
        if (slot.m_TeamId == team) return slot.m_Points;
    return 0;
}

void SeasonAdmin::AddForced(std::vector<std::uint16_t>& list, unsigned competition) {
    // A full list ignores the new competition.
    if (list.size() >= std::size_t(kForcedComps)) return;
    list.push_back(std::uint16_t(competition));
    std::sort(list.begin(), list.end());
}

void SeasonAdmin::RemoveForced(std::vector<std::uint16_t>& list, unsigned competition) {
    // Passing through a set keeps the list in ascending order and also drops duplicates, which
    // AddForced lets in.
    std::set<std::uint16_t> ids(list.begin(), list.end());
    ids.erase(std::uint16_t(competition));
    list.assign(ids.begin(), ids.end());
}

void SeasonAdmin::AddTeamScore(unsigned team, unsigned score) {
    std::map<unsigned, unsigned> scores = GetTeamScores();
    // The limit applies to new teams only; a team already listed can still have its score replaced
    // when the list is full.
    if (!scores.count(team) && scores.size() >= std::size_t(kForcedTeamScores)) return;
    scores[team] = score;
    m_TeamScores.clear();
    // Rebuilding from the map leaves one entry per team, in ascending order of team id.
    for (const auto& [t, s] : scores) m_TeamScores.push_back({std::uint16_t(t), std::uint16_t(s)});
}

void SeasonAdmin::RemoveTeamScore(unsigned team) {
    std::map<unsigned, unsigned> scores = GetTeamScores();
    scores.erase(team);
    m_TeamScores.clear();
    for (const auto& [t, s] : scores) m_TeamScores.push_back({std::uint16_t(t), std::uint16_t(s)});
}

std::map<unsigned, unsigned> SeasonAdmin::GetTeamScores() const {
    std::map<unsigned, unsigned> scores;
    // If a team is listed twice, the later entry overwrites the earlier one.
    for (const auto& [t, s] : m_TeamScores) scores[t] = s;
    return scores;
}
