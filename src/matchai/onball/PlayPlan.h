// The running plan (passes and runs) that a ball-user brain, an attacking
// movement or a pass action follows. This first version holds the receiver
// it accepts, his target, and the direction record the plan's evaluation
// fills over an angle window.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiVector.h"

#include <cstdint>

class AiPlayer;

class PlayPlan {
public:
    // The record of directions the plan's evaluation accepted.
    struct DirectionRecord {
        std::int16_t count = 0;
        float lowBound = 0.0f;
        float highBound = 0.0f;
        const void* window = nullptr;
        int word = 0;
        float upperLimit = 9e20f;
        AiVector<float> intervalsA;
        int countA = 0;
        AiVector<float> intervalsB;
        int countB = 0;
        int lastWord = 0;
    };

    // Empties a direction record: counts and bounds 0, no window, the upper
    // limit unset (9e20), both interval lists cleared.
    static void ResetDirectionRecord(DirectionRecord& record);

    // Back to no receiver, no target, an empty direction record.
    void Reset();

    AiPlayer* receiver = nullptr;
    Vec4 target{-9e20f, -9e20f, -9e20f, 1.0f};
    // Seconds until the receiver can meet the ball at the target, -1 unset.
    float arrivalTime = -1.0f;
    DirectionRecord directions;
};
