// The cross as an option of a computer ball user: how good a ball from his
// wide position into the area in front of the attacked goal would be. The
// rating multiplies the crosser's position (criterion 1) by his mindset
// (criterion 2), then weighs in where the cross is played from
// (criterion 0). The option also keeps the cross style the brain chose,
// which the cross reads when no pad steers it.
//
// Inputs this game chooses where the design leaves them open:
// - criterion 0 (cross position): 10 at the attacked goal line falling
//   to 0 at 35 m from it, so a ball from near the line rates best; in a
//   restart a random whole value 0..9;
// - criterion 1 (crosser position): how wide he stands, 0 at the goal
//   area's side and 1 at the touchline, times his crossing skill: his
//   passing accuracy, scaled by his other-foot ability when the wing
//   makes him cross with his weaker foot;
// - criterion 2 (mindset): his attacking mindedness;
// - style: 1 (low, quick) within 12 m of the goal line, 2 (high, slow)
//   from 25 m out, else 0.
#pragma once

#include "matchai/onball/BallUserOption.h"

class CrossAssessment : public BallUserOption {
public:
    static constexpr int kCriteria = 3;

    explicit CrossAssessment(BallUserBrain* owner);

    RatingCurve* const* GetCriteria() const override { return ms_Criteria; }
    float GetInput(int criterion) override;
    float GetParameter(int) override { return 0.0f; }
    void ComputeReward() override;
    void ComputeRisk() override { risk = ms_DefaultRisk; }
    float GetFactorA() override { return ms_Importance; }
    float GetFactorB() override { return 1.0f; }
    // The area in front of the attacked goal: 11 m out on its centre line.
    Vec4 GetTargetPoint() const override;

    // The cross style for a crosser d metres from the attacked goal line.
    static int StyleForDistance(float d);
    // The crosser's skill at crossing from his wing (0..1).
    float CrossingSkill() const;

    static void Load(const XmlNode* group);
    static RatingCurve* ms_Criteria[kCriteria];
    static float ms_Importance;
    static float ms_DefaultRisk;
    static float ms_MaxDistanceForCrossToHead;

    int style = 1;
    // The power the ball user's role hands to the cross.
    float power = 0.6f;
};
