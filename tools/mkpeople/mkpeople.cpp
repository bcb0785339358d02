// mkpeople: writes the people's appearance data.
//
//   mkpeople kits OUTDIR    the layered kit templates (".lyr2") under
//                           OUTDIR/resources/global/kits/ (outfield and
//                           keeper, "SHIRT_SHORTS" and "SLEEVE_SOCKS") and
//                           the flag template OUTDIR/resources/global/Flags/flags.lyr2
//                           and the managers' layered tops (suit jacket,
//                           shirt and tie, puffer jacket; four variations
//                           each) under OUTDIR/resources/entity/manager/
//   mkpeople faces OUTDIR   the generic faces' and managers' heads' layers
//                           (OUTDIR/layers) and their chunk lists
//                           (OUTDIR/pack/chunks; see Faces.cpp)
//
//   mkpeople bodies SKELETON.txt OUTDIR
//                           the body meshes over the skeleton's bind pose
//                           under OUTDIR/resources/entity/player/bodies/:
//                           per level (suffix "_high", "_mid", "_low",
//                           "_4N") the hard pieces (".hsm": SHIRT_TORSO,
//                           SHORTS_SHIRT_IN, the sleeves, arms, legs, boots
//                           and HEAD (the face picture wrapped round it),
//                           BK_SHIRT_NAME and BK_SHIRT_NUMBER (the back
//                           print); "TORSO_LOW" ... and
//                           "HEAD_LOW" at level 2, "PLAYER_4N" at 3), the soft fists
//                           LF_FIST and RT_FIST at the near two (".ssm",
//                           layouts 0 and 2) and SHADOW (".sha") at each
//
// Kit texture layout, 256 x 256: "SHIRT_SHORTS" has the shirt body in rows
// 0-153 (front left, back right of column 128) and the shorts below;
// "SLEEVE_SOCKS" the sleeves in columns 0-175 and the socks right of them.
// The base is a soft shading with folds and seams; each layer group has a
// mask per variant id the world's kits use:
//   shirt group 0: 0 the whole shirt, 1-12 patterns (stripes, hoops, sash,
//     halves ...), 13-25 reserved plain, 26-36 trims (side panels, shoulder
//     bands, cuffs); group 1: 0 the shorts, 1-7 side stripes; group 2
//     (collar): 0-20 collar shapes.
//   sleeve group 0: 0 the sleeves, 1-7 cuffs and bands, then the number
//     print last; group 1: 0 the socks, 1-7 tops and hoops.
// Flags, 64 x 32, group 0: 0 the field, 1-15 stripes and crosses, 16-30
// emblems.
#include "common/HelpOption.h"
#include "mkpeople/BodyWriter.h"
#include "people/appearance/LayerTemplateWriter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Shape = std::function<int(int x, int y)>;  // coverage 0-255 of a texel

LayerTemplateMask MakeMask(int w, int h, const Shape& shape) {
    LayerTemplateMask m;
    m.coverage.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int c = shape(x, y);
            m.coverage[std::size_t(y) * std::size_t(w) + std::size_t(x)] = std::uint8_t(c < 0 ? 0 : c > 255 ? 255 : c);
        }
    return m;
}

// Soft-edged band: full inside [a, b), fading over 1.5 texels.
int Band(double v, double a, double b) {
    const double inside = std::min(v - a, b - v);
    if (inside >= 0.75) return 255;
    if (inside <= -0.75) return 0;
    return int((inside + 0.75) / 1.5 * 255);
}

std::vector<std::uint8_t> Base(int w, int h, const std::function<double(int, int)>& light) {
    std::vector<std::uint8_t> base(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = int(std::lround(std::clamp(light(x, y), 0.0, 255.0)));
            for (int c = 0; c < 3; ++c) base[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3 + c] = std::uint8_t(v);
        }
    return base;
}

