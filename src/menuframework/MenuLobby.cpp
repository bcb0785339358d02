/*
 * Accepts an event pointer and returns without reading it.
 */
#include "menuframework/MenuLobby.h"

void MenuLobbyEventHandler(const void*) {}
