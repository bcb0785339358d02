/*
 * Checks a block of collision faces, registers it by name and searches it for the faces a move
 * crosses. Validate has to pass before anything else reads the block, because MakeFacePlanes and
 * Search follow its counts and offsets without checks of their own. MakeFacePlanes stores one
 * plane per face in node, mesh, face order, and Search walks in that same order to pair each face
 * with its plane. Search picks nodes by the move's end point, and TestFace then rebuilds each
 * face's polygon and tests the whole move against it.
 */
#include "match/CollisionVolume.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/References.h"
#include "match/CollisionGeometry.h"
#include "platform/kernel/Kernel.h"

#include <cmath>
#include <new>

unsigned CollisionVolume::ms_Generation = 0;

namespace {

// Put together byte by byte, so the value may lie at any alignment and reads the same on any host.
// The shifts are unsigned because a set top bit would not fit a signed shift.
std::int32_t Int32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

std::int16_t Int16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// A count at offset `at` followed by `count` records of `record` bytes, all
// inside the block. Writes the count.
bool CountedRecords(std::size_t size, std::uint64_t at, const std::uint8_t* block, std::uint64_t record,
                    std::uint32_t& count)
{
    // The first comparison keeps size - at from wrapping below zero in the second.
    if (at > size || size - at < 4) {
        return false;
    }
    const std::int32_t n = Int32(block + at);
    // With size 20, at 4 and 4-byte records, 12 bytes remain after the count, so 3 records pass
    // and 4 fail. The product is taken in 64 bits and cannot overflow.
    if (n < 0 || static_cast<std::uint64_t>(n) * record > size - at - 4) {
        return false;
    }
    count = static_cast<std::uint32_t>(n);
    return true;
}

// An offset read from the block that points inside it.
bool OffsetAt(const std::uint8_t* block, std::size_t size, std::uint64_t at, std::uint64_t& offset)
{
    // The four bytes at `at` are read unchecked: the caller must have passed the offset table
    // through CountedRecords first. Only the start of the target is proved here; its contents need
    // their own check.
    const std::int32_t o = Int32(block + at);
    if (o < 0 || static_cast<std::uint64_t>(o) >= size) {
        return false;
    }
    offset = static_cast<std::uint64_t>(o);
    return true;
}

// x and z of the end point in centimetres, truncated towards zero, as
// 16-bit values (held to the 16-bit range far outside any stadium).
std::int16_t Centimetres(float metres)
{
    float cm = std::trunc(metres * 100.0f);
    // Clamped before the cast, since converting a float outside the 16-bit range is undefined.
    // 12.349 m becomes 1234, and -12.349 m becomes -1234.
    cm = cm > 32767.0f ? 32767.0f : (cm < -32768.0f ? -32768.0f : cm);
    return static_cast<std::int16_t>(cm);
}

// The edge value c = (E.x - a.x)(b.z - a.z) - (E.z - a.z)(b.x - a.x): the
// differences as 16-bit values, the products and their difference in 32 bits.
std::int32_t EdgeSide(std::int16_t ex, std::int16_t ez, const std::uint8_t* a, const std::uint8_t* b)
{
    const auto diff = [](std::int16_t p, std::int16_t q) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p) - static_cast<std::uint16_t>(q));
    };
    // A product of two 16-bit differences is at most 2^30 in magnitude, so both products and their
    // difference fit in 32 bits.
    const std::int32_t p1 = static_cast<std::int32_t>(diff(ex, Int16(a))) * diff(Int16(b + 4), Int16(a + 4));
    const std::int32_t p2 = static_cast<std::int32_t>(diff(ez, Int16(a + 4))) * diff(Int16(b), Int16(a));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p1) - static_cast<std::uint32_t>(p2));
}

// A face's vertices in metres, read into the polygon. False when the face has
// none or the polygon could not hold them.
bool ReadFace(const std::uint8_t* face, CollisionPolygon& polygon)
{
    const std::uint32_t count = static_cast<std::uint32_t>(Int32(face + 8));
    // The polygon must have been made with this face's VertexCount. One that got no storage
    // reports 0 and is refused here, before its null vertices are written to.
    if (count == 0 || polygon.GetCount() != count) {
        return false;
    }
    Vec4* vertices = polygon.GetVertices();
    const std::uint8_t* p = face + 12;
    for (std::uint32_t i = 0; i < count; ++i, p += 8) {
        // A stored 250 becomes 2.5 m. The step of 8 passes over the two bytes after z.
        vertices[i] = Vec4{static_cast<float>(Int16(p)) / 100.0f, static_cast<float>(Int16(p + 2)) / 100.0f,
                           static_cast<float>(Int16(p + 4)) / 100.0f, 1.0f};
    }
    return true;
}

