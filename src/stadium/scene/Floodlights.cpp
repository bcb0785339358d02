/*
 * Makes the lens flares through the effects code; the scene is not used.
 */
#include "stadium/scene/Floodlights.h"

#include "stadium/effects/StadiumFlagsAndFloodlights.h"

int CreateFloodlightFlares(const Scene&) { return MakeFloodlightFlares(nullptr); }
