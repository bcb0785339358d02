// Layered templates: the mask streams, the shading rule, the output modes
// and the templates and layers that are refused.
#include "people/appearance/LayerTemplateWriter.h"
#include "people/appearance/LayerTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A 4 x 4 template over a base of one grey per texel, with masks given per
// group and variant.
std::vector<std::uint8_t> Template(const std::vector<std::uint8_t>& greys,
                                   const std::vector<std::vector<LayerTemplateMask>>& groups, int width = 4,
                                   int height = 4) {
    LayerTemplateSource source;
    source.width = width;
    source.height = height;
    // The base picture takes three bytes per texel, so each grey goes in three times and greys
    // must hold width * height values.
    for (std::uint8_t g : greys) source.base.insert(source.base.end(), {g, g, g});
    source.groups = groups;
    return WriteLayerTemplate(source);
}

LayerTemplateMask Mask(std::vector<std::uint8_t> coverage, bool transpose = false) {
    return LayerTemplateMask{std::move(coverage), transpose};
}

// The pointer is into the vector's own storage, so the vector must outlive its use and must not be
// resized meanwhile.
const char* Chars(const std::vector<std::uint8_t>& v) { return reinterpret_cast<const char*>(v.data()); }

// Copies width * height texels of three bytes, which fits the RGB output but not palette indices;
// any mip levels stored behind the first picture are left out.
std::vector<std::uint8_t> Picture(const LayerTexture& t) {
    return std::vector<std::uint8_t>(t.m_pOutput, t.m_pOutput + std::size_t(t.m_Width) * t.m_Height * 3);
}

// The expected values fit c * f >> 8, plus (255 - c) * (f - 192) >> 8 once f exceeds 192. For c =
// 100, f = 224 that is 87 from the product and 155 * 32 >> 8 = 19 from the lift. At f = 192
// exactly there is no lift yet, so 255 gives 191.
TEST(LayerTexture, ShadingDarkensUpTo192AndLiftsTowardsWhiteAbove) {
    struct Case {
        int c, f, expected;
    } cases[] = {{200, 128, 100}, {255, 192, 191}, {0, 255, 62}, {255, 255, 254}, {100, 224, 87 + 19}, {0, 0, 0}};
    for (const Case& k : cases) EXPECT_EQ(LayerTexture::Shade(k.c, k.f), k.expected) << k.c << " at " << k.f;
}

TEST(LayerTexture, LayersPaintFullyBlendPartlyAndNeverLeavePureBlack) {
    const std::vector<std::uint8_t> greys(16, 128);
    // Variant 0 paints the top row fully, variant 1 the second row half.
    std::vector<std::uint8_t> top(16, 0), half(16, 0);
    for (int x = 0; x < 4; ++x) {
        top[x] = 255;
        half[4 + x] = 128;
    }
    // The last texel is covered fully by both masks, so its result depends on the painting order
    // as well as on the rule for pure black.
    top[15] = 255;
    half[15] = 255;
    const auto file = Template(greys, {{Mask(top), Mask(half)}});
    LayerInfoType blackish{0, 1, 0, 0, 0, nullptr};
    // Red heads the list and links to the black layer, so black is painted after it. The list is
    // linked by raw pointers, so blackish has to be declared first and stay alive while the
    // texture is built.
    LayerInfoType red{0, 0, 200, 0, 0, &blackish};
    LayerTexture t(Chars(file), file.size(), &red, LayerTexture::kModeRgb);
    ASSERT_FALSE(t.Empty());
    const std::vector<std::uint8_t> picture = Picture(t);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(picture[x * 3 + 0], 100);  // 200 x 128 >> 8
        // Green stays 0 here: only a texel with all three channels at zero is raised to 1, not
        // single zero channels.
        EXPECT_EQ(picture[x * 3 + 1], 0);
        EXPECT_EQ(picture[(4 + x) * 3], 63);  // (128 x 127 + 128 x 0) >> 8
    }
    EXPECT_EQ(picture[8 * 3], 128);  // not covered
    // Red, then black over it: pure black comes out as (1, 1, 1).
    EXPECT_EQ(picture[15 * 3 + 0], 1);
    EXPECT_EQ(picture[15 * 3 + 1], 1);
    EXPECT_EQ(picture[15 * 3 + 2], 1);
}

