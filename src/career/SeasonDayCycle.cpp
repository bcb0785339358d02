// The season's day cycle: a day's matches played out by simulation, the
// day closed with its money news and the daily update, the teams moved for
// the rounds that start and the date advanced.
#include "career/SeasonQueries.h"
#include "career/CareerMoney.h"
#include "career/MatchSimulation.h"
#include "career/NewsManager.h"
#include "foundation/MathUtil.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/FormStats.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/X5GameSettings.h"
#include "gamedata/records/Fixtures.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"

#include <algorithm>

namespace {

// Form changes and match money are applied only while the transfer market is in state 0; the
// callers below test this before they touch balances or form.
bool MarketIdle() { return TransfersMarket::m_transfersMarketState == 0; }

// An id without a match record counts as played, so the callers skip it instead of simulating
// nothing.
bool IsPlayed(unsigned id) {
    const Match* m = gAllMatches.Get(id);
    return m == nullptr || m->IsPlayed();
}

// Steps shared by every simulation path: the match administration set up,
// the day's counts, the competition's squad rules, then the simulation.
void SetUpAndSimulate(SeasonAdmin& season, unsigned id) {
    // Must come first: the lines below read the team and competition ids that this call sets up.
    gMatchAdmin.Initialise(id);
    season.CountTeamPlayedToday(gMatchAdmin.m_HomeTeamId);
    season.CountTeamPlayedToday(gMatchAdmin.m_AwayTeamId);
    // Without a competition or its description, the squad size and substitution limit in the match
    // data keep their previous values.
    if (const Competition* c = season.GetCompetition(gMatchAdmin.m_CompetitionId); c && c->GetDesc()) {
        gMatchData.m_MatchSquadSize = c->GetDesc()->m_SquadSize;
        gMatchData.m_SubstitutionsAllowed = c->GetDesc()->m_SubsAvailable;
    }
    if (MatchSimulation::GetInstance() == nullptr) MatchSimulation::Load();
    SimulationContext context;
    context.m_DetailLevel = 1;
    MatchSimulation::GetInstance()->SimulateMatch(context);
}

// The league strength offsets by competition id: versions 9, 10, 8, others.
struct LeagueOffset {
    unsigned id;
    int v9, v10, v8, other;
};
// Marks a version without an offset of its own; LeagueOffsetOf turns it into 0, so the 1000 never
// reaches a rating.
constexpr int kNoEntry = 1000;
const LeagueOffset kLeagueOffsets[] = {
    {0, -2, -2, -2, -2},  {4, 4, 4, -3, 10},   {6, -3, 0, 6, 10},    {23, 9, 9, 9, 9},  {26, 2, 1, 1, 2},
    {34, 3, 3, 3, 3},     {38, -1, -1, -1, -1}, {43, 3, 3, 3, 3},     {46, 3, 3, 3, 2},  {51, -2, -2, -2, -2},
    {64, 0, -3, 6, 10},   {66, 4, 4, 0, 10},   {68, 4, 4, 0, 10},    {70, 4, 4, 0, 10}, {87, 4, 4, 0, 10},
    {89, 4, 4, 0, 10},    {91, -3, kNoEntry, 6, 10},
};

// Picks the column by game version. Competition 6 gives -3 in version 9, 0 in version 10 and 6 in
// version 8; competition 91 in version 10 holds kNoEntry and gives 0, as does an id that is not in
// the table.
int LeagueOffsetOf(unsigned id) {
    const int version = X5GameSettings::m_GameVersion;
    for (const LeagueOffset& o : kLeagueOffsets)
        if (o.id == id) {
            const int v = version == 9 ? o.v9 : version == 10 ? o.v10 : version == 8 ? o.v8 : o.other;
            return v == kNoEntry ? 0 : v;
        }
    return 0;
}

}  // namespace

std::uint32_t gAlternateIncome = 1;

// ---- simulating matches

