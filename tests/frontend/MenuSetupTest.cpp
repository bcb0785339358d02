// The menu set-up: the front end and a match switch the front-end flag, the
// bitmap id and the root menu; the edition picks the menu options file.
#include "frontend/MenuSetup.h"
#include "foundation/OutGame.h"
#include "gamedata/MatchData.h"
#include "gamedata/X5GameSettings.h"
#include "menuframework/Menu.h"
#include "render/ResourceTypes.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One set-up is taken from the front end into a match and then freed, so each check sees a change
// from the state before it. The order matters: the in-game checks would prove little on an object
// that had never been in the front end.
TEST(MenuSetupTest, FrontEndAndMatchMenus) {
    testsupport::TestPack pack({{"chunks/none.txt", "x"}});
    ASSERT_TRUE(pack.Mounted());
    X5GameSettings::m_UserProfile.SetDefaults();
    gMatchData = MatchData();
    // Pad 0's user and pad 3's side are set to values the two-player reset must change (user 0
    // becomes 1, the away side becomes none). Left at their defaults, they could match by chance.
    gMatchData.SetPadUser(0, 0);
    gMatchData.SetPadTeam(3, MatchData::PAD_TEAM_AWAY);
    {
        MenuSetup setup;
        setup.EnterFrontEnd();
        EXPECT_TRUE(Menu::m_IsOutGame);
        EXPECT_TRUE(gIsOutGame);  // what the team managers read
        EXPECT_EQ(setup.GetCurrentBitmapId(), MenuSetup::kFrontEndBitmapId);
        EXPECT_TRUE(setup.AreFrontEndChunksLoaded());
        // The two-player reset: pad 0 plays for the home side as the first
        // user, the others for no side.
        EXPECT_EQ(gMatchData.GetPadUser(0), 1);
        EXPECT_EQ(gMatchData.GetPadTeam(0), MatchData::PAD_TEAM_HOME);
        EXPECT_EQ(gMatchData.GetPadTeam(3), MatchData::PAD_TEAM_NONE);
        // Without a linked menus module there is no main menu to install.
        EXPECT_EQ(Menu::mRootMenu, setup.GetFrontEndRootMenu());

        setup.EnterInGame();
        EXPECT_FALSE(Menu::m_IsOutGame);
        EXPECT_FALSE(gIsOutGame);
        EXPECT_EQ(setup.GetCurrentBitmapId(), MenuSetup::kInGameBitmapId);
        EXPECT_TRUE(setup.AreInGameChunksLoaded());
        EXPECT_EQ(Menu::CurrentMenu[0], nullptr);

        EXPECT_FALSE(setup.IsCustomDataLoaded());
        setup.LoadCustomData();
        EXPECT_TRUE(setup.IsCustomDataLoaded());
        setup.ClearCustomData();
        EXPECT_FALSE(setup.IsCustomDataLoaded());
        setup.FreeMenuData();
        EXPECT_FALSE(setup.AreFrontEndChunksLoaded());
        EXPECT_EQ(setup.GetFrontEndRootMenu(), nullptr);
    }
    // These globals outlive the test, so they are put back once the set-up has been destroyed at
    // the brace above.
    Menu::m_IsOutGame = false;
    gMatchData = MatchData();
}

TEST(MenuSetupTest, ClearingCustomDataReleasesTheChunkFilesLayers) {
    CreateResourceRegistries();
    BmpResourceType& bitmaps = *BmpResourceType::m_pInstance;
    ActResourceType& palettes = *ActResourceType::m_pInstance;
    std::uint8_t bytes[64] = {};
    // One resource goes into each group, named after it. The final count of 1 plus the look-up by
    // name therefore shows that the layers went and that the Kits group was spared.
    for (const char* group : {"ChunkFileBitmaps", "GenericHeadBitmaps", "ManagerHeadBitmaps", "Kits"})
        ASSERT_NE(bitmaps.CreateFromData(bytes, (std::string(group) + ".bmp").c_str(), group, 64, false), nullptr);
    for (const char* group : {"ChunkFilePalettes", "GenericHeadPalettes", "Kits"})
        ASSERT_NE(palettes.CreateFromData(bytes, (std::string(group) + ".act").c_str(), group, 48, false), nullptr);
    MenuSetup setup;
    setup.ClearCustomData();
    EXPECT_EQ(bitmaps.Count(), 1);
    EXPECT_NE(bitmaps.Find("Kits.bmp"), nullptr);
    EXPECT_EQ(palettes.Count(), 1);
    EXPECT_NE(palettes.Find("Kits.act"), nullptr);
    // The registries are shared through static instances, so the surviving Kits entries are
    // dropped before another test counts them.
    bitmaps.Clear();
    palettes.Clear();
}

TEST(MenuSetupTest, MenuOptionsOfTheEdition) {
    const struct {
        int version;
        const char* file;
    } cases[] = {{3, "menus/menuoptions_nalt.xml"}, {1, "menus/menuoptions_zur.xml"}, {0, "menus/menuoptions.xml"},
                 {2, "menus/menuoptions.xml"}};
    // Versions 0 and 2 share the plain file; only 1 and 3 have their own.
    for (const auto& c : cases) {
        X5GameSettings::SetLanguageAndEdition(0, c.version);
        EXPECT_STREQ(MenuSetup::GetMenuOptionsFile(), c.file) << c.version;
    }
    // The edition is static state, so later tests get 0 again.
    X5GameSettings::SetLanguageAndEdition(0, 0);
}

}  // namespace