TEST(LayerTexture, AnAllZeroMaskTouchesOnlyTheForcedLastTexel) {
    std::vector<std::uint8_t> greys(16, 128);
    const auto file = Template(greys, {{Mask(std::vector<std::uint8_t>(16, 0))}});
    LayerInfoType black{0, 0, 0, 0, 0, nullptr};
    LayerTexture t(Chars(file), file.size(), &black, LayerTexture::kModeRgb);
    const std::vector<std::uint8_t> picture = Picture(t);
    for (int i = 0; i < 15 * 3; ++i) ASSERT_EQ(picture[i], 128) << i;
    // The zero run reaches the end of the mask, so the decoder gives the last texel coverage 1.
    // Black at that weight leaves 254 parts of the base: 128 * 254 >> 8 = 127.
    EXPECT_EQ(picture[15 * 3], 127);  // coverage 1: (128 x 254) >> 8
}

// After the flag byte, a nonzero byte is one literal texel. A zero starts a run: the value, then a
// two-byte count, low byte first, so 0, 9, 2, 0 means two texels of 9. A zero run with count
// 0xFFFF ends the stream and paints nothing.
TEST(LayerTexture, MaskStreamsDecodeLiteralsRunsAndTheTransposedSquare) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> stream;  // transpose flag first
        int texels;
        bool ok;
        std::vector<std::uint8_t> coverage;
    } cases[] = {
        {"literals and a run", {0, 7, 8, 0, 9, 2, 0, 0, 0, 0xFF, 0xFF}, 4, true, {7, 8, 9, 9}},
        {"a zero run, the last texel forced to 1", {0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF}, 4, true, {0, 0, 0, 1}},
        {"a short stream leaves the rest clear", {0, 5, 0, 0, 0xFF, 0xFF}, 4, true, {5, 0, 0, 0}},
        {"transposed", {1, 1, 2, 3, 4, 0, 0, 0xFF, 0xFF}, 4, true, {1, 3, 2, 4}},
        {"a run past the texture", {0, 0, 9, 5, 0, 0, 0, 0xFF, 0xFF}, 4, false, {}},
        {"literals past the texture", {0, 1, 1, 1, 1, 1, 0, 0, 0xFF, 0xFF}, 4, false, {}},
        {"no terminator", {0, 3, 3}, 4, false, {}},
        {"a run cut by the file's end", {0, 0, 3}, 4, false, {}},
        {"a transposed mask that is not square", {1, 1, 1, 1, 1, 1, 1, 0, 0, 0xFF, 0xFF}, 6, false, {}},
    };
    for (const Case& c : cases) {
        // Filled with 0xEE rather than zero, so the short stream passes only if the decoder itself
        // clears the texels that the stream does not reach.
        std::vector<std::uint8_t> coverage(std::size_t(c.texels), 0xEE);
        const bool ok = LayerTexture::DecodeMask(c.stream.data(), c.stream.size(), 0, c.texels, coverage.data());
        EXPECT_EQ(ok, c.ok) << c.what;
        // After a refusal the buffer's content is left open, so only the return value counts
        // there.
        if (ok && c.ok) {
            EXPECT_EQ(coverage, c.coverage) << c.what;
        }
    }
    // The writer's streams come back as they went in, transposed or not.
    LayerTemplateMask mask{{0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 3, 0, 7, 7, 0}, true};
    // Both passes expect the same coverage: the flag changes the order in the stream, and decoding
    // turns it back.
    for (bool transpose : {false, true}) {
        mask.transpose = transpose;
        const auto stream = EncodeLayerMask(mask, 4);
        std::vector<std::uint8_t> coverage(16);
        ASSERT_TRUE(LayerTexture::DecodeMask(stream.data(), stream.size(), 0, 16, coverage.data()));
        std::vector<std::uint8_t> expected = mask.coverage;
        // The mask ends in a zero, which comes back as 1 like any zero run that reaches the last
        // texel.
        expected[15] = 1;
        EXPECT_EQ(coverage, expected);
    }
}

