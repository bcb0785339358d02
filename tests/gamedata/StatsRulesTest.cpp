// The database's rules: money display, market values by age, ageing, form,
// generated players, balances, and the load's limits on short or long files.
#include "WorldFixture.h"
#include "foundation/MemTestHelpers.h"

#include "gamedata/records/Date.h"
#include "foundation/UnicodeString.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace worldtest;

namespace {

std::u16string Text(const UnicodeString& s) { return std::u16string(s.GetBuffer(), s.GetBuffer() + s.GetLength()); }

struct MoneyCase {
    int currency, language, version;
    unsigned amount;
    int decimals;  // -1: the full display (rounded when -2)
    const char16_t* expected;
};

}  // namespace

TEST(CurrencyLogic, RoundsAndDisplaysAcrossCurrenciesAndLanguages) {
    CurrencyLogic::m_GameCurrency = 0;
    EXPECT_EQ(CurrencyLogic::RoundMonetaryValue(40000), 40000u);
    EXPECT_EQ(CurrencyLogic::RoundMonetaryValue(40001), 40000u);
    EXPECT_EQ(CurrencyLogic::RoundMonetaryValue(44999), 40000u);
    CurrencyLogic::m_GameCurrency = 3;
    EXPECT_EQ(CurrencyLogic::RoundMonetaryValue(8001), 8000u);
    EXPECT_EQ(CurrencyLogic::RoundMonetaryValue(20999), 20000u);

    const MoneyCase cases[] = {
        {0, 0, 0, 1234567, -1, u"\u00a31,234,567"},
        {1, 1, 0, 1234567, -1, u"1 234 567 \u0080"},
        {2, 4, 0, 1234567, -1, u"$1.234.567"},
        {3, 0, 0, 1234, -1, u"1,234,000 \u00a5"},
        {4, 2, 0, 12, -1, u"120.000 W"},
        {6, 101, 0, 7, -1, u"7 KR"},
        {0, 0, 0, 1234567, -2, u"\u00a31,200,000"},
        {0, 1, 0, 2500000, 1, u"\u00a32.5m"},
        {0, 1, 0, 3000000, 1, u"\u00a33m"},
        {0, 0, 0, 2500000, 1, u"\u00a32,5m"},
        {1, 1, 0, 2500000, 1, u"2.4m\u0080"},  // rounded to the 200,000 step first
        {6, 1, 0, 20000000, 0, u"20m"},
        {3, 1, 9, 2500, 1, u"2.5\u00a5"},
    };
    for (const MoneyCase& c : cases) {
        CurrencyLogic::m_GameCurrency = c.currency;
        X5GameSettings::SetLanguageAndEdition(c.language, c.version);
        UnicodeString text;
        if (c.decimals < 0) CurrencyLogic::GetDisplayValue(c.amount, text, c.decimals == -2);
        else CurrencyLogic::GetShortDisplayValue(c.amount, text, c.decimals);
        EXPECT_EQ(Text(text), std::u16string(c.expected)) << "currency " << c.currency << " amount " << c.amount;
    }
    X5GameSettings::SetLanguageAndEdition(0, 0);
    CurrencyLogic::m_GameCurrency = 0;
}

TEST(CurrencyLogic, TablesAndRanges) {
    CurrencyLogic::BuildValueTables();
    CurrencyLogic::m_GameCurrency = 0;
    EXPECT_EQ(CurrencyLogic::GetPlayerValueStep(4, 5), 11400u);  // as shipped
    EXPECT_EQ(CurrencyLogic::GetPlayerValueStep(9, 15), 11000000u);
    EXPECT_EQ(CurrencyLogic::GetValueRange(7, 0), 25000000u);
    EXPECT_EQ(CurrencyLogic::GetValueRange(3, 1), 4999999u);
    CurrencyLogic::m_GameCurrency = 6;
    EXPECT_EQ(CurrencyLogic::GetValueRange(0, 1), CurrencyLogic::GetValueRange(1, 0));  // overlapping as shipped
    CurrencyLogic::m_GameCurrency = 1;
    EXPECT_EQ(CurrencyLogic::GetPlayerValueStep(0, 1), std::uint32_t(50000.0f * 1.44964f));
    EXPECT_EQ(CurrencyLogic::ConvertToGameCurrency(1000000, false), 1449640u);
    CurrencyLogic::ChooseGameCurrency(0, 0);
    EXPECT_EQ(CurrencyLogic::m_GameCurrency, 0);
    CurrencyLogic::ChooseGameCurrency(9, 0);
    EXPECT_EQ(CurrencyLogic::m_GameCurrency, 3);
    CurrencyLogic::ChooseGameCurrency(12, 3);
    EXPECT_EQ(CurrencyLogic::m_GameCurrency, 1);
    CurrencyLogic::m_GameCurrency = 0;
}

