// mkpim: writes ".pim" images (a 16-byte header, the CLUT in plain index
// order for the indexed formats, the texels in the order the GS takes them
// in a host-to-local transfer, then the mip levels) from PNG files or from
// built-in generators.
//
//   mkpim LIST OUTDIR     every line of LIST is
//                           OUT FORMAT GENERATOR [WIDTH HEIGHT] [ARGS...] [clut16] [mips N]
//   mkpim OUT FORMAT GENERATOR ...   one image
//
// FORMAT: ct32 ct24 ct16 t8 t4 (".pim"), or the layers that kits and heads
// are composed from: bmp8 bmp4 (uncompressed Windows BMP, 40-byte
// information header, palette in first-use order), rle8 rle4 (the same
// compressed, rows bottom up), act act4 (the palette as an ACT colour table
// of 256 or 16 red, green, blue triples). GENERATOR:
//   png FILE           the PNG's pixels (relative to LIST's folder)
//   stripes W H        eight vertical stripes: white, yellow, cyan, green,
//                      magenta, red, blue, black
//   checker W H SIZE   black and white squares of SIZE pixels
//   flat W H R G B     one colour, opaque
//   gradient W H       red across, green down
//   sky W H R0 G0 B0 R1 G1 B1 C   a sky from the top colour to the horizon's
//                      at the foot, soft clouds of strength C (0-255) on it
//   ball W H           a white ball with dark patches, see-through outside
//   net W H            a white net, see-through holes
//   blades W H N       N grass blades (short upright strokes in three light
//                      greens) scattered over a see-through ground, the
//                      same every time; tiles seamlessly
//   mipcolours W H N   level i of N + 1 a flat colour of its own (red,
//                      green, blue, yellow, ...)
//   eightcluts W H     a palette chart with eight CLUTs (t8, 128 x 128)
//   text W H WORDS...  white letters of a built-in 8 x 8 font on black (the
//                      words run to the end of the line)
//   bands W H N H1..HN LINES   N pages stacked from the top, page i Hi lines
//                      tall on a light background of its own, its words
//                      in dark letters four times the font's size, centred;
//                      the pages' words are parted by '|'
//   layer W H          a kit layer of 12 colours: hoops, a sash and a
//                      dithered trim (long runs and lone pixels)
//   kit W H            a kit picture: vertical stripes under a soft shading,
//                      with a badge of fine detail at (W/8, H/8) of W/4 x
//                      H/4 (true colour, for the quantizers)
//   badge W H N        a club's shield (field colour by N, a white chief,
//                      a black pale or bend) on opaque black, the kits'
//                      clear key
//   poster W H LINES   a light pitch of mown stripes with the words in dark
//                      letters twice the font's size, centred; lines are
//                      parted by '|'
//   brand W H R G B R2 G2 B2 WORDS   an advert: the words in colour 2 over
//                      colour 1 with a lighter band at the top and a darker
//                      one at the foot, the words as large as fit, drawn by
//                      FreeType with the font the environment's MKPIM_FONT
//                      names (DejaVu Sans Bold when unset)
//   panel W H R G B    a screen's background: the colour, darker towards the
//                      foot, with a faint grid of lamps
//   frame W H R G B    a screen's frame: a bevelled border of the colour
//                      round a black middle
//   crowdhead W H R G B R2 G2 B2   a crowd fan's head on the face picture's
//                      layout (the face's middle at W/2, the back where 0
//                      and W meet, the crown on top): skin of colour 1,
//                      hair of colour 2 over the crown and the back, dark
//                      eyes and a mouth
// Colours are given with 0-255 alpha and written with the GS's 0x80 as
// opaque. Lines starting with '#' are comments.
#include "common/HelpOption.h"
#include "common/IndexedBmpWriter.h"
#include "common/OutputFile.h"

#include <png.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator<(const Rgba& o) const { return Key() < o.Key(); }
    bool operator==(const Rgba& o) const { return Key() == o.Key(); }
    std::uint32_t Key() const { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24; }
};

