// The stadium list: what each key gives and its defaults, the names, the
// random index, the team's stadium, the random pick and the picked path.
#include "gamedata/records/SeasonAdmin.h"
#include "foundation/MathUtil.h"
#include "gamedata/MatchData.h"
#include "gamedata/Stadiums.h"
#include "foundation/TextSystem.h"
#include "platform/kernel/Kernel.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Checks how a stadium list is read from XML and then queried, using made-up files small enough to
// work out each answer by hand. The fixture mounts one pack and one text table for the whole
// suite, and builds a new list for each test after resetting the season and match globals. Queries
// take a stadium's position in the list, while rewards and the team table name it by ID, so the
// two numbers must be kept apart. The picked stadium is static and outlives a test, so it is saved
// before it is read. Random picks are made predictable by fixing the cycle counter or the shared
// seed.
const char kStadiums[] = R"(<STADIUMS>
  <STADIUM><ID>1</ID><PATH>s/a</PATH><EUROPE>2</EUROPE><LONGNAME>Alpha Park</LONGNAME>
    <DAY_PIM>day_a extra</DAY_PIM><NIGHT_PIM>night_a</NIGHT_PIM><OVERCAST_PIM>a_very_long_image_name_beyond_thirty_one</OVERCAST_PIM>
    <FLOOD_LIGHTING_TYPE>CORNERS</FLOOD_LIGHTING_TYPE><HASNIGHT>1</HASNIGHT><ISRANDOMSELECTABLE>1</ISRANDOMSELECTABLE>
    <CUTSCENEID>4</CUTSCENEID><TUNNEL_POSITION>NEAR</TUNNEL_POSITION><BENCH_POSITION>FAR</BENCH_POSITION>
    <CROWD_SEAT>RED</CROWD_SEAT></STADIUM>
  <STADIUM><ID>2</ID><PATH>s/b</PATH><ASIA/><LONGNAME>Bay</LONGNAME><FLOOD_LIGHTING_TYPE>SURROUND</FLOOD_LIGHTING_TYPE>
    <SUN_DIRECTION_TYPE>PXNZ</SUN_DIRECTION_TYPE><HASMULTIPLEWEATHER>1</HASMULTIPLEWEATHER>
    <ISRANDOMSELECTABLE>1</ISRANDOMSELECTABLE><TUNNEL_POSITION>FAR</TUNNEL_POSITION>
    <BENCH_POSITION>NEAR</BENCH_POSITION><BENCH_TYPE>2</BENCH_TYPE><CROWD_SEAT>BLUE</CROWD_SEAT>
    <PITCH_WEAR_TYPE>3</PITCH_WEAR_TYPE><JOKE/></STADIUM>
  <STADIUM><ID>12</ID><PATH>s/school1</PATH><SCHOOL>1</SCHOOL><HASNIGHT>0</HASNIGHT></STADIUM>
  <STADIUM><ID>14</ID><PATH>s/school2</PATH><SCHOOL>2</SCHOOL></STADIUM>
  <STADIUM><ID>10</ID><PATH>s/municipal</PATH><AMATEUR>1</AMATEUR><MUNICIPAL/><HASNIGHT>1</HASNIGHT></STADIUM>
  <STADIUM><ID>30</ID><PATH>s/jungle</PATH><JUNGLE/><TUNNEL_POSITION>SIDE</TUNNEL_POSITION></STADIUM>
  <STADIUM><ID>31</ID><PATH>s/a_path_of_sixty_characters_0123456789012345678901234567890</PATH><ASIA/></STADIUM>
  <STADIUM><ID>32</ID><PATH>s/plain</PATH></STADIUM>
</STADIUMS>)";

// Neither entry has ISRANDOMSELECTABLE, so this list has stadiums but no basic random ones.
const char kNoRandom[] = R"(<STADIUMS>
  <STADIUM><ID>12</ID><PATH>s/school1</PATH><SCHOOL>1</SCHOOL></STADIUM>
  <STADIUM><ID>14</ID><PATH>s/school2</PATH><SCHOOL>2</SCHOOL></STADIUM>
