/*
 * Checks the slot bitmask for zero to nine players against drawn rows, with bit 0 as the leftmost
 * character.
 */
#include "matchai/team/openplay/FormationThird.h"

#include <gtest/gtest.h>

TEST(FormationThird, OccupancyPatternSpreadsOneToNinePlayers)
{
    const char* const rows[10] = {
        ".........", "....X....", "...X.X...", "..X.X.X..", ".X.X.X.X.",
        ".XX.X.XX.", ".XXX.XXX.", ".XXXXXXX.", "XXXX.XXXX", "XXXXXXXXX",
    };
    for (int n = 0; n <= 9; ++n) {
        std::string got;
        for (int slot = 0; slot < FormationThird::kSlots; ++slot) {
            got += (FormationThird::OccupancyPattern(n) & (1u << slot)) != 0 ? 'X' : '.';
        }
        EXPECT_EQ(got, rows[n]) << n << " players";
    }
    // A count above the nine slots gives an empty mask, not the full row that nine gives.
    EXPECT_EQ(FormationThird::OccupancyPattern(10), 0);
}
