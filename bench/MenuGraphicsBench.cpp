// The menu graphics' test layout (one graphic of each kind and its texts)
// set up again and drawn into a draw list each iteration, as a menu's
// frame does; the graphics synthesizer is not part of it.
#include "BenchDisc.h"
#include "BenchView.h"

#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/graphics/MenuString.h"
#include "render/frame/DrawList.h"
#include "render/images/Texture.h"
#include "render/text/FontManager.h"

#include <benchmark/benchmark.h>

static void BM_MenuGraphicsDraw(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    View& view = SetUpBenchView(true);
    FontManager::m_fm.LoadMenuFonts();
    const int texture = TexManager::LoadNamedTexture("menus/shapes_test.pim", "shapes_testpim", Texture::kStreamed, Texture::kStreamed);
    BitMapStore store(texture >= 0 ? TexManager::GetTexture(texture) : nullptr);
    MenuReferences().AddReference("shapes_testpim", &store);
    XmlFile layout;
    if (!layout.Load("menus/layouts/shapes.xml")) {
        state.SkipWithError("no shapes layout");
        return;
    }
    MenuGraphicList list;
    list.Read(layout.RootNode());
    for (float y : {0.66f, 0.72f, 0.78f}) {
        auto* text = new MenuString;
        text->Append("Centre of the menu");
        text->m_Justification = MenuString::kCentre;
        text->SetPosition(0.5f, y);
        text->Setup();
        list.Add(text);
    }
    ViewPort port(view);
    for (auto _ : state) {
        for (MenuGraphic* g : list.Children()) g->SetFlag(MenuGraphic::kRefresh);
        list.Update();
        DrawList draw;
        draw.BeginOnDrawHeap();
        list.DrawInto(port, draw);
        benchmark::DoNotOptimize(draw.End());
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
    }
    MenuReferences().Clear();
    TexManager::RemoveAllTextures();
}
BENCHMARK(BM_MenuGraphicsDraw)->Unit(benchmark::kMicrosecond);
