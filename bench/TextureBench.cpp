// Streamed textures drawn into one draw list: each draw places the texture
// in its streaming area, queues its upload and selects it. Budget: 500
// draws in at most 1 ms (5% of a 20 ms frame).
#include "platform/dma/DmaChain.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsMemory.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/View.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/BitMap.h"
#include "render/images/RenderTarget.h"
#include "render/images/TexManager.h"

#include "BenchView.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_TextureDrawStreamed(benchmark::State& state) {
    SetUpBenchView(true);
    constexpr int kDraws = 500;
    std::vector<Texture*> textures;
    for (int i = 0; i < kDraws; ++i) {
        auto* image = new BitMap(true);
        image->m_Width = image->m_Height = 16;
        image->m_PixelFormat = KVO_GS_PSMCT32;
        image->m_ClutFormat = 0xFF;
        image->AllocateTextureData();
        image->m_TexelSize = MemBytes(16, 16, KVO_GS_PSMCT32);
        const int id = TexManager::AddTex(image, ("bench" + std::to_string(i)).c_str(), Texture::kStreamed,
                                          Texture::kStreamed, nullptr, false);
        textures.push_back(TexManager::GetTexture(id));
    }
    for (auto _ : state) {
        state.PauseTiming();
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
        TexManager::DeallocateAllStreamedTextures();
        state.ResumeTiming();
        DrawList list;
        list.BeginOnDrawHeap();
        for (Texture* t : textures) t->Draw(list, nullptr);
        const std::uint32_t uploads = gUploadStream.m_UploadCount;
        const bool overflowed = list.Overflowed() || gUploadStream.Overflowed();
        benchmark::DoNotOptimize(list.End());
        if (overflowed || uploads == 0) {
            state.SkipWithError("the draws did not all reach their streams");
            break;
        }
    }
    TexManager::RemoveAllTextures();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}
BENCHMARK(BM_TextureDrawStreamed)->Unit(benchmark::kMicrosecond);

// The weather tint over the match's 256-colour palettes (kits, faces, flags,
// boards: 48 here), each tinted from its untinted copy. Budget: 2 ms.
void BM_TintAllPalettes(benchmark::State& state) {
    SetUpBenchView(true);
    for (int i = 0; i < 48; ++i) {
        auto* image = new BitMap(true);
        image->m_Width = image->m_Height = 64;
        image->m_PixelFormat = KVO_GS_PSMT8;
        image->m_ClutFormat = KVO_GS_PSMCT32;
        image->AllocateTextureData();
        image->m_TexelSize = MemBytes(64, 64, KVO_GS_PSMT8);
        image->m_ClutSize = 1024;
        for (int e = 0; e < 1024; ++e) image->m_pClut[e] = static_cast<std::uint8_t>(e * 7 + i);
        TexManager::AddTex(image, ("palette" + std::to_string(i)).c_str(), Texture::kStreamed, Texture::kStreamed,
                           nullptr, false);
    }
    TexManager::m_WeatherTint = {1, 96, 112, 4};
    for (auto _ : state) TexManager::ApplyWeatherTint(1);
    TexManager::m_WeatherTint = {};
    TexManager::RemoveAllTextures();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}
BENCHMARK(BM_TintAllPalettes)->Unit(benchmark::kMicrosecond);

// A 256 x 256 32-bit render target with three mip levels: drawn into (a
// cleared layer and one sprite over it), its levels made from level 0 and
// the screen's layer resumed, the graphics stand-in's work included.
// Budget: 1 ms.
void FillBenchTarget(void*, RenderTarget&, DrawList& list, TextureList*) {
    list.OpenCnt(0x11000000, 0x50000000);
    list.OpenDirect();
    list.AppendGifTag(4, true, 0, 1, 0xE);
    list.AppendAd(KVO_GS_PRIM, 6);
    list.AppendAd(KVO_GS_RGBAQ, 0x80306090ull);
    list.AppendAd(KVO_GS_XYZ2, (0x8000 - 64 * 16) | std::uint64_t(0x8000 - 64 * 16) << 16);
    list.AppendAd(KVO_GS_XYZ2, (0x8000 + 64 * 16) | std::uint64_t(0x8000 + 64 * 16) << 16);
    list.CloseTag();
}

void BM_RenderTargetMips(benchmark::State& state) {
    SetUpBenchView(true);
    RenderTarget target("bench_target", 256, 256, KVO_GS_PSMCT32, 3, false);
    target.SetDrawCallback(&FillBenchTarget, nullptr);
    // Above the display's buffers and their Z buffer.
    VramArena arena{0x300000, 0x300000, 0x3F0000, 0x300000};
    target.PlaceInArena(arena);
    if (!target.IsPlaced()) state.SkipWithError("the target found no room");
    for (auto _ : state) {
        state.PauseTiming();
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
        state.ResumeTiming();
        DrawList list;
        list.BeginOnDrawHeap();
        target.AddDrawPackets(list, nullptr);
        SendChainOnVif1(DmaChainStart(list.End()));
        WaitForGraphicsDma();
    }
    TexManager::RemoveAllTextures();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}
BENCHMARK(BM_RenderTargetMips)->Unit(benchmark::kMicrosecond);

}  // namespace