TEST(LayerTexture, BrokenLayersAreLeftOffAndBrokenTemplatesGiveNoTexture) {
    const std::vector<std::uint8_t> greys(16, 128);
    const auto good = Template(greys, {{Mask(std::vector<std::uint8_t>(16, 255))}});
    LayerInfoType paint{0, 0, 0, 0, 200, nullptr};
    // Layers that name no mask: each leaves the base as it is.
    for (LayerInfoType bad : {LayerInfoType{0, 1, 0, 0, 200, nullptr}, LayerInfoType{5, 0, 0, 0, 200, nullptr},
                              LayerInfoType{-1, 0, 0, 0, 200, nullptr}, LayerInfoType{0, -3, 0, 0, 200, nullptr}}) {
        LayerTexture t(Chars(good), good.size(), &bad, LayerTexture::kModeRgb);
        ASSERT_FALSE(t.Empty());
        EXPECT_EQ(Picture(t), std::vector<std::uint8_t>(48, 128)) << bad.m_Group << " " << bad.m_Variant;
    }
    // A mask offset past the file, and a mask whose runs overflow the texture.
    auto farMask = good;
    const std::size_t table = farMask[16] | farMask[17] << 8;
    // The two bytes become 0xFFF0, low byte first, or 65520, far beyond the end of this small
    // file.
    farMask[table + 4] = 0xF0;
    farMask[table + 5] = 0xFF;
    auto overflow = Template(greys, {{Mask(std::vector<std::uint8_t>(16, 255))}});
    // The file ends with the run's two-byte count and the four-byte terminator, so the count's low
    // byte is sixth from the end.
    overflow[overflow.size() - 6] = 200;  // the run of 16 becomes 200
    for (const auto* file : {&farMask, &overflow}) {
        LayerTexture t(Chars(*file), file->size(), &paint, LayerTexture::kModeRgb);
        ASSERT_FALSE(t.Empty());
        // The whole base must survive: a run that overflows may not leave part of its layer
        // painted. The paint has no red, so even one painted texel would show.
        EXPECT_EQ(Picture(t), std::vector<std::uint8_t>(48, 128));
    }
    // Templates whose header or base picture does not fit.
    auto baseOutside = good;
    baseOutside[9] = 0x40;
    auto noWidth = good;
    noWidth[4] = 0;
    // Forty bytes cannot hold even the base picture, which alone needs 4 * 4 * 3 = 48.
    std::vector<std::uint8_t> tooShort(good.begin(), good.begin() + 40);
    for (const auto* file : {&baseOutside, &noWidth, &tooShort}) {
        LayerTexture t(Chars(*file), file->size(), &paint, LayerTexture::kModeRgb);
        // Unlike a bad layer, which is skipped, a bad template gives no picture at all, and the
        // width reads 0.
        EXPECT_TRUE(t.Empty());
        EXPECT_EQ(t.m_Width, 0);
    }
    LayerTexture none(nullptr, 0, &paint, LayerTexture::kModeRgb);
    EXPECT_TRUE(none.Empty());
}

TEST(LayerTexture, MipModeAppendsTwoLevelsAndPaletteModeStartsGrey) {
    std::vector<std::uint8_t> greys(16);
    for (int i = 0; i < 16; ++i) greys[i] = std::uint8_t(i * 16);
    const auto file = Template(greys, {{Mask(std::vector<std::uint8_t>(16, 0))}});
    LayerTexture mipped(Chars(file), file.size(), nullptr, LayerTexture::kModeMipped);
    ASSERT_EQ(mipped.m_TexelCount, 16 + 4 + 1);
    const std::uint8_t* level1 = mipped.m_pOutput + 16 * 3;
    // Each level 1 texel averages a 2 x 2 block of the base, here texels 0, 1, 4 and 5: 160 >> 2 =
    // 40.
    EXPECT_EQ(level1[0], (0 + 16 + 64 + 80) >> 2);
    EXPECT_EQ(level1[3 * 3], (160 + 176 + 224 + 240) >> 2);
    // Level 2 is made from level 1, not from the base: (40 + 72 + 168 + 200) >> 2 = 120.
    EXPECT_EQ(mipped.m_pOutput[20 * 3], (level1[0] + level1[3] + level1[6] + level1[9]) >> 2);
    EXPECT_EQ(mipped.m_pPalette, nullptr);

    LayerTexture palette(Chars(file), file.size(), nullptr, LayerTexture::kModePalette);
    ASSERT_NE(palette.m_pPalette, nullptr);
    EXPECT_EQ(palette.m_TexelCount, 16);
    EXPECT_EQ(palette.m_pPalette[77].r, 77);
    EXPECT_EQ(palette.m_pPalette[77].a, 128);

    // A buffer given is written and not owned.
    std::vector<char> buffer(16 * 3);
    { LayerTexture into(Chars(file), file.size(), nullptr, LayerTexture::kModeRgb, buffer.data()); }
    // The texture's block has ended, so the buffer must still be readable after its destruction.
    // The last grey is 15 * 16 = 240.
    EXPECT_EQ(std::uint8_t(buffer[15 * 3]), 240);
}

