// mkpak: builds a pack file from a folder tree, and lists a pack's files.
#include "common/DataFormats.h"
#include "foundation/PackDirectoryCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace F = DataFormat::Pack;
namespace fs = std::filesystem;

// Builds a pack by reading a folder tree into memory, grouping numbered files, making a name index
// and writing it all as one image; it also reads a pack back to list it. Build runs the stages in
// that order, each working on what the ones before left in the Builder's members: groups and index
// entries point into the sorted file list, and file positions are known only once the directory's
// size is fixed. List shares no state with the Builder and decodes the same layout straight from
// the bytes. main parses the options and chooses between the two.
const char kUsage[] =
    "usage: mkpak [options] DIR PACK   build PACK from every file under DIR\n"
    "       mkpak --list PACK          print every file of PACK with its size\n"
    "\n"
    "A file's name in the pack is its path below DIR in lower case with\n"
    "backslashes. File data starts on 2,048-byte sectors; positions count them.\n"
    "\n"
    "options:\n"
    "  --checksums       entries carry checksums, which the game checks on reading\n"
    "  --no-positions    mark the positions unusable: the game reads by name\n"
    "  --groups          put numbered files (FOLDER/N.EXT, N an unbroken run of\n"
    "                    numbers) into numbered groups\n"
    "  --index-grouped   with --groups, list the grouped files in the name index too\n"
    "  --prefix TEXT     a root prefix that lookups strip from names (at most two)\n"
    "  --absent NAME     list the file NAME (a path below DIR) as absent\n"
    "  --list PACK       print each name and size (\"SIZE<tab>NAME\"), numbered\n"
    "                    groups first, then the name index; absent files end\n"
    "                    with \" (absent)\"\n"
    "  --help            print this text\n";

struct Options {
    bool checksums = false;
    bool positions = true;
    bool groups = false;
    bool indexGrouped = false;
    std::vector<std::string> prefixes;
    std::vector<std::string> absent;
};

// Groups, index entries and the write order point at these objects inside m_Files, so that vector
// must not grow or be sorted again once Collect has finished.
struct File {
    std::string name;  // lower case, backslashes
    fs::path source;
    std::vector<std::uint8_t> data;
    std::uint32_t position = 0;
    std::uint32_t checksum = 0;
    // Marks the index entry only; the file's data is still given sectors and written.
    bool absent = false;
    bool grouped = false;
};

// A run without gaps, so files[i] has the number first + i and the records need not store numbers.
struct Group {
    std::string folder, extension;
    std::uint32_t first = 0, last = 0;
    std::vector<File*> files;  // by number
};

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
}
void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
std::uint32_t Get32(const std::vector<std::uint8_t>& in, std::size_t at) {
    return std::uint32_t(in[at]) | std::uint32_t(in[at + 1]) << 8 | std::uint32_t(in[at + 2]) << 16 |
           std::uint32_t(in[at + 3]) << 24;
}

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of other
// characters pass through.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The form in which names are stored and compared: "/Art/Logo.PIM" becomes "art\logo.pim".
std::string PackName(std::string s) {
    s = Lower(s);
    std::replace(s.begin(), s.end(), '/', '\\');
    while (!s.empty() && s.front() == '\\') s.erase(s.begin());
    while (!s.empty() && s.back() == '\\') s.pop_back();
    return s;
}

// The checksum of a file: its size XOR every 32-bit little-endian word, the
// last one padded with zeros.
std::uint32_t Checksum(const std::vector<std::uint8_t>& data) {
    std::uint32_t sum = std::uint32_t(data.size());
    // The two bytes "ab" make the word 0x6261, and XOR with the size 2 gives 0x6263; an empty file
    // gives 0.
    for (std::size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t w = 0;
        for (std::size_t b = 0; b < 4 && i + b < data.size(); ++b) w |= std::uint32_t(data[i + b]) << (8 * b);
        sum ^= w;
    }
    return sum;
}

bool Fail(const std::string& what) {
    std::fprintf(stderr, "mkpak: %s\n", what.c_str());
    return false;
}

