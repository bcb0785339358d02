// Moves players between a team's thirds until each holds the number the
// strategy and tactical mode ask for, and picks each third's active flank
// from where the team's ball player stands.
#pragma once

class AiPlayer;
class TeamTactics;

class ThirdBalancer {
public:
    void Update(TeamTactics& tactics);
    void UpdateFlanks(TeamTactics& tactics);
    // The free player of the source third who should move towards the
    // target third (up the pitch when up), null when none.
    static AiPlayer* BestCandidate(TeamTactics& tactics, int source, int target, bool up);

    float nextTime = -9e20f;
};
