// The checksum of the console-to-console transport: the reflected CRC-32 of
// IEEE 802.3 without its final inversion, so the complement of the usual
// CRC-32 of the same bytes ("123456789" gives 0x340BC6D9). Zero bytes give
// 0xFFFFFFFF without reading the data.
#pragma once

#include <cstddef>
#include <cstdint>

std::uint32_t CalcCrc32(const void* data, std::size_t length);
