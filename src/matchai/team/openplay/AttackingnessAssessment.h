// How boldly a team should play: two ratings in [0, 1] from the rating
// difference, the goal difference, the share of the match played, the
// skill setting and the numerical advantage. The defensive one spreads the
// defending lines; both are read by the ball-user, marking and tackling
// code.
#pragma once

#include "matchai/onball/Assessment.h"

class AiTeam;

class AttackingnessInputs : public Assessment {
public:
    static constexpr int kCriteria = 5;

    explicit AttackingnessInputs(AiTeam* owner) : team(owner) {}
    float GetInput(int criterion) override;
    float GetParameter(int) override { return 0.0f; }

    AiTeam* team;

protected:
    // Contrasted by the share of the match played, kept as the rating.
    float Contrasted(float score);
};

// The rating table of one of the two assessments (Kind 0 attacking, 1
// defensive), read from its "RatingRanges".
template <int Kind>
class AttackingnessTable : public AttackingnessInputs {
public:
    using AttackingnessInputs::AttackingnessInputs;
    RatingCurve* const* GetCriteria() const override { return ms_Criteria; }
    static void Load(const XmlNode* group);
    static RatingCurve* ms_Criteria[kCriteria];
};
// Both tables are instantiated with their criteria in the .cpp file.
extern template class AttackingnessTable<0>;
extern template class AttackingnessTable<1>;

class AttackingAttackingnessAssessment : public AttackingnessTable<0> {
public:
    using AttackingnessTable::AttackingnessTable;
    // Mean of 0 and 1, scaled by 4, contrasted by 2.
    float Evaluate() override;
};

class DefensiveAttackingnessAssessment : public AttackingnessTable<1> {
public:
    using AttackingnessTable::AttackingnessTable;
    // Mean of 0 and 3, times 1, contrasted by 2.
    float Evaluate() override;
};
