// The screen wipes' frame: the grab of the displayed picture and one step
// of the bottom wipe drawn through the GS (budget 6 ms); the depth-of-field
// pass of 4 copies over the 512 x 512 frame (budget 10 ms).
#include "presentation/ScreenWipes.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/frame/View.h"
#include "render/images/TexManager.h"
#include "render/post/ScreenPost.h"

#include "BenchDisc.h"
#include "BenchView.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ScreenWipeFrame(benchmark::State& state) {
    View& view = SetUpBenchView(true);
    // The wipe meshes are drawn by VU1 programs that are not resident.
    VuMicrocodeManager::CreateResidencyCaches();
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    ScreenWipes* wipes = ScreenWipes::Create();
    wipes->AddWipe(0, ScreenWipes::kTableFiles[0], ScreenWipes::kTableSounds[0]);
    if (wipes->LoadWipes() != 1) {
        ScreenWipes::Destroy();
        state.SkipWithError("the bottom wipe did not load");
        return;
    }
    TexManager::UploadPendingTextures();
    for (auto _ : state) {
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
        wipes->Start(0);
        wipes->Step();  // the grab and the first wipe step
        DrawList list;
        list.BeginOnDrawHeap();
        wipes->BuildFrame(list);
        view.SendFrameAndFlip(list.End(), nullptr, 1);
    }
    ScreenWipes::Destroy();
}
BENCHMARK(BM_ScreenWipeFrame)->Unit(benchmark::kMillisecond);

void BM_DepthOfField4(benchmark::State& state) {
    View& view = SetUpBenchView(true);
    int copies = 0;
    for (auto _ : state) {
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
        DrawList list;
        list.BeginOnDrawHeap();
        copies = DepthOfField::Add(list, view, 4, 5);
        view.SendFrameAndFlip(list.End(), nullptr, 1);
    }
    state.counters["shifted"] = copies;
}
BENCHMARK(BM_DepthOfField4)->Unit(benchmark::kMillisecond);

}  // namespace
