// mkwipes OUT: the match's screen wipes as vertex-animated meshes.
//
// For each of the 18 wipes NAME (the four of the fixed table - bottom,
// upright, left and the fade - and the two sets the random choice draws
// from: slides, tiles, strips, cards and triangles) it writes
//   OUT/wipes/NAMECon.xml                       the definition: the mesh
//                                               description and its elements
//   OUT/resources/global/wipes/NAME.xml         the mesh description: the
//                                               wipe shaders and one
//                                               PRIM_MESH per element
//   OUT/resources/global/wipes/NAME_PART.vam    each element's animation
// The meshes lie on the plane z = 0 in 4:3 units (133.3 either side of the
// centre across, 100 up and down), which the wipes' lens fits to the frame.
// The "screen" element carries the grabbed picture (its texture
// coordinates are where each point starts on the screen); a slide's edge is
// a "normal" element with the WIPE_SIDE picture.
#include "common/HelpOption.h"
#include "mkmesh/MeshWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr float kHalfWidth = 133.333f, kHalfHeight = 100.0f;
// Frames of every animation; the motion is over by frame kDone, so that the
// last frames drawn (up to the end at frame kFrames - 1) show the new
// picture whole. One second long.
constexpr int kFrames = 12, kDone = 10;
constexpr float kPositionScale = 16.0f;

float Ease(float p) {
    p = std::clamp(p, 0.0f, 1.0f);
    return p * p * (3.0f - 2.0f * p);
}

// A point of the screen plane, its texture coordinates from where it starts.
struct Point {
    float x, y;
};
MeshVertex Vertex(Point at, Point from, int alpha, int grey = 0x80) {
    MeshVertex v;
    v.x = at.x * kPositionScale;
    v.y = at.y * kPositionScale;
    v.z = 0.0f;
    v.s = std::clamp((from.x / kHalfWidth + 1.0f) * 0.5f, 0.0f, 1.0f);
    v.t = std::clamp((1.0f - from.y / kHalfHeight) * 0.5f, 0.0f, 1.0f);
    const auto g = static_cast<std::uint8_t>(std::clamp(grey, 0, 255));
    v.rgba[0] = v.rgba[1] = v.rgba[2] = g;
    v.rgba[3] = static_cast<std::uint8_t>(std::clamp(alpha, 0, 128));
    return v;
}

// A piece of the picture: a rectangle (or a triangle) of the screen that
// moves, turns about its centre, scales and fades.
struct Piece {
    std::vector<Point> corners;  // 4 (in order round it) or 3
    float dx = 0, dy = 0, angle = 0, sx = 1, sy = 1;
    int alpha = 128;
};

void AddPiece(MeshBuilder& b, const Piece& p) {
    Point c{0, 0};
    for (const Point& q : p.corners) c.x += q.x, c.y += q.y;
    c.x /= float(p.corners.size());
    c.y /= float(p.corners.size());
    const float cs = std::cos(p.angle), sn = std::sin(p.angle);
    std::vector<MeshVertex> v;
    for (const Point& q : p.corners) {
        const float lx = (q.x - c.x) * p.sx, ly = (q.y - c.y) * p.sy;
        const Point at{c.x + p.dx + lx * cs - ly * sn, c.y + p.dy + lx * sn + ly * cs};
        v.push_back(Vertex(at, q, p.alpha));
    }
    if (v.size() == 4) {
        b.AddQuad(v[0], v[1], v[2], v[3]);
    } else {
        b.AddStrip(v);
    }
}

// A grid of cells over the screen, in row order from the top left.
std::vector<std::vector<Point>> Cells(int columns, int rows) {
    std::vector<std::vector<Point>> cells;
    const float w = 2 * kHalfWidth / float(columns), h = 2 * kHalfHeight / float(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const float x0 = -kHalfWidth + w * float(c), y0 = kHalfHeight - h * float(r);
            cells.push_back({{x0, y0}, {x0 + w, y0}, {x0 + w, y0 - h}, {x0, y0 - h}});
        }
    return cells;
}

// The order in which the cells of a grid go when they go round a spiral
// from the edge inwards: rank of each cell, 0 first.
std::vector<int> SpiralRanks(int columns, int rows) {
    std::vector<int> rank(std::size_t(columns * rows), 0);
    int top = 0, bottom = rows - 1, left = 0, right = columns - 1, n = 0;
    while (top <= bottom && left <= right) {
        for (int c = left; c <= right; ++c) rank[std::size_t(top * columns + c)] = n++;
        for (int r = top + 1; r <= bottom; ++r) rank[std::size_t(r * columns + right)] = n++;
        if (top < bottom)
            for (int c = right - 1; c >= left; --c) rank[std::size_t(bottom * columns + c)] = n++;
        if (left < right)
            for (int r = bottom - 1; r > top; --r) rank[std::size_t(r * columns + left)] = n++;
        ++top, --bottom, ++left, --right;
    }
    return rank;
}

