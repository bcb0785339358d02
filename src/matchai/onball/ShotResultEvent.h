// The shot bookkeeping: what happened to a shot after it left the foot. The
// ball tells it of a touch on a shot (kind 4 the keeper, 5 another player, 6
// a free-kick role with its marker set) and of a shot hitting the woodwork
// (kind 10).
//
// This first version keeps the latest report and counts them; the shot
// statistics and the shot-result event list come with the shot actions.
#pragma once

#include "foundation/MathUtil.h"

class ShotResultEvent {
public:
    static constexpr int kKeeperTouch = 4;
    static constexpr int kOtherTouch = 5;
    static constexpr int kMarkedFreeKickTouch = 6;
    static constexpr int kWoodwork = 10;

    static void Report(int kind, float ballSpeed, const Vec4& ballPosition);
    // Back to no report (a new match).
    static void Clear();

    static int s_Count;
    static int s_LastKind;
    static float s_LastSpeed;
    static Vec4 s_LastPosition;
};
