// A player's attacking movement; its runs come with open play off the ball.
#pragma once

#include "matchai/team/AiHeapObject.h"

class AiPlayer;

class AttackingMovement : public AiHeapObject {
public:
    explicit AttackingMovement(AiPlayer* owner) : player(owner) {}
    void Reset() {}
    void Update() {}

    AiPlayer* player;
};
