#include "matchai/onball/CollisionResponse.h"

#include "match/AiExtra.h"

PaCollisionResponse::PaCollisionResponse(AiCharacter* owner, int contactKind)
    : AiPlayerAction(owner), kind(contactKind)
{
    SetClass(kClassId);
}

int PaCollisionResponse::Setup(AiCharacter* other)
{
    against = other;
    return 0;
}

EaCollisionResponse::EaCollisionResponse(AiExtra* owner, int contactKind) : AiExtraAction(owner), kind(contactKind)
{
    SetClass(kClassId);
}

int EaCollisionResponse::Setup(AiCharacter* other)
{
    against = other;
    return 0;
}

PaBallCollision::PaBallCollision(AiCharacter* owner) : AiPlayerAction(owner) { SetClass(kClassId); }

EaBallCollision::EaBallCollision(AiExtra* owner) : AiExtraAction(owner) { SetClass(kClassId); }
