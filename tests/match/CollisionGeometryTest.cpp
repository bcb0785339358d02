/*
 * Checks the collision maths for a moving point: a segment is a start plus a displacement, and a
 * crossing is given as t, the fraction of that displacement. Triangles, polygons, spheres and
 * planes get small cases that can be worked by hand. Degenerate input, such as collinear vertices,
 * a zero move or a zero normal, must give a miss or a zero vector. The last test follows polygon
 * vertices into the scratchpad, back out of it, and onto the heap when they do not fit.
 */
#include "match/BallPhysics.h"
#include "match/CollisionGeometry.h"
#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Points carry w = 1; the moves in these tests are written out as Vec4 with w = 0.
Vec4 P(float x, float y, float z)
{
    return Vec4{x, y, z, 1.0f};
}

// A polygon from the scratchpad holding the given vertices.
struct Face {
    // The polygon gets its size first and its vertices afterwards, so the normal has to come from
    // what GetVertices() holds later, not from construction.
    Face(std::initializer_list<Vec4> v, bool scratchpad = true) : polygon(static_cast<unsigned>(v.size()), scratchpad)
    {
        unsigned i = 0;
        for (const Vec4& p : v) {
            polygon.GetVertices()[i++] = p;
        }
    }
    CollisionPolygon polygon;
};

}  // namespace

TEST(CollisionGeometry, FaceNormalFromItsFirstThreeDistinctVertices)
{
    Face triangle({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)});
    const Vec4& n = triangle.polygon.GetNormal();
    EXPECT_FLOAT_EQ(n.z, 1.0f);
    // Repeated vertices are skipped until three distinct ones are found.
    Face repeats({P(0, 0, 0), P(0, 0, 0), P(0, 0, 2), P(0, 0, 2), P(0, 3, 0)});
    unsigned i1 = 0;
    unsigned i2 = 0;
    ASSERT_TRUE(repeats.polygon.FindThreeDistinctVertices(i1, i2));
    EXPECT_EQ(i1, 2u);
    EXPECT_EQ(i2, 4u);
    // From vertices 0, 2 and 4: (0, 0, 2) x (0, 3, 0) = (-6, 0, 0), which normalises to x = -1.
    EXPECT_FLOAT_EQ(repeats.polygon.GetNormal().x, -1.0f);

    // Two distinct points, or all on one line: no normal, never crossed.
    for (Face* f : {new Face({P(0, 0, 0), P(1, 0, 0), P(1, 0, 0), P(0, 0, 0)}),
                    new Face({P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0)})}) {
        const Vec4& zero = f->polygon.GetNormal();
        EXPECT_EQ(zero.x, 0.0f);
        EXPECT_EQ(zero.y, 0.0f);
        EXPECT_EQ(zero.z, 0.0f);
        delete f;
    }
}

