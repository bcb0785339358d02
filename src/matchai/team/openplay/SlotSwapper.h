// Lets displaced players take other slots (along their third or into the
// next third) and, after any change, returns everyone to the team sheet who
// may go back.
#pragma once

class AiPlayer;
class TeamTactics;

class SlotSwapper {
public:
    void HoldUntil(float time) { holdUntil = time; }
    void Update(TeamTactics& tactics);
    // Moves the player into the target third; false when it is full.
    bool MoveToThird(TeamTactics& tactics, AiPlayer* player, int target);
    // Both players change places (within a third or across two).
    void Swap(TeamTactics& tactics, AiPlayer* a, AiPlayer* b);
    void RestoreSheet(TeamTactics& tactics);

    bool changed = false;
    float holdUntil = -9e20f;
};
