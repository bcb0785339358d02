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
//   humanoid  a figure of boxes on the bones of "skeleton" (a skeleton
//             source of data/demo/anim, relative to LIST) in bind pose, lit
//
//   mkmesh --stadium FOLDER...
// writes the demo stadium into every folder: "Resource.xml" with the two
// goals (posts and bar 12 cm thick round a 732 x 244 mouth, a net of strips
// behind, see-through) and the stand (sloped, roofed, along the far touch
// line, with a second colour set), their ".prim" files, and "Entity.xml",
// the scene: the entity list and a tree of volumes whose leaves hold them.
//
// DESCRIPTION is the description's path below OUTDIR; FILE is written in
// the same folder. Meshes of one description go into it in list order as
// PRIM_MESH elements with a VOLUME of their extent; the pitch description
// also gets a LOCATOR "PITCH_CENTRE".
#include "common/HelpOption.h"
#include "common/OutputFile.h"
#include "match/Pitch.h"
#include "mkmesh/MeshWriter.h"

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

struct Extent {
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
};

constexpr float kPi = 3.14159265f;

MeshVertex Flat(float x, float y, float z, const std::uint8_t c[4], const std::uint8_t second[4]) {
    MeshVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    std::memcpy(v.rgba, c, 4);
    std::memcpy(v.second, second, 4);
    return v;
}

