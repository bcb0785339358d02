// Speed profiles: how a running character's speed changes along its path
// between a minimum and a maximum speed, limited by its acceleration and
// deceleration. A profile is fitted to a distance and a time, then asked
// where the character is at a time, when its speed crosses the speeds at
// which the running clips change and when it meets a target moving at a
// constant speed. Seconds, metres, metres per second.
#pragma once

#include "anim/PolarVec2.h"

class SpeedProfile {
public:
    virtual ~SpeedProfile() = default;

    // The times (ascending) at which the speed crosses speeds[0 .. count-2],
    // with the distance, the band index and (when wanted) the speed there.
    virtual int CrossingTimes(const float* speeds, int count, float* times, float* distances, int* indices,
                              float* outSpeeds) const = 0;
    // SolveMeet with a target at x / z at time 0 moving at y / z.
    bool SolveMeetScaled(float* time, float* target, float x, float y, float z) const;
    // position = start + direction x Distance(t), velocity = direction x
    // Speed(t), both Cartesian.
    void EvaluateAt(const PolarVec2& direction, const PolarVec2& start, float t, PolarVec2* position,
                    PolarVec2* velocity) const;
    virtual void PathDisplacement(float /*time*/, float heading, float /*lateral*/, PolarVec2* out,
                                  float* headingOut) const
    {
        *out = PolarVec2::Cartesian(0.0f, 0.0f);
        *headingOut = heading;
    }
    virtual float Speed(float t) const = 0;
    virtual float Distance(float t) const = 0;
    // The integral of Distance from 0 to t.
    virtual float DistanceIntegral(float t) const = 0;
    // The earliest time at which Distance(t) equals the position of a target
    // that is at p0 at time t0 and moves at y / z; false when never.
    virtual bool SolveMeet(float* time, float* target, float t0, float p0, float z, float y) const = 0;
    virtual bool Fit(float T, float D, float vA) = 0;

    float limitTime = 0.0f;
    float lowestAcceleration = -1.0f;
    float highestAcceleration = 1.0f;
    float minimumSpeed = 0.0f;
    float maximumSpeed = 10.0f;
    float average = 0.0f;
    float startSpeed = 0.0f;  // vA
};

// One constant acceleration, the speed clamped to the band.
class LinearSpeedProfile : public SpeedProfile {
public:
    int CrossingTimes(const float* speeds, int count, float* times, float* distances, int* indices,
                      float* outSpeeds) const override;
    // The heading turns as d(heading)/dt = lateral / speed along the run's
    // three phases up to `time`; the summed displacement and the final
    // heading.
    void PathDisplacement(float time, float heading, float lateral, PolarVec2* out, float* headingOut) const override;
    float Speed(float t) const override;
    float Distance(float t) const override;
    float DistanceIntegral(float t) const override;
    bool SolveMeet(float* time, float* target, float t0, float p0, float z, float y) const override;
    // a = 2 (D - vA T) / T^2 when D / T lies in the band (false otherwise,
    // and for T <= 0); the profile is then set to that acceleration.
    bool Fit(float T, float D, float vA) override;
    // The ramp from vA: towards the maximum when a >= 0, else the minimum.
    // a = 0 holds vA.
    void SetAcceleration(float a, float vA);

    float acceleration = 0.0f;
    float lateral = 0.0f;  // K
    float vs = 0.0f, ve = 0.0f;
    float t1 = 0.0f, t2 = 0.0f;
};

// Accelerate, cruise, decelerate over the limit time.
class TrapezoidSpeedProfile : public SpeedProfile {
public:
    int CrossingTimes(const float* speeds, int count, float* times, float* distances, int* indices,
                      float* outSpeeds) const override;
    float Speed(float t) const override;
    float Distance(float t) const override;
    float DistanceIntegral(float t) const override;
    bool SolveMeet(float* time, float* target, float t0, float p0, float z, float y) const override;
    bool Fit(float T, float D, float vA) override { return Fit(T, D, vA, 0.0f); }
    bool Fit(float T, float D, float vA, float vB);

    float distance = 0.0f;
    float t1 = 0.0f, t2 = 0.0f;
    float endSpeed = 0.0f;  // vB
    float cruise = 0.0f;
    float a2 = 0.0f, a1 = 0.0f;

private:
    bool TryCruise(float T, float D, float vA, float vB, bool strict);
};

// The time to cover the distance to a goal (less an allowance) from the
// current velocity, at target speed b and end speed a, with acceleration c
// and deceleration d; speeds change in whole frames at 50 per second.
float TimeToCover(const PolarVec2& velocity, const PolarVec2& toGoal, float b, float a, float c, float d,
                  float allowance = 0.0f);
