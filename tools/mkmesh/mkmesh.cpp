// mkmesh: writes the demo disc's meshes (".prim" chunk files) and the mesh
// descriptions that name them, from a list.
//
//   mkmesh LIST OUTDIR
//
// Every line of LIST (after '#' comments) is
//   KIND LABEL DESCRIPTION FILE SHADER [KEY VALUE]...
// KIND:
//   grass     the engine's pitch (src/match Pitch, never a size of its own)
//             and a run-off round it: "stripes" mowing stripes across the
//             length in "colour" and "colour2", the run-off ("runoff"
//             metres wide) in "runoff_colour"; every colour has a duller
//             second set (times "dull") for the light level to move to;
//             "cell" the largest cell in metres
//   stripes   a mowing pattern over the engine's field, laid just above the
//             grass in bands "band" metres wide: "pattern" vert (bands
//             across the length), horiz (across the width), diag_nxnz,
//             diag_pxnz (the two diagonals) or circular (rings about the
//             centre spot), the light bands in "colour", the dark ones in
//             "colour2" (their brightness becomes their opacity)
//   wear      worn patches in the goal mouths and the centre circle,
//             "scale" times the usual size, in "colour" and opaque at their
//             middles, fading out to their edges
//   markings  the engine's lines, circle, areas, arcs and spots, "width"
//             centimetres wide, in "colour", just above the grass
//   ball      a sphere of "radius" centimetres
//   cup       a trophy cup lathed about the upright: a foot, a stem and a
//             bowl with handles' worth of flare, "height" centimetres tall
//   post      an upright pole "height" centimetres tall and "width" thick in
//             "colour", standing on y = 0, with a flag "flag" centimetres
//             square in "flag_colour" at its top along +z ("flag" 0: none)
//   box       a box "size" (x,y,z centimetres) in "colour", centred on the
//             upright and standing on y = 0
//   blob      a flat disc of "radius" just above the ground, "colour" at
//             its middle fading to clear at its rim (a soft ground shadow)
//   humanoid  a figure of boxes on the bones of "skeleton" (a skeleton
//             source of data/demo/anim, relative to LIST) in bind pose, lit
//
// (The stadiums' meshes and scenes are mkstadium's.)
//
// DESCRIPTION is the description's path below OUTDIR; FILE is written in
// the same folder. Meshes of one description go into it in list order as
// PRIM_MESH elements with a VOLUME of their extent; the pitch description
// also gets a LOCATOR "PITCH_CENTRE".
#include "common/HelpOption.h"
#include "common/OutputFile.h"
#include "match/Pitch.h"
#include "mkmesh/MeshWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string kind, label, description, file, shader;
    std::map<std::string, std::string> values;
    std::string Value(const std::string& key, const std::string& fallback) const {
        auto it = values.find(key);
        return it != values.end() ? it->second : fallback;
    }
    float Number(const std::string& key, float fallback) const {
        return static_cast<float>(std::atof(Value(key, std::to_string(fallback)).c_str()));
    }
    void Colour(const std::string& key, const char* fallback, std::uint8_t out[4]) const {
        int c[4] = {0, 0, 0, 0x80};
        std::sscanf(Value(key, fallback).c_str(), "%d,%d,%d", &c[0], &c[1], &c[2]);
        for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(c[i]);
    }
};

constexpr float kPi = 3.14159265f;

// A flat rectangle [x0, x1] x [z0, z1] at height y, cut into cells no larger
// than cell, as strips across z.
void Rectangle(MeshBuilder& b, float x0, float x1, float z0, float z1, float y, float cell, const std::uint8_t c[4],
               const std::uint8_t second[4]) {
    const int nz = std::max(1, static_cast<int>(std::ceil((z1 - z0) / cell)));
    const int nx = std::max(1, static_cast<int>(std::ceil((x1 - x0) / cell)));
    for (int i = 0; i < nx; ++i) {
        const float xa = x0 + (x1 - x0) * i / nx, xb = x0 + (x1 - x0) * (i + 1) / nx;
        std::vector<MeshVertex> strip;
        for (int k = 0; k <= nz; ++k) {
            const float z = z0 + (z1 - z0) * k / nz;
            strip.push_back(Flat(xa, y, z, c, second));
            strip.push_back(Flat(xb, y, z, c, second));
        }
        b.AddStrip(strip);
    }
}

