// The stadium's collision volume: walls, stands and goal boxes that the ball
// bounces off at frame time. It is a block of nodes, meshes and faces found
// by the name "CollisionVolume" (reference type 8) through the named-object
// references.
//
// Block (little-endian; offsets count bytes from the block's start;
// coordinates are signed 16-bit centimetres):
//   block: node count (int32), that many node offsets (int32)
//   node:  mesh count (int32), that many mesh offsets (int32),
//          outline vertex count (int32), outline vertices of 8 bytes
//          (x, y, z int16, 2 bytes not read); the outline test uses x and z
//   mesh:  face count (int32), that many face offsets (int32)
//   face:  8 bytes not read, vertex count (int32), vertices of 8 bytes
//
// The block comes from disc data: every count and offset is checked against
// its size once, when the volume is registered, and a block that fails is
// not registered.
#pragma once

#include "foundation/MathUtil.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CollisionVolume {
public:
    static constexpr int kReferenceType = 8;
    static constexpr const char* kReferenceName = "CollisionVolume";

    // A crossed face: its plane {normal, offset} and the crossing along the
    // move (0 to 1).
    struct Hit {
        Vec4 normal{0.0f, 0.0f, 0.0f, 0.0f};
        float offset = 0.0f;
        float t = 0.0f;
    };

    // Whether every count and offset of the block lies within size bytes.
    static bool Validate(const void* block, std::size_t size);
    // Checks the block and registers a volume over it under the name; the
    // caller keeps the block alive and unchanged until Destroy (the faces'
    // planes are worked out here). Null when it fails.
    static CollisionVolume* Register(const void* block, std::size_t size);
    // Loads the file through the pack file system and registers it; the
    // volume owns the file's block. Null when the file is missing or fails.
    static CollisionVolume* Load(const char* fileName);
    // Unregisters the volume and frees it (and its block when it owns it).
    static void Destroy(CollisionVolume* volume);
    // The registered volume, or null.
    static CollisionVolume* Find();
    // Changes whenever a volume is registered or destroyed, so that a body
    // that keeps the volume it found knows when to look again.
    static unsigned GetGeneration() { return ms_Generation; }

    // Searches the faces of the nodes whose outline holds the move's end
    // point: the number of faces the move crosses, the last of them (in
    // search order) in hit.
    int Search(const Vec4& start, const Vec4& displacement, Hit& hit) const;

    // The outline test of a node: (x, z) in centimetres against count
    // vertices of 8 bytes. Fewer than two vertices hold every point.
    static bool OutlineContains(const std::uint8_t* vertices, std::uint32_t count, std::int16_t x, std::int16_t z);

    const std::uint8_t* GetBlock() const { return m_pBlock; }
    std::size_t GetSize() const { return m_Size; }

private:
    CollisionVolume(const std::uint8_t* block, std::size_t size, bool owned)
        : m_pBlock(block), m_Size(size), m_Owned(owned)
    {
    }
    ~CollisionVolume() = default;

    // A face's plane, worked out once at registration: faces are tested
    // every frame and their vertices never change.
    struct FacePlane {
        Vec4 normal{0.0f, 0.0f, 0.0f, 0.0f};
        float offset = 0.0f;
        bool usable = false;  // some vertices and a normal that is not zero
    };

    void MakeFacePlanes();
    bool TestFace(const std::uint8_t* face, const FacePlane& plane, const Vec4& start, const Vec4& displacement,
                  Hit& hit) const;

    const std::uint8_t* m_pBlock;
    std::size_t m_Size;
    bool m_Owned;
    // The planes of the faces in search order, and where each node's begin.
    std::vector<FacePlane> m_Planes;
    std::vector<std::uint32_t> m_NodeFirstPlane;

    static unsigned ms_Generation;
};
