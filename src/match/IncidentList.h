// The match's list of incidents: everything that may stop play or change
// the score waits here to be judged and executed.
//
// Incidents join the pending list as they are made, in raising order. The
// list works on every second update: a raised incident is first admitted,
// then assessed, then waits its delay, one step per working update; at most
// one incident is executed per update, and an executed incident moves into
// a decided record (one per kind, the newest kept) that the match-flow
// states read.
#pragma once

#include "match/AiVector.h"

class AiIncident;
class AiPlayer;

class IncidentList {
public:
    struct DecidedRecord {
        AiIncident* incident;
        float time;
    };
    static constexpr int kKinds = 8;

    // Made on the match engine's heap with the engine; null without room.
    static IncidentList* Create();
    static void Destroy();
    static IncidentList* Instance() { return ms_pInstance; }

    IncidentList() = default;
    // Deletes every incident it holds.
    ~IncidentList();
    IncidentList(const IncidentList&) = delete;
    IncidentList& operator=(const IncidentList&) = delete;

    // Once per frame; works on every second call.
    void Update();
    // A period restarts: the decided records and every incident go.
    void Clear();
    // The game state changed: in normal play or the shoot-out the pending
    // incidents go (at the end of a running update).
    void RequestClear();

    // The incident joins the pending list (its constructor calls this); one
    // that cannot be added is marked for its raiser to delete.
    void Add(AiIncident* incident);
    // What a raiser does with the incident it made: one the list refused is
    // deleted at once.
    static void DeleteIfRefused(AiIncident* incident);
    // The first decided record of the kind (0: the first of any), null when
    // none.
    const DecidedRecord* Find(int kind) const;
    // The record decided last (the current stoppage's), null when none.
    const DecidedRecord* FindNewest() const;
    // The first pending incident of the kind (0: any) that is accepted.
    AiIncident* FindAccepted(int kind) const;
    // Deletes the first accepted incident of the kind (during an update,
    // once the update ends).
    void RemoveAccepted(int kind);
    int GetPendingCount() const;
    int GetDecidedCount() const { return m_decidedCount; }

    // Raisers: a player handled the ball; a player's touch intercepted a
    // keeper's kick; the period's time is up (one time-up waits at a time,
    // however often the clock raises it).
    void FileHandball(AiPlayer* player);
    void FileKeeperKick(AiPlayer* player);
    void FileTimeUp();

    int passCount = 0;
    int processing = 0;
    int clearRequested = 0;
    // Requests heard (for the world's tests).
    int clearRequests = 0;

private:
    // The index in the pending list of the first accepted incident of the
    // kind (0: any), -1 when none.
    int IndexOfAccepted(int kind) const;
    // Deletes the pending incidents (no report: they were not judged).
    void DeletePending();
    // Deletes the incidents whose deletion an update deferred.
    void DeleteDisposed();
    void Compact();
    void Drop(int index);
    void Decide(int index);

    AiVector<AiIncident*> m_pending;
    DecidedRecord m_decided[kKinds] = {};
    int m_decidedCount = 0;
    AiVector<AiIncident*> m_disposal;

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
