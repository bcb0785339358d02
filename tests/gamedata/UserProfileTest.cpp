// The user profile: the default save block byte for byte, the user records
// and their results, high scores, favourites, accounts, and what a hostile
// saved block is reduced to.
#include "foundation/MathUtil.h"
#include "gamedata/MatchData.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Block = std::vector<std::uint8_t>;

// Stores the low byte first whatever the host's byte order, so the offsets and bytes in these
// tests are those of the saved block. The vector's index operator checks no bounds, so a caller
// must keep all four bytes inside the block.
void Put32(Block& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
// Low byte first as well: 718 is 0x02CE and is stored as CE 02.
void Put16(Block& b, std::size_t at, std::uint16_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
// The inverse of Put32. Each byte is widened to unsigned 32 bits before the shift, so a top byte
// of 0x80 or more does not run into the sign bit of an int.
std::uint32_t Get32(const Block& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
// The float's bit pattern is copied rather than its value converted: 1.0f is 0x3F800000 and lands
// as 00 00 80 3F.
void PutFloat(Block& b, std::size_t at, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put32(b, at, bits);
}
// The header's sum: every byte after the header as a signed value.
void Seal(Block& b) {
    // Exactly the four tag characters are copied, without the literal's terminator, so byte 4,
    // where the sum starts, is not touched here.
    std::memcpy(b.data(), "P30N", 4);
    std::uint32_t sum = 0;
    // Starting at 8 leaves out both the tag and the sum itself. A byte of 0xFF is sign-extended
    // and takes one off, with unsigned wrap-around. Any later change to the body makes the sum
    // stale, so a test that edits a block has to call Seal last.
    for (std::size_t i = 8; i < b.size(); ++i) sum += std::uint32_t(std::int32_t(std::int8_t(b[i])));
    Put32(b, 4, sum);
}

// Comparing two of these blocks compares everything the profile writes out, which is how the tests
// below show that a call changed nothing.
Block Save(const UserProfile& profile) {
    Block b(UserProfile::kSaveSize);
    profile.WriteSaveBlock(b.data());
    return b;
}

// A fresh profile of the default language and version, its high scores
// drawn from a known state.
std::unique_ptr<UserProfile> NewProfile(std::uint32_t seed = 1234) {
    // The language comes first because default names and teams depend on it. The seed must come
    // directly before SetDefaults, which draws the high scores' random numbers; a draw in between
    // would shift them.
    X5GameSettings::SetLanguageAndEdition(0, 0);
    auto profile = std::make_unique<UserProfile>();
    MathUtil::SetSeed(seed);
    profile->SetDefaults();
    return profile;
}

// Language, edition and match data are globals, so they are put back both before and after each
// test. The global profile X5GameSettings::m_UserProfile is not reset here; a test that uses it
// has to set its defaults itself.
class UserProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        X5GameSettings::SetLanguageAndEdition(0, 0);
        gMatchData = MatchData();
    }
    void TearDown() override {
        X5GameSettings::SetLanguageAndEdition(0, 0);
        gMatchData = MatchData();
    }
};

// Builds the expected block by hand and compares it with what a fresh profile writes. The offsets
// chain together: eight records of 4928 bytes from 176 end at 39600, where the record count sits,
// and 28 pair entries of 36 bytes follow from 39604. Ten high scores of 28 bytes from 40616 end at
// their count at 40896. Changing the size of one table moves everything after it.
TEST_F(UserProfileTest, DefaultBlockIsTheDocumentedLayout) {
    auto profile = NewProfile(1234);

    // The expected block, written from the layout alone.
    Block e(UserProfile::kSaveSize, 0);
    // Twelve 32-bit values fill offsets 8 to 55, so the single bytes that follow begin at 56.
    const std::uint32_t settings[12] = {0, 1, 1, 0, 1, 6, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i) Put32(e, 8 + 4 * std::size_t(i), settings[i]);
    e[56] = 5;
    e[64] = 3;
    e[65] = 15;
    e[66] = 5;
    // 718 and 819 are the default teams expected for language 0 and version 0 in the next test,
    // here with the second team at the lower offset.
    Put16(e, 84, 718);
    Put16(e, 86, 819);
    Put32(e, 88, 11);
    Put32(e, 96, 1);
    for (std::size_t at : {100, 104, 108, 112, 116, 128, 156, 160, 168}) Put32(e, at, 1);
    PutFloat(e, 140, 1.0f);  // the commentator is heard
    PutFloat(e, 144, 1.0f);
    PutFloat(e, 148, 1.0f);
    Put32(e, 152, 2);
    // The name is stored in 16-bit units, so record 0 reads "PL1" and record 7 "PL8". The unit
    // after the digit stays zero from the block's initial fill and ends the text.
    for (int r = 0; r < 8; ++r) {
        const std::size_t rec = 176 + std::size_t(r) * 4928;
        Put16(e, rec, 'P');
        Put16(e, rec + 2, 'L');
        Put16(e, rec + 4, std::uint16_t('1' + r));
        Put32(e, rec + 8, 1);
        Put32(e, rec + 4908, 0xffff);
    }
    // The results entry index of each pair (a, b), a < b, in table order.
    int index[8][8] = {};
    // Pairs are numbered row by row: (0,1) is 0, (0,7) is 6, (1,2) is 7, (2,5) is 15 and (6,7) is
    // 27, which makes 28 entries.
    int k = 0;
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b) {
            // Both halves of the matrix are filled so that the next loop can look a pair up from
            // either user's side.
            index[a][b] = index[b][a] = k;
            Put16(e, 39604 + 36 * std::size_t(k), std::uint16_t(a));
            Put16(e, 39604 + 36 * std::size_t(k) + 16, std::uint16_t(b));
            ++k;
        }
    // From offset 12 each record lists its seven entry indices by opponent, leaving itself out.
    // Record 1 therefore holds 0, 7, 8, 9, 10, 11, 12.
    for (int r = 0; r < 8; ++r) {
        int n = 0;
        for (int other = 0; other < 8; ++other)
            if (other != r) Put32(e, 176 + std::size_t(r) * 4928 + 12 + 4 * std::size_t(n++), std::uint32_t(index[r][other]));
    }
    Put32(e, 39600, 8);
    // Restarts the generator from the seed given to NewProfile, so the draws below repeat those of
    // SetDefaults. That works only while both sides draw the same numbers in the same order.
    MathUtil::SetSeed(1234);
    for (int j = 0; j < 10; ++j) {
        const std::size_t at = 40616 + 28 * std::size_t(j);
        // The argument shrinks down the table through integer division: 5 for the first entry, 11
        // / 2, and 1 for the last, 2 / 2. The first draw is then the argument of the second, so
        // the two calls cannot be swapped.
        const std::uint32_t first = MathUtil::IntFastRand(std::uint32_t(11 - j) / 2);
        const std::uint32_t second = MathUtil::IntFastRand(first);
        e[at + 20] = std::uint8_t(first);
        e[at + 21] = std::uint8_t(second);
        // Scores run from 1000 down to 100 in steps of 100; the high-score tests below count on
        // these values.
        Put32(e, at + 24, std::uint32_t(1000 - 100 * j));
    }
    e[40896] = 10;
    const std::uint32_t tail[8] = {2, 0, 1, 2, 1, 1, 4, 2};
    for (int i = 0; i < 8; ++i) Put32(e, 41768 + 4 * std::size_t(i), tail[i]);

    Block got = Save(*profile);
    // The built-in names are the implementer's: copy them over, but they
    // must be terminated text inside their 20 bytes.
    for (int j = 0; j < 10; ++j) {
        const std::size_t at = 40616 + 28 * std::size_t(j);
        // These asserts must pass before the copy, since afterwards the names are equal by
        // construction and the comparison can say nothing about them.
        ASSERT_NE(got[at], 0) << "high score " << j << " has no name";
        ASSERT_EQ(got[at + 19], 0);
        std::memcpy(&e[at], &got[at], 20);
    }
    // Sealed only now because the sum also covers the names just copied in.
    Seal(e);
    ASSERT_EQ(got.size(), e.size());
    // The sizes are known to match, so the index stays inside both blocks. Stopping at the first
    // unequal byte reports one offset, which can be looked up in the layout above.
    for (std::size_t i = 0; i < e.size(); ++i)
        ASSERT_EQ(got[i], e[i]) << "first difference at offset " << i;
    EXPECT_EQ(profile->GetNumUserRecords(), 8);
}

