// mkstadium: writes the demo stadium into every stadium folder of the
// stadium list, by day and by night ("resources/<PATH>_d_c" and "_n_c"):
//
//   mkstadium STADIUMS_XML OUTDIR
//
// Each folder gets "Resource.xml" (the meshes, each with its VOLUME), their
// ".prim" files and "Entity.xml", the scene: the entity list, a tree of
// volumes whose leaves hold the parts, and the stands' effect places.
//
// The stadium round the engine's pitch (src/match Pitch, centimetres):
// - the two goals ("GOAL_WEST", "GOAL_EAST": posts and bar 12 cm thick round
//   a 732 x 244 mouth, a see-through net behind);
// - four stands of raked tiers, the seats in the stadium's "CROWD_SEAT"
//   colour: "STAND" along the far touch line (the one the crowd's and the
//   scene's probes look for), "STAND_NEAR", "STAND_WEST", "STAND_EAST";
// - a roof on each ("ROOF_*"); the asia stadium has them as an open roof and
//   a closed one ("ROOF_CLOSED") reaching further over the pitch;
// - a tunnel (part set 1), a high-detail crowd (part set 2) and a giant
//   screen on the east stand;
// - the ground round the pitch ("STADIUM_GROUND_MAIN", drawn opaque but in
//   rain), its reflection of the stands' front walls ("STADIUM_GROUND_REF",
//   shaded by depth), the dry strips under the roofs ("STADIUM_GROUND_DRY")
//   and, in the europe stadiums, painted detail ("STADIUM_GROUND_DETAIL");
// - by day, the stands' shadow on the grass ("STADIUM_SHADOW_MESH"): black
//   cells whose alpha is the shade where the sun's ray meets a stand;
// - a dome of sky over it all, showing the match's sky picture;
// - the effect places on the far stand (FLARE_*, TICKER_TAPE_*) and the
//   floodlights on its roof.
// - the fans: a "CROWD_SECTION" on each stand (a row of fans per step) and
//   the camera flashes among them ("FLASH").
// - the pitch-side advertising boards ("ADVERT_BOARDS", board i showing the
//   picture "_ADVERT<i>.pim" the match's boards give it, "ADVERTS") and the
//   scoreboard's picture on the giant screen's face ("SCOREBOARD_SCREEN"
//   showing the render target "scoreboard", "STADIUM_SCREEN").
#include "common/HelpOption.h"
#include "common/OutputFile.h"
#include "match/Pitch.h"
#include "mkmesh/MeshWriter.h"
#include "stadium/nets/GoalNetCloth.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct StadiumInfo {
    std::string path, seat;
    bool openRoof = false, detail = false;
    bool cornerLights = false;  // FLOOD_LIGHTING_TYPE "CORNERS": masts at the corners
};

// The PATH and CROWD_SEAT of every STADIUM of the list.
std::vector<StadiumInfo> ReadStadiumList(const std::string& file) {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    auto value = [](const std::string& block, const char* tag) {
        const std::string open = std::string("<") + tag + ">", close = std::string("</") + tag + ">";
        const auto a = block.find(open);
        if (a == std::string::npos) return std::string();
        const auto b = block.find(close, a);
        return b == std::string::npos ? std::string() : block.substr(a + open.size(), b - a - open.size());
    };
    std::vector<StadiumInfo> out;
    for (std::size_t at = text.find("<STADIUM>"); at != std::string::npos; at = text.find("<STADIUM>", at + 1)) {
        const auto end = text.find("</STADIUM>", at);
        if (end == std::string::npos) break;
        const std::string block = text.substr(at, end - at);
        StadiumInfo s;
        s.path = value(block, "PATH");
        s.seat = value(block, "CROWD_SEAT");
        s.openRoof = s.path == "stadiums/asia1";
        s.detail = s.path.find("europe") != std::string::npos;
        s.cornerLights = value(block, "FLOOD_LIGHTING_TYPE") == "CORNERS";
        if (!s.path.empty()) out.push_back(s);
    }
    return out;
}

