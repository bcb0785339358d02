// What a running motion keeps its character clear of: another character, a
// distance from where the ball was, ground rectangles, a box to stay inside
// and this frame's round obstacles. The plan's requests fill it; the plan's
// per-frame step moves the kinematic record out of what it covers.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class AiCharacter;

struct MotionKeepClear {
    static constexpr int kAreas = 8;
    static constexpr int kObstacles = 8;

    std::uint8_t keepClearFlag = 0;
    const AiCharacter* keepClearOf = nullptr;
    std::uint8_t keepDistanceFlag = 0;
    Vec4 ballPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float keepDistance = 0.0f;
    std::uint8_t avoidingFlag = 0;
    // The four ground corners of each rectangle.
    Vec4 areas[kAreas][4] = {};
    int areaOccupied[kAreas] = {};
    int areaFresh[kAreas] = {};
    int areaKind[kAreas] = {};
    int restricted = 0;
    Vec4 restrictMin{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 restrictMax{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 obstacles[kObstacles] = {};
    float obstacleRadius[kObstacles] = {};
    int obstacleCount = 0;
};
