// What a ball user can do without passing: keep the ball under pressure,
// take an opponent on, run at goal (three dribble options sharing one
// rating table), or go down in a deliberate dive; and the cover rating the
// defenders use. A dribble option also gives the movement to make: target
// point, movement kind (stand, dribble, sprint, skill move), speed and the
// skill move's class.
//
// Inputs this game chooses where the design leaves them open:
// - dribble 0: the angle from the target to the attacked goal measured past
//   the posts (0 in front of the mouth);
// - dribble 1: progress, 1 less the ball user's distance to the attacked
//   goal over the pitch length, less a tenth for each touch (up to 4); the
//   match clock does not enter it;
// - dribble 4: the target's distance from the pitch's centre line across
//   over half the goal width; dribble 5: the goal mouth's width (radians)
//   seen from the target;
// - dribble 6: the turn from the facing to the target (radians) within 8 s
//   of the brain's turn time, else 0 (no turn);
// - target search: keep-ball aims 3 m away from the closest opponent;
//   dribble-towards-goal 2 m in front of the attacked goal's centre; the
//   approach angle is the opponent's direction off the dribble direction
//   in [0, 2 pi); a careful dribble (speed 0.25) when an opponent ahead is
//   within InterceptDistance max, weighted by 1 + InterceptAngleImportance
//   x |sin| of his angle off the direction, and nearer than its min a
//   sprint is no use; otherwise a sprint when he is sprinting already or
//   nobody is ahead within the window, else a dribble at speed 1;
// - dive: 0 metres to the target opponent, 1 his angle off the facing
//   (degrees, up to 180), 2 the angle to goal (degrees, up to 90), 3
//   metres to the attacked goal, 4 the opponent's angle outside the 57.25
//   degree view, 5 metres to the ball, 6 the turn between facing and
//   motion (degrees, up to 180), 7 the opponent's facing off the line to
//   the player (degrees, up to 90), 8 the share of the match played, 9 the
//   goal difference for the team.
// Cover: criterion 0 the distance of the team's defensive line from the own
// goal less the player's; criterion 1 the distance from the position to
// the marking table's cover point over the scale.
#pragma once

#include "matchai/onball/BallUserOption.h"

class DribbleOption : public BallUserOption {
public:
    static constexpr int kCriteria = 10;
    static constexpr int kSkillMoves = 5;  // classes 103..107

    DribbleOption(BallUserBrain* owner, int optionKind) : BallUserOption(owner) { kind = optionKind; }

    float Evaluate() override;
    RatingCurve* const* GetCriteria() const override { return ms_Criteria; }
    float GetInput(int criterion) override;
    float GetParameter(int criterion) override;
    Vec4 GetTargetPoint() const override { return target; }
    void ComputeReward() override;
    void ComputeRisk() override;
    float GetFactorA() override = 0;
    float GetFactorB() override { return ms_CategoryImportance; }
    virtual float TacticsInput() { return 1.0f; }
    // Sets candidateA and opponentIndex.
    virtual void Prepare() = 0;

    // Direction, pitch time, turn and skill-move rules; target, moveKind,
    // speed and skillMoveClass.
    void SearchDribbleTarget();
    float TurnToTarget() const;
    // The opponent nearest the ball user in his memory (-1 with none).
    int ClosestOpponent() const;
    Vec4 OpponentPosition() const;

    // The motion data of the five skill moves (their reach): the approach
    // window until the motion engine answers.
    static void PrepareSkillMoves();
    static float SkillReach(int move);
    static void Load(const XmlNode* group);
    static void LoadKeepBall(const XmlNode* group);
    static void LoadBeatPlayer(const XmlNode* group);
    static void LoadDribbleTowardsGoal(const XmlNode* group);
    static RatingCurve* ms_Criteria[kCriteria];
    static float ms_ApproachMin, ms_ApproachMax;
    static float ms_Approach[kSkillMoves][2][2];
    static float ms_SkillReach[kSkillMoves];
    static float ms_CategoryImportance;
    static float ms_InterceptAngleImportance;
    static float ms_InterceptMin, ms_InterceptMax;
    static float ms_KeepBallImportance, ms_BeatPlayerImportance, ms_DribbleTowardsGoalImportance;
    static SkillParam ms_DribbleSkillA, ms_DribbleSkillB, ms_SearchSkill;

