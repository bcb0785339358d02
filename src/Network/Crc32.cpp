#include "Network/Crc32.h"

#include <zlib.h>

std::uint32_t CalcCrc32(const void* data, std::size_t length)
{
    if (length == 0) return 0xFFFFFFFFu;
    // zlib's crc32 inverts its register on the way in and out; ours keeps
    // the register as it ends, which is the complement of zlib's value.
    uLong crc = crc32_z(0L, static_cast<const Bytef*>(data), length);
    return ~static_cast<std::uint32_t>(crc);
}
