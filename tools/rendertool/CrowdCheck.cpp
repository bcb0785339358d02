// rendertool crowd: the sixteen crowd figures of the demo match's two sides
// (races 0-8 in turn) dressed from the disc's dressing file in the weather
// asked for, drawn in their bind pose in two rows through the hard-skinned
// manager, each chest's point probed and marked on the picture.
#include "anim/AnimManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "app/Main.h"
#include "app/MatchSetUp.h"
#include "app/StaticInitialisers.h"
#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/X5GameSettings.h"
#include "people/crowd/CrowdFigure.h"
#include "people/models/PeopleSetup.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SkinnedFrame.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "render/PresentationRandom.h"
#include "render/ResourceTypes.h"
#include "render/effects/Weather.h"
#include "render/images/Texture.h"
#include "render/frame/PacketMemory.h"
#include "tools/rendertool/DemoMeshes.h"
#include "tools/rendertool/PeopleView.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <strings.h>
#include <vector>


namespace {

// Draws a small crowd in one still frame, then judges the result from the finished pixels and from
// the textures the figures hold. The figures are built, posed and queued first. The frame is then
// drawn, and only after that are the chests projected through the same camera and their pixels
// read back. Once drawing has begun, a failed check is counted and the run goes on, so one run
// reports all its complaints and still tries to write the picture.
constexpr std::uint32_t kBackdrop = 0x3A3A3A;  // the stand's grey (0xBBGGRR)
constexpr const char* kMannequin = "MANNEQUIN.pim";  // the body meshes' own picture


// A cross of 5 pixels each way in the probe's colour inverted.
void MarkProbe(GsMemory& mem, std::uint32_t fbp, int x, int y) {
    for (int d = -5; d <= 5; ++d) {
        for (auto [px, py] : {std::pair{x + d, y}, std::pair{x, y + d}}) {
            // Clipped pixel by pixel, so a probe just off the frame still shows the part of its
            // arms that reaches in. A probe left at (-1, -1) draws nothing.
            if (px < 0 || py < 0 || px >= 512 || py >= 512) continue;
            mem.WritePixel(KVO_GS_PSMCT32, fbp * 32, 8, px, py, 0x8000FFFFu);
        }
    }
}

}  // namespace

