// Pausing: the pause menu built and installed (its entries, set-up and
// legend), then one frame of the menu streams and their drawing into a draw
// list; the graphics synthesizer is not part of it.
#include "BenchDisc.h"
#include "BenchMenus.h"
#include "BenchView.h"

#include "foundation/ChunkFile.h"
#include "foundation/Controller.h"
#include "foundation/MemPool.h"
#include "frontend/InGameMenuState.h"
#include "frontend/MenuSetup.h"
#include "gamedata/MatchData.h"
#include "menuframework/Menu.h"
#include "render/frame/DrawList.h"
#include "render/images/TexManager.h"
#include "render/text/FontManager.h"

#include <benchmark/benchmark.h>

static void BM_InGameMenuSetMenu(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    SetUpBenchView(true);
    FontManager::m_fm.LoadMenuFonts();
    MenuGraphic::SetFontManager(&FontManager::m_fm);
    RegisterMenuChunks();
    void* resources = ChunkFile::Load("menuresources");
    void* ingame = ChunkFile::Load("ingame");
    Menu::m_IsOutGame = false;
    gMatchData.ResetValues();
    gMatchData.m_GameMode = 1;
    {
        LocalPadDevice devices[8];
        ControllerTable table;
        for (int i = 0; i < 8; ++i) table.m_Devices[i] = &devices[i];
        InGameMenuState& menus = InGameMenuState::Instance();
        for (auto _ : state) {
            // Type 0 between: every SetMenu(1) builds a new pause menu.
            menus.SetMenu(0);
            menus.SetMenu(1);
            Menu::ProcessMenuStreams(table);
            Menu::DisplayMenus();
            DrawList draw;
            draw.BeginOnDrawHeap();
            if (Menu* root = gMenuSetup.GetInGameRootMenu())
                if (ViewPort* port = root->GetViewPort()) {
                    port->Graphics().DrawInto(*port, draw);
                    port->Graphics().Reset();
                }
            benchmark::DoNotOptimize(draw.End());
            SwapDrawPacketBuffers();
            SwapUploadPacketBuffers();
        }
        InGameMenuState::Destroy();
        Menu::ReleaseAll();
    }
    Menu::m_IsOutGame = true;
    Free(resources);
    Free(ingame);
    TexManager::RemoveAllTextures();
}
BENCHMARK(BM_InGameMenuSetMenu)->Unit(benchmark::kMicrosecond);
