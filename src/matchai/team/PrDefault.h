// The default player roles: the keeper's (PRKEEPER) and the outfield
// players' in defence and attack (PRDEFAULTDEF, PRDEFAULTATT). In these
// first versions each player holds his place in a 4-4-2 shape, a little
// deeper in defence and further up in attack, walking back to it when he is
// away from it and standing once there.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"

class PrDefault : public AiPlayerRole {
public:
    explicit PrDefault(AiCharacter* owner);

    void Update() override;
    int OnGroupAssigned(AiTeamRole*) override { return 0; }
    Vec4 GetOwnerTargetPosition() override;

    // The player's place: kick-off places (phase 0), defending (1) or
    // attacking (2), for his team's end.
    static Vec4 HomePosition(const AiPlayer* player, int phase);

protected:
    virtual int Phase() const = 0;
};

class PrDefaultDef : public PrDefault {
public:
    static constexpr int kClassId = AiClassId::PRDEFAULTDEF;
    explicit PrDefaultDef(AiCharacter* owner);

protected:
    int Phase() const override { return 1; }
};

class PrDefaultAtt : public PrDefault {
public:
    static constexpr int kClassId = AiClassId::PRDEFAULTATT;
    explicit PrDefaultAtt(AiCharacter* owner);

protected:
    int Phase() const override { return 2; }
};

class PrKeeper : public AiPlayerRole {
public:
    static constexpr int kClassId = AiClassId::PRKEEPER;
    explicit PrKeeper(AiCharacter* owner);

    void Update() override;
    int OnGroupAssigned(AiTeamRole*) override { return 0; }
};
