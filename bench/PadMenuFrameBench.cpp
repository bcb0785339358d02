// The controller assignment's frame with its eight rows: the rows' keys,
// the screen's refresh and the display list, drawn into a draw list; the
// graphics synthesizer is not part of it.
#include "BenchDisc.h"
#include "BenchMenus.h"
#include "BenchView.h"

#include "foundation/ChunkFile.h"
#include "foundation/Controller.h"
#include "foundation/MemPool.h"
#include "frontend/PadMenu.h"
#include "gamedata/MatchData.h"
#include "menuframework/Menu.h"
#include "render/frame/DrawList.h"
#include "render/images/TexManager.h"
#include "render/text/FontManager.h"

#include <benchmark/benchmark.h>

namespace {
// Takes the place of PadMenu's own pad query during the run and gives the same answer for every
// index, so the screen does not depend on the controllers plugged in. The loop below then drives
// the menu through eight scripted devices.
int BenchPadsConnected(int) { return 2; }
}  // namespace

static void BM_PadMenuFrame(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    SetUpBenchView(true);
    FontManager::m_fm.LoadMenuFonts();
    MenuGraphic::SetFontManager(&FontManager::m_fm);
    RegisterMenuChunks();
    void* resources = ChunkFile::Load("menuresources");
    void* outgame = ChunkFile::Load("outgame");
    Menu::m_IsOutGame = true;
    gMatchData.ResetValues();
    gMatchData.m_GameMode = 1;
    // The former query is kept and put back at the end, because the pointer is static and outlives
    // this benchmark.
    int (*kind)(int) = PadMenu::ms_PadKind;
    PadMenu::ms_PadKind = &BenchPadsConnected;
    MenuControl control;
    {
        Menu root(1, &control, &TrueFunc, "MainMenu");
        auto* pads = new PadMenu(0, 2092, &control, &TrueFunc);
        root.AddItem(pads);
        Menu::SetRootMenu(&root);
        LocalPadDevice devices[8];
        ControllerTable table;
        for (int i = 0; i < 8; ++i) table.m_Devices[i] = &devices[i];
        root.PostOpen(pads, false, false);
        // Three frames pass untimed after the screen opens, so that its first frames stay out of
        // the measurement.
        for (int i = 0; i < 3; ++i) Menu::ProcessMenuStreams(table), Menu::DisplayMenus();
        int frame = 0;
        for (auto _ : state) {
            // Every tenth frame one controller steps a column.
            ++frame;
            for (int i = 0; i < 8; ++i) {
                devices[i].BeginFrame();
                // The press lasts one frame, as the buttons are 0 in the next. Frame 10 presses
                // 0x8000 on device 1; frame 80 starts a round of 0x2000 on device 0, and frame 160
                // changes back.
                devices[i].m_Buttons = frame % 10 == 0 && (frame / 10) % 8 == i ? ((frame / 80) % 2 ? 0x2000 : 0x8000) : 0;
                devices[i].UpdateHoldCounters();
            }
            Menu::ProcessMenuStreams(table);
            Menu::DisplayMenus();
            DrawList draw;
            draw.BeginOnDrawHeap();
            if (ViewPort* port = pads->GetViewPort()) {
                port->Graphics().DrawInto(*port, draw);
                // The port's commands are emptied once drawn, or they would pile up from frame to
                // frame.
                port->Graphics().Reset();
            }
            benchmark::DoNotOptimize(draw.End());
            SwapDrawPacketBuffers();
            SwapUploadPacketBuffers();
        }
        Menu::ReleaseAll();
    }
    PadMenu::ms_PadKind = kind;
    Menu::m_IsOutGame = false;
    // The root menu and the devices went out of scope with the block above, so they are gone
    // before the loaded chunks are freed.
    Free(resources);
    Free(outgame);
    TexManager::RemoveAllTextures();
}
BENCHMARK(BM_PadMenuFrame)->Unit(benchmark::kMicrosecond);
