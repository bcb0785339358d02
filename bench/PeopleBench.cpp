// The people: 25 figures of the level-0 body meshes (the demo disc's) in a
// frame through the hard-skinned manager: pose packets, groups, shadows,
// the chain sent and the VU1 skinning programs run, their GIF packets
// discarded (no rasterising). Budget 2 ms. And the soft meshes of 12 people
// (six at level 0, six at level 1) skinned on VU0 into a frame's packets
// and their draw calls written. Budget 2 ms.
#include "BenchDisc.h"
#include "BenchView.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/XmlFile.h"
#include "people/Hands.h"
#include "people/models/PeopleSetup.h"
#include "people/LodModelLimits.h"
#include "people/PlayerModel.h"
#include "people/models/PersonModelReplay.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SkinnedFrame.h"
#include "render/frame/DrawList.h"
#include "render/scene/Volume.h"
#include "people/skinned/SoftSkinned.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/frame/DrawList.h"
#include "render/shaders/ShaderLibrary.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Receives the GIF packets that the VU1 programs kick and drops them, so the hard-skinned
// benchmark measures skinning without rasterising. It is installed just before that benchmark's
// timed loop and removed right after it, since the sink is a global setting that would otherwise
// swallow the output of benchmarks run later.
void DiscardPeopleKicks(const void*, std::size_t) {}

// Each name becomes a file name, as in SHIRT_TORSO_high.hsm, and the length of the table is part
// of the check that everything loaded. A name added here needs its file on the disc.
const char* const kPeopleBody[] = {"SHIRT_TORSO", "SHORTS_SHIRT_IN", "LF_SSLEEVE", "RT_SSLEEVE", "LF_ARM", "RT_ARM",
                             "LF_MID_LEG", "RT_MID_LEG", "LF_BOOT", "RT_BOOT", "HEAD"};

void BM_HardSkinnedDraw25(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    View& view = SetUpBenchView(true);
    VuMicrocodeManager::CreateResidencyCaches();
    ShaderLibrary::LoadShaderFile("globalshaders.xml", "resources\\", nullptr);
    ShaderLibrary::SortAndIndexShaders();
    // The light sets have to be loaded before the poses below ask for the main set.
    LightSet::LoadLightSets("defaultlightsets.xml", "resources/", LightSetChoice{});
    {
        // The block ends the lives of the manager, models and poses before the light sets, shaders
        // and textures are deleted below it.
        HardSkinnedManager manager;
        std::vector<HardSkinnedMesh*> meshes;
        for (const char* name : kPeopleBody) {
            std::uint32_t size = 0;
            const std::string path = std::string("resources/entity/player/bodies/") + name + "_high.hsm";
            void* data = LoadFile_func(nullptr, path.c_str(), &size);
            // A file that is missing or yields no mesh is passed over here; the count after the
            // shadow mesh catches it.
            if (HardSkinnedMesh* m = size > 0 ? HardSkinnedManager::ConstructMesh(data, size, name, 0, true) : nullptr)
                meshes.push_back(m);
        }
        std::uint32_t size = 0;
        void* data = LoadFile_func(nullptr, "resources/entity/player/bodies/SHADOW_high.sha", &size);
        if (HardSkinnedMesh* m = size > 0 ? HardSkinnedManager::Construct(data, size, "SHADOW", 0, true, "PlayerShadow") : nullptr)
            meshes.push_back(m);
        // Eleven body parts and the shadow make 12 meshes. With fewer, the figures would be
        // cheaper to draw and the time could not be held against the budget.
        if (meshes.size() != std::size(kPeopleBody) + 1) {
            state.SkipWithError("the body meshes did not load");
            return;
        }
        // Every joint at rest where the figure stands: the identity.
        auto* joints = static_cast<Matrix44*>(MemAlign(64, 26 * sizeof(Matrix44)));
        // One set of 26 joints serves all 25 figures, so it must stay allocated while any model
        // can still be drawn.
        for (int j = 0; j < 26; ++j) Matrix44Vu0::Identity(joints[j]);
        // Sized in full at once: the poses are given the addresses of these elements, which
        // growing the vector later would move.
        std::vector<Matrix44> places(25);
        std::vector<std::unique_ptr<HardSkinnedPose>> poses;
        std::vector<std::unique_ptr<HardSkinnedModel>> models;
        for (int i = 0; i < 25; ++i) {
            Matrix44Vu0::Identity(places[std::size_t(i)]);
            // Five columns from x = -400 to 400 and five rows from z = 0 to -800. Figure 7 stands
            // in column 2, row 1, at x = 0 and z = -200.
            places[std::size_t(i)].m[3][0] = static_cast<float>(i % 5) * 200.0f - 400.0f;
            places[std::size_t(i)].m[3][2] = static_cast<float>(i / 5) * -200.0f;
            poses.push_back(std::make_unique<HardSkinnedPose>(&places[std::size_t(i)], &places[std::size_t(i)],
                                                              LightSet::GetMainSet(), 26, nullptr));
            poses.back()->fixedJoints = joints;
            models.push_back(std::make_unique<HardSkinnedModel>());
            // All figures share the same meshes, so a frame queues 25 * 12 = 300 mesh uses from 12
            // loaded ones.
            for (HardSkinnedMesh* m : meshes) models.back()->AddMesh(m, 0);
            models.back()->pose = poses.back().get();
        }
        Camera camera;
        camera.LookAt(Vec4{0.0f, 600.0f, 1200.0f, 1.0f}, Vec4{0.0f, 90.0f, -400.0f, 1.0f});
        camera.UpdateMatrices();
        Vu1Programs::SetKickSink(&DiscardPeopleKicks);
        for (auto _ : state) {
            DrawList list;
            list.BeginOnDrawHeap();
            list.AddCameraMatrices(camera);
            list.SetupCamera(camera);
            // Last frame's models must leave the lists before this frame's are queued, or the work
            // would grow with each iteration.
            manager.ClearDrawLists();
            for (auto& m : models) manager.Queue(m.get());
            manager.DrawImmediate(camera, list);
            manager.Draw(camera, list, nullptr, nullptr);
            view.SendFrameAndFlip(list.End(), nullptr, 1);
            // The buffers are swapped once the frame is sent, so the next list is not written over
            // the packets just handed on.
            SwapDrawPacketBuffers();
            SwapUploadPacketBuffers();
        }
        Vu1Programs::SetKickSink(nullptr);
        // The models reach the joints through their poses, so they go before the joint memory
        // does. That memory came from MemAlign and goes back through Free.
        models.clear();
        Free(joints);
    }
    DeleteLightSets();
    ShaderLibrary::ReleaseShaderFiles();
    ShaderLibrary::DeleteAllShaders();
    TexManager::RemoveAllTextures();
    VuMicrocodeManager::DestroyResidencyCaches();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}
