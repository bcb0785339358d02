// The trophy in its reflective material: the cup at the gold difficulty
// drawn by its two-pass nodes at the size rendertool nodes shows it (about
// 130 pixels tall), program 2 running both passes over every batch,
// rasterised (budget 1 ms). The frame is not cleared: only the trophy's own
// drawing is timed.
#include "BenchDisc.h"
#include "BenchView.h"
#include "foundation/References.h"
#include "render/frame/DrawList.h"
#include "render/mesh/MeshDescription.h"
#include "render/nodes/Trophy.h"
#include "tools/rendertool/DemoMeshes.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Loads the cup and swaps its shader once, outside the timed loop; each iteration then builds a
// fresh draw list, sets the frame registers itself, draws the cup's nodes directly and sends the
// list.
void BM_TwoPassDraw(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    View& view = SetUpBenchView(true);
    VuMicrocodeManager::CreateResidencyCaches();
    DemoMeshScene scene;
    const bool loaded = scene.Load();
    for (const char* name : {"TrophyWorld.pim", "TrophyEnvMap.pim"}) {
        // Index 6 tells the two names apart: "TrophyEnvMap.pim" has 'E' there and reads the _DC
        // file, "TrophyWorld.pim" has 'W' and reads its own. Both register under the plain name.
        const std::string file = std::string("Trophies/Models/") + (name[6] == 'E' ? "TrophyEnvMap_DC.pim" : name);
        TexManager::LoadNamedTexture(file.c_str(), name, Texture::kResident, Texture::kResident, nullptr, 0);
    }
    LoadMeshDescriptionFile("TrophyCup.xml", "Trophies/Models/", nullptr, false, "BENCHCUP_");
    RigidMesh* cup = nullptr;
    if (auto* group = static_cast<MeshGroup*>(References::FindReference("BENCHCUP_0", kMeshObjectMesh)))
        for (Mesh* child : group->m_Children)
            if (auto* rigid = dynamic_cast<RigidMesh*>(child); rigid != nullptr && cup == nullptr) cup = rigid;
    if (!loaded || !Trophy::OverrideShader(cup, 2)) {
        state.SkipWithError("no trophy");
        scene.Unload();
        return;
    }
    TexManager::UploadPendingTextures();
    Camera camera;
    camera.LookAt(Vec4{0.0f, -25.0f, -300.0f, 1.0f}, Vec4{0.0f, -25.0f, 0.0f, 1.0f});
    camera.UpdateMatrices();
    Matrix44 world{};
    for (int i = 0; i < 4; ++i) world.m[i][i] = 1.0f;
    DrawContext context;
    // The context keeps a pointer, so world must outlive the loop.
    context.m_pWorld = &world;
    // GS coordinates count sixteenths of a pixel, so 256 * 16 is 256 pixels: kCentre lands at
    // pixel (256, 256), the middle of the 512 x 512 scissor below.
    constexpr std::uint64_t kOffset = Camera::kCentre - 256 * 16;
    for (auto _ : state) {
        DrawList list;
        list.BeginOnDrawHeap();
        // In the GS TEST layout, depth testing on with the method "always pass": depth left by
        // earlier iterations, never cleared here, rejects nothing.
        list.m_DefaultTest = 1ull << 16 | 1ull << 17;
        list.m_DefaultZbuf = view.GetZbufValue();
        list.OpenCnt(kVifFlush, kVifDirect);
        list.OpenDirect();
        // The 4 must match the number of AppendAd calls before CloseTag.
        list.AppendGifTag(4, true, 0, 1, kGifRegsAd);
        list.AppendAd(KVO_GS_FRAME_1, view.GetFrameValue(view.CurrentBuffer()));
        list.AppendAd(KVO_GS_ZBUF_1, list.m_DefaultZbuf);
        list.AppendAd(KVO_GS_SCISSOR_1, 511ull << 16 | 511ull << 48);
        list.AppendAd(KVO_GS_XYOFFSET_1, kOffset | kOffset << 32);
        list.CloseTag();
        list.AddCameraMatrices(camera);
        list.SetupCamera(camera);
        for (RenderNode* n : cup->m_Nodes) n->Draw(camera, list, nullptr, &context);
        view.SendFrameAndFlip(list.End(), nullptr, 1);
        // The buffers swap only after the list built in them has been sent.
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
    }
    scene.Unload();
    VuMicrocodeManager::DestroyResidencyCaches();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}
BENCHMARK(BM_TwoPassDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
