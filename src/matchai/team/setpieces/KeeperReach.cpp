#include "matchai/team/setpieces/KeeperReach.h"

#include "match/AiCharacter.h"

#include <cmath>

KeeperReach KeeperReach::At(const AiCharacter* keeper, const Vec4& ball, float speed)
{
    KeeperReach reach;
    if (keeper == nullptr) {
        return reach;
    }
    const float distance = std::fabs(ball.x - keeper->position.x);
    // Not moving, or no number: nothing forces him to hurry.
    if (!(speed > 0.0f)) {
        reach.canReact = true;
        return reach;
    }
    reach.canReact = distance > kReactionTime * speed;
    return reach;
}