BENCHMARK(BM_HardSkinnedDraw25)->Unit(benchmark::kMillisecond);

void BM_SoftSkinPeople(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    SetUpBenchView(false);
    VuMicrocodeManager::CreateResidencyCaches();
    {
        SoftSkinnedManager manager;
        // Indexed by level, then by side: [0][0] is LF_FIST_high and [1][1] is RT_FIST_mid.
        SoftSkinnedMesh* meshes[2][2] = {};
        for (int level = 0; level < 2; ++level)
            for (int side = 0; side < 2; ++side) {
                const std::string name = std::string(side == 0 ? "LF_FIST" : "RT_FIST") + (level == 0 ? "_high" : "_mid");
                std::uint32_t size = 0;
                void* data = LoadFile_func(nullptr, ("resources/entity/player/bodies/" + name + ".ssm").c_str(), &size);
                meshes[level][side] = size > 0 ? SoftSkinnedManager::ConstructMesh(data, size, name.c_str()) : nullptr;
                Free(data);
                if (meshes[level][side] == nullptr) {
                    state.SkipWithError("the soft meshes did not load");
                    return;
                }
            }
        // The soft poses are built with 27 joints, one more than the hard ones above; the array
        // and the count given to the pose must agree.
        auto* joints = static_cast<Matrix44*>(MemAlign(64, 27 * sizeof(Matrix44)));
        for (int j = 0; j < 27; ++j) Matrix44Vu0::Identity(joints[j]);
        std::vector<Matrix44> places(12);
        std::vector<std::unique_ptr<SoftSkinnedPose>> poses;
        std::vector<std::unique_ptr<SoftSkinnedModel>> models;
        for (int i = 0; i < 12; ++i) {
            Matrix44Vu0::Identity(places[std::size_t(i)]);
            places[std::size_t(i)].m[3][0] = static_cast<float>(i) * 150.0f;
            poses.push_back(std::make_unique<SoftSkinnedPose>(&places[std::size_t(i)], &places[std::size_t(i)], nullptr,
                                                              27, nullptr, joints, 0));
            poses.back()->fixedJoints = joints;
            models.push_back(std::make_unique<SoftSkinnedModel>());
            // The first six people take both fists at level 0 and the other six at level 1, so
            // each level is queued 12 times a frame.
            for (SoftSkinnedMesh* m : meshes[i < 6 ? 0 : 1]) models.back()->AddMesh(m, 0);
            models.back()->pose = poses.back().get();
        }
        Camera camera;
        // The camera keeps its default place and has its matrices worked out. The models are
        // queued directly, without a cull test, so where it looks leaves none of them out.
        camera.UpdateMatrices();
        for (auto _ : state) {
            DrawList list;
            list.BeginOnDrawHeap();
            manager.ClearDrawLists();
            for (auto& m : models) manager.Queue(m.get());
            manager.DrawImmediate(camera, list);
            manager.Draw(camera, list, nullptr, nullptr);
            // The write pointer is made visible to the compiler so that the written packets count
            // as used. The list is then ended but not sent, which keeps the VU1 programs out of
            // the time.
            benchmark::DoNotOptimize(list.m_pWrite);
            list.End();
            SwapDrawPacketBuffers();
            SwapUploadPacketBuffers();
        }
        models.clear();
        Free(joints);
    }
    VuMicrocodeManager::DestroyResidencyCaches();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}
