// The ball's game events: what the ball hit, raised through the ball event
// list of gEventManager for the crowd, the sound and the vibration. The
// goalkeeper's touch (kind 7) carries the keeper and his team as well.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

struct BallGameEvent {
    enum Kind { kCollisionVolume = 0, kPost = 2, kCrossbar = 3, kKeeperTouch = 7 };

    std::int32_t kind = kCollisionVolume;
    std::int16_t playerId = -1;     // the keeper's database id (kind 7)
    std::uint8_t team = 0;          // the keeper's team index (kind 7)
    float speed = 0.0f;
    std::int32_t towardsGoalLine = 0;  // kind 7: the ball moves towards the goal line of its half
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};

    // Builds the record and sends it to every subscriber of the list.
    static void Send(int kind, const Vec4& position, float speed);
    static void Send(const BallGameEvent& event);
};