void SeasonAdmin::SimulateSeasonMatch(unsigned id, std::uint32_t* income) {
    if (IsPlayed(id)) return;
    SetUpAndSimulate(*this, id);
    if (MarketIdle()) {
        FormStats::ApplyMatchPerformanceToTeams(true);
        CurrencyLogic::AddMatchIncome(gAllMatches.Get(id), income);
    }
    // The count stops at 3 and is kept on the global season, whichever object runs the match.
    if (gSeason.m_SimulatedMatchCount < 3) ++gSeason.m_SimulatedMatchCount;
    gMatchAdmin.ProcessEndOfMatch();
}

// Plays the listed matches that are still open. Unlike the other simulation paths it adds no match
// income, even while the market is idle.
void SeasonAdmin::SimulateMatchList(const std::vector<std::uint16_t>& matches) {
    for (std::uint16_t id : matches) {
        if (IsPlayed(id)) continue;
        SetUpAndSimulate(*this, id);
        if (MarketIdle()) FormStats::ApplyMatchPerformanceToTeams(true);
        gMatchAdmin.ProcessEndOfMatch();
    }
}

// Plays today's matches without a human team, and goes over the list again until a full pass
// leaves its length unchanged. If a replay makes a list of 4 into 5, the index loop reaches it,
// and a second pass finds everything played and ends.
void SeasonAdmin::SimulateOtherMatchesToday() {
    const int today = GetTodayIndex();
    if (today < 0 || today >= kDays) return;
    std::size_t length;
    do {
        length = m_DayMatchIds[today].size();
        // By index: the end of a match may append a replay to today's list.
        for (std::size_t i = 0; i < m_DayMatchIds[today].size(); ++i) {
            const unsigned id = m_DayMatchIds[today][i];
            const Match* m = gAllMatches.Get(id);
            // Human matches stay open here; the advancing methods decide when they are played.
            if (m == nullptr || m->IsPlayed() || m->InvolvesHumanTeam()) continue;
            SetUpAndSimulate(*this, id);
            if (MarketIdle()) {
                std::uint32_t scratch = 0;
                CurrencyLogic::AddMatchIncome(gAllMatches.Get(id), &scratch);
                FormStats::ApplyMatchPerformanceToTeams(true);
            }
            gMatchAdmin.ProcessEndOfMatch();
        }
    } while (m_DayMatchIds[today].size() != length);
}

// Returns today's first unplayed human match without playing it, so the caller must play it before
// asking again or it gets the same id. With two human matches open, the first call returns the
// first; once that is played, the next call simulates the other matches and returns the second.
unsigned SeasonAdmin::PrepareAndGetNextHumanMatchId() {
    const int today = GetTodayIndex();
    if (today < 0 || today >= kDays) return Match::kNoMatch;
    std::vector<std::uint16_t> humans, others;
    for (std::uint16_t id : m_DayMatchIds[today]) {
        const Match* m = gAllMatches.Get(id);
        if (m == nullptr) continue;
        (m->InvolvesHumanTeam() ? humans : others).push_back(id);
    }
    for (std::size_t i = 0; i < humans.size(); ++i) {
        if (IsPlayed(humans[i])) continue;
        // Every other match of the day is decided before its last human one.
        if (i + 1 == humans.size()) SimulateMatchList(others);
        return humans[i];
    }
    return Match::kNoMatch;
}

// ---- advancing

void SeasonAdmin::MoveTeamsForRoundsStartingToday() {
    if (m_pRoundStartTeamMoves == nullptr) return;
    const auto range = m_pRoundStartTeamMoves->equal_range(unsigned(GetTodayIndex()));
    // A copy: moving teams may start rounds that register further moves.
    const std::vector<std::pair<unsigned, RoundRef>> moves(range.first, range.second);
    for (const auto& move : moves) m_TeamMover.MoveTeamsAtRoundStart(move.second.m_CompetitionId, move.second.m_RoundIndex);
}

// Order matters: moves for the old day, then the new date, then the rounds that start on it. On
// the season's last day the moves still run, but the date stays and the result is false.
bool SeasonAdmin::AdvanceDay() {
    MoveTeamsForRoundsStartingToday();
    if (IsLastDayOfSeason()) return false;
    ++m_CurrentDate;
    CheckRoundStartDates();
    return true;
}

