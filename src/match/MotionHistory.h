// A ring of the last eight samples of a character's position and velocity,
// taken at a fixed interval of match time, with the derived values the
// player AI asks for (cached once per frame).
#pragma once

#include "foundation/MathUtil.h"

class MotionHistory {
public:
    // What the history reads of its character.
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual Vec4 GetPosition() const = 0;
        virtual Vec4 GetVelocity() const = 0;
    };

    static constexpr int kSamples = 8;

    MotionHistory(const Owner* owner, float interval);

    // Every frame: clears the caches and takes a sample when due.
    void Update();
    Vec4 AverageVelocity();
    Vec4 Acceleration();
    float AccelerationMagnitude();
    Vec4 PositionAgo(float t) const;
    // The sample t seconds ago moved on by its velocity (at most 10 m/s) over
    // t + dt.
    Vec4 ExtrapolateFrom(float t, float dt) const;

    int GetCount() const { return count; }

private:
    int IndexAgo(float t) const;

    int count = 0;
    int head = 0;
    float lastSampleTime = 0.0f;
    float interval;
    float sinceLast = 0.0f;
    Vec4 positions[kSamples] = {};
    Vec4 velocities[kSamples] = {};
    bool m_averageValid = false;
    Vec4 m_average{};
    bool m_accelerationValid = false;
    Vec4 m_acceleration{};
    bool m_magnitudeValid = false;
    float m_magnitude = 0.0f;
    const Owner* owner;
};
