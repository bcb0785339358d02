// The pre-match presentation: a cut-scene chosen by the stadium, the teams
// and the kind of match, with the kick-off waiting behind it.
#pragma once

#include "matchai/team/flow/GsCutscene.h"

class GsStartOfMatch : public GsCutscene {
public:
    static constexpr int kClassId = AiClassId::GSSTARTOFMATCH;

    explicit GsStartOfMatch(AiGame* owner);
    // The kick-off becomes the pending next state, then the cut-scene is
    // requested.
    void Enter() override;
    // The walk-out is told on its first frame, the opening cut-scene once
    // it plays.
    void Update() override;
    // Match phase 0.
    void Exit() override;
    // In a network match the network's start flag; otherwise never (the
    // match process starts the loaded cut-scene).
    int IsReadyToStart() override;
    int GetCutsceneId() override;
    void PrepareNextState() override {}

    // The id from the stadium's three presentation values, whether either
    // team is an international team, the game type and the special-round
    // flag.
    static int CutsceneIdFor(int v1, int v2, int v3, bool international, int gameType, bool specialRound);

private:
    bool walkOutRaised = false;
    bool openingRaised = false;
};
