// rendertool osd: the on-screen display's marks over the demo pitch, drawn
// with the match's calls: two rings (the selected one turning), two ground
// marks, the markers of controllers 0-3, the target marks of kinds 0-3, an
// aim arrow, a pointer at the right edge to a player out of the picture and
// the radar with 22 dots. The pitch is drawn once alone, then with the
// marks (the camera looks along +z: +x is to the left); each probe "probe NAME X Y" must have changed (the pitch probe must
// not). Writes DIR/osd.png.
#include "DemoMeshes.h"

#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "presentation/OsdNodes.h"
#include "render/nodes/Markers.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Checks on-screen marks by comparing two frames of one scene, the first with the marks and the
// second without. Drawing calls return how many marks they made, and the sum is held against a
// fixed total. Probe points are then gathered by projecting the marks' world positions or by
// asking the cursor and radar code where they drew. Their pixels are read from the marked frame
// before the plain frame is sent, because reads go to whichever buffer is current. A probe passes
// when its pixel changed, or stayed the same, as the probe says it should.
struct OsdProbe {
    std::string name;
    int x, y;
    // False is for the control point on bare pitch, which shows that the two frames agree where no
    // mark lies.
    bool changes;
};

// Reads from the buffer that is current at the time of the call, so the same x and y give another
// frame's pixel after the next flip. The coordinates are passed on without a range test and are to
// lie within the 512 x 512 picture. The alpha byte is dropped.
std::uint32_t ReadFramePixel(View& view, int x, int y) {
    const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
    return Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, static_cast<std::uint32_t>(x),
                                             static_cast<std::uint32_t>(y)) &
           0xFFFFFF;
}

// Sums the absolute differences of the three colour bytes, from 0 for equal colours to 765 for
// black against white. 0x102030 against 0x101020 gives 0 + 16 + 16 = 32. The bytes become int
// before the subtraction so that a negative difference does not wrap.
int Difference(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) d += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
    return d;
}

}  // namespace

