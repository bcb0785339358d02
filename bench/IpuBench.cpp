// One 256 x 96 picture decoded by the image unit into a 32-bit block image
// through the image manager's queue (the huge movie's path). Budget: 2 ms
// (10% of a 20 ms frame).
#include "foundation/MemPool.h"
#include "platform/ipu/Ipu.h"
#include "render/frame/IPUManager.h"
#include "render/frame/IPURGBBlockImage.h"
#include "tools/mkipu/IpuEncoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

void BM_IpuDecodePicture(benchmark::State& state) {
    constexpr int kW = 256, kH = 96;
    std::vector<std::uint8_t> rgb(kW * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* p = &rgb[static_cast<std::size_t>((y * kW + x) * 3)];
            // The three formulas stay inside a byte: red runs from 10 to 110, green is 120 or 160
            // in columns 32 pixels wide, and blue reaches at most 40 + 95 + 22 = 157.
            p[0] = static_cast<std::uint8_t>(60 + 50 * std::sin(x / 9.0));
            p[1] = static_cast<std::uint8_t>(((x / 32) % 2) ? 160 : 120);
            p[2] = static_cast<std::uint8_t>(40 + y + ((x * 7 + y * 13) % 23));
        }
    const auto movie = ipuenc::EncodeMovie({rgb}, kW, kH, {});
    // The size is rounded up to whole 16-byte units, so 1000 bytes would take 1008.
    auto* stream = static_cast<unsigned char*>(MemAlign(128, (movie.size() + 15) & ~std::size_t{15}));
    std::memcpy(stream, movie.data(), movie.size());
    kvoIpuResetAll();
    IPUManager::Initialise();
    IPURGBBlockImage image(kW, kH, 0, nullptr);
    for (auto _ : state) {
        // The first 16 bytes of the movie are passed over, and the length is shortened by the same
        // amount.
        IPUManager::Decompress(stream + 16, static_cast<unsigned>(movie.size() - 16), kW, kH, image, nullptr, nullptr,
                               nullptr);
        // Waits for the queued picture, so the time covers the whole decode and the pixel read
        // next is finished.
        IPUManager::Synchronise();
        benchmark::DoNotOptimize(image.m_pData[0]);
    }
    state.counters["stream_bytes"] = static_cast<double>(movie.size());
    // The manager is reset before the stream it was given is freed.
    IPUManager::Reset();
    Free(stream);
}
BENCHMARK(BM_IpuDecodePicture)->Unit(benchmark::kMillisecond);

}  // namespace
