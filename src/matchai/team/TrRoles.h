// The team roles built so far: normal play in defence and in attack, and the
// cut-scene role. Each gives its players the default roles of their kind
// (the keeper's or an outfield player's, defending or attacking).
#pragma once

#include "match/AiBehaviourBases.h"

class TrNormalPlay : public AiTeamRole {
public:
    explicit TrNormalPlay(AiTeam* owner);
};

class TrNormalPlayDef : public TrNormalPlay {
public:
    static constexpr int kClassId = AiClassId::TRNORMALPLAYDEF;
    explicit TrNormalPlayDef(AiTeam* owner);
    int SelectPlayerRole(AiPlayer* player) override;
};

class TrNormalPlayAtt : public TrNormalPlay {
public:
    static constexpr int kClassId = AiClassId::TRNORMALPLAYATT;
    explicit TrNormalPlayAtt(AiTeam* owner);
    int SelectPlayerRole(AiPlayer* player) override;
};

class TrCutscene : public AiTeamRole {
public:
    static constexpr int kClassId = AiClassId::TRCUTSCENE;
    explicit TrCutscene(AiTeam* owner);
    // Ends the players' hold-offs.
    void Enter() override;
    int SelectPlayerRole(AiPlayer* player) override;
};
