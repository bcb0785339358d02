// The challenge score password's own values. The game builds the password
// from them and the checking site undoes it with the same values, so both
// take them from here: change one and every password given out before no
// longer checks.
#pragma once

#include <cstdint>

namespace ChallengePasswordValues {

// Characters in a password: six check characters, then six base-62 digits
// of the code word.
constexpr int kLength = 12;
constexpr int kCheckCharacters = 6;
constexpr int kDigits = 6;
// The check string the six check characters are picked from.
constexpr int kCheckLength = 24;

// Random masks XORed into the tally before it is laid into the code word.
constexpr int kMaskingPasses = 3;

// The random value r is 12 bits (0-4094); the tally 20.
constexpr int kRandomBits = 12;
constexpr int kTallyBits = 20;
constexpr std::uint32_t kRandomRange = 4095;

// Bit j of the code word takes the next bit of r when kTakesRandom[j], else
// the next bit of the masked tally (each read from its lowest bit upward).
constexpr bool kTakesRandom[32] = {
    true,  false, false, true,  false, false, true,  false,  // 0-7
    true,  false, false, true,  false, false, true,  false,  // 8-15
    false, true,  false, true,  false, false, true,  false,  // 16-23
    false, true,  false, false, true,  false, true,  false,  // 24-31
};

// Position pairs swapped in turn once the twelve characters stand.
constexpr int kSwapCount = 9;
constexpr int kSwaps[kSwapCount][2] = {{0, 11}, {1, 6}, {2, 9}, {3, 7}, {4, 10}, {5, 8}, {0, 5}, {2, 11}, {1, 3}};

// Characters easily misread, and what stands for each in a password.
constexpr int kConfusableCount = 4;
constexpr char kConfusables[kConfusableCount][2] = {{'0', '#'}, {'O', '*'}, {'I', '!'}, {'l', '%'}};

// The DES key's default (the 56 key bits; a setting may replace it).
constexpr std::uint64_t kDefaultDesKey = 0x3A7C19E5D2480Bull;

}  // namespace ChallengePasswordValues
