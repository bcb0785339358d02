// The presentation's and the people models' answers to the match engine
// and the teams' game data (match/MatchPresentationLink.h,
// gamedata/TeamPresentationLink.h): paramedics, the people models' loading
// queue, the referee's whistle, the cursors and markers, sound, the people
// of the substitution cut-scene, the replay record and the captain's
// armband. The match set-up installs them; they stay in place, as each one
// answers as its feature does when idle.
#pragma once

void InstallPresentationLinks();
void RemovePresentationLinks();