MeshBuilder Post(const Entry& e) {
    MeshBuilder b(MeshBuilder::kUntextured);
    std::uint8_t pole[4], flag[4];
    e.Colour("colour", "236,236,228", pole);
    e.Colour("flag_colour", "232,200,24", flag);
    const float h = e.Number("height", 150.0f), w = e.Number("width", 3.0f) / 2, f = e.Number("flag", 0.0f);
    Box(b, -w, w, 0.0f, h, -w, w, pole);
    if (f > 0.0f) Box(b, -0.5f, 0.5f, h - f, h, w, w + f, flag);
    return b;
}

MeshBuilder Block(const Entry& e) {
    MeshBuilder b(MeshBuilder::kUntextured);
    std::uint8_t c[4];
    e.Colour("colour", "128,128,128", c);
    float size[3] = {10.0f, 10.0f, 10.0f};
    std::sscanf(e.Value("size", "10,10,10").c_str(), "%f,%f,%f", &size[0], &size[1], &size[2]);
    Box(b, -size[0] / 2, size[0] / 2, 0.0f, size[1], -size[2] / 2, size[2] / 2, c);
    return b;
}

MeshBuilder Blob(const Entry& e) {
    MeshBuilder b(MeshBuilder::kUntextured);
    std::uint8_t middle[4], rim[4];
    e.Colour("colour", "0,0,0", middle);
    middle[3] = static_cast<std::uint8_t>(e.Number("alpha", 96.0f));
    std::copy(middle, middle + 4, rim);
    rim[3] = 0;
    const float r = e.Number("radius", 18.0f);
    constexpr int segments = 16;
    std::vector<MeshVertex> strip;
    for (int k = 0; k <= segments; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / segments;
        strip.push_back(Flat(0.0f, 1.0f, 0.0f, middle, middle));
        strip.push_back(Flat(r * std::cos(a), 1.0f, r * std::sin(a), rim, rim));
    }
    b.AddStrip(strip);
    return b;
}

MeshBuilder Grass(const Entry& e, const Pitch& pitch) {
    MeshBuilder b(MeshBuilder::kUntextured);
    const float halfL = pitch.length * 50.0f, halfW = pitch.width * 50.0f;  // centimetres
    const float run = e.Number("runoff", 4.0f) * 100.0f;
    const float cell = e.Number("cell", 4.0f) * 100.0f;
    const int stripes = std::max(1, static_cast<int>(e.Number("stripes", 18)));
    const float dull = e.Number("dull", 0.7f);
    std::uint8_t c1[4], c2[4], cr[4], d1[4], d2[4], dr[4];
    e.Colour("colour", "60,130,46", c1);
    e.Colour("colour2", "72,146,56", c2);
    e.Colour("runoff_colour", "54,112,44", cr);
    Dull(c1, dull, d1);
    Dull(c2, dull, d2);
    Dull(cr, dull, dr);
    for (int s = 0; s < stripes; ++s) {
        const float x0 = -halfL + 2 * halfL * s / stripes, x1 = -halfL + 2 * halfL * (s + 1) / stripes;
        Rectangle(b, x0, x1, -halfW, halfW, 0.0f, cell, s % 2 ? c2 : c1, s % 2 ? d2 : d1);
    }
    // The run-off: the two ends (full width) and the two sides.
    Rectangle(b, -halfL - run, -halfL, -halfW - run, halfW + run, 0.0f, cell, cr, dr);
    Rectangle(b, halfL, halfL + run, -halfW - run, halfW + run, 0.0f, cell, cr, dr);
    Rectangle(b, -halfL, halfL, -halfW - run, -halfW, 0.0f, cell, cr, dr);
    Rectangle(b, -halfL, halfL, halfW, halfW + run, 0.0f, cell, cr, dr);
    return b;
}