// Expects one name prefix for each listed language and one pair of teams for each listed version
// and language. Language 9 gets the same "PL" as language 0.
TEST_F(UserProfileTest, DefaultNamesAndTeamsFollowLanguageAndVersion) {
    struct Case {
        int language;
        const char* name;
    } names[] = {{0, "PL3"}, {1, "J3"}, {3, "J3"}, {102, "J3"}, {2, "SP3"}, {4, "G3"}, {101, "S3"}, {107, "S3"}, {9, "PL3"}};
    for (const Case& c : names) {
        X5GameSettings::SetLanguageAndEdition(c.language, 0);
        std::uint16_t name[UserRecord::kNameLength + 1];
        // The index counts from 0, so 2 gives a name ending in 3. The buffer has one unit more
        // than kNameLength for the terminator that the loop below stops at.
        UserProfile::GetDefaultUserName(2, name);
        std::string text;
        for (int i = 0; name[i]; ++i) text += char(name[i]);
        EXPECT_EQ(text, c.name) << "language " << c.language;
    }
    // In the rows with version 0 the language decides the teams. The last row, version 5 with
    // language 1, expects the same teams as version 1.
    struct Teams {
        int version, language;
        short first, second;
    } teams[] = {{1, 0, 819, 797}, {2, 0, 729, 783}, {3, 0, 797, 822}, {4, 0, 721, 756}, {8, 0, 711, 825},
                 {9, 0, 743, 770}, {10, 0, 819, 743}, {11, 0, 719, 755}, {0, 2, 402, 538}, {0, 3, 735, 721},
                 {0, 4, 819, 772}, {0, 101, 822, 730}, {0, 102, 721, 735}, {0, 0, 819, 718}, {5, 1, 819, 797}};
    for (const Teams& t : teams) {
        // The language is set before the profile is built, and the teams are read without a call
        // to SetDefaults: a newly constructed profile must already answer with them.
        X5GameSettings::SetLanguageAndEdition(t.language, t.version);
        auto profile = std::make_unique<UserProfile>();
        EXPECT_EQ(profile->GetDefaultTeam1(), t.first) << "version " << t.version << " language " << t.language;
        EXPECT_EQ(profile->GetDefaultTeam2(), t.second) << "version " << t.version << " language " << t.language;
    }
}

