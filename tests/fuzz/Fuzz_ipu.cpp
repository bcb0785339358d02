// The image unit's IDEC decoder over hostile pictures: each input is a
// picture stream (control byte, macroblocks), decoded in both output formats
// into room for a few macroblocks only.
#include "platform/ipu/Ipu.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int kMacroblocks = 8;
    std::vector<std::uint8_t> out(kMacroblocks * 1024);
    kvoIpuDecodePicture(data, size, false, out.data(), kMacroblocks);
    kvoIpuDecodePicture(data, size, true, out.data(), kMacroblocks);
    return 0;
}
