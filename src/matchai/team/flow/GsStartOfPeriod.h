// The line-up before a period's kick-off: the teams change ends (except
// before the shoot-out), the clock and the teams start the period, and the
// state waits for a human's "SKIP" (or 7.5 s without one) before the
// kick-off takes over.
#pragma once

#include "matchai/team/flow/GsCutscene.h"

class GsStartOfPeriod : public GsCutscene {
public:
    static constexpr int kClassId = AiClassId::GSSTARTOFPERIOD;
    static constexpr float kSkipIgnored = 1.0f;
    static constexpr float kTimeOut = 7.5f;

    explicit GsStartOfPeriod(AiGame* owner);
    void Enter() override;
    // Match phase 11, then the phase of the period that starts.
    void Exit() override;
    void Update() override;
    int Skip() override;
    int GetCutsceneId() override { return -1; }
    void PrepareNextState() override {}

    int skipRequest = 0;
};
