// rendertool: checks of the renderer on the software graphics path.
//   rendertool frame DIR   builds one frame of two cleared layers (the
//                          second smaller and offset, with a sprite drawn
//                          through a draw list) over a main layer smaller
//                          than the screen (so the border is cleared),
//                          prints the frame's chain, copies the depth of a
//                          Z ramp into the alpha and writes DIR/frame.png
//                          (the frame as displayed) and DIR/alpha.png (the
//                          alpha as grey).
//   rendertool card DIR [--disc D]
//                          loads the demo disc's texture test card and its
//                          shader file, draws every shader's passes on
//                          sprites (textures streamed, over three draw lists
//                          so that the streaming halves switch and the first
//                          list's textures are evicted and uploaded again in
//                          the third),
//                          checks the first row (the five stripe pictures
//                          1:1 at x = 64 i), prints the texture registry and
//                          writes DIR/card.png.
//   rendertool bmp DIR [--disc D]
//   rendertool kit DIR [--disc D]   kits over the disc's templates: kitV_shirt.png, kitV_socks.png, faceN.png, manager0.png
//                          loads the BMP layers' test set through the
//                          resource types, checks the RLE copies decode to
//                          the plain one, writes the layers as composed, and
//                          quantizes the kit picture with NeuQuant and the
//                          octree (DIR/kit_*.png, PSNR and kit clusters).
//   rendertool movie DIR [--disc D]
//                          plays the demo disc's image-unit movie
//                          ("screens/demo_strip.ipm", looping) for 60 frames
//                          into its "IpuHugeMovie_00"... strip textures drawn
//                          on a quad, checks the quad shows the decoded
//                          picture and writes every fifth frame to
//                          DIR/movie_NNN.png.
//   rendertool camera DIR [--disc D]
//                          the demo meshes through the disc's broadcast
//                          camera (11) settled on three places of play
//                          (DIR/camera11_N.png); the ball must be on screen.
//   rendertool meshes DIR [--disc D] [--light L]
//                          loads the disc's light sets, global shaders and
//                          the pitch and global mesh descriptions, draws the
//                          pitch, its markings, the ball, a lit figure and a
//                          screen line strip through the camera at the light
//                          level L (0 default), prints each mesh's nodes and
//                          batches and the probes' colours, checks them and
//                          writes DIR/meshes.png.
//   rendertool scene DIR [--disc D] [--no-fog]
//                          builds the match's scene from the disc with the
//                          game's calls (shaders, light sets, the pitch,
//                          global and stadium meshes, both render graphs,
//                          the stadium's scene file, the pitch nodes), sets
//                          a grey demo fog (none with --no-fog) and draws
//                          the wide view from the main stand into
//                          DIR/scene_main.png and a goal mouth with the
//                          ball, a lit figure and a dynamic-buffer ribbon
//                          into DIR/scene_close.png, printing and checking
//                          probes of both. Then the same wide view after 100
//                          frames of rain (scene_rain.png), of snow
//                          (scene_snow.png) and of flares and ticker tape on
//                          the stand (scene_effects.png), printing "picture
//                          NAME particles N busy B light L" for each;
//                          --weather N --frames N [--effects] make one such
//                          picture instead.
//   rendertool effects DIR [--disc D] [--weather W] [--night]
//                          europe1 from the near touchline, frames 0 and 60
//                          (effects_0.png, effects_60.png): a foot's slides
//                          with their skid marks and mud, the roof flags,
//                          cloud shadow, turning sign, chimney smoke, breath
//                          in the snow and the floodlights' flare at night;
//                          prints the probes and particle counts it checks.
//   rendertool people DIR [--disc D] [--clip NAME] [--frames N]
//                          the level-0 body meshes posed by the clip ("run"
//                          plays "jog" while the pack has no run) on the
//                          pitch's green, lit and shadowed by the light
//                          file's main set; prints each frame's screen
//                          points of the head, the hands and two ground
//                          points (in the shadow and as far out of it),
//                          checks them and writes DIR/people_NNN.png.
//   rendertool people DIR --player SIDE SLOT [--disc D] [--clip NAME]
//                          that squad slot's player of the demo match (side
//                          0 home, 1 away) built and dressed as the match
//                          does, from the front and the back
//                          (DIR/player_front.png, player_back.png), what he
//                          wears printed and his head, chest, forearm and
//                          boot probed.
//   rendertool people DIR --type T [--disc D] [--clip NAME]
//                          the cut-scene person of type T (0-22) as a match
//                          makes him: the pool, his slot requested, the
//                          people-asset queue pumped, his model dressed;
//                          writes DIR/type_T.png and prints "person T head
//                          yes|no head X Y torso X Y" (both points probed).
//   rendertool sprites DIR [--disc D]
//                          the 2D kit's sprite, quad and tiling packets and
//                          the disc's player markers drawn and probed
//                          (DIR/sprites.png).
//   rendertool osd DIR [--disc D]
//                          the on-screen display's rings, ground marks,
//                          controller markers, target marks, aim arrow,
//                          an edge pointer and the radar over the demo
//                          pitch, probed against the pitch alone
//                          (DIR/osd.png).
//   rendertool stands DIR [--disc D] [--attendance A] [--request KIND] [--flash]
//                          europe1's scene with the crowd (attendance A,
//                          100 default): 100 frames of the wide view, KIND
//                          (1 celebration ... 5 clapping) asked of the home
//                          side at frame 20 and the camera flashes started
//                          there with --flash; writes stands_0.png,
//                          stands_100.png and the six crowd pictures, and
//                          prints the targets, fill, figures, probes,
//                          CROWDPLAY lines and "flashes points P lit L".
#include "common/HelpOption.h"
#include "foundation/PackFile.h"
#include "platform/dma/Dma.h"
#include "platform/dma/DmaChainPrinter.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsDisplay.h"
#include "platform/gs/GsPng.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"
#include "platform/kernel/Kernel.h"
#include "foundation/References.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/frame/DmaStream.h"
#include "render/frame/DrawList.h"
#include "render/frame/IPUHugeMovie.h"
#include "render/frame/IPUManager.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/RenderLayer.h"
#include "render/frame/View.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/mesh/MeshDescription.h"
#include "render/nodes/ColourPairs.h"
#include "render/nodes/GrassLayers.h"
#include "render/effects/LensFlare.h"
#include "render/effects/ParticleEffect.h"
#include "render/effects/StadiumEffects.h"
#include "render/effects/Weather.h"
#include "render/nodes/ClothGrid.h"
#include "stadium/effects/AtmosphereEffects.h"
#include "stadium/effects/StadiumFlagsAndFloodlights.h"
#include "stadium/effects/ThrownObjects.h"
#include "render/nodes/RenderNode.h"
#include "render/nodes/ScreenLine.h"
#include "render/shaders/ShaderPass.h"
#include "stadium/SkidMarkManager.h"
#include "stadium/StadiumRenderNodes.h"
#include "stadium/pitch/PitchSurface.h"
#include "stadium/scene/Floodlights.h"
#include "tools/rendertool/DemoMeshes.h"
#include "tools/rendertool/DemoScene.h"
#include "gamedata/MatchData.h"
#include "gamedata/Stadiums.h"
#include "stadium/structure/StadiumStructure.h"
#include "stadium/walkons/WalkOns.h"
#include "app/CameraTask.h"
#include "match/Pitch.h"
#include "render/scene/FogSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

bool OpenDemoDisc(const std::string& disc);  // KitCheck.cpp

namespace {

std::uint64_t Xy(int x, int y) {
    return static_cast<std::uint64_t>((2048 + x) * 16) | static_cast<std::uint64_t>((2048 + y) * 16) << 16;
}

int Frame(const std::string& dir) {
    std::filesystem::create_directories(dir);
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    View::ConstructInstance();
    View& view = View::m_instance;
    ResetGraphicsDevices(gDmaChannels);
    // A main layer of 448 x 448 in the 512 x 512 buffer: the border is cleared.
    view.SetDisplayMode(448, 448, 512, 512, 3, 0, 0x30, 2, 0, 1, 0);
    view.CreateMainLayer();
    AllocateDrawPacketBuffers();
    AllocateUploadPacketBuffers(1);
    VuMicrocodeManager::Initialise();
    VuMicrocodeManager::CreateResidencyCaches();

    RenderLayer back(view, 32, 32, 448, 448);
    back.SetClearColour(16, 24, 48);
    RenderLayer inset(view, 160, 96, 256, 192);
    inset.SetClearColour(88, 104, 16);
    view.AddRenderLayer(&back);
    view.AddRenderLayer(&inset);

    // A sprite in the middle of the inset layer.
    DrawList list;
    list.BeginOnDrawHeap();
    list.OpenCnt(kVifNop, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(4, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_PRIM, 6);
    list.AppendAd(KVO_GS_RGBAQ, 0x80F0F0F0ull | 0x3F800000ull << 32);
    list.AppendAd(KVO_GS_XYZ2, Xy(-48, -32) | 0x100ull << 32);
    list.AppendAd(KVO_GS_XYZ2, Xy(48, 32) | 0x100ull << 32);
    list.CloseTag();
    inset.AddChain(list.End());

    SwapDrawPacketBuffers();
    view.RenderFrame();
    std::printf("frame chain (VIF1):\n%s", kvoDmaPrintChain(KVO_DMA_VIF1, DmaChainStart(view.m_pLastFrameChain), true).c_str());
    int failures = kvoDmaLastError(KVO_DMA_VIF1).empty() ? 0 : 1;
    if (failures) std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());

    // A Z ramp across the buffer, copied into the alpha.
    GsMemory& mem = Gs::Instance().Memory();
    for (int y = 0; y < view.m_Height; ++y)
        for (int x = 0; x < view.m_Width; ++x)
            mem.WritePixel(KVO_GS_PSMZ32, view.m_ZPage * 32, view.m_Width / 64, x, y,
                           static_cast<std::uint32_t>(x * 255 / (view.m_Width - 1)) << 8 | 0x77);
    DrawList depth;
    depth.BeginOnDrawHeap();
    view.CopyDepthToAlpha(depth);
    view.SendFrameAndFlip(depth.End(), nullptr, 1);
    if (!kvoDmaLastError(KVO_DMA_VIF1).empty()) {
        std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
        ++failures;
    }
    const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(view.m_Width) * view.m_Height * 4);
    int wrong = 0;
    for (int y = 0; y < view.m_Height; ++y)
        for (int x = 0; x < view.m_Width; ++x) {
            const std::uint32_t px = mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, view.m_Width / 64, x, y);
            const std::uint8_t a = static_cast<std::uint8_t>(px >> 24);
            if (a != x * 255 / (view.m_Width - 1)) ++wrong;
            std::uint8_t* o = &alpha[(static_cast<std::size_t>(y) * view.m_Width + x) * 4];
            o[0] = o[1] = o[2] = a;
            o[3] = 255;
        }
    std::printf("depth to alpha: %d pixels differ from the ramp\n", wrong);
    if (wrong) ++failures;

    // Shown: the finished buffer after the flip.
    view.ToggleBufferIndex();
    view.Flip();
    kvoGsScanOut();
    bool written = kvoWritePngRgba(dir + "/frame.png", kvoGsCanvas(), KVO_CANVAS_WIDTH, KVO_CANVAS_HEIGHT);
    written = kvoWritePngRgba(dir + "/alpha.png", alpha.data(), view.m_Width, view.m_Height) && written;
    std::printf("wrote %s/frame.png, alpha.png%s\n", dir.c_str(), written ? "" : " (FAILED)");
    if (!written) ++failures;
    std::printf("%s\n", failures ? "frame FAILED" : "frame done");
    return failures ? 1 : 0;
}

