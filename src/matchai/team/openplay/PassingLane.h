// Turns an attacking player's target about the ball point when a team-mate
// or an opponent stands in the lane between them, so the ball player can
// reach him; the side it turns to is kept for a while.
#pragma once

#include "foundation/MathUtil.h"

class AiPlayer;

class PassingLane {
public:
    // The adjusted target.
    Vec4 Adjust(const Vec4& target);
    void Clear();

    AiPlayer* player = nullptr;
    // 0 none, 1 turned to the positive side, 2 to the negative side.
    int side = 0;
    float changeTime = -9e20f;
    Vec4 ballPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 changeBallPoint{-9e20f, -9e20f, -9e20f, 1.0f};

private:
    void SetSide(int next);
};
