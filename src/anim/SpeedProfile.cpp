/*
 * Describes how speed and distance develop over time, either as one ramp between two constant
 * speeds or as a ramp, a cruise and a second ramp. Fit works out the accelerations and the phase
 * times t1 and t2 from a time and a distance; the evaluation, meeting and crossing methods then
 * read those fields, so a profile has to be set up before it is asked. Each method picks the phase
 * a time falls in and uses that phase's closed formula. TimeToCover stands apart: it needs no
 * profile and counts speed changes in whole frames.
 */
#include "anim/SpeedProfile.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// One tolerance for discriminants, times and the half acceleration, so that a solution lying on a
// phase boundary is not lost to rounding.
constexpr float kEps = 0.0001f;
// Frames per second, used to turn speed changes into whole frames and back into seconds.
constexpr float kFrames = 50.0f;

// Roots of A t^2 + B t + C = 0 (a discriminant just below 0 counts as 0),
// smaller first; false without real roots.
bool Roots(float A, float B, float C, float* lo, float* hi)
{
    float disc = B * B - 4.0f * A * C;
    if (disc < 0.0f && disc >= -kEps) disc = 0.0f;
    // Without a t^2 term the formula would divide by zero, so a linear equation counts as having
    // no roots and callers treat that case themselves.
    if (disc < 0.0f || A == 0.0f) return false;
    const float s = std::sqrt(disc);
    *lo = (-B - s) / (2.0f * A);
    *hi = (-B + s) / (2.0f * A);
    // A negative A reverses the order: A = -1, B = 0, C = 4 yields 2 and then -2.
    if (*lo > *hi) std::swap(*lo, *hi);
    return true;
}

// The first root (smaller first) that is non-negative and within [from, to].
bool RootWithin(float A, float B, float C, float from, float to, float* t)
{
    float r[2];
    if (!Roots(A, B, C, &r[0], &r[1])) return false;
    for (float x : r) {
        // Callers widen the range by kEps, which can put its start below 0; the separate sign test
        // still keeps negative times out.
        if (x >= 0.0f && x >= from && x <= to) {
            *t = x;
            return true;
        }
    }
    return false;
}

// Stores the time and the target's position then, on its line w * t + q0. Returns true so that
// callers can return the call itself.
bool Write(float* time, float* target, float t, float w, float q0)
{
    *time = t;
    *target = w * t + q0;
    return true;
}

// The crossings sorted by time, their other outputs moved along.
void SortByTime(int n, float* times, float* distances, int* indices, float* speeds)
{
    // An insertion sort, enough for short lists; equal times keep their order.
    for (int i = 1; i < n; ++i) {
        for (int j = i; j > 0 && times[j - 1] > times[j]; --j) {
            std::swap(times[j - 1], times[j]);
            std::swap(distances[j - 1], distances[j]);
            std::swap(indices[j - 1], indices[j]);
            if (speeds != nullptr) std::swap(speeds[j - 1], speeds[j]);
        }
    }
}

}  // namespace

bool SpeedProfile::SolveMeetScaled(float* time, float* target, float x, float y, float z) const
{
    // Meets a target at (x + y * t) / z: with x = 10, y = 2, z = 2 it starts at 5 and moves at 1.
    // The test for 0 comes first because it guards the division.
    return z != 0.0f && SolveMeet(time, target, 0.0f, x / z, z, y);
}

void SpeedProfile::EvaluateAt(const PolarVec2& direction, const PolarVec2& start, float t, PolarVec2* position,
                              PolarVec2* velocity) const
{
    // Works on copies because Complete changes its object. The direction is not normalised, so its
    // length scales both the travelled distance and the velocity.
    PolarVec2 d = direction, s = start;
    if (!d.HasCartesian()) d.Complete();
    if (!s.HasCartesian()) s.Complete();
    const float dist = Distance(t), speed = Speed(t);
    *position = PolarVec2::Cartesian(s.x + d.x * dist, s.y + d.y * dist);
    *velocity = PolarVec2::Cartesian(d.x * speed, d.y * speed);
}

// ------------------------------------------------------------------ linear

