// mkcollision: writes a stadium collision volume block from a readable
// description.
#include "common/KeyedLines.h"
#include "common/OutputFile.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Converts a text description of nodes, meshes and faces into a binary block with offset tables.
// Read builds a tree of Node, Mesh and Face, turning each length into whole centimetres through
// Centimetres as it goes. Encode then lays the tree out in one byte vector, filling in each offset
// when the part it points to begins. main encodes once and writes the same bytes to each output
// path, and it writes nothing if the description has an error.
const char kUsage[] =
    "usage: mkcollision IN.txt OUT.bin [OUT.bin ...]\n"
    "\n"
    "Writes a collision volume (the same block to every OUT, making its\n"
    "folders): a node count and node offsets; per node its\n"
    "mesh count, mesh offsets and outline (vertex count, 8-byte vertices);\n"
    "per mesh its face count and face offsets; per face 8 bytes of zeros, a\n"
    "vertex count and 8-byte vertices. Vertices are x, y, z as signed 16-bit\n"
    "centimetres and two zero bytes; counts and offsets are little-endian\n"
    "32-bit, offsets from the block's start.\n"
    "\n"
    "The description is a text of lines, '#' starting a comment; lengths in\n"
    "metres:\n"
    "  node                    starts a node\n"
    "  outline X Z X Z ...     the node's outline on the ground (x, z pairs)\n"
    "  mesh                    starts a mesh of the node\n"
    "  face X Y Z X Y Z ...    a face of the mesh (x, y, z triples)\n"
    "  box X0 X1 Y0 Y1 Z0 Z1   four faces of the mesh: the walls of a box\n"
    "                          standing on its x and z extents (no top)\n";

struct Face {
    // Flat list in centimetres; Read accepts only lengths that divide by three.
    std::vector<std::int16_t> v;  // x, y, z triples
};
struct Mesh {
    std::vector<Face> faces;
};
struct Node {
    std::vector<std::int16_t> outline;  // x, z pairs
    std::vector<Mesh> meshes;
};

bool Fail(const std::string& message)
{
    std::fprintf(stderr, "mkcollision: %s\n", message.c_str());
    return false;
}

// Takes a word in metres, so "1.25" gives 125. The whole word must be a number, which rules out
// "1.5m", and the result must fit 16 bits: -327.68 to 327.67 metres. errno is cleared first
// because strtod sets it on a range error but does not reset it.
bool Centimetres(const std::string& word, std::int16_t& out)
{
    char* end = nullptr;
    errno = 0;
    const double m = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || errno != 0) {
        return false;
    }
    // Rounding matters because the product can fall just short: 0.29 * 100 comes out slightly
    // below 29 and a plain cast would give 28.
    const double cm = std::round(m * 100.0);
    if (cm < -32768.0 || cm > 32767.0) {
        return false;
    }
    out = static_cast<std::int16_t>(cm);
    return true;
}

// The corners are stored in the order given, so the caller has to pass them going round the face.
void AddQuad(Mesh& mesh, const std::int16_t a[3], const std::int16_t b[3], const std::int16_t c[3], const std::int16_t d[3])
{
    Face f;
    for (const std::int16_t* p : {a, b, c, d}) {
        f.v.insert(f.v.end(), p, p + 3);
    }
    mesh.faces.push_back(f);
}

