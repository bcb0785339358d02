// A player's marking assignment: the opponent he marks and his entries
// for the opponents (the cost of marking each and whether it is current).
// This first version forgets marks as roles and actions begin, costs a mark
// by the distance to the opponent, and takes the marks the team's marking
// table gives.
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
    void Reset()
    {
        ForgetMark();
        mode = 0;
    }

    // Whether the player may mark at all (not the keeper).
    bool CanTakeMark(const AiPlayer* opponent) const;
    float GetMarkCost(int index) const { return index >= 0 && index < kOpponents ? opponents[index].cost : 9e20f; }
    // The value of marking: higher for a cheaper mark.
    float GetMarkValue(int index) const
    {
        return index >= 0 && index < kOpponents ? opponents[index].value : 0.0f;
    }
    // The cost of marking the opponent (his distance), made current.
    void ComputeMarkCost(int index, const AiPlayer* opponent);
    void SetStale(int index)
    {
        if (index >= 0 && index < kOpponents) {
            opponents[index].valid = 0;
        }
    }
    bool IsCurrent(int index) const { return index >= 0 && index < kOpponents && opponents[index].valid != 0; }
    void TakeMark(AiPlayer* opponent, int index)
    {
        mark = opponent;
        markIndex = index;
    }
    void SetMode(int m) { mode = m; }

    struct Entry {
        float value = 0.0f;
        int valid = 0;
        float cost = 9e20f;
    };

    AiPlayer* player;
    AiPlayer* mark = nullptr;
    int markIndex = -1;
    int mode = 0;
    Entry opponents[kOpponents];
};
