// The stadium's effects in rendertool effects' view of europe1 (the grass
// with a skid trail and its mud, the far roof's flags in the wind, the
// chimney's smoke, the turning sign, the cloud shadow, 22 players' breath
// in the snow): the frame updated and drawn, GS included, with the effects
// (argument 1) beside the same frame without them (0); the effects' share
// is the difference (budget 1.5 ms).
#include "BenchDisc.h"
#include "BenchView.h"
#include "foundation/FrameNum.h"
#include "render/effects/LensFlare.h"
#include "render/effects/ParticleEffect.h"
#include "render/effects/Weather.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/TexManager.h"
#include "render/nodes/ClothGrid.h"
#include "render/scene/Replayable.h"
#include "stadium/SkidMarkManager.h"
#include "stadium/effects/AtmosphereEffects.h"
#include "stadium/effects/StadiumFlagsAndFloodlights.h"
#include "tools/rendertool/DemoScene.h"

#include <benchmark/benchmark.h>

namespace {

Vec4 s_Foot{-1000.0f, 0.0f, -400.0f, 1.0f};
bool BenchFoot(const PlayerModel*, int, Vec4& out) {
    out = s_Foot;
    return true;
}
bool BenchHead(int slot, Matrix44& head, Vec4& motion) {
    head = Matrix44{};
    for (int k = 0; k < 4; ++k) head.m[k][k] = 1.0f;
    head.m[3][0] = -1500.0f + 45.0f * static_cast<float>(slot);
    head.m[3][1] = 160.0f;
    head.m[3][2] = -150.0f;
    motion = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    return true;
}

void BM_StadiumEffectsFrame(benchmark::State& state) {
    const bool effects = state.range(0) != 0;
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    SetUpBenchView(true);
    VuMicrocodeManager::CreateResidencyCaches();
    Weather::SetCurrentWeather(3, 0, 45);
    DemoScene scene;
    if (!scene.Load()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    Replayable::ClearRegistry();
    SkidMarkManager::ms_FootPoint = &BenchFoot;
    BreathNode::ms_Head = &BenchHead;
    SkidMarkManager* skids = nullptr;
    StadiumFlagsAndFloodlights* flags = nullptr;
    if (effects) {
        skids = new SkidMarkManager(scene.scene, "SNOW");
        LensFlare::LoadTemplates();
        flags = new StadiumFlagsAndFloodlights(false);
        scene.scene->AddNode(flags, 9);
    } else {
        // The scene file's effects out of the frame.
        for (int i = 0; i < SceneParticleEffectCount(); ++i) scene.scene->RemoveNode(SceneParticleEffect(i));
        if (BreathNode* b = CurrentBreathNode()) scene.scene->RemoveNode(b);
        for (int i = 0; i < VertexAnimObjectCount(); ++i) scene.scene->RemoveNode(VertexAnimObjectAt(i));
    }
    scene.scene->RefreshAll();
    TexManager::UploadPendingTextures();
    Camera camera;
    camera.m_FocalLength = 1.6f;
    camera.LookAt(Vec4{-900.0f, 420.0f, -1500.0f, 1.0f}, Vec4{-300.0f, 900.0f, 4000.0f, 1.0f});
    camera.UpdateMatrices();
    View& view = View::m_instance;
    int person = 0;
    auto* model = reinterpret_cast<PlayerModel*>(&person);
    int frame = 0;
    for (auto _ : state) {
        if (effects) {
            // A slide every 40 frames, 20 frames long.
            if (frame % 40 == 0) {
                s_Foot = Vec4{-1100.0f + static_cast<float>(frame % 400), 0.0f, -400.0f, 1.0f};
                skids->OnSkidStart(model, SkidMarkManager::kSlideAnkleData, 1);
            }
            s_Foot.z += 4.0f;
            if (frame % 40 == 20) skids->StopForPlayer(1);
            skids->Update();
            skids->StepEffects(1.0f);
            StepStadiumEffectNodes(1.0f, false);
            flags->UpdateWind(false);
            ClothGrid::UpdateAll();
        }
        ++frame;
        DrawList list;
        scene.Draw(list, view, camera);
        view.SendFrameAndFlip(list.End(), nullptr, 1);
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
    }
    if (flags) {
        scene.scene->RemoveNode(flags);
        delete flags;
    }
    delete skids;
    BreathNode::ms_Head = nullptr;
    scene.Unload();
    TexManager::RemoveAllTextures();
    VuMicrocodeManager::DestroyResidencyCaches();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}
BENCHMARK(BM_StadiumEffectsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
