/*
 * Checks the ground-plane geometry used by the match code: circles, rays, sectors, shadows and
 * ball flight. Shapes lie in x and z with y as height, and angles turn from +x towards +z, so a
 * quarter turn points along +z. Many tests change one field of a shape and ask again, to show
 * which limits a query respects and which it ignores. Results come back through output arguments,
 * which count only when the returned count or flag reports success.
 */
#include "match/AiHeap.h"
#include "match/PlaneGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

Vec4 P(float x, float y, float z)
{
    return Vec4{x, y, z, 1.0f};
}
// Directions carry w = 0 where points carry w = 1.
Vec4 D(float x, float y, float z)
{
    return Vec4{x, y, z, 0.0f};
}

constexpr float kPi = 3.14159265f;

// The do-while makes the three checks a single statement. The first argument is evaluated three
// times, so it must have no side effects; w is not compared.
#define EXPECT_POINT(p, ex, ey, ez, tol) \
    do {                                 \
        EXPECT_NEAR((p).x, ex, tol);     \
        EXPECT_NEAR((p).y, ey, tol);     \
        EXPECT_NEAR((p).z, ez, tol);     \
    } while (0)

}  // namespace

TEST(ReachCircle, IntersectionsAndPoints)
{
    ReachCircle a{P(0, 0, 0), 1.0f};
    ReachCircle b{P(3, 0, 0), 1.0f};
    Vec4 out[2];
    EXPECT_EQ(ReachCircle::Intersect(a, b, out), 0);
    b.centre = P(2, 0, 0);
    ASSERT_EQ(ReachCircle::Intersect(a, b, out), 2);  // touching: two equal points
    EXPECT_POINT(out[0], 1.0f, 0.0f, 0.0f, 1e-5f);
    EXPECT_POINT(out[1], 1.0f, 0.0f, 0.0f, 1e-5f);
    b.centre = P(1, 0, 0);
    ASSERT_EQ(ReachCircle::Intersect(a, b, out), 2);
    // The centres are 1 apart, so both points have x = 0.5 and z = +-sqrt(1 - 0.25). The order is
    // fixed: for this pair the +z point comes first.
    EXPECT_POINT(out[0], 0.5f, 0.0f, 0.8660254f, 1e-5f);
    EXPECT_POINT(out[1], 0.5f, 0.0f, -0.8660254f, 1e-5f);
    // One inside the other, and coincident centres, do not cross.
    ReachCircle big{P(0, 0, 0), 5.0f};
    EXPECT_EQ(ReachCircle::Intersect(a, big, out), 0);
    ReachCircle same{P(0, 0, 0), 1.0f};
    EXPECT_EQ(ReachCircle::Intersect(a, same, out), 0);

    const Vec4 q = ReachCircle{P(1, 0, 2), 2.0f}.PointAtAngle(kPi / 2);
    EXPECT_POINT(q, 1.0f, 0.0f, 4.0f, 1e-3f);
}

TEST(Ray, CircleCrossingsAndProjections)
{
    Ray r;
    r.SetSegment(P(0, 0, 0), D(2, 0, 0), 10.0f);
    // The direction is normalised, so distances along the ray are in the same units as length.
    EXPECT_FLOAT_EQ(r.direction.x, 1.0f);
    Vec4 out[2];
    ASSERT_EQ(r.IntersectCircle(ReachCircle{P(5, 0, 0), 2.0f}, out), 2);
    EXPECT_POINT(out[0], 3.0f, 0.0f, 0.0f, 1e-5f);
    EXPECT_POINT(out[1], 7.0f, 0.0f, 0.0f, 1e-5f);
    r.length = 6.0f;
    // The crossings are at 3 and 7; a length of 6 keeps only the nearer one.
    ASSERT_EQ(r.IntersectCircle(ReachCircle{P(5, 0, 0), 2.0f}, out), 1);
    EXPECT_POINT(out[0], 3.0f, 0.0f, 0.0f, 1e-5f);
    r.length = 2.5f;  // both beyond the end
    EXPECT_EQ(r.IntersectCircle(ReachCircle{P(5, 0, 0), 2.0f}, out), 0);
    r.length = 10.0f;
    // The start is inside the circle. The crossing at x = -2 lies behind it and is dropped,
    // leaving one.
    ASSERT_EQ(r.IntersectCircle(ReachCircle{P(0, 0, 0), 2.0f}, out), 1);
    EXPECT_POINT(out[0], 2.0f, 0.0f, 0.0f, 1e-5f);
    // Unlike two touching circles, which give two equal points, a ray that only touches gives
    // none.
    EXPECT_EQ(r.IntersectCircle(ReachCircle{P(5, 0, 2), 2.0f}, out), 0);  // tangent
    // The line form ignores start and length, so the crossing behind the start is reported too,
    // and comes first.
    ASSERT_EQ(r.IntersectCircleLine(ReachCircle{P(0, 0, 0), 2.0f}, out), 2);
    EXPECT_POINT(out[0], -2.0f, 0.0f, 0.0f, 1e-5f);

    Ray s;
    s.SetSegment(P(0, 0, 0), D(1, 0, 0), 1.0f);
    // The segment is only 1 long, yet the answer is at x = 5: the projection is onto the endless
    // line.
    EXPECT_POINT(s.ClosestPoint(P(5, 0, 3)), 5.0f, 0.0f, 0.0f, 1e-6f);
    // The offset runs from the given point to the line, 0 - 3 = -3 in z, not the other way.
    EXPECT_POINT(s.OffsetTo(P(5, 0, 3)), 0.0f, 0.0f, -3.0f, 1e-6f);
}