std::uint32_t VertexCount(const std::uint8_t* face) { return static_cast<std::uint32_t>(Int32(face + 8)); }

}  // namespace

bool CollisionVolume::Validate(const void* data, std::size_t size)
{
    const auto* block = static_cast<const std::uint8_t*>(data);
    std::uint32_t nodes = 0;
    if (block == nullptr || !CountedRecords(size, 0, block, 4, nodes)) {
        return false;
    }
    for (std::uint32_t i = 0; i < nodes; ++i) {
        std::uint64_t node = 0;
        std::uint32_t meshes = 0;
        if (!OffsetAt(block, size, 4 + 4ull * i, node) || !CountedRecords(size, node, block, 4, meshes)) {
            return false;
        }
        std::uint32_t outline = 0;
        // The outline's count sits straight after the mesh offsets, so its place depends on the
        // mesh count checked just above.
        if (!CountedRecords(size, node + 4 + 4ull * meshes, block, 8, outline)) {
            return false;
        }
        for (std::uint32_t m = 0; m < meshes; ++m) {
            std::uint64_t mesh = 0;
            std::uint32_t faces = 0;
            if (!OffsetAt(block, size, node + 4 + 4ull * m, mesh) || !CountedRecords(size, mesh, block, 4, faces)) {
                return false;
            }
            for (std::uint32_t f = 0; f < faces; ++f) {
                std::uint64_t face = 0;
                std::uint32_t vertices = 0;
                // An offset close to the block's end can put face + 8 beyond it; CountedRecords
                // catches that before reading the count.
                if (!OffsetAt(block, size, mesh + 4 + 4ull * f, face) ||
                    !CountedRecords(size, face + 8, block, 8, vertices)) {
                    return false;
                }
            }
        }
    }
    return true;
}

CollisionVolume* CollisionVolume::Register(const void* block, std::size_t size)
{
    if (!Validate(block, size)) {
        kvoPrintf("CollisionVolume::Register: block of %zu bytes refused\n", size);
        return nullptr;
    }
    auto* volume = new (std::nothrow) CollisionVolume(static_cast<const std::uint8_t*>(block), size, false);
    if (volume == nullptr) {
        return nullptr;
    }
    // The planes are made before the volume is registered, so whoever finds it by name can search
    // it at once.
    volume->MakeFacePlanes();
    References::AddReference(kReferenceName, kReferenceType, volume);
    ++ms_Generation;
    return volume;
}

CollisionVolume* CollisionVolume::Load(const char* fileName)
{
    std::uint32_t size = 0;
    void* block = LoadFile_func(nullptr, fileName, &size);
    if (block == nullptr || size == 0) {
        Free(block);
        kvoPrintf("CollisionVolume::Load: %s not found\n", fileName != nullptr ? fileName : "(null)");
        return nullptr;
    }
    // Register does not free the block when it fails, so it is freed here. Ownership passes to the
    // volume only after success, through m_Owned.
    CollisionVolume* volume = Register(block, size);
    if (volume == nullptr) {
        Free(block);
        return nullptr;
    }
    volume->m_Owned = true;
    return volume;
}

void CollisionVolume::Destroy(CollisionVolume* volume)
{
    if (volume == nullptr) {
        return;
    }
    // The name is removed only while it still leads to this volume; another volume registered
    // under it stays findable.
    if (References::FindReference(kReferenceName, kReferenceType) == volume) {
        References::RemoveReference(kReferenceName, kReferenceType);
    }
    if (volume->m_Owned) {
        Free(const_cast<std::uint8_t*>(volume->m_pBlock));
    }
    delete volume;
    ++ms_Generation;
}

CollisionVolume* CollisionVolume::Find()
{
    return static_cast<CollisionVolume*>(References::FindReference(kReferenceName, kReferenceType));
}

bool CollisionVolume::OutlineContains(const std::uint8_t* v, std::uint32_t count, std::int16_t x, std::int16_t z)
{
    if (count < 2) {
        return true;
    }
    // The closing edge, from the last vertex to the first, sets the side.
    const bool positive = EdgeSide(x, z, v + 8 * (count - 1), v) > 0;
    // The point must lie on the same side of every edge, which suits a convex outline wound either
    // way. For the square (0,0), (100,0), (100,100), (0,100), the point (150,50) gives -15000 on
    // the closing edge but +5000 on the second edge, so it is outside. A value of 0 on these edges
    // still passes.
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        const std::int32_t c = EdgeSide(x, z, v + 8 * i, v + 8 * (i + 1));
        if (positive ? c < 0 : c > 0) {
            return false;
        }
    }
    return true;
}