struct Picture {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
    Rgba& At(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

struct Request {
    std::string format;
    std::vector<Picture> levels;     // base first
    std::vector<std::vector<Rgba>> extraCluts;  // CLUTs 2-8 (entries by index of the first)
    bool clut16 = false;
};

// Glyphs of the built-in font, rows top to bottom, bit 7 leftmost.
const std::map<char, std::uint64_t>& Font() {
    static const std::map<char, std::uint64_t> font = {
        {'0', 0x3C666E7666663C00}, {'1', 0x1838181818187E00}, {'2', 0x3C66060C18307E00},
        {'3', 0x3C66061C06663C00}, {'4', 0x0C1C3C6C7E0C0C00}, {'5', 0x7E607C0606663C00},
        {'6', 0x3C607C6666663C00}, {'7', 0x7E060C1830303000}, {'8', 0x3C66663C66663C00},
        {'9', 0x3C66663E060C3800}, {'A', 0x183C66667E666600}, {'B', 0x7C66667C66667C00},
        {'C', 0x3C66606060663C00}, {'D', 0x786C6666666C7800}, {'E', 0x7E60607C60607E00},
        {'F', 0x7E60607C60606000}, {'G', 0x3C66606E66663E00}, {'H', 0x6666667E66666600},
        {'I', 0x7E18181818187E00}, {'J', 0x1E0C0C0C0C6C3800}, {'K', 0x666C7870786C6600},
        {'L', 0x6060606060607E00}, {'M', 0x63777F6B63636300}, {'N', 0x66767E7E6E666600},
        {'O', 0x3C66666666663C00}, {'P', 0x7C66667C60606000}, {'Q', 0x3C6666666A6C3600},
        {'R', 0x7C66667C6C666600}, {'S', 0x3C66603C06663C00}, {'T', 0x7E18181818181800},
        {'U', 0x6666666666663C00}, {'V', 0x66666666663C1800}, {'W', 0x6363636B7F776300},
        {'X', 0x66663C183C666600}, {'Y', 0x6666663C18181800}, {'Z', 0x7E060C1830607E00},
        {'-', 0x0000007E00000000}, {'.', 0x0000000000181800}, {':', 0x0018180018180000},
        {' ', 0},
    };
    return font;
}

Picture Blank(int w, int h, Rgba fill = {}) {
    Picture p;
    p.width = w;
    p.height = h;
    p.pixels.assign(std::size_t(w) * std::size_t(h), fill);
    return p;
}

const Rgba kStripes[8] = {{255, 255, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {0, 255, 0, 255},
                          {255, 0, 255, 255},   {255, 0, 0, 255},   {0, 0, 255, 255},   {0, 0, 0, 255}};

bool ReadPng(const std::string& path, Picture& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    out = Blank(int(image.width), int(image.height));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) return false;
    return true;
}

Picture Half(const Picture& p) {
    Picture h = Blank(std::max(p.width / 2, 1), std::max(p.height / 2, 1));
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x) {
            unsigned s[4] = {};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const Rgba& c = p.pixels[std::size_t(std::min(2 * y + dy, p.height - 1)) * std::size_t(p.width) +
                                             std::size_t(std::min(2 * x + dx, p.width - 1))];
                    s[0] += c.r, s[1] += c.g, s[2] += c.b, s[3] += c.a;
                }
            h.At(x, y) = Rgba{std::uint8_t(s[0] / 4), std::uint8_t(s[1] / 4), std::uint8_t(s[2] / 4), std::uint8_t(s[3] / 4)};
        }
    return h;
}

// The rest of the line's words, in parts parted by '|'.
std::vector<std::string> Parts(std::istringstream& args) {
    std::vector<std::string> parts(1);
    std::string word;
    while (args >> word) {
        if (word == "|") {
            parts.emplace_back();
            continue;
        }
        parts.back() += (parts.back().empty() ? "" : " ") + word;
    }
    return parts;
}

// Lines of the built-in font at `scale`, each centred across the picture,
// the block centred in the rows [top, top + height).
void DrawWords(Picture& p, const std::vector<std::string>& lines, int scale, int top, int height, Rgba ink) {
    const int lineHeight = 12 * scale;
    int y0 = top + (height - int(lines.size()) * lineHeight) / 2;
    for (const std::string& line : lines) {
        const int x0 = (p.width - int(line.size()) * 8 * scale) / 2;
        for (std::size_t c = 0; c < line.size(); ++c) {
            char ch = line[c];
            if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
            const auto it = Font().find(ch);
            const std::uint64_t glyph = it != Font().end() ? it->second : 0;
            for (int gy = 0; gy < 8 * scale; ++gy)
                for (int gx = 0; gx < 8 * scale; ++gx) {
                    const int x = x0 + int(c) * 8 * scale + gx, y = y0 + gy;
                    if (x >= 0 && y >= top && x < p.width && y < top + height &&
                        (glyph >> ((7 - gy / scale) * 8 + (7 - gx / scale)) & 1))
                        p.At(x, y) = ink;
                }
        }
        y0 += lineHeight;
    }
}

