/*
 * Builds binary mesh data as byte vectors, along with the chunk containers and volume text that go
 * with it. Shapes are broken into quads and strips, which a MeshBuilder cuts into batches of
 * limited size while marking the vertices that complete a triangle. The batches stay in memory
 * until they are serialised into the packets of one sub-mesh, or into a second colour list in the
 * same vertex order. Extents are read back from finished packet bytes, not from the batches, so
 * the writing and reading code must agree on the layout.
 */
#include "mkmesh/MeshWriter.h"

#include "common/DataFormats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

// Least significant byte first whatever the host's order: 0x01020304 goes out as 04 03 02 01.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Values outside the signed 16-bit range stick at its ends instead of wrapping: 40000 is written
// as 32767.
void Put16(std::vector<std::uint8_t>& out, std::int32_t v) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
}
// Counts from the start of the buffer, so a record is aligned only if the buffer itself ends up on
// a 16-byte boundary. A size already divisible by 16 gains nothing.
void Pad16(std::vector<std::uint8_t>& out) {
    while (out.size() % 16 != 0) out.push_back(0);
}
// Halves go away from zero, so 63.5 gives 64 and -63.5 gives -64.
std::int32_t Round(float v) { return static_cast<std::int32_t>(std::lround(v)); }

// An UNPACK record's command word: TOPS-relative at the stream's address.
std::uint32_t Unpack(std::uint32_t command, std::uint32_t count, std::uint32_t address) {
    // The count keeps only its low 8 bits, which limits how large a batch may be. The address is
    // not masked; SubMeshBody passes 0, 1 or 2.
    return command << 24 | (count & 0xFF) << 16 | DataFormat::Mesh::kUnpackTopsRelative | address;
}

namespace F = DataFormat::Mesh;

}  // namespace

// Adds one vertex to the last batch, opening a new one when there is none or it is full. `draw`
// says that this vertex completes a triangle with the two before it in the same batch.
void MeshBuilder::Append(const MeshVertex& v, bool draw) {
    if (m_Batches.empty() || static_cast<int>(m_Batches.back().size()) >= kBatchVertices) {
        std::vector<Vertex> next;
        // A strip that runs on starts again from its last two vertices.
        if (!m_Batches.empty() && draw) {
            // If v3 finds the batch full, the new one starts with v1 and v2 undrawn, so v3 still
            // draws triangle v1 v2 v3. The copies are made before m_Batches grows, because growing
            // it may move the batch that `last` refers to.
            const auto& last = m_Batches.back();
            next.push_back(Vertex{last[last.size() - 2].v, false});
            next.push_back(Vertex{last[last.size() - 1].v, false});
        }
        m_Batches.push_back(std::move(next));
    }
    m_Batches.back().push_back(Vertex{v, draw});
}

// Fewer than three vertices make no triangle and are dropped. The first two of a strip are
// undrawn, so it does not join up with the strip before it in the batch. Leaving room for three at
// the start also means that a batch can only fill up once the strip has two vertices to carry
// over.
void MeshBuilder::AddStrip(const std::vector<MeshVertex>& strip) {
    if (strip.size() < 3) return;
    // A strip never starts in the last two places of a batch.
    if (!m_Batches.empty() && m_Batches.back().size() + 3 > static_cast<std::size_t>(kBatchVertices))
        m_Batches.emplace_back();
    for (std::size_t i = 0; i < strip.size(); ++i) Append(strip[i], i >= 2);
}

// Takes the corners in order round the edge. Swapping the last two gives the strip a b d c, that
// is triangles a b d and b d c, which share the diagonal b-d.
void MeshBuilder::AddQuad(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, const MeshVertex& d) {
    AddStrip({a, b, d, c});
}

// Counts stored vertices, including the pairs repeated where a strip runs on into a new batch, so
// it can exceed the number passed in.
int MeshBuilder::VertexCount() const {
    int n = 0;
    for (const auto& b : m_Batches) n += static_cast<int>(b.size());
    return n;
}

