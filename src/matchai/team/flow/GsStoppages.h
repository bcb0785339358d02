// The stoppages inside a period that show a presentation: a goal and a
// booking. Each stops the displayed clock while it runs.
//
// These are first versions: they play no cut-scene, so each hands over to
// its pending restart (normal play when none is pending) 1.5 s after it
// began, once every player has his role.
#pragma once

#include "matchai/team/flow/GsCutscene.h"

class GsBooking : public GsCutscene {
public:
    static constexpr int kClassId = AiClassId::GSBOOKING;
    explicit GsBooking(AiGame* owner);
    int GetCutsceneId() override { return -1; }
    // Normal play when no restart is pending.
    void PrepareNextState() override;

    AiPlayer* offender = nullptr;
    AiPlayer* victim = nullptr;
    int incidentKind = 0;
    int fromDive = 0;
};

class GsGoalScored : public GsCutscene {
public:
    static constexpr int kClassId = AiClassId::GSGOALSCORED;
    explicit GsGoalScored(AiGame* owner);
    int GetCutsceneId() override { return -1; }
    // Normal play when no restart is pending.
    void PrepareNextState() override;

    AiPlayer* scorer = nullptr;
    int ownGoal = 0;
};
