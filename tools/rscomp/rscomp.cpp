// rscomp: compresses a file into the run-stream format.
#include "common/DataFormats.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace F = DataFormat::RunStream;

// Reads the input whole, packs it in memory and writes the result through a temporary file. The
// compressor works group by group: it encodes the same input position with each allowed
// back-reference shape, keeps the trial that covers the most input, emits it and moves on by the
// bytes covered. One match finder serves all trials and groups, so its index only grows and a
// later trial can meet positions ahead of its own.
const char kUsage[] =
    "usage: rscomp [--shift S] IN OUT\n"
    "\n"
    "Compresses IN (at most 16 MiB - 1 bytes) into the run-stream format: a\n"
    "4-byte header with the size, then groups of a flag word and up to 30\n"
    "literal bytes or back-references.\n"
    "\n"
    "options:\n"
    "  --shift S   use the back-reference shape S (0 to 3) in every group: S = 0\n"
    "              covers 3-6 bytes up to 16,384 back, S = 3 covers 3-34 bytes up\n"
    "              to 2,048 back. Without it each group takes the shape that\n"
    "              covers the most data.\n"
    "  --help      print this text\n";

// Finds matches with hash chains over 3-byte prefixes.
class MatchFinder {
public:
    // Keeps a reference, so the data must outlive the finder and stay unchanged. -1 marks an empty
    // bucket or the end of a chain.
    explicit MatchFinder(const std::vector<std::uint8_t>& data)
        : m_Data(data), m_Head(1 << 16, -1), m_Prev(data.size(), -1) {}

    // Makes every position before `upTo` findable.
    void InsertUpTo(std::size_t upTo) {
        // The last two positions have no full 3-byte prefix and are never linked. Each position is
        // linked only once: a second insertion could make m_Prev point at itself.
        for (; m_Inserted < upTo && m_Inserted + 2 < m_Data.size(); ++m_Inserted) {
            std::uint32_t h = Hash(m_Inserted);
            m_Prev[m_Inserted] = m_Head[h];
            m_Head[h] = std::int32_t(m_Inserted);
        }
        if (m_Inserted < upTo) m_Inserted = upTo;
    }

    // Longest match at pos with a distance of at most maxDistance and a
    // length of at most maxLength; returns its length (0 below 3).
    std::size_t Find(std::size_t pos, std::size_t maxDistance, std::size_t maxLength, std::size_t& distance) {
        maxLength = std::min(maxLength, m_Data.size() - pos);
        // Also guards the hash below, which reads three bytes from pos.
        if (maxLength < F::kMinMatch) return 0;
        InsertUpTo(pos);
        std::size_t best = 0;
        // Caps the work on repetitive data. Candidates skipped for lying at or beyond pos count
        // towards the 512 too.
        int chain = 512;
        for (std::int32_t cand = m_Head[Hash(pos)]; cand >= 0 && chain-- > 0; cand = m_Prev[cand]) {
            // Another shape's trial of this group may have indexed positions
            // beyond pos already.
            if (std::size_t(cand) >= pos) continue;
            std::size_t d = pos - std::size_t(cand);
            // Chains run from the newest position to the oldest, so every later candidate is
            // farther still.
            if (d > maxDistance) break;
            // The bytes are compared because different prefixes can share a bucket. A match may
            // run past pos into itself: in "aaaaaa", position 1 matches position 0 for 5 bytes at
            // distance 1.
            std::size_t n = 0;
            while (n < maxLength && m_Data[std::size_t(cand) + n] == m_Data[pos + n]) ++n;
            // Strictly longer, so the nearest of equally long matches wins.
            if (n > best) {
                best = n;
                distance = d;
                if (n == maxLength) break;
            }
        }
        return best >= F::kMinMatch ? best : 0;
    }

private:
    std::uint32_t Hash(std::size_t p) const {
        return (std::uint32_t(m_Data[p]) * 506832829u ^ std::uint32_t(m_Data[p + 1]) << 8 ^ m_Data[p + 2]) & 0xffff;
    }

    const std::vector<std::uint8_t>& m_Data;
    std::vector<std::int32_t> m_Head, m_Prev;
    std::size_t m_Inserted = 0;
};

struct Item {
    bool match;
    std::uint16_t word;  // literal byte or match word
};

