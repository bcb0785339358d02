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
#include "foundation/XmlFile.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/X5GameSettings.h"
#include "people/PlayerModel.h"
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
#include "tools/rendertool/PeopleView.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

bool OpenRenderView(const std::string& disc);  // rendertool.cpp

namespace {

int s_StandsCategorySeen[2][6] = {};

void PrintStandsPlay(int side, int figure, int category, int group) {
    if ((side == 0 || side == 1) && category >= 0 && category < 6) ++s_StandsCategorySeen[side][category];
    std::printf("CROWDPLAY side %d figure %d category %d group %d\n", side, figure, category, group + 1);
}

std::uint32_t StandsPixel(int x, int y) {
    View& v = View::m_instance;
    const auto fbp = static_cast<std::uint32_t>(v.GetFrameValue(v.CurrentBuffer()) & 0x1FF);
    if (x < 0 || y < 0 || x >= 512 || y >= 512) return 0;
    return Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, x, y) & 0xFFFFFF;
}

// Figures of a crowd picture whose chest and head show nothing: a window
// about each fan's chest and one about the head, in the picture's own pixels,
// both still the cleared background (alpha 0) means the figure is cut off.
int CountCutOffFigures(const RenderTarget& target, int figures) {
    const Camera& camera = CrowdTargets::FigureCamera();
    const Matrix44& m = camera.V1();
    const auto tbp = static_cast<std::uint32_t>(target.m_Buffer.GetFrameValue(0) & 0x1FF);
    GsMemory& mem = Gs::Instance().Memory();
    int cut = 0;
    for (int i = 0; i < figures; ++i) {
        const float fx = (static_cast<float>(i) - 3.5f) * CrowdTargets::FigureSpacing();
        int shown = 0;
        for (const float fy : {135.0f, 160.0f}) {
            const float w = fx * m.m[0][3] + fy * m.m[1][3] + m.m[3][3];
            if (w <= 0.0f) continue;
            const int cx = static_cast<int>((fx * m.m[0][0] + fy * m.m[1][0] + m.m[3][0]) / w / 16.0f) - 2048 +
                           CrowdTargets::kWidth / 2;
            const int cy = static_cast<int>((fx * m.m[0][1] + fy * m.m[1][1] + m.m[3][1]) / w / 16.0f) - 2048 +
                           CrowdTargets::kHeight / 2;
            for (int y = cy - 2; y <= cy + 2; ++y)
                for (int x = cx - 1; x <= cx + 1; ++x)
                    if (x >= 0 && y >= 0 && x < CrowdTargets::kWidth && y < CrowdTargets::kHeight &&
                        (mem.ReadPixel(KVO_GS_PSMCT32, tbp * 32, CrowdTargets::kWidth / 64, x, y) >> 24) != 0)
                        ++shown;
        }
        if (shown == 0) {
            std::printf("  picture \"%s\" figure %d: nothing at its chest or head\n", target.m_Name, i);
            ++cut;
        }
    }
    return cut;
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
    if (!SetUpDemoMatchPeople()) return 1;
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
    for (auto& side : s_StandsCategorySeen)
        for (int& n : side) n = 0;
    Crowd::SetPlayObserver(&PrintStandsPlay);
    // The fans wear the footballers' bodies: in a match the players' models
    // load those meshes before the crowd is dressed, so here one model does.
    XmlFile player("resources/entity/player.xml");
    auto bodies = std::make_unique<PlayerModel>(nullptr, player.RootNode(), PlayerModel::kEntityPath);
    LoadMatchCrowdAnimations();
    scene.scene->RefreshAll();
    TexManager::UploadPendingTextures();

    std::printf("targets home %d away %d\n", Crowd::TargetCount(0), Crowd::TargetCount(1));
    std::printf("fill home %d away %d\n", Crowd::FillHome(), Crowd::FillAway());

    Camera wide;
    PlaceWideStandView(wide);
    // A fan's chest in the middle of a home row and of an away row (the
    // nearest to the camera's side of each), and the seat above the home
    // row's fans.
    Vec4 homeRow{0, 0, 0, 1}, awayRow{0, 0, 0, 1};
    bool haveHome = false, haveAway = false;
    for (const CrowdSection& section : CrowdSections::All()) {
        const int set = CrowdSums::TextureSet(section.type, Crowd::Attendance());
        if (section.rows.empty() || section.type == 2) continue;
        const CrowdRow& r = section.rows[section.rows.size() / 2];
        const Vec4 mid{(r.p0.x + r.p1.x) * 0.5f, (r.p0.y + r.p1.y) * 0.5f, (r.p0.z + r.p1.z) * 0.5f, 1.0f};
        if (set == 0 && !haveHome) homeRow = mid, haveHome = true;
        if (set == 1 && !haveAway) awayRow = mid, haveAway = true;
    }
    struct Probe {
        const char* name;
        Vec4 world;
    };
    const float chest = CrowdTargets::kWorldHeight * 0.45f;
    const Probe probes[] = {
        {"home_stand", {homeRow.x, homeRow.y + chest, homeRow.z, 1.0f}},
        {"away_stand", {awayRow.x, awayRow.y + chest, awayRow.z, 1.0f}},
        {"seat", {homeRow.x, homeRow.y - 20.0f, homeRow.z + 40.0f, 1.0f}},
    };
    std::uint32_t first[3] = {}, last[3] = {};
    // The stands' part of the picture at frame 0, to count what moved.
    std::vector<std::uint32_t> standsAt0;
    int moved = 0;
    int maxLit = 0;
    int cutOff = 0;  // fans cut off in the last frame's pictures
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
        for (int y = 100; y < 230; ++y)
            for (int x = 0; x < 512; ++x) {
                if (f == 0) standsAt0.push_back(StandsPixel(x, y));
                else moved += standsAt0[std::size_t((y - 100) * 512 + x)] != StandsPixel(x, y) ? 1 : 0;
            }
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
                const int fill = set == 1 ? Crowd::FillAway() : Crowd::FillHome();
                const int drawn = std::min(CrowdSums::FiguresThroughBand(fill, Crowd::TargetCount(set), band), Crowd::kFigures);
                cutOff += CountCutOffFigures(*t, drawn);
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
    // The pictures of a frame: each band's figures, more further out.
    std::printf("figures home %d away %d\n", CrowdTargets::FiguresDrawn(0), CrowdTargets::FiguresDrawn(1));
    std::printf("stand pixels changed %d\n", moved);
    const CameraFlashes* flashes = CameraFlashes::Current();
    std::printf("flashes points %d lit %d\n", flashes ? flashes->PointCount() : 0, maxLit);
    int pictures = 0;
    for (int set = 0; set < 2; ++set)
        for (int band = 0; band < CrowdTargets::kPerSet; ++band) pictures += CrowdTargets::DrawCount(set, band) > 0;
    std::printf("pictures drawn %d\n", pictures);
    std::printf("figures cut off %d\n", cutOff);
    // The checks: pictures drawn with fans in them, the fans moving, the
    // kind asked for played by the home side, the flashes lit.
    auto fail = [&](bool bad, const char* what) {
        if (!bad) return;
        std::printf("  %s\n", what);
        ++failures;
    };
    fail(pictures == 0, "no crowd picture was drawn");
    fail(CrowdTargets::FiguresDrawn(0) == 0 || CrowdTargets::FiguresDrawn(1) == 0, "a side's pictures show no fans");
    fail(moved == 0, "nothing moved in the stands");
    fail(cutOff != 0, "fans in the crowd's pictures are cut off");
    fail(kind > 0 && s_StandsCategorySeen[0][kind] == 0, "the home side did not play the kind asked for");
    fail(flash && maxLit == 0, "no camera flash was lit");
    Crowd::SetPlayObserver(nullptr);
    scene.Unload();
    ReleaseMatchCrowd();
    bodies.reset();
    SkinnedManagers::Destroy();
    std::printf("%s\n", failures ? "stands FAILED" : "stands done");
    return failures ? 1 : 0;
}
