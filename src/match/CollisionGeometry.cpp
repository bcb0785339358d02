/*
 * Hands out scratchpad blocks from one running counter and tests a straight move against spheres
 * and polygons. A polygon takes its vertex storage when made and returns it when destroyed, so
 * polygons on the scratchpad must be destroyed in reverse order of creation. The vertices have to
 * be filled in before the normal is asked for or a segment is tested. Segment tests leave their
 * answer in the segment's t, which the polygon test reads after each triangle.
 */
#include "match/CollisionGeometry.h"

#include "match/BallPhysics.h"
#include "match/BallVector.h"
#include "platform/kernel/Kernel.h"

#include <cmath>
#include <cstdint>
#include <new>

using namespace BallVec;

namespace {

// Bytes in use from the scratchpad's start. It stays a multiple of 16, as Take adds rounded sizes
// and GiveBack returns to a block's start.
std::size_t s_ScratchpadUsed = 0;

}  // namespace

namespace Scratchpad {

void* Take(std::size_t bytes)
{
    // 20 bytes become 32: 20 + 15 = 35, and clearing the low four bits leaves 32. A size so large
    // that the sum wraps ends as 0 and is refused below, like a request for 0 bytes.
    const std::size_t rounded = (bytes + 15u) & ~static_cast<std::size_t>(15u);
    if (rounded == 0 || rounded > KVO_SCRATCHPAD_SIZE - s_ScratchpadUsed) {
        return nullptr;
    }
    void* block = kvoScratchpad() + s_ScratchpadUsed;
    s_ScratchpadUsed += rounded;
    return block;
}

void GiveBack(void* block)
{
    // A pointer outside the scratchpad leaves the counter alone. Blocks taken after this one are
    // released along with it.
    if (Contains(block)) {
        s_ScratchpadUsed = static_cast<std::size_t>(static_cast<std::uint8_t*>(block) - kvoScratchpad());
    }
}

bool Contains(const void* p)
{
    const auto* base = kvoScratchpad();
    const auto* q = static_cast<const std::uint8_t*>(p);
    return q >= base && q < base + KVO_SCRATCHPAD_SIZE;
}

std::size_t Remaining()
{
    return KVO_SCRATCHPAD_SIZE - s_ScratchpadUsed;
}

}  // namespace Scratchpad

CollisionTriangle::CollisionTriangle(const Vec4& a, const Vec4& b, const Vec4& c)
    : p0(a), p1(b), p2(c), edge20(Sub(c, a)), edge10(Sub(b, a))
{
    // Crossed in the opposite order to CollisionPolygon::GetNormal, so for the same three corners
    // the two normals point opposite ways.
    normal = Normalised(Cross(edge20, edge10));
    centroid = Scale(Add(Add(a, b), c), 0.33333f);
}

bool CollisionSegment::IntersectSphere(const Vec4& centre, float radius)
{
    // Start (-2, 0, 0), displacement (4, 0, 0) and radius 1 about the origin give a = 16, b = -16,
    // c = 3 and the roots 0.75 and 0.25, so t becomes 0.25.
    const Vec4 m = Sub(start, centre);
    const float a = Dot(displacement, displacement);
    const float b = 2.0f * Dot(m, displacement);
    const float c = Dot(m, m) - radius * radius;
    float r0 = 0.0f;
    float r1 = 0.0f;
    if (!SolveQuadratic(a, b, c, r0, r1)) {
        return false;
    }
    const float lo = r0 < r1 ? r0 : r1;
    const float hi = r0 < r1 ? r1 : r0;
    if (hi < 0.0f) {
        return false;
    }
    t = lo >= 0.0f ? lo : hi;
    return true;
}

bool CollisionSegment::IntersectTriangle(const CollisionTriangle& tri)
{
    return IntersectTriangle(tri.p0, tri.p1, tri.p2);
}

bool CollisionSegment::IntersectTriangle(const Vec4& p0, const Vec4& p1, const Vec4& p2)
{
    const Vec4 e1 = Sub(p1, p0);
    const Vec4 e2 = Sub(p2, p0);
    const Vec4 p = Cross(displacement, e2);
    const float det = Dot(e1, p);
    // A determinant near zero means the move runs along the triangle's plane or the triangle has
    // hardly any area; the divisions below need it to be clear of zero.
    if (det > -1e-5f && det < 1e-5f) {
        return false;
    }
    const Vec4 tv = Sub(start, p0);
    const float u = Dot(tv, p) / det;
    if (u < 0.0f || u > 1.0f) {
        return false;
    }
    const Vec4 q = Cross(tv, e1);
    const float v = Dot(displacement, q) / det;
    if (v < 0.0f || u + v > 1.0f) {
        return false;
    }
    t = Dot(e2, q) / det;
    return true;
}

