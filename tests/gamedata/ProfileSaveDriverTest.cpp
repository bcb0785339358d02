// Saving the profile to the memory-card folder and loading it back after a
// restart; damaged, cut and missing saves; names that would leave the card.
#include "gamedata/ProfileSaveDriver.h"
#include "gamedata/RewardHandler.h"
#include "gamedata/X5GameSettings.h"
#include "platform/host/HostConfig.h"
#include "platform/memcard/MemCard.h"
#include "support/TestFiles.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Serialises the global profile into its save image, so that two whole profile states can be
// compared with one vector compare. WriteSaveBlock is given no length, so the buffer must already
// hold kSaveSize bytes.
std::vector<std::uint8_t> Block() {
    std::vector<std::uint8_t> b(UserProfile::kSaveSize);
    X5GameSettings::m_UserProfile.WriteSaveBlock(b.data());
    return b;
}

// Each test gets its own card folder inside a temporary directory and starts from a default
// profile and an empty reward handler. The host config, the profile and the handler are globals,
// so TearDown has to put them back for the tests that follow.
class ProfileSaveDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_SavedCard = GetHostConfig().memcardDir;
        GetHostConfig().memcardDir = m_Dir.Path("card");
        X5GameSettings::SetLanguageAndEdition(0, 0);
        gRewardHandler = RewardHandler();
        X5GameSettings::m_UserProfile.SetDefaults();
    }
    void TearDown() override {
        GetHostConfig().memcardDir = m_SavedCard;
        gRewardHandler = RewardHandler();
        X5GameSettings::m_UserProfile.SetDefaults();
    }
    // What a restart gives before anything is loaded.
    static void Restart() {
        // Both resets are needed: the running token balance sits in the handler, not in the
        // profile, and would otherwise carry over the restart.
        gRewardHandler = RewardHandler();
        X5GameSettings::m_UserProfile.SetDefaults();
    }

    testsupport::TempDir m_Dir;
    std::string m_SavedCard;
};

TEST_F(ProfileSaveDriverTest, AProfileSurvivesARestart) {
    UserProfile& profile = X5GameSettings::m_UserProfile;
    profile.AddOfflineExhibitionFavourite(819);
    profile.RecordResultBetweenUsers(0, 1, 4, 2);
    profile.AddBxtAccountUsername(0, "someone");
    profile.SetOptionWord(UserProfile::kWideScreen, 1);
    profile.SetOptionWord(UserProfile::kOnlineOption, 7);  // not touched by the defaults
    gRewardHandler.AddTokens(1234);

    ASSERT_EQ(ProfileSaveDriver::SaveProfile(), ProfileSaveDriver::RESULT_OK);
    // Taken after the save and compared with the file, which shows that the file is the bare block
    // with nothing around it. The token balance travels in that block too, as the handler has its
    // 1234 again after the load.
    const std::vector<std::uint8_t> saved = Block();
    EXPECT_EQ(testsupport::ReadFile(m_Dir.Path("card/GAMEDATA/PROFILE.BIN")), saved);

    Restart();
    // Guards the comparison after the load: if the restart had left the block as it was, equal
    // blocks would prove nothing.
    ASSERT_NE(Block(), saved);
    ASSERT_EQ(ProfileSaveDriver::LoadProfile(), ProfileSaveDriver::RESULT_OK);
    EXPECT_EQ(Block(), saved);
    EXPECT_EQ(gRewardHandler.GetCurrentAmountOfKOBTokens(), 1234);
    EXPECT_EQ(profile.GetOfflineExhibitionFavourite(0), 819);
    EXPECT_EQ(profile.GetOptionWord(UserProfile::kOnlineOption), 7);
}

TEST_F(ProfileSaveDriverTest, DamagedOrCutSavesAreRefused) {
    ASSERT_EQ(ProfileSaveDriver::SaveProfile(), ProfileSaveDriver::RESULT_OK);
    const std::string file = m_Dir.Path("card/GAMEDATA/PROFILE.BIN");
    const std::vector<std::uint8_t> good = testsupport::ReadFile(file);

    X5GameSettings::m_UserProfile.AddOfflineExhibitionFavourite(5);
    gRewardHandler.AddTokens(50);
    Restart();
    const std::vector<std::uint8_t> defaults = Block();

    std::vector<std::uint8_t> flipped = good;
    // One bit changes and the length stays right, so only a check over the contents can find it.
    // The index relies on the save being longer than 30000 bytes.
    flipped[30000] ^= 0x01;
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + 20000);
    std::vector<std::uint8_t> longer = good;
    // The 100 added bytes are zeros behind an intact save, so the load has to look at the file's
    // full length and not just at the part it needs.
    longer.resize(good.size() + 100);
    for (const auto* bad : {&flipped, &cut, &longer}) {
        ASSERT_TRUE(testsupport::WriteFile(file, *bad));
        EXPECT_EQ(ProfileSaveDriver::LoadProfile(), ProfileSaveDriver::RESULT_DAMAGED);
        // A refused load must not leave half of the file behind: the profile is still byte for
        // byte the default one, and the balance is still 0.
        EXPECT_EQ(Block(), defaults);
        EXPECT_EQ(gRewardHandler.GetCurrentAmountOfKOBTokens(), 0);
    }
}

