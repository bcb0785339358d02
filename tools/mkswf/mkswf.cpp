// mkswf: writes an uncompressed Flash movie ("FWS", version 6) from a
// line-based description (the grammar is DataFormat::Swf's, printed by
// --help). Pixels are written as twips (20 a pixel).
#include "common/DataFormats.h"
#include "common/HelpOption.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Packs bit fields and whole bytes into one buffer, most significant bit first. Up to seven
// pending bits sit in acc and reach out when the byte fills or Align pads it, so anyone who reads
// out directly must align first.
struct BitWriter {
    Bytes out;
    std::uint8_t acc = 0;
    int used = 0;
    void Bits(std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc = std::uint8_t(acc << 1 | ((v >> i) & 1u));
            if (++used == 8) {
                out.push_back(acc);
                acc = 0;
                used = 0;
            }
        }
    }
    // Keeps the low n bits of the two's complement value, so -3 in 4 bits goes out as 1101. The n
    // >= 32 case is split off because shifting a 32-bit value by 32 is undefined.
    void Signed(std::int32_t v, int n) { Bits(std::uint32_t(v) & ((n >= 32) ? ~0u : ((1u << n) - 1u)), n); }
    void Align() {
        if (used) Bits(0, 8 - used);
    }
    // Whole-byte writes start on a byte boundary: pending bits are padded with zeros first. U16,
    // U32 and Append inherit this.
    void U8(int v) {
        Align();
        out.push_back(std::uint8_t(v));
    }
    // Low byte first, the order SWF uses for multi-byte integers; U32 builds on it the same way.
    void U16(int v) {
        U8(v & 0xFF);
        U8(v >> 8 & 0xFF);
    }
    void U32(std::uint32_t v) {
        U16(int(v & 0xFFFF));
        U16(int(v >> 16));
    }
    void Append(const Bytes& b) {
        Align();
        out.insert(out.end(), b.begin(), b.end());
    }
};

// Bits to hold v as a signed field.
int SignedBits(std::int32_t v) {
    // A signed field of n bits holds -(1 << (n-1)) to (1 << (n-1)) - 1, so 0 needs 1 bit, 1 needs
    // 2 and 256 needs 10. The search stops at 31, the largest count a 5-bit width field can carry.
    int n = 1;
    while (n < 31 && (v < -(1 << (n - 1)) || v >= (1 << (n - 1)))) ++n;
    return n;
}
// Width for a group of fields that share one size: the widest member decides.
int SignedBits(std::initializer_list<std::int32_t> vs) {
    int n = 1;
    for (std::int32_t v : vs) n = std::max(n, SignedBits(v));
    return n;
}

// Rounds to the nearest twip, so 0.05 pixel becomes 1 and 100 pixels become 2000.
std::int32_t Twips(double px) { return std::int32_t(std::lround(px * 20.0)); }

// Takes both x bounds before both y bounds, already in twips. For 0, 2000, 0, 1000 the shared
// width is 12, so 5 + 4 * 12 = 53 bits are padded to 7 bytes.
void Rect(BitWriter& w, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
    const int n = SignedBits({x0, x1, y0, y1});
    w.Align();
    w.Bits(std::uint32_t(n), 5);
    w.Signed(x0, n), w.Signed(x1, n), w.Signed(y0, n), w.Signed(y1, n);
    w.Align();
}

// Scale and rotation are plain factors, and tx and ty are pixels; WriteMatrix converts them to
// 16.16 fixed point and twips. The defaults give the identity.
struct Matrix {
    double sx = 1, sy = 1, r0 = 0, r1 = 0, tx = 0, ty = 0;
};
void WriteMatrix(BitWriter& w, const Matrix& m) {
    w.Align();
    const std::int32_t sx = std::int32_t(std::lround(m.sx * 65536)), sy = std::int32_t(std::lround(m.sy * 65536));
    // The comparison is made on the rounded fixed-point values, so a factor that rounds to 65536
    // counts as 1 and its pair can be left out behind a 0 flag.
    const bool scale = sx != 65536 || sy != 65536;
    w.Bits(scale, 1);
    if (scale) {
        const int n = SignedBits({sx, sy});
        w.Bits(std::uint32_t(n), 5), w.Signed(sx, n), w.Signed(sy, n);
    }
    const std::int32_t r0 = std::int32_t(std::lround(m.r0 * 65536)), r1 = std::int32_t(std::lround(m.r1 * 65536));
    const bool rotate = r0 != 0 || r1 != 0;
    w.Bits(rotate, 1);
    if (rotate) {
        const int n = SignedBits({r0, r1});
        w.Bits(std::uint32_t(n), 5), w.Signed(r0, n), w.Signed(r1, n);
    }
    const std::int32_t tx = Twips(m.tx), ty = Twips(m.ty);
    // Width 0 tells the reader that no translation follows. An identity matrix thus takes 1 + 1 +
    // 5 bits, padded to a single zero byte.
    const int n = (tx == 0 && ty == 0) ? 0 : SignedBits({tx, ty});
    w.Bits(std::uint32_t(n), 5);
    if (n) w.Signed(tx, n), w.Signed(ty, n);
    w.Align();
}

