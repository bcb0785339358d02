#pragma once

#include "matchai/team/AiHeapObject.h"

class AiPlayer;
class AiTeam;

// The team's attacking movement: its ball holder, the turn that lets one
// player a frame decide about a run, and the list of its runners.
class TeamAttackingMovement : public AiHeapObject {
public:
    explicit TeamAttackingMovement(AiTeam* owner) : team(owner) {}
    ~TeamAttackingMovement();

    void ResetTurn() { turn = 0; }
    // The frame's step: the ball holder, then the turn moves on (0..n; at n
    // nobody has it).
    void Update();
    void ClearBallHolder() { ballHolder = nullptr; }
    void FindBallHolder();
    void AddRunner(AiPlayer* player);
    void RemoveRunner(AiPlayer* player);
    bool IsRunner(const AiPlayer* player) const;

    struct Node {
        Node* next;
        Node* prev;
        AiPlayer* player;
    };

    AiTeam* team;
    AiPlayer* ballHolder = nullptr;
    int turn = 0;
    Node* first = nullptr;
    Node* last = nullptr;
    int runnerCount = 0;
};
