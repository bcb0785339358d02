// The end of the match: the trophy or the result's cut-scene (the
// concession's when a side gave the match up), a second's pause, then the
// wait for the humans before the match is handed to the in-game menu or
// the front end. No next state follows: the engine stays here until the
// match process ends.
#pragma once

#include "matchai/team/flow/GsCutscene.h"
#include "match/MatchProcessLink.h"

class GsEndOfMatch : public GsCutscene {
public:
    static constexpr int kClassId = AiClassId::GSENDOFMATCH;
    static constexpr float kPause = 1.0f;
    static constexpr float kHumanWait = 7.5f;
    // Stages: before Enter, the cut-scene, the pause, the wait, handed over.
    enum Stage : int { kConstructed = -1, kCutscene = 0, kPausing = 1, kWaiting = 2, kHandedOver = 3 };

    explicit GsEndOfMatch(AiGame* owner);
    // The trophy check and the cut-scene id (a concession recorded once),
    // the cut-scene, the chase cleared, the match-ended flag set.
    void Enter() override;
    void Update() override;
    int Skip() override;
    int CanSkip(int teamIndex) override;
    // The winning side: 0, 1, or 2 for neither and while undecided.
    int GetStateTeamIndex() override;
    // The id worked out on entry.
    int GetCutsceneId() override { return decidedCutsceneId; }
    // The pause begins: match phase 10.
    void PrepareNextState() override;

    // How the match is handed over, by the game type and the season's mode.
    using HandOver = MatchProcessLink::HandOver;
    static constexpr HandOver kToChallengeResult = MatchProcessLink::kToChallengeResult;
    static constexpr HandOver kToFrontEnd = MatchProcessLink::kToFrontEnd;
    static constexpr HandOver kToSeasonMenu = MatchProcessLink::kToSeasonMenu;
    static HandOver HandOverFor(int gameType, int seasonMode);
    // The end cut-scene id: 18 a trophy, 17 a concession, else by the
    // winning side (0 or 1: 11, 2: 10, undecided: -1).
    static int CutsceneIdFor(bool trophy, bool conceded, int winningSide);

    int stage = kConstructed;
    int concedingSide = -1;
    float stageStamp = -1.0f;
    int skipRequest = 0;
    int trophyTeam = 0;
    int trophyPresentation = 0;
    int decidedCutsceneId = -1;
    int endSent = 0;

private:
    // The human team that receives a trophy after this match; 0 none.
    int FindTrophyTeam() const;
    bool HumansOnSides() const;
    void HandOverMatch();
};
