// The 8-byte header at the start of the save block: the magic "P30N" and an
// additive checksum over the rest of the block.
//
// Block layout (little-endian): offset 0, 4 bytes: "P30N"; offset 4, 4 bytes:
// the checksum; offset 8 on: the saved data. The checksum is the 32-bit
// wrapping sum of every data byte taken as a signed value (-128 to 127).
#pragma once

#include <cstddef>
#include <cstdint>

class SaveHeader {
public:
    static constexpr std::size_t kSize = 8;

    SaveHeader();

    // Writes the magic at offset 0 and the checksum of offsets 8 to
    // totalSize - 1 at offset 4, and returns the checksum. A block shorter
    // than the header has no room for it: nothing is written, the refusal
    // goes to the debug channel and 0 is returned.
    static std::uint32_t Finalise(std::uint8_t* block, std::size_t totalSize);
    // The checksum of the data bytes; 0 when totalSize is 8 or less.
    static std::uint32_t Sum(const std::uint8_t* block, std::size_t totalSize);

    char m_Magic[4];
    std::uint32_t m_Checksum;
};
