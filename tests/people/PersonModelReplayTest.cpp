// The person model's replay record: packed joint rotations, the heading's
// blend along the shorter arc and the blend of two rotations.
#include "people/models/PersonModelReplay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Vec4 Normalised(Vec4 q)
{
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return Vec4{q.x / n, q.y / n, q.z / n, q.w / n};
}

TEST(PersonModelReplay, PackedRotationsComeBackWithinTheirStep)
{
    const Vec4 cases[] = {
        {0.0f, 0.0f, 0.0f, 1.0f},
        {0.0f, 0.7071068f, 0.0f, 0.7071068f},
        Normalised({0.3f, -0.2f, 0.5f, -0.6f}),
        Normalised({-0.9f, 0.1f, -0.3f, 0.05f}),
        {0.0f, 0.0f, -1.0f, 0.0f},
        {0.999f, 0.0f, 0.0f, 0.0447f},
    };
    for (const Vec4& q : cases) {
        const Vec4 back = PersonModelReplay::UnpackRotation(PersonModelReplay::PackRotation(q));
        EXPECT_NEAR(back.x, q.x, 1.0f / 512.0f) << q.x << " " << q.y << " " << q.z << " " << q.w;
        EXPECT_NEAR(back.y, q.y, 1.0f / 512.0f);
        EXPECT_NEAR(back.z, q.z, 1.0f / 512.0f);
        // w comes from the others: its sign is kept and the rotation is the same.
        EXPECT_EQ(back.w < 0.0f, q.w < 0.0f);
        const float dot = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w;
        EXPECT_GT(std::fabs(dot), 0.999f);
        EXPECT_FALSE(std::isnan(back.w));
    }
}

TEST(PersonModelReplay, ComponentsPastTheUnitLengthGiveNoNaN)
{
    // x = y = z = 511/512, w's sign bit set.
    const std::uint32_t packed = 0x80000000u | 0x7fu << 23 | 3u << 6 | 0x3fu << 16 | 7u << 3 | 0x3fu << 9 | 7u;
    const Vec4 q = PersonModelReplay::UnpackRotation(packed);
    EXPECT_FLOAT_EQ(q.x, 511.0f / 512.0f);
    EXPECT_FLOAT_EQ(q.y, 511.0f / 512.0f);
    EXPECT_FLOAT_EQ(q.z, 511.0f / 512.0f);
    EXPECT_EQ(q.w, 0.0f);
    // The most negative count is -1.
    EXPECT_FLOAT_EQ(PersonModelReplay::UnpackRotation(0x80u << 23).x, -1.0f);
}

TEST(PersonModelReplay, HeadingsBlendAlongTheShorterArc)
{
    struct Case {
        float a, b, t, expected;
    } const cases[] = {
        {0.0f, 1.0f, 0.5f, 0.5f},
        {1.0f, -1.0f, 0.25f, 0.5f},
        // Through pi, not through 0.
        {3.0f, -3.0f, 0.5f, 3.14159265f},
        {-3.0f, 3.0f, 0.25f, -3.0f - 0.25f * (6.2831853f - 6.0f)},
        {3.0f, -3.0f, 1.0f, -3.0f},
    };
    for (const Case& c : cases) {
        const float h = PersonModelReplay::BlendHeadings(c.a, c.b, c.t);
        // pi and -pi are one heading.
        const float d = std::remainder(h - c.expected, 6.2831853f);
        EXPECT_NEAR(d, 0.0f, 1e-4f) << c.a << " to " << c.b << " at " << c.t << ": " << h;
        EXPECT_LE(h, 3.1416f);
        EXPECT_GT(h, -3.1416f);
    }
}

TEST(PersonModelReplay, RotationsBlendSphericallyAndTakeTheShorterWay)
{
    const Vec4 a{0.0f, 0.0f, 0.0f, 1.0f};
    // 90 degrees about y, and the same rotation negated.
    const Vec4 b{0.0f, 0.7071068f, 0.0f, 0.7071068f};
    const Vec4 nb{-b.x, -b.y, -b.z, -b.w};
    for (const Vec4& target : {b, nb}) {
        const Vec4 half = PersonModelReplay::BlendRotations(a, target, 0.5f);
        // 45 degrees about y, unit length.
        EXPECT_NEAR(half.y, std::sin(0.3926991f), 1e-5f);
        EXPECT_NEAR(half.w, std::cos(0.3926991f), 1e-5f);
        EXPECT_NEAR(half.x * half.x + half.y * half.y + half.z * half.z + half.w * half.w, 1.0f, 1e-5f);
    }
    // All but equal: the plain weights.
    const Vec4 same = PersonModelReplay::BlendRotations(b, b, 0.3f);
    EXPECT_NEAR(same.y, b.y, 1e-6f);
    EXPECT_NEAR(same.w, b.w, 1e-6f);
}

}  // namespace
