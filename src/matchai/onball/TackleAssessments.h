// The tackle brains' ratings: one assessment per tackle kind (how good a
// tackle of that kind would be now, from the defender's and the
// attacker's angles, speeds and distances), and the tackling anger (how
// provoked a player is by the opponents' tackles and fouls).
#pragma once

#include "foundation/MathUtil.h"
#include "match/RatingCurve.h"
#include "match/SkillParam.h"
#include "matchai/onball/Assessment.h"

class AiPlayer;
class XmlNode;

// A kind's parameter record (group "BaseTackleBrain", element named after
// the kind); angles in radians.
struct TackleKindParams {
    TrapezoidRange defenderAngle;
    TrapezoidRange defenderSpeed;
    TrapezoidRange attackerAngle;
    TrapezoidRange attackerSpeed;
    SkillParam recoveryTime;
};

class TackleKindAssessment : public Assessment {
public:
    static constexpr int kCriteria = 10;
    static constexpr int kKinds = 6;
    // The veto distances: a keeper's reach and the obstruction line.
    static constexpr float kKeeperReach = 7.0f;
    static constexpr float kObstructionWidth = 1.0f;
    static constexpr float kGoalSideDepth = 7.0f;

    explicit TackleKindAssessment(int kind = 0) : kindIndex(kind) {}

    // Rates the kind for the defender against the attacker (0 when vetoed).
    float Rate(AiPlayer* defenderPlayer, AiPlayer* attackerPlayer);
    float Evaluate() override;
    RatingCurve* const* GetCriteria() const override;
    float GetInput(int criterion) override;
    float GetParameter(int criterion) override
    {
        (void)criterion;
        return 0.0f;
    }

    // ---- the vetoes as rules of positions
    // The ball is goal side of the defender: level with him or nearer his
    // own goal line, inside the wedge from the point 7 m out to the posts.
    static bool GoalSideVeto(const Vec4& defender, const Vec4& ball, float goalLineX, float goalWidth);
    // A keeper far from a possessed or free-running ball.
    static bool KeeperReachVeto(bool keeperRole, bool ballInPlayOrPossessed, const Vec4& defender, const Vec4& ball);
    // A team-mate of the attacker nearer to the defender than the ball is
    // and within 1 m of the line from the defender towards the ball.
    static bool ObstructedBy(const Vec4& defender, const Vec4& ball, const Vec4& other);

    static void LoadTable(int kind, const XmlNode* group);
    static void LoadParams(const XmlNode* group);
    static const TackleKindParams& Params(int kind) { return ms_Params[kind < 0 || kind >= kKinds ? 0 : kind]; }

    static RatingCurve* ms_Tables[kKinds][kCriteria];
    static TackleKindParams ms_Params[kKinds];

    AiPlayer* defender = nullptr;
    AiPlayer* attacker = nullptr;
    float defenderBallDistance = 0.0f;
    int kindIndex;
    // Which veto held in the last evaluation (0 none, 1 goal side, 2 keeper
    // reach, 3 obstruction), for the tools.
    int lastVeto = 0;
};

// The anger of a player at the opponents' tackles and fouls (0..1).
class TacklingAngerAssessment : public Assessment {
public:
    static constexpr int kCriteria = 5;

    float Rate(AiPlayer* player);
    float Evaluate() override;
    RatingCurve* const* GetCriteria() const override { return ms_Table; }
    float GetInput(int criterion) override;
    float GetParameter(int criterion) override;

    static void Load(const XmlNode* group);
    static RatingCurve* ms_Table[kCriteria];

    AiPlayer* player = nullptr;
};

// The decision aids' remaining groups; angles as radians and cosines.
struct TackleDecisionAids {
    float distance = 0.0f;
    float keeperDistance = 0.0f;
    float facingBallAngle = 0.0f;
    float facingBallCos = 1.0f;
    float attInTheWayAngle = 0.0f;
    float attInTheWayCos = 1.0f;
    float headingTowardsDefenderCos = 1.0f;
    float changeDirectionCos = 1.0f;

    static TackleDecisionAids& Get();
    static void LoadDontLook(const XmlNode* group);
    static void LoadFooled(const XmlNode* group);
};

void RegisterTackleAssessmentTunables();
