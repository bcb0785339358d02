// The match's scene: the wide view from the main stand updated and drawn
// through the scene and both render graphs, rasterised as rendertool's
// scene_main.png (budget 10 ms), and the scene built from its files with
// the meshes loaded: the scene file with its entity list and volume tree
// and both render graphs (budget 15 ms); and the culling pass over 1,000
// nodes, each testing its volume and world matrix on VU0 (budget 0.3 ms).
// The stadium: the same wide frame, which holds the pitch with its patterns
// and wear, the ground, the four stands, their roofs and the shadow's
// receivers, GS included (budget 6 ms); and the stands' shadow map drawn
// from above into its target, read back and reduced (budget 40 ms).
#include "BenchDisc.h"
#include "BenchView.h"
#include "app/CameraTask.h"
#include "foundation/FrameNum.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/TexManager.h"
#include "render/nodes/GrassLayers.h"
#include "stadium/shadow/StadiumShadow.h"
#include "tools/rendertool/DemoScene.h"
#include "tools/rendertool/VolumeGrid.h"

#include <benchmark/benchmark.h>

namespace {

bool SetUpSceneView() {
    if (!MountBenchDisc()) return false;
    SetUpBenchView(true);
    VuMicrocodeManager::CreateResidencyCaches();
    return true;
}

void TearDownSceneView() {
    TexManager::RemoveAllTextures();
    VuMicrocodeManager::DestroyResidencyCaches();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}

// The wide view's frames, drawn and rasterised; `layers` draws the grass in
// its layers as a cutscene does.
void DrawSceneFrames(benchmark::State& state, bool layers) {
    if (!SetUpSceneView()) {
        state.SkipWithError("no demo disc");
        return;
    }
    DemoScene scene;
    if (!scene.Load()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    Camera camera;
    PlaceWideStandView(camera);
    View& view = View::m_instance;
    const bool suspended = gGrassSuspended;
    gGrassSuspended = !layers;
    for (auto _ : state) {
        DrawList list;
        scene.Draw(list, view, camera);
        view.SendFrameAndFlip(list.End(), nullptr, 1);
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
    }
    gGrassSuspended = suspended;
    scene.Unload();
    TearDownSceneView();
}

void BM_DemoSceneFrame(benchmark::State& state) { DrawSceneFrames(state, false); }
BENCHMARK(BM_DemoSceneFrame)->Unit(benchmark::kMillisecond);

// The same frame with the pitch's grass in its 4 layers (argument 1) beside
// the frame without them (0), GS included.
void BM_GrassLayers(benchmark::State& state) { DrawSceneFrames(state, state.range(0) != 0); }
BENCHMARK(BM_GrassLayers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StadiumStructureFrame(benchmark::State& state) { DrawSceneFrames(state, false); }
BENCHMARK(BM_StadiumStructureFrame)->Unit(benchmark::kMillisecond);

void BM_StadiumShadowMap(benchmark::State& state) {
    if (!SetUpSceneView()) {
        state.SkipWithError("no demo disc");
        return;
    }
    DemoScene scene;
    StadiumShadowMap* map = scene.Load() ? StadiumShadow::CurrentMap() : nullptr;
    if (map == nullptr) state.SkipWithError("the scene or its shadow did not load");
    for (auto _ : state) {
        if (map == nullptr) break;
        if (!map->Render()) state.SkipWithError("the map was not drawn");
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
    }
    scene.Unload();
    TearDownSceneView();
}
BENCHMARK(BM_StadiumShadowMap)->Unit(benchmark::kMillisecond);

void BM_SceneBuild(benchmark::State& state) {
    if (!SetUpSceneView()) {
        state.SkipWithError("no demo disc");
        return;
    }
    DemoScene scene;
    if (!scene.Load()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    // The scene and the graphs again and again over the loaded meshes.
    for (auto _ : state) {
        delete scene.scene;
        for (RenderGraph*& g : scene.graphs) delete g;
        DeleteStadiumSceneNodes();
        scene.graphs[0] = new RenderGraph("rendergraph.xml", "resources\\", 0);
        scene.graphs[1] = new RenderGraph("SpecialRenderGraph.xml", "resources\\", 0);
        scene.scene = Scene::LoadSceneFile("Entity.xml", DemoScene::kStadiumPath);
        AddPitchNodes(*scene.scene);
        benchmark::DoNotOptimize(scene.scene);
    }
    scene.Unload();
    TearDownSceneView();
}
BENCHMARK(BM_SceneBuild)->Unit(benchmark::kMillisecond);

void BM_CullPass1000(benchmark::State& state) {
    AllocateDrawPacketBuffers();
    VuMicrocodeManager::Initialise();
    VuMicrocodeManager::CreateResidencyCaches();
    VolumeGrid grid(1000);
    Camera camera;
    camera.LookAt(Vec4{-6000.0f, 400.0f, -6000.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    camera.UpdateMatrices();
    SetupVolumeCulling(camera);
    LoadVolumeCullingIntoVu0();
    DrawList list;
    for (auto _ : state) {
        ++gFrameNum;
        grid.list.CullAnimateRender(list, camera);
    }
    int drawn = 0;
    for (const auto& n : grid.nodes) drawn += n->rendered > 0;
    state.counters["drawn"] = drawn;
    VuMicrocodeManager::DestroyResidencyCaches();
    FreeDrawPacketBuffers();
}
BENCHMARK(BM_CullPass1000)->Unit(benchmark::kMicrosecond);

}  // namespace
