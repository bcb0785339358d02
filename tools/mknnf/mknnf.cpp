// mknnf: writes a neural-network flight model (".nnf") from a readable
// description, or an all-zero network of given layer sizes.
#include "common/KeyedLines.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns layer sizes, weights and stored unit outputs into a little-endian network image. main
// fills one Net, either from a text file that ReadDescription takes line by line or from a size
// list on the command line; both ways go through SetSizes, which shapes the zeroed tables that
// later values are written into. A --closing value is applied after that, and Encode then turns
// the finished Net into bytes in one pass. The output file is opened only once the input has been
// accepted, so bad input leaves an existing file alone.
const char kUsage[] =
    "usage: mknnf IN.txt OUT.nnf\n"
    "       mknnf --layers N,N[,N...] [--closing A,B,C,D] OUT.nnf\n"
    "\n"
    "Writes a feed-forward network image: a header word (version 1, kind 4),\n"
    "the layer sizes, per layer its units and its predecessor's units, per\n"
    "unit one 16-byte record per incoming weight and two closing floats, and\n"
    "four closing floats at the end. Every word is little-endian.\n"
    "\n"
    "The description is a text of lines; '#' starts a comment:\n"
    "  layers N0 N1 ... Nk     unit counts: input, hidden layers, output (k >= 1)\n"
    "  closing V A B C         the four closing floats (closing value, then the\n"
    "                          file's second, third and fourth; default 0 0.05 0.5 1)\n"
    "  w L J W1 ... Wp         weights of unit J (from 1) of layer L (from 1, the\n"
    "                          first layer after the input) from the p units of\n"
    "                          layer L - 1; weights not given are 0\n"
    "  out L J V               the value stored as unit J's output in layer L\n"
    "                          (L may be 0, the input layer; default 0)\n"
    "\n"
    "options:\n"
    "  --layers N,N,...  an all-zero network with these unit counts\n"
    "  --closing V,A,B,C the closing floats (with --layers)\n"
    "  --help            print this text\n";

// sizes has to be set before Shape runs, and Shape before anything indexes weights or outputs;
// Encode relies on the three agreeing.
struct Net {
    std::vector<int> sizes;
    // weights[L][J-1][K-1] for L >= 1; outputs[L][J-1]
    std::vector<std::vector<std::vector<float>>> weights;
    std::vector<std::vector<float>> outputs;
    float closing[4] = {0.0f, 0.05f, 0.5f, 1.0f};

    // Sizes the tables from sizes and zeroes them, dropping values set earlier. For sizes 3, 2, 1,
    // weights[1] becomes 2 rows of 3 and weights[2] 1 row of 2, while weights[0] stays empty
    // because the input layer has no predecessor. closing is left alone.
    void Shape()
    {
        weights.assign(sizes.size(), {});
        outputs.assign(sizes.size(), {});
        for (std::size_t l = 0; l < sizes.size(); ++l) {
            outputs[l].assign(static_cast<std::size_t>(sizes[l]), 0.0f);
            if (l > 0) {
                weights[l].assign(static_cast<std::size_t>(sizes[l]),
                                  std::vector<float>(static_cast<std::size_t>(sizes[l - 1]), 0.0f));
            }
        }
    }
};

bool Fail(const std::string& message)
{
    std::fprintf(stderr, "mknnf: %s\n", message.c_str());
    return false;
}

bool ParseInt(const std::string& s, int& out)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale value would
    // reject good input.
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    // An empty string also has *end at the terminator, so it needs its own test; "12x" fails
    // because end stops at the x. out is written only when the number passes.
    if (s.empty() || *end != '\0' || errno != 0 || v < 0 || v > 65536) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool ParseFloat(const std::string& s, float& out)
{
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return !s.empty() && *end == '\0';
}