// The file part's extension when it is 1 to 3 characters long, else "".
std::string ShortExtension(const std::string& name) {
    std::size_t slash = name.rfind('\\');
    std::size_t dot = name.rfind('.');
    // A dot in a folder name does not count: "a.b\c" gives "", while "x.tar.gz" gives "gz".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = name.substr(dot + 1);
    return (ext.size() >= 1 && ext.size() <= 3) ? ext : "";
}

// A numbered name: folder, number text and extension ("a\b\12.pim").
bool SplitNumbered(const std::string& name, std::string& folder, std::string& digits, std::string& ext) {
    std::size_t slash = name.rfind('\\');
    folder = slash == std::string::npos ? "" : name.substr(0, slash);
    std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
    std::size_t i = 0;
    while (i < part.size() && part[i] >= '0' && part[i] <= '9') ++i;
    // Digits must run up to the first dot. They may be empty, as in ".pim", and the extension may
    // hold more dots; MakeGroups weeds those names out.
    if (i >= part.size() || part[i] != '.') return false;
    digits = part.substr(0, i);
    ext = part.substr(i + 1);
    return true;
}

class Builder {
public:
    explicit Builder(const Options& options) : m_Options(options) {}

    bool Build(const fs::path& dir, const fs::path& packPath) {
        return Collect(dir) && MakeGroups() && MakeIndex() && Write(packPath);
    }

private:
    bool Collect(const fs::path& dir) {
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) return Fail("not a folder: " + dir.string());
        std::map<std::string, std::string> seen;
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            std::string rel = it->path().lexically_relative(dir).generic_string();
            // A backslash in a real file name would look like a folder separator once PackName has
            // turned '/' into '\'.
            if (rel.find('\\') != std::string::npos || rel.find(':') != std::string::npos)
                return Fail("a name with '\\' or ':' cannot be packed: " + rel);
            // Low byte values serve as extension codes at the end of index keys, so a name ending
            // in one could be read back with a false extension.
            for (unsigned char c : rel)
                if (c < 32 || c == 127) return Fail("a name with a control character cannot be packed: " + rel);
            std::string name = PackName(rel);
            if (name.size() > F::kMaxNameLength)
                return Fail("name longer than " + std::to_string(F::kMaxNameLength) + " characters: " + rel);
            // Folding case can make two files equal: Logo.pim and LOGO.PIM both become logo.pim.
            // The map keeps the first one's path for the message.
            auto [at, fresh] = seen.emplace(name, rel);
            if (!fresh) return Fail("two files with one name in the pack: " + at->second + " and " + rel);
            File f;
            f.name = name;
            f.source = it->path();
            m_Files.push_back(std::move(f));
        }
        // The loop also ends when the walk fails, and ec is what tells that from a finished walk.
        if (ec) return Fail("cannot read " + dir.string() + ": " + ec.message());
        std::sort(m_Files.begin(), m_Files.end(), [](const File& a, const File& b) { return a.name < b.name; });
        for (File& f : m_Files) {
            std::ifstream in(f.source, std::ios::binary | std::ios::ate);
            if (!in) return Fail("cannot read " + f.source.string());
            const std::streamoff size = in.tellg();
            if (size < 0) return Fail("cannot read " + f.source.string());
            if (static_cast<std::uint64_t>(size) > F::kMaxReadSize)
                return Fail("file larger than the largest read (32 MiB): " + f.source.string());
            f.data.resize(static_cast<std::size_t>(size));
            in.seekg(0);
            if (size > 0 && !in.read(reinterpret_cast<char*>(f.data.data()), size))
                return Fail("cannot read " + f.source.string());
            f.checksum = m_Options.checksums ? Checksum(f.data) : 0;
        }
        for (const std::string& a : m_Options.absent) {
            std::string name = PackName(a);
            auto it = std::find_if(m_Files.begin(), m_Files.end(), [&](const File& f) { return f.name == name; });
            if (it == m_Files.end()) return Fail("--absent names no file: " + a);
            it->absent = true;
        }
        for (std::string p : m_Options.prefixes) {
            p = Lower(p);
            std::replace(p.begin(), p.end(), '/', '\\');
            // The prefix must be shorter than its field, so a zero byte remains after the text in
            // the header.
            if (p.empty() || p.size() >= F::kPrefixSize) return Fail("bad root prefix: " + p);
            m_Prefixes.push_back(p);
            // Lookups strip the prefix, so a file whose stored name begins with it could not be
            // found by that name. For the prefix "data\" a file named just "data" is refused too.
            std::string bare = p.back() == '\\' ? p.substr(0, p.size() - 1) : p;
            for (const File& f : m_Files)
                if (f.name.compare(0, p.size(), p) == 0 || f.name == bare)
                    return Fail("the root prefix \"" + p + "\" would hide " + f.name);
        }
        return true;
    }

    // Takes the files of one folder and extension as a whole or not at all: 1, 2, 3 form a group,
    // while 1, 2, 4 do not and stay in the name index.
    bool MakeGroups() {
        if (!m_Options.groups) return true;
        // Candidate sets by folder and extension.
        std::map<std::pair<std::string, std::string>, std::vector<File*>> sets;
        std::set<std::pair<std::string, std::string>> spoilt;
        for (File& f : m_Files) {
            std::string folder, digits, ext;
            if (!SplitNumbered(f.name, folder, digits, ext)) continue;
            auto key = std::make_pair(folder, ext);
            // The name has to be rebuildable from folder, number and extension, which rules out
            // "007". Nine digits keep the number within 32 bits, and the size limits leave room
            // for a closing zero byte.
            bool canonical = !digits.empty() && digits.size() <= 9 && (digits == "0" || digits[0] != '0') &&
                             ext.size() >= 1 && ext.size() < F::kGroupExtensionSize &&
                             folder.size() < F::kGroupFolderSize && ext.find('.') == std::string::npos;
            // One such name spoils its whole set. Absent files do so too, because a group record
            // holds size, position and checksum but no absent mark.
            if (!canonical || f.absent) spoilt.insert(key);
            sets[key].push_back(&f);
        }
        for (auto& [key, files] : sets) {
            // This test must come before the sort, because Number would throw on the empty digits
            // a spoilt set can hold.
            if (spoilt.count(key) || files.size() < 2) continue;
            // The files arrive in name order, which puts 10 before 2, so they are sorted again by
            // number.
            std::sort(files.begin(), files.end(), [](File* a, File* b) { return Number(a) < Number(b); });
            bool run = true;
            for (std::size_t i = 1; i < files.size(); ++i)
                if (Number(files[i]) != Number(files[i - 1]) + 1) run = false;
            if (!run) continue;
            Group g;
            g.folder = key.first;
            g.extension = key.second;
            g.first = Number(files.front());
            g.last = Number(files.back());
            g.files = files;
            for (File* f : files) f->grouped = true;
            m_Groups.push_back(std::move(g));
        }
        return true;
    }

    static std::uint32_t Number(const File* f) {
        std::string folder, digits, ext;
        SplitNumbered(f->name, folder, digits, ext);
        return std::uint32_t(std::stoul(digits));
    }

    // Shortens a name to its index key: if pim has code 1, "art\logo.pim" becomes "art\logo" plus
    // the byte 1. The - 1 takes the dot away with the extension. m_ExtensionCodes must be filled
    // first, or names would stay whole.
    std::string Key(const std::string& name) const {
        std::string ext = ShortExtension(name);
        auto it = m_ExtensionCodes.find(ext);
        if (ext.empty() || it == m_ExtensionCodes.end()) return name;
        return name.substr(0, name.size() - ext.size() - 1) + char(it->second);
    }

    bool MakeIndex() {
        // The extension table: the most frequent short extensions.
        std::map<std::string, int> counts;
        for (const File& f : m_Files)
            if (!f.grouped || m_Options.indexGrouped) {
                std::string ext = ShortExtension(f.name);
                if (!ext.empty()) ++counts[ext];
            }
        std::vector<std::pair<std::string, int>> order(counts.begin(), counts.end());
        // The map yields extensions in alphabetical order and the stable sort keeps that for equal
        // counts, so the same files give the same codes.
        std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.second > b.second; });
        for (std::size_t k = 0; k < order.size() && k < F::kExtensionCount; ++k) {
            m_Extensions.push_back(order[k].first);
            // Codes start at 1, one above the slot in the extension table, and List subtracts 1 to
            // get back.
            m_ExtensionCodes[order[k].first] = std::uint8_t(k + 1);
        }
        for (File& f : m_Files)
            if (!f.grouped || m_Options.indexGrouped) m_Index.push_back({Key(f.name), &f});
        // std::string compares bytes as unsigned, so keys of one ClassOf class stand together,
        // which IndexBytes relies on when it records where a class starts.
        std::sort(m_Index.begin(), m_Index.end(),
                  [](const IndexEntry& a, const IndexEntry& b) { return a.key < b.key; });
        // A key that does not end in an extension code must not begin another.
        for (std::size_t i = 0; i + 1 < m_Index.size(); ++i) {
            // Checking the next key is enough, because in sorted order the keys that begin with k
            // follow it directly. README beside README.TXT fails, as "readme" is the beginning of
            // "readme" plus a code.
            const std::string& k = m_Index[i].key;
            if (std::uint8_t(k.back()) >= 32 && m_Index[i + 1].key.compare(0, k.size(), k) == 0)
                return Fail("the name " + m_Index[i].file->name + " is the beginning of " +
                            m_Index[i + 1].file->name + "; give it a short extension");
        }
        return true;
    }

    static int ClassOf(std::uint8_t c) { return c < 'a' ? 0 : c > 'z' ? 27 : c - 'a' + 1; }

    // Lays out the index and records where each class starts, with -1 for a class that has no
    // keys. An empty result although there are entries means an error that has already been
    // printed. Write calls it twice, so it must not change any member.
    std::vector<std::uint8_t> IndexBytes(std::int32_t classOffsets[F::kClassCount]) {
        for (std::uint32_t c = 0; c < F::kClassCount; ++c) classOffsets[c] = -1;
        std::vector<std::uint8_t> out;
        std::vector<std::size_t> starts(m_Index.size());
        std::vector<std::uint32_t> shared(m_Index.size());
        for (std::size_t i = 0; i < m_Index.size(); ++i) {
            const std::string& key = m_Index[i].key;
            int cls = ClassOf(std::uint8_t(key[0]));
            std::uint32_t p = 0;
            // A class starts with a full key, so reading can begin there without the entries
            // before it.
            if (classOffsets[cls] < 0) {
                classOffsets[cls] = std::int32_t(out.size());
            } else {
                // An open class means that i is at least 1 and that the previous key is of the
                // same class. After "art\a" the key "art\b" shares 4 bytes and stores 1.
                const std::string& prev = m_Index[i - 1].key;
                while (p < prev.size() && p < key.size() && prev[p] == key[p]) ++p;
                // Capped because the count shares its byte with the absent bit.
                p = std::min(p, F::kMaxSharedPrefix);
            }
            shared[i] = p;
            std::uint32_t stored = std::uint32_t(key.size()) - p;
            if (stored > F::kMaxStoredKeyBytes) {
                Fail("name too long for the index: " + m_Index[i].file->name);
                return {};
            }
            starts[i] = out.size();
            const File& f = *m_Index[i].file;
            // The position gets three bytes, so Write has to limit the sector number. The fields
            // before the key text take 11 bytes, or 15 with a checksum.
            out.push_back(std::uint8_t(f.position));
            out.push_back(std::uint8_t(f.position >> 8));
            out.push_back(std::uint8_t(f.position >> 16));
            out.push_back(std::uint8_t(p | (f.absent ? F::kEntryAbsentBit : 0)));
            out.push_back(std::uint8_t(stored));
            out.push_back(0);  // skip, filled in below
            out.push_back(0);
            Append32(out, std::uint32_t(f.data.size()));
            if (m_Options.checksums) Append32(out, f.checksum);
            out.insert(out.end(), key.begin() + p, key.end());
        }
        // Skips: to the next later entry that shares less.
        for (std::size_t i = 0; i < m_Index.size(); ++i) {
            // Entry 0 cannot be a target, so 0 stands for none. With shared counts 0, 4, 6, 4, 2
            // and everything in range, entry 1 skips to entry 4 and entry 2 to entry 3, while
            // entry 0 keeps skip 0 because nothing shares less.
            std::size_t target = 0;
            std::size_t reach = 0;
            for (std::size_t j = i + 1; j < m_Index.size(); ++j) {
                if (starts[j] - starts[i] > F::kMaxSkip) break;
                reach = j;
                if (shared[j] < shared[i]) {
                    target = j;
                    break;
                }
            }
            std::size_t to = target ? target : 0;
            if (!target && reach) {
                // Nothing shares less within reach: is there any such entry further on?
                for (std::size_t j = reach + 1; j < m_Index.size(); ++j)
                    if (shared[j] < shared[i]) {
                        // Stops at the last entry in range, which shares no less than entry i and
                        // so has the wanted entry still ahead of it.
                        to = reach;
                        break;
                    }
            }
            std::uint32_t skip = to ? std::uint32_t(starts[to] - starts[i]) : 0;
            out[starts[i] + F::kEntrySkipOffset] = std::uint8_t(skip);
            out[starts[i] + F::kEntrySkipOffset + 1] = std::uint8_t(skip >> 8);
        }
        return out;
    }

    bool Write(const fs::path& packPath) {
        const std::size_t recordSize = m_Options.checksums ? F::kRecordSizeWithChecksums : F::kRecordSizePlain;
        std::size_t recordTables = 0;
        for (const Group& g : m_Groups) recordTables += recordSize * g.files.size();
        // The index's size does not depend on the positions, so lay it out
        // once to learn where the data begins.
        std::int32_t classOffsets[F::kClassCount];
        std::size_t indexSize = IndexBytes(classOffsets).size();
        // An empty index is fine when there are no entries; otherwise IndexBytes has already
        // reported the failure.
        if (!m_Index.empty() && indexSize == 0) return false;
        std::size_t directory = F::kHeaderSize + F::kGroupRecordSize * m_Groups.size() + recordTables + indexSize;
        // Rounds up to a whole sector: a directory of 5,000 bytes makes the data start at 6,144,
        // which is sector 3.
        std::size_t offset = (directory + F::kSectorSize - 1) / F::kSectorSize * F::kSectorSize;
        // Group members go first, in number order. A grouped file that is also indexed is still
        // stored once, and its record and index entry give the same position.
        std::vector<File*> order;
        for (const Group& g : m_Groups) order.insert(order.end(), g.files.begin(), g.files.end());
        for (File& f : m_Files)
            if (!f.grouped) order.push_back(&f);
        for (File* f : order) {
            std::size_t sector = offset / F::kSectorSize;
            if (sector > F::kMaxPositionField) return Fail("pack too large");
            f->position = std::uint32_t(sector);
            // An empty file takes no sector, so the next file gets the same position.
            offset += (f->data.size() + F::kSectorSize - 1) / F::kSectorSize * F::kSectorSize;
        }
        // The second pass puts in the real positions; the first one wrote zeros there.
        std::vector<std::uint8_t> index = IndexBytes(classOffsets);

        std::vector<std::uint8_t> out(F::kHeaderSize, 0);
        std::memcpy(&out[F::kMagicOffset], "PACK", 4);
        out[F::kVersionOffset] = std::uint8_t(F::kVersion);
        out[F::kVersionOffset + 1] = std::uint8_t(F::kVersion >> 8);
        out[F::kPositionsFlagOffset] = m_Options.positions ? F::kPositionsFlag : 0;
        out[F::kChecksumFlagOffset] = m_Options.checksums ? F::kChecksumFlag : 0;
        Put32(out, F::kIndexSizeOffset, std::uint32_t(index.size()));
        for (std::size_t i = 0; i < m_Prefixes.size(); ++i)
            std::memcpy(&out[F::kPrefixOffset[i]], m_Prefixes[i].data(), m_Prefixes[i].size());
        for (std::uint32_t c = 0; c < F::kClassCount; ++c)
            Put32(out, F::kClassOffsetsOffset + 4 * c, std::uint32_t(classOffsets[c]));
        for (std::size_t k = 0; k < m_Extensions.size(); ++k)
            std::memcpy(&out[F::kExtensionTableOffset + F::kExtensionSize * k], m_Extensions[k].data(),
                        m_Extensions[k].size());
        Put32(out, F::kGroupCountOffset, std::uint32_t(m_Groups.size()));
        Put32(out, F::kRecordTablesSizeOffset, std::uint32_t(recordTables));
        std::size_t table = 0;
        for (const Group& g : m_Groups) {
            std::size_t at = out.size();
            out.resize(at + F::kGroupRecordSize, 0);
            std::memcpy(&out[at + F::kGroupExtensionOffset], g.extension.data(), g.extension.size());
            std::memcpy(&out[at + F::kGroupFolderOffset], g.folder.data(), g.folder.size());
            Put32(out, at + F::kGroupFirstOffset, g.first);
            Put32(out, at + F::kGroupLastOffset, g.last);
            // Counted in bytes from the start of the record tables: after a first group of 3 files
            // with 8-byte records, the second group gets 24.
            Put32(out, at + F::kGroupTableOffset, std::uint32_t(table));
            table += recordSize * g.files.size();
        }
        // Keeps the group order of the loop above, or the table offsets would point at other
        // groups' records. recordSize has to match the 8 or 12 bytes appended here.
        for (const Group& g : m_Groups)
            for (const File* f : g.files) {
                Append32(out, std::uint32_t(f->data.size()));
                Append32(out, f->position);
                if (m_Options.checksums) Append32(out, f->checksum);
            }
        out.insert(out.end(), index.begin(), index.end());
        for (const File* f : order) {
            // Positions in order do not fall, so this resize adds padding up to the file's sector
            // and cuts nothing off.
            out.resize(std::size_t(f->position) * F::kSectorSize, 0);
            out.insert(out.end(), f->data.begin(), f->data.end());
        }
        out.resize((out.size() + F::kSectorSize - 1) / F::kSectorSize * F::kSectorSize, 0);

        std::error_code ec;
        if (packPath.has_parent_path()) fs::create_directories(packPath.parent_path(), ec);
        // The data goes to a file beside the target that is renamed at the end, so a failed write
        // leaves an existing pack as it was.
        fs::path tmp = packPath;
        tmp += ".tmp";
        std::FILE* file = std::fopen(tmp.c_str(), "wb");
        if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
            std::remove(tmp.c_str());
            return Fail("cannot write " + packPath.string());
        }
        fs::rename(tmp, packPath, ec);
        if (ec) return Fail("cannot write " + packPath.string() + ": " + ec.message());
        return true;
    }

    struct IndexEntry {
        std::string key;
        File* file;
    };

    // Held by reference, so the Options object has to outlive the Builder.
    const Options& m_Options;
    std::vector<File> m_Files;
    std::vector<Group> m_Groups;
    std::vector<std::string> m_Extensions;
    std::map<std::string, std::uint8_t> m_ExtensionCodes;
    std::vector<IndexEntry> m_Index;
    std::vector<std::string> m_Prefixes;
};

