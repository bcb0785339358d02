/*
 * Rates shots at the attacked goal and keeps the better of a normal shot and a lob for the brain.
 * CreateShotOptions finds the open gap and aim point for each kind, builds a ShotOption from them
 * and has it evaluated. The rating passes criterion numbers to GetInput and reads the curves from
 * GetCriteria; both follow stage, so the two must stay in step. Curves and importances are static,
 * shared by all shots and filled by the Load functions, which have to run before a rating means
 * anything.
 */
#include "matchai/onball/ShotOptions.h"

#include "foundation/XmlNode.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/BallUserTactics.h"
#include "matchai/onball/ShotTarget.h"

#include <algorithm>
#include <cmath>

RatingCurve* ShotOption::ms_Shot[ShotOption::kCriteria] = {};
RatingCurve* ShotOption::ms_Normal[ShotOption::kCriteria] = {};
RatingCurve* ShotOption::ms_Lob[ShotOption::kCriteria] = {};
float ShotOption::ms_CategoryImportance = 0.0f;
float ShotOption::ms_DefaultRisk = 0.0f;
float ShotOption::ms_NormalImportance = 0.0f;
float ShotOption::ms_LobImportance = 0.0f;

namespace {

constexpr float kDegrees = 57.29578f;

// An interval may run through angle zero, which makes end smaller than start. From 6.0 to 0.2 the
// difference is -5.8; a full turn added gives 0.483 radians, about 27.7 degrees.
float WidthDegrees(const AngleInterval& iv)
{
    float w = iv.end - iv.start;
    if (w < 0.0f) {
        w += kAiTwoPi;
    }
    return w * kDegrees;
}

}  // namespace

ShotOption::ShotOption(BallUserBrain* owner, int shotKind, const AngleInterval& mouth, const AngleInterval& open,
                       const Vec4& aim)
    : BallUserOption(owner), goalMouth(mouth), openInterval(open), target(aim)
{
    // Any kind other than the lob is stored as the normal shot, so later code has just two cases.
    kind = shotKind == BallUserOptionKind::kLobShot ? BallUserOptionKind::kLobShot : BallUserOptionKind::kShot;
}

RatingCurve* const* ShotOption::GetCriteria() const
{
    if (stage == 0) {
        return ms_Shot;
    }
    return kind == BallUserOptionKind::kLobShot ? ms_Lob : ms_Normal;
}

float ShotOption::GoalDistance() const
{
    const Vec4 from = RememberedPosition();
    // Measured to the middle of the goal, which lies at z 0.
    return std::hypot(AttackedGoalX() - from.x, from.z);
}

bool ShotOption::HasKeeperAdvance() const { return DifficultyLevel() != 0; }

// The product of three parts: the lead of attribute 13 over 14 (full at 20 points), attribute 10
// as a percentage, and the share of top speed the player is running at. Values 80, 70 and 50 at
// full speed give 0.5 x 0.5 x 1 = 0.25; with no lead or standing still it is 0.
float ShotOption::KeeperAdvance() const
{
    if (!HasKeeperAdvance() || player == nullptr) {
        return 0.0f;
    }
    const std::uint8_t* a = player->GetAttributes();
    if (a == nullptr) {
        return 0.0f;
    }
    const float top = player->runSpeed + player->sprintBonus;
    // A top speed of 0 counts as not running, which avoids the division.
    const float run = top > 0.0f ? std::hypot(player->velocity.x, player->velocity.z) / top : 0.0f;
    const float lead = std::clamp(static_cast<float>(a[13]) - static_cast<float>(a[14]), 0.0f, 20.0f) / 20.0f;
    return lead * static_cast<float>(a[10]) * 0.01f * run;
}

// The same criterion number means different things in the two stages, so a case changed here must
// match the curve at that index in the array GetCriteria returns.
float ShotOption::GetInput(int criterion)
{
    if (stage == 0) {
        switch (criterion) {
        case 0:
            return GoalDistance();
        case 1:
            return WidthDegrees(goalMouth);
        case 2:
            return WidthDegrees(openInterval);
        case 3:
            return AngleToGoal(RememberedPosition());
        case 4:
            return KeeperAdvance();
        case 5:
            return BallUserTactics::GetShootRating(player);
        default:
            return 0.0f;
        }
    }
    const bool advance = HasKeeperAdvance();
    const bool lobbing = kind == BallUserOptionKind::kLobShot;
    switch (criterion) {
    case 0:
        return GoalDistance();
    case 1:
        return Ability(advance ? 9 : 13);
    case 2:
        // A lob reads ability 42 at any difficulty; a normal shot takes the keeper's advance where
        // it counts and ability 13 otherwise.
        return lobbing ? Ability(42) : advance ? KeeperAdvance() : Ability(13);
    case 3:
        return lobbing ? Ability(42) : Ability(advance ? 9 : 13);
    case 4:
        return advance ? KeeperAdvance() : Ability(13);
    default:
        return 0.0f;
    }
}

