// The team AI's components that the match engine's teams and players own:
// the match-wide player distance table, a team's shape record, its
// formation lines and attack component, and a player's defensive-line
// record, marking assignment, attacking movement and keeper state.
//
// These are first versions with the fields and operations the engine calls;
// the team shape orders a team's players by depth and keeps its offside line
// (the second deepest player's x); the others decide nothing yet.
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

class PlayerDistanceTable : public AiHeapObject {
public:
    explicit PlayerDistanceTable(AiGame* owner) : game(owner) {}
    void Reset() { computed = 0; }

    AiGame* game;
    int computed = 0;
};

class TeamShape : public AiHeapObject {
public:
    explicit TeamShape(AiTeam* owner) : team(owner) {}
    virtual ~TeamShape() = default;

    // Rebuilds the ordered list of the team's players (deepest first, from
    // the end the team defends) and the stored value, the offside line: the
    // x of the second deepest player (the deepest when only one plays).
    virtual void Rebuild();
    void Reset() { computed = 0; }
    // Rebuilds when not computed, then the list.
    const AiVector<AiPlayer*>& GetOrderedPlayers();
    // With key 0, the stored value (the offside line).
    float GetPlayerValue(int key);

    AiTeam* team;
    int computed = 0;
    AiVector<AiPlayer*> ordered;
    float value = 0.0f;
};

class FormationLines : public AiHeapObject {
public:
    void Reset() {}
    void Refresh() {}
    void Update() {}
    // The ball's new possessor (null, or of either team).
    void OnPossessorChanged(AiPlayer* possessor) { (void)possessor; }

    int active = 0;
};

class TeamAttackComponent : public AiHeapObject {
public:
    explicit TeamAttackComponent(AiTeam* owner) : team(owner) {}
    AiTeam* team;
};

class DefensiveLineRecord : public AiHeapObject {
public:
    explicit DefensiveLineRecord(AiPlayer* owner) : player(owner) {}
    AiPlayer* player;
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
    void Update() {}

    AiPlayer* player;
};

// The keeper's state (the program's general heap).
class KeeperState {
public:
    explicit KeeperState(AiPlayer* owner) : player(owner) {}
    void Init() { markTargets[0] = markTargets[1] = -1; }

    AiPlayer* player;
    int markTargets[2] = {-1, -1};
};