TEST(Ray, LineIntersectionsIncludingParallel)
{
    Ray a;
    Ray b;
    a.Set(P(0, 0, 0), D(1, 0, 0));
    b.Set(P(2, 0, -3), D(0, 0, 1));
    Vec4 out;
    ASSERT_EQ(Ray::IntersectLines(a, b, out), 1);
    EXPECT_POINT(out, 2.0f, 0.0f, 0.0f, 1e-6f);
    // The crossing lies 2 along a and 3 along b. Set gives no length, so neither ray stops short
    // of it.
    EXPECT_TRUE(Ray::IntersectSegments(a, b, out));
    b.length = 2.0f;  // stops short of the crossing
    EXPECT_FALSE(Ray::IntersectSegments(a, b, out));
    // Only the second ray is bounded here; the first counts as a full line. That is why b's length
    // of 2 fails and 4 passes.
    EXPECT_FALSE(Ray::IntersectLineWithSegment(a, b, out));
    b.length = 4.0f;
    EXPECT_TRUE(Ray::IntersectLineWithSegment(a, b, out));
    a.length = 1.0f;
    EXPECT_FALSE(Ray::IntersectSegments(a, b, out));  // the crossing is beyond a

    // Parallel lines meet nowhere (no division by zero).
    Ray c;
    c.Set(P(0, 0, 1), D(1, 0, 0));
    a.length = -1.0f;
    EXPECT_EQ(Ray::IntersectLines(a, c, out), 0);
    c.length = 5.0f;
    EXPECT_FALSE(Ray::IntersectLineWithSegment(a, c, out));
    EXPECT_FALSE(Ray::IntersectSegments(a, c, out));
}

TEST(Ray, ClipToSector)
{
    const Vec4 apex = P(0, 0, 0);
    Ray s;
    s.SetSegment(P(-10, 0, 5), D(1, 0, 0), 20.0f);
    // The sector spans 45 to 135 degrees, which at z = 5 means x from 5 down to -5. The clipped
    // segment starts on the first edge, so its direction is reversed; callers cannot rely on the
    // old direction. True means the segment was changed.
    EXPECT_TRUE(s.ClipToSector(apex, kPi / 4, 3 * kPi / 4));
    EXPECT_POINT(s.start, 5.0f, 0.0f, 5.0f, 1e-4f);
    EXPECT_POINT(s.direction, -1.0f, 0.0f, 0.0f, 1e-5f);
    EXPECT_NEAR(s.length, 10.0f, 1e-3f);

    // Wholly inside: unchanged, false.
    Ray in;
    in.SetSegment(P(-1, 0, 5), D(1, 0, 0), 2.0f);
    EXPECT_FALSE(in.ClipToSector(apex, kPi / 4, 3 * kPi / 4));
    EXPECT_FLOAT_EQ(in.length, 2.0f);
    // Wholly outside: length 0, true.
    Ray outside;
    // Both ends are below the 45 degree edge, at about 9.5 and 7.1 degrees.
    outside.SetSegment(P(6, 0, 1), D(1, 0, 0), 2.0f);
    EXPECT_TRUE(outside.ClipToSector(apex, kPi / 4, 3 * kPi / 4));
    EXPECT_FLOAT_EQ(outside.length, 0.0f);
    // One crossing: from it to the end that lies inside.
    Ray half;
    // Starts inside at 90 degrees and leaves at x = 5. The result starts at that crossing and runs
    // back to the old start, hence length 5 and direction -x.
    half.SetSegment(P(0, 0, 5), D(1, 0, 0), 10.0f);
    EXPECT_TRUE(half.ClipToSector(apex, kPi / 4, 3 * kPi / 4));
    EXPECT_POINT(half.start, 5.0f, 0.0f, 5.0f, 1e-4f);
    EXPECT_NEAR(half.length, 5.0f, 1e-3f);
    EXPECT_POINT(half.direction, -1.0f, 0.0f, 0.0f, 1e-5f);
}

