/*
 * Rates whether an attacker without the ball should start a run or stay in the space he holds. For
 * a numbered criterion, GetInput supplies the measured value and GetParameter the player's
 * ability, while the curves sit in static tables that Load fills for all instances of a class.
 * Evaluate combines the leading criteria into one score, passes it through the rest with Chain and
 * keeps the result in rating. The criterion numbers are indices into those tables, so the
 * switches, the tables and the Evaluate lists must change together.
 */
#include "matchai/onball/RunAssessments.h"

#include "foundation/XmlNode.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/team/AttackingMovement.h"
#include "matchai/team/openplay/TeamShape.h"

#include <cmath>

RatingCurve* ConsiderRunningAssessment::ms_Criteria[ConsiderRunningAssessment::kCriteria] = {};
RatingCurve* ConsiderStayingInSpaceAssessment::ms_Criteria[ConsiderStayingInSpaceAssessment::kCriteria] = {};

namespace {

// Applies the criteria in order while the score stays above 0.
float Chain(Assessment& a, float v, std::initializer_list<int> criteria)
{
    for (int i : criteria) {
        // Once the score is exactly 0 the remaining criteria are skipped. ApplyCriterion changes v
        // in place, so the order of the list matters.
        if (v == 0.0f) {
            break;
        }
        a.ApplyCriterion(&v, i);
    }
    return v;
}

}  // namespace

float RunAssessmentBase::RunValue() const { return movement != nullptr ? movement->GetCover() : 0.0f; }

float RunAssessmentBase::ShapeValue() const
{
    return player != nullptr && player->team != nullptr && player->team->shape != nullptr
               ? player->team->shape->GetDistanceToBall(player)
               : 9e20f;
}

float RunAssessmentBase::DistanceToGoalLine() const
{
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr || player == nullptr || player->team == nullptr) {
        return 0.0f;
    }
    const float sign = -player->team->GetEndSign();
    // With a length of 105 and an end sign of -1, x = 40 leaves 12.5 m; with an end sign of 1, x =
    // -40 does. Past the line the result is negative.
    return 0.5f * pitch->length - player->GetPosition().x * sign;
}

float RunAssessmentBase::GoalCosine() const
{
    const AiCharacter* ref = movement != nullptr ? movement->runReference : nullptr;
    const Pitch* pitch = Pitch::Instance();
    if (ref == nullptr || pitch == nullptr || player == nullptr || player->team == nullptr) {
        return -1.0f;
    }
    const Vec4 p = ref->GetPosition();
    const Vec4 q = player->GetPosition();
    // A team's end picks the opposite goal: end 0 gives goals[1], end 1 gives goals[0].
    const float gx = pitch->goals[1 - (player->team->end & 1)].goalLineX;
    const float ax = gx - p.x, ay = -p.y, az = -p.z;
    const float bx = q.x - p.x, by = q.y - p.y, bz = q.z - p.z;
    const float la = std::sqrt(ax * ax + ay * ay + az * az);
    const float lb = std::sqrt(bx * bx + by * by + bz * bz);
    // A reference standing on the goal centre or on the player has no direction to compare; -1,
    // the value for directly away from goal, also avoids dividing by 0.
    if (la == 0.0f || lb == 0.0f) {
        return -1.0f;
    }
    // With the reference at (10, 0, 0) and the goal line at x = 52.5, a player at (20, 0, 10)
    // gives about 0.71 and one at (30, 0, 0) gives 1.
    return (ax * bx + ay * by + az * bz) / (la * lb);
}

float RunAssessmentBase::Ability(int id, bool base) const
{
    if (player == nullptr || player->abilities == nullptr) {
        return 0.0f;
    }
    return base ? player->abilities->GetBase(id) : player->abilities->Get(id);
}

float RunAssessmentBase::GetParameter(int criterion)
{
    switch (criterion) {
    case 0:
        return Ability(26, false);
    case 1:
    case 3:
        return Ability(16, true);
    case 4:
        // Depends on the flag set by the constructor: true for the running assessment, false for
        // the staying one, which has no criterion 4.
        return readsMindedness ? Ability(15, true) : 0.0f;
    default:
        return 0.0f;
    }
}

float ConsiderRunningAssessment::GetInput(int criterion)
{
    const AiTeam* team = player != nullptr ? player->team : nullptr;
    switch (criterion) {
    case 0:
        return RunValue();
    case 1:
        return ShapeValue();
    case 2:
        return DistanceToGoalLine();
    case 3:
        return GoalCosine();
    case 4:
        return team != nullptr && team->shape != nullptr ? team->shape->GetAttackingAttackingness() : 0.0f;
    case 5:
        // Freshness rather than fatigue: 0.3 tired gives 0.7. A missing player rates like a fully
        // tired one.
        return player != nullptr ? 1.0f - player->fatigue : 0.0f;
    default:
        return 0.0f;
    }
}

float ConsiderRunningAssessment::Evaluate()
{
    // Averaging lets a good position make up for a poor one among 1 to 3, whereas a 0 later in the
    // chain ends the rating.
    rating = Chain(*this, AverageThreeCriteria(1, 2, 3), {0, 4, 5});
    return rating;
}

void ConsiderRunningAssessment::Load(const XmlNode* group) { ReadRatingsAndImportance(group, ms_Criteria, kCriteria, nullptr); }

float ConsiderStayingInSpaceAssessment::GetInput(int criterion)
{
    switch (criterion) {
    case 0:
        return RunValue();
    case 1:
        return ShapeValue();
    case 2:
        // Seconds since spaceSince: 2.5 at time 62.5 when it was set to 60. While it is still 0,
        // the input is the whole clock value.
        return AiNow() - spaceSince;
    case 3:
        return GoalCosine();
    default:
        return 0.0f;
    }
}

float ConsiderStayingInSpaceAssessment::Evaluate()
{
    // A product here, not a mean, so a 0 from either criterion settles the rating and Chain
    // applies nothing more.
    rating = Chain(*this, MultiplyCriteria(0, 1), {2, 3});
    return rating;
}

void ConsiderStayingInSpaceAssessment::Load(const XmlNode* group)
{
    ReadRatingsAndImportance(group, ms_Criteria, kCriteria, nullptr);
}
