/*
 * Packs floats into bit fields as evenly spaced steps over a closed range and unpacks them again.
 * Write and Read are the stream forms of Encode and Decode, and nothing about the range travels,
 * so both ends must pass the same limits and bit count.
 */
#include "Network/QuantizedValue.h"

#include "Network/BitStream.h"

#include <algorithm>
#include <cmath>

namespace QuantizedValue {

namespace {
double Steps(int bits) { return double((std::uint64_t(1) << bits) - 1); }
}  // namespace

std::uint32_t Encode(float value, float minimum, float maximum, int bits)
{
    if (bits <= 0 || !(maximum > minimum)) return 0;
    // NaN goes to the minimum rather than into an undefined conversion.
    const double v = std::isnan(value) ? double(minimum) : std::clamp(double(value), double(minimum), double(maximum));
    const double steps = Steps(bits);
    // Rounds down, so 0 over -1 to 1 at 15 bits gives 16383 from 16383.5 and decodes to about
    // -0.00003.
    const double k = std::floor((v - minimum) * steps / (double(maximum) - minimum));
    return std::uint32_t(std::clamp(k, 0.0, steps));
}

float Decode(std::uint32_t code, float minimum, float maximum, int bits)
{
    if (bits <= 0 || !(maximum > minimum)) return minimum;
    const double v = double(code) * (double(maximum) - minimum) / Steps(bits) + minimum;
    return float(std::clamp(v, double(minimum), double(maximum)));
}

void Write(BitStream& stream, float value, float minimum, float maximum, int bits)
{
    stream.WriteBits(Encode(value, minimum, maximum, bits), bits);
}

float Read(BitStream& stream, float minimum, float maximum, int bits)
{
    return Decode(std::uint32_t(stream.ReadBits(bits)), minimum, maximum, bits);
}

}  // namespace QuantizedValue
