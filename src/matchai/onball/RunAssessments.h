// Whether a player of the attacking side without the ball should start a
// run now, and whether he should keep holding the space he is in. Both are
// owned and evaluated by the player's attacking movement.
//
// Values this game chooses where the design leaves them to the team AI:
// input 1 is the team shape's distance of the player from the ball (9e20
// when the shape does not list him), input 4 the team's attacking
// attackingness, input 5 one minus the player's fatigue.
#pragma once

#include "matchai/onball/Assessment.h"

class AiPlayer;
class AttackingMovement;
class XmlNode;

class RunAssessmentBase : public Assessment {
public:
    RunAssessmentBase(AiPlayer* who, AttackingMovement* owner, bool mindedness)
        : player(who), movement(owner), readsMindedness(mindedness)
    {
    }

    // 0 coping with a marker; 1 and 3 offensive positioning; 4 attacking
    // mindedness where the class reads it; others 0.
    float GetParameter(int criterion) override;
    float RunValue() const;
    float ShapeValue() const;
    // Half the field's length minus x times the team's attack sign.
    float DistanceToGoalLine() const;
    // The cosine at the run's reference character between the directions to
    // the centre of the attacked goal line and to the player; -1 without one.
    float GoalCosine() const;
    float Ability(int id, bool base) const;

    AiPlayer* player;
    AttackingMovement* movement;
    bool readsMindedness;
};

class ConsiderRunningAssessment : public RunAssessmentBase {
public:
    static constexpr int kCriteria = 6;
    ConsiderRunningAssessment(AiPlayer* who, AttackingMovement* owner) : RunAssessmentBase(who, owner, true) {}

    // Mean of 1, 2, 3; then 0, 4, 5 while not 0.
    float Evaluate() override;
    RatingCurve* const* GetCriteria() const override { return ms_Criteria; }
    float GetInput(int criterion) override;

    static void Load(const XmlNode* group);
    static RatingCurve* ms_Criteria[kCriteria];
};

class ConsiderStayingInSpaceAssessment : public RunAssessmentBase {
public:
    static constexpr int kCriteria = 4;
    ConsiderStayingInSpaceAssessment(AiPlayer* who, AttackingMovement* owner) : RunAssessmentBase(who, owner, false) {}

    // 0 x 1; then 2, 3 while not 0.
    float Evaluate() override;
    RatingCurve* const* GetCriteria() const override { return ms_Criteria; }
    float GetInput(int criterion) override;

    static void Load(const XmlNode* group);
    static RatingCurve* ms_Criteria[kCriteria];

    float spaceSince = 0.0f;
};
