// The demo meshes' scene, as rendertool draws it into meshes.png and the
// benchmarks time it: the disc's global shaders, light sets and the pitch
// and global mesh descriptions loaded, and one view of the pitch from above
// the near touchline with the ball and a lit figure near the halfway line.
// Header-only: its user links render and stadium and has the disc mounted
// and the view, packet heaps, microcode and textures set up.
#pragma once

#include "foundation/References.h"
#include "platform/gs/Gs.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/frame/DrawList.h"
#include "render/frame/View.h"
#include "render/mesh/MeshDescription.h"
#include "render/nodes/ColourPairs.h"
#include "render/images/TexManager.h"
#include "render/nodes/RenderNode.h"
#include "render/shaders/ShaderLibrary.h"
#include "stadium/StadiumRenderNodes.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct DemoMeshView {
    Camera camera;
    Matrix44 ballWorld{}, humanWorld{}, humanRotation{};
    DrawContext ball, human;
    DemoMeshView() {
        camera.LookAt(Vec4{-800.0f, 3800.0f, -8600.0f, 1.0f}, Vec4{0.0f, 0.0f, -900.0f, 1.0f});
        camera.UpdateMatrices();
        for (Matrix44* m : {&ballWorld, &humanWorld, &humanRotation})
            for (int i = 0; i < 4; ++i) m->m[i][i] = 1.0f;
        // The ball and the figure six times their size, so that they are many
        // pixels wide from here; the figure turned half right, its chest to
        // the light and its right side away from it.
        for (int i = 0; i < 3; ++i) ballWorld.m[i][i] = 6.0f;
        ballWorld.m[3][0] = 900.0f;
        ballWorld.m[3][1] = 66.0f;
        ballWorld.m[3][2] = -1800.0f;
        const float c = 0.7071068f;
        humanRotation.m[0][0] = c;
        humanRotation.m[0][2] = -c;
        humanRotation.m[2][0] = c;
        humanRotation.m[2][2] = c;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) humanWorld.m[i][j] = 6.0f * humanRotation.m[i][j];
        humanWorld.m[3][0] = -700.0f;
        humanWorld.m[3][2] = -1500.0f;
        ball.m_pWorld = &ballWorld;
        human.m_pWorld = &humanWorld;
        human.m_pRotation = &humanRotation;
    }
    // A point of the figure's own space in the world.
    Vec4 OnFigure(float x, float y, float z) const {
        const Matrix44& m = humanWorld;
        return Vec4{x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
                    x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
                    x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2], 1.0f};
    }
};

// The displayed buffer's pixel (0xBBGGRR); 0 outside the 512 x 512 frame.
inline std::uint32_t ShownPixel(int x, int y) {
    View& v = View::m_instance;
    const auto fbp = static_cast<std::uint32_t>(v.GetFrameValue(v.CurrentBuffer()) & 0x1FF);
    if (x < 0 || y < 0 || x >= 512 || y >= 512) return 0;
    return Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, x, y) & 0xFFFFFF;
}

// The screen point of a world point, in pixels of the 512 x 512 frame.
inline bool Project(const Camera& camera, const Vec4& p, int* x, int* y) {
    const Matrix44& m = camera.V1();
    const float sx = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const float sy = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    if (w <= 0.0f) return false;
    *x = static_cast<int>(sx / w / 16.0f) - (2048 - 256);
    *y = static_cast<int>(sy / w / 16.0f) - (2048 - 256);
    return *x >= 0 && *x < 512 && *y >= 0 && *y < 512;
}