// Each batch becomes two or three streams: texture coordinates unless the layout is untextured,
// then normals or colours, then positions. Each stream is one command word and its data, padded to
// 16 bytes, and takes the next address from 0. The draw flag travels in the lowest bit of the
// normal's z or of the blue byte.
std::vector<std::uint8_t> MeshBuilder::SubMeshBody(const std::string& textureName) const {
    std::vector<std::uint8_t> packets;
    for (const auto& batch : m_Batches) {
        const auto n = static_cast<std::uint32_t>(batch.size());
        std::uint32_t address = 0;
        if (m_Layout != kUntextured) {
            Put32(packets, Unpack(F::kUnpackV2_16, n, address++));
            for (const Vertex& v : batch) {
                // Fixed point with 4096 as 1.0, so 0.5 is stored as 2048. Put16 limits the range
                // to just under 8.
                Put16(packets, Round(v.v.s * 4096.0f));
                Put16(packets, Round(v.v.t * 4096.0f));
            }
            Pad16(packets);
        }
        if (m_Layout == kLit) {
            Put32(packets, Unpack(F::kUnpackV3_8, n, address++));
            for (const Vertex& v : batch) {
                packets.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(Round(v.v.nx * 127.0f))));
                packets.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(Round(v.v.ny * 127.0f))));
                // Clearing the low bit costs one step of precision and makes room for the flag: z
                // of 1.0 gives 127, then 126 if undrawn and 127 if drawn. It works for negatives
                // too: -127 becomes -128 or -127.
                const int z = (Round(v.v.nz * 127.0f) & ~1) | (v.draw ? 1 : 0);
                packets.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(z)));
            }
            Pad16(packets);
        } else {
            Put32(packets, Unpack(F::kUnpackV4_8, n, address++));
            for (const Vertex& v : batch) {
                packets.push_back(v.v.rgba[0]);
                packets.push_back(v.v.rgba[1]);
                packets.push_back(static_cast<std::uint8_t>((v.v.rgba[2] & 0xFE) | (v.draw ? 1 : 0)));
                packets.push_back(v.v.rgba[3]);
            }
            Pad16(packets);
        }
        Put32(packets, Unpack(F::kUnpackV3_16, n, address++));
        for (const Vertex& v : batch) {
            // Positions are stored as whole units, so any fraction is lost here.
            Put16(packets, Round(v.v.x));
            Put16(packets, Round(v.v.y));
            Put16(packets, Round(v.v.z));
        }
        Pad16(packets);
    }
    std::vector<std::uint8_t> body(F::kSubMeshHeaderSize + packets.size(), 0);
    // The body starts out zeroed and at most kTextureNameSize - 1 characters are copied, so a long
    // name is cut and still ends in a zero.
    std::memcpy(body.data(), textureName.c_str(), std::min<std::size_t>(textureName.size(), F::kTextureNameSize - 1));
    const auto bytes = static_cast<std::uint32_t>(packets.size());
    std::memcpy(body.data() + F::kPacketBytesOffset, &bytes, 4);
    if (!packets.empty()) std::memcpy(body.data() + F::kSubMeshHeaderSize, packets.data(), packets.size());
    return body;
}

// Four bytes a vertex with no header or padding, batches run together. The order and the draw
// flags match SubMeshBody, repeated vertices included, so the two must come from the same state of
// the builder.
std::vector<std::uint8_t> MeshBuilder::SecondColourBody() const {
    std::vector<std::uint8_t> out;
    for (const auto& batch : m_Batches)
        for (const Vertex& v : batch) {
            out.push_back(v.v.second[0]);
            out.push_back(v.v.second[1]);
            out.push_back(static_cast<std::uint8_t>((v.v.second[2] & 0xFE) | (v.draw ? 1 : 0)));
            out.push_back(v.v.second[3]);
        }
    return out;
}

