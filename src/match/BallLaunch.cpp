/*
 * Copies and resets launch records and turns a stored offset back into a target point. The ball
 * state and the request parameters are handled apart: assignment carries both, while clearing
 * empties the request and leaves the state for the next flight.
 */
#include "match/BallLaunch.h"

#include "match/BallVector.h"

BallLaunch& BallLaunch::operator=(const BallLaunch& other)
{
    if (this == &other) {
        return *this;
    }
    // The fields below are listed by hand, so a new field must be added here or the destination
    // keeps its old value. The defaulted copy constructor differs: it takes the bookkeeping words
    // too.
    std::uint32_t keep[4];
    for (int i = 0; i < 4; ++i) {
        keep[i] = m_Bookkeeping[i];
    }
    m_Position = other.m_Position;
    m_Orientation = other.m_Orientation;
    m_Velocity = other.m_Velocity;
    m_Fourth = other.m_Fourth;
    m_Spin = other.m_Spin;
    m_AngularMomentum = other.m_AngularMomentum;
    m_BodyState = other.m_BodyState;
    m_Surface = other.m_Surface;
    m_SurfaceIsGround = other.m_SurfaceIsGround;
    m_TimeStep = other.m_TimeStep;
    m_Kind = other.m_Kind;
    m_Speed = other.m_Speed;
    m_Elevation = other.m_Elevation;
    m_Control = other.m_Control;
    m_Word = other.m_Word;
    m_Category = other.m_Category;
    m_RequestType = other.m_RequestType;
    m_Origin = other.m_Origin;
    m_TargetOffset = other.m_TargetOffset;
    m_HasTarget = other.m_HasTarget;
    m_ArrivalDistance = other.m_ArrivalDistance;
    m_ArrivalStep = other.m_ArrivalStep;
    m_ArrivalTime = other.m_ArrivalTime;
    m_ArrivalMode = other.m_ArrivalMode;
    m_Options = other.m_Options;
    m_BandLow = other.m_BandLow;
    m_BandHigh = other.m_BandHigh;
    m_Pending = other.m_Pending;
    for (int i = 0; i < 4; ++i) {
        m_Bookkeeping[i] = keep[i];
    }
    return *this;
}

// m_Origin survives as well, so a caller that reuses the record must set it again if the ball has
// moved.
void BallLaunch::ClearRequest()
{
    m_Kind = kNone;
    m_Speed = 0.0f;
    m_Elevation = 0.0f;
    m_Control = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    m_Word = 0;
    m_Category = -1;
    m_RequestType = 0;
    m_TargetOffset = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    m_HasTarget = false;
    m_ArrivalDistance = 0.0f;
    m_ArrivalStep = 0;
    m_ArrivalTime = -1.0f;
    m_ArrivalMode = 0;
    m_Options = 0;
    m_BandLow = 0.0f;
    m_BandHigh = 0.0f;
    m_Pending = 0;
}

Vec4 BallLaunch::GetTarget() const
{
    // After ClearRequest the offset is zero and this yields the origin itself, so m_HasTarget has
    // to tell whether a target exists.
    return BallVec::Point(BallVec::Add(m_Origin, m_TargetOffset));
}