</STADIUMS>)";

const char kTeamToStadium[] = R"(<TEAMTOSTADIUM>
  <TEAM><TeamId>5</TeamId><StadiumId>2</StadiumId></TEAM>
  <TEAM><TeamId>6</TeamId><StadiumId>99</StadiumId></TEAM>
  <TEAM><TeamId>5</TeamId><StadiumId>12</StadiumId></TEAM>
  <TEAM><TeamId>7</TeamId><StadiumId>0</StadiumId></TEAM>
</TEAMTOSTADIUM>)";

// Narrows each character to one byte, which is enough for the plain ASCII texts used here. A
// character above 0xff would lose its upper bits and could compare equal to the wrong text.
std::string Text(const UnicodeString& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) out += char(s.GetBuffer()[i]);
    return out;
}

// A game text file whose text k reads "T<k>".
std::vector<char> TextFile() {
    std::vector<char> bytes;
    auto put = [&](unsigned u) {
        bytes.push_back(char(u & 0xff));
        bytes.push_back(char(u >> 8));
    };
    // Each character is stored as two bytes, low byte first, and a zero unit ends each text. Text
    // 7 is 'T', '7', 0, which gives the bytes 54 00 37 00 00 00.
    for (int k = 0; k < kNumGameTexts; ++k) {
        for (char c : "T" + std::to_string(k)) put(static_cast<unsigned char>(c));
        put(0);
    }
    put('#');
    put(0);
    return bytes;
}

class StadiumsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_Pack = std::make_unique<testsupport::TestPack>(std::initializer_list<std::pair<const std::string, std::string>>{
            {"config/stadiums.xml", kStadiums},
            {"config/norandom.xml", kNoRandom},
            {"stats/TeamToStadium.xml", kTeamToStadium}});
        // The table refers into its file, which stays as the game's does.
        static std::vector<char> s_Text = TextFile();
        InitialiseTextSystem(TEXT_SYSTEM_TABLE, s_Text.data(), s_Text.size());
    }
    static void TearDownTestSuite() { s_Pack.reset(); }
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs with m_List still
        // null.
        ASSERT_TRUE(s_Pack->Mounted());
        gSeason = SeasonAdmin();
        gpSeason = &gSeason;
        gMatchData = MatchData();
        m_List = std::make_unique<Stadiums>();
    }
    void TearDown() override {
        // The override is global, and TearDown runs even when an assertion ends the test early.
        // Without this a fixed counter would leak into later tests.
        kvoSetCycleCountOverride(false, 0);
        gSeason = SeasonAdmin();
        gMatchData = MatchData();
    }

    static std::unique_ptr<testsupport::TestPack> s_Pack;
    std::unique_ptr<Stadiums> m_List;
};

std::unique_ptr<testsupport::TestPack> StadiumsTest::s_Pack;

