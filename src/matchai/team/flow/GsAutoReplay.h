// The short state between a stoppage and its restart in which an automatic
// replay of what just happened may be shown: on entry it decides whose play
// the replay is about and asks the match process for it; its first update
// makes the restart current; on exit the players, the line-ups and the ball
// are put back into a clean state. Its roles keep everybody standing. The
// player-swap roles behave the same (no state of the match flow uses them).
#pragma once

#include "match/AiBehaviourBases.h"

class AiPlayer;

class GsAutoReplay : public AiGameState {
public:
    static constexpr int kClassId = AiClassId::GSAUTOREPLAY;
    // The replay kinds.
    static constexpr int kGoal = 0;
    static constexpr int kBooking = 1;
    static constexpr int kDeadBall = 2;

    explicit GsAutoReplay(AiGame* owner);
    void Enter() override;
    void Exit() override;
    void Update() override;
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
    AiCharacter* GetFocusCharacter() override { return nullptr; }

    void SetInjuredPlayer(AiPlayer* player) { injuredPlayer = player; }
    // Whether the pad may skip the replay.
    int CanSkip(int padIndex) const;
    // The team (0 home, 1 away) whose play a replay after the previous
    // state shows, and its kind; -1 and -1 when no replay follows it.
    void DecideReplayTeam(int previousStateId, int* team, int* kind) const;

    int replayTeam = -1;
    AiPlayer* injuredPlayer = nullptr;
};

class TrAutoReplay : public AiTeamRole {
public:
    static constexpr int kClassId = AiClassId::TRAUTOREPLAY;
    explicit TrAutoReplay(AiTeam* owner, int playerRoleId = AiClassId::PRAUTOREPLAY);
    int SelectPlayerRole(AiPlayer* player) override;
    AiPlayer* ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction) override;
    // The team's other roles go when it is made current.
    int IsExclusive() override { return 1; }

    int playerRoleId;
};

class TrPlayerSwap : public TrAutoReplay {
public:
    static constexpr int kClassId = AiClassId::TRPLAYERSWAP;
    explicit TrPlayerSwap(AiTeam* owner);
};

class PrAutoReplay : public AiPlayerRole {
public:
    static constexpr int kClassId = AiClassId::PRAUTOREPLAY;
    explicit PrAutoReplay(AiCharacter* owner, int teamRoleId = AiClassId::TRAUTOREPLAY);
    // He stands where he is, facing his heading.
    void Enter() override;
    int OnGroupAssigned(AiTeamRole* teamRole) override;

    int teamRoleId;
};

class PrPlayerSwap : public PrAutoReplay {
public:
    static constexpr int kClassId = AiClassId::PRPLAYERSWAP;
    explicit PrPlayerSwap(AiCharacter* owner);
};
