// Speed of the statistics database: the whole front-end load of the demo
// world from the build's demo disc (tables, overlay, ageing, form, market
// values and team ratings), and a player search over every professional.
#include "QuietDebug.h"
#include "gamedata/records/SeasonAdmin.h"
#include "foundation/PackFile.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/StatsWeighting.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/X5GameSettings.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"
#include "platform/kernel/Kernel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Mounts the demo disc's main pack (GAME_DISC_DIR, else the build's disc).
bool MountDemoDisc() {
    kvoSetDebugSink(QuietDebugSink, nullptr);
    std::string disc = std::getenv("GAME_DISC_DIR")
                           ? std::getenv("GAME_DISC_DIR")
                           : (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "disc").string();
    GetHostConfig().discDir = disc;
    static const bool started = [] {
        if (PackIsMounted()) return true;  // another benchmark started the file system
        IopPackModuleRegister();
        IopStreamModuleRegister();
        return InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", nullptr,
                                  nullptr) == 0;
    }();
    return started && OpenPackFile("\\KOBROOT\\pack_ee.pak") == 0;
}

void LoadWorld() {
    gStatsDatabase.UnloadData();
    TransfersMarket::m_transfersMarketState = 0;
    X5GameSettings::SetLanguageAndEdition(0, 0);
    LoadStatsWeightings("stats\\StatsWeightings.xml");
    gStatsDatabase.Initialise();
    gStatsDatabase.LoadDataForOutgame();
}

void BM_StatsDatabaseLoad(benchmark::State& state) {
    if (!MountDemoDisc()) return state.SkipWithError("no demo disc (build the disc target)");
    for (auto _ : state) {
        LoadWorld();
        benchmark::DoNotOptimize(gStatsDatabase.GetNumPlayers());
    }
    state.counters["players"] = double(gStatsDatabase.GetNumPlayers());
    state.counters["teams"] = double(gStatsDatabase.GetNumTeams());
}
BENCHMARK(BM_StatsDatabaseLoad)->Unit(benchmark::kMillisecond);
// The same load timed by the wall clock against the CPU time of every thread
// (the pack module's reader does the reads): the time spent waiting for the
// reads to be noticed is the gap between the two.
BENCHMARK(BM_StatsDatabaseLoad)->Name("BM_StatsDatabaseLoad/WallAgainstCpu")->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()->UseRealTime();

void BM_SearchAllProfessionals(benchmark::State& state) {
    if (!MountDemoDisc()) return state.SkipWithError("no demo disc (build the disc target)");
    LoadWorld();
    gStatsDatabase.ResetSearchCriteria();
    gStatsDatabase.GetSearchCriteria().positionGroup = 4;  // no group: every professional player
    std::size_t found = 0;
    for (auto _ : state) found = gStatsDatabase.Search(nullptr).size();
    state.counters["listed"] = double(found);
    state.counters["players/s"] =
        benchmark::Counter(double(state.iterations()) * double(gStatsDatabase.GetSizes().numProfessionalPlayers),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SearchAllProfessionals)->Unit(benchmark::kMillisecond);

// The squads of every team, through the team list (the career's search).
void BM_SearchAllSquads(benchmark::State& state) {
    if (!MountDemoDisc()) return state.SkipWithError("no demo disc (build the disc target)");
    LoadWorld();
    gStatsDatabase.ResetSearchCriteria();
    StatsDatabase::SearchCriteria& c = gStatsDatabase.GetSearchCriteria();
    c.positionGroup = 4;
    c.teamListMode = 0;
    c.team = -1;
    std::vector<short>& teams = gStatsDatabase.GetSearchTeamList();
    teams.clear();
    for (short t = 0; t < gStatsDatabase.GetNumTeams(); ++t) teams.push_back(t);
    std::size_t found = 0;
    for (auto _ : state) found = gStatsDatabase.Search(nullptr).size();
    state.counters["listed"] = double(found);
    state.counters["players/s"] = benchmark::Counter(double(state.iterations()) * double(found), benchmark::Counter::kIsRate);
    teams.clear();
}
BENCHMARK(BM_SearchAllSquads)->Unit(benchmark::kMillisecond);

}  // namespace
