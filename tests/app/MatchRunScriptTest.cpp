// The headless runner's script lines: kicks and the incidents it raises,
// and the lines it refuses with their number.
#include "app/MatchRun.h"

#include <gtest/gtest.h>

namespace {

TEST(MatchRunScript, KicksAndIncidentsReadWithTheirFields)
{
    std::vector<MatchRunKick> lines;
    std::string error;
    ASSERT_TRUE(ReadMatchRunKicks("# comment\n\n100 0 9 30 8 7\n150 sub 1 7 12\n200 foul 0 6 5 62.5\n199 injure 1 6\n"
                                  "175 save 1 0 -8 4 12\n300 dive 0 9\n",
                                  &lines, &error))
        << error;
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].kind, MatchRunKick::Kick);
    EXPECT_EQ(lines[0].slot, 9);
    EXPECT_EQ(lines[0].vz, 7.0f);
    EXPECT_EQ(lines[1].kind, MatchRunKick::Substitution);
    EXPECT_EQ(lines[1].side, 1);
    EXPECT_EQ(lines[1].slot, 7);
    EXPECT_EQ(lines[1].other, 12);
    EXPECT_EQ(lines[2].kind, MatchRunKick::Foul);
    EXPECT_EQ(lines[2].frame, 200);
    EXPECT_EQ(lines[2].other, 5);
    EXPECT_EQ(lines[2].score, 62.5f);
    EXPECT_EQ(lines[3].kind, MatchRunKick::Injury);
    EXPECT_EQ(lines[3].slot, 6);
    EXPECT_EQ(lines[4].kind, MatchRunKick::Save);
    EXPECT_EQ(lines[4].side, 1);
    EXPECT_EQ(lines[4].slot, 0);
    EXPECT_EQ(lines[4].vx, -8.0f);
    EXPECT_EQ(lines[4].vz, 12.0f);
    EXPECT_EQ(lines[5].kind, MatchRunKick::Dive);
    EXPECT_EQ(lines[5].slot, 9);
}

TEST(MatchRunScript, ABadLineIsRefusedWithItsNumber)
{
    const char* bad[] = {
        "100 0 9 30 8",          // a kick short of a field
        "100 2 9 30 8 7",        // no side 2
        "100 foul 0 6 5",        // a foul without its rating
        "100 sub 0 6 -1",        // no squad index
        "100 injure 0",          // no player
        "100 tackle 0 6",        // no such incident
        "100 injure 0 6 extra",  // a field too many
        "100 save 1 0 -8 4",     // a save short of a field
        "100 dive 0",            // no player
    };
    for (const char* line : bad) {
        std::vector<MatchRunKick> lines;
        std::string error;
        EXPECT_FALSE(ReadMatchRunKicks(std::string("# first\n") + line + "\n", &lines, &error)) << line;
        EXPECT_NE(error.find("line 2"), std::string::npos) << line << ": " << error;
    }
}

}  // namespace