// Market values: table step by rating, age adjustment, date factor.
TEST_F(TinyWorldOverlay, MarketValuesFollowRatingAgeAndDate) {
    StatsDatabase& db = gStatsDatabase;
    CurrencyLogic::m_GameCurrency = 0;
    const unsigned short late = 39100;  // after the last day of the date factor
    int year, month, day;
    Date::YmdFromDayNumber(late, year, month, day);
    ASSERT_GT(month * 100 + day, 101);

    // Makes player p a head-less player of a position and age rated 8000.
    auto make = [&](short p, int position, int age) {
        PlayerStats player = *db.GetPlayerStats(p);
        player.SetBirthDay(Date::DayNumberFromYmd(year - age, 1, 1));
        player.SetHeadIndex(-1);
        ASSERT_EQ(db.CustomisePlayerStats(0, p, player), 1);
        AbilityStats a = *db.GetPlayerAbilityStats(p);
        a.m_Bytes[0] = std::uint8_t(position);
        a.SetRating(8000);
        a.Stats()[0] ^= 1;
        ASSERT_EQ(db.CustomiseAbilityStats(0, p, a), 1);
    };
    auto years = [&](short p, unsigned short today) {
        return (float(today) - float(db.GetPlayerStats(p)->GetBirthDay())) / 365.25f;
    };
    make(1, 4, 28);  // midfielder at his peak
    make(2, 5, 20);  // young striker
    make(3, 5, 33);  // striker six years past his peak
    make(4, 5, 34);  // seven years past
    make(5, 1, 28);  // defender
    gSeason.m_CurrentDate = Date(late);
    db.CalculatePlayerValues();
    EXPECT_EQ(db.GetPlayerValue(1), 5120000u);  // midfielders' step 12
    EXPECT_NEAR(double(db.GetPlayerValue(2)), 9000000.0 * 1.1925, 1.0);
    EXPECT_NEAR(double(db.GetPlayerValue(3)), 9000000.0 * 0.46 * (390.0 - 10.0 * years(3, late)) / 100.0, 2.0);
    EXPECT_NEAR(double(db.GetPlayerValue(4)), 9000000.0 * 0.70 * (390.0 - 10.0 * years(4, late)) / 100.0, 2.0);
    EXPECT_EQ(db.GetPlayerValue(5), 7317600u);

    // Before the date factor's last day, everyone but strikers is worth more.
    gSeason.m_CurrentDate = Date(37529);
    db.CalculatePlayerValues();
    EXPECT_GT(db.GetPlayerValue(5), 7317600u);
}

TEST_F(TinyWorld, AgesCountWholeYearsFromTheFirstAgeDay) {
    PlayerStats p = *gStatsDatabase.GetPlayerStats(0);
    p.SetBirthDay(Date::DayNumberFromYmd(1980, 6, 15));
    EXPECT_EQ(p.GetAge(100), p.GetAge(37529));
    EXPECT_EQ(p.GetAge(Date::DayNumberFromYmd(2005, 6, 14)), 24);
    EXPECT_EQ(p.GetAge(Date::DayNumberFromYmd(2005, 6, 15)), 25);
    EXPECT_FLOAT_EQ(p.GetAgeInYears(10), p.GetAgeInYears(37529));
}