// A mowing pattern: cells of the field coloured by the band of their
// centre, each cell a strip of its own so that the bands keep sharp edges.
MeshBuilder Stripes(const Entry& e, const Pitch& pitch) {
    MeshBuilder b(MeshBuilder::kUntextured);
    const float halfL = pitch.length * 50.0f, halfW = pitch.width * 50.0f;
    const float band = e.Number("band", 5.8f) * 100.0f, y = e.Number("height", 1.0f);
    const std::string pattern = e.Value("pattern", "vert");
    std::uint8_t light[4], dark[4];
    e.Colour("colour", "120,176,96", light);
    e.Colour("colour2", "24,60,20", dark);
    // Cells of a third of a band, whole numbers of them along each side.
    const int nx = std::max(1, static_cast<int>(std::ceil(2 * halfL / (band / 3)))),
              nz = std::max(1, static_cast<int>(std::ceil(2 * halfW / (band / 3))));
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            const float x0 = -halfL + 2 * halfL * i / nx, x1 = -halfL + 2 * halfL * (i + 1) / nx;
            const float z0 = -halfW + 2 * halfW * k / nz, z1 = -halfW + 2 * halfW * (k + 1) / nz;
            const float cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
            float along = cx + halfL;
            if (pattern == "horiz") along = cz + halfW;
            if (pattern == "diag_nxnz") along = (cx + cz) * 0.70710677f + halfL;
            if (pattern == "diag_pxnz") along = (cx - cz) * 0.70710677f + halfL;
            if (pattern == "circular") along = std::sqrt(cx * cx + cz * cz);
            const int index = static_cast<int>(std::floor(along / band));
            const std::uint8_t* c = (index % 2 + 2) % 2 ? dark : light;
            b.AddStrip({Flat(x0, y, z0, c, c), Flat(x0, y, z1, c, c), Flat(x1, y, z0, c, c), Flat(x1, y, z1, c, c)});
        }
    return b;
}

// Worn patches: an ellipse of rings fanned about its middle, opaque there
// and clear at its rim.
void Patch(MeshBuilder& b, float cx, float cz, float rx, float rz, float y, const std::uint8_t c[4]) {
    constexpr int kRings = 3, kSides = 16;
    for (int r = 0; r < kRings; ++r) {
        const float t0 = static_cast<float>(r) / kRings, t1 = static_cast<float>(r + 1) / kRings;
        std::uint8_t inner[4], outer[4];
        std::memcpy(inner, c, 4);
        std::memcpy(outer, c, 4);
        inner[3] = static_cast<std::uint8_t>(c[3] * (1.0f - t0));
        outer[3] = static_cast<std::uint8_t>(c[3] * (1.0f - t1));
        std::vector<MeshVertex> strip;
        for (int s = 0; s <= kSides; ++s) {
            const float a = 2 * kPi * s / kSides, ca = std::cos(a), sa = std::sin(a);
            strip.push_back(Flat(cx + rx * t1 * ca, y, cz + rz * t1 * sa, outer, outer));
            strip.push_back(Flat(cx + rx * t0 * ca, y, cz + rz * t0 * sa, inner, inner));
        }
        b.AddStrip(strip);
    }
}

MeshBuilder Wear(const Entry& e, const Pitch& pitch) {
    MeshBuilder b(MeshBuilder::kUntextured);
    const float halfL = pitch.length * 50.0f, k = e.Number("scale", 1.0f), y = e.Number("height", 1.5f);
    std::uint8_t c[4];
    e.Colour("colour", "120,96,60", c);
    c[3] = 0x80;
    for (float side : {-1.0f, 1.0f}) Patch(b, side * (halfL - 450.0f), 0.0f, 420.0f * k, 700.0f * k, y, c);
    Patch(b, 0.0f, 0.0f, 500.0f * k, 300.0f * k, y, c);
    return b;
}

// A line from a to b (x, z in centimetres) `width` wide.
void Line(MeshBuilder& b, float ax, float az, float bx, float bz, float width, float y, const std::uint8_t c[4]) {
    const float dx = bx - ax, dz = bz - az, len = std::sqrt(dx * dx + dz * dz);
    if (len <= 0.0f) return;
    const float nx = -dz / len * width / 2, nz = dx / len * width / 2;
    // Long lines in pieces, so that each triangle stays small on screen.
    const int pieces = std::max(1, static_cast<int>(std::ceil(len / 400.0f)));
    std::vector<MeshVertex> strip;
    for (int i = 0; i <= pieces; ++i) {
        const float t = static_cast<float>(i) / pieces;
        const float x = ax + dx * t, z = az + dz * t;
        strip.push_back(Flat(x + nx, y, z + nz, c, c));
        strip.push_back(Flat(x - nx, y, z - nz, c, c));
    }
    b.AddStrip(strip);
}

// An arc round (cx, cz) of radius r from angle a0 to a1 (radians).
void Arc(MeshBuilder& b, float cx, float cz, float r, float a0, float a1, float width, float y,
         const std::uint8_t c[4]) {
    const int n = std::max(4, static_cast<int>(std::ceil(std::fabs(a1 - a0) * r / 60.0f)));
    std::vector<MeshVertex> strip;
    for (int i = 0; i <= n; ++i) {
        const float a = a0 + (a1 - a0) * i / n;
        const float ca = std::cos(a), sa = std::sin(a);
        strip.push_back(Flat(cx + (r + width / 2) * ca, y, cz + (r + width / 2) * sa, c, c));
        strip.push_back(Flat(cx + (r - width / 2) * ca, y, cz + (r - width / 2) * sa, c, c));
    }
    b.AddStrip(strip);
}

