/*
 * Gives the brain's options their shared rating machinery and implements the rating of the
 * clearance. An option is bound to its brain on construction. Evaluate then takes reward and risk
 * from the subclass, scales both by the player's abilities, adds noise and folds them into one
 * rating. The clearance builds its reward from three criteria, the last being the distance to the
 * nearest opponent free to act. Tuning values are static, so one load from XML serves every
 * option. Positions come from the brain's memory where it knows the player, so a rating can differ
 * from the true state of the pitch.
 */
#include "matchai/onball/BallUserOption.h"

#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "match/AiClassRegistry.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "match/RatingCurve.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/team/AttackingMovement.h"
#include "matchai/team/openplay/TeamShape.h"

#include <algorithm>
#include <cmath>

SkillParam BallUserOption::ms_RiskModifier;
SkillParam BallUserOption::ms_RewardModifier;
SkillParam BallUserOption::ms_AssessmentNoise;
float BallUserOption::ms_IncreasedNoiseForLowRatings = 0.0f;

RatingCurve* ClearanceAssessment::ms_Criteria[ClearanceAssessment::kCriteria] = {};
float ClearanceAssessment::ms_Importance = 0.0f;
float ClearanceAssessment::ms_DefaultRisk = 0.0f;

// A missing group, child or attribute gives the fallback. Callers pass the current value as
// fallback, so an incomplete file leaves that setting as it was.
float ReadValChild(const XmlNode* group, const char* child, float fallback)
{
    const XmlNode* node = group != nullptr ? group->SelectSingleNode(child) : nullptr;
    const XmlNode* val = node != nullptr ? node->GetAttribute("val") : nullptr;
    return val != nullptr ? val->AttributeFloatValue() : fallback;
}

float ReadTextChild(const XmlNode* group, const char* child, float fallback)
{
    const XmlNode* node = group != nullptr ? group->SelectSingleNode(child) : nullptr;
    return node != nullptr ? node->NodeFloatValue() : fallback;
}

void ReadRatingsAndImportance(const XmlNode* group, RatingCurve** table, int count, float* importance)
{
    RatingRanges::Read(group != nullptr ? group->SelectSingleNode("RatingRanges") : nullptr, table, count);
    if (importance != nullptr) {
        *importance = ReadValChild(group, "Importance", *importance);
    }
}

// Because this is noexcept, a null from AiAlloc makes the new expression yield null without
// running the constructor, so creators have to test the result.
void* BallUserOption::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void BallUserOption::operator delete(void* block) noexcept { AiFree(block); }

// A negative target means the option concerns the player himself. targetIndex reads the member
// playerIndex, which therefore has to be declared before it. targetPlayer stays null when there is
// no team or the index lies outside its players.
BallUserOption::BallUserOption(BallUserBrain* owner, int target)
    : brain(owner),
      player(owner != nullptr ? owner->player : nullptr),
      playerIndex(owner != nullptr ? owner->playerIndex : -1),
      team(owner != nullptr ? owner->team : nullptr),
      teamIndex(owner != nullptr ? owner->teamIndex : -1),
      memory(owner != nullptr ? &owner->mentalMap : nullptr),
      targetIndex(target >= 0 ? target : playerIndex),
      targetPlayer(nullptr)
{
    if (team != nullptr && targetIndex >= 0 && targetIndex < team->players.size()) {
        targetPlayer = team->players[targetIndex];
    }
}

void BallUserOption::Reset()
{
    Assessment::Reset();
    // -1 lies outside the 0 to 1 range that AddNoise leaves, so it marks a value not yet computed.
    risk = -1.0f;
    reward = -1.0f;
}

float BallUserOption::Evaluate()
{
    ratingTime = AiNow();
    ComputeReward();
    ComputeRisk();
    if (player != nullptr && player->abilities != nullptr) {
        reward *= ms_RewardModifier.Evaluate(*player->abilities);
        risk *= ms_RiskModifier.Evaluate(*player->abilities);
    }
    // Noise comes after the ability modifiers because it also clamps: whatever the modifiers
    // produce, Combine receives values from 0 to 1.
    reward = AddNoise(reward);
    risk = AddNoise(risk);
    return Combine();
}

float BallUserOption::AddNoise(float value)
{
    const float r = AiRandom::gFloats.Scaled(2.0f);
    const float n = player != nullptr && player->abilities != nullptr ? ms_AssessmentNoise.Evaluate(*player->abilities) : 0.0f;
    const float b = ms_IncreasedNoiseForLowRatings;
    value += (r - 1.0f) * n * (b + (1.0f - b) * value);
    return std::clamp(value, 0.0f, 1.0f);
}

