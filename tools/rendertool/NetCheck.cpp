// rendertool net: europe1's scene with its cloth nets; the ball is fired
// into goal 0 through the mouth (25 m/s by default) and followed for three
// seconds: per frame the net's motion, its bulge (the largest node
// displacement, centimetres) and the ball. Pictures at rest, at the largest
// bulge and at the end; a probe on the net where it bulges most.
#include "foundation/References.h"
#include "gamedata/Stadiums.h"
#include "match/BallLaunch.h"
#include "match/BallTrajectory.h"
#include "match/BallVector.h"
#include "match/Pitch.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "render/frame/PacketMemory.h"
#include "stadium/nets/GoalNet.h"
#include "tools/rendertool/DemoMeshes.h"
#include "tools/rendertool/DemoScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

bool OpenRenderView(const std::string& disc);  // rendertool.cpp

int NetCheck(const std::string& dir, const std::string& disc, float speed) {
    std::filesystem::create_directories(dir);
    if (!OpenRenderView(disc)) return 1;
    int failures = 0;
    // The match's stadium pick: europe1 by day, its goal physics.
    std::snprintf(Stadiums::m_PickedStadium.m_Path, sizeof Stadiums::m_PickedStadium.m_Path, "%s", "stadiums/europe1_d_c");
    Stadiums::m_PickedStadium.m_GoalPhysics = 1;
    const bool ownPitch = Pitch::Instance() == nullptr;
    if (ownPitch) Pitch::Create(1.0f);
    DemoScene scene;
    if (!scene.Load()) {
        std::printf("error: the scene's files did not all load\n");
        ++failures;
    }
    GoalNetCloth* net = GoalNetList::Get(0);
    std::printf("nets %d nodes %d mapped vertices %d\n", GoalNetList::GetCount(), net ? net->GetCount() : 0,
                net ? net->GetMappedVertexCount() : 0);
    if (net == nullptr || GoalNetList::GetCount() != 2) {
        std::printf("  the scene made no two cloth nets\n");
        scene.Unload();
        if (ownPitch) Pitch::Destroy();
        return 1;
    }
    const float line = net->m_GoalLineX / 100.0f, into = net->m_IntoField;  // metres; into: towards the field

    // The ball: 11 m out (nearer for a slow shot, which the grass would
    // stop short), aimed low through the mouth at the back of the net.
    const float out = std::min(11.0f, 0.6f * speed);
    BallNetCollider* colliders[GoalNetList::kNets] = {GoalNetList::Get(0), GoalNetList::Get(1)};
    BallTrajectory body(BallTrajectory::Scratch{});
    body.SetNetColliders(colliders, GoalNetList::kNets);
    BallLaunch launch;
    launch.m_Position = Vec4{line + into * out, 0.108f, 0.6f, 1.0f};
    launch.m_Origin = launch.m_Position;
    launch.m_Velocity = Vec4{-into * speed * 0.995f, speed * 0.09f, -speed * 0.02f, 0.0f};
    launch.m_Kind = BallLaunch::kSimulate;
    body.StartFlight(launch);
    Matrix44 world = DemoRibbonNode::Identity();
    auto* ball = new DemoModelNode("BALL", world, nullptr, false);
    scene.own.push_back(ball);
    scene.scene->AddNode(ball, 20);
    scene.scene->RefreshAll();
    TexManager::UploadPendingTextures();

    Camera camera;
    camera.m_FocalLength = 2.2f;
    const float lx = net->m_GoalLineX;
    camera.LookAt(Vec4{lx + into * 420.0f, 170.0f, -520.0f, 1.0f}, Vec4{lx - into * 120.0f, 80.0f, 0.0f, 1.0f});
    camera.UpdateMatrices();

    const NetVec far{0.0f, 1e6f, 0.0f, 1.0f};
    float peak = 0.0f, peakBehind = 0.0f;
    int peakNode = -1;
    NetVec peakAt;
    auto draw = [&](const char* name) {
        DrawList list;
        scene.Draw(list, View::m_instance, camera);
        View::m_instance.SendFrameAndFlip(list.End(), nullptr, 1);
        SwapDrawPacketBuffers();
        if (!kvoDmaLastError(KVO_DMA_VIF1).empty()) {
            std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
            ++failures;
        }
        if (name == nullptr) return;
        const auto fbp = static_cast<std::uint32_t>(View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer()) & 0x1FF);
        if (!kvoGsDumpVram(dir + "/" + name, fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512)) ++failures;
    };
    // The rest picture, with the ball where it starts.
    world.m[3][0] = body.m_Position.x * 100.0f, world.m[3][1] = body.m_Position.y * 100.0f, world.m[3][2] = body.m_Position.z * 100.0f;
    ball->m_World = world;
    draw("net_rest.png");
    std::vector<std::uint32_t> rest(512 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) rest[std::size_t(y * 512 + x)] = ShownPixel(x, y);

    // Three seconds, longer for a slow shot that rolls in.
    const int frames = std::max(150, static_cast<int>(3000.0f / speed) + 100);
    int probeX = -1, probeY = -1;
    std::uint32_t probeRest = 0, probePeak = 0;
    int changedAtPeak = 0;
    for (int f = 1; f <= frames; ++f) {
        if (body.m_State != BallPhysics::kAtRest) body.AdvanceFrame();
        const NetVec centre{body.m_Position.x * 100.0f, body.m_Position.y * 100.0f, body.m_Position.z * 100.0f, 1.0f};
        for (int g = 0; g < GoalNetList::GetCount(); ++g) {
            GoalNetList::Get(g)->Step(g == 0 ? centre : far);
            GoalNetList::Get(g)->WriteMesh();
        }
        // The bulge: the most displaced node, and of those behind the line.
        float bulge = 0.0f, behind = 0.0f;
        int most = -1;
        for (int i = 0; i < net->GetCount(); ++i) {
            const NetVec& p = net->GetPosition(i);
            const NetVec& r = net->GetRest(i);
            const float d = std::sqrt((p.x - r.x) * (p.x - r.x) + (p.y - r.y) * (p.y - r.y) + (p.z - r.z) * (p.z - r.z));
            if (d > bulge) bulge = d, most = i;
            if ((p.x - net->m_GoalLineX) * into < 0.0f) behind = std::max(behind, d);
        }
        std::printf("net %d moving %d bulge %.1f ball %.0f %.0f %.0f\n", f, net->IsMoving() ? 1 : 0, double(bulge),
                    double(centre.x), double(centre.y), double(centre.z));
        world.m[3][0] = centre.x, world.m[3][1] = centre.y, world.m[3][2] = centre.z;
        ball->m_World = world;
        const bool isPeak = bulge > peak;
        if (isPeak) {
            peak = bulge;
            peakBehind = behind;
            peakNode = most;
            peakAt = net->GetPosition(most);
        }
        draw(isPeak ? "net_peak.png" : f == frames ? "net_end.png" : nullptr);
        if (isPeak) {
            // The probe: where the most pushed node shows now.
            // The probe: the pixel nearest where the most pushed node shows
            // now that differs from the rest picture (the net's strands
            // leave holes), within 12 pixels.
            int px = -1, py = -1;
            if (Project(camera, Vec4{peakAt.x, peakAt.y, peakAt.z, 1.0f}, &px, &py)) {
                probeX = px, probeY = py;
                int best = 1 << 30;
                for (int y = std::max(0, py - 12); y <= std::min(511, py + 12); ++y)
                    for (int x = std::max(0, px - 12); x <= std::min(511, px + 12); ++x) {
                        const int d = (x - px) * (x - px) + (y - py) * (y - py);
                        if (d < best && rest[std::size_t(y * 512 + x)] != ShownPixel(x, y)) best = d, probeX = x, probeY = y;
                    }
                probeRest = rest[std::size_t(probeY * 512 + probeX)];
                probePeak = ShownPixel(probeX, probeY);
            }
            changedAtPeak = 0;
            for (int y = 0; y < 512; ++y)
                for (int x = 0; x < 512; ++x) changedAtPeak += rest[std::size_t(y * 512 + x)] != ShownPixel(x, y);
        }
    }
    std::printf("probe net %d %d 0x%06x -> 0x%06x (node %d)\n", probeX, probeY, probeRest, probePeak, peakNode);
    std::printf("pixels changed at the peak %d\n", changedAtPeak);
    const Vec4 end = body.m_Position;
    const bool inGoal = (end.x - line) * into < -0.108f && std::fabs(end.z) < 3.66f && end.y < 2.44f;
    std::printf("ball ends %.2f %.2f %.2f (%s), speed %.2f\n", double(end.x), double(end.y), double(end.z),
                inGoal ? "in the goal" : "not in the goal", double(BallVec::Length(body.m_Velocity)));
    std::printf("bulge peak %.1f behind the line %.1f\n", double(peak), double(peakBehind));
    auto fail = [&](bool bad, const char* what) {
        if (!bad) return;
        std::printf("  %s\n", what);
        ++failures;
    };
    fail(!inGoal, "the ball does not stop in the goal");
    fail(peakBehind < 20.0f, "the net bulges less than 20 cm behind the goal line");
    fail(probeRest == probePeak, "the net's probe shows the same at rest and at the peak");
    scene.Unload();
    if (ownPitch) Pitch::Destroy();
    std::printf("%s\n", failures ? "net FAILED" : "net done");
    return failures ? 1 : 0;
}