void SeasonAdmin::CheckRoundStartDates() {
    if (m_pRoundStartDays == nullptr) return;
    const auto range = m_pRoundStartDays->equal_range(unsigned(GetTodayIndex()));
    // Copied so that the loop does not depend on the map staying unchanged while rounds are
    // started.
    const std::vector<std::pair<unsigned, RoundRef>> starts(range.first, range.second);
    for (const auto& start : starts) {
        const unsigned c = start.second.m_CompetitionId, r = start.second.m_RoundIndex;
        Competition* comp = GetCompetition(c);
        if (comp == nullptr || comp->m_CompetitionId != c || comp->GetDesc() == nullptr) continue;
        const int type = comp->GetDesc()->m_CompetitionType;
        // The opening round of the first season has its own start: in mode 1 for league types, in
        // mode 2 for every type. All other starts go through StartRound.
        if (m_SeasonIndex == 0 && r == 0 && ((m_Mode == 1 && CompDesc::IsLeagueType(type)) || m_Mode == 2))
            comp->StartFirstRound();
        else
            comp->StartRound(r);
        // The cast below relies on IsHumanComp, so this test has to come before it.
        if (!comp->IsHumanComp() || m_Mode == 7) continue;
        const CompRoundBase* round = static_cast<CompHuman*>(comp)->GetRound(r);
        if (round == nullptr || !round->HasHumanTeam()) continue;
        const RoundDesc* desc = round->GetDesc();
        if (desc == nullptr) continue;
        // A round whose slots are all still kNoTeam is not announced, nor is a hidden one, a
        // league's type 1 round or phase 10.
        bool empty = true;
        for (unsigned i = 0; i < round->GetNumSlots(); ++i)
            if (round->GetSlot(i) != kNoTeam) empty = false;
        if ((CompDesc::IsLeagueType(type) && desc->m_RoundType == 1) || desc->m_IsHidden || empty ||
            desc->m_RoundPhase == 10)
            continue;
        auto* story = new TeamAndCompetitionNewsStory;
        NewsStoryGenerators::GenerateRoundStartStory(*story, c, desc->m_RoundPhase);
        NewsManager::AddStory(story);
    }
}

// Tests today before moving, so it can return true without changing the date. False means the
// season ended with no human match left. Days passed here are not closed with EndDay.
bool SeasonAdmin::AdvanceToNextHumanMatch() {
    for (;;) {
        if (HasUnplayedHumanMatchToday()) return true;
        SimulateOtherMatchesToday();
        if (!AdvanceDay()) return false;
    }
}

// AdvanceDay checks round starts only for the day it arrives at, so the current day has to be
// checked here first.
bool SeasonAdmin::AdvanceToFirstHumanMatch() {
    CheckRoundStartDates();
    return AdvanceToNextHumanMatch();
}

// Simulates day by day up to lastDay, or to the end of the season if that comes first, and returns
// true when it gets there. It returns false when a human match outside the simulate set is
// waiting. Income and bonus add up over all the days covered, so one closing story can report
// several days.
bool SeasonAdmin::AdvanceToEndOfDay(int lastDay, const std::set<std::uint16_t>& simulate) {
    const std::vector<short> humans = GetHumanTeamIds();
    TeamAmounts income, bonus;
    // Every human team gets a zero entry, which EndDay reads as nothing to report.
    for (short h : humans) income[h] = bonus[h] = 0;
    const short player1 = GetFirstHumanTeamId();
    for (;;) {
        if (MarketIdle()) CheckRetirementDay(GetTodayIndex());
        // A nonzero gSeasonStressTest switches this stop off, so human matches outside the set are
        // simulated too.
        if (gSeasonStressTest == 0 && HasUnplayedHumanMatchTodayOutside(simulate)) {
            EndDay(humans, income, bonus);
            return false;
        }
        while (HasUnplayedHumanMatchToday()) {
            const unsigned id = PrepareAndGetNextHumanMatchId();
            const Match* m = gAllMatches.Get(id);
            if (m == nullptr) break;
            const short home = short(m->GetHomeTeamId());
            // Only a human home team has its match income collected; for a human team playing away
            // the amount lands in a local variable and is dropped.
            if (IsHumanTeam(home)) {
                SimulateSeasonMatch(id, &income[home]);
                // When the draw is 0 the home team also receives a converted 150000. The bank
                // balance changes for any human home team, but the bonus shown in the news is kept
                // for the first human team alone.
                if (MathUtil::IntFastRand(10) == 0) {
                    const std::uint32_t amount = CurrencyLogic::ConvertToGameCurrency(150000, true);
                    gStatsDatabase.AddToTeamBankBalance(home, amount);
                    if (home == player1) {
                        CurrencyLogic::AddHeld(bonus[home], amount);
                        CareerMoney::RecordPrizeIncome(amount);
                    }
                }
            } else {
                std::uint32_t scratch = 0;
                SimulateSeasonMatch(id, &scratch);
            }
            if (gSeasonStressTest == 0 && HasUnplayedHumanMatchTodayOutside(simulate)) return false;
        }
        SimulateOtherMatchesToday();
        // The simulation above can append matches to today's list, so a human match may have
        // appeared since the loop ended; the day is then closed without going further.
        if (HasUnplayedHumanMatchToday()) {
            EndDay(humans, income, bonus);
            return false;
        }
        // A lastDay already reached or passed closes today. AdvanceDay returning false, at the end
        // of the season, leads to the same closing.
        if (GetTodayIndex() < lastDay && AdvanceDay()) continue;
        EndDay(humans, income, bonus);
        return true;
    }
}