void Spot(MeshBuilder& b, float cx, float cz, float r, float y, const std::uint8_t c[4]) {
    Arc(b, cx, cz, r / 2, 0.0f, 2 * kPi, r, y, c);
}

MeshBuilder Markings(const Entry& e, const Pitch& pitch) {
    MeshBuilder b(MeshBuilder::kUntextured);
    const float w = e.Number("width", 12.0f), y = e.Number("height", 2.0f);
    std::uint8_t c[4];
    e.Colour("colour", "232,232,224", c);
    const float hl = pitch.length * 50.0f, hw = pitch.width * 50.0f;
    // The lines' outer edges lie on the field's edges.
    const float ex = hl - w / 2, ez = hw - w / 2;
    Line(b, -ex, -ez - w / 2, -ex, ez + w / 2, w, y, c);
    Line(b, ex, -ez - w / 2, ex, ez + w / 2, w, y, c);
    Line(b, -ex, -ez, ex, -ez, w, y, c);
    Line(b, -ex, ez, ex, ez, w, y, c);
    Line(b, 0.0f, -ez, 0.0f, ez, w, y, c);
    Arc(b, 0.0f, 0.0f, pitch.centreRadius * 100.0f, 0.0f, 2 * kPi, w, y, c);
    Spot(b, 0.0f, 0.0f, 30.0f, y, c);
    for (int end = 0; end < 2; ++end) {
        const float sign = end == 0 ? -1.0f : 1.0f;
        for (const PitchBox* box : {static_cast<const PitchBox*>(&pitch.penaltyAreas[end]),
                                    static_cast<const PitchBox*>(&pitch.goalAreas[end])}) {
            const float fx = std::fabs(box->frontLineX) * 100.0f, hz = std::fabs(box->halfWidth) * 100.0f;
            Line(b, sign * fx, -hz, sign * fx, hz, w, y, c);
            Line(b, sign * fx, -hz, sign * ex, -hz, w, y, c);
            Line(b, sign * fx, hz, sign * ex, hz, w, y, c);
        }
        const float spot = std::fabs(pitch.penaltyAreas[end].penaltyMarkX) * 100.0f;
        Spot(b, sign * spot, 0.0f, 22.0f, y, c);
        // The arc outside the penalty area: the part of the circle round the
        // spot beyond the area's front line.
        const float r = pitch.centreRadius * 100.0f;
        const float front = std::fabs(pitch.penaltyAreas[end].frontLineX) * 100.0f;
        const float half = std::acos(std::fmin(1.0f, (spot - front) / r));
        const float towards = end == 0 ? 0.0f : kPi;  // facing the halfway line
        Arc(b, sign * spot, 0.0f, r, towards - half, towards + half, w, y, c);
        // The corner arcs, a quarter of a metre-radius circle into the field.
        for (int side = 0; side < 2; ++side) {
            const float sz = side == 0 ? -1.0f : 1.0f;
            const float a0 = std::atan2(-sz, -sign);
            Arc(b, sign * ex, sz * ez, 100.0f, a0 - kPi / 4, a0 + kPi / 4, w, y, c);
        }
    }
    return b;
}


}  // namespace

// A cup turned about the y axis from its profile (radius, height as
// fractions of the height), textured round and up.
static MeshBuilder Cup(float height) {
    static const float profile[][2] = {{0.30f, 0.00f}, {0.30f, 0.05f}, {0.08f, 0.12f}, {0.06f, 0.35f},
                                       {0.10f, 0.45f}, {0.32f, 0.60f}, {0.40f, 0.85f}, {0.42f, 1.00f}};
    constexpr int rings = static_cast<int>(sizeof profile / sizeof profile[0]), segments = 16;
    constexpr float pi = 3.14159265f;
    MeshBuilder b(MeshBuilder::kTextured);
    for (int r = 0; r + 1 < rings; ++r) {
        std::vector<MeshVertex> strip;
        for (int k = 0; k <= segments; ++k) {
            const float a = 2.0f * pi * static_cast<float>(k) / segments;
            for (int j = 0; j < 2; ++j) {
                MeshVertex v;
                const float radius = profile[r + j][0] * height, y = profile[r + j][1] * height;
                v.x = radius * std::cos(a);
                v.y = y;
                v.z = radius * std::sin(a);
                v.s = static_cast<float>(k) / segments;
                v.t = 1.0f - profile[r + j][1];
                strip.push_back(v);
            }
        }
        b.AddStrip(strip);
    }
    return b;
}

