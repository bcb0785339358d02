#pragma once
// What the season asks of the match set-up: the game mode the match data
// holds (1 exhibition, 2 and 3 season matches, ...). The match data installs
// its call when it is made; without it the mode is 0, no mode at all.
namespace SeasonMatchLink {

struct Calls {
    int (*getGameMode)();
};

// nullptr removes the installed calls.
void Install(const Calls* calls);

int GetGameMode();

}  // namespace SeasonMatchLink
