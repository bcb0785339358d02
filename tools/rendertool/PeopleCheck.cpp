// rendertool people: the level-0 body meshes posed by a clip of the demo
// animation pack on a ground of the pitch's green, lit by the light file's
// main set, with their projected shadow, drawn through the hard-skinned
// manager as a match frame draws it.
#include "anim/AnimManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/References.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SkinnedFrame.h"
#include "people/skinned/SoftSkinned.h"
#include "platform/dma/Dma.h"
#include "render/frame/PacketMemory.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "tools/rendertool/DemoMeshes.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

bool OpenRenderView(const std::string& disc);  // rendertool.cpp

namespace {

// Each name is used twice with "_high" added: "HEAD" is read from HEAD_high.hsm and its mesh is
// named HEAD_high. These go to the hard-skinned manager, the fists below to the soft-skinned one.
const char* const kHardBody[] = {"SHIRT_TORSO", "SHORTS_SHIRT_IN", "LF_SSLEEVE", "RT_SSLEEVE", "LF_ARM", "RT_ARM",
                                 "LF_MID_LEG", "RT_MID_LEG", "LF_BOOT", "RT_BOOT", "HEAD"};
const char* const kSoftBody[] = {"LF_FIST", "RT_FIST"};
constexpr const char* kBodies = "resources/entity/player/bodies/";
// The probes compare a pixel's low 24 bits with this value exactly, so the cleared ground and the
// test for a missing body part must use the same constant.
constexpr std::uint32_t kGround = 0x2E8A3A;  // the pitch's green (0xBBGGRR)

// A clip the pack does not hold by this name: the one that plays it.
const char* ClipAlias(const std::string& name) {
    // Asked only after the pack has refused the name itself, so a pack that does hold "run" plays
    // its own clip.
    if (name == "run") return "jog";
    return nullptr;
}

// Points are rows multiplied from the left, with the translation in row 3. The w of p is not read
// and counts as 1, so this moves points and is no use for directions: with no turn and row 3 at
// (10, 0, 0), (1, 2, 3) goes to (11, 2, 3).
Vec4 Apply(const Matrix44& m, const Vec4& p) {
    return Vec4{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2], 1.0f};
}

}  // namespace

