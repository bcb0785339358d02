// The shot bookkeeping's event: the outcome of a shot (a goal of a kind, or a
// miss), passed to every handler of the shot-result list of gEventManager.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class AiPlayer;

// The 64-byte record the handlers hear.
struct ShotResultEvent {
    // Goal types: 1 own goal, 2 golden goal, 8 silver goal with the scores
    // level, 9 any other goal. Results: 3 a miss, 7 a goal.
    static constexpr int kMiss = 3;
    static constexpr int kGoal = 7;

    std::int32_t result = 0;
    std::int32_t goalType = 0;
    std::int16_t scorerId = -1;
    std::int16_t padding = 0;
    std::int32_t scorerTeam = -1;
    std::int32_t ownGoal = 0;
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float speed = 0.0f;
    std::uint8_t reserved[24] = {};

    // A goal of the type by the scorer (may be null).
    static void SendGoal(int goalType, AiPlayer* scorer, int ownGoal, const Vec4& ballPosition, float ballSpeed);
    // A shot that went out of play (`kind` is 3).
    static void SendMiss(int kind, const Vec4& ballPosition, float ballSpeed);
};
static_assert(sizeof(ShotResultEvent) == 64, "the shot-result record is 64 bytes");