BENCHMARK(BM_SoftSkinPeople)->Unit(benchmark::kMillisecond);

// The level-of-detail selection of 100 registered models (four levels
// each, no meshes) at spread distances, as the match limits them. Budget
// 0.05 ms.
void BM_SelectModelLods(benchmark::State& state) {
    std::vector<std::unique_ptr<PlayerModel>> models;
    for (int i = 0; i < 100; ++i) {
        models.push_back(std::make_unique<PlayerModel>());
        // Each level keeps to its own model, whose address stays put when the vector grows,
        // because the vector moves the owning pointers and not the models.
        for (int l = 0; l < 4; ++l) models.back()->m_Levels.push_back(new ModelLod(models.back().get(), &LodRangeOf(l)));
        // Models 0, 7, 14 and so on to 98 are hidden, 15 in all, which leaves 85 visible.
        models.back()->m_Visible = i % 7 != 0;
    }
    // The four limits add up to 68, fewer than the 85 visible models.
    const int limits[4] = {6, 6, 16, 40};
    for (int l = 0; l < 4; ++l) SetLodModelLimit(l, limits[l]);
    std::uint32_t seed = 12345;
    for (auto _ : state) {
        for (auto& m : models) {
            // A fixed seed and wrapping 32-bit arithmetic give the same distances on every run.
            // The shift drops the low bits, the least random of such a generator, and leaves 24,
            // which a float holds exactly; times 4, the keys stay below about 6.7e7.
            seed = seed * 1664525u + 1013904223u;
            m->m_DistanceKey = static_cast<float>(seed >> 8) * 4.0f;
            RegisterLodModel(m.get());
        }
        // The limits count across all models, so the choice can be made only after the last one
        // has registered its new distance.
        SelectModelLods();
        benchmark::DoNotOptimize(GetLodModelCount(3));
    }
    FreeLodModelList();
}
BENCHMARK(BM_SelectModelLods)->Unit(benchmark::kMicrosecond);

