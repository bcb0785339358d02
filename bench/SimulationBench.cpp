// The career's simulated match of two demo clubs (the teams prepared as
// the season prepares them, then the whole match), and a player ranking
// over a full store of detailed records.
#include "QuietDebug.h"
#include "BenchDisc.h"
#include "app/Main.h"
#include "career/CareerFlow.h"
#include "career/TransferDecisions.h"
#include "foundation/Clock.h"
#include "career/SeasonSave.h"
#include "career/MatchSimulation.h"
#include "foundation/OutGame.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/StatsWeighting.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/X5GameSettings.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "platform/kernel/Kernel.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The demo world, its formations and the first season of a career at the
// strongest non-league club.
bool StartDemoCareer() {
    static const bool started = [] {
        kvoSetDebugSink(QuietDebugSink, nullptr);
        if (!MountBenchDisc()) return false;
        TransfersMarket::m_transfersMarketState = 0;
        X5GameSettings::SetLanguageAndEdition(0, 0);
        LoadFormationsWeightingsRewardsAndCheats();
        gStatsDatabase.Initialise();
        gStatsDatabase.LoadDataForOutgame();
        CareerFlow::FirstSeason start;
        start.humanTeam = 116;
        start.chosenCompetition = 3;
        if (!CareerFlow::StartFirstSeason(gSeason, start)) return false;
        MatchSimulation::Load();
        return gStatsDatabase.GetNumTeams() > 116;
    }();
    return started;
}

void BM_SimulateMatch(benchmark::State& state) {
    if (!StartDemoCareer()) return state.SkipWithError("no demo disc (build the disc target)");
    gIsOutGame = true;
    MatchSimulation& simulation = *MatchSimulation::GetInstance();
    int goals = 0;
    for (auto _ : state) {
        gMatchData.m_HomeTeam.m_TeamId = 99;
        gMatchData.m_AwayTeam.m_TeamId = 114;
        gMatchAdmin.Initialise(MatchAdmin::kNoMatch);
        SimulationContext context;
        simulation.SimulateMatch(context);
        goals += gMatchAdmin.m_HomeGoals + gMatchAdmin.m_AwayGoals;
    }
    benchmark::DoNotOptimize(goals);
    gIsOutGame = false;
}
BENCHMARK(BM_SimulateMatch)->Unit(benchmark::kMicrosecond);

// The demo's first season from its set-up to its last day, every match
// simulated, the human club's too, one day at a time as the screens run it.
void BM_SimulateSeason(benchmark::State& state) {
    if (!StartDemoCareer()) return state.SkipWithError("no demo disc (build the disc target)");
    gIsOutGame = true;
    // The season's matches alone: the market's days are measured on their own.
    CareerFlow::SetMarketDays(false);
    int matches = 0;
    for (auto _ : state) {
        CareerFlow::FirstSeason start;
        start.humanTeam = 116;
        start.chosenCompetition = 3;
        if (!CareerFlow::StartFirstSeason(gSeason, start)) return state.SkipWithError("the season did not set up");
        while (CareerFlow::AdvanceOneDay(gSeason, true) == CareerFlow::DayResult::NEXT_DAY) {
        }
        matches += int(gAllMatches.GetUsedCount());
    }
    state.counters["matches"] = benchmark::Counter(double(matches), benchmark::Counter::kAvgIterations);
    CareerFlow::SetMarketDays(true);
    gIsOutGame = false;
}
BENCHMARK(BM_SimulateSeason)->Unit(benchmark::kMillisecond);