// The card's pieces: a shader, the textures of a template instance, where
// its sprite goes and the part of the texture it shows.
struct CardPiece {
    const char* shader;
    const char* instanceTexture;  // null: the shader itself
    int x, y, w, h;               // on screen
    int u, v;                     // texels across and down
};

// The frame, depth and tests every list starts from.
void BeginCardList(DrawList& list, View& view) {
    list.BeginOnDrawHeap();
    list.m_DefaultTest = 1ull << 16 | 1ull << 17;  // depth test on, always passing
    list.m_DefaultZbuf = view.GetZbufValue();
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(6, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_FRAME_1, view.GetFrameValue(view.CurrentBuffer()));
    list.AppendAd(KVO_GS_ZBUF_1, list.m_DefaultZbuf);
    list.AppendAd(KVO_GS_TEST_1, list.m_DefaultTest);
    list.AppendAd(KVO_GS_SCISSOR_1, 511ull << 16 | 511ull << 48);
    list.AppendAd(KVO_GS_XYOFFSET_1, 0);
    list.AppendAd(KVO_GS_ALPHA_1, 0);
    list.CloseTag();
}

void Sprite(DrawList& list, std::uint64_t prim, std::uint32_t rgba, int x, int y, int w, int h, int u, int v, int z) {
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(6, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_PRIM, prim);
    list.AppendAd(KVO_GS_RGBAQ, rgba | 0x3F800000ull << 32);
    list.AppendAd(KVO_GS_UV, 0);
    list.AppendAd(KVO_GS_XYZ2, std::uint64_t(x * 16) | std::uint64_t(y * 16) << 16 | std::uint64_t(z) << 32);
    list.AppendAd(KVO_GS_UV, std::uint64_t(u * 16) | std::uint64_t(v * 16) << 16);
    list.AppendAd(KVO_GS_XYZ2,
                  std::uint64_t((x + w) * 16) | std::uint64_t((y + h) * 16) << 16 | std::uint64_t(z) << 32);
    list.CloseTag();
}

// Every pass of every stage: the texture, the pass's state, the sprite, the
// pass's restores; then the stage's restore pass.
int DrawPiece(DrawList& list, const CardPiece& piece) {
    Shader* shader = piece.instanceTexture != nullptr
                         ? ShaderLibrary::GetShader(piece.shader, "resources\\", {piece.instanceTexture}, 0)
                         : ShaderLibrary::FindShader(piece.shader);
    if (shader == nullptr) {
        std::printf("error: no shader %s\n", piece.shader);
        return 1;
    }
    for (RenderStage* stage = shader->FirstStage(); stage != nullptr; stage = shader->NextStage()) {
        for (ShaderPass* pass : stage->m_Passes) {
            if (pass->m_pTexture != nullptr) pass->m_pTexture->Draw(list, nullptr);
            pass->AddGsStateWithFrameMask(list);
            // A sprite with explicit texel coordinates, textured when the pass has a texture.
            std::uint64_t prim = (pass->m_PrimBits & ~7ull) | 6 | 1ull << 8;
            if (pass->m_pTexture == nullptr) prim &= ~(1ull << 4);
            Sprite(list, prim, 0x80808080u, piece.x, piece.y, piece.w, piece.h, piece.u, piece.v, 1);
            pass->AddGsStateWithTestAndZBuffer(list);
        }
        if (stage->m_pRestorePass != nullptr) stage->m_pRestorePass->AddGsStateRef(list);
    }
    return 0;
}

// The demo disc mounted and a 512 x 512 view with textures set up, as the
// card and the movie draw on.
bool OpenDiscAndView(const std::string& disc) {
    if (!OpenDemoDisc(disc)) return false;
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    View::ConstructInstance();
    View& view = View::m_instance;
    ResetGraphicsDevices(gDmaChannels);
    view.SetDisplayMode(512, 512, 512, 512, 3, 0, 0x30, 2, 0, 1, 0);
    view.CreateMainLayer();
    AllocateDrawPacketBuffers();
    AllocateUploadPacketBuffers(1);
    VuMicrocodeManager::Initialise();
    VuMicrocodeManager::CreateResidencyCaches();
    TexManager::Init((view.GetVramBytes() + 8191) & ~8191u, view.m_ZPage * 8192, 0x100000);
    TexManager::InitStreamingLayout();
    TexManager::InstallUploadInterrupt();
    return true;
}

int Card(const std::string& dir, const std::string& disc) {
    std::filesystem::create_directories(dir);
    if (!OpenDiscAndView(disc)) return 1;
    View& view = View::m_instance;
    if (!ShaderLibrary::LoadShaderFile("testcard.xml", "resources\\", nullptr)) {
        std::printf("error: resources/testcard.xml did not load\n");
        return 1;
    }
    ShaderLibrary::SortAndIndexShaders();

    static const CardPiece kFirstRow[] = {
        {"Card_Stripes_CT32", nullptr, 0, 0, 64, 64, 64, 64},   {"Card_Stripes_CT24", nullptr, 64, 0, 64, 64, 64, 64},
        {"Card_Stripes_CT16", nullptr, 128, 0, 64, 64, 64, 64}, {"Card_Stripes_T8", nullptr, 192, 0, 64, 64, 64, 64},
        {"Card_Stripes_T4", nullptr, 256, 0, 64, 64, 64, 64},   {"Card_Default", nullptr, 320, 0, 64, 64, 64, 64},
    };
    static const CardPiece kRest[] = {
        {"Card_Cluts_T8", nullptr, 0, 80, 128, 128, 128, 128},
        {"Card_Region_CT32", nullptr, 144, 80, 64, 64, 64, 64},
        {"Card_Mips_Nearest", nullptr, 224, 80, 16, 16, 64, 64},
        {"Card_Mips_Linear", nullptr, 256, 80, 32, 32, 64, 64},
        {"Card_Net_T4", nullptr, 304, 80, 64, 64, 64, 64},
        {"Card_ThreePass", nullptr, 384, 80, 64, 64, 64, 64},
        {"Card_Tinted", "testcard/checker_t8.pim", 144, 160, 64, 64, 64, 64},
        {"Card_Tinted", "testcard/gradient_ct16.pim", 224, 160, 64, 64, 64, 64},
        {"Card_Tinted", "testcard/label_t4.pim", 0, 224, 256, 32, 128, 16},
    };
    // A new picture first: it lands in the first half again and evicts the
    // first row's textures, which upload again when they are drawn.
    static const CardPiece kAgain[] = {
        {"Card_Tinted", "testcard/stripes_t8.pim", 304, 160, 64, 64, 64, 64},
        kFirstRow[0], kFirstRow[1], kFirstRow[2], kFirstRow[3], kFirstRow[4], kFirstRow[5],
    };
    int failures = 0;
    // List 1: the background and the first row; list 2: the rest (the other
    // half of the streaming areas); list 3: back in the first half.
    const CardPiece* rows[3] = {kFirstRow, kRest, kAgain};
    const std::size_t counts[3] = {std::size(kFirstRow), std::size(kRest), std::size(kAgain)};
    for (int n = 0; n < 3; ++n) {
        DrawList list;
        BeginCardList(list, view);
        if (n == 0) Sprite(list, 6, 0x80302010u, 0, 0, 512, 512, 0, 0, 0);
        for (std::size_t i = 0; i < counts[n]; ++i) failures += DrawPiece(list, rows[n][i]);
        const std::uint32_t uploads = list.m_UploadCount;
        view.SendFrameAndFlip(list.End(), nullptr, 1);
        if (!kvoDmaLastError(KVO_DMA_VIF1).empty()) {
            std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
            ++failures;
        }
        std::printf("draw list %d: %zu pieces, %u upload batches\n", n + 1, counts[n], uploads);
    }

    // The first row: eight 8-pixel stripes per picture, in the source colours.
    static const std::uint32_t kStripes[8] = {0xFFFFFF, 0x00FFFF, 0xFFFF00, 0x00FF00,
                                              0xFF00FF, 0x0000FF, 0xFF0000, 0x000000};
    GsMemory& mem = Gs::Instance().Memory();
    const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
    int wrong = 0;
    for (int picture = 0; picture < 5; ++picture)
        for (int stripe = 0; stripe < 8; ++stripe) {
            const std::uint32_t shown = mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, 64 * picture + 8 * stripe + 4, 32);
            const int slack = picture == 2 ? 8 : 0;  // 5-bit channels
            for (int c = 0; c < 3; ++c) {
                const int want = int(kStripes[stripe] >> (8 * c) & 0xFF), got = int(shown >> (8 * c) & 0xFF);
                if (std::abs(want - got) > slack) {
                    std::printf("probe picture %d stripe %d: 0x%06x, not 0x%06x\n", picture, stripe, shown & 0xFFFFFF,
                                kStripes[stripe]);
                    ++wrong;
                    break;
                }
            }
        }
    std::printf("first row: %d of 40 stripes differ from the source colours\n", wrong);
    failures += wrong;

    std::printf("textures:\n  id  name                            classes  texel block  CLUT block\n");
    for (int id = 0; id < 1024; ++id)
        if (const Texture* t = TexManager::GetTexture(id))
            std::printf("  %2d  %-30s  %d/%d      0x%06x     0x%06x\n", id, t->GetName(), t->m_TexelClass, t->m_ClutClass,
                        t->m_Registers.m_TexelBlock, t->m_Registers.m_ClutBlock);
    const bool written = kvoGsDumpVram(dir + "/card.png", fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512);
    std::printf("wrote %s/card.png%s\n", dir.c_str(), written ? "" : " (FAILED)");
    if (!written) ++failures;
    std::printf("%s\n", failures ? "card FAILED" : "card done");
    return failures ? 1 : 0;
}

