// The players' incidental actions (protests, reactions) that run beside
// play.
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

class AiIncident;

// The players' incidental reactions to an incident (protests, near-miss
// reactions). This first version starts none.
class PaIncidental {
public:
    // The reactions of the players to the incident, for the restart of the
    // class; the caller uses no result.
    static void SpawnForIncident(const AiIncident* incident, int restartClassId);
};