// A piece's own progress: the pieces start one after another over the
// first 60% of the motion, each taking 40% of it.
float Staggered(float p, int rank, int count) {
    const float start = count > 1 ? 0.6f * float(rank) / float(count - 1) : 0.0f;
    return std::clamp((p - start) / 0.4f, 0.0f, 1.0f);
}

// The pieces of a frame given the motion's progress (0 to 1).
using Shape = std::function<std::vector<Piece>(float p)>;

struct Part {
    std::string name;  // the element's label suffix
    bool screen;
    Shape shape;
    bool side = false;  // drawn with the WIPE_SIDE picture
};

struct Wipe {
    std::string name;
    std::vector<Part> parts;
};

Piece Whole() { return Piece{{{-kHalfWidth, kHalfHeight}, {kHalfWidth, kHalfHeight}, {kHalfWidth, -kHalfHeight},
                              {-kHalfWidth, -kHalfHeight}}}; }

// A slide: the picture moves off by (dx, dy) screens, an edge band trailing
// on its side towards the middle.
Wipe Slide(const std::string& name, float dx, float dy) {
    Wipe w{name, {}};
    w.parts.push_back({"screen", true, [=](float p) {
                           Piece piece = Whole();
                           const float e = Ease(p);
                           piece.dx = dx * 2 * kHalfWidth * e;
                           piece.dy = dy * 2 * kHalfHeight * e;
                           return std::vector<Piece>{piece};
                       }});
    w.parts.push_back({"edge", false, [=](float p) {
                           const float e = Ease(p);
                           const float ox = dx * 2 * kHalfWidth * e, oy = dy * 2 * kHalfHeight * e;
                           constexpr float band = 10.0f;
                           Piece piece;
                           if (dy != 0 && dx == 0) {
                               // Along the edge the picture leaves behind.
                               const float y = dy < 0 ? kHalfHeight : -kHalfHeight;
                               const float s = dy < 0 ? 1.0f : -1.0f;
                               piece.corners = {{-kHalfWidth, y + s * band}, {kHalfWidth, y + s * band},
                                                {kHalfWidth, y}, {-kHalfWidth, y}};
                           } else {
                               const float x = dx < 0 ? kHalfWidth : -kHalfWidth;
                               const float s = dx < 0 ? 1.0f : -1.0f;
                               piece.corners = {{x, kHalfHeight}, {x + s * band, kHalfHeight},
                                                {x + s * band, -kHalfHeight}, {x, -kHalfHeight}};
                           }
                           piece.dx = ox;
                           piece.dy = oy;
                           piece.alpha = p >= 1.0f ? 0 : 128;
                           return std::vector<Piece>{piece};
                       },
                       true});
    return w;
}

Wipe Fade() {
    return {"fade", {{"screen", true, [](float p) {
                          Piece piece = Whole();
                          piece.alpha = int(std::lround(128.0f * (1.0f - std::clamp(p, 0.0f, 1.0f))));
                          return std::vector<Piece>{piece};
                      }}}};
}

// Tiles of a grid, ranked; each goes its own way once its turn comes.
Wipe Tiles(const std::string& name, int columns, int rows, std::function<int(int, int)> rankOf,
           std::function<void(Piece&, float)> go) {
    return {name, {{"screen", true, [=](float p) {
                        std::vector<Piece> pieces;
                        const auto cells = Cells(columns, rows);
                        for (std::size_t i = 0; i < cells.size(); ++i) {
                            Piece piece{cells[i]};
                            go(piece, Ease(Staggered(p, rankOf(int(i), columns * rows), columns * rows)));
                            pieces.push_back(piece);
                        }
                        return pieces;
                    }}}};
}

// The two triangles of each cell of a grid.
Wipe Triangles(const std::string& name, int columns, int rows, std::function<void(Piece&, float, int)> go) {
    return {name, {{"screen", true, [=](float p) {
                        std::vector<Piece> pieces;
                        const auto cells = Cells(columns, rows);
                        const int count = int(cells.size()) * 2;
                        for (std::size_t i = 0; i < cells.size(); ++i)
                            for (int half = 0; half < 2; ++half) {
                                const auto& c = cells[i];
                                Piece piece{half == 0 ? std::vector<Point>{c[0], c[1], c[3]}
                                                      : std::vector<Point>{c[1], c[2], c[3]}};
                                const int n = int(i) * 2 + half;
                                const int rank = (n * 7) % count;  // a scattered order
                                go(piece, Ease(Staggered(p, rank, count)), n);
                                pieces.push_back(piece);
                            }
                        return pieces;
                    }}}};
}

