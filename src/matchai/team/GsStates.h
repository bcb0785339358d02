// The match-flow game states built so far, each registered under its class
// id: the cut-scene and set-piece bases, the start of the match, normal play
// and the dead ball that leads into a set piece.
//
// These are first versions: the start of the match puts both teams in their
// kick-off places and hands over to normal play a second later; normal play
// gives each team its attacking or defending role by possession; the dead
// ball waits a second and makes its pending set piece current.
#pragma once

#include "match/AiBehaviourBases.h"

class GsCutscene : public AiGameState {
public:
    explicit GsCutscene(AiGame* owner);
    AiCharacter* GetFocusCharacter() override { return nullptr; }

    // Where the officials walk off the pitch while the cut-scene runs.
    Vec4 officialsExit{0.0f, 0.0f, -45.0f, 1.0f};
};

class GsStartOfMatch : public GsCutscene {
public:
    static constexpr int kClassId = AiClassId::GSSTARTOFMATCH;
    static constexpr float kHandOverSeconds = 1.0f;

    explicit GsStartOfMatch(AiGame* owner);
    void Enter() override;
    void Update() override;
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
};

class GsNormalPlay : public AiGameState {
public:
    static constexpr int kClassId = AiClassId::GSNORMALPLAY;

    explicit GsNormalPlay(AiGame* owner);
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
    AiCharacter* GetFocusCharacter() override { return nullptr; }
};

class GsSetPiece : public AiGameState {
public:
    explicit GsSetPiece(AiGame* owner);
    // The team that takes the restart.
    void SetTeam(AiTeam* restartTeam) { team = restartTeam; }
    AiCharacter* GetFocusCharacter() override { return nullptr; }

    AiTeam* team = nullptr;
};

class GsDeadBall : public AiGameState {
public:
    static constexpr int kClassId = AiClassId::GSDEADBALL;
    static constexpr float kWaitSeconds = 1.0f;

    explicit GsDeadBall(AiGame* owner);
    void Update() override;
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
    AiCharacter* GetFocusCharacter() override { return nullptr; }

    int waitFlag = 0;
};
