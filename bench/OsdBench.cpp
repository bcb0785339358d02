// The on-screen display's marks of rendertool osd (two rings, two ground
// marks, four controller markers, four target marks, the aim arrow, an edge
// pointer and the radar with 22 dots) written and drawn through the GS, against
// the budget of 1 ms.
#include "foundation/MathUtil.h"
#include "presentation/OsdNodes.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/View.h"
#include "render/images/TexManager.h"
#include "render/nodes/Markers.h"

#include "BenchDisc.h"
#include "BenchView.h"

#include <benchmark/benchmark.h>

namespace {

// Loads and uploads the marker textures and fills the radar before timing starts, then repeats one
// whole frame: swap the packet buffers, open a list on the draw heap, write the marks between
// BeginOsdMarks and EndOsdMarks, and send the list. Each draw call returns a count, and their sum
// shows whether everything was drawn.
void BM_OsdDraw(benchmark::State& state) {
    View& view = SetUpBenchView(true);
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    LoadMarkerTextures();
    TexManager::UploadPendingTextures();
    Camera camera;
    camera.LookAt(Vec4{0.0f, 2200.0f, -3600.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    camera.UpdateMatrices();
    RadarPicture radar;
    radar.pitchWidth = 6800.0f;
    radar.pitchLength = 10500.0f;
    for (int i = 0; i < 22; ++i) {
        // The dots run from x = -4500 to 4320 in steps of 420, alternating between z = -1800 and
        // 1800; the first eleven belong to team 0.
        radar.position[i] = Vec4{-4500.0f + 420.0f * float(i), 0.0f, (i % 2 ? 1.0f : -1.0f) * 1800.0f, 1.0f};
        radar.team[i] = i < 11 ? 0 : 1;
    }
    radar.dots = 22;
    radar.shown = true;
    int drawn = 0;
    for (auto _ : state) {
        // Cleared each pass, so the counter reports the last frame alone: 36 when complete,
        // however many iterations ran.
        drawn = 0;
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
        DrawList list;
        list.BeginOnDrawHeap();
        BeginOsdMarks(list);
        drawn += DrawPlayerRing(Vec4{-700.0f, 0.0f, 300.0f, 1.0f}, list, camera, 0xE0, 0x20, 0x20, false, false);
        drawn += DrawPlayerRing(Vec4{700.0f, 0.0f, 300.0f, 1.0f}, list, camera, 0x20, 0x40, 0xE0, true, false);
        drawn += DrawGroundMark(Vec4{-400.0f, 0.0f, -600.0f, 1.0f}, list, camera, 0x80);
        drawn += DrawGroundMark(Vec4{400.0f, 0.0f, -600.0f, 1.0f}, list, camera, 0x80);
        for (int c = 0; c < 4; ++c)
            drawn += DrawPlayerMarker(Vec4{-1200.0f + 800.0f * float(c), 0.0f, -1500.0f, 1.0f}, c, list, camera, 0);
        // The target marks take far smaller coordinates than the other marks: x is -9, -3, 3 and
        // 9, against -1200 to 1200 for the controller markers.
        for (int k = 0; k < 4; ++k)
            drawn += DrawTargetMark(k, list, camera, Vec4{-9.0f + 6.0f * float(k), 0.0f, 15.0f, 1.0f}, 100.0f);
        drawn += DrawDirectionArrow(Vec4{-200.0f, 0.0f, 900.0f, 1.0f}, 0.0f, 0.5f, list, camera);
        // The edge pointer depends on the cursor state prepared here; when that fails, the total
        // comes out short.
        if (PreparePlayerCursor(camera, Vec4{0.0f, 0.0f, 0.0f, 1.0f}))
            drawn += DrawOffscreenPointer(Vec4{-9000.0f, 0.0f, 300.0f, 1.0f}, list, camera);
        drawn += DrawRadar(radar, nullptr, list, camera);
        EndOsdMarks(list);
        view.SendFrameAndFlip(list.End(), nullptr, 1);
    }
    // 14 marks and 22 dots: fewer means a picture was missing.
    state.counters["drawn"] = drawn;
    FreePlayerCursorState();
    FreeMarkerTextures();
}
BENCHMARK(BM_OsdDraw)->Unit(benchmark::kMillisecond);

}  // namespace