// Returns 1 at once when the view does not open, the entity file has no root or a figure lacks a
// skeleton; otherwise 1 if any check failed, 0 if none did.
int CrowdCheck(const std::string& dir, const std::string& disc, int weather) {
    std::filesystem::create_directories(dir);
    if (!OpenPeopleMatchView(disc)) return 1;
    View& view = View::m_instance;
    int failures = 0;
    LoadPeopleResources();
    Weather::SetCurrentWeather(weather, 0, 45);
    // Weather and seed are both set before any figure is built, so whatever the building draws
    // from this generator repeats from run to run.
    PresentationRandom::SetSeed(0x5EED);
    // The crowd wears the footballers' bodies.
    XmlFile player("resources/entity/player.xml");
    auto bodies = std::make_unique<PlayerModel>(nullptr, player.RootNode(), PlayerModel::kEntityPath);
    XmlFile crowd(CrowdFigure::kEntityFile);
    if (crowd.RootNode() == nullptr) {
        std::printf("error: no %s\n", CrowdFigure::kEntityFile);
        return 1;
    }
    std::vector<std::unique_ptr<CrowdFigure>> figures;
    // Figure 10, for example, gets 10 % 9 = 1, 10 % 8 = 2 and 10 / 8 = 1: race 1, third in the row
    // of side 1.
    for (int i = 0; i < 16; ++i)
        figures.push_back(std::make_unique<CrowdFigure>(i % 9, i % 8, i / 8, crowd.RootNode(), CrowdFigure::kPathPrefix));
    const SkeletonHierarchy* h = AnimManager::GetPlayerHierarchy();
    const int joints = static_cast<int>(h->GetJointCount());
    // Two rows of eight, home at the back, facing the camera.
    std::vector<Matrix44> worlds(16), draws(16);
    std::vector<std::unique_ptr<HardSkinnedPose>> poses;
    for (int i = 0; i < 16; ++i) {
        CrowdFigure& f = *figures[std::size_t(i)];
        if (f.m_pSkeleton == nullptr) {
            std::printf("error: figure %d has no skeleton\n", i);
            return 1;
        }
        f.m_pSkeleton->deferMatrices = false;
        Matrix44Vu0::Identity(worlds[std::size_t(i)]);
        // Centres the row on x = 0 with 70 units between neighbours: figure 0 stands at -4 * 70 +
        // 35 = -245, figure 7 at 3 * 70 + 35 = 245.
        worlds[std::size_t(i)].m[3][0] = float((i % 8) - 4) * 70.0f + 35.0f;
        worlds[std::size_t(i)].m[3][2] = i < 8 ? -120.0f : 0.0f;
        draws[std::size_t(i)] = worlds[std::size_t(i)];
        // The pose is given addresses inside worlds and draws, so those vectors are sized
        // beforehand and must not grow. Growing poses is harmless, since the pose objects
        // themselves stay put on the heap.
        poses.push_back(std::make_unique<HardSkinnedPose>(&draws[std::size_t(i)], &worlds[std::size_t(i)], LightSet::GetMainSet(),
                                                          joints - 1, f.m_pSkeleton));
        if (ModelLod* level = f.Level(0); level != nullptr && level->m_pHard != nullptr) level->m_pHard->pose = poses.back().get();
    }
    // The hierarchies must be updated before the chest probes below, which read each skeleton's
    // drawn matrices.
    IAL0_BeginFrame();
    for (auto& f : figures) IAL0_UpdateHierarchy(f->m_pSkeleton, IAL0_AnimatedSkeleton::kAllSteps);
    IAL0_EndFrame();
    for (int i = 0; i < 16; ++i)
        poses[std::size_t(i)]->position = Vec4{worlds[std::size_t(i)].m[3][0], 0.0f, worlds[std::size_t(i)].m[3][2], 1.0f};

    Camera camera;
    // Aims at z = -60, midway between the rows at -120 and 0.
    camera.LookAt(Vec4{0.0f, 160.0f, 820.0f, 1.0f}, Vec4{0.0f, 95.0f, -60.0f, 1.0f});
    camera.UpdateMatrices();
    if (!DrawSkinnedPeopleFrame(view, camera, kBackdrop, 1ull << 16 | 2ull << 17, [&] {  // depth test on, greater or equal
            for (auto& f : figures)
                if (ModelLod* level = f->Level(0); level != nullptr && level->m_pHard != nullptr)
                    SkinnedManagers::Hard(0)->Queue(level->m_pHard);
        }))
        ++failures;
    GsMemory& mem = Gs::Instance().Memory();
    // The low nine bits of the FRAME value are the buffer's base in units of 2048 words. Pixel
    // reads take blocks of 64 words, hence fbp * 32: a base of 10 becomes block 320. The 8 beside
    // it is the buffer width, 8 * 64 = 512 pixels.
    const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
    std::set<std::string> tops[2];
    int raincoats = 0, undrawn = 0;
    std::vector<std::pair<int, int>> probes;
    for (int i = 0; i < 16; ++i) {
        CrowdFigure& f = *figures[std::size_t(i)];
        const Matrix44* m = f.m_pSkeleton->DrawnMatrices();
        const Matrix44& w = worlds[std::size_t(i)];
        // Adding the translations is enough because the world matrices have no rotation or scale;
        // a turned figure would need the full transform.
        const Vec4 chest{m[4].m[3][0] + w.m[3][0], m[4].m[3][1] + w.m[3][1], m[4].m[3][2] + w.m[3][2], 1.0f};
        int px = -1, py = -1;
        const bool in = Project(camera, chest, &px, &py);
        // A chest off the screen takes the backdrop's colour, so it is counted as undrawn without
        // reading outside the frame.
        const std::uint32_t colour = in ? mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, px, py) & 0xFFFFFF : kBackdrop;
        ModelLod* level = f.Level(0);
        const int meshes = level != nullptr && level->m_pHard != nullptr ? int(level->m_pHard->meshes.size()) : 0;
        std::printf("figure %d %d race %d top %s meshes %d probe %d %d\n", i / 8, i % 8, f.m_Race,
                    f.m_Top[0] != '\0' ? f.m_Top : "-", meshes, px, py);
        // Every sub-mesh wears what the dressing chose: none keeps the
        // body meshes' mannequin picture.
        int kept = 0;
        // Counts sub-meshes, not groups: a bare group with three instances adds 3 to the tally,
        // yet the figure adds a single failure. A missing texture counts as bare too.
        if (level != nullptr && level->m_pHard != nullptr)
            for (const HardSkinnedGroup* g : level->m_pHard->groups)
                if (g->texture == nullptr || strcasecmp(g->texture->GetName(), kMannequin) == 0)
                    kept += int(g->instances.size());
        if (kept != 0) {
            std::printf("  figure %d keeps the mannequin's picture on %d sub-meshes\n", i, kept);
            ++failures;
        }
        tops[i / 8].insert(f.m_Top);
        if (std::string(f.m_Top) == "RAINCOAT") ++raincoats;
        if (colour == kBackdrop) {
            std::printf("  figure %d's chest shows the backdrop\n", i);
            ++undrawn;
        }
        // Only stored here, because a cross drawn now could cover the pixel that a later figure's
        // probe reads.
        probes.emplace_back(px, py);
    }
    // The fans' pictures stream: none may be left without video memory.
    if (const int placeholder = PlaceholderPixels(mem, fbp); placeholder != 0) {
        std::printf("  %d pixels show the missing-picture checker\n", placeholder);
        ++failures;
    }
    for (auto [x, y] : probes) MarkProbe(mem, fbp, x, y);
    // Variety is judged by distinct names: eight figures sharing two tops give a set of 2, and the
    // side fails.
    for (int side = 0; side < 2; ++side)
        if (tops[side].size() < 3) {
            std::printf("  side %d wears %zu tops\n", side, tops[side].size());
            ++failures;
        }
    // Weather 0 forbids raincoats and weather 2 demands at least one; for other values the number
    // is only printed.
    if (weather == 0 && raincoats != 0) {
        std::printf("  %d raincoats in clear weather\n", raincoats);
        ++failures;
    }
    if (weather == 2 && raincoats == 0) {
        std::printf("  no raincoat in the rain\n");
        ++failures;
    }
    failures += undrawn;
    // Saved after the marking, so the crosses appear in the picture.
    if (!kvoGsDumpVram(dir + "/crowd.png", fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512)) ++failures;
    std::printf("crowd: weather %d, %d raincoats, %d figures undrawn\n", weather, raincoats, undrawn);
    // The figures go first, while the poses their models point to, the bodies and the loaded
    // resources still exist.
    figures.clear();
    bodies.reset();
    FreePeopleResources();
    SkinnedManagers::Destroy();
    std::printf("%s\n", failures ? "crowd FAILED" : "crowd done");
    return failures ? 1 : 0;
}
