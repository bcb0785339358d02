/*
 * Places capsules along both goals' posts and crossbars and finds where a moving ball first
 * touches one. Sweep runs cheap to costly: the box test, then an overlap test at the start point,
 * then the exact entry times. DistanceToSegment serves it twice, for the starting overlap and for
 * the normal at contact. Nothing is kept between calls, and t and normal are written only when
 * Sweep returns true.
 */
#include "match/BallFrameContacts.h"

#include "match/BallVector.h"
#include "match/CollisionGeometry.h"
#include "match/Pitch.h"

#include <cmath>
#include <initializer_list>

using namespace BallVec;

bool BallGoalFrame::Build(ContactCapsule out[kCapsuleCount])
{
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr) {
        return false;
    }
    for (int g = 0; g < 2; ++g) {
        const PitchGoal& goal = pitch->goals[g];
        const float x = goal.goalLineX;
        const float half = goal.goalWidth * 0.5f;
        // The bar's axis lies one radius above the goal height, so its underside is at that
        // height: 2.40 gives an axis at 2.47.
        const float bar = goal.height + kCapsuleRadius;
        ContactCapsule* c = out + 3 * g;
        c[0] = ContactCapsule{Vec4{x, 0.0f, -half, 1.0f}, Vec4{x, bar, -half, 1.0f}, kCapsuleRadius, 1};
        c[1] = ContactCapsule{Vec4{x, 0.0f, half, 1.0f}, Vec4{x, bar, half, 1.0f}, kCapsuleRadius, 1};
        c[2] = ContactCapsule{Vec4{x, bar, -half, 1.0f}, Vec4{x, bar, half, 1.0f}, kCapsuleRadius, 2};
    }
    return true;
}

float BallGoalFrame::DistanceToSegment(const Vec4& p, const ContactCapsule& capsule, Vec4& closest)
{
    const Vec4 d = Sub(capsule.b, capsule.a);
    const float dd = Dot(d, d);
    // The clamp keeps the closest point on the segment. With a at height 0, b at 2 and p at 3, s
    // is 1.5 and becomes 1, the end b. A segment of no length gives a.
    float s = dd > 0.0f ? Dot(Sub(p, capsule.a), d) / dd : 0.0f;
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    closest = Point(AddScaled(capsule.a, d, s));
    return Distance(p, closest);
}

bool BallGoalFrame::Sweep(const Vec4& start, const Vec4& move, float ballRadius, const ContactCapsule& capsule,
                          float& t, Vec4& normal, bool& overlap)
{
    const float reach = capsule.radius + ballRadius;
    overlap = false;
    // A path whose box stays clear of the capsule's box grown by the reach
    // (and a margin far above rounding) on some axis cannot touch it: the
    // players far from the ball are passed over so.
    if (PathClear(start, move, ballRadius, capsule)) {
        return false;
    }
    Vec4 closest;
    if (DistanceToSegment(start, capsule, closest) < reach) {
        overlap = true;
        t = 0.0f;
        normal = Normalised(Direction(Sub(start, closest)));
        return true;
    }
    float best = 2.0f;
    // The capsule is two spheres and the cylinder between them: the first
    // contact is the earliest entry into any of the three.
    const Vec4 d = Sub(capsule.b, capsule.a);
    const Vec4 m = Sub(start, capsule.a);
    const float dd = Dot(d, d);
    const float nd = Dot(move, d);
    const float md = Dot(m, d);
    // The quadratic is scaled by dd to avoid dividing by the axis length. It is near zero for a
    // move along the axis or no move, which leaves only the end spheres to test.
    const float a = dd * Dot(move, move) - nd * nd;
    if (a > 1e-12f) {
        const float b = dd * Dot(m, move) - nd * md;
        const float c = dd * (Dot(m, m) - reach * reach) - md * md;
        const float disc = b * b - a * c;
        if (disc >= 0.0f) {
            const float root = (-b - std::sqrt(disc)) / a;
            // Position along the axis, also scaled by dd, so 0 to dd is the cylinder's side.
            const float along = md + root * nd;
            if (root >= 0.0f && root <= 1.0f && along >= 0.0f && along <= dd) {
                best = root;
            }
        }
    }
    for (const Vec4* end : {&capsule.a, &capsule.b}) {
        CollisionSegment segment(start, move);
        if (segment.IntersectSphere(*end, reach) && segment.t >= 0.0f && segment.t <= 1.0f && segment.t < best) {
            best = segment.t;
        }
    }
    if (best > 1.0f) {
        return false;
    }
    t = best;
    const Vec4 at = Point(AddScaled(start, move, best));
    DistanceToSegment(at, capsule, closest);
    normal = Normalised(Direction(Sub(at, closest)));
    return true;
}
