// What the stands' figures play: the crowd's animation graph read from
// "resources/entity/crowd/CrowdAnimAi.xml" (groups of animations by
// category and excitement level, each animation naming the groups a figure
// may go to next), the choice of a figure's next group by excitement and
// happiness, and the mood levels a figure reads from the crowd's reactions.
//
// The graph names its animations; the caller binds each name to a clip of
// the crowd's pack through a lookup (a name the pack lacks binds nothing and
// is never started). Every random draw comes from PresentationRandom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class XmlNode;

// A value of the crowd's files, given as an attribute or as a child
// element's text; null when neither is there.
const char* CrowdValueText(const XmlNode* node, const char* name);

// A clip of the crowd's pack as the figures' logic sees it.
struct CrowdClip {
    const void* animation = nullptr;  // the pack's clip (an IAL0_Animation)
    float durationMs = 0.0f;          // (frames - 1) / (rate x 0.001)
    bool looping = false;
};

struct CrowdAnimationEntry {
    static constexpr int kCategories = 6;
    std::vector<std::uint8_t> links[kCategories];  // per category, 0-based group indices
    const CrowdClip* clip = nullptr;               // null: the pack lacks the name
    std::string name;
    std::uint8_t frequency = 0;
    std::uint8_t mirror = 0;
    std::int8_t loop = -1;
};

struct CrowdAnimationGroup {
    std::vector<CrowdAnimationEntry> animations;
    std::int32_t category = 0;
    std::int16_t happy = -1;
    std::int16_t exciteLevel = -1;
};

struct CrowdAnimationGraph {
    using ClipLookup = const CrowdClip* (*)(const char* name, void* user);

    // Categories in file order: "GENERAL", "CELEBRATION", "CHANT",
    // "SUDDEN_ANGER", "NEAR_MISS", "LIGHT_CLAPPING".
    static const char* CategoryName(int category);

    // From the document root; ids and linked groups outside 1..groupCount
    // are dropped. lookup may be null (nothing bound).
    void Load(const XmlNode* root, ClipLookup lookup, void* user);
    void Clear();

    std::vector<CrowdAnimationGroup> groups;
    std::uint8_t exciteLevelCount[CrowdAnimationEntry::kCategories] = {};
    std::uint8_t maxHappy[CrowdAnimationEntry::kCategories] = {};
    std::uint8_t groupCount = 0;
};

// One figure's animation state.
struct CrowdFigurePlay {
    std::uint8_t group = 255;  // none
    std::int32_t kind = 0;
    const CrowdAnimationEntry* entry = nullptr;
    const CrowdClip* clip = nullptr;
    const CrowdClip* previous = nullptr;  // while a blend runs
    float timeMs = 0.0f;
    float blend = 0.0f;
    std::int8_t loopTarget = -1;
    std::uint8_t loopCount = 0;
    bool wrapped = false;  // a loop completed since the last check
};

struct CrowdMood {
    int exciteLevel = 0;
    int happyLevel = 0;
};

// The mood levels of figure index (0-7) from the side's excitement and
// happiness; a category without levels counts one.
CrowdMood CrowdMoodLevels(const CrowdAnimationGraph& graph, float excitement, float happiness, int index);

// The groups a figure may take for a kind and levels (after both filters);
// empty: no change.
std::vector<std::uint8_t> CrowdCandidateGroups(const CrowdAnimationGraph& graph, const CrowdFigurePlay& figure,
                                               int kind, int exciteLevel, int happyLevel);

// Chooses and starts the figure's next animation: true when a new clip
// started (an entry without a clip changes the group but starts nothing).
bool ChooseCrowdAnimation(const CrowdAnimationGraph& graph, CrowdFigurePlay& figure, int kind, int exciteLevel,
                          int happyLevel);

// The figure's end-of-animation check: whether it should choose a new
// general animation now (its loops done, under 300 ms left of a clip that
// does not loop, or nothing playing; never while a blend runs).
bool CrowdFigureWantsNext(CrowdFigurePlay& figure);

// Moves the figure on by two frames (it is advanced every other frame;
// blends last 0.3 s); false when it has nothing left to play.
bool AdvanceCrowdFigure(CrowdFigurePlay& figure);
