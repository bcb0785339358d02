// The run-length code of one recorded frame: the word-wise difference of
// two snapshots packed as groups of up to 64 values, each group of one
// class: 0 (all zero, no bytes), 1 (one signed byte each) or 2 (four bytes
// each, little-endian). The stream starts with its length in bytes (16
// bits), and the last word is packed twice so that a group never ends on a
// lone value of a smaller class.
#pragma once

#include <cstdint>

namespace ReplayPacker {

// Packs the w words of diff (w >= 1) into out (capacity bytes). Returns the
// packed size (stream length + 2) or 0 when it would not fit.
std::uint32_t Pack(const std::uint32_t* diff, std::uint32_t w, std::uint8_t* out, std::uint32_t capacity);

// Unpacks a stream of size bytes into at most w words of diff. Returns the
// values produced minus one (w for a stream Pack made of w words), or -1
// when the stream is not well formed.
int Unpack(const std::uint8_t* in, std::uint32_t size, std::uint32_t* diff, std::uint32_t w);

}  // namespace ReplayPacker