TEST_F(StadiumsTest, KeysAndTheirDefaults) {
    Stadiums& list = *m_List;
    EXPECT_EQ(Stadiums::GetInstance(), &list);
    // The stadium with the 60-character path is left out.
    ASSERT_EQ(list.GetNumberOfStadiums(), 7);
    EXPECT_EQ(list.GetStadiumIndexFromId(31), -1);
    // The entry left out leaves no gap: ID 32 is eighth in the file but has index 6.
    EXPECT_EQ(list.GetStadiumIndexFromId(32), 6);

    const Stadium& a = *list.GetStadium(0);
    EXPECT_STREQ(a.GetDirectory(), "s/a");
    EXPECT_EQ(a.m_Class, Stadium::CLASS_EUROPE);
    EXPECT_EQ(a.m_ClassNumber, 2);
    EXPECT_STREQ(a.GetDayImage(), "day_a");  // one word
    // The 40-character name in the file is cut to 31 characters and the stadium is kept, unlike an
    // overlong path, which drops the whole entry.
    EXPECT_EQ(std::string(a.GetOvercastImage()).size(), 31u);
    EXPECT_EQ(a.m_FloodLightingType, 1);
    EXPECT_EQ(a.m_SunDirection, 0);  // absent
    EXPECT_EQ(a.m_PitchWearType, 1);
    EXPECT_EQ(a.m_BenchType, 0);
    EXPECT_EQ(a.m_CrowdSeat, 2);
    // NEAR gives 1 for the tunnel, while FAR gives 1 for the bench below, so the two keys cannot
    // share one table that tells the words apart.
    EXPECT_EQ(a.m_TunnelPosition, 1);
    EXPECT_EQ(a.m_BenchPosition, 1);
    EXPECT_TRUE(a.m_HasNight);
    EXPECT_FALSE(a.m_HasMultipleWeather);
    EXPECT_FALSE(a.m_Joke);

    const Stadium& b = *list.GetStadium(1);
    EXPECT_EQ(b.m_Class, Stadium::CLASS_ASIA);
    EXPECT_EQ(b.m_SunDirection, 1);
    EXPECT_TRUE(b.m_HasMultipleWeather);  // without HASNIGHT
    EXPECT_FALSE(b.m_HasNight);
    EXPECT_EQ(b.m_PitchWearType, 3);
    EXPECT_EQ(b.m_BenchType, 2);
    EXPECT_EQ(b.m_CrowdSeat, 1);
    // The empty JOKE element is enough to set this flag, whereas HASNIGHT depends on its text
    // being "1".
    EXPECT_TRUE(b.m_Joke);
    // SIDE is neither NEAR nor FAR, and gives -1.
    EXPECT_EQ(list.GetStadium(5)->m_TunnelPosition, -1);
    EXPECT_EQ(list.GetStadium(6)->m_Class, Stadium::CLASS_NONE);
    EXPECT_FALSE(list.GetStadium(2)->m_HasNight);  // "0" is not "1"

    // Iteration, then null after the last.
    list.ResetList();
    // The loop itself uses up the first null, so the call after it checks that iteration does not
    // wrap round to the first stadium.
    int n = 0;
    while (list.GetNextStadium()) ++n;
    EXPECT_EQ(n, 7);
    EXPECT_EQ(list.GetNextStadium(), nullptr);
}

TEST_F(StadiumsTest, NamesComeFromTheClassTexts) {
    const Stadiums& list = *m_List;
    // The display name is the class text followed by the class number if there is one: EUROPE 2
    // gives "T883 2", while ASIA without a number gives "T882". A stadium without a class has an
    // empty name.
    struct Case {
        int index;
        const char* display;
        const char* longName;
    } cases[] = {
        {0, "T883 2", "Alpha Park"}, {1, "T882", "Bay"},     {2, "T888 1", "T1321"}, {3, "T888 2", "T1322"},
        {4, "T886 1", "T1323"},      {5, "T887", "T887"},    {6, "", ""},
    };
    for (const Case& c : cases) {
        const Stadium& s = *list.GetStadium(std::uint8_t(c.index));
        EXPECT_EQ(Text(s.GetDisplayName()), c.display) << c.index;
        EXPECT_EQ(Text(s.GetLongName()), c.longName) << c.index;
    }
    // Without the special texts: the school's own long name (number 1) and
    // the municipal amateur ground's.
    EXPECT_EQ(Text(list.GetStadium(2)->m_LongName), "T924");
    // These texts run opposite to the special ones: school 1 has 924 and school 2 has 923, against
    // 1321 and 1322 above.
    EXPECT_EQ(Text(list.GetStadium(3)->m_LongName), "T923");
    EXPECT_EQ(Text(list.GetStadium(4)->m_LongName), "T922");
}