TEST_F(ProfileSaveDriverTest, MissingSaveOrCard) {
    EXPECT_EQ(ProfileSaveDriver::LoadProfile(), ProfileSaveDriver::RESULT_NO_SAVE);
    // An empty folder path stands for no card at all, which is told apart from a card without a
    // save. TearDown puts the path back.
    GetHostConfig().memcardDir.clear();
    EXPECT_EQ(ProfileSaveDriver::LoadProfile(), ProfileSaveDriver::RESULT_NO_CARD);
    EXPECT_EQ(ProfileSaveDriver::SaveProfile(), ProfileSaveDriver::RESULT_NO_CARD);
}

// The season save's file beside the profile: its bytes back as written, and
// the card's faults as the profile's.
TEST_F(ProfileSaveDriverTest, ASeasonSaveGoesToTheCardAndBack) {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(ProfileSaveDriver::LoadSeason(bytes), ProfileSaveDriver::RESULT_NO_SAVE);
    EXPECT_TRUE(bytes.empty());
    // Saving no bytes is refused with the write's own error, although the card is there.
    EXPECT_EQ(ProfileSaveDriver::SaveSeason({}), ProfileSaveDriver::RESULT_WRITE_FAILED);
    std::vector<std::uint8_t> season(70000);
    // The values run 3, 10, 17 and so on. As 7 is odd, the pattern repeats only every 256 bytes,
    // so a block shifted by less than that would not compare equal. The length of 70000 is also
    // more than 16 bits can count.
    for (std::size_t i = 0; i < season.size(); ++i) season[i] = std::uint8_t(i * 7 + 3);
    ASSERT_EQ(ProfileSaveDriver::SaveSeason(season), ProfileSaveDriver::RESULT_OK);
    ASSERT_EQ(ProfileSaveDriver::LoadSeason(bytes), ProfileSaveDriver::RESULT_OK);
    EXPECT_EQ(bytes, season);
    // An empty file reads as damaged, with no bytes.
    ASSERT_EQ(kvoMcWriteFile(ProfileSaveDriver::kSeasonFile, "", 0), KVO_MC_OK);
    // The vector still holds the 70000 bytes of the load before, so a failed load has to empty it
    // and not merely leave it alone.
    EXPECT_EQ(ProfileSaveDriver::LoadSeason(bytes), ProfileSaveDriver::RESULT_DAMAGED);
    EXPECT_TRUE(bytes.empty());
    GetHostConfig().memcardDir.clear();
    EXPECT_EQ(ProfileSaveDriver::SaveSeason(season), ProfileSaveDriver::RESULT_NO_CARD);
    EXPECT_EQ(ProfileSaveDriver::LoadSeason(bytes), ProfileSaveDriver::RESULT_NO_CARD);
}

TEST_F(ProfileSaveDriverTest, CardNamesStayInsideTheCard) {
    const char data[] = "abc";
    // The first name climbs out at once. The second enters one folder and climbs two, which ends
    // in the same place, so looking only at the start of a name would not be enough.
    EXPECT_EQ(kvoMcWriteFile("../outside.bin", data, 3), KVO_MC_BAD_NAME);
    EXPECT_EQ(kvoMcWriteFile("GAMEDATA/../../outside.bin", data, 3), KVO_MC_BAD_NAME);
    EXPECT_EQ(kvoMcWriteFile("", data, 3), KVO_MC_BAD_NAME);
    // The card is the folder "card" inside m_Dir, so a name that climbed one level would have put
    // the file exactly here.
    EXPECT_FALSE(m_Dir.Exists("outside.bin"));
    // A save replaces the old one whole; a buffer too small reads nothing.
    ASSERT_EQ(kvoMcWriteFile("SLOT/A.BIN", data, 3), KVO_MC_OK);
    // Shorter than the first write on purpose: if the old bytes were kept past the new end, the
    // read below would give three bytes, "xyc".
    ASSERT_EQ(kvoMcWriteFile("SLOT/A.BIN", "xy", 2), KVO_MC_OK);
    // Zeroed so that the two bytes read are followed by a terminator when the buffer is made into
    // a string.
    char buffer[8] = {};
    // The lower-case name finds the file written in upper case. On success the result is the
    // number of bytes read.
    EXPECT_EQ(kvoMcReadFile("slot/a.bin", buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(buffer), "xy");
    EXPECT_EQ(kvoMcReadFile("SLOT/A.BIN", buffer, 1), KVO_MC_TOO_LARGE);
    EXPECT_EQ(kvoMcDeleteFile("SLOT/A.BIN"), KVO_MC_OK);
    EXPECT_EQ(kvoMcReadFile("SLOT/A.BIN", buffer, sizeof buffer), KVO_MC_NO_FILE);
}

}  // namespace