// Encodes up to 30 items from pos with shape s; returns the bytes covered.
std::size_t EncodeGroup(MatchFinder& finder, const std::vector<std::uint8_t>& in, std::size_t pos, int s,
                        std::vector<Item>& items) {
    // Length takes 2 + s bits and distance the other 14 - s. For s = 3 that gives 31 + 3 = 34
    // bytes and 2047 + 1 = 2048 back.
    const std::size_t maxLength = (std::size_t(1) << (2 + s)) - 1 + F::kMinMatch;
    const std::size_t maxDistance = (std::size_t(16383) >> s) + 1;
    std::size_t start = pos;
    items.clear();
    while (items.size() < F::kItemsPerGroup && pos < in.size()) {
        std::size_t distance = 0;
        std::size_t length = finder.Find(pos, maxDistance, maxLength, distance);
        if (length) {
            // Both fields are stored less their minimum. With s = 2, length 10 and distance 300: 7
            // << 12 | 299 = 0x712B.
            std::uint16_t d = std::uint16_t(((length - F::kMinMatch) << (14 - s)) | (distance - 1));
            items.push_back({true, d});
            pos += length;
        } else {
            items.push_back({false, in[pos]});
            ++pos;
        }
    }
    return pos - start;
}

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& in, int fixedShift) {
    std::vector<std::uint8_t> out;
    // The size goes low byte first, unlike the flag and match words: 70,000 is stored as 70 11 01
    // 00 in hex.
    out.push_back(std::uint8_t(in.size()));
    out.push_back(std::uint8_t(in.size() >> 8));
    out.push_back(std::uint8_t(in.size() >> 16));
    out.push_back(0);
    MatchFinder finder(in);
    std::vector<Item> items, bestItems;
    std::size_t pos = 0;
    while (pos < in.size()) {
        int bestShift = 0;
        std::size_t bestCovered = 0;
        for (int s = 0; s < 4; ++s) {
            if (fixedShift >= 0 && s != fixedShift) continue;
            std::size_t covered = EncodeGroup(finder, in, pos, s, items);
            // On a tie the smaller shape stays. Any trial covers at least one byte here, so the
            // outer loop always advances.
            if (covered > bestCovered) {
                bestCovered = covered;
                bestShift = s;
                bestItems = items;
            }
        }
        // The shape sits in the low two bits and item i's flag in bit 31 - i, so 30 items fill the
        // rest. Shape 2 with matches at items 0 and 3 gives 0x90000002.
        std::uint32_t flags = std::uint32_t(bestShift);
        for (std::size_t i = 0; i < bestItems.size(); ++i)
            if (bestItems[i].match) flags |= 1u << (31 - i);
        out.push_back(std::uint8_t(flags >> 24));
        out.push_back(std::uint8_t(flags >> 16));
        out.push_back(std::uint8_t(flags >> 8));
        out.push_back(std::uint8_t(flags));
        for (const Item& it : bestItems) {
            if (it.match) {
                out.push_back(std::uint8_t(it.word >> 8));
                out.push_back(std::uint8_t(it.word));
            } else {
                out.push_back(std::uint8_t(it.word));
            }
        }
        pos += bestCovered;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // -1 lets Compress try all four shapes.
    int shift = -1;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--shift" && i + 1 < argc) {
            std::string v = argv[++i];
            if (v.size() != 1 || v[0] < '0' || v[0] > '3') {
                std::fprintf(stderr, "rscomp: --shift takes 0 to 3\n");
                return 2;
            }
            shift = v[0] - '0';
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "rscomp: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            args.push_back(a);
        }
    }
    if (args.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream file(args[0], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "rscomp: cannot read %s\n", args[0].c_str());
        return 1;
    }
    std::vector<std::uint8_t> in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The header has only three bytes for the size, so this check must come before Compress.
    if (in.size() > F::kMaxSize) {
        std::fprintf(stderr, "rscomp: %s is larger than %u bytes\n", args[0].c_str(), F::kMaxSize);
        return 1;
    }
    std::vector<std::uint8_t> out = Compress(in, shift);
    // OUT is replaced by a rename only after every byte is written and the close succeeds, so a
    // failed write leaves an existing OUT as it was.
    std::string tmp = args[1] + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0 ||
        std::rename(tmp.c_str(), args[1].c_str()) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "rscomp: cannot write %s\n", args[1].c_str());
        return 1;
    }
    return 0;
}
