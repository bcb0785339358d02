// Motion instances: what the motion engine plays for one character to carry
// out a motion plan - a single clip, a dynamic run or a steered sequence of
// steps. A motion is made by a builder, attached to its source (the plan's
// limits record), bound to the running motion (`MotionRunner`) when it
// becomes current, sampled and tested every frame, and finished or detached.
// Times are seconds on the runner's clock (the time spent in its current
// motion); one frame is 1/50 s.
#pragma once

#include "anim/PolarVec2.h"

#include <cstdint>

class MotionRunner;
namespace MotionUnit {
class CParamIdList;
class CSelectAnim;
struct MotionLimits;
}  // namespace MotionUnit

// The character's motion as the running motion keeps it: ground position,
// velocity and facing direction.
struct KinematicRecord {
    PolarVec2 position = PolarVec2::Cartesian(0.0f, 0.0f);
    PolarVec2 velocity = PolarVec2::Cartesian(0.0f, 0.0f);
    PolarVec2 direction = PolarVec2::Cartesian(1.0f, 0.0f);
};

// What a motion's plan knows of the character's motion: the vectors and
// values a query may target, the kinematic record and the selection playing.
struct MotionState {
    static constexpr int kVectors = 13;  // target kinds 4-16
    static constexpr int kValues = 5;    // target kinds 17-21
    static constexpr int kFirstKinematic = 4;  // vectors 4-6 (kinds 8-10) are the kinematic record's

    PolarVec2 vectors[kVectors];
    float values[kValues] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    KinematicRecord* kinematic = nullptr;
    MotionUnit::CSelectAnim* selection = nullptr;

    // What the re-selection call-backs read and write.
    std::uint32_t stopBits = 0;  // bit 0 stop, bit 1 with a target angle
    std::uint8_t finishedByte = 0;
    std::uint8_t reselected = 0;  // set once the motion has chosen again
    int reselectCount = 0;
    float targetAngle = 0.0f;
    float remainingDistance = 0.0f;
    float clipDirection = 0.0f;
    int clipContinues = 0;  // the playing clip's answer whether it goes on
    float elapsed = 0.0f;
    float elapsedLimit = 0.0f;
    PolarVec2 targetPoint;
    float storedAngle = 0.0f;
    std::uint32_t bits = 0;  // bit 3: the step's end
    // What the move test reads: the query's step budget and bounds, the
    // candidate's value and angle, the answer of the clip's own test and
    // the motion's facing.
    int stepBudget = 1000000;
    float lowerBound = -1e20f;
    float upperBound = 1e20f;
    int moveTestForm = 1;
    float candidateValue = 0.0f;
    float candidateAngle = 0.0f;
    int clipTest = 0;
    float facing = 0.0f;
};

// One timing step of a run: its speed-profile kind, duration, and the speed
// and distance covered at its start.
struct RunSegment {
    int kind = 0;
    float duration = 0.0f;
    float startSpeed = 0.0f;
    float startDistance = 0.0f;
};

class MotionBase {
public:
    enum Kind : int { kDynamicRun = 0, kSingleClip = 1, kSequence = 2 };
    enum Flags : std::uint32_t {
        kSteerToTarget = 1u << 0,
        kStopAtTarget = 1u << 2,
        kTimedEnd = 1u << 3,
        kArriveByTime = 1u << 4,
        kAlternativeEnd = 1u << 5,
        kTimeDriven = 1u << 6,
        kEndWhenArrived = 1u << 7,
    };
    static constexpr float kFrame = 1.0f / 50.0f;
    // Sample steps at most this many frames (a minute, longer than any
    // motion), however far ahead it is asked.
    static constexpr int kMaxSampleFrames = 3000;

    MotionBase() = default;
    MotionBase(const MotionBase&) = delete;
    MotionBase& operator=(const MotionBase&) = delete;
    // Detaches everything; the motion chained behind this one is deleted
    // with it.
    virtual ~MotionBase();

    // Unchains `link` when it is the chained motion, else passes the call
    // on; then releases the selection and the source.
    virtual void Detach(MotionBase* link);
    // Holds a reference to the source; answers 1.
    virtual int Attach(MotionUnit::MotionLimits* source);
    // Whether the plan time has passed the end time (+ offset); latches.
    virtual int HasReachedTime(float offset);
    // Becomes the runner's motion; the runner's motion state becomes 3.
    virtual int BindToPlan(MotionRunner* runner);
    // The kinematic record `time` ahead; answers the frames stepped.
    virtual int Sample(PolarVec2* position, PolarVec2* direction, float* a, float* b, float time);
    virtual int SampleRelative(PolarVec2* position, PolarVec2* direction, float* a, float* b);
    virtual int Kind() const = 0;
    virtual int IsFinished();
    virtual void Finish();

    void SetEndRule(int flag) { endRule = flag; }
    int GetEndRule() const { return endRule; }
    // The motion holds the selection (the old one is deleted).
    void SetSelection(MotionUnit::CSelectAnim* s);
    // The same, with the selection's start marked first.
    void SetSelectionStarted(MotionUnit::CSelectAnim* s);
    // The runner's time in this motion; 0 while unbound.
    float PlanTime() const;
    // The character's speed: of the running motion's kinematic record once
    // bound, else of the record the motion's plan state names, else `speed`.
    float OwnerSpeed() const;
    // Chooses (when the query has no choice yet) and plays the query's clip
    // over the selection playing now; false when nothing could be played.
    bool Play(MotionUnit::CParamIdList* q);
    // While the plan time lies in the playing clip's first or second contact
    // window (up to its first contact event, then up to its second, in the
    // clip's playing time), the event's value and plan time; answers 1,
    // else 0 with nothing written.
    int ContactRange(float* value, float* time) const;
    // The last motion chained behind this one (this one when none is).
    MotionBase* Last();

    float endTime = -1.0f;
    MotionUnit::MotionLimits* source = nullptr;
    MotionBase* chained = nullptr;
    MotionBase* back = nullptr;
    MotionRunner* plan = nullptr;
    MotionUnit::CSelectAnim* selection = nullptr;
    std::uint32_t flags = 0;
    int endRule = 1;
    int finished = 0;
    std::int32_t words[2] = {0, 0};
    std::int32_t cleared = 0;
    int stateCode = 3;  // 1 and 3 are read by trajectory copies
    // The query the motion plays, counted: the motion may outlive the plan
    // that built it (the running motion passes from plan to plan).
    void SetQuery(MotionUnit::CParamIdList* q);
    // The hold and follow-on bytes.
    MotionUnit::CParamIdList* query = nullptr;
    std::uint8_t hold = 0;
    std::uint8_t followOn = 0;

    float speed = 0.0f;  // the owner's speed, m/s
    float scale = 1.0f;  // the clip scale: speeds of the clips are divided by it
    // A run's timing steps (none for other motions).
    const RunSegment* runSegments = nullptr;
    int runSegmentCount = 0;
    MotionState* state = nullptr;  // of the plan the motion is bound to
};
