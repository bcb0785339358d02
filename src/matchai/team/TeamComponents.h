// The team AI's components that the match engine's teams and players own
// besides the open-play shape (openplay/): a team's attacking movement, and
// a player's marking assignment, attacking movement and keeper state.
//
// These are first versions with the fields and operations the engine calls;
// they decide nothing yet.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiVector.h"

#include <cstddef>

class AiGame;
class AiPlayer;
class AiTeam;

// Operators that put a component on the match engine's heap.
struct AiHeapObject {
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;
};

// The team's attacking movement (piece-one name: TeamAttackComponent); its
// body comes with the runs of open play.
class TeamAttackingMovement : public AiHeapObject {
public:
    explicit TeamAttackingMovement(AiTeam* owner) : team(owner) {}
    void Reset() {}
    void Update() {}
    void Exit() {}

    AiTeam* team;
};

class MarkingAssignment : public AiHeapObject {
public:
    static constexpr int kOpponents = 11;

    explicit MarkingAssignment(AiPlayer* owner) : player(owner) {}

    // A player role's Enter: unless the player's pending role, or with none
    // his current role, is a marker (PRMARKER, PRSETPEICEMARKER or derived),
    // the mark is forgotten and the opponent entries cleared.
    static void OnRoleEnter(MarkingAssignment* assignment);
    // A player action's Enter: with a mark, unless the active behaviour is a
    // block tackle, the mark is given up.
    static void OnActionEnter(MarkingAssignment* assignment);
    // The pad left the player.
    void OnPadDetached() {}
    void ForgetMark();

    struct Entry {
        float value = 0.0f;
        int valid = 0;
    };

    AiPlayer* player;
    AiPlayer* mark = nullptr;
    int markIndex = -1;
    Entry opponents[kOpponents];
};

class AttackingMovement : public AiHeapObject {
public:
    explicit AttackingMovement(AiPlayer* owner) : player(owner) {}
    void Reset() {}
    void Update() {}

    AiPlayer* player;
};

// The keeper's state (the program's general heap).
class KeeperState {
public:
    explicit KeeperState(AiPlayer* owner) : player(owner) {}
    void Init()
    {
        markTargets[0] = markTargets[1] = -1;
        rush = false;
    }
    // The keeper is told to rush out (or not).
    void SetRush(bool on) { rush = on; }

    AiPlayer* player;
    int markTargets[2] = {-1, -1};
    bool rush = false;
};
