// The team roles of normal play: the base that drives the team's shape and
// pad switching, and its defending and attacking forms. Each gives its players the default roles of their kind
// (the keeper's or an outfield player's, defending or attacking).
#pragma once

#include "match/AiBehaviourBases.h"

class TrNormalPlay : public AiTeamRole {
public:
    explicit TrNormalPlay(AiTeam* owner);
    // The base entry, then the team's tactics hear of the role.
    void Enter() override;
    // When this is the team's first role: the team's tactics and its pad
    // switching, once a frame.
    void Update() override;
    // The player selector's choice, else the nearest player to the ball
    // (with human players: the nearest who is neither human nor keeper).
    AiPlayer* ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction) override;
};

class TrNormalPlayDef : public TrNormalPlay {
public:
    static constexpr int kClassId = AiClassId::TRNORMALPLAYDEF;
    explicit TrNormalPlayDef(AiTeam* owner);
    int SelectPlayerRole(AiPlayer* player) override;
    // The normal-play entry, then the team's marking starts again.
    void Enter() override;
    void Exit() override;
    void Update() override;
    // "DEFENSIVEASSIST" and "KEEPERPANIC".
    void RegisterRoleInputEvents(InputBinding* binding) override;

    // Press (kind 8) asks a team-mate to help, release (16) lets him go.
    int OnDefensiveAssist(int kind);
    // The keeper in his own role rushes out while held, not on release.
    int OnKeeperPanic(int kind);
};

class TrNormalPlayAtt : public TrNormalPlay {
public:
    static constexpr int kClassId = AiClassId::TRNORMALPLAYATT;
    explicit TrNormalPlayAtt(AiTeam* owner);
    int SelectPlayerRole(AiPlayer* player) override;
    // The normal-play entry, then the attacking movement starts again.
    void Enter() override;
    void Exit() override;
    void Update() override;
};
