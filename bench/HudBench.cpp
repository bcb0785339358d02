// The in-match panels: the score bar's frame with every row and a ticker
// message, the bar and one panel drawn into a draw list, and a text box's
// layout of 600 characters; the match's moments heard by the panel
// triggers (a goal, a booking with its cut-scene, a substitution) and the
// statistics panel's set-up.
#include "BenchDisc.h"
#include "BenchView.h"

#include "foundation/ChunkFile.h"
#include "foundation/EventManager.h"
#include "foundation/FrameNum.h"
#include "foundation/MemPool.h"
#include "gamedata/MatchAdmin.h"
#include "match/AiIncident.h"
#include "match/MatchFlowEvents.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "menuframework/Menu.h"
#include "presentation/hud/HudPanels.h"
#include "presentation/hud/HudTriggers.h"
#include "presentation/hud/ScorePanels.h"
#include "presentation/hud/TextBox.h"
#include "render/frame/DrawList.h"
#include "render/images/TexManager.h"
#include "render/text/FontManager.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
// The in-match menu chunks with the fonts; null without a disc.
void* LoadHudBenchData() {
    // A null return means nothing was loaded, so the callers skip the benchmark and have nothing
    // to free.
    if (!MountBenchDisc()) return nullptr;
    SetUpBenchView(true);
    FontManager::m_fm.LoadMenuFonts();
    FontManager::m_fm.LoadPlayerFonts();
    MenuGraphic::SetFontManager(&FontManager::m_fm);
    // Every benchmark here calls this loader, and the library may run one benchmark function
    // several times to settle its iteration count. The static flag keeps the two chunk handlers to
    // one registration per process. They have to be in place before the load below, which needs
    // them to take the layout and symbol chunks.
    static bool s_Registered = false;
    if (!s_Registered) {
        s_Registered = true;
        ChunkFile::RegisterHandler(ChunkFile::Tag("mxml"), &Menu::LoadLayoutChunk);
        ChunkFile::RegisterHandler(ChunkFile::Tag("msym"), &Menu::LoadMenuSymbolChunk);
    }
    // The block belongs to the caller, which passes it to Free once the panels built on it are
    // gone.
    return ChunkFile::Load("ingame");
}

UnicodeString BenchText(const char* ascii) {
    UnicodeString s;
    s.BuildFromAsciiString(ascii);
    return s;
}

void ShowEveryRow(ScoreBarPanel& bar) {
    for (int side = 0; side < 2; ++side) {
        // The two sides get different strategies, 1 for side 0 and 2 for side 1.
        bar.m_Strategy.ShowStrategy(side, side + 1, bar.m_AnimManager);
        bar.m_Formation.ShowFormation(side, 4, 4, 2, bar.m_AnimManager);
        bar.m_TimeOut.SetRequested(side, 2);
        bar.m_TimeOut.Show(side, 2, bar.m_AnimManager);
    }
}
}  // namespace

static void BM_ScoreBarUpdate(benchmark::State& state) {
    void* data = LoadHudBenchData();
    if (data == nullptr) {
        state.SkipWithError("no demo disc");
        return;
    }
    {
        // The inner braces end the bar's life before the clean-up below, so it is destroyed while
        // the layouts and the loaded block still exist.
        ScoreBarPanel bar;
        bar.Setup();
        bar.ChangeInjuredCount(0, 1);
        std::uint32_t frame = 0;
        for (auto _ : state) {
            // No game loop runs here, so the frame number is advanced by hand, once per update.
            gFrameNum = ++frame;
            // The counter is raised before this test, so the rows and the ticker message come on
            // the very first iteration (1 % 64 == 1) and again at frames 65, 129 and so on.
            if (frame % 64 == 1) {
                ShowEveryRow(bar);
                bar.AddTickerMessage(BenchText("A player has left the game"), BenchText(""));
            }
            bar.Update();
            benchmark::DoNotOptimize(bar.m_FrameList.Count());
        }
    }
    gFrameNum = 0;
    // The layouts are cleared before the block that brought them is freed. The next benchmark
    // loads everything again, so each one ends with these steps.
    Menu::ClearLayoutFiles();
    Free(data);
    TexManager::RemoveAllTextures();
}
BENCHMARK(BM_ScoreBarUpdate)->Unit(benchmark::kMicrosecond);

