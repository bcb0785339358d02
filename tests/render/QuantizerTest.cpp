// The colour quantizers: NeuQuant's sampling, unbias, palette and region
// training; the octree's reduction order and colour cache; kit colour
// clusters.
#include "render/ColourClusters.h"
#include "render/FastQuantizer.h"
#include "render/NeuQuantizer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

using Rgb = std::vector<std::uint8_t>;

// A picture of horizontal bands, one colour per band of `rows` rows.
Rgb Bands(int w, int h, const std::vector<std::array<std::uint8_t, 3>>& colours, int rows) {
    Rgb p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto& c = colours[std::size_t(y / rows) % colours.size()];
            p.insert(p.end(), c.begin(), c.end());
        }
    return p;
}

// The mean absolute error per channel of the pixels through a palette.
double MeanError(const Rgb& pixels, const std::vector<std::uint8_t>& indices, const std::uint8_t (*palette)[4]) {
    double sum = 0;
    for (std::size_t i = 0; i < indices.size(); ++i)
        for (int c = 0; c < 3; ++c) sum += std::abs(int(pixels[i * 3 + std::size_t(c)]) - int(palette[indices[i]][c]));
    return sum / double(pixels.size());
}

}  // namespace

TEST(NeuQuantizer, SamplingStepAndUnbias) {
    struct Step {
        int length, step;
    };
    for (const Step& s : std::vector<Step>{{3 * 64 * 64, 3 * 499},
                                           {499 * 3, 3 * 491},
                                           {499 * 491 * 3, 3 * 487},
                                           {499 * 491 * 487, 3 * 503}})
        EXPECT_EQ(NeuQuantSampleStep(s.length), s.step) << s.length;
    struct Unbias {
        int in, out;
    };
    for (const Unbias& u : std::vector<Unbias>{{4088, 255}, {4095, 255}, {4072, 255}, {4071, 254}, {24, 2}, {7, 0}, {-20, 0}})
        EXPECT_EQ(NeuQuantUnbias(u.in), u.out) << u.in;
}

TEST(NeuQuantizer, PaletteTakesEveryEntryOnceAndMapsCloseToThePicture) {
    // 64 colours in bands of 4 rows over a 64 x 256 picture.
    std::vector<std::array<std::uint8_t, 3>> colours;
    for (int i = 0; i < 64; ++i)
        colours.push_back({std::uint8_t(i * 4), std::uint8_t(255 - i * 3), std::uint8_t((i * 37) & 255)});
    const Rgb picture = Bands(64, 256, colours, 4);
    const int pixels = 64 * 256;
    NeuQuantizer quantizer(256, 8);
    quantizer.Quantize(picture.data(), pixels, 5, nullptr);
    std::uint8_t palette[256][4];
    std::memset(palette, 0xEE, sizeof palette);
    quantizer.GetPalette(palette);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(palette[i][3], 128) << i;  // every entry written
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(pixels));
    quantizer.MapPixels(picture.data(), indices.data(), pixels);
    EXPECT_LT(MeanError(picture, indices, palette), 3.0);
    // Mapped in place: index k lands on byte k, read before it is written.
    Rgb inPlace = picture;
    quantizer.MapPixels(inPlace.data(), inPlace.data(), pixels);
    EXPECT_TRUE(std::equal(indices.begin(), indices.end(), inPlace.begin()));
}