// Opens the frame's list on the draw heap: the buffers, the drawing centre
// and a background of one colour at the far depth. The list's own draws
// then test depth by defaultTest (by default on, always passing).
inline void OpenDemoFrame(DrawList& list, View& v, std::uint32_t rgba,
                          std::uint64_t defaultTest = 1ull << 16 | 1ull << 17) {
    list.BeginOnDrawHeap();
    list.m_DefaultTest = defaultTest;
    list.m_DefaultZbuf = v.GetZbufValue();
    const std::uint64_t x0 = Camera::kCentre - 256 * 16, x1 = Camera::kCentre + 256 * 16;
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(10, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_FRAME_1, v.GetFrameValue(v.CurrentBuffer()));
    list.AppendAd(KVO_GS_ZBUF_1, list.m_DefaultZbuf);
    list.AppendAd(KVO_GS_TEST_1, 1ull << 16 | 1ull << 17);  // the background always passes
    list.AppendAd(KVO_GS_SCISSOR_1, 511ull << 16 | 511ull << 48);
    list.AppendAd(KVO_GS_XYOFFSET_1, x0 | x0 << 32);
    list.AppendAd(KVO_GS_ALPHA_1, 0);
    list.AppendAd(KVO_GS_PRIM, 6);
    list.AppendAd(KVO_GS_RGBAQ, rgba | 0x3F800000ull << 32);
    list.AppendAd(KVO_GS_XYZ2, x0 | x0 << 16);
    list.AppendAd(KVO_GS_XYZ2, x1 | x1 << 16);
    list.CloseTag();
}

struct DemoMeshScene {
    static constexpr const char* kLabels[4] = {"PITCH_GRASS", "PITCH_MARKINGS", "BALL", "HUMANOID"};
    DemoMeshView view;

    // The shaders, the light sets and both descriptions; false when one did
    // not load.
    bool Load() {
        RegisterStadiumRenderNodes();
        // The match's video-memory layout: resident room for the textures.
        TexManager::SetVramLayout(1);
        bool ok = ShaderLibrary::LoadShaderFile("globalshaders.xml", "resources\\", nullptr);
        ShaderLibrary::SortAndIndexShaders();
        LightSet::LoadLightSets("defaultlightsets.xml", "resources/", LightSetChoice{});
        ok = LoadMeshDescriptionFile("pitchresources.xml", "resources/pitch/", nullptr, false, nullptr) && ok;
        ok = LoadMeshDescriptionFile("resource.xml", "resources/global/", nullptr, false, nullptr) && ok;
        TexManager::UploadPendingTextures();
        return ok;
    }
    void Unload() {
        DeleteAllMeshObjects();
        DeleteLightSets();
        ClearColourPairs();
        ShaderLibrary::ReleaseShaderFiles();
        ShaderLibrary::DeleteAllShaders();
        TexManager::RemoveAllTextures();
    }
    // The render nodes of a mesh (every child's, in order).
    std::vector<RenderNode*> Nodes(const char* label) const {
        std::vector<RenderNode*> nodes;
        if (auto* mesh = static_cast<MeshGroup*>(References::FindReference(label, kMeshObjectMesh)))
            for (Mesh* child : mesh->m_Children)
                if (auto* rigid = dynamic_cast<RigidMesh*>(child))
                    nodes.insert(nodes.end(), rigid->m_Nodes.begin(), rigid->m_Nodes.end());
        return nodes;
    }

    // The frame's list: the buffers, the drawing centre, a cleared
    // background at the far depth, the camera and the four meshes.
    void Draw(DrawList& list, View& v) const {
        OpenDemoFrame(list, v, 0x80C8A078u);
        list.AddCameraMatrices(view.camera);
        list.SetupCamera(view.camera);
        for (RenderNode* n : Nodes("PITCH_GRASS")) n->Draw(view.camera, list, nullptr, nullptr);
        for (RenderNode* n : Nodes("PITCH_MARKINGS")) n->Draw(view.camera, list, nullptr, nullptr);
        for (RenderNode* n : Nodes("BALL")) n->Draw(view.camera, list, nullptr, &view.ball);
        for (RenderNode* n : Nodes("HUMANOID")) n->Draw(view.camera, list, nullptr, &view.human);
    }
};
