/*
 * Checks that networks made by the mknnf tool load into NeuralNet and evaluate correctly, and that
 * damaged images and bad descriptions are refused. A test has the tool build a binary image from a
 * text description or a list of layer sizes, reads the file back and hands it to ReadNnf. Inputs
 * then go into the first layer's outputs, EvaluateLayers runs forward from that layer, and the
 * results are read from the later layers' outputs. Units and inputs count from 1, because slot 0
 * of a weight row belongs to the constant input.
 */
#include "match/NeuralNet.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using testsupport::TempDir;

// A failed tool run is only recorded here, since ASSERT macros cannot be used in a function that
// returns a value; callers must be ready for an unusable image. The file names are fixed, so a
// second call with the same directory overwrites the first network.
std::vector<std::uint8_t> MakeNnf(const TempDir& dir, const std::string& description)
{
    const std::string in = dir.Write("net.txt", description);
    const std::string out = dir.Path("net.nnf");
    EXPECT_TRUE(testsupport::RunToolOk("mknnf", {in, out}));
    return testsupport::ReadFile(out);
}

// Stores the lowest byte first: 0x00020004 becomes 04 00 02 00. The range is not checked, so at +
// 3 must lie inside the image.
void PutWord(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t w)
{
    for (int i = 0; i < 4; ++i) {
        image[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w >> (8 * i));
    }
}

float Logistic(float s)
{
    return 1.0f / (1.0f + std::exp(-s));
}

}  // namespace

TEST(NeuralNet, WrittenNetworkReadsBackAndEvaluates)
{
    TempDir dir;
    const std::vector<std::uint8_t> image = MakeNnf(dir,
                                                    "# two inputs, two hidden units, one output\n"
                                                    "layers 2 2 1\n"
                                                    "closing 0.25 0.1 0.7 2\n"
                                                    "w 1 1 1.5 0\n"
                                                    "w 1 2 0 -2\n"
                                                    "w 2 1 1 -1\n"
                                                    "out 0 1 0.125\n");
    ASSERT_FALSE(image.empty());
    NeuralNet net;
    ASSERT_EQ(net.ReadNnf(image.data(), image.size()), 0);
    ASSERT_EQ(net.GetLayerCount(), 3);
    EXPECT_EQ(net.hiddenCount, 1);
    // The closing line fills closingValue, paramB, paramA and paramC in that order, B before A.
    EXPECT_FLOAT_EQ(net.closingValue, 0.25f);
    EXPECT_FLOAT_EQ(net.paramB, 0.1f);
    EXPECT_FLOAT_EQ(net.paramA, 0.7f);
    EXPECT_FLOAT_EQ(net.paramC, 2.0f);
    EXPECT_FLOAT_EQ(net.paramD, 0.5f);
    NeuralLayer* in = net.GetFirstLayer();
    EXPECT_FLOAT_EQ(in->outputs[1], 0.125f);  // the stored output
    EXPECT_FLOAT_EQ(net.GetLayer(1)->weights[1][1], 1.5f);
    EXPECT_FLOAT_EQ(net.GetLayer(1)->weights[1][0], 0.0f);  // the constant input's weight

    // Fresh inputs replace the stored output. Hidden unit 1 sums 1.5 * 0.5 + 0 * 0.25 = 0.75, unit
    // 2 sums 0 * 0.5 - 2 * 0.25 = -0.5, and the output unit sums h1 - h2, about 0.679 - 0.378 =
    // 0.302.
    in->outputs[1] = 0.5f;
    in->outputs[2] = 0.25f;
    NeuralNet::EvaluateLayers(in, 1.0f);
    const float h1 = Logistic(0.75f);
    const float h2 = Logistic(-0.5f);
    EXPECT_NEAR(net.GetLayer(1)->outputs[1], h1, 2e-4f);
    EXPECT_NEAR(net.GetLayer(1)->outputs[2], h2, 2e-4f);
    EXPECT_NEAR(net.GetLastLayer()->outputs[1], Logistic(h1 - h2), 2e-4f);
    // The gain scales every sum.
    NeuralNet::EvaluateLayers(in, 2.0f);
    EXPECT_NEAR(net.GetLayer(1)->outputs[1], Logistic(1.5f), 2e-4f);
}

