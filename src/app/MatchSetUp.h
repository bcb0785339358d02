// The set-up the team screens leave for a match, made here for the host's
// menus (and the headless runner): both teams' full data into the match
// data, the team managers bound and reset, the home team's stadium picked
// and the pads given their teams. Also the user profile and customisations,
// loaded when the front end first runs and saved as the debug hook leaves
// the match.
#pragma once

// Both teams and the pads: with homePad, pad 0 plays for the home team,
// otherwise no pad plays.
void SetUpMatch(short homeTeam, short awayTeam, bool homePad);
// The profile's two default teams; pad 0 plays only when the host was given
// scripted pads (--pads), and the halves last --minutes-per-half when given.
// The menus module calls it before it asks for the match.
void SetUpMatchFromProfile();

// Loads the profile and the customisations from the memory card; a saved
// block that is refused leaves the defaults, with a debug line.
void LoadProfileAndCustomisation();
void SaveProfileAndCustomisation();