void SeatColour(const std::string& seat, std::uint8_t out[4]) {
    int c[3] = {118, 116, 104};
    if (seat == "BLUE") c[0] = 40, c[1] = 64, c[2] = 150;
    if (seat == "RED") c[0] = 150, c[1] = 40, c[2] = 40;
    for (int i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(c[i]);
    out[3] = 0x80;
}

// ------------------------------------------------------------ the goals

constexpr float kPostThickness = 12.0f, kMouthWidth = 732.0f, kMouthHeight = 244.0f, kNetDepth = 200.0f;
// Net cells of 20 cm: the net picture repeats every eight strands.
constexpr float kNetRepeat = 160.0f;

// The goal whose goal line lies at x = line, the field on the side of
// sign `into` (+1 or -1): its posts and bar, and its net.
MeshBuilder GoalFrame(float line, float into) {
    MeshBuilder b(MeshBuilder::kUntextured);
    const std::uint8_t white[4] = {240, 240, 236, 0x80};
    const float t = kPostThickness, hw = kMouthWidth / 2;
    const float xa = line, xb = line - into * t;
    const float x0 = std::min(xa, xb), x1 = std::max(xa, xb);
    Box(b, x0, x1, 0.0f, kMouthHeight + t, -hw - t, -hw, white);
    Box(b, x0, x1, 0.0f, kMouthHeight + t, hw, hw + t, white);
    Box(b, x0, x1, kMouthHeight, kMouthHeight + t, -hw - t, hw + t, white);
    return b;
}

// A goal's cloth net: a grid of nodes about 30 cm apart over the back, the
// roof and the two sides, hanging on the posts and bar, a back frame at the
// roof's rear edge and the ground (those nodes are fixed: bit 0 of their
// vertices' first colour byte). The mesh's rows, the node file naming each
// node's vertices and its neighbours (in turn round it), the two support
// strings at the back's lower corners, and the shape the cloth settles in.
struct NetData {
    MeshBuilder mesh{MeshBuilder::kTextured};
    std::string nodeFile, strings;
    std::vector<std::uint8_t> restShape;
    int nodes = 0, settleSteps = 0;
};

constexpr float kNetTaut = 0.97f;
constexpr int kNetSettleSteps = 4000;

NetData MakeGoalNet(float line, float into, float halfLength, const NetPhysics& physics) {
    NetData out;
    const float hw = kMouthWidth / 2, h = kMouthHeight, back = line - into * kNetDepth;
    const int nz = 24, ny = 8, nx = 7;
    struct NodeInfo {
        float p[3];
        float normal[3] = {0, 0, 0};
        bool fixed = false;
        std::vector<int> neighbours;
        std::vector<int> rows;
    };
    std::vector<NodeInfo> nodes;
    std::map<std::array<long, 3>, int> byKey;
    auto key = [](const float p[3]) {
        return std::array<long, 3>{std::lround(p[0] * 10), std::lround(p[1] * 10), std::lround(p[2] * 10)};
    };
    auto node = [&](float x, float y, float z) {
        const float p[3] = {x, y, z};
        const auto k = key(p);
        auto it = byKey.find(k);
        if (it != byKey.end()) return it->second;
        NodeInfo n;
        n.p[0] = x, n.p[1] = y, n.p[2] = z;
        const bool onBar = std::fabs(x - line) < 0.5f, onBack = std::fabs(x - back) < 0.5f;
        n.fixed = y < 0.5f || onBar || (onBack && std::fabs(y - h) < 0.5f);
        nodes.push_back(n);
        byKey[k] = static_cast<int>(nodes.size()) - 1;
        return static_cast<int>(nodes.size()) - 1;
    };
    auto join = [&](int a, int b) {
        auto& na = nodes[static_cast<std::size_t>(a)].neighbours;
        if (a != b && std::find(na.begin(), na.end(), b) == na.end()) {
            na.push_back(b);
            nodes[static_cast<std::size_t>(b)].neighbours.push_back(a);
        }
    };
    // A face: at(i, j) over cells i < ni, j < nj, its outward normal, its
    // texture coordinates in centimetres.
    struct Face {
        std::function<std::array<float, 5>(int, int)> at;  // x y z s t
        int ni, nj;
        float normal[3];
    };
    const std::vector<Face> faces = {
        {[&](int i, int j) { return std::array<float, 5>{back, h * j / ny, -hw + kMouthWidth * i / nz, -hw + kMouthWidth * i / nz, h * j / ny}; },
         nz, ny, {-into, 0, 0}},
        {[&](int i, int j) { return std::array<float, 5>{line - into * kNetDepth * j / nx, h, -hw + kMouthWidth * i / nz, -hw + kMouthWidth * i / nz, kNetDepth * j / nx}; },
         nz, nx, {0, 1, 0}},
        {[&](int i, int j) { return std::array<float, 5>{line - into * kNetDepth * i / nx, h * j / ny, -hw, kNetDepth * i / nx, h * j / ny}; },
         nx, ny, {0, 0, -1}},
        {[&](int i, int j) { return std::array<float, 5>{line - into * kNetDepth * i / nx, h * j / ny, hw, kNetDepth * i / nx, h * j / ny}; },
         nx, ny, {0, 0, 1}},
    };
    std::vector<std::vector<int>> stripNodes;
    for (const Face& f : faces) {
        std::vector<std::vector<int>> ids(static_cast<std::size_t>(f.ni + 1), std::vector<int>(static_cast<std::size_t>(f.nj + 1)));
        for (int i = 0; i <= f.ni; ++i)
            for (int j = 0; j <= f.nj; ++j) {
                const auto a = f.at(i, j);
                const int id = node(a[0], a[1], a[2]);
                ids[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = id;
                for (int c = 0; c < 3; ++c) nodes[static_cast<std::size_t>(id)].normal[c] += f.normal[c];
            }
        for (int i = 0; i <= f.ni; ++i)
            for (int j = 0; j <= f.nj; ++j) {
                if (i < f.ni) join(ids[i][j], ids[i + 1][j]);
                if (j < f.nj) join(ids[i][j], ids[i][j + 1]);
            }
        for (int j = 0; j < f.nj; ++j) {
            std::vector<MeshVertex> strip;
            std::vector<int> order;
            for (int i = 0; i <= f.ni; ++i)
                for (int dj : {0, 1}) {
                    const auto a = f.at(i, j + dj);
                    const int id = ids[static_cast<std::size_t>(i)][static_cast<std::size_t>(j + dj)];
                    std::uint8_t c[4] = {0x80, 0x80, 0x80, 0x80};
                    if (nodes[static_cast<std::size_t>(id)].fixed) c[0] |= 1;
                    MeshVertex m = Flat(a[0], a[1], a[2], c, c);
                    m.s = a[3] / kNetRepeat;
                    m.t = a[4] / kNetRepeat;
                    strip.push_back(m);
                }
            out.mesh.AddStrip(strip);
        }
    }
    // Each vertex of the batches (repeats and all) to its node.
    int row = 0;
    for (const auto& batch : out.mesh.Batches())
        for (const MeshBuilder::Vertex& v : batch) {
            const float p[3] = {v.v.x, v.v.y, v.v.z};
            const auto it = byKey.find(key(p));
            if (it != byKey.end()) nodes[static_cast<std::size_t>(it->second)].rows.push_back(row);
            ++row;
        }
    // Neighbours in turn round the node (about its faces' normal), so that
    // each two in a row make one of its triangles.
    for (NodeInfo& n : nodes) {
        float nn[3] = {n.normal[0], n.normal[1], n.normal[2]};
        const float l = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
        for (float& c : nn) c /= l;
        float t1[3] = {0, 1, 0};
        if (std::fabs(nn[1]) > 0.9f) t1[0] = 1, t1[1] = 0;
        const float d1 = t1[0] * nn[0] + t1[1] * nn[1] + t1[2] * nn[2];
        for (int c = 0; c < 3; ++c) t1[c] -= d1 * nn[c];
        const float t2[3] = {nn[1] * t1[2] - nn[2] * t1[1], nn[2] * t1[0] - nn[0] * t1[2], nn[0] * t1[1] - nn[1] * t1[0]};
        auto angle = [&](int j) {
            const float* q = nodes[static_cast<std::size_t>(j)].p;
            const float d[3] = {q[0] - n.p[0], q[1] - n.p[1], q[2] - n.p[2]};
            return std::atan2(d[0] * t2[0] + d[1] * t2[1] + d[2] * t2[2], d[0] * t1[0] + d[1] * t1[1] + d[2] * t1[2]);
        };
        std::sort(n.neighbours.begin(), n.neighbours.end(), [&](int a, int b) { return angle(a) < angle(b); });
        if (n.neighbours.size() > 5) n.neighbours.resize(5);
    }
    GoalNetCloth cloth(line, into, halfLength);
    std::ostringstream x;
    x << "<?xml version=\"1.0\"?>\n<!-- Made by mkstadium: a goal net's nodes. -->\n<GOAL_NET_NODES>\n";
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const NodeInfo& n = nodes[i];
        cloth.AddNode({n.p[0], n.p[1], n.p[2], n.fixed ? 1.0f : 0.0f});
        x << "  <GOAL_NET_NODE id=\"" << i << "\"><TIC_VERTS>";
        for (int r : n.rows) x << "<TIC_VERT row=\"" << r << "\"/>";
        x << "</TIC_VERTS><NEIGHBOURS>";
        for (int j : n.neighbours) {
            const float* q = nodes[static_cast<std::size_t>(j)].p;
            const float d = std::sqrt((q[0] - n.p[0]) * (q[0] - n.p[0]) + (q[1] - n.p[1]) * (q[1] - n.p[1]) +
                                      (q[2] - n.p[2]) * (q[2] - n.p[2]));
            // A little shorter than the cells: the net hangs taut.
            x << "<NEIGHBOUR id=\"" << j << "\" separation=\"" << kNetTaut * d << "\"/>";
        }
        x << "</NEIGHBOURS></GOAL_NET_NODE>\n";
    }
    x << "</GOAL_NET_NODES>\n";
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (int j : nodes[i].neighbours) {
            const float* p = nodes[i].p;
            const float* q = nodes[static_cast<std::size_t>(j)].p;
            cloth.AddNeighbour(static_cast<int>(i), j, kNetTaut * std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2])));
        }
    // The strings: the back's lower corners held out behind the goal.
    std::ostringstream strings;
    for (const float z : {-hw, hw}) {
        const float p1[3] = {back, h * 3 / ny, z}, p2[3] = {back - into * 60.0f, h * 3 / ny + 40.0f, z * 1.05f};
        strings << "<STRING x1=\"" << p1[0] << "\" y1=\"" << p1[1] << "\" z1=\"" << p1[2] << "\" x2=\"" << p2[0]
                << "\" y2=\"" << p2[1] << "\" z2=\"" << p2[2] << "\"/>";
        cloth.AddString({p1[0], p1[1], p1[2], 0}, {p2[0], p2[1], p2[2], 0});
    }
    GetNetPhysics() = physics;
    out.settleSteps = cloth.Settle(kNetSettleSteps);
    out.restShape = cloth.RestShapeBytes();
    static bool told = false;
    if (!told) {
        told = true;
        float sag = 0.0f;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const NetVec& q = cloth.GetPosition(static_cast<int>(i));
            sag = std::max(sag, std::hypot(q.x - nodes[i].p[0], q.y - nodes[i].p[1], q.z - nodes[i].p[2]));
        }
        std::printf("mkstadium: a goal net of %d nodes settles in %d steps (moves at most %.0f cm)\n", cloth.GetCount(),
                    out.settleSteps, sag);
    }
    out.nodeFile = x.str();
    out.strings = strings.str();
    out.nodes = cloth.GetCount();
    return out;
}