// A person standing by the pitch (the walk-ons): the figure on the
// skeleton cut into one sub-mesh per part, each named by its texture slot
// ("slots SLOT:PART,..." with PART top, bottom, shorts, socks, shoes, face
// or skin), in one mesh description of its own.
static bool WritePerson(const Entry& e, const std::filesystem::path& listPath, const std::filesystem::path& out,
                 std::map<std::string, std::string>& descriptions, std::vector<std::string>& order) {
    const std::string skeleton = (listPath.parent_path() / e.Value("skeleton", "")).string();
    auto partOf = [](const std::string& part, const std::string& bone) {
        auto has = [&](const char* s) { return bone.find(s) != std::string::npos; };
        if (part == "top") return has("Spine") || bone == "Chest" || has("Clavicle") || has("Arm") || has("Forearm");
        if (part == "bottom") return has("Thigh") || has("Calf") || has("Ankle");
        if (part == "shorts") return has("Thigh");
        if (part == "socks") return has("Calf") || has("Ankle");
        if (part == "shoes") return has("Foot");
        if (part == "face") return bone == "HeadBox";
        if (part == "skin") return bone == "Neck" || has("Wrist") || has("Hand");
        return false;
    };
    std::vector<std::pair<std::string, std::string>> slots;
    std::stringstream list(e.Value("slots", ""));
    for (std::string item; std::getline(list, item, ',');)
        if (const auto colon = item.find(':'); colon != std::string::npos)
            slots.emplace_back(item.substr(0, colon), item.substr(colon + 1));
    if (slots.empty()) return false;
    PrimFile prim;
    Extent extent;
    std::ostringstream subMeshes;
    for (const auto& [slot, part] : slots) {
        HumanoidParts parts;
        const std::string p = part;
        parts.keep = [&partOf, p](const std::string& bone) { return partOf(p, bone); };
        // Each part wears its whole picture: across by x, down from the top.
        parts.texture = [](MeshVertex& v, const std::string&) {
            v.s = (v.x + 40.0f) / 80.0f;
            v.t = 1.0f - v.y / 190.0f;
        };
        MeshBuilder mesh(MeshBuilder::kLit);
        std::string error;
        if (!MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, mesh, &error, &parts)) {
            std::fprintf(stderr, "mkmesh: %s\n", error.c_str());
            return false;
        }
        if (mesh.VertexCount() == 0) continue;
        const std::vector<std::uint8_t> body = mesh.SubMeshBody(slot);
        prim.AddChunk("tic", body);
        Grow(extent, body);
        subMeshes << "    <SUB_MESH>\n      <SHADER_REF><SHADER_NAME>" << e.shader << "</SHADER_NAME></SHADER_REF>\n"
                  << "    </SUB_MESH>\n";
    }
    const std::filesystem::path folder = (out / e.description).parent_path();
    std::filesystem::create_directories(folder);
    if (!WriteOutputFile((folder / e.file).string(), prim.Bytes().data(), prim.Bytes().size())) return false;
    std::ostringstream x;
    x << "  <PRIM_MESH>\n    <LABEL>" << e.label << "</LABEL>\n    <TYPE>RigidMesh</TYPE>\n"
      << "    <SET_DIR>.</SET_DIR>\n    <LOAD_FILE>" << e.file << "</LOAD_FILE>\n"
      << VolumeXml(extent) << subMeshes.str() << "  </PRIM_MESH>\n";
    if (!descriptions.count(e.description)) order.push_back(e.description);
    descriptions[e.description] += x.str();
    std::printf("mkmesh: %s %s: %zu parts\n", e.label.c_str(), e.file.c_str(), slots.size());
    return true;
}