// Folds: slow waves of light, a seam every so often a little darker.
double ClothLight(int x, int y, int seamEvery) {
    double v = 205 + 18 * std::sin(x * 0.09 + std::sin(y * 0.05) * 1.5) + 10 * std::cos(y * 0.13 + x * 0.02);
    if (seamEvery > 0 && (x % seamEvery == 0 || x % seamEvery == seamEvery - 1)) v -= 45;
    return v;
}

// Digits of a 3 x 5 block font, for the number print.
const char* const kDigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                 "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                 "111101111101111", "111101111001111"};
int Digit(int d, int x, int y, int x0, int y0, int scale) {
    const int gx = (x - x0) / scale, gy = (y - y0) / scale;
    if (x < x0 || y < y0 || gx >= 3 || gy >= 5) return 0;
    return kDigits[d][gy * 3 + gx] == '1' ? 255 : 0;
}

LayerTemplateSource ShirtShorts(bool keeper) {
    const int W = 256, H = 256, shirtRows = 154;
    LayerTemplateSource s;
    s.width = W;
    s.height = H;
    s.base = Base(W, H, [&](int x, int y) {
        double v = ClothLight(x, y, y < shirtRows ? 128 : 0);
        if (y == shirtRows || y == shirtRows - 1) v -= 60;  // the waistband seam
        if (keeper && y < shirtRows && (x / 8 + y / 8) % 2 == 0) v -= 8;  // padded weave
        return v;
    });
    std::vector<LayerTemplateMask> body, shorts, collar;
    const auto inShirt = [&](int y) { return y < shirtRows; };
    for (int v = 0; v <= 36; ++v) {
        Shape shape;
        if (v == 0 || (v >= 13 && v <= 25)) {
            shape = [&](int, int y) { return inShirt(y) ? 255 : 0; };
        } else if (v <= 12) {
            const int kind = (v - 1) % 6, size = 8 + 4 * ((v - 1) / 6);
            shape = [=, &inShirt](int x, int y) {
                if (!inShirt(y)) return 0;
                switch (kind) {
                case 0: return Band(x % (3 * size), 0, size);                // vertical stripes
                case 1: return Band(y % (3 * size), 0, size);                // hoops
                case 2: return Band(double(x % 128) - y * 0.8, 20, 20 + 2.5 * size);  // sash
                case 3: return Band(x % 128, 0, 64);                         // halves
                case 4: return Band(x % size, 0, 2);                         // pinstripes
                default: return Band(y, 60, 60 + 3 * size);                  // chest band
                }
            };
        } else {
            const int kind = (v - 26) % 4;
            shape = [=, &inShirt](int x, int y) {
                if (!inShirt(y)) return 0;
                switch (kind) {
                case 0: return Band(x % 128, 0, 10) | Band(x % 128, 118, 128);  // side panels
                case 1: return Band(y, 0, 12);                                 // shoulder band
                case 2: return Band(y, shirtRows - 10, shirtRows);             // hem
                default: return Band(x % 128, 60, 68) * Band(y, 0, 60) / 255;  // placket
                }
            };
        }
        body.push_back(MakeMask(W, H, shape));
    }
    for (int v = 0; v < 8; ++v)
        shorts.push_back(MakeMask(W, H, [=](int x, int y) {
            if (y < shirtRows) return 0;
            if (v == 0) return 255;
            return Band(x % 128, 0, 4.0 + v * 2) | Band(y, H - 6, H);
        }));
    for (int v = 0; v <= 20; ++v)
        collar.push_back(MakeMask(W, H, [=](int x, int y) {
            const int cx = x % 128;
            const double depth = 5 + (v % 5) * 2;  // crew to deep V
            if (v % 2 == 0) return Band(y, 0, depth) * Band(cx, 40, 88) / 255;
            return Band(y + std::abs(cx - 64) * 0.4, 0, depth + 8) * Band(cx, 36, 92) / 255;
        }));
    s.groups = {body, shorts, collar};
    return s;
}

