// The launch record: the ball state a flight starts from, the kind of flight
// and the arrival it aims for. The ball keeps one as its pending launch and
// the body one for the flight in progress.
//
// Launch kinds: 0 none; 1 simulated only; 2 simulated, with arrival tracking
// and target correction; 3 simulated to the launch's own arrival step and
// bent onto the target there; 5 simulated with arrival tracking (shots);
// 4 and 6 start no simulation and leave the samples empty.
#pragma once

#include "foundation/MathUtil.h"
#include "match/BallPhysics.h"

#include <cstdint>

class BallLaunch {
public:
    enum Kind { kNone = 0, kSimulate = 1, kTracked = 2, kToArrivalStep = 3, kNoFlight = 4, kTrackedShot = 5, kNoSamples = 6 };

    // Arrival options (m_Options bits).
    enum Option : std::uint32_t {
        // Arrival when the horizontal distance from the origin passes the
        // arrival distance; the miss is horizontal.
        kHorizontalArrival = 1u << 0,
        // Arrival at the target's height (or nearest to a raised target).
        kHeightArrival = 1u << 1,
        // Bend the samples onto the target at the arrival sample.
        kCorrectAtArrivalSample = 1u << 2,
        // With kHeightArrival and arrival mode 1: retime instead of shearing.
        kNoShear = 1u << 3,
        // The ball stays at rest at the arrival sample.
        kEndAtTarget = 1u << 4,
        // A kind-3 launch that asks for the arrival tracking as well.
        kTrackArrival = 1u << 5,
        // With kCorrectAtArrivalSample: push the arrival out of the band.
        kHeightBand = 1u << 6,
    };

    BallLaunch() = default;
    BallLaunch(const BallLaunch& other) = default;
    // Copies the state, the parameters and the pending mark; the
    // destination's bookkeeping words stay as they are.
    BallLaunch& operator=(const BallLaunch& other);

    // Empties the parameters and the pending mark (the state is kept).
    void ClearRequest();
    bool HasOption(Option o) const { return (m_Options & o) != 0; }
    Vec4 GetTarget() const;

    // ---- the ball state the flight starts from
    Vec4 m_Position{0.0f, BallPhysics::kRadius, 0.0f, 1.0f};
    Vec4 m_Orientation{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 m_Velocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 m_Fourth{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 m_Spin{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 m_AngularMomentum{0.0f, 0.0f, 0.0f, 0.0f};
    int m_BodyState = BallPhysics::kAirborne;
    BallSurface m_Surface;
    bool m_SurfaceIsGround = true;
    float m_TimeStep = BallPhysics::kSampleInterval;

    int m_Kind = kNone;

    // ---- parameters
    float m_Speed = 0.0f;
    float m_Elevation = 0.0f;
    Vec4 m_Control{0.0f, 0.0f, 0.0f, 0.0f};
    int m_Word = 0;
    int m_Category = -1;
    int m_RequestType = 0;
    Vec4 m_Origin{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 m_TargetOffset{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_HasTarget = false;
    float m_ArrivalDistance = 0.0f;
    int m_ArrivalStep = 0;
    float m_ArrivalTime = -1.0f;
    int m_ArrivalMode = 0;
    std::uint32_t m_Options = 0;
    float m_BandLow = 0.0f;
    float m_BandHigh = 0.0f;

    // Nonzero while the launch waits to be applied.
    int m_Pending = 0;

    // Owner's bookkeeping, not part of what an assignment copies.
    std::uint32_t m_Bookkeeping[4] = {0, 0, 0, 0};
};
