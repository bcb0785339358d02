// Checks of the GS stand-in's rasteriser that the tests, the benchmarks and
// gstool share: seeded random scenes drawn through the fast and the
// reference walks, and the GIF stream of a match-view frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Draws `scenes` random scenes from `seed` twice, once by each walk, from the
// same local memory, and compares the memory byte for byte. Returns the
// number of identical scenes before the first difference (== scenes when
// all agree); `difference` describes the first one; `changed` (when given)
// counts the bytes the scenes changed, so that a caller sees they drew.
// `common`: scenes of the states a match draws most (32-bit frames without
// masks or alpha tests, triangles, one sampled level, repeat or clamp).
int kvoGsDifferential(std::uint64_t seed, int scenes, std::string* difference, std::uint64_t* changed = nullptr,
                      bool common = false);

// A match-view frame as VU1 would send it: a full-screen clear, then
// 30,000 textured triangles in strips of up to 52 vertices (a 256 x 256 T8
// with a CT32 CLUT and 64 x 64 CT32 textures, bilinear, Z GEQUAL with
// writes, fog), a fifth of them blended in a second pass; 512 x 448. The
// textures are uploaded by kvoGsMatchViewSetup; the frame is GIF PACKED
// data for path 3.
struct GsMatchView {
    std::vector<std::uint8_t> setup;  // texture uploads and the drawing environment
    std::vector<std::uint8_t> frame;  // one frame's packets
    std::uint64_t triangles = 0;
};
GsMatchView kvoGsMakeMatchView(std::uint64_t seed);