// Handles one line at a time, and the last node and its last mesh are the ones being filled.
// Errors in a line are printed on the spot; only an unreadable file still needs a message
// afterwards.
bool Read(const std::string& path, std::vector<Node>& nodes)
{
    const KeyedLinesResult read = ReadKeyedLines(path, [&](const std::string& where, const std::string& key,
                                                           std::istringstream& words) {
        std::vector<std::int16_t> values;
        // All the words after the keyword are converted before the keyword is looked at, so a bad
        // length is reported first, whatever the keyword.
        for (std::string w; words >> w;) {
            std::int16_t v = 0;
            if (!Centimetres(w, v)) {
                return Fail(where + ": bad length \"" + w + "\"");
            }
            values.push_back(v);
        }
        if (key == "node") {
            nodes.emplace_back();
            return true;
        }
        // From here on nodes.back() is valid; the similar check for meshes protects the back()
        // below.
        if (nodes.empty()) {
            return Fail(where + ": \"node\" must come first");
        }
        Node& node = nodes.back();
        if (key == "outline") {
            if (values.size() % 2 != 0) {
                return Fail(where + ": an outline takes x, z pairs");
            }
            // A second outline replaces the first, whereas faces and boxes add to the mesh.
            node.outline = values;
        } else if (key == "mesh") {
            node.meshes.emplace_back();
        } else if (key == "face" || key == "box") {
            if (node.meshes.empty()) {
                return Fail(where + ": \"mesh\" must come before faces");
            }
            Mesh& mesh = node.meshes.back();
            if (key == "face") {
                if (values.size() % 3 != 0) {
                    return Fail(where + ": a face takes x, y, z triples");
                }
                mesh.faces.push_back(Face{values});
                return true;
            }
            if (values.size() != 6) {
                return Fail(where + ": box takes X0 X1 Y0 Y1 Z0 Z1");
            }
            const std::int16_t x0 = values[0], x1 = values[1], y0 = values[2], y1 = values[3], z0 = values[4],
                               z1 = values[5];
            // Corners 0 to 3 go round the base at y0, and corner i + 4 lies above corner i at y1.
            const std::int16_t c[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1},
                                          {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}};
            // The walls lie at z0, x1, z1 and x0. Each takes two base corners and then the two
            // above them in reverse, so the edge runs round without crossing itself. The extents
            // are used as given, so swapping X0 and X1 reverses the direction of all four.
            AddQuad(mesh, c[0], c[1], c[5], c[4]);
            AddQuad(mesh, c[1], c[2], c[6], c[5]);
            AddQuad(mesh, c[2], c[3], c[7], c[6]);
            AddQuad(mesh, c[3], c[0], c[4], c[7]);
        } else {
            return Fail(where + ": unknown keyword \"" + key + "\"");
        }
        return true;
    });
    if (read == KeyedLinesResult::kUnreadable) {
        return Fail("cannot read " + path);
    }
    return read == KeyedLinesResult::kDone;
}

// Overwrites four bytes that are already there, low byte first; Append32 makes the room and then
// uses it.
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

void Append32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.resize(out.size() + 4);
    Put32(out, out.size() - 4, v);
}

// Adds eight bytes: three coordinates, low byte first, and two zeros. Going through the unsigned
// type keeps the two's complement bits, so -100 is stored as 9c ff.
void AppendVertex(std::vector<std::uint8_t>& out, std::int16_t x, std::int16_t y, std::int16_t z)
{
    for (std::int16_t c : {x, y, z}) {
        const auto u = static_cast<std::uint16_t>(c);
        out.push_back(static_cast<std::uint8_t>(u));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

// Each level reserves its offset table and fills a slot when the matching part starts. For one
// node with four outline vertices and one mesh with one face, the node starts at 8, its outline
// vertices at 20, the mesh at 52 and the face at 60.
std::vector<std::uint8_t> Encode(const std::vector<Node>& nodes)
{
    std::vector<std::uint8_t> out;
    Append32(out, static_cast<std::uint32_t>(nodes.size()));
    // Table places are kept as indices, because the vector may move its storage as it grows and
    // pointers would go stale.
    const std::size_t nodeTable = out.size();
    out.resize(out.size() + 4 * nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        const Node& node = nodes[n];
        Put32(out, nodeTable + 4 * n, static_cast<std::uint32_t>(out.size()));
        Append32(out, static_cast<std::uint32_t>(node.meshes.size()));
        const std::size_t meshTable = out.size();
        out.resize(out.size() + 4 * node.meshes.size());
        Append32(out, static_cast<std::uint32_t>(node.outline.size() / 2));
        // Outline vertices use the same eight-byte form as those of faces, with y set to 0.
        for (std::size_t i = 0; i + 1 < node.outline.size(); i += 2) {
            AppendVertex(out, node.outline[i], 0, node.outline[i + 1]);
        }
        for (std::size_t m = 0; m < node.meshes.size(); ++m) {
            const Mesh& mesh = node.meshes[m];
            Put32(out, meshTable + 4 * m, static_cast<std::uint32_t>(out.size()));
            Append32(out, static_cast<std::uint32_t>(mesh.faces.size()));
            const std::size_t faceTable = out.size();
            out.resize(out.size() + 4 * mesh.faces.size());
            for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
                const Face& face = mesh.faces[f];
                Put32(out, faceTable + 4 * f, static_cast<std::uint32_t>(out.size()));
                out.resize(out.size() + 8, 0);
                Append32(out, static_cast<std::uint32_t>(face.v.size() / 3));
                for (std::size_t i = 0; i + 2 < face.v.size(); i += 3) {
                    AppendVertex(out, face.v[i], face.v[i + 1], face.v[i + 2]);
                }
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<Node> nodes;
    if (!Read(argv[1], nodes)) {
        return 1;
    }
    const std::vector<std::uint8_t> bytes = Encode(nodes);
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        // An error in making the folders is not reported here; the write that follows decides
        // whether the path can be used.
        std::error_code ignored;
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
        // The first output that fails ends the run, and the ones already written stay.
        if (!WriteOutputFile(argv[i], bytes.data(), bytes.size())) {
            std::fprintf(stderr, "mkcollision: cannot write %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
