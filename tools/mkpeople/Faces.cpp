// mkpeople faces: the painted layers generic faces and managers' heads are
// composed from, and the chunk lists that register them.
//
// Generic faces, 256 x 128 (the face's centre on column 128; the game
// mirrors the right half of the template and hair layers onto the left):
//   template   indices 1-63, a skin shading; its colour tables give 1-63
//              the skin of the race and tone and leave 64-127 black
//   face       indices 64-127: eyes, brows, nose and mouth (0 elsewhere);
//              its tables are black in 0-63, so the skin stays
//   facial hair, hair  32 and 64 colours of their own, index 0 clear
// Every picture is an RLE8 BMP of the middle tone; colour tables exist per
// tone and per hair colour. Managers' heads ("MANAGER_nn_*.bmp", 25 heads):
// the base and face share the base's 128 colours, hair and facial hair
// bring 32 each.
#include "common/IndexedBmpWriter.h"
#include "common/OutputFile.h"
#include "people/appearance/GenericHead.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using IndexedBmp::Rgb;
namespace fs = std::filesystem;

constexpr int kW = 256, kH = 128;
constexpr int kFaceColours = 128, kFacialColours = 32, kHairColours = 64;

struct Picture {
    std::vector<int> index = std::vector<int>(std::size_t(kW) * kH, 0);
    int& At(int x, int y) { return index[std::size_t(y) * kW + std::size_t(x)]; }
};

// A small hash for the grain of hair and stubble: the same every run.
double Grain(int x, int y, int seed) {
    unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u ^ unsigned(seed) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return double(h & 0xFFFF) / 65535.0;
}

// The distance from the face's centre column (the pictures are symmetric).
int Dx(int x) { return std::abs(x - kW / 2); }

Picture Template() {
    Picture p;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Light from the front: the middle of the face brightest, the
            // sides and the neck in shade.
            const double u = Dx(x) / 128.0, v = (y - 56) / 72.0;
            double light = 1.0 - 0.55 * u * u - 0.35 * v * v;
            if (y > 104) light -= 0.2 * (y - 104) / 24.0;
            p.At(x, y) = 1 + std::clamp(int(light * 62), 0, 62);
        }
    return p;
}

// Features of face f: eye spacing, brow weight, nose length and mouth
// width differ from face to face.
Picture Face(int f) {
    Picture p;
    const int eyeX = 22 + f % 4 * 2, eyeY = 52 + f % 3, brow = 2 + f % 2, mouthW = 14 + f % 5 * 2;
    const int noseEnd = 74 + f % 3 * 2;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int dx = Dx(x);
            const double ex = (dx - eyeX) / 9.0, ey = (y - eyeY) / 4.0;
            const double er = ex * ex + ey * ey;
            int v = 0;
            if (er < 1.0) {
                const double ir = std::hypot(dx - eyeX, y - eyeY);
                v = ir < 1.6 ? 66 : ir < 3.6 ? 65 : 64;  // pupil, iris, white
            } else if (y >= eyeY - 9 - brow && y < eyeY - 8 && dx > eyeX - 10 && dx < eyeX + 11) {
                v = 67 + std::min(3, (dx - eyeX + 10) / 6);
            } else if (dx < 4 && y > eyeY + 4 && y < noseEnd) {
                v = 80 + std::min(15, (y - eyeY) / 2);  // the nose's shadow
            } else if (dx < 8 && y >= noseEnd && y < noseEnd + 3) {
                v = 90;  // nostrils
            } else if (dx < mouthW && std::abs(y - (noseEnd + 12)) < 3 - dx * 2 / std::max(1, mouthW)) {
                v = 71 + std::min(8, std::abs(y - (noseEnd + 12)) * 3 + dx / 4);
            }
            p.At(x, y) = v;
        }
    return p;
}

// Facial hair by kind (1 beard, 2-3 goatees, 4 moustache, 5 stubble); a
// lighter image colour is painted with less contrast.
Picture FacialHair(int kind, bool light) {
    Picture p;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int dx = Dx(x);
            const bool jaw = y > 84 && y < 118 && dx < 46 - (y - 84) / 3 && !(dx < 14 && y > 88 && y < 94);
            const bool chin = y > 96 && y < 118 && dx < 12;
            const bool lip = y > 80 && y < 86 && dx < 18;
            bool on = false;
            double density = 1.0;
            switch (kind) {
            case 1: on = jaw || lip; break;
            case 2: on = chin; break;
            case 3: on = chin || lip; break;
            case 4: on = lip; break;
            case 5: on = jaw || lip, density = 0.35; break;
            default: break;
            }
            if (!on || Grain(x, y, kind) > density) continue;
            const double g = Grain(x, y, 7 + kind);
            p.At(x, y) = 1 + std::clamp(int((light ? 0.4 + 0.6 * g : g) * 30), 0, 30);
        }
    return p;
}

