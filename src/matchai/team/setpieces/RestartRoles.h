// The shared forms of a restart's team role, taker role and generic player
// role, and the registration of every restart's roles (the corner, throw-in,
// goal kick, free kick and penalty have files of their own).
#pragma once

#include "matchai/team/setpieces/FreeKickRoles.h"
#include "matchai/team/setpieces/GoalKick.h"
#include "matchai/team/setpieces/PenaltyRoles.h"
#include "matchai/team/setpieces/PrRestartRoles.h"
#include "matchai/team/setpieces/PrRestartTaker.h"
#include "matchai/team/setpieces/ThrowIn.h"
#include "matchai/team/setpieces/TrCorner.h"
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

template <int Id>
class PrRestartGeneric : public PrSetPiece {
public:
    static constexpr int kClassId = Id;
    explicit PrRestartGeneric(AiCharacter* owner) : PrSetPiece(owner) { SetClass(kClassId); }
};


// Installs the factories of the restart roles, the shared ones included.
void RegisterRestartRoleClasses();