// Keeps empty parts: "4,,2" gives "4", "" and "2", so the number parsers get to refuse the gap.
// The result has at least one part, even for an empty string.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// Insists on two or more sizes of at least 1, as Encode's count - 2 would wrap with fewer. On
// failure sizes may be half filled and the tables not shaped, so the caller has to stop.
bool SetSizes(Net& net, const std::vector<std::string>& words, const std::string& where)
{
    net.sizes.clear();
    for (const std::string& w : words) {
        int n = 0;
        if (!ParseInt(w, n) || n < 1) {
            return Fail(where + ": bad layer size \"" + w + "\"");
        }
        net.sizes.push_back(n);
    }
    if (net.sizes.size() < 2) {
        return Fail(where + ": a network needs an input and an output layer");
    }
    net.Shape();
    return true;
}

bool SetClosing(Net& net, const std::vector<std::string>& words, const std::string& where)
{
    if (words.size() != 4) {
        return Fail(where + ": closing takes four values");
    }
    for (int i = 0; i < 4; ++i) {
        if (!ParseFloat(words[static_cast<std::size_t>(i)], net.closing[i])) {
            return Fail(where + ": bad closing value \"" + words[static_cast<std::size_t>(i)] + "\"");
        }
    }
    return true;
}

// Applies lines in file order, so a later value replaces an earlier one, and a repeated layers
// line clears the weights and outputs given before it.
bool ReadDescription(const std::string& path, Net& net)
{
    const KeyedLinesResult read = ReadKeyedLines(path, [&](const std::string& where, const std::string& key,
                                                           std::istringstream& words) {
        std::vector<std::string> rest;
        for (std::string w; words >> w;) {
            rest.push_back(w);
        }
        if (key == "layers") {
            if (!SetSizes(net, rest, where)) {
                return false;
            }
            return true;
        }
        if (key == "closing") {
            if (!SetClosing(net, rest, where)) {
                return false;
            }
            return true;
        }
        // Without sizes the tables are empty and there is nothing to check a unit against. closing
        // is handled above this point, so it may precede layers.
        if (net.sizes.empty()) {
            return Fail(where + ": \"layers\" must come first");
        }
        int layer = 0;
        int unit = 0;
        if (rest.size() < 2 || !ParseInt(rest[0], layer) || !ParseInt(rest[1], unit)) {
            return Fail(where + ": expected a layer and a unit number");
        }
        // Layers count from 0 and units from 1: with sizes 3, 2 the line "out 1 2 0.5" names the
        // last unit and lands in outputs[1][1].
        if (layer >= static_cast<int>(net.sizes.size()) || unit < 1 || unit > net.sizes[static_cast<std::size_t>(layer)]) {
            return Fail(where + ": no unit " + rest[1] + " in layer " + rest[0]);
        }
        const std::size_t l = static_cast<std::size_t>(layer);
        const std::size_t j = static_cast<std::size_t>(unit - 1);
        if (key == "w") {
            if (layer < 1) {
                return Fail(where + ": the input layer has no weights");
            }
            const std::size_t p = static_cast<std::size_t>(net.sizes[l - 1]);
            // rest holds layer and unit before the weights, and the size check above keeps this
            // subtraction from wrapping. With p = 3, "w 1 2 0.5 -1" sets weights[1][1][0] and [1]
            // and leaves the third as it was.
            if (rest.size() - 2 > p) {
                return Fail(where + ": more weights than units in the layer before");
            }
            for (std::size_t k = 2; k < rest.size(); ++k) {
                if (!ParseFloat(rest[k], net.weights[l][j][k - 2])) {
                    return Fail(where + ": bad weight \"" + rest[k] + "\"");
                }
            }
        } else if (key == "out") {
            if (rest.size() != 3 || !ParseFloat(rest[2], net.outputs[l][j])) {
                return Fail(where + ": out takes one value");
            }
        } else {
            return Fail(where + ": unknown keyword \"" + key + "\"");
        }
        return true;
    });
    if (read == KeyedLinesResult::kUnreadable) {
        return Fail("cannot read " + path);
    }
    // The paths in the handler that return false have already printed a message, so none is added
    // here.
    if (read == KeyedLinesResult::kStopped) {
        return false;
    }
    if (net.sizes.empty()) {
        return Fail(path + ": no \"layers\" line");
    }
    return true;
}