// The words drawn by FreeType as large as fit inside the picture's middle
// (90% of its width, 70% of its height), centred, blended in ink.
bool DrawFontWords(Picture& p, const std::string& words, Rgba ink, std::string& error) {
    const char* env = std::getenv("MKPIM_FONT");
    const std::string font = env != nullptr && env[0] != '\0' ? env : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    FT_Library library;
    if (FT_Init_FreeType(&library)) {
        error = "FreeType did not start";
        return false;
    }
    FT_Face face;
    if (FT_New_Face(library, font.c_str(), 0, &face)) {
        FT_Done_FreeType(library);
        error = font + " is not a font FreeType reads";
        return false;
    }
    // Measure at a trial size, then scale to fit.
    auto measure = [&](int pixels, int* width, int* top, int* bottom) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
        long pen = 0;
        *top = 0, *bottom = 0;
        for (unsigned char c : words) {
            if (FT_Load_Char(face, c, FT_LOAD_DEFAULT)) continue;
            pen += face->glyph->advance.x;
            *top = std::max(*top, int(face->glyph->metrics.horiBearingY >> 6));
            *bottom = std::max(*bottom, int((face->glyph->metrics.height - face->glyph->metrics.horiBearingY) >> 6));
        }
        *width = int(pen >> 6);
    };
    int pixels = std::max(4, p.height * 7 / 10), width = 0, top = 0, bottom = 0;
    measure(pixels, &width, &top, &bottom);
    while (pixels > 4 && (width > p.width * 9 / 10 || top + bottom > p.height * 8 / 10)) {
        --pixels;
        measure(pixels, &width, &top, &bottom);
    }
    long pen = long(p.width - width) / 2 * 64;
    const int baseline = (p.height - (top + bottom)) / 2 + top;
    for (unsigned char c : words) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned x = 0; x < g->bitmap.width; ++x) {
                const int px = int(pen >> 6) + g->bitmap_left + int(x), py = baseline - g->bitmap_top + int(r);
                if (px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
                const int a = g->bitmap.buffer[int(r) * g->bitmap.pitch + int(x)];
                Rgba& d = p.At(px, py);
                d.r = std::uint8_t((ink.r * a + d.r * (255 - a)) / 255);
                d.g = std::uint8_t((ink.g * a + d.g * (255 - a)) / 255);
                d.b = std::uint8_t((ink.b * a + d.b * (255 - a)) / 255);
            }
        pen += g->advance.x;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

bool Generate(const std::string& kind, std::istringstream& args, const std::string& base, Request& req,
              std::string& error) {
    int w = 0, h = 0;
    if (kind == "png") {
        std::string file;
        args >> file;
        Picture p;
        if (!ReadPng((std::filesystem::path(base) / file).string(), p)) {
            error = "cannot read " + file;
            return false;
        }
        req.levels.push_back(p);
        return true;
    }
    if (!(args >> w >> h) || w <= 0 || h <= 0 || w > 1024 || h > 1024) {
        error = "width and height expected (1 to 1024)";
        return false;
    }
    Picture p = Blank(w, h);
    if (kind == "stripes") {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p.At(x, y) = kStripes[(x * 8 / w) & 7];
    } else if (kind == "flat") {
        int r = 255, g = 255, b = 255;
        args >> r >> g >> b;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.At(x, y) = Rgba{std::uint8_t(r & 255), std::uint8_t(g & 255), std::uint8_t(b & 255), 255};
    } else if (kind == "checker") {
        int size = 8;
        args >> size;
        size = std::max(size, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t v = ((x / size + y / size) & 1) ? 255 : 0;
                p.At(x, y) = Rgba{v, v, v, 255};
            }
    } else if (kind == "gradient") {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.At(x, y) = Rgba{std::uint8_t(x * 255 / std::max(w - 1, 1)), std::uint8_t(y * 255 / std::max(h - 1, 1)), 64, 255};
    } else if (kind == "sky") {
        // Top colour to horizon colour down the picture, with soft bands of
        // cloud of the given strength (0 for none) across it.
        int r0 = 60, g0 = 100, b0 = 180, r1 = 170, g1 = 200, b1 = 230, cloud = 0;
        args >> r0 >> g0 >> b0 >> r1 >> g1 >> b1 >> cloud;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double f = static_cast<double>(y) / std::max(h - 1, 1);
                const double wave = std::sin(x * 6.2831853 * 3.0 / w + y * 0.7) * std::sin(y * 6.2831853 * 2.0 / h);
                const double c = cloud / 255.0 * std::max(0.0, wave) * (1.0 - f);
                auto mix = [&](int a, int b) {
                    const double v = a + (b - a) * f;
                    return std::uint8_t(std::clamp(v + (235.0 - v) * c, 0.0, 255.0) + 0.5);
                };
                p.At(x, y) = Rgba{mix(r0, r1), mix(g0, g1), mix(b0, b1), 255};
            }
    } else if (kind == "blob" || kind == "streak") {
        // A white puff (or a thin upright streak) whose alpha falls off to
        // the edge: particles take their colour from their vertices.
        const bool streak = kind == "streak";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = (x - (w - 1) / 2.0) / (w / 2.0) * (streak ? 4.0 : 1.0);
                const double dy = (y - (h - 1) / 2.0) / (h / 2.0);
                const double d = std::min(1.0, std::sqrt(dx * dx + dy * dy));
                p.At(x, y) = Rgba{255, 255, 255, std::uint8_t(128.0 * (1.0 - d) * (1.0 - d) + 0.5)};
            }
    } else if (kind == "clouds") {
        // Soft patches of cloud (white, their alpha the cloud's thickness)
        // that tile across and down: the cloud shadow's layer.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double a = 6.2831853 * x / w, b = 6.2831853 * y / h;
                const double v = std::sin(a * 2.0 + std::sin(b * 3.0)) * std::sin(b * 4.0 + std::cos(a)) +
                                 0.5 * std::sin(a * 3.0 - b * 5.0);
                p.At(x, y) = Rgba{255, 255, 255, std::uint8_t(std::clamp(v, 0.0, 1.0) * 110.0 + 0.5)};
            }
    } else if (kind == "tape") {
        // N frames side by side: a paper strip turning about its middle.
        int frames = 3;
        args >> frames;
        frames = std::clamp(frames, 1, w);
        const int fw = w / frames;
        for (int f = 0; f < frames; ++f) {
            const double half = (fw / 2.0 - 1.0) * std::cos(f * 3.14159265 / frames);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < fw; ++x) {
                    const double dx = x - (fw - 1) / 2.0;
                    const bool on = std::fabs(dx) <= std::fabs(half) + 0.5 && y > h / 8 && y < h - h / 8;
                    p.At(f * fw + x, y) = on ? Rgba{255, 255, 255, 128} : Rgba{0, 0, 0, 0};
                }
        }
    } else if (kind == "icon") {
        // One letter filling the picture, white with a dark edge, clear
        // around it: the marks laid over the pitch show only the letter.
        std::string letter;
        args >> letter;
        char ch = letter.empty() ? ' ' : letter[0];
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        const auto it = Font().find(ch);
        const std::uint64_t glyph = it != Font().end() ? it->second : 0;
        const int scale = std::max(1, std::min(w, h) / 10);
        const int ox = (w - 8 * scale) / 2, oy = (h - 8 * scale) / 2;
        const auto on = [&](int x, int y) {
            const int gx = (x - ox) / scale, gy = (y - oy) / scale;
            return x >= ox && y >= oy && gx < 8 && gy < 8 && (glyph >> ((7 - gy) * 8 + (7 - gx)) & 1) != 0;
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool edge = false;
                for (int dy = -1; dy <= 1 && !edge; ++dy)
                    for (int dx = -1; dx <= 1 && !edge; ++dx) edge = on(x + dx, y + dy);
                p.At(x, y) = on(x, y) ? Rgba{255, 255, 255, 128} : edge ? Rgba{16, 16, 16, 128} : Rgba{0, 0, 0, 0};
            }
    } else if (kind == "crowdhead") {
        int r = 220, g = 170, b = 140, hr = 60, hg = 40, hb = 25;
        args >> r >> g >> b >> hr >> hg >> hb;
        const Rgba skin{std::uint8_t(r & 255), std::uint8_t(g & 255), std::uint8_t(b & 255), 255};
        const Rgba hair{std::uint8_t(hr & 255), std::uint8_t(hg & 255), std::uint8_t(hb & 255), 255};
        const Rgba dark{std::uint8_t(r * 2 / 5), std::uint8_t(g * 2 / 5), std::uint8_t(b * 2 / 5), 255};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Round the head from the face (0) to the back (1).
                const double round = std::abs(x - w / 2.0) / (w / 2.0), down = (y + 0.5) / h;
                const bool onHair = down < 0.3 || (round > 0.55 && down < 0.3 + 0.45 * (round - 0.55) / 0.45);
                p.At(x, y) = onHair ? hair : skin;
            }
        // The eyes a little apart either side of the middle, the mouth below.
        const int eyeY = h * 45 / 100, mouthY = h * 66 / 100, apart = std::max(1, w / 20);
        const int eyeSize = std::max(1, w / 40);
        auto put = [&](int x, int y) {
            if (x >= 0 && y >= 0 && x < w && y < h) p.At(x, y) = dark;
        };
        for (int side : {-1, 1})
            for (int dy = 0; dy < eyeSize; ++dy)
                for (int dx = 0; dx < eyeSize; ++dx) put(w / 2 + side * apart - (side < 0 ? eyeSize : 0) + dx, eyeY + dy);
        for (int dx = -apart; dx < apart; ++dx) put(w / 2 + dx, mouthY);
    } else if (kind == "ring") {
        // A white ring of the given thickness (a fraction of the radius),
        // its edges softened, clear inside and out: the player rings take
        // their colour from the quad's.
        double thickness = 0.3;
        args >> thickness;
        thickness = std::clamp(thickness, 0.05, 1.0);
        const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, r = std::min(w, h) / 2.0 - 0.5;
        const double outer = 1.0, inner = 1.0 - thickness, edge = 1.5 / r;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double d = std::hypot((x - cx) / r, (y - cy) / r);
                const double a = std::clamp((outer - d) / edge, 0.0, 1.0) * std::clamp((d - inner) / edge, 0.0, 1.0);
                p.At(x, y) = Rgba{255, 255, 255, std::uint8_t(128.0 * a + 0.5)};
            }
    } else if (kind == "ball") {
        const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, r = std::min(w, h) / 2.0 - 1.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = (x - cx) / r, dy = (y - cy) / r, d = dx * dx + dy * dy;
                if (d > 1.0) {
                    p.At(x, y) = Rgba{0, 0, 0, 0};
                    continue;
                }
                // Dark patches: a centre one and five around it.
                bool patch = dx * dx + dy * dy < 0.09;
                for (int k = 0; k < 5 && !patch; ++k) {
                    const double a = k * 2.0 * 3.14159265 / 5.0 - 3.14159265 / 2.0;
                    const double px = 0.72 * std::cos(a), py = 0.72 * std::sin(a);
                    patch = (dx - px) * (dx - px) + (dy - py) * (dy - py) < 0.05;
                }
                const std::uint8_t shade = std::uint8_t(255 - 60 * d);
                p.At(x, y) = patch ? Rgba{24, 24, 32, 255} : Rgba{shade, shade, shade, 255};
            }
    } else if (kind == "net") {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.At(x, y) = (x % 8 == 0 || y % 8 == 0) ? Rgba{240, 240, 240, 255} : Rgba{0, 0, 0, 0};
    } else if (kind == "blades") {
        int n = 0;
        args >> n;
        static const Rgba kBlade[3] = {{150, 210, 110, 255}, {120, 190, 90, 255}, {180, 230, 140, 200}};
        for (Rgba& c : p.pixels) c = Rgba{90, 150, 70, 0};
        std::uint32_t seed = 0x2545F491u;
        auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
        };
        for (int i = 0; i < n; ++i) {
            const int x = next(w), y = next(h), length = 2 + next(4), lean = next(3) - 1;
            const Rgba& c = kBlade[next(3)];
            for (int k = 0; k < length; ++k)
                p.At(((x + (lean * k) / 2) % w + w) % w, ((y - k) % h + h) % h) = c;
        }
    } else if (kind == "mipcolours") {
        int n = 0;
        args >> n;
        static const Rgba kLevel[7] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255},
                                       {0, 255, 255, 255}, {255, 0, 255, 255}, {255, 255, 255, 255}};
        for (int i = 0; i <= std::min(n, 6); ++i)
            req.levels.push_back(Blank(std::max(w >> i, 1), std::max(h >> i, 1), kLevel[i]));
        return true;
    } else if (kind == "eightcluts") {
        // 64 colours in squares of 16; CLUT k shifts every colour's hue.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int i = (x * 8 / w) + (y * 8 / h) * 8;
                p.At(x, y) = Rgba{std::uint8_t(i * 4), std::uint8_t(255 - i * 4), std::uint8_t((i & 7) * 32), 255};
            }
        req.levels.push_back(p);
        return true;
    } else if (kind == "text") {
        std::string word, text;
        while (args >> word) text += (text.empty() ? "" : " ") + word;
        p = Blank(w, h, Rgba{0, 0, 0, 255});
        for (std::size_t c = 0; c < text.size(); ++c) {
            char ch = text[c];
            if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
            const auto it = Font().find(ch);
            const std::uint64_t glyph = it != Font().end() ? it->second : 0;
            for (int gy = 0; gy < 8; ++gy)
                for (int gx = 0; gx < 8; ++gx) {
                    const int x = int(c) * 8 + gx, y = gy;
                    if (x < w && y < h && (glyph >> ((7 - gy) * 8 + (7 - gx)) & 1)) p.At(x, y) = Rgba{255, 255, 255, 255};
                }
        }
    } else if (kind == "bands") {
        int n = 0;
        args >> n;
        std::vector<int> heights;
        int total = 0;
        for (int i = 0; i < n; ++i) {
            int bandHeight = 0;
            args >> bandHeight;
            heights.push_back(bandHeight);
            total += bandHeight;
        }
        if (n <= 0 || n > 8 || total != h) {
            error = "bands: N and page heights adding up to the height expected";
            return false;
        }
        const std::vector<std::string> texts = Parts(args);
        static const Rgba kLight[4] = {{236, 240, 250, 255}, {250, 244, 228, 255}, {232, 248, 236, 255}, {248, 232, 240, 255}};
        for (int i = 0, top = 0; i < n; top += heights[std::size_t(i)], ++i) {
            for (int y = top; y < top + heights[std::size_t(i)]; ++y)
                for (int x = 0; x < w; ++x) p.At(x, y) = kLight[i & 3];
            if (std::size_t(i) < texts.size())
                DrawWords(p, {texts[std::size_t(i)]}, 4, top, heights[std::size_t(i)], Rgba{40, 48, 72, 255});
        }
    } else if (kind == "layer") {
        static const Rgba kHoops[4] = {{200, 16, 32, 255}, {250, 250, 250, 255}, {16, 40, 120, 255}, {250, 200, 0, 255}};
        static const Rgba kSash[4] = {{0, 0, 0, 255}, {40, 40, 40, 255}, {80, 80, 80, 255}, {120, 120, 120, 255}};
        static const Rgba kTrim[4] = {{0, 140, 60, 255}, {140, 0, 140, 255}, {0, 200, 200, 255}, {255, 128, 0, 255}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int d = x - y;
                if (y < 4) p.At(x, y) = kTrim[(x * 7 + y * 3 + (x >> 2)) & 3];
                else if (d >= -6 && d <= 6) p.At(x, y) = kSash[(d + 6) / 4 & 3];
                else p.At(x, y) = kHoops[(y / 8) & 3];
            }
    } else if (kind == "kit") {
        static const Rgba kStripe[2] = {{180, 20, 30, 255}, {235, 235, 240, 255}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba c = kStripe[(x * 8 / w) & 1];
                // Soft folds: a gentle light from the top left.
                const double shade = 0.78 + 0.22 * std::cos((x + 0.6 * y) * 6.2831853 / w) * (1.0 - 0.3 * y / h);
                auto lit = [&](std::uint8_t v) { return std::uint8_t(std::min(255.0, v * shade)); };
                p.At(x, y) = Rgba{lit(c.r), lit(c.g), lit(c.b), 255};
            }
        // The badge: a shield of gold, blue and a fine cross.
        const int bx = w / 8, by = h / 8, bw = w / 4, bh = h / 4;
        for (int y = by; y < by + bh; ++y)
            for (int x = bx; x < bx + bw; ++x) {
                const int u = (x - bx) * 64 / bw, v = (y - by) * 64 / bh;
                Rgba c{20, 40, 140, 255};
                if (u < 3 || u > 60 || v < 3 || v > 60) c = Rgba{230, 190, 40, 255};
                else if (std::abs(u - 32) < 4 || std::abs(v - 28) < 4) c = Rgba{250, 250, 250, 255};
                else if ((u + v) % 9 == 0) c = Rgba{60, 120, 210, 255};
                p.At(x, y) = c;
            }
    } else if (kind == "replaypad") {
        // The instant replay's pad picture: rows 0-50 the sticks and the
        // camera (left stick, right stick, the pad's cross, a camera), rows
        // 52 on the buttons in two rows of three cells. Each cell is a dark
        // plate with its control drawn at its left; the captions are the
        // game's own texts, drawn beside them.
        if (w != 256 || h != 128) {
            error = "replaypad: 256 128 expected";
            return false;
        }
        const Rgba plate{18, 24, 44, 200}, edge{120, 140, 190, 255}, ink{235, 235, 240, 255}, dark{30, 30, 40, 255};
        auto box = [&](int x0, int y0, int x1, int y1, Rgba fill, Rgba border) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    p.At(x, y) = (x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1) ? border : fill;
        };
        auto disc = [&](int cx, int cy, int r, Rgba fill, Rgba border) {
            for (int y = cy - r; y <= cy + r; ++y)
                for (int x = cx - r; x <= cx + r; ++x) {
                    const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    if (x >= 0 && y >= 0 && x < w && y < h && d <= r * r) p.At(x, y) = d >= (r - 2) * (r - 2) ? border : fill;
                }
        };
        auto label = [&](int cx, int cy, const std::string& text, Rgba colour) {
            Picture cell = Blank(int(text.size()) * 8, 8);
            DrawWords(cell, {text}, 1, 0, 8, colour);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < cell.width; ++x)
                    if (cell.At(x, y).a != 0) p.At(cx - cell.width / 2 + x, cy - 4 + y) = colour;
        };
        // The sticks and the camera.
        for (int c = 0; c < 4; ++c) box(c * 64 + 1, 1, c * 64 + 63, 50, plate, edge);
        disc(20, 25, 15, Rgba{70, 80, 100, 255}, edge);
        disc(20, 25, 7, Rgba{150, 160, 180, 255}, ink);
        disc(84, 25, 15, Rgba{70, 80, 100, 255}, edge);
        disc(84, 25, 7, Rgba{150, 160, 180, 255}, ink);
        for (int i = -12; i <= 12; ++i)
            for (int t = -4; t <= 4; ++t) p.At(148 + i, 25 + t) = p.At(148 + t, 25 + i) = Rgba{150, 160, 180, 255};
        box(200, 16, 226, 36, Rgba{150, 160, 180, 255}, ink);
        disc(213, 26, 6, dark, dark);
        for (int y = 20; y < 32; ++y)
            for (int x = 226; x < 234; ++x)
                if (std::abs(y - 26) <= (x - 226) / 2 + 1) p.At(x, y) = Rgba{150, 160, 180, 255};
        // The buttons: circle, select, start; R1, R2, R3.
        static const char* const kButtons[6] = {"O", "SEL", "ST", "R1", "R2", "R3"};
        for (int i = 0; i < 6; ++i) {
            const int x0 = (i % 3) * 85 + 1, y0 = 52 + (i / 3) * 38;
            box(x0, y0, x0 + 84, y0 + 37, plate, edge);
            disc(x0 + 16, y0 + 18, 13, Rgba{205, 210, 220, 255}, edge);
            label(x0 + 16, y0 + 18, kButtons[i], dark);
        }
    } else if (kind == "badge") {
        // A club's shield: a white chief and a black pale or bend on a field
        // of the number's colour, a dark edge, on the kit's clear key
        // (opaque black, left off when blended onto a shirt).
        static const Rgba kFields[8] = {{200, 30, 40, 255},  {30, 70, 190, 255},  {20, 140, 60, 255},  {230, 190, 30, 255},
                                        {120, 40, 140, 255}, {240, 120, 20, 255}, {110, 170, 230, 255}, {150, 30, 50, 255}};
        int n = 0;
        args >> n;
        n = std::max(n, 0);
        const Rgba field = kFields[n % 8], white{240, 240, 240, 255}, black{12, 12, 12, 255}, edge{28, 28, 28, 255};
        const double cx = (w - 1) / 2.0;
        auto halfWidth = [&](int y) {
            const double top = w / 2.0 - 2.0;
            const double taper = h * 0.55;
            return y < taper ? top : top * std::max(0.0, (h - 2.0 - y) / (h - 2.0 - taper));
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double hw = halfWidth(y), d = std::fabs(x - cx);
                if (y < 1 || y > h - 2 || d > hw) {
                    p.At(x, y) = Rgba{0, 0, 0, 255};  // the key
                    continue;
                }
                Rgba c = field;
                if (y < h * 0.28) c = white;
                else if ((n / 8) % 2 == 0 ? d < w / 10.0 : std::fabs((x - cx) - (y - h * 0.28) * 0.6) < w / 10.0) c = black;
                if (y < 2 || d > hw - 1.5) c = edge;
                p.At(x, y) = c;
            }
    } else if (kind == "brand" || kind == "panel" || kind == "frame") {
        int c[6] = {};
        const int n = kind == "brand" ? 6 : 3;
        for (int i = 0; i < n; ++i)
            if (!(args >> c[i])) {
                error = kind + ": colours expected";
                return false;
            }
        auto shade = [&](int k, int step) {
            return Rgba{std::uint8_t(std::clamp(c[0] * k / step, 0, 255)), std::uint8_t(std::clamp(c[1] * k / step, 0, 255)),
                        std::uint8_t(std::clamp(c[2] * k / step, 0, 255)), 255};
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgba v = shade(1, 1);
                if (kind == "brand") {
                    if (y < h / 8) v = shade(5, 4);
                    if (y >= h - h / 8) v = shade(3, 4);
                } else if (kind == "panel") {
                    v = shade(8 - 3 * y / std::max(1, h), 8);
                    if (x % 4 == 0 || y % 4 == 0) v = shade(5, 8);
                } else {
                    const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
                    v = edge >= 6 ? Rgba{0, 0, 0, 255} : edge < 2 ? shade(5, 4) : shade(1, 1);
                }
                p.At(x, y) = v;
            }
        if (kind == "brand") {
            std::string words, word;
            while (args >> word) words += (words.empty() ? "" : " ") + word;
            if (!DrawFontWords(p, words, Rgba{std::uint8_t(c[3]), std::uint8_t(c[4]), std::uint8_t(c[5]), 255}, error))
                return false;
        }
    } else if (kind == "poster") {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.At(x, y) = (y / 32) & 1 ? Rgba{188, 226, 176, 255} : Rgba{204, 236, 192, 255};
        DrawWords(p, Parts(args), 2, 0, h, Rgba{24, 56, 32, 255});
    } else {
        error = "unknown generator " + kind;
        return false;
    }
    req.levels.push_back(p);
    return true;
}

