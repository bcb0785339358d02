#pragma once
// What the season asks of the statistics database about a team: its
// rating (the entrant selection, the set-up's weakest club, the ranking of
// background competitions), its country and its name. The database installs
// its calls when it is initialised; without them every team rates 0, has no
// country (-1) and no name.
namespace SeasonTeamLink {

struct Calls {
    int (*getTeamRating)(short team);
    int (*getTeamCountry)(short team);
    const unsigned short* (*getTeamName)(short team);
};

// nullptr removes the installed calls.
void Install(const Calls* calls);

int GetTeamRating(unsigned team);
int GetTeamCountry(unsigned team);
const unsigned short* GetTeamName(unsigned team);

}  // namespace SeasonTeamLink
