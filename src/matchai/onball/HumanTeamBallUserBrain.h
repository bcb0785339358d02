// The brain of the players of a team with human controllers: on its turns
// it keeps the rough passes rated and walks a running plan, but chooses
// nothing; the human decides. A team-mate the memory forgets is dropped
// whole: his options, his planning time and, when he was the target, the
// pass target.
#pragma once

#include "matchai/onball/BallUserBrain.h"

class HumanTeamBallUserBrain : public BallUserBrain {
public:
    explicit HumanTeamBallUserBrain(AiPlayer* owner);

    void Update() override;

private:
    static void ForgetMate(MentalMapOwner* owner, int slot);
};