// Shifts instead of copying memory, so the byte order does not depend on the host: 0x00010004
// becomes 04 00 01 00.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t w)
{
    out.push_back(static_cast<std::uint8_t>(w));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
    out.push_back(static_cast<std::uint8_t>(w >> 16));
    out.push_back(static_cast<std::uint8_t>(w >> 24));
}

void PutFloat(std::vector<std::uint8_t>& out, float f)
{
    std::uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    PutWord(out, w);
}

// Sizes 2, 1 give 108 bytes: 12 for the three header words, 8 for the sizes, 24 for layer 0, 48
// for layer 1 and 16 for the closing floats.
std::vector<std::uint8_t> Encode(const Net& net)
{
    std::vector<std::uint8_t> out;
    const std::uint32_t count = static_cast<std::uint32_t>(net.sizes.size());
    PutWord(out, (1u << 16) | 4u);
    PutWord(out, count);
    // The number of hidden layers, 0 for a network of just input and output.
    PutWord(out, count - 2);
    for (int n : net.sizes) {
        PutWord(out, static_cast<std::uint32_t>(n));
    }
    for (std::size_t l = 0; l < net.sizes.size(); ++l) {
        // Layer 0 gets a predecessor count of 0, so the weight loop does not run and the empty
        // weights[0] is not indexed.
        const int prev = l == 0 ? 0 : net.sizes[l - 1];
        PutWord(out, static_cast<std::uint32_t>(net.sizes[l]));
        PutWord(out, static_cast<std::uint32_t>(prev));
        for (std::size_t j = 0; j < static_cast<std::size_t>(net.sizes[l]); ++j) {
            for (std::size_t k = 0; k < static_cast<std::size_t>(prev); ++k) {
                PutFloat(out, net.weights[l][j][k]);
                PutFloat(out, 0.0f);
                PutFloat(out, 0.0f);
                PutFloat(out, 0.0f);
            }
            PutFloat(out, net.outputs[l][j]);
            PutFloat(out, 0.0f);
        }
    }
    for (float c : net.closing) {
        PutFloat(out, c);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    Net net;
    std::string input;
    std::string output;
    bool haveLayers = false;
    std::string closing;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--layers" || a == "--closing") {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "mknnf: %s needs a value\n%s", a.c_str(), kUsage);
                return 2;
            }
            if (a == "--layers") {
                if (!SetSizes(net, Split(args[++i], ','), "--layers")) {
                    return 1;
                }
                haveLayers = true;
            } else {
                closing = args[++i];
            }
            continue;
        }
        if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "mknnf: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
        if (!haveLayers && input.empty()) {
            input = a;
        } else if (output.empty()) {
            output = a;
        } else {
            std::fprintf(stderr, "mknnf: too many arguments\n%s", kUsage);
            return 2;
        }
    }
    // Covers an output name standing before the option: in "mknnf OUT.nnf --layers 2,1" it was
    // first taken for the input.
    if (haveLayers && !input.empty() && output.empty()) {
        output = input;
        input.clear();
    }
    // Exactly one source is required: equality here means that both a description and --layers
    // were given, or neither.
    if (output.empty() || (haveLayers == !input.empty())) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!input.empty() && !ReadDescription(input, net)) {
        return 1;
    }
    // Runs after the description is read, so --closing replaces a closing line found there.
    if (!closing.empty() && !SetClosing(net, Split(closing, ','), "--closing")) {
        return 1;
    }
    const std::vector<std::uint8_t> bytes = Encode(net);
    std::ofstream out(output, std::ios::binary);
    if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "mknnf: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
