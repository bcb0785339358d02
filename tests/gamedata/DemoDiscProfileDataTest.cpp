// The demo disc's settings, stadium, trophy, reward, cheat, language, text
// and weather files read by the game's own readers.
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "gamedata/CheatHandler.h"
#include "gamedata/Languages.h"
#include "gamedata/RewardHandler.h"
#include "gamedata/SkuManager.h"
#include "gamedata/Stadiums.h"
#include "gamedata/TrophyStore.h"
#include "gamedata/WeatherBehaviour.h"
#include "gamedata/X5GameSettings.h"
#include "foundation/TextSystem.h"
#include "platform/host/HostConfig.h"
#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Runs the game's own readers over the files of a real demo disc and checks what they return.
// Setup points the host configuration at the disc and opens its pack, so the test bodies can load
// by the game's paths; without a disc in the environment the tests are skipped. Most checks are
// lower bounds or cross-references between files, such as a reward's stadium ids against the
// stadium list, with a few exact values. The readers fill global objects, so teardown puts the
// edition and the reward handler back for the next test.
class DemoDiscProfileDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip leaves before anything is saved or mounted. The test body does not run then,
        // but TearDown still does.
        if (!std::getenv("GAME_DISC_DIR")) GTEST_SKIP() << "no demo disc given";
        m_SavedDisc = GetHostConfig().discDir;
        GetHostConfig().discDir = testsupport::DiscDir();
        ASSERT_TRUE(testsupport::StartPackFileSystem());
        ASSERT_EQ(OpenPackFile("\\KOBROOT\\pack_ee.pak"), 0) << "no demo disc at " << testsupport::DiscDir();
    }
    void TearDown() override {
        // Empty after a skipped SetUp, where writing it back would wipe the configured directory.
        if (!m_SavedDisc.empty()) GetHostConfig().discDir = m_SavedDisc;
        X5GameSettings::SetLanguageAndEdition(0, 0);
        gRewardHandler = RewardHandler();
    }
    std::string m_SavedDisc;
};

TEST_F(DemoDiscProfileDataTest, EditionLanguageAndText) {
    CSkuManager sku;
    sku.Initialise();
    EXPECT_EQ(sku.m_Edition, 60321);
    EXPECT_TRUE(sku.m_Recognised);

    Languages& languages = Languages::Instance();
    languages.Load("config\\languageconfig_demodisk.xml");
    const Language* english = languages.GetLanguage(0);
    ASSERT_NE(english, nullptr);
    EXPECT_STREQ(english->GetName(), "English");
    const char* path = Languages::GetTextFilePath(english);
    std::uint32_t size = 0;
    char* text = static_cast<char*>(LoadFile_func(nullptr, path, &size));
    ASSERT_GT(size, 0u) << path;
    // 2,094 texts, then the end marker.
    int texts = 0;
    std::uint32_t i = 0;
    // Reads the 16-bit little-endian unit at index at, not at a byte offset: bytes 0x23 0x00 give
    // 0x23, '#'. The casts to unsigned bytes keep a char of 0x80 or more from sign-extending into
    // the high bits.
    auto unit = [&](std::uint32_t at) { return unsigned(std::uint8_t(text[2 * at]) | std::uint8_t(text[2 * at + 1]) << 8); };
    // Each round consumes one zero-terminated text. A '#' ends the table only as the first unit of
    // a text; inside one, the inner loop passes over it.
    while (2 * i + 1 < size && unit(i) != '#') {
        while (unit(i) != 0) ++i;
        ++i;
        ++texts;
    }
    EXPECT_EQ(texts, kNumGameTexts);
    // i rests on the '#', so the file must end exactly one unit after it. With one text of one
    // letter, i is 2 and the size 8 bytes.
    EXPECT_EQ(2 * (i + 2), size);
    // The table refers into the file: it stays loaded, as in the game.
    InitialiseTextSystem(TEXT_SYSTEM_TABLE, text, size);
    UnicodeString name;
    name.BuildFromAsciiString("%gameNameShort");
    X5GameSettings::ReplaceGameName(name);
    EXPECT_GT(name.GetLength(), 0);
    // A leading '%' would mean the placeholder was left unreplaced.
    EXPECT_NE(name.GetBuffer()[0], '%');
}

