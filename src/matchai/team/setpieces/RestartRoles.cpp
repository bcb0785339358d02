/*
 * Gives the class registry a factory for each restart role, so that team and player roles can be
 * created from a class id. The roles of the corner, throw-in and goal kick and the shared ones are
 * installed here, and two further functions add the free kick and penalty.
 */
#include "matchai/team/setpieces/RestartRoles.h"

#include "match/AiClassRegistry.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/RestartKicks.h"

namespace {

// The cast to Owner is unchecked, so the owner passed in must be an AiTeam for a team role and an
// AiCharacter for a player role.
template <class T, class Owner>
AiObject* MakeRestartRole(AiObject* owner)
{
    return new T(static_cast<Owner*>(owner));
}

}  // namespace

// TrRestart names its taker and generic player roles only by id, so those ids need factories as
// well as the team role's own.
void RegisterRestartRoleClasses()
{
    AiClassRegistry::InstallFactory(AiClassId::TRCORNER, MakeRestartRole<TrCorner, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::TRTHROWIN, MakeRestartRole<TrThrowIn, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::TRGOALKICK, MakeRestartRole<TrGoalKick, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::PRCORNERTAKER, MakeRestartRole<PrCornerTaker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRTHROWINTAKER, MakeRestartRole<PrThrowInTaker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRGOALKICKTAKER, MakeRestartRole<PrGoalKickTaker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRSETPIECE, MakeRestartRole<PrSetPiece, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRSETPEICEINVOLVED, MakeRestartRole<PrSetPeiceInvolved, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRSETPEICEMARKER, MakeRestartRole<PrSetPeiceMarker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRSETPEICEKEEPER, MakeRestartRole<PrSetPeiceKeeper, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRCORNER, MakeRestartRole<PrCorner, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRCORNERINVOLVED, MakeRestartRole<PrCornerInvolved, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRCORNERMARKER, MakeRestartRole<PrCornerMarker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRTHROWIN, MakeRestartRole<PrThrowIn, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRGOALKICK, MakeRestartRole<PrGoalKick, AiCharacter>);
    RegisterFreeKickClasses();
    RegisterPenaltyClasses();
}
