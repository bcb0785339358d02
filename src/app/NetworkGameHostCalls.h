// The match process's answers to the network game: its in-game menus, the
// match display's messages and the engine's pads; and the network game's
// answers to the match's panels and score bar.
#pragma once

void InstallNetworkGameHost();
