/*
 * Moves a player's target sideways around the ball when somebody blocks the line from the ball to
 * it. Adjust first refreshes the ball point and finds who has the ball, then picks one blocker and
 * turns the target just far enough to clear him. The chosen side is state carried between calls
 * through SetSide, which also records when and where it changed. Cases that need no turn reset the
 * side and return the target untouched.
 */
#include "matchai/team/openplay/PassingLane.h"

#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/team/openplay/OpenPlayContext.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamShape.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kQuarterPi = 0.78539816f;
constexpr float kDegree = 0.017453292f;

float GroundDistance(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The signed angle from direction a to direction b (x, z), in [-pi, pi].
float SignedAngle(float ax, float az, float bx, float bz)
{
    return std::atan2(ax * bz - az * bx, ax * bx + az * bz);
}

}  // namespace

void PassingLane::Clear()
{
    // The far-off change point lets the first test for 2 m of ball movement in Adjust pass.
    side = 0;
    changeTime = -9e20f;
    changeBallPoint = Vec4{-9e20f, -9e20f, -9e20f, 1.0f};
}

void PassingLane::SetSide(int next)
{
    // Time and ball point are stamped only on a real change, so repeating the same side does not
    // prolong the 0.5 s hold. ballPoint must be current before this runs.
    if (next != side) {
        side = next;
        changeTime = AiNow();
        changeBallPoint = ballPoint;
    }
}

Vec4 PassingLane::Adjust(const Vec4& target)
{
    ballPoint = openplay::ReferencePoint();
    ballPoint.y = 0.0f;
    AiTeam* team = player != nullptr ? player->team : nullptr;
    AiPlayer* controller = gAiGame != nullptr ? gAiGame->GetBallFlightOwner() : nullptr;
    if (controller == nullptr && gAiGame != nullptr) {
        controller = gAiGame->GetBallPossessor();
    }
    if (controller == nullptr && team != nullptr) {
        // The last resort is this team's own chaser, not the match-wide one that ControllingPlayer
        // falls back to.
        controller = BallChase::GetTeamChaser(team->index);
    }
    const float toTarget = GroundDistance(target, ballPoint);
    // The range is 20 m to start turning but 25 m once turned, so a target hovering around 20 m
    // does not flip in and out.
    const bool applies = team != nullptr && player->formation != nullptr && player->formation->GetVariant() != 0 &&
                         toTarget < (side == 0 ? 20.0f : 25.0f) && controller != nullptr &&
                         controller->team == team && controller != player;
    if (!applies) {
        SetSide(0);
        return target;
    }
    // The blocker: nearer the ball than the target, within 45 degrees of
    // the lane, the one nearest the target.
    const float tx = target.x - ballPoint.x;
    const float tz = target.z - ballPoint.z;
    const AiPlayer* blocker = nullptr;
    float nearest = 9e20f;
    for (AiTeam* side0 : {team, team->GetOpponents()}) {
        if (side0 == nullptr) {
            continue;
        }
        for (const AiPlayer* p : side0->players) {
            if (p == player || p == controller) {
                continue;
            }
            const float px = p->position.x - ballPoint.x;
            const float pz = p->position.z - ballPoint.z;
            if (!(std::sqrt(px * px + pz * pz) < toTarget) || std::fabs(SignedAngle(tx, tz, px, pz)) > kQuarterPi) {
                continue;
            }
            const float d = GroundDistance(p->position, target);
            if (d < nearest) {
                nearest = d;
                blocker = p;
            }
        }
    }
    if (blocker == nullptr) {
        SetSide(0);
        return target;
    }
    const float bx = blocker->position.x - ballPoint.x;
    const float bz = blocker->position.z - ballPoint.z;
    // The angle to keep clear grows by 3 degrees per metre from ball to blocker and stops at 30:
    // 18 degrees at 6 m, 30 from 10 m on.
    const float half = std::min(3.0f * kDegree * std::sqrt(bx * bx + bz * bz), 30.0f * kDegree);
    const float delta = SignedAngle(bx, bz, tx, tz);
    if (!(std::fabs(delta) < half)) {
        SetSide(0);
        return target;
    }
    // The turns that put the target exactly half to either side of the blocker. With half 18 and
    // delta 5 degrees they are +13 and -23, so a fresh choice takes the smaller, +13.
    const float dPlus = half - delta;
    const float dMinus = -half - delta;
    if (!(GroundDistance(ballPoint, changeBallPoint) > 2.0f)) {
        SetSide(0);
        return target;
    }
    float turn;
    if (side == 0 || AiNow() - changeTime > 0.5f) {
        if (dPlus <= -dMinus) {
            SetSide(1);
            turn = dPlus;
        } else {
            SetSide(2);
            turn = dMinus;
        }
    } else {
        turn = side == 1 ? dPlus : dMinus;
    }
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    Vec4 turned{ballPoint.x + tx * c - tz * s, 0.0f, ballPoint.z + tx * s + tz * c, 1.0f};
    const float moved = GroundDistance(turned, target);
    // The shift is scaled back to 5 m, keeping its direction.
    if (moved > 5.0f) {
        turned.x = target.x + (turned.x - target.x) * 5.0f / moved;
        turned.z = target.z + (turned.z - target.z) * 5.0f / moved;
    }
    const AiTeam* opponents = team->GetOpponents();
    if (opponents != nullptr && opponents->shape != nullptr) {
        const float sign = team->GetEndSign();
        const float limit = opponents->shape->GetPlayerValue() + sign;
        // With sign 1 and a shape value of -30, x is held at -29 or above. This follows the 5 m
        // cap, so it can move the target further than that.
        if (turned.x * sign < limit * sign) {
            turned.x = limit;
        }
    }
    if (const Pitch* pitch = Pitch::Instance()) {
        pitch->KeepInside(turned, 0.0f);
    }
    return turned;
}
