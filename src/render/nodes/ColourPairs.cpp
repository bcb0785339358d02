/*
 * Blends pre-lit vertex colours in place between two sets. Registration turns the second set into
 * signed differences inside that set's own memory, and a level change shifts the live bytes by
 * them. The list holds bare pointers, so both buffers must outlive it; clearing it leaves the
 * colours where the last level put them.
 */
#include "render/nodes/ColourPairs.h"

#include "render/nodes/RenderNode.h"

#include <cmath>
#include <vector>

namespace {

struct ColourPair {
    std::uint8_t* colours;
    const std::int8_t* differences;
    std::uint32_t count;
};

std::vector<ColourPair>& ColourPairList() {
    static std::vector<ColourPair> s_Pairs;
    return s_Pairs;
}
float s_LightLevel = 0.0f;

}  // namespace

bool AddColourPairs(std::uint8_t* colours, std::uint32_t count, ColourSet* second) {
    if (colours == nullptr || second == nullptr) return false;
    std::uint8_t* taken = second->Take(count);
    if (taken == nullptr) return false;
    // Halving first keeps a difference within -127 to 127, which fits a signed byte: 100 and 60
    // become 50 and 30, stored as -20.
    for (std::uint32_t i = 0; i < count * 4; ++i)
        taken[i] = static_cast<std::uint8_t>(static_cast<std::int8_t>((taken[i] >> 1) - (colours[i] >> 1)));
    ColourPairList().push_back(ColourPair{colours, reinterpret_cast<const std::int8_t*>(taken), count});
    // A pair registered while a level is set starts at that level too.
    if (s_LightLevel != 0.0f)
        for (std::uint32_t i = 0; i < count * 4; ++i) {
            const int d = reinterpret_cast<const std::int8_t*>(taken)[i];
            const int b = colours[i];
            colours[i] = static_cast<std::uint8_t>(((((b >> 1) + static_cast<int>(std::trunc(s_LightLevel * d))) << 1) & 0xFE) |
                                                   (b & 1));
        }
    return true;
}

void SetLightLevel(float level) {
    if (level == s_LightLevel) return;
    for (const ColourPair& p : ColourPairList())
        for (std::uint32_t i = 0; i < p.count * 4; ++i) {
            const int d = p.differences[i];
            const int b = p.colours[i];
            // The old shift is taken out with the same truncation that put it in, so rounding
            // errors do not add up. With d = -20, going from level 0.5 to 1 takes a half of 40 to
            // 40 + 10 - 20 = 30.
            const int moved = (b >> 1) - static_cast<int>(std::trunc(s_LightLevel * d)) + static_cast<int>(std::trunc(level * d));
            p.colours[i] = static_cast<std::uint8_t>(((moved << 1) & 0xFE) | (b & 1));
        }
    s_LightLevel = level;
}

float GetLightLevel() { return s_LightLevel; }
int ColourPairCount() { return static_cast<int>(ColourPairList().size()); }

void ClearColourPairs() {
    std::vector<ColourPair>().swap(ColourPairList());
    s_LightLevel = 0.0f;
}