TEST(NeuQuantizer, TinyPicturesLearnAndRegionsTrainTheirColours) {
    // Nine pixels: fewer than 100 samples still learn (and decay).
    const Rgb tiny = Bands(3, 3, {{{200, 10, 10}}, {{10, 200, 10}}, {{10, 10, 200}}}, 1);
    NeuQuantizer quantizer(256, 8);
    quantizer.Quantize(tiny.data(), 9, 1, nullptr);
    std::uint8_t palette[256][4] = {};
    quantizer.GetPalette(palette);
    std::vector<std::uint8_t> indices(9);
    quantizer.MapPixels(tiny.data(), indices.data(), 9);
    EXPECT_LT(MeanError(tiny, indices, palette), 12.0);

    // A grey picture with a small red patch that sampling every 30th pixel
    // barely sees (8 x 8 of 16,384 pixels): as a region it gets a colour of
    // its own.
    const int w = 128, h = 128;
    Rgb picture = Bands(w, h, {{{128, 128, 128}}, {{120, 124, 128}}}, 2);
    for (int y = 40; y < 48; ++y)
        for (int x = 40; x < 48; ++x) {
            std::uint8_t* p = &picture[(std::size_t(y) * w + std::size_t(x)) * 3];
            p[0] = 250, p[1] = 20, p[2] = 40;
        }
    auto patchError = [&](const NeuQuantRegion* region) {
        quantizer.Quantize(picture.data(), w * h, 30, region);
        quantizer.GetPalette(palette);
        std::vector<std::uint8_t> out(std::size_t(w * h));
        quantizer.MapPixels(picture.data(), out.data(), w * h);
        const std::uint8_t* got = palette[out[40 * w + 40]];
        return std::abs(got[0] - 250) + std::abs(got[1] - 20) + std::abs(got[2] - 40);
    };
    NeuQuantRegion patch;
    patch.firstPixel = 40 * w + 40;
    patch.width = 8;
    patch.skip = w - 8;
    patch.rows = 8;
    const int without = patchError(nullptr), with = patchError(&patch);
    EXPECT_LT(with, 20);
    EXPECT_GT(without, 100);
}

TEST(CFastQuantizer, ReducesTheDeepestNodeOfFewestPixelsFirst) {
    // Two pairs of colours that differ in the last bit only, under two
    // level-7 nodes; and a white. Four leaves are allowed, so one pair is
    // folded into its mean: the one with fewer pixels, or of two with as
    // many, the one that reached its count last (it moved to the front).
    struct Case {
        const char* what;
        std::vector<std::array<std::uint8_t, 3>> pixels;
        std::array<std::uint8_t, 3> folded;
    };
    const std::array<std::uint8_t, 3> p2{0, 0, 2}, p3{0, 0, 3}, q2{0, 8, 2}, q3{0, 8, 3}, white{255, 255, 255};
    const Case cases[] = {
        {"fewer pixels", {p2, q2, q3, q3, p3, white}, {0, 0, 2}},
        {"fewer pixels, other pair", {p2, p3, p3, q2, q3, white}, {0, 8, 2}},
        {"as many, the later first", {p2, q2, q3, p3, white}, {0, 0, 2}},
        {"as many, the later first, other pair", {p2, q2, p3, q3, white}, {0, 8, 2}},
    };
    for (const Case& c : cases) {
        Rgb rgb;
        for (const auto& p : c.pixels) rgb.insert(rgb.end(), p.begin(), p.end());
        CFastQuantizer quantizer(4, 8);
        quantizer.ProcessImage(rgb.data(), int(c.pixels.size()), 1);
        ASSERT_EQ(quantizer.GetColorCount(), 4) << c.what;
        std::uint8_t palette[4][4];
        quantizer.GetColorTable(palette);
        std::set<std::array<std::uint8_t, 3>> got;
        for (const auto& e : palette) got.insert({e[0], e[1], e[2]});
        EXPECT_TRUE(got.count(c.folded)) << c.what;
        EXPECT_TRUE(got.count(white)) << c.what;
        // The other pair keeps both its colours.
        const bool pFolded = c.folded == std::array<std::uint8_t, 3>{0, 0, 2};
        EXPECT_TRUE(got.count(pFolded ? q2 : p2) && got.count(pFolded ? q3 : p3)) << c.what;
    }
}

