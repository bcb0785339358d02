// The match engine's own random generators and the angle arithmetic that the
// angle intervals and the player AI rest on.
//
// Two global generators keep integer and float draws apart, so that a change
// in the number of float draws does not shift the integer sequence.
#pragma once

#include <cstdint>

class AiRandom {
public:
    static constexpr std::uint32_t kPreviousSeed = 0xb78d0945u;

    constexpr AiRandom() : AiRandom(1) {}
    constexpr explicit AiRandom(std::uint32_t value) : m_current(value), m_previous(kPreviousSeed) {}

    void Seed(std::uint32_t value)
    {
        m_current = value;
        m_previous = kPreviousSeed;
    }

    // An integer in [0, 2^31).
    int Next();
    // A float in [0, 1) (the rare draw that rounds up to 1 is kept below 1).
    float NextUnit();
    float Scaled(float scale) { return NextUnit() * scale; }
    // Next() mod n; n = 0 and n = -1 give 0.
    int Range(int n);

    std::uint32_t GetCurrent() const { return m_current; }
    std::uint32_t GetPrevious() const { return m_previous; }

    // The integer generator (Next, Range) and the float generator (Scaled).
    static AiRandom gIntegers;
    static AiRandom gFloats;
    // Seeds both from their first state, whatever was drawn before: a match
    // is a function of its seed, not of the matches before it.
    static void SeedGlobals(std::uint32_t value)
    {
        gIntegers.Seed(value);
        gFloats.Seed(value);
    }

private:
    std::uint32_t Step();

    std::uint32_t m_current;
    std::uint32_t m_previous;
};

// Angle constants: the wrap tests compare against these exact floats.
constexpr float kAiTwoPiAdd = 6.283185f;   // 2 pi as AngleAdd uses it
constexpr float kAiTwoPi = 6.2831855f;     // 2 pi everywhere else
constexpr float kAiPi = 3.1415925f;        // one unit in the last place below pi

// a + b wrapped into [0, 2 pi] by one correction step.
float AngleAdd(float a, float b);
// a - b wrapped into [-pi, pi] by one correction step.
float AngleDifference(float a, float b);
// a - b wrapped into [0, 2 pi] by one correction step.
float AngleDifferencePositive(float a, float b);
