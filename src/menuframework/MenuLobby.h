// The menus' side of the online lobby: the front end subscribes the lobby
// event handler to gEventManager's lobby-event list while it lives.
#pragma once

// Hears one lobby event record {kind, event}. No online screen exists yet:
// the events are not acted on.
void MenuLobbyEventHandler(const void* event);
