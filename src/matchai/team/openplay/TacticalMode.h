// A team's four-state tactical mode: normal or full attack (the attacking
// family), normal or full defence (the defending family). The family
// follows possession, after a hold time unless the ball is plainly won or
// lost; within a family the mode follows the ball's distance from the own
// goal with hysteresis.
#pragma once

class AiTeam;

class TacticalMode {
public:
    enum Mode { kUnset = -1, kNormalAttack = 0, kFullAttack = 1, kNormalDefend = 2, kFullDefend = 3 };

    static bool IsAttacking(int mode) { return mode == kNormalAttack || mode == kFullAttack; }
    // Seconds a family change waits for, by strategy.
    static float HoldTime(int strategy, bool attackingFamily);

    void Reset(AiTeam* team);
    void Update(AiTeam* team);

    int mode = kUnset;
    float lastAgreeTime = -9e20f;
    float switchTime = -9e20f;
    float spreadTime = 1.0f;

private:
    void SetMode(int next, float now);
    void SwitchFamily(int next, float spread, float now);
};
