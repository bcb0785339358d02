// rendertool: checks of the renderer on the software graphics path.
//   rendertool frame DIR   builds one frame of two cleared layers (the
//                          second smaller and offset, with a sprite drawn
//                          through a draw list) over a main layer smaller
//                          than the screen (so the border is cleared),
//                          prints the frame's chain, copies the depth of a
//                          Z ramp into the alpha and writes DIR/frame.png
//                          (the frame as displayed) and DIR/alpha.png (the
//                          alpha as grey).
#include "platform/dma/Dma.h"
#include "platform/dma/DmaChainPrinter.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsDisplay.h"
#include "platform/gs/GsPng.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DmaStream.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/RenderLayer.h"
#include "render/frame/View.h"
#include "render/frame/VuMicrocodeManager.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "frame") return Frame(argv[2]);
    std::fprintf(stderr, "usage: rendertool frame DIR\n");
    return 2;
}
