// The brain of a restart taker. It thinks in turns like every brain, but
// schedules its evaluations by rates: first the running plan walk, then the
// cross (in the attacking zone) or the clearance, the plan steps of the
// team-mates and, at a higher brain speed, idle turns. Each turn it drops
// the team-mates too far behind the ball, chooses its best option and names
// a target team-mate; the takers ask it whether it is ready to kick.
#pragma once

#include "matchai/onball/BallUserBrain.h"

class SetPieceTakerBrain : public BallUserBrain {
public:
    // The evaluation kinds a turn runs.
    enum Evaluation : int { kIdle = 0, kRefresh = 1, kContinue = 2, kThink = 3, kInZone = 4, kClearance = 5 };
    // Turns the target may stay provisional before the best pass is taken.
    static constexpr int kTargetTriesLimit = 5;
    // Nearer the attacked goal than this (m) a chosen option is enough.
    static constexpr float kReadyDistance = 18.0f;

    explicit SetPieceTakerBrain(AiPlayer* owner);

    // The base refresh, the skills read anew, and the clearance rated as
    // the best option so far.
    void PerTurnRefresh() override;
    // Every frame: the turn count grows; on this brain's turn one
    // evaluation runs, then the pruning and the choice.
    void Update() override;
    // The highest team-mate still available and not yet planned whom the
    // memory knows (at a free kick only those ahead of the ball); once all
    // are planned the one planned longest ago.
    int SelectPlanStep() override;
    BallUserOption* GetChosenOptionRaw() override { return chosenOption; }

    // One turn after the turn rule (public for the tools and the tests).
    void RunTurn();
    // The evaluation kind due now by the rates (see the source).
    int ChooseEvaluation() const;
    void RunEvaluation(int kind);
    // How far behind the ball user a team-mate may stand and stay an option.
    float Reach() const;
    static float ReachAt(float goalLineDistance);
    void PruneTeamMates();
    void ChooseBestOption();
    // The target team-mate (targetMate): the best pass when settled, else
    // a provisional one; false when there is none.
    bool ChooseTarget();
    // Whether a computer taker may kick now on this brain's advice.
    bool IsReady() const;

    int m_TargetTries = 0;
    int firstTurn = 0;
    int framesSeen = 0;
    int reachOverride = 0;
    int lastEvaluation = -1;
    int targetMate = -1;
    float decisionSkill = 0.1f;
    float speedSkill = 0.0f;
    int available[kMates] = {};
    // The team-mate of the best pass option (-1 none); the option itself
    // is his better candidate.
    int bestPassMate = -1;
    BallUserOption* BestPass() const { return PickBetterOption(bestPassMate); }

private:
    bool InAttackingZone() const;
    Vec4 MatePosition(int mate) const;
};