// The movie's strips, one under the other on a quad at (128, 160).
int Movie(const std::string& dir, const std::string& disc) {
    std::filesystem::create_directories(dir);
    if (!OpenDiscAndView(disc)) return 1;
    View& view = View::m_instance;
    IPUManager::Initialise();
    char name[] = "screens/demo_strip.ipm";
    IPUHugeMovie* movie = IPUHugeMovie::CreateFromFile(name, 0, 0);
    if (movie == nullptr) {
        std::printf("error: %s did not open\n", name);
        return 1;
    }
    movie->m_Loop = 1;
    std::printf("movie: %u x %u, %u pictures, %zu strips\n", movie->m_Width, movie->m_Height, movie->m_FrameCount,
                movie->m_StripTextures.size());
    constexpr int kQuadX = 128, kQuadY = 160;
    int failures = 0, decodes = 0, dumps = 0, wrong = 0;
    GsMemory& mem = Gs::Instance().Memory();
    for (int frame = 0; frame < 60; ++frame) {
        const bool queued = movie->Play() == 1 && !IPUManager::FinishedRing().Empty();
        IPUManager::Synchronise();
        if (queued) ++decodes;
        DrawList list;
        BeginCardList(list, view);
        Sprite(list, 6, 0x80302010u, 0, 0, 512, 512, 0, 0, 0);
        for (std::size_t s = 0; s < movie->m_StripTextures.size(); ++s) {
            Texture* t = TexManager::GetTexture(movie->m_StripTextures[s]);
            if (t == nullptr) continue;
            t->Draw(list, nullptr);
            const int h = static_cast<int>(movie->m_StripImages[s]->Height());
            Sprite(list, 6 | 1 << 4 | 1 << 8, 0x80808080u, kQuadX, kQuadY + 32 * static_cast<int>(s),
                   static_cast<int>(movie->m_Width), h, static_cast<int>(movie->m_Width), h, 1);
        }
        view.SendFrameAndFlip(list.End(), nullptr, 1);
        if (!kvoDmaLastError(KVO_DMA_VIF1).empty()) {
            std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
            ++failures;
        }
        // The quad shows the decoded picture: probe pixels inside each strip
        // away from the sky's edge at line 40 (the sprite's filtering blends
        // neighbouring texels a little).
        const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
        if (movie->m_pImage->m_Decoded) {
            for (std::uint32_t row : {8u, 24u, 56u, 72u, 88u}) {
                const std::uint32_t x = 8, mb = (row / 16) * (movie->m_Width / 16);
                const unsigned char* texel = movie->m_pImage->m_pData + mb * 1024 + (row % 16) * 64 + x * 4;
                const std::uint32_t got = mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, kQuadX + static_cast<int>(x),
                                                        kQuadY + static_cast<int>(row));
                // The texel itself, or its blend with the one at either side.
                bool match = false;
                for (int side : {0, -4, 4}) {
                    bool all = true;
                    for (int c = 0; c < 3; ++c) {
                        const int want = (texel[c] + texel[c + side]) / 2;
                        all = all && std::abs(int(got >> (8 * c) & 0xFF) - want) <= 6;
                    }
                    match = match || all;
                }
                if (!match) ++wrong;
            }
        }
        if (frame % 5 == 0) {
            char file[64];
            std::snprintf(file, sizeof file, "/movie_%03d.png", frame);
            if (kvoGsDumpVram(dir + file, fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512))
                ++dumps;
            else
                ++failures;
        }
    }
    std::printf("movie: %d decodes in 60 frames, %d probes off the picture, %d frames written\n", decodes, wrong, dumps);
    if (decodes != 36) ++failures;  // 30 pictures a second at 50 frames
    failures += wrong;
    delete movie;
    std::printf("%s\n", failures ? "movie FAILED" : "movie done");
    return failures ? 1 : 0;
}

int Meshes(const std::string& dir, const std::string& disc, float light) {
    std::filesystem::create_directories(dir);
    if (!OpenDiscAndView(disc)) return 1;
    View& view = View::m_instance;
    int failures = 0;
    DemoMeshScene scene;
    if (!scene.Load()) ++failures;
    for (const char* label : DemoMeshScene::kLabels) {
        const std::vector<RenderNode*> nodes = scene.Nodes(label);
        int batches = 0;
        for (const RenderNode* n : nodes) batches += n->BatchCount();
        std::printf("mesh %s nodes %zu batches %d\n", label, nodes.size(), batches);
        if (nodes.empty()) ++failures;
    }
    SetLightLevel(light);
    std::printf("light level %.2f, %d colour pairs\n", GetLightLevel(), ColourPairCount());

    const DemoMeshView& mv = scene.view;
    DrawList list;
    scene.Draw(list, view);
    // A line strip across the top of the screen.
    Vec4 points[4] = {{0.1f, 0.08f, 1.0f, 1}, {0.35f, 0.14f, 1.0f, 1}, {0.65f, 0.08f, 1.0f, 1}, {0.9f, 0.14f, 1.0f, 1}};
    ScreenLinePrimitive strip;
    const std::uint8_t yellow[4] = {250, 220, 40, 0x7F};
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    strip.Draw(ScreenLinePrimitive::Viewport{512, 512}, list, 4, Vec4{0, 0, 0, 0}, points, yellow);
    list.CloseTag();
    view.SendFrameAndFlip(list.End(), nullptr, 1);
    if (!kvoDmaLastError(KVO_DMA_VIF1).empty()) {
        std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
        ++failures;
    }

    // The probes: where each lies on screen and what it shows. A thin one
    // takes the whitest (yellowest) pixel within two of its point.
    GsMemory& mem = Gs::Instance().Memory();
    const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
    enum Fit { kPoint, kWhitest, kYellowest };
    struct Probe {
        const char* name;
        Vec4 world;
        Fit fit;
        bool screen;  // world holds screen pixels
    };
    const Probe probes[] = {
        {"grass", {1500.0f, 0.0f, -1200.0f, 1.0f}, kPoint, false},
        {"halfway_line", {0.0f, 0.0f, -2200.0f, 1.0f}, kWhitest, false},
        {"ball", {900.0f, 66.0f, -1800.0f - 66.0f, 1.0f}, kPoint, false},
        {"humanoid_lit", mv.OnFigure(0.0f, 172.0f, -10.5f), kPoint, false},
        {"humanoid_shade", mv.OnFigure(10.5f, 172.0f, 0.0f), kPoint, false},
        {"line_strip", {0.35f * 512, 0.14f * 512, 0, 0}, kYellowest, true},
    };
    auto score = [](Fit fit, std::uint32_t c) {
        const int r = int(c & 0xFF), g = int(c >> 8 & 0xFF), b = int(c >> 16 & 0xFF);
        return fit == kWhitest ? std::min({r, g, b}) : r + g - 2 * b;
    };
    std::uint32_t seen[6] = {};
    for (int i = 0; i < 6; ++i) {
        int x = 0, y = 0;
        const bool in = probes[i].screen ? (x = int(probes[i].world.x), y = int(probes[i].world.y), true)
                                         : Project(mv.camera, probes[i].world, &x, &y);
        seen[i] = in ? mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, x, y) & 0xFFFFFF : 0;
        for (int dy = -2; in && probes[i].fit != kPoint && dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const std::uint32_t c = mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, x + dx, y + dy) & 0xFFFFFF;
                if (score(probes[i].fit, c) > score(probes[i].fit, seen[i])) seen[i] = c;
            }
        std::printf("probe %s %d %d 0x%06x\n", probes[i].name, x, y, seen[i]);
    }
    auto r = [](std::uint32_t c) { return int(c & 0xFF); };
    auto g = [](std::uint32_t c) { return int(c >> 8 & 0xFF); };
    auto b = [](std::uint32_t c) { return int(c >> 16 & 0xFF); };
    auto sum = [&](std::uint32_t c) { return r(c) + g(c) + b(c); };
    const bool grassGreen = g(seen[0]) > r(seen[0]) + 20 && g(seen[0]) > b(seen[0]) + 20;
    const bool lineWhite = r(seen[1]) > 160 && g(seen[1]) > 160 && b(seen[1]) > 160;
    const bool litBrighter = sum(seen[3]) > sum(seen[4]) + 30;
    const bool stripShown = r(seen[5]) > 150 && g(seen[5]) > 150 && b(seen[5]) < 120;
    std::printf("grass %s, line %s, lit side %s, line strip %s\n", grassGreen ? "green" : "NOT GREEN",
                lineWhite ? "white" : "NOT WHITE", litBrighter ? "brighter than the shaded" : "NOT BRIGHTER",
                stripShown ? "shown" : "NOT SHOWN");
    failures += !grassGreen + !lineWhite + !litBrighter + !stripShown;
    const bool written = kvoGsDumpVram(dir + "/meshes.png", fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512);
    std::printf("wrote %s/meshes.png%s\n", dir.c_str(), written ? "" : " (FAILED)");
    if (!written) ++failures;
    scene.Unload();
    std::printf("%s\n", failures ? "meshes FAILED" : "meshes done");
    return failures ? 1 : 0;
}


