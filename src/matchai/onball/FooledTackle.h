// The fooled tackle's arming: when a player's ball control turns the ball
// sharply, the nearest opponent about to tackle him is fooled into a lunge
// at where the ball was going. The match keeps the last such turn.
#pragma once

#include "foundation/MathUtil.h"

class AiPlayer;
class PaOneTime;

struct BallDirectionChange {
    Vec4 point{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 direction{1.0f, 0.0f, 0.0f, 0.0f};
    float time = -9e20f;
    bool set = false;
};

namespace FooledTackle {

// Whether a player may be fooled (he has a tackle brain with a target),
// and his brain's arming; the tackle brains install both.
using Eligible = bool (*)(const AiPlayer* opponent);
using Arm = void (*)(AiPlayer* opponent);
void Install(Eligible eligible, Arm arm);

// Runs at the start of a ball control's Enter: the opponent armed, or null.
AiPlayer* ArmAtControl(PaOneTime* control);
// Whether the touch turns the ball: the ball's travel and the touch's
// direction more than the change-direction angle apart (cosine given).
bool TurnsBall(const Vec4& ballVelocity, const Vec4& touchDirection, float changeCos);

const BallDirectionChange& LastChange();
void Reset();

}  // namespace FooledTackle
