// rendertool nodes: the special nodes drawn from the disc's data: the
// linesman's 5 x 5 flag cloth pinned to its pole and waved for 100 frames
// (stepped by the VU0 cloth program). Prints "cloth corner F X Y Z" for the
// free corner at frames 0 and 100 and "probe NAME X Y 0xRRGGBB", checks
// that the corner moved and the cloth shows, and writes DIR/nodes.png.
#include "DemoMeshes.h"

#include "render/images/Texture.h"

#include "foundation/MemPool.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "render/images/PixelFormatNames.h"
#include "render/nodes/ClothGrid.h"
#include "render/nodes/FourFrameMorphNode.h"
#include "render/nodes/Trophy.h"
#include "render/mesh/VertAnimMesh.h"
#include "mkmesh/MeshWriter.h"

#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Draws four kinds of node into one display list, sends it as a single frame, then judges that
// frame by reading single pixels back. The helpers make the input: a moving pole matrix for the
// cloth, ball bodies for the morph node, and the same bodies packed as one file for the
// vertex-animated mesh. Each object is drawn through a camera of its own, and its probe point is
// projected through that same camera. Probes are read after the frame is sent, and a probe that
// finds the background colour counts as a failure. Failures add up and decide the return value,
// while the run carries on to the end.
constexpr int kFlagSize = 5;
constexpr float kFlagSpacing = 7.6f;
constexpr float kPoleTop = 150.0f;

// The pole's matrix at a frame: waved to and fro across the flag and
// tilted along it, as a linesman signals.
void PoleMatrix(Matrix44& m, int frame) {
    // Both motions are sines of the frame number, so frame 0 gives an upright pole at x = 0. The
    // tilt swings by 0.35 radians over about 63 frames and the sway by 25 over about 42. At frame
    // 100 the sway is 25 * sin(15), about 16.3.
    const float t = static_cast<float>(frame);
    const float tilt = 0.35f * std::sin(t * 0.1f);
    m = Matrix44{};
    m.m[0][0] = 1.0f;
    m.m[1][1] = std::cos(tilt);
    m.m[1][2] = std::sin(tilt);
    m.m[2][1] = -std::sin(tilt);
    m.m[2][2] = std::cos(tilt);
    // Row 3 holds the translation, so the pole moves along x while the tilt above turns it about
    // the x axis.
    m.m[3][0] = 25.0f * std::sin(t * 0.15f);
    m.m[3][1] = kPoleTop;
    m.m[3][3] = 1.0f;
}

// The morph's key frames: a textured ball of 40 whose centre goes round a
// square of 50 (left-up, up, right, down in turn) in the plane x = 1000.
constexpr float kMorphX = 1000.0f, kMorphY = 100.0f;
// Each pair is {z, y}, in that order: MorphFrame adds element 0 to z and element 1 to y.
// Neighbouring entries, the last and first included, are one blend apart, and the expected probe
// centres below are worked out from this same table.
const float kMorphCentres[4][2] = {{-50.0f, 0.0f}, {0.0f, 50.0f}, {50.0f, 0.0f}, {0.0f, -50.0f}};

// Builds one key frame as a ball of six strips, one for each band between two rings. Only the
// centre depends on the frame, so vertex k is the same point of the ball in all four bodies and
// blending two frames vertex by vertex gives the same ball at a centre in between.
std::vector<std::uint8_t> MorphFrame(int frame) {
    MeshBuilder b(MeshBuilder::kTextured);
    constexpr int rings = 6, segments = 10;
    constexpr float radius = 40.0f, pi = 3.14159265f;
    auto at = [&](int ring, int seg) {
        // Ring 0 is the top of the ball and ring 6 the bottom; at both, sin(theta) is practically
        // zero and the ring shrinks to a point.
        const float theta = pi * static_cast<float>(ring) / rings;
        const float phi = 2.0f * pi * static_cast<float>(seg) / segments;
        MeshVertex v;
        v.x = kMorphX + radius * std::sin(theta) * std::cos(phi);
        v.y = kMorphY + kMorphCentres[frame][1] + radius * std::cos(theta);
        v.z = kMorphCentres[frame][0] + radius * std::sin(theta) * std::sin(phi);
        v.s = static_cast<float>(seg) / segments;
        v.t = static_cast<float>(ring) / rings;
        return v;
    };
    for (int r = 0; r < rings; ++r) {
        std::vector<MeshVertex> strip;
        // The loop runs to segments inclusive, so the last pair lies where the first does but has
        // s = 1 instead of 0. Without it the texture would run backwards across the seam. A strip
        // has 2 * 11 = 22 vertices.
        for (int k = 0; k <= segments; ++k) {
            strip.push_back(at(r, k));
            strip.push_back(at(r + 1, k));
        }
        b.AddStrip(strip);
    }
    return b.SubMeshBody("ball.pim");
}

