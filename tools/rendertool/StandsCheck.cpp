// rendertool stands: europe1's scene with the crowd as a match has it: the
// crowd's pictures, the sections' rows showing them, the sixteen fans
// dressed and animated by the crowd's logic, and the camera flashes. 100
// frames of the wide view; a request for side 0 at frame 20, the flashes
// started at frame 20 with --flash.
#include "anim/AnimManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "app/CameraTask.h"
#include "app/Main.h"
#include "app/MatchCrowd.h"
#include "app/MatchSetUp.h"
#include "app/StaticInitialisers.h"
#include "foundation/References.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/X5GameSettings.h"
#include "match/Pitch.h"
#include "people/models/PeopleSetup.h"
#include "people/skinned/SkinnedFrame.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "render/PresentationRandom.h"
#include "render/ResourceTypes.h"
#include "render/frame/PacketMemory.h"
#include "render/images/RenderTarget.h"
#include "stadium/crowd/CameraFlashes.h"
#include "stadium/crowd/Crowd.h"
#include "stadium/crowd/CrowdDrawing.h"
#include "stadium/crowd/CrowdFigures.h"
#include "stadium/crowd/CrowdSections.h"
#include "tools/rendertool/DemoMeshes.h"
#include "tools/rendertool/DemoScene.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

bool OpenRenderView(const std::string& disc);  // rendertool.cpp

namespace {

void PrintStandsPlay(int side, int figure, int category, int group) {
    std::printf("CROWDPLAY side %d figure %d category %d group %d\n", side, figure, category, group + 1);
}

std::uint32_t StandsPixel(int x, int y) {
    View& v = View::m_instance;
    const auto fbp = static_cast<std::uint32_t>(v.GetFrameValue(v.CurrentBuffer()) & 0x1FF);
    if (x < 0 || y < 0 || x >= 512 || y >= 512) return 0;
    return Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, x, y) & 0xFFFFFF;
}

// Each request kind by its crowd category (1 celebration ... 5 clapping).
void RequestStandsKind(int kind, int side) {
    switch (kind) {
    case 1: Crowd::RequestCelebration(side, 3); break;
    case 2: Crowd::RequestChant(side, 8); break;
    case 3: Crowd::RequestSuddenAnger(side, 8); break;
    case 4: Crowd::RequestNearMiss(side, 8); break;
    case 5: Crowd::RequestLightClapping(side, 8); break;
    default: Crowd::RequestGeneral(side); break;
    }
}

}  // namespace