// Starts from the ten default scores, 1000 down to 100, and each insert works on the table the
// previous one left, so the order of the steps matters.
TEST_F(UserProfileTest, HighScoresRankNewScoresAboveEqualOnes) {
    auto profile = NewProfile();
    auto entry = [](const char* name, std::int32_t score) {
        HighScoreEntry e{};
        // The entry starts zeroed and at most size minus one characters are copied, so the last
        // byte stays zero and the name is terminated.
        std::strncpy(e.m_Name, name, sizeof e.m_Name - 1);
        e.m_Score = score;
        return e;
    };
    // A full table: a tie takes the place above the equal score and the
    // tenth falls off.
    EXPECT_TRUE(profile->IsHighScore(500));
    // Five scores, 1000 to 600, are above 500, so the new entry lands at index 5 and the old 500
    // moves to 6. The 100 drops out, which leaves 200 in the last place.
    EXPECT_EQ(profile->InsertHighScore(entry("TIE", 500)), 5);
    EXPECT_STREQ(profile->GetHighScore(5).m_Name, "TIE");
    EXPECT_EQ(profile->GetHighScore(6).m_Score, 500);
    EXPECT_EQ(profile->GetHighScore(9).m_Score, 200);
    EXPECT_EQ(profile->GetNumHighScores(), 10);
    // Equal to the last still enters, in the last place.
    EXPECT_EQ(profile->InsertHighScore(entry("LAST", 200)), 9);
    EXPECT_STREQ(profile->GetHighScore(9).m_Name, "LAST");
    // Below all ten of a full table: refused, the table unchanged.
    EXPECT_FALSE(profile->IsHighScore(199));
    EXPECT_EQ(profile->InsertHighScore(entry("LOW", 199)), UserProfile::kHighScoreRefused);
    EXPECT_STREQ(profile->GetHighScore(9).m_Name, "LAST");
    // The best score goes first.
    EXPECT_EQ(profile->InsertHighScore(entry("TOP", 5000)), 0);
    EXPECT_EQ(profile->GetHighScore(1).m_Score, 1000);

    // A name filling all 20 bytes is kept terminated.
    HighScoreEntry longName{};
    std::memset(longName.m_Name, 'X', sizeof longName.m_Name);
    longName.m_Score = 900;
    // The table now begins 5000, 1000, 900. A second 900 goes above the old one, at index 2.
    EXPECT_EQ(profile->InsertHighScore(longName), 2);
    EXPECT_EQ(std::strlen(profile->GetHighScore(2).m_Name), 19u);
}

