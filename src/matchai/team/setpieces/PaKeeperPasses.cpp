/*
 * Carries out the keeper's passes from his hands, in the air and along the ground, with one set of
 * templates serving both classes because they share the same fields and calls. SetUp stores the
 * distance settings, turns the target into a ground direction and plans the kick, and ChooseTarget
 * later reads those settings to place the landing point. Update then runs each frame, keeping the
 * ball held until the kick happens or the clock forces it.
 */
#include "matchai/team/setpieces/PaKeeperPasses.h"

#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "matchai/onball/RestartKicks.h"
#include "matchai/team/setpieces/KeeperGeometry.h"

#include <algorithm>

namespace {

using keeper::GroundDist;
using keeper::GroundUnit;

// Fails without a passer, a game or a ball. A target right on the passer gives no direction, so
// the attacking direction is used instead.
template <class Pass>
bool SetUpPass(Pass& pass, float minRange, float maxRange, float power, int style, const Vec4& target, bool toPoint)
{
    pass.distanceRange[0] = minRange;
    pass.distanceRange[1] = maxRange;
    pass.releaseStyle = style;
    pass.releasePower = std::clamp(power, 0.0f, 1.0f);
    pass.aimedAtPoint = toPoint;
    const AiPlayer* p = pass.GetPasser();
    if (p == nullptr || gAiGame == nullptr || gAiGame->ball == nullptr) {
        return false;
    }
    Vec4 direction = GroundUnit(p->position, target);
    if (direction.x == 0.0f && direction.z == 0.0f) {
        direction = Vec4{pass.AttackSign(), 0.0f, 0.0f, 0.0f};
    }
    pass.targetDistance = GroundDist(p->position, target);
    // The x value is a marker: if it is still there after planning, no target was chosen and the
    // pass fails. If it has changed, the pass counts as planned even without a kick motion.
    pass.launchTarget = Vec4{-9e20f, 0.0f, 0.0f, 1.0f};
    if (pass.PlanInDirection(direction) != 0) {
        return true;
    }
    // Without a kick motion the clock makes the release; the pass only
    // needs its target.
    if (pass.launchTarget.x == -9e20f) {
        return false;
    }
    pass.passFlags |= PaPass::kPlanned;
    return true;
}

// Keeps the ball in the keeper's hands until the release, and releases by
// the clock when the animation has not; false when the action ended.
template <class Pass>
bool HoldUntilRelease(Pass& pass)
{
    if (!pass.HasKicked() && pass.owner != nullptr) {
        // A negative start time means the clock is not running, so the deadline cannot fire.
        if (pass.startTime >= 0.0f && AiNow() - pass.startTime >= PaKeeperPass::kReleaseDeadline) {
            if (gAiGame != nullptr) {
                // The hold is given up before the kick, so the ball is no longer his when it is
                // struck.
                gAiGame->ClearBallHolderIf(pass.owner);
            }
            pass.Kick();
        } else if (gAiGame != nullptr && gAiGame->GetBallPossessor() == pass.owner) {
            pass.owner->HoldBall();
        }
    }
    return pass.Step() != 0;
}

template <class Pass>
void TargetAlong(Pass& pass, Vec4& out, const Vec4& direction)
{
    const float d = PaKeeperPass::DistanceFor(pass.distanceRange, pass.releasePower, pass.targetDistance,
                                              pass.aimedAtPoint);
    out = Vec4{pass.contactPoint.x + direction.x * d, AiBall::kRadius, pass.contactPoint.z + direction.z * d, 1.0f};
}

}  // namespace

float PaKeeperPass::DistanceFor(const float range[2], float power, float toTarget, bool toPoint)
{
    // With a range of 20 to 60, a target 70 away gives 60, and without a point a power of 0.5
    // gives 40. A negative distance counts as unknown and falls back to power.
    if (toPoint && toTarget >= 0.0f) {
        return std::clamp(toTarget, range[0], range[1]);
    }
    return range[0] + (range[1] - range[0]) * std::clamp(power, 0.0f, 1.0f);
}

PaKeeperAirPass::PaKeeperAirPass(AiCharacter* owner) : PaAirPass(owner)
{
    SetClass(AiClassId::PAKEEPERAIRPASS);
    RestartKick::TakeBall(*this);
    SetKind(2);
}

bool PaKeeperAirPass::SetUp(float minRange, float maxRange, float power, int style, const Vec4& target, bool toPoint)
{
    return SetUpPass(*this, minRange, maxRange, power, style, target, toPoint);
}

void PaKeeperAirPass::Update() { HoldUntilRelease(*this); }

void PaKeeperAirPass::ChooseTarget(Vec4& out, Vec4 direction) { TargetAlong(*this, out, direction); }

PaKeeperGroundPass::PaKeeperGroundPass(AiCharacter* owner) : PaGroundPass(owner)
{
    SetClass(AiClassId::PAKEEPERGROUNDPASS);
    RestartKick::TakeBall(*this);
    SetKind(2);
}

bool PaKeeperGroundPass::SetUp(float minRange, float maxRange, float power, int style, const Vec4& target,
                               bool toPoint)
{
    return SetUpPass(*this, minRange, maxRange, power, style, target, toPoint);
}

void PaKeeperGroundPass::Update() { HoldUntilRelease(*this); }

void PaKeeperGroundPass::ChooseTarget(Vec4& out, Vec4 direction) { TargetAlong(*this, out, direction); }
