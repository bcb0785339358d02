// The team and player roles of the corner, throw-in, goal kick, free kick
// and penalty (the free kick and penalty have files of their own). Each runs on the shared restart machinery as it stands: the
// routine's players placed in the team's attack or defence third, the
// base choice of taker, the generic roles for everybody else and the
// computer's kick (also for a human taker, until the pass icons exist).
#pragma once

#include "matchai/team/setpieces/FreeKickRoles.h"
#include "matchai/team/setpieces/PenaltyRoles.h"
#include "matchai/team/setpieces/PrRestartRoles.h"
#include "matchai/team/setpieces/PrRestartTaker.h"
#include "matchai/team/setpieces/TrSetPiece.h"

// The team role of one kind of restart: its class, its taker's role and
// its generic player role.
template <int TeamRoleId, int TakerId, int GenericId>
class TrRestart : public TrSetPiece {
public:
    static constexpr int kClassId = TeamRoleId;
    explicit TrRestart(AiTeam* owner) : TrSetPiece(owner) { SetClass(kClassId); }
    void Enter() override { EnterWithRoutine(); }
    int GetTakerRoleId() const override { return TakerId; }
    int GetGenericRoleId() const override { return GenericId; }
    // The runs start once the ball is played.
    void UpdateTaken() override { UpdateRuns(); }
};

template <int Id>
class PrRestartTakerOf : public PrSetPieceTaker {
public:
    static constexpr int kClassId = Id;
    explicit PrRestartTakerOf(AiCharacter* owner) : PrSetPieceTaker(owner) { SetClass(kClassId); }
};

// The throw-in taker throws his passes.
class PrThrowInTaker : public PrSetPieceTaker {
public:
    static constexpr int kClassId = AiClassId::PRTHROWINTAKER;
    explicit PrThrowInTaker(AiCharacter* owner) : PrSetPieceTaker(owner) { SetClass(kClassId); }
    PaPass* MakeGroundPass() override;
    PaPass* MakeAirPass() override;
};

// The goal kick's long ball is the goal kick.
class PrGoalKickTaker : public PrSetPieceTaker {
public:
    static constexpr int kClassId = AiClassId::PRGOALKICKTAKER;
    explicit PrGoalKickTaker(AiCharacter* owner) : PrSetPieceTaker(owner) { SetClass(kClassId); }
    PaPass* MakeAirPass() override;
};

template <int Id>
class PrRestartGeneric : public PrSetPiece {
public:
    static constexpr int kClassId = Id;
    explicit PrRestartGeneric(AiCharacter* owner) : PrSetPiece(owner) { SetClass(kClassId); }
};

using TrCorner = TrRestart<AiClassId::TRCORNER, AiClassId::PRCORNERTAKER, AiClassId::PRCORNER>;
using TrThrowIn = TrRestart<AiClassId::TRTHROWIN, AiClassId::PRTHROWINTAKER, AiClassId::PRTHROWIN>;
using TrGoalKick = TrRestart<AiClassId::TRGOALKICK, AiClassId::PRGOALKICKTAKER, AiClassId::PRGOALKICK>;

using PrCornerTaker = PrRestartTakerOf<AiClassId::PRCORNERTAKER>;

using PrCorner = PrRestartGeneric<AiClassId::PRCORNER>;
using PrThrowIn = PrRestartGeneric<AiClassId::PRTHROWIN>;
using PrGoalKick = PrRestartGeneric<AiClassId::PRGOALKICK>;

// Installs the factories of the restart roles, the shared ones included.
void RegisterRestartRoleClasses();
