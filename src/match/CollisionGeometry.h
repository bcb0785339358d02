// The geometry of the ball's frame-time contact tests: a move as a segment,
// the faces of the stadium's collision volume as polygons cut into fan
// triangles, the segment's triangle and sphere tests, the quadratic solver and
// the point on a plane. Only x, y and z of the vectors are used.
//
// A polygon's vertices live in the scratchpad when they fit in what remains
// of it (the face test makes no heap allocation then), on the heap otherwise.
#pragma once

#include "foundation/MathUtil.h"

#include <cstddef>

struct BallSurface;

// The program-wide allocation pointer of the 16 KB scratchpad: blocks are
// taken by moving it up and given back by setting it back to their start,
// so they must be given back in reverse order.
namespace Scratchpad {

// A block of the given size (rounded up to 16 bytes), or null when it does
// not fit in what remains.
void* Take(std::size_t bytes);
// Sets the pointer back to the block's start.
void GiveBack(void* block);
bool Contains(const void* p);
std::size_t Remaining();

}  // namespace Scratchpad

class CollisionTriangle {
public:
    CollisionTriangle(const Vec4& p0, const Vec4& p1, const Vec4& p2);
    virtual ~CollisionTriangle() = default;

    Vec4 p0, p1, p2;
    Vec4 edge20;    // p2 - p0
    Vec4 edge10;    // p1 - p0
    Vec4 normal;    // unit normal of (p2 - p0) x (p1 - p0)
    Vec4 centroid;  // (p0 + p1 + p2) x 0.33333
};

class CollisionSegment {
public:
    CollisionSegment(const Vec4& s, const Vec4& d) : start(s), displacement(d) {}
    virtual ~CollisionSegment() = default;

    // |start + t displacement - centre| = radius: the smaller root when it is
    // not negative, else the larger one (the start lies inside). False for
    // no real root, two negative roots or a zero displacement.
    virtual bool IntersectSphere(const Vec4& centre, float radius);
    // Moller-Trumbore, both faces of the triangle counted; t is written but
    // not bounded.
    bool IntersectTriangle(const CollisionTriangle& triangle);
    // The same test on the corners alone (no normal or centroid is made).
    bool IntersectTriangle(const Vec4& p0, const Vec4& p1, const Vec4& p2);

    Vec4 start;
    Vec4 displacement;
    float t = 0.0f;
};

class CollisionPolygon {
public:
    // Storage for count vertices: from the scratchpad when fromScratchpad is
    // set and they fit, else from the heap. GetCount is 0 when neither could
    // provide it.
    CollisionPolygon(unsigned count, bool fromScratchpad);
    ~CollisionPolygon();
    CollisionPolygon(const CollisionPolygon&) = delete;
    CollisionPolygon& operator=(const CollisionPolygon&) = delete;

    Vec4* GetVertices() { return m_pVertices; }
    unsigned GetCount() const { return m_Count; }
    bool UsesScratchpad() const { return m_FromScratchpad; }

    // The unit normal of the first three pairwise distinct vertices, computed
    // on first use; zero when there are no three distinct ones or they lie on
    // one line.
    const Vec4& GetNormal();
    // Indices of the first three pairwise distinct vertices (the first is
    // always vertex 0); false when there are not three.
    bool FindThreeDistinctVertices(unsigned& i1, unsigned& i2) const;
    // Whether the segment crosses a fan triangle with 0 <= t <= 1 (every
    // triangle is tested; the segment keeps the t of the last crossing).
    bool IntersectSegment(CollisionSegment& segment) const;

private:
    Vec4* m_pVertices = nullptr;
    unsigned m_Count = 0;
    Vec4 m_Normal{0.0f, 0.0f, 0.0f, 0.0f};
    int m_NormalValid = 0;
    bool m_FromScratchpad = false;
};

// The roots (-b + sqrt D) / 2a and (-b - sqrt D) / 2a of a x^2 + b x + c,
// D = b^2 - 4ac. False for D < 0, and for a = 0 (no quadratic).
bool SolveQuadratic(float a, float b, float c, float& root0, float& root1);

// The point of the plane n . x = d on the first axis (x, then y, then z)
// whose normal component exceeds 1e-6 in magnitude; the origin when none does.
Vec4 PointOnPlane(const BallSurface& surface);
