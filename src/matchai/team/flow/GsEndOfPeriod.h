// The break at the end of a period: half time, the breaks before and within
// extra time and before the shoot-out. Its cut-scene follows the period
// that comes next; the start of that period (or the pending shoot-out)
// follows it.
#pragma once

#include "matchai/team/flow/GsCutscene.h"

class GsEndOfPeriod : public GsCutscene {
public:
    static constexpr int kClassId = AiClassId::GSENDOFPERIOD;

    explicit GsEndOfPeriod(AiGame* owner);
    // The cut-scene, then the chase is cleared.
    void Enter() override;
    // 51 the next shoot-out taker, 52 the keeper who faces him.
    AiPlayer* ChooseActor(int kind) override;
    int GetCutsceneId() override { return CutsceneIdFor(PeriodCode()); }
    // A new start of period unless a next state is pending.
    void PrepareNextState() override;

    // 2 gives 9, 3/4/6 give 14, 5/7 give 15, 9 gives 16; else -1.
    static int CutsceneIdFor(int period);
    static int PeriodCode();
};
