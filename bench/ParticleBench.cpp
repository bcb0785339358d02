// Particles: one system of 496 particles spawning, stepping on VU0 and
// dying each frame (budget 0.3 ms), and a rain match's frame: the rain's
// effects updated and drawn over the wide view, rasterised (budget 3 ms for
// the rain alone, /0; /1 with the stadium's scene under it, to set beside
// BM_DemoSceneFrame).
#include "BenchDisc.h"
#include "BenchView.h"
#include "app/CameraTask.h"
#include "render/PresentationRandom.h"
#include "render/effects/ParticleSystem.h"
#include "render/effects/Weather.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/TexManager.h"
#include "tools/rendertool/DemoScene.h"

#include <benchmark/benchmark.h>

#include <utility>


namespace {

void BM_ParticleStep(benchmark::State& state) {
    // The default system (496 particles) with one sphere emitter: lives of
    // about 0.8 s, some 600 born and as many dying each second.
    ParticleSystem system(nullptr, "");
    system.m_LifeMean = 0.8f;
    system.m_LifeSpread = 0.1f;
    ParticleEmitter emitter;
    emitter.type = ParticleEmitter::kSphere;
    emitter.extent1 = 50.0f;
    emitter.rate = 600.0f;
    system.m_Emitters.push_back(emitter);
    PresentationRandom::SetSeed(1);
    for (int i = 0; i < 100; ++i) system.Update(1.0f);
    for (auto _ : state) {
        system.Update(1.0f);
        benchmark::DoNotOptimize(system.m_Positions.data());
    }
    state.counters["live"] = system.LiveCount();
}
BENCHMARK(BM_ParticleStep)->Unit(benchmark::kMicrosecond);

void BM_RainFrame(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    SetUpBenchView(true);
    VuMicrocodeManager::CreateResidencyCaches();
    DemoScene scene;
    if (!scene.Load()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    Camera camera;
    PlaceWideStandView(camera);
    // 1: the rain over the stadium's scene; 0: the rain alone, in a scene
    // of its own, drawn over the clear through the same graphs.
    const bool withScene = state.range(0) != 0;
    Scene* own = withScene ? nullptr : Scene::FromRoot(nullptr);
    Scene* drawn = withScene ? scene.scene : own;
    Weather::SetCurrentWeather(Weather::kRain, 0, 45);
    Weather::SetUpWeather(drawn, "outgame\\");
    TexManager::UploadPendingTextures();
    for (int i = 0; i < 100; ++i) Weather::UpdateWeatherEffects(&camera, 1.0f);
    View& view = View::m_instance;
    std::swap(scene.scene, drawn);
    for (auto _ : state) {
        Weather::UpdateWeatherDrift(false);
        Weather::UpdateWeatherEffects(&camera, 1.0f);
        DrawList list;
        scene.Draw(list, view, camera);
        view.SendFrameAndFlip(list.End(), nullptr, 1);
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
    }
    std::swap(scene.scene, drawn);
    state.counters["particles"] = Weather::LiveParticles();
    Weather::ReleaseWeather();
    delete own;
    scene.Unload();
    TexManager::RemoveAllTextures();
    VuMicrocodeManager::DestroyResidencyCaches();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}
BENCHMARK(BM_RainFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
