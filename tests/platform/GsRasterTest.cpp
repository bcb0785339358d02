// The rasteriser: coverage and interpolation, texture sampling of every
// format, the CLUT, mip levels, wrap modes, the per-pixel tests, blending,
// fog, and the fast walk held to the reference walk byte for byte.
#include "GsTestArena.h"

#include "platform/gs/GsCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GsRaster, FastWalkMatchesTheReferenceOnRandomScenes) {
    GsTestArena arena;
    std::string difference;
    std::uint64_t changed = 0;
    EXPECT_EQ(kvoGsDifferential(35, 120, &difference, &changed), 120) << difference;
    EXPECT_GT(changed, 120u * 2000u);  // the scenes draw
}

}  // namespace
