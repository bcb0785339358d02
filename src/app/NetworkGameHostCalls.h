// The match process's answers to the network game: its in-game menus, the
// match display's messages and the engine's pads.
#pragma once

void InstallNetworkGameHost();