void LinearSpeedProfile::SetAcceleration(float a, float vA)
{
    acceleration = a;
    startSpeed = vA;
    if (a == 0.0f) {
        // A constant speed: no ramp to time.
        vs = ve = vA;
        t1 = t2 = 0.0f;
        return;
    }
    // The speed follows the line vA + a * t but is held at vs until t1 and at ve from t2 on. With
    // limits 1 and 5, a = 2 and vA = 0, it stays at 1 until t1 = 0.5 and reaches 5 at t2 = 2.5.
    vs = a >= 0.0f ? minimumSpeed : maximumSpeed;
    ve = a >= 0.0f ? maximumSpeed : minimumSpeed;
    t1 = (vs - vA) / a;
    t2 = (ve - vA) / a;
    // The line left vs before time 0, so the ramp starts at once from vA. With vA = 3 in the same
    // example t1 would be -1; it becomes 0, and t2 is 1.
    if (t1 < 0.0f) {
        vs = vA;
        t1 = 0.0f;
        if (t2 < 0.0f) t2 = 0.0f;
    }
}

bool LinearSpeedProfile::Fit(float T, float D, float vA)
{
    // Written as a negated comparison so that a NaN time is refused too.
    if (!(T > 0.0f)) {
        return false;
    }
    limitTime = T;
    average = D / T;
    startSpeed = vA;
    if (average < minimumSpeed || average > maximumSpeed) {
        return false;
    }
    // Solves D = vA * T + a * T^2 / 2 for a: T = 2, D = 8 and vA = 3 give a = 1.
    SetAcceleration(2.0f * (D - vA * T) / (T * T), vA);
    return true;
}

float LinearSpeedProfile::Speed(float t) const
{
    if (t <= t1) return vs;
    if (t >= t2) return ve;
    return acceleration * (t - t1) + vs;
}

// The area under Speed. With vs = 3, a = 2, t1 = 0, t2 = 1 and ve = 5, Distance(1) is 4 and
// Distance(3) is 4 + 2 * 5 = 14.
float LinearSpeedProfile::Distance(float t) const
{
    if (t <= t1) return vs * t;
    if (t <= t2) return vs * t + acceleration * (t - t1) * (t - t1) * 0.5f;
    return vs * t2 + acceleration * (t2 - t1) * (t2 - t1) * 0.5f + ve * (t - t2);
}

// The integral of Distance from 0 to t, phase by phase. Past t2 it calls itself once with t2,
// which the earlier branches answer.
float LinearSpeedProfile::DistanceIntegral(float t) const
{
    if (t <= t1) return vs * t * t * 0.5f;
    if (t <= t2) return vs * t * t * 0.5f + acceleration * (t - t1) * (t - t1) * (t - t1) / 6.0f;
    const float h = t - t2;
    return DistanceIntegral(t2) + Distance(t2) * h + ve * h * h * 0.5f;
}

bool LinearSpeedProfile::SolveMeet(float* time, float* target, float t0, float p0, float z, float y) const
{
    if (z == 0.0f) return false;
    // The target is at p0 at time t0 and moves at w; q0 is its position carried back to time 0.
    const float w = y / z;
    const float q0 = p0 - t0 * w;
    const float r = acceleration * 0.5f;
    const float e = startSpeed - w;
    float t = 0.0f;
    // Tries the ramp first, then the constant speed after it, then the one before it, and takes
    // the first phase whose solution falls inside its own time span.
    if (std::fabs(r) > kEps) {
        if (RootWithin(r, e, -q0, t1 - kEps, t2 + kEps, &t)) return Write(time, target, t, w, q0);
    } else if (e != 0.0f && q0 / e >= 0.0f) {
        // Practically constant speed: at speed 5, a target 10 ahead moving at 3 is met after 10 /
        // 2 = 5, at position 25.
        return Write(time, target, q0 / e, w, q0);
    }
    // At equal speeds the gap never changes, and the division below would be by zero.
    if (ve != w) {
        t = (q0 - Distance(t2) + ve * t2) / (ve - w);
        if (t >= 0.0f && t >= t2 - kEps) return Write(time, target, t, w, q0);
    }
    if (vs != w) {
        t = (q0 - Distance(t1) + vs * t1) / (vs - w);
        if (t >= 0.0f && t <= t1 + kEps) return Write(time, target, t, w, q0);
    }
    return false;
}

