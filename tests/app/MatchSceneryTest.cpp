// The scenery's named textures: the random sky, the flags under the names
// the stadium and the crowd use, and which flags the crowd waves.
#include "app/MatchScenery.h"
#include "foundation/MathUtil.h"
#include "gamedata/MatchData.h"
#include "render/TexManager.h"

#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Cml(const char* xml) {
    const std::vector<std::uint8_t> image = testsupport::CompileXml(xml);
    return std::string(image.begin(), image.end());
}

TEST(MatchScenery, TheCrowdWavesTheHomeFlagsBelowNinety) {
    struct Row {
        std::int8_t supporter;
        bool home;
    };
    for (const Row& r : {Row{0, true}, Row{89, true}, Row{90, false}, Row{127, false}, Row{-1, false}, Row{-128, false}})
        EXPECT_EQ(CrowdSupportsHome(r.supporter), r.home) << int(r.supporter);
    EXPECT_STREQ(StadiumFlagEdition(8), "hok2003");
    EXPECT_STREQ(StadiumFlagEdition(9), "japkob");
    EXPECT_STREQ(StadiumFlagEdition(10), "japkob");
    EXPECT_STREQ(StadiumFlagEdition(2), "kob2003");
}

TEST(MatchScenery, FlagsTakeTheTeamsPictureOrTheSidesDefaultUnderEveryName) {
    testsupport::TestPack pack({
        {"stats/filenames.cml", Cml("<FILENAMES><TEAM><TEAMID>5</TEAMID><FILENAME>reds</FILENAME></TEAM></FILENAMES>")},
        {"resources/global/sky/sky.cml", Cml("<SKY><RAIN><PIM>wet.pim</PIM></RAIN></SKY>")},
        {"resources/global/sky/wet.pim", "wet"},
        {"resources/global/flags/stadium/stadium_reds.pim", "reds"},
        {"resources/global/flags/stadium/stadium_brelkind.pim", "brelkind"},
        {"resources/global/flags/stadium/stadium_fifpro.pim", "fifpro"},
        {"resources/global/flags/stadium/stadium_kob2003.pim", "kob2003"},
        {"resources/global/flags/unique/unique_reds.pim", "reds waving"},
        {"resources/global/flag_anim/_flag_waving.pim", "template"},
    });
    ASSERT_TRUE(pack.Mounted());
    gMatchData.m_HomeTeam.m_TeamId = 7;  // no file name: the home default
    gMatchData.m_AwayTeam.m_TeamId = 5;  // "reds"
    for (std::int8_t supporter : {std::int8_t(10), std::int8_t(-5)}) {
        MathUtil::SetSeed(1);
        LoadMatchSceneryTextures(2, supporter);
        EXPECT_GE(TexManager::GetNamedTexture("_override_sky.pim"), 0);
        const int home = TexManager::GetNamedTexture("_FLAGH1.pim");
        const int away = TexManager::GetNamedTexture("_FLAGA1.pim");
        ASSERT_GE(home, 0);
        ASSERT_GE(away, 0);
        EXPECT_NE(home, away);
        // The short and the second names find the same textures.
        EXPECT_EQ(TexManager::GetNamedTexture("_FLAGH.pim"), home);
        EXPECT_EQ(TexManager::GetNamedTexture("_FLAGA2.pim"), away);
        EXPECT_GE(TexManager::GetNamedTexture("_FLAGN.pim"), 0);
        const bool homeCrowd = supporter == 10;
        EXPECT_EQ(TexManager::GetNamedTexture("_FLAGN1.pim"), homeCrowd ? home : away);
        EXPECT_EQ(TexManager::GetNamedTexture("_FLAGWAVINGN.pim"),
                  TexManager::GetNamedTexture(homeCrowd ? "_FLAGWAVINGH.pim" : "_FLAGWAVINGA.pim"));
        EXPECT_GE(TexManager::GetNamedTexture("_FLAGWAVINGA.pim"), 0);
        FreeMatchSceneryTextures();
        EXPECT_LT(TexManager::GetNamedTexture("_FLAGH1.pim"), 0);
        EXPECT_LT(TexManager::GetNamedTexture("_FLAGN1.pim"), 0);
    }
}

}  // namespace
