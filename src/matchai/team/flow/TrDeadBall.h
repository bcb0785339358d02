// The team role of the dead ball: it holds the team still as the cut-scenes'
// role does and gives every player the dead-ball role. A dead ball cannot be
// skipped: only the base's "CHANGESTRATEGY" is listened to.
#pragma once

#include "matchai/team/flow/TrCutscene.h"

class TrDeadBall : public TrCutscene {
public:
    static constexpr int kClassId = AiClassId::TRDEADBALL;
    explicit TrDeadBall(AiTeam* owner);
    int SelectPlayerRole(AiPlayer* player) override;
    AiPlayer* ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction) override;
    void RegisterRoleInputEvents(InputBinding* binding) override;
};
