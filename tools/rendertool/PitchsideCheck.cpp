// rendertool pitchside: europe1's scene with what stands on and by the
// pitch: the ball and its shadow by corner 0, the four corner flags, an
// assistant's flag standing by itself in 100 frames of wind, and the red and
// yellow cards of the cut-scenes held up beside it. A close picture at
// corner 0 and a wide one of the whole pitch (drawn again with the corner
// flags hidden, to find them); probes on each object and the flag cloth's
// movement.
#include "gamedata/Stadiums.h"
#include "match/Pitch.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "render/PresentationRandom.h"
#include "render/effects/Weather.h"
#include "render/frame/PacketMemory.h"
#include "render/nodes/ClothGrid.h"
#include "stadium/ball/BallNode.h"
#include "stadium/props/PitchsideProps.h"
#include "tools/rendertool/DemoMeshes.h"
#include "tools/rendertool/DemoScene.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

bool OpenRenderView(const std::string& disc);  // rendertool.cpp

namespace {

// Colours are 0xBBGGRR, as the frame buffer gives them, so red is the lowest byte.
int Red(std::uint32_t c) { return int(c & 0xFF); }
int Green(std::uint32_t c) { return int(c >> 8 & 0xFF); }
int Blue(std::uint32_t c) { return int(c >> 16 & 0xFF); }
// Brightness in whole numbers with the weights 3, 6 and 1 out of 10: red 58, green 138 and blue 46
// give 1048 / 10 = 104.
int Luma(std::uint32_t c) { return (Red(c) * 3 + Green(c) * 6 + Blue(c)) / 10; }

// A matrix that only places: no turn, with the translation in row 3.
Matrix44 At(float x, float y, float z) {
    Matrix44 m = DemoRibbonNode::Identity();
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

}  // namespace

// Returns 0 when every check passed and 1 otherwise. Only a view that does not open ends the run
// early; scene files that did not load are counted and the rest is still drawn.
int PitchsideCheck(const std::string& dir, const std::string& disc) {
    std::filesystem::create_directories(dir);
    if (!OpenRenderView(disc)) return 1;
    int failures = 0;
    std::snprintf(Stadiums::m_PickedStadium.m_Path, sizeof Stadiums::m_PickedStadium.m_Path, "%s", "stadiums/europe1_d_c");
    Stadiums::m_PickedStadium.m_GoalPhysics = 1;
    // Remembers whether the pitch was made here, so that the end destroys only its own and leaves
    // one that already existed.
    const bool ownPitch = Pitch::Instance() == nullptr;
    if (ownPitch) Pitch::Create(1.0f);
    // A fixed seed repeats the same random sequence, so that runs can be compared.
    PresentationRandom::SetSeed(0x5EED);
    DemoScene scene;
    if (!scene.Load()) {
        std::printf("error: the scene's files did not all load\n");
        ++failures;
    }
    // A clear day's wind for the flag's cloth.
    Weather::SetCurrentWeather(0, 0, 45);
    const Vec4 corner = CornerFlag::kPositions[0];
    const float cx = corner.x, cz = corner.z;  // +x, +z: the ball 3 m in from the corner
    auto* ball = new BallNode;
    const Vec4 ballAt{cx - 300.0f, 10.8f, cz - 200.0f, 1.0f};
    ball->SetMatrix(At(ballAt.x, ballAt.y, ballAt.z));
    ball->m_Position = ballAt;
    auto* shadow = new BallShadowNode;
    shadow->UpdateFromBall(ballAt);
    scene.own.push_back(ball);
    scene.own.push_back(shadow);
    for (int c = 0; c < 4; ++c) scene.own.push_back(new CornerFlag(c));
    auto* flag = new LinesmanFlag("linesman_flag_1");
    flag->m_Stand = At(cx - 200.0f, 150.0f, cz - 420.0f);
    scene.own.push_back(flag);
    auto* red = new SceneProp("REDCARDPRIM", 0);
    auto* yellow = new SceneProp("YELLOWCARDPRIM", 1);
    red->m_Position = {cx - 420.0f, 150.0f, cz - 330.0f, 1.0f};
    yellow->m_Position = {cx - 420.0f, 150.0f, cz - 160.0f, 1.0f};
    // Position and visibility are set before Update, so the update works from the final values.
    for (SceneProp* p : {red, yellow}) {
        p->m_Visible = 1;
        p->Update();
        scene.own.push_back(p);
    }
    // All that was pushed to own joins the scene here; a new object has to be pushed before this
    // loop to be drawn.
    for (SceneNode* n : scene.own) scene.scene->AddNode(n, 20);
    scene.scene->RefreshAll();
    TexManager::UploadPendingTextures();

    Camera close;
    close.m_FocalLength = 2.0f;
    close.LookAt(Vec4{cx - 650.0f, 190.0f, cz - 560.0f, 1.0f}, Vec4{cx - 250.0f, 70.0f, cz - 230.0f, 1.0f});
    close.UpdateMatrices();
    Camera wide;
    wide.m_FocalLength = 1.2f;
    wide.LookAt(Vec4{0.0f, 5200.0f, -9800.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    wide.UpdateMatrices();
    // Draws and sends one frame. An empty name skips only the PNG: the picture is still in the
    // frame buffer for ShownPixel, and DMA errors are still counted.
    auto draw = [&](const Camera& camera, const std::string& name) {
        DrawList list;
        scene.Draw(list, View::m_instance, camera);
        View::m_instance.SendFrameAndFlip(list.End(), nullptr, 1);
        SwapDrawPacketBuffers();
        if (!kvoDmaLastError(KVO_DMA_VIF1).empty()) {
            std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
            ++failures;
        }
        if (name.empty()) return;
        const auto fbp = static_cast<std::uint32_t>(View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer()) & 0x1FF);
        if (!kvoGsDumpVram(dir + "/" + name, fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512)) ++failures;
    };
    // The flag's cloth at the start and after 100 frames of wind.
    ClothGrid* cloth = flag->m_pCloth;
    std::vector<Vu0Programs::ClothVertex> start;
    // This makes 101 passes. The start is taken after the first update, so the comparison covers
    // 100 steps. In each pass the wind changes first, then the flag, then the cloth.
    for (int f = 0; f <= 100; ++f) {
        Weather::UpdateWeatherDrift(false);
        flag->Update();
        ClothGrid::UpdateAll();
        // A copy, not a pointer, because the later updates change the positions being compared.
        if (f == 0 && cloth && cloth->Positions()) start.assign(cloth->Positions(), cloth->Positions() + cloth->m_nVertices);
        draw(close, f == 100 ? "pitchside.png" : "");
    }
    // Adds up each vertex's straight distance from start to end, not the path it took: vertices
    // moved by (3, 4, 0) and (0, 0, 1) give 6. Without a cloth, or with a changed vertex count, it
    // stays 0 and the check below fails.
    float moved = 0.0f;
    if (cloth && cloth->Positions() && start.size() == cloth->m_nVertices) {
        for (std::size_t i = 0; i < start.size(); ++i) {
            const Vu0Programs::ClothVertex& v = cloth->Positions()[i];
            moved += std::sqrt((v.x - start[i].x) * (v.x - start[i].x) + (v.y - start[i].y) * (v.y - start[i].y) +
                               (v.z - start[i].z) * (v.z - start[i].z));
        }
    }
    struct Probe {
        const char* name;
        Vec4 world;
        std::uint32_t seen = 0;
    };
    const BallShadowNode::Blob& blob = shadow->m_Blobs[0];
    // The checks at the end read these by index, so the order must stay ball, shadow, grass, red
    // card, yellow card, flag. Without a shadow blob the ball's place stands in, and the blob
    // count fails that check anyway.
    Probe probes[] = {
        {"ball", {ballAt.x, ballAt.y + 4.0f, ballAt.z, 1.0f}},
        {"ball_shadow", shadow->m_BlobCount > 0 ? Vec4{blob.centre.x, 0.5f, blob.centre.z, 1.0f} : ballAt},
        {"grass", {ballAt.x - 150.0f, 0.0f, ballAt.z + 60.0f, 1.0f}},
        {"red_card", red->m_Position},
        {"yellow_card", yellow->m_Position},
        {"linesman_flag", {flag->m_pClothMatrix->m[3][0], flag->m_pClothMatrix->m[3][1], flag->m_pClothMatrix->m[3][2], 1.0f}},
    };
    // The card's face sits a little off its placement point: the probe
    // takes the most saturated pixel round it.
    for (Probe& p : probes) {
        int x = -1, y = -1;
        Project(close, p.world, &x, &y);
        p.seen = ShownPixel(x, y);
        // The cards and the flag's cloth: the most saturated pixel round
        // the point (the cloth hangs from it).
        const bool card = std::string(p.name).find("card") != std::string::npos;
        // A reach of 8 searches 17 x 17 pixels and one of 24 searches 49 x 49; 0 keeps the single
        // pixel at the point.
        const int reach = card ? 8 : std::string(p.name) == "linesman_flag" ? 24 : 0;
        if (reach > 0)
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const std::uint32_t c = ShownPixel(x + dx, y + dy);
                    // Red minus blue is high for both red and yellow and near zero for white or
                    // grey: (220, 200, 30) scores 190, white scores 0.
                    if (Red(c) - Blue(c) > Red(p.seen) - Blue(p.seen)) p.seen = c;
                }
        std::printf("probe %s %d %d 0x%06x\n", p.name, x, y, p.seen);
    }
    std::printf("shadow blobs %d\n", shadow->m_BlobCount);
    std::printf("flag cloth moved %.1f, flag at %.0f %.0f %.0f\n", double(moved), double(flag->m_World.m[3][0]),
                double(flag->m_World.m[3][1]), double(flag->m_World.m[3][2]));
    // The wide view with and without the corner flags: each flag changes
    // pixels round its foot.
    draw(wide, "pitchside_wide.png");
    // The picture with the flags is copied out pixel by pixel, because the next draw replaces what
    // ShownPixel reads.
    std::vector<std::uint32_t> shown(512 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) shown[std::size_t(y * 512 + x)] = ShownPixel(x, y);
    gHideCornerFlags = 1;
    draw(wide, "");
    // The switch is a global, so it is put back for whatever draws next.
    gHideCornerFlags = 0;
    int cornersDrawn = 0;
    for (int c = 0; c < 4; ++c) {
        const Vec4& p = CornerFlag::kPositions[c];
        int x = -1, y = -1, changed = 0;
        // Aims 80 cm above the flag's foot and compares a window of 13 x 21 pixels, leaving out
        // those beyond the picture's edge. One changed pixel is enough to count the flag as drawn.
        Project(wide, Vec4{p.x, 80.0f, p.z, 1.0f}, &x, &y);
        for (int dy = -10; dy <= 10; ++dy)
            for (int dx = -6; dx <= 6; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px < 0 || py < 0 || px >= 512 || py >= 512) continue;
                changed += shown[std::size_t(py * 512 + px)] != ShownPixel(px, py);
            }
        // The range test keeps a corner that projects outside the picture from reading beyond
        // shown; it prints 0 instead.
        std::printf("probe corner_%d %d %d 0x%06x changed %d\n", c, x, y,
                    x >= 0 && y >= 0 && x < 512 && y < 512 ? shown[std::size_t(y * 512 + x)] : 0u, changed);
        cornersDrawn += changed > 0;
    }
    auto fail = [&](bool bad, const char* what) {
        if (!bad) return;
        std::printf("  %s\n", what);
        ++failures;
    };
    const std::uint32_t ballSeen = probes[0].seen, shadowSeen = probes[1].seen, grass = probes[2].seen;
    const std::uint32_t redSeen = probes[3].seen, yellowSeen = probes[4].seen;
    fail(ballSeen == grass, "the ball is not drawn");
    // With no blobs the probe sat on the ball itself, so the count is tested first and the
    // brightness is not looked at.
    fail(shadow->m_BlobCount == 0 || Luma(shadowSeen) >= Luma(grass), "the ball's shadow is not darker than the grass");
    fail(cornersDrawn != 4, "not every corner flag is drawn");
    // Red must lead both other channels by more than 40: (200, 30, 30) passes, while (200, 170,
    // 30) fails, being only 30 above green. For yellow, red and green must each lead blue by that
    // much.
    fail(!(Red(redSeen) > Green(redSeen) + 40 && Red(redSeen) > Blue(redSeen) + 40), "the red card is not red");
    fail(!(Red(yellowSeen) > Blue(yellowSeen) + 40 && Green(yellowSeen) > Blue(yellowSeen) + 40),
         "the yellow card is not yellow");
    fail(!(moved > 0.0f), "the flag's cloth did not move");
    // The search found nothing redder than the grass, or only black.
    fail(probes[5].seen == grass || probes[5].seen == 0, "the assistant's flag is not drawn");
    // The scene is unloaded while the pitch still exists, the reverse of the order in which they
    // were made.
    scene.Unload();
    if (ownPitch) Pitch::Destroy();
    std::printf("%s\n", failures ? "pitchside FAILED" : "pitchside done");
    return failures ? 1 : 0;
}