int OsdCheck(const std::string& dir, const std::string& disc, bool (*open)(const std::string&)) {
    std::filesystem::create_directories(dir);
    if (!open(disc)) return 1;
    View& view = View::m_instance;
    DemoMeshScene scene;
    int failures = scene.Load() ? 0 : 1;
    LoadMarkerTextures();
    TexManager::UploadPendingTextures();
    // A reference into the scene, not a copy: scene.Draw is given no camera, while the marks and
    // the probes are given this one, and the two have to agree.
    Camera& camera = scene.view.camera;
    camera.LookAt(Vec4{0.0f, 2200.0f, -3600.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    camera.UpdateMatrices();
    // The human figure stands aside, the ball out of the way.
    scene.view.humanWorld.m[3][0] = -1500.0f;
    scene.view.humanWorld.m[3][2] = 900.0f;
    // Far below the pitch, so that the ball cannot cover a probe.
    scene.view.ballWorld.m[3][1] = -5000.0f;

    const Vec4 ring{-700.0f, 0.0f, 300.0f, 1.0f}, selected{700.0f, 0.0f, 300.0f, 1.0f};
    const Vec4 marks[2] = {{-400.0f, 0.0f, -600.0f, 1.0f}, {400.0f, 0.0f, -600.0f, 1.0f}};
    const Vec4 arrow{-200.0f, 0.0f, 900.0f, 1.0f};
    RadarPicture radar;
    radar.pitchWidth = 6800.0f;
    radar.pitchLength = 10500.0f;
    for (int i = 0; i < 22; ++i) {
        // The dots run along the pitch from x = -4500 to 4320, inside half the length of 5250, and
        // alternate between z = -1800 and 1800. The first eleven belong to team 0.
        radar.position[i] = Vec4{-4500.0f + 420.0f * float(i), 0.0f, (i % 2 ? 1.0f : -1.0f) * 1800.0f, 1.0f};
        radar.team[i] = i < 11 ? 0 : 1;
    }
    radar.dots = 22;
    radar.shown = true;
    // Stays null if the picture does not load; that counts as a failure, but the radar is still
    // drawn.
    Texture* radarPitch = nullptr;
    if (const int id = TexManager::LoadNamedTexture("/Resources/General_Textures/radar_pitch.pim", "radar_pitch.pim");
        id >= 0)
        radarPitch = TexManager::GetTexture(id);
    else
        ++failures;
    // A second upload, because the radar picture was loaded after the first.
    TexManager::UploadPendingTextures();
    // A fixed count makes whatever depends on it come out the same in each run.
    gOsdFrameCount = 10;

    int drawn = 0, expected = 0, dots = 0;
    {
        DrawList list;
        // The pitch goes into the list first, so that the marks are drawn over it.
        scene.Draw(list, view);
        {
            BeginOsdMarks(list);
            drawn += DrawPlayerRing(ring, list, camera, 0xE0, 0x20, 0x20, false, false);
            drawn += DrawPlayerRing(selected, list, camera, 0x20, 0x40, 0xE0, true, false);
            for (const Vec4& m : marks) drawn += DrawGroundMark(m, list, camera, 0x80);
            for (int c = 0; c < 4; ++c)
                drawn += DrawPlayerMarker(Vec4{-1200.0f + 800.0f * float(c), 0.0f, -1500.0f, 1.0f}, c, list, camera, 0);
            // These positions are in units a hundred times larger than the scene's, with 100
            // passed as the scale. Kind 0 at x = -9 is at -900 in the scene, which is why its
            // probe below multiplies by 100.
            for (int k = 0; k < 4; ++k)
                drawn += DrawTargetMark(k, list, camera, Vec4{-9.0f + 6.0f * float(k), 0.0f, 15.0f, 1.0f}, 100.0f);
            drawn += DrawDirectionArrow(arrow, 0.0f, 0.5f, list, camera);
            const bool prepared = PreparePlayerCursor(camera, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
            // The pointer is drawn only if the cursor was prepared; otherwise it adds 0 and the
            // total falls one short of 14. With +x to the left, x = -9000 lies far off to the
            // right.
            drawn += prepared && DrawOffscreenPointer(Vec4{-9000.0f, 0.0f, 300.0f, 1.0f}, list, camera);
            dots = DrawRadar(radar, radarPitch, list, camera);
            EndOsdMarks(list);
            expected = 2 + 2 + 4 + 4 + 1 + 1;
        }
        view.SendFrameAndFlip(list.End(), nullptr, 1);
        if (!kvoDmaLastError(KVO_DMA_VIF1).empty()) {
            std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
            ++failures;
        }
    }
    std::printf("marks %d of %d, radar dots %d of 22\n", drawn, expected, dots);
    if (drawn != expected || dots != 22) ++failures;

    std::vector<OsdProbe> probes;
    // Adds a probe where the world point falls in the picture. A point that does not project is a
    // failure and gets no entry.
    auto at = [&](const char* name, const Vec4& p, bool changes) {
        int x = 0, y = 0;
        if (Project(camera, p, &x, &y)) probes.push_back({name, x, y, changes});
        else std::printf("probe %s off the picture\n", name), ++failures;
    };
    at("pitch", Vec4{1800.0f, 0.0f, 0.0f, 1.0f}, false);
    at("ring", Vec4{ring.x + 30.0f, 0.0f, ring.z, 1.0f}, true);
    at("ring_selected", Vec4{selected.x + 30.0f, 0.0f, selected.z, 1.0f}, true);
    at("ground_mark", marks[0], true);
    for (int c = 0; c < 4; ++c) {
        const std::string name = "marker_" + std::to_string(c);
        at(name.c_str(), Vec4{-1200.0f + 800.0f * float(c), 0.0f, -1500.0f, 1.0f}, true);
    }
    for (int k = 0; k < 4; ++k) {
        const std::string name = "target_" + std::to_string(k);
        at(name.c_str(), Vec4{(-9.0f + 6.0f * float(k)) * 100.0f, 1.0f, 1500.0f, 1.0f}, true);
    }
    at("arrow", Vec4{arrow.x + 150.0f, 0.0f, arrow.z, 1.0f}, true);
    // The pointer's place comes from the state that drawing it left behind, so this has to follow
    // the marked frame and precede FreePlayerCursorState.
    if (const PlayerCursorState* c = GetPlayerCursorState())
        probes.push_back({"pointer", int(c->lastX), int(c->lastY), true});
    float left = 0.0f, top = 0.0f, dx = 0.0f, dy = 0.0f;
    RadarOrigin(camera, &left, &top);
    // Two pixels in from the radar's left edge and half-way down, to test the radar's own picture;
    // the next probe tests a dot.
    probes.push_back({"radar", int(left) + 2, int(top) + RadarOsd::kHeight / 2, true});
    RadarPoint(radar, camera, radar.position[0], &dx, &dy);
    probes.push_back({"radar_dot", int(dx), int(dy), true});

    // The marked frame's probes; then the pitch alone, drawn again into the
    // other buffer, for the comparison.
    std::vector<std::uint32_t> marked;
    // The colours are kept in the order of the probes, so marked[i] belongs to probes[i]. The
    // picture is also saved from this buffer before the plain frame is drawn.
    for (const OsdProbe& p : probes) marked.push_back(ReadFramePixel(view, p.x, p.y));
    const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
    const std::string png = dir + "/osd.png";
    if (!kvoGsDumpVram(png, fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512)) ++failures;
    {
        DrawList list;
        // Nothing in the scene or the camera has changed since the first frame, so a difference
        // between the two can be put down to the marks.
        scene.Draw(list, view);
        view.SendFrameAndFlip(list.End(), nullptr, 1);
    }
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const OsdProbe& p = probes[i];
        const std::uint32_t plain = ReadFramePixel(view, p.x, p.y);
        // The threshold lets small differences pass: 8 in each channel sums to 24 and still counts
        // as unchanged, while 25 counts as changed.
        const bool changed = Difference(plain, marked[i]) > 24;
        const bool ok = changed == p.changes;
        std::printf("probe %s %d %d 0x%06x (pitch 0x%06x)%s\n", p.name.c_str(), p.x, p.y, marked[i], plain,
                    ok ? "" : " WRONG");
        if (!ok) ++failures;
    }
    FreePlayerCursorState();
    FreeMarkerTextures();
    scene.Unload();
    std::printf("wrote %s\n%s\n", png.c_str(), failures ? "osd FAILED" : "osd done");
    return failures ? 1 : 0;
}
