// The stadium's floodlights, so far only as the places of their lens
// flares: one flare of the first template at every point of the scene's
// "FLOODLIGHTS" list.
#pragma once

class Scene;

// The number of flares made.
int CreateFloodlightFlares(const Scene& scene);