std::vector<Wipe> AllWipes() {
    constexpr float pi = 3.14159265f;
    std::vector<Wipe> w;
    // The fixed table's.
    w.push_back(Slide("bottom_wipe", 0, -1));
    w.push_back(Slide("upright_wipe", 1, 1));
    w.push_back(Slide("left_wipe", -1, 0));
    w.push_back(Fade());
    // Set A.
    auto diagonal = [](int cols) { return [cols](int i, int) { return i % cols + i / cols; }; };
    auto byIndex = [](int i, int) { return i; };
    auto shrink = [](Piece& piece, float e) { piece.sx = piece.sy = 1.0f - e; };
    auto fade = [](Piece& piece, float e) { piece.alpha = int(std::lround(128.0f * (1.0f - e))); };
    w.push_back(Tiles("cards", 8, 6, diagonal(8), [](Piece& piece, float e) {
        piece.sx = std::cos(e * pi * 0.5f);  // turned edge-on
        if (e >= 1.0f) piece.sx = 0.0f;
    }));
    const std::vector<int> spiral = SpiralRanks(8, 6);
    auto spiralRank = [spiral](int i, int) { return spiral[std::size_t(i)]; };
    w.push_back(Tiles("spiralAlpha", 8, 6, spiralRank, fade));
    w.push_back(Tiles("spiralTiles", 8, 6, spiralRank, shrink));
    w.push_back(Tiles("tiles_1", 8, 6, diagonal(8), shrink));
    w.push_back(Tiles("tiles_alpha_1", 8, 6, byIndex, fade));
    w.push_back(Tiles("tiles_alpha_2", 8, 6, [](int i, int n) { return (i * 29) % n; }, fade));
    w.push_back(Tiles("xplode", 8, 6, [](int i, int) { return (i * 13) % 5; }, [](Piece& piece, float e) {
        Point c{0, 0};
        for (const Point& q : piece.corners) c.x += q.x / 4, c.y += q.y / 4;
        piece.dx = c.x * 2.5f * e;
        piece.dy = c.y * 2.5f * e;
        piece.angle = e * pi;
        piece.sx = piece.sy = 1.0f - 0.7f * e;
        if (e >= 1.0f) piece.alpha = 0;
    }));
    // Set B.
    w.push_back(Tiles("columns", 8, 1, byIndex, [](Piece& piece, float e) {
        const bool up = std::lround(piece.corners[0].x + kHalfWidth) / std::lround(2 * kHalfWidth / 8) % 2 == 0;
        piece.dy = (up ? 1.0f : -1.0f) * 2 * kHalfHeight * e;
    }));
    w.push_back({"flashKobroot", {{"screen", true, [](float p) {
                                       Piece piece = Whole();
                                       piece.alpha = int(std::lround(128.0f * (1.0f - Ease(p * 2.0f))));
                                       return std::vector<Piece>{piece};
                                   }},
                                  {"flash", false, [](float p) {
                                       Piece piece = Whole();
                                       // Up to white a third of the way, then away.
                                       const float a = p < 0.3f ? p / 0.3f : 1.0f - (p - 0.3f) / 0.7f;
                                       piece.alpha = int(std::lround(128.0f * std::clamp(a, 0.0f, 1.0f)));
                                       return std::vector<Piece>{piece};
                                   },
                                   true}}});
    w.push_back(Slide("right_wipe", 1, 0));
    w.push_back(Tiles("rows", 1, 6, byIndex, [](Piece& piece, float e) {
        const bool left = std::lround(kHalfHeight - piece.corners[0].y) / std::lround(2 * kHalfHeight / 6) % 2 == 0;
        piece.dx = (left ? -1.0f : 1.0f) * 2 * kHalfWidth * e;
    }));
    w.push_back(Slide("top_wipe", 0, 1));
    w.push_back(Triangles("triangles_1", 6, 4, [](Piece& piece, float e, int n) {
        piece.dy = -2.2f * kHalfHeight * e * e;  // falling
        piece.angle = (n % 2 ? 1.0f : -1.0f) * e * 2.0f;
    }));
    w.push_back(Triangles("triangles_2", 6, 4, [](Piece& piece, float e, int) { piece.sx = piece.sy = 1.0f - e; }));
    return w;
}

