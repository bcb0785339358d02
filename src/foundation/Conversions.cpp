/*
 * Turns integers, fixed-decimal floats and numbers in other bases into text. Digits come out
 * lowest first, so itoa and FloatToText fill a static buffer from its end and return a pointer
 * into it, while NumberToDigits collects them in a local array and copies them reversed to the
 * caller's buffer.
 */
#include "foundation/Conversions.h"

#include "platform/kernel/Kernel.h"

#include <cmath>

namespace {

char s_ItoaBuffer[16];
char s_FloatBuffer[32];

// Writes the decimal digits of v ending just before `end`, returns the first.
char* WriteDigitsBackwards(char* end, std::uint64_t v) {
    // Runs at least once, so 0 gives one digit.
    do {
        *--end = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return end;
}

}  // namespace

namespace Utils {

const char* itoa(int value) {
    char* end = s_ItoaBuffer + sizeof s_ItoaBuffer - 1;
    *end = '\0';
    // The magnitude as unsigned, so that the most negative value has one.
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                        : static_cast<std::uint32_t>(value);
    char* p = WriteDigitsBackwards(end, magnitude);
    if (value < 0) *--p = '-';
    return p;
}

const char* FloatToText(int decimals, float value) {
    s_FloatBuffer[0] = '\0';
    if (decimals < 0 || decimals > 19) return s_FloatBuffer;
    float scaled = value;
    for (int i = 0; i < decimals; ++i) scaled *= 10.0f;
    // 2^63: the first magnitude that no 64-bit integer holds.
    if (!(std::fabs(scaled) < 9223372036854775808.0f)) return s_FloatBuffer;
    // NaN fails the comparison above and has already returned, so the cast gets a value it can
    // hold.
    std::int64_t whole = static_cast<std::int64_t>(scaled);
    std::uint64_t magnitude = whole < 0 ? 0u - static_cast<std::uint64_t>(whole)
                                        : static_cast<std::uint64_t>(whole);

    char* end = s_FloatBuffer + sizeof s_FloatBuffer - 1;
    *end = '\0';
    char* p = end;
    if (decimals > 0) {
        // Takes a fixed number of digits so that zeros after the point are kept: 1.0625 with two
        // decimals becomes 106, written as 6, 0, the point, then 1, which reads 1.06.
        for (int i = 0; i < decimals; ++i) {
            *--p = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        }
        *--p = '.';
    }
    p = WriteDigitsBackwards(p, magnitude);
    if (value < 0.0f) *--p = '-';
    return p;
}

void NumberToDigits(DigitFunction digitFunction, unsigned base, std::uint32_t value, char* out,
                    int minLength) {
    // Base 256 wraps to 0 and is refused; 266 counts as 10.
    base %= 256;
    if (base < 2) {
        kvoPrintf("Utils::NumberToDigits: base %u cannot be written\n", base);
        out[0] = '\0';
        return;
    }
    if (minLength > 256) minLength = 256;
    char digits[33];  // base 2 needs 32 digits for a 32-bit value
    int count = 0;
    do {
        digits[count++] = digitFunction(value % base);
        value /= base;
    } while (value != 0);
    int n = 0;
    for (int pad = minLength - count; pad > 0; --pad) out[n++] = '0';
    while (count > 0) out[n++] = digits[--count];
    out[n] = '\0';
}

}  // namespace Utils
