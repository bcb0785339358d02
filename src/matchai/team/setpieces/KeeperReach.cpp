#include "matchai/team/setpieces/KeeperReach.h"

#include "match/AiCharacter.h"

#include <algorithm>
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

namespace {

// The dive's speed range by agility, the moment it starts, and how far
// ahead a ball must be for him to run as well.
constexpr float kDiveReaction = 0.12f;
constexpr float kDiveSpeedLow = 4.0f;
constexpr float kDiveSpeedHigh = 6.5f;
constexpr float kRunAfter = 0.7f;

}  // namespace

float KeeperReach::GroundReachIn(float seconds, float agility, float topSpeed, bool stretch)
{
    if (!(seconds >= 0.0f)) {
        return kArmReach;
    }
    const float diveSpeed = kDiveSpeedLow + (kDiveSpeedHigh - kDiveSpeedLow) * std::clamp(agility, 0.0f, 1.0f);
    float reach = kArmReach + std::min(diveSpeed * std::max(0.0f, seconds - kDiveReaction), kLongestDive);
    reach += std::max(0.0f, topSpeed) * std::max(0.0f, seconds - kRunAfter);
    return stretch ? reach + kStretch : reach;
}
