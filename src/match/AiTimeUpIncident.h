// The period's time is up (raised by the match clock, and by the shoot-out
// when it is decided).
#pragma once

#include "match/AiIncident.h"

class AiTimeUpIncident : public AiIncident {
public:
    AiTimeUpIncident() : AiIncident(kTimeUp) {}

    // Only in normal play and the shoot-out.
    int CheckAdmissible() override;
    // Advances the period: the end of the match, else the end of the period
    // (with the shoot-out behind it when the period is now the shoot-out).
    void Execute() override;
    // Executed only: the period event of the period that ended.
    void Report(int dropped) override;

    // The period event's code for the period that ended (-1: none).
    static int PeriodEventCode(int period);

    int endedPeriod = -1;
};