// Hair textures: HAIR00 short and tight, HAIR01 brushed back, HAIR02 long
// at the sides, HAIR03 short with a parting, HAIR04 thin on top, HAIR06 a
// strip along the middle.
Picture Hair(const std::string& texture, bool light, int colours) {
    Picture p;
    const int kind = texture.back() - '0';
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int dx = Dx(x);
            bool on = false;
            switch (kind) {
            case 0: on = y < 30 + dx / 8 && dx < 110; break;
            case 1: on = y < 34 + dx / 6 && dx < 112; break;
            case 2: on = (y < 36 && dx < 118) || (dx > 60 && dx < 118 && y < 100); break;
            case 3: on = y < 32 + dx / 7 && dx < 112 && !(dx < 2 && y < 26); break;
            case 4: on = y < 30 + dx / 8 && dx > 40 && dx < 110; break;
            case 6: on = y < 40 && dx < 10; break;
            default: on = y < 30; break;
            }
            if (!on) continue;
            // Strands: streaks along the brushing direction.
            const double streak = kind == 1 ? Grain(x / 2, y / 6, kind) : Grain(x / 3, y / 2, kind);
            const double g = 0.6 * streak + 0.4 * Grain(x, y, kind + 11);
            p.At(x, y) = 1 + std::clamp(int((light ? 0.35 + 0.65 * g : g) * (colours - 2)), 0, colours - 2);
        }
    return p;
}

Rgb Scale(Rgb c, double k) {
    auto s = [&](std::uint8_t v) { return std::uint8_t(std::clamp(int(std::lround(v * k)), 0, 255)); };
    return {s(c.r), s(c.g), s(c.b)};
}

// Entries from..from+count-1 a ramp of c from dark to light; the rest black.
std::vector<Rgb> Ramp(Rgb c, int size, int from, int count, double low, double high) {
    std::vector<Rgb> t(static_cast<std::size_t>(size));
    for (int i = 0; i < count; ++i) t[std::size_t(from + i)] = Scale(c, low + (high - low) * i / std::max(1, count - 1));
    return t;
}

Rgb Skin(Race race, int tone) {
    static const Rgb kSkins[RACE_COUNT] = {{232, 196, 168}, {214, 170, 132}, {146, 100, 70},  {104, 70, 50},  {204, 158, 118},
                                           {234, 200, 160}, {236, 204, 170}, {192, 142, 104}, {206, 162, 122}};
    static const double kTones[3] = {1.08, 1.0, 0.84};
    return Scale(kSkins[race], kTones[tone]);
}

Rgb HairColour(const std::string& name) {
    static const std::pair<const char*, Rgb> kColours[] = {
        {"BLACK", {34, 28, 24}},  {"BROWN", {92, 62, 38}},     {"GINGER", {176, 94, 42}}, {"GREY", {156, 154, 150}},
        {"BLONDE", {222, 190, 122}}, {"BLEACH", {238, 228, 196}}, {"LBROWN", {142, 102, 62}}};
    for (const auto& [n, c] : kColours)
        if (name == n) return c;
    return {128, 128, 128};
}

std::vector<Rgb> TemplateTable(Race race, int tone) { return Ramp(Skin(race, tone), kFaceColours, 1, 63, 0.45, 1.08); }

std::vector<Rgb> FaceTable(Race race, int tone) {
    std::vector<Rgb> t(kFaceColours);
    const Rgb skin = Skin(race, tone);
    static const Rgb kIris[3] = {{70, 110, 160}, {96, 70, 40}, {60, 42, 28}};
    t[64] = {236, 236, 230};
    t[65] = kIris[race == RACE_WHITE || race == RACE_SAMERICAN ? 0 : race == RACE_MED || race == RACE_MIDEAST ? 1 : 2];
    t[66] = {12, 10, 10};
    for (int i = 0; i < 4; ++i) t[std::size_t(67 + i)] = Scale(skin, 0.32 + 0.04 * i);
    for (int i = 0; i < 9; ++i) t[std::size_t(71 + i)] = Scale(Rgb{skin.r, std::uint8_t(skin.g * 0.72), std::uint8_t(skin.b * 0.72)}, 0.7 + 0.04 * i);
    for (int i = 0; i < 16; ++i) t[std::size_t(80 + i)] = Scale(skin, 0.78 + 0.01 * i);
    return t;
}

struct Writer {
    fs::path root;   // the output folder
    fs::path lists;  // the chunk lists' folder
    std::vector<std::string> generic, managers;
    bool ok = true;

    // Writes bytes under the registry name (relative to root) and lists it.
    void Add(std::vector<std::string>& list, const char* tag, const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string rel = name;
        while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
        const fs::path file = root / rel;
        fs::create_directories(file.parent_path());
        if (!WriteOutputFile(file.string(), bytes.data(), bytes.size())) {
            std::fprintf(stderr, "mkpeople: cannot write %s\n", file.string().c_str());
            ok = false;
        }
        list.push_back(std::string(tag) + " " + name + " " + fs::absolute(file).generic_string());
    }
    void Bmp(std::vector<std::string>& list, const char* tag, const std::string& name, const Picture& p,
             const std::vector<Rgb>& palette, int colours) {
        Add(list, tag, name, IndexedBmp::EncodeBmp(kW, kH, 8, 1, p.index, palette, std::uint32_t(colours)));
    }
    bool WriteList(const char* name, const std::vector<std::string>& list) {
        std::string text = "# Made by mkpeople faces.\n";
        for (const std::string& line : list) text += line + "\n";
        fs::create_directories(lists);
        return WriteOutputFile((lists / name).string(), text.data(), text.size());
    }
};