TEST_F(UserProfileTest, HighScoresOfATableThatIsNotFull) {
    auto profile = NewProfile();
    // A save with three entries: the count grows with each insert.
    Block b = Save(*profile);
    // Only the count is lowered; the bytes of the other seven entries stay in the block but no
    // longer take part. The count is covered by the sum, hence the new seal.
    b[40896] = 3;
    Seal(b);
    ASSERT_TRUE(profile->ReadSaveBlock(b.data(), b.size()));
    HighScoreEntry low{};
    low.m_Score = 1;
    EXPECT_TRUE(profile->IsHighScore(1));
    // A score of 1 is below 1000, 900 and 800, yet a table with room takes it at the first free
    // index, 3.
    EXPECT_EQ(profile->InsertHighScore(low), 3);
    EXPECT_EQ(profile->GetNumHighScores(), 4);
}

TEST_F(UserProfileTest, FavouritesKeepTheMostRecentFirst) {
    auto profile = NewProfile();
    // Reads the list through the public getters on each call, so it shows the profile's state at
    // that moment.
    auto list = [&] {
        std::vector<short> teams;
        for (int i = 0; i < profile->GetNumberOfOfflineExhibitionFavourites(); ++i)
            teams.push_back(profile->GetOfflineExhibitionFavourite(i));
        return teams;
    };
    profile->AddOfflineExhibitionFavourite(5);
    // Adding the team already in front must leave one entry, not two.
    profile->AddOfflineExhibitionFavourite(5);
    EXPECT_EQ(list(), (std::vector<short>{5}));
    profile->AddOfflineExhibitionFavourite(7);
    profile->AddOfflineExhibitionFavourite(9);
    profile->AddOfflineExhibitionFavourite(7);  // moves to the front
    EXPECT_EQ(list(), (std::vector<short>{7, 9, 5}));
    // Eight new teams join the three in the list, one more than the ten places, so 5, the oldest,
    // drops out when 107 is added.
    for (short t = 100; t < 108; ++t) profile->AddOfflineExhibitionFavourite(t);
    EXPECT_EQ(list(), (std::vector<short>{107, 106, 105, 104, 103, 102, 101, 100, 7, 9}));
    profile->AddOfflineExhibitionFavourite(200);  // an eleventh team drops the oldest
    EXPECT_EQ(list(), (std::vector<short>{200, 107, 106, 105, 104, 103, 102, 101, 100, 7}));
    profile->AddOfflineExhibitionFavourite(7);  // the last moves to the front, nothing drops
    EXPECT_EQ(list(), (std::vector<short>{7, 200, 107, 106, 105, 104, 103, 102, 101, 100}));
    // An index at or past the end, or a negative one, gives 0 instead of reading outside the list.
    EXPECT_EQ(profile->GetOfflineExhibitionFavourite(10), 0);
    EXPECT_EQ(profile->GetOfflineExhibitionFavourite(-1), 0);
    // The online list is its own.
    EXPECT_EQ(profile->GetNumberOfOnlineExhibitionFavourites(), 0);
    profile->AddOnlineExhibitionFavourite(3);
    EXPECT_EQ(profile->GetOnlineExhibitionFavourite(0), 3);
}

