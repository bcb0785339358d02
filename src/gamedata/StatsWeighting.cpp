#include "gamedata/StatsWeighting.h"

void LoadStatsWeightings(const char*) {}