void Tag(BitWriter& w, int code, const Bytes& body, bool longForm = false) {
    // The header packs the code above a 6-bit length. Length 63 is reserved to say that a 32-bit
    // length follows, so the short form ends at 62 bytes; longForm forces the long header on
    // smaller bodies too.
    if (body.size() < 63 && !longForm) {
        w.U16(code << 6 | int(body.size()));
    } else {
        w.U16(code << 6 | 63);
        w.U32(std::uint32_t(body.size()));
    }
    w.Append(body);
}

struct Colour {
    int r = 0, g = 0, b = 0, a = 255;
};
void WriteRgba(BitWriter& w, const Colour& c) { w.U8(c.r), w.U8(c.g), w.U8(c.b), w.U8(c.a); }

// Thrown by Parser::Error and caught in main, which puts the input path in front of the message.
struct Fail {
    std::string what;
};

// Holds the current line split into words. Shape, TimelineTag and Movie share one Parser, so a
// nested block consumes its own lines and the caller resumes after it.
struct Parser {
    std::istream& in;
    int lineNo = 0;
    std::vector<std::string> words{};
    // Moves to the next line that has words. Blank and comment lines are skipped but still
    // counted, so error messages give the real line number. After false, words must not be relied
    // on: it may be empty or still hold the last line.
    bool Next() {
        std::string line;
        while (std::getline(in, line)) {
            ++lineNo;
            const auto hash = line.find('#');
            // The cut is made before splitting, so a # also ends a label or name that contains
            // one.
            if (hash != std::string::npos) line.erase(hash);
            std::istringstream s(line);
            words.clear();
            for (std::string w; s >> w;) words.push_back(w);
            if (!words.empty()) return true;
        }
        return false;
    }
    [[noreturn]] void Error(const std::string& what) const {
        throw Fail{"line " + std::to_string(lineNo) + ": " + what};
    }
    double Num(std::size_t i) const {
        if (i >= words.size()) Error("too few values");
        char* end = nullptr;
        const double v = std::strtod(words[i].c_str(), &end);
        // The whole word must be a number: "12px" stops strtod at the p and is refused.
        if (end == words[i].c_str() || *end) Error("\"" + words[i] + "\" is not a number");
        return v;
    }
    // Fractions are rounded rather than refused, halves away from zero: "2.5" gives 3.
    int Int(std::size_t i) const { return int(std::lround(Num(i))); }
    Colour Rgba(std::size_t i) const { return Colour{Int(i), Int(i + 1), Int(i + 2), Int(i + 3)}; }
};