// The pixel of the current colour buffer at (x, y), RGB.
std::uint32_t Pixel(int x, int y) {
    View& view = View::m_instance;
    const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
    if (x < 0 || y < 0 || x >= 512 || y >= 512) return 0;
    return Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, x, y) & 0xFFFFFF;
}

struct SceneProbe {
    const char* name;
    Vec4 world;
    bool whitest;  // the whitest pixel within two of the point (thin things)
};

// Draws the scene through the camera and reads the probes into seen.
bool DrawSceneView(DemoScene& scene, const Camera& camera, const std::vector<SceneProbe>& probes,
                   std::vector<std::uint32_t>& seen, bool print) {
    View& view = View::m_instance;
    DrawList list;
    scene.Draw(list, view, camera);
    view.SendFrameAndFlip(list.End(), nullptr, 1);
    bool ok = kvoDmaLastError(KVO_DMA_VIF1).empty();
    if (!ok) std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
    seen.clear();
    for (const SceneProbe& p : probes) {
        int x = -1, y = -1;
        const bool in = Project(camera, p.world, &x, &y);
        std::uint32_t c = in ? Pixel(x, y) : 0;
        for (int dy = -2; in && p.whitest && dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const std::uint32_t o = Pixel(x + dx, y + dy);
                auto lo = [](std::uint32_t v) { return std::min({v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF}); };
                if (lo(o) > lo(c)) c = o;
            }
        seen.push_back(c);
        if (print) std::printf("probe %s %d %d 0x%06x\n", p.name, x, y, c);
    }
    return ok;
}

struct WeatherPicture {
    std::string name;
    int weather;
    int frames;
    bool effects;
};

// The wide view after some frames of weather (and of the stand's effects):
// the effects step as in a match and the picture is written and reported.
bool DrawWeatherPicture(DemoScene& scene, const Camera& camera, const std::string& dir, const WeatherPicture& w) {
    Weather::SetCurrentWeather(w.weather, 0, 45);
    Weather::SetUpWeather(scene.scene, "outgame\\");
    if (w.effects) {
        LensFlare::LoadTemplates();
        std::printf("floodlight flares %d\n", CreateFloodlightFlares(*scene.scene));
        CreateStadiumEffects(*scene.scene);
        for (int kind = 1; kind <= 6; ++kind) TriggerEffectSet(kind, 1.0f, 5.0f);
    }
    TexManager::UploadPendingTextures();
    for (int f = 0; f < w.frames; ++f) {
        Weather::UpdateWeatherDrift(false);
        Weather::UpdateWeatherEffects(&camera, 1.0f);
        UpdateActiveStadiumEffects(1.0f);
        LensFlare::UpdateAll(camera);
    }
    std::vector<std::uint32_t> none;
    const bool ok = DrawSceneView(scene, camera, {}, none, false);
    const int particles = Weather::LiveParticles() + StadiumEffectParticles();
    const int busy = StadiumEffectsBusy() + [] {
        int n = 0;
        for (int i = 0; i < Weather::EffectCount(); ++i) n += Weather::Effect(i)->IsBusy() ? 1 : 0;
        return n;
    }();
    std::printf("picture %s particles %d busy %d light %.2f\n", w.name.c_str(), particles, busy, GetLightLevel());
    const bool written = kvoGsDumpVram(dir + "/" + w.name + ".png",
                                       static_cast<std::uint32_t>(View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer()) & 0x1FF) * 32,
                                       8, KVO_GS_PSMCT32, 0, 0, 512, 512);
    const bool any = particles > 0 || (w.weather < 2 && !w.effects);
    if (!any) std::printf("error: %s has no particles\n", w.name.c_str());
    ReleaseStadiumEffects(*scene.scene);
    LensFlare::ReleaseLensFlares();
    Weather::ReleaseWeather();
    ParticleEffect::ClearQueue();
    return ok && written && any;
}

int SceneCheck(const std::string& dir, const std::string& disc, bool fog, const std::vector<WeatherPicture>& pictures) {
    std::filesystem::create_directories(dir);
    if (!OpenDiscAndView(disc)) return 1;
    int failures = 0;
    DemoScene scene;
    if (!scene.Load()) {
        std::printf("error: the scene's files did not all load\n");
        ++failures;
    }
    std::printf("scene: %d stadium nodes, %d render-list nodes, main graph %d nodes, special %d\n",
                StadiumSceneNodeCount(), scene.scene->m_RenderList.Count(), scene.graphs[0]->ChildCount(),
                scene.graphs[1]->ChildCount());
    std::printf("pattern %d wear %s\n", gPitchSelection.m_Pattern, gPitchSelection.m_Wear);
    // The demo's grey fog (the weather sets the real one).
    SetFogColour(150, 150, 156, 0x80);
    SetFogRange(6000.0f, 20000.0f);
    SetFogAmounts(0.0f, 0.75f);
    SetFogEnabled(fog);

    Pitch::Create(1.0f);
    const float halfL = Pitch::Instance()->length * 50.0f, halfW = Pitch::Instance()->width * 50.0f;
    Pitch::Destroy();
    const float stripe = 2 * halfL / 18;
    const float front = halfW + 600.0f;
    Camera wide;
    PlaceWideStandView(wide);
    const std::vector<SceneProbe> mainProbes = {
        {"stripe_a", {-halfL + stripe * 6.5f, 0, -1700, 1}, false},
        {"stripe_b", {-halfL + stripe * 7.5f, 0, -1700, 1}, false},
        {"centre_line", {0, 0, -1700, 1}, true},
        {"post", {-halfL - 6, 150, -372, 1}, true},
        {"through_net", {-halfL - 120, 40, 150, 1}, false},
        {"stand", {0, 100 + 90 * 4 + 45, front + 110 * 4, 1}, false},
        {"far_stand", {halfL, 100 + 90 * 11 + 45, front + 110 * 11, 1}, false},
    };
    std::vector<std::uint32_t> seen, plain;
    scene.scene->RefreshAll();
    if (!DrawSceneView(scene, wide, mainProbes, seen, true)) ++failures;
    if (!kvoGsDumpVram(dir + "/scene_main.png", static_cast<std::uint32_t>(View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer()) & 0x1FF) * 32, 8,
                       KVO_GS_PSMCT32, 0, 0, 512, 512))
        ++failures;
    auto r = [](std::uint32_t c) { return int(c & 0xFF); };
    auto g = [](std::uint32_t c) { return int(c >> 8 & 0xFF); };
    auto b = [](std::uint32_t c) { return int(c >> 16 & 0xFF); };
    auto green = [&](std::uint32_t c) { return g(c) > r(c) + 20 && g(c) > b(c) + 20; };
    auto white = [&](std::uint32_t c) { return r(c) > 170 && g(c) > 170 && b(c) > 170; };
    const std::uint32_t sky = 0xC8A078;
    const bool stripes = green(seen[0]) && green(seen[1]) && seen[0] != seen[1];
    const bool lines = white(seen[2]) && white(seen[3]);
    const bool net = seen[4] != sky && !white(seen[4]) && g(seen[4]) >= r(seen[4]);
    const bool stand = seen[5] != sky && !green(seen[5]) && seen[6] != sky;
    // The far stand without fog: the same view drawn again.
    SetFogEnabled(!fog);
    DrawSceneView(scene, wide, mainProbes, plain, false);
    SetFogEnabled(fog);
    const bool fogged = plain[6] != seen[6];
    std::printf("stripes %s, line and post %s, through the net %s, stand %s, far stand %s without fog (0x%06x)\n",
                stripes ? "two greens" : "NOT TWO GREENS", lines ? "white" : "NOT WHITE", net ? "grass" : "NOT GRASS",
                stand ? "shown" : "NOT SHOWN", fogged ? "differs" : "DOES NOT DIFFER", plain[6]);
    failures += !stripes + !lines + !net + !stand + !fogged;
    // The first view drawn again so that the picture is the one probed.
    DrawSceneView(scene, wide, mainProbes, seen, false);
    kvoGsDumpVram(dir + "/scene_main.png", static_cast<std::uint32_t>(View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer()) & 0x1FF) * 32, 8,
                  KVO_GS_PSMCT32, 0, 0, 512, 512);

    std::printf("picture scene_main particles %d busy %d light %.2f\n", Weather::LiveParticles() + StadiumEffectParticles(),
                StadiumEffectsBusy(), GetLightLevel());
    scene.AddCloseObjects();
    Camera close;
    close.m_FocalLength = 3.0f;
    close.LookAt(Vec4{-4150.0f, 230.0f, -650.0f, 1.0f}, Vec4{-halfL, 110.0f, 40.0f, 1.0f});
    close.UpdateMatrices();
    const std::vector<SceneProbe> closeProbes = {
        {"grass", {-5000, 0, -400, 1}, false},
        {"humanoid", {-4800, 140, -180, 1}, false},
        {"ball", {-4750, 18, 120, 1}, false},
        {"ribbon", {-4870, 30, -480, 1}, false},
        {"net_post", {-halfL - 6, 150, 372, 1}, true},
    };
    if (const auto* ribbon = dynamic_cast<const DemoRibbonNode*>(scene.own.back()))
        std::printf("ribbon: %d vertices in %d batches, %d instance%s\n", ribbon->m_Buffer.VertexCount(),
                    ribbon->m_pNode->BatchCount(), ribbon->InstanceCount(), ribbon->InstanceCount() == 1 ? "" : "s");
    if (!DrawSceneView(scene, close, closeProbes, seen, true)) ++failures;
    const bool closeGrass = green(seen[0]);
    const bool figure = seen[1] != seen[0] && !green(seen[1]);
    const bool ball = seen[2] != seen[0] && !green(seen[2]);
    const bool ribbon = r(seen[3]) > 150 && g(seen[3]) > 70 && b(seen[3]) < 80;
    std::printf("close: grass %s, figure %s, ball %s, ribbon %s\n", closeGrass ? "green" : "NOT GREEN",
                figure ? "shown" : "NOT SHOWN", ball ? "shown" : "NOT SHOWN", ribbon ? "shown" : "NOT SHOWN");
    failures += !closeGrass + !figure + !ball + !ribbon;
    if (!kvoGsDumpVram(dir + "/scene_close.png", static_cast<std::uint32_t>(View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer()) & 0x1FF) * 32, 8,
                       KVO_GS_PSMCT32, 0, 0, 512, 512))
        ++failures;
    // The close view again as a cutscene shows it: the grass in its layers.
    {
        auto groundLevel = [] {
            GsMemory& mem = Gs::Instance().Memory();
            const auto fbp = static_cast<std::uint32_t>(View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer()) & 0x1FF);
            double sum = 0.0;
            for (std::uint32_t y = 400; y < 512; y += 2)
                for (std::uint32_t x = 0; x < 512; x += 2) {
                    const std::uint32_t c = mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, x, y);
                    sum += (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF);
                }
            return sum / (3.0 * 256 * 56);
        };
        const double plainLevel = groundLevel();
        gGrassSuspended = false;
        std::vector<std::uint32_t> layered;
        DrawSceneView(scene, close, closeProbes, layered, false);
        gGrassSuspended = true;
        const double layeredLevel = groundLevel();
        const bool differs = std::fabs(layeredLevel - plainLevel) > 1.0;
        std::printf("close: grass level %.1f plain, %.1f in layers (%s)\n", plainLevel, layeredLevel,
                    differs ? "differs" : "DOES NOT DIFFER");
        failures += !differs;
        if (!kvoGsDumpVram(dir + "/scene_close_layers.png",
                           static_cast<std::uint32_t>(View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer()) & 0x1FF) * 32,
                           8, KVO_GS_PSMCT32, 0, 0, 512, 512))
            ++failures;
    }
    std::printf("wrote %s/scene_main.png, scene_close.png, scene_close_layers.png\n", dir.c_str());
    for (const WeatherPicture& w : pictures) {
        if (!DrawWeatherPicture(scene, wide, dir, w)) ++failures;
    }
    scene.Unload();
    std::printf("%s\n", failures ? "scene FAILED" : "scene done");
    return failures ? 1 : 0;
}


