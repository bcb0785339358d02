/*
 * Scores passes to team mates for the player on the ball. RoughPassAssessment gives a quick reward
 * from the mate's position, run, bearing and distance, while PassOption rates a concrete proposal
 * with its own target point, for reward and for risk. In both, GetInput measures a criterion and
 * GetParameter supplies the ability or tactical value that goes with it, under the same criterion
 * number. PassOption picks its curves by pass kind, and its options share one partial result
 * through the brain. The curves are static and come from the Load functions, so these have to run
 * before anything is rated.
 */
#include "matchai/onball/PassAssessments.h"

#include "foundation/XmlNode.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/BallUserTactics.h"
#include "matchai/onball/PassPlayPlan.h"
#include "matchai/team/openplay/MentalMap.h"
#include "matchai/team/openplay/TeamShape.h"

#include <algorithm>
#include <cmath>

// The index is the criterion number used in GetInput and GetParameter, so renumbering a case means
// moving its curve too. Entries are null until loaded.
RatingCurve* RoughPassAssessment::ms_Criteria[RoughPassAssessment::kCriteria] = {};
float RoughPassAssessment::ms_Importance = 0.0f;
RatingCurve* PassOption::ms_Ground[PassOption::kCriteria] = {};
RatingCurve* PassOption::ms_AirToHead[PassOption::kCriteria] = {};
RatingCurve* PassOption::ms_AirToFeet[PassOption::kCriteria] = {};
float PassOption::ms_GroundImportance = 0.0f;
float PassOption::ms_AirToHeadImportance = 0.0f;
float PassOption::ms_AirToFeetImportance = 0.0f;
float PassOption::ms_CategoryImportance = 0.0f;

namespace {

// Degrees in one radian; angles are kept in radians and converted for the curves.
constexpr float kDegrees = 57.29578f;

// 0 at the own goal line, 1 at the attacked one.
float UpPitch(const BallUserOption& o, const Vec4& point)
{
    const Pitch* pitch = Pitch::Instance();
    const float length = pitch != nullptr && pitch->length > 0.0f ? pitch->length : 1.0f;
    // AttackSign turns the pitch so that 1 is the attacked end. On a length of 100, x 25 gives
    // 0.75 for sign 1 and 0.25 for sign -1. Points behind either goal line are clamped, and the
    // length of 1 used without a pitch avoids dividing by zero.
    return std::clamp((point.x * o.AttackSign() + 0.5f * length) / length, 0.0f, 1.0f);
}

float TeamAttackingness(const AiTeam* team)
{
    // A team without a shape counts as midway between defensive and attacking.
    return team != nullptr && team->shape != nullptr ? team->shape->GetAttackingAttackingness() : 0.5f;
}

float MateAbility(const AiPlayer* mate, int id)
{
    return mate != nullptr && mate->abilities != nullptr ? mate->abilities->Get(id) : 0.0f;
}

}  // namespace

float RoughPassAssessment::GetPositionInput()
{
    return targetPlayer != nullptr ? UpPitch(*this, targetPlayer->GetPosition()) : 0.0f;
}

float RoughPassAssessment::GetInput(int criterion)
{
    switch (criterion) {
    case 0:
        return GetPositionInput();
    case 1:
        return GetTargetRunValue();
    case 2:
        return BallUserTactics::GetPassRating(player, targetPlayer);
    case 3:
        // Without memory the mate counts as directly behind, and in the next case as extremely far
        // away.
        return memory != nullptr ? memory->GetBearingDifference(targetIndex, teamIndex) * kDegrees : 180.0f;
    case 4:
        return memory != nullptr ? memory->GetEntryValues(targetIndex, teamIndex).distance : 9e20f;
    default:
        return 0.0f;
    }
}

float RoughPassAssessment::GetParameter(int criterion)
{
    switch (criterion) {
    case 0:
        // Turned round, so a mate with a high ability 15 gives a low parameter; one without
        // abilities gives 1.
        return 1.0f - MateAbility(targetPlayer, 15);
    case 1:
        return MateAbility(targetPlayer, 26);
    case 4:
        return Ability(27);
    default:
        return 1.0f;
    }
}