TEST_F(DemoDiscProfileDataTest, StadiumsAndTrophies) {
    Stadiums stadiums;
    EXPECT_GE(stadiums.GetNumberOfStadiums(), 8);
    EXPECT_GE(stadiums.GetNumberOfBasicRandomStadiums(), 1);
    EXPECT_GE(stadiums.GetNumberOfSchoolStadiums(), 2);
    // Every team has a stadium, and the default match's teams their own.
    EXPECT_EQ(stadiums.GetTeamsStadium(819), stadiums.GetStadiumIndexFromId(1));
    // Steps of 17 sample 55 teams, from 0 to 918.
    for (short team = 0; team < 935; team += 17) EXPECT_NE(stadiums.GetStadium(std::uint8_t(stadiums.GetTeamsStadium(team))), nullptr);

    TrophyStore& store = TrophyStore::Instance();
    store.Load("Trophies/Trophies.xml");
    EXPECT_GE(store.GetNumTrophies(), 10);
    for (const TrophyInfo* t : store.GetTrophies(-1)) {
        EXPECT_NE(t->GetCompetitionId(), -1);
        EXPECT_GT(t->GetTokenAward(), 0);
    }
}

TEST_F(DemoDiscProfileDataTest, RewardsTokensAndCheats) {
    gRewardHandler.LoadRewards("RewardStructure/Rewards.xml");
    gRewardHandler.LoadTokenAwards("RewardStructure/TokenAwards.xml");
    ASSERT_GT(gRewardHandler.GetNumberOfRewards(), 10);
    Stadiums stadiums;
    for (int i = 0; i < gRewardHandler.GetNumberOfRewards(); ++i) {
        const Reward* reward = gRewardHandler.GetReward(i);
        EXPECT_NE(reward->GetId(), RewardNames::Invalid) << i;
        EXPECT_NE(reward->GetType(), Reward::TYPE_INVALID) << i;
        for (int id : reward->GetDependencies()) EXPECT_NE(id, RewardNames::Invalid) << i;
        // Rewards refer to stadiums by id, not by index, so each id has to resolve in the stadium
        // list.
        for (int id : reward->GetStadiumIds()) EXPECT_GE(stadiums.GetStadiumIndexFromId(std::uint8_t(id)), 0) << id;
    }
    for (int d = 0; d < 4; ++d) EXPECT_GT(gRewardHandler.GetDifficultyBonus(d), 0.0f);
    // Counting through the enum relies on the eleven range values being consecutive.
    for (int k = TOKENS_SKILL_DIFFERENCE_RANGE_0; k <= TOKENS_SKILL_DIFFERENCE_RANGE_10; ++k)
        EXPECT_GT(gRewardHandler.GetTokenAward(TokenAward(k)), 0);
    EXPECT_GT(gRewardHandler.GetTokenAward(TOKENS_CUSTOM_LEAGUE), 0);

    CheatHandler cheats;
    cheats.LoadCheats("RewardStructure/Cheats.xml");
    EXPECT_GT(cheats.GetMaximumDelay(), 0u);
    ASSERT_FALSE(cheats.GetCheats().empty());
    for (const Cheat& cheat : cheats.GetCheats()) {
        // Looks in the rewards loaded at the top of this test, so that load has to come first.
        EXPECT_NE(gRewardHandler.GetReward(cheat.m_Id), nullptr);
        // ButtonMask gives -1 for a name that is no cheat button, and a sequence holding one could
        // never be completed.
        for (int key : cheat.m_Keys) EXPECT_NE(key, -1);
    }
}

TEST_F(DemoDiscProfileDataTest, WeatherFiles) {
    // France (the fallback) and a country the weather file leaves out.
    CountryInfo::ForgetFallbackNationality();
    const CountryInfo france = CountryInfo::GetCountryInfo(17);
    EXPECT_GT(france.m_Weather[0].m_Snow, 0);
    EXPECT_EQ(france.m_Weather[0].m_Temperature, WeatherBehaviour::TEMPERATURE_COLD);
    const CountryInfo albania = CountryInfo::GetCountryInfo(0);
    // Country 0 has no entry of its own, so its figures must equal those of the fallback, France.
    EXPECT_EQ(albania.m_Weather[6].m_Clear, france.m_Weather[6].m_Clear);
    EXPECT_EQ(WeatherBehaviour::GetWeatherForCompetition(21).m_Clear, 60);
}

}  // namespace