// Prints the files of a pack, read from the format (bounds checked).
int List(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // Fail returns false, which would turn into exit code 0; the comma makes it 1.
    if (!in) return Fail(std::string("cannot read ") + path), 1;
    std::vector<std::uint8_t> pak((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto bad = [&]() {
        Fail(std::string(path) + " is not a valid pack");
        return 1;
    };
    if (pak.size() < F::kHeaderSize) return bad();
    // The packs the game refuses to open are refused here, in its words.
    std::string fault = PackCheckDirectory(pak.data(), pak.size());
    if (!fault.empty()) return Fail(std::string(path) + ": " + fault), 1;
    bool checksums = pak[F::kChecksumFlagOffset] == F::kChecksumFlag;
    std::size_t recordSize = checksums ? F::kRecordSizeWithChecksums : F::kRecordSizePlain;
    std::size_t fixed = checksums ? F::kEntryFixedWithChecksums : F::kEntryFixedPlain;
    // Held in 64 bits, so that sums of 32-bit fields from the pack do not wrap before the bounds
    // checks.
    std::uint64_t groups = Get32(pak, F::kGroupCountOffset);
    std::uint64_t tables = Get32(pak, F::kRecordTablesSizeOffset);
    std::uint64_t indexSize = Get32(pak, F::kIndexSizeOffset);
    std::uint64_t groupStart = F::kHeaderSize;
    std::uint64_t tablesStart = groupStart + groups * F::kGroupRecordSize;
    std::uint64_t indexStart = tablesStart + tables;
    if (indexStart + indexSize > pak.size()) return bad();
    std::string extensions[F::kExtensionCount];
    for (std::uint32_t k = 0; k < F::kExtensionCount; ++k) {
        const char* e = reinterpret_cast<const char*>(&pak[F::kExtensionTableOffset + F::kExtensionSize * k]);
        extensions[k].assign(e, strnlen(e, F::kExtensionSize));
    }
    for (std::uint64_t g = 0; g < groups; ++g) {
        std::size_t at = std::size_t(groupStart + g * F::kGroupRecordSize);
        const char* ext = reinterpret_cast<const char*>(&pak[at + F::kGroupExtensionOffset]);
        const char* folder = reinterpret_cast<const char*>(&pak[at + F::kGroupFolderOffset]);
        std::string e(ext, strnlen(ext, F::kGroupExtensionSize));
        std::string d(folder, strnlen(folder, F::kGroupFolderSize));
        std::uint32_t first = Get32(pak, at + F::kGroupFirstOffset), last = Get32(pak, at + F::kGroupLastOffset);
        std::uint64_t table = tablesStart + Get32(pak, at + F::kGroupTableOffset);
        if (last < first) return bad();
        // Widening before the + 1 matters: first 0 and last 0xFFFFFFFF would otherwise give 0
        // records. The table has to end before the index begins.
        if (table + (std::uint64_t(last - first) + 1) * recordSize > indexStart) return bad();
        // A 32-bit counter could not get past a last of 0xFFFFFFFF, and the loop would not end.
        for (std::uint64_t n = first; n <= last; ++n) {
            std::uint32_t size = Get32(pak, std::size_t(table + (n - first) * recordSize));
            std::printf("%u\t%s%s%llu.%s\n", size, d.c_str(), d.empty() ? "" : "\\", (unsigned long long)n,
                        e.c_str());
        }
    }
    // Carries over between entries, as each stores only what follows the part shared with the key
    // before. Entries are therefore read in order, and the skip field is not used.
    std::string key;
    for (std::uint64_t at = indexStart; at < indexStart + indexSize;) {
        if (at + fixed > indexStart + indexSize) return bad();
        std::size_t e = std::size_t(at);
        std::uint32_t shared = pak[e + F::kEntryPrefixOffset] & F::kEntryPrefixMask;
        bool absent = pak[e + F::kEntryPrefixOffset] & F::kEntryAbsentBit;
        std::uint32_t stored = pak[e + F::kEntryStoredOffset];
        std::uint32_t size = Get32(pak, e + F::kEntrySizeOffset);
        // A shared count longer than the previous key would make resize pad the key with zero
        // bytes.
        if (shared > key.size() || at + fixed + stored > indexStart + indexSize) return bad();
        key.resize(shared);
        key.append(reinterpret_cast<const char*>(&pak[e + fixed]), stored);
        std::string name = key;
        // Undoes Key: a last byte of 1 is replaced by "." and extensions[0].
        if (!name.empty() && std::uint8_t(name.back()) >= 1 && std::uint8_t(name.back()) <= F::kExtensionCount) {
            std::uint8_t code = std::uint8_t(name.back());
            name.pop_back();
            name += "." + extensions[code - 1];
        }
        std::printf("%u\t%s%s\n", size, name.c_str(), absent ? " (absent)" : "");
        at += fixed + stored;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "mkpak: %s needs a value\n", what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--list") {
            // Ends the run at once: arguments after the pack name are not looked at, and options
            // before it have no effect.
            return List(value("--list"));
        } else if (a == "--checksums") {
            options.checksums = true;
        } else if (a == "--no-positions") {
            options.positions = false;
        } else if (a == "--groups") {
            options.groups = true;
        } else if (a == "--index-grouped") {
            options.indexGrouped = true;
        } else if (a == "--prefix") {
            options.prefixes.push_back(value("--prefix"));
        } else if (a == "--absent") {
            options.absent.push_back(value("--absent"));
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "mkpak: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            args.push_back(a);
        }
    }
    // Write picks each prefix's header offset by its number, so the limit of two has to hold
    // before Build runs.
    if (args.size() != 2 || options.prefixes.size() > 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return Builder(options).Build(args[0], args[1]) ? 0 : 1;
}
