// The team screens opened on two demo teams: the two-team screen's set-up
// with both halves, their popup choosers and popups (the line-up lists'
// rows, the comparison popups, the formation and taker popups) and the two
// formation displays; the graphics synthesizer is not part of it.
#include "BenchDisc.h"
#include "BenchMenus.h"
#include "BenchView.h"
#include "QuietDebug.h"

#include "foundation/ChunkFile.h"
#include "foundation/MemPool.h"
#include "frontend/TeamManagementMenu.h"
#include "gamedata/FormationCatalogue.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/StatsDatabase.h"
#include "menuframework/Menu.h"
#include "render/images/TexManager.h"
#include "render/text/FontManager.h"

#include <benchmark/benchmark.h>

namespace {
int BenchTwoSidesConnected(int controller) { return controller < 2 ? 2 : 0; }
}  // namespace

static void BM_TeamManagementSetup(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    kvoSetDebugSink(QuietDebugSink, nullptr);
    SetUpBenchView(true);
    FontManager::m_fm.LoadMenuFonts();
    MenuGraphic::SetFontManager(&FontManager::m_fm);
    RegisterMenuChunks();
    void* resources = ChunkFile::Load("menuresources");
    void* outgame = ChunkFile::Load("outgame");
    if (gFormationCatalogue.GetFormationCount() == 0) {
        gFormationCatalogue.LoadFormations();
        gFormationCatalogue.LoadSubFormations();
    }
    if (gStatsDatabase.GetNumTeams() == 0) {
        gStatsDatabase.Initialise();
        gStatsDatabase.LoadDataForOutgame();
    }
    Menu::m_IsOutGame = true;
    gMatchData.ResetValues();
    gMatchData.m_GameMode = 1;
    gStatsDatabase.LoadHomeTeamFullData(0);
    gStatsDatabase.LoadAwayTeamFullData(1);
    for (int pad = 0; pad < MatchData::kPads; ++pad) gMatchData.SetPadTeam(pad, MatchData::PAD_TEAM_NONE);
    gMatchData.SetPadTeam(0, MatchData::PAD_TEAM_HOME);
    gMatchData.SetPadTeam(1, MatchData::PAD_TEAM_AWAY);
    int (*kind)(int) = TeamManagementTwinMenu::ms_PadKind;
    TeamManagementTwinMenu::ms_PadKind = &BenchTwoSidesConnected;
    MenuControl control;
    {
        TeamManagementTwinMenu twin(kEmptyText, &control, &TrueFunc);
        for (auto _ : state) {
            twin.Setup();
            // Each half's shown popup: its rows and its comparison popup.
            for (int team = 0; team < 2; ++team)
                if (PopupMenu* shown = twin.Half(team)->PopupSelection()->Current()) shown->Setup();
            benchmark::DoNotOptimize(twin.Display(0));
            state.PauseTiming();
            for (int team = 0; team < 2; ++team)
                if (PopupMenu* shown = twin.Half(team)->PopupSelection()->Current()) shown->Exit();
            twin.Exit();
            state.ResumeTiming();
        }
        Menu::ReleaseAll();
    }
    TeamManagementTwinMenu::ms_PadKind = kind;
    Menu::m_IsOutGame = false;
    Free(resources);
    Free(outgame);
    TexManager::RemoveAllTextures();
}
BENCHMARK(BM_TeamManagementSetup)->Unit(benchmark::kMicrosecond);
