/*
 * Finds the largest circle that lies inside a disc and also between two directions and two
 * distances from a point. Run tests each of the four boundaries alone against the disc; a boundary
 * that cuts it yields the best circle for that cut, kept when it also satisfies the other three.
 * Where a cut yields no such circle, Run falls back on a circle fitted to the sector's width, then
 * on a numeric search over centres. Candidates pass through Offer, which holds the best so far.
 * The disc is held by reference, so the caller's circle must outlive the search.
 */
#include "matchai/team/openplay/SectorCircleSearch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.28318531f;
constexpr float kTie = 0.00001f;

float Ground(float x, float z) { return std::sqrt(x * x + z * z); }

}  // namespace

SectorCircleSearch::SectorCircleSearch(const Circle& d, const Vec4& o, float angle0, float angle1, float innerRadius,
                                       float outerRadius, const Vec4& q)
    : disc(d), origin(o), angles{angle0, angle1}, radii{innerRadius, outerRadius}, wanted(q)
{
    // A sector that crosses +x has its second angle below its first: 6.0 to 0.5 gives -5.5, and
    // the added turn makes the width about 0.78.
    width = angle1 - angle0;
    if (width < 0.0f) {
        width += kTwoPi;
    }
    limited = !(angle0 == 0.0f && angle1 >= kTwoPi - 1e-6f);
}

float SectorCircleSearch::Clearance(int boundary, const Vec4& p) const
{
    const float dx = p.x - origin.x;
    const float dz = p.z - origin.z;
    switch (boundary) {
    case 0:  // the sector lies anticlockwise of the first ray
        // The huge value lets an absent ray pass Satisfies and keeps it from ever being the
        // smallest clearance in SearchWithin.
        return limited ? -dx * std::sin(angles[0]) + dz * std::cos(angles[0]) : 9e20f;
    case 1:  // and clockwise of the second
        return limited ? dx * std::sin(angles[1]) - dz * std::cos(angles[1]) : 9e20f;
    case 2:
        return Ground(dx, dz) - radii[0];
    default:
        return radii[1] - Ground(dx, dz);
    }
}

bool SectorCircleSearch::Satisfies(int boundary, const Circle& c) const
{
    return Clearance(boundary, c.centre) >= c.radius;
}

void SectorCircleSearch::Offer(const Circle& c)
{
    if (!(c.radius > 0.0f)) {
        return;
    }
    if (c.radius > best.radius + kTie) {
        best = c;
        return;
    }
    if (std::fabs(c.radius - best.radius) <= kTie) {
        const float mine = Ground(c.centre.x - disc.centre.x, c.centre.z - disc.centre.z);
        const float theirs = Ground(best.centre.x - disc.centre.x, best.centre.z - disc.centre.z);
        if (mine < theirs) {
            best = c;
        }
    }
}

int SectorCircleSearch::OfferChecked(const Circle& c, int skip)
{
    // The skipped boundary is the one the circle was built to touch, where rounding alone could
    // put the clearance just under the radius.
    for (int b = 0; b < 4; ++b) {
        if (b != skip && !Satisfies(b, c)) {
            return kNoCandidate;
        }
    }
    Offer(c);
    return kCandidateOffered;
}

int SectorCircleSearch::TestRay(int ray)
{
    if (!limited) {
        return kWhollyAllowed;
    }
    const float d = Clearance(ray, disc.centre);
    // Measured across the ray's line, the allowed part of the disc is d + disc.radius wide and the
    // circle fills it. With a disc radius of 4 and d = 2 the width is 6, so the radius is 3 and
    // the centre moves 1 along the normal.
    const float radius = 0.5f * (d + disc.radius);
    if (radius <= 0.0f) {
        return kWhollyForbidden;
    }
    if (radius > disc.radius) {
        return kWhollyAllowed;
    }
    // The allowed side's normal of this ray.
    const float a = angles[ray];
    const float nx = ray == 0 ? -std::sin(a) : std::sin(a);
    const float nz = ray == 0 ? std::cos(a) : -std::cos(a);
    Circle c;
    c.radius = radius;
    c.centre = Vec4{disc.centre.x + nx * (disc.radius - radius), 0.0f, disc.centre.z + nz * (disc.radius - radius), 1.0f};
    return OfferChecked(c, ray);
}

int SectorCircleSearch::TestInner()
{
    const float dx = disc.centre.x - origin.x;
    const float dz = disc.centre.z - origin.z;
    const float D = Ground(dx, dz);
    if (D - disc.radius >= radii[0]) {
        return kWhollyAllowed;
    }
    if (D + disc.radius <= radii[0]) {
        return kWhollyForbidden;
    }
    const float ux = D > 0.0f ? dx / D : 1.0f;
    const float uz = D > 0.0f ? dz / D : 0.0f;
    Circle c;
    // Fills the span from the inner circle to the disc's far end: D = 5, disc radius 3 and inner
    // radius 4 give radius 2 at distance 6.
    c.radius = 0.5f * (D + disc.radius - radii[0]);
    const float at = radii[0] + c.radius;
    c.centre = Vec4{origin.x + ux * at, 0.0f, origin.z + uz * at, 1.0f};
    return OfferChecked(c, 2);
}

