// The statistics weighting sets of "stats\StatsWeightings.xml". Their reader
// is not built yet: no set is loaded.
#pragma once

void LoadStatsWeightings(const char* path);
