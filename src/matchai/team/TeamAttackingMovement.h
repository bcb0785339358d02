#pragma once

#include "matchai/team/AiHeapObject.h"

class AiTeam;

// The team's attacking movement (also known as the team attack component); its
// body comes with the runs of open play.
class TeamAttackingMovement : public AiHeapObject {
public:
    explicit TeamAttackingMovement(AiTeam* owner) : team(owner) {}
    void Reset() {}
    void Update() {}
    void Exit() {}

    AiTeam* team;
};
