// The stadium's render node kinds: pitch grass, grass pattern, markings,
// wear, ground reflection, ground, ground detail, cloud shadow, shadow and
// goal net. Those without drawing of their own are plain render nodes with
// their sub-mesh's second colour set.
#pragma once

// Registers the kinds with the renderer (start-up, and tools that draw
// stadium meshes).
void RegisterStadiumRenderNodes();
