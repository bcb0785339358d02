// Kit parts: the layers taken from a kit description, the collar table, the
// badge blend, the reduction and the likeness of two kits.
#include "people/appearance/Kit.h"
#include "people/appearance/LayerTemplateWriter.h"

#include "gamedata/StaticTeamData.h"
#include "gamedata/StatsRecords.h"
#include "render/NeuQuantizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

SingleKitData BlankKit() {
    SingleKitData kit;
    std::memset(kit.m_Layers, 0, sizeof kit.m_Layers);
    return kit;
}

TEST(Kit, LayersComeFromTheGroupsInTemplateOrderWithTheNumberLast) {
    SingleKitData kit = BlankKit();
    // Description groups 0-4 lie at bytes 0, 32, 64, 96, 128.
    for (int g = 0; g < 5; ++g) kit.m_Layers[g][0] = LayerData{0, std::uint8_t(10 + g), 0, 0};
    kit.m_Layers[0][3] = LayerData{7, 1, 2, 3};  // a shirt stripe
    kit.m_Layers[2][1] = LayerData{16, 4, 4, 4};  // collar variant 16
    kit.m_Trailing[12] = 0;                       // collar type 0 refuses 16
    Kit::KitPartParams p;
    p.m_pKits[0] = p.m_pKits[1] = &kit;
    LayerInfoType layers[41];
    ASSERT_EQ(Kit::KitLayers(p, layers), 5);
    const int shirt[5][3] = {{0, 0, 10}, {0, 7, 1}, {1, 0, 13}, {2, 0, 12}, {2, 0, 4}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(layers[i].m_Group, shirt[i][0]) << i;
        EXPECT_EQ(layers[i].m_Variant, shirt[i][1]) << i;
        EXPECT_EQ(layers[i].m_Red, shirt[i][2]) << i;
        EXPECT_EQ(layers[i].m_pNext, i < 4 ? &layers[i + 1] : nullptr);
    }
    kit.m_Trailing[12] = 2;  // type 2 takes 16
    Kit::KitLayers(p, layers);
    EXPECT_EQ(layers[4].m_Variant, 16);

    // Sleeves and socks: groups at 32 and 128, then the number print, the
    // last variant of group 0.
    LayerTemplateSource source{2, 2, std::vector<std::uint8_t>(12, 128), {{{}, {}, {}, {}}, {{}}}};
    const auto templ = WriteLayerTemplate(source);
    p.m_Part = Kit::kSleeveSock;
    p.m_pTemplate = reinterpret_cast<const char*>(templ.data());
    p.m_TemplateSize = templ.size();
    p.m_NumberFlag = 1;
    p.m_NumberRgb[0] = 99;
    ASSERT_EQ(Kit::KitLayers(p, layers), 3);
    EXPECT_EQ(layers[0].m_Red, 11);
    EXPECT_EQ(layers[1].m_Group, 1);
    EXPECT_EQ(layers[1].m_Red, 14);
    EXPECT_EQ(layers[2].m_Group, 0);
    EXPECT_EQ(layers[2].m_Variant, 3);
    EXPECT_EQ(layers[2].m_Red, 99);
}

TEST(Kit, TheTeamsKitFlagsPickTheDescriptionPerGroup) {
    SingleKitData first = BlankKit(), second = BlankKit();
    for (int g = 0; g < 5; ++g) {
        first.m_Layers[g][0].m_Red = 1;
        second.m_Layers[g][0].m_Red = 2;
    }
    StaticTeamData team;
    // Shirts from the first, shorts (group at 96) from the second.
    team.m_KitFlags[0][0] = 1;
    team.m_KitFlags[1][0] = 0;
    Kit::KitPartParams p;
    p.m_Kind = 0;
    p.m_pTeam = &team;
    p.m_pKits[0] = &first;
    p.m_pKits[1] = &second;
    LayerInfoType layers[41];
    ASSERT_EQ(Kit::KitLayers(p, layers), 3);
    EXPECT_EQ(layers[0].m_Red, 1);
    EXPECT_EQ(layers[1].m_Red, 2);
    EXPECT_EQ(layers[2].m_Red, 1);
    p.m_Kind = 2;  // always the first
    Kit::KitLayers(p, layers);
    EXPECT_EQ(layers[1].m_Red, 1);
}

TEST(Kit, CollarTypesAllowTheirVariants) {
    struct Case {
        int type;
        std::vector<int> refused;  // among 0-25
    } cases[] = {{0, {16, 20}},
                 {1, {11, 12, 13, 14, 16, 20}},
                 {2, {11, 12, 13, 14, 15, 17, 20}},
                 {3, {17, 20}},
                 {4, {11, 12, 13, 14, 15, 20}},
                 {5, {11, 12, 13, 14, 15}}};
    for (const Case& c : cases)
        for (int v = 0; v < 26; ++v) {
            const bool refused = std::find(c.refused.begin(), c.refused.end(), v) != c.refused.end();
            EXPECT_EQ(Kit::CollarTypeIsAvailable(std::uint8_t(c.type), std::uint16_t(v)), !refused)
                << "type " << c.type << " variant " << v;
        }
    EXPECT_FALSE(Kit::CollarTypeIsAvailable(6, 0));
}

// A 256 x 256 template: a plain light base, group 0 covering all.
std::vector<std::uint8_t> FullTemplate(int groups) {
    LayerTemplateSource source;
    source.width = source.height = 256;
    source.base.assign(256 * 256 * 3, 180);
    for (int g = 0; g < groups; ++g) source.groups.push_back({{std::vector<std::uint8_t>(256 * 256, 255), false}});
    return WriteLayerTemplate(source);
}