// The stadium's effects on europe1's pitch, seen from the near touchline
// towards the far stand: a player's foot sliding across the grass three
// times (the path a slide tackle's ankle takes) lays its skid marks and
// throws up mud, he breathes (in the snow), the far roof's flags blow in
// the wind, the floodlights flare, the sign on the roof turns and the
// chimney behind it smokes; pictures at frame 0 and frame 60.
Vec4 s_EffectsFoot{0.0f, 0.0f, 0.0f, 1.0f};
bool EffectsFootPoint(const PlayerModel*, int, Vec4& out) {
    out = s_EffectsFoot;
    return true;
}
// The slider and 21 others stand in a row near the touchline, looking
// along +z: slot 0 breathes from above the sliding foot.
bool EffectsHead(int slot, Matrix44& head, Vec4& motion) {
    head = Matrix44{};
    head.m[0][0] = head.m[1][1] = head.m[2][2] = head.m[3][3] = 1.0f;
    head.m[3][0] = slot == 0 ? s_EffectsFoot.x + 40.0f : -1500.0f + 45.0f * static_cast<float>(slot);
    head.m[3][1] = 160.0f;
    head.m[3][2] = slot == 0 ? s_EffectsFoot.z : -150.0f;
    motion = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    return true;
}

int EffectsCheck(const std::string& dir, const std::string& disc, int weather, bool night) {
    std::filesystem::create_directories(dir);
    if (!OpenDiscAndView(disc)) return 1;
    int failures = 0;
    DemoScene scene;
    if (night) scene.stadiumPath = "resources\\stadiums/europe1_n_c\\";
    Weather::SetCurrentWeather(weather, night ? 1 : 0, 45);
    if (!scene.Load()) {
        std::printf("error: the scene's files did not all load\n");
        ++failures;
    }
    static const char* const kWeatherNames[] = {"CLEAR", "OVERCAST", "RAIN", "SNOW"};
    Replayable::ClearRegistry();
    SkidMarkManager::ms_FootPoint = &EffectsFootPoint;
    BreathNode::ms_Head = &EffectsHead;
    auto* skids = new SkidMarkManager(scene.scene, kWeatherNames[std::clamp(weather, 0, 3)]);
    std::printf("skid picture %s\n", skids->TrailPicture().c_str());
    LensFlare::LoadTemplates();
    auto* flags = new StadiumFlagsAndFloodlights(false);
    scene.scene->AddNode(flags, 9);
    std::printf("roof flags %d floodlight flares %d\n", flags->FlagCount(), flags->FlareCount());
    // A toilet roll thrown from the far stand's front rows (never in a match).
    ToiletRolls* rolls = ToiletRolls::CreateOnce();
    scene.scene->AddNode(rolls, 24);
    rolls->Throw(0, Vec4{-600.0f, 400.0f, 4100.0f, 1.0f});
    scene.scene->RefreshAll();
    TexManager::UploadPendingTextures();
    Camera view;
    view.m_FocalLength = 1.6f;
    view.LookAt(Vec4{-900.0f, 420.0f, -1500.0f, 1.0f}, Vec4{-300.0f, 900.0f, 4000.0f, 1.0f});
    view.UpdateMatrices();
    // Three slides side by side: 40, 70 and 120 units long.
    struct Slide {
        float x, z, length;
    };
    const Slide slides[] = {{-1100.0f, -400.0f, 40.0f}, {-1000.0f, -400.0f, 70.0f}, {-900.0f, -400.0f, 120.0f}};
    int person = 0;
    int mudSeen = 0;
    auto* model = reinterpret_cast<PlayerModel*>(&person);
    const Vec4 flagAt = flags->FlagCount() > 0 ? Vec4{flags->FlagMatrix(0).m[3][0], flags->FlagMatrix(0).m[3][1] - 60.0f,
                                                      flags->FlagMatrix(0).m[3][2] + 0.0f, 1.0f}
                                               : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    const std::vector<SceneProbe> probes = {
        {"grass", {-1200.0f, 0.0f, -350.0f, 1.0f}, false},
        {"skid", {-900.0f, 0.0f, -330.0f, 1.0f}, false},
        {"roof_flag", flagAt, true},
        {"flare", {-0.25f * 5850.0f, 1740.0f, 3850.0f, 1.0f}, true},
        {"cloud", {0.0f, 0.0f, 1500.0f, 1.0f}, false},
        {"vam", {350.0f, 1970.0f, 4300.0f, 1.0f}, false},
    };
    auto drawAndProbe = [&](const char* name) {
        for (LensFlare* f : LensFlare::All()) f->Update(view);
        std::vector<std::uint32_t> seen;
        if (!DrawSceneView(scene, view, probes, seen, true)) ++failures;
        if (!kvoGsDumpVram(dir + "/" + name,
                           static_cast<std::uint32_t>(View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer()) & 0x1FF) * 32,
                           8, KVO_GS_PSMCT32, 0, 0, 512, 512))
            ++failures;
        return seen;
    };
    // One frame of everything the match steps, drawn or not.
    auto step = [&]() {
        skids->Update();
        skids->StepEffects(1.0f);
        StepStadiumEffectNodes(1.0f, false);
        flags->UpdateWind(false);
        ClothGrid::UpdateAll();
        const ParticleEffect* mud = skids->Spray()->Effect(0);
        mudSeen = std::max(mudSeen, mud ? mud->LiveCount() : 0);
        // Every frame is drawn, as in a match (the cloud moves as it is).
        for (LensFlare* f : LensFlare::All()) f->Update(view);
        std::vector<std::uint32_t> unused;
        if (!DrawSceneView(scene, view, {}, unused, false)) ++failures;
    };
    const std::vector<std::uint32_t> first = drawAndProbe("effects_0.png");
    int frame = 0;
    for (const Slide& slide : slides) {
        s_EffectsFoot = Vec4{slide.x, 0.0f, slide.z, 1.0f};
        skids->OnSkidStart(model, SkidMarkManager::kSlideAnkleData, 1);
        for (int f = 0; f <= 15; ++f, ++frame) {
            s_EffectsFoot.z = slide.z + slide.length * static_cast<float>(f) / 15.0f;
            step();
        }
        skids->StopForPlayer(1);
    }
    for (; frame < 60; ++frame) step();
    // The last slide's mud is still in the air in the second picture.
    skids->OnSkidStart(model, SkidMarkManager::kSlideAnkleData, 1);
    for (int f = 0; f < 4; ++f) {
        s_EffectsFoot.x -= 5.0f;
        step();
    }
    const std::vector<std::uint32_t> seen = drawAndProbe("effects_60.png");
    int segments = 0;
    for (int s = 0; s < SkidMarks::kSegments; ++s) {
        const Vec4 a = skids->Marks()->VertexPosition(4 * s), b = skids->Marks()->VertexPosition(4 * s + 3);
        segments += (a.x != b.x || a.z != b.z) ? 1 : 0;
    }
    const ParticleEffect* mud = skids->Spray()->Effect(0);
    int smoke = 0;
    for (int i = 0; i < SceneParticleEffectCount(); ++i) smoke += SceneParticleEffect(i)->LiveCount();
    const int breath = CurrentBreathNode() ? CurrentBreathNode()->LiveCount() : 0;
    std::printf("particles mud %d breath %d smoke %d (mud at most %d while sliding)\n", mud ? mud->LiveCount() : 0,
                breath, smoke, mudSeen);
    std::printf("skid segments %d\n", segments);
    std::printf("vertex-animated objects %d\n", VertexAnimObjectCount());
    const ThrownObject::Item& roll = rolls->GetItem(0);
    std::printf("thrown roll %s at %.0f %.0f %.0f\n", roll.state == ThrownObject::kFlying ? "flying" : roll.state == ThrownObject::kLanded ? "landed" : "gone",
                roll.position.x, roll.position.y, roll.position.z);
    auto level = [](std::uint32_t c) { return int(c & 0xFF) + int(c >> 8 & 0xFF) + int(c >> 16 & 0xFF); };
    // In the snow the trail is the snow's churned grey, lighter than the
    // grass; otherwise darker.
    const bool darker = seen.size() == probes.size() && (weather == 3 ? level(seen[1]) > level(seen[0]) + 30
                                                                      : level(seen[1]) + 30 < level(seen[0]));
    std::printf("trail %s than the grass\n", darker ? (weather == 3 ? "lighter (snow)" : "darker") : "NOT AS IT SHOULD BE");
    const char* const moved[] = {"roof_flag", "cloud", "vam"};
    for (int k = 0; k < 3; ++k) {
        const int i = k == 0 ? 2 : k == 1 ? 4 : 5;
        const bool differs = first.size() == seen.size() && first[i] != seen[i];
        // The cloud's shadow falls by day only.
        const bool expected = k == 1 && night ? !differs : differs;
        std::printf("%s %s between the pictures\n", moved[k], differs ? "differs" : "does not differ");
        failures += !expected;
    }
    // The floodlights burn at night: a flare brighter than the sky there
    // once it has faded in; none by day, and no cloud at night.
    if (night) {
        const int gain = seen.size() == probes.size() ? level(seen[3]) - level(first[3]) : 0;
        const bool bright = flags->FlareCount() > 0 && gain >= 15;
        std::printf("flare %s (+%d over the sky)\n", bright ? "bright" : "NOT BRIGHT", gain);
        failures += !bright;
    } else if (flags->FlareCount() != 0) {
        std::printf("FLARES BY DAY\n");
        ++failures;
    }
    const bool breathRight = weather == 3 ? breath > 0 : breath == 0;
    std::printf("breath %s\n", breathRight ? (weather == 3 ? "in the cold" : "none out of the cold") : "WRONG");
    failures += !darker + (segments != 4) + (mudSeen == 0) + (smoke == 0) + !breathRight;
    scene.scene->RemoveNode(flags);
    delete flags;
    scene.scene->RemoveNode(rolls);
    delete rolls;
    delete skids;
    BreathNode::ms_Head = nullptr;
    // The floodlights' flares belong to the lens-flare system, as in the match.
    LensFlare::ReleaseLensFlares();
    scene.Unload();
    std::printf("%s\n", failures ? "effects FAILED" : "effects done");
    return failures ? 1 : 0;
}