// Called with the "shape" line current; reads on through "end". Path records go to a separate
// writer because the style tables, written after the loop, must precede them in the result.
Bytes Shape(Parser& p) {
    BitWriter w;
    const int id = p.Int(1);
    w.U16(id);
    // The description gives x0 y0 x1 y1, while Rect wants x0 x1 y0 y1, hence the order 2, 4, 3, 5.
    Rect(w, Twips(p.Num(2)), Twips(p.Num(4)), Twips(p.Num(3)), Twips(p.Num(5)));
    // type decides which of the other members matter: a for solid, a and b for a gradient, bitmap
    // for a bitmap id.
    struct Fill {
        int type = 0;
        Colour a, b;
        int bitmap = 0;
    };
    std::vector<Fill> fills;
    std::vector<std::pair<int, Colour>> lines;
    BitWriter records;
    int fillBits = 0, lineBits = 0;
    bool started = false;
    // Freezes the style lists and sets how many bits a style index takes. Dropping the sign bit
    // from SignedBits gives the unsigned width: 3 styles need 2 bits, 4 need 3. Records already
    // written depend on these widths, so later "fill" and "line" lines fall through to the error.
    const auto Begin = [&] {
        if (started) return;
        started = true;
        fillBits = SignedBits(int(fills.size())) - 1;
        lineBits = SignedBits(int(lines.size())) - 1;
        if (fillBits < 1) fillBits = 1;
        if (lineBits < 1) lineBits = 1;
    };
    while (p.Next()) {
        const std::string& k = p.words[0];
        if (k == "end") break;
        if (k == "fill" && !started) {
            Fill f;
            const std::string kind = p.words.size() > 1 ? p.words[1] : "";
            if (kind == "solid") f.type = 0x00, f.a = p.Rgba(2);
            else if (kind == "gradient") f.type = 0x10, f.a = p.Rgba(2), f.b = p.Rgba(6);
            else if (kind == "bitmap") f.type = 0x41, f.bitmap = p.Int(2);
            else p.Error("a fill is solid, gradient or bitmap");
            fills.push_back(f);
        } else if (k == "line" && !started) {
            lines.push_back({Twips(p.Num(1)), p.Rgba(2)});
        } else if (k == "move") {
            Begin();
            std::uint32_t flags = 0x01;
            // -1 means the option was not given. Given indexes count from 1, so an index equal to
            // the list size is valid, and 0 selects no style.
            int fill = -1, line = -1;
            for (std::size_t i = 3; i + 1 < p.words.size(); i += 2) {
                if (p.words[i] == "fill") fill = p.Int(i + 1), flags |= 0x02;
                else if (p.words[i] == "line") line = p.Int(i + 1), flags |= 0x08;
                else p.Error("move X Y [fill N] [line N]");
            }
            if (fill > int(fills.size()) || line > int(lines.size())) p.Error("no such style");
            const std::int32_t x = Twips(p.Num(1)), y = Twips(p.Num(2));
            const int n = SignedBits({x, y});
            // A 0 bit marks a style-change record. Its flags tell the reader which fields follow,
            // so the position, fill and line must be written in this order.
            records.Bits(0, 1), records.Bits(flags, 5), records.Bits(std::uint32_t(n), 5);
            records.Signed(x, n), records.Signed(y, n);
            if (flags & 0x02) records.Bits(std::uint32_t(fill), fillBits);
            if (flags & 0x08) records.Bits(std::uint32_t(line), lineBits);
        } else if (k == "edge") {
            Begin();
            const std::int32_t dx = Twips(p.Num(1)), dy = Twips(p.Num(2));
            // The record stores n - 2 in 4 bits, so n may not drop below 2 even for tiny steps.
            const int n = std::max(2, SignedBits({dx, dy}));
            records.Bits(1, 1), records.Bits(1, 1), records.Bits(std::uint32_t(n - 2), 4);
            // Horizontal and vertical edges store one delta. "edge 10 0" gives dx = 200, n = 9 and
            // 17 bits in total: two type bits, 4 width bits, two direction bits and 9 for dx.
            if (dx != 0 && dy != 0) {
                records.Bits(1, 1), records.Signed(dx, n), records.Signed(dy, n);
            } else if (dx == 0) {
                records.Bits(0, 1), records.Bits(1, 1), records.Signed(dy, n);
            } else {
                records.Bits(0, 1), records.Bits(0, 1), records.Signed(dx, n);
            }
        } else if (k == "curve") {
            Begin();
            // Control point first, then the anchor, each as an offset from the point before it;
            // all four values share one width.
            const std::int32_t cx = Twips(p.Num(1)), cy = Twips(p.Num(2)), ax = Twips(p.Num(3)), ay = Twips(p.Num(4));
            const int n = std::max(2, SignedBits({cx, cy, ax, ay}));
            records.Bits(1, 1), records.Bits(0, 1), records.Bits(std::uint32_t(n - 2), 4);
            records.Signed(cx, n), records.Signed(cy, n), records.Signed(ax, n), records.Signed(ay, n);
        } else {
            p.Error("\"" + k + "\" does not belong in a shape (styles come before the first move)");
        }
    }
    // Does nothing after a path line; a shape without any still needs its index widths set for the
    // fields below.
    Begin();
    // A move always sets flag 0x01, so six zero bits cannot be mistaken for one.
    records.Bits(0, 6);  // the end record
    records.Align();
    w.U8(int(fills.size()));
    for (const Fill& f : fills) {
        w.U8(f.type);
        if (f.type == 0x00) {
            WriteRgba(w, f.a);
        } else if (f.type == 0x10) {
            WriteMatrix(w, Matrix{});
            // Two stops, at ratios 0 and 255, the ends of the gradient.
            w.U8(2);
            w.U8(0), WriteRgba(w, f.a);
            w.U8(255), WriteRgba(w, f.b);
        } else {
            w.U16(f.bitmap);
            // Shape coordinates are twips, so a scale of 20 makes one bitmap pixel cover one movie
            // pixel.
            WriteMatrix(w, Matrix{20, 20, 0, 0, 0, 0});
        }
    }
    w.U8(int(lines.size()));
    for (const auto& [width, colour] : lines) w.U16(width), WriteRgba(w, colour);
    w.Align();
    // The two widths fill exactly one byte, so the records that follow start on a byte boundary
    // without padding.
    w.Bits(std::uint32_t(fillBits), 4), w.Bits(std::uint32_t(lineBits), 4);
    w.Append(records.out);
    return w.out;
}