// Returns 0 when all went well and 1 otherwise. A view, animation pack or clip that is missing
// ends the run at once; a mesh, DMA, picture or probe failure is only counted, so one run reports
// as many of them as it can.
int PeopleCheck(const std::string& dir, const std::string& disc, const std::string& clipName, int frames) {
    std::filesystem::create_directories(dir);
    if (!OpenRenderView(disc)) return 1;
    View& view = View::m_instance;
    int failures = 0;
    ShaderLibrary::LoadShaderFile("globalshaders.xml", "resources\\", nullptr);
    ShaderLibrary::SortAndIndexShaders();
    LightSet::LoadLightSets("defaultlightsets.xml", "resources/", LightSetChoice{});

    // The managers as the match makes and binds them.
    References::AddReference("EntityNode", 6, &view);
    SkinnedManagers::Create();
    SkinnedManagers::BindToScene();
    // The models go before the managers, which delete the meshes they wear.
    auto hardModel = std::make_unique<HardSkinnedModel>();
    auto softModel = std::make_unique<SoftSkinnedModel>();
    HardSkinnedModel& hard = *hardModel;
    SoftSkinnedModel& soft = *softModel;
    for (const char* name : kHardBody) {
        const std::string path = std::string(kBodies) + name + "_high.hsm";
        std::uint32_t size = 0;
        void* data = LoadFile_func(nullptr, path.c_str(), &size);
        // A size still at 0 is taken as a failed read and never reaches the manager. The failure
        // is counted and the loop goes on, so the figure is drawn without that part.
        HardSkinnedMesh* mesh = size > 0 ? HardSkinnedManager::ConstructMesh(data, size, (std::string(name) + "_high").c_str(), 0, true)
                                         : nullptr;
        if (mesh == nullptr) {
            std::printf("error: %s did not load\n", path.c_str());
            ++failures;
            continue;
        }
        hard.AddMesh(mesh, 0);
    }
    {
        const std::string path = std::string(kBodies) + "SHADOW_high.sha";
        std::uint32_t size = 0;
        void* data = LoadFile_func(nullptr, path.c_str(), &size);
        // The shadow mesh joins the same hard model as the body, under a shader name of its own,
        // so queueing that one model each frame covers both.
        HardSkinnedMesh* mesh =
            size > 0 ? HardSkinnedManager::Construct(data, size, "SHADOW_high", 0, true, "PlayerShadow") : nullptr;
        if (mesh != nullptr) hard.AddMesh(mesh, 0);
        else ++failures, std::printf("error: %s did not load\n", path.c_str());
    }
    for (const char* name : kSoftBody) {
        const std::string path = std::string(kBodies) + name + "_high.ssm";
        std::uint32_t size = 0;
        void* data = LoadFile_func(nullptr, path.c_str(), &size);
        SoftSkinnedMesh* mesh =
            size > 0 ? SoftSkinnedManager::ConstructMesh(data, size, (std::string(name) + "_high").c_str()) : nullptr;
        // The buffer is released whether or not the mesh was built, so nothing after this line may
        // read data. The hard meshes' loop above does not free its buffers.
        Free(data);
        if (mesh == nullptr) {
            std::printf("error: %s did not load\n", path.c_str());
            ++failures;
            continue;
        }
        soft.AddMesh(mesh, 0);
    }
    for (HardSkinnedGroup* g : hard.groups)
        std::printf("group %s texture %s\n", g->shader ? g->shader->GetName() : "(no shader)", g->texture ? g->texture->GetName() : "(none)");
    // The skeleton and the clip.
    IAL0_CreatePools();
    IAL0_InitAngleLimits();
    // This ends the run, unlike a missing mesh, because the hierarchy is dereferenced below for
    // the joint count and the inverse bind matrices.
    if (!AnimManager::LoadAnimationData() || AnimManager::GetPlayerHierarchy() == nullptr) {
        std::printf("error: no animation pack or player hierarchy\n");
        return 1;
    }
    IAL0_Animation* clip = IAL0_Animation::NewArray(1);
    std::string played = clipName;
    bool found = clip != nullptr && IAL0_Animation::SetFromPack(*AnimManager::GetAnimationPack(), *clip, played.c_str());
    // With "run" asked for and not in the pack, "jog" is tried and played becomes "jog"; the line
    // printed below shows both names. A name without an alias goes straight to the error.
    if (!found && ClipAlias(clipName) != nullptr) {
        played = ClipAlias(clipName);
        found = IAL0_Animation::SetFromPack(*AnimManager::GetAnimationPack(), *clip, played.c_str());
    }
    if (!found) {
        std::printf("error: no clip %s\n", clipName.c_str());
        return 1;
    }
    IAL0_AnimatedSkeleton* skeleton = IAL0_AnimatedSkeleton::Create();
    skeleton->SetHierarchy(AnimManager::GetPlayerHierarchy());
    skeleton->ownerPlacesRoot = true;
    IAL0_AnimationCard* card = IAL0_AnimationCard::Create(clip, 0.0f);
    skeleton->SetRootCard(card);
    const SkeletonHierarchy* h = AnimManager::GetPlayerHierarchy();
    const int joints = static_cast<int>(h->GetJointCount());
    std::printf("clip %s (played as %s), %d joints, %u frames\n", clipName.c_str(), played.c_str(), joints, clip->frames);

    // The figure turned a little towards the camera, which looks at it from
    // in front and above.
    Matrix44 world;
    Matrix44Vu0::Identity(world);
    Matrix44Vu0::AppendRotY(world, 0.6f);
    Matrix44 drawMatrix = world;  // unit scale 1: centimetres
    // The two poses take different joint counts: the hard one gets one fewer than the hierarchy
    // holds, the soft one gets them all along with the inverse bind matrices.
    HardSkinnedPose hardPose(&drawMatrix, &world, LightSet::GetMainSet(), joints - 1, skeleton);
    SoftSkinnedPose softPose(&drawMatrix, &world, LightSet::GetMainSet(), static_cast<std::uint16_t>(joints), skeleton,
                             h->inverseBind, 0);
    // The models point at these two locals. Being declared later, the poses would be destroyed
    // before the models on return, so the explicit resets at the end also keep those pointers good
    // for the models' whole life.
    hard.pose = &hardPose;
    soft.pose = &softPose;
    Camera camera;
    camera.LookAt(Vec4{90.0f, 260.0f, 520.0f, 1.0f}, Vec4{30.0f, 70.0f, 40.0f, 1.0f});
    camera.UpdateMatrices();

    // The main set's first shadow-casting light: where the shadow falls.
    Vec4 towardsLight{0.0f, 1.0f, 0.0f, 0.0f};
    if (const LightSet* set = LightSet::GetMainSet())
        for (int i = 0; i < set->m_nLights; ++i)
            if (set->m_pLights[i]->CastsShadow()) {
                towardsLight = set->m_pLights[i]->GetDirection(Vec4{0, 0, 0, 1});
                break;
            }

    GsMemory& mem = Gs::Instance().Memory();
    int wrong = 0;
    for (int frame = 0; frame < frames; ++frame) {
        IAL0_BeginFrame();
        // The card moves on before the pose is worked out, so frame 0 already shows the clip one
        // step past the card's start.
        card->Advance(20.0f);
        IAL0_UpdateHierarchy(skeleton, IAL0_AnimatedSkeleton::kAllSteps);
        IAL0_EndFrame();
        hardPose.position = Vec4{world.m[3][0], world.m[3][1], world.m[3][2], 1.0f};
        softPose.position = hardPose.position;

        DrawList list;
        OpenDemoFrame(list, view, 0x80000000u | kGround, 1ull << 16 | 2ull << 17);  // depth test on, greater or equal
        list.AddCameraMatrices(camera);
        list.SetupCamera(camera);
        // The match frame's steps: cleared, queued, drawn after the skeletons' frame.
        SkinnedManagers::ClearDrawLists();
        SkinnedManagers::Hard(0)->Queue(&hard);
        SkinnedManagers::Soft(0)->Queue(&soft);
        SkinnedManagers::DrawFrame(camera, list);
        SkinnedManagers::RenderSubmitted(camera, list, nullptr);
        view.SendFrameAndFlip(list.End(), nullptr, 1);
        SwapDrawPacketBuffers();
        // An empty string means that the transfer went through. An error is counted once for each
        // frame that has one, and the probes still run.
        if (!kvoDmaLastError(KVO_DMA_VIF1).empty()) {
            std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
            ++failures;
        }

        // The probes: the head and the hands, and two ground points by the
        // feet, one where the chest's shadow falls and one as far the other way.
        const Matrix44* m = skeleton->DrawnMatrices();
        // A joint's place is the translation row of its drawn matrix, turned by the figure's world
        // matrix. The lambda reads the matrices of the current frame, so it has to come after the
        // hierarchy update.
        auto joint = [&](int j) { return Apply(world, Vec4{m[j].m[3][0], m[j].m[3][1], m[j].m[3][2], 1.0f}); };
        auto between = [&](int a, int b) {
            const Vec4 p = joint(a), q = joint(b);
            return Vec4{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2, 1.0f};
        };
        // The head box's middle, 11 cm above its joint; each hand between its wrist and its end.
        const Vec4 head = Apply(world, Apply(m[6], Vec4{0.0f, 11.0f, 0.0f, 1.0f}));
        const Vec4 rhand = between(11, 12), lhand = between(17, 18), chest = joint(4);
        const Vec4 feet{(joint(22).x + joint(26).x) / 2, 0.0f, (joint(22).z + joint(26).z) / 2, 1.0f};
        // Keeps the division below away from zero when the light comes in level with the ground.
        const float dy = std::fabs(towardsLight.y) > 1e-5f ? towardsLight.y : 1e-5f;
        // Slides the chest along the light's direction down to y = 0. With the chest at (0, 120,
        // 0) and the light towards (0.5, 1, 0), the shadow point is (-60, 0, 0).
        const Vec4 shade{chest.x - chest.y * towardsLight.x / dy, 0.0f, chest.z - chest.y * towardsLight.z / dy, 1.0f};
        // The shadow point mirrored through the middle of the feet: feet at x = 5 and shadow at x
        // = -60 give x = 70. Both points are then equally far from the figure.
        const Vec4 lit{2 * feet.x - shade.x, 0.0f, 2 * feet.z - shade.z, 1.0f};
        const Vec4 points[5] = {head, rhand, lhand, shade, lit};
        int px[5] = {}, py[5] = {};
        std::uint32_t colour[5] = {};
        // The low nine bits of the GS frame value are the buffer's page. Pixel reads and the
        // picture dump count in blocks, 32 to a page, hence fbp * 32; the 8 is the width in units
        // of 64 pixels, 512 in all.
        const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
        for (int i = 0; i < 5; ++i) {
            const bool in = Project(camera, points[i], &px[i], &py[i]);
            // A probe that does not project into the picture reads as ground, so a head or hand
            // out of view counts as wrong instead of passing unseen.
            colour[i] = in ? mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, px[i], py[i]) & 0xFFFFFF : kGround;
        }
        std::printf("frame %d head %d %d rhand %d %d lhand %d %d shadow %d %d lit %d %d\n", frame, px[0], py[0], px[1],
                    py[1], px[2], py[2], px[3], py[3], px[4], py[4]);
        auto sum = [](std::uint32_t c) { return int(c & 0xFF) + int(c >> 8 & 0xFF) + int(c >> 16 & 0xFF); };
        for (int i = 0; i < 3; ++i)
            if (colour[i] == kGround) {
                std::printf("  probe %d shows the ground\n", i);
                ++wrong;
            }
        // Equal brightness is wrong too. If both points miss the picture, both read as kGround,
        // whose channels add up to 58 + 138 + 46 = 242, and the frame is counted as wrong.
        if (sum(colour[3]) >= sum(colour[4])) {
            std::printf("  the shadow 0x%06x is not darker than the lit ground 0x%06x\n", colour[3], colour[4]);
            ++wrong;
        }
        char file[64];
        // The name brings its own leading slash, since it is joined directly to dir.
        std::snprintf(file, sizeof file, "/people_%03d.png", frame);
        if (!kvoGsDumpVram(dir + file, fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512)) ++failures;
    }
    std::printf("people: %d frames, %d probes wrong\n", frames, wrong);
    // Each wrong probe weighs as much as a mesh that did not load: a single one fails the run.
    failures += wrong;
    hardModel.reset();
    softModel.reset();
    SkinnedManagers::Destroy();
    std::printf("%s\n", failures ? "people FAILED" : "people done");
    return failures ? 1 : 0;
}
