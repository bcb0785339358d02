// The vibration that match events give the controllers of the human
// players. This first version holds the switch of a pad's vibration that
// the match data makes; the event handlers come with the match.
#pragma once

#include <cstdint>

namespace GameEventVibration {

// The 33 vibration patterns, by the index the network message carries.
// This first version holds pattern 0 (the switch-on pulse).
extern const std::uint8_t kSwitchOnPattern[];

// Switches the pad's vibration player on or off; switching on plays
// pattern 0 on it at once, so that the user feels the switch.
void SetPadVibrationState(int pad, bool on);

}  // namespace GameEventVibration