TEST_F(StadiumsTest, TheRandomIndexAndClassQueries) {
    Stadiums& list = *m_List;
    // The random index equals the number of stadiums, one past the last real index 6, so it moves
    // whenever an entry is added to the list.
    const std::uint8_t random = 7;
    EXPECT_TRUE(list.IsRandom(random));
    EXPECT_FALSE(list.GetIsStadiumAvailable(random));
    EXPECT_FALSE(list.GetIsStadiumHasNight(random));
    EXPECT_FALSE(list.GetIsBasicRandomSelectable(random));
    EXPECT_EQ(list.GetNumberOfBasicRandomStadiums(), 2);
    EXPECT_EQ(list.GetNumberOfAvailableStadiums(), 2);
    EXPECT_EQ(list.GetNumberOfSchoolStadiums(), 2);
    EXPECT_EQ(list.GetNumberOfAmateurStadiums(), 1);
    EXPECT_TRUE(list.GetIsSchool(3));
    EXPECT_TRUE(list.GetIsSemiPro(4));
    EXPECT_EQ(list.GetOtherSchoolStadium(2), 3);
    EXPECT_EQ(list.GetOtherSchoolStadium(3), 2);
    // Index 4 is the only amateur ground, so there is no other one to return.
    EXPECT_EQ(list.GetOtherSemiproStadium(4), -1);

    // A reward makes a stadium available outside a season only.
    list.SetStadiumAvailable(12);
    // The reward is given by ID 12, but the query takes index 2, which is the same stadium.
    EXPECT_TRUE(list.GetIsStadiumAvailable(2));
    gSeason.m_State = 3;
    EXPECT_FALSE(list.GetIsStadiumAvailable(2));
    EXPECT_TRUE(list.GetIsStadiumAvailable(0));
    // State 6 counts as outside a season although it is not 0, so a test for non-zero would be
    // wrong.
    gSeason.m_State = 6;
    EXPECT_TRUE(list.GetIsStadiumAvailable(2));
    list.ClearStadiumAvailable(12);
    EXPECT_FALSE(list.GetIsStadiumAvailable(2));
}

TEST_F(StadiumsTest, TeamsStadium) {
    const Stadiums& list = *m_List;
    EXPECT_EQ(list.GetTeamsStadium(5), 2);  // listed twice: the later entry
    // Not listed, a stadium the list lacks, or 0: the (team mod 2)-th of the
    // two basic random stadiums.
    EXPECT_EQ(list.GetTeamsStadium(6), 0);
    // The entry for team 7 holds 0, so 7 mod 2 = 1 picks the second basic random stadium.
    EXPECT_EQ(list.GetTeamsStadium(7), 1);
    EXPECT_EQ(list.GetTeamsStadium(8), 0);
    // The remainder must not be negative: -3 % 2 is -1 in C++, but index 1 is expected.
    EXPECT_EQ(list.GetTeamsStadium(-3), 1);

    // With no random stadium at all, the first stadium.
    Stadiums none("config\\norandom.xml");
    // A remainder by this count would divide by zero, so the calls below have to take the fallback
    // to index 0.
    EXPECT_EQ(none.GetNumberOfBasicRandomStadiums(), 0);
    EXPECT_EQ(none.GetTeamsStadium(8), 0);
    EXPECT_EQ(none.PickRandomStadium(), 0);
    none.SavePickedStadium(2);  // the random index of a list of two
    EXPECT_STREQ(Stadiums::m_PickedStadium.m_Path, "s/school1_d_c");
}

