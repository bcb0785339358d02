// The stadium's structure: which parts show by kind, weather, camera and
// part set; the colour rewrites of the markings and the ground on small
// golden packets; and the shadow map's point, edges and filtering.
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "render/effects/Weather.h"
#include "stadium/shadow/StadiumShadow.h"
#include "stadium/structure/StadiumStructure.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(StadiumStructure, PartsShowByKindWeatherCameraAndSet) {
    enum { kNone, kFixed, kOpen, kClosed, kScreen };
    struct Case {
        int set, kind;
        bool glow;
        int weather;
        bool overhead;
        int selected;
        bool shown;
    };
    const Case cases[] = {
        {0, kNone, false, 0, false, 0, true},    {0, kNone, false, 2, true, 0, true},
        {0, kNone, true, 0, false, 0, false},    // glow hides
        {1, kNone, false, 0, false, 0, false},   {1, kNone, false, 0, false, 1, true},  // the tunnel in its set
        {0, kNone, false, 0, false, 1, false},   {2, kNone, false, 1, false, 2, true},
        {0, kFixed, false, 2, false, 0, true},   {0, kFixed, false, 0, true, 0, false},
        {0, kScreen, false, 0, false, 0, true},  {0, kScreen, false, 0, true, 0, false},
        {0, kOpen, false, 0, false, 0, true},    {0, kOpen, false, 1, false, 0, true},
        {0, kOpen, false, 2, false, 0, false},   {0, kOpen, false, 3, false, 0, false},
        {0, kOpen, false, 0, true, 0, false},    {0, kClosed, false, 0, false, 0, false},
        {0, kClosed, false, 1, false, 0, false}, {0, kClosed, false, 2, false, 0, true},
        {0, kClosed, false, 3, false, 0, true},  {0, kClosed, false, 3, true, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StadiumNode::Shown(c.set, c.kind, c.glow, c.weather, c.overhead, c.selected), c.shown)
            << "set " << c.set << " kind " << c.kind << " glow " << c.glow << " weather " << c.weather << " overhead "
            << c.overhead << " selected " << c.selected;
}

// The part's kind and set from its element's children: the first of the
// table wins, "glow" stands beside them, either moving roof keeps the rain
// and the snow off.
TEST(StadiumStructure, PartsReadTheirKindSetAndGlowFromTheirElement) {
    struct Case {
        const char* children;
        int kind, set;
        bool glow, noWeather;
    };
    const Case cases[] = {
        {"", 0, 0, false, false},
        {"<STADIUM_ROOF/><TUNNEL/>", 1, 0, false, false},
        {"<TUNNEL/>", 0, 1, false, false},
        {"<HIGH_DETAIL_CROWD/><glow/>", 0, 2, true, false},
        {"<STADIUM_OPEN_ROOF/>", 2, 0, false, true},
        {"<STADIUM_ROOF_OVERCAST/>", 3, 0, false, true},
        {"<STADIUM_SCREEN/>", 4, 0, false, false},
    };
    for (const Case& c : cases) {
        gStadiumNoWeather = false;
        std::vector<std::uint8_t> image = testsupport::CompileXml(
            std::string("<STADIUM_SECTION><RESOURCES>NONE</RESOURCES>") + c.children + "</STADIUM_SECTION>");
        XmlDocument doc;
        ASSERT_TRUE(doc.Attach(image.data(), image.size())) << c.children;
        const StadiumNode part(doc.RootNode());
        EXPECT_EQ(part.m_RoofKind, c.kind) << c.children;
        EXPECT_EQ(part.m_Set, c.set) << c.children;
        EXPECT_EQ(part.m_Glow, c.glow) << c.children;
        EXPECT_EQ(gStadiumNoWeather, c.noWeather) << c.children;
    }
    gStadiumNoWeather = false;
}

// A batch of two vertices: the colours (V4-8) then the positions (V3-16).
std::vector<std::uint8_t> Batch(const std::uint8_t colours[8], const std::int16_t ys[2]) {
    std::vector<std::uint8_t> b(16 + 16, 0);
    const std::uint32_t colourCmd = 0x6Eu << 24 | 2u << 16, positionCmd = 0x69u << 24 | 2u << 16;
    std::memcpy(b.data(), &colourCmd, 4);
    std::memcpy(b.data() + 4, colours, 8);
    std::memcpy(b.data() + 16, &positionCmd, 4);
    for (int i = 0; i < 2; ++i) std::memcpy(b.data() + 20 + i * 6 + 2, &ys[i], 2);
    return b;
}

