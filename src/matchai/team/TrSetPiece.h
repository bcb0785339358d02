// The team role of a side at a restart: the restart's phase (0 setting up,
// 1 the kick is being taken, 2 the ball has been played), when that phase
// began, the taker and the restart's type.
//
// This first version holds what the match-state queries read; the set
// pieces grow it into the role that runs the restart.
#pragma once

#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"

class TrSetPiece : public AiTeamRole {
public:
    static constexpr int kClassId = AiClassId::TRSETPIECE;

    explicit TrSetPiece(AiTeam* owner) : AiTeamRole(owner) { SetClass(kClassId); }
    int SelectPlayerRole(AiPlayer*) override { return AiClassId::PRDEFAULT; }
    // Who takes the restart: writes taker. The least version keeps it.
    virtual void ChooseTaker() {}
    // The ball has been played (the role is now in phase 2).
    virtual void OnBallPlayed() {}

    int phase = 0;
    float phaseTime = 0.0f;
    AiPlayer* taker = nullptr;
    int type = 0;
};
