// A float sent as an n-bit integer over a fixed range: the value is clamped
// into [minimum, maximum] and sent as the integer part of
// (value - minimum) * (2^n - 1) / (maximum - minimum); reading maps the
// integer back and clamps again.
#pragma once

#include <cstdint>

class BitStream;

namespace QuantizedValue {

std::uint32_t Encode(float value, float minimum, float maximum, int bits);
float Decode(std::uint32_t code, float minimum, float maximum, int bits);
void Write(BitStream& stream, float value, float minimum, float maximum, int bits);
float Read(BitStream& stream, float minimum, float maximum, int bits);

}  // namespace QuantizedValue
