// The match's play time in 1/4096 frame: advanced by 4096 after every frame
// of the match except while it is paused or in the user's replay. Replays
// time their recorded frames by it.
#pragma once

#include <cstdint>

extern std::uint32_t gMatchPlayTime;
