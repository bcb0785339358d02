/*
 * Turns the crowd's animation file into a graph and walks figures through it. Load fills the
 * groups and resolves each animation's links; from then on a figure's entry lists the groups it
 * may go to, CrowdCandidateGroups narrows them by level, and ChooseCrowdAnimation draws one and
 * starts its clip. On a figure's turn the caller asks CrowdFigureWantsNext, chooses if told to,
 * and then calls AdvanceCrowdFigure. Progress is kept in CrowdFigurePlay, whose entry points into
 * the graph, so the graph must not be reloaded or cleared while figures still use it.
 */
#include "stadium/crowd/CrowdAnimation.h"

#include "foundation/XmlNode.h"
#include "render/PresentationRandom.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// A name's position is the category number used by requests, links and the per-category counts, so
// the order must match the kinds that Crowd passes in.
const char* const kCrowdCategoryNames[CrowdAnimationEntry::kCategories] = {
    "GENERAL", "CELEBRATION", "CHANT", "SUDDEN_ANGER", "NEAR_MISS", "LIGHT_CLAPPING"};

// Each figure is advanced every other frame of 20 ms; a blend lasts 0.3 s.
constexpr float kCrowdFrameSeconds = 0.02f;
constexpr float kCrowdBlendSeconds = 0.3f;

// Values are held to the 16-bit range, which the groups' level fields need. Text after the digits
// is ignored, so "12a" gives 12, while text that does not start with a number gives the fallback.
int CrowdValueInt(const XmlNode* node, const char* name, int fallback) {
    const char* text = CrowdValueText(node, name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text) return fallback;
    if (v < -32768) return -32768;
    if (v > 32767) return 32767;
    return static_cast<int>(v);
}

int CrowdCategoryOf(const char* name) {
    for (int c = 0; c < CrowdAnimationEntry::kCategories; ++c)
        if (name != nullptr && std::strcmp(name, kCrowdCategoryNames[c]) == 0) return c;
    return -1;
}

// The filter of the choice: groups with no level (-1) pass; of the others
// those nearest the wanted value.
template <typename ValueOf>
std::vector<std::uint8_t> NearestCrowdGroups(const std::vector<std::uint8_t>& in, int wanted, ValueOf valueOf) {
    std::vector<std::uint8_t> out;
    // A level more than 255 away from the wanted one is dropped, and ties are kept. With levels 1,
    // 3 and 5 and 2 wanted, the distances are 1, 1 and 3, so the first two stay.
    int best = 255;
    for (std::uint8_t g : in) {
        const int level = valueOf(g);
        if (level == -1) {
            out.push_back(g);
            continue;
        }
        const int d = std::abs(level - wanted);
        if (d < best) {
            out.clear();
            out.push_back(g);
            best = d;
        } else if (d == best) {
            out.push_back(g);
        }
    }
    return out;
}

}  // namespace

const char* CrowdValueText(const XmlNode* node, const char* name) {
    if (node == nullptr) return nullptr;
    // An attribute wins over a child element of the same name. Among the children the first match
    // decides, whatever its case.
    if (const XmlNode* a = node->GetAttribute(name)) return a->AttributeValue();
    for (const XmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling())
        if (c->NodeName() != nullptr && strcasecmp(c->NodeName(), name) == 0) return c->NodeValue();
    return nullptr;
}

const char* CrowdAnimationGraph::CategoryName(int category) {
    return category >= 0 && category < CrowdAnimationEntry::kCategories ? kCrowdCategoryNames[category] : "";
}

void CrowdAnimationGraph::Clear() {
    groups.clear();
    std::memset(exciteLevelCount, 0, sizeof exciteLevelCount);
    std::memset(maxHappy, 0, sizeof maxHappy);
    groupCount = 0;
}

