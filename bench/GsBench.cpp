// The graphics stand-in's main paths against their budgets: uploads
// (>= 500 MiB/s), a layer clear (<= 0.5 ms) and the scan-out (<= 1 ms, 5%
// of a 20 ms frame), and the rasteriser: a match-view frame (<= 16.7 ms) and
// fill rates.
#include "platform/dma/Dma.h"
#include "platform/dma/DmaAddress.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsCheck.h"
#include "platform/gs/GsDisplay.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct BenchArena {
    static constexpr std::size_t kBytes = 2u << 20;
    std::uint8_t* base = static_cast<std::uint8_t*>(std::aligned_alloc(64, kBytes));
    std::size_t used = 0;
    BenchArena() {
        std::memset(base, 0, kBytes);
        kvoDmaSetArena(base, kBytes);
        Gs::Instance().Reset(true);
        kvoDmaResetAll();
    }
    ~BenchArena() {
        kvoDmaSetArena(nullptr, 0);
        std::free(base);
    }
    void Q(std::uint64_t lo, std::uint64_t hi) {
        std::memcpy(base + used, &lo, 8);
        std::memcpy(base + used + 8, &hi, 8);
        used += 16;
    }
};

// 1 MiB of CT32 texels (512 x 512) in one IMAGE packet, by a GIF chain.
void BM_GsUploadCt32(benchmark::State& state) {
    BenchArena arena;
    const std::uint32_t imageQwc = 512 * 512 * 4 / 16;
    arena.Q(kvoDmaTag(KVO_DMA_CNT, 5, 0), 0);
    arena.Q(4 | (1ull << 60), 0xE);
    arena.Q((std::uint64_t{64 * 32} << 32) | (8ull << 48), KVO_GS_BITBLTBUF);
    arena.Q(0, KVO_GS_TRXPOS);
    arena.Q(512 | (512ull << 32), KVO_GS_TRXREG);
    arena.Q(0, KVO_GS_TRXDIR);
    // Four IMAGE packets of 256 KiB (a tag's NLOOP has 15 bits).
    const std::uint32_t part = imageQwc / 4;
    for (int k = 0; k < 4; ++k) {
        arena.Q(kvoDmaTag(k == 3 ? KVO_DMA_END : KVO_DMA_CNT, part + 1, 0), 0);
        arena.Q(part | (k == 3 ? 1ull << 15 : 0) | (2ull << 58), 0);
        for (std::size_t i = 0; i < part * 16; ++i) arena.base[arena.used + i] = static_cast<std::uint8_t>(i + k);
        arena.used += part * 16;
    }
    for (auto _ : state) {
        kvoDmaSendChain(KVO_DMA_GIF, 0, false);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * imageQwc * 16);
}
BENCHMARK(BM_GsUploadCt32)->Unit(benchmark::kMillisecond);

// A render layer's clear: one 512 x 512 sprite into CT32 with Z32.
void BM_GsClearLayer(benchmark::State& state) {
    BenchArena arena;
    Gs& gs = Gs::Instance();
    gs.WriteRegister(KVO_GS_FRAME_1, 0 | (8ull << 16));
    gs.WriteRegister(KVO_GS_ZBUF_1, 256);
    gs.WriteRegister(KVO_GS_TEST_1, 0x30000);
    gs.WriteRegister(KVO_GS_XYOFFSET_1, (2048ull * 16) | ((2048ull * 16) << 32));
    gs.WriteRegister(KVO_GS_SCISSOR_1, 511ull << 16 | (511ull << 48));
    for (auto _ : state) {
        gs.WriteRegister(KVO_GS_PRIM, 6);
        gs.WriteRegister(KVO_GS_RGBAQ, 0x80402010);
        gs.WriteRegister(KVO_GS_XYZ2, (2048ull * 16) | ((2048ull * 16) << 16));
        gs.WriteRegister(KVO_GS_XYZ2, (2560ull * 16) | ((2560ull * 16) << 16));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GsClearLayer)->Unit(benchmark::kMillisecond);

// The vertical-blank scan-out of the default 512 x 512 display.
void BM_DisplayScanOut(benchmark::State& state) {
    BenchArena arena;
    for (auto _ : state) {
        kvoGsScanOut();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DisplayScanOut)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Feeds a byte stream of GIF packets to path 3.
void Feed(const std::vector<std::uint8_t>& bytes) {
    Gs::Instance().GifFeed(KVO_GIF_PATH3, bytes.data(), bytes.size() / 16);
}

// A match-view frame (budget: 60 frames/s, <= 16.7 ms): the clear and
// 30,000 textured, fogged, Z-tested triangles in strips, a fifth blended,
// replayed through the GIF parser into the GS.
void BM_GsMatchViewFrame(benchmark::State& state) {
    BenchArena arena;
    const GsMatchView view = kvoGsMakeMatchView(2026);
    Feed(view.setup);
    for (auto _ : state) {
        Feed(view.frame);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(view.triangles);
}
BENCHMARK(BM_GsMatchViewFrame)->Unit(benchmark::kMillisecond);

// One large triangle pair covering 256 x 256 pixels, sampling a bilinear
// 256 x 256 T8 texture through a CT32 CLUT; pixels per second.
void FillBench(benchmark::State& state, bool textured) {
    BenchArena arena;
    const GsMatchView view = kvoGsMakeMatchView(7);
    Feed(view.setup);
    Gs& gs = Gs::Instance();
    gs.WriteRegister(KVO_GS_TEST_1, 0x30000);
    gs.WriteRegister(KVO_GS_TEX0_1, 256 * 32 | (4ull << 14) | (static_cast<std::uint64_t>(KVO_GS_PSMT8) << 20) | (8ull << 26) |
                                        (8ull << 30) | (1ull << 34) | (264ull * 32 << 37) | (1ull << 61));
    const std::uint64_t ox = 1792 * 16, oy = 1824 * 16;
    auto vertex = [&](std::uint64_t x, std::uint64_t y, float s, float t, std::uint32_t rgba) {
        std::uint32_t sb, tb;
        std::memcpy(&sb, &s, 4);
        std::memcpy(&tb, &t, 4);
        gs.WriteRegister(KVO_GS_RGBAQ, rgba | (0x3F800000ull << 32));
        gs.WriteRegister(KVO_GS_ST, sb | (static_cast<std::uint64_t>(tb) << 32));
        gs.WriteRegister(KVO_GS_XYZ2, (ox + x * 16) | ((oy + y * 16) << 16) | (1000ull << 32));
    };
    for (auto _ : state) {
        gs.WriteRegister(KVO_GS_PRIM, 4 | (1u << 3) | (textured ? 1u << 4 : 0));
        vertex(0, 0, 0, 0, 0x80FF0000);
        vertex(256, 0, 1, 0, 0x8000FF00);
        vertex(0, 256, 0, 1, 0x800000FF);
        vertex(256, 256, 1, 1, 0x80FFFFFF);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 256 * 256);
}
void BM_GsFillBilinearT8(benchmark::State& state) { FillBench(state, true); }
void BM_GsFillGouraud(benchmark::State& state) { FillBench(state, false); }
BENCHMARK(BM_GsFillBilinearT8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GsFillGouraud)->Unit(benchmark::kMillisecond);

}  // namespace
