// The weather tint: hue, lightness and saturation in fixed point and back,
// the CLUT formats it recolours, and tints that always start from the
// untinted colours.
#include "platform/gs/Gs.h"
#include "render/images/BitMap.h"
#include "render/images/ClutTint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

TEST(ClutTint, HlsKnownColoursAndRoundTripsOfEvery555Colour) {
    int h, l, s;
    RgbToHls(255, 0, 0, &h, &l, &s);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(l, 2048);
    EXPECT_EQ(s, 4096);
    int r, g, b;
    HlsToRgb(h, l, s, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    RgbToHls(0, 0, 255, &h, &l, &s);
    EXPECT_EQ(h, 0xF0000);
    RgbToHls(100, 100, 100, &h, &l, &s);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);

    int worst = 0;
    for (int c = 0; c < 32768; ++c) {
        const int in[3] = {(c & 31) * 255 / 31, (c >> 5 & 31) * 255 / 31, (c >> 10 & 31) * 255 / 31};
        RgbToHls(in[0], in[1], in[2], &h, &l, &s);
        int out[3];
        HlsToRgb(h, l, s, &out[0], &out[1], &out[2]);
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(out[k] - in[k]));
    }
    EXPECT_LE(worst, 2);
}

TEST(ClutTint, FormatsScalesAndClamps) {
    // 32-bit: a grey doubled in lightness goes white, alpha kept; a
    // negative offset stops at 0.
    std::uint32_t clut32[256];
    for (std::uint32_t& e : clut32) e = 0x40606060u;
    TintClutByWeather(reinterpret_cast<std::uint8_t*>(clut32), 1024, {256, 128, 0});
    EXPECT_EQ(clut32[0], 0x40BFBFBFu);  // 96 -> 1542 -> 3084 -> 191
    TintClutByWeather(reinterpret_cast<std::uint8_t*>(clut32), 1024, {256, 128, 0});
    EXPECT_EQ(clut32[255], 0x40FFFFFFu);
    TintClutByWeather(reinterpret_cast<std::uint8_t*>(clut32), 1024, {128, 128, -300});
    EXPECT_EQ(clut32[7], 0x40000000u);

    // 16-bit: bit 15 kept, channels in five bits; other formats untouched.
    std::uint16_t clut16[256];
    for (std::uint16_t& e : clut16) e = 0x8000 | 16 | 16 << 5 | 16 << 10;
    std::uint16_t before[256];
    std::memcpy(before, clut16, sizeof clut16);
    TintClutByWeather(reinterpret_cast<std::uint8_t*>(clut16), 256, {64, 128, 0});
    EXPECT_EQ(std::memcmp(before, clut16, sizeof clut16), 0);
    TintClutByWeather(reinterpret_cast<std::uint8_t*>(clut16), 512, {64, 128, 0});
    EXPECT_EQ(clut16[3], 0x8000 | 7 | 7 << 5 | 7 << 10);  // 128 -> 2055 -> 1027 -> 63
}

TEST(ClutTint, APictureIsTintedFromItsUntintedColours) {
    BitMap image(true);
    image.m_Width = image.m_Height = 16;
    image.m_PixelFormat = KVO_GS_PSMT8;
    image.m_ClutFormat = KVO_GS_PSMCT32;
    image.AllocateTextureData();
    image.m_ClutSize = 1024;
    ASSERT_NE(image.m_pClut, nullptr);
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = 0x80000000u | std::uint32_t(i) | std::uint32_t(255 - i) << 8 | 0x40u << 16;
        std::memcpy(image.m_pClut + i * 4, &c, 4);
    }
    const std::vector<std::uint8_t> untinted(image.m_pClut, image.m_pClut + 1024);
    const ClutTint darker{64, 128, 0};
    image.TintClut(darker);
    const std::vector<std::uint8_t> once(image.m_pClut, image.m_pClut + 1024);
    EXPECT_NE(once, untinted);
    image.TintClut(darker);
    EXPECT_EQ(std::vector<std::uint8_t>(image.m_pClut, image.m_pClut + 1024), once);
    image.TintClut({128, 128, 0});  // the identity tint gives the colours back (within rounding)
    for (int i = 0; i < 1024; ++i) EXPECT_NEAR(image.m_pClut[i], untinted[std::size_t(i)], 2) << i;
    // A CLUT rewritten since is taken as the new untinted one.
    std::memset(image.m_pClut, 0, 1024);
    image.TintClut(darker);
    EXPECT_EQ(image.m_pClut[5], 0);
}

}  // namespace