LayerTemplateSource SleeveSocks(bool keeper) {
    const int W = 256, H = 256, split = 176;
    LayerTemplateSource s;
    s.width = W;
    s.height = H;
    s.base = Base(W, H, [&](int x, int y) {
        double v = ClothLight(x, y, x < split ? 88 : 40);
        if (x == split || x == split - 1) v -= 60;
        if (keeper && x < split && y > 200) v -= 15;  // elbow pads
        return v;
    });
    std::vector<LayerTemplateMask> sleeves, socks;
    for (int v = 0; v < 8; ++v)
        sleeves.push_back(MakeMask(W, H, [=](int x, int y) {
            if (x >= split) return 0;
            if (v == 0) return 255;
            if (v <= 3) return Band(y, H - 8.0 * v, H);                // cuffs
            if (v <= 5) return Band(x % 88, 0, 6.0 * (v - 3));          // arm stripes
            return Band(y, 0, 16.0 * (v - 5));                          // shoulders
        }));
    // The number print: "10" on the back panel of the sleeve sheet.
    sleeves.push_back(MakeMask(W, H, [](int x, int y) { return Digit(1, x, y, 30, 40, 12) | Digit(0, x, y, 80, 40, 12); }));
    for (int v = 0; v < 8; ++v)
        socks.push_back(MakeMask(W, H, [=](int x, int y) {
            if (x < split) return 0;
            if (v == 0) return 255;
            if (v <= 4) return Band(y % 64, 0, 4.0 * v + 4);  // hoops and tops
            return Band(y, 0, 30);
        }));
    s.groups = {sleeves, socks};
    return s;
}

LayerTemplateSource Flags() {
    const int W = 64, H = 32;
    LayerTemplateSource s;
    s.width = W;
    s.height = H;
    s.base = Base(W, H, [](int x, int y) { return 215 + 20 * std::sin(x * 0.2 + y * 0.05); });
    std::vector<LayerTemplateMask> g;
    for (int v = 0; v <= 30; ++v)
        g.push_back(MakeMask(W, H, [=](int x, int y) {
            if (v == 0) return 255;
            if (v <= 15) {
                switch ((v - 1) % 5) {
                case 0: return Band(x, 21.0 + (v - 1) / 5 * 11, 43);       // vertical tricolour middle
                case 1: return Band(y, 11, 21);                            // horizontal band
                case 2: return Band(x, 18, 26) | Band(y, 12, 20);          // cross
                case 3: return Band(y - x * 0.5, -100, 0);                 // diagonal half
                default: return Band(y, 0, 16) * Band(x, 0, 28) / 255;     // canton
                }
            }
            const double cx = 32, cy = 16, r = 5 + (v - 16) % 5 * 1.5;
            const double d = std::hypot(x - cx, y - cy);
            if ((v - 16) % 3 == 0) return Band(d, 0, r);                    // disc
            if ((v - 16) % 3 == 1) return Band(d, r - 2, r);                // ring
            return Band(std::abs(x - cx) + std::abs(y - cy), 0, r + 2);     // diamond
        }));
    s.groups = {g};
    return s;
}

// The managers' layered tops, 256 x 256, each bone's box wearing the whole
// picture: group 0 variant 0 is the cloth the team's colour paints; where
// it leaves the base showing, the base's own light grey makes the lines.
// Four variations of each garment (the world's managers wear 0-3):
//   suit jacket: plain, pinstripe, windowpane check, twill;
//   shirt (with tie): plain, fine stripes, wide stripes, gingham;
//   puffer jacket: quilted bands of three widths, and diamonds.
enum class Garment { kSuit, kShirt, kPuffer };

bool Write(const std::filesystem::path& path, const LayerTemplateSource& source);