// 25 people of the demo's player entity with their hands, on a pitch in
// front of the camera: culled by their boxes, measured, selected and their
// levels and parts queued with the managers (no programs run). Budget 0.5 ms.
void BM_PeopleDrawQueue25(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    SetUpBenchView(false);
    VuMicrocodeManager::CreateResidencyCaches();
    ShaderLibrary::LoadShaderFile("globalshaders.xml", "resources\\", nullptr);
    ShaderLibrary::SortAndIndexShaders();
    // The managers must exist before the models queue anything with them, and they are destroyed
    // after the block in which the models live.
    SkinnedManagers::Create();
    LoadPeopleResources();
    {
        XmlFile xml("resources/entity/player.xml");
        std::vector<std::unique_ptr<PlayerModel>> models;
        for (int i = 0; i < 25; ++i) {
            models.push_back(std::make_unique<PlayerModel>(nullptr, xml.RootNode(), PlayerModel::kEntityPath));
            AttachCutsceneHands(models.back().get(), i % 11 == 0);
            // Five columns from x = -1600 to 1600 and five rows from z = 0 to 4800, ahead of a
            // camera at z = -2500 that looks along +z. The update follows at once, as the timed
            // loop does not move or update anyone.
            models.back()->m_Position = Vec4{static_cast<float>(i % 5) * 800.0f - 1600.0f, 0.0f,
                                             static_cast<float>(i / 5) * 1200.0f, 1.0f};
            models.back()->Update();
        }
        // All models are built from the same XML, so the first one speaks for the rest. The
        // failure takes a branch and not a return, so the clean-up below still runs.
        if (models[0]->LevelCount() != 4 || models[0]->Level(0)->m_pHard == nullptr) {
            state.SkipWithError("the player entity did not load");
        } else {
            for (int l = 0; l < 4; ++l) SetLodModelLimit(l, l < 2 ? 6 : l == 2 ? 16 : 40);
            Camera camera;
            camera.LookAt(Vec4{0.0f, 1500.0f, -2500.0f, 1.0f}, Vec4{0.0f, 0.0f, 2500.0f, 1.0f});
            camera.UpdateMatrices();
            DrawList list;
            for (auto _ : state) {
                SkinnedManagers::ClearDrawLists();
                // The culling volume is derived from the camera and then loaded into VU0. Both
                // steps have to come before the first Cull of the frame, which tests against it.
                SetupVolumeCulling(camera);
                LoadVolumeCullingIntoVu0();
                for (auto& m : models)
                    if (m->Cull(list, camera) != 0) m->Render();
                SelectModelLods();
                benchmark::DoNotOptimize(SkinnedManagers::Hard(0)->models.size());
            }
            // The lists are cleared at the start of a frame, not at its end, so after the loop
            // they still hold the last frame's models.
            state.counters["hard"] = static_cast<double>(SkinnedManagers::Hard(0)->models.size());
            state.counters["soft"] = static_cast<double>(SkinnedManagers::Soft(0)->models.size());
        }
        FreeLodModelList();
        SkinnedManagers::ClearDrawLists();
    }
    SkinnedManagers::Destroy();
    ShaderLibrary::DeleteAllShaders();
    VuMicrocodeManager::DestroyResidencyCaches();
}
BENCHMARK(BM_PeopleDrawQueue25)->Unit(benchmark::kMillisecond);

// The replays' record of 25 people on the body skeleton, as a drawn match
// makes it every frame: each one's record written (the rotations of the
// posed set packed) and a blend of two records shown. No budget of its
// own: what recording and showing add to a drawn frame.
void BM_PersonReplay25(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    IAL0_CreatePools();
    std::vector<std::unique_ptr<PlayerModel>> models;
    IAL0_BeginFrame();
    for (int i = 0; i < 25; ++i) {
        IAL0_AnimatedSkeleton* skeleton = CharacterModel::MakeBodySkeleton();
        // A missing skeleton ends the loop early; the frame is still closed, and the count of
        // models below reports the failure.
        if (skeleton == nullptr) break;
        models.push_back(std::make_unique<PlayerModel>(skeleton));
        models.back()->RecordForReplays();
        // The skeleton is evaluated once here. The model is then pointed at the resulting joints
        // and marked as evaluated by hand, because no animation runs in the timed loop and
        // SaveState needs a finished pose to pack.
        IAL0_UpdateHierarchy(skeleton, IAL0_AnimatedSkeleton::kAllSteps);
        models.back()->m_BoneSet = skeleton->joints.buffer;
        models.back()->m_Evaluated = 1;
    }
    IAL0_EndFrame();
    if (models.size() != 25) {
        state.SkipWithError("no body skeleton");
    } else {
        // Allocated outside the loop, so the time holds the packing and blending and not the
        // making of the records.
        std::vector<PersonModelReplay::State> before(25), after(25);
        for (auto _ : state) {
            for (std::size_t i = 0; i < models.size(); ++i) {
                models[i]->m_pReplay->SaveState(&after[i]);
                models[i]->m_pReplay->Interpolate(&before[i], &after[i], 0.5f, 0.02f);
            }
            benchmark::DoNotOptimize(models[0]->m_pReplay->Joints());
        }
    }
    // Skeletons are released before their models are destroyed, and also when fewer than 25 could
    // be made.
    for (auto& m : models) m->ReleaseSkeleton();
    models.clear();
}
BENCHMARK(BM_PersonReplay25)->Unit(benchmark::kMillisecond);

}  // namespace
