// How the ball's flight-model networks see the world: the one place where
// the scaling of their inputs and outputs is fixed. The game's loader and
// builders and the fitting tool that makes the ".nnf" files both use it.
//
// Main network of a category (descriptors 1-11):
//   inputs   2: arrival distance (horizontal, m) and arrival time (s);
//            3: those and the target's height above the launch origin (m).
//            Each input is scaled as (value - minimum) x scale, the domain
//            [lo, hi] it was fitted over landing on [0.2, 1.0].
//   outputs  1: launch speed (m/s); 2: launch speed and elevation (rad).
//            A sigmoid output o gives value = o / scale + offset, the
//            descriptor's output range landing on [0.1, 0.9]. A one-output
//            network's elevation is the offset of its second pair (the
//            category's fixed elevation).
//   the file's four closing floats, in file order, are the two pairs:
//            speed scale, speed offset, elevation scale, elevation offset.
//   evaluation: NeuralNet::EvaluateLayers with gain kGain.
// The networks have no bias inputs; a hidden unit with zero weights gives
// the next layer a constant 0.5 instead.
//
// The fitted flights start at rest height 0.108 m (1.2 m for the categories
// that kick downwards), with no spin, along +x. Ground categories learn every
// grid sample up to the time domain's end; air categories the airborne
// samples before the first bounce.
//
// Descriptor 10's optional networks, same conventions, two inputs each:
//   "BallAirShot_maxDistance": (launch speed, elevation) -> (carry distance
//       to the first bounce, carry time);
//   "BallAirShot_Deflection": (speed, angle below the horizontal) of a ball
//       meeting the ground without spin -> (speed, angle above the horizontal)
//       after the bounce.
#pragma once

namespace FlightModelScaling {

constexpr float kGain = 1.0f;
constexpr float kInputLow = 0.2f;
constexpr float kInputHigh = 1.0f;
constexpr float kOutputLow = 0.1f;
constexpr float kOutputHigh = 0.9f;

struct Range {
    float lo;
    float hi;
};

struct Fit {
    int inputs;          // 0: no network; 2 or 3
    int outputs;         // 1 or 2
    Range distance;
    Range time;
    Range height;        // 3-input networks
    float originHeight;  // launch height of the fitted flights
    bool airborne;       // learn airborne samples before the first bounce only
};

constexpr float kRest = 0.108f;

// Per descriptor index 0-12 (kind-3 descriptors have no network).
constexpr Fit kFits[13] = {
    {0, 0, {0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}, kRest, false},
    {2, 1, {0.0f, 26.0f}, {0.04f, 6.0f}, {0.0f, 1.0f}, kRest, false},
    {2, 1, {0.0f, 46.0f}, {0.04f, 5.0f}, {0.0f, 1.0f}, kRest, false},
    {2, 1, {0.0f, 78.0f}, {0.04f, 4.0f}, {0.0f, 1.0f}, kRest, false},
    {2, 1, {0.0f, 77.0f}, {0.04f, 4.0f}, {0.0f, 1.0f}, kRest, false},
    {2, 1, {0.0f, 90.0f}, {0.04f, 4.0f}, {0.0f, 1.0f}, kRest, false},
    {3, 2, {0.0f, 81.0f}, {0.04f, 5.0f}, {0.0f, 30.0f}, kRest, true},
    {3, 2, {0.0f, 54.0f}, {0.04f, 5.0f}, {0.0f, 30.0f}, kRest, true},
    {3, 2, {0.0f, 16.0f}, {0.04f, 2.0f}, {-1.2f, 6.0f}, 1.2f, true},
    {3, 2, {0.0f, 56.0f}, {0.04f, 5.0f}, {0.0f, 30.0f}, kRest, true},
    {3, 2, {0.0f, 65.0f}, {0.04f, 4.0f}, {0.0f, 30.0f}, kRest, true},
    {3, 2, {0.0f, 66.0f}, {0.04f, 4.0f}, {-1.2f, 20.0f}, 1.2f, true},
    {0, 0, {0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}, kRest, false},
};

// Descriptor 10's optional networks: input domains and output ranges.
constexpr Range kMaxDistanceSpeed{6.0f, 45.0f};
constexpr Range kMaxDistanceElevation{0.01f, 1.0f};
constexpr Range kMaxDistanceCarry{0.0f, 70.0f};
constexpr Range kMaxDistanceTime{0.0f, 5.5f};
constexpr Range kDeflectionSpeed{1.0f, 40.0f};
constexpr Range kDeflectionAngle{0.05f, 1.5f};
constexpr Range kDeflectionOutSpeed{0.0f, 34.0f};
constexpr Range kDeflectionOutAngle{0.0f, 1.5f};

constexpr float InputScale(Range r)
{
    return (kInputHigh - kInputLow) / (r.hi - r.lo);
}
constexpr float InputMinimum(Range r)
{
    return r.lo - kInputLow / InputScale(r);
}
constexpr float Scaled(float value, Range r)
{
    return (value - InputMinimum(r)) * InputScale(r);
}
constexpr float OutputScale(float lo, float hi)
{
    return (kOutputHigh - kOutputLow) / (hi - lo);
}
constexpr float OutputOffset(float lo, float hi)
{
    return lo - kOutputLow / OutputScale(lo, hi);
}

}  // namespace FlightModelScaling
