// mkipu: writes the demo disc's image-unit movie, "screens/demo_strip.ipm":
// 30 pictures of 256 x 96, a ball crossing a striped pitch under a sky
// gradient, encoded as the unit's intra picture stream.
//
// Usage: mkipu OUTDIR
#include "common/HelpOption.h"
#include "tools/common/OutputFile.h"
#include "tools/mkipu/IpuEncoder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 256, kHeight = 96, kPictures = 30;

std::vector<std::uint8_t> Frame(int n) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth * kHeight * 3));
    const double bx = 20 + (kWidth - 40) * n / double(kPictures - 1);
    const double by = 60 - 40 * std::sin(3.14159265358979 * n / (kPictures - 1));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &rgb[static_cast<std::size_t>((y * kWidth + x) * 3)];
            double r, g, b;
            if (y < 40) {  // sky
                r = 90 + y * 2, g = 140 + y * 2, b = 230;
            } else {  // mown stripes, scrolling with the picture
                const bool light = ((x + n * 4) / 32) % 2 == 0;
                r = light ? 60 : 45, g = light ? 160 : 130, b = light ? 60 : 45;
            }
            const double d = std::hypot(x - bx, y - by);
            if (d < 9) r = g = b = 240 - d * 8;  // the ball
            p[0] = static_cast<std::uint8_t>(r);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(b);
        }
    return rgb;
}

}  // namespace

int main(int argc, char** argv) {
    if (HelpAsked(argc, argv) || argc != 2) return ShowUsage("usage: mkipu OUTDIR\n", HelpAsked(argc, argv));
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int i = 0; i < kPictures; ++i) pictures.push_back(Frame(i));
    const auto bytes = ipuenc::EncodeMovie(pictures, kWidth, kHeight, {});
    const std::string dir = std::string(argv[1]) + "/screens";
    std::filesystem::create_directories(dir);
    if (!WriteOutputFile(dir + "/demo_strip.ipm", bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mkipu: cannot write %s/demo_strip.ipm\n", dir.c_str());
        return 1;
    }
    return 0;
}
