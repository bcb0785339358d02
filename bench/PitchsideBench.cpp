// What stands on and by the pitch, by itself in a scene of its own: the
// ball (moving) and its shadow, the four corner flags and an assistant's
// flag with its cloth, updated and drawn through both render graphs and
// rasterised (GS included) from the close view at corner 0 (budget 1 ms).
#include "BenchDisc.h"
#include "BenchView.h"
#include "gamedata/Stadiums.h"
#include "match/Pitch.h"
#include "render/effects/Weather.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/TexManager.h"
#include "render/nodes/ClothGrid.h"
#include "stadium/ball/BallNode.h"
#include "stadium/props/PitchsideProps.h"
#include "tools/rendertool/DemoScene.h"

#include <benchmark/benchmark.h>

#include <utility>

namespace {

// Set-up and teardown stay outside the loop; nothing inside it pauses the timer, so moving the
// nodes, building the list, sending it and swapping the buffers all count.
void BM_PitchsideFrame(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    SetUpBenchView(true);
    VuMicrocodeManager::CreateResidencyCaches();
    // A pitch that already exists is used as it is and left alone at the end; only one made here
    // is destroyed.
    const bool ownPitch = Pitch::Instance() == nullptr;
    if (ownPitch) Pitch::Create(1.0f);
    {
        // The inner block ends the scene's lifetime before the textures, caches and packet buffers
        // are released below.
        DemoScene scene;
        if (!scene.Load()) {
            state.SkipWithError("the scene did not load");
            return;
        }
        Weather::SetCurrentWeather(0, 0, 45);
        Scene* own = Scene::FromRoot(nullptr);
        const Vec4 corner = CornerFlag::kPositions[0];
        auto* ball = new BallNode;
        auto* shadow = new BallShadowNode;
        auto* flag = new LinesmanFlag("linesman_flag_1");
        flag->m_Stand = DemoRibbonNode::Identity();
        flag->m_Stand.m[3][0] = corner.x - 200.0f, flag->m_Stand.m[3][1] = 150.0f, flag->m_Stand.m[3][2] = corner.z - 420.0f;
        // This list keeps the pointers for the teardown, which detaches and deletes each node
        // through it.
        std::vector<SceneNode*> nodes{ball, shadow, flag};
        for (int c = 0; c < 4; ++c) nodes.push_back(new CornerFlag(c));
        for (SceneNode* n : nodes) own->AddNode(n, 20);
        own->RefreshAll();
        TexManager::UploadPendingTextures();
        Camera camera;
        camera.m_FocalLength = 2.0f;
        camera.LookAt(Vec4{corner.x - 650.0f, 190.0f, corner.z - 560.0f, 1.0f},
                      Vec4{corner.x - 250.0f, 70.0f, corner.z - 230.0f, 1.0f});
        camera.UpdateMatrices();
        // scene.Draw now works on the private scene, while own holds the demo's scene until the
        // second swap.
        std::swap(scene.scene, own);
        View& view = View::m_instance;
        int frame = 0;
        for (auto _ : state) {
            // t runs from 0 to 99 and starts again, so the ball's x goes from corner.x - 300 to
            // corner.x - 102 in steps of 2, then jumps back; at t = 25 it is level with the
            // camera's target.
            const float t = static_cast<float>(frame++ % 100);
            const Vec4 at{corner.x - 300.0f + 2.0f * t, 10.8f, corner.z - 200.0f, 1.0f};
            Matrix44 m = DemoRibbonNode::Identity();
            m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z;
            ball->SetMatrix(m);
            shadow->UpdateFromBall(at);
            Weather::UpdateWeatherDrift(false);
            flag->Update();
            ClothGrid::UpdateAll();
            DrawList list;
            scene.Draw(list, view, camera);
            // The list is sent before the packet buffers are swapped, and each frame builds a new
            // one.
            view.SendFrameAndFlip(list.End(), nullptr, 1);
            SwapDrawPacketBuffers();
            SwapUploadPacketBuffers();
        }
        // Swapped back first, so that own is the private scene again when it is emptied and
        // deleted, and Unload finds the demo's scene in place.
        std::swap(scene.scene, own);
        for (SceneNode* n : nodes) own->RemoveNode(n);
        delete own;
        for (SceneNode* n : nodes) delete n;
        scene.Unload();
    }
    if (ownPitch) Pitch::Destroy();
    TexManager::RemoveAllTextures();
    VuMicrocodeManager::DestroyResidencyCaches();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}
BENCHMARK(BM_PitchsideFrame)->Unit(benchmark::kMillisecond);

}  // namespace