bool SeasonAdmin::AdvanceToEndOfDayAndNextHumanMatch(int day, const std::set<std::uint16_t>& simulate) {
    // The result is not needed: if this stops at a waiting human match, the next call finds that
    // match today and returns true at once.
    AdvanceToEndOfDay(day, simulate);
    return AdvanceToNextHumanMatch();
}

// Simulates up to and including the given match, then goes on to the next human match. An unknown
// id just advances to the next human match.
bool SeasonAdmin::AdvanceToFirstHumanMatchAfterMatch(unsigned matchId, const std::set<std::uint16_t>& simulate) {
    const Match* played = gAllMatches.Get(matchId);
    if (played == nullptr) return AdvanceToNextHumanMatch();
    const int d = int(played->GetDayIndex());
    if (GetTodayIndex() < d) {
        // Closes the days before the match day first; AdvanceDay then steps onto the match day
        // itself.
        if (!AdvanceToEndOfDay(d - 1, simulate)) return false;
        AdvanceDay();
    }
    const std::vector<std::uint16_t> h =
        d >= 0 && d < kDays ? MatchScheduler::GetHumanMatches(m_DayMatchIds[d]) : std::vector<std::uint16_t>();
    const auto at = std::find(h.begin(), h.end(), std::uint16_t(matchId));
    // If the match is the day's last human one, or is not among them, the whole day can be
    // finished and closed.
    if (at == h.end() || at + 1 == h.end()) return AdvanceToEndOfDayAndNextHumanMatch(d, simulate);
    // Only part of the day is played: with human matches 10, 11 and 12 and matchId 11, matches 10
    // and 11 are simulated and 12 stays open. Those already played are skipped, and the income is
    // discarded.
    for (auto it = h.begin(); it <= at; ++it) {
        std::uint32_t scratch = 0;
        SimulateSeasonMatch(*it, &scratch);
    }
    if (!(IsLastDayOfSeason() && !HasUnplayedHumanMatchToday())) AdvanceToNextHumanMatch();
    return true;
}

// ---- closing a day

void SeasonAdmin::EndDay(const std::vector<short>& humans, const TeamAmounts& income, const TeamAmounts& bonus) {
    if (gSeason.m_Mode == 1) UpdateEndOfDay();
    // Sorting files the stories in ascending team id, whatever order the caller's list has.
    std::vector<short> sorted = humans;
    std::sort(sorted.begin(), sorted.end());
    for (short h : sorted) {
        const auto in = income.find(h);
        if (in == income.end() || in->second == 0) continue;
        const auto b = bonus.find(h);
        const std::uint32_t extra = b != bonus.end() ? b->second : 0;
        auto* story = new FinancialNewsStory;
        if (extra == 0)
            NewsStoryGenerators::GenerateIncomeStory(*story, std::int32_t(in->second));
        else
            NewsStoryGenerators::GenerateIncomeAndBonusStory(*story, std::int32_t(in->second), std::int32_t(extra));
        NewsManager::AddStory(story);
    }
}

