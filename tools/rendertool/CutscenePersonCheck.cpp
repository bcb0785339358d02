// rendertool people --type T: one person of the cut-scenes as a match makes
// him (the people's set-up, the cut-scene pool, ResetCutscenePeople, his
// slot requested, the people-asset queue pumped until it is empty, then
// GetCutscenePerson), standing in the clip's first pose on a grey backdrop
// (DIR/type_T.png). Prints "person T head yes|no head X Y torso X Y" and what
// he wears; the head and the torso points are probed: each must show
// something other than the backdrop, and his head must wear a face made for
// him.
#include "anim/AnimManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "app/KitChoice.h"
#include "gamedata/MatchData.h"
#include "people/CutscenePeople.h"
#include "people/PlayerModel.h"
#include "people/PlayerModels.h"
#include "people/cutscene/CutsceneDressing.h"
#include "people/models/PeopleAssetQueue.h"
#include "people/models/PeopleSetup.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SkinnedFrame.h"
#include "people/skinned/SoftSkinned.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "render/images/Texture.h"
#include "tools/rendertool/DemoMeshes.h"
#include "tools/rendertool/PeopleView.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

int CutscenePersonCheck(const std::string& dir, const std::string& disc, const std::string& clipName, int type);

namespace {

constexpr std::uint32_t kCutsceneBackdrop = 0x505050;  // grey (0xBBGGRR)

Vec4 CutsceneCheckApply(const Matrix44& m, const Vec4& p) {
    return Vec4{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2], 1.0f};
}

// Prints the pictures a soft model wears after its label; false (and the
// complaint) when one is still the mesh's own mannequin picture: what was
// to be made for him was not.
bool ListPictures(const char* label, const SoftSkinnedModel& model, const char* complaint) {
    std::printf("  %s", label);
    bool bare = false;
    for (const SoftSkinnedGroup* g : model.groups) {
        const char* name = g->texture != nullptr ? g->texture->GetName() : "(no texture)";
        std::printf(" %s", name);
        bare = bare || std::strcmp(name, "MANNEQUIN.pim") == 0;
    }
    if (bare) std::printf(" (%s)", complaint);
    std::printf("\n");
    return !bare;
}

// A head: the part hung on the neck when he was dressed, else a head mesh
// of his entity's first level.
bool HasHead(ModelLod& level) {
    if (FindPlayerModelPart(&level, ModelPart::kHead) != nullptr) return true;
    if (level.m_pHard != nullptr)
        for (const HardSkinnedMesh* mesh : level.m_pHard->meshes)
            if (mesh->name.rfind("HEAD", 0) == 0) return true;
    return false;
}

}  // namespace

int CutscenePersonCheck(const std::string& dir, const std::string& disc, const std::string& clipName, int type) {
    std::filesystem::create_directories(dir);
    if (!OpenPeopleMatchView(disc)) return 1;
    View& view = View::m_instance;
    int failures = 0;
    KitChoice kits;
    kits.ChooseKits();
    LoadPeopleResources();
    FinishPeopleSetup();
    CreateCutscenePeople();
    ResetCutscenePeople();
    const int slot = type >= 16 && type < 22 ? type - 6 : type;
    RequestCutscenePerson(slot, 0);
    int steps = 0;
    while (CountPendingPeopleAssets() > 0 && steps < 100000) {
        ProcessPeopleAssetQueue();
        ++steps;
    }
    PlayerModel* model = GetCutscenePerson(type, false);
    IAL0_AnimatedSkeleton* skeleton = model != nullptr ? model->GetSkeleton() : nullptr;
    ModelLod* level = model != nullptr ? model->Level(0) : nullptr;
    if (skeleton == nullptr || level == nullptr) {
        std::printf("error: person %d has no model, skeleton or first level\n", type);
        return 1;
    }
    skeleton->deferMatrices = false;
    IAL0_Animation* clip = IAL0_Animation::NewArray(1);
    if (clip == nullptr || !IAL0_Animation::SetFromPack(*AnimManager::GetAnimationPack(), *clip, clipName.c_str())) {
        std::printf("error: no clip %s\n", clipName.c_str());
        return 1;
    }
    skeleton->SetRootCard(IAL0_AnimationCard::Create(clip, 0.0f));
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(skeleton, IAL0_AnimatedSkeleton::kAllSteps);
    IAL0_EndFrame();
    std::printf("person %d queue steps %d ready %s\n", type, steps, IsCutscenePersonReady(slot, 255) ? "yes" : "no");
    if (level->m_pSoft != nullptr && !ListPictures("clothes", *level->m_pSoft, "clothes not made")) ++failures;
    if (type == 0 || type == 1) {
        const std::int32_t* a = (type == 0 ? gMatchData.m_HomeTeam : gMatchData.m_AwayTeam).m_ManagerAppearance;
        std::printf("  manager clothing %d variation %d template %d\n", int(a[4]), int(a[5]), ManagerLayeredVariation(a[5]));
    }

    if (const ModelPart* part = FindPlayerModelPart(level, ModelPart::kHead);
        part != nullptr && part->m_pSoft != nullptr && !ListPictures("head", *part->m_pSoft, "no face of his own"))
        ++failures;

    Camera camera;
    camera.LookAt(Vec4{0.0f, 115.0f, 360.0f, 1.0f}, Vec4{0.0f, 88.0f, 0.0f, 1.0f});
    camera.UpdateMatrices();
    model->m_Heading = 0.0f;
    model->m_WorldMatrix = Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    model->m_DrawMatrix = model->m_WorldMatrix;
    model->m_Visible = 1;
    model->m_Hidden = false;
    if (!DrawSkinnedPeopleFrame(view, camera, kCutsceneBackdrop, 0x5060Bull, [&] { level->QueueForDrawing(); }))
        ++failures;
    // The head box's middle and the chest joint.
    const Matrix44* m = skeleton->DrawnMatrices();
    const Matrix44& w = model->m_WorldMatrix;
    auto at = [&](int joint, Vec4 offset) { return CutsceneCheckApply(w, CutsceneCheckApply(m[joint], offset)); };
    const Vec4 points[2] = {at(6, Vec4{0.0f, 11.0f, 0.0f, 1.0f}), at(4, Vec4{0.0f, 0.0f, 0.0f, 1.0f})};
    GsMemory& mem = Gs::Instance().Memory();
    const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
    const bool head = HasHead(*level);
    std::printf("person %d head %s", type, head ? "yes" : "no");
    const char* const names[2] = {"head", "torso"};
    for (int i = 0; i < 2; ++i) {
        int px = -1, py = -1;
        const bool in = Project(camera, points[i], &px, &py);
        const std::uint32_t colour = in ? mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, px, py) & 0xFFFFFF : kCutsceneBackdrop;
        std::printf(" %s %d %d", names[i], px, py);
        if (colour == kCutsceneBackdrop) {
            std::printf(" (backdrop)");
            ++failures;
        }
    }
    std::printf("\n");
    if (!head) ++failures;
    if (const int placeholder = PlaceholderPixels(mem, fbp, 512, 448); placeholder != 0) {
        std::printf("  %d pixels show the missing-picture checker\n", placeholder);
        ++failures;
    }
    if (!kvoGsDumpVram(dir + "/type_" + std::to_string(type) + ".png", fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 448))
        ++failures;
    FreeCutscenePeopleResources();
    ReleaseAllPlayerModels();
    FreePeopleResources();
    SkinnedManagers::Destroy();
    std::printf("%s\n", failures ? "person FAILED" : "person done");
    return failures ? 1 : 0;
}
