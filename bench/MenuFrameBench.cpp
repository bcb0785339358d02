// The main menu's frame, alone or with the yes/no box of Quit open over it: the menu driver (shared animations, keys, cursor)
// and the display pass with its strings, symbols, cursor, legend and
// transitions into the view port's list, drawn into a draw list; the
// graphics synthesizer is not part of it.
#include "BenchDisc.h"
#include "BenchMenus.h"
#include "BenchView.h"

#include "foundation/ChunkFile.h"
#include "foundation/Controller.h"
#include "foundation/MemPool.h"
#include "menuframework/Menu.h"
#include "menuframework/PopupMenu.h"
#include "menuframework/ScrollBar.h"
#include "menuframework/TablePopupMenu.h"
#include "menuframework/special/MenuPlayer.h"
#include "render/frame/View.h"
#include "render/images/RenderTarget.h"
#include "render/frame/DrawList.h"
#include "render/images/TexManager.h"
#include "render/text/FontManager.h"

#include <benchmark/benchmark.h>

#include <initializer_list>


// One frame of the menus with the buttons held: the driver, the display
// pass and the view ports drawn into a draw list.
static void RunMenuFrame(LocalPadDevice& pad, ControllerTable& pads, std::uint16_t buttons,
                         std::initializer_list<ViewPort*> ports) {
    pad.BeginFrame();
    pad.m_Buttons = buttons;
    pad.UpdateHoldCounters();
    Menu::ProcessMenuStreams(pads);
    Menu::DisplayMenus();
    DrawList draw;
    draw.BeginOnDrawHeap();
    for (ViewPort* port : ports) {
        if (port == nullptr) continue;
        port->Graphics().DrawInto(*port, draw);
        port->Graphics().Reset();
    }
    benchmark::DoNotOptimize(draw.End());
    SwapDrawPacketBuffers();
    SwapUploadPacketBuffers();
}

// The disc, the view, the menu fonts and chunk handlers; false (the
// benchmark skipped) without the disc.
static bool SetUpMenuBench(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return false;
    }
    SetUpBenchView(true);
    FontManager::m_fm.LoadMenuFonts();
    MenuGraphic::SetFontManager(&FontManager::m_fm);
    RegisterMenuChunks();
    return true;
}

static void MenuFrame(benchmark::State& state, bool withBox) {
    if (!SetUpMenuBench(state)) return;
    void* resources = ChunkFile::Load("menuresources");
    void* outgame = ChunkFile::Load("outgame");
    Menu::m_IsOutGame = true;
    Menu::AddGeneralSymbol("title_square");
    MenuControl control;
    {
        Menu root(1, &control, &TrueFunc, "mainmenu");
        root.m_Options = Menu::kWrap;
        for (TextID id : {2088, 2089, 2090}) root.AddItem(new FunctionItem(id, &control, &TrueFunc));
        auto* box = new ConfirmPopup(2091, &control, &TrueFunc);
        box->SetWindowXY(0.25f, 0.36f);
        box->SetClearEnabled();
        root.AddItem(box);
        Menu::SetRootMenu(&root);
        LocalPadDevice pad;
        ControllerTable pads;
        pads.m_Devices[0] = &pad;
        if (withBox) {
            root.PostOpen(box, false, false);
            for (int i = 0; i < 3; ++i) Menu::ProcessMenuStreams(pads), Menu::DisplayMenus();
        }
        int frame = 0;
        for (auto _ : state) {
            // Down (or, in the box, right) every twentieth frame: the cursor
            // moves or the answer steps, and its sound is queued.
            const std::uint16_t buttons = (++frame % 20) == 0 ? (withBox ? 0x2000 : 0x4000) : 0;
            RunMenuFrame(pad, pads, buttons, {root.GetViewPort(), withBox ? box->GetViewPort() : nullptr});
        }
        Menu::ReleaseAll();
    }
    Menu::m_IsOutGame = false;
    Free(resources);
    Free(outgame);
    TexManager::RemoveAllTextures();
}
static void BM_MenuFrame(benchmark::State& state) { MenuFrame(state, false); }
static void BM_MenuFramePopup(benchmark::State& state) { MenuFrame(state, true); }
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuFramePopup)->Unit(benchmark::kMicrosecond);