// A 1 x 1 placeholder in 32-bit ARGB, its pixel in a stored zlib block.
Bytes Bitmap(int id) {
    BitWriter w;
    w.U16(id);
    w.U8(5);
    w.U16(1), w.U16(1);
    const std::uint8_t pixel[4] = {255, 255, 255, 255};
    const Bytes z = {0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF};
    w.Append(z);
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : pixel) {
        w.U8(c);
        // The running Adler-32 sums that close a zlib stream, taken over the uncompressed bytes.
        // Four bytes of 255 give a = 1021 and b = 2554.
        a = (a + c) % 65521, b = (b + a) % 65521;
    }
    const std::uint32_t adler = b << 16 | a;
    // zlib stores the checksum high byte first, the reverse of U32, so the bytes are written one
    // by one: 09 FA 03 FD.
    w.U8(int(adler >> 24)), w.U8(int(adler >> 16 & 0xFF)), w.U8(int(adler >> 8 & 0xFF)), w.U8(int(adler & 0xFF));
    return w.out;
}

// One timeline tag (place, remove, label, action, show); false when the
// line is none of them.
bool TimelineTag(Parser& p, BitWriter& w, int& frames) {
    const std::string& k = p.words[0];
    if (k == "show") {
        Tag(w, 1, {});
        // The caller passes its own counter, so frames shown inside a sprite do not add to the
        // movie's count.
        ++frames;
    } else if (k == "remove") {
        BitWriter b;
        b.U16(p.Int(1));
        Tag(w, 28, b.out);
    } else if (k == "label") {
        if (p.words.size() < 2) p.Error("label TEXT");
        // The text is a single word, since the parser splits on blanks, and is stored with a
        // closing zero byte.
        Bytes b(p.words[1].begin(), p.words[1].end());
        b.push_back(0);
        Tag(w, 43, b);
    } else if (k == "action") {
        BitWriter b;
        const std::string a = p.words.size() > 1 ? p.words[1] : "";
        if (a == "play") b.U8(0x06);
        else if (a == "stop") b.U8(0x07);
        else if (a == "goto") b.U8(0x81), b.U16(2), b.U16(p.Int(2));
        else p.Error("action play | stop | goto FRAME");
        // A zero byte closes the action list.
        b.U8(0);
        Tag(w, 12, b.out);
    } else if (k == "place") {
        int flags = 0, id = 0, clip = 0;
        Matrix m;
        int cx[8] = {256, 256, 256, 256, 0, 0, 0, 0};
        std::string name;
        // Options may come in any order; each branch moves i past the words it used. The flags
        // collected here decide what is written below, in the fixed order the tag requires.
        for (std::size_t i = 2; i < p.words.size();) {
            const std::string& o = p.words[i];
            if (o == "id") id = p.Int(i + 1), flags |= 0x02, i += 2;
            else if (o == "move") flags |= 0x01, i += 1;
            else if (o == "matrix") {
                m = Matrix{p.Num(i + 1), p.Num(i + 2), p.Num(i + 3), p.Num(i + 4), p.Num(i + 5), p.Num(i + 6)};
                flags |= 0x04, i += 7;
            } else if (o == "cxform") {
                // Four multipliers, where 256 stands for 1, followed by four amounts to add.
                for (int j = 0; j < 8; ++j) cx[j] = p.Int(i + 1 + std::size_t(j));
                flags |= 0x08, i += 9;
            } else if (o == "name") {
                if (i + 1 >= p.words.size()) p.Error("name N");
                name = p.words[i + 1], flags |= 0x20, i += 2;
            } else if (o == "clip") clip = p.Int(i + 1), flags |= 0x40, i += 2;
            else p.Error("unknown placement option \"" + o + "\"");
        }
        BitWriter b;
        b.U8(flags);
        b.U16(p.Int(1));
        if (flags & 0x02) b.U16(id);
        if (flags & 0x04) WriteMatrix(b, m);
        if (flags & 0x08) {
            int n = 1;
            for (int v : cx) n = std::max(n, SignedBits(v));
            b.Align();
            // The two set bits announce that both the added and the multiplied terms are present.
            // With 256 as the largest value n is 10, because 9 signed bits stop at 255.
            b.Bits(1, 1), b.Bits(1, 1), b.Bits(std::uint32_t(n), 4);
            for (int v : cx) b.Signed(v, n);
            b.Align();
        }
        if (flags & 0x20) {
            for (char c : name) b.U8(c);
            b.U8(0);
        }
        if (flags & 0x40) b.U16(clip);
        Tag(w, 26, b.out);
    } else {
        return false;
    }
    return true;
}

