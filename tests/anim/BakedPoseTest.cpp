// Poses from outside the pose program: ".fcv" curves, the baked-pose card
// and cutscene float tracks.
#include "anim/BakedPose.h"
#include "anim/IAL0_AnimatedSkeleton.h"

#include "anim/HirBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct CurveDesc {
    std::uint8_t flags, group;
    std::uint16_t target;
    std::vector<std::array<int, 3>> keys;  // mantissa, exponent, time byte
};

Bytes Fcv(const std::vector<CurveDesc>& curves)
{
    Bytes b(12 + 8 * curves.size(), 0);
    std::memcpy(b.data(), "FC3", 3);
    b[4] = static_cast<std::uint8_t>(curves.size());
    std::uint16_t first = 0;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        std::uint8_t* c = &b[12 + 8 * i];
        c[0] = curves[i].flags;
        c[1] = curves[i].group;
        c[2] = static_cast<std::uint8_t>(curves[i].target);
        c[4] = static_cast<std::uint8_t>(curves[i].keys.size());
        c[6] = static_cast<std::uint8_t>(first);
        first = static_cast<std::uint16_t>(first + curves[i].keys.size());
    }
    for (const CurveDesc& c : curves) {
        for (const auto& k : c.keys) {
            const auto m = static_cast<std::uint16_t>(static_cast<std::int16_t>(k[0]));
            b.push_back(static_cast<std::uint8_t>(m));
            b.push_back(static_cast<std::uint8_t>(m >> 8));
            b.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(k[1])));
            b.push_back(static_cast<std::uint8_t>(k[2]));
        }
    }
    return b;
}

TEST(FcvTest, KeysAreMantissaTimesAPowerOfTwoAndCurvesClampTheirInput)
{
    // Keys at times 0, 5 and 10 (bytes 0, 127.5 ~ 128, 255).
    const Bytes file = Fcv({{0, 0, 1, {{3, -1, 0}, {3, 2, 255}}},
                            {0x10, 0, 1, {{3, -1, 0}}},
                            {0x3, 0, 2, {{4, 0, 51}}},
                            {0, 0, 3, {}}});
    FcvCurveSet set;
    ASSERT_TRUE(set.Bind(file.data(), static_cast<std::uint32_t>(file.size())));
    EXPECT_FLOAT_EQ(set.Evaluate(0, 0.0f), 1.5f);
    EXPECT_FLOAT_EQ(set.Evaluate(0, 10.0f), 12.0f);
    EXPECT_FLOAT_EQ(set.Evaluate(0, 12.0f), 12.0f);  // evaluated at 10
    EXPECT_FLOAT_EQ(set.Evaluate(0, 5.0f), 1.5f + (12.0f - 1.5f) * 0.5f);
    EXPECT_FLOAT_EQ(set.Evaluate(1, 3.0f), -1.5f);   // negated; beyond its last key
    EXPECT_FLOAT_EQ(set.Evaluate(2, 1.0f), 2.5f);    // from the resting 1 at 0 to 4 at 2
    EXPECT_FLOAT_EQ(set.Evaluate(3, 4.0f), 0.0f);    // no keys
    EXPECT_EQ(set.FindTarget(1), 0);
    EXPECT_EQ(set.FindTarget(1), 0);
    EXPECT_EQ(set.FindTarget(3), 3);
    EXPECT_EQ(set.FindTarget(2), 2);
    EXPECT_EQ(set.FindTarget(9), -1);
}

