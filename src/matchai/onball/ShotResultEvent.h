// The shot bookkeeping: what happened to a shot after it left the foot.
//
// The ball tells it of a touch on a shot (kind 4 the keeper, 5 another
// player, 6 a free-kick role with its marker set) and of a shot hitting the
// woodwork (kind 10); this first version keeps the latest such report and
// counts them until the shot statistics come with the shot actions.
//
// The outcome of a shot (a goal of a kind, or a miss) is the 64-byte record
// passed to every handler of the shot-result list of gEventManager.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class AiPlayer;

struct ShotResultEvent {
    // Touch kinds of Report.
    static constexpr int kKeeperTouch = 4;
    static constexpr int kOtherTouch = 5;
    static constexpr int kMarkedFreeKickTouch = 6;
    static constexpr int kWoodwork = 10;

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

    // The ball's report of a touch on a shot or of the woodwork.
    static void Report(int kind, float ballSpeed, const Vec4& ballPosition);
    // Back to no report (a new match).
    static void Clear();

    static int s_Count;
    static int s_LastKind;
    static float s_LastSpeed;
    static Vec4 s_LastPosition;
};
static_assert(sizeof(ShotResultEvent) == 64, "the shot-result record is 64 bytes");
