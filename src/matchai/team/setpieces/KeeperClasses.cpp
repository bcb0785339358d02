// The class-table factories of the keeper's roles and actions.
#include "match/AiClassRegistry.h"
#include "match/AiCharacter.h"
#include "matchai/team/setpieces/PaKeeperActions.h"
#include "matchai/team/setpieces/PaKeeperPasses.h"
#include "matchai/team/setpieces/PrKeeperPossessor.h"
#include "matchai/team/setpieces/PrKeeperRcv.h"

namespace {

// Builds a T and hands it out as a plain AiObject. The cast from AiObject to AiCharacter is
// unchecked, so whoever asks the registry for one of these classes must pass a character as the
// owner.
template <class T>
AiObject* MakeFor(AiObject* owner)
{
    return new T(static_cast<AiCharacter*>(owner));
}

}  // namespace

// Ties a class id to the factory instance that builds its class. MakeFor needs a constructor
// taking an AiCharacter pointer, so a new keeper class must offer one before it can be added here.
void RegisterKeeperClasses()
{
    AiClassRegistry::InstallFactory(AiClassId::PRKEEPERRCV, MakeFor<PrKeeperRcv>);
    AiClassRegistry::InstallFactory(AiClassId::PRKEEPERPOSSESSOR, MakeFor<PrKeeperPossessor>);
    AiClassRegistry::InstallFactory(AiClassId::PAKEEPERAIRPASS, MakeFor<PaKeeperAirPass>);
    AiClassRegistry::InstallFactory(AiClassId::PAKEEPERGROUNDPASS, MakeFor<PaKeeperGroundPass>);
    AiClassRegistry::InstallFactory(AiClassId::PAKEEPERSAVE, MakeFor<PaKeeperSave>);
    AiClassRegistry::InstallFactory(AiClassId::PAKEEPERBLOCK, MakeFor<PaKeeperBlock>);
    AiClassRegistry::InstallFactory(AiClassId::PAKEEPERMISS, MakeFor<PaKeeperMiss>);
    AiClassRegistry::InstallFactory(AiClassId::PAKEEPERCROSSPUNCH, MakeFor<PaKeeperCrossPunch>);
    AiClassRegistry::InstallFactory(AiClassId::PAKEEPERCROSSCATCH, MakeFor<PaKeeperCrossCatch>);
}