int main(int argc, char** argv) {
    const char* const usage = "usage: mkmesh LIST OUTDIR\n";
    if (HelpAsked(argc, argv)) return ShowUsage(usage, true);
    if (argc != 3) return ShowUsage(usage, false);
    const std::filesystem::path listPath = argv[1], out = argv[2];
    std::ifstream list(listPath);
    if (!list) {
        std::fprintf(stderr, "mkmesh: cannot read %s\n", argv[1]);
        return 1;
    }
    Pitch::Create(1.0f);
    const Pitch& pitch = *Pitch::Instance();
    std::map<std::string, std::string> descriptions;
    std::vector<std::string> order;
    std::string line;
    int number = 0, failures = 0;
    while (std::getline(list, line)) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        Entry e;
        if (!(ls >> e.kind)) continue;
        if (!(ls >> e.label >> e.description >> e.file >> e.shader)) {
            std::fprintf(stderr, "mkmesh: %s:%d: KIND LABEL DESCRIPTION FILE SHADER expected\n", argv[1], number);
            return 1;
        }
        std::string key, value;
        while (ls >> key >> value) e.values[key] = value;
        if (e.kind == "person") {
            if (!WritePerson(e, listPath, out, descriptions, order)) {
                std::fprintf(stderr, "mkmesh: %s:%d: the person %s was not made\n", argv[1], number, e.label.c_str());
                ++failures;
            }
            continue;
        }
        MeshBuilder mesh(MeshBuilder::kUntextured);
        if (e.kind == "grass") {
            mesh = Grass(e, pitch);
        } else if (e.kind == "markings") {
            mesh = Markings(e, pitch);
        } else if (e.kind == "stripes") {
            mesh = Stripes(e, pitch);
        } else if (e.kind == "wear") {
            mesh = Wear(e, pitch);
        } else if (e.kind == "ball") {
            const std::uint8_t white[4] = {0x80, 0x80, 0x80, 0x80};
            mesh = MeshBuilder::Sphere(MeshBuilder::kTextured, e.Number("radius", 11.0f), 8, 16, white);
        } else if (e.kind == "cup") {
            mesh = Cup(e.Number("height", 40.0f));
        } else if (e.kind == "post") {
            mesh = Post(e);
        } else if (e.kind == "box") {
            mesh = Block(e);
        } else if (e.kind == "blob") {
            mesh = Blob(e);
        } else if (e.kind == "humanoid") {
            std::string error;
            const std::string skeleton = (listPath.parent_path() / e.Value("skeleton", "")).string();
            if (!MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, mesh, &error)) {
                std::fprintf(stderr, "mkmesh: %s:%d: %s\n", argv[1], number, error.c_str());
                return 1;
            }
        } else {
            std::fprintf(stderr, "mkmesh: %s:%d: unknown kind %s\n", argv[1], number, e.kind.c_str());
            return 1;
        }
        const std::filesystem::path folder = (out / e.description).parent_path();
        std::filesystem::create_directories(folder);
        PrimFile prim;
        const std::vector<std::uint8_t> body = mesh.SubMeshBody(e.Value("texture", ""));
        prim.AddChunk("tic", body);
        if (e.shader.find("_2RGBA") != std::string::npos) prim.AddChunk("rgb", mesh.SecondColourBody());
        if (!WriteOutputFile((folder / e.file).string(), prim.Bytes().data(), prim.Bytes().size())) ++failures;
        Extent extent;
        Grow(extent, body);
        std::ostringstream x;
        x << "  <PRIM_MESH>\n    <LABEL>" << e.label << "</LABEL>\n    <TYPE>RigidMesh</TYPE>\n"
          << "    <SET_DIR>.</SET_DIR>\n    <LOAD_FILE>" << e.file << "</LOAD_FILE>\n"
          << VolumeXml(extent) << "    <SUB_MESH>\n      <SHADER_REF><SHADER_NAME>" << e.shader
          << "</SHADER_NAME></SHADER_REF>\n    </SUB_MESH>\n  </PRIM_MESH>\n";
        if (!descriptions.count(e.description)) order.push_back(e.description);
        descriptions[e.description] += x.str();
        if (e.kind == "grass")
            descriptions[e.description] +=
                "  <LOCATOR>\n    <LABEL>PITCH_CENTRE</LABEL>\n    <NUM>1</NUM>\n    <PTH>0, 0, 0</PTH>\n  </LOCATOR>\n";
        std::printf("mkmesh: %s %s: %d vertices in %d batches\n", e.label.c_str(), e.file.c_str(), mesh.VertexCount(),
                    mesh.BatchCount());
    }
    for (const std::string& d : order) {
        const std::string text = "<?xml version=\"1.0\"?>\n<!-- Made by mkmesh from data/demo/meshes. -->\n<MESHES>\n" +
                                 descriptions[d] + "</MESHES>\n";
        if (!WriteOutputFile((out / d).string(), text.data(), text.size())) ++failures;
    }
    Pitch::Destroy();
    return failures ? 1 : 0;
}