int LinearSpeedProfile::CrossingTimes(const float* speeds, int count, float* times, float* distances, int* indices,
                                      float* outSpeeds) const
{
    int n = 0;
    // The last speed of the list is not tested, so the output arrays need room for count - 1
    // entries.
    for (int j = 0; j + 1 < count; ++j) {
        const float b = speeds[j];
        if (!(b > minimumSpeed && b < maximumSpeed) || acceleration == 0.0f) continue;
        const float t = (b - vs) / acceleration + t1;
        if (!(t > 0.0f && t > t1 && t <= t2 && t < limitTime)) continue;
        times[n] = t;
        distances[n] = Distance(t);
        if (outSpeeds != nullptr) outSpeeds[n] = Speed(t);
        // Names the interval being entered: j when speeding up through speeds[j], j - 1 when
        // slowing down through it, which is -1 for the first speed.
        indices[n] = acceleration > 0.0f ? j : j - 1;
        ++n;
    }
    // The list is expected in ascending order, so a slowing profile finds its crossings latest
    // first. Slowing from 5 at -1 through 2 and 4 finds times 3 and 1, and turning them round
    // gives 1 and 3.
    if (acceleration < 0.0f) {
        std::reverse(times, times + n);
        std::reverse(distances, distances + n);
        std::reverse(indices, indices + n);
        if (outSpeeds != nullptr) std::reverse(outSpeeds, outSpeeds + n);
    }
    return n;
}

void LinearSpeedProfile::PathDisplacement(float time, float heading, float K, PolarVec2* out, float* headingOut) const
{
    const auto clamp = [this](float v) { return std::clamp(v, minimumSpeed, maximumSpeed); };
    struct Phase {
        float start, end, c;
    };
    // The three phases of Speed, the last one ending at the asked time. Phases that are empty or
    // begin after that time are skipped in the loop.
    const Phase phases[3] = {{0.0f, t1, 0.0f}, {t1, t2, acceleration}, {t2, time, 0.0f}};
    float x = 0.0f, y = 0.0f, theta = heading;
    for (const Phase& p : phases) {
        const float end = std::min(p.end, time);
        const float h = std::max(0.0f, end - p.start);
        if (h <= 0.0f) continue;
        const float u0 = clamp(Speed(p.start));
        const float u1 = clamp(p.c != 0.0f ? u0 + p.c * h : u0);
        const float c = p.c;
        float theta1 = theta;
        // The heading turns at K divided by the speed, which integrates to a logarithm on a ramp
        // and to a plain quotient at constant speed. Where a speed of 0 would make either
        // undefined, the heading is kept.
        if (c != 0.0f) {
            if (u0 > 0.0f && u1 > 0.0f) theta1 = theta + (K / c) * std::log(u1 / u0);
        } else if (u0 != 0.0f) {
            theta1 = theta + h * K / u0;
        }
        const float denom = 4.0f * c * c + K * K;
        if (denom == 0.0f) {
            // Neither speeding up nor turning: a straight segment.
            x += u0 * h * std::cos(theta);
            y += u0 * h * std::sin(theta);
        } else {
            // F is the antiderivative of speed times (cos, sin) of the heading, so its difference
            // between the phase's ends is the displacement. At constant speed 2 with K = 1, a
            // quarter turn from heading 0 gives (4, 4), an arc of radius v * v / K = 4.
            const auto F = [&](float th, float v, float& fx, float& fy) {
                fx = v * v * (2.0f * c * std::cos(th) + K * std::sin(th)) / denom;
                fy = v * v * (2.0f * c * std::sin(th) - K * std::cos(th)) / denom;
            };
            float ax, ay, bx, by;
            F(theta1, u1, bx, by);
            F(theta, u0, ax, ay);
            x += bx - ax;
            y += by - ay;
        }
        theta = theta1;
    }
    *out = PolarVec2::Cartesian(x, y);
    *headingOut = theta;
}

// --------------------------------------------------------------- trapezoid

