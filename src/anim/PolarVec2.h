// The animation engine's ground-plane vector: a Cartesian half (x, y) and a
// polar half (length, angle in (-pi, pi]), either computed from the other
// only when needed. 1e20 marks a half as not computed (x and length are the
// markers tested). The angle of a polar half completed from x and y is
// worked out when first read (Angle): most such angles are never read, and
// the arc cosine is the dearest part of completing.
//
// Ground pairs: a 3D vector (x, y, z, w) of the match engine enters the
// ground plane as the pair (z, x), and a pair (a, b) goes back as the 3D
// vector (b, 0, a, 1). Every part of the animation engine uses this order.
#pragma once

#include "foundation/MathUtil.h"

#include <cmath>
#include <cstring>

struct PolarVec2 {
    static constexpr float kUnset = 1e20f;

    float x = kUnset;
    float y = kUnset;
    float length = kUnset;

    static PolarVec2 Cartesian(float a, float b)
    {
        PolarVec2 v;
        v.x = a;
        v.y = b;
        return v;
    }
    // A polar half as a record keeps it: the angle as stored, not wrapped.
    static PolarVec2 StoredPolar(float newLength, float storedAngle)
    {
        PolarVec2 v;
        v.length = newLength;
        v.m_angle = storedAngle;
        return v;
    }
    // The ground pair of a 3D vector, and the 3D point of a ground pair.
    static PolarVec2 FromGround(const Vec4& v) { return Cartesian(v.z, v.x); }
    Vec4 ToGround() const { return Vec4{y, 0.0f, x, 1.0f}; }

    bool HasCartesian() const { return x != kUnset; }
    bool HasPolar() const { return length != kUnset; }
    // Bit for bit the same halves (an angle owed included).
    bool SameAs(const PolarVec2& o) const
    {
        return std::memcmp(&x, &o.x, sizeof x) == 0 && std::memcmp(&y, &o.y, sizeof y) == 0 &&
               std::memcmp(&length, &o.length, sizeof length) == 0 &&
               std::memcmp(&m_angle, &o.m_angle, sizeof m_angle) == 0;
    }
    // The polar half's angle (kUnset without one).
    float Angle() const
    {
        if (m_angle == kAngleOwed) WorkOutAngle();
        return m_angle;
    }

    // Stores both, the angle wrapped into (-pi, pi]; the Cartesian half
    // becomes unset.
    void SetPolar(float newLength, float newAngle);
    // Computes whichever half is missing.
    void Complete()
    {
        if (HasPolar() == HasCartesian()) return;
        if (HasCartesian()) {
            // The length now, the angle when read.
            length = CartesianLength();
            m_angle = length == 0.0f ? 0.0f : kAngleOwed;
        } else {
            CompleteMissingHalf();
        }
    }
    // The Cartesian half only, computed when missing: for readers of x and y
    // alone, which need no arc cosine.
    void CompleteCartesian()
    {
        if (!HasCartesian() && HasPolar()) CompleteMissingHalf();
    }
    // The length of the Cartesian half, as Complete computes it.
    float CartesianLength() const { return std::sqrt(x * x + y * y); }
    // The length a completed copy would hold, without its angle.
    float Length() const { return HasPolar() || !HasCartesian() ? length : CartesianLength(); }
    void Scale(float f);
    void Negate();
    void MirrorY();
    // Cartesian, this vector completed first when its x is unset; the polar
    // half becomes unset.
    void Add(const PolarVec2& other);
    void Subtract(const PolarVec2& other);
    void Normalise();

private:
    // The angle of a polar half completed from the Cartesian one, not yet
    // worked out.
    static constexpr float kAngleOwed = 2e20f;

    void CompleteMissingHalf();
    void WorkOutAngle() const;

    mutable float m_angle = kUnset;
};

// A stored angle wrapped by whole turns into (-pi, pi]; an angle of 1000 or
// more in size (a record never computed) reads as 0.
float WrapStoredAngle(float angle);

// When wrap2pi(angle - a) < wrap2pi(b - a) the angle lies on the arc from a
// to b (1); otherwise it becomes the nearer of a and b by wrapped distance
// (0).
int ClampAngleToArc(float& angle, float a, float b);
// Half the vector plus half of it turned by the chord angle 2 asin(s /
// length), completed, shortened by `shorten` and completed again.
PolarVec2 ChordTurn(PolarVec2 v, float s, float shorten);
// The angle between a and b at t, by spherical interpolation of the two
// rotations about the vertical axis.
float InterpolateAngle(float t, float a, float b);