// The nets' constants from "Physics/NetPhysics.xml" (goal type 1): the
// cloth settles under them.
NetPhysics ReadNetConstants(const std::string& file) {
    NetPhysics p;
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    auto value = [&](const char* tag, float* out) {
        const std::string open = std::string("<") + tag + ">";
        const auto a = text.find(open);
        if (a == std::string::npos) return false;
        *out = std::strtof(text.c_str() + a + open.size(), nullptr);
        return true;
    };
    value("Kappa", &p.kappa);
    value("Lambda", &p.lambda);
    value("String_Kappa", &p.stringKappa);
    value("Tension", &p.tension);
    float m = 1.0f;
    if (value("Gravity_Multiplier", &m)) p.gravity.y *= m;
    if (value("Time_Multiplier", &m) && m > 0.0f) p.timeStep = 0.02f * m;
    return p;
}

// ------------------------------------------------------------ the stands

constexpr float kRise = 90.0f, kDepth = 110.0f, kFirstRow = 100.0f, kWallAbove = 600.0f;

// A stand in its own frame: u along the touch (or goal) line, d away from
// the pitch's centre line; the side turns it into the world.
struct StandFrame {
    int side;  // 0 far (+z), 1 near (-z), 2 west (-x), 3 east (+x)
    float front, half;
    int rows, pieces;
    float wallAbove = kWallAbove;  // the back wall above the last row
    float roofTop = 0.0f;          // 0: on the back wall
    float Top() const { return kFirstRow + kRise * rows; }
    float RoofTop() const { return roofTop > 0.0f ? roofTop : Top() + wallAbove; }
    float Back() const { return front + kDepth * rows; }
    MeshVertex At(float u, float y, float d, const std::uint8_t c[4], const std::uint8_t second[4]) const {
        switch (side) {
        case 0: return Flat(u, y, d, c, second);
        case 1: return Flat(-u, y, -d, c, second);
        case 2: return Flat(-d, y, u, c, second);
        default: return Flat(d, y, -u, c, second);
        }
    }
    // The world box [lo, hi] of the stand under its roof (for the shadow).
    void Bounds(float lo[3], float hi[3]) const {
        const float d0 = front - 200.0f, d1 = Back(), top = Top() + wallAbove;
        const float us[2] = {-half, half}, ds[2] = {d0, d1};
        lo[0] = lo[2] = 1e9f;
        hi[0] = hi[2] = -1e9f;
        lo[1] = 0.0f;
        hi[1] = top;
        const std::uint8_t c[4] = {};
        for (float u : us)
            for (float d : ds) {
                const MeshVertex v = At(u, 0, d, c, c);
                lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x);
                lo[2] = std::min(lo[2], v.z), hi[2] = std::max(hi[2], v.z);
            }
    }
};

void Quad(MeshBuilder& b, const StandFrame& f, float ua, float ub, float ya, float yb, float da, float db,
          const std::uint8_t c[4], const std::uint8_t dull[4]) {
    b.AddQuad(f.At(ua, ya, da, c, dull), f.At(ub, ya, da, c, dull), f.At(ub, yb, db, c, dull),
              f.At(ua, yb, db, c, dull));
}

// Rows of steps rising away from the pitch, prelit darker towards the back,
// the front wall below the first row and the back wall above the last.
MeshBuilder Stand(const StandFrame& f, const std::uint8_t seatColour[4]) {
    MeshBuilder b(MeshBuilder::kUntextured);
    for (int r = 0; r < f.rows; ++r) {
        const float k = 1.0f - 0.04f * static_cast<float>(r);
        std::uint8_t seat[4], riser[4], seatDull[4], riserDull[4];
        for (int i = 0; i < 3; ++i) {
            seat[i] = static_cast<std::uint8_t>(seatColour[i] * k);
            riser[i] = static_cast<std::uint8_t>(100.0f * k);
        }
        seat[3] = riser[3] = 0x80;
        Dull(seat, 0.6f, seatDull);
        Dull(riser, 0.6f, riserDull);
        const float d0 = f.front + kDepth * r, d1 = d0 + kDepth, y0 = kFirstRow + kRise * r, y1 = y0 + kRise;
        for (int piece = 0; piece < f.pieces; ++piece) {
            const float ua = -f.half + 2 * f.half * piece / f.pieces, ub = -f.half + 2 * f.half * (piece + 1) / f.pieces;
            Quad(b, f, ua, ub, y0, y1, d0, d0, riser, riserDull);
            Quad(b, f, ua, ub, y1, y1, d0, d1, seat, seatDull);
        }
    }
    const std::uint8_t wall[4] = {170, 168, 160, 0x80};
    std::uint8_t wallDull[4];
    Dull(wall, 0.6f, wallDull);
    for (int piece = 0; piece < f.pieces; ++piece) {
        const float ua = -f.half + 2 * f.half * piece / f.pieces, ub = -f.half + 2 * f.half * (piece + 1) / f.pieces;
        Quad(b, f, ua, ub, 0.0f, kFirstRow, f.front, f.front, wall, wallDull);
        Quad(b, f, ua, ub, f.Top(), f.Top() + f.wallAbove, f.Back(), f.Back(), wall, wallDull);
    }
    return b;
}

// The roof over a stand: from the top of its back wall (or its own height,
// a canopy) down to a lip `reach` in front of its first row.
MeshBuilder Roof(const StandFrame& f, float reach, const std::uint8_t colour[4]) {
    MeshBuilder b(MeshBuilder::kUntextured);
    std::uint8_t dull[4];
    Dull(colour, 0.6f, dull);
    const float top = f.RoofTop();
    for (int piece = 0; piece < f.pieces; ++piece) {
        const float ua = -f.half + 2 * f.half * piece / f.pieces, ub = -f.half + 2 * f.half * (piece + 1) / f.pieces;
        Quad(b, f, ua, ub, top, top - 150.0f, f.Back(), f.front - reach, colour, dull);
    }
    return b;
}

// A part in a box of its own (the tunnel's mouth, the close crowd, the
// screen), world coordinates.
MeshBuilder Block(float x0, float x1, float y0, float y1, float z0, float z1, const std::uint8_t c[4]) {
    MeshBuilder b(MeshBuilder::kUntextured);
    Box(b, x0, x1, y0, y1, z0, z1, c);
    return b;
}

// ------------------------------------------------------------ the ground

// A flat ring between the inner rectangle (ix, iz) and the outer one
// (ox, oz) at height y, in cells of at most `cell` (so that no triangle
// grows large on screen).
void Ring(MeshBuilder& b, float ix, float iz, float ox, float oz, float y, float cell, const std::uint8_t c[4]) {
    auto area = [&](float x0, float x1, float z0, float z1) {
        const int nx = std::max(1, static_cast<int>(std::ceil((x1 - x0) / cell)));
        const int nz = std::max(1, static_cast<int>(std::ceil((z1 - z0) / cell)));
        for (int i = 0; i < nx; ++i) {
            const float xa = x0 + (x1 - x0) * i / nx, xb = x0 + (x1 - x0) * (i + 1) / nx;
            std::vector<MeshVertex> strip;
            for (int k = 0; k <= nz; ++k) {
                const float z = z0 + (z1 - z0) * k / nz;
                strip.push_back(Flat(xa, y, z, c, c));
                strip.push_back(Flat(xb, y, z, c, c));
            }
            b.AddStrip(strip);
        }
    };
    area(-ox, ox, iz, oz);
    area(-ox, ox, -oz, -iz);
    area(-ox, -ix, -iz, iz);
    area(ix, ox, -iz, iz);
}

// ------------------------------------------------------------ the shadow

struct Sun {
    // Towards the sun (unit): high over the far stand, a little to the west.
    float x = -0.25f, y = 0.75f, z = 0.6f;
};

