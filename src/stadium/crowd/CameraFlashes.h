// Fans' camera flashes twinkling in the stands: the crowd sections scatter
// flash points along their rows; this node (one a match, made for the scene
// file's "FLASH" when there are points) decides which of them are lit and
// how bright each is. A start ramps the number of twinkling points up by two
// a frame; each dark point flashes again one time in ten; after the
// countdown the number ramps down until none flashes. During replays the
// flashes fade at the playback speed (paused: nothing fades).
//
// Points are {x, y, z, fade}: fade 0 full brightness, 1 dark. Every random
// draw comes from PresentationRandom, in the crowd's update of each frame;
// drawing lays a bright quad facing the camera on each point shining.
#pragma once

#include "foundation/MathUtil.h"
#include "render/mesh/DynamicMesh.h"
#include "render/nodes/RenderNode.h"
#include "render/scene/SceneNode.h"

#include <cstdint>
#include <memory>
#include <vector>

class CameraFlashes : public SceneNode {
public:
    // The points are the sections' (copied and shuffled).
    CameraFlashes(const Vec4* points, int count);
    ~CameraFlashes() override;

    // The match's flash node, null when there is none.
    static CameraFlashes* Current();
    // frames: the countdown to Stop (0 never stops by itself); fraction of
    // the points that take part.
    static void Start(int frames, float fraction);
    static void Begin(float fraction);
    static void Stop();
    // The replay's playback speed (absent: live play, 1.0).
    using SpeedHook = float (*)();
    static void SetPlaybackSpeedHook(SpeedHook hook);

    // The twinkle: each frame, drawn or not (the crowd's update runs it).
    void Step();
    static void StepCurrent();
    // Lays a camera-facing quad on every point shining now.
    int Cull(DrawList&, const Camera& camera) override;
    void Render() override;
    void RefreshRenderInstances() override;

    int PointCount() const { return static_cast<int>(m_Points.size()); }
    const Vec4* Points() const { return m_Points.data(); }
    // Points shining now: of those taking part, the ones with a fade below 1.
    int LitNow() const;

    std::vector<Vec4> m_Points;
    int m_Countdown = -1;
    int m_LitCount = 0;
    int m_Active = 0;
    float m_Target = 0.0f;
    int m_RampingDown = 0;
    int m_RampingUp = 0;
    int m_Enabled = 1;
    float m_PlaybackSpeed = 0.0f;

    // The quads drawn: four vertices a point.
    std::unique_ptr<DynamicMeshBuffer> m_pBuffer;
    std::unique_ptr<RenderNode> m_pNode;
    DrawContext m_Context;
    RenderInstanceList m_Instances;
    int m_Shown = 0;
};

// The scene file's "FLASH": a node over the crowd sections' flash points, or
// null when they hold none.
CameraFlashes* MakeCameraFlashes();
