#include "matchai/team/openplay/SectorCircleSearch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Circle = SectorCircleSearch::Circle;

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
const Vec4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};

Circle Disc(float x, float z, float r)
{
    Circle c;
    c.centre = Vec4{x, 0.0f, z, 1.0f};
    c.radius = r;
    return c;
}

float Ground(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Whether the circle lies within the disc, the ring and (when limited) the
// sector from a0 anticlockwise to a1 (narrower than pi).
bool Fits(const Circle& c, const Circle& disc, float r0, float r1, float a0, float a1, bool limited)
{
    const float tol = 1e-3f;
    const float d = Ground(c.centre, kOrigin);
    bool ok = Ground(c.centre, disc.centre) + c.radius <= disc.radius + tol && d - c.radius >= r0 - tol &&
              d + c.radius <= r1 + tol;
    if (limited) {
        const float s0 = -c.centre.x * std::sin(a0) + c.centre.z * std::cos(a0);
        const float s1 = c.centre.x * std::sin(a1) - c.centre.z * std::cos(a1);
        ok = ok && s0 >= c.radius - tol && s1 >= c.radius - tol;
    }
    return ok;
}

}  // namespace

TEST(SectorCircleSearch, FindsTheLargestFreeCircle)
{
    struct Case {
        const char* what;
        Circle disc;
        float a0, a1, r0, r1;
        bool found;
        float radius;  // expected, < 0 when only bounded
    };
    const Case cases[] = {
        // Wholly inside the sector and the ring: the disc itself.
        {"inside", Disc(10.0f, 2.0f, 2.0f), -0.0f, kPi / 2.0f, 5.0f, 20.0f, true, 2.0f},
        // Wholly beyond the outer circle, or beyond a ray: nothing.
        {"outside the ring", Disc(30.0f, 0.0f, 3.0f), 0.0f, kPi / 2.0f, 5.0f, 20.0f, false, 0.0f},
        {"beyond a ray", Disc(10.0f, -5.0f, 3.0f), 0.0f, kPi / 2.0f, 5.0f, 20.0f, false, 0.0f},
        // No direction limit: the circles alone decide; a disc across the
        // outer circle keeps the part inside it.
        {"no limit, across the ring", Disc(18.0f, 0.0f, 4.0f), 0.0f, kTwoPi, 5.0f, 20.0f, true, 3.0f},
        {"no limit, across the hole", Disc(6.0f, 0.0f, 4.0f), 0.0f, kTwoPi, 5.0f, 20.0f, true, 2.5f},
        // Cut by a ray: the half that stays.
        {"across a ray", Disc(10.0f, 0.0f, 2.0f), 0.0f, kPi / 2.0f, 5.0f, 20.0f, true, 1.0f},
        // Cut by a ray and the outer circle at once.
        {"across a ray and the ring", Disc(19.0f, 0.5f, 3.0f), 0.0f, kPi / 2.0f, 5.0f, 20.0f, true, -1.0f},
    };
    for (const Case& c : cases) {
        SectorCircleSearch search(c.disc, kOrigin, c.a0, c.a1, c.r0, c.r1, c.disc.centre);
        EXPECT_EQ(search.Run(), c.found) << c.what;
        if (!c.found) {
            continue;
        }
        const Circle& best = search.GetBest();
        const bool limited = !(c.a0 == 0.0f && c.a1 >= kTwoPi - 1e-6f);
        EXPECT_TRUE(Fits(best, c.disc, c.r0, c.r1, c.a0, c.a1, limited)) << c.what;
        if (c.radius > 0.0f) {
            EXPECT_NEAR(best.radius, c.radius, 2e-3f) << c.what;
        } else {
            EXPECT_GT(best.radius, 0.5f) << c.what;
        }
    }
}

TEST(SectorCircleSearch, ATieKeepsTheCircleNearerTheDisc)
{
    const Circle disc = Disc(10.0f, 0.0f, 4.0f);
    SectorCircleSearch search(disc, kOrigin, 0.0f, kTwoPi, 0.0f, 50.0f, disc.centre);
    search.Offer(Disc(12.0f, 0.0f, 1.0f));
    search.Offer(Disc(11.0f, 0.0f, 1.000005f));  // within 0.00001, nearer: wins
    EXPECT_FLOAT_EQ(search.GetBest().centre.x, 11.0f);
    search.Offer(Disc(13.0f, 0.0f, 0.999999f));  // within 0.00001, farther: kept out
    EXPECT_FLOAT_EQ(search.GetBest().centre.x, 11.0f);
    search.Offer(Disc(13.0f, 0.0f, 1.1f));  // larger: wins
    EXPECT_FLOAT_EQ(search.GetBest().centre.x, 13.0f);
    search.Offer(Disc(10.0f, 0.0f, 0.0f));  // no radius: ignored
    EXPECT_FLOAT_EQ(search.GetBest().centre.x, 13.0f);
}