bool TrapezoidSpeedProfile::TryCruise(float T, float D, float vA, float vB, bool strict)
{
    if (a1 == 0.0f || a2 == 0.0f) return false;
    // Setting the distance of ramp, cruise and ramp equal to D gives o * s^2 + m * s + rest = 0
    // for the cruise speed s. With T = 4, D = 14, vA = vB = 2, a1 = 2 and a2 = -2: m = 6, o =
    // -0.5, r = 4, so s = 4, t1 = 1 and t2 = 3.
    const float m = T + vA / a1 - vB / a2;
    const float o = (1.0f / a2 - 1.0f / a1) * 0.5f;
    if (o == 0.0f) return false;
    float r = m * m - 4.0f * o * (-vA * vA / (2.0f * a1) + vB * vB / (2.0f * a2) - D);
    if (r < 0.0f && r >= -kEps) r = 0.0f;
    // The square root of r equals t2 - t1, the length of the cruise. This is why just the root
    // with the plus sign is used, and why strict demands a cruise that lasts longer than 0.
    if (strict ? !(r > 0.0f) : !(r >= 0.0f)) return false;
    const float s = (std::sqrt(r) - m) / (2.0f * o);
    if (s < minimumSpeed || s > maximumSpeed) return false;
    const float f1 = (s - vA) / a1;
    const float f2 = (s - vB) / a2 + T;
    if (f1 < -kEps || f2 > T) return false;
    // Fields are written only after every test has passed, so a failed try leaves the next one a
    // clean start.
    cruise = s;
    t1 = f1;
    t2 = f2;
    return true;
}

bool TrapezoidSpeedProfile::Fit(float T, float D, float vA, float vB)
{
    if (!(T > 0.0f)) return false;
    limitTime = T;
    distance = D;
    startSpeed = vA;
    endSpeed = vB;
    average = D / T;
    if (average < minimumSpeed || average > maximumSpeed) return false;
    // An average above the start speed calls for speeding up first, otherwise for slowing down
    // first. If that order finds no cruise speed, the swapped one is tried.
    if (vA < average) {
        a1 = highestAcceleration;
        a2 = lowestAcceleration;
    } else {
        a1 = lowestAcceleration;
        a2 = highestAcceleration;
    }
    if (TryCruise(T, D, vA, vB, true)) return true;
    std::swap(a1, a2);
    if (TryCruise(T, D, vA, vB, false)) return true;
    const auto within = [this](float a) { return a >= lowestAcceleration && a <= highestAcceleration; };
    if (vB != vA) {
        // Cruise at the start speed, then one ramp to the end speed.
        const float f2 = 2.0f * (D - (vA + vB) * T * 0.5f) / (vA - vB);
        // Two ramps at the extreme accelerations did not fit, so a single gentler ramp is tried.
        // With vA = 2, vB = 4, T = 4 and D = 10, f2 is 2 and the ramp 1: 2 * 2 + 3 * 2 = 10.
        // Keeping f2 below T avoids dividing by zero.
        if (f2 >= -kEps && f2 < T) {
            const float ramp = (vB - vA) / (T - f2);
            if (within(ramp)) {
                cruise = vA;
                a1 = 0.0f;
                t1 = 0.0f;
                t2 = f2;
                a2 = ramp;
                return true;
            }
        }
        // Cruise at the end speed after one ramp from the start speed.
        const float f1 = 2.0f * (vB * T - D) / (vB - vA);
        // The mirrored case: the same speeds and time with D = 14 give f1 = 2 and again a ramp of
        // 1.
        if (f1 > 0.0f && f1 <= T) {
            const float ramp = (vB - vA) / f1;
            if (within(ramp)) {
                cruise = vB;
                t2 = T;
                a2 = 0.0f;
                t1 = f1;
                a1 = ramp;
                return true;
            }
        }
    }
    // With equal end speeds only a cruise at that speed is left, which the
    // tries above have covered.
    return false;
}

float TrapezoidSpeedProfile::Speed(float t) const
{
    const float T = limitTime;
    if (t < 0.0f) return startSpeed;
    if (t <= std::min(t1, T)) return startSpeed + a1 * t;
    if (t <= std::min(t2, T)) return cruise;
    // The last ramp is measured back from T, so it arrives exactly at endSpeed there.
    if (t <= T) return endSpeed + a2 * (t - T);
    return endSpeed;
}

