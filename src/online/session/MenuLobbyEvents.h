// The two lobby events that act on the menus themselves: a challenge of
// ours withdrawn (back to the main menu with a message) and a challenge
// accepted (the match created, then the online match-start screens). The
// front end subscribes the handler to gEventManager's lobby-event list
// while it lives.
#pragma once

// Hears one lobby event record (a QueuedLobbyEvent).
void MenuLobbyEventHandler(const void* event);
