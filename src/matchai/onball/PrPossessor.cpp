#include "matchai/onball/PrPossessor.h"

#include "match/AiCharacter.h"
#include "match/AiExtra.h"
#include "matchai/onball/CollisionResponse.h"
#include "matchai/onball/PaTackle.h"

PrBallUser::PrBallUser(AiCharacter* owner) : AiPlayerRole(owner) { SetClass(AiClassId::PRBALLUSER); }

PrPossessor::PrPossessor(AiCharacter* owner) : PrBallUser(owner)
{
    SetClass(kClassId);
    kindCode = 7;
}

void PrPossessor::Update()
{
    if (owner->IsAtRestAtTarget() != 0) {
        owner->RequestStand(0, 0, 0);
    }
}

namespace {

AiObject* MakePossessor(AiObject* owner) { return new PrPossessor(static_cast<AiCharacter*>(owner)); }
AiObject* MakeBallCollision(AiObject* owner) { return new PaBallCollision(static_cast<AiCharacter*>(owner)); }
AiObject* MakeCollisionResponse(AiObject* owner)
{
    return new PaCollisionResponse(static_cast<AiCharacter*>(owner), 0);
}
AiObject* MakeOfficialCollisionResponse(AiObject* owner)
{
    return new EaCollisionResponse(static_cast<AiExtra*>(owner), 0);
}

}  // namespace

void RegisterBallAiClasses()
{
    AiClassRegistry::InstallFactory(AiClassId::PRPOSSESSOR, MakePossessor);
    AiClassRegistry::InstallFactory(AiClassId::PABALLCOLLISION, MakeBallCollision);
    AiClassRegistry::InstallFactory(AiClassId::PACOLLISIONRESPONSE, MakeCollisionResponse);
    AiClassRegistry::InstallFactory(AiClassId::EACOLLISIONRESPONSE, MakeOfficialCollisionResponse);
    RegisterTackleClasses();
}