float TrapezoidSpeedProfile::Distance(float t) const
{
    const float T = limitTime;
    if (t < 0.0f) return 0.0f;
    if (t > T) return Distance(T) + endSpeed * (t - T);
    // The added kEps makes sure that the calls for Distance(t1) and Distance(t2) below land in the
    // phase that ends there and do not repeat themselves.
    if (t <= std::min(t1 + kEps, T)) return startSpeed * t + a1 * t * t * 0.5f;
    if (t <= std::min(t2 + kEps, T)) return t1 > 0.0f ? Distance(t1) + cruise * (t - t1) : cruise * t;
    // Adds the integral of endSpeed + a2 * (t - T) from t2 on. In the example of TryCruise,
    // Distance(3) is 11 and the last second adds 2 - 7 + 8 = 3, which makes 14.
    if (t2 > -kEps) return Distance(t2) + endSpeed * (t - t2) + a2 * 0.5f * (t * t - t2 * t2) - a2 * T * (t - t2);
    return endSpeed * t + a2 * t * t * 0.5f - a2 * T * t;
}

float TrapezoidSpeedProfile::DistanceIntegral(float t) const
{
    const float T = limitTime;
    if (t <= 0.0f) return 0.0f;
    if (t > T) {
        const float h = t - T;
        return DistanceIntegral(T) + Distance(T) * h + endSpeed * h * h * 0.5f;
    }
    // Forces 0 <= e1 <= e2 <= T, so every phase has a length of at least 0 even when t1 or t2 lies
    // slightly outside.
    const float e1 = std::max(0.0f, std::min(t1, T));
    if (t <= e1) return startSpeed * t * t * 0.5f + a1 * t * t * t / 6.0f;
    const float e2 = std::max(e1, std::min(t2, T));
    if (t <= e2) {
        const float h = t - e1;
        return DistanceIntegral(e1) + Distance(e1) * h + cruise * h * h * 0.5f;
    }
    const float h = t - e2;
    // Times relative to T, where the ramp's speed is simply endSpeed plus a2 times the offset.
    const float c0 = e2 - T, c1 = t - T;
    return DistanceIntegral(e2) + Distance(e2) * h + endSpeed * h * h * 0.5f +
           a2 * ((c1 * c1 * c1 - c0 * c0 * c0) / 6.0f - c0 * c0 * h * 0.5f);
}

bool TrapezoidSpeedProfile::SolveMeet(float* time, float* target, float t0, float p0, float z, float y) const
{
    if (z == 0.0f) return false;
    const float w = y / z;
    const float q0 = p0 - t0 * w;
    float t = 0.0f;
    // Tries the cruise first, then the first ramp, then the last. A target moving at exactly the
    // cruise speed is skipped here, as the division would be by zero.
    if (cruise != w) {
        t = (q0 - Distance(t1) + cruise * t1) / (cruise - w);
        if (t >= t1 - kEps && t <= t2 + kEps && t >= 0.0f) return Write(time, target, t, w, q0);
    }
    if (RootWithin(a1 * 0.5f, startSpeed - w, -q0, -kEps, t1 + kEps, &t)) return Write(time, target, t, w, q0);
    // The last ramp: Distance(t) = D(t2) + vB (t - t2) + a2 / 2 (t^2 - t2^2)
    // - a2 T (t - t2).
    const float T = limitTime;
    // Collects the terms without t, less the target's q0; those with t go into the second argument
    // below.
    const float c = Distance(t2) - endSpeed * t2 - a2 * 0.5f * t2 * t2 + a2 * T * t2 - q0;
    if (RootWithin(a2 * 0.5f, endSpeed - a2 * T - w, c, t2 - kEps, 1e30f, &t)) return Write(time, target, t, w, q0);
    return false;
}

