// The meshes: one batch of 52 pre-lit textured vertices through the VU1
// program (budget 5 us, its GIF packet discarded), the demo meshes' view
// drawn and rasterised as rendertool's meshes.png (budget 8 ms), and the
// pitch and global descriptions loaded and freed (budget 20 ms).
#include "BenchDisc.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/TexManager.h"
#include "tools/rendertool/DemoMeshes.h"

#include "BenchView.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Times three parts of mesh work: a VU1 program on one hand-made batch, the demo scene drawn and
// sent through the View, and that scene's loading and unloading. The first writes straight into VU
// data memory and needs no disc. The other two begin with SetUpView, skip themselves if it fails,
// and use TearDownView to release textures, microcode caches and packet buffers after their loops.
bool SetUpView() {
    if (!MountBenchDisc()) return false;
    SetUpBenchView(true);
    VuMicrocodeManager::CreateResidencyCaches();
    return true;
}

void TearDownView() {
    TexManager::RemoveAllTextures();
    VuMicrocodeManager::DestroyResidencyCaches();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}

void Discard(const void*, std::size_t) {}

void BM_Vu1PreLitTexBatch(benchmark::State& state) {
    std::uint8_t* vu = kvoVuDataMemory(1);
    std::memset(vu, 0, 64 * 16);
    // A camera's transform and no fog.
    DemoMeshView view;
    // Offsets are in 16-byte quadwords: V1 fills 5 to 8, V2 fills 9 to 12, the fog values 13 and
    // the guard matrix 20 to 23.
    std::memcpy(vu + 5 * 16, &view.camera.V1(), 64);
    std::memcpy(vu + 9 * 16, &view.camera.V2(), 64);
    Matrix44 guard;
    view.camera.GetScreenMatrix(&guard, 4095.9375f, 4095.9375f);
    // Copies the matrix transposed, one float at a time: m[2][1] lands in quadword 21, third word,
    // at byte 344.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) std::memcpy(vu + (20 + r) * 16 + c * 4, &guard.m[c][r], 4);
    const float fog[4] = {255, 255, 255, 16777216};
    std::memcpy(vu + 13 * 16, fog, 16);
    // The batch as its chain leaves it, copied in afresh each time.
    constexpr int kVertices = 52;
    // One quadword for the tag and three per vertex make 157, or 2512 bytes. Vertex i takes
    // quadwords 1 + 3i to 3 + 3i, so the last, 51, ends at 156.
    std::uint8_t batch[(1 + kVertices * 3) * 16];
    const std::uint64_t tag[2] = {GifTagLow(kVertices, true, 0, 3) | 1ull << 46 | 0x7Cull << 47, 0x412};
    std::memcpy(batch, tag, 16);
    for (int i = 0; i < kVertices; ++i) {
        // Positions zigzag between two rows 200 apart: vertex 4 is at x 400, z 0 and vertex 5 at x
        // 400, z 200.
        const std::int32_t st[4] = {i * 100, 4096, 0, 0}, rgba[4] = {128, 128, 129, 128},
                           pos[4] = {(i / 2) * 200, 0, (i % 2) * 200, 0};
        std::memcpy(batch + (1 + i * 3) * 16, st, 16);
        std::memcpy(batch + (2 + i * 3) * 16, rgba, 16);
        std::memcpy(batch + (3 + i * 3) * 16, pos, 16);
    }
    Vu1Programs::SetKickSink(&Discard);
    const KvoVuRoutine program = Vu1Programs::Routine(9);
    // The 9 repeats the routine number above and the 50 the quadword the loop copies the batch to;
    // change them together.
    const KvoVuCall call{1, 0, 9, 0, 50, false, vu};
    for (auto _ : state) {
        std::memcpy(vu + 50 * 16, batch, sizeof batch);
        program(call, nullptr);
        benchmark::DoNotOptimize(vu[53 * 16]);
    }
    // The sink is shared state, so it is reset for whatever runs next in this process.
    Vu1Programs::SetKickSink(nullptr);
}
BENCHMARK(BM_Vu1PreLitTexBatch)->Unit(benchmark::kMicrosecond);

void BM_DrawDemoMeshes(benchmark::State& state) {
    if (!SetUpView()) {
        state.SkipWithError("no demo disc");
        return;
    }
    DemoMeshScene scene;
    if (!scene.Load()) {
        state.SkipWithError("the demo meshes did not load");
        return;
    }
    View& view = View::m_instance;
    for (auto _ : state) {
        DrawList list;
        scene.Draw(list, view);
        view.SendFrameAndFlip(list.End(), nullptr, 1);
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
    }
    scene.Unload();
    TearDownView();
}
BENCHMARK(BM_DrawDemoMeshes)->Unit(benchmark::kMillisecond);

void BM_LoadDemoMeshes(benchmark::State& state) {
    if (!SetUpView()) {
        state.SkipWithError("no demo disc");
        return;
    }
    DemoMeshScene scene;
    // One untimed load and unload keeps first-time work out of the measurement.
    scene.Load();
    scene.Unload();
    for (auto _ : state) {
        scene.Load();
        scene.Unload();
    }
    TearDownView();
}
BENCHMARK(BM_LoadDemoMeshes)->Unit(benchmark::kMillisecond);

}  // namespace