void RoughPassAssessment::ComputeReward()
{
    // The average has to come first, because the distance and bearing criteria then modify the
    // reward in place.
    reward = AverageCriteria(1, 0);
    ApplyCriterion(&reward, 4);
    ApplyCriterion(&reward, 3);
}

void RoughPassAssessment::Load(const XmlNode* group) { ReadRatingsAndImportance(group, ms_Criteria, kCriteria, &ms_Importance); }

PassOption::PassOption(BallUserBrain* owner, int teamMate, int passKind, const PassProposal& proposal)
    : BallUserOption(owner, teamMate), pass(proposal)
{
    kind = passKind;
}

RatingCurve* const* PassOption::GetCriteria() const
{
    // Kinds other than the two air passes fall through to the ground curves. GetFactorA repeats
    // this choice, so a new kind needs a branch in both.
    return kind == BallUserOptionKind::kAirPassToHead   ? ms_AirToHead
           : kind == BallUserOptionKind::kAirPassToFeet ? ms_AirToFeet
                                                        : ms_Ground;
}

float PassOption::GetFactorA()
{
    return kind == BallUserOptionKind::kAirPassToHead   ? ms_AirToHeadImportance
           : kind == BallUserOptionKind::kAirPassToFeet ? ms_AirToFeetImportance
                                                        : ms_GroundImportance;
}

float PassOption::Evaluate()
{
    // Has to happen before the base evaluation, because DistanceFraction and GetParameter read
    // stateCode. A ground pass does not refresh it here.
    if (kind != BallUserOptionKind::kGroundPass) {
        UpdateState();
        stateCode = state;
    }
    return BallUserOption::Evaluate();
}

float PassOption::GetPositionInput() { return UpPitch(*this, pass.targetPoint); }

float PassOption::TargetSafety()
{
    if (targetPlayer == nullptr) {
        return 9e20f;
    }
    const int busy = targetPlayer->GetActiveBehaviourId();
    if (busy == AiClassId::PATACKLED || busy == AiClassId::PATACKLE || busy == AiClassId::PABALLCOLLISION ||
        targetPlayer->IsLyingOnGround() != 0) {
        // This huge value marks a mate who cannot take the ball now, far outside the normal
        // inputs.
        return 9e20f;
    }
    // At the two lowest difficulty levels his run is ignored and he gets a flat 1.
    return DifficultyLevel() <= 1 ? 1.0f : GetTargetRunValue();
}

// Equal bounds would divide by zero, so they act as a step. The result is not clamped: with bounds
// 5 and 17, a distance of 11 gives 0.5 and 2 gives -0.25.
float PassOption::Fraction(float d, float lo, float hi)
{
    if (lo == hi) {
        return d < lo ? 0.0f : 1.0f;
    }
    return (d - lo) / (hi - lo);
}

float PassOption::DistanceFraction()
{
    float d = pass.passDistance;
    if (kind == BallUserOptionKind::kGroundPass) {
        if (pass.rangeFlag == 1 && memory != nullptr) {
            // With this flag the shorter of the proposed and the remembered distance counts; a
            // negative remembered distance is ignored.
            const float remembered = memory->GetEntryValues(targetIndex, teamIndex).distance;
            if (remembered >= 0.0f && remembered < d) {
                d = remembered;
            }
        }
        return Fraction(d, kGroundMin, kGroundMax);
    }
    // These states use a much shorter range. A distance of 11 is 0.5 here, but about -0.03 on the
    // long range below.
    if (stateCode == 0 || stateCode == 1 || stateCode == 3) {
        return Fraction(d, 5.0f, 17.0f);
    }
    return Fraction(d, 12.625f, 70.0f);
}