// A ".vam" file of the frames' bodies, one "tic" block a frame.
std::vector<std::uint8_t> VamOf(const std::vector<std::uint8_t>* frames, std::uint32_t count) {
    // The file header is 16 bytes: the frame count at 0, the duration at 4, the scale at 8 and
    // four zero bytes.
    std::vector<std::uint8_t> file(16, 0);
    const std::uint32_t duration = 1;
    const float scale = 1.0f;
    std::memcpy(file.data(), &count, 4);
    std::memcpy(file.data() + 4, &duration, 4);
    std::memcpy(file.data() + 8, &scale, 4);
    for (std::uint32_t f = 0; f < count; ++f) {
        std::uint8_t header[16] = {'t', 'i', 'c', 0};
        const auto size = static_cast<std::uint32_t>(frames[f].size());
        // The stored size is that of the body alone, without the 16 header bytes or the padding
        // that follows.
        std::memcpy(header + 4, &size, 4);
        file.insert(file.end(), header, header + 16);
        file.insert(file.end(), frames[f].begin(), frames[f].end());
        // Pads with zeros so that the next block starts on a multiple of 16. A first body of 100
        // bytes ends at 16 + 16 + 100 = 132, and the file grows to 144.
        file.resize((file.size() + 15) & ~std::size_t{15}, 0);
    }
    return file;
}

// Reads a pixel of the view's current buffer without its alpha byte. The frame register counts in
// pages of 32 blocks, hence fbp * 32, and the width of 8 means 8 * 64 = 512 pixels. A point
// outside the picture gives 0, which is not the background colour, so callers also test what
// Project returned.
std::uint32_t NodesPixel(int x, int y) {
    View& view = View::m_instance;
    const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
    if (x < 0 || y < 0 || x >= 512 || y >= 512) return 0;
    return Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) & 0xFFFFFF;
}

}  // namespace

