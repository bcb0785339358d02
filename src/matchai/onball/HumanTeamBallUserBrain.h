// The brain of the players of a team with human controllers: on its turns
// it keeps the rough passes rated and walks a running plan, but chooses
// nothing; the human decides.
#pragma once

#include "matchai/onball/BallUserBrain.h"

class HumanTeamBallUserBrain : public BallUserBrain {
public:
    explicit HumanTeamBallUserBrain(AiPlayer* owner) : BallUserBrain(owner) {}

    void Update() override;
};
