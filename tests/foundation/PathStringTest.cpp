/*
 * Checks that a path is brought to one canonical form: upper case, forward slashes, no empty or
 * "." components, and each ".." dropping the component before it, or nothing when already at the
 * root.
 */
#include "foundation/PathString.h"

#include <gtest/gtest.h>

TEST(PathString, CanonicalForms) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a//b/./c/", "A/B/C"},
        {"x/../y", "Y"},
        {"\\", ""},
        {"Textures\\Kits\\..\\Balls\\Ball.pim", "TEXTURES/BALLS/BALL.PIM"},
        {"a/b/../../c", "C"},
        {"/../x", "X"},
        {"a/./../b", "B"},
        {"a\\\\\\b", "A/B"},
        {"", ""},
        {"///", ""},
        {"stats/Teams.bin", "STATS/TEAMS.BIN"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(PathString<0>(in), GameString(out)) << in;
    EXPECT_EQ(PathString<0>(nullptr), GameString());
    EXPECT_EQ(PathString<0>::Normalise(GameString("a\\B")), GameString("A/B"));
}
