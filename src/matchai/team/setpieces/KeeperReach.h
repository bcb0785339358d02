// What a goalkeeper can reach of a ball struck at him: whether he has time
// to react, and the heights he gets a hand or a foot to on the line of the
// shot. The shot aims against it; the keeper's actions may refine it, but
// this stays the one query both ask.
#pragma once

#include "foundation/MathUtil.h"

class AiCharacter;

struct KeeperReach {
    // Seconds the ball must need to the line through him for him to react.
    static constexpr float kReactionTime = 0.3f;
    static constexpr float kLow = 0.3f;
    static constexpr float kMiddle = 1.2f;
    static constexpr float kHigh = 2.3f;

    bool canReact = false;
    float low = kLow;
    float middle = kMiddle;
    float high = kHigh;

    // The keeper's reach against a ball at `ball` moving at `speed` m/s
    // towards the line across the pitch through him. A ball that is not
    // moving (or a speed that is no number) leaves him all the time he
    // needs; no keeper reacts to nothing.
    static KeeperReach At(const AiCharacter* keeper, const Vec4& ball, float speed);

    // How far (ground distance) the keeper's hands get in `seconds`: his
    // arms, then a dive at a speed set by his agility (0..1), then his run
    // at top speed for a ball still far ahead. A stretch reaches further.
    static float GroundReachIn(float seconds, float agility, float topSpeed, bool stretch);
    // The highest point his hands get to, jumping (and stretching).
    static float HandHeight(bool stretch) { return kHigh + (stretch ? 0.6f : 0.4f); }
    // The farthest a dive alone takes his hands (no run).
    static constexpr float kArmReach = 1.1f;
    static constexpr float kLongestDive = 2.6f;
    static constexpr float kStretch = 0.4f;
};
