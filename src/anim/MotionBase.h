// The motion instance a clip player is made for: what the players, queries
// and selections ask of it. The motion kinds, the owner's speed, a run's
// timing steps and the motion state; the instances themselves (single
// clips, dynamic runs, steered sequences) build on this.
#pragma once

#include "anim/PolarVec2.h"

namespace MotionUnit {
class CSelectAnim;
}

// A character's ground position, velocity and heading vector.
struct KinematicRecord {
    PolarVec2 position;
    PolarVec2 velocity;
    PolarVec2 direction;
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

    virtual ~MotionBase() = default;
    virtual int Kind() const = 0;

    float speed = 0.0f;  // the owner's speed, m/s
    float scale = 1.0f;  // the clip scale: speeds of the clips are divided by it
    // A run's timing steps (none for other motions).
    const RunSegment* runSegments = nullptr;
    int runSegmentCount = 0;
    MotionState* state = nullptr;  // of the plan the motion is bound to
};
