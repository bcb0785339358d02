// Damaged name indexes for the tests of the pack's readers: a small pack's
// files and the ways its index is broken, each with the words the readers
// give for it. Header-only.
#pragma once

#include "tools/common/DataFormats.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// The files of the pack the damages are made for (mkpak without options):
// keys "kits\away", "kits\home", "kits\hoop" (each ending in the code of
// "pim") and "t" (with the code of "bin"); the second and third share
// prefixes and skip to the fourth.
inline std::map<std::string, std::string> DamagePackFiles() {
    // An entry leaves out what its key shares with the one before: "kits\hoop" shares 7 characters
    // with "kits\home", so only "op" and the code are stored. Renaming a file shifts the offsets
    // and names that PackIndexDamages expects.
    return {{"kits/away.pim", "away"}, {"kits/home.pim", "home"}, {"kits/hoop.pim", "hoop"}, {"t.bin", "t"}};
}

struct PackIndexLayout {
    std::size_t index = 0;              // where the name index starts in the pack
    std::vector<std::size_t> entries;   // each entry's place in the pack
};

// Joins a little-endian word byte by byte, so at needs no alignment; bytes 04 01 00 00 give 260.
// Each byte is widened to unsigned first, since a promoted int shifted by 24 could reach the sign
// bit. at + 3 must lie inside the pack.
inline std::uint32_t PackGet32(const std::vector<std::uint8_t>& pak, std::size_t at) {
    return std::uint32_t(pak[at]) | std::uint32_t(pak[at + 1]) << 8 | std::uint32_t(pak[at + 2]) << 16 |
           std::uint32_t(pak[at + 3]) << 24;
}

// Walks the index by the lengths stored in the pack, so it must see the pack before any damage is
// applied. A pack shorter than the header gives index 0 and no entries.
inline PackIndexLayout PackIndexOf(const std::vector<std::uint8_t>& pak) {
    namespace F = DataFormat::Pack;
    PackIndexLayout layout;
    if (pak.size() < F::kHeaderSize) return layout;
    const bool checksums = pak[F::kChecksumFlagOffset] == F::kChecksumFlag;
    const std::size_t fixed = checksums ? F::kEntryFixedWithChecksums : F::kEntryFixedPlain;
    layout.index = F::kHeaderSize + PackGet32(pak, F::kGroupCountOffset) * F::kGroupRecordSize +
                   PackGet32(pak, F::kRecordTablesSizeOffset);
    const std::size_t end = layout.index + PackGet32(pak, F::kIndexSizeOffset);
    // An entry is its fixed part plus the stored bytes of its key. With 11 fixed bytes and 10, 5
    // and 3 stored ones, the entries of DamagePackFiles start at 0, 21, 37 and 51 from the index,
    // the offsets the messages name.
    for (std::size_t at = layout.index; at + fixed <= end && at + fixed <= pak.size();
         at += fixed + pak[at + F::kEntryStoredOffset])
        layout.entries.push_back(at);
    return layout;
}

struct PackIndexDamage {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&, const PackIndexLayout&)> apply;
    std::string said;  // what the refusal names
};

// The cases need a layout with all four entries of DamagePackFiles, as they use entries[3]
// unchecked, and a pack without checksums, as key bytes are found with the plain fixed size. For
// example, 'a' over the first stored byte of entry 2 turns "hoop" into "hoap", which sorts before
// "home".
inline std::vector<PackIndexDamage> PackIndexDamages() {
    namespace F = DataFormat::Pack;
    constexpr std::size_t K = F::kEntryFixedPlain;
    return {
        {"keys out of order",
         [](std::vector<std::uint8_t>& p, const PackIndexLayout& l) { p[l.entries[2] + K] = 'a'; },
         "name index entry 2 at offset 37 (\"kits\\hoap.pim\"): does not sort after \"kits\\home.pim\""},
        {"a prefix longer than the previous key",
         [](std::vector<std::uint8_t>& p, const PackIndexLayout& l) { p[l.entries[1] + F::kEntryPrefixOffset] = 40; },
         "name index entry 1 at offset 21 (\"kits\\away.pim...\"): shares more bytes than the previous key has"},
        {"an entry past the end of the index",
         [](std::vector<std::uint8_t>& p, const PackIndexLayout& l) { p[l.entries[3] + F::kEntryStoredOffset] = 200; },
         "name index entry 3 at offset 51 (\"...\"): its key runs past the end of the index"},
        {"a skip into the middle of an entry",
         [](std::vector<std::uint8_t>& p, const PackIndexLayout& l) { p[l.entries[1] + F::kEntrySkipOffset] = 1; },
         "name index entry 1 at offset 21 (\"kits\\home.pim\"): its skip does not land on an entry"},
        {"an extension code of an empty slot",
         [](std::vector<std::uint8_t>& p, const PackIndexLayout& l) { p[l.entries[3] + K + 1] = 30; },
         "name index entry 3 at offset 51 (\"t\\x1e\"): its extension code names no extension"},
        {"an extension code inside a key",
         [](std::vector<std::uint8_t>& p, const PackIndexLayout& l) { p[l.entries[2] + K] = 1; },
         "name index entry 2 at offset 37 (\"kits\\ho.pimp.pim\"): an extension code stands inside its key"},
        {"a class starting inside an entry",
         [](std::vector<std::uint8_t>& p, const PackIndexLayout&) {
             // Classes have 4 bytes each and 'k' is class 11, so this is byte 44 of the table.
             // Offset 3 falls inside entry 0, which ends at 20.
             p[F::kClassOffsetsOffset + 4 * ('k' - 'a' + 1)] = 3;
         },
         "first-character class 11 starts at offset 3, which is not an entry"},
        {"a name without an extension that begins the next",
         [](std::vector<std::uint8_t>& p, const PackIndexLayout& l) {
             // Entry 1 stores "home" and then its code, so byte 4 is the code; a letter there
             // leaves the name without an extension.
             p[l.entries[1] + K + 4] = 'X';  // "kits\homeX"
             // 10 is the full length of "kits\homeX", so entry 2 becomes that name followed by its
             // own "op" and code.
             p[l.entries[2] + F::kEntryPrefixOffset] = 10;
         },
         "name index entry 2 at offset 37 (\"kits\\homeXop.pim\"): begins with the whole name before it, \"kits\\homeX\""},
        {"no skip although a later entry shares less",
         [](std::vector<std::uint8_t>& p, const PackIndexLayout& l) {
             // Entry 1 shares 5 characters with the key before it and entry 3 shares none, so
             // entry 1 may not go without a skip; both its bytes are cleared.
             p[l.entries[1] + F::kEntrySkipOffset] = 0;
             p[l.entries[1] + F::kEntrySkipOffset + 1] = 0;
         },
         "name index entry 1 at offset 21 (\"kits\\home.pim\"): has no skip though a later entry shares less of its name"},
        {"record tables without numbered groups",
         [](std::vector<std::uint8_t>& p, const PackIndexLayout&) { p[F::kRecordTablesSizeOffset] = 4; },
         "record tables without numbered groups: the name index does not start after the header"},
        {"an extension without its terminator",
         [](std::vector<std::uint8_t>& p, const PackIndexLayout&) { p[F::kExtensionTableOffset + 3] = 'x'; },
         "extension 1 has more than 3 characters"},
    };
}

}  // namespace testsupport