TEST_F(TinyWorld, AdjustingStatsFollowsTheAgeingCurves) {
    StatsDatabase& db = gStatsDatabase;
    AbilityStats a = *db.GetAbilityStats(0);
    a.m_Bytes[1] = 29;
    a.SetRating(1);
    AbilityStats same = a;
    same.AdjustStats(29, -1);  // equal ages: stats kept, rating recomputed
    EXPECT_EQ(std::memcmp(same.Stats(), a.Stats(), 26), 0);
    EXPECT_NE(same.GetRating(), 1u);

    // With a player index the stats are taken as at 25 and his curve set is
    // his id modulo 6.
    AbilityStats aged = a;
    aged.AdjustStats(34, 7);
    for (int s = 0; s < 26; ++s) {
        float expect = float(a.Stats()[s]) / db.GetAgeingFactor(s, 25, 7) * db.GetAgeingFactor(s, 34, 7);
        EXPECT_EQ(aged.Stats()[s], std::uint8_t(std::min(expect, 100.0f))) << "stat " << s;
    }
    EXPECT_EQ(db.GetAgeingFactor(3, 30, 7), db.GetAgeingFactor(3, 30, 1));
    EXPECT_EQ(db.GetAgeingFactor(3, 30, -1), db.GetAgeingFactor(3, 30, 0));
    EXPECT_EQ(db.GetAgeingFactor(3, 60, 0), db.GetAgeingFactor(3, 48, 0));
}

// A negative form lowers the boosted stats, and taking a form back off
// returns every stat to where it was, also where the boost was clamped at
// 0 or 100: no drift towards the middle.
TEST_F(TinyWorld, FormBoostsTakeTheirSignAndComeOffWhole) {
    StatsDatabase& db = gStatsDatabase;
    const short keeper = db.GetTeamStats(0)->GetSlot(0);
    AbilityStats* a = const_cast<AbilityStats*>(db.GetPlayerAbilityStats(keeper));
    FormBoost* boost = db.GetPlayerFormBoost(keeper);
    ASSERT_NE(boost, nullptr);
    FormStats::UpdateStatsForForm(a->Stats(), *boost, 0, 0, true);  // whatever the load gave, off
    a->Stats()[22] = 50;  // shot stopping, weight 0.5 for keepers
    gSeasonStatistics.SetPlayerForm(keeper, 4);
    FormStats::ApplyFormToPlayer(keeper);
    EXPECT_EQ(a->Stats()[22], 52);
    FormStats::UpdateStatsForForm(a->Stats(), *boost, 0, -4, true);
    EXPECT_EQ(a->Stats()[22], 48);
    FormStats::UpdateStatsForForm(a->Stats(), *boost, 0, 0, true);
    EXPECT_EQ(a->Stats()[22], 50);

    // Cycles 0 -> +10 -> 0 and 0 -> -10 -> 0 with every stat at each bound
    // and next to it: each comes back.
    for (int value : {0, 1, 3, 97, 99, 100}) {
        for (int form : {10, -10, 7, -7}) {
            std::uint8_t stats[26];
            std::memset(stats, value, sizeof stats);
            FormBoost cycle;
            FormStats::UpdateStatsForForm(stats, cycle, 0, form, true);
            FormStats::UpdateStatsForForm(stats, cycle, 0, 0, true);
            for (int s = 0; s < 26; ++s) EXPECT_EQ(stats[s], value) << "stat " << s << " form " << form;
        }
    }
    // A run of form changes ending at 0 leaves nothing behind.
    std::uint8_t stats[26];
    std::memset(stats, 98, sizeof stats);
    stats[22] = 2;
    FormBoost run;
    for (int form : {3, 10, -10, -2, 6, 0}) FormStats::UpdateStatsForForm(stats, run, 0, form, true);
    EXPECT_EQ(stats[22], 2);
    for (int s = 0; s < 26; ++s) EXPECT_EQ(stats[s], s == 22 ? 2 : 98) << "stat " << s;
}

TEST_F(TinyWorld, MatchResultsMoveForm) {
    // Generated rules: equal teams, a win is "Happy" (+2), a loss "Upset"
    // (-1); a margin of 3 adds +1 or -1.
    EXPECT_EQ(FormStats::MoraleFormChange(0, 3, 0), 3);
    EXPECT_EQ(FormStats::MoraleFormChange(0, 2, 0), 2);
    EXPECT_EQ(FormStats::MoraleFormChange(0, 0, 3), -2);
    EXPECT_EQ(FormStats::MoraleFormChange(0, 1, 1), 0);
    EXPECT_EQ(FormStats::MoraleFormChange(20, 1, 0), 3);  // beating a far better team
    EXPECT_EQ(FormStats::FormAfterMatch(9, 3, 0), 9);     // 12 is out of range
    EXPECT_EQ(FormStats::FormAfterMatch(0, 1, 35), 2);    // morale, then the 30-59 points bonus
    int counts[FormStats::kEvents] = {};
    counts[0] = 30;   // passes completed
    counts[5] = 1;    // a goal
    counts[17] = 1;   // a yellow card
    EXPECT_EQ(FormStats::PlayerPoints(3, counts), 30 + 12 - 5);
}