// Whether the ray from p towards the sun meets the box [lo, hi].
bool RayMeetsBox(const float p[3], const Sun& s, const float lo[3], const float hi[3]) {
    const float d[3] = {s.x, s.y, s.z};
    float t0 = 0.0f, t1 = 1e9f;
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-6f) {
            if (p[a] < lo[a] || p[a] > hi[a]) return false;
            continue;
        }
        float ta = (lo[a] - p[a]) / d[a], tb = (hi[a] - p[a]) / d[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

constexpr std::uint8_t kShade = 60;  // the shadow's alpha (128 black)

// Cells over the pitch and its surrounds; only those with a shaded corner
// are written (the rest is lit and has no mesh).
MeshBuilder ShadowReceiver(const std::vector<StandFrame>& stands, float halfX, float halfZ, float cell) {
    MeshBuilder b(MeshBuilder::kUntextured);
    const Sun sun;
    const int nx = static_cast<int>(std::ceil(2 * halfX / cell)), nz = static_cast<int>(std::ceil(2 * halfZ / cell));
    std::vector<std::uint8_t> shade((nx + 1) * (nz + 1), 0);
    for (int i = 0; i <= nx; ++i)
        for (int k = 0; k <= nz; ++k) {
            const float p[3] = {-halfX + 2 * halfX * i / nx, 0.0f, -halfZ + 2 * halfZ * k / nz};
            for (const StandFrame& f : stands) {
                float lo[3], hi[3];
                f.Bounds(lo, hi);
                if (RayMeetsBox(p, sun, lo, hi)) shade[i * (nz + 1) + k] = kShade;
            }
        }
    auto vertex = [&](int i, int k) {
        const std::uint8_t c[4] = {0, 0, 0, shade[i * (nz + 1) + k]};
        return Flat(-halfX + 2 * halfX * i / nx, 3.0f, -halfZ + 2 * halfZ * k / nz, c, c);
    };
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            const int any = shade[i * (nz + 1) + k] | shade[(i + 1) * (nz + 1) + k] | shade[i * (nz + 1) + k + 1] |
                            shade[(i + 1) * (nz + 1) + k + 1];
            if (any) b.AddStrip({vertex(i, k), vertex(i, k + 1), vertex(i + 1, k), vertex(i + 1, k + 1)});
        }
    return b;
}

// ------------------------------------------------------------ the sky

// A dome over the whole stadium with the match's sky picture on it: the
// zenith at the picture's top, the horizon at its foot, and a band below
// the horizon down to where the ground ends, so that no view between the
// stands finds the cleared screen.
MeshBuilder SkyDome() {
    MeshBuilder b(MeshBuilder::kTextured);
    const std::uint8_t c[4] = {0x80, 0x80, 0x80, 0x80};
    constexpr float kRadius = 24000.0f, kBelow = -4000.0f, kPi = 3.14159265f;
    constexpr int kAround = 24, kUp = 6;
    constexpr float kRepeats = 4.0f;
    // Ring k: 0 the band's foot, 1 the horizon, kUp + 1 the zenith.
    auto at = [&](int i, int k) {
        const float a = 2.0f * kPi * static_cast<float>(i) / kAround;
        const float e = k == 0 ? 0.0f : 0.5f * kPi * static_cast<float>(k - 1) / kUp;
        const float r = kRadius * std::cos(e), y = k == 0 ? kBelow : kRadius * 0.5f * std::sin(e);
        MeshVertex m = Flat(r * std::cos(a), y, r * std::sin(a), c, c);
        m.s = kRepeats * static_cast<float>(i) / kAround;
        m.t = k == 0 ? 1.0f : 1.0f - static_cast<float>(k - 1) / kUp;
        return m;
    };
    for (int i = 0; i < kAround; ++i)
        for (int k = 0; k <= kUp; ++k) b.AddQuad(at(i, k), at(i + 1, k), at(i + 1, k + 1), at(i, k + 1));
    return b;
}

// ------------------------------------------------------------ boards and screen

constexpr int kBoardNumbers = 8;
constexpr float kBoardLength = 600.0f, kBoardHeight = 90.0f;

// Boards along the four sides of the run-off, facing the pitch, each a
// picture wide: board k along the way shows the picture of number
// k % kBoardNumbers (one mesh per number, each naming its picture).
std::vector<MeshBuilder> AdvertBoards(float halfL, float halfW) {
    std::vector<MeshBuilder> meshes;
    for (int i = 0; i < kBoardNumbers; ++i) meshes.emplace_back(MeshBuilder::kTextured);
    const StandFrame sides[4] = {{0, halfW + 350.0f, halfL, 0, 1}, {1, halfW + 350.0f, halfL, 0, 1},
                                 {2, halfL + 450.0f, halfW, 0, 1}, {3, halfL + 450.0f, halfW, 0, 1}};
    const std::uint8_t c[4] = {0x80, 0x80, 0x80, 0x80};
    int k = 0;
    for (const StandFrame& f : sides) {
        const int count = static_cast<int>(2.0f * f.half / kBoardLength);
        const float start = -kBoardLength * static_cast<float>(count) / 2.0f;
        for (int b = 0; b < count; ++b, ++k) {
            const float ua = start + kBoardLength * static_cast<float>(b), ub = ua + kBoardLength;
            MeshVertex v[4] = {f.At(ua, 0.0f, f.front, c, c), f.At(ub, 0.0f, f.front, c, c),
                               f.At(ub, kBoardHeight, f.front, c, c), f.At(ua, kBoardHeight, f.front, c, c)};
            const float st[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
            for (int i = 0; i < 4; ++i) v[i].s = st[i][0], v[i].t = st[i][1];
            meshes[static_cast<std::size_t>(k % kBoardNumbers)].AddQuad(v[0], v[1], v[2], v[3]);
        }
    }
    return meshes;
}

// The scoreboard's picture on the giant screen's face towards the pitch.
MeshBuilder ScreenFace(float x, float y0, float y1, float z0, float z1) {
    MeshBuilder b(MeshBuilder::kTextured);
    const std::uint8_t c[4] = {0x80, 0x80, 0x80, 0x80};
    MeshVertex v[4] = {Flat(x, y0, z1, c, c), Flat(x, y0, z0, c, c), Flat(x, y1, z0, c, c), Flat(x, y1, z1, c, c)};
    const float st[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) v[i].s = st[i][0], v[i].t = st[i][1];
    b.AddQuad(v[0], v[1], v[2], v[3]);
    return b;
}

// ------------------------------------------------------------ the files

struct Part {
    std::string label, file;
    std::vector<MeshBuilder> meshes;
    std::vector<std::string> shaders;
    Extent extent;
    std::vector<std::string> textures;  // per mesh: the picture its shader takes by name ("" none)
};

struct Element {
    std::string kind, label, resource, marker;  // marker: a child such as "STADIUM_ROOF"
    int part;                                    // its part's index, for its leaf's volume
    std::string children = {};                   // more children, as written
};

struct Written {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    std::string resources, entity;
    // The nets' settled shapes, west then east.
    std::vector<std::uint8_t> netShapes[2];
};

void AddPart(std::vector<Part>& parts, const std::string& label, std::vector<MeshBuilder> meshes,
             std::vector<std::string> shaders) {
    std::string file = label + ".prim";
    std::transform(file.begin(), file.end(), file.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    parts.push_back({label, file, std::move(meshes), std::move(shaders), {}, {}});
}

// The places of the stand's effects: flares and ticker tape on its rows,
// each with the row's upward direction, and the floodlights on the roof.
std::string EffectPlaces(const Pitch& pitch) {
    std::ostringstream places;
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
            places << "    <POSITION>" << x << "," << kFirstRow + kRise * static_cast<float>(p.row + 1) + 10.0f << ","
                   << standFront + kDepth * static_cast<float>(p.row) + 55.0f << "</POSITION><DIRECTION>0,1,0</DIRECTION>\n";
        }
        places << "  </POSITION_LIST>\n";
    }
    return places.str();
}

