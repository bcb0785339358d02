/*
 * Defines the one global season and the pointer aimed at it.
 */
#include "career/SeasonAdmin.h"

SeasonAdmin gSeason;
SeasonAdmin* gpSeason = &gSeason;