TEST_F(TinyWorld, GeneratedPlayersAreRebuiltAlikeAndLikenessDrawsEnd) {
    StatsDatabase& db = gStatsDatabase;
    StatsDatabase::GeneratedPlayerSeed seed;
    seed.birthDay = 32000;
    seed.nationality = 1;
    seed.position = 0;
    PlayerStats a, b;
    db.BuildGeneratedPlayer(seed, 12, 40, a);
    db.BuildGeneratedPlayer(seed, 12, 40, b);
    EXPECT_EQ(std::memcmp(a.m_Bytes, b.m_Bytes, 16), 0);
    EXPECT_EQ(a.GetPlayerId(), 12);
    EXPECT_EQ(a.GetHeadIndex(), -1);
    EXPECT_EQ(a.GetFlags() & 1, 1);
    EXPECT_LT(a.GetLikeness(), unsigned(db.GetNumLikenesses()));
    // The likeness is a keeper's when the nation has one.
    const LikenessStats* l = db.GetLikenessStats(short(a.GetLikeness()));
    EXPECT_EQ(l->GetNationality(), 1);
    // A position no player of the nation has still gives an answer.
    int likeness = db.PickFromNationality(5, 2, 1, 7);
    EXPECT_TRUE(likeness >= 0 && likeness < db.GetNumLikenesses());

    // Setting a generated player: without a player record a seed record is
    // kept and the base record rebuilt from it.
    ASSERT_EQ(db.SetGeneratedPlayer(0, 12, 40, seed), 1);
    EXPECT_TRUE(db.FindCustomisation(StatsDatabase::CUST_GENERATED_PLAYER, 12));
    EXPECT_EQ(std::memcmp(db.GetPlayerStats(12)->m_Bytes, a.m_Bytes, 16), 0);
}

TEST_F(TinyWorld, BankBalancesStayUnsigned) {
    StatsDatabase& db = gStatsDatabase;
    db.SetTeamBankBalance(3, 999999999);
    db.AddToTeamBankBalance(3, 2000000000);
    EXPECT_EQ(db.GetTeamBankBalance(3), 2999999999u);
    db.AddToTeamBankBalance(3, 2000000000);
    EXPECT_EQ(db.GetTeamBankBalance(3), 4294967295u);
    EXPECT_EQ(db.SubtractFromTeamBankBalance(3, 4294967295u), 0);
    EXPECT_EQ(db.SubtractFromTeamBankBalance(3, 5), -5);
    EXPECT_EQ(db.GetTeamBankBalance(3), 0u);
    db.SetTeamBankBalance(935, 1);  // outside the table: ignored
    EXPECT_EQ(db.GetTeamBankBalance(935), 0u);
}

TEST_F(TinyWorld, SearchWithEveryCriterionAnyListsTheGroupInOrder) {
    StatsDatabase& db = gStatsDatabase;
    db.ResetSearchCriteria();
    db.GetSearchCriteria().positionGroup = 0;
    const std::vector<short>& keepers = db.Search(nullptr);
    ASSERT_EQ(int(keepers.size()), db.GetSizes().numProfessional[0]);
    for (std::size_t i = 0; i < keepers.size(); ++i) EXPECT_EQ(keepers[i], short(i));
    db.GetSearchCriteria().positionGroup = 3;
    db.GetSearchCriteria().searchingTeam = 0;
    for (short p : db.Search(nullptr)) {
        EXPECT_EQ(db.GetPlayerAbilityStats(p)->GetPosition(), 5);
        for (int s = 0; s < 26; ++s) EXPECT_NE(db.GetTeamStats(0)->GetSlot(s), p);
    }
    db.GetSearchCriteria().searchingTeam = -1;
}

