// Small animation packs and group packs built in a test, laid out as the
// packs are: group 6 with its tables first, then the records the tables
// name.
#pragma once

#include "ClipBuilder.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace packtest {

using cliptest::Bytes;
using cliptest::Group;
using cliptest::Record;
using cliptest::Value;
namespace GP = DataFormat::GroupPack;

// The terminating zero counts as an element: "abc" has a count of 4, and its record is padded from
// 12 to 16 bytes.
inline Bytes Name(std::uint32_t id, const std::string& s)
{
    Bytes d(s.begin(), s.end());
    d.push_back(0);
    return Record(id, false, static_cast<std::uint32_t>(d.size()), 1, d);
}

// The float's bit pattern is stored unchanged, with no conversion to an integer.
inline Bytes Float(std::uint32_t id, float f) { return Value(id, cliptest::Bits(f)); }

// Group 6 (table `tableId` naming `records`, then `extra` children), then
// the records.
inline Bytes Pack(std::uint32_t tableId, std::uint32_t elementSize,
                  const std::vector<std::pair<std::string, Bytes>>& records, const std::vector<Bytes>& extra = {})
{
    // Builds the tables group for records that start at `base`. Offsets are counted from the start
    // of the pack, and record sizes are multiples of 8, so each record stays aligned.
    const auto tables = [&](std::uint32_t base) {
        Bytes t(records.size() * elementSize, 0);
        std::uint32_t at = base;
        for (std::size_t i = 0; i < records.size(); ++i) {
            cliptest::Put32(t, i * elementSize, at);
            const std::string& n = records[i].first;
            // Four bytes go to the offset and one to the terminating zero, which the zero-filled
            // table supplies. A 16-byte element keeps 11 characters and cuts the rest.
            std::memcpy(&t[i * elementSize + 4], n.data(), std::min<std::size_t>(n.size(), elementSize - 5));
            at += static_cast<std::uint32_t>(records[i].second.size());
        }
        std::vector<Bytes> children = {
            Record(tableId, false, static_cast<std::uint32_t>(records.size()), elementSize, t)};
        children.insert(children.end(), extra.begin(), extra.end());
        return Group(DataFormat::AnimPack::kPackTablesId, children);
    };
    // The offsets depend on the size of the group that holds them, so it is built once just to
    // measure it. The base changes values, not sizes. Two 16-byte elements without extras make 48
    // bytes, so the first record starts at 48.
    Bytes out = tables(static_cast<std::uint32_t>(tables(0).size()));
    for (const auto& r : records) out.insert(out.end(), r.second.begin(), r.second.end());
    return out;
}

inline Bytes AnimationPack(const std::vector<std::pair<std::string, cliptest::Clip>>& clips)
{
    std::vector<std::pair<std::string, Bytes>> records;
    for (const auto& [name, clip] : clips) records.emplace_back(name, cliptest::Build(clip));
    // The lookup by name stops at the first entry that sorts after the wanted one, so order
    // matters. This compares bytes, putting capitals before small letters.
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return Pack(DataFormat::AnimPack::kAnimNameTableId, DataFormat::AnimPack::kTableElementSize, records);
}

// A clip group: name, parts (or the animation), timing, parameters, links.
struct ClipGroup {
    std::string name = {};
    std::vector<std::string> parts = {};
    // Timing and parameters are finished records, made with Value or Float, while parts and links
    // are plain names that Build wraps.
    std::vector<Bytes> timing = {};
    std::vector<Bytes> params = {};
    std::vector<std::string> links = {};
};

inline Bytes Build(const ClipGroup& c)
{
    std::vector<Bytes> children = {Name(GP::kClipNameId, c.name)};
    const auto names = [](const std::vector<std::string>& v) {
        std::vector<Bytes> out;
        for (const auto& n : v) out.push_back(Name(GP::kNameId, n));
        return out;
    };
    // An empty list leaves its group out altogether instead of writing one without children.
    if (!c.parts.empty()) children.push_back(Group(GP::kClipPartsId, names(c.parts)));
    if (!c.timing.empty()) children.push_back(Group(GP::kTimingId, c.timing));
    if (!c.params.empty()) children.push_back(Group(GP::kParamsId, c.params));
    if (!c.links.empty()) children.push_back(Group(GP::kLinksId, names(c.links)));
    return Group(GP::kClipGroupId, children);
}

// The group pack: table 12 naming each action's clip list, and the
// value-type table.
inline Bytes GroupPack(const std::vector<std::pair<std::string, std::vector<ClipGroup>>>& actions,
                       const std::map<std::uint32_t, std::uint32_t>& valueTypes)
{
    std::vector<std::pair<std::string, Bytes>> records;
    for (const auto& [name, clips] : actions) {
        std::vector<Bytes> groups;
        for (const auto& c : clips) groups.push_back(Build(c));
        // Actions keep the caller's order, and one without clips still gets a record with an empty
        // list.
        records.emplace_back(name, Group(GP::kClipListId, groups));
    }
    std::vector<Bytes> types;
    // The map yields its ids in ascending order, each once; the id becomes the record's id and the
    // code its value.
    for (const auto& [id, code] : valueTypes) types.push_back(Value(id, code));
    const Bytes table =
        Group(GP::kValueTypesId, {Group(GP::kValueTypeSetId, {Group(GP::kValueTypeGroupId, types)})});
    // The value types go in as an extra child, so they follow the action table inside the first
    // group and are present even when the map is empty.
    return Pack(GP::kActionListId, GP::kTableElementSize, records, {table});
}

}  // namespace packtest
