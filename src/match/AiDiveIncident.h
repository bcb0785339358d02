// A player went down on purpose (the deliberate-dive action): the referee
// may be fooled (a foul against the nearest opponent), wave it away, or
// punish the diver.
#pragma once

#include "match/AiIncident.h"

class AiDiveIncident : public AiPlayerIncident {
public:
    static constexpr float kDelay = 0.75f;
    // Per strictness: the (low, high) score bounds and the booking
    // thresholds (t1, t2, t3).
    static constexpr float kBounds[3][2] = {{20.0f, 80.0f}, {40.0f, 50.0f}, {70.0f, 70.0f}};
    static constexpr float kBooking[3][3] = {{10.0f, 6.0f, 4.0f}, {35.0f, 31.0f, 25.0f}, {60.0f, 60.0f, 60.0f}};

    AiDiveIncident(AiPlayer* diver, AiPlayer* nearestOpponent);

    // Only while fouls are judged.
    int CheckAdmissible() override;
    // Rates the dive: above the high bound it raises a foul on the diver and
    // is dropped; inside the diver's own penalty area or above the low bound
    // it is waved away; otherwise it is accepted, to be punished.
    int Assess() override;
    float GetDelay() const override { return kDelay; }
    int DecideCard() override;
    int GetEventKind() const override { return 3; }
    int ReportsWhenDropped(int* decision) const override;

    // The card of a punished dive with the score, for the diver's state.
    static int CardFor(float score, int strictness, int discipline);
    // The Assess outcome of a score: 2 raise a foul, 1 wave away, 0 punish.
    static int OutcomeFor(float score, int strictness, int inOwnArea);

    int wavedAway = 0;
};
