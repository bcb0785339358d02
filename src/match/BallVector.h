// Small vector arithmetic of the ball's body: x, y and z of Vec4, with w
// carried as given (1 for points, 0 for directions where it matters). Plain
// single-precision operations in a fixed order, so every build computes the
// same floats.
#pragma once

#include "foundation/MathUtil.h"

#include <cmath>

namespace BallVec {

inline Vec4 Make(float x, float y, float z, float w = 0.0f)
{
    return Vec4{x, y, z, w};
}
inline Vec4 Add(const Vec4& a, const Vec4& b)
{
    return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w};
}
inline Vec4 Sub(const Vec4& a, const Vec4& b)
{
    return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, a.w};
}
inline Vec4 Scale(const Vec4& a, float s)
{
    return Vec4{a.x * s, a.y * s, a.z * s, a.w};
}
// a + b s
inline Vec4 AddScaled(const Vec4& a, const Vec4& b, float s)
{
    return Vec4{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w};
}
inline float Dot(const Vec4& a, const Vec4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec4 Cross(const Vec4& a, const Vec4& b)
{
    return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline float LengthSquared(const Vec4& a)
{
    return Dot(a, a);
}
inline float Length(const Vec4& a)
{
    return std::sqrt(Dot(a, a));
}
inline float Distance(const Vec4& a, const Vec4& b)
{
    return Length(Sub(a, b));
}
inline float HorizontalLength(const Vec4& a)
{
    return std::sqrt(a.x * a.x + a.z * a.z);
}
// a / |a|, or zero for a zero vector.
inline Vec4 Normalised(const Vec4& a)
{
    const float len = Length(a);
    return len > 0.0f ? Scale(a, 1.0f / len) : Vec4{0.0f, 0.0f, 0.0f, a.w};
}
// a + (b - a) f
inline Vec4 Lerp(const Vec4& a, const Vec4& b, float f)
{
    return Vec4{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, a.w};
}
inline Vec4 Point(const Vec4& a)
{
    return Vec4{a.x, a.y, a.z, 1.0f};
}
inline Vec4 Direction(const Vec4& a)
{
    return Vec4{a.x, a.y, a.z, 0.0f};
}

}  // namespace BallVec
