// The action table: the fixed vocabulary of motion actions by which the
// animation packs are organised. Each action group of the group pack is
// named after one row; the row's index is the action's number throughout the
// motion database, and its kind says how the action's clips are built.
#pragma once

#include <cstdint>

struct ActionDesc {
    // How an action's clips are built.
    enum Kind : std::uint32_t {
        kOrdinary = 0,          // clips with a parameter vector
        kElement = 1,           // element moves: a speed record per clip
        kDynamic = 2,           // lists of element clips ordered by speed
        kComposite = 3,         // composites of dynamic clips
        kCompositeByAngle = 4,  // composites of dynamic clips ordered by parameter type 66
    };
    static constexpr std::uint32_t kFullDuration = 1u << 0;  // clips play to their full duration
    static constexpr std::uint32_t kReaction = 1u << 1;      // a reaction action

    const char* name;
    std::int16_t index;
    std::uint32_t kind;
    std::uint32_t flags;
};

namespace ActionTable {

constexpr int kCount = 140;

// The row of that index; null outside 0-139.
const ActionDesc* Get(int index);
// The first row whose name equals name exactly (case matters); null when
// none does (the group is then not loaded).
const ActionDesc* FindByName(const char* name);

}  // namespace ActionTable
