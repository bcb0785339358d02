// mktext: writes a language's game text file from a readable list of texts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Turns a UTF-8 list of id and text lines into one binary table of 16-bit units in which a text's
// position is its id. main reads the whole list first: each line loses its id, has its escapes
// resolved by Unescape, is turned into units by ToUtf16 and lands in a map keyed by id. A second
// pass walks the ids from 0 up, so the lines may come in any order and gaps are filled on the way.
// The output file is opened only after that, so a rejected list leaves an existing one untouched.
const char kUsage[] =
    "usage: mktext [--count N] IN.txt OUT.dat\n"
    "\n"
    "Writes a game text file: N texts (default 2094) of 16-bit little-endian\n"
    "UTF-16 units, each followed by a 0 unit, then the end marker \"#\" and a 0\n"
    "unit. Text k of the file is the text with id k.\n"
    "\n"
    "IN.txt is UTF-8, one text a line: the id (0 to N-1), a tab, the text.\n"
    "Empty lines and lines starting with ';' are skipped. In a text, \"\\n\"\n"
    "stands for a line break and \"\\\\\" for a backslash. An id the list does\n"
    "not give gets the placeholder \"Text <id>\". A text may not hold \"#\",\n"
    "which would end the file.\n"
    "\n"
    "options:\n"
    "  --count N  the number of texts\n"
    "  --help     print this text\n";

// Returns 1 so that main can report and leave in one statement; wrong usage returns 2 instead.
int Fail(const std::string& where, const std::string& message) {
    std::fprintf(stderr, "mktext: %s: %s\n", where.c_str(), message.c_str());
    return 1;
}

// Decodes UTF-8 into UTF-16 units; false on a malformed sequence.
bool ToUtf16(const std::string& text, std::vector<std::uint16_t>& out) {
    // The lead byte gives the length and the top bits, and each following byte adds six more. C3
    // A9 starts with cp = 3 and extra = 1, then 3 << 6 | 0x29 gives 0xE9.
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xe0) == 0xc0) {
            cp = c & 0x1f;
            extra = 1;
        } else if ((c & 0xf0) == 0xe0) {
            cp = c & 0x0f;
            extra = 2;
        } else if ((c & 0xf8) == 0xf0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // The last byte of the sequence must still be inside the string, or the loop below would
        // read past it.
        if (extra > 0 && i + std::size_t(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((d & 0xc0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3f);
        }
        i += std::size_t(extra) + 1;
        // Surrogate values are refused because, as single units, they would read as half of a
        // pair.
        if (cp >= 0x110000 || (cp >= 0xd800 && cp < 0xe000)) return false;
        // Values above 0xFFFF need two units: 0x1F600 leaves 0xF600, which splits into 0xD83D and
        // 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(std::uint16_t(0xd800 + (cp >> 10)));
            out.push_back(std::uint16_t(0xdc00 + (cp & 0x3ff)));
        } else {
            out.push_back(std::uint16_t(cp));
        }
    }
    return true;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash before any other character, or at the end, is kept as it is. Skipping both
        // characters of a pair makes an escaped backslash followed by "n" stay a backslash and an
        // "n".
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    long count = 2094;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--count") {
            if (i + 1 >= argc) return Fail("--count", "needs a number");
            char* end = nullptr;
            count = std::strtol(argv[++i], &end, 10);
            // An empty argument parses as 0 and so fails the lower bound.
            if (!end || *end || count < 1 || count > 65535) return Fail("--count", "not a number from 1 to 65535");
        } else if (!arg.empty() && arg[0] == '-') {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    std::ifstream in(files[0], std::ios::binary);
    if (!in) return Fail(files[0], "cannot be read");
    std::map<long, std::vector<std::uint16_t>> texts;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = files[0] + ":" + std::to_string(number);
        // The file is opened in binary mode, so a CRLF line still has its CR, which would
        // otherwise end up in the text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) return Fail(where, "no tab after the id");
        char* end = nullptr;
        const std::string idText = line.substr(0, tab);
        const long id = std::strtol(idText.c_str(), &end, 10);
        // The empty test is needed because strtol stops at the terminator of "" and would yield id
        // 0.
        if (idText.empty() || *end) return Fail(where, "the id is not a number");
        if (id < 0 || id >= count) return Fail(where, "the id is outside 0 to " + std::to_string(count - 1));
        if (texts.count(id)) return Fail(where, "text " + std::to_string(id) + " is given twice");
        const std::string text = Unescape(line.substr(tab + 1));
        if (text.find('#') != std::string::npos) return Fail(where, "a text may not hold '#'");
        std::vector<std::uint16_t> units;
        if (!ToUtf16(text, units)) return Fail(where, "not valid UTF-8");
        // A 0 unit ends a text, so one inside would split it and shift the id of every later text.
        for (std::uint16_t u : units)
            if (u == 0) return Fail(where, "a text may not hold a 0 character");
        texts[id] = units;
    }

    std::vector<std::uint8_t> bytes;
    // Low byte first: 0x20AC is stored as AC 20.
    auto put = [&bytes](std::uint16_t u) {
        bytes.push_back(std::uint8_t(u));
        bytes.push_back(std::uint8_t(u >> 8));
    };
    for (long id = 0; id < count; ++id) {
        auto found = texts.find(id);
        if (found != texts.end()) {
            for (std::uint16_t u : found->second) put(u);
        } else {
            for (char c : "Text " + std::to_string(id)) put(std::uint16_t(static_cast<unsigned char>(c)));
        }
        put(0);
    }
    put('#');
    put(0);

    std::ofstream out(files[1], std::ios::binary | std::ios::trunc);
    if (!out) return Fail(files[1], "cannot be written");
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) return Fail(files[1], "cannot be written");
    return 0;
}
