/*
 * Plans the directions a runner may take around a reference player. StartRun sets the pair and a
 * full circle; Continue later shrinks that circle by the ground covered and restarts the plan, or
 * gives up when ShrinkReach fails. Build gathers players, distance range and pitch limits, then
 * makes proposals from what stays free. The overrides give team-mates more room and move the
 * forward limit.
 */
#include "matchai/onball/RunPlayPlan.h"

#include "match/AiBehaviourBases.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/team/openplay/TeamShape.h"

#include <algorithm>

namespace {

// The module's run range around the reference player (metres).
constexpr float kRunRange[2] = {10.0f, 25.0f};
constexpr float kTeamMateCircle = 8.0f;
constexpr float kTeamMateFloor = 10.0f;

}  // namespace

void RunPlayPlan::StartRun(AiPlayer* reference, AiPlayer* runner, int flag)
{
    runRef = reference;
    if (reference != nullptr) {
        target = reference->position;
        target.y = 0.0f;
    }
    Start(runner, flag);
    runRadius = 7.5f;
    runScale = 1.0f;
    reach.radius = runRadius;
    if (runner != nullptr) {
        reach.centre = runner->position;
        reach.centre.y = 0.0f;
    }
    launchPoint = reach.centre;
}

bool RunPlayPlan::ShrinkReach()
{
    if (subject == nullptr) {
        return false;
    }
    // With a radius of 7.5 and 3 m covered from origin, the scale is 0.6 and the new radius 4.5.
    const float d = PlanDistance(origin, subject->position);
    if (d < 0.2f || d > runRadius) {
        return false;
    }
    runScale = std::clamp(1.0f - d / runRadius, 0.0f, 1.0f);
    runRadius *= runScale;
    if (runRadius < 0.2f) {
        return false;
    }
    reach.radius = runRadius;
    reach.centre = subject->position;
    reach.centre.y = 0.0f;
    launchPoint = reach.centre;
    return true;
}

bool RunPlayPlan::Continue(AiPlayer* reference, const Vec4& aimPoint, int mode)
{
    // Shrinking comes first, so a failure leaves the reference, the target and the running plan as
    // they were.
    if (!ShrinkReach()) {
        return false;
    }
    if (reference != nullptr) {
        runRef = reference;
        target = reference->position;
        target.y = 0.0f;
    }
    Reset();
    Restart();
    if (IsA(subject->role, AiClassId::PRRUNNER) != 0) {
        fixedAngle = PlanHeading(subject->position, aimPoint);
    }
    passHeightMode = mode;
    return true;
}

void RunPlayPlan::StartHook()
{
    distanceRange[0] = kRunRange[0];
    distanceRange[1] = kRunRange[1];
}

void RunPlayPlan::Build()
{
    ComputeTravelTime();
    ConsiderPlayers(true);
    LimitToRange(blocked, target, distanceRange, reach, true);
    LimitToPitch(false);
    ApplyPassHeightMode();
    TakeSnapshots();
    // A covered origin ends the build without proposals; the test comes again after AddShadows
    // because shadows may cover it too.
    if (OriginCovered()) {
        return;
    }
    ComputeShadowPoints();
    AddShadows();
    if (OriginCovered()) {
        return;
    }
    ComputeFree();
    MakeProposals();
}

bool RunPlayPlan::IsTeamMate(const AiPlayer* player) const
{
    return player != nullptr && subject != nullptr && player->team == subject->team;
}

void RunPlayPlan::SetUpRecordReach(PlanPlayerRecord& record)
{
    if (!IsTeamMate(record.player)) {
        PlayPlan::SetUpRecordReach(record);
        return;
    }
    // A team-mate keeps a fixed circle around him, whatever his motion.
    record.reach.centre = Vec4{record.position.x, 0.0f, record.position.z, 1.0f};
    record.reach.radius = kTeamMateCircle;
}

void RunPlayPlan::SetPlayerRadius(const AiPlayer* player, ReachCircle& circle, float radius)
{
    // A team-mate's 8 m becomes 10 m, his 12 m stays 12 m, and other players keep the given
    // radius.
    circle.radius = IsTeamMate(player) && radius < kTeamMateFloor ? kTeamMateFloor : radius;
}

// Only the attacked end takes its limit from the opponents' shape. On a 100 m pitch with
// GetEndSign at -1, EndLimit(-1) is -50 and EndLimit(1) asks the shape; without a team or shape
// both ends fall back to half the length.
float RunPlayPlan::EndLimit(int sign) const
{
    const Pitch* pitch = Pitch::Instance();
    const float half = pitch != nullptr ? pitch->length * 0.5f : 0.0f;
    if (subject == nullptr || subject->team == nullptr) {
        return half * static_cast<float>(sign);
    }
    const float attack = -subject->team->GetEndSign();
    if (static_cast<float>(sign) != attack) {
        return half * static_cast<float>(sign);
    }
    AiTeam* opponents = subject->team->GetOpponents();
    if (opponents == nullptr || opponents->shape == nullptr) {
        return half * static_cast<float>(sign);
    }
    return opponents->shape->GetPlayerValue();
}
