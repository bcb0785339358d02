// The colour-pair list: every vertex colour stream of a pre-lit mesh with a
// second colour set is registered with the differences between its two
// sets, and one global light level between 0 and 1 moves all registered
// colours along them at once (the weather sets the level).
#pragma once

#include <cstdint>

struct ColourSet;

// Takes count colours from the set, writes the differences over them and
// registers the pair; false (nothing happens) when the set has no data or
// too few colours left.
bool AddColourPairs(std::uint8_t* colours, std::uint32_t count, ColourSet* second);
// Moves every registered colour from the current level to this one.
void SetLightLevel(float level);
float GetLightLevel();
int ColourPairCount();
// Empties the list; the level is 0 again.
void ClearColourPairs();
