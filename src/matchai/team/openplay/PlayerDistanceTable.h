// The match's table of distances between every home player and every away
// player (row: home list index, column: away list index), with both teams'
// players merged by distance to the ball. Refreshed on demand, at most once
// a frame.
#pragma once

#include "match/AiVector.h"
#include "matchai/team/AiHeapObject.h"

class AiGame;
class AiPlayer;

class PlayerDistanceTable : public AiHeapObject {
public:
    static constexpr int kPlayers = 11;

    explicit PlayerDistanceTable(AiGame* owner) : game(owner) {}
    void Reset();
    void Invalidate() { valid = false; }
    void Update();
    void Refresh()
    {
        if (!valid) {
            Update();
        }
    }
    // The stored distance between two players of opposite teams (9e20 when
    // either is not listed).
    float GetDistance(const AiPlayer* a, const AiPlayer* b);
    // The nearest opponent and his distance; among equal distances the one
    // listed last. None and 9e20 when the opponents have no players.
    AiPlayer* FindNearestOpponent(const AiPlayer* player, float* distance);

    AiGame* game;
    bool valid = false;
    float table[kPlayers][kPlayers] = {};
    AiVector<AiPlayer*> merged;
};