// The goals follow the order of the users in the call, but a pair has one entry, kept with the
// lower index first. The result 3-1 for user 5 over user 2 is therefore stored with 1 goal for the
// first user and 3 for the second.
TEST_F(UserProfileTest, ResultsBetweenUsersInEitherOrder) {
    auto profile = NewProfile();
    // User 5 beats user 2: the entry (2, 5) holds 2 first.
    profile->RecordResultBetweenUsers(5, 2, 3, 1);
    UserRecordStat* stat = profile->GetUserRecordStat(2, 5);
    // GetUserRecordStatsEnd is the answer for a pair that does not exist, so it has to be ruled
    // out before the pointer is used. The same pointer is read again after the draw, as the entry
    // is updated in place.
    ASSERT_NE(stat, profile->GetUserRecordStatsEnd());
    EXPECT_EQ(stat, profile->GetUserRecordStat(5, 2));
    EXPECT_EQ(stat->m_FirstUser, 2);
    EXPECT_EQ(stat->m_FirstGoals, 1);
    EXPECT_EQ(stat->m_FirstLosses, 1);
    EXPECT_EQ(stat->m_SecondGoals, 3);
    EXPECT_EQ(stat->m_SecondWins, 1);
    EXPECT_EQ(stat->m_MatchesPlayed, 1);
    EXPECT_EQ(profile->GetUserRecord(5).GetWins(), 1);
    EXPECT_EQ(profile->GetUserRecord(2).GetLosses(), 1);
    EXPECT_EQ(profile->GetUserRecord(5).GetGoalsAgainst(), 1);

    // A 2-2 draw: goals and matches, no win or loss.
    profile->RecordResultBetweenUsers(2, 5, 2, 2);
    // The goals add up over both matches: 1 + 2 for user 2 and 3 + 2 for user 5.
    EXPECT_EQ(stat->m_FirstGoals, 3);
    EXPECT_EQ(stat->m_SecondGoals, 5);
    // The one decided match counts twice in the pair, as a win on one side and a loss on the
    // other; the draw adds nothing.
    EXPECT_EQ(stat->m_FirstWins + stat->m_FirstLosses + stat->m_SecondWins + stat->m_SecondLosses, 2);
    EXPECT_EQ(stat->m_MatchesPlayed, 2);
    EXPECT_EQ(profile->GetUserRecord(2).GetMatchesAgainstUsers(), 2);
    EXPECT_EQ(profile->GetUserRecord(2).GetWins() + profile->GetUserRecord(2).GetLosses(), 1);

    // The same user twice, or a user beyond the table, records nothing.
    Block before = Save(*profile);
    profile->RecordResultBetweenUsers(3, 3, 1, 0);
    // Valid users are 0 to 7, so 8 is the first index beyond the table.
    profile->RecordResultBetweenUsers(3, 8, 1, 0);
    EXPECT_EQ(Save(*profile), before);
    EXPECT_EQ(profile->GetUserRecordStat(3, 3), profile->GetUserRecordStatsEnd());
}

