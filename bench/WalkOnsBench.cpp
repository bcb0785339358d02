// The walk-on people's frame: 30 people of the demo's substitute model
// along the touch line, in front of the camera, some beyond their drawing
// distance and some outside the view: each one's level chosen, the boxes of
// the drawn ones tested on vector unit 0 while the previous one is handed
// to its order node. Budget 0.1 ms.
#include "BenchDisc.h"
#include "BenchView.h"

#include "foundation/References.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/mesh/MeshDescription.h"
#include "render/scene/RenderGraph.h"
#include "render/scene/Volume.h"
#include "render/shaders/ShaderLibrary.h"
#include "stadium/walkons/WalkOns.h"

#include <benchmark/benchmark.h>

static void BM_WalkOnsCull(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    SetUpBenchView(false);
    VuMicrocodeManager::CreateResidencyCaches();
    ShaderLibrary::LoadShaderFile("globalshaders.xml", "resources\\", nullptr);
    ShaderLibrary::SortAndIndexShaders();
    {
        LoadMeshDescriptionFile("Resource.xml", "resources/global/walkons/SUB_1/", "InGame", false, "BENCH_SUB");
        auto* model = static_cast<MeshGroup*>(References::FindReference("BENCH_SUB0", kMeshObjectMesh));
        RenderOrderLeaf order("BenchWalkOnsNode", 0);
        if (model == nullptr) {
            state.SkipWithError("the substitute's model did not load");
        } else {
            WalkOns w;
            w.m_Entries.resize(1);
            w.m_Entries[0].highModels = {model};
            w.m_Entries[0].modelCount = 1;
            w.m_Entries[0].none = 9000.0f;
            w.m_PersonCount = 30;
            w.m_People.reset(new WalkOnPerson[30]);
            for (int i = 0; i < 30; ++i)
                w.m_People[std::size_t(i)].Setup(Vec4{float(i - 15) * 500.0f, 0.0f, 1500.0f + float(i % 3) * 2500.0f, 1.0f},
                                                 Vec4{0.0f, 0.0f, -1.0f, 0.0f}, 0, nullptr, &order, model, nullptr);
            Camera camera;
            camera.LookAt(Vec4{0.0f, 600.0f, -1500.0f, 1.0f}, Vec4{0.0f, 100.0f, 3000.0f, 1.0f});
            camera.UpdateMatrices();
            DrawList list;
            for (auto _ : state) {
                SetupVolumeCulling(camera);
                LoadVolumeCullingIntoVu0();
                benchmark::DoNotOptimize(w.Cull(list, camera));
                order.Clear();
            }
            state.counters["drawn"] = w.DrawnCount();
        }
    }
    DeleteAllMeshObjects();
    ShaderLibrary::DeleteAllShaders();
    VuMicrocodeManager::DestroyResidencyCaches();
}
BENCHMARK(BM_WalkOnsCull)->Unit(benchmark::kMicrosecond);
