/*
 * Checks the number-to-text helpers with tables of inputs and expected strings, chosen mostly at
 * the edges of the integer and float ranges. The digit conversion takes a function that turns a
 * digit value into a character, so two such functions are defined here, one for base 62 and one
 * that makes digit zero differ from the padding.
 */
#include "foundation/Conversions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

TEST(Conversions, Itoa) {
    struct Case {
        int value;
        const char* text;
    };
    // INT_MIN has no positive counterpart in an int, so a conversion that simply negates its input
    // would overflow there.
    const Case cases[] = {
        {0, "0"}, {7, "7"}, {-42, "-42"}, {300000000, "300000000"},
        {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
    };
    for (const Case& c : cases) EXPECT_STREQ(Utils::itoa(c.value), c.text) << c.value;
}

TEST(Conversions, FloatToText) {
    struct Case {
        int decimals;
        float value;
        const char* text;
    };
    // Digits are cut, not rounded: -0.25 with one decimal becomes -2.5, then -2, and prints as
    // -0.2. The sign must be kept apart, since the whole part is zero. The last value is 2^63 -
    // 2^39, as floats just below 2^63 are 2^39 apart.
    const Case cases[] = {
        {2, 1.5f, "1.50"},
        {0, -3.7f, "-3"},
        {3, 2.5f, "2.500"},
        {1, -0.25f, "-0.2"},          // truncated toward zero, sign kept
        {2, 0.0f, "0.00"},
        {0, 123456.0f, "123456"},
        {20, 1.0f, ""},               // more than 19 decimals
        {-1, 1.0f, ""},
        {19, 1.0f, ""},               // 10^19 does not fit 64 bits
        {0, 1e30f, ""},
        {0, -1e30f, ""},
        {0, std::nanf(""), ""},
        {0, 9.2233715e18f, "9223371487098961920"},  // the largest float below 2^63
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(Utils::FloatToText(c.decimals, c.value), c.text) << c.decimals << " " << c.value;
    }
}

// Covers values 0 to 61: 10 gives 'A', 36 gives 'a' and 61 gives 'z'.
char Base62Digit(unsigned d) {
    if (d < 10) return static_cast<char>('0' + d);
    if (d < 36) return static_cast<char>('A' + d - 10);
    return static_cast<char>('a' + d - 36);
}

char LetterDigit(unsigned d) { return static_cast<char>('a' + d); }

TEST(Conversions, NumberToDigits) {
    struct Case {
        unsigned base;
        std::uint32_t value;
        int minLength;
        std::string text;
    };
    // The minimum length counts all characters: 3844 is 62 * 62, so its digits are 100 and three
    // zeros fill it to six.
    const Case cases[] = {
        {62, 0, 0, "0"},
        {62, 61, 0, "z"},
        {62, 62, 0, "10"},
        {62, 3844, 6, "000100"},
        {62, 0xFFFFFFFFu, 6, "4gfFC3"},
        {10, 1234, 2, "1234"},                     // no truncation when longer
        {2, 0xFFFFFFFFu, 0, std::string(32, '1')},
        {256 + 16, 255, 0, "FF"},                 // the base is taken modulo 256
        {256, 5, 3, ""},                          // base 0
        {257, 5, 3, ""},                          // base 1
        {1, 5, 3, ""},
    };
    for (const Case& c : cases) {
        char out[300];
        Utils::NumberToDigits(Base62Digit, c.base, c.value, out, c.minLength);
        EXPECT_EQ(std::string(out), c.text) << c.base << " " << c.value;
    }
}

TEST(Conversions, NumberToDigitsPadsWithTheCharacterZero) {
    // The buffer must hold 256 characters and the terminator.
    char out[300];
    // Zero is one digit of the digit function, the padding plain '0'.
    Utils::NumberToDigits(LetterDigit, 10, 0, out, 3);
    EXPECT_STREQ(out, "00a");
    // The padding stops at 256 characters.
    Utils::NumberToDigits(LetterDigit, 10, 0, out, 1000);
    EXPECT_EQ(std::string(out), std::string(255, '0') + "a");
}

}  // namespace