TEST(AngularSector, ContainsAndTurnsToEdge)
{
    AngularSector sector;
    sector.interval = AngleInterval(0.0f, kPi / 2);
    EXPECT_TRUE(sector.ContainsPoint(P(1, 0, 1)));
    EXPECT_FALSE(sector.ContainsPoint(P(-1, 0, -1)));
    // A vector just below the start edge turns up onto it.
    const Vec4 v = sector.TurnToNearestEdge(D(1, 0, -0.2f));
    // Turning keeps the length: sqrt(1 + 0.04), about 1.02, now lies wholly along x.
    EXPECT_NEAR(v.z, 0.0f, 1e-3f);
    EXPECT_NEAR(v.x, std::sqrt(1.04f), 1e-3f);
}

TEST(AngularShadow, ShortAndLongArcs)
{
    // aligned_alloc wants a size that is a multiple of the alignment; 65536 is 512 * 128. The
    // inner block ends the interval set's life before this memory is freed.
    void* area = std::aligned_alloc(128, 65536);
    AiHeap heap(area, 65536);
    {
        ReachCircle from{P(0, 0, 0), 1.0f};
        ReachCircle towards{P(10, 0, 0), 1.0f};
        ShadowTriangle t;
        t.corners[0] = P(10, 0, 2);
        t.corners[1] = P(10, 0, -2);
        t.objects[0] = &from;
        // The triangle keeps pointers, so moving towards later changes what t and its copies refer
        // to without rebuilding them.
        t.objects[1] = &towards;
        const AngleInterval shortArc = AngularShadow::OfTriangle(P(0, 0, 0), t);
        // The corners are seen at +-atan(0.2), about 11.3 degrees either side of +x. They alone
        // allow two arcs; the one facing the towards circle is chosen.
        EXPECT_NEAR(shortArc.Width(), 2 * std::atan(0.2f), 1e-3f);
        EXPECT_TRUE(shortArc.Contains(0.0f));
        // The reference pointing away: the long arc.
        towards.centre = P(-10, 0, 0);
        const AngleInterval longArc = AngularShadow::OfTriangle(P(0, 0, 0), t);
        EXPECT_NEAR(longArc.Width(), 2 * kPi - 2 * std::atan(0.2f), 1e-3f);
        EXPECT_TRUE(longArc.Contains(kPi));

        // Two overlapping shadows merge into one arc.
        towards.centre = P(10, 0, 0);
        // The first shadow covers about -11.3 to 11.3 degrees and the second 5.7 to 21.8, so they
        // overlap. Both copies point at the same circles, which is why towards had to be moved
        // back to +x first.
        ShadowTriangle pair[2] = {t, t};
        pair[1].corners[0] = P(10, 0, 4);
        pair[1].corners[1] = P(10, 0, 1);
        AngleIntervalSet set(&heap);
        AngularShadow::AddTriangles(P(0, 0, 0), pair, 2, set);
        EXPECT_EQ(set.Count(), 1);
    }
    std::free(area);
}

TEST(FlightArc, SpeedsAndDistances)
{
    float v = 0.0f;
    // At 45 degrees on level ground the range is v * v / g, so v * v = 20 * 9.81 = 196.2.
    ASSERT_TRUE(FlightArc::LaunchSpeedForAngle(P(0, 0, 0), P(20, 0, 0), kPi / 4, v));
    EXPECT_NEAR(v, std::sqrt(196.2f), 1e-2f);
    // A target above the line of the elevation cannot be reached.
    EXPECT_FALSE(FlightArc::LaunchSpeedForAngle(P(0, 0, 0), P(20, 25, 0), kPi / 4, v));

    // Holds the distances where the arc passes the height, first rising, then falling.
    float d[2];
    // Starting height: from 0 to the full range.
    ASSERT_TRUE(FlightArc::DistancesAtHeight(P(0, 0, 0), 10.0f, kPi / 4, 0.0f, d));
    EXPECT_NEAR(d[0], 0.0f, 1e-4f);
    EXPECT_NEAR(d[1], 100.0f / 9.81f, 2e-2f);
    EXPECT_FALSE(FlightArc::DistancesAtHeight(P(0, 0, 0), 10.0f, kPi / 4, 3.0f, d));  // above the top

    // 2 s of flight over 20 m: 4.905 m high at the top, at the middle.
    ASSERT_TRUE(FlightArc::DistancesAtHeightForTime(P(0, 0, 0), P(20, 0, 0), 2.0f, 4.905f, d));
    EXPECT_NEAR(d[0], 10.0f, 1e-2f);
    EXPECT_NEAR(d[1], 10.0f, 1e-2f);
    EXPECT_FALSE(FlightArc::DistancesAtHeightForTime(P(0, 0, 0), P(20, 0, 0), 2.0f, 5.0f, d));
    // Without flight time there is no horizontal speed to work with, so the call is refused.
    EXPECT_FALSE(FlightArc::DistancesAtHeightForTime(P(0, 0, 0), P(20, 0, 0), 0.0f, 0.0f, d));
}
