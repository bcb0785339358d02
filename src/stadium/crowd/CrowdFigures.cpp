/*
 * Builds eight animated figures for each of the two sides, poses them once a frame and draws
 * ranges of them into the crowd's pictures. CreateFrom fills s_StandFans and installs
 * DrawStandFans as the picture drawer; from then on each picture being built comes back into Draw,
 * which calls Pose on the first picture of a frame and queues the wanted meshes on the crowd's own
 * hard-skinned manager. The player hierarchy has to be loaded before CreateFrom, and Destroy takes
 * the drawer away before it frees the figures.
 */
#include "stadium/crowd/CrowdFigures.h"

#include "anim/AnimManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "foundation/XmlFile.h"
#include "people/crowd/CrowdFigure.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SkinnedFrame.h"
#include "platform/kernel/Kernel.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/frame/DrawList.h"
#include "render/frame/View.h"
#include "render/images/RenderTarget.h"
#include "render/scene/FogSettings.h"
#include "stadium/crowd/Crowd.h"
#include "stadium/crowd/CrowdDrawing.h"

#include <array>
#include <memory>

namespace {

// The crowd's own manager: the match's people are drawn by manager 0.
constexpr int kCrowdManager = 1;

// One figure and the pose its mesh is drawn with. The pose is built from the addresses of world
// and draw and from the figure's skeleton, so the entry has to stay where it is; the fixed array
// below sees to that.
struct StandFan {
    std::unique_ptr<CrowdFigure> figure;
    std::unique_ptr<HardSkinnedPose> pose;
    Matrix44 world{}, draw{};
};

std::array<std::array<StandFan, Crowd::kFigures>, 2> s_StandFans;
bool s_StandFansMade = false;
// The value of m_FramesSent at the last posing; all ones stands for not posed yet.
std::uint32_t s_StandFansPosedFrame = 0xFFFFFFFFu;

void DrawStandFans(int side, int first, int end, const Camera& camera, RenderTarget& target, DrawList& list,
                   TextureList* textures) {
    CrowdFigures::Draw(side, first, end, camera, target, list, textures);
}

}  // namespace

bool CrowdFigures::Create() {
    XmlFile entity(CrowdFigure::kEntityFile);
    if (entity.RootNode() == nullptr) {
        kvoPrintf("crowd: cannot read %s; the stands show no fans\n", CrowdFigure::kEntityFile);
        return false;
    }
    return CreateFrom(entity.RootNode());
}

bool CrowdFigures::CreateFrom(const XmlNode* entityRoot) {
    // Building again starts from nothing, so a second call replaces the old figures. When the
    // checks below fail, no figures are left either.
    Destroy();
    const SkeletonHierarchy* h = AnimManager::GetPlayerHierarchy();
    if (entityRoot == nullptr || h == nullptr) return false;
    const int joints = static_cast<int>(h->GetJointCount());
    const float spacing = CrowdTargets::FigureSpacing();
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < Crowd::kFigures; ++i) {
            StandFan& f = s_StandFans[std::size_t(side)][std::size_t(i)];
            f.figure = std::make_unique<CrowdFigure>(Crowd::FigureRace(side, i), i, side, entityRoot,
                                                     CrowdFigure::kPathPrefix);
            // A figure without a skeleton gets no pose, and Count, Pose and Draw pass over such an
            // entry.
            if (f.figure->m_pSkeleton == nullptr) continue;
            f.figure->m_pSkeleton->deferMatrices = false;
            Matrix44Vu0::Identity(f.world);
            // Centres the eight on the origin: figure 0 stands 3.5 spacings to the left and figure
            // 7 the same to the right. With a spacing of 30 that is -105 to 105.
            f.world.m[3][0] = (static_cast<float>(i) - 3.5f) * spacing;
            f.draw = f.world;
            f.pose = std::make_unique<HardSkinnedPose>(&f.draw, &f.world, LightSet::GetMainSet(), joints - 1,
                                                       f.figure->m_pSkeleton);
            f.pose->position = Vec4{f.world.m[3][0], 0.0f, 0.0f, 1.0f};
            // The mesh only borrows the pose; StandFan owns it until Destroy.
            if (ModelLod* level = f.figure->Level(0); level != nullptr && level->m_pHard != nullptr)
                level->m_pHard->pose = f.pose.get();
        }
    s_StandFansMade = true;
    s_StandFansPosedFrame = 0xFFFFFFFFu;
    CrowdTargets::SetFigureDrawer(&DrawStandFans);
    return true;
}