float ShotOption::GetParameter(int criterion) { return criterion == 0 ? Ability(6) : 0.0f; }

void ShotOption::ComputeReward()
{
    // Set before the first criterion, because inputs and curves both depend on it.
    stage = 0;
    float r = MultiplyCriteria(2, 1);
    ApplyCriterion(&r, 3);
    ApplyCriterion(&r, 0);
    ApplyCriterion(&r, 4);
    ApplyCriterion(&r, 5);
    // In state 2 the shot is worth nothing while the ball user cannot act.
    if (UpdateState() == 2 && !BallChase::CanBallUserAct()) {
        r = 0.0f;
    }
    // One chain rates the shot. The kind's own curves (normal or lob) weigh
    // the shot against the other categories (GetFactorB); multiplied into
    // the reward as well, they left an open goal at 12 m rated below a
    // routine pass.
    reward = r;
}

void ShotOption::ComputeRisk()
{
    // Starts again from the default each time, so repeated ratings do not scale an already scaled
    // risk.
    risk = ms_DefaultRisk;
    ScaleRiskByDifficulty();
}

float ShotOption::GetFactorB()
{
    return kind == BallUserOptionKind::kLobShot ? ms_LobImportance : ms_NormalImportance;
}

void ShotOption::LoadShot(const XmlNode* group)
{
    // No importance is read with this group's curves; its weight comes from CategoryImportance.
    // The two kind groups fill their own, which GetFactorB returns.
    ReadRatingsAndImportance(group, ms_Shot, kCriteria, nullptr);
    ms_CategoryImportance = ReadValChild(group, "CategoryImportance", ms_CategoryImportance);
    ms_DefaultRisk = ReadValChild(group, "DefaultRisk", ms_DefaultRisk);
}

void ShotOption::LoadNormal(const XmlNode* group)
{
    ReadRatingsAndImportance(group, ms_Normal, kCriteria, &ms_NormalImportance);
}

void ShotOption::LoadLob(const XmlNode* group) { ReadRatingsAndImportance(group, ms_Lob, kCriteria, &ms_LobImportance); }

// ------------------------------------------------------------ the brain's shot options

BallUserOption* BallUserBrain::CreateShotOption(int kind, const AngleInterval& goalMouth, const AngleInterval& open,
                                                const Vec4& aim)
{
    return new ShotOption(this, kind, goalMouth, open, aim);
}

// The old option goes first, so it does not outlive a turn in which the team or the goal is
// missing.
void BallUserBrain::CreateShotOptions()
{
    // Through the brain, which also clears every other slot naming it.
    DestroyOption(shotOption);
    if (player == nullptr || team == nullptr) {
        return;
    }
    const AiTeam* opponents = team->GetOpponents();
    // The goal to shoot at is the opponents' own.
    const PitchGoal* goal = opponents != nullptr ? opponents->GetOwnGoal() : nullptr;
    if (goal == nullptr) {
        return;
    }
    // A focus at or below -1e20 is a marker and no position; the shot then starts from the player.
    Vec4 from = mentalMap.focus.x > -1e20f ? mentalMap.focus : player->position;
    from.y = 0.0f;
    from.w = 1.0f;
    const Vec4 centre{goal->goalLineX, 0.0f, 0.0f, 1.0f};
    // A normal shot, and a lob while the ball user may act.
    const int kinds = BallChase::CanBallUserAct() ? 2 : 1;
    for (int k = 0; k < kinds; ++k) {
        ShotTarget* aim = new ShotTarget(this, nullptr);
        if (aim == nullptr) {
            return;
        }
        aim->kind = k == 0 ? ShotTarget::kNormal : ShotTarget::kLob;
        aim->SetPoints(from, centre);
        // The open angles need both points set, and the aim point is chosen from those angles, so
        // these three calls keep their order.
        aim->ComputeOpenAngles();
        const Vec4 point = aim->ChooseAimPoint(AngleInterval(0.0f, 0.0f), Vec4{-9e20f, -9e20f, -9e20f, 1.0f});
        BallUserOption* option = CreateShotOption(k == 0 ? BallUserOptionKind::kShot : BallUserOptionKind::kLobShot,
                                                  aim->goalSector, aim->GetChosen(), point);
        // The option holds its own copies of both intervals and the point, so the helper can go
        // now.
        delete aim;
        if (option == nullptr) {
            continue;
        }
        // Evaluated before the comparison, which reads its rating.
        option->Evaluate();
        // The normal shot comes first and the lob must rate strictly higher to replace it; at 0.4
        // each the normal shot stays. The loser is destroyed here, so one option at most remains.
        if (shotOption == nullptr || option->GetRating() > shotOption->GetRating()) {
            DestroyOption(shotOption);
            shotOption = option;
        } else {
            DestroyOption(option);
        }
    }
}