// The fans on the stands: one crowd section per stand, rows of fans along
// every step (their two ends at the step's seat), the far and west stands the
// home side's, the east stand the away side's, the near (main) stand
// neutral in two colours.
std::string CrowdSectionsXml(const std::vector<StandFrame>& stands) {
    static const char* const kTypes[4] = {"home", "neutral", "home", "away"};
    static const int kPopularity[4] = {80, 60, 60, 70};
    std::ostringstream x;
    const std::uint8_t none[4] = {};
    for (const StandFrame& f : stands) {
        const bool two = f.side == 1;
        x << "    <CROWD_SECTION type=\"" << kTypes[f.side] << "\" popularity=\"" << kPopularity[f.side] << "\">";
        for (int r = 0; r < f.rows; ++r) {
            const float y = kFirstRow + kRise * (r + 1), d = f.front + kDepth * r + kDepth * 0.5f;
            const float shade = 1.0f - 0.03f * static_cast<float>(r);
            // A row for each piece of the step, as the stand's mesh is cut.
            for (int piece = 0; piece < f.pieces; ++piece) {
                const float ua = -f.half + 2 * f.half * piece / f.pieces, ub = -f.half + 2 * f.half * (piece + 1) / f.pieces;
                x << "<CROWD_ROW>";
                for (float u : {ua + 20.0f, ub - 20.0f}) {
                    const MeshVertex v = f.At(u, y, d, none, none);
                    x << "<VERTEX><POS x=\"" << static_cast<int>(v.x) << "\" y=\"" << static_cast<int>(v.y) << "\" z=\""
                      << static_cast<int>(v.z) << "\"/><RGB r=\"" << shade << "\" g=\"" << shade << "\" b=\"" << shade << "\"";
                    if (two) x << " r2=\"" << 0.9f * shade << "\" g2=\"" << 0.9f * shade << "\" b2=\"" << shade << "\"";
                    x << "/></VERTEX>";
                }
                x << "</CROWD_ROW>";
            }
        }
        x << "</CROWD_SECTION>\n";
    }
    return x.str();
}

// The stadium's atmosphere: the floodlights (masts at the corners or along
// the far and near roofs), flags on the far roof's back edge, a sign
// turning on its top, a chimney smoking behind it, and the players' breath.
struct Atmosphere {
    std::vector<MeshBuilder> fixtures;  // masts, flag poles, the chimney
    std::string locators, meshes, entities;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
};

// The chimney's smoke rises from here (the smoke's template in the
// particle resources names the same point).
constexpr float kChimneyX = 3000.0f, kChimneyZ = 6200.0f, kChimneyTop = 2600.0f;

std::string LocatorXml(const char* label, const std::vector<std::array<float, 3>>& points) {
    std::ostringstream x;
    x << "  <LOCATOR>\n    <LABEL>" << label << "</LABEL>\n    <NUM>" << points.size() << "</NUM>\n";
    for (const auto& p : points) {
        std::uint32_t b[3];
        std::memcpy(b, p.data(), sizeof b);
        char line[64];
        std::snprintf(line, sizeof line, "    <PTH>%x, %x, %x</PTH>\n", b[0], b[1], b[2]);
        x << line;
    }
    x << "  </LOCATOR>\n";
    return x.str();
}

Atmosphere BuildAtmosphere(const StadiumInfo& info, const std::vector<StandFrame>& stands, float halfL, float halfW,
                           bool day) {
    Atmosphere a;
    const std::uint8_t steel[4] = {120, 122, 128, 0x80}, brick[4] = {118, 72, 56, 0x80};
    const StandFrame& far = stands[0];
    // Floodlights: a placement is the light and, second, its aim.
    std::vector<std::array<float, 3>> lights;
    if (info.cornerLights) {
        MeshBuilder masts(MeshBuilder::kUntextured);
        const float mx = halfL + 900.0f, mz = halfW + 900.0f, top = 3800.0f;
        for (const float sx : {-1.0f, 1.0f})
            for (const float sz : {-1.0f, 1.0f}) {
                Box(masts, sx * mx - 40.0f, sx * mx + 40.0f, 0.0f, top, sz * mz - 40.0f, sz * mz + 40.0f, steel);
                Box(masts, sx * mx - 200.0f, sx * mx + 200.0f, top, top + 250.0f, sz * mz - 40.0f, sz * mz + 40.0f, steel);
                lights.push_back({sx * mx, top + 125.0f, sz * mz - sz * 60.0f});
                lights.push_back({-sx, -1.0f, -sz});
            }
        a.fixtures.push_back(std::move(masts));
    } else {
        for (const StandFrame* f : {&stands[0], &stands[1]}) {
            const float z = (f->side == 0 ? 1.0f : -1.0f) * (f->front - 150.0f), y = f->RoofTop() - 40.0f;
            for (const float u : {-0.7f, -0.25f, 0.25f, 0.7f}) {
                lights.push_back({u * f->half, y, z});
                lights.push_back({0.0f, -1.0f, f->side == 0 ? -1.0f : 1.0f});
            }
        }
    }
    // The lights burn (and flare) at night.
    if (!day) a.locators += LocatorXml("STADIUM_FLOODLIGHT", lights);
    // Roof flags on poles along the far roof's back: the pole's top, then
    // (brightness, size factor, 0).
    std::vector<std::array<float, 3>> flags;
    MeshBuilder poles(MeshBuilder::kUntextured);
    const float poleTop = far.RoofTop() + 520.0f, flagSize = 12.0f;
    for (const float u : {-0.75f, -0.45f, 0.45f, 0.75f}) {
        // The flag's top edge runs along x from its pole; the game sets the
        // cloth 33 units a size step behind the placement.
        const float x = u * far.half, z = far.Back() - 120.0f, width = 22.0f * flagSize;
        Box(poles, x - width * 0.5f - 8.0f, x - width * 0.5f + 8.0f, far.RoofTop(), poleTop + 10.0f, z - 8.0f, z + 8.0f,
            steel);
        flags.push_back({x, poleTop, z - 33.0f * flagSize});
        flags.push_back({day ? 1.0f : 0.55f, flagSize, 0.0f});
    }
    a.fixtures.push_back(std::move(poles));
    a.locators += LocatorXml("ROOF_FLAGS", flags);
    // The chimney behind the far stand.
    MeshBuilder chimney(MeshBuilder::kUntextured);
    Box(chimney, kChimneyX - 120.0f, kChimneyX + 120.0f, 0.0f, kChimneyTop, kChimneyZ - 120.0f, kChimneyZ + 120.0f, brick);
    a.fixtures.push_back(std::move(chimney));
    // The sign on the far roof: a board turning about its upright, half a
    // turn over 16 frames and back (its two faces alike).
    {
        constexpr int kFrames = 16;
        constexpr float kPi = 3.14159265f, kHalfWidth = 450.0f, kHeight = 300.0f;
        const float cx = 0.0f, cz = far.front + 300.0f, y0 = far.RoofTop() + 40.0f;
        const std::uint8_t face[4] = {210, 40, 36, 0x80}, rim[4] = {240, 220, 60, 0x80};
        VamFile vam(4, 1.0f);
        for (int f = 0; f < kFrames; ++f) {
            const float angle = kPi * static_cast<float>(f) / static_cast<float>(kFrames);
            const float dx = std::cos(angle) * kHalfWidth, dz = std::sin(angle) * kHalfWidth;
            MeshBuilder b(MeshBuilder::kTextured);
            auto at = [&](float side, float up, const std::uint8_t c[4]) {
                MeshVertex v = Flat(cx + side * dx, y0 + up * kHeight, cz + side * dz, c, c);
                v.s = (side + 1.0f) * 2.0f;
                v.t = up;
                return v;
            };
            b.AddQuad(at(-1, 0, face), at(1, 0, face), at(1, 1, rim), at(-1, 1, rim));
            b.AddQuad(at(1, 0, face), at(-1, 0, face), at(-1, 1, rim), at(1, 1, rim));
            vam.AddFrame({b.SubMeshBody("")});
        }
        a.files.emplace_back("turning_sign.vam", vam.Bytes());
        a.meshes += "  <PRIM_MESH>\n    <LABEL>TURNING_SIGN</LABEL>\n    <TYPE>VertAnimMesh</TYPE>\n"
                    "    <SET_DIR>.</SET_DIR>\n    <LOAD_FILE>turning_sign.vam</LOAD_FILE>\n"
                    "    <SUB_MESH>\n      <SHADER_REF><SHADER_NAME>TurningSign</SHADER_NAME></SHADER_REF>\n"
                    "    </SUB_MESH>\n  </PRIM_MESH>\n";
        a.entities += "    <VERT_ANIM><LABEL>TurningSign</LABEL><RESOURCES>TURNING_SIGN</RESOURCES></VERT_ANIM>\n";
    }
    // The smoke drifts downwind of the chimney.
    a.entities += "    <PARTICLE_SYSTEM><LABEL>ChimneySmoke</LABEL><RESOURCES>CHIMNEYSMOKE_TEMPLATE</RESOURCES>"
                  "<GLOBAL_FORCE>50,0,0,1</GLOBAL_FORCE></PARTICLE_SYSTEM>\n";
    a.entities += "    <BREATH><LABEL>Breath</LABEL></BREATH>\n";
    // The fog layer over the finished picture (drawn while the scene's fog
    // is on).
    a.entities += "    <FOG><LABEL>Fog</LABEL></FOG>\n";
    return a;
}

