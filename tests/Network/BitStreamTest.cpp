// The bit cursor of message bodies: bit order, the message header layout,
// patching a field in place and reads that stop at the stream's end.
#include "Network/BitStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(BitStream, HeaderLayoutAndLengthPatch)
{
    // frame 25 bits, cycles 23, type 5, length 11.
    std::uint8_t buf[16];
    std::memset(buf, 0xEE, sizeof buf);
    BitStream s(buf, sizeof buf);
    s.WriteBits(5, 25);
    s.WriteBits(0, 23);
    s.WriteBits(3, 5);
    int lengthByte = s.GetByteCount(), lengthBit = s.GetBitOffset();
    EXPECT_EQ(lengthByte, 6);
    EXPECT_EQ(lengthBit, 5);
    s.WriteBits(0, 11);
    EXPECT_EQ(s.GetPosition(), 8);
    // A 13-bit body pads to 2 bytes.
    s.WriteBits(0x1ABC, 13);
    s.PadToByte();
    int length = s.GetPosition() - 8;
    EXPECT_EQ(length, 2);
    s.WriteBitsAt(10, 11, lengthByte, lengthBit);
    EXPECT_EQ(s.GetByteCount(), 10);
    EXPECT_EQ(s.GetBitOffset(), 0);
    const std::uint8_t header[8] = {0x05, 0, 0, 0, 0, 0, 0x43, 0x01};
    EXPECT_EQ(std::memcmp(buf, header, 8), 0);
    EXPECT_EQ(buf[10], 0xEE);  // nothing written past the body
    EXPECT_FALSE(s.Failed());

    BitStream r(buf, 10);
    EXPECT_EQ(r.ReadBits(25), 5u);
    EXPECT_EQ(r.ReadBits(23), 0u);
    EXPECT_EQ(r.ReadBits(5), 3u);
    EXPECT_EQ(r.ReadBits(11), 10u);
    EXPECT_EQ(r.ReadBits(13), 0x1ABCu);
    r.PadToByte();
    EXPECT_EQ(r.GetPosition(), 10);
    EXPECT_EQ(r.ReadBitsAt(11, 6, 5), 10u);
    EXPECT_EQ(r.GetPosition(), 10);
}

TEST(BitStream, ByteCompletedByAShortWrite)
{
    std::uint8_t buf[4] = {};
    BitStream s(buf, 4);
    s.WriteBits(0x1F, 5);
    s.WriteBits(0x5, 3);
    EXPECT_EQ(s.GetByteCount(), 1);
    EXPECT_EQ(s.GetBitOffset(), 0);
    EXPECT_EQ(buf[0], 0xBF);
    // Only the bits written change the target byte.
    buf[1] = 0xF0;
    s.WriteBits(0x3, 2);
    EXPECT_EQ(buf[1], 0xF3);
}

TEST(BitStream, EverythingStopsAtTheCapacity)
{
    std::uint8_t buf[3] = {0xFF, 0xFF, 0xFF};
    struct Case {
        const char* name;
        int bits;
        int skip;
        bool failed;
    } cases[] = {
        {"fills exactly", 24, 0, false},
        {"one bit past", 25, 0, true},
        {"after a skip", 9, 2, true},
        {"more than a word", 65, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitStream r(buf, 3);
        r.SkipBytes(c.skip);
        std::uint64_t v = r.ReadBits(c.bits);
        EXPECT_EQ(r.Failed(), c.failed);
        if (c.failed) {
            EXPECT_EQ(v, 0u);
        }
    }
    BitStream r(buf, 3);
    r.SkipBytes(4);
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.GetPosition(), 3);
    std::uint8_t out[4] = {1, 1, 1, 1};
    BitStream r2(buf, 3);
    r2.ReadBytes(out, 4);
    EXPECT_TRUE(r2.Failed());
    EXPECT_EQ(out[3], 0);
    // A write past the end leaves the buffer as it was.
    std::uint8_t w[2] = {0xAA, 0xAA};
    BitStream s(w, 2);
    s.WriteBits(0, 17);
    EXPECT_TRUE(s.Failed());
    EXPECT_EQ(w[0], 0xAA);
    EXPECT_EQ(w[1], 0xAA);
    EXPECT_EQ(s.ReadBitsAt(8, 1, 9), 0u);
    EXPECT_TRUE(BitStream(nullptr, 5).GetCapacity() == 0);
}

}  // namespace
