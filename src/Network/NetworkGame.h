// The game-level side of a network match: the pad assignment of the
// network game's controller slots and the player entities that the session
// server's snapshots refresh.
//
// This first version runs no network game yet: no pad plays for a team
// and there is no manager.
#pragma once

namespace NetworkGame {

// The team side (0 home, 1 none, 2 away), control configuration and option
// word of a pad in a network match.
int GetPadTeam(int pad);
int GetPadConfig(int pad);
int GetPadOption(int pad);

class Manager {
public:
    // The manager of the running network match; null when none runs.
    static Manager* GetInstance();
    // The network entity of the side's player; -1 when none.
    int FindPlayerEntity(int side, short playerId) const;
    // Re-applies the entity's record of the latest snapshot to it.
    void RefreshEntityFromSnapshot(int entity);
};

}  // namespace NetworkGame
