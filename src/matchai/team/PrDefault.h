// The default player roles: the keeper's (PRKEEPER) and the outfield
// players' in defence and attack (PRDEFAULTDEF, PRDEFAULTATT). In these
// first versions each player walks to his formation target when he is away
// from it and stands once there.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"

class PrDefault : public AiPlayerRole {
public:
    explicit PrDefault(AiCharacter* owner);

    void Update() override;
    int OnGroupAssigned(AiTeamRole*) override { return 0; }
    Vec4 GetOwnerTargetPosition() override;

    // The player's formation target (his position while he has none).
    static Vec4 FormationTarget(const AiPlayer* player);
};

class PrDefaultDef : public PrDefault {
public:
    static constexpr int kClassId = AiClassId::PRDEFAULTDEF;
    explicit PrDefaultDef(AiCharacter* owner);
};

class PrDefaultAtt : public PrDefault {
public:
    static constexpr int kClassId = AiClassId::PRDEFAULTATT;
    explicit PrDefaultAtt(AiCharacter* owner);
};

class PrKeeper : public AiPlayerRole {
public:
    static constexpr int kClassId = AiClassId::PRKEEPER;
    explicit PrKeeper(AiCharacter* owner);

    void Update() override;
    int OnGroupAssigned(AiTeamRole*) override { return 0; }
};
