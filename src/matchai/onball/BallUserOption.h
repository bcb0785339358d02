// The options of the ball-user brain: each rates one possible action of the
// ball user as reward (how good it is when it works) times one minus risk
// (how likely it fails). Both are scaled by the player's skill and get a
// skill-dependent noise before they are combined; two final factors (the
// class's importances) scale the result. The clearance is the simplest
// option: how far from his own goal line and his defensive line the ball
// user stands and how near the nearest opponent he has seen is.
#pragma once

#include "foundation/MathUtil.h"
#include "match/SkillParam.h"
#include "matchai/onball/Assessment.h"

class AiPlayer;
class AiTeam;
class BallUserBrain;
class MentalMap;
class XmlNode;

// Option kinds, as the ball-user role dispatches on them.
namespace BallUserOptionKind {
constexpr int kKeepBall = 0;
constexpr int kShot = 1;
constexpr int kLobShot = 2;
constexpr int kRoughPass = 3;
constexpr int kGroundPass = 4;
constexpr int kAirPassToHead = 5;
constexpr int kAirPassToFeet = 6;
constexpr int kCross = 7;
constexpr int kBeatPlayer = 8;
constexpr int kClearance = 9;
constexpr int kDive = 10;
constexpr int kDribbleTowardsGoal = 11;
}  // namespace BallUserOptionKind

class BallUserOption : public Assessment {
public:
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // The target is the team-mate at targetIndex, or the ball user himself
    // when it is negative.
    explicit BallUserOption(BallUserBrain* owner, int targetIndex = -1);

    void Reset() override;
    float Evaluate() override;
    float GetInput(int) override { return 0.0f; }
    float GetParameter(int) override { return 0.0f; }
    virtual void ComputeRisk() = 0;
    virtual void ComputeReward() = 0;
    virtual Vec4 GetTargetPoint() const { return Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }
    virtual float GetFactorB() = 0;
    virtual float GetFactorA() = 0;
    virtual float GetPositionInput() { return 0.0f; }
    // The attacking-movement run value of the target.
    virtual float GetTargetRunValue();

    // v + (r - 1) n (b + (1 - b) v), clamped to [0, 1]; r drawn first.
    float AddNoise(float value);
    float Combine();
    void ScaleRiskByDifficulty();
    // 2 while the brain can act; else 1 without a close opponent, 0 with.
    int UpdateState();
    // atan2(|dz|, |dx|) from the point to the centre of the goal attacked.
    float AngleToGoal(const Vec4& point) const;
    // The distance to the own goal's centre; beyond 20 m, 20 plus twice how
    // far the point lies behind the team's defensive line.
    float GoalwardDistance(const Vec4& point) const;

    // The player's difficulty level (0..3).
    static int DifficultyLevel();
    // +1 when the team attacks towards +x.
    float AttackSign() const;
    float OwnGoalX() const;
    float AttackedGoalX() const;
    // The team's defensive line (its shape's line value) along x.
    float DefensiveLineX() const;
    // The ball user's position as his memory holds it (his real one while
    // it holds none).
    Vec4 RememberedPosition() const;
    float Ability(int id) const;

    // The "BallUserAssessment" tunables, shared by every option.
    static void Load(const XmlNode* group);
    static SkillParam ms_RiskModifier;
    static SkillParam ms_RewardModifier;
    static SkillParam ms_AssessmentNoise;
    static float ms_IncreasedNoiseForLowRatings;

    float risk = -1.0f;
    float reward = -1.0f;
    int kind = -1;
    BallUserBrain* brain;
    AiPlayer* player;
    int playerIndex;
    AiTeam* team;
    int teamIndex;
    MentalMap* memory;
    int targetIndex;
    AiPlayer* targetPlayer;
    int state = 2;
};

class ClearanceAssessment : public BallUserOption {
public:
    static constexpr int kCriteria = 3;

    explicit ClearanceAssessment(BallUserBrain* owner) : BallUserOption(owner) { kind = BallUserOptionKind::kClearance; }

    RatingCurve* const* GetCriteria() const override { return ms_Criteria; }
    // 0 the distance from the own goal line; 1 the remembered position
    // beyond the defensive line (the line taken no deeper than 15 m minus
    // half the pitch length); 2 the distance to the nearest opponent seen
    // in the last 15 s who is on his feet and not in a tackle or a ball
    // collision (9e20 without one).
    float GetInput(int criterion) override;
    // 0, 0 and -2 for the keeper; otherwise his attacking mindedness.
    float GetParameter(int criterion) override;
    void ComputeReward() override;
    void ComputeRisk() override { risk = ms_DefaultRisk; }
    // Input 2 from the point; without `answer` the candidates' lying tests
    // are all put off and nothing is found.
    float NearestFreeOpponent(const Vec4& at, bool answer);
    // Set while the reward rates input 2: a distance that rates as the
    // nearest free opponent's does may stand in for his.
    bool ratingInput = false;
    float GetFactorA() override { return ms_Importance; }
    float GetFactorB() override { return 1.0f; }

    static void Load(const XmlNode* group);
    static RatingCurve* ms_Criteria[kCriteria];
    static float ms_Importance;
    static float ms_DefaultRisk;
};

// A "val" attribute of a group's child (fallback when either is missing).
float ReadValChild(const XmlNode* group, const char* child, float fallback);
// The text value of a group's child (fallback when it is missing).
float ReadTextChild(const XmlNode* group, const char* child, float fallback);
// The group's "RatingRanges" into the table, and its "Importance" when
// importance is given.
void ReadRatingsAndImportance(const XmlNode* group, RatingCurve** table, int count, float* importance);