LayerTemplateSource ManagerCloth(Garment garment, int variation) {
    const int W = 256, H = 256;
    LayerTemplateSource s;
    s.width = W;
    s.height = H;
    s.base = Base(W, H, [&](int x, int y) {
        double v = ClothLight(x, y, 0);
        if (garment == Garment::kSuit && variation == 3) v -= 14 * (((x + y) / 3) % 2);  // twill
        if (garment == Garment::kPuffer) {
            // Quilted: each band swells in the middle, its stitched seam dark.
            const double band = variation == 3 ? 32 : 20 + 8 * variation;
            const double along = variation == 3 ? std::fmod(y + std::abs(std::fmod(x, 2 * band) - band), band)
                                                : std::fmod(y, band);
            v = 150 + 80 * std::sin(along / band * 3.14159265);
        }
        return v;
    });
    // The lines left unpainted: light cloth of their own.
    const auto lines = [&](int x, int y) {
        switch (garment) {
        case Garment::kSuit:
            if (variation == 1) return x % 16 == 0;
            if (variation == 2) return x % 40 == 0 || y % 40 == 0;
            return false;
        case Garment::kShirt:
            if (variation == 1) return x % 8 < 2;
            if (variation == 2) return x % 24 < 10;
            if (variation == 3) return (x % 16 < 8) != (y % 16 < 8);
            return false;
        default: return false;
        }
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (lines(x, y))
                for (int c = 0; c < 3; ++c) s.base[(std::size_t(y) * W + std::size_t(x)) * 3 + std::size_t(c)] = 228;
    // Gingham paints its light squares at half strength: a check of three tones.
    const bool gingham = garment == Garment::kShirt && variation == 3;
    s.groups = {{MakeMask(W, H, [&](int x, int y) { return lines(x, y) ? (gingham ? 110 : 0) : 255; })}};
    return s;
}

bool WriteManagerClothes(const std::filesystem::path& out) {
    const std::filesystem::path dir = out / "resources/entity/manager";
    const struct {
        Garment garment;
        const char* file;
    } garments[] = {{Garment::kSuit, "SUIT_JACKET"}, {Garment::kShirt, "SMART_SHIRT_TIE"}, {Garment::kPuffer, "PUFFER_JACKET"}};
    for (const auto& g : garments)
        for (int variation = 0; variation < 4; ++variation) {
            char name[48];
            std::snprintf(name, sizeof name, "%s_%2.2d.lyr2", g.file, variation + 1);
            if (!Write(dir / name, ManagerCloth(g.garment, variation))) return false;
        }
    return true;
}

bool Write(const std::filesystem::path& path, const LayerTemplateSource& source) {
    std::filesystem::create_directories(path.parent_path());
    const std::vector<std::uint8_t> bytes = WriteLayerTemplate(source);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "mkpeople: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WriteFaces(const std::filesystem::path& out);

int main(int argc, char** argv) {
    const char* const usage =
        "usage: mkpeople kits OUTDIR | mkpeople faces OUTDIR | mkpeople bodies SKELETON.txt OUTDIR |\n"
        "       mkpeople cutscene SKELETON.txt OUTDIR\n";
    if (HelpAsked(argc, argv)) return ShowUsage(usage, true);
    if (argc == 4 && std::string(argv[1]) == "bodies") return WriteBodies(argv[2], argv[3]) ? 0 : 1;
    if (argc == 4 && std::string(argv[1]) == "cutscene") return WriteCutsceneClothes(argv[2], argv[3]) ? 0 : 1;
    if (argc != 3 || (std::string(argv[1]) != "kits" && std::string(argv[1]) != "faces")) return ShowUsage(usage, false);
    const std::filesystem::path out = argv[2];
    if (std::string(argv[1]) == "faces") return WriteFaces(out) ? 0 : 1;
    const std::filesystem::path kits = out / "resources/global/kits";
    bool ok = Write(kits / "SHIRT_SHORTS.lyr2", ShirtShorts(false)) && Write(kits / "SLEEVE_SOCKS.lyr2", SleeveSocks(false)) &&
              Write(kits / "KEEPER_SHIRT_SHORTS.lyr2", ShirtShorts(true)) &&
              Write(kits / "KEEPER_SLEEVE_SOCKS.lyr2", SleeveSocks(true)) &&
              Write(out / "resources/global/Flags/flags.lyr2", Flags()) && WriteManagerClothes(out);
    return ok ? 0 : 1;
}
