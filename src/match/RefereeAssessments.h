// The referee's two assessments: whether a dive fools him
// (DiveSuccessAssessment) and how much of a foul a tackle is
// (TackleFoulAssessment). Their rating curves are the tunable groups of the
// same names; each criterion's input is measured here.
#pragma once

#include "matchai/onball/Assessment.h"

class AiCharacter;
class AiPlayer;
class RatingCurve;
class XmlNode;

// What both share: criteria without a parameter (their curves' "var" is 0).
class RefereeAssessment : public Assessment {
public:
    float GetParameter(int criterion) override
    {
        (void)criterion;
        return 0.0f;
    }
};

class DiveSuccessAssessment : public RefereeAssessment {
public:
    static constexpr int kCriteria = 6;

    DiveSuccessAssessment(AiPlayer* diver, AiPlayer* opponent) : m_diver(diver), m_opponent(opponent) {}

    // The mean of criteria 0 and 1, blended with 4 and then 5, then 2 and
    // 3 applied.
    float Evaluate() override;
    RatingCurve* const* GetCriteria() const override { return ms_Criteria; }
    // 0 distance to the opponent (m), 1 the angle between their facings
    // (degrees), 2 the referee's distance to the diver, 3 the referee's view
    // angle, 4 whether the opponent is tackling, 5 whether the diver collided.
    float GetInput(int criterion) override;

    // The tunables loader of the group.
    static void Load(const XmlNode* group);
    static RatingCurve* ms_Criteria[kCriteria];

private:
    AiPlayer* m_diver;
    AiPlayer* m_opponent;
};

class TackleFoulAssessment : public RefereeAssessment {
public:
    static constexpr int kCriteria = 4;

    TackleFoulAssessment(AiPlayer* victim, AiPlayer* offender, int offenderActionClass)
        : m_victim(victim), m_offender(offender), m_actionClass(offenderActionClass)
    {
    }

    // The mean of criteria 0 and 1, plus 1.2 times criterion 2's rating, the
    // sum with criterion 3 applied.
    float Evaluate() override;
    RatingCurve* const* GetCriteria() const override { return ms_Criteria; }
    // 0 distance (m), 1 the angle between their facings (degrees), 2 the
    // goal-scoring chance denied, 3 the kind of tackle.
    float GetInput(int criterion) override;

    // The chance the victim had: 1 with nobody of the offender's team
    // covering him, 0.8 (or a random value below it, when a mate stands
    // just behind him) with one cover, 0 with more.
    float ChanceDenied() const;
    // PADELIBERATEFOUL 1.0, PASLIDETACKLE 0.75, PAHOOKTACKLE 0.6, else 0.5.
    static float TackleKindValue(int actionClass);

    static void Load(const XmlNode* group);
    static RatingCurve* ms_Criteria[kCriteria];

private:
    AiPlayer* m_victim;
    AiPlayer* m_offender;
    int m_actionClass;
};

// The facing angle between two characters in degrees (0-180), from their
// horizontal facings.
float FacingAngleDegrees(const AiCharacter* a, const AiCharacter* b);
