// The scenery's named textures: the random sky, the flags under the names
// the stadium and the crowd use, and which flags the crowd waves.
#include "people/appearance/LayerTemplateWriter.h"
#include "people/appearance/LayerTexture.h"
#include "app/MatchScenery.h"
#include "foundation/MathUtil.h"
#include "gamedata/MatchData.h"
#include "render/images/BitMap.h"
#include "render/FastQuantizer.h"
#include "platform/gs/GsMemory.h"
#include "render/images/TexManager.h"

#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The image of a registered texture, or null.
const BitMap* Image(int id) {
    const Texture* texture = TexManager::GetTexture(id);
    return texture != nullptr ? texture->GetBitMap() : nullptr;
}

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
        LoadSkyTexture(2);
        LoadFlagTextures(supporter, {false, false});  // two national teams
        EXPECT_GE(TexManager::GetTexId("_override_sky.pim"), 0);
        const int home = TexManager::GetTexId("_FLAGH1.pim");
        const int away = TexManager::GetTexId("_FLAGA1.pim");
        ASSERT_GE(home, 0);
        ASSERT_GE(away, 0);
        EXPECT_NE(home, away);
        // The short and the second names find the same textures.
        EXPECT_EQ(TexManager::GetTexId("_FLAGH.pim"), home);
        EXPECT_EQ(TexManager::GetTexId("_FLAGA2.pim"), away);
        EXPECT_GE(TexManager::GetTexId("_FLAGN.pim"), 0);
        const bool homeCrowd = supporter == 10;
        EXPECT_EQ(TexManager::GetTexId("_FLAGN1.pim"), homeCrowd ? home : away);
        EXPECT_EQ(TexManager::GetTexId("_FLAGWAVINGN.pim"),
                  TexManager::GetTexId(homeCrowd ? "_FLAGWAVINGH.pim" : "_FLAGWAVINGA.pim"));
        EXPECT_GE(TexManager::GetTexId("_FLAGWAVINGA.pim"), 0);
        FreeMatchSceneryTextures();
        EXPECT_LT(TexManager::GetTexId("_FLAGH1.pim"), 0);
        EXPECT_LT(TexManager::GetTexId("_FLAGN1.pim"), 0);
    }
}

// A composed flag's colour at texel t: the palette was reordered for the
// display, texel values were not.
const std::uint8_t* ShownColour(const BitMap& bitmap, int t) {
    const int block = t & ~31, i = t & 31;
    const int stored = i >= 8 && i < 16 ? i + 8 : i >= 16 && i < 24 ? i - 8 : i;
    return bitmap.m_pClut + (block + stored) * 4;
}

// A flag template of 64 x 32 over a grey of 192: variants 0 and 1 cover the
// flag, variant 2 the bottom four rows.
std::string FlagTemplate() {
    LayerTemplateSource source;
    source.width = 64;
    source.height = 32;
    source.base.assign(64 * 32 * 3, 192);
    LayerTemplateMask all{std::vector<std::uint8_t>(64 * 32, 255), false};
    LayerTemplateMask bottom{std::vector<std::uint8_t>(64 * 32, 0), false};
    for (int i = 64 * 28; i < 64 * 32; ++i) bottom.coverage[std::size_t(i)] = 255;
    source.groups = {{all, all, bottom}};
    const std::vector<std::uint8_t> bytes = WriteLayerTemplate(source);
    return std::string(bytes.begin(), bytes.end());
}

TEST(MatchScenery, FlagsWithoutPicturesAreComposedWithTheSeeThroughEntry) {
    testsupport::TestPack pack({
        {"stats/countries.cml", Cml("<COUNTRIES><AREA><ID>3</ID><LABEL>land</LABEL></AREA></COUNTRIES>")},
        {"resources/global/flags/flags.lyr2", FlagTemplate()},
        {"resources/global/flags/stadium/stadium_land.pim", "land"},
        {"resources/global/flags/stadium/stadium_fifpro.pim", "fifpro"},
        {"resources/global/flag_anim/_flag_waving.pim", "template"},
    });
    ASSERT_TRUE(pack.Mounted());
    // Two clubs without file names: home from country 3 ("land"), away from a
    // country with no area.
    StaticTeamData& home = gMatchData.m_HomeTeam;
    StaticTeamData& away = gMatchData.m_AwayTeam;
    home.m_TeamId = 7;
    away.m_TeamId = 8;
    home.m_CountryId = 3;
    away.m_CountryId = 4;
    for (LayerData& layer : home.m_Flag) layer = LayerData{};
    home.m_Flag[0] = LayerData{1, 200, 10, 10};
    home.m_Flag[7] = LayerData{2, 10, 10, 200};
    for (LayerData& layer : away.m_Flag) layer = LayerData{};
    LoadFlagTextures(0, {true, true});
    for (const char* name : {"_FLAGH1.pim", "_FLAGWAVINGH.pim", "_FLAGWAVINGN.pim", "_FLAGA1.pim"}) {
        const BitMap* flag = Image(TexManager::GetTexId(name));
        ASSERT_NE(flag, nullptr) << name;
        ASSERT_NE(flag->m_pTexels, nullptr) << name;
        ASSERT_EQ(flag->m_TexelSize, std::uint32_t(flag->m_Width) * flag->m_Height) << name;
        const std::uint8_t seeThrough[4] = {78, 62, 34, 128};
        EXPECT_EQ(std::memcmp(flag->m_pClut + 255 * 4, seeThrough, 4), 0) << name;
        EXPECT_EQ(flag->m_pTexels[0], 255) << name;
    }
    // The home flag shows its layers: the first over the top, the last over
    // the bottom band.
    const BitMap& flag = *Image(TexManager::GetTexId("_FLAGWAVINGH.pim"));
    const std::uint8_t* top = ShownColour(flag, flag.m_pTexels[1]);
    const std::uint8_t* bottom = ShownColour(flag, flag.m_pTexels[flag.m_TexelSize - 1]);
    EXPECT_EQ(top[0], LayerTexture::Shade(200, 192));
    EXPECT_EQ(top[2], LayerTexture::Shade(10, 192));
    EXPECT_EQ(bottom[0], LayerTexture::Shade(10, 192));
    EXPECT_EQ(bottom[2], LayerTexture::Shade(200, 192));
    // The second flags: the country's picture at home, the side's default away.
    const int homeSecond = TexManager::GetTexId("_FLAGH2.pim");
    const int awaySecond = TexManager::GetTexId("_FLAGA2.pim");
    EXPECT_GE(homeSecond, 0);
    EXPECT_GE(awaySecond, 0);
    EXPECT_NE(homeSecond, TexManager::GetTexId("_FLAGH1.pim"));
    ASSERT_NE(Image(homeSecond), nullptr);
    EXPECT_NE(Image(homeSecond)->m_PixelFormat, KVO_GS_PSMT8);  // the picture file, not composed
    EXPECT_EQ(TexManager::GetTexId("_FLAGN2.pim"), homeSecond);
    FreeMatchSceneryTextures();
    EXPECT_LT(TexManager::GetTexId("_FLAGWAVINGH.pim"), 0);
    EXPECT_LT(TexManager::GetTexId("_FLAGH2.pim"), 0);
}

