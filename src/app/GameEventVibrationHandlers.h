// The handlers through which match events make the human players' pads
// vibrate: subscribed once at start-up to their lists of gEventManager.
#pragma once

#include <cstdint>

// Initialises the eight vibration players, then subscribes the seven
// handlers (ball control, kick, tackle, injury, player state, side event,
// stop). A second call subscribes nothing twice.
void RegisterGameEventVibration();

namespace GameEventVibration {

// The 33 patterns, by the index the network message carries.
const std::uint8_t* GetPattern(int index);

// The pad of a match player (0-7, -1 for a computer player); the match
// engine's query unless a test puts its own.
using PadLookup = int (*)(short playerId, int team);
void SetPadLookup(PadLookup lookup);

}  // namespace GameEventVibration