// Works in three passes. The group nodes are collected first, because ids and ALL links are
// checked against their total; then the groups are filled; the links are sorted by category last,
// because a link may name a group further down the file.
void CrowdAnimationGraph::Load(const XmlNode* root, ClipLookup lookup, void* user) {
    Clear();
    if (root == nullptr) return;
    struct Collected {
        const XmlNode* node;
        int category;
        int level;
    };
    std::vector<Collected> collected;
    for (const XmlNode* cat = root->FirstChild(); cat != nullptr; cat = cat->NextSibling()) {
        const int category = CrowdCategoryOf(cat->NodeName());
        if (category < 0) continue;
        // Levels are numbered from 1 by their order within the category, not by a value in the
        // file.
        int level = 0;
        for (const XmlNode* lv = cat->FirstChild(); lv != nullptr; lv = lv->NextSibling()) {
            if (lv->NodeName() == nullptr || std::strcmp(lv->NodeName(), "EXCITE_LEVEL") != 0) continue;
            if (level < 255) ++level;
            // Stopping at 255 groups makes 254 the highest index, which keeps 255 free as a
            // figure's mark for no group.
            for (const XmlNode* g = lv->FirstChild(); g != nullptr; g = g->NextSibling())
                if (collected.size() < 255) collected.push_back({g, category, level});
        }
        exciteLevelCount[category] = static_cast<std::uint8_t>(level);
    }
    groupCount = static_cast<std::uint8_t>(collected.size());
    // A slot is found by the file's ID minus one, so the order of the nodes does not matter. A
    // slot that no node fills stays general, without levels and without animations.
    groups.assign(groupCount, CrowdAnimationGroup{});

    // The ids each entry names, before they go to the lists of their groups'
    // categories.
    std::vector<std::vector<std::uint8_t>> named;
    // Indices rather than pointers, since the animation vectors still grow in this pass and may
    // move their entries.
    std::vector<std::pair<int, int>> owners;  // (group, entry) of each named list
    for (const Collected& c : collected) {
        const int id = CrowdValueInt(c.node, "ID", 0);
        if (id < 1 || id > groupCount) continue;  // outside the file's groups
        // A second node with the same ID overwrites the category and levels but adds its
        // animations to those already there.
        CrowdAnimationGroup& group = groups[id - 1];
        group.category = c.category;
        group.exciteLevel = static_cast<std::int16_t>(c.level);
        const int happy = CrowdValueInt(c.node, "HAPPY", -1);
        group.happy = static_cast<std::int16_t>(happy);
        if (happy > maxHappy[c.category]) maxHappy[c.category] = static_cast<std::uint8_t>(happy > 255 ? 255 : happy);
        for (const XmlNode* a = c.node->FirstChild(); a != nullptr; a = a->NextSibling()) {
            if (a->NodeName() == nullptr || std::strcmp(a->NodeName(), "ANIM") != 0) continue;
            CrowdAnimationEntry entry;
            const char* name = CrowdValueText(a, "NAME");
            entry.name = name != nullptr ? name : "";
            entry.clip = lookup != nullptr && !entry.name.empty() ? lookup(entry.name.c_str(), user) : nullptr;
            entry.frequency = static_cast<std::uint8_t>(CrowdValueInt(a, "FREQUENCY", 0));
            entry.mirror = CrowdValueInt(a, "MIRROR", 0) == 1 ? 1 : 0;
            const int loop = CrowdValueInt(a, "LOOP", -1);
            entry.loop = static_cast<std::int8_t>(loop < -128 ? -128 : loop > 127 ? 127 : loop);
            std::vector<std::uint8_t> ids;
            for (const XmlNode* l = a->FirstChild(); l != nullptr; l = l->NextSibling()) {
                if (l->NodeName() == nullptr || std::strcmp(l->NodeName(), "LINKED_GROUP") != 0) continue;
                const char* text = CrowdValueText(l, "ID");
                if (text != nullptr && strcasecmp(text, "ALL") == 0) {
                    // ALL leaves out the group itself; a general group gets itself back in the
                    // last pass.
                    for (int g = 1; g <= groupCount; ++g)
                        if (g != id) ids.push_back(static_cast<std::uint8_t>(g - 1));
                    continue;
                }
                const int linked = CrowdValueInt(l, "ID", 0);
                if (linked >= 1 && linked <= groupCount) ids.push_back(static_cast<std::uint8_t>(linked - 1));
            }
            group.animations.push_back(std::move(entry));
            named.push_back(std::move(ids));
            owners.emplace_back(id - 1, static_cast<int>(group.animations.size()) - 1);
        }
    }
    // Each linked group joins the list of its own category; an animation of
    // a general group may also stay in its group.
    for (std::size_t i = 0; i < named.size(); ++i) {
        const int owner = owners[i].first;
        CrowdAnimationEntry& entry = groups[owner].animations[owners[i].second];
        // A group linked twice stays in the list twice, which doubles its weight in the later
        // draw.
        for (std::uint8_t g : named[i]) entry.links[groups[g].category].push_back(g);
        if (groups[owner].category == 0) entry.links[0].push_back(static_cast<std::uint8_t>(owner));
    }
}