// Gives the teams outside the human's played league matches a low-detail simulation, with form
// changes and money, scaled by how many matches the first human team has played since the counts
// were last cleared.
void SeasonAdmin::UpdateEndOfDay() {
    const short player1 = GetFirstHumanTeamId();
    if (m_pTeamsPlayedToday == nullptr) m_pTeamsPlayedToday = new std::map<std::uint16_t, std::uint8_t>;
    const int k = int(GetTeamPlayedTodayCount(std::uint16_t(player1)));
    // With no match by the first human team nothing is simulated, and the counts are kept for a
    // later call.
    if (k == 0) return;
    const int n = gStatsDatabase.GetNumTeams();
    std::vector<std::uint8_t> level(std::size_t(std::max(n, 0)));
    // The default level is the rating plus 7; teams found in a league below get a computed one
    // instead.
    for (int t = 0; t < n; ++t) level[std::size_t(t)] = std::uint8_t(gStatsDatabase.GetTeamRating(short(t)) + 7);
    for (const Competition* c : m_Competitions) {
        if (c->GetDesc() == nullptr || !c->GetDesc()->IsLeagueKind()) continue;
        const TeamIdSet teams = c->GetTeamSet();
        if (teams.empty()) continue;
        unsigned sum = 0;
        for (std::uint16_t t : teams)
            if (t != kNoTeam) sum += unsigned(gStatsDatabase.GetTeamRating(short(t)));
        const unsigned avg = sum / unsigned(teams.size());
        const int target = int(avg) + LeagueOffsetOf(c->m_CompetitionId);
        for (std::uint16_t t : teams) {
            // Ids outside the team table would write past the end of level.
            if (int(t) >= n) continue;
            // Teams rated below the target get a larger factor, those above it a smaller one; the
            // clamp holds it between 0.95 and 1.45. With target 70 and rating 65, d is 5, the
            // factor about 1.283 and the level 89.
            const int d = std::clamp(target - gStatsDatabase.GetTeamRating(short(t)), -15, 15);
            level[t] = std::uint8_t(int(float(target) * (1.2f + float(d) / 60.0f)));
        }
    }
    const TeamIdSet league = GetHumansLeagueDivisionTeamIds();
    if (MatchSimulation::GetInstance() == nullptr) MatchSimulation::Load();
    MatchSimulation& simulation = *MatchSimulation::GetInstance();
    for (int t = 0; t < n; ++t) {
        // Teams of the human's division that have played already had their matches simulated, so a
        // low-detail run would count twice.
        if (GetTeamPlayedTodayCount(unsigned(t)) != 0 && league.count(std::uint16_t(t))) continue;
        simulation.SimulateLowDetail(2, unsigned(t), k, level[std::size_t(t)]);
        if (!MarketIdle()) continue;
        FormStats::ApplyRandomFormChange(short(t), true);
        // The flag flips with each team handled, so every second team is paid. It is global and
        // survives the call: after three teams, paid, unpaid, paid, the next call begins with an
        // unpaid one.
        if (gAlternateIncome != 0) {
            gAlternateIncome = 0;
            if (MathUtil::IntFastRand(10) == 0)
                gStatsDatabase.AddToTeamBankBalance(short(t), CurrencyLogic::ConvertToGameCurrency(150000, true));
            // The pay grows with the rating: a draw of 1000 for a team rated 70 makes 70000 before
            // conversion.
            const std::uint32_t pay = MathUtil::IntFastRand(1500) * std::uint32_t(gStatsDatabase.GetTeamRating(short(t)));
            gStatsDatabase.AddToTeamBankBalance(short(t), CurrencyLogic::ConvertToGameCurrency(pay, true));
        } else {
            gAlternateIncome = 1;
        }
    }
    // Cleared last, because the loop above still reads the counts.
    DeleteTeamsPlayedToday();
}

// ---- retirements

void SeasonAdmin::CheckRetirementDay(int day) {
    for (std::int32_t& event : m_RetirementDays) {
        if (event != day) continue;
        if (GetFirstHumanTeamId() >= 0) RetirePlayers(nullptr, GetFirstHumanTeamId());
        event = -1;
    }
}
