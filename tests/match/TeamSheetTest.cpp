// Team sheets and the match data: kit clashes, print and captain colours,
// shirt names, kit combinations, and the resolution of random weather.
#include "TeamFixture.h"

#include "gamedata/StatsDatabase.h"
#include "platform/kernel/Kernel.h"

#include <string>

using namespace teamtest;

namespace {

// Exercises the rules that derive colours, names, flags and weather from a team sheet or from the
// match data. Small helpers write kit layers and names into a sheet and turn the results into
// types that gtest can compare and print. The table-driven tests build fresh input for each row,
// call the rule and name the failing row in the message. Sheet tests work on a local
// StaticTeamData, while the others share the global gMatchData and so assign a new MatchData
// before touching it.
std::u16string Text(const UnicodeString& s) { return std::u16string(s.GetBuffer(), s.GetBuffer() + s.GetLength()); }

// Copies UTF-16 units up to and including the terminator. There is no bounds check, so the
// caller's array needs room for the text plus one unit. An empty text writes just the terminator,
// which is how a player without a surname is entered.
void SetName(unsigned short* out, const char16_t* text) {
    int i = 0;
    for (; text[i] != 0; ++i) out[i] = text[i];
    out[i] = 0;
}

// The casts are needed because brace initialisation refuses to narrow an int to a byte. They keep
// the low eight bits, so ids and colours must lie in 0..255.
void SetLayer(SingleKitData& kit, int group, int layer, int id, int r, int g, int b) {
    kit.m_Layers[group][layer] = LayerData{std::uint8_t(id), std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
}

// Widens three bytes to int so that a result compares directly with the tables' vectors and a
// failure prints numbers instead of characters. The pointer must lead to at least three bytes.
std::vector<int> Rgb(const std::uint8_t* c) { return {c[0], c[1], c[2]}; }

TEST(KitColours, DistanceAndPrintColours) {
    const std::uint8_t red[3] = {200, 16, 32}, white[3] = {240, 240, 240}, nearRed[3] = {190, 20, 40};
    EXPECT_EQ(KitColourDistance(red, red), 0);
    // m = 220: (732 x 1600) / 256 + 4 x 50176 + (547 x 43264) / 256.
    EXPECT_EQ(KitColourDistance(red, white), 4575 + 200704 + 92443);
    // By the same formula m = 195, and the distance is 276 + 64 + 143 = 483, so the threshold
    // cannot drop below 483 without failing here.
    EXPECT_LE(KitColourDistance(red, nearRed), kKitColoursNear);

    struct Case {
        const char* what;
        int base[3];
        int stripeId;  // layer 3 of group 0
        int stripe[3];
        int group3[3];
        std::vector<int> second;
    };
    // The rows walk down the order of preference for the second colour: a listed stripe that
    // stands apart from the base, then the base layer of group 3, then white, and a dark colour
    // when the kit itself is white.
    const Case cases[] = {
        {"a stripe layer of a listed id", {200, 16, 32}, 30, {20, 60, 170}, {190, 20, 40}, {20, 60, 170}},
        {"a listed stripe near the base is passed over", {200, 16, 32}, 105, {190, 20, 40}, {20, 130, 60}, {20, 130, 60}},
        {"an unlisted stripe is not a candidate", {200, 16, 32}, 40, {20, 60, 170}, {190, 20, 40}, {240, 240, 240}},
        {"a white kit with nothing else", {240, 240, 240}, 40, {20, 60, 170}, {240, 240, 240}, {20, 20, 20}},
    };
    for (const Case& c : cases) {
        StaticTeamData sheet;
        SingleKitData& kit = sheet.m_Kits[TEAM_KIT_OUTFIELD_HOME];
        // The base colour goes into layer 0 of all five groups first, and group 3 then gets its
        // own. In the reverse order this loop would wipe out the group 3 colour and the second row
        // would lose its green.
        for (int g = 0; g < 5; ++g) SetLayer(kit, g, 0, 1, c.base[0], c.base[1], c.base[2]);
        SetLayer(kit, 0, 3, c.stripeId, c.stripe[0], c.stripe[1], c.stripe[2]);
        SetLayer(kit, 3, 0, 1, c.group3[0], c.group3[1], c.group3[2]);
        StatsDatabase::SetKitPrintColours(sheet);
        // The first print colour is the base in every row; the stripe and group 3 influence the
        // second one alone.
        EXPECT_EQ(Rgb(sheet.m_PrintColours[0]), std::vector<int>(c.base, c.base + 3)) << c.what;
        EXPECT_EQ(Rgb(sheet.m_PrintColours[1]), c.second) << c.what;
    }
}

TEST(KitColours, CaptainColourAvoidsBothKitsWorn) {
    struct Case {
        const char* what;
        int outfield[3], keeper[3];
        int captainSlot;
        bool homeKits;
        std::vector<int> expected;
    };
    // The last two rows wear the same kits and differ in the captain's slot alone. From slot 3 the
    // pale yellow outfield kit decides and blue wins; from slot 0 the keeper kit decides, and as
    // it is exactly that blue, yellow wins.
    const Case cases[] = {
        {"yellow armband on a dark kit", {20, 20, 20}, {30, 160, 60}, 3, true, {240, 240, 60}},
        {"blue when yellow meets the keeper", {200, 16, 32}, {250, 230, 40}, 3, true, {50, 180, 240}},
        {"the away kits decide when worn", {20, 20, 20}, {250, 230, 40}, 3, false, {50, 180, 240}},
        // Nothing stands apart from a pale yellow outfield and a blue keeper
        // kit: the candidate farthest from the outfield colour (a captain in
        // the field) or from the keeper colour (a captain in goal).
        {"farthest from the outfield kit", {240, 240, 150}, {50, 180, 240}, 3, true, {50, 180, 240}},
        {"farthest from the keeper kit", {240, 240, 150}, {50, 180, 240}, 0, true, {240, 240, 60}},
    };
    for (const Case& c : cases) {
        StaticTeamData sheet;
        // Picks the pair of kits that the flags set below declare as worn, so the colours under
        // test land where ChooseCaptainColour has to look.
        const int outfield = c.homeKits ? TEAM_KIT_OUTFIELD_HOME : TEAM_KIT_OUTFIELD_AWAY;
        const int keeper = c.homeKits ? TEAM_KIT_KEEPER_HOME : TEAM_KIT_KEEPER_AWAY;
        SetLayer(sheet.m_Kits[outfield], 1, 0, 1, c.outfield[0], c.outfield[1], c.outfield[2]);
        SetLayer(sheet.m_Kits[keeper], 1, 0, 1, c.keeper[0], c.keeper[1], c.keeper[2]);
        // The kits not worn are yellow, which every first choice would avoid.
        SetLayer(sheet.m_Kits[c.homeKits ? TEAM_KIT_OUTFIELD_AWAY : TEAM_KIT_OUTFIELD_HOME], 1, 0, 1, 50, 180, 240);
        // A flag of 1 means the home kit and 0 the away kit. Both entries of the pair get the same
        // value, so outfield and keeper kits switch together.
        sheet.m_KitFlags[0][0] = sheet.m_KitFlags[0][1] = c.homeKits ? 1 : 0;
        // Slot 0 puts the captain in goal, and slot 3 puts him in the field.
        sheet.m_Takers[StaticTeamData::SLOT_CAPTAIN] = std::uint8_t(c.captainSlot);
        sheet.ChooseCaptainColour();
        EXPECT_EQ(Rgb(sheet.m_CaptainColour), c.expected) << c.what;
    }
}

TEST(HardcodedKitClash, TableRowsAndHiddenSponsors) {
    struct Case {
        short home, away;
        int hiddenHomeKit, hiddenAwayKit;  // -1: none hidden
        bool expected;
        int combo;  // -1: left as it was
    };
    // The combination is written even when the result is false because of a hidden sponsor: 302 v
    // 342 returns false yet gives 3. Only a pair without a row leaves it alone. A hidden sponsor
    // counts just for the kit that the row makes that team wear, and 318 v 667 matches with the
    // teams swapped too.
    const Case cases[] = {
        {318, 667, -1, -1, true, 0},
        {318, 667, TEAM_KIT_OUTFIELD_HOME, -1, false, 0},
        {318, 667, TEAM_KIT_OUTFIELD_AWAY, -1, true, 0},  // the home team wears its home kit
        {302, 342, TEAM_KIT_OUTFIELD_AWAY, -1, false, 3},
        {302, 342, -1, TEAM_KIT_OUTFIELD_HOME, false, 3},
        {9, 318, -1, -1, true, 1},
        {912, 910, -1, -1, true, 1},  // the last row
        {9, 317, -1, -1, false, -1},
        {667, 318, -1, -1, true, 0},
        {1, 2, -1, -1, false, -1},
    };
    for (const Case& c : cases) {
        // Clears the hidden sponsor marks of the previous row, which would otherwise turn later
        // matches false.
        gMatchData = MatchData();
        gMatchData.m_HomeTeam.m_TeamId = c.home;
        gMatchData.m_AwayTeam.m_TeamId = c.away;
        if (c.hiddenHomeKit >= 0) gMatchData.m_HomeTeam.m_SponsorHidden[c.hiddenHomeKit] = 1;
        if (c.hiddenAwayKit >= 0) gMatchData.m_AwayTeam.m_SponsorHidden[c.hiddenAwayKit] = 1;
        // No row of the table expects 2, so finding 2 afterwards shows that the call did not write
        // the combination.
        KitCombo combo = KitCombo(2);
        EXPECT_EQ(HardcodedKitClash::UseHardcodedKitClash(combo), c.expected) << c.home << " v " << c.away;
        EXPECT_EQ(int(combo), c.combo < 0 ? 2 : c.combo) << c.home << " v " << c.away;
    }
}

TEST(StaticTeamData, ShirtNamesTellDuplicatedSurnamesApart) {
    StaticTeamData sheet;
    struct P {
        short id;
        const char16_t* first;
        const char16_t* surname;
    };
    // Three Smiths need one or two letters of the first name, the two Garys cannot be told apart
    // by two letters and keep the bare surname, and a lone Jones needs no initial. Ronaldo has no
    // surname, so his first name is printed. The accented names show that capitals are also formed
    // outside ASCII.
    const P players[] = {{1, u"John", u"Smith"},   {2, u"Jack", u"Smith"},      {3, u"Peter", u"Smith"},
                         {4, u"Paul", u"Jones"},   {5, u"Gary", u"Neville"},    {6, u"Gary", u"Neville"},
                         {7, u"Ronaldo", u""},     {8, u"\u00e9ric", u"L\u00e9ger"}, {9, u"\u00c9mile", u"L\u00e9ger"}};
    // Players fill the squad from slot 0 in table order, but the lookups below go by player id,
    // not by slot.
    int slot = 0;
    for (const P& p : players) {
        sheet.m_Squad[slot].m_PlayerId = p.id;
        SetName(sheet.m_Squad[slot].m_FirstNameLatin1, p.first);
        SetName(sheet.m_Squad[slot].m_SurnameLatin1, p.surname);
        ++slot;
    }
    EXPECT_EQ(Text(sheet.GetShirtName(1)), u"Jo SMITH");  // Jack shares the J, not the o
    EXPECT_EQ(Text(sheet.GetShirtName(2)), u"Ja SMITH");
    EXPECT_EQ(Text(sheet.GetShirtName(3)), u"P SMITH");
    EXPECT_EQ(Text(sheet.GetShirtName(4)), u"JONES");
    EXPECT_EQ(Text(sheet.GetShirtName(5)), u"NEVILLE");  // the same first two letters
    EXPECT_EQ(Text(sheet.GetShirtName(7)), u"RONALDO");
    EXPECT_EQ(Text(sheet.GetShirtName(8)), u"\u00c9 L\u00c9GER");
    // An id that is not in the squad gives an empty name.
    EXPECT_EQ(Text(sheet.GetShirtName(99)), u"");
}

TEST(StaticTeamData, FormationFlagsFollowTheLines) {
    StaticTeamData sheet;
    sheet.m_Defenders = 4;
    sheet.m_Midfielders = 4;
    sheet.m_Attackers = 2;
    // Each line has five entries, and those past its last player hold 255.
    const std::uint8_t defence[5] = {1, 0, 0, 1, 255}, midfield[5] = {0, 2, 1, 0, 255}, attack[5] = {2, 0, 255, 255, 255};
    SubFormationCode::Copy(sheet.m_FormationFlags[0], defence);
    SubFormationCode::Copy(sheet.m_FormationFlags[1], midfield);
    SubFormationCode::Copy(sheet.m_FormationFlags[2], attack);
    // Positions 1 to 4 read the defence, 5 to 8 the midfield, and 9 and 10 the attack. Position 7,
    // for example, is 7 - 1 - 4 = 2 places into the midfield, where the flag is 1. Position 11
    // lies past the last player and gives 255, as does a negative position.
    const int expected[12] = {1, 1, 0, 0, 1, 0, 2, 1, 0, 2, 0, 255};
    for (int position = 0; position < 12; ++position)
        EXPECT_EQ(sheet.GetFormationFlag(position), expected[position]) << position;
    EXPECT_EQ(sheet.GetFormationFlag(-1), 255);
}

TEST(MatchData, KitCombinationsAndPads) {
    gMatchData = MatchData();
    // Each value must survive being stored as per-team kit flags and read back.
    for (int combo = 0; combo < 4; ++combo) {
        gMatchData.SetHomeAndAwayShirtCombination(KitCombo(combo));
        EXPECT_EQ(int(gMatchData.GetHomeAndAwayShirtCombination()), combo);
    }
    gMatchData.SetHomeAndAwayCombinationC(KIT_COMBO_AWAY_HOME);
    // Home team in its away kit is stored as 0, away team in its home kit as 1, both in the third
    // pair of flags.
    EXPECT_EQ(gMatchData.m_HomeTeam.m_KitFlags[2][0], 0);
    EXPECT_EQ(gMatchData.m_AwayTeam.m_KitFlags[2][1], 1);
    EXPECT_EQ(gMatchData.m_HomeTeam.m_KitFlags[1][0], 1);  // the second pair untouched

    EXPECT_EQ(gMatchData.GetPadTeam(9), MatchData::PAD_TEAM_NONE);
    gMatchData.SetPadTeam(3, MatchData::PAD_TEAM_AWAY);
    gMatchData.SetPadVibration(3, true, false, true);  // pad 3 has no user
    EXPECT_TRUE(gMatchData.GetPadVibration(3));
    // Vibration is kept as one bit per pad, so pad 3 alone gives 1 << 3 = 8.
    EXPECT_EQ(gMatchData.m_VibrationBits, 1u << 3);
    // In a network match the pads are the network game's.
    gMatchData.m_NetworkGame = 1;
    EXPECT_EQ(gMatchData.GetPadTeam(3), MatchData::PAD_TEAM_NONE);
}

TEST(MatchData, RandomWeatherIsSharedInNetworkMatches) {
    gMatchData = MatchData();
    // A reference into the global data, so the resolver, which also reads the teams and the
    // network flag from there, sees each change made through it.
    MatchSettings::WeatherType& weather = gMatchData.m_Settings.m_Weather;
    // Setting 4 asks for random weather. A resolved value of 4 means not drawn yet, while 0 to 3
    // are finished draws that a further call must keep.
    weather.m_Setting = 4;
    weather.m_Resolved = 2;
    weather.ResolveWeather();
    EXPECT_EQ(weather.m_Resolved, 2);  // resolved already

    // Two consoles with the same match data but different cycle counters
    // draw the same weather and time of day.
    gMatchData.m_NetworkGame = 1;
    gMatchData.m_HomeTeam.m_TeamId = 819;
    gMatchData.m_AwayTeam.m_TeamId = 718;
    // Time of day works the same way with 2 as the random and undrawn value, leaving 0 and 1 as
    // results.
    gMatchData.m_Settings.m_TimeOfDay.m_Setting = 2;
    int drawn[2][2];
    for (int console = 0; console < 2; ++console) {
        // Cycle counter and random seed (5, then 82) differ between the consoles, so a draw that
        // depended on either could come out differently.
        kvoSetCycleCountOverride(true, console == 0 ? 12345u : 987654321u);
        MathUtil::SetSeed(std::uint32_t(console * 77 + 5));
        // Must be reset on each pass. Otherwise the second console would keep the first one's
        // result and the comparison below would pass without a second draw.
        weather.m_Resolved = 4;
        weather.ResolveWeather();
        gMatchData.m_Settings.m_TimeOfDay.m_Resolved = 2;
        gMatchData.m_Settings.m_TimeOfDay.ResolveTimeOfDay();
        drawn[console][0] = weather.m_Resolved;
        drawn[console][1] = gMatchData.m_Settings.m_TimeOfDay.m_Resolved;
        EXPECT_GE(drawn[console][0], 0);
        EXPECT_LE(drawn[console][0], 3);
        EXPECT_GE(drawn[console][1], 0);
        EXPECT_LE(drawn[console][1], 1);
    }
    EXPECT_EQ(drawn[0][0], drawn[1][0]);
    EXPECT_EQ(drawn[0][1], drawn[1][1]);
    // Different teams give another seed.
    std::uint32_t seed = gMatchData.GetSharedSeed(1);
    // The argument stays 1, so the changed seed can come only from the team id. The next check
    // changes the argument alone, which keeps separate draws from sharing a seed.
    gMatchData.m_AwayTeam.m_TeamId = 719;
    EXPECT_NE(gMatchData.GetSharedSeed(1), seed);
    EXPECT_NE(gMatchData.GetSharedSeed(2), gMatchData.GetSharedSeed(1));
    // The override is global, so it is switched off for the tests that follow.
    kvoSetCycleCountOverride(false, 0);
}

}  // namespace
