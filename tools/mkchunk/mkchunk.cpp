// mkchunk: writes a chunk table (".cft") and its data file (".cnk") from a
// list of resource files.
#include "common/DataFormats.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace F = DataFormat::Chunk;

// Packs resource files into one data file and a table that describes them. main goes through the
// arguments in order and collects Entry records, directly or through ReadList, with TagFor
// settling each tag. Only then are the files read, each adding a record to the table and its bytes
// to the data, so both stay in the same order. Both buffers are complete in memory before
// WriteFile puts them on disk. A failure prints its message through Fail and ends the program with
// 1; a bad command line gives 2.
const char kUsage[] =
    "usage: mkchunk OUT ENTRY...\n"
    "\n"
    "Writes OUT.cft (the table: one entry per resource with its name, size and\n"
    "four-character tag, ended by an empty entry) and OUT.cnk (the resources'\n"
    "bytes back to back in table order).\n"
    "\n"
    "entries, in table order:\n"
    "  FILE           a resource; its name is FILE as written, its tag '.' and\n"
    "                 the file's three-character extension in lower case\n"
    "                 (\"kit.PIM\" has the tag \".pim\")\n"
    "  --tag TAG      the four-character tag of the files that follow\n"
    "                 (\"--tag auto\" goes back to tags from extensions)\n"
    "  --name NAME    the name of the next file in the table\n"
    "  @LIST          the entries of a list file: one per line, \"TAG NAME FILE\",\n"
    "                 FILE relative to the list's folder, TAG \"auto\" for the\n"
    "                 extension's tag; empty lines and lines starting with '#'\n"
    "                 are skipped\n"
    "  --help         print this text\n"
    "\n"
    "A name has 1 to 95 characters.\n";

// The name is what the table will show, while file is the path to open; the two need not be alike.
// The tag has its full length once TagFor has succeeded.
struct Entry {
    std::string name, tag, file;
};

bool Fail(const std::string& what) {
    std::fprintf(stderr, "mkchunk: %s\n", what.c_str());
    return false;
}

// A given tag must have exactly the table's tag length, because main copies that many bytes from
// it without a further check. "auto" builds one from the extension, changing just the letters A to
// Z, independent of the locale.
bool TagFor(const std::string& file, const std::string& given, std::string& tag) {
    if (given != "auto") {
        if (given.size() != F::kTagSize) return Fail("a tag has four characters: \"" + given + "\"");
        tag = given;
        return true;
    }
    std::size_t slash = file.find_last_of('/');
    std::size_t dot = file.find_last_of('.');
    // A dot before the last slash belongs to a folder: "v1.0/kit" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || file.size() - dot - 1 != 3)
        return Fail("no tag for " + file + ": give --tag (its extension is not three characters)");
    tag = ".";
    for (char c : file.substr(dot + 1)) tag += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return true;
}

// Each line brings its own tag and name, so --tag and --name have no effect on a list. Fields end
// at white space, which means that names and paths in a list cannot contain blanks; a fourth field
// is an error.
bool ReadList(const std::string& list, std::vector<Entry>& entries) {
    std::ifstream in(list);
    if (!in) return Fail("cannot read " + list);
    std::string folder;
    std::size_t slash = list.find_last_of('/');
    if (slash != std::string::npos) folder = list.substr(0, slash + 1);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        std::string tag, name, file, extra;
        if (!(fields >> tag >> name >> file) || (fields >> extra))
            return Fail(list + ":" + std::to_string(number) + ": expected \"TAG NAME FILE\"");
        Entry e;
        e.name = name;
        // With the list "art/kits.txt", the file "home.pim" is opened as "art/home.pim", while the
        // name in the table stays as the list gives it.
        e.file = file[0] == '/' ? file : folder + file;
        if (!TagFor(e.file, tag, e.tag)) return false;
        entries.push_back(e);
    }
    return true;
}

// Writes the low byte first whatever the machine's own byte order. The four bytes must already
// exist in the vector.
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
}

// Writes to a temporary file and renames it at the end, so a failed write does not leave half a
// file under the final name.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& data) {
    std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    // An empty vector's data() may be null, which fwrite must not be given.
    bool written = f && (data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size());
    // Buffered bytes may reach the disk only on closing, so a failure here counts as a failed
    // write.
    if (f && std::fclose(f) != 0) written = false;
    if (!written) {
        std::remove(tmp.c_str());
        return Fail("cannot write " + path);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return Fail("cannot write " + path);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    std::vector<Entry> entries;
    // The tag holds for all following files until it is changed; the name is cleared after one
    // file.
    std::string tag = "auto", name;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if ((a == "--tag" || a == "--name") && i + 1 < argc) {
            (a == "--tag" ? tag : name) = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "mkchunk: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else if (out.empty()) {
            // The first argument that is no option is the output name, even if it starts with '@'.
            out = a;
        } else if (a[0] == '@') {
            if (!ReadList(a.substr(1), entries)) return 1;
        } else {
            Entry e;
            e.file = a;
            e.name = name.empty() ? a : name;
            name.clear();
            if (!TagFor(a, tag, e.tag)) return 1;
            entries.push_back(e);
        }
    }
    if (out.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    std::vector<std::uint8_t> table, data;
    for (const Entry& e : entries) {
        // The name has to be shorter than its field, so that at least one zero byte ends it.
        if (e.name.empty() || e.name.size() >= F::kNameSize) {
            Fail("a name has 1 to " + std::to_string(F::kNameSize - 1) + " characters: \"" + e.name + "\"");
            return 1;
        }
        std::ifstream in(e.file, std::ios::binary);
        if (!in) {
            Fail("cannot read " + e.file);
            return 1;
        }
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The table stores sizes and no positions: a resource starts at the sum of the sizes
        // before it, so after 100 and 40 bytes the third starts at 140. Limiting the total keeps
        // such sums within 32 bits.
        if (data.size() + bytes.size() > 0xffffffffu) {
            Fail("the data file would exceed 4 GiB");
            return 1;
        }
        std::size_t at = table.size();
        // The new record starts as zeros, which pads the name and any bytes not set below.
        table.resize(at + F::kEntrySize, 0);
        std::memcpy(&table[at + F::kNameOffset], e.name.data(), e.name.size());
        Put32(table, at + F::kSizeOffset, std::uint32_t(bytes.size()));
        std::memcpy(&table[at + F::kTagOffset], e.tag.data(), F::kTagSize);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    // Real entries cannot have an empty name, so this one cannot be mistaken for a resource. With
    // no resources it is the whole table.
    table.resize(table.size() + F::kEntrySize, 0);  // the end entry
    return WriteFile(out + ".cft", table) && WriteFile(out + ".cnk", data) ? 0 : 1;
}