// A wipe's shader: its picture blended over the frame, without depth.
std::string WipeShader(const char* label, const char* picture) {
    return std::string("  <SHADER>\n    <PLABEL>") + label +
           "</PLABEL>\n"
           "    <GFX_RESOURCE>PreLit_Tex_Rsm</GFX_RESOURCE>\n"
           "    <RENDER_PASS>\n"
           "      <RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Fog</RENDERER>\n"
           "      <TEXTURE>\n"
           "        <LOAD_FILE>" +
           picture +
           "</LOAD_FILE>\n"
           "        <FILTER><MAG_FILTER>Linear</MAG_FILTER><MIN_FILTER>Linear</MIN_FILTER></FILTER>\n"
           "        <TCC>Rgb</TCC><TFX>Modulate</TFX>\n"
           "      </TEXTURE>\n"
           "      <CLAMP><WMS>Clamp</WMS><WMT>Clamp</WMT></CLAMP>\n"
           "      <ALPHA_BLEND><FORMULA>Cv = (( Cs - Cd ) * As ) + Cd</FORMULA></ALPHA_BLEND>\n"
           "      <DEPTH_TEST>Always</DEPTH_TEST>\n"
           "      <PRIM_FLAGS><PRIM>Triangle_Strip</PRIM><TME>On</TME><FGE>Off</FGE><ABE>On</ABE></PRIM_FLAGS>\n"
           "      <TRANSLUCENCY><TYPE>SemiTrans</TYPE></TRANSLUCENCY>\n"
           "    </RENDER_PASS>\n"
           "  </SHADER>\n";
}

const std::string kShaders = WipeShader("WipeScreen", "screenGrabT") + WipeShader("WipeSide", "WIPE_SIDE.pim");

bool WriteFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(out);
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
    return WriteFile(path, text.data(), text.size());
}

}  // namespace

int main(int argc, char** argv) {
    static const char* const kUsage =
        "usage: mkwipes OUT\n"
        "Writes the 18 screen wipes: OUT/wipes/NAMECon.xml, their mesh descriptions\n"
        "OUT/resources/global/wipes/NAME.xml and the elements' .vam animations.\n";
    if (HelpAsked(argc, argv) || argc != 2) return ShowUsage(kUsage, HelpAsked(argc, argv));
    const std::filesystem::path out = argv[1];
    const std::filesystem::path meshes = out / "resources" / "global" / "wipes";
    int written = 0;
    for (const Wipe& wipe : AllWipes()) {
        std::string description = "<?xml version=\"1.0\"?>\n<!-- Made by mkwipes: the " + wipe.name +
                                  " wipe. -->\n<MESHES>\n" + kShaders;
        std::string definition = "<?xml version=\"1.0\"?>\n<!-- Made by mkwipes. -->\n<WIPE>\n  <DEFINITION resfile=\"" +
                                 wipe.name + ".xml\">\n";
        for (const Part& part : wipe.parts) {
            const std::string label = wipe.name + "_" + part.name;
            VamFile vam(1, kPositionScale);
            for (int f = 0; f < kFrames; ++f) {
                MeshBuilder b(MeshBuilder::kTextured);
                for (const Piece& piece : part.shape(float(f) / float(kDone))) AddPiece(b, piece);
                vam.AddFrame({b.SubMeshBody(part.screen ? "screenGrabT" : "WIPE_SIDE.pim")});
            }
            const std::vector<std::uint8_t> bytes = vam.Bytes();
            if (!WriteFile(meshes / (label + ".vam"), bytes.data(), bytes.size())) {
                std::fprintf(stderr, "mkwipes: %s cannot be written\n", (meshes / (label + ".vam")).c_str());
                return 1;
            }
            description += "  <PRIM_MESH>\n    <LABEL>" + label +
                           "</LABEL>\n    <TYPE>VertAnimMesh</TYPE>\n    <SET_DIR>.</SET_DIR>\n    <LOAD_FILE>" +
                           label + ".vam</LOAD_FILE>\n    <SUB_MESH>\n      <SHADER_REF><SHADER_NAME>" +
                           (part.side ? "WipeSide" : "WipeScreen") +
                           "</SHADER_NAME></SHADER_REF>\n    </SUB_MESH>\n  </PRIM_MESH>\n";
            definition += std::string("    <ELEMENT type=\"") + (part.screen ? "screen" : "normal") + "\" label=\"" +
                          label + "\"/>\n";
        }
        description += "</MESHES>\n";
        definition += "  </DEFINITION>\n</WIPE>\n";
        if (!WriteText(meshes / (wipe.name + ".xml"), description) ||
            !WriteText(out / "wipes" / (wipe.name + "Con.xml"), definition)) {
            std::fprintf(stderr, "mkwipes: the %s wipe cannot be written\n", wipe.name.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("mkwipes: %d wipes in %s\n", written, out.c_str());
    return 0;
}
