// The motions a plan plays: a single clip (`MotionObject`) and a steered
// sequence of steps (`MotionSequence`), each from a pool of 75.
#pragma once

#include "anim/MotionBase.h"
#include "anim/MotionKinds.h"
#include "anim/SelectAnim.h"
#include "anim/ServerSidePlan.h"
#include "foundation/FixedPool.h"

#include <type_traits>
#include <typeinfo>

class LinearSpeedProfile;
class MotionClip;
class SpeedProfile;
class TrapezoidSpeedProfile;

// The motion as T when it is one (null otherwise): a test of the exact type,
// cheaper than dynamic_cast, for a class nothing derives from.
template <class T>
T* MotionAs(MotionBase* m)
{
    static_assert(std::is_final_v<T>);
    return m != nullptr && typeid(*m) == typeid(T) ? static_cast<T*>(m) : nullptr;
}

class MotionObject final : public MotionBase, public FixedPooled<MotionObject> {
public:
    static constexpr int kPoolCount = 75;
    using FixedPooled<MotionObject>::operator delete;

    // A motion from its pool; null without a pool or when it is full.
    static MotionObject* Create();

    int Sample(PolarVec2* position, PolarVec2* direction, float* a, float* b, float time) override;
    int Kind() const override { return kSingleClip; }
    int IsFinished() override;
    void Finish() override;
    // Adds the selection's root displacement of the frame ending at time t
    // (centimetres of the clip, turned into metres and by the heading) to
    // the record's position.
    void ApplyRootMotion(const MotionUnit::CSelectAnim* s, KinematicRecord& record, float t) const;
};

// A run with a fitted speed: up to four segments, each played by one of
// its two linear profiles or its trapezoid profile. Made on the heap (no
// pool); its profiles are made when it is attached.
class MotionDynamic final : public MotionBase {
public:
    static constexpr int kMaxSegments = 4;
    // Segment kinds: the first or second linear profile along the stored
    // direction (0, 1) or from the stored start point (2, 3); the trapezoid
    // from the start point (4).
    enum SegmentKind : int { kLinearAlong = 0, kSecondAlong = 1, kLinearFrom = 2, kSecondFrom = 3, kTrapezoid = 4 };

    MotionDynamic() = default;
    ~MotionDynamic() override;

    // Makes the profiles (once), then holds the source; answers 1.
    int Attach(MotionUnit::MotionLimits* source) override;
    // Position, velocity, distance and speed `time` into the run; 0 (nothing
    // written) for a segment of unknown kind. Mirrored, all are scaled by
    // the motion's scale.
    int SampleRun(PolarVec2* position, PolarVec2* velocity, float* distance, float* speed, bool mirrored,
                  float time) const;
    // a and b receive the distance and the speed.
    int Sample(PolarVec2* position, PolarVec2* direction, float* a, float* b, float time) override;
    int SampleRelative(PolarVec2*, PolarVec2*, float*, float*) override { return 1; }
    int Kind() const override { return kDynamicRun; }
    int IsFinished() override;
    void Finish() override;

    // The profile a segment kind plays; null for an unknown kind.
    SpeedProfile* ProfileOf(int kind) const;
    // A run of one segment from `start` to `target` in time T, starting at
    // speed vA and ending at rest, within the speed band and acceleration
    // bounds: the trapezoid when it fits, else the first linear profile
    // from the start point. False when neither fits (the motion is left as
    // it was). Attaches the profiles when that was not done.
    bool FitRun(const PolarVec2& start, const PolarVec2& target, float T, float vA, float lowest, float highest,
                float minimum, float maximum);
    // The points where the run's speed crosses the band speeds (count
    // speeds, count - 1 bands), after its start point: time, distance and
    // band index of each, the values A and B accumulated over the bands
    // with coefficients c1 and c2 per band, and the integral of the
    // distance. Answers the number of points (crossings + 1); every output
    // list needs room for 1 + the segments x (count - 1) points.
    int SpeedBandCrossings(float* times, float* distances, int* bands, const float* speeds, int count,
                           const float* c1, const float* c2, float* A, float* B, float* integrals) const;

    LinearSpeedProfile* linear[2] = {nullptr, nullptr};
    TrapezoidSpeedProfile* trapezoid = nullptr;
    RunSegment segments[kMaxSegments];
    int segmentCount = 0;
    PolarVec2 direction = PolarVec2::Cartesian(1.0f, 0.0f);
    PolarVec2 startPoint = PolarVec2::Cartesian(0.0f, 0.0f);
    PolarVec2 endPoint = PolarVec2::Cartesian(0.0f, 0.0f);
};

// The steering of a sequence: what it steers for and how fast.
struct SteeringBlock {
    float frameTime = MotionBase::kFrame;
    float desiredSpeed = 0.0f;
    float acceleration = 8.0f;
    float deceleration = 8.0f;
    float lateralAcceleration = 20.0f;
    float stopSpeed = 0.0f;
    float minSpeed = 0.0f;  // the state's limits for "along a vector"
    float maxSpeed = 10.0f;
    float targetSpeed = 0.0f;
    float targetHeading = 0.0f;
    float brakingDistance = 0.0f;
    bool timeDrivenEnabled = true;
};

