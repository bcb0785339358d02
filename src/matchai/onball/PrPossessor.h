// The roles of a player who uses the ball (PRBALLUSER) and the possessor's
// role (PRPOSSESSOR), which a player takes when he gains the ball.
//
// In this first version a computer possessor holds the ball for a moment,
// then plays the pass his ball-user brain chooses; without one he stands
// with the ball.
#pragma once

#include "match/AiBehaviourBases.h"

class PrBallUser : public AiPlayerRole {
public:
    explicit PrBallUser(AiCharacter* owner);
    // The ball user keeps his role when his team moves on to its attacking
    // open-play role.
    int OnGroupAssigned(AiTeamRole* teamRole) override;
};

class PrPossessor : public PrBallUser {
public:
    static constexpr int kClassId = AiClassId::PRPOSSESSOR;

    // A computer possessor looks for a pass after holding the ball this
    // long.
    static constexpr float kHoldSeconds = 0.6f;

    explicit PrPossessor(AiCharacter* owner);
    // The possessor's brain is his from the start, so that its memory sees
    // the players while he holds the ball.
    void Enter() override;
    void Exit() override;
    void Update() override;

private:
    // The brain's chosen pass, planned and started; false when none is
    // played.
    bool PlayChosenPass(AiPlayer* player);
    bool holdsBrain = false;
};

// Installs the factories of the classes built here in the class table (the
// start-up list runs it after the table is registered).
void RegisterBallAiClasses();