TEST(FcvTest, CurvesOrKeysOutsideTheFileOrBeyondTheSkeletonAreRefused)
{
    IAL0_CreatePools();
    SkeletonHierarchy h;
    const auto image = hirtest::Image(1, hirtest::Chain(3));
    ASSERT_TRUE(h.Parse(nullptr, image.data(), static_cast<std::uint32_t>(image.size())));
    IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
    ASSERT_TRUE(s && s->SetHierarchy(&h));

    const Bytes good = Fcv({{0x1, 0, 2, {{1, 0, 255}}}});
    Bytes keysCut = good;
    keysCut.resize(keysCut.size() - 1);
    Bytes curvesCut = good;
    curvesCut[4] = 40;  // more curves than the file holds
    Bytes notFcv = good;
    notFcv[2] = 'X';
    const Bytes beyond = Fcv({{0x1, 0, 9, {{1, 0, 255}}}});
    FcvPoseSource source;
    for (const Bytes* bad : std::initializer_list<const Bytes*>{&keysCut, &curvesCut, &notFcv, &beyond}) {
        EXPECT_FALSE(source.Setup(1, 0.0f, bad->data(), static_cast<std::uint32_t>(bad->size()), s));
        EXPECT_EQ(source.JointCount(), 0u);
    }

    // The good one drives joint 2's translation along x; a baked-pose card
    // shows it.
    ASSERT_TRUE(source.Setup(1, 0.0f, good.data(), static_cast<std::uint32_t>(good.size()), s));
    source.SetGroupValue(0, 10.0f);
    source.Update();
    EXPECT_FLOAT_EQ(source.Poses()[2].translation.x, 1.0f);
    BakedPoseCard card(&source);
    EXPECT_EQ(card.GetType(), 3);
    s->SetRootCard(&card);
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
    EXPECT_FLOAT_EQ(s->ModelMatrix(2).m[3][0], 1.0f);  // joint 1 at 0 (its baked pose), joint 2 one on
    s->SetRootCard(nullptr);
    delete s;
}

Bytes Tracks(const std::vector<std::array<float, 3>>& keys)
{
    Bytes b(8, 0);
    b[4] = static_cast<std::uint8_t>(keys.size());
    for (const auto& k : keys) {
        const std::uint32_t words[3] = {static_cast<std::uint32_t>(k[0]), 0, 0};
        std::uint32_t t, v;
        std::memcpy(&t, &k[1], 4);
        std::memcpy(&v, &k[2], 4);
        for (std::uint32_t w : {words[0], t, v}) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
        }
    }
    return b;
}

TEST(TrackSetTest, TracksInterpolateKeepTheirEndsAndStayEmptyWithoutKeys)
{
    TrackSet set;
    set.Allocate(3);
    // Track 0: one key at time 1; track 1: 0 at 0 and 2 at 0.1, then two
    // keys at the same time; track 2: none.
    const Bytes data = Tracks({{0, 1.0f, 7.0f}, {1, 0.0f, 0.0f}, {1, 0.1f, 2.0f}, {1, 0.1f, 5.0f}});
    ASSERT_TRUE(set.Bind(data.data(), static_cast<std::uint32_t>(data.size())));
    float out[6] = {};
    set.Step(out);  // 0.02
    EXPECT_FLOAT_EQ(out[1], 7.0f);
    EXPECT_NEAR(out[3], 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(out[5], 0.0f);
    for (int i = 0; i < 5; ++i) set.Step(out);  // 0.12
    EXPECT_FLOAT_EQ(out[1], 7.0f);
    EXPECT_FLOAT_EQ(out[3], 5.0f);  // the end keeps the last value (no division by the equal times)

    // Rebound to data with one track: the others are empty.
    const Bytes fewer = Tracks({{0, 0.0f, 3.0f}});
    ASSERT_TRUE(set.Bind(fewer.data(), static_cast<std::uint32_t>(fewer.size())));
    set.Step(out);
    EXPECT_FLOAT_EQ(out[1], 3.0f);
    EXPECT_FLOAT_EQ(out[3], 0.0f);
    // Keys past the data are refused.
    Bytes cut = data;
    cut.resize(cut.size() - 4);
    EXPECT_FALSE(set.Bind(cut.data(), static_cast<std::uint32_t>(cut.size())));
}

}  // namespace