float BallUserOption::Combine()
{
    // Risk takes away its share of the reward: reward 0.8 at risk 0.25 gives 0.6 before the two
    // factors.
    rating = reward * (1.0f - risk);
    rating *= GetFactorA();
    rating *= GetFactorB();
    return rating;
}

int BallUserOption::DifficultyLevel() { return std::clamp<int>(gMatchData.m_Difficulty, 0, 3); }

// Lower difficulty shrinks the risk and so raises the rating of risky options: risk 0.4 becomes
// 0.14 at level 0 and stays 0.4 at level 3. The clamp in DifficultyLevel keeps the table index
// valid.
void BallUserOption::ScaleRiskByDifficulty()
{
    static constexpr float kScale[4] = {0.35f, 0.55f, 0.85f, 1.0f};
    risk *= kScale[DifficultyLevel()];
}

// The answer only separates may act (2) from may not (1). state also tells whether an opponent is
// close (0) or not (1) while the player may not act.
int BallUserOption::UpdateState()
{
    if (brain == nullptr || brain->canAct != 0) {
        state = 2;
        return 2;
    }
    state = brain->opponentClose == 0 ? 1 : 0;
    return 1;
}

float BallUserOption::GetTargetRunValue()
{
    return targetPlayer != nullptr && targetPlayer->attackingMovement != nullptr
               ? targetPlayer->attackingMovement->GetCover()
               : 0.0f;
}

// Multiplying an x by this sign makes larger values lie further upfield, whichever end the team
// defends.
float BallUserOption::AttackSign() const { return team != nullptr ? -team->GetEndSign() : 1.0f; }

float BallUserOption::OwnGoalX() const
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr && team != nullptr ? pitch->goals[team->end & 1].goalLineX : 0.0f;
}

float BallUserOption::AttackedGoalX() const
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr && team != nullptr ? pitch->goals[1 - (team->end & 1)].goalLineX : 0.0f;
}

float BallUserOption::DefensiveLineX() const
{
    return team != nullptr && team->shape != nullptr ? team->shape->GetPlayerValue() : OwnGoalX();
}

