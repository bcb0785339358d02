// Particles: one system of 496 particles spawning, stepping on VU0 and
// dying each frame (budget 0.3 ms), and a rain match's frame: the wide view
// with the rain's effects updated and drawn, rasterised (budget 3 ms; the
// scene's own frame, BM_DemoSceneFrame, beside it for comparison).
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
    Weather::SetCurrentWeather(Weather::kRain, 0, 45);
    Weather::SetUpWeather(scene.scene, "outgame\\");
    TexManager::UploadPendingTextures();
    for (int i = 0; i < 100; ++i) Weather::UpdateWeatherEffects(&camera, 1.0f);
    View& view = View::m_instance;
    const bool withScene = state.range(0) != 0;
    for (auto _ : state) {
        Weather::UpdateWeatherDrift(false);
        Weather::UpdateWeatherEffects(&camera, 1.0f);
        if (withScene) {
            DrawList list;
            scene.Draw(list, view, camera);
            view.SendFrameAndFlip(list.End(), nullptr, 1);
            SwapDrawPacketBuffers();
            SwapUploadPacketBuffers();
        }
    }
    state.counters["particles"] = Weather::LiveParticles();
    scene.Unload();
    TexManager::RemoveAllTextures();
    VuMicrocodeManager::DestroyResidencyCaches();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}
// 1: the whole frame; 0: the rain's update alone.
BENCHMARK(BM_RainFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