// The demo's season end, from its last day played to the next season set
// up and installed (CareerFlow::EndSeason); the season itself is played
// outside the timing.
void BM_NextSeason(benchmark::State& state) {
    if (!StartDemoCareer()) return state.SkipWithError("no demo disc (build the disc target)");
    gIsOutGame = true;
    CareerFlow::SetMarketDays(false);
    for (auto _ : state) {
        state.PauseTiming();
        CareerFlow::FirstSeason start;
        start.humanTeam = 116;
        start.chosenCompetition = 3;
        if (!CareerFlow::StartFirstSeason(gSeason, start)) return state.SkipWithError("the season did not set up");
        while (CareerFlow::AdvanceOneDay(gSeason, true) == CareerFlow::DayResult::NEXT_DAY) {
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(CareerFlow::EndSeason(gSeason));
    }
    CareerFlow::SetMarketDays(true);
    gIsOutGame = false;
}
BENCHMARK(BM_NextSeason)->Unit(benchmark::kMillisecond)->Iterations(5);

// One market day of the demo career at its start: yesterday's bids settled,
// thirty clubs' searches and bids, the offers for the human club, the new
// bids decided and the list refilled.
void BM_LookForTransfers(benchmark::State& state) {
    if (!StartDemoCareer()) return state.SkipWithError("no demo disc (build the disc target)");
    gIsOutGame = true;
    TransferDecisions& market = TransferDecisions::Get();
    std::uint32_t day = 0;
    for (auto _ : state) {
        Clock::m_Instance.m_FrameCount = ++day;
        market.LookForTransfers(true);
    }
    state.counters["transfers"] =
        benchmark::Counter(double(TransferDecisions::ms_Counts.transfers), benchmark::Counter::kAvgIterations);
    gIsOutGame = false;
}
BENCHMARK(BM_LookForTransfers)->Unit(benchmark::kMillisecond);

// The need system's centroid over 0-100 in steps of 1 (101 samples).
void BM_FuzzyCentroid(benchmark::State& state) {
    if (!StartDemoCareer()) return state.SkipWithError("no demo disc (build the disc target)");
    TransferDecisions& market = TransferDecisions::Get();
    market.m_ratingVsTeamInput.Set(-4.0f);
    market.m_lineVsTeamInput.Set(2.0f);
    market.m_seasonProgressInput.Set(30.0f);
    market.m_teamRatingInput.Set(55.0f);
    market.m_ageInput.Set(29.0f);
    float sum = 0.0f;
    for (auto _ : state) sum += market.m_needSystem.CentroidOverRange(1.0f, 0.0f, 100.0f);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_FuzzyCentroid)->Unit(benchmark::kMicrosecond);

// The demo career at mid-season, for the season save.
bool DemoAtMidSeason() {
    if (!StartDemoCareer()) return false;
    gIsOutGame = true;
    CareerFlow::FirstSeason start;
    start.humanTeam = 116;
    start.chosenCompetition = 3;
    if (!CareerFlow::StartFirstSeason(gSeason, start)) return false;
    for (int day = 0; day < 182; ++day) CareerFlow::AdvanceOneDay(gSeason, true);
    return true;
}

void BM_SeasonSave(benchmark::State& state) {
    if (!DemoAtMidSeason()) return state.SkipWithError("no demo disc (build the disc target)");
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> save = SeasonSave::Write();
        bytes = save.size();
        benchmark::DoNotOptimize(save.data());
    }
    state.counters["bytes"] = double(bytes);
    gIsOutGame = false;
}
BENCHMARK(BM_SeasonSave)->Unit(benchmark::kMillisecond);

void BM_SeasonLoad(benchmark::State& state) {
    if (!DemoAtMidSeason()) return state.SkipWithError("no demo disc (build the disc target)");
    const std::vector<std::uint8_t> save = SeasonSave::Write();
    for (auto _ : state) {
        std::string error;
        if (!CareerFlow::ResumeSavedSeason(save.data(), save.size(), error)) return state.SkipWithError(error.c_str());
    }
    gIsOutGame = false;
}
BENCHMARK(BM_SeasonLoad)->Unit(benchmark::kMillisecond);

void BM_PlayerRankings(benchmark::State& state) {
    if (!StartDemoCareer()) return state.SkipWithError("no demo disc (build the disc target)");
    // A full store: every squad player of the database's first teams.
    auto stats = std::make_unique<SeasonStatistics>();
    for (int team = 0; team < gStatsDatabase.GetNumTeams(); ++team) {
        const TeamStats* t = gStatsDatabase.GetTeamStats(short(team));
        for (int slot = 0; slot < 26 && stats->GetNumPlayerMatchStats() < SeasonStatistics::kDetailedRecords; ++slot) {
            const short id = t->GetSlot(slot);
            if (id == -1 || id == 0x7fff) continue;
            stats->AddPlayerMatchStatsRecord(id, short(team));
            PlayerMatchStats goals;
            goals.Clear();
            goals.SetPlayerId(unsigned(id));
            goals.SetTeamId(unsigned(team));
            goals.SetStatByType(PlayerMatchStats::STAT_GOALS, unsigned(id % 23));
            stats->AddMatchStatsToSeason(goals);
        }
    }
    state.counters["records"] = double(stats->GetNumPlayerMatchStats());
    for (auto _ : state) benchmark::DoNotOptimize(stats->GetPlayerRankings(10, 1, 5, 0));
}
BENCHMARK(BM_PlayerRankings)->Unit(benchmark::kMillisecond);

}  // namespace