// Tags are gathered in their own writer first, because the header in front of them needs the frame
// count and the total length.
Bytes Movie(std::istream& in) {
    Parser p{in, 0, {}};
    // The test on Next comes first, so words[0] is not touched when the input has no usable line.
    if (!p.Next() || p.words[0] != "movie") p.Error("the first line is \"movie WIDTH HEIGHT RATE\"");
    const double width = p.Num(1), height = p.Num(2), rate = p.Num(3);
    BitWriter tags;
    int frames = 0;
    while (p.Next()) {
        // k refers into p.words, which Next refills, so it must not be used after a branch has
        // read further lines. The sprite loop reads p.words[0] afresh for that reason.
        const std::string& k = p.words[0];
        if (k == "shape") {
            Tag(tags, 32, Shape(p), true);
        } else if (k == "bitmap") {
            Tag(tags, 20, Bitmap(p.Int(1)), true);
        } else if (k == "sprite") {
            // A sprite is a nested timeline: its tags collect in s, get their own end tag and are
            // then wrapped as one body. TimelineTag is the sole handler here, so shapes and
            // bitmaps have to be defined outside.
            BitWriter s;
            s.U16(p.Int(1));
            s.U16(p.Int(2));
            int spriteFrames = 0;
            // Tells a proper "end" from input that ran out, since both leave the loop.
            bool ended = false;
            while (p.Next()) {
                if (p.words[0] == "end") {
                    ended = true;
                    break;
                }
                if (!TimelineTag(p, s, spriteFrames)) p.Error("\"" + p.words[0] + "\" does not belong in a sprite");
            }
            if (!ended) p.Error("a sprite ends with \"end\"");
            Tag(s, 0, {});
            Tag(tags, 39, s.out, true);
        } else if (!TimelineTag(p, tags, frames)) {
            p.Error("unknown line \"" + k + "\"");
        }
    }
    Tag(tags, 0, {});
    BitWriter head;
    Rect(head, 0, Twips(width), 0, Twips(height));
    // Frame rate in 8.8 fixed point: 12 becomes 3072, stored as 00 0C.
    head.U16(int(std::lround(rate * 256)));
    head.U16(frames);
    BitWriter file;
    for (char c : std::string(DataFormat::Swf::kSignature)) file.U8(c);
    file.U8(DataFormat::Swf::kVersion);
    // The length covers the whole file, including the 8 bytes of signature, version and this
    // field. A 100 by 50 movie with one "show" has 11 header bytes and 4 tag bytes, giving 23.
    file.U32(std::uint32_t(8 + head.out.size() + tags.out.size()));
    file.Append(head.out);
    file.Append(tags.out);
    return file.out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string usage = std::string("usage: mkswf DESCRIPTION.txt OUT.swf\n") + DataFormat::Swf::kGrammar;
    // Checked before the argument count, so a help request need not come with both paths.
    if (HelpAsked(argc, argv)) return ShowUsage(usage.c_str(), true);
    if (argc != 3) return ShowUsage(usage.c_str(), false);
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "mkswf: cannot read %s\n", argv[1]);
        return 1;
    }
    try {
        // The movie is built completely before the output is opened, so a faulty description
        // leaves an existing output file untouched.
        const Bytes movie = Movie(in);
        // Binary mode keeps Windows from expanding 0x0A bytes into line ends, which would break
        // the stored lengths.
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
        if (!out) {
            std::fprintf(stderr, "mkswf: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const Fail& f) {
        std::fprintf(stderr, "mkswf: %s: %s\n", argv[1], f.what.c_str());
        return 1;
    }
    return 0;
}