// The match's scene at a stadium of the list, by day or night, in a
// weather, seen wide from the main stand (stadium.png), the east stand's
// screen with the scoreboard (screen.png), and its shadow map
// (shadowmap.png).
struct StadiumOptions {
    std::string name = "europe1";
    int weather = 0;
    bool night = false, overhead = false;
};

bool s_Overhead = false;

// The stadium of the list's index picked as the front end leaves it, and
// the folder of its scene ("resources\\PATH\\").
std::string PickStadium(Stadiums& list, int index) {
    list.SavePickedStadium(static_cast<unsigned char>(index));
    std::string path = std::string("resources\\") + Stadiums::m_PickedStadium.m_Path + "\\";
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The stadium's scene with its boards' adverts; false (and said) when a
// file did not load.
bool LoadStadiumScene(DemoScene& scene, const std::string& path) {
    scene.stadiumPath = path;
    scene.withBoards = true;
    if (scene.Load()) return true;
    std::printf("error: the scene's files did not all load\n");
    return false;
}

// ------------------------------------------------------------ benches

// The benches by the near touch line with the walk-on people: a view from
// the pitch over both benches, probed on the home manager, an away
// substitute and the grass, drawn again with the bench staff hidden (as a
// cut-scene hides them) to see that the probes were the people. With
// --cutscene the staff stay hidden and only the plain people are drawn.
int BenchesCheck(const std::string& dir, const std::string& disc, bool cutscene) {
    std::filesystem::create_directories(dir);
    if (!OpenDiscAndView(disc)) return 1;
    int failures = 0;
    Stadiums list;
    DemoScene scene;
    if (!LoadStadiumScene(scene, PickStadium(list, 0))) ++failures;
    SetFogEnabled(false);
    Pitch::Create(1.0f);
    const float halfW = Pitch::Instance()->width * 50.0f;
    Pitch::Destroy();
    WalkOns* walkOns = WalkOns::Create();
    scene.scene->RefreshAll();
    int plain = 0;
    for (const WalkOnPerson& p : *walkOns) plain += walkOns->m_Entries[std::size_t(p.m_Entry)].kind == 0 ? 1 : 0;
    Camera view;
    view.m_Far = 40000.0f;
    view.LookAt(Vec4{0.0f, 700.0f, -(halfW - 3200.0f), 1.0f}, Vec4{0.0f, 60.0f, -(halfW + 200.0f), 1.0f});
    view.UpdateMatrices();
    const std::vector<SceneProbe> probes = {
        {"manager_home", {-1000.0f, 120.0f, -(halfW + 90.0f), 1}, false},
        {"sub_away", {1040.0f, 120.0f, -(halfW + 300.0f) + 115.0f, 1}, false},
        {"grass", {400.0f, 0.0f, -(halfW - 600.0f), 1}, false},
    };
    if (cutscene) walkOns->StaffInCutscene();
    std::vector<std::uint32_t> seen, without;
    // Two frames: the first chooses the levels and uploads the pictures.
    DrawSceneView(scene, view, probes, seen, false);
    if (!DrawSceneView(scene, view, probes, seen, true)) ++failures;
    const int drawn = walkOns->DrawnCount();
    std::printf("walkons people %d drawn %d plain %d\n", walkOns->m_PersonCount, drawn, plain);
    const std::uint32_t fbp = static_cast<std::uint32_t>(View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer()) & 0x1FF);
    if (!kvoGsDumpVram(dir + (cutscene ? "/benches_cutscene.png" : "/benches.png"), fbp * 32, 8, KVO_GS_PSMCT32, 0, 0,
                       512, 512))
        ++failures;
    // The same view without the bench staff: the probes on them change.
    walkOns->StaffInCutscene();
    DrawSceneView(scene, view, probes, without, false);
    const int drawnWithout = walkOns->DrawnCount();
    walkOns->CutsceneEnded();
    const bool staffChanged = seen[0] != without[0] && seen[1] != without[1];
    std::printf("without the staff: drawn %d, manager 0x%06x sub 0x%06x\n", drawnWithout, without[0], without[1]);
    if (walkOns->m_PersonCount < 16) {
        std::printf("fail: %d people, 16 or more wanted\n", walkOns->m_PersonCount);
        ++failures;
    }
    if (!cutscene && (!staffChanged || drawn <= drawnWithout)) {
        std::printf("fail: the bench staff were not drawn at the probes\n");
        ++failures;
    }
    if (cutscene && (staffChanged || drawn != drawnWithout)) {
        std::printf("fail: the hidden bench staff were drawn\n");
        ++failures;
    }
    delete walkOns;
    LensFlare::ReleaseLensFlares();
    scene.Unload();
    std::printf(failures ? "benches failed\n" : "benches done\n");
    return failures ? 1 : 0;
}

