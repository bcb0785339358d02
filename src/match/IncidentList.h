// The match's list of incidents: everything that may stop play or change
// the score waits here to be judged and executed.
//
// This first version is the list's life and its per-frame and game-state
// steps, with nothing in it: the incidents that players and the clock raise
// are dropped until the incidents and rule decisions are built on it.
#pragma once

class AiPlayer;

class IncidentList {
public:
    // Made on the match engine's heap with the engine; null without room.
    static IncidentList* Create();
    static void Destroy();
    static IncidentList* Instance() { return ms_pInstance; }

    // The incidents of the last frame are judged and cleared.
    void Update() {}
    // A period restarts: every incident goes.
    void Clear() {}
    // The game state changed.
    void RequestClear() { ++clearRequests; }

    // A player handled the ball; a player's touch intercepted a keeper's
    // kick; the period's time is up.
    void FileHandball(AiPlayer* player) { (void)player; }
    void FileKeeperKick(AiPlayer* player) { (void)player; }
    void FileTimeUp() {}

    int clearRequests = 0;

private:
    static IncidentList* ms_pInstance;
};

// Incidents the ball raises. Each reads the ball (position, speed, last
// toucher) as it is made and joins the pending list.
// The ball crossed a goal line between the posts and under the bar; the
// scorer is the ball's last toucher.
void AiRaiseGoalIncident(AiPlayer* scorer);
// The ball left the pitch anywhere else; `responsible` is the player the
// ball's touches name (null when the ball left without a recent crossing).
void AiRaiseBallOutIncident(AiPlayer* responsible);
// A player of the team kicked the ball while a team-mate stood offside.
void AiRaiseOffsideIncident(int teamIndex);
// 1 when offside is on, play is running (normal play, a free kick or a
// penalty) and a player of the team other than the ball's last toucher
// stands in an offside position.
int AiIsAnyTeamMateOffside(int teamIndex);