TEST(CollisionGeometry, SegmentCrossesTrianglesWithInclusiveBounds)
{
    const CollisionTriangle tri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    EXPECT_FLOAT_EQ(tri.normal.z, -1.0f);  // (p2 - p0) x (p1 - p0)
    // EXPECT_FLOAT_EQ allows 4 ULPs, so an exact 1/3 would fail here: the expected factor is
    // 0.33333.
    EXPECT_FLOAT_EQ(tri.centroid.x, 0.33333f);
    struct Case {
        Vec4 start, move;
        bool crosses;
        float t;
    };
    const Case cases[] = {
        {P(0.2f, 0.2f, -1), Vec4{0, 0, 2, 0}, true, 0.5f},   // through the middle
        {P(0.2f, 0.2f, 1), Vec4{0, 0, -2, 0}, true, 0.5f},   // from the other side
        {P(0.5f, 0.0f, -1), Vec4{0, 0, 2, 0}, true, 0.5f},   // on an edge
        {P(0.0f, 0.0f, -1), Vec4{0, 0, 2, 0}, true, 0.5f},   // on a corner
        {P(0.5f, 0.5f, -1), Vec4{0, 0, 2, 0}, true, 0.5f},   // on the long edge
        {P(0.6f, 0.6f, -1), Vec4{0, 0, 2, 0}, false, 0.0f},  // outside
        {P(0.2f, 0.2f, 0), Vec4{0, 0, 2, 0}, true, 0.0f},    // starts on it
        {P(0.2f, 0.2f, -2), Vec4{0, 0, 2, 0}, true, 1.0f},   // ends on it
        {P(0.2f, 0.2f, -1), Vec4{1, 0, 0, 0}, false, 0.0f},  // parallel
    };
    for (const Case& c : cases) {
        CollisionSegment segment(c.start, c.move);
        EXPECT_EQ(segment.IntersectTriangle(tri), c.crosses) << c.start.x << " " << c.start.z;
        // t is compared on a hit only; a miss promises nothing about it.
        if (c.crosses) {
            EXPECT_FLOAT_EQ(segment.t, c.t);
        }
    }
    // The triangle test alone does not bound t; the face test does.
    CollisionSegment beyond(P(0.2f, 0.2f, -4), Vec4{0, 0, 2, 0});
    ASSERT_TRUE(beyond.IntersectTriangle(tri));
    EXPECT_FLOAT_EQ(beyond.t, 2.0f);
    Face quad({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
    // The move runs from z = -4 to z = -2, so t = 4 / 2 = 2 lies past its end.
    EXPECT_FALSE(quad.polygon.IntersectSegment(beyond));
    CollisionSegment through(P(0.9f, 0.9f, -1), Vec4{0, 0, 2, 0});  // the second fan triangle
    EXPECT_TRUE(quad.polygon.IntersectSegment(through));
    EXPECT_FLOAT_EQ(through.t, 0.5f);
}

TEST(CollisionGeometry, SphereQuadraticAndPlanePoint)
{
    CollisionSegment outside(P(-3, 0, 0), Vec4{4, 0, 0, 0});
    ASSERT_TRUE(outside.IntersectSphere(P(0, 0, 0), 1.0f));
    // The near side is at x = -1: (-1 + 3) / 4 = 0.5. The far side, at t = 1, is not reported.
    EXPECT_FLOAT_EQ(outside.t, 0.5f);
    CollisionSegment inside(P(0, 0, 0), Vec4{2, 0, 0, 0});
    ASSERT_TRUE(inside.IntersectSphere(P(0, 0, 0), 1.0f));
    // The roots are -0.5 and 0.5; the one behind the start is passed over.
    EXPECT_FLOAT_EQ(inside.t, 0.5f);
    // Both roots lie behind the start (t = -1 and t = -2).
    CollisionSegment away(P(3, 0, 0), Vec4{2, 0, 0, 0});
    EXPECT_FALSE(away.IntersectSphere(P(0, 0, 0), 1.0f));
    // A zero move leaves the quadratic without its squared term, which must end as a miss.
    CollisionSegment still(P(0, 0, 0), Vec4{0, 0, 0, 0});
    EXPECT_FALSE(still.IntersectSphere(P(0, 0, 0), 1.0f));

    float r0 = 0.0f;
    float r1 = 0.0f;
    // The roots are (3 + 1) / 2 and (3 - 1) / 2, the larger one first.
    ASSERT_TRUE(SolveQuadratic(1.0f, -3.0f, 2.0f, r0, r1));
    EXPECT_FLOAT_EQ(r0, 2.0f);
    EXPECT_FLOAT_EQ(r1, 1.0f);
    EXPECT_FALSE(SolveQuadratic(1.0f, 0.0f, 1.0f, r0, r1));

    const Vec4 ground = PointOnPlane(BallPhysics::kGround);
    EXPECT_FLOAT_EQ(ground.y, 0.108f);
    // The normal need not be of unit length: 2 * z = 6 gives z = 3.
    const Vec4 wall = PointOnPlane(BallSurface{Vec4{0, 0, 2, 0}, 6.0f});
    EXPECT_FLOAT_EQ(wall.z, 3.0f);
    const Vec4 none = PointOnPlane(BallSurface{Vec4{0, 0, 0, 0}, 6.0f});
    EXPECT_EQ(none.x + none.y + none.z, 0.0f);
}

TEST(CollisionGeometry, PolygonsUseTheScratchpadAndGiveItBack)
{
    const std::size_t before = Scratchpad::Remaining();
    {
        Face a({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)});
        EXPECT_TRUE(a.polygon.UsesScratchpad());
        EXPECT_TRUE(Scratchpad::Contains(a.polygon.GetVertices()));
        // Three vertices of 16 bytes each.
        EXPECT_EQ(Scratchpad::Remaining(), before - 48);
    }
    EXPECT_EQ(Scratchpad::Remaining(), before);

    // A face larger than what remains of the scratchpad takes its vertices
    // from the heap and is tested all the same.
    const unsigned big = static_cast<unsigned>(KVO_SCRATCHPAD_SIZE / 16 + 10);
    // Ten vertices more than the whole scratchpad could hold, so the request cannot fit however
    // little is in use.
    CollisionPolygon huge(big, true);
    ASSERT_EQ(huge.GetCount(), big);
    EXPECT_FALSE(huge.UsesScratchpad());
    EXPECT_EQ(Scratchpad::Remaining(), before);
    Vec4* v = huge.GetVertices();
    for (unsigned i = 0; i < big; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(big);
        v[i] = P(std::cos(a), std::sin(a), 0.0f);
    }
    EXPECT_NEAR(std::fabs(huge.GetNormal().z), 1.0f, 1e-4f);
    CollisionSegment segment(P(0.1f, 0.1f, -1), Vec4{0, 0, 2, 0});
    EXPECT_TRUE(huge.IntersectSegment(segment));
}
