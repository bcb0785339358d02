#include "matchai/team/setpieces/RestartRoles.h"

#include "match/AiClassRegistry.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/RestartKicks.h"

namespace {

template <class T, class Owner>
AiObject* Make(AiObject* owner)
{
    return new T(static_cast<Owner*>(owner));
}

}  // namespace

PaPass* PrThrowInTaker::MakeGroundPass() { return new PaThrowIn(GetPlayer()); }

PaPass* PrThrowInTaker::MakeAirPass() { return new PaThrowIn(GetPlayer()); }

PaPass* PrGoalKickTaker::MakeAirPass() { return new PaGoalKick(GetPlayer()); }

void RegisterRestartRoleClasses()
{
    AiClassRegistry::InstallFactory(AiClassId::TRCORNER, Make<TrCorner, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::TRTHROWIN, Make<TrThrowIn, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::TRGOALKICK, Make<TrGoalKick, AiTeam>);
    AiClassRegistry::InstallFactory(AiClassId::PRCORNERTAKER, Make<PrCornerTaker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRTHROWINTAKER, Make<PrThrowInTaker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRGOALKICKTAKER, Make<PrGoalKickTaker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRSETPIECE, Make<PrSetPiece, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRSETPEICEINVOLVED, Make<PrSetPeiceInvolved, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRSETPEICEMARKER, Make<PrSetPeiceMarker, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRSETPEICEKEEPER, Make<PrSetPeiceKeeper, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRCORNER, Make<PrCorner, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRTHROWIN, Make<PrThrowIn, AiCharacter>);
    AiClassRegistry::InstallFactory(AiClassId::PRGOALKICK, Make<PrGoalKick, AiCharacter>);
    RegisterFreeKickClasses();
    RegisterPenaltyClasses();
}
