// The frame's cost on the software graphics path: four cleared 512 x 512
// layers through their chains, DMA, VIF, GIF and the GS.
#include "platform/kernel/Kernel.h"
#include "render/frame/DmaStream.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/RenderLayer.h"
#include "render/frame/View.h"
#include "render/frame/VuMicrocodeManager.h"

#include "BenchView.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RenderFrameFourLayers(benchmark::State& state) {
    View& view = SetUpBenchView(false);
    RenderLayer layers[4] = {RenderLayer(view), RenderLayer(view), RenderLayer(view), RenderLayer(view)};
    for (int i = 0; i < 4; ++i) {
        layers[i].SetClearColour(40 * i, 24, 48);
        view.AddRenderLayer(&layers[i]);
    }
    for (auto _ : state) {
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
        view.RenderFrame();
        view.ToggleBufferIndex();
    }
    for (RenderLayer& layer : layers) view.RemoveRenderLayer(&layer);
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}
BENCHMARK(BM_RenderFrameFourLayers)->Unit(benchmark::kMillisecond);

}  // namespace
