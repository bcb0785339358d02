// The match cameras: the broadcast camera's rig over a moving subject, one
// lens update, and reading every camera file of the demo disc (the camera
// task's construction).
#include "BenchDisc.h"
#include "app/CameraTask.h"
#include "presentation/GameCamera.h"
#include "presentation/camera/ActiveCameraState.h"
#include "presentation/camera/CameraBehaviourSet.h"
#include "presentation/camera/ShotSelector.h"
#include "render/Camera.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void BM_CameraEvaluate(benchmark::State& state) {
    if (!MountBenchDisc()) return state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
    CameraTask task(GAMESTATE_PLAY);
    GameCamera* camera = task.FindCamera(11);
    ActiveCameraState* subject = task.GetSubject();
    if (camera == nullptr || subject == nullptr) return state.SkipWithError("no camera 11 on the disc");
    task.SelectCamera(11);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        subject->SetTargetPoint(Vec4{4500.0f * std::sin(frame * 0.01f), 50.0f, 2500.0f * std::cos(frame * 0.013f), 1.0f});
        camera->Evaluate();
        benchmark::DoNotOptimize(camera->camera.m_WorldToScreen);
    }
}
BENCHMARK(BM_CameraEvaluate)->Unit(benchmark::kMicrosecond);

// One frame of the camera task in open play: the inputs, the behaviour
// set's choice, the subject following a moving ball and the user camera's
// evaluation.
void BM_CameraTaskFrame(benchmark::State& state) {
    if (!MountBenchDisc()) return state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
    CameraTask task(GAMESTATE_PLAY);
    ActiveCameraState* subject = task.GetSubject();
    if (subject == nullptr || task.GetBehaviourSet()->Cameras(CameraBehaviourSet::kOpenPlay).empty())
        return state.SkipWithError("no open-play camera on the disc");
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        subject->SetTargetPoint(Vec4{4500.0f * std::sin(frame * 0.01f), 50.0f, 2500.0f * std::cos(frame * 0.013f), 1.0f});
        task.Update();
        benchmark::DoNotOptimize(task.GetCurrentLens());
    }
    if (task.GetBehaviourSet()->GetCurrentState() != CameraBehaviourSet::kOpenPlay)
        state.SkipWithError("the behaviours left open play");
}
BENCHMARK(BM_CameraTaskFrame)->Unit(benchmark::kMicrosecond);

// The corner transition's choice: every rig the demo disc registers for it,
// every shot of each scored against the ball now and where the corner comes
// down.
void BM_ShotChoice(benchmark::State& state) {
    if (!MountBenchDisc()) return state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
    CameraTask task(GAMESTATE_PLAY);
    ShotSelector* selector = task.GetShotSelector();
    constexpr int kCornerTransition = 18;
    int rigs = 0;
    for (int id : task.GetBehaviourSet()->Cameras(kCornerTransition))
        if (GameCamera* camera = task.FindCamera(id))
            if (camera->rig != nullptr) {
                selector->AddRig(camera->rig);
                ++rigs;
            }
    if (rigs == 0) return state.SkipWithError("no corner-transition rig on the disc");
    CameraTargetInfo now;
    now.subject = Vec4{5200.0f, 20.0f, 3400.0f, 1.0f};
    CameraTargetInfo later;
    later.subject = Vec4{4300.0f, 150.0f, 300.0f, 1.0f};
    ShotChoiceParams params;
    for (auto _ : state) {
        benchmark::DoNotOptimize(selector->ChooseWithLookahead(params, now, later));
        selector->ClearHistory();
    }
    state.counters["rigs"] = rigs;
}
BENCHMARK(BM_ShotChoice)->Unit(benchmark::kMicrosecond);

void BM_LensUpdateMatrices(benchmark::State& state) {
    Camera lens(nullptr, 512, 512, '1');
    lens.LookAt(Vec4{0.0f, 1500.0f, -6200.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    float turn = 0.0f;
    for (auto _ : state) {
        turn += 0.01f;
        lens.m_Angles.y = turn;
        lens.UpdateMatrices();
        benchmark::DoNotOptimize(lens.m_WorldToClip);
    }
}
BENCHMARK(BM_LensUpdateMatrices)->Unit(benchmark::kMicrosecond);

void BM_LoadCameraFiles(benchmark::State& state) {
    if (!MountBenchDisc()) return state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
    for (auto _ : state) {
        CameraTask task(GAMESTATE_PLAY);
        if (task.GetCameraCount() < 2) return state.SkipWithError("the camera files did not load");
        benchmark::DoNotOptimize(task.GetCurrentLens());
    }
}
BENCHMARK(BM_LoadCameraFiles)->Unit(benchmark::kMillisecond);

}  // namespace
