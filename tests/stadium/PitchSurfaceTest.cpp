// The pitch's surface: the mowing pattern and the wear a match picks from
// the counter and the weather, the wear's level over the clock, and the
// colour rewrite of the pattern layers.
#include "gamedata/Stadiums.h"
#include "stadium/pitch/PitchSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Pattern and wear level over a cycle of 32 matches, in each weather.
TEST(PitchSurface, PatternAndWearFollowTheCounterAndTheWeather) {
    struct Case {
        int counter, weather, pattern, from, to;
    };
    // The wear is chosen by the counter after the match's advance.
    const Case cases[] = {
        {0, 0, 0, 80, 80},   {1, 0, 1, 110, 110}, {2, 0, 2, 110, 110}, {2, 1, 2, 110, 110}, {2, 2, 1, 70, 128},
        {2, 3, 1, 110, 110}, {3, 0, 0, 60, 60},   {15, 0, 3, 60, 60},   {15, 2, 3, 70, 128}, {31, 0, 4, 60, 60},
        {30, 3, 0, 110, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "counter " << c.counter << " weather " << c.weather);
        EXPECT_EQ(PitchPatternNumber(c.counter, c.weather), c.pattern);
        int from = 0, to = 0;
        PitchWearLevels((c.counter + 1) % 32, c.weather, &from, &to);
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
    }
    // Over 32 matches: 3 once, 4 once, the rest 0, 1, 2 by thirds.
    int seen[5] = {};
    for (int counter = 0; counter < 32; ++counter) ++seen[PitchPatternNumber(counter, 0)];
    EXPECT_EQ(seen[3], 1);
    EXPECT_EQ(seen[4], 1);
    EXPECT_EQ(seen[0] + seen[1] + seen[2], 30);
}

TEST(PitchSurface, SelectionNamesThePatternLayersTheWearAndTheMarkings) {
    gPitchSelection = PitchSelection{};
    SelectPitchResources(0, Stadium::CLASS_EUROPE, 2);
    EXPECT_STREQ(gPitchSelection.m_Patterns[0], "PITCH_STRIPES_VERT");
    EXPECT_STREQ(gPitchSelection.m_Patterns[1], "PITCH_STRIPES_HORIZ");
    EXPECT_EQ(gPitchSelection.m_Patterns[2], nullptr);
    EXPECT_STREQ(gPitchSelection.m_Wear, "PITCH_WEAR_DRY_2");
    EXPECT_STREQ(gPitchSelection.m_Markings, "PITCH_MARKINGS");
    // Wet in any weather but clear; a jungle pitch has no patterns and no lines.
    gPitchSelection.m_Counter = 2;
    SelectPitchResources(1, Stadium::CLASS_JUNGLE, 3);
    for (const char* name : gPitchSelection.m_Patterns) EXPECT_EQ(name, nullptr);
    EXPECT_EQ(gPitchSelection.m_Markings, nullptr);
    EXPECT_STREQ(gPitchSelection.m_Wear, "PITCH_WEAR_MUD_3");
    gPitchSelection = PitchSelection{};
}

TEST(PitchSurface, WearLevelRunsFromItsStartMinuteToItsEndMinute) {
    struct Case {
        float minute;
        int level;
    };
    const Case cases[] = {{0.0f, 70}, {25.0f, 70}, {50.0f, 99}, {75.0f, 128}, {90.0f, 128}};
    for (const Case& c : cases) EXPECT_EQ(PitchWearLevel(70, 128, 25.0f, 75.0f, c.minute), c.level) << c.minute;
    EXPECT_EQ(PitchWearLevel(80, 80, 25.0f, 75.0f, 50.0f), 80);
}

// The colour walk visits every V4-8 colour and stops at broken data.
TEST(PitchSurface, ColourWalkVisitsEveryColourWithinTheData) {
    std::vector<std::uint8_t> packets(16 * 4, 0);
    auto word = [&](std::size_t at, std::uint32_t w) { std::memcpy(packets.data() + at, &w, 4); };
    word(0, 0x6E020001u);   // two colours
    packets[4] = 30; packets[5] = 60; packets[6] = 90;
    packets[8] = 3; packets[9] = 6; packets[10] = 9;
    word(16, 0x69020002u);  // two positions: 4 + 12 bytes
    word(32, 0x6E030001u);  // three colours, cut by the data's end
    int visited = 0;
    ForEachPacketColour(packets.data(), 32 + 12, [&](std::uint8_t* c) {
        c[3] = static_cast<std::uint8_t>((c[0] + c[1] + c[2]) / 3);
        ++visited;
    });
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(packets[7], 60);
    EXPECT_EQ(packets[11], 6);
    // A format with no size stops the walk.
    word(16, 0x6B020002u);
    visited = 0;
    ForEachPacketColour(packets.data(), 64, [&](std::uint8_t*) { ++visited; });
    EXPECT_EQ(visited, 2);
}

}  // namespace