TEST(CFastQuantizer, KeepsAtMostItsColoursAndMapsThroughTheCache) {
    // A 64 x 64 gradient of 4,096 colours.
    Rgb picture;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) picture.insert(picture.end(), {std::uint8_t(x * 4), std::uint8_t(y * 4), 96});
    CFastQuantizer quantizer(256, 8);
    quantizer.ProcessImage(picture.data(), 64, 64);
    const int colours = quantizer.GetColorCount();
    EXPECT_LE(colours, 256);
    EXPECT_GT(colours, 64);
    std::uint8_t palette[256][4];
    quantizer.GetColorTable(palette);
    for (int i = 0; i < colours; ++i) EXPECT_EQ(palette[i][3], 128);
    std::vector<std::uint8_t> out(4096, 0xAB);
    // An expected count other than the leaf count writes nothing.
    EXPECT_EQ(quantizer.ReduceColours(picture.data(), 4096, out.data(), colours + 1), colours);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(quantizer.ReduceColours(picture.data(), 4096, out.data(), colours), colours);
    EXPECT_LT(MeanError(picture, out, palette), 6.0);

    // Two colours of one 5-5-5 cell: the first mapped fills the cell, and
    // the second takes its index although its own leaf is another.
    const Rgb two = {0, 0, 0, 0, 0, 4};
    for (int first = 0; first < 2; ++first) {
        CFastQuantizer cell(256, 8);
        cell.ProcessImage(two.data(), 2, 1);
        ASSERT_EQ(cell.GetColorCount(), 2);
        std::uint8_t table[2][4];
        cell.GetColorTable(table);
        const Rgb order = first == 0 ? two : Rgb{0, 0, 4, 0, 0, 0};
        std::uint8_t mapped[2];
        cell.ReduceColours(order.data(), 2, mapped, 2);
        EXPECT_EQ(mapped[0], mapped[1]);
        EXPECT_EQ(table[mapped[0]][2], order[2]);
    }
}

TEST(CFastQuantizer, OneMadeWhileAnotherLivesLeavesItsTreeAlone) {
    // The face is quantized while the flag's quantizer is still alive; the
    // flag's picture comes after the face's quantizer has gone. Both have
    // colours of one, two and three pixels, so that nodes of each count
    // overtake one another.
    Rgb flag, face;
    for (int i = 0; i < 200; ++i)
        for (int k = 0; k <= i % 3; ++k) {
            face.insert(face.end(), {std::uint8_t(i), std::uint8_t(i * 3), std::uint8_t(i * 7)});
            flag.insert(flag.end(), {std::uint8_t(255 - i), std::uint8_t(i * 5), std::uint8_t(i * 11)});
        }
    const int pixels = int(flag.size() / 3);
    CFastQuantizer first(64, 8);
    {
        CFastQuantizer second(256, 8);
        second.ProcessImage(face.data(), pixels, 1);
        EXPECT_EQ(second.GetColorCount(), 200);
    }
    first.ProcessImage(flag.data(), pixels, 1);
    EXPECT_LE(first.GetColorCount(), 64);
    EXPECT_GT(first.GetColorCount(), 32);
    std::uint8_t palette[64][4];
    first.GetColorTable(palette);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(pixels));
    first.ReduceColours(flag.data(), pixels, out.data(), first.GetColorCount());
    EXPECT_LT(MeanError(flag, out, palette), 16.0);
}

TEST(ColourClusters, JoinBelowTheThresholdAndMergeByWeight) {
    struct Case {
        const char* what;
        std::vector<std::array<std::uint8_t, 3>> colours;
        // The clusters after the last colour: colour and count each.
        std::vector<std::array<int, 4>> clusters;
    };
    const Case cases[] = {
        {"squared distance 6144 joins, pulled a sixteenth over", {{100, 100, 100}, {164, 132, 132}}, {{104, 102, 102, 2}}},
        {"6145 starts a new cluster", {{100, 100, 100}, {154, 150, 127}}, {{100, 100, 100, 1}, {154, 150, 127, 1}}},
        {"the pull rounds toward minus infinity", {{100, 100, 100}, {90, 100, 100}}, {{99, 100, 100, 2}}},
        {"a cluster pulled near the next merges into it by weight",
         {{0, 0, 0}, {78, 10, 0}, {40, 5, 0}},
         {{50, 6, 0, 3}}},
        {"the nearer of two takes the colour", {{0, 0, 0}, {0, 0, 120}, {0, 0, 70}}, {{0, 0, 0, 1}, {0, 0, 116, 2}}},
    };
    for (const Case& c : cases) {
        ColourCluster list;
        for (const auto& colour : c.colours) AddColourToClusters(&list, colour.data());
        std::vector<std::array<int, 4>> got;
        for (const ColourCluster* e = list.next; e != &list; e = e->next) got.push_back({e->r, e->g, e->b, int(e->count)});
        EXPECT_EQ(got, c.clusters) << c.what;
        EXPECT_EQ(ClusterCount(&list), int(c.clusters.size())) << c.what;
        FreeClusters(&list);
        EXPECT_EQ(ClusterCount(&list), 0);
    }
}