TEST(NeuralNet, ZeroWeightsGiveOneHalfAndSaturationStaysInRange)
{
    TempDir dir;
    ASSERT_TRUE(testsupport::RunToolOk("mknnf", {"--layers", "3,4,4,2", dir.Path("zero.nnf")}));
    const std::vector<std::uint8_t> image = testsupport::ReadFile(dir.Path("zero.nnf"));
    NeuralNet net;
    ASSERT_EQ(net.ReadNnf(image.data(), image.size()), 0);
    EXPECT_EQ(net.GetLayerCount(), 4);
    for (int k = 1; k <= 3; ++k) {
        // The inputs are far from zero, so an exact 0.5 in every later unit shows that the weights
        // are zero: the sum is 0 and 1 / (1 + 1) = 0.5.
        net.GetFirstLayer()->outputs[k] = 7.0f * static_cast<float>(k);
    }
    NeuralNet::EvaluateLayers(net.GetFirstLayer(), 1.0f);
    for (int l = 1; l < 4; ++l) {
        for (int i = 1; i <= net.GetLayer(l)->units; ++i) {
            EXPECT_FLOAT_EQ(net.GetLayer(l)->outputs[i], 0.5f);
        }
    }

    // A huge weighted sum saturates to 0 or 1 instead of overflowing the
    // fast exponential.
    const std::vector<std::uint8_t> big = MakeNnf(dir, "layers 1 2\nw 1 1 1000\nw 1 2 -1000\n");
    // Reads into the net that still holds four layers, so this also covers replacing a loaded
    // network with a smaller one.
    ASSERT_EQ(net.ReadNnf(big.data(), big.size()), 0);
    net.GetFirstLayer()->outputs[1] = 1.0f;
    NeuralNet::EvaluateLayers(net.GetFirstLayer(), 1.0f);
    EXPECT_NEAR(net.GetLastLayer()->outputs[1], 1.0f, 1e-6f);
    EXPECT_NEAR(net.GetLastLayer()->outputs[2], 0.0f, 1e-6f);
}

TEST(NeuralNet, BadHeadersAndMalformedImagesLeaveTheNetEmpty)
{
    TempDir dir;
    // Sizes 2, 3, 1 fix the offsets patched below: layer count 3 at byte 4, hidden count 1 at 8,
    // the size list at 12, 16 and 20, and the first layer record at 24. With more layers the
    // records would start later.
    const std::vector<std::uint8_t> good = MakeNnf(dir, "layers 2 3 1\nw 1 1 1 1\n");
    ASSERT_FALSE(good.empty());

    struct Case {
        const char* name;
        std::vector<std::uint8_t> image;
    };
    std::vector<Case> cases;
    auto withWord = [&](const char* name, std::size_t at, std::uint32_t w) {
        std::vector<std::uint8_t> img = good;
        PutWord(img, at, w);
        cases.push_back({name, img});
    };
    withWord("version 2", 0, 0x00020004u);
    withWord("kind 3", 0, 0x00010003u);
    withWord("L is not H + 2", 8, 2);
    withWord("huge layer count", 4, 0x40000000u);
    withWord("size list disagrees with the layer record", 16, 4);  // hidden size 3 -> 4
    withWord("zero units", 12, 0);
    withWord("huge unit count", 20, 0x7fffffffu);
    withWord("layer record with another predecessor", 24 + 4, 1);  // input layer's prevUnits
    cases.push_back({"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 4)});
    cases.push_back({"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8)});
    cases.push_back({"empty", {}});

    for (const Case& c : cases) {
        NeuralNet net;
        // Loading the good image first means a refusal must also discard the old network, not just
        // leave a new net untouched.
        ASSERT_EQ(net.ReadNnf(good.data(), good.size()), 0);
        EXPECT_EQ(net.ReadNnf(c.image.data(), c.image.size()), -1) << c.name;
        EXPECT_TRUE(net.IsEmpty()) << c.name;
        EXPECT_EQ(net.GetFirstLayer(), nullptr) << c.name;
        NeuralNet::EvaluateLayers(net.GetFirstLayer(), 1.0f);  // harmless on an empty net
    }
}

TEST(NeuralNet, ToolRefusesBadDescriptions)
{
    TempDir dir;
    const std::vector<std::string> bad = {
        "w 1 1 0.5\n",                  // weights before layers
        "layers 2\n",                   // no output layer
        "layers 2 1\nw 1 2 0.5\n",      // no such unit
        "layers 2 1\nw 1 1 1 2 3\n",    // too many weights
        "layers 2 1\nw 0 1 1\n",        // the input layer has no weights
        "layers 2 1\nbias 1 1 1\n",     // unknown keyword
        "layers 2 x\n",                 // bad size
    };
    for (const std::string& text : bad) {
        const std::string in = dir.Write("bad.txt", text);
        // Uses RunTool, not RunToolOk, because a failing exit code is the expected result.
        const testsupport::ToolResult r = testsupport::RunTool("mknnf", {in, dir.Path("bad.nnf")});
        EXPECT_NE(r.exitCode, 0) << text;
    }
    // Guards the loop above: a tool that failed on every call would pass it, but not this.
    EXPECT_EQ(testsupport::RunTool("mknnf", {"--help"}).exitCode, 0);
}
