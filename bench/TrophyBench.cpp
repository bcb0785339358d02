// The trophy in its reflective material: the cup at the gold difficulty
// drawn close up by its two-pass nodes, program 2 running both passes over
// every batch, rasterised (budget 1 ms).
#include "BenchDisc.h"
#include "BenchView.h"
#include "foundation/References.h"
#include "render/frame/DrawList.h"
#include "render/mesh/MeshDescription.h"
#include "render/nodes/Trophy.h"
#include "tools/rendertool/DemoMeshes.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_TwoPassDraw(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    View& view = SetUpBenchView(true);
    VuMicrocodeManager::CreateResidencyCaches();
    DemoMeshScene scene;
    const bool loaded = scene.Load();
    for (const char* name : {"TrophyWorld.pim", "TrophyEnvMap.pim"}) {
        const std::string file = std::string("Trophies/Models/") + (name[6] == 'E' ? "TrophyEnvMap_DC.pim" : name);
        TexManager::LoadNamedTexture(file.c_str(), name, Texture::kResident, Texture::kResident, nullptr, 0);
    }
    LoadMeshDescriptionFile("TrophyCup.xml", "Trophies/Models/", nullptr, false, "BENCHCUP_");
    RigidMesh* cup = nullptr;
    if (auto* group = static_cast<MeshGroup*>(References::FindReference("BENCHCUP_0", kMeshObjectMesh)))
        for (Mesh* child : group->m_Children)
            if (auto* rigid = dynamic_cast<RigidMesh*>(child); rigid != nullptr && cup == nullptr) cup = rigid;
    if (!loaded || !Trophy::OverrideShader(cup, 2)) {
        state.SkipWithError("no trophy");
        scene.Unload();
        return;
    }
    TexManager::UploadPendingTextures();
    Camera camera;
    camera.LookAt(Vec4{0.0f, 25.0f, -90.0f, 1.0f}, Vec4{0.0f, 20.0f, 0.0f, 1.0f});
    camera.UpdateMatrices();
    Matrix44 world{};
    for (int i = 0; i < 4; ++i) world.m[i][i] = 1.0f;
    DrawContext context;
    context.m_pWorld = &world;
    for (auto _ : state) {
        DrawList list;
        OpenDemoFrame(list, view, 0x80402010u);
        list.AddCameraMatrices(camera);
        list.SetupCamera(camera);
        for (RenderNode* n : cup->m_Nodes) n->Draw(camera, list, nullptr, &context);
        view.SendFrameAndFlip(list.End(), nullptr, 1);
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
    }
    scene.Unload();
    VuMicrocodeManager::DestroyResidencyCaches();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}
BENCHMARK(BM_TwoPassDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
