// Integers and fixed-decimal numbers as text, and numbers as digit strings in
// an arbitrary base.
#pragma once

#include <cstdint>

namespace Utils {

// The decimal text of a signed 32-bit value ('-' first when negative). The
// text lives in a static buffer, valid until the next call.
const char* itoa(int value);

// The text of `value` with `decimals` digits after the point: the value is
// multiplied by 10 `decimals` times in single precision, truncated toward
// zero to a 64-bit integer and written with at least one integer digit, a
// '.' when decimals is not 0, and '-' first for a negative value. A count
// outside 0 to 19, or a scaled value outside the 64-bit range (or not a
// number), gives the empty text. Static buffer, valid until the next call.
const char* FloatToText(int decimals, float value);

using DigitFunction = char (*)(unsigned digit);

// Writes `value` in `base` (taken modulo 256) most significant digit first
// into `out`, each digit d as digitFunction(d), padded on the left with '0'
// up to minLength characters (at most 256), and terminated with a zero byte.
// A base below 2 (after the modulo) cannot be written: `out` gets the empty
// text. `out` must hold max(minLength, digits) + 1 bytes.
void NumberToDigits(DigitFunction digitFunction, unsigned base, std::uint32_t value, char* out,
                    int minLength);

}  // namespace Utils