void CollisionVolume::MakeFacePlanes()
{
    const std::uint8_t* b = m_pBlock;
    const std::uint32_t nodes = static_cast<std::uint32_t>(Int32(b));
    m_NodeFirstPlane.reserve(nodes + 1);
    for (std::uint32_t i = 0; i < nodes; ++i) {
        // Two nodes with 2 and 3 faces give the entries 0, 2 and, from the closing push, 5.
        m_NodeFirstPlane.push_back(static_cast<std::uint32_t>(m_Planes.size()));
        const std::uint8_t* node = b + Int32(b + 4 + 4 * i);
        const std::uint32_t meshes = static_cast<std::uint32_t>(Int32(node));
        for (std::uint32_t m = 0; m < meshes; ++m) {
            const std::uint8_t* mesh = b + Int32(node + 4 + 4 * m);
            const std::uint32_t faces = static_cast<std::uint32_t>(Int32(mesh));
            for (std::uint32_t f = 0; f < faces; ++f) {
                const std::uint8_t* face = b + Int32(mesh + 4 + 4 * f);
                FacePlane plane;
                CollisionPolygon polygon(VertexCount(face), false);
                if (ReadFace(face, polygon)) {
                    const Vec4 n = polygon.GetNormal();
                    const Vec4* vertices = polygon.GetVertices();
                    plane.normal = n;
                    // Any vertex of a flat face would give the same offset; with the first, n . x
                    // = offset holds at the corner the normal was built from.
                    plane.offset = n.x * vertices[0].x + n.y * vertices[0].y + n.z * vertices[0].z;
                    plane.usable = !(n.x == 0.0f && n.y == 0.0f && n.z == 0.0f);
                }
                // Pushed for an unusable face as well: leaving one out would shift every later
                // face onto the wrong plane.
                m_Planes.push_back(plane);
            }
        }
    }
    m_NodeFirstPlane.push_back(static_cast<std::uint32_t>(m_Planes.size()));
}

bool CollisionVolume::TestFace(const std::uint8_t* face, const FacePlane& plane, const Vec4& start,
                               const Vec4& displacement, Hit& hit) const
{
    if (!plane.usable) {
        return false;
    }
    // This polygon's scratchpad block is given back on return, before the next face takes one,
    // which keeps the reverse order the scratchpad needs.
    CollisionPolygon polygon(VertexCount(face), true);
    if (!ReadFace(face, polygon)) {
        return false;
    }
    CollisionSegment segment(start, displacement);
    if (!polygon.IntersectSegment(segment)) {
        return false;
    }
    // hit is written only on a crossing, so a miss leaves an earlier face's result in place.
    hit.normal = plane.normal;
    hit.offset = plane.offset;
    hit.t = segment.t;
    return true;
}

int CollisionVolume::Search(const Vec4& start, const Vec4& displacement, Hit& hit) const
{
    // Only the end point chooses the nodes. A move that passes over a node's outline and ends
    // outside it does not test that node's faces.
    const std::int16_t ex = Centimetres(start.x + displacement.x);
    const std::int16_t ez = Centimetres(start.z + displacement.z);
    const std::uint8_t* b = m_pBlock;
    int crossed = 0;
    const std::uint32_t nodes = static_cast<std::uint32_t>(Int32(b));
    for (std::uint32_t i = 0; i < nodes; ++i) {
        const std::uint8_t* node = b + Int32(b + 4 + 4 * i);
        const std::uint32_t meshes = static_cast<std::uint32_t>(Int32(node));
        const std::uint8_t* outline = node + 4 + 4 * meshes;
        const std::uint32_t outlineCount = static_cast<std::uint32_t>(Int32(outline));
        if (!OutlineContains(outline + 4, outlineCount, ex, ez)) {
            continue;
        }
        // Looked up afresh for each node, because skipped nodes do not advance the pointer.
        const FacePlane* plane = m_Planes.data() + m_NodeFirstPlane[i];
        for (std::uint32_t m = 0; m < meshes; ++m) {
            const std::uint8_t* mesh = b + Int32(node + 4 + 4 * m);
            const std::uint32_t faces = static_cast<std::uint32_t>(Int32(mesh));
            // The plane advances with every face, crossed or not, to stay in step with the stored
            // order.
            for (std::uint32_t f = 0; f < faces; ++f, ++plane) {
                if (TestFace(b + Int32(mesh + 4 + 4 * f), *plane, start, displacement, hit)) {
                    ++crossed;
                }
            }
        }
    }
    return crossed;
}