CrowdMood CrowdMoodLevels(const CrowdAnimationGraph& graph, float excitement, float happiness, int index) {
    const float levels = graph.exciteLevelCount[0] > 0 ? graph.exciteLevelCount[0] : 1.0f;
    const float happyLevels = graph.maxHappy[0] > 0 ? graph.maxHappy[0] : 1.0f;
    CrowdMood m;
    // Higher-numbered figures are harder to excite. With four levels the divisor is 11: excitement
    // 40 gives figure 0 level 4 (3.6 cut to 3, plus 1), while figure 7 loses 8.4 first and gets
    // level 3 (2.9 cut to 2, plus 1).
    m.exciteLevel = static_cast<int>((excitement - 1.2f * index) / (40.0f / levels + 1.0f)) + 1;
    // Happiness leans the other way, with no deduction for figure 7. With a highest happy value of
    // 4 the divisor is 13.5: happiness 20 gives figure 7 level 2 and figure 0, with 11.6 left,
    // level 1. Neither level is clamped, as the filter takes the nearest group.
    m.happyLevel = static_cast<int>((happiness - 1.2f * (7 - index)) / (50.0f / happyLevels + 1.0f)) + 1;
    return m;
}

std::vector<std::uint8_t> CrowdCandidateGroups(const CrowdAnimationGraph& graph, const CrowdFigurePlay& figure,
                                               int kind, int exciteLevel, int happyLevel) {
    std::vector<std::uint8_t> candidates;
    // A figure with no entry has no links to follow, so it enters the graph through the general
    // groups whatever kind was asked for.
    if (figure.group == 255 || figure.entry == nullptr) {
        for (std::size_t g = 0; g < graph.groups.size(); ++g)
            if (graph.groups[g].category == 0) candidates.push_back(static_cast<std::uint8_t>(g));
    } else if (kind >= 0 && kind < CrowdAnimationEntry::kCategories) {
        candidates = figure.entry->links[kind];
    }
    std::vector<std::uint8_t> out =
        NearestCrowdGroups(candidates, exciteLevel, [&](std::uint8_t g) { return int(graph.groups[g].exciteLevel); });
    // Requests carry -1 here and so keep what the excitement filter left, to be settled by the
    // draw.
    if (out.size() > 1 && happyLevel != -1)
        out = NearestCrowdGroups(out, happyLevel, [&](std::uint8_t g) { return int(graph.groups[g].happy); });
    return out;
}

