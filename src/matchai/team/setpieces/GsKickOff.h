// The kick-off: it starts every period and restarts play after a goal. The
// team that conceded (at a period's start: the first kick-off team, or its
// opponents in the second half) kicks off from the centre spot; each team
// gets a TrKickOff, whose taker plays a short ground pass to the receiver
// beside him. The state ends when that pass touches the ball.
#pragma once

#include "matchai/team/GsStates.h"

class GsKickOff : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSKICKOFF;
    explicit GsKickOff(AiGame* owner);

    // The kick-off team, the ball dead on the centre spot, the possession
    // modes, the restart record and the kick-off listeners.
    void Enter() override;
    // Normal play follows once the kick-off pass has touched the ball; a
    // pass that ended without touching it is played again.
    void Update() override;
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
    // The restart team's taker.
    AiCharacter* GetFocusCharacter() override;
    Vec4 GetRestartSpot() const override { return Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

    // The team that kicks off: the one that conceded the first goal on the
    // incident list, else by the period (the first kick-off team in the
    // first half and in the first period of extra time, its opponents
    // otherwise).
    void ResolveKickOffTeam();
    // The same rule on its inputs: the goal's scorer side and whether it was
    // an own goal (scorerSide -1 without a goal), the period code and the
    // first kick-off team. Answers a team index (0 or 1).
    static int KickOffSide(int scorerSide, int ownGoal, int period, int firstKickOffTeam);
};