// The angle in degrees from the pass direction to the nearer edge of its open lane, 0 when the
// pass lies outside it or the lane is empty. A full circle has no edges and gets 180, the most
// that half a lane can be.
float PassOption::LaneWidth() const
{
    float w = 0.0f;
    if (pass.laneStart == 0.0f && pass.laneEnd >= 6.2831850f) {
        w = 180.0f;
    } else if (pass.laneStart != pass.laneEnd) {
        // The lane runs anticlockwise from its start to its end (it may
        // cross 0).
        const float span = AngleDifferencePositive(pass.laneEnd, pass.laneStart);
        const float into = AngleDifferencePositive(pass.passDirection, pass.laneStart);
        if (into <= span) {
            // For a lane from 350 to 20 degrees the span is 30; a pass at 0 is 10 in, so the
            // nearer edge is 10 away. A pass at 30 is 40 in, beyond the span, and keeps 0.
            w = std::min(into, span - into) * kDegrees;
        }
    }
    // At the lowest level, lanes with more than 12 degrees to spare all look alike.
    return DifficultyLevel() == 0 ? std::clamp(w, 0.0f, 12.0f) : w;
}

float PassOption::GoalwardRiskInput(const Vec4& point) const
{
    const float g = GoalwardDistance(point);
    const float dx = point.x - OwnGoalX();
    // Within 20 of the own goal's centre the goalward distance counts as it is, farther out it is
    // mirrored: 15 stays 15 near the goal and becomes 25 away from it. The two forms agree at 20.
    return std::sqrt(dx * dx + point.z * point.z) <= 20.0f ? g : 40.0f - g;
}

float PassOption::NearestOpponentInput()
{
    if (memory == nullptr) {
        return 9e20f;
    }
    const Vec4 o = memory->FindNearestOpponent(pass.targetPoint);
    // A huge x is how the memory reports that no opponent was found.
    if (o.x > 1e19f) {
        return 9e20f;
    }
    const float dx = o.x - pass.targetPoint.x;
    const float dz = o.z - pass.targetPoint.z;
    float d = std::sqrt(dx * dx + dz * dz);
    const int level = DifficultyLevel();
    if (level < 3) {
        // Lower levels misjudge the gap by a random amount scaled to 5 at level 0, about 3.3 at
        // level 1 and 1.7 at level 2. The floor keeps the distance from going negative. Each call
        // draws a new number, so repeated ratings of one pass can differ.
        d = std::max(0.0f, d - AiRandom::gFloats.Scaled(5.0f * static_cast<float>(3 - level) / 3.0f));
    }
    return d;
}

float PassOption::GetInput(int criterion)
{
    switch (criterion) {
    case 0:
        return GetPositionInput();
    case 1:
        return TeamAttackingness(team);
    case 2:
        return TargetSafety();
    case 3:
        return BallUserTactics::GetPassRating(player, targetPlayer);
    case 4: {
        const float ref = brain != nullptr ? brain->referenceAngle : 0.0f;
        return std::fabs(AngleDifference(pass.passDirection, ref)) * kDegrees;
    }
    case 5:
        return AngleToGoal(pass.targetPoint);
    case 6:
        return DistanceFraction();
    case 7: {
        const int stateId = team != nullptr && team->game != nullptr ? team->game->GetGameStateId() : 0;
        // In these two game states the mate's energy is left out and the input is 0.
        return stateId == 26 || stateId == 27 || targetPlayer == nullptr ? 0.0f : targetPlayer->energy;
    }
    case 8: {
        const float dx = pass.targetPoint.x - OwnGoalX();
        // Negative within 10 of the own goal's centre: a target 6 away gives -4.
        return std::sqrt(dx * dx + pass.targetPoint.z * pass.targetPoint.z) - 10.0f;
    }
    case 9:
        return GoalwardRiskInput(pass.targetPoint);
    case 10:
        // This criterion has two scales: an ability difference for a pass to the head, a distance
        // for the other kinds. Their curves cannot be swapped.
        return kind == BallUserOptionKind::kAirPassToHead ? HeadingDuel() : NearestOpponentInput();
    case 11:
        return LaneWidth();
    default:
        return 0.0f;
    }
}