// Returns 1 at once if the disc does not open. Later failures are only counted, so one run reports
// as many as it can; the result is 0 only when the count is still zero at the end.
int NodesCheck(const std::string& dir, const std::string& disc, bool (*open)(const std::string&)) {
    std::filesystem::create_directories(dir);
    if (!open(disc)) return 1;
    View& view = View::m_instance;
    int failures = 0;
    DemoMeshScene scene;
    if (!scene.Load()) ++failures;

    // The flag: its pole edge (column 0) pinned, the rest hanging in the world.
    ClothGrid::ClearRegistry();
    // The matrix has its own allocation because the flag is attached to it by pointer: rewriting
    // *pole in the loop below is what moves the pinned edge. It has to outlive the flag.
    auto* pole = static_cast<Matrix44*>(MemAlign(64, sizeof(Matrix44)));
    PoleMatrix(*pole, 0);
    auto* flag = new ClothGridNode("FLAG.pim", "\\resources\\global\\linesman_flag_1\\", kFlagSize, kFlagSize, nullptr,
                                   nullptr, kFlagSpacing, kFlagSpacing);
    flag->LoadPhysicsParameters("FlagPhysics.xml");
    // The pole edge at the pole: the grid's columns run along z from -15.2.
    const float edge = (kFlagSize - 1) * kFlagSpacing / 2.0f;
    // Vertices are stored column by column, so indices 0 to 4 are column 0. The edge is 4 * 7.6 /
    // 2 = 15.2, which takes the pinned vertices from z = -15.2 to 0, onto the pole. Current and
    // previous positions shift by the same amount, so the move leaves no difference between them
    // that could pass for motion.
    for (int r = 0; r < kFlagSize; ++r) {
        flag->PinVertex(0, r);
        flag->Positions()[r].z += edge;
        flag->PreviousPositions()[r].z += edge;
    }
    Matrix44 place = *pole;
    // The settling matrix carries the same 15.2 shift. At frame 0 the pole is not tilted, so
    // adding to the world z is the same as shifting along the grid's own z.
    place.m[3][2] += edge;
    flag->SetAttachMatrix(pole);
    flag->SettleVertices(place);
    flag->m_bActive = 1;
    TexManager::UploadPendingTextures();
    std::printf("cloth bands %d strip %d physics %s\n", flag->m_nBands, flag->m_nStripVertices,
                flag->IsPhysicsUsable() ? "loaded" : "MISSING");
    if (!flag->IsPhysicsUsable() || !flag->IsBuilt()) ++failures;

    // Index 4 * 5 + 4 = 24, the last vertex of the column farthest from the pole.
    const int corner = (kFlagSize - 1) * kFlagSize + (kFlagSize - 1);
    // Taken as a copy, since the steps below change the position array in place.
    const Vu0Programs::ClothVertex start = flag->Positions()[corner];
    std::printf("cloth corner 0 %.2f %.2f %.2f\n", start.x, start.y, start.z);
    for (int frame = 1; frame <= 100; ++frame) {
        // The pole is moved before the update, so each step works with the pole of its own frame.
        PoleMatrix(*pole, frame);
        ClothGrid::UpdateAll();
    }
    const Vu0Programs::ClothVertex end = flag->Positions()[corner];
    std::printf("cloth corner 100 %.2f %.2f %.2f\n", end.x, end.y, end.z);
    const float moved = std::sqrt((end.x - start.x) * (end.x - start.x) + (end.y - start.y) * (end.y - start.y) +
                                  (end.z - start.z) * (end.z - start.z));
    // Written as a negated comparison so that a NaN distance, from a cloth that blew up, fails as
    // well.
    if (!(moved > 1.0f)) {
        std::printf("error: the free corner did not move\n");
        ++failures;
    }

    // The trophy at the four difficulties side by side, far to the left.
    const char* const bases[5][2] = {{"Trophies/Models/TrophyAm.pim", "TrophyAm.pim"},
                                     {"Trophies/Models/TrophyPro.pim", "TrophyPro.pim"},
                                     {"Trophies/Models/TrophyWorld.pim", "TrophyWorld.pim"},
                                     {"Trophies/Models/TrophyMaster.pim", "TrophyMaster.pim"},
                                     {"Trophies/Models/TrophyEnvMap_DC.pim", "TrophyEnvMap.pim"}};
    for (const auto& b : bases)
        if (TexManager::LoadNamedTexture(b[0], b[1], Texture::kResident, Texture::kResident, nullptr, 0) < 0) {
            std::printf("error: no picture %s\n", b[0]);
            ++failures;
        }
    Camera trophyCamera;
    trophyCamera.LookAt(Vec4{-2000.0f, -25.0f, -300.0f, 1.0f}, Vec4{-2000.0f, -25.0f, 0.0f, 1.0f});
    trophyCamera.UpdateMatrices();
    Matrix44 trophyWorld[4];
    DrawContext trophyContext[4];
    Vec4 trophyProbes[4];
    RigidMesh* trophyCups[4] = {};
    for (int d = 0; d < 4; ++d) {
        // The cup is loaded once for each difficulty under its own prefix, giving names such as
        // TROPHY2_0, so that each lookup finds its own group and each shader override has its own
        // mesh to work on.
        const std::string prefix = "TROPHY" + std::to_string(d) + "_";
        LoadMeshDescriptionFile("TrophyCup.xml", "Trophies/Models/", nullptr, false, prefix.c_str());
        auto* group = static_cast<MeshGroup*>(References::FindReference((prefix + "0").c_str(), kMeshObjectMesh));
        RigidMesh* cup = nullptr;
        // Takes the first rigid mesh among the children and ignores the others. When there is
        // none, cup stays null.
        if (group != nullptr)
            for (Mesh* child : group->m_Children)
                if (auto* rigid = dynamic_cast<RigidMesh*>(child); rigid != nullptr && cup == nullptr) cup = rigid;
        if (!Trophy::OverrideShader(cup, d)) {
            std::printf("error: trophy %d has no reflective material\n", d);
            ++failures;
            // The entry in trophyCups stays null for this difficulty, and the drawing loop passes
            // over it.
            continue;
        }
        trophyWorld[d] = Matrix44{};
        for (int i = 0; i < 4; ++i) trophyWorld[d].m[i][i] = 1.0f;
        // The four cups stand at x = -2067.5, -2022.5, -1977.5 and -1932.5, evenly about the
        // trophy camera's line of sight.
        trophyWorld[d].m[3][0] = -2000.0f + (static_cast<float>(d) - 1.5f) * 45.0f;
        // The context points into trophyWorld, so both arrays are declared outside the loop and
        // live until the cups are drawn.
        trophyContext[d].m_pWorld = &trophyWorld[d];
        // The probe lies 16 in front of the cup's axis, on the side that faces the camera at z =
        // -300.
        trophyProbes[d] = Vec4{trophyWorld[d].m[3][0], 32.0f, -16.0f, 1.0f};
        trophyCups[d] = cup;
    }
    TexManager::UploadPendingTextures();

    // The frame: a plain background, the flag close up.
    Camera camera;
    // The camera looks along +x from 150 away. Its z of 15 is about the middle of the cloth, which
    // spans 0 to 30.4 from the pole when it hangs flat.
    camera.LookAt(Vec4{-150.0f, 140.0f, 15.0f, 1.0f}, Vec4{0.0f, 140.0f, 15.0f, 1.0f});
    camera.UpdateMatrices();
    DrawList list;
    OpenDemoFrame(list, view, 0x80705030u);
    list.AddCameraMatrices(camera);
    list.SetupCamera(camera);
    flag->Draw(camera, list, nullptr, nullptr);

    for (int d = 0; d < 4; ++d)
        if (trophyCups[d] != nullptr)
            for (RenderNode* n : trophyCups[d]->m_Nodes) n->Draw(trophyCamera, list, nullptr, &trophyContext[d]);

    // The morph node at its four phases, each through a camera moved so that
    // the phase lands in its own quarter of the lower half.
    std::vector<std::uint8_t> bodies[4];
    SubMeshData* frames[4];
    for (int f = 0; f < 4; ++f) {
        bodies[f] = MorphFrame(f);
        // The pointers lead into the vectors' storage, so bodies must not be resized while frames
        // is in use.
        frames[f] = reinterpret_cast<SubMeshData*>(bodies[f].data());
    }
    FourFrameMorphNode morph(nullptr, "resources\\", frames, "Ball");
    if (!morph.IsBuilt()) {
        std::printf("error: the morph node was not built\n");
        ++failures;
    }
    Camera morphCameras[4];
    Vec4 morphCentres[4];
    for (int p = 0; p < 4; ++p) {
        // Only the camera moves, to z = -285, -95, 95 and 285; the ball stays near z = 0 and so
        // appears at a different place across the picture each time.
        const float shift = (static_cast<float>(p) - 1.5f) * 190.0f;
        morphCameras[p].LookAt(Vec4{kMorphX - 900.0f, kMorphY + 150.0f, shift, 1.0f},
                               Vec4{kMorphX, kMorphY + 150.0f, shift, 1.0f});
        morphCameras[p].UpdateMatrices();
        // Half-way through phase p: frames p and p + 1 blended evenly.
        morph.SetTime(static_cast<float>(p) + 0.49f);
        morph.Draw(morphCameras[p], list, nullptr, nullptr);
        const float* a = kMorphCentres[p];
        const float* b = kMorphCentres[(p + 1) % 4];
        // The expected centre is the mean of the two key centres, with x moved 40, the radius,
        // towards the camera so that the point lies on the visible surface. Phase 0 blends (z, y)
        // offsets (-50, 0) and (0, 50) into y = 125, z = -25. Phase 3 wraps round to frame 0.
        morphCentres[p] = Vec4{kMorphX - 40.0f, kMorphY + 0.5f * (a[1] + b[1]), 0.5f * (a[0] + b[0]), 1.0f};
        std::printf("morph phase %d weight %.2f\n", morph.Phase(), morph.Weight());
        if (morph.Phase() != p) ++failures;
    }
    // The same frames as a vertex-animated mesh, drawn at two times: a
    // quarter into the first frame pair and a quarter into the third.
    const std::vector<std::uint8_t> vam = VamOf(bodies, 4);
    // The copy gives the data a 64-byte aligned start, which a vector does not promise, and its
    // size is rounded up to whole 64-byte units.
    auto* vamData = static_cast<std::uint8_t*>(MemAlign(64, (vam.size() + 63) & ~std::size_t{63}));
    std::memcpy(vamData, vam.data(), vam.size());
    VertAnimMesh animated(nullptr, vamData, static_cast<std::uint32_t>(vam.size()), "resources\\", "Ball");
    if (!animated.IsBuilt()) {
        std::printf("error: the vertex-animated mesh was not built\n");
        ++failures;
    }
    Camera vamCameras[2];
    Vec4 vamCentres[2];
    const float vamTimes[2] = {0.25f, 2.25f};
    for (int i = 0; i < 2; ++i) {
        const float shift = (static_cast<float>(i) - 0.5f) * 300.0f;
        vamCameras[i].LookAt(Vec4{kMorphX - 900.0f, kMorphY - 250.0f, shift, 1.0f},
                             Vec4{kMorphX, kMorphY - 250.0f, shift, 1.0f});
        vamCameras[i].UpdateMatrices();
        VertAnimState state;
        state.time = vamTimes[i];
        animated.Draw(state, list, vamCameras[i]);
        const int f = static_cast<int>(vamTimes[i]);
        const float* a = kMorphCentres[f];
        const float* b = kMorphCentres[(f + 1) % 4];
        // The whole part of the time picks the first frame and the fraction is the share of the
        // next. Time 0.25 gives y = 112.5, z = -37.5, and time 2.25 gives y = 87.5, z = 37.5.
        vamCentres[i] = Vec4{kMorphX - 40.0f, kMorphY + 0.75f * a[1] + 0.25f * b[1], 0.75f * a[0] + 0.25f * b[0], 1.0f};
    }
    // Everything drawn so far goes out here as one frame, and the pixel reads below depend on it.
    view.SendFrameAndFlip(list.End(), nullptr, 1);
    if (!kvoDmaLastError(KVO_DMA_VIF1).empty()) {
        std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
        ++failures;
    }
    // The middle of the flag as it hangs now.
    const Vu0Programs::ClothVertex& mid = flag->Positions()[2 * kFlagSize + 2];
    int x = 0, y = 0;
    const bool in = Project(camera, Vec4{mid.x, mid.y, mid.z, 1.0f}, &x, &y);
    const std::uint32_t seen = in ? NodesPixel(x, y) : 0;
    std::printf("probe cloth %d %d 0x%06x\n", x, y, seen);
    if (!in || seen == 0x705030) {
        std::printf("error: the cloth does not show\n");
        ++failures;
    }
    std::uint32_t trophyColours[4] = {};
    for (int d = 0; d < 4; ++d) {
        int px = 0, py = 0;
        const bool at = Project(trophyCamera, trophyProbes[d], &px, &py);
        trophyColours[d] = at ? NodesPixel(px, py) : 0;
        std::printf("probe trophy_%d %d %d 0x%06x\n", d, px, py, trophyColours[d]);
        // Compares with each earlier trophy, six pairs in all, since a shader override that had no
        // effect would leave two cups looking alike.
        for (int e = 0; e < d; ++e)
            if (trophyColours[e] == trophyColours[d]) {
                std::printf("error: trophies %d and %d show one colour\n", e, d);
                ++failures;
            }
        if (!at || trophyColours[d] == 0x705030) ++failures;
    }
    // Each phase shows the ball at its blended centre and not at the
    // opposite one.
    for (int p = 0; p < 4; ++p) {
        int px = 0, py = 0, ox = 0, oy = 0;
        const bool at = Project(morphCameras[p], morphCentres[p], &px, &py);
        // The centre mirrored through y = 100 and z = 0. For phase 0 that is y = 75, z = 25, about
        // 70.7 from the expected centre and so well outside a ball of radius 40. It must show bare
        // background; a point off the picture reads 0 and fails too.
        const Vec4 opposite{morphCentres[p].x, 2.0f * kMorphY - morphCentres[p].y, -morphCentres[p].z, 1.0f};
        const bool atOpposite = Project(morphCameras[p], opposite, &ox, &oy);
        const std::uint32_t c = at ? NodesPixel(px, py) : 0, o = atOpposite ? NodesPixel(ox, oy) : 0;
        std::printf("probe morph_%d %d %d 0x%06x (opposite 0x%06x)\n", p, px, py, c, o);
        if (!at || c == 0x705030 || o != 0x705030) {
            std::printf("error: phase %d is not where its frames put it\n", p);
            ++failures;
        }
    }
    for (int i = 0; i < 2; ++i) {
        int px = 0, py = 0;
        const bool at = Project(vamCameras[i], vamCentres[i], &px, &py);
        const std::uint32_t c = at ? NodesPixel(px, py) : 0;
        std::printf("probe vam_%c %d %d 0x%06x\n", i == 0 ? 'a' : 'b', px, py, c);
        if (!at || c == 0x705030) {
            std::printf("error: the animated mesh is not where its time puts it\n");
            ++failures;
        }
    }
    // Only printed for reading: a missing name shows as (none) and is not counted as a failure.
    std::printf("pixel format 0x13 %s\n", GetPixelFormatName(0x13) ? GetPixelFormatName(0x13) : "(none)");

    View& v = View::m_instance;
    // The same buffer that NodesPixel reads, so the saved picture is the one the probes judged.
    const std::uint32_t fbp = static_cast<std::uint32_t>(v.GetFrameValue(v.CurrentBuffer()) & 0x1FF);
    const bool written = kvoGsDumpVram(dir + "/nodes.png", fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512);
    std::printf("wrote %s/nodes.png%s\n", dir.c_str(), written ? "" : " (FAILED)");
    if (!written) ++failures;
    // The flag goes first because it is still attached to the pole's matrix.
    delete flag;
    Free(pole);
    scene.Unload();
    std::printf("%s\n", failures ? "nodes FAILED" : "nodes done");
    return failures ? 1 : 0;
}