// One strip for each band between two rings, starting at the +y pole. With 8 segments a strip has
// 2 * 9 = 18 vertices, and Append splits it where a batch fills.
MeshBuilder MeshBuilder::Sphere(Layout layout, float radius, int rings, int segments, const std::uint8_t rgba[4]) {
    MeshBuilder b(layout);
    constexpr float kPi = 3.14159265f;
    auto at = [&](int ring, int seg) {
        const float theta = kPi * static_cast<float>(ring) / static_cast<float>(rings);
        const float phi = 2.0f * kPi * static_cast<float>(seg) / static_cast<float>(segments);
        MeshVertex v;
        v.nx = std::sin(theta) * std::cos(phi);
        v.ny = std::cos(theta);
        v.nz = std::sin(theta) * std::sin(phi);
        // The normal has length 1, so the position is simply the normal times the radius.
        v.x = radius * v.nx;
        v.y = radius * v.ny;
        v.z = radius * v.nz;
        v.s = static_cast<float>(seg) / static_cast<float>(segments);
        v.t = static_cast<float>(ring) / static_cast<float>(rings);
        std::memcpy(v.rgba, rgba, 4);
        std::memcpy(v.second, rgba, 4);
        return v;
    };
    for (int r = 0; r < rings; ++r) {
        std::vector<MeshVertex> strip;
        // The last column repeats the first one's position but has s = 1 instead of 0; without it
        // the texture would run backwards across the closing segment.
        for (int s = 0; s <= segments; ++s) {
            strip.push_back(at(r, s));
            strip.push_back(at(r + 1, s));
        }
        b.AddStrip(strip);
    }
    return b;
}

