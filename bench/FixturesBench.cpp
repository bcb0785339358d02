// A league season's fixtures made for 20 clubs meeting twice, and a
// 20-club table counted from its 380 played records.
#include "gamedata/records/Competition.h"
#include "gamedata/records/LeagueTable.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Sets up one league round for 20 clubs. The description is allocated here and released by the
// caller through DeleteDescription. The order matters: the round is described first, CreateRounds
// then makes it, and only after that can GetRound(0) be given its teams.
void LoadLeague(CompHuman& league) {
    league.m_pDesc = new CompDesc;
    league.m_pDesc->m_CompetitionId = 3;
    league.m_pDesc->m_CompetitionType = 1;
    auto round = std::make_unique<LeagueRoundDesc>();
    round->m_NumTeams = 20;
    // As many teams to a group as there are in the round, so all 20 clubs share one table.
    round->m_TeamsPerGroup = 20;
    round->m_StartDay = 35;
    round->m_EndDay = 315;
    round->m_PositionRules = {1, 2, 5};
    league.m_pDesc->AddRound(std::move(round));
    league.m_CompetitionId = 3;
    league.CreateRounds();
    TeamIdList teams;
    // The clubs get the ids 60 to 79.
    for (unsigned i = 0; i < 20; ++i) teams.push_back(std::uint16_t(60 + i));
    league.GetRound(0)->SetTeams(teams);
}

void BM_GenerateLeagueFixtures(benchmark::State& state) {
    gSeason.Clear();
    gSeason.m_CalendarType = 1;
    gSeason.SetYear(2003);
    CompHuman league;
    LoadLeague(league);
    for (auto _ : state) {
        // The last pass's matches are removed from the shared list, the season's days and the
        // round itself; otherwise fixtures would pile up from pass to pass. This clearing is part
        // of the measured time.
        gAllMatches.ClearAll();
        for (auto& day : gSeason.m_DayMatchIds) day.clear();
        league.GetRound(0)->FreeMatches();
        league.GenerateFixtures();
        league.StartFirstRound();  // teams in and every match scheduled
        benchmark::DoNotOptimize(league.GetRound(0)->GetMatches().size());
    }
    league.DeleteDescription();
    gSeason.Clear();
}
BENCHMARK(BM_GenerateLeagueFixtures)->Unit(benchmark::kMicrosecond);

void BM_LeagueTable(benchmark::State& state) {
    gSeason.Clear();
    gSeason.m_CalendarType = 1;
    gSeason.SetYear(2003);
    CompHuman league;
    LoadLeague(league);
    league.GenerateFixtures();
    league.StartFirstRound();
    unsigned n = 0;
    for (std::uint16_t id : league.GetRound(0)->GetMatches()) {
        Match& m = *gAllMatches.Get(id);
        // The scores follow from the running number and mix wins, draws and defeats: match 2 ends
        // 2-2, match 3 ends 3-0 and match 4 ends 0-1. The pattern repeats after 12 matches, so
        // each run counts the same table.
        m.SetHomeGoals(n % 4);
        m.SetAwayGoals(n * 7 % 3);
        m.SetPlayed(true);
        ++n;
    }
    for (auto _ : state) {
        // The rows start empty in each pass, so the table is counted from the matches again.
        TableRows rows;
        benchmark::DoNotOptimize(league.GetRound(0)->GetTable(rows, league, 0));
        benchmark::DoNotOptimize(rows.data());
    }
    league.DeleteDescription();
    gSeason.Clear();
}
BENCHMARK(BM_LeagueTable)->Unit(benchmark::kMicrosecond);

}  // namespace
