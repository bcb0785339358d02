// The ball user's pass options. The rough pass is cheap, one per team-mate,
// and says whether a team-mate is worth considering at all; the detailed
// options rate one concrete pass a play-plan step found: along the ground,
// in the air to the head, in the air to the feet.
//
// Inputs this game chooses where the design leaves them open:
// - position (rough 0, detailed 0): how far up the pitch the team-mate
//   (rough) or the target point (detailed) lies, 0 at the own goal line,
//   1 at the attacked one;
// - team role value (detailed 1): the team's attacking attackingness (0..1),
//   also the value behind the parameter of criteria 0 and 1;
// - team-mate value (detailed 7): the team-mate's energy (0..1); 0 in the
//   game states 26 and 27, where nothing is computed;
// - distance from the own goal (detailed 8): metres from the centre of the
//   own goal line to the target point, less 10;
// - goalward input (detailed 9): within 20 m of the own goal its distance
//   (GoalwardDistance); farther, 20 plus twice how far the point lies in
//   front of the defensive line (40 less GoalwardDistance), so a pass
//   behind the team's own line is the risky one;
// - nearest opponent (detailed 10, not to the head): metres from the target
//   point to the nearest opponent the memory knows within 15 m (9e20 with
//   none); below difficulty 3 a random handicap of up to 5 m x (3 - level) / 3
//   brings him nearer (never below 0), so easier levels pass more timidly;
// - view value behind the parameter of 10 and 11: the half view angle in
//   degrees.
#pragma once

#include "matchai/onball/BallUserOption.h"


class RoughPassAssessment : public BallUserOption {
public:
    static constexpr int kCriteria = 5;

    RoughPassAssessment(BallUserBrain* owner, int teamMate) : BallUserOption(owner, teamMate)
    {
        kind = BallUserOptionKind::kRoughPass;
    }

    RatingCurve* const* GetCriteria() const override { return ms_Criteria; }
    // 0 position, 1 run value, 2 tactics, 3 bearing off the view direction
    // (degrees), 4 the memory's distance of the team-mate from the focus.
    float GetInput(int criterion) override;
    float GetParameter(int criterion) override;
    float GetPositionInput() override;
    void ComputeReward() override;
    void ComputeRisk() override { risk = 0.0f; }
    float GetFactorA() override { return ms_Importance; }
    float GetFactorB() override { return 1.0f; }

    static void Load(const XmlNode* group);
    static RatingCurve* ms_Criteria[kCriteria];
    static float ms_Importance;
};

// The pass data a plan step proposes.
struct PassProposal {
    Vec4 targetPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float passDistance = 0.0f;
    float passDirection = 0.0f;
    float laneStart = 0.0f;
    float laneEnd = 6.2831855f;
    int rangeFlag = 0;
};

class PassOption : public BallUserOption {
public:
    static constexpr int kCriteria = 12;
    // Ground passes' distance range (metres).
    static constexpr float kGroundMin = 7.0f;
    static constexpr float kGroundMax = 27.0f;

    // kind 4, 5 or 6.
    PassOption(BallUserBrain* owner, int teamMate, int passKind, const PassProposal& proposal);

    float Evaluate() override;
    RatingCurve* const* GetCriteria() const override;
    float GetInput(int criterion) override;
    float GetParameter(int criterion) override;
    float GetPositionInput() override;
    Vec4 GetTargetPoint() const override { return pass.targetPoint; }
    void ComputeReward() override;
    void ComputeRisk() override;
    float GetFactorA() override;
    float GetFactorB() override { return 1.0f; }

    float TargetSafety();
    float DistanceFraction();
    float LaneWidth() const;
    // The air-to-head duel: the team-mate's heading jump less that of the
    // opponent the brain's running plan finds at the target; 9e20 without a
    // plan for this team-mate or without such an opponent.
    float HeadingDuel() const;
    float NearestOpponentInput();
    float GoalwardRiskInput(const Vec4& point) const;

    // (d - min) / (max - min); for min = max, 0 below min else 1.
    static float Fraction(float d, float lo, float hi);

    static void LoadGround(const XmlNode* group);
    static void LoadAirToHead(const XmlNode* group);
    static void LoadAirToFeet(const XmlNode* group);
    static void LoadCategory(const XmlNode* group);
    static RatingCurve* ms_Ground[kCriteria];
    static RatingCurve* ms_AirToHead[kCriteria];
    static RatingCurve* ms_AirToFeet[kCriteria];
    static float ms_GroundImportance;
    static float ms_AirToHeadImportance;
    static float ms_AirToFeetImportance;
    static float ms_CategoryImportance;

    PassProposal pass;
    int stateCode = 0;
};