std::string Folder(const char* name) { return std::string(kGenericHeadTextureFolder) + name; }

void GenericFaces(Writer& w) {
    for (int r = 0; r < RACE_COUNT; ++r) {
        GenericHeadInfo info;
        info.m_Race = Race(r);
        char image[128], palette[128], tone1[128], tone2[128];
        std::set<std::string> images;
        auto each = [&](int layer, auto&& paint, auto&& table, int colours) {
            for (int tone = 0; tone < 3; ++tone) {
                info.m_Tone = tone;
                if (!GetGenericHeadLayerNames(info, layer, image, palette, tone1, tone2)) continue;
                const std::vector<Rgb> colourTable = table();
                if (images.insert(image).second) w.Bmp(w.generic, "hbmp", Folder(image), paint(), colourTable, colours);
                w.Add(w.generic, "hact", Folder(palette), IndexedBmp::EncodeAct(colourTable));
            }
        };
        each(3, [] { return Template(); }, [&] { return TemplateTable(info.m_Race, info.m_Tone); }, kFaceColours);
        for (int f = 0; f < GetNumFaces(info.m_Race); ++f) {
            info.m_Face = std::uint8_t(f);
            each(0, [&] { return Face(f); }, [&] { return FaceTable(info.m_Race, info.m_Tone); }, kFaceColours);
        }
        for (int c = 0; c < GenericHeadTables::kHairColours; ++c) {
            const std::string own = GetHairColourName(info, c, false), shown = GetHairColourName(info, c, true);
            const bool light = shown != "BLACK";
            for (int kind = 1; kind <= 5; ++kind) {
                info.m_FacialHair = kind;
                info.m_FacialHairColour = std::uint8_t(c);
                each(1, [&] { return FacialHair(kind, light); },
                     [&] { return Ramp(HairColour(own), kFacialColours, 1, 31, 0.55, 1.15); }, kFacialColours);
            }
            info.m_HairColour = std::uint8_t(c);
            std::set<std::string> textures;
            for (int s = 0; s < GetNumHairStyles(info.m_Race); ++s) {
                const char* texture = GetHairTextureName(info, s);
                if (texture == nullptr || !textures.insert(texture).second) continue;
                info.m_HairStyle = std::uint8_t(s);
                each(2, [&] { return Hair(texture, light, kHairColours); },
                     [&] { return Ramp(HairColour(own), kHairColours, 1, 63, 0.5, 1.2); }, kHairColours);
            }
        }
    }
}

// Managers' heads: 25 models, skins and hair colours by model number.
void ManagerHeads(Writer& w) {
    static const Race kSkins[5] = {RACE_WHITE, RACE_MED, RACE_BLACK, RACE_WHITE, RACE_MIDEAST};
    static const char* const kHair[5] = {"BLACK", "BROWN", "GREY", "GREY", "BLONDE"};
    for (int n = 1; n <= 25; ++n) {
        const Race race = kSkins[n % 5];
        std::vector<Rgb> colours = TemplateTable(race, n % 3);
        const std::vector<Rgb> features = FaceTable(race, n % 3);
        std::copy(features.begin() + 64, features.end(), colours.begin() + 64);
        char name[96];
        auto path = [&](const char* part) {
            std::snprintf(name, sizeof name, "%sMANAGER_%02d_%s.bmp", kManagerHeadTextureFolder, n, part);
            return std::string(name);
        };
        w.Bmp(w.managers, "xbmp", path("BALD"), Template(), colours, kFaceColours);
        w.Bmp(w.managers, "xbmp", path("FACE"), Face(n), colours, kFaceColours);
        const std::vector<Rgb> hair = Ramp(HairColour(kHair[n % 5]), kFacialColours, 1, 31, 0.5, 1.2);
        // Receded: the thin texture; full: brushed back.
        w.Bmp(w.managers, "xbmp", path("RECEDED"), Hair("HAIR04", false, kFacialColours), hair, kFacialColours);
        w.Bmp(w.managers, "xbmp", path("FULL"), Hair("HAIR01", false, kFacialColours), hair, kFacialColours);
        w.Bmp(w.managers, "xbmp", path("MOUSTACHE"), FacialHair(4, false), hair, kFacialColours);
        w.Bmp(w.managers, "xbmp", path("BEARD"), FacialHair(1, false), hair, kFacialColours);
    }
}

}  // namespace

// Writes the layers under out/layers and the lists
// out/pack/chunks/genericheadtextures and managertextures, which name them
// by absolute path: only the chunk files made from the lists go on the
// disc.
bool WriteFaces(const fs::path& out) {
    Writer w{out / "layers", out / "pack" / "chunks", {}, {}};
    GenericFaces(w);
    ManagerHeads(w);
    return w.ok && w.WriteList("genericheadtextures.chunks", w.generic) && w.WriteList("managertextures.chunks", w.managers);
}
