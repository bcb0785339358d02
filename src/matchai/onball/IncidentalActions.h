// The players' incidental actions (protests, reactions) that run beside
// play, and the collision-response set-up of the player actions.
//
// This first version holds no incidental action.
#pragma once

class IncidentalActionList {
public:
    // Finished actions leave the list (once per frame).
    static void Update();
    // Empties the list and releases its storage.
    static void Release();
    static int GetCount();
};

class AiCharacter;
class AiIncident;
class AiPlayer;

// The players' incidental reactions to an incident (protests, near-miss
// reactions). This first version starts none.
class PaIncidental {
public:
    // The reactions of the players to the incident, for the restart of the
    // class; the caller uses no result.
    static void SpawnForIncident(const AiIncident* incident, int restartClassId);
    // The shoot-out's reactions: a celebration towards the target, a near
    // miss (the target may be null); 1 when one was queued.
    static int QueueShootoutCelebration(AiPlayer* player, AiCharacter* target);
    static int QueueNearMiss(AiPlayer* player, AiCharacter* target);
};

// The collision responses' shared set-up, made on first use.
class CollisionResponseRegistry {
public:
    static void Destroy();
};