namespace {

// The offset is relative to the joint named by `parent`. A name that matches no earlier joint
// makes this one a root.
struct Joint {
    std::string parent;
    float x, y, z;  // metres from the parent
};

void Add(float a[3], const float b[3]) {
    for (int i = 0; i < 3; ++i) a[i] += b[i];
}

// A box round the segment from p to q, `half` wide, with outward normals.
void Limb(MeshBuilder& out, const float p[3], const float q[3], float half, const std::uint8_t rgba[4],
          int joint = 0, const std::function<void(MeshVertex&)>& texture = {}) {
    // Segments shorter than a thousandth of a unit add nothing, which also keeps the division by
    // `len` away from zero.
    float d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len < 1e-3f) return;
    for (float& c : d) c /= len;
    // Two unit vectors across the segment.
    float u[3] = {0, 0, 0};
    // The vector (d.z, 0, -d.x) is level and at right angles to d, but shrinks to nothing as d
    // nears the vertical, so steep segments start from the x axis instead.
    if (std::fabs(d[1]) < 0.9f) {
        u[0] = d[2];
        u[2] = -d[0];
    } else {
        u[0] = 1;
    }
    const float ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (float& c : u) c /= ul;
    const float w[3] = {d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
    auto corner = [&](const float base[3], float su, float sw, const float n[3]) {
        MeshVertex v;
        v.x = base[0] + half * (su * u[0] + sw * w[0]);
        v.y = base[1] + half * (su * u[1] + sw * w[1]);
        v.z = base[2] + half * (su * u[2] + sw * w[2]);
        v.nx = n[0];
        v.ny = n[1];
        v.nz = n[2];
        v.s = su > 0 ? 1.0f : 0.0f;
        v.t = sw > 0 ? 1.0f : 0.0f;
        std::memcpy(v.rgba, rgba, 4);
        v.joint = joint;
        // The callback runs last, so it sees the finished vertex and can replace any value set
        // above.
        if (texture) texture(v);
        return v;
    };
    // Four sides along the segment and the two ends.
    const float sides[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    // Neighbouring sides share one sign, and averaging them leaves the face's normal: (1, 1) and
    // (-1, 1) give (0, 1), which is +w.
    for (int i = 0; i < 4; ++i) {
        const float* a = sides[i];
        const float* b = sides[(i + 1) % 4];
        const float n[3] = {(a[0] + b[0]) * 0.5f * u[0] + (a[1] + b[1]) * 0.5f * w[0],
                            (a[0] + b[0]) * 0.5f * u[1] + (a[1] + b[1]) * 0.5f * w[1],
                            (a[0] + b[0]) * 0.5f * u[2] + (a[1] + b[1]) * 0.5f * w[2]};
        out.AddQuad(corner(p, a[0], a[1], n), corner(q, a[0], a[1], n), corner(q, b[0], b[1], n),
                    corner(p, b[0], b[1], n));
    }
    // The two ends list their corners in opposite directions, so both turn the same way when seen
    // from outside the box.
    const float back[3] = {-d[0], -d[1], -d[2]};
    out.AddQuad(corner(p, 1, 1, back), corner(p, -1, 1, back), corner(p, -1, -1, back), corner(p, 1, -1, back));
    out.AddQuad(corner(q, 1, 1, d), corner(q, 1, -1, d), corner(q, -1, -1, d), corner(q, -1, 1, d));
}

}  // namespace

// Reads the skeleton, adds up the joint offsets, then puts a box on each kept segment and one for
// the head. If the file cannot be read or holds no joint, it returns false and leaves `out` as it
// was.
bool MeshBuilder::Humanoid(const std::string& skeletonFile, Layout layout, MeshBuilder& out, std::string* error,
                           const HumanoidParts* parts) {
    std::ifstream in(skeletonFile);
    if (!in) {
        if (error) *error = "cannot read " + skeletonFile;
        return false;
    }
    std::map<std::string, Joint> joints;
    // The map sorts by name, so the file's order is kept separately; positions and joint numbers
    // depend on it.
    std::vector<std::string> order;
    float scale = 100.0f;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string word;
        if (!(ls >> word) || word[0] == '#') continue;
        if (word == "scale") {
            ls >> scale;
        } else if (word == "joint") {
            std::string name;
            Joint j{};
            // A joint line with a missing or malformed value is skipped without an error.
            if (ls >> name >> j.parent >> j.x >> j.y >> j.z) {
                joints[name] = j;
                order.push_back(name);
            }
        }
    }
    if (order.empty()) {
        if (error) *error = skeletonFile + " names no joint";
        return false;
    }
    // Bind-pose positions in centimetres.
    std::map<std::string, std::array<float, 3>> at;
    for (const std::string& name : order) {
        const Joint& j = joints[name];
        float p[3] = {j.x * scale, j.y * scale, j.z * scale};
        // The parent must stand earlier in the file, or the joint is placed as a root. With scale
        // 100, a child 0.5 above a parent at 90 lands at 140.
        if (auto it = at.find(j.parent); it != at.end()) Add(p, it->second.data());
        at[name] = {p[0], p[1], p[2]};
    }
    out = MeshBuilder(layout);
    const std::uint8_t kit[4] = {0x80, 0x80, 0x80, 0x80};
    std::map<std::string, int> index;
    // Numbers start at 1 in file order. Entry 0 of jointPositions belongs to no joint and stays at
    // the origin.
    for (std::size_t i = 0; i < order.size(); ++i) index[order[i]] = static_cast<int>(i) + 1;
    if (parts != nullptr && parts->jointPositions != nullptr) {
        parts->jointPositions->assign(order.size() + 1, {0.0f, 0.0f, 0.0f});
        for (const std::string& name : order) (*parts->jointPositions)[static_cast<std::size_t>(index[name])] = at[name];
    }
    const float thick = parts != nullptr ? parts->thickness : 1.0f;
    auto keep = [&](const std::string& bone) { return parts == nullptr || !parts->keep || parts->keep(bone); };
    auto texture = [&](const std::string& bone) {
        // `bone` is captured by value so that the callback owns its string; `parts` is reached by
        // reference, so the callback must not outlive this call.
        return parts != nullptr && parts->texture ? std::function<void(MeshVertex&)>([&, bone](MeshVertex& v) {
            parts->texture(v, bone);
        })
                                                  : std::function<void(MeshVertex&)>();
    };
    for (const std::string& name : order) {
        const Joint& j = joints[name];
        auto parent = at.find(j.parent);
        // A root has no segment to draw. The box built for a joint runs from its parent and
        // carries the parent's number.
        if (parent == at.end() || !keep(name)) continue;
        // Thicker in the body, thinner in the arms.
        float half = 5.0f;
        if (name.find("Spine") != std::string::npos || name == "Chest") half = 13.0f;
        if (name == "Neck") half = 4.0f;
        if (name.find("Thigh") != std::string::npos || name.find("Calf") != std::string::npos) half = 7.0f;
        // Later tests override earlier ones. The search is case-sensitive, so "Forearm" does not
        // match "Arm" and needs its own test.
        if (name.find("Arm") != std::string::npos || name.find("Forearm") != std::string::npos) half = 4.5f;
        Limb(out, parent->second.data(), at[name].data(), half * thick, kit, index[j.parent], texture(name));
    }
    // The head: a box above the neck.
    if (auto head = at.find("Head"); head != at.end() && keep("HeadBox")) {
        // "HeadBox" is a separate name for the callbacks, so this box can be kept or textured
        // apart from the segment that ends at "Head".
        const float base[3] = {head->second[0], head->second[1], head->second[2]};
        const float top[3] = {base[0], base[1] + 22.0f, base[2]};
        Limb(out, base, top, 10.0f * thick, kit, index["Head"], texture("HeadBox"));
    }
    return true;
}

