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

// The collision responses' shared set-up, made on first use.
class CollisionResponseRegistry {
public:
    static void Destroy();
};
