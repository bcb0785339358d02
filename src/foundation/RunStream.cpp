/*
 * Unpacks data in which a flag word tells, item by item, whether a literal byte or a two-byte
 * back-reference follows. The size from the header fixes where output ends, so decoding stops
 * there even in the middle of a group.
 */
#include "foundation/RunStream.h"

#include "tools/common/DataFormats.h"

namespace {
namespace RunF = DataFormat::RunStream;
}

std::uint32_t RunStreamSize(const void* source, std::size_t sourceSize) {
    if (!source || sourceSize < RunF::kHeaderSize) return 0;
    const auto* s = static_cast<const std::uint8_t*>(source);
    return std::uint32_t(s[0]) | std::uint32_t(s[1]) << 8 | std::uint32_t(s[2]) << 16;
}

long RunStreamDecompress(const void* source, std::size_t sourceSize, void* destination, std::size_t capacity) {
    std::uint32_t size = RunStreamSize(source, sourceSize);
    // The length is tested again because a size of 0 can mean either a short source or an empty
    // stream; the empty stream returns 0.
    if (sourceSize < RunF::kHeaderSize || size > capacity || (size && !destination)) return -1;
    const auto* in = static_cast<const std::uint8_t*>(source) + RunF::kHeaderSize;
    const std::uint8_t* inEnd = static_cast<const std::uint8_t*>(source) + sourceSize;
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint8_t* const start = out;
    std::uint8_t* const end = out + size;
    while (out < end) {
        if (inEnd - in < long(RunF::kFlagWordSize)) return -1;
        std::uint32_t flags = std::uint32_t(in[0]) << 24 | std::uint32_t(in[1]) << 16 | std::uint32_t(in[2]) << 8 | in[3];
        in += RunF::kFlagWordSize;
        // The low two bits set how this group's references split between length and distance; the
        // items use the bits from the top down.
        const unsigned s = flags & 3;
        for (unsigned item = 0; item < RunF::kItemsPerGroup && out < end; ++item) {
            if (!(flags & (0x80000000u >> item))) {
                if (in >= inEnd) return -1;
                *out++ = *in++;
                continue;
            }
            if (inEnd - in < 2) return -1;
            unsigned d = unsigned(in[0]) << 8 | in[1];
            in += 2;
            // With s = 2 and d = 0x1805, the top 4 bits give length 1 + kMinMatch and the low 12
            // give distance 2053 + 1 = 2054.
            std::size_t length = (d >> (14 - s)) + RunF::kMinMatch;
            std::size_t distance = (d & (16383u >> s)) + 1;
            if (distance > std::size_t(out - start)) return -1;
            if (length > std::size_t(end - out)) length = std::size_t(end - out);
            const std::uint8_t* from = out - distance;
            // Copied forwards a byte at a time because the ranges may overlap: distance 1 repeats
            // the last byte.
            for (std::size_t i = 0; i < length; ++i) out[i] = from[i];
            out += length;
        }
    }
    return long(size);
}
