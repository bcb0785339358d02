// The mesh writer that mkmesh, the people and the stadium tools share:
// MeshBuilder turns triangle strips (positions in centimetres) into the
// sub-mesh packets the game's render nodes use in place, cut into batches of
// 52 vertices (a strip that runs on repeats its last two vertices at the
// start of the next batch; strips inside a batch are parted by two vertices
// whose draw flag is clear); PrimFile writes the ".prim" chunk file ("tic"
// sub-meshes, "rgb" second colour sets).
//
// Batch streams, each one VIF UNPACK record, TOPS-relative:
//   textured: ST V2-16 (4.12), colour V4-8, position V3-16
//   lit:      ST V2-16 (4.12), normal V3-8 (x 127), position V3-16
//   untextured: colour V4-8, position V3-16
// The draw flag is bit 0 of the colour's blue byte (the normal's z).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MeshVertex {
    float x = 0, y = 0, z = 0;   // centimetres
    float s = 0, t = 0;          // texture coordinates
    std::uint8_t rgba[4] = {0x80, 0x80, 0x80, 0x80};
    std::uint8_t second[4] = {0x80, 0x80, 0x80, 0x80};  // the second colour set
    float nx = 0, ny = 1, nz = 0;
    int joint = 0;  // the skeleton joint it follows (the file's first is 1)
};

// What Humanoid builds of the figure: the bones (named by their child
// joint; "HeadBox" the head) it keeps, a thickness factor, the texture
// coordinates of a bone's vertices and the joints' bind positions.
struct HumanoidParts {
    std::function<bool(const std::string& bone)> keep;
    float thickness = 1.0f;
    std::function<void(MeshVertex& v, const std::string& bone)> texture;
    std::vector<std::array<float, 3>>* jointPositions = nullptr;  // by joint, [0] the root
};

class MeshBuilder {
public:
    enum Layout { kUntextured, kTextured, kLit };
    static constexpr int kBatchVertices = 52;  // DataFormat::Mesh::kBatchVertices

    explicit MeshBuilder(Layout layout) : m_Layout(layout) {}

    // One triangle strip (at least three vertices).
    void AddStrip(const std::vector<MeshVertex>& strip);
    // Two triangles over the quad a, b, c, d (in order round it).
    void AddQuad(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, const MeshVertex& d);

    // The body of the "tic" chunk: the sub-mesh record and its packets.
    std::vector<std::uint8_t> SubMeshBody(const std::string& textureName) const;
    // The body of the "rgb" chunk: the second colour of each colour-stream
    // vertex, batch by batch.
    std::vector<std::uint8_t> SecondColourBody() const;
    int BatchCount() const { return static_cast<int>(m_Batches.size()); }
    int VertexCount() const;

    // Shapes. A sphere of the radius round the origin, in rings of strips.
    static MeshBuilder Sphere(Layout layout, float radius, int rings, int segments, const std::uint8_t rgba[4]);
    // A standing figure: a capsule or a box on each bone of the skeleton
    // file (joints in metres, "scale" and "joint NAME PARENT X Y Z" lines) in
    // its bind pose, feet on y = 0, facing +z.
    static bool Humanoid(const std::string& skeletonFile, Layout layout, MeshBuilder& out, std::string* error,
                         const HumanoidParts* parts = nullptr);

    struct Vertex {
        MeshVertex v;
        bool draw;
    };
    // The batches as cut, for writers of other packet layouts.
    const std::vector<std::vector<Vertex>>& Batches() const { return m_Batches; }

private:
    Layout m_Layout;
    std::vector<std::vector<Vertex>> m_Batches;
    void Append(const MeshVertex& v, bool draw);
};

// The helpers the mesh tools share: a flat-coloured vertex, a duller copy
// of a colour, a box of quads, and the extent of a sub-mesh's positions
// written as a mesh description's VOLUME (or a scene tree's bare one).
MeshVertex Flat(float x, float y, float z, const std::uint8_t c[4], const std::uint8_t second[4]);
void Dull(const std::uint8_t c[4], float k, std::uint8_t out[4]);
// A box [x0, x1] x [y0, y1] x [z0, z1], every face a quad.
void Box(MeshBuilder& b, float x0, float x1, float y0, float y1, float z0, float z1, const std::uint8_t c[4]);
struct Extent {
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
};
// Grows x by the positions of a "tic" body's V3-16 records.
void Grow(Extent& x, const std::vector<std::uint8_t>& body);
void Join(Extent& into, const Extent& x);
std::string VolumeXml(const Extent& x);
std::string BoxXml(const Extent& x, const char* indent);

// A ".prim" file: chunks of a tag, the body size, eight zero bytes and the
// body, each padded to 16 bytes.
class PrimFile {
public:
    void AddChunk(const char* tag, const std::vector<std::uint8_t>& body);
    const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<std::uint8_t> m_Bytes;
};

// A ".vam" vertex-animated mesh: the header {frame count, duration in
// seconds, position scale, 0}, then the frames, each the same run of "tic"
// blocks (one per sub-mesh; every frame the same batches).
class VamFile {
public:
    VamFile(std::uint32_t durationSeconds, float positionScale)
        : m_Duration(durationSeconds), m_PositionScale(positionScale) {}
    // One frame's blocks (the bodies of its sub-meshes, in order).
    void AddFrame(const std::vector<std::vector<std::uint8_t>>& blocks);
    std::uint32_t FrameCount() const { return m_Frames; }
    std::vector<std::uint8_t> Bytes() const;

private:
    std::uint32_t m_Duration;
    float m_PositionScale;
    std::uint32_t m_Frames = 0;
    std::vector<std::uint8_t> m_Body;
};
