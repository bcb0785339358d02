// What a character does when it yields to another at a contact (a player's
// PACOLLISIONRESPONSE, an official's EACOLLISIONRESPONSE), and the contact
// records the ball's touches make (PABALLCOLLISION, EABALLCOLLISION).
//
// In this first version a collision response never applies (its set-up
// refuses, so the yielder keeps what it was doing), and a ball-collision
// record only carries its contact code.
#pragma once

#include "match/AiBehaviourBases.h"

class PaCollisionResponse : public AiPlayerAction {
public:
    static constexpr int kClassId = AiClassId::PACOLLISIONRESPONSE;

    PaCollisionResponse(AiCharacter* owner, int contactKind);

    // Whether the response applies against the other character.
    int Setup(AiCharacter* other);
    // A new contact of the same kind while it runs.
    void Renew(AiCharacter* other) { against = other; }

    int kind;
    AiCharacter* against = nullptr;
};

class EaCollisionResponse : public AiExtraAction {
public:
    static constexpr int kClassId = AiClassId::EACOLLISIONRESPONSE;

    EaCollisionResponse(AiExtra* owner, int contactKind);

    int Setup(AiCharacter* other);
    void Renew(AiCharacter* other) { against = other; }

    int kind;
    AiCharacter* against = nullptr;
};

class PaBallCollision : public AiPlayerAction {
public:
    static constexpr int kClassId = AiClassId::PABALLCOLLISION;

    explicit PaBallCollision(AiCharacter* owner);
    void SetContactCode(int code) { contactCode = code; }

    int contactCode = 0;
};

class EaBallCollision : public AiExtraAction {
public:
    static constexpr int kClassId = AiClassId::EABALLCOLLISION;

    explicit EaBallCollision(AiExtra* owner);
    void SetContactCode(int code) { contactCode = code; }

    int contactCode = 0;
};