int StadiumCheck(const std::string& dir, const std::string& disc, const StadiumOptions& o) {
    std::filesystem::create_directories(dir);
    if (!OpenDiscAndView(disc)) return 1;
    int failures = 0;
    // The pick as the front end leaves it: the stadium, the time of day and
    // the weather of the match.
    gMatchData.m_Settings.m_TimeOfDay.m_Setting = gMatchData.m_Settings.m_TimeOfDay.m_Resolved = o.night ? 1 : 0;
    gMatchData.m_Settings.m_Weather.m_Setting = o.weather;
    gMatchData.m_Settings.m_Weather.m_Resolved = o.weather;
    Stadiums list;
    int index = -1;
    for (int i = 0; i < list.GetNumberOfStadiums(); ++i) {
        const std::string d = list.GetStadium(static_cast<unsigned char>(i))->GetDirectory();
        if (d == o.name || (d.size() > o.name.size() && d.compare(d.size() - o.name.size(), o.name.size(), o.name) == 0 &&
                            d[d.size() - o.name.size() - 1] == '/'))
            index = i;
    }
    if (index < 0) {
        std::printf("error: no stadium %s in the list\n", o.name.c_str());
        return 1;
    }
    const std::string path = PickStadium(list, index);
    s_Overhead = o.overhead;
    StadiumViewHooks hooks;
    hooks.overhead = [] { return s_Overhead ? 1 : 0; };
    SetStadiumViewHooks(hooks);
    DemoScene scene;
    if (!LoadStadiumScene(scene, path)) ++failures;
    std::printf("stadium %s: %s, weather %d, %s%s\n", o.name.c_str(), path.c_str(), o.weather, o.night ? "night" : "day",
                o.overhead ? ", overhead" : "");
    StadiumShadowMap* map = StadiumShadow::CurrentMap();
    if (map) map->PostFrame();
    SetFogEnabled(false);
    Pitch::Create(1.0f);
    const float halfL = Pitch::Instance()->length * 50.0f, halfW = Pitch::Instance()->width * 50.0f;
    Pitch::Destroy();
    const float front = halfW + 600.0f;
    Camera wide;
    PlaceWideStandView(wide);
    const Vec4 sunny{1500, 0, 1000, 1}, shaded{1500, 0, halfW - 500, 1};
    const std::vector<SceneProbe> probes = {
        {"sky", {0, 3000, front + 9000, 1}, false},
        {"far_stand", {halfL * 0.5f, 100 + 90 * 9 + 45, front + 110 * 9, 1}, false},
        {"roof", {0, 1700, front + 400, 1}, false},
        {"sunny_grass", sunny, false},
        {"shaded_grass", shaded, false},
        {"stripe_a", {-halfL + 580.0f * 6.5f, 0, -1700, 1}, false},
        {"stripe_b", {-halfL + 580.0f * 7.5f, 0, -1700, 1}, false},
        {"line", {0, 0, -1700, 1}, true},
    };
    std::vector<std::uint32_t> seen;
    scene.scene->RefreshAll();
    if (!DrawSceneView(scene, wide, probes, seen, true)) ++failures;
    const std::uint32_t fbp = static_cast<std::uint32_t>(View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer()) & 0x1FF);
    if (!kvoGsDumpVram(dir + "/stadium.png", fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512)) ++failures;
    {
        // The east stand's screen with the scoreboard on it, in a view of its own.
        Camera toScreen;
        toScreen.m_FocalLength = 2.3f;
        toScreen.m_Far = 40000.0f;
        toScreen.LookAt(Vec4{0.0f, 1800.0f, 0.0f, 1.0f}, Vec4{halfL + 1480.0f, 1670.0f, 0.0f, 1.0f});
        toScreen.UpdateMatrices();
        std::vector<std::uint32_t> screenSeen;
        DrawSceneView(scene, toScreen, {}, screenSeen, true);
        const std::uint32_t screenFbp =
            static_cast<std::uint32_t>(View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer()) & 0x1FF);
        if (!kvoGsDumpVram(dir + "/screen.png", screenFbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512)) ++failures;
    }
    const float lightSunny = StadiumShadow::ProjectIntoShadowMap(map, sunny, true);
    const float lightShaded = StadiumShadow::ProjectIntoShadowMap(map, shaded, true);
    std::printf("light sunny %.2f shaded %.2f\n", lightSunny, lightShaded);
    if (map)
        std::printf("shadow map: %d drawn, bounds %.0f,%.0f to %.0f,%.0f, %zu receivers\n", map->m_Renders, map->m_BoundsMin.x,
                    map->m_BoundsMin.z, map->m_BoundsMax.x, map->m_BoundsMax.z,
                    StadiumShadow::CurrentNode() ? StadiumShadow::CurrentNode()->m_Instances.m_Instances.size() : 0);
    int drawn = 0, hidden = 0, openShown = 0, closedShown = 0, roofsShown = 0, roofs = 0;
    for (const StadiumNode* part : StadiumParts()) {
        const bool shown = part->ShownNow();
        (shown ? drawn : hidden) += 1;
        if (part->m_RoofKind == 2) openShown += shown ? 1 : 0;
        if (part->m_RoofKind == 3) closedShown += shown ? 1 : 0;
        if (part->m_RoofKind >= 1 && part->m_RoofKind <= 3) roofs += 1, roofsShown += shown ? 1 : 0;
    }
    std::printf("parts drawn %d hidden %d\n", drawn, hidden);
    int patterns = 0;
    for (const char* layer : gPitchSelection.m_Patterns) patterns += layer != nullptr ? 1 : 0;
    const bool jungle = Stadiums::m_PickedStadium.m_Class == Stadium::CLASS_JUNGLE;
    if (jungle)
        std::printf("pattern none wear none\n");
    else
        std::printf("pattern %d wear %s\n", gPitchSelection.m_Pattern, gPitchSelection.m_Wear);
    // The shadow map as a grey picture.
    if (map) {
        std::vector<std::uint8_t> rgba(map->m_Buffer.size() * 4);
        for (std::size_t i = 0; i < map->m_Buffer.size(); ++i) {
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = map->m_Buffer[i];
            rgba[i * 4 + 3] = 255;
        }
        if (!kvoWritePngRgba(dir + "/shadowmap.png", rgba.data(), StadiumShadowMap::kWidth, StadiumShadowMap::kHeight))
            ++failures;
    }
    auto r = [](std::uint32_t c) { return int(c & 0xFF); };
    auto g = [](std::uint32_t c) { return int(c >> 8 & 0xFF); };
    auto b = [](std::uint32_t c) { return int(c >> 16 & 0xFF); };
    auto sum = [&](std::uint32_t c) { return r(c) + g(c) + b(c); };
    auto green = [&](std::uint32_t c) { return g(c) > r(c) + 20 && g(c) > b(c) + 20; };
    auto white = [&](std::uint32_t c) { return r(c) > 170 && g(c) > 170 && b(c) > 170; };
    const std::uint32_t sky = 0xC8A078;
    std::vector<std::pair<std::string, bool>> checks = {
        {"far stand neither green nor the sky", !green(seen[1]) && seen[1] != sky && seen[1] != 0},
    };
    if (jungle) {
        checks.push_back({"no patterns, no wear, no white line", patterns == 0 && !white(seen[7])});
    } else {
        checks.push_back({"stripes two greens", green(seen[5]) && green(seen[6]) && seen[5] != seen[6]});
        checks.push_back({"line white", white(seen[7])});
    }
    if (o.night) {
        checks.push_back({"no map by night", map == nullptr && lightSunny == 1.0f && lightShaded == 1.0f});
    } else {
        checks.push_back({"shaded grass darker than sunny", sum(seen[4]) + 20 < sum(seen[3]) && lightShaded < lightSunny});
    }
    if (o.overhead) checks.push_back({"the roofs hidden overhead", roofs > 0 && roofsShown == 0});
    if (o.name == "asia1") {
        const bool wet = o.weather == 2 || o.weather == 3;
        checks.push_back({wet ? "the open roof hidden, the closed one shown" : "the open roof shown, the closed one hidden",
                          o.overhead || (wet ? openShown == 0 && closedShown > 0 : openShown > 0 && closedShown == 0)});
        checks.push_back({"the roofs keep the rain off", gStadiumNoWeather});
    }
    for (const auto& [what, ok] : checks) {
        std::printf("%s: %s\n", what.c_str(), ok ? "yes" : "NO");
        failures += ok ? 0 : 1;
    }
    std::printf("wrote %s/stadium.png, screen.png%s\n", dir.c_str(), map ? ", shadowmap.png" : "");
    scene.Unload();
    SetStadiumViewHooks(StadiumViewHooks{});
    std::printf("%s\n", failures ? "stadium FAILED" : "stadium done");
    return failures ? 1 : 0;
}
}  // namespace

bool OpenRenderView(const std::string& disc) { return OpenDiscAndView(disc); }

int BmpCheck(const std::string& dir, const std::string& disc);
int PeopleCheck(const std::string& dir, const std::string& disc, const std::string& clip, int frames);
int PlayerCheck(const std::string& dir, const std::string& disc, const std::string& clip, int side, int slot);
int CutscenePersonCheck(const std::string& dir, const std::string& disc, const std::string& clip, int type);
int KitCheck(const std::string& dir, const std::string& disc);
int CrowdCheck(const std::string& dir, const std::string& disc, int weather);
int StandsCheck(const std::string& dir, const std::string& disc, int attendance, int kind, bool flash);
int NetCheck(const std::string& dir, const std::string& disc, float speed);
int PitchsideCheck(const std::string& dir, const std::string& disc);
int VolumeCheck(const std::string& dir);
int CameraView(const std::string& dir, const std::string& disc, bool (*open)(const std::string&));
int SpriteCheck(const std::string& dir, const std::string& disc, bool (*open)(const std::string&));
int NodesCheck(const std::string& dir, const std::string& disc, bool (*open)(const std::string&));
int OsdCheck(const std::string& dir, const std::string& disc, bool (*open)(const std::string&));
int BoardsCheck(const std::string& dir, const std::string& disc, bool (*open)(const std::string&));
int WipeCheck(const std::string& dir, const std::string& disc, int id, bool (*open)(const std::string&));
int DofCheck(const std::string& dir, const std::string& disc, int copies, bool (*open)(const std::string&));
int HudCheck(const std::string& dir, const std::string& disc, const std::string& timeline,
             bool (*open)(const std::string&));

const char kUsage[] =
    "usage: rendertool frame DIR | rendertool card DIR [--disc D] | rendertool bmp DIR [--disc D] |\n"
    "       rendertool kit DIR [--disc D] | rendertool movie DIR [--disc D] |\n"
    "       rendertool meshes DIR [--disc D] [--light L] | rendertool camera DIR [--disc D] |\n"
    "       rendertool scene DIR [--disc D] [--no-fog] [--weather N] [--frames N] [--effects] |\n"
    "       rendertool volumes DIR |\n"
    "       rendertool people DIR [--disc D] [--clip NAME] [--frames N] [--player SIDE SLOT] [--type T] |\n"
    "       rendertool crowd DIR [--disc D] [--weather W] |\n"
    "       rendertool sprites DIR [--disc D] | rendertool nodes DIR [--disc D] |\n"
    "       rendertool osd DIR [--disc D] | rendertool wipe DIR --id N [--disc D] |\n"
    "       rendertool dof DIR --copies C [--disc D] | rendertool hud DIR [--timeline NAME] [--disc D] |\n"
    "       rendertool stadium DIR [--disc D] [--stadium NAME] [--weather W] [--night] [--overhead] |\n"
    "       rendertool effects DIR [--disc D] [--weather W] [--night] | rendertool boards DIR [--disc D] |\n"
    "       rendertool benches DIR [--disc D] [--cutscene] |\n"
    "       rendertool stands DIR [--disc D] [--attendance A] [--request KIND] [--flash] |\n"
    "       rendertool net DIR [--disc D] [--shot SPEED] | rendertool pitchside DIR [--disc D]\n";

