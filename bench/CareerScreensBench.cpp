// The career's Tables screen opened on the demo's largest division: the
// division's table made and ordered, its rows laid into the table's cells
// and the screen's display list built; the graphics synthesizer is not part
// of it.
#include "BenchDisc.h"
#include "BenchMenus.h"
#include "BenchView.h"
#include "QuietDebug.h"

#include "app/Main.h"
#include "career/CareerFlow.h"
#include "foundation/ChunkFile.h"
#include "foundation/MemPool.h"
#include "foundation/OutGame.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/X5GameSettings.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/SeasonAdmin.h"
#include "menuframework/Menu.h"
#include "modules/menus/MenusModuleCalls.h"
#include "render/images/TexManager.h"
#include "render/text/FontManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// A career whose human club plays in the season's largest league.
bool StartCareerInLargestDivision() {
    // The database is filled only while it holds no teams, so a later call in the same process
    // keeps what is already loaded. The language and the formations are set up before the database
    // itself is initialised and read.
    if (gStatsDatabase.GetNumTeams() == 0) {
        TransfersMarket::m_transfersMarketState = 0;
        X5GameSettings::SetLanguageAndEdition(0, 0);
        LoadFormationsWeightingsRewardsAndCheats();
        gStatsDatabase.Initialise();
        gStatsDatabase.LoadDataForOutgame();
    }
    gIsOutGame = true;
    // The season is started twice. The first start, with no human club, only brings the
    // competitions into being so that their sizes can be compared; its result is ignored, since a
    // failure shows up below as no league found. The second start puts the human in the chosen
    // club.
    CareerFlow::FirstSeason start;
    start.humanTeam = kNoTeam;
    CareerFlow::StartFirstSeason(gSeason, start);
    const Competition* largest = nullptr;
    // Only competitions with a description of type 1 are compared. The comparison is strict, so
    // the first of equals stays: with sizes 20, 24 and 24 the second one is taken.
    for (const Competition* c : gSeason.GetCompetitions())
        if (c->GetDesc() != nullptr && c->GetDesc()->m_CompetitionType == 1 &&
            (largest == nullptr || c->GetTeamSet().size() > largest->GetTeamSet().size()))
            largest = c;
    if (largest == nullptr || largest->GetTeamSet().empty()) {
        std::fprintf(stderr, "BM_CareerTableScreen: no league (%s)\n", gSeason.GetMissingFile().c_str());
        return false;
    }
    // The empty check above is what makes reading the first team valid. The id is taken out before
    // the season is started again, and the competition pointer is not used after that.
    start.humanTeam = *largest->GetTeamSet().begin();
    return CareerFlow::StartFirstSeason(gSeason, start) && gSeason.GetHumansLeagueDivision() != nullptr;
}

}  // namespace

static void BM_CareerTableScreen(benchmark::State& state) {
    if (!MountBenchDisc()) return state.SkipWithError("no demo disc");
    kvoSetDebugSink(QuietDebugSink, nullptr);
    SetUpBenchView(true);
    FontManager::m_fm.LoadMenuFonts();
    MenuGraphic::SetFontManager(&FontManager::m_fm);
    RegisterMenuChunks();
    void* resources = ChunkFile::Load("menuresources");
    void* outgame = ChunkFile::Load("outgame");
    if (!StartCareerInLargestDivision()) return state.SkipWithError("the career did not set up");
    // Declared outside the block below, so that it outlives the screen that was given its address.
    MenuControl control;
    {
        Menu* tables = CareerScreens::MakeTablesScreen(&control);
        for (auto _ : state) {
            tables->Setup();
            tables->DisplayMenu();
            benchmark::DoNotOptimize(tables->ItemCount());
            // Leaving the screen is kept out of the measured time, yet it has to happen in each
            // pass so that the next Setup opens the screen anew.
            state.PauseTiming();
            tables->Exit();
            state.ResumeTiming();
        }
        delete tables;
        Menu::ReleaseAll();
    }
    gIsOutGame = false;
    Free(resources);
    Free(outgame);
    TexManager::RemoveAllTextures();
}
BENCHMARK(BM_CareerTableScreen)->Unit(benchmark::kMillisecond);
