// The pitch's skid marks left by sliding players. This first version only
// hears that a tackler's slide ended (so that his mark would stop): it
// keeps who ended last and how many slides ended; no mark is drawn yet.
#pragma once

class AiPlayer;

namespace SkidMarkManager {

// Makes the tackles report the end of their slides here.
void Install();
void OnSlideEnded(const AiPlayer* player);
int EndedCount();
// The database id of the last player whose slide ended (-1 none).
int LastPlayerId();
void Reset();

}  // namespace SkidMarkManager
