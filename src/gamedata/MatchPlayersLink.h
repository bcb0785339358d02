#pragma once
// What the match administration asks of the match engine when it closes the
// players' minutes at the end of a match: is a match being played, and who
// is on the pitch. The engine installs its calls with its other start-up
// registrations; without them no match is being played and nobody is
// visited, so the game data works (and is tested) without the engine.
namespace MatchPlayersLink {

// Called once per player with the context handed in, the player's id and
// whether he is in goal.
using Visit = void (*)(void* context, short playerId, bool keeper);

struct Calls {
    // The engine's game exists.
    bool (*matchRunning)();
    // The side's players on the pitch in the team's order, then the player
    // who has just left it (never as the keeper); nobody for a side the
    // engine does not hold.
    void (*forEachPlayer)(int side, Visit visit, void* context);
};

// nullptr removes the installed calls.
void Install(const Calls* calls);
bool IsInstalled();

bool IsMatchRunning();
void ForEachPlayer(int side, Visit visit, void* context);

}  // namespace MatchPlayersLink
