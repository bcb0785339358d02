// Menu text: 50 strings of 20 characters in the main font queued as sprite
// packets into one draw list (the font's texture selected before each, as
// the menu strings do), three of them holding a glyph for the end of the
// frame, then the glyph queue flushed. Budget: at most 0.2 ms.
#include "BenchDisc.h"

#include "foundation/UnicodeString.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/View.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/TexManager.h"
#include "render/text/FontManager.h"

#include "BenchView.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_TextQueue(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
        return;
    }
    SetUpBenchView(true);
    FontManager& fm = FontManager::m_fm;
    if (!fm.LoadFont(FontManager::kMainSlot, "copylarge", "/Menus/Fonts/copylarge.fnt", FontManager::kFontColour,
                     true)) {
        state.SkipWithError("no main font on the disc");
        return;
    }
    std::vector<UnicodeString> texts(50);
    for (int i = 0; i < 50; ++i) {
        texts[std::size_t(i)].BuildFromAsciiString("Player Name AVTo 123");
        if (i % 17 == 0) texts[std::size_t(i)].GetWritableBuffer()[19] = 0x2122;
    }
    for (auto _ : state) {
        state.PauseTiming();
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
        state.ResumeTiming();
        DrawList list;
        list.BeginOnDrawHeap();
        int y = 0;
        for (const UnicodeString& text : texts)
            AddTextToDrawList(list, nullptr, text, 2, 0x8000, 0x8000 + (y += 160), 1, 0x80808080u, 1.0f, 1.0f);
        FlushTextQueue(list, nullptr);
        const bool overflowed = list.Overflowed();
        benchmark::DoNotOptimize(list.End());
        if (overflowed) state.SkipWithError("the draw list ran out");
    }
    fm.EmptySlot(FontManager::kMainSlot);
}
BENCHMARK(BM_TextQueue)->Unit(benchmark::kMicrosecond);

}  // namespace