int main(int argc, char** argv) {
    if (HelpAsked(argc, argv)) return ShowUsage(kUsage, true);
    if (argc == 3 && std::string(argv[1]) == "frame") return Frame(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "volumes") return VolumeCheck(argv[2]);
    if ((argc == 3 || argc == 5) && std::string(argv[1]) == "bmp") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        if (argc == 5 && std::string(argv[3]) == "--disc") disc = argv[4];
        return BmpCheck(argv[2], disc);
    }
    if ((argc == 3 || argc == 5) && std::string(argv[1]) == "kit") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        if (argc == 5 && std::string(argv[3]) == "--disc") disc = argv[4];
        return KitCheck(argv[2], disc);
    }
    if ((argc == 3 || argc == 5) && std::string(argv[1]) == "card") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        if (argc == 5 && std::string(argv[3]) == "--disc") disc = argv[4];
        return Card(argv[2], disc);
    }
    if ((argc == 3 || argc == 5) && std::string(argv[1]) == "movie") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        if (argc == 5 && std::string(argv[3]) == "--disc") disc = argv[4];
        return Movie(argv[2], disc);
    }
    if ((argc == 3 || argc == 5) && std::string(argv[1]) == "camera") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        if (argc == 5 && std::string(argv[3]) == "--disc") disc = argv[4];
        return CameraView(argv[2], disc, &OpenDiscAndView);
    }
    if ((argc == 3 || argc == 5) && std::string(argv[1]) == "nodes") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        if (argc == 5 && std::string(argv[3]) == "--disc") disc = argv[4];
        return NodesCheck(argv[2], disc, &OpenDiscAndView);
    }
    if ((argc == 3 || argc == 5) && std::string(argv[1]) == "osd") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        if (argc == 5 && std::string(argv[3]) == "--disc") disc = argv[4];
        return OsdCheck(argv[2], disc, &OpenDiscAndView);
    }
    if (argc >= 3 && std::string(argv[1]) == "hud") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        std::string timeline;
        for (int i = 3; i < argc; i += 2) {
            if (i + 1 >= argc) return ShowUsage(kUsage, false);
            if (std::string(argv[i]) == "--disc") disc = argv[i + 1];
            else if (std::string(argv[i]) == "--timeline") timeline = argv[i + 1];
            else return ShowUsage(kUsage, false);
        }
        return HudCheck(argv[2], disc, timeline, &OpenDiscAndView);
    }
    if (argc >= 3 && (std::string(argv[1]) == "wipe" || std::string(argv[1]) == "dof")) {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        const bool wipe = std::string(argv[1]) == "wipe";
        int value = wipe ? -1 : 4;
        for (int i = 3; i + 1 < argc; i += 2) {
            if (std::string(argv[i]) == "--disc") disc = argv[i + 1];
            else if (std::string(argv[i]) == (wipe ? "--id" : "--copies")) value = std::atoi(argv[i + 1]);
            else return ShowUsage(kUsage, false);
        }
        if (wipe && value < 0) return ShowUsage(kUsage, false);
        return wipe ? WipeCheck(argv[2], disc, value, &OpenDiscAndView) : DofCheck(argv[2], disc, value, &OpenDiscAndView);
    }
    if ((argc == 3 || argc == 5) && std::string(argv[1]) == "boards") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        if (argc == 5 && std::string(argv[3]) == "--disc") disc = argv[4];
        return BoardsCheck(argv[2], disc, &OpenDiscAndView);
    }
    if ((argc == 3 || argc == 5) && std::string(argv[1]) == "sprites") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        if (argc == 5 && std::string(argv[3]) == "--disc") disc = argv[4];
        return SpriteCheck(argv[2], disc, &OpenDiscAndView);
    }
    if (argc >= 3 && std::string(argv[1]) == "stands") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        int attendance = 100, kind = 0;
        bool flash = false;
        for (int i = 3; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--disc" && i + 1 < argc) disc = argv[++i];
            else if (a == "--attendance" && i + 1 < argc) attendance = std::clamp(std::atoi(argv[++i]), 0, 100);
            else if (a == "--request" && i + 1 < argc) kind = std::clamp(std::atoi(argv[++i]), 0, 5);
            else if (a == "--flash") flash = true;
            else return ShowUsage(kUsage, false);
        }
        return StandsCheck(argv[2], disc, attendance, kind, flash);
    }
    if ((argc == 3 || argc == 5) && std::string(argv[1]) == "pitchside") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        if (argc == 5 && std::string(argv[3]) == "--disc") disc = argv[4];
        else if (argc == 5) return ShowUsage(kUsage, false);
        return PitchsideCheck(argv[2], disc);
    }
    if (argc >= 3 && std::string(argv[1]) == "net") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        float speed = 25.0f;
        for (int i = 3; i + 1 < argc; i += 2) {
            if (std::string(argv[i]) == "--disc") disc = argv[i + 1];
            else if (std::string(argv[i]) == "--shot") speed = std::clamp(static_cast<float>(std::atof(argv[i + 1])), 1.0f, 60.0f);
            else return ShowUsage(kUsage, false);
        }
        return NetCheck(argv[2], disc, speed);
    }
    if (argc >= 3 && std::string(argv[1]) == "crowd") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        int weather = 0;
        for (int i = 3; i + 1 < argc; i += 2) {
            if (std::string(argv[i]) == "--disc") disc = argv[i + 1];
            else if (std::string(argv[i]) == "--weather") weather = std::clamp(std::atoi(argv[i + 1]), 0, 3);
            else return ShowUsage(kUsage, false);
        }
        return CrowdCheck(argv[2], disc, weather);
    }
    if (argc >= 3 && std::string(argv[1]) == "meshes") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        float light = 0.0f;
        for (int i = 3; i + 1 < argc; i += 2) {
            if (std::string(argv[i]) == "--disc") disc = argv[i + 1];
            else if (std::string(argv[i]) == "--light") light = static_cast<float>(std::atof(argv[i + 1]));
        }
        return Meshes(argv[2], disc, light);
    }
    if (argc >= 3 && std::string(argv[1]) == "scene") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        bool fog = true, effects = false;
        int weather = -1, frames = 100;
        for (int i = 3; i < argc; ++i) {
            if (std::string(argv[i]) == "--disc" && i + 1 < argc) disc = argv[++i];
            else if (std::string(argv[i]) == "--no-fog") fog = false;
            else if (std::string(argv[i]) == "--weather" && i + 1 < argc) weather = std::atoi(argv[++i]);
            else if (std::string(argv[i]) == "--frames" && i + 1 < argc) frames = std::max(std::atoi(argv[++i]), 0);
            else if (std::string(argv[i]) == "--effects") effects = true;
        }
        std::vector<WeatherPicture> pictures;
        if (weather >= 0 || effects) {
            pictures.push_back({"scene_weather" + std::to_string(std::max(weather, 0)) + (effects ? "_effects" : ""),
                                std::clamp(weather, 0, 3), frames, effects});
        } else {
            pictures.push_back({"scene_rain", 2, 100, false});
            pictures.push_back({"scene_snow", 3, 100, false});
            pictures.push_back({"scene_effects", 0, 100, true});
        }
        return SceneCheck(argv[2], disc, fog, pictures);
    }
    if (argc >= 3 && std::string(argv[1]) == "effects") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        int weather = 0;
        bool night = false;
        for (int i = 3; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--disc" && i + 1 < argc) disc = argv[++i];
            else if (a == "--weather" && i + 1 < argc) weather = std::clamp(std::atoi(argv[++i]), 0, 3);
            else if (a == "--night") night = true;
            else return ShowUsage(kUsage, false);
        }
        return EffectsCheck(argv[2], disc, weather, night);
    }
    if (argc >= 3 && std::string(argv[1]) == "stadium") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        StadiumOptions o;
        for (int i = 3; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--disc" && i + 1 < argc) disc = argv[++i];
            else if (a == "--stadium" && i + 1 < argc) o.name = argv[++i];
            else if (a == "--weather" && i + 1 < argc) o.weather = std::clamp(std::atoi(argv[++i]), 0, 3);
            else if (a == "--night") o.night = true;
            else if (a == "--overhead") o.overhead = true;
            else return ShowUsage(kUsage, false);
        }
        return StadiumCheck(argv[2], disc, o);
    }
    if (argc >= 3 && std::string(argv[1]) == "benches") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        bool cutscene = false;
        for (int i = 3; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--disc" && i + 1 < argc) disc = argv[++i];
            else if (a == "--cutscene") cutscene = true;
            else return ShowUsage(kUsage, false);
        }
        return BenchesCheck(argv[2], disc, cutscene);
    }
    if (argc >= 3 && std::string(argv[1]) == "people") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        std::string clip = "stand";
        int frames = 30, side = -1, slot = 0, type = -1;
        for (int i = 3; i + 1 < argc; i += 2) {
            if (std::string(argv[i]) == "--disc") disc = argv[i + 1];
            else if (std::string(argv[i]) == "--clip") clip = argv[i + 1];
            else if (std::string(argv[i]) == "--frames") frames = std::max(1, std::atoi(argv[i + 1]));
            else if (std::string(argv[i]) == "--type") type = std::atoi(argv[i + 1]);
            else if (std::string(argv[i]) == "--player" && i + 2 < argc) {
                side = std::atoi(argv[i + 1]);
                slot = std::atoi(argv[i + 2]);
                ++i;
            }
        }
        if (type >= 0) return CutscenePersonCheck(argv[2], disc, clip, type);
        if (side >= 0) return PlayerCheck(argv[2], disc, clip, side, slot);
        return PeopleCheck(argv[2], disc, clip, frames);
    }
    return ShowUsage(kUsage, false);
}
