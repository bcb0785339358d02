#include "match/AiRandom.h"

constinit AiRandom AiRandom::gIntegers(1);
constinit AiRandom AiRandom::gFloats(1);

std::uint32_t AiRandom::Step()
{
    // Add with end-around carry: the sum modulo 2^32 - 1.
    const std::uint64_t wide = static_cast<std::uint64_t>(m_current) + m_previous;
    std::uint32_t s = static_cast<std::uint32_t>(wide);
    if ((wide >> 32) != 0) {
        s += 1;
    }
    m_previous = m_current;
    m_current = s;
    return s;
}

int AiRandom::Next()
{
    return static_cast<int>(Step() & 0x7fffffffu);
}

float AiRandom::NextUnit()
{
    const float u = static_cast<float>(Step() & 0x7fffffffu) * (1.0f / 2147483648.0f);
    // Draws above 2^31 - 64 round to 2^31 in a float; keep the result below 1.
    return u < 1.0f ? u : 0.99999994f;
}

int AiRandom::Range(int n)
{
    const int draw = Next();
    // n = 0 would divide by zero; n = -1 gives 0 as any remainder by -1 does.
    if (n == 0 || n == -1) {
        return 0;
    }
    return draw % n;
}

float AngleAdd(float a, float b)
{
    float s = a + b;
    if (s < 0.0f) {
        s += kAiTwoPiAdd;
    } else if (s > kAiTwoPiAdd) {
        s -= kAiTwoPiAdd;
    }
    return s;
}

float AngleDifference(float a, float b)
{
    float d = a - b;
    if (d > kAiPi) {
        d -= kAiTwoPi;
    } else if (d < -kAiPi) {
        d += kAiTwoPi;
    }
    return d;
}

float AngleDifferencePositive(float a, float b)
{
    float d = a - b;
    if (d > kAiTwoPi) {
        d -= kAiTwoPi;
    } else if (d < 0.0f) {
        d += kAiTwoPi;
    }
    return d;
}
