#include "anim/PolarVec2.h"

#include "anim/MotionParamType.h"

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// The motion engine's arc tangent: a rational approximation on [-1, 1],
// +-pi/2 - atan(1/u) beyond.
float Atan(float u)
{
    if (std::fabs(u) > 1.0f) {
        return (u > 0.0f ? kHalfPi : -kHalfPi) - Atan(1.0f / u);
    }
    const float u2 = u * u;
    return (u + 0.43157974f * u * u2) / (1.0f + 0.76443946f * u2 + 0.05831938f * u2 * u2);
}

// The odd polynomial sine of the angle interpolation.
float PolySin(float w)
{
    const float w2 = w * w;
    return w * (1.0f + w2 * (-0.16666657f + w2 * (0.008333026f + w2 * (-0.00019807414f + w2 * 0.000002601887f))));
}

}  // namespace

void PolarVec2::SetPolar(float newLength, float newAngle)
{
    length = newLength;
    m_angle = wrappi(newAngle);
    x = y = kUnset;
}

void PolarVec2::CompleteMissingHalf()
{
    if (!HasPolar() && HasCartesian()) {
        Complete();
    } else if (!HasCartesian() && HasPolar()) {
        x = length * std::cos(m_angle);
        y = length * std::sin(m_angle);
    }
}

void PolarVec2::WorkOutAngle() const
{
    // From the halves as completed: nothing changes x, y or the length
    // while the angle is owed (those that do work it out first).
    const float c = x / length;
    float a = c >= 1.0f ? 0.0f : (c <= -1.0f ? -kPi : std::acos(c));
    if (y < 0.0f) {
        a = -a;
    }
    m_angle = a;
}

void PolarVec2::Scale(float f)
{
    Angle();  // from the halves before the change
    if (HasCartesian()) {
        x *= f;
        y *= f;
    }
    if (HasPolar()) {
        length *= f;
    }
}

void PolarVec2::Negate()
{
    Angle();  // from the halves before the change
    if (HasCartesian()) {
        x = -x;
        y = -y;
    }
    if (HasPolar()) {
        m_angle += kPi;
    }
}

void PolarVec2::MirrorY()
{
    Angle();  // from the halves before the change
    if (HasCartesian()) {
        y = -y;
    }
    if (HasPolar()) {
        m_angle = -m_angle;
    }
}

void PolarVec2::Add(const PolarVec2& other)
{
    if (!HasCartesian()) Complete();
    PolarVec2 o = other;
    if (!o.HasCartesian()) o.Complete();
    x += o.x;
    y += o.y;
    length = m_angle = kUnset;
}

void PolarVec2::Subtract(const PolarVec2& other)
{
    PolarVec2 negated = other;
    if (!negated.HasCartesian()) negated.Complete();
    negated.x = -negated.x;
    negated.y = -negated.y;
    negated.length = negated.m_angle = kUnset;
    Add(negated);
}

void PolarVec2::Normalise()
{
    Complete();
    Angle();
    if (length > 0.0f) {
        x /= length;
        y /= length;
        length = 1.0f;
    }
}

float WrapStoredAngle(float a)
{
    if (!(std::fabs(a) < 1000.0f)) {
        return 0.0f;
    }
    constexpr float kTurn = 6.28318531f;
    while (a > 0.5f * kTurn) {
        a -= kTurn;
    }
    while (a <= -0.5f * kTurn) {
        a += kTurn;
    }
    return a;
}

int ClampAngleToArc(float& angle, float a, float b)
{
    if (wrap2pi(angle - a) < wrap2pi(b - a)) {
        return 1;
    }
    angle = std::fabs(wrappi(angle - a)) <= std::fabs(wrappi(angle - b)) ? a : b;
    return 0;
}

PolarVec2 ChordTurn(PolarVec2 v, float s, float shorten)
{
    v.Complete();
    float c = 0.0f;
    if (v.length > 0.0f && std::fabs(s / v.length) < 1.0f) {
        const float u = s / v.length;
        c = 2.0f * Atan(u / std::sqrt(1.0f - u * u));  // the arc sine through the arc tangent
    }
    PolarVec2 turned;
    turned.SetPolar(v.length, v.Angle() + c);
    turned.Complete();
    PolarVec2 out = PolarVec2::Cartesian(0.5f * (v.x + turned.x), 0.5f * (v.y + turned.y));
    out.Complete();
    out.SetPolar(out.length - shorten, out.Angle());
    out.Complete();
    return out;
}

float InterpolateAngle(float t, float a, float b)
{
    // Rotations about the vertical axis: (sin, cos) of the half angles.
    const float sa = std::sin(0.5f * a), ca = std::cos(0.5f * a);
    float sb = std::sin(0.5f * b), cb = std::cos(0.5f * b);
    float dot = sa * sb + ca * cb;
    if (dot < 0.0f) {
        sb = -sb;
        cb = -cb;
        dot = -dot;
    }
    float wa = 1.0f - t, wb = t;
    if (dot < 0.99999899f) {
        const float w = std::acos(dot);
        const float s = PolySin(w);
        wa = PolySin((1.0f - t) * w) / s;
        wb = PolySin(t * w) / s;
    }
    const float s = wa * sa + wb * sb;
    float c = wa * ca + wb * cb;
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    const float angle = 2.0f * std::acos(c);
    return s < 0.0f ? -angle : angle;
}