void Dull(const std::uint8_t c[4], float k, std::uint8_t out[4]) {
    for (int i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(std::fmin(255.0f, c[i] * k));
    out[3] = c[3];
}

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

void Grow(Extent& x, const MeshBuilder& b, const std::vector<std::uint8_t>& body) {
    // The extent from the positions of the packets' V3-16 records.
    std::size_t at = 32;
    while (at + 4 <= body.size()) {
        std::uint32_t word;
        std::memcpy(&word, body.data() + at, 4);
        const std::uint32_t cmd = word >> 24, n = (word >> 16) & 0xFF;
        static const int kSize[16] = {4, 2, 1, 0, 8, 4, 2, 0, 12, 6, 3, 0, 16, 8, 4, 2};
        if (cmd == 0x69)
            for (std::uint32_t i = 0; i < n; ++i)
                for (int a = 0; a < 3; ++a) {
                    std::int16_t v;
                    std::memcpy(&v, body.data() + at + 4 + (i * 3 + static_cast<std::uint32_t>(a)) * 2, 2);
                    x.lo[a] = std::fmin(x.lo[a], v);
                    x.hi[a] = std::fmax(x.hi[a], v);
                }
        at += (n * static_cast<std::uint32_t>(kSize[cmd & 15]) + 19) / 16 * 16;
    }
    (void)b;
}

std::string VolumeXml(const Extent& x) {
    std::ostringstream o;
    o << "    <VOLUME>\n      <BOX>\n";
    const float xs[2] = {x.lo[0], x.hi[0]}, ys[2] = {x.lo[1], x.hi[1]}, zs[2] = {x.lo[2], x.hi[2]};
    // The corners in the volume's order: +y first, then -y.
    const int order[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    for (const auto& c : order) o << "        <PT>" << xs[c[0]] << "," << ys[c[1]] << "," << zs[c[2]] << ",1</PT>\n";
    o << "      </BOX>\n    </VOLUME>\n";
    return o.str();
}


// ------------------------------------------------------------ the stadium

MeshVertex Coloured(float x, float y, float z, const std::uint8_t c[4], const std::uint8_t second[4]) {
    return Flat(x, y, z, c, second);
}

// A box [x0, x1] x [y0, y1] x [z0, z1], every face a quad.
void Box(MeshBuilder& b, float x0, float x1, float y0, float y1, float z0, float z1, const std::uint8_t c[4]) {
    auto v = [&](float x, float y, float z) { return Coloured(x, y, z, c, c); };
    b.AddQuad(v(x0, y0, z0), v(x1, y0, z0), v(x1, y1, z0), v(x0, y1, z0));
    b.AddQuad(v(x0, y0, z1), v(x0, y1, z1), v(x1, y1, z1), v(x1, y0, z1));
    b.AddQuad(v(x0, y0, z0), v(x0, y1, z0), v(x0, y1, z1), v(x0, y0, z1));
    b.AddQuad(v(x1, y0, z0), v(x1, y0, z1), v(x1, y1, z1), v(x1, y1, z0));
    b.AddQuad(v(x0, y1, z0), v(x1, y1, z0), v(x1, y1, z1), v(x0, y1, z1));
}

constexpr float kPostThickness = 12.0f, kMouthWidth = 732.0f, kMouthHeight = 244.0f, kNetDepth = 200.0f;
// Net cells of 20 cm: the net picture repeats every eight strands.
constexpr float kNetRepeat = 160.0f;

// The goal whose goal line lies at x = line, the field on the side of
// sign `into` (+1 or -1): its posts and bar, and its net.
MeshBuilder GoalFrame(float line, float into) {
    MeshBuilder b(MeshBuilder::kUntextured);
    const std::uint8_t white[4] = {240, 240, 236, 0x80};
    const float t = kPostThickness, hw = kMouthWidth / 2;
    // The posts' and the bar's front faces on the goal line.
    const float xa = line, xb = line - into * t;
    const float x0 = std::min(xa, xb), x1 = std::max(xa, xb);
    Box(b, x0, x1, 0.0f, kMouthHeight + t, -hw - t, -hw, white);
    Box(b, x0, x1, 0.0f, kMouthHeight + t, hw, hw + t, white);
    Box(b, x0, x1, kMouthHeight, kMouthHeight + t, -hw - t, hw + t, white);
    return b;
}

MeshBuilder GoalNet(float line, float into) {
    MeshBuilder b(MeshBuilder::kTextured);
    const std::uint8_t c[4] = {0x80, 0x80, 0x80, 0x80};
    const float hw = kMouthWidth / 2, h = kMouthHeight, back = line - into * kNetDepth;
    auto v = [&](float x, float y, float z, float s, float tt) {
        MeshVertex m = Flat(x, y, z, c, c);
        m.s = s / kNetRepeat;
        m.t = tt / kNetRepeat;
        return m;
    };
    // Back, roof and the two sides, each a strip of quads one metre wide.
    const int pieces = static_cast<int>(std::ceil(kMouthWidth / 100.0f));
    for (int i = 0; i < pieces; ++i) {
        const float za = -hw + kMouthWidth * i / pieces, zb = -hw + kMouthWidth * (i + 1) / pieces;
        b.AddQuad(v(back, 0, za, za, 0), v(back, 0, zb, zb, 0), v(back, h, zb, zb, h), v(back, h, za, za, h));
        b.AddQuad(v(line, h, za, za, 0), v(line, h, zb, zb, 0), v(back, h, zb, zb, kNetDepth),
                  v(back, h, za, za, kNetDepth));
    }
    for (float z : {-hw, hw})
        b.AddQuad(v(line, 0, z, 0, 0), v(back, 0, z, kNetDepth, 0), v(back, h, z, kNetDepth, h), v(line, h, z, 0, h));
    return b;
}

// The stand along the far touch line: rows of steps rising away from the
// pitch, a back wall and a roof on it, prelit lighter towards the front,
// with a darker second set.
MeshBuilder Stand(const Pitch& pitch) {
    MeshBuilder b(MeshBuilder::kUntextured);
    const float halfL = pitch.length * 50.0f + 600.0f, front = pitch.width * 50.0f + 600.0f;
    const int rows = 12;
    const float rise = 90.0f, depth = 110.0f;
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t shade = static_cast<std::uint8_t>(150 - 6 * r);
        const std::uint8_t seat[4] = {static_cast<std::uint8_t>(shade / 3), static_cast<std::uint8_t>(shade / 2), shade,
                                      0x80};
        const std::uint8_t riser[4] = {static_cast<std::uint8_t>(shade * 2 / 3), static_cast<std::uint8_t>(shade * 2 / 3),
                                       static_cast<std::uint8_t>(shade * 2 / 3), 0x80};
        std::uint8_t seatDull[4], riserDull[4];
        Dull(seat, 0.6f, seatDull);
        Dull(riser, 0.6f, riserDull);
        const float z0 = front + depth * r, z1 = z0 + depth, y0 = 100.0f + rise * r, y1 = y0 + rise;
        for (int piece = 0; piece < 14; ++piece) {
            const float xa = -halfL + 2 * halfL * piece / 14, xb = -halfL + 2 * halfL * (piece + 1) / 14;
            // The riser facing the pitch, then the step on it.
            b.AddQuad(Flat(xa, y0, z0, riser, riserDull), Flat(xb, y0, z0, riser, riserDull),
                      Flat(xb, y1, z0, riser, riserDull), Flat(xa, y1, z0, riser, riserDull));
            b.AddQuad(Flat(xa, y1, z0, seat, seatDull), Flat(xb, y1, z0, seat, seatDull), Flat(xb, y1, z1, seat, seatDull),
                      Flat(xa, y1, z1, seat, seatDull));
        }
    }
    // The front wall below the first row, the back wall and the roof.
    const std::uint8_t wall[4] = {170, 168, 160, 0x80}, roof[4] = {200, 200, 205, 0x80};
    std::uint8_t wallDull[4], roofDull[4];
    Dull(wall, 0.6f, wallDull);
    Dull(roof, 0.6f, roofDull);
    const float backZ = front + depth * rows, top = 100.0f + rise * rows;
    for (int piece = 0; piece < 14; ++piece) {
        const float xa = -halfL + 2 * halfL * piece / 14, xb = -halfL + 2 * halfL * (piece + 1) / 14;
        b.AddQuad(Flat(xa, 0, front, wall, wallDull), Flat(xb, 0, front, wall, wallDull),
                  Flat(xb, 100.0f, front, wall, wallDull), Flat(xa, 100.0f, front, wall, wallDull));
        b.AddQuad(Flat(xa, top, backZ, wall, wallDull), Flat(xb, top, backZ, wall, wallDull),
                  Flat(xb, top + 600.0f, backZ, wall, wallDull), Flat(xa, top + 600.0f, backZ, wall, wallDull));
        b.AddQuad(Flat(xa, top + 600.0f, backZ, roof, roofDull), Flat(xb, top + 600.0f, backZ, roof, roofDull),
                  Flat(xb, top + 450.0f, front - 200.0f, roof, roofDull), Flat(xa, top + 450.0f, front - 200.0f, roof, roofDull));
    }
    return b;
}

std::string BoxXml(const Extent& x, const char* indent) {
    std::ostringstream o;
    const float xs[2] = {x.lo[0], x.hi[0]}, ys[2] = {x.lo[1], x.hi[1]}, zs[2] = {x.lo[2], x.hi[2]};
    const int order[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    o << indent << "<VOLUME><BOX>";
    for (const auto& c : order) o << "<PT>" << xs[c[0]] << "," << ys[c[1]] << "," << zs[c[2]] << ",1</PT>";
    o << "</BOX></VOLUME>\n";
    return o.str();
}

void Join(Extent& into, const Extent& x) {
    for (int a = 0; a < 3; ++a) {
        into.lo[a] = std::fmin(into.lo[a], x.lo[a]);
        into.hi[a] = std::fmax(into.hi[a], x.hi[a]);
    }
}

int WriteStadium(const std::vector<std::string>& folders) {
    Pitch::Create(1.0f);
    const Pitch& pitch = *Pitch::Instance();
    const float line = pitch.length * 50.0f;
    struct Part {
        const char* label;
        const char* file;
        std::vector<MeshBuilder> meshes;
        std::vector<const char*> shaders;
        Extent extent;
    };
    std::vector<Part> parts;
    parts.push_back({"GOAL_WEST", "goal_west.prim", {GoalFrame(-line, 1.0f), GoalNet(-line, 1.0f)},
                     {"GoalPost", "PreLit_Tex_GoalNet"}, {}});
    parts.push_back({"GOAL_EAST", "goal_east.prim", {GoalFrame(line, -1.0f), GoalNet(line, -1.0f)},
                     {"GoalPost", "PreLit_Tex_GoalNet"}, {}});
    parts.push_back({"STAND", "stand.prim", {Stand(pitch)}, {"Stand_2RGBA"}, {}});
    std::ostringstream resources;
    resources << "<?xml version=\"1.0\"?>\n<!-- Made by mkmesh --stadium: the demo stadium. -->\n<MESHES>\n";
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (Part& part : parts) {
        PrimFile prim;
        std::ostringstream subMeshes;
        for (std::size_t i = 0; i < part.meshes.size(); ++i) {
            const std::string texture = i == 1 ? "goalnet.pim" : "";
            const std::vector<std::uint8_t> body = part.meshes[i].SubMeshBody(texture);
            prim.AddChunk("tic", body);
            if (std::string(part.shaders[i]).find("_2RGBA") != std::string::npos)
                prim.AddChunk("rgb", part.meshes[i].SecondColourBody());
            Grow(part.extent, part.meshes[i], body);
            subMeshes << "    <SUB_MESH>\n      <SHADER_REF><SHADER_NAME>" << part.shaders[i]
                      << "</SHADER_NAME></SHADER_REF>\n    </SUB_MESH>\n";
        }
        files.emplace_back(part.file, prim.Bytes());
        resources << "  <PRIM_MESH>\n    <LABEL>" << part.label << "</LABEL>\n    <TYPE>RigidMesh</TYPE>\n"
                  << "    <SET_DIR>.</SET_DIR>\n    <LOAD_FILE>" << part.file << "</LOAD_FILE>\n"
                  << VolumeXml(part.extent) << subMeshes.str() << "  </PRIM_MESH>\n";
    }
    resources << "</MESHES>\n";
    // The scene: the goals and the stand, a leaf for each half and the stand.
    Extent west = parts[0].extent, east = parts[1].extent, stand = parts[2].extent, all;
    Join(all, west);
    Join(all, east);
    Join(all, stand);
    Extent halves[2];
    for (int h = 0; h < 2; ++h) {
        halves[h].lo[0] = h == 0 ? all.lo[0] : 0.0f;
        halves[h].hi[0] = h == 0 ? 0.0f : all.hi[0];
        halves[h].lo[1] = 0.0f;
        halves[h].hi[1] = 400.0f;
        halves[h].lo[2] = -pitch.width * 50.0f;
        halves[h].hi[2] = pitch.width * 50.0f;
        Join(halves[h], h == 0 ? west : east);
    }
    // The stand's effect places: flares and ticker tape on its rows, each
    // with the row's upward direction (the crowd sits there).
    std::ostringstream places;
    {
        const float standFront = pitch.width * 50.0f + 600.0f, standHalf = pitch.length * 50.0f;
        struct Place {
            const char* label;
            int count, row;
            float from, to;
        };
        const Place kPlaces[] = {
            {"FLARE_HOME", 11, 5, -standHalf * 0.9f, -standHalf * 0.2f},
            {"FLARE_AWAY", 6, 5, standHalf * 0.2f, standHalf * 0.9f},
            {"FLARE_NEUTRAL", 6, 8, -standHalf * 0.3f, standHalf * 0.3f},
            {"TICKER_TAPE_GOAL_LEFT", 4, 3, -standHalf * 0.95f, -standHalf * 0.5f},
            {"TICKER_TAPE_GOAL_RIGHT", 4, 3, standHalf * 0.5f, standHalf * 0.95f},
            {"TICKER_TAPE_START_MATCH", 6, 6, -standHalf * 0.6f, standHalf * 0.6f},
        };
        for (const Place& p : kPlaces) {
            places << "  <POSITION_LIST>\n    <LABEL>" << p.label << "</LABEL>\n";
            for (int i = 0; i < p.count; ++i) {
                const float x = p.from + (p.to - p.from) * static_cast<float>(i) / static_cast<float>(p.count - 1);
                places << "    <POSITION>" << x << "," << 100.0f + 90.0f * static_cast<float>(p.row + 1) + 10.0f << ","
                       << standFront + 110.0f * static_cast<float>(p.row) + 55.0f << "</POSITION><DIRECTION>0,1,0</DIRECTION>\n";
            }
            places << "  </POSITION_LIST>\n";
        }
        // The floodlights along the roof's front edge.
        places << "  <POSITION_LIST>\n    <LABEL>FLOODLIGHTS</LABEL>\n";
        for (const float x : {-0.7f, -0.25f, 0.25f, 0.7f})
            places << "    <POSITION>" << x * standHalf << ",1650," << standFront - 200.0f
                   << "</POSITION><DIRECTION>0,-1,-1</DIRECTION>\n";
        places << "  </POSITION_LIST>\n";
    }
    std::ostringstream entity;
    entity << "<?xml version=\"1.0\"?>\n<!-- Made by mkmesh --stadium: the demo stadium's scene. -->\n<SCENE>\n"
           << "  <ENTITY_LIST>\n"
           << "    <GOAL><LABEL>GoalWest</LABEL><RESOURCES>GOAL_WEST</RESOURCES></GOAL>\n"
           << "    <GOAL><LABEL>GoalEast</LABEL><RESOURCES>GOAL_EAST</RESOURCES></GOAL>\n"
           << "    <STADIUM_SECTION><LABEL>MainStand</LABEL><RESOURCES>STAND</RESOURCES></STADIUM_SECTION>\n"
           << "    <LIGHT_SET><LABEL>StadiumLights</LABEL></LIGHT_SET>\n"
           << "  </ENTITY_LIST>\n  <BRANCH_NODE>\n" << BoxXml(all, "    ")
           << "    <BRANCH_NODE>\n" << BoxXml(halves[0], "      ") << "      <LEAF_NODE>\n" << BoxXml(west, "        ")
           << "        <ENTITY>GoalWest</ENTITY>\n      </LEAF_NODE>\n    </BRANCH_NODE>\n"
           << "    <BRANCH_NODE>\n" << BoxXml(halves[1], "      ") << "      <LEAF_NODE>\n" << BoxXml(east, "        ")
           << "        <ENTITY>GoalEast</ENTITY>\n      </LEAF_NODE>\n    </BRANCH_NODE>\n"
           << "    <LEAF_NODE>\n" << BoxXml(stand, "      ") << "      <ENTITY>MainStand</ENTITY>\n    </LEAF_NODE>\n"
           << "  </BRANCH_NODE>\n" << places.str() << "</SCENE>\n";
    int failures = 0;
    for (const std::string& folder : folders) {
        std::filesystem::create_directories(folder);
        const std::filesystem::path f = folder;
        for (const auto& [name, bytes] : files)
            if (!WriteOutputFile((f / name).string(), bytes.data(), bytes.size())) ++failures;
        const std::string r = resources.str(), e = entity.str();
        if (!WriteOutputFile((f / "Resource.xml").string(), r.data(), r.size())) ++failures;
        if (!WriteOutputFile((f / "Entity.xml").string(), e.data(), e.size())) ++failures;
    }
    std::printf("mkmesh: the demo stadium in %zu folders\n", folders.size());
    Pitch::Destroy();
    return failures ? 1 : 0;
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

int main(int argc, char** argv) {
    const char* const usage = "usage: mkmesh LIST OUTDIR | mkmesh --stadium FOLDER...\n";
    if (HelpAsked(argc, argv)) return ShowUsage(usage, true);
    if (argc >= 2 && std::string(argv[1]) == "--stadium") return WriteStadium({argv + 2, argv + argc});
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
        Grow(extent, mesh, body);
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
