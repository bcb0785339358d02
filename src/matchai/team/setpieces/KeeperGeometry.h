// Ground-plane helpers of the keeper code (x along the pitch, z across).
#pragma once

#include "foundation/MathUtil.h"

#include <cmath>

namespace keeper {

inline Vec4 Ground(const Vec4& p) { return Vec4{p.x, 0.0f, p.z, 1.0f}; }

// The squared ground distance of anything with an x and a z (a point, a
// ball sample) from the point (x, z).
template <class Point>
inline float GroundDistSq(const Point& a, float x, float z)
{
    const float dx = a.x - x;
    const float dz = a.z - z;
    return dx * dx + dz * dz;
}

inline float GroundDistSq(const Vec4& a, const Vec4& b) { return GroundDistSq(a, b.x, b.z); }

inline float GroundDist(const Vec4& a, const Vec4& b) { return std::sqrt(GroundDistSq(a, b)); }

// The ground direction from a to b, zero when they meet.
inline Vec4 GroundUnit(const Vec4& a, const Vec4& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len < 1e-6f) {
        return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return Vec4{dx / len, 0.0f, dz / len, 0.0f};
}

}  // namespace keeper
