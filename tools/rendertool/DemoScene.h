// The match's scene as rendertool draws it into scene_main.png and
// scene_close.png and the benchmarks time it: the disc's global shaders,
// light sets, the pitch, global and stadium mesh descriptions, both render
// graphs and the stadium's scene file and its shadow system, built with the
// game's calls. The
// close view adds what the match adds on its own: the ball, a lit figure
// and a ribbon drawn from a dynamic mesh buffer.
// Header-only: its user links render and stadium and has the disc mounted
// and the view, packet heaps, microcode and textures set up.
#pragma once

#include "foundation/References.h"
#include "platform/gs/Gs.h"
#include "render/effects/ParticleEffect.h"
#include "render/effects/ParticleSystem.h"
#include "render/effects/StadiumEffects.h"
#include "render/effects/Weather.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/frame/DrawList.h"
#include "render/frame/View.h"
#include "render/images/TexManager.h"
#include "render/mesh/DynamicMesh.h"
#include "render/mesh/MeshDescription.h"
#include "render/nodes/ColourPairs.h"
#include "render/nodes/RenderNode.h"
#include "render/scene/RenderGraph.h"
#include "render/scene/Scene.h"
#include "render/shaders/ShaderLibrary.h"
#include "stadium/StadiumRenderNodes.h"
#include "stadium/boards/AdBoards.h"
#include "stadium/pitch/PitchSurface.h"
#include "stadium/effects/CloudShadow.h"
#include "stadium/scene/StadiumScene.h"
#include "stadium/shadow/StadiumShadow.h"

#include <cstring>
#include <string>
#include <vector>

// A model the tool places itself: the nodes of one mesh at a world matrix.
class DemoModelNode : public SceneNode {
public:
    DemoModelNode(const char* label, const Matrix44& world, const Matrix44* rotation, bool lit) : m_World(world) {
        if (rotation) m_Rotation = *rotation;
        m_Context.m_pWorld = &m_World;
        m_Context.m_pRotation = rotation ? &m_Rotation : nullptr;
        if (lit) m_Context.m_pLightSet = LightSet::GetMainSet();
        void* order = References::FindReference("EntityNode", 6);
        if (auto* mesh = static_cast<MeshGroup*>(References::FindReference(label, kMeshObjectMesh)); mesh && order)
            for (Mesh* child : mesh->m_Children)
                if (auto* rigid = dynamic_cast<RigidMesh*>(child))
                    for (RenderNode* n : rigid->m_Nodes)
                        AddRenderInstance(m_Instances, new RenderInstance(this, order, n, &m_Context));
    }
    ~DemoModelNode() override {
        for (RenderInstance* i : m_Instances.m_Instances) delete i;
    }
    int Cull(DrawList&, const Camera&) override { return 2; }
    void Render() override {
        for (RenderInstance* i : m_Instances.m_Instances) static_cast<RenderOrderNode*>(i->m_pOrderNode)->Queue(i);
    }
    void RefreshRenderInstances() override { ::RefreshRenderInstances(m_Instances); }
    int InstanceCount() const { return static_cast<int>(m_Instances.m_Instances.size()); }

    Matrix44 m_World{}, m_Rotation{};
    DrawContext m_Context;
    RenderInstanceList m_Instances;
};

// A ribbon on the grass from a dynamic buffer: two rows of vertices along x.
class DemoRibbonNode : public DemoModelNode {
public:
    static constexpr int kLength = 40;
    DemoRibbonNode(float x0, float z, float length, float width)
        : DemoModelNode("", Identity(), nullptr, false), m_Buffer(2 * kLength, 1, 2 * kLength) {
        // Modulated by the white picture (255 doubles a colour): orange on screen.
        const std::uint8_t orange[4] = {115, 60, 15, 0x80};
        m_Buffer.Allocate(true, orange);
        DynamicMeshWriter pos(DynamicMeshWriter::kPositions, 0, &m_Buffer);
        for (int i = 0; i < 2 * kLength; ++i) {
            const float x = x0 + length * static_cast<float>(i / 2) / (kLength - 1);
            const float zz = z + (i % 2 ? width / 2 : -width / 2);
            pos.WritePosition(static_cast<std::int16_t>(x), 30, static_cast<std::int16_t>(zz));
            pos.NextVertex();
        }
        m_pNode = new RenderNode(nullptr, "ribbon", reinterpret_cast<SubMeshData*>(m_Buffer.Block()), 1, nullptr,
                                 "DynamicRibbon");
        void* order = References::FindReference("EntityNode", 6);
        if (m_pNode->IsValid() && order) AddRenderInstance(m_Instances, new RenderInstance(this, order, m_pNode, nullptr));
    }
    ~DemoRibbonNode() override { delete m_pNode; }
    static Matrix44 Identity() {
        Matrix44 m{};
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
        return m;
    }
    DynamicMeshBuffer m_Buffer;
    RenderNode* m_pNode = nullptr;
};

struct DemoScene {
    static constexpr const char* kStadiumPath = "resources\\stadiums/europe1_d_c\\";
    std::string stadiumPath = kStadiumPath;  // another stadium folder (rendertool stadium)
    Scene* scene = nullptr;
    RenderGraph* graphs[2] = {};
    std::vector<SceneNode*> own;
    // The pitch-side boards' adverts (rendertool stadium): without them the
    // boards show the missing-picture colour.
    bool withBoards = false;
    AdBoards* boards = nullptr;

