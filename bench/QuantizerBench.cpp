// Kit and face pictures: NeuQuant on a composed 256 x 256 kit (sampling
// factor 5, the badge trained again), budget 10 ms; the octree on a 64 x 64
// face (256 colours), budget 1 ms; a 256 x 256 RLE8 layer decoded, budget
// 0.2 ms.
#include "render/FastQuantizer.h"
#include "render/NeuQuantizer.h"
#include "render/images/BmpImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Red and white stripes under soft shading with a blue badge.
std::vector<std::uint8_t> KitPicture(int w, int h) {
    std::vector<std::uint8_t> p(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool white = (x * 8 / w) & 1;
            const double shade = 0.78 + 0.22 * std::cos((x + 0.6 * y) * 6.2831853 / w);
            const bool badge = x >= w / 8 && x < w / 8 + w / 4 && y >= h / 8 && y < h / 8 + h / 4;
            std::uint8_t* o = &p[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
            o[0] = std::uint8_t((badge ? 20 : white ? 235 : 180) * shade);
            o[1] = std::uint8_t((badge ? 40 + (x + y) % 9 * 20 : white ? 235 : 20) * shade);
            o[2] = std::uint8_t((badge ? 140 : white ? 240 : 30) * shade);
        }
    return p;
}

void BM_NeuQuantKit(benchmark::State& state) {
    const std::vector<std::uint8_t> kit = KitPicture(256, 256);
    NeuQuantRegion badge;
    badge.firstPixel = 32 * 256 + 32;
    badge.width = 64;
    badge.skip = 256 - 64;
    badge.rows = 64;
    std::vector<std::uint8_t> out(256 * 256);
    std::uint8_t palette[256][4];
    NeuQuantizer quantizer(256, 8);
    for (auto _ : state) {
        quantizer.Quantize(kit.data(), 256 * 256, 5, &badge);
        quantizer.GetPalette(palette);
        quantizer.MapPixels(kit.data(), out.data(), 256 * 256);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_NeuQuantKit)->Unit(benchmark::kMillisecond);

void BM_FastQuantize64(benchmark::State& state) {
    const std::vector<std::uint8_t> face = KitPicture(64, 64);
    std::vector<std::uint8_t> out(64 * 64);
    std::uint8_t palette[256][4];
    for (auto _ : state) {
        CFastQuantizer quantizer(256, 8);
        quantizer.ProcessImage(face.data(), 64, 64);
        quantizer.GetColorTable(palette);
        quantizer.ReduceColours(face.data(), 64 * 64, out.data(), quantizer.GetColorCount());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FastQuantize64)->Unit(benchmark::kMicrosecond);

void BM_BmpRle8Decode(benchmark::State& state) {
    // Each row: runs of 12 pixels of alternating values, then an absolute
    // run of 16 and the end of the line; the last row ends the picture.
    std::vector<std::uint8_t> file(54 + 1024, 0);
    BmpFileHeader header;
    BmpInfoHeader info;
    header.m_Type = 0x4D42;
    header.m_PixelDataOffset = 54 + 1024;
    info.m_HeaderSize = 40;
    info.m_Width = info.m_Height = 256;
    info.m_Planes = 1;
    info.m_BitsPerPixel = 8;
    info.m_Compression = kBmpRle8;
    WriteBmpHeaders(file.data(), header, info);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 240; x += 12) file.insert(file.end(), {12, std::uint8_t(x + y)});
        file.insert(file.end(), {0, 16});
        for (int k = 0; k < 16; ++k) file.push_back(std::uint8_t(k * 7 + y));
        file.insert(file.end(), {0, std::uint8_t(y == 255 ? 1 : 0)});
    }
    BmpImage rle(file.data(), std::uint32_t(file.size()), false);
    for (auto _ : state) {
        BmpImage* copy = rle.Decompress();
        benchmark::DoNotOptimize(copy->m_pPixels);
        delete copy;
    }
}
BENCHMARK(BM_BmpRle8Decode)->Unit(benchmark::kMicrosecond);

}  // namespace
