// The team role of every cut-scene state: it holds the team still (no pass
// in flight, no player acting on the ball), keeps the team's tactics
// running, hands each player the walk-off role of the state, and listens
// for "SKIP".
#pragma once

#include "match/AiBehaviourBases.h"

class TrCutscene : public AiTeamRole {
public:
    static constexpr int kClassId = AiClassId::TRCUTSCENE;
    explicit TrCutscene(AiTeam* owner);
    void Enter() override;
    void Update() override;
    // By the current state: 15 PRSTARTOFPERIOD, 16 PRENDOFPERIOD, 17
    // PRENDOFMATCH, 18 PRGOALSCORED, 19 PRSUBSTITUTION, 20 PRBOOKING, every
    // other cut-scene state PRENDOFPERIOD.
    int SelectPlayerRole(AiPlayer* player) override;
    // Nobody takes a pad during a cut-scene (the set pieces and dead ball
    // that borrow this role hand pads on as the base does).
    AiPlayer* ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction) override;
    // "SKIP".
    void RegisterRoleInputEvents(InputBinding* binding) override;

    // The current cut-scene state skips when it allows this team to; answers
    // 0 always.
    int OnSkip();
};
