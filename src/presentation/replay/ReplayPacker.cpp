/*
 * Packs a frame's word differences into runs of one storage class and unpacks them again. Pack
 * reserves a control byte for each group, adds values while they fit the class, and fills the byte
 * in once the group closes. Unpack walks the control bytes and checks each group's size before
 * reading it. Both must agree on the control layout: class in the top two bits, count minus one in
 * the lower six.
 */
#include "presentation/replay/ReplayPacker.h"

namespace ReplayPacker {

namespace {

// Judged as signed, so 0xFFFFFFFF is -1 and needs one byte.
int ClassOf(std::uint32_t word) {
    const auto v = static_cast<std::int32_t>(word);
    if (v == 0) return 0;
    return v >= -128 && v <= 127 ? 1 : 2;
}

int Max(int a, int b) { return a > b ? a : b; }

}  // namespace

std::uint32_t Pack(const std::uint32_t* diff, std::uint32_t w, std::uint8_t* out, std::uint32_t capacity) {
    if (w == 0 || capacity < 3) return 0;
    // Value i of the w + 1 packed: the last word comes twice.
    auto value = [diff, w](std::uint32_t i) { return diff[i < w ? i : w - 1]; };
    std::uint32_t pos = 2;
    std::uint32_t control = pos++;
    int groupClass = Max(ClassOf(value(0)), ClassOf(value(1)));
    int groupCount = 0;
    auto put = [&](std::uint32_t v, int cls) {
        if (cls == 1) {
            if (pos + 1 > capacity) return false;
            out[pos++] = static_cast<std::uint8_t>(v);
        } else if (cls == 2) {
            if (pos + 4 > capacity) return false;
            for (int b = 0; b < 4; ++b) out[pos++] = static_cast<std::uint8_t>(v >> (8 * b));
        }
        return true;
    };
    if (!put(value(0), groupClass)) return 0;
    groupCount = 1;
    // Words 0, 0, 5 are packed as 0, 0, 5, 5 and give the hex bytes 04 00 01 41 05 05.
    for (std::uint32_t i = 1; i <= w; ++i) {
        const std::uint32_t v = value(i);
        const int c = ClassOf(v);
        const int after = i < w ? ClassOf(value(i + 1)) : 0;
        // A smaller value is taken in when the next one has the group's class again: 1000, 3, 1000
        // stays one group of four-byte values. The six count bits limit a group to 64.
        const bool joins = groupCount < 64 && (c == groupClass || (c < groupClass && after == groupClass));
        if (!joins) {
            out[control] = static_cast<std::uint8_t>((groupClass << 6) | (groupCount - 1));
            if (pos + 1 > capacity) return 0;
            control = pos++;
            groupClass = Max(c, after);
            groupCount = 0;
        }
        if (!put(v, groupClass)) return 0;
        ++groupCount;
    }
    out[control] = static_cast<std::uint8_t>((groupClass << 6) | (groupCount - 1));
    const std::uint32_t length = pos - 2;
    if (length > 0xFFFFu) return 0;
    out[0] = static_cast<std::uint8_t>(length);
    out[1] = static_cast<std::uint8_t>(length >> 8);
    return pos;
}

int Unpack(const std::uint8_t* in, std::uint32_t size, std::uint32_t* diff, std::uint32_t w) {
    if (size < 2) return -1;
    const std::uint32_t length = in[0] | (std::uint32_t(in[1]) << 8);
    if (length > size - 2) return -1;
    const std::uint32_t end = length + 2;
    std::uint32_t pos = 2;
    std::uint32_t produced = 0;
    while (pos < end) {
        const std::uint8_t control = in[pos++];
        const int cls = control >> 6;
        const int count = (control & 63) + 1;
        if (cls == 3) return -1;
        const std::uint32_t bytes = cls == 0 ? 0u : cls == 1 ? 1u : 4u;
        // Checked once for the whole group, so the reads below need no test of their own.
        if (std::uint64_t(bytes) * count > end - pos) return -1;
        for (int k = 0; k < count; ++k) {
            std::uint32_t v = 0;
            if (cls == 1) {
                v = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(in[pos++])));
            } else if (cls == 2) {
                v = in[pos] | (std::uint32_t(in[pos + 1]) << 8) | (std::uint32_t(in[pos + 2]) << 16) |
                    (std::uint32_t(in[pos + 3]) << 24);
                pos += 4;
            }
            // Values past w are counted but not stored; this drops the repeated last word while
            // the return value still accounts for it.
            if (produced < w) diff[produced] = v;
            ++produced;
        }
    }
    return produced == 0 ? -1 : int(produced - 1);
}

}  // namespace ReplayPacker