TEST_F(UserProfileTest, IteratorsGiveOnlyPairsOfUsersInUse) {
    auto profile = NewProfile();
    // The iterator is taken by value and run to its end, so every count needs a newly made one.
    auto count = [](UserRecordStatIterator it) {
        int n = 0;
        while (it.GetNextRecordStat()) ++n;
        return n;
    };
    // Eight users form 8 * 7 / 2 = 28 pairs, and one user has 7 of them. With user 6 out of use
    // the numbers fall to 7 * 6 / 2 = 21 and 6. A user who is not in use, or is beyond the table,
    // has none.
    EXPECT_EQ(count(UserRecordStatIterator(*profile)), 28);
    EXPECT_EQ(count(UserRecordStatIterator(*profile, 4)), 7);
    profile->GetUserRecord(6).SetInUse(false);
    EXPECT_EQ(count(UserRecordStatIterator(*profile)), 21);
    EXPECT_EQ(count(UserRecordStatIterator(*profile, 4)), 6);
    EXPECT_EQ(count(UserRecordStatIterator(*profile, 6)), 0);
    EXPECT_EQ(count(UserRecordStatIterator(*profile, 9)), 0);
}

TEST_F(UserProfileTest, ClearingARecordDetachesItsPads) {
    // The match data's pads copy their settings into the program's profile.
    UserProfile* profile = &X5GameSettings::m_UserProfile;
    // The fixture does not reset this global profile, so the test begins by giving it known
    // contents.
    profile->SetDefaults();
    profile->RecordResultBetweenUsers(3, 1, 2, 0);
    UserRecord& user = profile->GetUserRecord(3);
    // Pads 0 and 4 play as user record 3; pad 2 as record 1.
    gMatchData.SetPadUser(0, 4);
    gMatchData.SetPadUser(4, 4);
    gMatchData.SetPadUser(2, 2);
    gMatchData.SetPadConfig(4, 3);
    gMatchData.SetPadVibration(4, true, false, true);
    EXPECT_EQ(user.GetPadConfig(), 3);
    // A value other than the default makes the later check meaningful: record 0 can only read 0
    // again if resetting pad 0 wrote to it.
    profile->GetUserRecord(0).SetPadConfig(9);

    profile->ClearUserRecord(3);
    EXPECT_EQ(gMatchData.GetPadUser(0), 1);  // back to the first user
    // Pad 4 ends with 0, which stands for no record in numbering from 1, while pad 0 returns to
    // user 1. Pad 2 played as another record and keeps its user.
    EXPECT_EQ(gMatchData.GetPadUser(4), 0);
    EXPECT_EQ(gMatchData.GetPadUser(2), 2);
    EXPECT_EQ(gMatchData.GetPadConfig(4), 0);
    EXPECT_FALSE(gMatchData.GetPadVibration(4));
    EXPECT_EQ(profile->GetUserRecord(0).GetPadConfig(), 0);  // pad 0's reset reached record 0
    EXPECT_EQ(user.GetMatchesAgainstUsers(), 0);
    EXPECT_EQ(user.GetWins(), 0);
    EXPECT_EQ(user.GetSeasonValue(), 0xffff);
    EXPECT_EQ(profile->GetUserRecordStat(3, 1)->m_MatchesPlayed, 0);
    EXPECT_EQ(profile->GetUserRecordStat(3, 1)->m_FirstUser, 1);  // the pair is kept
}

TEST_F(UserProfileTest, ManagementEntriesAreReusedFromTheFortyNinth) {
    auto profile = NewProfile();
    UserRecord& user = profile->GetUserRecord(0);
    for (int i = 0; i < 49; ++i) {
        TeamRecordStats* entry = user.AddTotalManagementStat();
        // New entries are handed out in table order, each directly after the last one.
        ASSERT_EQ(entry, user.GetTotalManagementStatsBegin() + i);
        entry->m_TeamId = std::uint16_t(i);
    }
    // Every entry ranks the same, so the first one is the lowest.
    EXPECT_EQ(user.AddTotalManagementStat(), user.GetTotalManagementStatsBegin());
    EXPECT_EQ(user.GetNumTotalManagementStats(), 49);
}

