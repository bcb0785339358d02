// The run-stream decompressor over rscomp's output and hand-made blocks.
#include "foundation/RunStream.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Block = std::vector<std::uint8_t>;

// The size takes three bytes, low byte first, followed by a 0, so a test block can declare at most
// 0xFFFFFF bytes.
Block Header(std::uint32_t size) { return {std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(size >> 16), 0}; }

// Flag words are stored high byte first, the opposite of the size in the header.
void Flags(Block& b, std::uint32_t flags) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(std::uint8_t(flags >> shift));
}

Block Decompress(const Block& in, std::size_t capacity, long* result) {
    // The 0xee filling makes output bytes that were never written stand out.
    Block out(capacity, 0xee);
    *result = RunStreamDecompress(in.data(), in.size(), out.data(), out.size());
    return out;
}

// Runs the rscomp tool on files in a temporary directory and returns the packed bytes, or an empty
// string when the tool fails.
std::string Compressed(const std::string& data, const std::vector<std::string>& options) {
    testsupport::TempDir dir;
    std::vector<std::string> args = options;
    args.push_back(dir.Write("in", data));
    args.push_back(dir.Path("out"));
    if (!testsupport::RunToolOk("rscomp", args)) return {};
    Block b = dir.Read("out");
    return std::string(b.begin(), b.end());
}

}  // namespace

TEST(RunStream, RoundTripsEveryShape) {
    std::string random(20000, '\0'), text;
    unsigned x = 12345;
    // A linear congruential sequence from a fixed start gives the same poorly compressible bytes
    // on each run. Bits 16 and up are used because the lowest bits of such a sequence repeat after
    // a few steps.
    for (char& c : random) c = char((x = x * 1103515245 + 12345) >> 16);
    for (int i = 0; i < 2000; ++i) text += "player " + std::to_string(i % 37) + " passes to " + std::to_string(i % 11) + "\n";
    const std::string runs = std::string(5000, 'a') + std::string(3, 'b') + std::string(7000, 'c');
    for (const std::string* data : std::vector<const std::string*>{&random, &text, &runs})
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{}, {"--shift", "0"}, {"--shift", "1"}, {"--shift", "2"}, {"--shift", "3"}}) {
            std::string packed = Compressed(*data, options);
            ASSERT_EQ(RunStreamSize(packed.data(), packed.size()), data->size());
            std::string out(data->size(), '\0');
            EXPECT_EQ(RunStreamDecompress(packed.data(), packed.size(), out.data(), out.size()), long(data->size()));
            EXPECT_EQ(out, *data) << (options.empty() ? "auto" : options[1]);
        }
    // A packer that stored nothing but literals would pass the round trip, so long runs must also
    // shrink to under a tenth.
    EXPECT_LT(Compressed(runs, {}).size(), runs.size() / 10);
}

TEST(RunStream, HandMadeBlocks) {
    // A first flag word of 0: 30 literals, then the next flag word.
    Block b = Header(31);
    Flags(b, 0);
    for (int i = 0; i < 30; ++i) b.push_back(std::uint8_t(i));
    Flags(b, 0);
    b.push_back(99);
    long n;
    Block out = Decompress(b, 31, &n);
    EXPECT_EQ(n, 31);
    EXPECT_EQ(out[29], 29);
    EXPECT_EQ(out[30], 99);

    // s = 2, a match word with top four bits 8 and low twelve bits 5: 11
    // bytes from 6 back.
    b = Header(17);
    // Bit 31 belongs to the first item, so bit 25 is the seventh, after six literals. The low two
    // bits are s, which leaves 30 items to a word. With s = 2 the word 0x8005 means 8 + 3 bytes
    // from 5 + 1 back. The copy is longer than its distance, so it must run forwards and read
    // bytes it has just written.
    Flags(b, 0x02000000u | 2);  // item 7 is the match
    for (int i = 0; i < 6; ++i) b.push_back(std::uint8_t('a' + i));
    b.push_back(0x80);
    b.push_back(0x05);
    out = Decompress(b, 17, &n);
    EXPECT_EQ(n, 17);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcdefabcdefabcde");

    Block empty = Header(0);
    // With a declared size of 0 nothing is written, so a null output buffer is accepted.
    EXPECT_EQ(RunStreamDecompress(empty.data(), empty.size(), nullptr, 0), 0);
    // Three bytes cannot hold the four-byte header, and the size is then given as 0.
    EXPECT_EQ(RunStreamSize(empty.data(), 3), 0u);
}

TEST(RunStream, DamagedDataIsRefusedWithinItsBuffers) {
    struct Case {
        const char* what;
        Block block;
        std::size_t capacity;
        long result;
    };
    Block past = Header(5);  // a 6-byte match where only 4 bytes are left: clamped
    // Bit 30 is the second item: one literal, then the match.
    Flags(past, 0x40000000u);
    past.push_back('x');
    past.push_back(0xc0);  // s = 0: length 3 + 3, distance 1
    past.push_back(0x00);
    Block far = Header(10);  // a distance of 2 after one byte
    Flags(far, 0x40000000u);
    far.push_back('x');
    far.push_back(0x00);
    far.push_back(0x01);
    Block first = Header(10);  // a match before anything was written
    // Bit 31 makes the very first item a match, with no output to copy from.
    Flags(first, 0x80000000u);
    first.push_back(0);
    first.push_back(0);
    Block shortInput = Header(40);  // literals run out
    Flags(shortInput, 0);
    for (int i = 0; i < 10; ++i) shortInput.push_back('q');
    Block noFlags = Header(10);
    noFlags.push_back(0);
    // The result is the number of bytes written, or -1. Only a match running past the declared
    // size is cut short; a buffer below that size, here 4 for 5, is refused.
    const Case cases[] = {
        {"match clamped to the end", past, 5, 5},
        {"distance beyond what was written", far, 10, -1},
        {"match before the start", first, 10, -1},
        {"input ends early", shortInput, 40, -1},
        {"flag word cut", noFlags, 10, -1},
        {"buffer smaller than the size", past, 4, -1},
    };
    for (const Case& c : cases) {
        Block out(c.capacity + 8, 0xee);  // 8 guard bytes behind the buffer
        EXPECT_EQ(RunStreamDecompress(c.block.data(), c.block.size(), out.data(), c.capacity), c.result) << c.what;
        // The guard bytes are checked after refusals too, since a block may fail after part of it
        // was written.
        for (std::size_t i = c.capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0xee) << c.what;
        if (c.result > 0) {
            EXPECT_EQ(std::string(out.begin(), out.begin() + c.result), "xxxxx") << c.what;
        }
    }
}