std::uint8_t GsAlpha(std::uint8_t a) { return std::uint8_t((a + 1) / 2); }

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

unsigned Colour16(const Rgba& c) { return unsigned(c.r >> 3) | unsigned(c.g >> 3) << 5 | unsigned(c.b >> 3) << 10 | (c.a >= 128 ? 0x8000u : 0); }

void PutColour(std::vector<std::uint8_t>& out, const Rgba& c, bool sixteen) {
    if (sixteen) {
        Put16(out, Colour16(c));
    } else {
        out.insert(out.end(), {c.r, c.g, c.b, GsAlpha(c.a)});
    }
}

// The BMP and ACT outputs; false with no error when the format is another.
bool EncodeLayer(const Request& req, std::vector<std::uint8_t>& out, std::string& error, bool& handled) {
    static const std::map<std::string, std::pair<int, int>> kLayers = {
        {"bmp8", {8, 0}}, {"bmp4", {4, 0}}, {"rle8", {8, 1}}, {"rle4", {4, 2}}, {"act", {8, -1}}, {"act4", {4, -1}}};
    const auto layer = kLayers.find(req.format);
    handled = layer != kLayers.end();
    if (!handled) return false;
    const Picture& p = req.levels.front();
    const int bits = layer->second.first, compression = layer->second.second;
    const std::size_t entries = bits == 8 ? 256 : 16;
    std::vector<Rgba> palette;
    std::map<std::uint32_t, int> index;
    for (const Rgba& c : p.pixels)
        if (index.emplace(c.Key(), int(palette.size())).second) palette.push_back(c);
    if (palette.size() > entries) {
        error = "more colours than the palette holds";
        return false;
    }
    std::vector<IndexedBmp::Rgb> colours;
    for (const Rgba& c : palette) colours.push_back({c.r, c.g, c.b});
    colours.resize(entries);
    if (compression < 0) {
        out = IndexedBmp::EncodeAct(colours);
        return true;
    }
    std::vector<int> indices;
    indices.reserve(p.pixels.size());
    for (const Rgba& c : p.pixels) indices.push_back(index[c.Key()]);
    out = IndexedBmp::EncodeBmp(p.width, p.height, bits, compression, indices, colours);
    return true;
}