CollisionPolygon::CollisionPolygon(unsigned count, bool fromScratchpad)
{
    if (count == 0) {
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(Vec4);
    if (fromScratchpad) {
        m_pVertices = static_cast<Vec4*>(Scratchpad::Take(bytes));
        m_FromScratchpad = m_pVertices != nullptr;
    }
    if (m_pVertices == nullptr) {
        // A face larger than what remains of the scratchpad uses the heap.
        m_pVertices = new (std::nothrow) Vec4[count];
    }
    if (m_pVertices != nullptr) {
        m_Count = count;
    }
}

CollisionPolygon::~CollisionPolygon()
{
    if (m_FromScratchpad) {
        Scratchpad::GiveBack(m_pVertices);
    } else {
        delete[] m_pVertices;
    }
}

bool CollisionPolygon::FindThreeDistinctVertices(unsigned& i1, unsigned& i2) const
{
    if (m_Count < 3) {
        return false;
    }
    const auto differs = [](const Vec4& a, const Vec4& b) { return a.x != b.x || a.y != b.y || a.z != b.z; };
    unsigned found = 1;
    // For vertices A, A, B, A, C this gives i1 = 2 and i2 = 4. The comparison is exact, so points
    // that differ by a rounding error count as distinct.
    for (unsigned i = 1; i < m_Count && found < 3; ++i) {
        const Vec4& v = m_pVertices[i];
        if (!differs(v, m_pVertices[0])) {
            continue;
        }
        if (found == 1) {
            i1 = i;
            found = 2;
        } else if (differs(v, m_pVertices[i1])) {
            i2 = i;
            found = 3;
        }
    }
    return found == 3;
}

const Vec4& CollisionPolygon::GetNormal()
{
    if (m_NormalValid == 0) {
        m_Normal = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        unsigned i1 = 0;
        unsigned i2 = 0;
        if (FindThreeDistinctVertices(i1, i2)) {
            const Vec4& q0 = m_pVertices[0];
            m_Normal = Normalised(Cross(Sub(m_pVertices[i1], q0), Sub(m_pVertices[i2], q0)));
        }
        // Set for a zero normal too, so a degenerate face is not searched again. Vertices changed
        // after this point do not alter the stored normal.
        m_NormalValid = 1;
    }
    return m_Normal;
}

bool CollisionPolygon::IntersectSegment(CollisionSegment& segment) const
{
    bool crossed = false;
    float crossing = 0.0f;
    for (unsigned i = 1; i + 1 < m_Count; ++i) {
        // The fan triangle's corners are enough for the test: its normal is not made.
        if (segment.IntersectTriangle(m_pVertices[0], m_pVertices[i], m_pVertices[i + 1]) && segment.t >= 0.0f &&
            segment.t <= 1.0f) {
            crossed = true;
            crossing = segment.t;
        }
    }
    // A later triangle may be hit outside 0 to 1 and overwrite t, so the last accepted crossing is
    // put back.
    if (crossed) {
        segment.t = crossing;
    }
    return crossed;
}

bool SolveQuadratic(float a, float b, float c, float& root0, float& root1)
{
    if (a == 0.0f) {
        return false;
    }
    const float d = b * b - 4.0f * a * c;
    if (d < 0.0f) {
        return false;
    }
    const float s = std::sqrt(d);
    root0 = (-b + s) / (2.0f * a);
    root1 = (-b - s) / (2.0f * a);
    return true;
}

Vec4 PointOnPlane(const BallSurface& surface)
{
    const Vec4& n = surface.normal;
    if (std::fabs(n.x) > 1e-6f) {
        return Vec4{surface.offset / n.x, 0.0f, 0.0f, 1.0f};
    }
    if (std::fabs(n.y) > 1e-6f) {
        return Vec4{0.0f, surface.offset / n.y, 0.0f, 1.0f};
    }
    if (std::fabs(n.z) > 1e-6f) {
        return Vec4{0.0f, 0.0f, surface.offset / n.z, 1.0f};
    }
    return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}