// The benches by the near touch line (the tunnel's side; home to the west of
// halfway, away to the east) and where the walk-on people stand: each
// side's manager and assistant in the technical area, the physio by the
// bench, five substitutes before it, photographers behind the goal lines,
// and the tunnel's mouth. A placement is two points: the position, then
// the facing direction.
struct WalkOnPlaces {
    MeshBuilder benches{MeshBuilder::kUntextured};
    std::string locators;
};

WalkOnPlaces BuildWalkOnPlaces(float halfL, float halfW) {
    WalkOnPlaces w;
    const std::uint8_t seat[4] = {40, 60, 120, 0x80}, shelter[4] = {170, 176, 186, 0x80};
    const float back = -(halfW + 300.0f);
    using Points = std::vector<std::array<float, 3>>;
    const std::array<float, 3> toPitch{0.0f, 0.0f, 1.0f};
    const char* const sides[2] = {"H", "A"};
    for (int s = 0; s < 2; ++s) {
        const float sign = s == 0 ? -1.0f : 1.0f, x0 = sign * 600.0f, x1 = sign * 1500.0f;
        const float lo = std::min(x0, x1), hi = std::max(x0, x1);
        Box(w.benches, lo, hi, 0.0f, 45.0f, back, back + 50.0f, seat);           // the seats
        Box(w.benches, lo, hi, 0.0f, 140.0f, back - 12.0f, back, shelter);       // the shelter's back
        Box(w.benches, lo, hi, 140.0f, 148.0f, back - 12.0f, back + 90.0f, shelter);  // its roof
        for (const float x : {lo, hi}) Box(w.benches, x - 6.0f, x + 6.0f, 0.0f, 140.0f, back, back + 90.0f, shelter);
        const std::string side = sides[s];
        w.locators += LocatorXml(("BENCH_MANAGER_" + side).c_str(), Points{{sign * 1000.0f, 0.0f, -(halfW + 90.0f)}, toPitch});
        w.locators += LocatorXml(("BENCH_ASSISTANT_" + side).c_str(), Points{{sign * 760.0f, 0.0f, -(halfW + 130.0f)}, toPitch});
        w.locators += LocatorXml(("BENCH_PHYSIO_" + side).c_str(), Points{{sign * 1640.0f, 0.0f, back + 30.0f}, toPitch});
        Points subs;
        for (int i = 0; i < 5; ++i) {
            subs.push_back({sign * (720.0f + 160.0f * static_cast<float>(i)), 0.0f, back + 115.0f});
            subs.push_back(toPitch);
        }
        w.locators += LocatorXml(("BENCH_SUBS_" + side).c_str(), subs);
    }
    Points photographers;
    for (const float x : {-1.0f, 1.0f})
        for (const float z : {-1900.0f, -1300.0f, 1300.0f, 1900.0f}) {
            photographers.push_back({x * (halfL + 260.0f), 0.0f, z});
            photographers.push_back({-x, 0.0f, 0.0f});
        }
    w.locators += LocatorXml("PHOTOGRAPHERS", photographers);
    w.locators += LocatorXml("TUNNEL_MOUTH", Points{{0.0f, 0.0f, -(halfW + 600.0f) + 150.0f}, toPitch});
    return w;
}