TEST(LayerTexture, NumberIdsCountTheVariantsThatLieInTheFile) {
    const std::vector<std::uint8_t> greys(16, 9);
    const auto file = Template(greys, {{Mask({}), Mask({}), Mask({})}, {Mask({})}});
    EXPECT_EQ(NumberIdsInTemplate(Chars(file), file.size(), 0), 3);
    EXPECT_EQ(NumberIdsInTemplate(Chars(file), file.size(), 1), 1);
    EXPECT_EQ(NumberIdsInTemplate(Chars(file), file.size(), 9), 0);
    // The pointer still leads to the whole file, so the answer 0 must come from the size passed
    // in.
    EXPECT_EQ(NumberIdsInTemplate(Chars(file), 10, 0), 0);
}

// The stored position swaps entries 8-15 with 16-23 in each block of 32: 9 becomes 17, 20 becomes
// 12 and 40 becomes 48, while 5 and 31 stay.
TEST(PaletteMatching, ObtainModaGivesTheStoredClutPositionOfTheCommonestValue) {
    struct Case {
        std::uint8_t common;
        int expected;
    } cases[] = {{9, 17}, {20, 12}, {5, 5}, {31, 31}, {40, 48}};
    for (const Case& c : cases) {
        // An 8 x 4 picture: the rectangle (2, 1) 4 x 2 holds the value 5
        // times and 3 others; outside it another value is everywhere.
        std::vector<unsigned char> picture(32, 200);
        const unsigned char rect[8] = {c.common, 1, c.common, 2, c.common, c.common, 3, c.common};
        for (int i = 0; i < 8; ++i) picture[(1 + i / 4) * 8 + 2 + i % 4] = rect[i];
        EXPECT_EQ(ObtainModa(picture.data(), 8, 4, 2, 1, 4, 2), c.expected) << int(c.common);
    }
    // Equal counts: the lowest value.
    const unsigned char tie[4] = {7, 6, 7, 6};
    // 7 comes first in the picture, so taking the first value seen would fail; 6 keeps its
    // position in the table.
    EXPECT_EQ(ObtainModa(tie, 4, 1, 0, 0, 4, 1), 6);
}

// The shift is the reference colour less the palette entry at the given index, per channel: 100 -
// 120 = -20 for red, +30 for green, +80 for blue. All entries move by it, so the chosen entry
// lands on the reference colour.
TEST(PaletteMatching, ProcessClutShiftsEveryEntryClampedAndDarkens) {
    Rgba32 reference[2] = {{0, 0, 0, 128}, {100, 150, 200, 128}};
    for (bool darken : {false, true}) {
        // Built anew in each pass, because ProcessClut changes the palette in place.
        Rgba32 palette[256];
        for (int i = 0; i < 256; ++i) palette[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 77};
        ProcessClut(reference, 1, palette, 120, darken);
        const int d = darken ? 25 : 0;
        EXPECT_EQ(palette[120].r, 100 - d);
        EXPECT_EQ(palette[120].b, 200 - d);
        EXPECT_EQ(palette[0].r, 0);                 // -20 clamps
        // Holds when darkened too: 255 + 80 - 25 is still above 255, so the clamp must come after
        // the darkening. Clamping first would give 230.
        EXPECT_EQ(palette[255].b, 255);             // +80 clamps
        EXPECT_EQ(palette[130].g, 160 - d);
        // Alpha keeps the palette's own 77; the reference's 128 is not carried over.
        EXPECT_EQ(palette[9].a, 77);
    }
}

}  // namespace
