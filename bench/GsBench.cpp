// The graphics stand-in's main paths against their budgets: uploads
// (>= 500 MiB/s), a layer clear (<= 0.5 ms) and the scan-out (<= 1 ms, 5%
// of a 20 ms frame).
#include "platform/dma/Dma.h"
#include "platform/dma/DmaAddress.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsDisplay.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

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