Written BuildStadium(const Pitch& pitch, const StadiumInfo& info, bool day, const NetPhysics& netPhysics) {
    const float halfL = pitch.length * 50.0f, halfW = pitch.width * 50.0f;
    std::uint8_t seat[4];
    SeatColour(info.seat, seat);
    // The near stand is the main one, where the broadcast looks from: low,
    // under a high canopy that keeps out of the cameras' view of the pitch.
    const std::vector<StandFrame> stands = {
        {0, halfW + 600.0f, halfL + 600.0f, 12, 14},
        {1, halfW + 600.0f, halfL + 600.0f, 4, 6, 100.0f, 5200.0f},
        {2, halfL + 600.0f, halfW + 600.0f, 8, 6},
        {3, halfL + 600.0f, halfW + 600.0f, 8, 6},
    };
    const char* const standLabels[4] = {"STAND", "STAND_NEAR", "STAND_WEST", "STAND_EAST"};
    const char* const roofLabels[4] = {"ROOF_FAR", "ROOF_NEAR", "ROOF_WEST", "ROOF_EAST"};
    const char* const names[4] = {"Far", "Near", "West", "East"};
    const std::uint8_t roofColour[4] = {200, 200, 205, 0x80}, closedColour[4] = {150, 156, 170, 0x80};

    std::vector<Part> parts;
    std::vector<Element> elements;
    AddPart(parts, "GOAL_WEST", {GoalFrame(-halfL, 1.0f)}, {"GoalPost"});
    elements.push_back({"GOAL", "GoalWest", "GOAL_WEST", "", 0});
    AddPart(parts, "GOAL_EAST", {GoalFrame(halfL, -1.0f)}, {"GoalPost"});
    elements.push_back({"GOAL", "GoalEast", "GOAL_EAST", "", 1});
    Written out;
    {
        const char* const labels[2] = {"GOAL_NET_WEST", "GOAL_NET_EAST"};
        const char* const nodeFiles[2] = {"NetNodesWest.xml", "NetNodesEast.xml"};
        for (int g = 0; g < 2; ++g) {
            NetData net = MakeGoalNet(g == 0 ? -halfL : halfL, g == 0 ? 1.0f : -1.0f, halfL, netPhysics);
            AddPart(parts, labels[g], {std::move(net.mesh)}, {"PreLit_Tex_GoalNet"});
            elements.push_back({"GOAL_NET", g == 0 ? "GoalNetWest" : "GoalNetEast", labels[g], "",
                                static_cast<int>(parts.size()) - 1,
                                std::string("<GOAL_NET_NODES PATH=\"") + nodeFiles[g] + "\"/>" + net.strings});
            const std::string& text = net.nodeFile;
            out.files.emplace_back(nodeFiles[g], std::vector<std::uint8_t>(text.begin(), text.end()));
            out.netShapes[g] = std::move(net.restShape);
        }
    }
    for (int s = 0; s < 4; ++s) {
        AddPart(parts, standLabels[s], {Stand(stands[s], seat)}, {"Stand_2RGBA"});
        elements.push_back({"STADIUM_SECTION", std::string(names[s]) + "Stand", standLabels[s], "",
                            static_cast<int>(parts.size()) - 1});
        AddPart(parts, roofLabels[s], {Roof(stands[s], 200.0f, roofColour)}, {"Stand_2RGBA"});
        elements.push_back({"STADIUM_SECTION", std::string(names[s]) + "Roof", roofLabels[s],
                            info.openRoof ? "STADIUM_OPEN_ROOF" : "STADIUM_ROOF", static_cast<int>(parts.size()) - 1});
    }
    if (info.openRoof) {
        std::vector<MeshBuilder> panels;
        for (const StandFrame& f : stands) panels.push_back(Roof(f, 900.0f, closedColour));
        AddPart(parts, "ROOF_CLOSED", std::move(panels), {"Stand_2RGBA", "Stand_2RGBA", "Stand_2RGBA", "Stand_2RGBA"});
        elements.push_back({"STADIUM_SECTION", "ClosedRoof", "ROOF_CLOSED", "STADIUM_ROOF_OVERCAST",
                            static_cast<int>(parts.size()) - 1});
    }
    // The tunnel's mouth under the near stand, the close crowd on its middle
    // rows, the giant screen above the east stand's back wall.
    const std::uint8_t tunnel[4] = {60, 58, 56, 0x80}, crowd[4] = {150, 120, 96, 0x80}, screen[4] = {24, 30, 40, 0x80};
    const float nearFront = -(halfW + 600.0f);
    AddPart(parts, "TUNNEL", {Block(-300.0f, 300.0f, 0.0f, 260.0f, nearFront - 400.0f, nearFront + 150.0f, tunnel)},
            {"GoalPost"});
    elements.push_back({"STADIUM_SECTION", "Tunnel", "TUNNEL", "TUNNEL", static_cast<int>(parts.size()) - 1});
    AddPart(parts, "CROWD_HIGH_DETAIL",
            {Block(-1200.0f, 1200.0f, kFirstRow + kRise * 2, kFirstRow + kRise * 3 + 60.0f, nearFront - kDepth * 3,
                   nearFront - kDepth * 2, crowd)},
            {"GoalPost"});
    elements.push_back({"STADIUM_SECTION", "CloseCrowd", "CROWD_HIGH_DETAIL", "HIGH_DETAIL_CROWD",
                        static_cast<int>(parts.size()) - 1});
    const StandFrame& east = stands[3];
    AddPart(parts, "GIANT_SCREEN",
            {Block(east.Back() - 40.0f, east.Back(), east.RoofTop(), east.RoofTop() + 500.0f, -900.0f, 900.0f, screen)},
            {"GoalPost"});
    elements.push_back({"STADIUM_SECTION", "GiantScreen", "GIANT_SCREEN", "STADIUM_SCREEN",
                        static_cast<int>(parts.size()) - 1});
    AddPart(parts, "SCOREBOARD_SCREEN",
            {ScreenFace(east.Back() - 41.0f, east.RoofTop() + 40.0f, east.RoofTop() + 460.0f, -840.0f, 840.0f)},
            {"ScoreboardScreen"});
    parts.back().textures = {"scoreboard.pim"};
    elements.push_back({"STADIUM_SECTION", "ScoreboardScreen", "SCOREBOARD_SCREEN", "STADIUM_SCREEN",
                        static_cast<int>(parts.size()) - 1});
    {
        std::vector<std::string> shaders(kBoardNumbers, "AdBoard"), textures;
        for (int i = 0; i < kBoardNumbers; ++i) textures.push_back("_ADVERT" + std::to_string(i) + ".pim");
        AddPart(parts, "ADVERT_BOARDS", AdvertBoards(halfL, halfW), shaders);
        parts.back().textures = textures;
        elements.push_back({"STADIUM_SECTION", "AdvertBoards", "ADVERT_BOARDS", "", static_cast<int>(parts.size()) - 1});
    }
    WalkOnPlaces walkOns = BuildWalkOnPlaces(halfL, halfW);
    AddPart(parts, "BENCHES", {std::move(walkOns.benches)}, {"GoalPost"});
    elements.push_back({"STADIUM_SECTION", "Benches", "BENCHES", "", static_cast<int>(parts.size()) - 1});

    // The ground: from the run-off's edge (4 m) out under the stands.
    const float gx = halfL + 400.0f, gz = halfW + 400.0f;
    {
        MeshBuilder ground(MeshBuilder::kUntextured);
        const std::uint8_t c[4] = {92, 96, 84, 0x60};
        Ring(ground, gx, gz, gx + 3000.0f, gz + 3000.0f, 0.0f, 1000.0f, c);
        AddPart(parts, "STADIUM_GROUND_MAIN", {std::move(ground)}, {"Ground"});
        elements.push_back({"STADIUM_GROUND", "Ground", "STADIUM_GROUND_MAIN", "", static_cast<int>(parts.size()) - 1});
        // The stands' front walls mirrored under the ground.
        MeshBuilder ref(MeshBuilder::kUntextured);
        const std::uint8_t wall[4] = {170, 168, 160, 0x80};
        for (const StandFrame& f : stands)
            for (int piece = 0; piece < f.pieces; ++piece) {
                const float ua = -f.half + 2 * f.half * piece / f.pieces, ub = -f.half + 2 * f.half * (piece + 1) / f.pieces;
                Quad(ref, f, ua, ub, 0.0f, -kFirstRow, f.front, f.front, wall, wall);
            }
        AddPart(parts, "STADIUM_GROUND_REF", {std::move(ref)}, {"GroundReflection"});
        MeshBuilder dry(MeshBuilder::kUntextured);
        const std::uint8_t dryColour[4] = {120, 118, 104, 0x80};
        for (const StandFrame& f : stands)
            for (int piece = 0; piece < f.pieces; ++piece) {
                const float ua = -f.half + 2 * f.half * piece / f.pieces, ub = -f.half + 2 * f.half * (piece + 1) / f.pieces;
                Quad(dry, f, ua, ub, 0.5f, 0.5f, f.front - 200.0f, f.front, dryColour, dryColour);
            }
        AddPart(parts, "STADIUM_GROUND_DRY", {std::move(dry)}, {"GroundDry"});
        if (info.detail) {
            MeshBuilder detail(MeshBuilder::kUntextured);
            const std::uint8_t paint[4] = {200, 200, 196, 0x80};
            for (const float z : {-1.0f, 1.0f}) {
                const float at = z * (gz + 150.0f);
                std::vector<MeshVertex> strip;
                for (int i = 0; i <= 20; ++i) {
                    const float x = -gx + 2 * gx * static_cast<float>(i) / 20;
                    strip.push_back(Flat(x, 0.5f, at - 10.0f, paint, paint));
                    strip.push_back(Flat(x, 0.5f, at + 10.0f, paint, paint));
                }
                detail.AddStrip(strip);
            }
            AddPart(parts, "STADIUM_GROUND_DETAIL", {std::move(detail)}, {"GroundDetail"});
        }
    }
    AddPart(parts, "SKY", {SkyDome()}, {"StadiumSky"});
    elements.push_back({"STADIUM_SECTION", "Sky", "SKY", "", static_cast<int>(parts.size()) - 1});
    if (day) {
        AddPart(parts, "STADIUM_SHADOW_MESH", {ShadowReceiver(stands, halfL + 600.0f, halfW + 600.0f, 300.0f)},
                {"StadiumShadowReceiver"});
        elements.push_back({"STADIUM_SHADOW", "StadiumShadow", "STADIUM_SHADOW_MESH", "",
                            static_cast<int>(parts.size()) - 1});
    }

    // By day a cloud's shadow drifts over the pitch and its surrounds.
    if (day) {
        MeshBuilder cloud(MeshBuilder::kTextured);
        const std::uint8_t dark[4] = {10, 12, 16, 0x80};
        auto at = [&](float x, float z, float s, float t) {
            MeshVertex v = Flat(x, 2.0f, z, dark, dark);
            v.s = s;
            v.t = t;
            return v;
        };
        // Cells of about 5 m, as the grass is cut, so that no triangle
        // reaches far past the view.
        const float cx = halfL + 400.0f, cz = halfW + 400.0f;
        constexpr int kAcross = 22, kDown = 16;
        for (int j = 0; j < kDown; ++j) {
            std::vector<MeshVertex> strip;
            for (int i = 0; i <= kAcross; ++i) {
                const float fx = static_cast<float>(i) / kAcross, fa = static_cast<float>(j) / kDown,
                            fb = static_cast<float>(j + 1) / kDown;
                strip.push_back(at(-cx + 2 * cx * fx, -cz + 2 * cz * fa, 2.0f * fx, fa));
                strip.push_back(at(-cx + 2 * cx * fx, -cz + 2 * cz * fb, 2.0f * fx, fb));
            }
            cloud.AddStrip(strip);
        }
        AddPart(parts, "CLOUD_LAYER", {std::move(cloud)}, {"CloudShadow"});
        elements.push_back({"CLOUD_SHADOW", "CloudShadow", "CLOUD_LAYER", "", static_cast<int>(parts.size()) - 1});
    }
    Atmosphere atmosphere = BuildAtmosphere(info, stands, halfL, halfW, day);
    AddPart(parts, "ATMOSPHERE_FIXTURES", std::move(atmosphere.fixtures), {"GoalPost", "GoalPost", "GoalPost"});
    elements.push_back({"STADIUM_SECTION", "Fixtures", "ATMOSPHERE_FIXTURES", "", static_cast<int>(parts.size()) - 1});

    std::ostringstream resources;
    resources << "<?xml version=\"1.0\"?>\n<!-- Made by mkstadium: the demo stadium's meshes. -->\n<MESHES>\n";
    // The scoreboard's picture, before the screen that shows it.
    resources << "  <RENDERED_TEXTURE>\n    <NAME>scoreboard</NAME><LABEL>scoreboard.pim</LABEL>\n"
              << "    <WIDTH>256</WIDTH><HEIGHT>128</HEIGHT><PIXEL_FORMAT>0</PIXEL_FORMAT><MIPMAP_LEVELS>0</MIPMAP_LEVELS>\n"
              << "  </RENDERED_TEXTURE>\n";
    for (Part& part : parts) {
        PrimFile prim;
        std::ostringstream subMeshes;
        for (std::size_t i = 0; i < part.meshes.size(); ++i) {
            const bool net = part.shaders[i] == "PreLit_Tex_GoalNet", sky = part.shaders[i] == "StadiumSky";
            const bool cloud = part.shaders[i] == "CloudShadow";
            // A sub-mesh's picture: the one the part names, or the cloud layer's.
            const std::string named = i < part.textures.size() && !part.textures[i].empty() ? part.textures[i]
                                      : cloud ? std::string("_cloud_layer1.pim") : std::string();
            const std::vector<std::uint8_t> body =
                part.meshes[i].SubMeshBody(net ? "goalnet.pim" : sky ? "_override_sky.pim" : named);
            prim.AddChunk("tic", body);
            if (part.shaders[i].find("_2RGBA") != std::string::npos) prim.AddChunk("rgb", part.meshes[i].SecondColourBody());
            Grow(part.extent, body);
            // The sky's shader takes the match's sky picture by its name.
            subMeshes << "    <SUB_MESH>\n      <SHADER_REF><SHADER_NAME>" << part.shaders[i] << "</SHADER_NAME>"
                      << (sky ? "<TEX_REF><FILENAME>_override_sky.pim</FILENAME></TEX_REF>" : "")
                      << (named.empty() ? "" : "<TEX_REF><FILENAME>" + named + "</FILENAME></TEX_REF>")
                      << "</SHADER_REF>\n    </SUB_MESH>\n";
        }
        out.files.emplace_back(part.file, prim.Bytes());
        resources << "  <PRIM_MESH>\n    <LABEL>" << part.label << "</LABEL>\n    <TYPE>RigidMesh</TYPE>\n"
                  << "    <SET_DIR>.</SET_DIR>\n    <LOAD_FILE>" << part.file << "</LOAD_FILE>\n"
                  << VolumeXml(part.extent) << subMeshes.str() << "  </PRIM_MESH>\n";
    }
    resources << atmosphere.locators << walkOns.locators << atmosphere.meshes << "</MESHES>\n";
    for (auto& file : atmosphere.files) out.files.push_back(std::move(file));
    out.resources = resources.str();

    Extent all;
    for (const Element& e : elements) Join(all, parts[e.part].extent);
    std::ostringstream entity;
    entity << "<?xml version=\"1.0\"?>\n<!-- Made by mkstadium: the demo stadium's scene. -->\n<SCENE>\n"
           << "  <ENTITY_LIST>\n";
    for (const Element& e : elements) {
        entity << "    <" << e.kind << "><LABEL>" << e.label << "</LABEL><RESOURCES>" << e.resource << "</RESOURCES>";
        if (!e.marker.empty()) entity << "<" << e.marker << "/>";
        entity << e.children;
        entity << "</" << e.kind << ">\n";
    }
    entity << CrowdSectionsXml(stands) << "    <FLASH><LABEL>CameraFlashes</LABEL></FLASH>\n" << atmosphere.entities;
    entity << "    <ADVERTS><LABEL>Adverts</LABEL></ADVERTS>\n    <STADIUM_SCREEN><LABEL>Scoreboard</LABEL></STADIUM_SCREEN>\n";
    entity << "    <LIGHT_SET><LABEL>StadiumLights</LABEL></LIGHT_SET>\n  </ENTITY_LIST>\n  <BRANCH_NODE>\n"
           << BoxXml(all, "    ");
    for (const Element& e : elements)
        entity << "    <LEAF_NODE>\n" << BoxXml(parts[e.part].extent, "      ") << "      <ENTITY>" << e.label
               << "</ENTITY>\n    </LEAF_NODE>\n";
    entity << "  </BRANCH_NODE>\n" << EffectPlaces(pitch) << "</SCENE>\n";
    out.entity = entity.str();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const usage = "usage: mkstadium STADIUMS_XML OUTDIR [NET_PHYSICS_XML]\n";
    if (HelpAsked(argc, argv)) return ShowUsage(usage, true);
    if (argc != 3 && argc != 4) return ShowUsage(usage, false);
    const NetPhysics netPhysics = argc == 4 ? ReadNetConstants(argv[3]) : NetPhysics{};
    const std::vector<StadiumInfo> stadiums = ReadStadiumList(argv[1]);
    if (stadiums.empty()) {
        std::fprintf(stderr, "mkstadium: no stadiums in %s\n", argv[1]);
        return 1;
    }
    Pitch::Create(1.0f);
    const Pitch& pitch = *Pitch::Instance();
    int failures = 0, folders = 0;
    for (const StadiumInfo& s : stadiums)
        for (const bool day : {true, false}) {
            const Written w = BuildStadium(pitch, s, day, netPhysics);
            // The nets' settled shapes, where the game's nets look for them.
            for (int g = 0; g < 2; ++g) {
                const std::string name = RestShapeFileName((s.path + (day ? "_d_c" : "_n_c")).c_str(), g);
                const std::filesystem::path file = std::filesystem::path(argv[2]) / name;
                std::filesystem::create_directories(file.parent_path());
                if (!WriteOutputFile(file.string(), w.netShapes[g].data(), w.netShapes[g].size())) ++failures;
            }
            const std::filesystem::path f = std::filesystem::path(argv[2]) / "resources" / (s.path + (day ? "_d_c" : "_n_c"));
            std::filesystem::create_directories(f);
            for (const auto& [name, bytes] : w.files)
                if (!WriteOutputFile((f / name).string(), bytes.data(), bytes.size())) ++failures;
            if (!WriteOutputFile((f / "Resource.xml").string(), w.resources.data(), w.resources.size())) ++failures;
            if (!WriteOutputFile((f / "Entity.xml").string(), w.entity.data(), w.entity.size())) ++failures;
            ++folders;
        }
    std::printf("mkstadium: %zu stadiums in %d folders\n", stadiums.size(), folders);
    Pitch::Destroy();
    return failures ? 1 : 0;
}
