/*
 * Measures the inputs by which the referee judges a dive or a tackle and combines their ratings
 * into one score. Evaluate drives each assessment through the base class helpers, which work with
 * the curves from GetCriteria and the measurements from GetInput. The curves are static, so one
 * Load serves all assessments of that class, and the score is both stored in rating and returned.
 */
#include "match/RefereeAssessments.h"

#include "foundation/XmlNode.h"
#include "match/AiBehaviourBases.h"
#include "match/AiExtra.h"
#include "match/AiIncident.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "match/RatingCurve.h"
#include "matchai/team/EaOfficialAction.h"

#include <cmath>

RatingCurve* DiveSuccessAssessment::ms_Criteria[kCriteria] = {};
RatingCurve* TackleFoulAssessment::ms_Criteria[kCriteria] = {};

namespace {

constexpr float kRadToDeg = 57.29578f;

// The angle between two horizontal directions in radians (0 to pi); 0 when
// either has no length.
float AngleBetween(float ax, float az, float bx, float bz)
{
    // The cross product grows with the sine and the dot product with the cosine of the angle, both
    // scaled by the two lengths. The lengths cancel in atan2, so the directions need not be
    // normalised.
    const float cross = ax * bz - az * bx;
    const float dot = ax * bx + az * bz;
    if (cross == 0.0f && dot == 0.0f) {
        return 0.0f;
    }
    // Dropping the sign of the cross product makes left and right alike: directions (1, 0) and (0,
    // -1) give pi/2, just as (1, 0) and (0, 1) do.
    return std::atan2(std::fabs(cross), dot);
}

// The referee, null without officials.
const AiCharacter* Referee() { return EaOfficialAction::GetOfficial(0); }

const XmlNode* RangesOf(const XmlNode* group)
{
    return group != nullptr ? group->SelectSingleNode("RatingRanges") : nullptr;
}

}  // namespace

float FacingAngleDegrees(const AiCharacter* a, const AiCharacter* b)
{
    if (a == nullptr || b == nullptr) {
        return 0.0f;
    }
    return AngleBetween(a->facing.x, a->facing.z, b->facing.x, b->facing.z) * kRadToDeg;
}

// ---- the dive -----------------------------------------------------------------

float DiveSuccessAssessment::GetInput(int criterion)
{
    if (m_diver == nullptr || m_opponent == nullptr) {
        return 0.0f;
    }
    switch (criterion) {
    case 0:
        return AiIncident::HorizontalDistance(m_diver->position, m_opponent->position);
    case 1:
        return FacingAngleDegrees(m_diver, m_opponent);
    case 2: {
        const AiCharacter* referee = Referee();
        return referee != nullptr ? AiIncident::HorizontalDistance(referee->position, m_diver->position) : 0.0f;
    }
    case 3: {
        const AiCharacter* referee = Referee();
        if (referee == nullptr) {
            // Without a referee this input is 90 degrees, not the 0 used for the missing distance
            // above.
            return 90.0f;
        }
        const float angle = FacingAngleDegrees(referee, m_diver);
        return angle <= 90.0f ? angle : 90.0f - angle;
    }
    case 4:
        return IsA(m_opponent->GetActiveBehaviour(), AiClassId::PATACKLE) != 0 ? 1.0f : 0.0f;
    case 5:
        return m_diver->IsCollided() != 0 ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float DiveSuccessAssessment::Evaluate()
{
    // The order matters, since each later step works on the score left by the one before.
    float score = AverageCriteria(0, 1);
    BlendCriterion(&score, 4);
    BlendCriterion(&score, 5);
    ApplyCriterion(&score, 2);
    ApplyCriterion(&score, 3);
    rating = score;
    return score;
}

void DiveSuccessAssessment::Load(const XmlNode* group) { RatingRanges::Read(RangesOf(group), ms_Criteria, kCriteria); }

// ---- the tackle -----------------------------------------------------------------

float TackleFoulAssessment::TackleKindValue(int actionClass)
{
    // The first match wins, and IsA is asked from the highest value down. A class that matches
    // none of the three gets 0.5.
    const AiClassInfo* cls = AiClassRegistry::Get(actionClass);
    if (IsA(cls, AiClassId::PADELIBERATEFOUL) != 0) {
        return 1.0f;
    }
    if (IsA(cls, AiClassId::PASLIDETACKLE) != 0) {
        return 0.75f;
    }
    if (IsA(cls, AiClassId::PAHOOKTACKLE) != 0) {
        return 0.6f;
    }
    return 0.5f;
}

float TackleFoulAssessment::ChanceDenied() const
{
    if (m_victim == nullptr || m_offender == nullptr || m_offender->team == nullptr) {
        return 0.0f;
    }
    const PitchGoal* goal = m_offender->team->GetOwnGoal();
    // Distances are taken from the middle of the goal line the offender's team defends; without a
    // goal, x falls back to 0.
    const Vec4 g{goal != nullptr ? goal->goalLineX : 0.0f, 0.0f, 0.0f, 1.0f};
    const float victimDistance = AiIncident::HorizontalDistance(g, m_victim->position);
    int covers = 0;
    bool inBand = false;
    for (const AiPlayer* mate : m_offender->team->players) {
        // The offender himself and mates with a discipline of 2 or more do not count as cover.
        if (mate == m_offender || mate->discipline >= 2) {
            continue;
        }
        const float d = AiIncident::HorizontalDistance(g, mate->position);
        // With the victim 20 m from goal, a mate at 18 m covers at once. One at 22 m covers only
        // if the angle test below passes, and one at 24 m is ignored.
        if (d <= victimDistance) {
            ++covers;
        } else if (d <= victimDistance + 3.0f) {
            // Set before the angle test, so a mate in the band makes the one-cover result random
            // even when he is not counted as cover himself.
            inBand = true;
            const float angle = AngleBetween(mate->position.x - g.x, mate->position.z - g.z,
                                             m_victim->position.x - g.x, m_victim->position.z - g.z);
            // 0.3142 radians is about 18 degrees, measured at the goal between the mate and the
            // victim.
            if (angle <= 0.3142f) {
                ++covers;
            }
        }
    }
    if (covers == 0) {
        return 1.0f;
    }
    if (covers == 1) {
        return inBand ? AiRandom::gFloats.Scaled(0.8f) : 0.8f;
    }
    return 0.0f;
}

float TackleFoulAssessment::GetInput(int criterion)
{
    if (m_victim == nullptr || m_offender == nullptr) {
        return 0.0f;
    }
    switch (criterion) {
    case 0:
        return AiIncident::HorizontalDistance(m_victim->position, m_offender->position);
    case 1:
        return FacingAngleDegrees(m_victim, m_offender);
    case 2:
        return ChanceDenied();
    case 3:
        return TackleKindValue(m_actionClass);
    default:
        return 0.0f;
    }
}

float TackleFoulAssessment::Evaluate()
{
    // The denied chance is added, not averaged, so the score can pass 1: a mean of 0.5 and a full
    // rating for criterion 2 give 1.7 before criterion 3 is applied.
    float score = AverageCriteria(0, 1) + 1.2f * EvaluateCriterion(2);
    ApplyCriterion(&score, 3);
    rating = score;
    return score;
}

void TackleFoulAssessment::Load(const XmlNode* group) { RatingRanges::Read(RangesOf(group), ms_Criteria, kCriteria); }