    // The game's step order; false when a file did not load.
    bool Load() {
        RegisterStadiumRenderNodes();
        InstallStadiumScene();
        // The match's video-memory layout: resident room for its textures.
        TexManager::SetVramLayout(1);
        bool ok = ShaderLibrary::LoadShaderFile("globalshaders.xml", "resources\\", nullptr);
        LightSet::LoadLightSets("defaultlightsets.xml", "resources\\", LightSetChoice{});
        ok = LoadPitchResources("pitchresources.xml", "resources\\pitch\\") && ok;
        // The sky the stadium's dome shows, as the match picks it for clear weather.
        ok = TexManager::LoadNamedTexture("resources/global/sky/sky_clear1.pim", "_override_sky.pim") >= 0 && ok;
        // The cloud picture the day scenes' cloud shadow wears.
        ok = LoadCloudTexture() && ok;
        ok = LoadMeshDescriptionFile("resource.xml", "resources\\global\\", "InGame", false, nullptr) && ok;
        // The boards' adverts before the meshes that show them.
        if (withBoards) boards = new AdBoards;
        ok = LoadMeshDescriptionFile("Resource.xml", stadiumPath.c_str(), "InGame", false, nullptr) && ok;
        graphs[0] = new RenderGraph("rendergraph.xml", "resources\\", 0);
        graphs[1] = new RenderGraph("SpecialRenderGraph.xml", "resources\\", 0);
        ParticleEffect::AttachToGraph(*graphs[0]);
        ok = LoadParticleFile("particleresources.xml", "resources\\") && ok;
        gStadiumNoWeather = false;
        scene = Scene::LoadSceneFile("Entity.xml", stadiumPath.c_str());
        AddPitchNodes(*scene);
        StadiumShadow::Init("shadowmaprendergraph.xml", "resources\\");
        if (StadiumShadowMap* map = StadiumShadow::CurrentMap()) map->Prepare();
        ShaderLibrary::SortAndIndexShaders();
        for (RenderGraph* g : graphs) g->Clear();
        scene->RefreshAll();
        TexManager::UploadPendingTextures();
        return ok && graphs[0]->ChildCount() > 0 && StadiumSceneNodeCount() > 0;
    }
    // The ball, the figure and the ribbon in front of the west goal.
    void AddCloseObjects() {
        Matrix44 ball = DemoRibbonNode::Identity(), human = DemoRibbonNode::Identity(), turn = DemoRibbonNode::Identity();
        ball.m[3][0] = -4750.0f;
        ball.m[3][1] = 11.0f;
        ball.m[3][2] = 120.0f;
        const float c = 0.7071068f;
        turn.m[0][0] = c, turn.m[0][2] = -c, turn.m[2][0] = c, turn.m[2][2] = c;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) human.m[i][j] = turn.m[i][j];
        human.m[3][0] = -4800.0f;
        human.m[3][2] = -180.0f;
        own.push_back(new DemoModelNode("BALL", ball, nullptr, false));
        own.push_back(new DemoModelNode("HUMANOID", human, &turn, true));
        own.push_back(new DemoRibbonNode(-4950.0f, -480.0f, 350.0f, 30.0f));
        for (SceneNode* n : own) scene->AddNode(n, 20);
        scene->RefreshAll();
    }
    void Unload() {
        Weather::ReleaseWeather();
        if (scene) ReleaseStadiumEffects(*scene);
        ParticleEffect::ClearQueue();
        ReleaseParticleFile();
        for (SceneNode* n : own) scene->RemoveNode(n);
        delete scene;
        scene = nullptr;
        delete boards;
        boards = nullptr;
        for (SceneNode* n : own) delete n;
        own.clear();
        for (RenderGraph*& g : graphs) {
            delete g;
            g = nullptr;
        }
        StadiumShadow::Teardown();
        DeleteStadiumSceneNodes();
        DeleteAllMeshObjects();
        DeleteLightSets();
        ClearColourPairs();
        ShaderLibrary::ReleaseShaderFiles();
        ShaderLibrary::DeleteAllShaders();
        TexManager::RemoveAllTextures();
    }
    // The frame's list: the buffers, a clear to the sky colour at the far
    // depth, then the match's scene.
    // Each call is a frame of its own (the display's count would advance).
    void Draw(DrawList& list, View& v, const Camera& camera) const {
        gFrameNum = gFrameNum + 1;
        list.BeginOnDrawHeap();
        const std::uint64_t x0 = Camera::kCentre - 256 * 16, x1 = Camera::kCentre + 256 * 16;
        list.OpenCnt(kVifFlush, kVifDirect);
        list.OpenDirect();
        list.AppendGifTag(10, true, 0, 1, kGifRegsAd);
        list.AppendAd(KVO_GS_FRAME_1, v.GetFrameValue(v.CurrentBuffer()));
        list.AppendAd(KVO_GS_ZBUF_1, v.GetZbufValue());
        list.AppendAd(KVO_GS_TEST_1, 1ull << 16 | 1ull << 17);
        list.AppendAd(KVO_GS_SCISSOR_1, 511ull << 16 | 511ull << 48);
        list.AppendAd(KVO_GS_XYOFFSET_1, x0 | x0 << 32);
        list.AppendAd(KVO_GS_ALPHA_1, 0);
        list.AppendAd(KVO_GS_PRIM, 6);
        list.AppendAd(KVO_GS_RGBAQ, 0x80C8A078ull | 0x3F800000ull << 32);
        list.AppendAd(KVO_GS_XYZ2, x0 | x0 << 16);
        list.AppendAd(KVO_GS_XYZ2, x1 | x1 << 16);
        list.CloseTag();
        DrawMatchScene(list, *scene, camera, graphs, 2, true);
    }
};