// Height is dropped from a remembered position. The true position serves only when the memory has
// no entry for the player.
Vec4 BallUserOption::RememberedPosition() const
{
    if (memory != nullptr && playerIndex >= 0) {
        const MentalMapEntry& e = memory->GetEntryValues(playerIndex, teamIndex);
        if (e.known != 0) {
            return Vec4{e.x, 0.0f, e.z, 1.0f};
        }
    }
    return player != nullptr ? player->GetPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

float BallUserOption::Ability(int id) const
{
    return player != nullptr && player->abilities != nullptr ? player->abilities->Get(id) : 0.0f;
}

// 0 straight in front of the goal, a quarter turn on the goal line: 10 out and 10 wide gives 45
// degrees, in radians.
float BallUserOption::AngleToGoal(const Vec4& point) const
{
    return std::atan2(std::fabs(point.z), std::fabs(AttackedGoalX() - point.x));
}

// Within 20 of the own goal's centre this is the plain distance. Farther out it counts double the
// depth behind the defensive line: 5 behind gives 30, 5 ahead gives 10, and well ahead it turns
// negative.
float BallUserOption::GoalwardDistance(const Vec4& point) const
{
    const float dx = point.x - OwnGoalX();
    const float d = std::sqrt(dx * dx + point.z * point.z);
    if (d <= 20.0f) {
        return d;
    }
    // Behind the line means nearer the own goal: against the attack.
    const float behind = (DefensiveLineX() - point.x) * AttackSign();
    return 20.0f + 2.0f * behind;
}

void BallUserOption::Load(const XmlNode* group)
{
    if (group == nullptr) {
        return;
    }
    ms_RiskModifier.Load(group->SelectSingleNode("RiskModifier"));
    ms_RewardModifier.Load(group->SelectSingleNode("RewardModifier"));
    ms_AssessmentNoise.Load(group->SelectSingleNode("AssessmentNoise"));
    ms_IncreasedNoiseForLowRatings = ReadValChild(group, "IncreasedNoiseForLowRatings", ms_IncreasedNoiseForLowRatings);
}

float ClearanceAssessment::GetInput(int criterion)
{
    const Vec4 at = RememberedPosition();
    switch (criterion) {
    case 0:
        return std::fabs((player != nullptr ? player->GetPosition().x : 0.0f) - OwnGoalX());
    case 1: {
        const Pitch* pitch = Pitch::Instance();
        // Measured along the attack, the line is never taken deeper than 15 in front of the own
        // goal line. On a pitch of length 100 the limit is -35, so a line at -45 counts as -35 and
        // a player at -30 is 5 ahead of it.
        const float deepest = 15.0f - (pitch != nullptr ? pitch->length : 0.0f) * 0.5f;
        const float line = std::max(DefensiveLineX() * AttackSign(), deepest);
        return at.x * AttackSign() - line;
    }
    case 2:
        return NearestFreeOpponent(at, true);
    default:
        return 0.0f;
    }
}

// Answers 9e20 when nobody qualifies. Every opponent who reaches the distance step gets either a
// lying test or a put-off, so leaving a loop early would skip some of them. With answer false all
// are put off.
float ClearanceAssessment::NearestFreeOpponent(const Vec4& at, bool answer)
{
    float best = 9e20f;
    AiTeam* opponents = team != nullptr ? team->GetOpponents() : nullptr;
    if (memory == nullptr || opponents == nullptr) {
        return best;
    }
    const float now = AiNow();
    // The nearest opponent remembered who is free: the nearer ones are
    // tested for lying first, and once one is free the farther ones
    // cannot be the nearest: whether they lie on the ground is answered
    // only if someone else asks.
    struct Near {
        float distance;
        AiPlayer* player;
    };
    Near near[MentalMap::kSlots];
    int count = 0;
    for (int slot = 0; slot < opponents->players.size() && slot < MentalMap::kSlots; ++slot) {
        const MentalMapEntry& e = memory->GetEntryValues(slot, opponents->index);
        AiPlayer* o = opponents->players[slot];
        // A sighting older than 15 seconds no longer counts as knowledge of where the opponent is.
        if (e.known == 0 || now - e.timeSeen > 15.0f || o == nullptr) {
            continue;
        }
        const int busy = o->GetActiveBehaviourId();
        if (busy == AiClassId::PATACKLED || busy == AiClassId::PATACKLE || busy == AiClassId::PABALLCOLLISION) {
            continue;
        }
        const float dx = e.x - at.x;
        const float dz = e.z - at.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // best is still 9e20 throughout this loop, so the test keeps every ordinary distance and
        // does not pick the nearest; the sorted walk below does that.
        if (d < best) {
            near[count++] = Near{d, o};
        } else {
            o->PutOffLyingCheck();
        }
    }
    // Nearer first, equal distances in slot order (an insertion sort, as
    // std::sort is for so few).
    for (int i = 1; i < count; ++i) {
        const Near moved = near[i];
        int j = i;
        for (; j > 0 && moved.distance < near[j - 1].distance; --j) {
            near[j] = near[j - 1];
        }
        near[j] = moved;
    }
    // The candidates whose lying tests can change the answer: none when no
    // answer is wanted; while the input is being rated, not those from where
    // each farther candidate rates as nobody found does.
    int tested = answer ? count : 0;
    const RatingCurve* curve = ms_Criteria[2];
    if (answer && ratingInput && curve != nullptr) {
        const float parameter = GetParameter(2);
        const float none = curve->Rate(best, parameter);
        // Take distances 4, 9 and 30 and a curve that is flat from 8 on: 30 and 9 rate as nobody
        // found does, so only 4 is tested. If that opponent is lying, the 9e20 returned still
        // rates the same as 9 would.
        while (tested > 0 && curve->Rate(near[tested - 1].distance, parameter) == none) {
            --tested;
        }
    }
    bool found = false;
    for (int i = 0; i < count; ++i) {
        if (found || i >= tested) {
            near[i].player->PutOffLyingCheck();
        } else if (near[i].player->IsLyingOnGround() == 0) {
            best = near[i].distance;
            found = true;
        }
    }
    return best;
}

float ClearanceAssessment::GetParameter(int criterion)
{
    if (playerIndex == 0) {
        return criterion == 2 ? -2.0f : 0.0f;
    }
    return Ability(15);
}

void ClearanceAssessment::ComputeReward()
{
    reward = MultiplyCriteria(0, 1);
    if (reward == 0.0f) {
        // No rating of the nearest opponent lifts a zero product: the lying
        // tests that would find him are put off for whoever else asks.
        NearestFreeOpponent(RememberedPosition(), false);
        return;
    }
    // The flag permits the shortcut that may answer 9e20 in place of a real distance. It holds
    // only during this rating, so other readers of the input get the true distance.
    ratingInput = true;
    ApplyCriterion(&reward, 2);
    ratingInput = false;
}

void ClearanceAssessment::Load(const XmlNode* group)
{
    ReadRatingsAndImportance(group, ms_Criteria, kCriteria, &ms_Importance);
    ms_DefaultRisk = ReadValChild(group, "DefaultRisk", ms_DefaultRisk);
}