bool Encode(const Request& req, std::vector<std::uint8_t>& out, std::string& error) {
    bool layer = false;
    const bool made = EncodeLayer(req, out, error, layer);
    if (layer) return made;
    static const std::map<std::string, int> kCodes = {{"ct32", 0}, {"ct24", 1}, {"ct16", 2}, {"t8", 3}, {"t4", 4}};
    const auto code = kCodes.find(req.format);
    if (code == kCodes.end()) {
        error = "unknown format " + req.format;
        return false;
    }
    const Picture& base = req.levels.front();
    const bool indexed = code->second >= 3;
    const int entries = code->second == 3 ? 256 : 16;
    // The palette: every colour of every level, in order of first use.
    std::vector<Rgba> palette;
    std::map<std::uint32_t, int> index;
    if (indexed)
        for (const Picture& level : req.levels)
            for (const Rgba& c : level.pixels)
                if (index.emplace(c.Key(), int(palette.size())).second) palette.push_back(c);
    if (int(palette.size()) > entries) {
        error = "more colours than the CLUT holds";
        return false;
    }
    bool cutOut = false, partial = false;
    for (const Picture& level : req.levels)
        for (const Rgba& c : level.pixels) {
            if (c.a == 0) cutOut = true;
            else if (c.a != 255) partial = true;
        }
    const bool eight = !req.extraCluts.empty();
    out = {'P', 'I', 'M', '1', std::uint8_t(code->second), std::uint8_t(req.clut16 ? 1 : 0)};
    Put16(out, unsigned(base.width));
    Put16(out, unsigned(base.height));
    out.push_back(partial ? 2 : cutOut ? 4 : 1);
    out.push_back(std::uint8_t(req.levels.size() - 1));
    out.push_back(0);     // no alpha expansion: black stays opaque
    out.push_back(0x80);  // alpha of 24-bit texels and clear 16-bit alpha bits
    out.push_back(0x80);
    out.push_back(indexed ? (eight ? 8 : 1) : 88);
    if (indexed) {
        palette.resize(std::size_t(entries), Rgba{0, 0, 0, 0});
        for (const Rgba& c : palette) PutColour(out, c, req.clut16);
        for (const std::vector<Rgba>& clut : req.extraCluts)
            for (int i = 0; i < entries; ++i) PutColour(out, i < int(clut.size()) ? clut[std::size_t(i)] : Rgba{0, 0, 0, 0}, req.clut16);
    }
    for (const Picture& level : req.levels) {
        if (code->second == 4) {
            for (std::size_t i = 0; i < level.pixels.size(); i += 2) {
                const int lo = index[level.pixels[i].Key()];
                const int hi = i + 1 < level.pixels.size() ? index[level.pixels[i + 1].Key()] : 0;
                out.push_back(std::uint8_t(lo | hi << 4));
            }
            continue;
        }
        for (const Rgba& c : level.pixels) {
            switch (code->second) {
            case 0: out.insert(out.end(), {c.r, c.g, c.b, GsAlpha(c.a)}); break;
            case 1: out.insert(out.end(), {c.r, c.g, c.b}); break;
            case 2: Put16(out, Colour16(c)); break;
            default: out.push_back(std::uint8_t(index[c.Key()])); break;
            }
        }
    }
    return true;
}