bool ChooseCrowdAnimation(const CrowdAnimationGraph& graph, CrowdFigurePlay& figure, int kind, int exciteLevel,
                          int happyLevel) {
    const std::vector<std::uint8_t> groups = CrowdCandidateGroups(graph, figure, kind, exciteLevel, happyLevel);
    if (groups.empty()) return false;
    const std::uint8_t taken =
        groups.size() == 1 ? groups[0] : groups[PresentationRandom::IntFastRand(std::uint32_t(groups.size()))];
    const CrowdAnimationGroup& group = graph.groups[taken];
    if (group.animations.empty()) return false;
    // The figure's place in the graph moves before the clip is checked, so a false return below
    // can still change which groups it may reach next.
    figure.group = taken;
    figure.kind = kind;
    figure.entry = &group.animations[PresentationRandom::IntFastRand(std::uint32_t(group.animations.size()))];
    const CrowdClip* clip = figure.entry->clip;
    if (clip == nullptr) return false;  // the pack lacks it: never started
    if (figure.clip != nullptr && figure.previous != nullptr) return false;  // a blend still runs
    // With nothing playing, previous becomes null and the new clip starts without a blend.
    figure.previous = figure.clip;
    figure.clip = clip;
    figure.timeMs = 0.0f;
    figure.wrapped = false;
    figure.loopCount = 0;
    const int l = figure.entry->loop;
    // A positive LOOP draws 1 to that number. Otherwise a looping clip gets 1 to 3 for a general
    // animation, 10 to 14 for a celebration or chant, and 0 to 2 for the rest; a 0 is drawn again
    // at the first wrap.
    if (l > 0)
        figure.loopTarget = static_cast<std::int8_t>(PresentationRandom::IntFastRand(std::uint32_t(l)) + 1);
    else if (!clip->looping)
        figure.loopTarget = -1;
    else if (kind == 0)
        figure.loopTarget = static_cast<std::int8_t>(PresentationRandom::IntFastRand(3) + 1);
    else if (kind == 1 || kind == 2)
        figure.loopTarget = static_cast<std::int8_t>(PresentationRandom::IntFastRand(5) + 10);
    else
        figure.loopTarget = static_cast<std::int8_t>(PresentationRandom::IntFastRand(3));
    if (figure.previous != nullptr) figure.blend = 0.0f;
    return true;
}

bool CrowdFigureWantsNext(CrowdFigurePlay& figure) {
    if (figure.clip != nullptr) {
        if (figure.previous != nullptr) return false;  // blending
        if (figure.clip->looping) {
            if (!figure.wrapped) return false;
            // Clearing the flag makes each wrap count once. If the choice that follows fails, the
            // figure asks again only after another wrap.
            figure.wrapped = false;
            if (figure.loopCount < 255) ++figure.loopCount;
            if (figure.loopTarget <= 0)
                figure.loopTarget = static_cast<std::int8_t>(PresentationRandom::IntFastRand(3) + 1);
            // The target itself still holds the figure: with a target of 2, the first and second
            // wraps return false and the third lets it go.
            if (figure.loopTarget >= figure.loopCount) return false;
        } else if (figure.clip->durationMs - figure.timeMs > 300.0f) {
            // Time moves in steps of 40 ms, so a 2000 ms clip waits at 1680 with 320 left and asks
            // at 1720 with 280 left. Asking early leaves the old clip something to play during the
            // blend.
            return false;
        }
    }
    return true;
}

bool AdvanceCrowdFigure(CrowdFigurePlay& figure) {
    if (figure.clip == nullptr) return false;
    figure.timeMs += 2.0f * kCrowdFrameSeconds * 1000.0f;
    const float duration = figure.clip->durationMs;
    if (figure.timeMs >= duration) {
        // The remainder is carried over: 990 ms in a 1000 ms loop becomes 1030 and then 30. A loop
        // of zero length must not get in here, since subtracting 0 would never end.
        if (figure.clip->looping && duration > 0.0f) {
            while (figure.timeMs >= duration) figure.timeMs -= duration;
            figure.wrapped = true;
        } else if (figure.previous != nullptr) {
            figure.clip = figure.previous;  // the one before takes over
            figure.previous = nullptr;
            figure.blend = 0.0f;
            return true;
        } else {
            // The group and entry stay set, so the next choice still follows the links of the
            // animation that ended.
            figure.clip = nullptr;
            return false;
        }
    }
    if (figure.previous != nullptr) {
        // Adds about 0.067 a call, so a blend takes about fifteen calls. Until it ends, no other
        // clip can start.
        figure.blend += kCrowdFrameSeconds / kCrowdBlendSeconds;
        if (figure.blend >= 1.0f) {
            figure.previous = nullptr;
            figure.blend = 0.0f;
        }
    }
    return true;
}