static void BM_HudDraw(benchmark::State& state) {
    void* data = LoadHudBenchData();
    if (data == nullptr) {
        state.SkipWithError("no demo disc");
        return;
    }
    {
        ViewPort port(View::m_instance, 0, 0, 512, 512);
        ScoreBarPanel bar;
        bar.Setup();
        ShowEveryRow(bar);
        SimpleStatPanel panel(1000000);
        panel.m_Stat.SetShotsLine();
        panel.Setup();
        MenuGraphicList list;
        // The bar and the panel live on the stack, so the list must not own them. With the flag
        // left on, it would treat them as its own to delete.
        list.RemoveFlag(MenuGraphic::kOwnsChildren);
        list.Add(&bar);
        list.Add(&panel);
        // The panel gets its twenty updates here, outside the timing, and none in the loop. The
        // bar is updated in each iteration, so its update is part of the measured time.
        for (int i = 0; i < 20; ++i) panel.Update();
        for (auto _ : state) {
            bar.Update();
            DrawList draw;
            // One iteration stands for one frame: the list is opened on the draw heap, filled and
            // closed, and only then are both packet buffers swapped.
            draw.BeginOnDrawHeap();
            list.DrawInto(port, draw);
            benchmark::DoNotOptimize(draw.End());
            SwapDrawPacketBuffers();
            SwapUploadPacketBuffers();
        }
        list.Reset();
    }
    Menu::ClearLayoutFiles();
    Free(data);
    TexManager::RemoveAllTextures();
}
BENCHMARK(BM_HudDraw)->Unit(benchmark::kMicrosecond);

static void BM_TextBoxLayout(benchmark::State& state) {
    void* data = LoadHudBenchData();
    if (data == nullptr) {
        state.SkipWithError("no demo disc");
        return;
    }
    std::string words;
    while (words.size() < 600) words += "the match kicks off ";
    // The phrase has 20 characters, so thirty copies give exactly 600 and nothing is cut. A phrase
    // whose length does not divide 600 would be trimmed here.
    words.resize(600);
    const UnicodeString text = BenchText(words.c_str());
    {
        TextBox box;
        for (auto _ : state) {
            box.SetString(text);
            benchmark::DoNotOptimize(box.LineCount());
        }
    }
    Menu::ClearLayoutFiles();
    Free(data);
    TexManager::RemoveAllTextures();
}
BENCHMARK(BM_TextBoxLayout)->Unit(benchmark::kMicrosecond);

static void BM_HudEvents(benchmark::State& state) {
    void* data = LoadHudBenchData();
    if (data == nullptr) {
        state.SkipWithError("no demo disc");
        return;
    }
    Hud::CreateProgramObjects();
    ScoreBarPanel::SetMatchState(1, false);
    for (auto _ : state) {
        // Each iteration creates the trigger state and subscribes it before the first event, then
        // unsubscribes that same object at the end. Without the last step the subscriptions would
        // add up from one iteration to the next.
        Hud::CreateHudTriggerState();
        HudTriggerState& triggers = *Hud::GetTriggerState();
        Hud::SubscribeHudHandlers(triggers);
        ShotOutcomeRecord goal;
        goal.code = ShotOutcomeRecord::kGoal;
        goal.team = 0;
        goal.shooterId = 3;
        gEventManager.m_ShotResultEvents.Send(&goal);
        IncidentReport given;
        given.eventKind = 7;
        given.decision = 10;
        given.teamIndex = 0;
        gEventManager.m_IncidentEvents.Send(&given);
        IncidentReport booking;
        booking.eventKind = 4;
        booking.decision = 3;
        booking.teamIndex = 1;
        booking.playerId = 5;
        gEventManager.m_IncidentEvents.Send(&booking);
        MatchStateEvent played;
        played.kind = 6;
        gEventManager.m_MatchStateEvents.Send(&played);
        SubstitutionEvent subs;
        gEventManager.m_SubstitutionEvents.Send(&subs);
        // All five events are sent before this single update, so an iteration measures the
        // handlers' work and one pass of the HUD together.
        Hud::UpdateHud();
        benchmark::DoNotOptimize(Hud::AnimManager().Count());
        Hud::UnsubscribeHudHandlers(triggers);
    }
    Menu::ClearLayoutFiles();
    Free(data);
    TexManager::RemoveAllTextures();
}
BENCHMARK(BM_HudEvents)->Unit(benchmark::kMicrosecond);

static void BM_GameStatsPanelSetup(benchmark::State& state) {
    void* data = LoadHudBenchData();
    if (data == nullptr) {
        state.SkipWithError("no demo disc");
        return;
    }
    gMatchAdmin.m_HomeGoals = 3;
    // The goal count and the list are filled together, entries 0 to 2 for a count of 3. The first
    // packed value runs 4, 5, 4 and the second 10, 30, 50, so two goals share their first value.
    for (int g = 0; g < 3; ++g) gMatchAdmin.m_GoalLists[0][g] = MatchAdmin::PackGoal(short(4 + g % 2), 10 + 20 * g, 0, 0);
    for (auto _ : state) {
        // The panel is built and destroyed inside the loop, so both are timed along with the
        // set-up.
        GameStatsPanel panel(150, false);
        panel.SetTitle(418);
        panel.Setup();
        benchmark::DoNotOptimize(panel.Count());
    }
    // The match data is global, so the count goes back to zero for whatever runs next.
    gMatchAdmin.m_HomeGoals = 0;
    Menu::ClearLayoutFiles();
    Free(data);
    TexManager::RemoveAllTextures();
}
BENCHMARK(BM_GameStatsPanelSetup)->Unit(benchmark::kMicrosecond);