class MotionSequence final : public MotionBase, public FixedPooled<MotionSequence> {
public:
    static constexpr int kPoolCount = 75;
    static constexpr int kMaxSteps = 4;
    static constexpr std::uint32_t kEventStepEnded = 64;
    using FixedPooled<MotionSequence>::operator delete;
    using SpeedRule = float (*)(MotionSequence& s, float t, float d, float v);

    static MotionSequence* Create();

    int BindToPlan(MotionRunner* runner) override;
    int Sample(PolarVec2* position, PolarVec2* direction, float* a, float* b, float time) override;
    int Kind() const override { return kSequence; }
    int IsFinished() override;
    void Finish() override;

    // Flags, the start position, velocity and target, the start time and the
    // desired speed.
    void Init(std::uint32_t f, const PolarVec2& start, const PolarVec2& velocity, const PolarVec2& target,
              float time, float desired);
    // Init with a start offset (dx, dy) turned by the angle. Where the
    // character comes on to the clip turning, the offset is taken along the
    // chord of that turn (the turn's arc length `turn`) and shortened by
    // `shorten` when it is applied.
    void InitWithOffset(std::uint32_t f, const PolarVec2& start, const PolarVec2& velocity, const PolarVec2& target,
                        float time, float desired, float dx, float dy, float angle, float turn = 0.0f,
                        float shorten = 0.0f);
    // One frame of steering of the record; the motion's events of the frame
    // are in `events`.
    void Steer(float dt, KinematicRecord& record);
    // With the plan state's foot mode 6 the steps keep to both their limits.
    void ApplyKindMode(const MotionUnit::PlanState& planState)
    {
        if (planState.footMode == 6) stepMode |= 3u;
    }
    // Whether the current step's query is due to choose again; chooses then.
    bool ReQuery();
    // The current step's end condition.
    bool StepCondition() const;
    // The character's arrival at the target (latching); the heading error is
    // written out.
    bool Arrived(const KinematicRecord& record, float* headingError);

    // The speed rules (t time left, d distance left, v current speed).
    static float DesiredSpeed(MotionSequence& s, float t, float d, float v);
    static float TimeDrivenSpeed(MotionSequence& s, float t, float d, float v);
    static float ArrivalByTime(MotionSequence& s, float t, float d, float v);
    static float ArrivalByTimeBraking(MotionSequence& s, float t, float d, float v);
    static float BrakingStop(MotionSequence& s, float t, float d, float v);
    static float AlongVector(MotionSequence& s, float t, float d, float v);
    // The speed after one frame towards target at the block's rates.
    static float SpeedStep(const SteeringBlock& b, float v, float target);
    // The heading after one frame towards target at speed v.
    static float TurnStep(const SteeringBlock& b, float heading, float target, float v);
    // Whether a target at (dx, dy) from a character running along heading at
    // speed b with lateral acceleration c lies inside its turning circle.
    static bool TargetInsideTurningCircle(float dx, float dy, float heading, float b, float c);
    // The braking distance over whole frames from v down to s at a.
    static float BrakingDistance(float v, float s, float a);

    SteeringBlock steering;
    MotionUnit::MotionStep steps[kMaxSteps];
    std::int32_t stepIndex = 0;
    std::int32_t stepCount = 0;
    std::uint32_t events = 0;
    std::uint32_t lastEvents = 0;
    std::uint32_t stepMode = 0;  // bit 0 at least the step's minimum, bit 1 at most its maximum
    float alternativeEnd = -1.0f;
    PolarVec2 currentTarget;
    float tolerance = 0.1f;
    PolarVec2 startPosition, startVelocity, targetInput;
    PolarVec2 outPosition, outVelocity, outDirection;
    int arrived = 0;
    PolarVec2 arrivedPosition;  // where the arrival latched
    std::uint8_t mustFace = 0;
    float startTime = 0.0f;
    SpeedRule speedRule = DesiredSpeed;
    float correction[2] = {0.0f, 0.0f};
    float correctionTurn = 0.0f;
    float correctionShorten = 0.0f;
    std::uint8_t pendingCorrection = 0;
    float queryHoldTime = 0.0f;
    float selectionHoldTime = 0.0f;
    float storedSpeed = 0.0f;
    bool reselectAsked = false;
    // The characteristic speeds of the playing clip, [lo, hi].
    float clipSpeeds[2] = {0.0f, 10.0f};
    float stepMinimum = 0.0f;
    float stepMaximum = 100.0f;
    // What the current step's query reads when it chooses again.
    MotionState reselectState;

private:
    // Moves the record by the pending start offset (once).
    void ApplyCorrection(KinematicRecord& record);
    void NextStep();
    void StartStep();
    void DirectionSource(const KinematicRecord& record);
    float RunSpeedRule(const KinematicRecord& record);
    // The angle of the ground vector (dx, dy) completed, as Angle() answers
    // it. The steering, the arrival test and the finish test each ask it of
    // the same offset to the target in a frame (and every frame while he
    // stands), so the last answer is kept with the offset it came from.
    float BearingOf(float dx, float dy);

    std::uint32_t m_bearingFrom[2] = {0, 0};  // the offset's bits
    float m_bearing = 0.0f;
    bool m_bearingKnown = false;
};

// Makes the motions' pools (once).
void MotionInstanceCreatePools();