TEST(StatsDatabaseLoad, CountsAreHeldWithinWhatTheFilesHold) {
    // stats.xml claims more than the files hold; the teams file holds 940.
    std::string stats =
        "<STATS><NUM_TEAMS>940</NUM_TEAMS><NUM_CLUB_TEAMS>940</NUM_CLUB_TEAMS><NUM_PLAYERS>50</NUM_PLAYERS>"
        "<NUM_PROFESSIONAL_PLAYERS>50</NUM_PROFESSIONAL_PLAYERS><NUM_PROFESSIONAL_KEEPERS>50</NUM_PROFESSIONAL_KEEPERS>"
        "<NUM_ABILITY_STATS_SETS>50</NUM_ABILITY_STATS_SETS><NUM_LIKENESS_STATS_SETS>50</NUM_LIKENESS_STATS_SETS>"
        "<NUM_KIT_STATS_SETS>9</NUM_KIT_STATS_SETS><NUM_FLAG_STATS_SETS>9</NUM_FLAG_STATS_SETS>"
        "<NUM_TEAM_NAMES>9</NUM_TEAM_NAMES><NUM_SHORT_TEAM_NAMES>0</NUM_SHORT_TEAM_NAMES>"
        "<NUM_SURNAMES>9</NUM_SURNAMES><NUM_FIRST_NAMES>9</NUM_FIRST_NAMES><TEAM_NAME_ENTRY_SIZE>8</TEAM_NAME_ENTRY_SIZE>"
        "<SHORT_TEAM_NAME_ENTRY_SIZE>8</SHORT_TEAM_NAME_ENTRY_SIZE><SURNAME_ENTRY_SIZE>8</SURNAME_ENTRY_SIZE>"
        "<FIRST_NAME_ENTRY_SIZE>8</FIRST_NAME_ENTRY_SIZE></STATS>";
    std::string names(8 * 3, 'A');  // three names of four characters, none ended
    testsupport::TestPack pack({{"stats/stats.xml", stats},
                                {"stats/teams_eng.dat", std::string(940 * 110, '\0')},
                                {"stats/players_eng.dat", std::string(10 * 16, '\0')},
                                {"stats/abilities.dat", std::string(4 * 30, '\0')},
                                {"stats/kits.dat", std::string(2 * 173, '\0')},
                                {"stats/team_names_full_eng.dat", names},
                                {"stats/first_names_ascii.dat", names}});
    ASSERT_TRUE(pack.Mounted());
    LoadDatabase();
    StatsDatabase& db = gStatsDatabase;
    EXPECT_EQ(db.GetNumTeams(), 935);
    EXPECT_EQ(db.GetNumPlayers(), 10);
    EXPECT_EQ(db.GetSizes().numProfessional[0], 10);
    EXPECT_EQ(db.GetNumAbilities(), 4);
    EXPECT_EQ(db.GetNumLikenesses(), 0);
    EXPECT_EQ(db.GetSizes().numKits, 2);
    EXPECT_EQ(db.GetSizes().numTeamNames, 3);
    EXPECT_EQ(db.GetTeamName(1)[3], 0);  // an entry ends inside itself
    EXPECT_EQ(db.GetLikenessStats(3), nullptr);
    EXPECT_EQ(db.GetTeamName(7), db.GetTeamName(0));
    db.ResetSearchCriteria();
    EXPECT_LE(db.Search(nullptr).size(), 10u);
}

// Bad sizes in stats.xml and missing tables are each reported in one line
// that names the file; the load goes on with what it has.
TEST(StatsDatabaseLoad, BadSizesAndMissingFilesAreReported) {
    const std::string stats =
        "<STATS><NUM_TEAMS>999999</NUM_TEAMS><NUM_PLAYERS>-1</NUM_PLAYERS><NUM_ABILITY_STATS_SETS>abc</NUM_ABILITY_STATS_SETS>"
        "<NUM_KIT_STATS_SETS>2</NUM_KIT_STATS_SETS><NUM_LIKENESS_STATS_SETS>5</NUM_LIKENESS_STATS_SETS></STATS>";
    testsupport::TestPack pack({{"stats/stats.xml", stats}, {"stats/kits.dat", std::string(2 * 173, '\0')}});
    ASSERT_TRUE(pack.Mounted());
    memtest::DebugCapture capture;
    LoadDatabase();
    const std::string out = capture.Text();
    auto lines = [&](const std::string& what) {
        int n = 0;
        for (std::size_t at = 0; (at = out.find(what, at)) != std::string::npos; at += what.size()) ++n;
        return n;
    };
    EXPECT_EQ(lines("stats\\stats.xml: "), 1) << out;
    for (const char* why : {"NUM_TEAMS is out of range", "NUM_PLAYERS is out of range", "NUM_ABILITY_STATS_SETS is not a number",
                            "NUM_CLUB_TEAMS missing"})
        EXPECT_EQ(lines(why), 1) << why << "\n" << out;
    EXPECT_EQ(lines("NUM_KIT_STATS_SETS"), 0) << out;
    for (const char* file : {"stats/teams_eng.dat is missing", "stats/players_eng.dat is missing",
                             "stats/headindex.dat is missing", "stats/OriginalPlayerRatings.dat is missing",
                             "stats/filenames.xml is missing", "stats/abilities.dat is missing"})
        EXPECT_EQ(lines(file), 1) << file << "\n" << out;
    EXPECT_EQ(lines("stats/kits.dat"), 0) << out;
    EXPECT_EQ(gStatsDatabase.GetNumTeams(), 0);
    EXPECT_EQ(gStatsDatabase.GetSizes().numKits, 2);
    EXPECT_EQ(gStatsDatabase.GetNumLikenesses(), 0);  // counted, but its file is missing
    gStatsDatabase.UnloadData();
}