int SectorCircleSearch::TestOuter()
{
    const float dx = disc.centre.x - origin.x;
    const float dz = disc.centre.z - origin.z;
    const float D = Ground(dx, dz);
    if (D + disc.radius <= radii[1]) {
        return kWhollyAllowed;
    }
    if (D - disc.radius >= radii[1]) {
        return kWhollyForbidden;
    }
    const float ux = D > 0.0f ? dx / D : 1.0f;
    const float uz = D > 0.0f ? dz / D : 0.0f;
    // Capped at the far side of the outer circle, so a disc that covers all of it yields the outer
    // circle itself, centred on the origin.
    const float nearEnd = std::max(D - disc.radius, -radii[1]);
    Circle c;
    c.radius = 0.5f * (radii[1] - nearEnd);
    const float at = radii[1] - c.radius;
    c.centre = Vec4{origin.x + ux * at, 0.0f, origin.z + uz * at, 1.0f};
    return OfferChecked(c, 3);
}

bool SectorCircleSearch::TryBisector(const Vec4& from)
{
    const float ox = from.x - origin.x;
    const float oz = from.z - origin.z;
    float middle = angles[0] + 0.5f * width;
    if (middle >= kTwoPi) {
        middle -= kTwoPi;
    }
    Circle c;
    c.centre = Vec4{origin.x + ox * std::cos(middle) - oz * std::sin(middle), 0.0f,
                    origin.z + ox * std::sin(middle) + oz * std::cos(middle), 1.0f};
    c.radius = Ground(ox, oz) * std::sin(0.5f * width);
    const float inDisc = disc.radius - Ground(c.centre.x - disc.centre.x, c.centre.z - disc.centre.z);
    if (!(c.radius > 0.0f) || !Satisfies(2, c) || !Satisfies(3, c) || inDisc < c.radius) {
        return false;
    }
    Offer(c);
    return true;
}

void SectorCircleSearch::SearchWithin()
{
    // The smallest of the five clearances is the largest radius a circle centred here can have; it
    // is negative where the point breaks a limit.
    const auto clearance = [this](float x, float z) {
        const Vec4 p{x, 0.0f, z, 1.0f};
        float r = disc.radius - Ground(x - disc.centre.x, z - disc.centre.z);
        for (int b = 0; b < 4; ++b) {
            r = std::min(r, Clearance(b, p));
        }
        return r;
    };
    constexpr int kGrid = 16;
    float bx = disc.centre.x;
    float bz = disc.centre.z;
    float br = clearance(bx, bz);
    const float step0 = 2.0f * disc.radius / static_cast<float>(kGrid);
    // The inner circle can leave several separate peaks, so a coarse pass of 17 by 17 points picks
    // where the refinement starts.
    for (int i = 0; i <= kGrid; ++i) {
        for (int j = 0; j <= kGrid; ++j) {
            const float x = disc.centre.x - disc.radius + step0 * static_cast<float>(i);
            const float z = disc.centre.z - disc.radius + step0 * static_cast<float>(j);
            const float r = clearance(x, z);
            if (r > br) {
                br = r;
                bx = x;
                bz = z;
            }
        }
    }
    // Refine around the best point with a shrinking pattern.
    for (float step = step0; step > 1e-4f * std::max(disc.radius, 1.0f); step *= 0.5f) {
        bool moved = true;
        while (moved) {
            moved = false;
            const float offsets[4][2] = {{step, 0.0f}, {-step, 0.0f}, {0.0f, step}, {0.0f, -step}};
            for (const auto& o : offsets) {
                const float r = clearance(bx + o[0], bz + o[1]);
                // The minimum gain keeps rounding noise from moving the point back and forth
                // without end.
                if (r > br + 1e-7f) {
                    br = r;
                    bx += o[0];
                    bz += o[1];
                    moved = true;
                }
            }
        }
    }
    Circle c;
    c.centre = Vec4{bx, 0.0f, bz, 1.0f};
    c.radius = br;
    Offer(c);
}

bool SectorCircleSearch::Run()
{
    const int answers[4] = {TestRay(0), TestRay(1), TestInner(), TestOuter()};
    if (answers[0] == kWhollyAllowed && answers[1] == kWhollyAllowed && answers[2] == kWhollyAllowed &&
        answers[3] == kWhollyAllowed) {
        Offer(disc);
        return true;
    }
    for (int a : answers) {
        if (a == kWhollyForbidden) {
            return false;
        }
    }
    // Both rays cut the disc and neither cut alone gave a fitting circle, so one sized from the
    // sector's width is tried before the costlier search.
    if (answers[0] == kNoCandidate && answers[1] == kNoCandidate) {
        if (TryBisector(wanted) || TryBisector(disc.centre)) {
            return true;
        }
    }
    bool open = false;
    for (int a : answers) {
        open = open || a == kNoCandidate;
    }
    if (open) {
        SearchWithin();
    }
    return best.radius > 0.0f;
}
