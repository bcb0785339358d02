// The match scene's frame (SceneRenderTask::Render).
#include "app/CameraTask.h"
#include "app/GameManager.h"
#include "app/MatchTasks.h"
#include "people/LodModelLimits.h"
#include "people/skinned/SkinnedFrame.h"
#include "presentation/CutsceneManager.h"
#include "presentation/GameCamera.h"
#include "render/Camera.h"
#include "render/effects/LensFlare.h"
#include "render/effects/StadiumEffects.h"
#include "render/effects/Weather.h"
#include "gamedata/MatchData.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/RenderLayer.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/scene/RenderGraph.h"
#include "render/scene/Scene.h"
#include "stadium/SkidMarkManager.h"
#include "stadium/effects/AtmosphereEffects.h"
#include "stadium/effects/CloudShadow.h"
#include "stadium/effects/StadiumFlagsAndFloodlights.h"

void SceneRenderTask::Render(bool full) {
    GameManager* match = GameManager::Current();
    Scene* scene = match ? match->GetScene() : nullptr;
    const CameraTask* cameras = match ? match->GetCameraTask() : nullptr;
    GameCamera* current = cameras ? cameras->GetCurrentCamera() : nullptr;
    RenderLayer* layer = match ? match->m_pRenderLayer : nullptr;
    // The effects' particles move in every run, drawn or not, but hold
    // still while a replay plays, and in a cut-scene's second picture of a
    // frame (they move on with its frames).
    const CutsceneManager* cutscenes = CutsceneManager::Instance();
    const bool held = cutscenes != nullptr && cutscenes->HoldsPicture();
    if (full && !IsReplayActive() && !held) {
        UpdateStadiumEffects(Weather::CurrentWeather(), gMatchData.m_TickerTapeFlag != 0, gMatchData.m_FlaresFlag != 0);
        UpdateActiveStadiumEffects(GetReplayPlaybackSpeed());
        if (SkidMarkManager* skids = SkidMarkManager::Current()) skids->StepEffects(GetReplayPlaybackSpeed());
        Weather::UpdateWeatherEffects(current ? &current->camera : nullptr, GetReplayPlaybackSpeed());
    }
    // The stadium's own effects, the breath and the turning objects (they
    // keep to the replay), and the roof flags' wind; held too in a
    // cut-scene's second picture of a frame.
    if (full && !held) {
        StepStadiumEffectNodes(GetReplayPlaybackSpeed(), IsReplayActive());
        if (StadiumFlagsAndFloodlights* flags = StadiumFlagsAndFloodlights::Current())
            flags->UpdateWind(current != nullptr && current->overhead);
    }
    if (current && !held) LensFlare::UpdateAll(current->camera);
    // The cloud shadow's window moves as it is drawn: not in the held picture.
    GetCloudScroll().held = held;
    // A run without pictures has no draw heap: nothing to draw into.
    if (scene == nullptr || current == nullptr || layer == nullptr || DrawPacketHeapFree() == 0) return;
    Camera& camera = current->camera;
    camera.m_pLayer = layer;
    VuMicrocodeManager::SelectProgramSet(0);
    DrawList list;
    list.BeginOnDrawHeap();
    RenderGraph* const graphs[2] = {match->GetMainGraph(), match->GetSpecialGraph()};
    DrawMatchScene(list, *scene, camera, graphs, 2, full);
    // The people registered while the scene was drawn: their levels chosen
    // and queued, then skinned and drawn.
    SelectModelLods();
    SkinnedManagers::DrawFrame(camera, list);
    SkinnedManagers::RenderSubmitted(camera, list, nullptr);
    layer->AddChain(list.End());
    ++m_FramesDrawn;
}
