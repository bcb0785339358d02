// Plane shapes of the player AI's reasoning about space: reach circles on the
// pitch, rays and segments, angular sectors, the angular shadows that
// triangles cast as seen from the ball, and three flight-arc helpers for
// aiming a ball through the air (a point under gravity, no drag).
//
// The direction of a vector (dx, dy, dz) is atan2(dz, dx) on the pitch plane
// in [0, 2 pi); angle a has the direction (cos a, 0, sin a).
#pragma once

#include "foundation/MathUtil.h"
#include "match/AngleInterval.h"

// The direction of (dx, dz) on the pitch plane, in [0, 2 pi).
float PlaneDirection(float dx, float dz);

struct ShadowTriangle;

struct ReachCircle {
    Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f};
    float radius = 0.0f;

    Vec4 PointAtAngle(float angle) const;
    // The points where the circles cross: 0, or 2 (equal when they touch).
    // Coincident centres answer 0.
    static int Intersect(const ReachCircle& a, const ReachCircle& b, Vec4 out[2]);
    // The same, storing the points as the triangle's corners and the two
    // circles as its reference objects (shadow towards b as seen from a).
    static int Intersect(const ReachCircle& a, const ReachCircle& b, ShadowTriangle& out);
};

// A line, ray or segment: a length of -1 (any negative value) is unbounded.
struct Ray {
    Vec4 start{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 direction{1.0f, 0.0f, 0.0f, 0.0f};  // unit length over x, y, z
    float length = -1.0f;

    void Set(const Vec4& s, const Vec4& dir);
    void SetSegment(const Vec4& s, const Vec4& dir, float len);
    Vec4 End() const;
    // Projects p onto the whole line (the length is not applied).
    Vec4 ClosestPoint(const Vec4& p) const;
    // From p to its closest point on the line.
    Vec4 OffsetTo(const Vec4& p) const;
    // Crossings of the whole line with the circle: 0 or 2.
    int IntersectCircleLine(const ReachCircle& circle, Vec4 out[2]) const;
    // Crossings on the ray or segment: 0, 1 or 2; a touching line misses.
    int IntersectCircle(const ReachCircle& circle, Vec4 out[2]) const;
    // Where the two lines cross on the pitch plane: 1, or 0 for (nearly)
    // parallel lines.
    static int IntersectLines(const Ray& a, const Ray& b, Vec4& out);
    // The crossing of a line with a segment (the line's length is ignored).
    static bool IntersectLineWithSegment(const Ray& line, const Ray& segment, Vec4& out);
    static bool IntersectSegments(const Ray& a, const Ray& b, Vec4& out);
    // Cuts this segment down to its part inside the sector of directions
    // from fromAngle anticlockwise to toAngle seen from apex; false when it
    // was left as it was.
    bool ClipToSector(const Vec4& apex, float fromAngle, float toAngle);
};

struct AngularSector {
    Vec4 apex{0.0f, 0.0f, 0.0f, 1.0f};
    AngleInterval interval;

    bool ContainsPoint(const Vec4& p) const;
    // v turned about the vertical axis onto the sector's nearer edge.
    Vec4 TurnToNearestEdge(const Vec4& v) const;
};

// Two corners and two objects whose positions give a reference direction
// (from the first object to the second); the shadow is the arc between the
// corners that contains the reference direction.
struct ShadowTriangle {
    Vec4 corners[2];
    const ReachCircle* objects[2] = {nullptr, nullptr};
};

namespace AngularShadow {

AngleInterval OfTriangle(const Vec4& origin, const ShadowTriangle& triangle);
// Adds each triangle's shadow to the set, merged with wrap merging on.
void AddTriangles(const Vec4& origin, const ShadowTriangle* triangles, int count, AngleIntervalSet& set);

}  // namespace AngularShadow

namespace FlightArc {

// The launch speed that takes a ball from `from` to `to` at the elevation;
// false when the target lies above the line of the elevation.
bool LaunchSpeedForAngle(const Vec4& from, const Vec4& to, float elevation, float& outSpeed);
// For a ball that covers the horizontal distance to `to` in flightTime and
// comes back to its starting height: the two distances at which it is at the
// given height. False when it never is.
bool DistancesAtHeightForTime(const Vec4& from, const Vec4& to, float flightTime, float height, float out[2]);
// The same for a ball launched at speed and elevation.
bool DistancesAtHeight(const Vec4& from, float speed, float elevation, float height, float out[2]);

}  // namespace FlightArc
