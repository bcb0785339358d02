/*
 * Checks the eight-byte header of a save block: four magic bytes, then a little-endian checksum
 * over the bytes behind them. The tests fill blocks with known bytes, let Finalise write the
 * header in place, and compare its return value with the stored bytes and with Sum.
 */
#include "foundation/SaveHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Joins bytes 4 to 7 lowest first, whatever the host's byte order; the block must hold at least 8
// bytes.
std::uint32_t StoredChecksum(const std::vector<std::uint8_t>& block) {
    return static_cast<std::uint32_t>(block[4]) | (static_cast<std::uint32_t>(block[5]) << 8) |
           (static_cast<std::uint32_t>(block[6]) << 16) | (static_cast<std::uint32_t>(block[7]) << 24);
}

TEST(SaveHeader, ConstructedWithMagicAndZeroChecksum) {
    SaveHeader header;
    EXPECT_EQ(std::memcmp(header.m_Magic, "P30N", 4), 0);
    EXPECT_EQ(header.m_Checksum, 0u);
}

TEST(SaveHeader, SumTable) {
    struct Case {
        std::size_t size;
        std::uint8_t fill;
        std::uint32_t expected;
    };
    // In the 18-byte rows 10 bytes follow the header: 10 * -128 = -1280, kept modulo 2^32, and 10
    // * 127 = 1270.
    const Case cases[] = {
        {8, 0xFF, 0},                                   // header only
        {4, 0xFF, 0},                                   // shorter than the header
        {9, 0x01, 1},
        {108, 0xFF, static_cast<std::uint32_t>(-100)},  // -(size - 8)
        {18, 0x80, static_cast<std::uint32_t>(-1280)},  // bytes are signed
        {18, 0x7F, 1270},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> block(c.size, c.fill);
        EXPECT_EQ(SaveHeader::Sum(block.data(), block.size()), c.expected) << "size " << c.size;
    }
}

TEST(SaveHeader, FinaliseWritesMagicAndLittleEndianChecksum) {
    std::vector<std::uint8_t> block(300, 0);
    for (std::size_t i = 8; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    std::uint32_t sum = SaveHeader::Finalise(block.data(), block.size());
    EXPECT_EQ(std::memcmp(block.data(), "P30N", 4), 0);
    EXPECT_EQ(StoredChecksum(block), sum);
    EXPECT_EQ(sum, SaveHeader::Sum(block.data(), block.size()));

    // One data byte from 0x7F to 0x80 lowers the checksum by 255; the header
    // itself is not part of the sum.
    block[100] = 0x7F;
    std::uint32_t before = SaveHeader::Finalise(block.data(), block.size());
    block[100] = 0x80;
    EXPECT_EQ(SaveHeader::Finalise(block.data(), block.size()), before - 255u);
}

TEST(SaveHeader, FinaliseRefusesABlockShorterThanTheHeader) {
    std::vector<std::uint8_t> buffer(16, 0xAA);
    // The buffer is longer than the size passed, so a header written by mistake would land in
    // owned memory and show up below.
    EXPECT_EQ(SaveHeader::Finalise(buffer.data(), 5), 0u);
    for (std::uint8_t b : buffer) EXPECT_EQ(b, 0xAA);  // nothing written, not even the first bytes
    EXPECT_EQ(SaveHeader::Finalise(nullptr, 100), 0u);

    std::vector<std::uint8_t> exact(8, 0xAA);
    // A bare header also sums to 0, the same value as a refusal; only the written bytes tell the
    // two apart.
    EXPECT_EQ(SaveHeader::Finalise(exact.data(), exact.size()), 0u);
    EXPECT_EQ(std::memcmp(exact.data(), "P30N\0\0\0\0", 8), 0);
}

}  // namespace