float PassOption::GetParameter(int criterion)
{
    switch (criterion) {
    case 0:
    case 1:
        // Uses the receiver's team when there is a receiver, otherwise the option's own.
        return 1.0f - TeamAttackingness(targetPlayer != nullptr ? targetPlayer->team : team);
    case 2:
        return 1.0f - Ability(8);
    case 4:
        return stateCode != 0 ? Ability(7) : Ability(13);
    case 6:
        return stateCode != 0 ? Ability(27) : Ability(13);
    case 8:
        return MateAbility(targetPlayer, 15);
    case 9:
        return 1.0f - TeamAttackingness(targetPlayer != nullptr ? targetPlayer->team : team);
    case 10:
    case 11: {
        const float v = brain != nullptr ? brain->view.halfViewAngle * kDegrees : 50.0f;
        // Maps a half view angle of 50 to 80 degrees onto 0 to 1, so 65 gives 0.5. Without a brain
        // it is 0.
        return (std::clamp(v, 50.0f, 80.0f) - 50.0f) / 30.0f;
    }
    default:
        return 1.0f;
    }
}

void PassOption::ComputeReward()
{
    const Pitch* pitch = Pitch::Instance();
    const bool onPitch = pitch == nullptr || pitch->Contains(pass.targetPoint, 0, 0.0f);
    const bool ground = kind == BallUserOptionKind::kGroundPass;
    // Leaves before the shared value is read or written. An air pass off the pitch goes through
    // all the steps, so it can still fill that value, and is set to 0 at the end.
    if (ground && !onPitch) {
        reward = 0.0f;
        return;
    }
    float r = 0.0f;
    // -9e20 means not worked out yet. The first option to get here stores the product of criteria
    // 2 and 3 in the brain, and later ones reuse it. Both criteria take their input from the
    // target player, so a stored value belongs to that player.
    if (brain != nullptr && brain->planStepTime != -9e20f) {
        r = brain->planStepTime;
    } else {
        r = MultiplyCriteria(2, 3);
        if (brain != nullptr) {
            brain->planStepTime = r;
        }
    }
    reward = r;
    ApplyCriterion(&reward, 0);
    ApplyCriterion(&reward, 1);
    ApplyCriterion(&reward, 6);
    ApplyCriterion(&reward, 7);
    ApplyCriterion(&reward, 8);
    if (!ground && !onPitch) {
        reward = 0.0f;
    }
}

void PassOption::ComputeRisk()
{
    // The first criterion starts the total and is weighted by hand; the others are then merged
    // into it in place.
    risk = EvaluateCriterion(10) * Importance(10);
    OrCriterion(&risk, 11);
    OrCriterion(&risk, 9);
}

void PassOption::LoadGround(const XmlNode* group) { ReadRatingsAndImportance(group, ms_Ground, kCriteria, &ms_GroundImportance); }

void PassOption::LoadAirToHead(const XmlNode* group) { ReadRatingsAndImportance(group, ms_AirToHead, kCriteria, &ms_AirToHeadImportance); }

void PassOption::LoadAirToFeet(const XmlNode* group) { ReadRatingsAndImportance(group, ms_AirToFeet, kCriteria, &ms_AirToFeetImportance); }

void PassOption::LoadCategory(const XmlNode* group)
{
    ms_CategoryImportance = ReadValChild(group, "CategoryImportance", ms_CategoryImportance);
}

float PassOption::HeadingDuel() const
{
    const PassPlayPlan* plan = brain != nullptr ? brain->runningPlan : nullptr;
    // The duel can be judged only while the running plan is about this same mate, since the plan
    // names the opponent who reaches the point.
    if (plan == nullptr || targetPlayer == nullptr || plan->subject != targetPlayer) {
        return 9e20f;
    }
    const AiPlayer* opponent = plan->PlayerReachingPoint(pass.targetPoint);
    if (opponent == nullptr) {
        return 9e20f;
    }
    // Positive when the mate is the stronger: 0.8 against 0.5 gives about 0.3. A player without
    // abilities counts as 0.
    return MateAbility(targetPlayer, 12) - MateAbility(opponent, 12);
}