int StandsCheck(const std::string& dir, const std::string& disc, int attendance, int kind, bool flash) {
    std::filesystem::create_directories(dir);
    if (!OpenRenderView(disc)) return 1;
    int failures = 0;
    SkinnedManagers::Create();
    IAL0_CreatePools();
    IAL0_InitAngleLimits();
    if (!AnimManager::LoadAnimationData() || AnimManager::GetPlayerHierarchy() == nullptr) {
        std::printf("error: no animation pack or player hierarchy\n");
        return 1;
    }
    X5GameSettings::SetLanguageAndEdition(0, 0);
    X5GameSettings::m_UserProfile.SetDefaults();
    LoadFormationsWeightingsRewardsAndCheats();
    gStatsDatabase.Initialise();
    gStatsDatabase.LoadDataForOutgame();
    SetUpMatch(X5GameSettings::m_UserProfile.GetDefaultTeam1(), X5GameSettings::m_UserProfile.GetDefaultTeam2(), false);
    CreateResourceRegistries();
    RegisterChunkHandlers();
    PresentationRandom::SetSeed(0x5EED);
    // The match's order: the crowd and its pictures before the scene file,
    // the fans after the footballers' meshes.
    Crowd::Create(attendance, gMatchData.m_HomeTeam.m_Rating, gMatchData.m_AwayTeam.m_Rating);
    CrowdTargets::Create();
    DemoScene scene;
    if (!scene.Load()) {
        std::printf("error: the scene's files did not all load\n");
        ++failures;
    }
    SkinnedManagers::BindToScene();
    LoadPeopleResources();
    Crowd::SetPlayObserver(&PrintStandsPlay);
    LoadMatchCrowdAnimations();
    scene.scene->RefreshAll();
    TexManager::UploadPendingTextures();

    std::printf("targets home %d away %d\n", Crowd::TargetCount(0), Crowd::TargetCount(1));
    std::printf("fill home %d away %d\n", Crowd::FillHome(), Crowd::FillAway());
    int drawn[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        const int fill = side == 0 ? Crowd::FillHome() : Crowd::FillAway();
        const int count = Crowd::TargetCount(side);
        for (int band = 0; band < count; ++band)
            drawn[side] = std::max(drawn[side], CrowdSums::FiguresThroughBand(fill, count, band));
        drawn[side] = CrowdFigures::Count() > 0 ? std::min(drawn[side], Crowd::kFigures) : 0;
    }
    std::printf("figures home %d away %d\n", drawn[0], drawn[1]);

    Camera wide;
    PlaceWideStandView(wide);
    // A fan's chest height above a row of the far (home) stand, the east
    // (away) stand's and an empty seat's place at the far stand's end.
    Pitch::Create(1.0f);
    const float halfL = Pitch::Instance()->length * 50.0f, halfW = Pitch::Instance()->width * 50.0f;
    Pitch::Destroy();
    const float front = halfW + 600.0f;
    struct Probe {
        const char* name;
        Vec4 world;
    };
    const Probe probes[] = {
        {"home_stand", {0.0f, 100.0f + 90.0f * 4 + 60.0f, front + 110.0f * 3.5f, 1.0f}},
        {"away_stand", {halfL + 600.0f + 110.0f * 3.5f, 100.0f + 90.0f * 4 + 60.0f, 0.0f, 1.0f}},
        {"seat", {0.0f, 100.0f + 90.0f * 4 + 200.0f, front + 110.0f * 3.5f, 1.0f}},
    };
    std::uint32_t first[3] = {}, last[3] = {};
    int maxLit = 0;
    auto frame = [&](int f) {
        DrawList list;
        scene.Draw(list, View::m_instance, wide);
        View::m_instance.SendFrameAndFlip(list.End(), nullptr, 1);
        SwapDrawPacketBuffers();
        if (!kvoDmaLastError(KVO_DMA_VIF1).empty()) {
            std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
            ++failures;
        }
        if (f != 0 && f != 100) return;
        for (int i = 0; i < 3; ++i) {
            int x = -1, y = -1;
            Project(wide, probes[i].world, &x, &y);
            (f == 0 ? first : last)[i] = StandsPixel(x, y);
            if (f == 100) std::printf("probe %s %d %d 0x%06x -> 0x%06x\n", probes[i].name, x, y, first[i], last[i]);
        }
        const auto fbp = static_cast<std::uint32_t>(View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer()) & 0x1FF);
        if (!kvoGsDumpVram(dir + "/stands_" + std::to_string(f) + ".png", fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512))
            ++failures;
        for (int set = 0; set < 2 && f == 100; ++set)
            for (int band = 0; band < CrowdTargets::kPerSet; ++band) {
                RenderTarget* t = CrowdTargets::Get(set, band);
                if (t == nullptr || !t->IsPlaced()) continue;
                char name[32];
                std::snprintf(name, sizeof name, "/crowd%s%d.png", set == 1 ? "a" : "h", band + 1);
                const auto tbp = static_cast<std::uint32_t>(t->m_Buffer.GetFrameValue(0) & 0x1FF);
                kvoGsDumpVram(dir + name, tbp * 32, CrowdTargets::kWidth / 64, KVO_GS_PSMCT32, 0, 0, CrowdTargets::kWidth,
                              CrowdTargets::kHeight);
            }
    };
    for (int f = 0; f <= 100; ++f) {
        if (f == 20) {
            RequestStandsKind(kind, 0);
            if (flash) CameraFlashes::Start(800, 1.0f);
        }
        Crowd::Update();
        frame(f);
        if (const CameraFlashes* flashes = CameraFlashes::Current()) maxLit = std::max(maxLit, flashes->LitNow());
    }
    const CameraFlashes* flashes = CameraFlashes::Current();
    std::printf("flashes points %d lit %d\n", flashes ? flashes->PointCount() : 0, maxLit);
    int pictures = 0;
    for (int set = 0; set < 2; ++set)
        for (int band = 0; band < CrowdTargets::kPerSet; ++band) pictures += CrowdTargets::DrawCount(set, band) > 0;
    std::printf("pictures drawn %d\n", pictures);
    if (pictures == 0) ++failures;
    Crowd::SetPlayObserver(nullptr);
    scene.Unload();
    ReleaseMatchCrowd();
    SkinnedManagers::Destroy();
    std::printf("%s\n", failures ? "stands FAILED" : "stands done");
    return failures ? 1 : 0;
}
