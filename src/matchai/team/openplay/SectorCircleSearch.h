// The largest circle that fits inside a disc (the area around a team-mate
// or a target) and inside an annular sector around a point (between two
// distances from it and two directions): the biggest patch of free space of
// a kind. Built on the caller's stack for one query; horizontal (x, z).
// Directions are radians in [0, 2 pi) turned from +x as RotateAboutY
// turns it; the sector runs anticlockwise from the first to the second.
#pragma once

#include "foundation/MathUtil.h"

class SectorCircleSearch {
public:
    struct Circle {
        Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f};
        float radius = -9e20f;
    };
    // What a boundary test answers.
    enum Answer { kNoCandidate = 0, kWhollyAllowed = 1, kCandidateOffered = 2, kWhollyForbidden = 3 };

    SectorCircleSearch(const Circle& disc, const Vec4& origin, float angle0, float angle1, float innerRadius,
                       float outerRadius, const Vec4& wanted);

    // True when a circle of positive radius was found (the best circle).
    bool Run();
    // The candidate replaces the best when larger; within 0.00001 of it the
    // one whose centre is nearer the disc's centre wins.
    void Offer(const Circle& candidate);

    const Circle& GetBest() const { return best; }

private:
    bool Limited() const { return limited; }
    // Signed distance of a point from a boundary, positive on the allowed
    // side (0, 1 the rays; 2 the inner circle; 3 the outer circle).
    float Clearance(int boundary, const Vec4& p) const;
    bool Satisfies(int boundary, const Circle& c) const;
    int TestRay(int ray);
    int TestInner();
    int TestOuter();
    // Offers the candidate when it satisfies every boundary but `skip`.
    int OfferChecked(const Circle& c, int skip);
    bool TryBisector(const Vec4& from);
    // The largest circle inside the disc and every boundary, by a search
    // over centres in the disc.
    void SearchWithin();

    const Circle& disc;
    Vec4 origin;
    float angles[2];
    float width;
    bool limited;
    float radii[2];
    Vec4 wanted;
    Circle best;
};
