/*
 * Walks a pack's directory from front to back and returns the first fault as text, or an empty
 * string. The header's sizes are checked first, because the later steps index by them; then come
 * the prefixes, the extension table and the numbered groups. The name index is decoded entry by
 * entry into full keys, and the lists built on that walk serve the last checks: skips, entries
 * that need a skip, and the starting points of the first-character classes.
 */
#include "foundation/PackDirectoryCheck.h"

#include "tools/common/DataFormats.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

namespace F = DataFormat::Pack;

// Built byte by byte, so the value is little-endian on any host and p needs no alignment.
std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A field filled to its last byte without a zero fails, since string functions would run on past
// it.
bool Terminated(const std::uint8_t* field, std::size_t size) { return std::memchr(field, 0, size) != nullptr; }

// A key as a reader would write its name: an extension code as its
// extension, any other control byte in hex.
std::string Shown(const std::string& key, const std::uint8_t* directory) {
    std::string out;
    for (unsigned char c : key) {
        // For a byte that is no extension code the index falls back to 0, so the pointer stays
        // inside the table; the test below then ignores it.
        const char* ext = reinterpret_cast<const char*>(directory + F::kExtensionTableOffset) +
                          F::kExtensionSize * (c >= 1 && c <= F::kExtensionCount ? c - 1 : 0);
        if (c >= 1 && c <= F::kExtensionCount && ext[0] && Terminated(reinterpret_cast<const std::uint8_t*>(ext), F::kExtensionSize)) {
            out += '.';
            out += ext;
        } else if (c < 32 || c >= 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string Entry(std::size_t n, std::uint64_t offset, const std::string& name, const char* why) {
    char head[80];
    std::snprintf(head, sizeof head, "name index entry %zu at offset %llu", n, static_cast<unsigned long long>(offset));
    return std::string(head) + " (\"" + name + "\"): " + why;
}

}  // namespace

std::string PackCheckDirectory(const std::uint8_t* d, std::uint64_t size) {
    if (!d || size < F::kHeaderSize) return "the header is cut short";
    const std::uint64_t groups = Get32(d + F::kGroupCountOffset);
    const std::uint64_t tables = Get32(d + F::kRecordTablesSizeOffset);
    const std::uint64_t indexSize = Get32(d + F::kIndexSizeOffset);
    // The sums are made in 64 bits: the 32-bit counts of a damaged header could otherwise wrap
    // round and pass the size test below.
    const std::uint64_t tablesStart = F::kHeaderSize + groups * F::kGroupRecordSize;
    const std::uint64_t indexStart = tablesStart + tables;
    // Without numbered groups there are no record tables: the name index
    // starts right after the header.
    if (groups == 0 && tables != 0) return "record tables without numbered groups: the name index does not start after the header";
    if (indexStart + indexSize > size) return "the directory runs past the end of the pack";
    for (int i = 0; i < 2; ++i)
        if (!Terminated(d + F::kPrefixOffset[i], F::kPrefixSize)) return "a root prefix has no terminator";
    for (std::uint32_t k = 0; k < F::kExtensionCount; ++k)
        if (!Terminated(d + F::kExtensionTableOffset + F::kExtensionSize * k, F::kExtensionSize))
            return "extension " + std::to_string(k + 1) + " has more than 3 characters";

    const bool checksums = d[F::kChecksumFlagOffset] == F::kChecksumFlag;
    // The same flag widens the group records here and the fixed part of the index entries further
    // down.
    const std::uint64_t recordSize = checksums ? F::kRecordSizeWithChecksums : F::kRecordSizePlain;
    for (std::uint64_t g = 0; g < groups; ++g) {
        const std::uint8_t* rec = d + F::kHeaderSize + g * F::kGroupRecordSize;
        const std::string which = "numbered group " + std::to_string(g);
        if (!Terminated(rec + F::kGroupExtensionOffset, F::kGroupExtensionSize) ||
            !Terminated(rec + F::kGroupFolderOffset, F::kGroupFolderSize))
            return which + ": a name field has no terminator";
        std::uint64_t first = Get32(rec + F::kGroupFirstOffset), last = Get32(rec + F::kGroupLastOffset);
        if (last < first) return which + ": its last number is below its first";
        // Both ends of the range count: first 10 and last 12 need three records. The offset is
        // relative to the start of the record tables, so it is compared with their size.
        if (Get32(rec + F::kGroupTableOffset) + (last - first + 1) * recordSize > tables)
            return which + ": its records lie outside the record tables";
    }

    // The name index, entry by entry.
    const std::uint8_t* index = d + indexStart;
    const std::uint64_t fixed = checksums ? F::kEntryFixedWithChecksums : F::kEntryFixedPlain;
    // Marks the offsets where an entry begins, so that skips and class starts can be tested for
    // landing on one and not in the middle of a name.
    std::vector<bool> boundary(std::size_t(indexSize) + 1, false);
    std::vector<std::pair<std::uint64_t, std::size_t>> skips;  // target, entry number
    std::vector<std::pair<std::uint64_t, std::string>> entries;  // offset, key
    std::vector<std::uint32_t> shares;  // each entry's shared prefix
    std::vector<bool> skipped;          // whether it has a skip
    std::string key, previous;
    for (std::uint64_t at = 0; at < indexSize;) {
        const std::size_t n = entries.size();
        // The fixed part must fit before its fields are read; the stored bytes are checked once
        // their count is known.
        if (at + fixed > indexSize) return Entry(n, at, Shown(previous, d) + "...", "runs past the end of the index");
        const std::uint8_t* e = index + at;
        const std::uint32_t shared = e[F::kEntryPrefixOffset] & F::kEntryPrefixMask;
        const std::uint32_t stored = e[F::kEntryStoredOffset];
        if (shared > previous.size())
            return Entry(n, at, Shown(previous, d) + "...", "shares more bytes than the previous key has");
        // Keys are stored as the difference from the one before: after "abcd", an entry sharing 2
        // bytes and storing "xy" has the key "abxy".
        key.assign(previous, 0, shared);
        if (at + fixed + stored > indexSize)
            return Entry(n, at, Shown(key, d) + "...", "its key runs past the end of the index");
        key.append(reinterpret_cast<const char*>(e + fixed), stored);
        if (key.empty()) return Entry(n, at, "", "has an empty key");
        for (std::size_t i = 0; i < key.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(key[i]);
            if (c == 0) return Entry(n, at, Shown(key, d), "its key holds a NUL byte");
            if (c >= 32) continue;
            if (i + 1 != key.size()) return Entry(n, at, Shown(key, d), "an extension code stands inside its key");
            if (c > F::kExtensionCount || d[F::kExtensionTableOffset + F::kExtensionSize * (c - 1)] == 0)
                return Entry(n, at, Shown(key, d), "its extension code names no extension");
        }
        // The order must be strict, which also refuses duplicates. std::string compares bytes as
        // unsigned, as the lookup in PackFile.cpp does.
        if (n > 0 && !(previous < key))
            return Entry(n, at, Shown(key, d), ("does not sort after \"" + Shown(previous, d) + "\"").c_str());
        // A name without an extension code cannot be the beginning of the
        // next: a lookup of it would stop inside the longer one.
        if (n > 0 && static_cast<unsigned char>(previous.back()) >= 32 && key.compare(0, previous.size(), previous) == 0)
            return Entry(n, at, Shown(key, d), ("begins with the whole name before it, \"" + Shown(previous, d) + "\"").c_str());
        // A 16-bit little-endian distance from the start of this entry, with 0 for no skip. The
        // target lies ahead, where boundary is not filled in yet, so it is tested after the walk.
        const std::uint64_t skip = std::uint64_t(e[F::kEntrySkipOffset]) | std::uint64_t(e[F::kEntrySkipOffset + 1]) << 8;
        if (skip) skips.push_back({at + skip, n});
        shares.push_back(shared);
        skipped.push_back(skip != 0);
        boundary[std::size_t(at)] = true;
        entries.push_back({at, key});
        previous = key;
        at += fixed + stored;
    }
    for (const auto& [target, n] : skips)
        if (target >= indexSize || !boundary[std::size_t(target)])
            return Entry(n, entries[n].first, Shown(entries[n].second, d), "its skip does not land on an entry");
    // An entry without a skip has no later entry sharing less of its name:
    // a lookup that passes it would walk every entry after it.
    std::uint32_t least = UINT32_MAX;
    std::size_t lastWithout = entries.size();
    // Going backwards, least is the smallest shared count of all entries behind n. With shares 0,
    // 3, 5, 2 the entries 2 and 1 need a skip, because the last one shares 2, and entry 0 needs
    // none. The scan ends at the front, so lastWithout is left on the earliest bad entry.
    for (std::size_t n = entries.size(); n-- > 0;) {
        if (!skipped[n] && least < shares[n]) lastWithout = n;
        least = std::min(least, shares[n]);
    }
    if (lastWithout < entries.size())
        return Entry(lastWithout, entries[lastWithout].first, Shown(entries[lastWithout].second, d),
                     "has no skip though a later entry shares less of its name");

    // Each first-character class starts on an entry of its class that shares nothing.
    for (std::uint32_t c = 0; c < F::kClassCount; ++c) {
        const std::int32_t off = std::int32_t(Get32(d + F::kClassOffsetsOffset + 4 * c));
        // A negative start marks a class without entries; the lookup reports its names as not
        // found.
        if (off < 0) continue;
        const std::string which = "first-character class " + std::to_string(c);
        if (std::uint64_t(off) >= indexSize || !boundary[std::size_t(off)])
            return which + " starts at offset " + std::to_string(off) + ", which is not an entry";
        const std::uint8_t* e = index + off;
        std::size_t n = 0;
        while (entries[n].first != std::uint64_t(off)) ++n;
        const unsigned char first = static_cast<unsigned char>(entries[n].second[0]);
        // Class 0 holds first bytes below 'a', 1 to 26 the letters and 27 the bytes above 'z': 'c'
        // gives 3. FindEntry in PackFile.cpp must use the same split.
        const std::uint32_t cls = first < 'a' ? 0 : first > 'z' ? 27 : std::uint32_t(first - 'a' + 1);
        // A lookup enters here with no bytes matched yet, so an entry that borrows from its
        // predecessor could not be compared.
        if ((e[F::kEntryPrefixOffset] & F::kEntryPrefixMask) != 0 || cls != c)
            return Entry(n, std::uint64_t(off), Shown(entries[n].second, d), ("cannot start " + which).c_str());
    }
    return {};
}