    Vec4 target{9e20f, 9e20f, 9e20f, 1.0f};
    Vec4 candidateA{9e20f, 9e20f, 9e20f, 1.0f};
    Vec4 candidateB{9e20f, 9e20f, 9e20f, 1.0f};
    int opponentIndex = -1;
    int skillMoveClass = 0;
    int approachIndex = -1;
    float approachTime = -9e20f;
    int moveKind = -1;
    float speed = 0.0f;
    float skillA = 0.0f, skillB = 0.0f;
};

class KeepBallOption : public DribbleOption {
public:
    explicit KeepBallOption(BallUserBrain* owner) : DribbleOption(owner, BallUserOptionKind::kKeepBall) {}
    float GetFactorA() override { return ms_KeepBallImportance; }
    float TacticsInput() override;
    void Prepare() override;
};

class BeatPlayerOption : public DribbleOption {
public:
    BeatPlayerOption(BallUserBrain* owner, const Vec4& aim) : DribbleOption(owner, BallUserOptionKind::kBeatPlayer)
    {
        candidateA = aim;
    }
    float GetFactorA() override { return ms_BeatPlayerImportance; }
    float TacticsInput() override;
    void Prepare() override { opponentIndex = ClosestOpponent(); }
};

class DribbleTowardsGoalOption : public DribbleOption {
public:
    explicit DribbleTowardsGoalOption(BallUserBrain* owner)
        : DribbleOption(owner, BallUserOptionKind::kDribbleTowardsGoal)
    {
    }
    float GetFactorA() override { return ms_DribbleTowardsGoalImportance; }
    float TacticsInput() override;
    void Prepare() override;
};

class DiveOption : public BallUserOption {
public:
    static constexpr int kCriteria = 10;

    explicit DiveOption(BallUserBrain* owner) : BallUserOption(owner) { kind = BallUserOptionKind::kDive; }

    // The nearest opponent is refreshed first; no risk or reward modifiers;
    // 0 while the player is tackled, in a ball collision or on the ground.
    float Evaluate() override;
    RatingCurve* const* GetCriteria() const override { return ms_Criteria; }
    float GetInput(int criterion) override;
    float GetParameter(int criterion) override;
    void ComputeReward() override;
    void ComputeRisk() override;
    float GetFactorA() override { return ms_Importance; }
    float GetFactorB() override { return 1.0f; }

    static void Load(const XmlNode* group);
    static RatingCurve* ms_Criteria[kCriteria];
    static float ms_Importance;

    AiPlayer* diveTarget = nullptr;
};

// How well a defender (the owner) covers an opposing player: criterion 0
// how much nearer his own goal he stands than that player (the player's
// goal distance in the owner's team marking table less the owner's own),
// criterion 1 how far the given position lies from the table's cover point,
// over the scale.
class CoverAssessment : public Assessment {
public:
    static constexpr int kCriteria = 2;

    explicit CoverAssessment(AiPlayer* defender) : owner(defender) {}

    float Evaluate() override;
    RatingCurve* const* GetCriteria() const override { return ms_Criteria; }
    float GetInput(int criterion) override;
    float GetParameter(int) override { return 0.0f; }

    static void Load(const XmlNode* group);
    static RatingCurve* ms_Criteria[kCriteria];

    AiPlayer* owner;
    // The rated opponent.
    AiPlayer* player = nullptr;
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 reference{0.0f, 0.0f, 0.0f, 1.0f};
    float scale = 1.0f;
};