int TrapezoidSpeedProfile::CrossingTimes(const float* speeds, int count, float* times, float* distances,
                                         int* indices, float* outSpeeds) const
{
    const float T = limitTime;
    int n = 0;
    const auto keep = [&](float t, int index) {
        times[n] = t;
        distances[n] = Distance(t);
        if (outSpeeds != nullptr) outSpeeds[n] = Speed(t);
        indices[n] = index;
        ++n;
    };
    // One speed can be crossed on both ramps, so the outputs need room for two entries per tested
    // speed. Going 2, 4, 2 as in TryCruise's example, speed 3 is crossed at 0.5 and at 3.5.
    for (int j = 0; j + 1 < count; ++j) {
        const float b = speeds[j];
        if (!(b > minimumSpeed && b < maximumSpeed)) continue;
        if (a1 != 0.0f) {
            const float t = (b - startSpeed) / a1;
            if (t > 0.0f && t <= t1 && t <= T) keep(t, a1 > 0.0f ? j : j - 1);
        }
        if (a2 != 0.0f) {
            const float t = (b - endSpeed) / a2 + T;
            if (t >= t2 && t <= T) keep(t, a2 > 0.0f ? j : j - 1);
        }
    }
    // Crossings of the two ramps were added speed by speed and are therefore mixed in time.
    SortByTime(n, times, distances, indices, outSpeeds);
    return n;
}

// ------------------------------------------------------------ time to cover

namespace {

// Whole frames to change speed by dv at acc, and the distance they take
// from speed g.
int ChangeFrames(float dv, float acc) { return acc > 0.0f ? static_cast<int>(std::lround(std::fabs(dv) / acc * kFrames)) : 0; }

// Adds up n frames, each moved at the speed reached at its end, hence n * (n + 1) / 2. From rest
// at 5 for 15 frames that is 0.24.
float ChangeDistance(int n, float acc, float g)
{
    return acc * static_cast<float>(n + 1) * static_cast<float>(n) * 0.5f / (kFrames * kFrames) +
           static_cast<float>(n) * g / kFrames;
}

}  // namespace

float TimeToCover(const PolarVec2& velocity, const PolarVec2& toGoal, float b, float a, float c, float d,
                  float allowance)
{
    PolarVec2 v = velocity, goal = toGoal;
    if (!v.HasPolar()) v.Complete();
    if (!goal.HasPolar()) goal.Complete();
    const float g = v.length;
    // The goal counts as reached once the remaining distance is down to the allowance.
    const float f = goal.length - allowance;
    if (f < 0.001f) {
        return 0.0f;
    }
    // Changes from the present speed g to b at rate d, holds b, then changes from b to a at rate
    // c.
    if (g <= b + 0.01f) {
        const float acc1 = b >= g ? d : -d;
        const int n1 = ChangeFrames(b - g, d);
        const float u = ChangeDistance(n1, acc1, g);
        const float acc2 = a >= b ? c : -c;
        const int n2 = ChangeFrames(a - b, c);
        const float w = ChangeDistance(n2, acc2, b);
        // There is room for both changes, and the rest is covered at b. From rest with a = b = d =
        // 5, the change takes 50 frames and 2.55, so a distance of 12.55 takes 1 + 10 / 5 = 3
        // seconds.
        if (f >= u + w && b > 0.0f) {
            return (f - u - w) / b + static_cast<float>(n1 + n2) / kFrames;
        }
        float t = 0.0f;
        // Too short for the whole course: the goal lies within the first change, or within the
        // second one, which begins after n1 frames.
        if (f <= u && RootWithin(acc1 * 0.5f, g, -f, 0.0f, 1e30f, &t)) return t;
        if (RootWithin(acc2 * 0.5f, b, -(f - u), 0.0f, 1e30f, &t)) return static_cast<float>(n1) / kFrames + t;
        return b > 0.0f ? f / b : 0.0f;
    }
    const float acc = a >= g ? c : -c;
    const int n = ChangeFrames(a - g, c);
    const float rest = f - ChangeDistance(n, acc, g);
    // Already faster than b: one change from g to a comes first, and the distance left over is
    // divided by b.
    if (rest >= 0.0f && b > 0.0f) {
        return rest / b + static_cast<float>(n) / kFrames;
    }
    float t = 0.0f;
    if (RootWithin(c * 0.25f, g, -f, 0.0f, 1e30f, &t)) return t;
    return g > 0.0f ? f / g : 0.0f;
}
