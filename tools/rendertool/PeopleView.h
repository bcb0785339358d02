// What the people checks of rendertool share: the render view on the demo
// disc with the shaders, light sets, skinned managers and animation data a
// match has, the demo match's two sides set up, and one frame of skinned
// people drawn and sent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class Camera;
class GsMemory;
class View;

// False (with a line) when the disc, the animation pack or the player
// hierarchy is missing.
bool OpenPeopleMatchView(const std::string& disc);
// Its match part on a view already open: the animation pools and data and
// the demo match's two sides set up.
bool SetUpDemoMatchPeople();
// A frame on the backdrop (0xBBGGRR) with the GS test register value given:
// the skinned managers cleared, `queue` queues the models, the managers'
// frame drawn and the frame sent; false (with a line) on a DMA error.
bool DrawSkinnedPeopleFrame(View& view, const Camera& camera, std::uint32_t backdrop, std::uint64_t test,
                            const std::function<void()>& queue);
// Pixels of the frame buffer at page `fbp` (512 x 512) showing the
// missing-picture checker (magenta and black, lit): red and blue without
// any green.
int PlaceholderPixels(GsMemory& mem, std::uint32_t fbp, int width = 512, int height = 512);
