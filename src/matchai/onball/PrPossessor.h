// The roles of a player who uses the ball (PRBALLUSER) and the possessor's
// role (PRPOSSESSOR), which a player takes when he gains the ball.
//
// In this first version the possessor stands with the ball.
#pragma once

#include "match/AiBehaviourBases.h"

class PrBallUser : public AiPlayerRole {
public:
    explicit PrBallUser(AiCharacter* owner);
    int OnGroupAssigned(AiTeamRole*) override { return 0; }
};

class PrPossessor : public PrBallUser {
public:
    static constexpr int kClassId = AiClassId::PRPOSSESSOR;

    explicit PrPossessor(AiCharacter* owner);
    void Update() override;
};

// Installs the factories of the classes built here in the class table (the
// start-up list runs it after the table is registered).
void RegisterBallAiClasses();