// The 16-byte header holds a tag of up to three characters and a zero, the body's size and eight
// zero bytes. The size leaves out the padding: a 20-byte body is recorded as 20 but takes up 32.
void PrimFile::AddChunk(const char* tag, const std::vector<std::uint8_t>& body) {
    char t[4] = {0, 0, 0, 0};
    std::strncpy(t, tag, 3);
    m_Bytes.insert(m_Bytes.end(), t, t + 4);
    Put32(m_Bytes, static_cast<std::uint32_t>(body.size()));
    for (int i = 0; i < 8; ++i) m_Bytes.push_back(0);
    m_Bytes.insert(m_Bytes.end(), body.begin(), body.end());
    Pad16(m_Bytes);
}

MeshVertex Flat(float x, float y, float z, const std::uint8_t c[4], const std::uint8_t second[4]) {
    MeshVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    std::memcpy(v.rgba, c, 4);
    std::memcpy(v.second, second, 4);
    return v;
}

// Scales the three colours and copies the fourth byte as it is. `k` must not be negative; above 1
// it brightens, so 200 * 1.5 stops at 255.
void Dull(const std::uint8_t c[4], float k, std::uint8_t out[4]) {
    for (int i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(std::fmin(255.0f, c[i] * k));
    out[3] = c[3];
}

// Only five faces: the one at y0 is left out. Given each low bound before its high one, the corner
// orders turn the same way seen from outside.
void Box(MeshBuilder& b, float x0, float x1, float y0, float y1, float z0, float z1, const std::uint8_t c[4]) {
    auto v = [&](float x, float y, float z) { return Flat(x, y, z, c, c); };
    b.AddQuad(v(x0, y0, z0), v(x1, y0, z0), v(x1, y1, z0), v(x0, y1, z0));
    b.AddQuad(v(x0, y0, z1), v(x0, y1, z1), v(x1, y1, z1), v(x1, y0, z1));
    b.AddQuad(v(x0, y0, z0), v(x0, y1, z0), v(x0, y1, z1), v(x0, y0, z1));
    b.AddQuad(v(x1, y0, z0), v(x1, y0, z1), v(x1, y1, z1), v(x1, y1, z0));
    b.AddQuad(v(x0, y1, z0), v(x1, y1, z0), v(x1, y1, z1), v(x0, y1, z1));
}

// Widens `x` by the positions in a body made by SubMeshBody. The walk starts at byte 32, which
// must be where the packets begin.
void Grow(Extent& x, const std::vector<std::uint8_t>& body) {
    std::size_t at = 32;
    while (at + 4 <= body.size()) {
        std::uint32_t word;
        std::memcpy(&word, body.data() + at, 4);
        const std::uint32_t cmd = word >> 24, n = (word >> 16) & 0xFF;
        static const int kSize[16] = {4, 2, 1, 0, 8, 4, 2, 0, 12, 6, 3, 0, 16, 8, 4, 2};
        if (cmd == 0x69)
            for (std::uint32_t i = 0; i < n && at + 4 + (i * 3 + 3) * 2 <= body.size(); ++i)
                for (int a = 0; a < 3; ++a) {
                    std::int16_t v;
                    std::memcpy(&v, body.data() + at + 4 + (i * 3 + static_cast<std::uint32_t>(a)) * 2, 2);
                    x.lo[a] = std::fmin(x.lo[a], v);
                    x.hi[a] = std::fmax(x.hi[a], v);
                }
        // Steps over the command word and data, rounded up to 16 as Pad16 did: 4 positions of 6
        // bytes give (24 + 19) / 16 * 16 = 32. Even a zero word moves on by 16, so the loop ends.
        at += (n * static_cast<std::uint32_t>(kSize[cmd & 15]) + 19) / 16 * 16;
    }
}

void Join(Extent& into, const Extent& x) {
    for (int a = 0; a < 3; ++a) {
        into.lo[a] = std::fmin(into.lo[a], x.lo[a]);
        into.hi[a] = std::fmax(into.hi[a], x.hi[a]);
    }
}

namespace {
// The corners in the volume's order: +y first, then -y.
constexpr int kCorners[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
}  // namespace

// Each corner index picks the low (0) or high (1) bound of its axis.
std::string VolumeXml(const Extent& x) {
    std::ostringstream o;
    o << "    <VOLUME>\n      <BOX>\n";
    const float xs[2] = {x.lo[0], x.hi[0]}, ys[2] = {x.lo[1], x.hi[1]}, zs[2] = {x.lo[2], x.hi[2]};
    for (const auto& c : kCorners) o << "        <PT>" << xs[c[0]] << "," << ys[c[1]] << "," << zs[c[2]] << ",1</PT>\n";
    o << "      </BOX>\n    </VOLUME>\n";
    return o.str();
}

// Same eight points as VolumeXml, on a single line.
std::string BoxXml(const Extent& x, const char* indent) {
    std::ostringstream o;
    const float xs[2] = {x.lo[0], x.hi[0]}, ys[2] = {x.lo[1], x.hi[1]}, zs[2] = {x.lo[2], x.hi[2]};
    o << indent << "<VOLUME><BOX>";
    for (const auto& c : kCorners) o << "<PT>" << xs[c[0]] << "," << ys[c[1]] << "," << zs[c[2]] << ",1</PT>";
    o << "</BOX></VOLUME>\n";
    return o.str();
}

// Each block becomes a chunk laid out as in PrimFile::AddChunk. The frame count rises once per
// call, and nothing in the body marks where one frame ends.
void VamFile::AddFrame(const std::vector<std::vector<std::uint8_t>>& blocks) {
    for (const std::vector<std::uint8_t>& b : blocks) {
        const char tag[4] = {'t', 'i', 'c', 0};
        m_Body.insert(m_Body.end(), tag, tag + 4);
        Put32(m_Body, static_cast<std::uint32_t>(b.size()));
        for (int i = 0; i < 8; ++i) m_Body.push_back(0);
        m_Body.insert(m_Body.end(), b.begin(), b.end());
        Pad16(m_Body);
    }
    ++m_Frames;
}

std::vector<std::uint8_t> VamFile::Bytes() const {
    std::vector<std::uint8_t> out;
    Put32(out, m_Frames);
    Put32(out, m_Duration);
    std::uint32_t scale;
    // Copies the scale's bits so that Put32 writes them unchanged instead of converting the value
    // to an integer.
    std::memcpy(&scale, &m_PositionScale, 4);
    Put32(out, scale);
    Put32(out, 0);
    out.insert(out.end(), m_Body.begin(), m_Body.end());
    return out;
}
