// Sixteen crowd figures dressed from the demo disc's dressing file (its
// clothes, the footballers' body meshes as the crowd's, the textures it
// names, loaded once and shared afterwards). Budget 20 ms.
#include "anim/AnimManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "people/crowd/CrowdFigure.h"
#include "people/skinned/SkinnedFrame.h"
#include "render/PresentationRandom.h"
#include "render/ResourceTypes.h"
#include "render/shaders/ShaderLibrary.h"

#include "BenchDisc.h"
#include "BenchView.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void BM_DressCrowdFigures16(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
        return;
    }
    // The library may call this function several times while it settles on an iteration count. The
    // static makes the set-up run once per process and keeps its result, so a failed load is
    // remembered and not tried again.
    static const bool ready = [] {
        SetUpBenchView(true);
        ShaderLibrary::LoadShaderFile("globalshaders.xml", "resources\\", nullptr);
        ShaderLibrary::SortAndIndexShaders();
        CreateResourceRegistries();
        SkinnedManagers::Create();
        IAL0_CreatePools();
        // The bodies the crowd wears are the footballers'.
        XmlFile player("resources/entity/player.xml");
        // This model is needed only while it is being built and is destroyed when the set-up
        // returns.
        PlayerModel bodies(nullptr, player.RootNode(), PlayerModel::kEntityPath);
        return AnimManager::LoadAnimationData();
    }();
    if (!ready) {
        state.SkipWithError("no animation data");
        return;
    }
    XmlFile entity(CrowdFigure::kEntityFile);
    std::vector<std::unique_ptr<PlayerModel>> figures;
    for (int i = 0; i < 16; ++i) figures.push_back(std::make_unique<PlayerModel>(nullptr, entity.RootNode(), CrowdFigure::kPathPrefix));
    int meshes = 0;
    for (auto _ : state) {
        // The same seed in each pass makes the random choices repeat, so the passes measure equal
        // work.
        PresentationRandom::SetSeed(1);
        for (int i = 0; i < 16; ++i) {
            CrowdDressResult result;
            // The index is spread over the arguments: figure 9 gets group 0, then 1 and 1, while
            // figure 7 gets group 7, then 7 and 0.
            DressCrowdFigure(figures[std::size_t(i)].get(), CrowdEthnicGroup(i % 9), i % 8, i / 8, 0, &result);
            meshes += result.meshesAdded;
        }
        // The figures are reused, so their meshes are taken off before the next pass; otherwise
        // each pass would dress figures that are already dressed. This is not part of the measured
        // time.
        state.PauseTiming();
        for (auto& f : figures)
            for (ModelLod* level : f->m_Levels) level->ReleaseMeshes();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(meshes);
}
BENCHMARK(BM_DressCrowdFigures16)->Unit(benchmark::kMillisecond);

}  // namespace