TEST(Kit, APartIsReducedToItsPaletteOrKeptInFullColour) {
    const auto templ = FullTemplate(1);
    SingleKitData kit = BlankKit();
    kit.m_Layers[0][0] = LayerData{0, 200, 30, 30};
    Kit::KitPartParams p;
    p.m_pKits[0] = p.m_pKits[1] = &kit;
    p.m_pTemplate = reinterpret_cast<const char*>(templ.data());
    p.m_TemplateSize = templ.size();
    p.m_NoReduction = 1;
    LayerTexture* full = Kit::CreateKitPart(p);
    ASSERT_FALSE(full->Empty());
    EXPECT_EQ(full->Texel(10, 10)[0], 200 * 180 >> 8);
    delete full;
    p.m_NoReduction = 0;
    LayerTexture* reduced = Kit::CreateKitPart(p);
    const Rgba32& c = reduced->m_pPalette[reduced->m_pOutput[1000]];
    EXPECT_NEAR(c.r, 200 * 180 >> 8, 3);
    EXPECT_NEAR(c.g, 30 * 180 >> 8, 3);
    delete reduced;
    p.m_Kind = 3;
    EXPECT_EQ(Kit::CreateKitPart(p), nullptr);
}

TEST(Kit, ABadgeBlendsByItsAlphaAndLeavesItsKeyOut) {
    const auto templ = FullTemplate(1);
    LayerTexture texture(reinterpret_cast<const char*>(templ.data()), templ.size(), nullptr, LayerTexture::kModeRgb);
    std::uint8_t palette[256][4] = {};
    palette[0][3] = 128;  // the key
    const std::uint8_t full[4] = {0, 0, 255, 128}, half[4] = {255, 255, 255, 64};
    std::memcpy(palette[1], full, 4);
    std::memcpy(palette[2], half, 4);
    std::vector<std::uint8_t> texels(32 * 32, 0);
    texels[0] = 1;
    texels[1] = 2;
    Kit::BlendImage(texture, texels.data(), palette, 32, 0, 0, 31, 31, 69, 32);
    EXPECT_EQ(texture.Texel(69, 32)[2], 255);
    EXPECT_EQ(texture.Texel(69, 32)[0], 0);
    EXPECT_EQ(texture.Texel(70, 32)[0], 180 + (64 * (255 - 180) >> 7));
    EXPECT_EQ(texture.Texel(71, 32)[0], 180);  // the key
    // Without team or team id nothing is added.
    Kit::KitPartParams p;
    EXPECT_EQ(Kit::AddBadgeAndSponsors(texture, p, true, true, true), nullptr);
}

// Plain pictures of one colour per part.
std::vector<RawColour> Plain(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::vector<RawColour>(256 * 256, RawColour{r, g, b});
}

// The colour under sixteen shades across, as a template's folds give it.
std::vector<RawColour> Shaded(int r, int g, int b) {
    std::vector<RawColour> p(256 * 256);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int f = 176 + int(i % 16) * 5;
        p[i] = RawColour{std::uint8_t(r * f >> 8), std::uint8_t(g * f >> 8), std::uint8_t(b * f >> 8)};
    }
    return p;
}

TEST(Kit, LikenessIsHighForOneColourAndNilForColoursApart) {
    const auto red = Plain(200, 0, 0), blue = Plain(0, 0, 200);
    // One colour: the samples of both regions, a quarter of 256 x 147 and
    // 176 x 256.
    EXPECT_EQ(Kit::KitsDistance(red.data(), red.data(), red.data(), red.data(), Kit::KIT_CLASH_SHIRTS, false),
              256 * 147 / 4 + 176 * 256 / 4);
    // Shaded kits of one colour (every shade near every other) lie far above
    // both limits, and so do near colours.
    const auto shadedRed = Shaded(200, 0, 0), shadedNear = Shaded(190, 20, 10);
    EXPECT_GT(Kit::KitsDistance(shadedRed.data(), shadedRed.data(), shadedRed.data(), shadedRed.data(),
                                Kit::KIT_CLASH_SHIRTS, false),
              4 * Kit::kShirtLimit);
    EXPECT_GT(Kit::KitsDistance(nullptr, shadedRed.data(), nullptr, shadedNear.data(), Kit::KIT_CLASH_SOCKS, false),
              4 * Kit::kSockLimit);
    EXPECT_EQ(Kit::KitsDistance(red.data(), red.data(), blue.data(), blue.data(), Kit::KIT_CLASH_SHIRTS, false), 0);
    EXPECT_EQ(Kit::KitsDistance(red.data(), red.data(), blue.data(), blue.data(), Kit::KIT_CLASH_SOCKS, false), 0);
    // The socks test reads only the socks columns of the second picture.
    auto sleevesBlue = Plain(200, 0, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 176; ++x) sleevesBlue[std::size_t(y) * 256 + x] = RawColour{0, 0, 200};
    EXPECT_EQ(Kit::KitsDistance(nullptr, sleevesBlue.data(), nullptr, red.data(), Kit::KIT_CLASH_SOCKS, false),
              80 * 256 / 4);
    // Small textures.
    EXPECT_EQ(Kit::KitsDistance(red.data(), red.data(), red.data(), red.data(), Kit::KIT_CLASH_SHIRTS, true),
              128 * 73 / 4 + 88 * 128 / 4);
}

TEST(Kit, SampleStepsSkipPrimesThatDivideTheRegion) {
    struct Case {
        int n, step;
    } cases[] = {{1000, 499}, {499 * 4, 491}, {499 * 491, 487}, {499 * 491 * 487, 503}};
    for (const Case& c : cases) EXPECT_EQ(Kit::SampleStep(c.n), c.step) << c.n;
}

}  // namespace
