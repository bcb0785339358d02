/*
 * Rates a cross from where the player stands, using curves and weights shared by all instances and
 * filled by Load. GetInput turns position, skill and mindset into the raw value of each criterion,
 * and ComputeReward combines the criteria into the reward. The cross style is picked once, in the
 * constructor, from the distance to the attacked goal line.
 */
#include "matchai/onball/CrossAssessment.h"

#include "gamedata/StaticTeamData.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"

#include <algorithm>
#include <cmath>

RatingCurve* CrossAssessment::ms_Criteria[CrossAssessment::kCriteria] = {};
float CrossAssessment::ms_Importance = 0.0f;
float CrossAssessment::ms_DefaultRisk = 0.0f;
float CrossAssessment::ms_MaxDistanceForCrossToHead = 35.0f;

namespace {

constexpr int kPassingAccuracy = 7;
constexpr int kAttackingMindedness = 15;
constexpr int kOtherFoot = 19;
constexpr float kPositionRange = 35.0f;
// The goal area's half width: a crosser inside it is not wide at all.
constexpr float kInnerWidth = 9.16f;

bool InRestart()
{
    const AiGame* game = gAiGame;
    return game != nullptr && IsA(game->gameState, AiClassId::GSSETPIECE) != 0;
}

}  // namespace

CrossAssessment::CrossAssessment(BallUserBrain* owner) : BallUserOption(owner)
{
    kind = BallUserOptionKind::kCross;
    if (player != nullptr) {
        // Only the distance along the pitch counts, so how wide he stands does not affect the
        // style.
        style = StyleForDistance(std::fabs(AttackedGoalX() - player->GetPosition().x));
    }
}

int CrossAssessment::StyleForDistance(float d)
{
    // The limits belong to the farther band: exactly 12 m gives style 0 and exactly 25 m gives
    // style 2.
    if (d < 12.0f) {
        return 1;
    }
    return d >= 25.0f ? 2 : 0;
}

float CrossAssessment::CrossingSkill() const
{
    if (player == nullptr) {
        return 0.0f;
    }
    float skill = Ability(kPassingAccuracy);
    // From the right wing (the touchline on the attack's right) a player
    // crosses with his right foot.
    const float z = player->GetPosition().z;
    // The attack sign turns the wings round with the direction of play, so the same z is the right
    // wing one way and the left wing the other. A z of 0 counts as left.
    const bool rightWing = z * AttackSign() > 0.0f;
    // A player without a squad record is taken as right-footed.
    const bool rightFooted = player->squadRecord == nullptr || player->squadRecord->m_PreferredFoot != 0;
    // Wing and foot disagree, so he crosses with the weaker foot: 0.8 passing with 0.5 for the
    // other foot gives 0.4.
    if (rightWing != rightFooted) {
        skill *= Ability(kOtherFoot);
    }
    return std::clamp(skill, 0.0f, 1.0f);
}

float CrossAssessment::GetInput(int criterion)
{
    if (player == nullptr) {
        return 0.0f;
    }
    const Vec4 at = player->GetPosition();
    switch (criterion) {
    case 0: {
        if (InRestart()) {
            return static_cast<float>(AiRandom::gIntegers.Range(10));
        }
        const float d = std::clamp(std::fabs(AttackedGoalX() - at.x), 0.0f, kPositionRange);
        // Scales the distance to 0..10: at 7 m from the line it is 28 * 10 / 35 = 8. The clamp
        // above keeps it at 0 beyond 35 m.
        return (kPositionRange - d) * 10.0f / kPositionRange;
    }
    case 1: {
        const Pitch* pitch = Pitch::Instance();
        const float half = pitch != nullptr ? 0.5f * pitch->width : 34.0f;
        // On a 68 m wide pitch half is 34, so a player 21.58 m from the centre line gets 12.42 /
        // 24.84 = 0.5. A pitch no wider than the inner zone gives 0, which avoids dividing by zero
        // or less.
        const float wide = half > kInnerWidth ? std::clamp((std::fabs(at.z) - kInnerWidth) / (half - kInnerWidth), 0.0f, 1.0f)
                                              : 0.0f;
        return wide * CrossingSkill();
    }
    case 2:
        return Ability(kAttackingMindedness);
    default:
        return 0.0f;
    }
}

void CrossAssessment::ComputeReward()
{
    // The product must be stored first, because ApplyCriterion then works on the reward in place.
    reward = MultiplyCriteria(1, 2);
    ApplyCriterion(&reward, 0);
}

Vec4 CrossAssessment::GetTargetPoint() const
{
    const float gx = AttackedGoalX();
    // Subtracting along the attack direction brings the point back from the goal line into the
    // pitch at either end: a line at 52.5 with sign 1 gives 41.5.
    return Vec4{gx - AttackSign() * 11.0f, 0.0f, 0.0f, 1.0f};
}

void CrossAssessment::Load(const XmlNode* group)
{
    ReadRatingsAndImportance(group, ms_Criteria, kCriteria, &ms_Importance);
    ms_DefaultRisk = ReadValChild(group, "DefaultRisk", ms_DefaultRisk);
    ms_MaxDistanceForCrossToHead = ReadValChild(group, "MaxDistanceForCrossToHead", ms_MaxDistanceForCrossToHead);
}