TEST_F(UserProfileTest, AccountNamesAreCutToTheirField) {
    auto profile = NewProfile();
    const std::string longName(80, 'n');
    unsigned char password[BxtAccount::kPasswordSize];
    for (int i = 0; i < BxtAccount::kPasswordSize; ++i) password[i] = std::uint8_t(i + 1);
    profile->AddBxtAccountEntry(1, longName.c_str(), password);
    // A reference into the profile, so the state checks below see each change: 2 with name and
    // password, 1 with a name alone, 0 once the entry is deleted.
    const BxtAccount& account = profile->GetBxtAccount(1);
    EXPECT_EQ(std::string(account.m_Name), std::string(30, 'n'));
    // The password is compared as raw bytes over its full size, not as text.
    EXPECT_EQ(std::memcmp(account.m_Password, password, sizeof password), 0);
    EXPECT_EQ(account.m_State, 2);
    profile->DeleteBxtAccountPassword(1);
    EXPECT_EQ(account.m_State, 1);
    profile->DeleteBxtAccountEntry(1);
    EXPECT_EQ(account.m_State, 0);
    profile->AddBxtAccountUsername(2, "player");
    EXPECT_EQ(profile->GetBxtAccount(2).m_State, 1);
    // A slot beyond the four changes nothing.
    Block before = Save(*profile);
    profile->AddBxtAccountEntry(4, "x", password);
    profile->DeleteBxtAccountEntry(200);
    EXPECT_EQ(Save(*profile), before);
    // The slot sits in the block: name, password, state.
    Block b = Save(*profile);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[41364 + 200])), "player");
    // Slots are 100 bytes apart from 41364, so slot 2 starts 200 bytes in, with its state at byte
    // 96 of the slot.
    EXPECT_EQ(Get32(b, 41364 + 200 + 96), 1u);
}

// Damaged values under a matching tag, size and sum must be accepted and corrected during the
// read, not refused. The second half then calls the methods that use those counts and indices.
TEST_F(UserProfileTest, HostileCountsAreBroughtInsideTheirTables) {
    auto profile = NewProfile();
    Block b = Save(*profile);
    Put32(b, 39600, 200);                   // records in use
    Put32(b, 176 + 2100, 0xffffffff);       // trophy saves of record 0
    Put32(b, 176 + 4904, 5000);             // management entries of record 0
    // The first results index of record 1, which must come back below 28 because it selects one of
    // the 28 pair entries.
    Put32(b, 176 + 4928 + 12, 0x7fffffff);  // a results index of record 1
    Put16(b, 39604, 0xffff);                // the first user of a pair
    Put16(b, 39604 + 16, 40000);
    b[40896] = 0x7f;                        // high scores
    Put32(b, 41304, 1000000);               // purchased rewards
    Put32(b, 41328, 9999);                  // favourites
    // The highest bit alone would be negative as a signed number; the online list is still
    // expected to hold 10, like any other count that is too large.
    Put32(b, 41352, 0x80000000u);
    Put32(b, 41364 + 96, 77);               // account state
    std::memset(&b[41364], 'a', 31);        // an unterminated account name
    std::memset(&b[176], 0x41, 8);          // an unterminated user name
    std::memset(&b[40616], 'b', 20);        // an unterminated high-score name
    // Without a new sum the block would be refused as a whole and none of the corrections would be
    // reached.
    Seal(b);
    ASSERT_TRUE(profile->ReadSaveBlock(b.data(), b.size()));

    EXPECT_EQ(profile->GetNumUserRecords(), 8);
    UserRecord& user = profile->GetUserRecord(0);
    EXPECT_EQ(user.GetNumTrophySaves(), UserRecord::kTrophySaves);
    EXPECT_EQ(user.GetNumTotalManagementStats(), UserRecord::kManagementStats);
    EXPECT_LT(profile->GetUserRecord(1).GetResultsEntryIndex(0), 28u);
    // The pair's users are restored from the entry's place in the table: entry 0 belongs to users
    // 0 and 1 whatever the block said.
    EXPECT_EQ(profile->GetUserRecordStatsBegin()->m_FirstUser, 0);
    EXPECT_EQ(profile->GetUserRecordStatsBegin()->m_SecondUser, 1);
    EXPECT_EQ(profile->GetNumHighScores(), 10);
    EXPECT_EQ(profile->GetNumPurchasedRewards(), UserProfile::kPurchasedRewards);
    EXPECT_EQ(profile->GetNumberOfOfflineExhibitionFavourites(), 10);
    EXPECT_EQ(profile->GetNumberOfOnlineExhibitionFavourites(), 10);
    EXPECT_EQ(profile->GetBxtAccount(0).m_State, 0);
    // All 31 bytes of the field were filled, so a length of 30 shows that the last one was turned
    // into a terminator.
    EXPECT_EQ(std::strlen(profile->GetBxtAccount(0).m_Name), 30u);
    EXPECT_EQ(user.GetName()[UserRecord::kNameLength], 0);
    EXPECT_EQ(std::strlen(profile->GetHighScore(0).m_Name), 19u);

    // Everything that walks the tables stays inside them.
    EXPECT_EQ(user.GetTotalManagementStatsEnd() - user.GetTotalManagementStatsBegin(), UserRecord::kManagementStats);
    // The returned values are ignored; what counts is that these calls run while the tables stand
    // at their limits.
    user.GetTrophySave(12345, -1);
    user.AddTotalManagementStat();
    profile->AddOfflineExhibitionFavourite(42);
    EXPECT_EQ(profile->GetOfflineExhibitionFavourite(0), 42);
    // Refused because the corrected count already equals the table's capacity.
    EXPECT_FALSE(profile->AddPurchasedReward(3));
    profile->ClearPurchasedRewards();
    EXPECT_EQ(profile->GetNumPurchasedRewards(), 0);
    // Reaches the pair through the users whose index and entry were damaged above, so it also
    // shows that the two fit together again.
    profile->RecordResultBetweenUsers(1, 0, 1, 0);
    EXPECT_EQ(profile->GetUserRecordStat(0, 1)->m_MatchesPlayed, 1);
    UserRecordStatIterator it(*profile, 1);
    int n = 0;
    while (it.GetNextRecordStat()) ++n;
    EXPECT_EQ(n, 7);
}