void CrowdFigures::Destroy() {
    if (!s_StandFansMade) return;
    // The drawer goes first, so that no picture can call Draw on figures being freed. The
    // manager's lists are cleared next because Draw queues meshes that belong to these figures.
    CrowdTargets::SetFigureDrawer(nullptr);
    if (HardSkinnedManager* hard = SkinnedManagers::Hard(kCrowdManager)) hard->ClearDrawLists();
    for (auto& side : s_StandFans)
        for (StandFan& f : side) {
            if (f.figure && f.figure->m_pSkeleton) f.figure->m_pSkeleton->SetRootCard(nullptr);
            f.figure.reset();
            f.pose.reset();
        }
    s_StandFansMade = false;
}

int CrowdFigures::Count() {
    int n = 0;
    for (auto& side : s_StandFans)
        for (StandFan& f : side) n += f.figure && f.pose ? 1 : 0;
    return n;
}

void CrowdFigures::Pose() {
    if (!s_StandFansMade) return;
    IAL0_BeginFrame();
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < Crowd::kFigures; ++i) {
            StandFan& f = s_StandFans[std::size_t(side)][std::size_t(i)];
            if (!f.figure || !f.pose) continue;
            CrowdFigure& fan = *f.figure;
            const CrowdFigurePlay& play = Crowd::Figure(side, i);
            const auto* clip = play.clip != nullptr ? static_cast<const IAL0_Animation*>(play.clip->animation) : nullptr;
            if (clip != fan.m_pCurrentAnimation) {
                // The skeleton has to let go of the old card before it is deleted. With no clip
                // the figure is left without a card, and its hierarchy is still updated below.
                fan.m_pSkeleton->SetRootCard(nullptr);
                delete fan.m_pCurrentCard;
                fan.m_pCurrentCard = clip != nullptr ? IAL0_AnimationCard::Create(clip, 0.0f) : nullptr;
                fan.m_pCurrentAnimation = clip;
            }
            if (fan.m_pCurrentCard != nullptr) {
                // The time comes from the crowd's own record at each posing, so a figure keeps no
                // clock and a skipped frame does not put it behind.
                fan.m_pCurrentCard->SetTime(play.timeMs);
                fan.m_pSkeleton->SetRootCard(fan.m_pCurrentCard);
            }
            IAL0_UpdateHierarchy(fan.m_pSkeleton, IAL0_AnimatedSkeleton::kAllSteps);
        }
    IAL0_EndFrame();
}

void CrowdFigures::Draw(int side, int first, int end, const Camera& camera, RenderTarget& target, DrawList& list,
                        TextureList* textures) {
    HardSkinnedManager* hard = SkinnedManagers::Hard(kCrowdManager);
    if (!s_StandFansMade || hard == nullptr || side < 0 || side > 1) return;
    // The figures are posed once a frame, before the first picture.
    if (s_StandFansPosedFrame != View::m_instance.m_FramesSent) {
        s_StandFansPosedFrame = View::m_instance.m_FramesSent;
        Pose();
    }
    list.AddCameraMatrices(camera);
    list.SetupCamera(camera);
    // Empties what an earlier picture queued, so only this call's range is drawn. The range is
    // clipped to the figures there are: first -2 and end 20 draw 0 to 7.
    hard->ClearDrawLists();
    for (int i = std::max(first, 0); i < end && i < Crowd::kFigures; ++i) {
        StandFan& f = s_StandFans[std::size_t(side)][std::size_t(i)];
        if (!f.figure || !f.pose) continue;
        if (ModelLod* level = f.figure->Level(0); level != nullptr && level->m_pHard != nullptr) hard->Queue(level->m_pHard);
    }
    hard->DrawImmediate(camera, list);
    // The loop below changes the list's pass and test, so both are kept here and put back
    // afterwards for whatever the caller draws next.
    const int pass = list.m_TranslucentPass;
    const std::uint64_t test = list.m_DefaultTest;
    for (int translucent = 0; translucent < 2; ++translucent) {
        if (translucent) SelectTranslucentDrawState(list, &target.m_Buffer);
        else SelectOpaqueDrawState(list, &target.m_Buffer);
        hard->Draw(camera, list, textures, nullptr);
    }
    if (pass == 1) SelectTranslucentDrawState(list, &target.m_Buffer);
    else SelectOpaqueDrawState(list, &target.m_Buffer);
    list.m_DefaultTest = test;
    hard->ClearDrawLists();
}
