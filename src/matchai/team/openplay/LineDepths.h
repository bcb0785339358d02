// The depths (x) of a team's three lines in its two shapes, worked out on
// every team-role entry and every frame from the defence-line curves, the
// ball, the opponents' lines and their offside line.
#pragma once

class AiPlayer;
class AiTeam;
class TeamTactics;

class LineDepths {
public:
    // Shape index: 0 defending, 1 attacking.
    static constexpr int kDefending = 0;
    static constexpr int kAttacking = 1;

    void Unset(int shape);
    // Depth of the third in the team's current shape.
    float GetDepth(const TeamTactics& tactics, int third) const;
    void Compute(TeamTactics& tactics);

    float depth[2][3] = {{-9e20f, -9e20f, -9e20f}, {-9e20f, -9e20f, -9e20f}};
    AiPlayer* lastHolder = nullptr;
    bool keeperHoldsBall = false;

private:
    void NormalPlay(TeamTactics& tactics, AiTeam* team);
    float AttackingDefenceLine(AiTeam* team) const;
    float DefendingDefenceLine(AiTeam* team) const;
    // The lines of a stoppage: the defence line as in open play, the
    // midfield halfway to the centre line, the attack a metre inside the
    // own half.
    void StoppageLines(AiTeam* team, int shape);
};
