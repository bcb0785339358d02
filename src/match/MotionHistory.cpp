/*
 * Samples an owner's position and velocity into a ring buffer and answers questions about its
 * recent motion. Update takes a sample once the interval has passed; the queries read back from
 * the newest one. Average, acceleration and its magnitude are worked out on first request and kept
 * until the next Update.
 */
#include "match/MotionHistory.h"

#include "match/MatchClock.h"

#include <cmath>

MotionHistory::MotionHistory(const Owner* o, float sampleInterval) : interval(sampleInterval), owner(o) {}

void MotionHistory::Update()
{
    // Cleared even when no sample is due, because with too few samples the results come from the
    // owner's current velocity.
    m_averageValid = false;
    m_accelerationValid = false;
    m_magnitudeValid = false;
    const float now = MatchClock::GetMatchTime();
    if (lastSampleTime != 0.0f && now - lastSampleTime < interval) {
        return;
    }
    head = (head + 1) % kSamples;
    positions[head] = owner->GetPosition();
    velocities[head] = owner->GetVelocity();
    count = count + 1 < kSamples ? count + 1 : kSamples;
    // Must be taken before the time is overwritten, since Acceleration divides by this gap.
    sinceLast = now - lastSampleTime;
    lastSampleTime = now;
}

int MotionHistory::IndexAgo(float t) const
{
    const float a = MatchClock::GetMatchTime() - lastSampleTime;
    int steps = 0;
    if (t > a) {
        // With an interval of 0.5, a newest sample 0.2 old and t = 1.0, this gives floor(1.6) + 1
        // = 2 steps back. The next line stops at the oldest sample.
        const int s = static_cast<int>(std::floor((t - a) / interval)) + 1;
        steps = s < count - 1 ? s : count - 1;
    }
    return ((head - steps) % kSamples + kSamples) % kSamples;
}

Vec4 MotionHistory::AverageVelocity()
{
    if (!m_averageValid) {
        if (count == 0) {
            m_average = owner->GetVelocity();
        } else {
            Vec4 sum{0.0f, 0.0f, 0.0f, 0.0f};
            for (int i = 0; i < count; ++i) {
                const Vec4& v = velocities[((head - i) % kSamples + kSamples) % kSamples];
                sum.x += v.x;
                sum.y += v.y;
                sum.z += v.z;
            }
            const float n = static_cast<float>(count);
            m_average = Vec4{sum.x / n, sum.y / n, sum.z / n, 0.0f};
        }
        m_averageValid = true;
    }
    return m_average;
}

Vec4 MotionHistory::Acceleration()
{
    if (!m_accelerationValid) {
        if (count < 2) {
            m_acceleration = owner->GetVelocity();
        } else {
            const Vec4& v1 = velocities[head];
            const Vec4& v0 = velocities[(head + kSamples - 1) % kSamples];
            const float dt = sinceLast;
            m_acceleration = dt != 0.0f ? Vec4{(v1.x - v0.x) / dt, (v1.y - v0.y) / dt, (v1.z - v0.z) / dt, 0.0f}
                                        : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        }
        m_accelerationValid = true;
    }
    return m_acceleration;
}

float MotionHistory::AccelerationMagnitude()
{
    if (!m_magnitudeValid) {
        const Vec4 a = Acceleration();
        m_magnitude = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
        m_magnitudeValid = true;
    }
    return m_magnitude;
}

Vec4 MotionHistory::PositionAgo(float t) const
{
    if (count == 0) {
        return owner->GetPosition();
    }
    return positions[IndexAgo(t)];
}

Vec4 MotionHistory::ExtrapolateFrom(float t, float dt) const
{
    if (count == 0) {
        return owner->GetPosition();
    }
    const int i = IndexAgo(t);
    Vec4 v = velocities[i];
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > 10.0f) {
        const float k = 10.0f / len;
        v.x *= k;
        v.y *= k;
        v.z *= k;
    }
    const Vec4& p = positions[i];
    // The path starts t in the past, so it covers t + dt: from x = 3 at speed 12, capped to 10, t
    // = 0.5 and dt = 1 give 18.
    const float s = t + dt;
    return Vec4{p.x + v.x * s, p.y + v.y * s, p.z + v.z * s, p.w};
}
