// Motion parameter types: for each of the 69 types, the group pack's record
// ids of its value and bounds, whether it is an angle, how a query's value is
// compared with a clip's range and how a value is mirrored when a clip plays
// mirrored. Values travel as 32-bit words read as a float, an angle, a
// 16-bit signed integer or a bit mask, as the type says.
#pragma once

#include <cmath>
#include <cstdint>

// Angles wrapped into [0, 2 pi) and (-pi, pi], with the engine's constants
// (the fraction keeps the sign of its argument). Inline: the steering wraps
// angles several times a frame for every character.
namespace MotionAngle {
inline constexpr float k8Pi = 25.13274f;
inline constexpr float kInv2Pi = 0.15915495f;
inline constexpr float k2Pi = 6.283185f;
inline constexpr float kPi = 3.1415927f;
inline float Frac(float x) { return x - std::trunc(x); }
}  // namespace MotionAngle

inline float wrap2pi(float x)
{
    using namespace MotionAngle;
    return Frac((x + k8Pi) * kInv2Pi) * k2Pi;
}

inline float wrappi(float x)
{
    using namespace MotionAngle;
    return Frac((x - kPi - k8Pi) * kInv2Pi) * k2Pi + kPi;
}

struct MotionParamType {
    static constexpr int kCount = 69;  // 69 ends a parameter vector
    static constexpr std::uint32_t kAngleFlag = 0x8000;
    static constexpr std::uint32_t kValueTypeMask = 0x7fff;

    // penalty out, query q, clip value v, clip bounds lo and hi, reference r,
    // mode (low two bits: 0 within, 1 at least, 2 at most, 3 never) -> 1
    // when the clip matches. A match writes penalty 0 unless the rule says
    // otherwise.
    using Compare = int (*)(float* penalty, std::uint32_t q, std::uint32_t v, std::uint32_t lo, std::uint32_t hi,
                            std::uint32_t r, int mode);
    using Mirror = void (*)(std::uint32_t* out, std::uint32_t in, float factor);
    using Read = void (*)(std::uint32_t raw, std::uint32_t* out);

    std::uint32_t flags = 0;  // value-type code (bits 0-14), angle (bit 15)
    int valueId = -1;
    int minimumId = -1;
    int maximumId = -1;
    Compare compare = nullptr;
    Mirror mirror = nullptr;
    Read readAtBuild = nullptr;
    Read readAtQuery = nullptr;

    bool IsAngle() const { return (flags & kAngleFlag) != 0; }

    // Fills the table (the database build calls it first).
    static void InitTable();
    // Type t's entry; null outside 0-68.
    static MotionParamType* Get(int t);

    // The comparison rules and mirror rules, by name.
    static int FloatRange(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static int SymmetricRange(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static int SoftRange(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static int AngleRange(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static int AngleSide(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static int AngleValue(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static int FloatValue(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static int FloatNear(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static int FrameValue(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static int ShortValue(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static int ShortDistance(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static int ShortRange(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static int ShortMatrix6(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static int ShortMatrix4(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static int BitMask(float*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int);
    static void Scale(std::uint32_t* out, std::uint32_t in, float factor);
    static void Negate(std::uint32_t* out, std::uint32_t in, float factor);
    static void Map1(std::uint32_t* out, std::uint32_t in, float factor);
    static void Map2(std::uint32_t* out, std::uint32_t in, float factor);
    static void Map3(std::uint32_t* out, std::uint32_t in, float factor);
    static void Map4(std::uint32_t* out, std::uint32_t in, float factor);
    static void Map5(std::uint32_t* out, std::uint32_t in, float factor);
    static void Copy(std::uint32_t raw, std::uint32_t* out);
    static void ZeroBecomesOne(std::uint32_t raw, std::uint32_t* out);
};
