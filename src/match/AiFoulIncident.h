// A foul: a tackle judged as one (the tackler the offender), or a dive that
// fooled the referee (the nearest opponent the offender, the diver the
// victim).
#pragma once

#include "match/AiIncident.h"

class AiFoulIncident : public AiPlayerIncident {
public:
    static constexpr float kDelay = 0.75f;
    // Per strictness: (t0, t1, t2, t3, t4, t5).
    static constexpr float kThresholds[3][6] = {{35.0f, 35.0f, 45.0f, 50.0f, 60.0f, 85.0f},
                                                {25.0f, 25.0f, 35.0f, 40.0f, 50.0f, 75.0f},
                                                {15.0f, 15.0f, 25.0f, 30.0f, 40.0f, 65.0f}};

    // `value` is the raiser's (the tackle's value; 0 for a dive).
    AiFoulIncident(AiPlayer* victim, AiPlayer* offender, int fromDiveFlag, float value);

    // Admitted while fouls are judged, or on a keeper who held the ball.
    int CheckAdmissible() override;
    // A foul on the keeper stands at once; otherwise the tackle is rated and
    // a score below t0 is no foul.
    int Assess() override;
    float GetDelay() const override { return kDelay; }
    int PlayAdvantage() override;
    int DecideCard() override;
    int GetEventKind() const override;
    int ReportsWhenDropped(int* decision) const override;

    // The card of the score's band for the offender's state (step 5 of the
    // card rules).
    static int CardForScore(float score, int strictness, int discipline);
    // Whether play may go on for the team of `controller` after a foul at
    // `foulPosition` by `offendingTeam` (the third rule of the advantage).
    static int AdvantageByThird(const AiPlayer* controller, const AiTeam* victimTeam, const AiTeam* offendingTeam,
                                const Vec4& foulPosition);

    int fromDive;
    int offenderBehaviourClass = 0;
    float raiserValue;
};