TEST(StadiumStructure, ColourRewritesKeepTheDrawBitsAndStopAtBadRecords) {
    const std::uint8_t colours[8] = {10, 21, 31, 40, 200, 100, 50, 7};
    const std::int16_t ys[2] = {0, -92};
    // Markings: every byte 128, bit 0 of the second and third kept.
    std::vector<std::uint8_t> m = Batch(colours, ys);
    RewriteMarkingsColours(m.data(), static_cast<std::uint32_t>(m.size()));
    const std::uint8_t markings[8] = {128, 129, 129, 128, 128, 128, 128, 128};
    EXPECT_EQ(std::memcmp(m.data() + 4, markings, 8), 0);
    // Ground: 76 at the ground's height, 0 a metre below; alpha untouched.
    std::vector<std::uint8_t> g = Batch(colours, ys);
    ShadeGroundColours(g.data(), static_cast<std::uint32_t>(g.size()));
    const std::uint8_t ground[8] = {76, 77, 77, 40, 0, 0, 0, 7};
    EXPECT_EQ(std::memcmp(g.data() + 4, ground, 8), 0);
    EXPECT_EQ(GroundShade(0.0f), 76);
    EXPECT_EQ(GroundShade(91.9f), 0);
    EXPECT_EQ(GroundShade(-200.0f), 0);
    // A record of a format with no size, or one running past the data,
    // ends the walk: what follows stays as it was.
    std::vector<std::uint8_t> bad = Batch(colours, ys);
    const std::uint32_t noSize = 0x63u << 24 | 1u << 16;
    std::memcpy(bad.data(), &noSize, 4);
    ShadeGroundColours(bad.data(), static_cast<std::uint32_t>(bad.size()));
    RewriteMarkingsColours(bad.data(), static_cast<std::uint32_t>(bad.size()));
    EXPECT_EQ(std::memcmp(bad.data() + 4, colours, 8), 0);
    std::vector<std::uint8_t> cut = Batch(colours, ys);
    RewriteMarkingsColours(cut.data(), 12);  // the colour record's 16 bytes do not fit
    EXPECT_EQ(std::memcmp(cut.data() + 4, colours, 8), 0);
}

TEST(StadiumStructure, ShadowMapPointEdgesAndFiltering) {
    StadiumShadowMap map(nullptr);
    // 256 x 128 texels over 2560 x 1280 cm: 10 cm a texel.
    map.SetBounds(-1280.0f, -640.0f, 1280.0f, 640.0f);
    for (int v = 0; v < StadiumShadowMap::kHeight; ++v)
        for (int u = 0; u < StadiumShadowMap::kWidth; ++u)
            map.m_Buffer[v * StadiumShadowMap::kWidth + u] = static_cast<std::uint8_t>(u < 128 ? 0 : 255);
    float u = 0, v = 0;
    map.MapPoint(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, &u, &v);
    EXPECT_NEAR(u, 128.0f, 1e-3f);
    EXPECT_NEAR(v, 64.0f, 1e-3f);
    // Beyond the far edges the last column and row; before the first, 0.
    map.MapPoint(Vec4{5000.0f, 0.0f, 5000.0f, 1.0f}, &u, &v);
    EXPECT_EQ(u, 255.0f);
    EXPECT_EQ(v, 127.0f);
    map.MapPoint(Vec4{-1280.001f, 0.0f, -640.001f, 1.0f}, &u, &v);
    EXPECT_EQ(u, 0.0f);
    EXPECT_EQ(v, 0.0f);
    using StadiumShadow::ProjectIntoShadowMap;
    // The rectangle's edges and beyond are lit; no map, lit.
    EXPECT_EQ(ProjectIntoShadowMap(&map, Vec4{-1280.0f, 0, 0, 1}, false), 1.0f);
    EXPECT_EQ(ProjectIntoShadowMap(&map, Vec4{-1000.0f, 0, 640.0f, 1}, false), 1.0f);
    EXPECT_EQ(ProjectIntoShadowMap(nullptr, Vec4{0, 0, 0, 1}, true), 1.0f);
    EXPECT_EQ(ProjectIntoShadowMap(&map, Vec4{-1000.0f, 0, 0, 1}, false), 0.0f);
    EXPECT_EQ(ProjectIntoShadowMap(&map, Vec4{1000.0f, 0, 0, 1}, false), 1.0f);
    // Filtered across the step between columns 127 and 128: halfway at the
    // boundary, a quarter a quarter-texel in.
    EXPECT_NEAR(ProjectIntoShadowMap(&map, Vec4{0.0f, 0, 0, 1}, true), 0.5f, 1e-3f);
    EXPECT_NEAR(ProjectIntoShadowMap(&map, Vec4{-2.5f, 0, 0, 1}, true), 0.25f, 1e-3f);
    EXPECT_NEAR(ProjectIntoShadowMap(&map, Vec4{1279.0f, 0, 639.0f, 1}, true), 1.0f, 1e-3f);
}

}  // namespace