// The gallery's tables page: a row list of 30 players (four columns) with
// its scroll bar and its cursor moving down every tenth frame, driver and
// display into a draw list.
static void BM_MenuFrameTable(benchmark::State& state) {
    if (!SetUpMenuBench(state)) return;
    void* resources = ChunkFile::Load("menuresources");
    void* gallery = ChunkFile::Load("gallery");
    Menu::m_IsOutGame = true;
    MenuControl control;
    {
        Menu root(1, &control, &TrueFunc, "GalleryPage");
        auto* table = new SimpleTablePopupMenuWithScrollBar(1, &control, &TrueFunc, false, 30, 4);
        table->m_pXmlName = "GalleryTable";
        table->readSymbols = 1;
        table->SetWindow(0.04f, 0.14f, 0.62f, 0.62f);
        table->SetNumDisplayRows(10);
        for (unsigned short r = 0; r < 30; ++r) {
            table->AddString(r, 0, "Player name");
            table->AddString(r, 1, "27");
            table->AddString(r, 2, "6'1\"");
            table->AddString(r, 3, "84");
        }
        root.AddItem(table);
        Menu::SetRootMenu(&root);
        root.PostOpen(table, false, false);
        LocalPadDevice pad;
        ControllerTable pads;
        pads.m_Devices[0] = &pad;
        for (int i = 0; i < 3; ++i) Menu::ProcessMenuStreams(pads), Menu::DisplayMenus();
        int frame = 0;
        for (auto _ : state) {
            // Down every tenth frame, up again after the last row.
            ++frame;
            const std::uint16_t buttons = frame % 10 == 0 ? ((frame / 300) % 2 ? 0x1000 : 0x4000) : 0;
            RunMenuFrame(pad, pads, buttons, {root.GetViewPort(), table->GetViewPort()});
        }
        Menu::ReleaseAll();
    }
    Menu::m_IsOutGame = false;
    Free(resources);
    if (gallery != nullptr) Free(gallery);
    TexManager::RemoveAllTextures();
}
BENCHMARK(BM_MenuFrameTable)->Unit(benchmark::kMicrosecond);

// One menu player view: its picture drawn into a draw list, which renders
// the player's target (the easing step, the skinned managers' queues and
// passes) and lays the smoothed picture down; packets only.
static void BM_MenuPlayerView(benchmark::State& state) {
    if (!SetUpMenuBench(state)) return;
    void* resources = ChunkFile::Load("menuresources");
    Menu::m_IsOutGame = true;
    TexManager::SetVramLayout(0);
    MenuPlayer::CreateRenderTargets();
    {
        ViewPort port(View::m_instance, 0, 0, 512, 512);
        MenuGraphicList screen;
        screen.RemoveFlag(MenuGraphic::kOwnsChildren);
        MenuPlayer player(1, NDCPoint(0.3f, 0.5f), NDCPoint(0.6f, 0.95f), nullptr, nullptr, false);
        player.m_RotationTarget.y = 180.0f;
        player.m_FocalTarget = MenuPlayer::m_ZoomFocalTo[1];
        screen.Add(&player);
        RenderTarget* target = player.m_pRenderTarget;
        for (auto _ : state) {
            // A new frame: the target renders again when its picture is drawn.
            if (target != nullptr) target->m_DrawnFrame = 0xFFFFFFFFu;
            player.UpdateModel();
            DrawList draw;
            draw.BeginOnDrawHeap();
            screen.DrawInto(port, draw);
            benchmark::DoNotOptimize(draw.End());
            SwapDrawPacketBuffers();
            SwapUploadPacketBuffers();
        }
        screen.Reset();
    }
    MenuPlayer::DeleteRenderTargets();
    Menu::ReleaseAll();
    Menu::m_IsOutGame = false;
    Free(resources);
    TexManager::RemoveAllTextures();
}
BENCHMARK(BM_MenuPlayerView)->Unit(benchmark::kMicrosecond);
