// A player's marking assignment: the opponent he marks and his entries
// for the opponents. This first version forgets marks as roles and actions
// begin; it assigns nobody.
#pragma once

#include "matchai/team/AiHeapObject.h"

class AiPlayer;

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
