/*
 * Computes crossings, directions and arcs on the x-z pitch plane, and launch speeds and heights
 * under constant gravity. Circle crossings can fill a ShadowTriangle, which AngularShadow turns
 * into an arc seen from an origin and merges into an AngleIntervalSet. The line and segment tests
 * share CrossingParameter, whose result is a distance along the second line because Ray stores
 * unit directions. ClipToSector builds on these tests and, like the Ray setters, changes its own
 * object. Where a crossing or a root is missing, the output points stay unwritten, so callers must
 * check the result first.
 */
#include "match/PlaneGeometry.h"

#include <cmath>

namespace {

// Below this a denominator counts as zero: the lines are parallel, or the
// circles share a centre.
constexpr float kEpsilon = 1e-6f;

inline Vec4 Point(float x, float y, float z)
{
    return Vec4{x, y, z, 1.0f};
}

inline Vec4 Along(const Vec4& o, const Vec4& d, float t)
{
    return Point(o.x + d.x * t, o.y + d.y * t, o.z + d.z * t);
}

inline float Dot3(const Vec4& a, const Vec4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The parameter along b at which the two lines cross on the pitch plane.
bool CrossingParameter(const Ray& a, const Ray& b, float& t)
{
    // Crossing b's line equation with a's direction removes a's parameter and leaves t alone. For
    // unit directions on the plane den is the sine of the angle between the lines. With a from (0,
    // 0) along x and b from (3, -2) along z, den is -1, oz is -2 and t is 2, which gives the point
    // (3, 0).
    const float den = b.direction.x * a.direction.z - b.direction.z * a.direction.x;
    if (std::fabs(den) < kEpsilon) {
        return false;
    }
    const float ox = b.start.x - a.start.x;
    const float oz = b.start.z - a.start.z;
    t = (oz * a.direction.x - ox * a.direction.z) / den;
    return true;
}

bool InSector(float a, float from, float to)
{
    // With from above to the sector runs through angle 0, so an angle on either side of the wrap
    // will do: from 6.0 to 0.5 takes in 6.2 and 0.2 but not 3.0. Both edges belong to the sector.
    if (from <= to) {
        return from <= a && a <= to;
    }
    return a >= from || a <= to;
}

}  // namespace

float PlaneDirection(float dx, float dz)
{
    float a = MathUtil::FastAtan2(dz, dx);
    if (a < 0.0f) {
        a += kAiTwoPi;
    }
    return a;
}

// ---------------------------------------------------------------- circles

Vec4 ReachCircle::PointAtAngle(float angle) const
{
    return Point(centre.x + radius * MathUtil::FastCos(angle), 0.0f, centre.z + radius * MathUtil::FastSin(angle));
}

int ReachCircle::Intersect(const ReachCircle& a, const ReachCircle& b, Vec4 out[2])
{
    const float dx = b.centre.x - a.centre.x;
    const float dz = b.centre.z - a.centre.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // The circles miss when they are too far apart or one lies inside the other. The last test
    // keeps dx / d defined.
    if (d > a.radius + b.radius || d < std::fabs(a.radius - b.radius) || d < kEpsilon) {
        return 0;
    }
    // Distance from a's centre, towards b, to the chord through both crossings; h is half that
    // chord. Radii 5 and 5 with centres 6 apart give along = 3 and h = 4, so for a at the origin
    // and b on the x axis the points are (3, 4) and (3, -4).
    const float along = (a.radius * a.radius - b.radius * b.radius + d * d) / (2.0f * d);
    const float h2 = a.radius * a.radius - along * along;
    // Rounding can push h2 just below zero for touching circles; taking it as zero avoids the
    // square root of a negative number.
    const float h = h2 > 0.0f ? std::sqrt(h2) : 0.0f;
    const float ux = dx / d;
    const float uz = dz / d;
    const float px = a.centre.x + ux * along;
    const float pz = a.centre.z + uz * along;
    out[0] = Point(px - uz * h, 0.0f, pz + ux * h);
    out[1] = Point(px + uz * h, 0.0f, pz - ux * h);
    return 2;
}

int ReachCircle::Intersect(const ReachCircle& a, const ReachCircle& b, ShadowTriangle& out)
{
    // The triangle keeps pointers to a and b, so both circles must outlive it. The pointers are
    // stored even when the answer is 0, while the corners then keep their former contents.
    const int n = Intersect(a, b, out.corners);
    out.objects[0] = &a;
    out.objects[1] = &b;
    return n;
}

// ------------------------------------------------------------------- rays

void Ray::Set(const Vec4& s, const Vec4& dir)
{
    // IntersectSegments compares with exactly -1 to recognise an unbounded ray.
    SetSegment(s, dir, -1.0f);
}

void Ray::SetSegment(const Vec4& s, const Vec4& dir, float len)
{
    start = s;
    const float l = std::sqrt(Dot3(dir, dir));
    // A zero vector has no direction to normalise. Keeping it zero avoids a division by zero, and
    // points computed along the ray then equal its start.
    direction = l > 0.0f ? Vec4{dir.x / l, dir.y / l, dir.z / l, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    length = len;
}

Vec4 Ray::End() const
{
    // Needs a bounded ray: with the -1 mark the result lies one unit behind the start.
    return Along(start, direction, length);
}

Vec4 Ray::ClosestPoint(const Vec4& p) const
{
    // The difference of the two dot products is the distance along the ray only because direction
    // has unit length. It may be negative or beyond length.
    return Along(start, direction, Dot3(p, direction) - Dot3(start, direction));
}

Vec4 Ray::OffsetTo(const Vec4& p) const
{
    const Vec4 c = ClosestPoint(p);
    return Vec4{c.x - p.x, c.y - p.y, c.z - p.z, 0.0f};
}

namespace {

// Roots t1 <= t2 of |o + d t - c|^2 = R^2; false when there are none.
bool CircleRoots(const Ray& r, const ReachCircle& c, float& t1, float& t2)
{
    const Vec4& o = r.start;
    const Vec4& d = r.direction;
    const float a = Dot3(d, d);
    const float b = 2.0f * ((o.x - c.centre.x) * d.x + (o.z - c.centre.z) * d.z);
    const Vec4 oc{o.x - c.centre.x, o.y - c.centre.y, o.z - c.centre.z, 0.0f};
    const float k = Dot3(oc, oc) - c.radius * c.radius;
    const float disc = b * b - 4.0f * a * k;
    // With a zero direction disc is not negative, so a needs its own test before the divisions by
    // 2a.
    if (disc < 0.0f || a == 0.0f) {
        return false;
    }
    const float root = std::sqrt(disc);
    t1 = (-b - root) / (2.0f * a);
    t2 = (-b + root) / (2.0f * a);
    return true;
}

}  // namespace

int Ray::IntersectCircleLine(const ReachCircle& circle, Vec4 out[2]) const
{
    float t1, t2;
    if (!CircleRoots(*this, circle, t1, t2)) {
        return 0;
    }
    out[0] = Along(start, direction, t1);
    out[1] = Along(start, direction, t2);
    return 2;
}

int Ray::IntersectCircle(const ReachCircle& circle, Vec4 out[2]) const
{
    float t1, t2;
    if (!CircleRoots(*this, circle, t1, t2) || t1 == t2) {
        return 0;  // a touching line counts as missing the circle
    }
    bool keep1 = t1 >= 0.0f;
    bool keep2 = t2 >= 0.0f;
    if (length >= 0.0f) {
        // The roots are ordered, so a first crossing at or past the end rules out the second too.
        // A crossing at the start counts, one exactly at the end does not: roots 3 and 7 with
        // length 5 keep 3, with length 3 neither. From inside the circle t1 is negative and the
        // exit point alone remains.
        if (t1 >= length) {
            keep1 = false;
            keep2 = false;
        }
        if (t2 >= length) {
            keep2 = false;
        }
    }
    int n = 0;
    if (keep1) {
        out[n++] = Along(start, direction, t1);
    }
    if (keep2) {
        out[n++] = Along(start, direction, t2);
    }
    return n;
}

int Ray::IntersectLines(const Ray& a, const Ray& b, Vec4& out)
{
    float t;
    if (!CrossingParameter(a, b, t)) {
        return 0;
    }
    // The point is taken along b, so its height comes from b, not from a.
    out = Along(b.start, b.direction, t);
    return 1;
}

bool Ray::IntersectLineWithSegment(const Ray& line, const Ray& segment, Vec4& out)
{
    float t;
    // Both end points count as hits. The segment must have a real length, since the -1 mark would
    // reject each t.
    if (!CrossingParameter(line, segment, t) || t < 0.0f || t > segment.length) {
        return false;
    }
    out = Along(segment.start, segment.direction, t);
    return true;
}

bool Ray::IntersectSegments(const Ray& a, const Ray& b, Vec4& out)
{
    float tb;
    // Starts are excluded here and ends included, unlike in IntersectLineWithSegment. Written as a
    // negated comparison, the test also rejects NaN.
    if (!CrossingParameter(a, b, tb) || !(tb > 0.0f)) {
        return false;
    }
    if (b.length != -1.0f && b.length < tb) {
        return false;
    }
    const Vec4 p = Along(b.start, b.direction, tb);
    // The parameter along a is recovered from the crossing point. A direction almost parallel to z
    // has too small an x to divide by, so z serves instead.
    const float ta = std::fabs(a.direction.x) < 0.00001f ? (p.z - a.start.z) / a.direction.z
                                                          : (p.x - a.start.x) / a.direction.x;
    if (!(ta > 0.0f)) {
        return false;
    }
    if (a.length != -1.0f && a.length < ta) {
        return false;
    }
    out = p;
    return true;
}

bool Ray::ClipToSector(const Vec4& apex, float from, float to)
{
    Ray rayFrom;
    Ray rayTo;
    rayFrom.Set(apex, Vec4{MathUtil::FastCos(from), 0.0f, MathUtil::FastSin(from), 0.0f});
    rayTo.Set(apex, Vec4{MathUtil::FastCos(to), 0.0f, MathUtil::FastSin(to), 0.0f});
    Vec4 p1, p2;
    const bool has1 = IntersectLineWithSegment(rayFrom, *this, p1);
    const bool has2 = IntersectLineWithSegment(rayTo, *this, p2);

    const auto startInSector = [&] {
        return InSector(PlaneDirection(start.x - apex.x, start.z - apex.z), from, to);
    };
    Vec4 q1, q2;
    if (has1 && has2) {
        q1 = p1;
        q2 = p2;
    } else if (has1 || has2) {
        q1 = has1 ? p1 : p2;
        // The piece runs from the crossing to the end that lies inside. If that is the start, the
        // segment turns round: crossed at 4 of 10 with its start inside, it now begins at the
        // crossing and points back with length 4.
        q2 = startInSector() ? start : End();
    } else {
        if (startInSector()) {
            return false;
        }
        // No edge is crossed and the start is outside, so nothing remains; start and direction are
        // kept and a zero length marks the empty result.
        length = 0.0f;
        return true;
    }
    const Vec4 d{q2.x - q1.x, q2.y - q1.y, q2.z - q1.z, 0.0f};
    start = q1;
    const float l = std::sqrt(Dot3(d, d));
    // Coinciding end points give no new direction, so the former one stays.
    if (l > 0.0f) {
        direction = Vec4{d.x / l, d.y / l, d.z / l, 0.0f};
    }
    length = l;
    return true;
}

// ---------------------------------------------------------------- sectors

bool AngularSector::ContainsPoint(const Vec4& p) const
{
    return interval.Contains(PlaneDirection(p.x - apex.x, p.z - apex.z));
}

Vec4 AngularSector::TurnToNearestEdge(const Vec4& v) const
{
    const float a = PlaneDirection(v.x - apex.x, v.z - apex.z);
    Vec4 r = v;
    MathUtil::RotateAboutY(r, interval.OffsetToNearestEnd(a));
    return r;
}

// ---------------------------------------------------------------- shadows

namespace {

float WrapFully(float a)
{
    while (a < 0.0f) {
        a += kAiTwoPi;
    }
    // Also catches a tiny negative angle whose sum with a full turn rounds to the full turn
    // itself.
    while (a >= kAiTwoPi) {
        a -= kAiTwoPi;
    }
    return a;
}

}  // namespace

AngleInterval AngularShadow::OfTriangle(const Vec4& origin, const ShadowTriangle& t)
{
    const float a = WrapFully(MathUtil::FastAtan2(t.corners[0].z - origin.z, t.corners[0].x - origin.x));
    const float b = WrapFully(MathUtil::FastAtan2(t.corners[1].z - origin.z, t.corners[1].x - origin.x));
    float ref = 0.0f;
    if (t.objects[0] != nullptr && t.objects[1] != nullptr) {
        const Vec4& p = t.objects[0]->centre;
        const Vec4& q = t.objects[1]->centre;
        ref = WrapFully(MathUtil::FastAtan2(q.z - p.z, q.x - p.x));
    }
    AngleInterval arc;
    arc.SetShorterArc(a, b);
    // Two corners bound two arcs, and swapping the ends selects the other one. If the first arc is
    // 0.5 to 1.0 and ref is 3.0, the shadow becomes 1.0 round through 0 to 0.5. Without both
    // objects ref is 0.
    if (!arc.Contains(ref)) {
        arc = AngleInterval(arc.end, arc.start);
    }
    return arc;
}

void AngularShadow::AddTriangles(const Vec4& origin, const ShadowTriangle* triangles, int count, AngleIntervalSet& set)
{
    for (int i = 0; i < count; ++i) {
        set.AddMerged(OfTriangle(origin, triangles[i]), true, 0.0f);
    }
}

// ------------------------------------------------------------ flight arcs

namespace {

constexpr float kGravity = 9.81f;
constexpr float kHalfGravity = 4.905f;

}  // namespace

bool FlightArc::LaunchSpeedForAngle(const Vec4& from, const Vec4& to, float e, float& outSpeed)
{
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float h = to.y - from.y;
    const float c = MathUtil::FastCos(e);
    const float s = MathUtil::FastSin(e);
    // Solves h = d tan(e) - g d^2 / (2 v^2 cos^2(e)) for v^2. For d = 10, h = 0 and 45 degrees den
    // is 10, v^2 is 98.1 and the speed about 9.9. A negative den means no real speed reaches the
    // target.
    const float den = 2.0f * c * (d * s - h * c);
    if (den == 0.0f) {
        return false;  // the target lies on the line of the elevation
    }
    const float v2 = kGravity * d * d / den;
    if (v2 < 0.0f) {
        return false;
    }
    outSpeed = std::sqrt(v2);
    return true;
}

namespace {

bool QuadraticRoots(float a, float b, float c, float& t1, float& t2)
{
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) {
        return false;
    }
    // a must not be zero, and it must be positive for t1 <= t2; both callers pass kHalfGravity.
    const float root = std::sqrt(disc);
    t1 = (-b - root) / (2.0f * a);
    t2 = (-b + root) / (2.0f * a);
    return true;
}

}  // namespace

bool FlightArc::DistancesAtHeightForTime(const Vec4& from, const Vec4& to, float flightTime, float height,
                                          float out[2])
{
    if (!(flightTime > 0.0f)) {
        return false;
    }
    float t1, t2;
    // Returning to the starting height after flightTime fixes the upward speed at kHalfGravity *
    // flightTime. For a time of 2 and a height 3.67875 above the start the roots are 0.5 and 1.5,
    // so with d = 20 the distances are 5 and 15. A height below the start makes the first one
    // negative.
    if (!QuadraticRoots(kHalfGravity, -kHalfGravity * flightTime, height - from.y, t1, t2)) {
        return false;
    }
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    out[0] = d * t1 / flightTime;
    out[1] = d * t2 / flightTime;
    return true;
}

bool FlightArc::DistancesAtHeight(const Vec4& from, float speed, float e, float height, float out[2])
{
    float t1, t2;
    if (!QuadraticRoots(kHalfGravity, -speed * MathUtil::FastSin(e), height - from.y, t1, t2)) {
        return false;
    }
    // Without drag the horizontal speed is constant, so distance is speed times root. At speed 10
    // and 30 degrees the starting height is met at 0 and about 8.83.
    const float horizontal = speed * MathUtil::FastCos(e);
    out[0] = horizontal * t1;
    out[1] = horizontal * t2;
    return true;
}