TEST_F(UserProfileTest, RefusedBlocksLeaveTheProfileUnchanged) {
    auto profile = NewProfile();
    profile->AddOfflineExhibitionFavourite(12);
    const Block before = Save(*profile);
    Block good = before;
    // The changed balance makes this block differ from the profile, so an accepted block can be
    // told from a refused one.
    Put32(good, 40900, 777);
    Seal(good);

    Block flipped = good;
    // Flipping this bit changes the byte's signed value by 16 in one direction or the other, so
    // the sum is certain to differ.
    flipped[20000] ^= 0x10;  // the sum no longer matches
    Block wrongTag = good;
    // The tag lies outside the sum, so the sum still matches and only the tag check can refuse
    // this block.
    wrongTag[0] = 'X';
    Block shortBlock(good.begin(), good.end() - 1);
    Block longBlock = good;
    // A zero byte adds nothing to the sum, so only the size can give this block away.
    longBlock.push_back(0);
    for (const Block* bad : {&flipped, &wrongTag, &shortBlock, &longBlock}) {
        EXPECT_FALSE(profile->ReadSaveBlock(bad->data(), bad->size()));
        // Checked after every refusal, so a read that had copied part of a block before refusing
        // it would show up here.
        EXPECT_EQ(Save(*profile), before);
    }
    EXPECT_FALSE(profile->ReadSaveBlock(nullptr, UserProfile::kSaveSize));
    ASSERT_TRUE(profile->ReadSaveBlock(good.data(), good.size()));
    EXPECT_EQ(profile->GetTokenBalance(), 777);
    // Writing the accepted block out again must give the same bytes, header included, so nothing
    // valid was altered by the corrections made on reading.
    EXPECT_EQ(Save(*profile), good);
}

}  // namespace
