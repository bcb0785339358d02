// The relay's frame reader over a byte stream, as the relay server and the
// kit's relay client read their connection.
#include "platform/netkit/GasFrames.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    for (;;) {
        GasWireFrame f;
        std::size_t used = 0;
        if (ReadGasFrame(data + at, size - at, f, &used) != GasFrameRead::kFrame) break;
        if (used == 0 || used > size - at) __builtin_trap();
        at += used;
        std::uint32_t word = 0;
        GetGasU32(f.payload, 0, &word);
    }
    return 0;
}