// The file suffixes follow edition and language; the file-name table's
// flags come from the kit elements, with a badge for every national team.
TEST(StatsDatabaseLoad, SuffixesAndFileNameFlags) {
    const std::string stats =
        "<STATS><NUM_TEAMS>3</NUM_TEAMS><NUM_CLUB_TEAMS>1</NUM_CLUB_TEAMS><NUM_INTERNATIONAL_TEAMS>2</NUM_INTERNATIONAL_TEAMS>"
        "<NUM_FIRST_NAMES>1</NUM_FIRST_NAMES><FIRST_NAME_ENTRY_SIZE>8</FIRST_NAME_ENTRY_SIZE></STATS>";
    const std::string files =
        "<FILENAMES><TEAM><FILENAME>club</FILENAME><UNIQUE_KIT>BADGE</UNIQUE_KIT></TEAM>"
        "<TEAM><FILENAME>nation_with_a_name_longer_than_forty_characters</FILENAME><UNIQUE_KIT>SPONSOR</UNIQUE_KIT></TEAM>"
        "<TEAM><FILENAME>maker</FILENAME><PUMA>1</PUMA></TEAM></FILENAMES>";
    const std::string kanji = std::string("\x0e\x5c\x00\x00\x00\x00\x00\x00", 8);
    testsupport::TestPack pack({{"stats/stats.xml", stats},
                                {"stats/filenames.xml", files},
                                {"stats/teams_qev.dat", std::string(3 * 110, '\0')},
                                {"stats/teams_jap.dat", std::string(3 * 110, '\0')},
                                {"stats/first_names_jap.dat", kanji}});
    ASSERT_TRUE(pack.Mounted());
    struct Case {
        int language, edition;
        const char *data, *names;
    };
    for (const Case& c : {Case{1, 3, "qev", "fre"}, Case{0, 3, "qev", "dut"}, Case{4, 0, "ita", "ita"},
                          Case{2, 8, "usa", "ger"}, Case{0, 9, "jap", "jap"}, Case{3, 12, "eng", "eng"}}) {
        X5GameSettings::SetLanguageAndEdition(c.language, c.edition);
        gStatsDatabase.Initialise();
        EXPECT_STREQ(gStatsDatabase.GetDataSuffix(), c.data) << "edition " << c.edition;
        EXPECT_STREQ(gStatsDatabase.GetNameSuffix(), c.names) << "edition " << c.edition;
    }
    X5GameSettings::SetLanguageAndEdition(0, 9);
    gStatsDatabase.Initialise();
    gStatsDatabase.UnloadData();
    gStatsDatabase.LoadDataForOutgame();
    StatsDatabase& db = gStatsDatabase;
    ASSERT_EQ(db.GetNumTeams(), 3);
    EXPECT_EQ(db.GetFirstName(0)[0], 0x5c0e);  // the edition's own name table
    EXPECT_EQ(db.GetFileNameString(0)->m_Flags, 1);
    EXPECT_EQ(db.GetFileNameString(1)->m_Flags, 3);
    EXPECT_EQ(db.GetFileNameString(2)->m_Flags, 1 | 2 | 4);
    EXPECT_EQ(std::strlen(db.GetFileNameString(1)->m_Name), 40u);
    EXPECT_FALSE(db.HasUniqueKit(0));
    EXPECT_TRUE(db.HasUniqueKit(2));
    X5GameSettings::SetLanguageAndEdition(0, 0);
    gStatsDatabase.UnloadData();
}
