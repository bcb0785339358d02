// The stadium's floodlights as the places of their lens flares: one flare
// of the first template at every "STADIUM_FLOODLIGHT" placement of the
// stadium's meshes (the match makes them with the roof flags).
#pragma once

class Scene;

// The number of flares made.
int CreateFloodlightFlares(const Scene& scene);
