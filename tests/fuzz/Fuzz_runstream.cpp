// The run-stream decompressor: each input is a compressed block, unpacked
// into a buffer of its stored size and into one too small for it.
#include "foundation/RunStream.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> in(data, data + size);
    std::uint32_t out = RunStreamSize(in.data(), in.size());
    if (out > (4u << 20)) return 0;
    std::vector<std::uint8_t> buffer(out);
    RunStreamDecompress(in.data(), in.size(), buffer.data(), buffer.size());
    std::vector<std::uint8_t> small(out / 2);
    RunStreamDecompress(in.data(), in.size(), small.data(), small.size());
    return 0;
}