namespace {

// Adds the same redirected card folder to the tiny world, whose teams give the customisations
// something to rename.
class CustomisationSaveTest : public worldtest::TinyWorldOverlay {
protected:
    void SetUp() override {
        worldtest::TinyWorldOverlay::SetUp();
        m_SavedCard = GetHostConfig().memcardDir;
        GetHostConfig().memcardDir = m_Dir.Path("card");
    }
    void TearDown() override {
        GetHostConfig().memcardDir = m_SavedCard;
        // The database is global, so a renamed team would still be renamed in later tests.
        gStatsDatabase.ClearCustomisations();
    }
    testsupport::TempDir m_Dir;
    std::string m_SavedCard;
};

// Copies zero-terminated 16-bit text into a string that can be compared and printed. A null
// pointer gives an empty string, so a missing name fails a comparison and does not crash the test.
std::u16string Name(const unsigned short* text) {
    std::u16string s;
    for (; text && *text; ++text) s += char16_t(*text);
    return s;
}

TEST_F(CustomisationSaveTest, CustomisationsSurviveARestart) {
    const unsigned short name[] = {'R', 'e', 'n', 'a', 'm', 'e', 'd', 0};
    ASSERT_EQ(gStatsDatabase.CustomiseFullTeamName(1, name), 1);
    ASSERT_EQ(Name(gStatsDatabase.GetTeamTeamName(1)), u"Renamed");
    ASSERT_EQ(ProfileSaveDriver::SaveCustomisation(), ProfileSaveDriver::RESULT_OK);

    gStatsDatabase.ClearCustomisations();
    ASSERT_NE(Name(gStatsDatabase.GetTeamTeamName(1)), u"Renamed");
    ASSERT_EQ(ProfileSaveDriver::LoadCustomisation(), ProfileSaveDriver::RESULT_OK);
    // Both successful loads in this test are followed by this call before the name is read; keep
    // that order when adding checks.
    gStatsDatabase.LoadDataForOutgame();
    EXPECT_EQ(Name(gStatsDatabase.GetTeamTeamName(1)), u"Renamed");

    // A flipped byte inside a record is found by the file's check: the
    // defaults are kept.
    const std::string file = m_Dir.Path("card/GAMEDATA/CUSTOM.BIN");
    const std::vector<std::uint8_t> saved = testsupport::ReadFile(file);
    std::vector<std::uint8_t> flipped = saved;
    ASSERT_GT(flipped.size(), 1000u);
    // The file keeps its length, so the size alone cannot give the damage away.
    flipped[StatsDatabase::kTeamFlagBytes + 8] ^= 0x20;
    ASSERT_TRUE(testsupport::WriteFile(file, flipped));
    // The outcome differs from that of the cut file further down: a failed check leaves the
    // defaults in place, while a wrong length leaves the current customisations.
    EXPECT_EQ(ProfileSaveDriver::LoadCustomisation(), ProfileSaveDriver::RESULT_DAMAGED);
    EXPECT_NE(Name(gStatsDatabase.GetTeamTeamName(1)), u"Renamed");
    // A save made before the check (its last word unused) still loads.
    std::vector<std::uint8_t> unchecked = saved;
    // Four bytes of 0xff at the end mean that no check was stored, so this value must go on being
    // accepted without a comparison.
    std::fill(unchecked.end() - 4, unchecked.end(), 0xff);
    ASSERT_TRUE(testsupport::WriteFile(file, unchecked));
    ASSERT_EQ(ProfileSaveDriver::LoadCustomisation(), ProfileSaveDriver::RESULT_OK);
    gStatsDatabase.LoadDataForOutgame();
    EXPECT_EQ(Name(gStatsDatabase.GetTeamTeamName(1)), u"Renamed");
    // Puts the intact save back, so that the next step cuts a good file and its length is the only
    // thing wrong with it.
    ASSERT_TRUE(testsupport::WriteFile(file, saved));

    // A cut file is refused and the customisations stay.
    std::vector<std::uint8_t> bytes = testsupport::ReadFile(file);
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(testsupport::WriteFile(file, bytes));
    EXPECT_EQ(ProfileSaveDriver::LoadCustomisation(), ProfileSaveDriver::RESULT_DAMAGED);
    EXPECT_EQ(Name(gStatsDatabase.GetTeamTeamName(1)), u"Renamed");
}

}  // namespace