bool MakeOne(const std::string& line, const std::string& base, const std::string& outDir, std::string& error) {
    std::istringstream in(line);
    std::string out, kind;
    Request req;
    if (!(in >> out >> req.format >> kind)) {
        error = "OUT FORMAT GENERATOR expected";
        return false;
    }
    if (!Generate(kind, in, base, req, error)) return false;
    std::string option;
    while (in >> option) {
        if (option == "clut16") {
            req.clut16 = true;
        } else if (option == "mips") {
            int n = 0;
            in >> n;
            while (int(req.levels.size()) <= std::min(n, 6)) req.levels.push_back(Half(req.levels.back()));
        } else {
            error = "unknown option " + option;
            return false;
        }
    }
    if (kind == "eightcluts") {
        // CLUTs 2 to 8: the first one's colours with their channels turned.
        std::vector<Rgba> first;
        std::map<std::uint32_t, bool> seen;
        for (const Rgba& c : req.levels.front().pixels)
            if (seen.emplace(c.Key(), true).second) first.push_back(c);
        for (int k = 1; k < 8; ++k) {
            std::vector<Rgba> clut;
            for (const Rgba& c : first) {
                const std::uint8_t ch[3] = {c.r, c.g, c.b};
                clut.push_back(Rgba{ch[k % 3], ch[(k + 1) % 3], std::uint8_t(ch[(k + 2) % 3] ^ (k * 32)), 255});
            }
            req.extraCluts.push_back(clut);
        }
    }
    std::vector<std::uint8_t> bytes;
    if (!Encode(req, bytes, error)) return false;
    const std::filesystem::path path = outDir.empty() ? std::filesystem::path(out) : std::filesystem::path(outDir) / out;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    if (!WriteOutputFile(path.string(), bytes.data(), bytes.size())) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const usage = "usage: mkpim LIST OUTDIR | mkpim OUT FORMAT GENERATOR [ARGS...]\n";
    if (HelpAsked(argc, argv)) return ShowUsage(usage, true);
    if (argc == 3) {
        std::ifstream list(argv[1]);
        if (!list) {
            std::fprintf(stderr, "mkpim: cannot read %s\n", argv[1]);
            return 1;
        }
        const std::string base = std::filesystem::path(argv[1]).parent_path().string();
        std::string line;
        int number = 0, failures = 0;
        while (std::getline(list, line)) {
            ++number;
            if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#') continue;
            std::string error;
            if (!MakeOne(line, base, argv[2], error)) {
                std::fprintf(stderr, "mkpim: %s:%d: %s\n", argv[1], number, error.c_str());
                ++failures;
            }
        }
        return failures ? 1 : 0;
    }
    if (argc >= 4) {
        std::string line;
        for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? " " : "") + argv[i];
        std::string error;
        if (!MakeOne(line, ".", "", error)) {
            std::fprintf(stderr, "mkpim: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    return ShowUsage(usage, false);
}