TEST_F(StadiumsTest, PickedPathTakesTheTimeOfDay) {
    Stadiums& list = *m_List;
    MatchSettings::TimeOfDayType& time = gMatchData.m_Settings.m_TimeOfDay;
    struct Case {
        int index, time;
        const char* path;
        const char* file;
    } cases[] = {
        {0, 1, "s/a_n_c", "a_n_c"},          // night, and the stadium has night
        {0, 0, "s/a_d_c", "a_d_c"},          // day
        {1, 1, "s/b_d_c", "b_d_c"},          // night asked, but no night here
        {4, 1, "s/municipal_n_c", "municipal_n_c"},
    };
    for (const Case& c : cases) {
        // The reference writes straight into gMatchData, where SavePickedStadium finds the time of
        // day. Both fields are set so that the setting and its resolved value agree.
        time.m_Setting = time.m_Resolved = c.time;
        list.SavePickedStadium(std::uint8_t(c.index));
        EXPECT_STREQ(Stadiums::m_PickedStadium.m_Path, c.path);
        EXPECT_STREQ(Stadiums::m_PickedStadium.GetFileName(), c.file);
    }
    // A reference to the static record, not a copy. It first shows the loop's last case, index 4
    // with ID 10, and then follows the next save.
    const PickedStadium& p = Stadiums::m_PickedStadium;
    EXPECT_EQ(p.m_Id, 10);
    EXPECT_TRUE(p.m_Municipal);
    EXPECT_EQ(p.m_Class, Stadium::CLASS_AMATEUR);
    list.SavePickedStadium(0);
    EXPECT_EQ(Stadiums::GetPickedCutsceneId(), 4);
    EXPECT_EQ(p.m_CrowdSeat, 2);
    EXPECT_EQ(p.m_PitchWearType, 1);
}

TEST_F(StadiumsTest, RandomPickFromTheCycleCounter) {
    Stadiums& list = *m_List;
    list.SetStadiumAvailable(12);  // three available, two basic random
    // The stadium one generator step from each seed picks.
    auto expected = [](std::uint32_t seed, std::uint32_t n) { return (seed * 1664525u + 1013904223u) % n; };
    // Indices 0 and 1 are the basic random stadiums and 2 is the one just granted by its ID.
    const int available[3] = {0, 1, 2};
    for (std::uint32_t seed : {1u, 2u, 3u, 1000u, 0xdeadbeefu}) {
        kvoSetCycleCountOverride(true, seed);
        gSeason.m_State = 0;
        EXPECT_EQ(list.PickRandomStadium(), available[expected(seed, 3)]) << seed;
        gSeason.m_State = 2;  // inside a season: only the basic random ones
        EXPECT_EQ(list.PickRandomStadium(), int(expected(seed, 2))) << seed;
    }
    kvoSetCycleCountOverride(true, 1000);
    gSeason.m_State = 0;
    gMatchData.m_Settings.m_TimeOfDay.m_Setting = gMatchData.m_Settings.m_TimeOfDay.m_Resolved = 0;
    // Index 7 is the random one, so saving it makes a draw. Seed 1000 gives 2678429223, which is 0
    // mod 3, so the stadium at index 0 is saved, with ID 1.
    list.SavePickedStadium(7);
    EXPECT_EQ(Stadiums::m_PickedStadium.m_Id, list.GetStadium(std::uint8_t(available[expected(1000, 3)]))->GetId());
}

TEST_F(StadiumsTest, ANetworkMatchPicksItsRandomStadiumFromTheSharedSeed) {
    Stadiums& list = *m_List;
    list.SetStadiumAvailable(12);
    gSeason.m_State = 0;
    gMatchData.m_NetworkGame = 1;
    const std::uint32_t shared = gMatchData.GetSharedSeed(MatchData::kStadiumSalt);
    // Every console draws alike, whatever its cycle counter reads.
    kvoSetCycleCountOverride(true, 5);
    const int first = list.PickRandomStadium();
    kvoSetCycleCountOverride(true, 0xdeadbeefu);
    EXPECT_EQ(list.PickRandomStadium(), first);
    // The shared seed goes through the same generator step as the cycle counter does. The divisor
    // is 3 because state 0 is outside a season, where the granted stadium counts too.
    EXPECT_EQ(first, int((shared * 1664525u + 1013904223u) % 3u));
    // The stadium's draw is not the weather's.
    EXPECT_NE(shared, gMatchData.GetSharedSeed(MatchData::kWeatherSalt));
    gMatchData.m_NetworkGame = 0;
    kvoSetCycleCountOverride(false, 0);
}

}  // namespace
