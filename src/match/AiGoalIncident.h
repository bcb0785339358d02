// The ball crossed a goal line inside the goal.
#pragma once

#include "match/AiIncident.h"

class AiGoalIncident : public AiIncident {
public:
    static constexpr float kDelay = 0.2f;

    // The scorer is the ball's last toucher (may be null).
    explicit AiGoalIncident(AiPlayer* scorerPlayer);

    // Admitted by the precedence rule alone (the base's CheckAdmissible).
    float GetDelay() const override { return kDelay; }
    // Records the goal, then the goal-scored state with the kick-off (or
    // the end of a period or of the match) behind it.
    void Execute() override;
    // Executed goals only: a dropped goal is no goal to the listeners.
    void Report(int dropped) override;
    AiPlayer* GetFirstPlayer() const override { return scorer; }

    // The shot-result goal type: 1 own goal; in extra time 8 for a silver
    // goal with the scores level, 2 a golden goal; else 9.
    static int GoalType(int ownGoal, int period, int silver, int golden, int scoresLevel);

    AiPlayer* scorer;
    float ballSpeed = 0.0f;
    Vec4 ballPosition{0.0f, 0.0f, 0.0f, 1.0f};
    int ownGoal = 0;
    int fromPenalty = 0;
    // Set by Execute: the team the goal counts for and whether it was a
    // shoot-out penalty.
    int creditedIndex = -1;
    int shootout = 0;
    // Set by Execute: the database id of the team-mate who gave the scorer
    // the ball (-1 none, an own goal, a penalty or a shoot-out kick).
    int assistId = -1;
};