TEST(MatchScenery, FacesAreHalvedToSixtyFourSquareAndReduced) {
    // Columns alternate two colours in the top half; the bottom half is
    // black. Halving adds the halves of both pixels, which loses a little
    // from each odd channel (a plain mean would round otherwise).
    BitMap face(true);
    InitIndexedImage(face, 256, 128);
    const std::uint8_t colours[3][4] = {{0, 0, 0, 128}, {200, 100, 51, 128}, {255, 255, 255, 128}};
    std::memcpy(face.m_pClut, colours, sizeof colours);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) face.m_pTexels[std::size_t(y) * 256 + std::size_t(x)] = std::uint8_t(1 + (x & 1));
    ReduceFace(face, "RED_MANAGER_FACE_HOME.pim");
    const int index = TexManager::GetTexId("RED_MANAGER_FACE_HOME.pim");
    const BitMap* reduced = Image(index);
    ASSERT_NE(reduced, nullptr);
    ASSERT_EQ(reduced->m_Width, 64);
    ASSERT_EQ(reduced->m_Height, 64);
    struct Row {
        int x, y;
        std::uint8_t rgb[3];
    };
    for (const Row& r : {Row{0, 0, {226, 176, 152}}, Row{63, 31, {226, 176, 152}}, Row{0, 32, {0, 0, 0}},
                         Row{63, 63, {0, 0, 0}}}) {
        const std::uint8_t* shown = ShownColour(*reduced, reduced->m_pTexels[std::size_t(r.y) * 64 + std::size_t(r.x)]);
        EXPECT_EQ(std::memcmp(shown, r.rgb, 3), 0) << r.x << "," << r.y << ": " << int(shown[0]) << " "
                                                    << int(shown[1]) << " " << int(shown[2]);
    }
    TexManager::RemoveTex(index);

    // All four faces, each its own 64x64 texture.
    gMatchData.m_HomeTeam.m_TeamId = 1;
    gMatchData.m_AwayTeam.m_TeamId = 2;
    GenerateManagerFaces();
    int seen[4];
    int n = 0;
    for (const char* name : {"RED_MANAGER_FACE_HOME.pim", "RED_MANAGER_FACE_AWAY.pim", "RED_ASSISTANT_FACE_HOME.pim",
                             "RED_ASSISTANT_FACE_AWAY.pim"}) {
        seen[n] = TexManager::GetTexId(name);
        const BitMap* bitmap = Image(seen[n]);
        ASSERT_NE(bitmap, nullptr) << name;
        EXPECT_EQ(bitmap->m_Width * bitmap->m_Height, 4096) << name;
        for (int k = 0; k < n; ++k) EXPECT_NE(seen[k], seen[n]) << name;
        ++n;
    }
    FreeMatchSceneryTextures();
    EXPECT_LT(TexManager::GetTexId("RED_ASSISTANT_FACE_AWAY.pim"), 0);
}

TEST(MatchScenery, TheQuantizerKeepsTheCommonestColoursAndMapsToTheNearest) {
    // Four colours, one pixel of the rarest: with three entries it takes the
    // nearest of the others.
    const std::uint8_t image[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 200, 0, 0, 200, 0, 0,
                                  0,  0,  250, 0, 0, 250, 190, 0, 0};
    CFastQuantizer quantizer(3, 8);
    quantizer.ProcessImage(image, 8, 1);
    ASSERT_EQ(quantizer.GetColorCount(), 3);
    std::uint8_t palette[3][4];
    quantizer.GetColorTable(palette);
    const std::uint8_t first[4] = {10, 10, 10, 128};
    EXPECT_EQ(std::memcmp(palette[0], first, 4), 0);
    std::uint8_t out[8];
    quantizer.ReduceColours(image, 8, out, 3);
    EXPECT_EQ(out[7], out[3]);  // (190, 0, 0) shows as (200, 0, 0)
    EXPECT_NE(out[3], out[5]);
    EXPECT_EQ(palette[out[5]][2], 250);
}

}  // namespace
