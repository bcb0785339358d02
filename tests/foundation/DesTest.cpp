/*
 * Checks the des class against known key, plain text and cipher text triples, and the setting that
 * holds the challenge code key. The cipher takes one bit per byte and leaves the outer
 * permutations to its caller, so FullDes unpacks the words, permutes them, runs the cipher and
 * packs the result. The key setting is program-wide state, so its test resets it before and after.
 */
#include "foundation/Des.h"
#include "foundation/DesKeySetting.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The permutations that des leaves to its callers, from FIPS 46.
const unsigned char s_PermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43, 35, 27, 19, 11, 3,
    60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22, 14, 6,  61, 53, 45, 37,
    29, 21, 13, 5,  28, 20, 12, 4,
};
const unsigned char s_InitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4, 62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8, 57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};

// Element 0 receives bit 63, the most significant. The permutation tables count from 1 at that
// same end, hence the "- 1" wherever they are used as indexes.
void ToBits(std::uint64_t v, unsigned char bits[64]) {
    for (int i = 0; i < 64; ++i) bits[i] = static_cast<unsigned char>((v >> (63 - i)) & 1);
}

std::uint64_t FromBits(const unsigned char bits[64]) {
    std::uint64_t v = 0;
    for (int i = 0; i < 64; ++i) v = (v << 1) | bits[i];
    return v;
}

// Full DES of one block: the test adds the key's permuted choice 1 and the
// initial and final permutations around des.
std::uint64_t FullDes(std::uint64_t key, std::uint64_t block, bool encrypt) {
    unsigned char keyBits[64], schedule[56];
    ToBits(key, keyBits);
    // Entry 0 is 57, so schedule[0] comes from keyBits[56]. No multiple of 8 occurs in the table,
    // so the lowest bit of each key byte is dropped and 56 bits remain.
    for (int i = 0; i < 56; ++i) schedule[i] = keyBits[s_PermutedChoice1[i] - 1];
    des cipher;
    EXPECT_EQ(cipher.initialize(schedule), 0);

    unsigned char in[64], permuted[64], out[64];
    ToBits(block, in);
    for (int i = 0; i < 64; ++i) permuted[i] = in[s_InitialPermutation[i] - 1];
    // The block is transformed in place, so `permuted` holds the result afterwards. The second
    // argument is 1 to encrypt and 0 to decrypt.
    EXPECT_EQ(cipher.perform_magic(permuted, encrypt ? 1 : 0), 0);
    // Reading the table the other way round undoes it: entry 0 is 58, so permuted[0] goes back to
    // out[57].
    for (int i = 0; i < 64; ++i) out[s_InitialPermutation[i] - 1] = permuted[i];  // the inverse
    return FromBits(out);
}

TEST(Des, PublishedVectors) {
    struct Case {
        std::uint64_t key, plain, cipher;
    };
    const Case cases[] = {
        {0x133457799BBCDFF1ull, 0x0123456789ABCDEFull, 0x85E813540F0AB405ull},
        {0x0E329232EA6D0D73ull, 0x8787878787878787ull, 0x0000000000000000ull},
        {0x0101010101010101ull, 0x8000000000000000ull, 0x95F8A5E5DD31D900ull},
        {0x0123456789ABCDEFull, 0x4E6F772069732074ull, 0x3FA40E8A984D4815ull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FullDes(c.key, c.plain, true), c.cipher) << std::hex << c.key;
        EXPECT_EQ(FullDes(c.key, c.cipher, false), c.plain) << std::hex << c.key;
    }
}

TEST(Des, ChallengeKeySettingDefaultsToTheBuiltInKey) {
    ResetChallengeCodeDesKey();
    const std::uint64_t builtIn = GetChallengeCodeDesKey();
    EXPECT_EQ(builtIn >> 56, 0u);

    SetChallengeCodeDesKey(0xFF80000000000001ull);  // bits above 56 are not key bits
    // The top byte 0xFF is masked off. What stays is bit 55, from the 0x80 byte, and bit 0, which
    // are the two ends of the 56-bit key.
    EXPECT_EQ(GetChallengeCodeDesKey(), 0x0080000000000001ull);
    unsigned char bits[56];
    GetChallengeCodeDesKeyBits(bits);
    EXPECT_EQ(bits[0], 1);   // bit 55 first
    EXPECT_EQ(bits[55], 1);
    for (int i = 1; i < 55; ++i) EXPECT_EQ(bits[i], 0) << i;

    ResetChallengeCodeDesKey();
    EXPECT_EQ(GetChallengeCodeDesKey(), builtIn);
}

}  // namespace
