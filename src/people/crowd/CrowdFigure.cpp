/*
 * Dresses crowd figures from an XML description and saves and restores their animation state.
 * Dressing first chooses one item per clothing type, then reads the colours and neutral names, and
 * only then walks the mesh structure, because the mesh and texture choices depend on those tables.
 * Each sub-mesh met on the walk gets one texture, and the textures are applied to the figure once
 * the walk is over. For replays, SaveState turns the current animations into numbers in a table
 * shared by all figures, and Interpolate turns the numbers back and rebuilds the cards that drive
 * the skeleton.
 */
#include "people/crowd/CrowdFigure.h"

#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "render/PresentationRandom.h"
#include "render/effects/Weather.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* kDressingFile = "resources/entity/crowd/CrowdMeshAndTextures.xml";
constexpr const char* kTextureFolder = "resources/entity/crowd/Textures/";
constexpr std::size_t kScratchBytes = 8192;

// Null on either side counts as different, even null against null, so callers can pass a missing
// value straight in. Letter case is ignored.
bool CrowdSameText(const char* a, const char* b) { return a != nullptr && b != nullptr && strcasecmp(a, b) == 0; }

bool CrowdIsElement(const XmlNode* node, const char* name) { return node != nullptr && CrowdSameText(node->NodeName(), name); }

// A value given as an attribute or as a child element.
const char* CrowdValueOf(const XmlNode* node, const char* name) {
    if (node == nullptr) return nullptr;
    // An attribute wins over a child element of the same name; among children the first match is
    // taken.
    if (const XmlNode* attribute = node->GetAttribute(name)) return attribute->AttributeValue();
    for (const XmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        if (CrowdIsElement(child, name)) return child->NodeStringValue();
    return nullptr;
}

int CrowdIntOf(const XmlNode* node, const char* name) {
    const char* text = CrowdValueOf(node, name);
    // A missing value and text that is not a number both read as 0, so callers treat 0 as "not
    // given".
    return text != nullptr ? std::atoi(text) : 0;
}

const XmlNode* CrowdChildNamed(const XmlNode* node, const char* name) {
    if (node == nullptr) return nullptr;
    for (const XmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        if (CrowdIsElement(child, name)) return child;
    return nullptr;
}

// One clothing type and the item chosen for it. The item is null when no candidate was left to
// choose from.
struct ClothingEntry {
    const char* type;
    const char* item;
};
struct ColourEntry {
    const char* code;
    std::uint8_t rgb[3];
};
// One sub-mesh and its texture. A null texture means that the choice failed; the entry is still
// kept, so the sub-mesh is not tried again.
struct SubMeshEntry {
    const char* name;
    Texture* texture;
    char chosen[48];  // the texture's name, empty when none was chosen
};

// The working record of one dressing; its four tables share one 8 KB
// block, filled one after the other.
struct CrowdDressContext {
    alignas(16) std::uint8_t block[kScratchBytes];
    std::size_t used = 0;
    // Once set this stays set; it limits the debug line to one and is handed on in the dressing
    // result.
    bool full = false;
    // A table pointer stays null until its first entry is taken, and Take relies on this to tell a
    // new table from a growing one. Each table must be complete before the next one starts, as
    // entries are indexed as one array.
    ClothingEntry* clothing = nullptr;
    ColourEntry* colours = nullptr;
    const char** neutrals = nullptr;
    SubMeshEntry* subMeshes = nullptr;
    int clothingCount = 0, colourCount = 0, neutralCount = 0, subMeshCount = 0;
    std::uint8_t index = 0;
    // Counted from 0, while the ids in the XML count from 1; NeutralName converts between the two.
    std::uint8_t neutralChoice = 0;
    // Drawn once per figure, so that all textures marked USE_MAIN_COLOURS are matched against the
    // same colour.
    std::uint8_t mainColour[3] = {};
    int side = 0;
    int weather = 0;
    int meshesAdded = 0;

    // Room for one more entry of T at the block's end (the table being
    // filled is the last one); null (once a debug line) when full.
    template <class T>
    T* Take(T*& table) {
        const std::size_t align = alignof(T);
        // Rounds up to the type's alignment: with alignment 8, a used size of 20 becomes 24. Only
        // a table's first entry needs this, since an entry's size is a multiple of its alignment.
        // Take does not raise the table's count; the caller does that after filling the entry.
        std::size_t at = (used + align - 1) & ~(align - 1);
        if (table != nullptr) at = used;  // a table grows where it ends
        if (at + sizeof(T) > kScratchBytes) {
            if (!full) kvoPrintf("crowd figure: the dressing's 8 KB tables are full; the rest is left out\n");
            full = true;
            return nullptr;
        }
        T* entry = reinterpret_cast<T*>(block + at);
        if (table == nullptr) table = entry;
        used = at + sizeof(T);
        return entry;
    }
};

// Null means either that the type is not in the table yet or that nothing was chosen for it. While
// the clothing table is being filled, only the types that stand earlier in the file can be found.
const char* ChosenItem(const CrowdDressContext& c, const char* type) {
    for (int i = 0; i < c.clothingCount; ++i)
        if (CrowdSameText(c.clothing[i].type, type)) return c.clothing[i].item;
    return nullptr;
}

// The children of a list by the conditional rule: plain children in order
// until the first "CLOTHING_IF" naming a chosen item, whose children are
// taken and end the walk.
int CollectConditionalChildren(const CrowdDressContext& c, const XmlNode* parent, const XmlNode** out, int capacity) {
    int count = 0;
    if (parent == nullptr) return 0;
    for (const XmlNode* child = parent->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (!CrowdIsElement(child, "CLOTHING_IF")) {
            // Children beyond the capacity are dropped without a message.
            if (count < capacity) out[count++] = child;
            continue;
        }
        const char* chosen = ChosenItem(c, CrowdValueOf(child, "TYPE"));
        if (chosen == nullptr || !CrowdSameText(chosen, CrowdValueOf(child, "NAME"))) continue;
        for (const XmlNode* inner = child->FirstChild(); inner != nullptr; inner = inner->NextSibling())
            if (count < capacity) out[count++] = inner;
        // Siblings after the matching condition are ignored. For A, a condition that fails, B, a
        // condition that holds with C and D inside, then E, the result is A, B, C, D. The inner
        // children are taken as they are, so a condition nested among them is not evaluated.
        break;
    }
    return count;
}

// ChooseClothingItem sizes its candidate array with this too, so the count passed to it must not
// exceed it.
constexpr int kMaxCollected = 64;

// An item without a WEATHER child suits all weathers. One that lists RAIN and SNOW passes for 2
// and 3 only, and a weather number outside 0 to 3 rejects each item that lists some weather.
bool WeatherAllows(const XmlNode* item, int weather) {
    static const char* const kWeathers[4] = {"CLEAR", "OVERCAST", "RAIN", "SNOW"};
    bool any = false;
    for (const XmlNode* child = item->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (!CrowdIsElement(child, "WEATHER")) continue;
        any = true;
        if (weather >= 0 && weather < 4 && CrowdSameText(CrowdValueOf(child, "TYPE"), kWeathers[weather])) return true;
    }
    return !any;
}

const char* ChooseClothingItem(int index, int forceIndex, int forceMax, const XmlNode* const* items, int count,
                               int weather) {
    const XmlNode* candidates[kMaxCollected];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const bool forced = CrowdIntOf(items[i], "FORCE_WEAR") == 1;
        bool passes = true;
        // With a force index of 3 and a maximum of 10, figures 0 to 2 choose among forced items
        // only, figures 3 to 9 among all items, and figures from 10 on among unforced items only.
        // A maximum of 0 sets no upper limit, and a force index of 0 turns the whole rule off.
        if (forceIndex != 0) {
            if (index < forceIndex) passes = forced;
            else passes = !(forced && forceMax != 0 && index >= forceMax);
        }
        if (passes && WeatherAllows(items[i], weather)) candidates[n++] = items[i];
    }
    // An empty list chooses nothing.
    if (n == 0) return nullptr;
    return CrowdValueOf(candidates[PresentationRandom::IntFastRand(std::uint32_t(n))], "NAME");
}

void RandomCrowdColour(std::uint8_t (&rgb)[3]) {
    for (std::uint8_t& v : rgb) v = std::uint8_t(PresentationRandom::IntFastRand(127));
}

// The nearest listed code below 255 (the earlier on a tie); with none, the
// first known listed code; null when no listed code is known.
const char* MatchColourCode(const CrowdDressContext& c, const char* list, bool all, const std::uint8_t* reference) {
    const char* best = nullptr;
    const char* firstKnown = nullptr;
    // The distance is the mean difference of the three channels: reference (100, 50, 0) against
    // (110, 40, 10) gives 30 / 3 = 10. The starting value is also the largest distance possible,
    // reached only between black and white, and that is the case the first known code covers.
    float bestDistance = 255.0f;
    auto measure = [&](const ColourEntry& e) {
        if (firstKnown == nullptr) firstKnown = e.code;
        const float d = float(std::abs(e.rgb[0] - reference[0]) + std::abs(e.rgb[1] - reference[1]) +
                              std::abs(e.rgb[2] - reference[2])) / 3.0f;
        if (d < bestDistance) {
            bestDistance = d;
            best = e.code;
        }
    };
    if (all) {
        for (int i = 0; i < c.colourCount; ++i) measure(c.colours[i]);
    } else {
        char code[32];
        // Walks the comma-separated list, trimming spaces around each code. Codes of 32 characters
        // or more and codes missing from the colour table are passed over without ending the
        // search.
        for (const char* at = list; *at != '\0';) {
            const char* comma = std::strchr(at, ',');
            const std::size_t length = comma != nullptr ? std::size_t(comma - at) : std::strlen(at);
            std::size_t from = 0, to = length;
            while (from < to && at[from] == ' ') ++from;
            while (to > from && at[to - 1] == ' ') --to;
            if (to - from < sizeof code) {
                std::memcpy(code, at + from, to - from);
                code[to - from] = '\0';
                for (int i = 0; i < c.colourCount; ++i)
                    if (CrowdSameText(c.colours[i].code, code)) {
                        measure(c.colours[i]);
                        break;
                    }
            }
            if (comma == nullptr) break;
            at = comma + 1;
        }
    }
    return best != nullptr ? best : firstKnown;
}

// The neutral colour's name: the figure's own when listed (or "ALL"), else
// the listed id at its choice modulo the list's length.
const char* NeutralName(const CrowdDressContext& c, const char* list) {
    if (c.neutralCount == 0) return nullptr;
    const int own = c.neutralChoice + 1;
    if (CrowdSameText(list, "ALL")) return c.neutrals[c.neutralChoice];
    int ids[64];
    int n = 0;
    for (const char* at = list; *at != '\0' && n < 64;) {
        // The conversion stops at the comma by itself, so the entry need not be cut out first. Ids
        // out of range or without a name are dropped here, which means the modulo below counts
        // usable ids only.
        const int id = std::atoi(at);
        if (id >= 1 && id <= c.neutralCount && c.neutrals[id - 1] != nullptr) ids[n++] = id;
        const char* comma = std::strchr(at, ',');
        if (comma == nullptr) break;
        at = comma + 1;
    }
    if (n == 0) return nullptr;
    for (int i = 0; i < n; ++i)
        if (ids[i] == own) return c.neutrals[own - 1];
    // With choice 4 the figure's own id is 5. If the list is "2,3,7" and all three are usable, 4 %
    // 3 = 1 picks id 3.
    return c.neutrals[ids[c.neutralChoice % n] - 1];
}

// Appends to a fixed buffer; false when it would not fit.
bool CrowdAppend(char* out, std::size_t size, const char* format, const char* text) {
    const std::size_t length = std::strlen(out);
    const int wrote = std::snprintf(out + length, size - length, format, text);
    // When the text does not fit, the buffer is left holding a cut-off string, so a caller must
    // give up on the name after false.
    return wrote >= 0 && std::size_t(wrote) < size - length;
}

bool MakeCrowdTextureFileName(CrowdDressContext& c, const XmlNode* choice, int group, bool useMain, char* out,
                              std::size_t size) {
    char suffix[96] = {};
    const int number = CrowdIntOf(choice, "NUMBER");
    if (number > 0) {
        char digits[16];
        // The zero in front is fixed text, not padding: a draw of 3 gives "_03" and a draw of 10
        // gives "_010".
        std::snprintf(digits, sizeof digits, "%i", int(PresentationRandom::IntFastRand(std::uint32_t(number))) + 1);
        if (!CrowdAppend(suffix, sizeof suffix, "_0%s", digits)) return false;
    }
    if (const char* colours = CrowdValueOf(choice, "COLOURS")) {
        std::uint8_t reference[3];
        if (useMain) std::memcpy(reference, c.mainColour, 3);
        else RandomCrowdColour(reference);
        // This test minds letter case, unlike the one for "ALL" in NeutralName.
        const bool all = std::strcmp(colours, "ALL") == 0;
        // With no known code the colour part is simply left out of the name; only a suffix that
        // does not fit makes the call fail.
        if (const char* code = MatchColourCode(c, colours, all, reference))
            if (!CrowdAppend(suffix, sizeof suffix, "_%s", code)) return false;
    }
    if (const char* neutrals = CrowdValueOf(choice, "NEUTRAL_COLOURS"))
        if (const char* name = NeutralName(c, neutrals))
            if (!CrowdAppend(suffix, sizeof suffix, "_%s", name)) return false;
    const char* name = CrowdValueOf(choice, "NAME");
    if (name == nullptr) return false;
    // The suffix parts always come in the order number, colour, neutral. Name "shirt", group 2 and
    // number 3 give "/group2/G2_shirt_03.pim"; with group 0 it is "/shirt_03.pim".
    const int wrote = group > 0 ? std::snprintf(out, size, "/group%i/G%i_%s%s.pim", group, group, name, suffix)
                                : std::snprintf(out, size, "/%s%s.pim", name, suffix);
    return wrote > 0 && std::size_t(wrote) < size;
}

// A dynamic texture's name format: exactly one "%d" or "%i" and no other
// "%" (the file's text is not trusted as a format).
bool IsOneIntegerFormat(const char* format) {
    int conversions = 0;
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') continue;
        // This also refuses "%%" and forms with a width such as "%2d". A "%" at the very end fails
        // too, because the next character is then the terminator, and nothing beyond it is read.
        if (at[1] != 'd' && at[1] != 'i') return false;
        ++conversions;
        ++at;
    }
    return conversions == 1;
}

int ChooseCrowdTexture(CrowdDressContext& c, const XmlNode* textureGroups, const char* label, int group, int depth,
                       char (&chosen)[48]) {
    // The depth limit ends links that lead back to each other, which would otherwise recurse
    // without end. The result is a texture id, or negative when there is none.
    if (textureGroups == nullptr || label == nullptr || depth > 8) return -1;
    const XmlNode* textures = nullptr;
    for (const XmlNode* child = textureGroups->FirstChild(); child != nullptr && textures == nullptr;
         child = child->NextSibling())
        if (CrowdIsElement(child, "TEXTURES") && CrowdSameText(CrowdValueOf(child, "LABEL"), label)) textures = child;
    if (textures == nullptr) return -1;
    const XmlNode* collected[kMaxCollected];
    const int count = CollectConditionalChildren(c, textures, collected, kMaxCollected);
    const bool ethnic = CrowdIntOf(textures, "ETHNIC_GROUPING") == 1;
    const bool useMain = CrowdIntOf(textures, "USE_MAIN_COLOURS") == 1;
    if (count == 0) return -1;
    const XmlNode* choice = collected[PresentationRandom::IntFastRand(std::uint32_t(count))];
    // A link stands as a choice of its own ("<LINK>label</LINK>") or inside one.
    const char* link = CrowdIsElement(choice, "LINK") ? choice->NodeStringValue() : CrowdValueOf(choice, "LINK");
    if (link != nullptr) return ChooseCrowdTexture(c, textureGroups, link, group, depth + 1, chosen);
    if (CrowdChildNamed(choice, "DYNAMIC_TEXTURE") != nullptr || choice->GetAttribute("DYNAMIC_TEXTURE") != nullptr) {
        const char* format = CrowdValueOf(choice, "NAME");
        if (format == nullptr || !IsOneIntegerFormat(format)) {
            kvoPrintf("crowd figure: the dynamic texture \"%.40s\" is not a name with one number\n",
                      format != nullptr ? format : "");
            return -1;
        }
        char name[96];
        // Side 0 fills in the number 0 and any other side fills in 2, so "kit%d" becomes "kit0" or
        // "kit2".
        std::snprintf(name, sizeof name, format, c.side == 0 ? 0 : 2);
        if (std::snprintf(chosen, sizeof chosen, "%s", name) >= int(sizeof chosen)) chosen[0] = '\0';
        // A dynamic texture is only looked up by name; unlike the file textures below, it is not
        // loaded here.
        return TexManager::GetTexId(name);
    }
    char file[160];
    const char* path = CrowdValueOf(textures, "PATH");
    char full[256];
    if (!MakeCrowdTextureFileName(c, choice, ethnic ? group : 0, useMain, file, sizeof file)) return -1;
    if (std::snprintf(full, sizeof full, "%s%s%s", kTextureFolder, path != nullptr ? path : "", file) >= int(sizeof full))
        return -1;
    // The last path part serves as the texture's name, so a picture that is already known is
    // reused by later figures. The folder is not part of that name; the "G2_" style prefix is what
    // keeps the groups' pictures apart.
    const char* name = std::strrchr(full, '/') + 1;
    if (std::snprintf(chosen, sizeof chosen, "%s", name) >= int(sizeof chosen)) chosen[0] = '\0';
    const int known = TexManager::GetTexId(name);
    if (known >= 0) return known;
    // Streamed once, as the other people pictures are: the resident area
    // has no room for the fans' many small pictures, and streamed on every
    // draw they would flood the upload batches of the crowd's pictures.
    return TexManager::LoadNamedTexture(full, name, Texture::kStreamedOnce, Texture::kStreamedOnce);
}

void AssignSubMeshTextures(CrowdDressContext& c, const XmlNode* mesh, const XmlNode* textureGroups, int group) {
    for (const XmlNode* sub = mesh->FirstChild(); sub != nullptr; sub = sub->NextSibling()) {
        if (!CrowdIsElement(sub, "SUB_MESH")) continue;
        const char* name = CrowdValueOf(sub, "NAME");
        if (name == nullptr) continue;
        bool known = false;
        // The search covers all meshes dressed so far, so a mesh higher in the structure decides
        // the texture of a sub-mesh name it shares with a deeper one.
        for (int i = 0; i < c.subMeshCount && !known; ++i) known = CrowdSameText(c.subMeshes[i].name, name);
        if (known) continue;  // first come, first served
        SubMeshEntry* entry = c.Take(c.subMeshes);
        if (entry == nullptr) return;
        entry->name = name;
        entry->chosen[0] = '\0';
        const int id = ChooseCrowdTexture(c, textureGroups, name, group, 0, entry->chosen);
        entry->texture = id >= 0 ? TexManager::GetTexture(id) : nullptr;
        if (entry->texture == nullptr)
            kvoPrintf("crowd figure: no texture \"%.40s\" for the sub-mesh \"%.40s\"; it keeps its own\n", entry->chosen, name);
        // Raised only once the entry is filled, so the loops over the table never meet a
        // half-written one.
        ++c.subMeshCount;
    }
}

void AddCrowdMeshGroups(PlayerModel* figure, CrowdDressContext& c, const XmlNode* element,
                        const XmlNode* textureGroups, int group, int depth) {
    if (element == nullptr || depth > 16) return;
    for (const XmlNode* g = element->FirstChild(); g != nullptr; g = g->NextSibling()) {
        if (!CrowdIsElement(g, "HSM_Group")) continue;
        const XmlNode* collected[kMaxCollected];
        if (CollectConditionalChildren(c, g, collected, kMaxCollected) == 0) continue;
        // Only the first collected child is used. A condition placed before a plain mesh therefore
        // replaces it when it holds, and the plain mesh is the fallback; placed after a plain
        // mesh, the condition has no effect.
        const XmlNode* mesh = collected[0];
        const char* name = CrowdValueOf(mesh, "NAME");
        ModelLod* level = figure != nullptr ? figure->Level(0) : nullptr;
        // Without a figure, or when the mesh cannot be added, the walk goes on and textures are
        // still chosen, so a result can be filled without a model.
        if (name != nullptr && level != nullptr && level->AddHardMesh(name, 0)) ++c.meshesAdded;
        AssignSubMeshTextures(c, mesh, textureGroups, group);
        // The chosen mesh can hold groups of its own; they are handled after the mesh itself, down
        // to the depth limit.
        AddCrowdMeshGroups(figure, c, mesh, textureGroups, group, depth + 1);
    }
}

// The animations a replay state refers to, numbered from 1 (0 none).
std::vector<const IAL0_Animation*>& ReplayAnimations() {
    // The table is allocated once and not freed, so it stays usable until the program ends, even
    // while other static objects are being destroyed.
    static auto* table = new std::vector<const IAL0_Animation*>;
    return *table;
}

std::uint32_t RegisterReplayAnimation(const IAL0_Animation* animation) {
    if (animation == nullptr) return 0;
    std::vector<const IAL0_Animation*>& table = ReplayAnimations();
    // An animation seen before keeps its number, so equal pointers give equal numbers in all saved
    // states. Entries are only ever appended; removing or reordering them would make older states
    // name the wrong animation.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == animation) return std::uint32_t(i + 1);
    table.push_back(animation);
    return std::uint32_t(table.size());
}

const IAL0_Animation* ReplayAnimation(std::uint32_t id) {
    const std::vector<const IAL0_Animation*>& table = ReplayAnimations();
    // Number 1 is entry 0 of the table. Number 0 and numbers past the end give null.
    return id >= 1 && id <= table.size() ? table[id - 1] : nullptr;
}

}  // namespace

int CrowdEthnicGroup(int race) {
    // Race 3, for example, gives group 5. A race outside 0 to 8 falls back to group 1.
    static const int kGroups[9] = {1, 1, 2, 5, 4, 3, 3, 4, 4};
    return race >= 0 && race < 9 ? kGroups[race] : 1;
}

void DressCrowdFigureFrom(const XmlNode* root, PlayerModel* figure, int group, int index, int side, int weather,
                          CrowdDressResult* result) {
    if (root == nullptr) return;
    // The tables live on the stack for the dressing's length.
    CrowdDressContext context;
    CrowdDressContext* c = &context;
    c->index = std::uint8_t(index);
    c->side = side;
    // A negative weather asks for the weather in force at the moment.
    c->weather = weather >= 0 ? weather : Weather::CurrentWeather();
    if (const XmlNode* types = CrowdChildNamed(root, "CLOTHING_TYPES")) {
        for (const XmlNode* t = types->FirstChild(); t != nullptr; t = t->NextSibling()) {
            const XmlNode* collected[kMaxCollected];
            // Collected before this type's own entry exists, so its conditions can depend only on
            // types that stand earlier in the file.
            const int count = CollectConditionalChildren(*c, t, collected, kMaxCollected);
            ClothingEntry* entry = c->Take(c->clothing);
            if (entry == nullptr) break;
            *entry = ClothingEntry{t->NodeName(), nullptr};
            const char* item = ChooseClothingItem(index, CrowdIntOf(t, "FORCE_WEAR_INDEX"), CrowdIntOf(t, "FORCE_WEAR_MAX"),
                                                  collected, count, c->weather);
            ++c->clothingCount;
            entry->item = item;
        }
    }
    if (const XmlNode* groups = CrowdChildNamed(root, "COLOUR_GROUPS")) {
        for (const XmlNode* colour = groups->FirstChild(); colour != nullptr; colour = colour->NextSibling()) {
            if (!CrowdIsElement(colour, "COLOUR")) continue;
            ColourEntry* entry = c->Take(c->colours);
            if (entry == nullptr) break;
            *entry = ColourEntry{CrowdValueOf(colour, "CODE"),
                                 {std::uint8_t(CrowdIntOf(colour, "R")), std::uint8_t(CrowdIntOf(colour, "G")), std::uint8_t(CrowdIntOf(colour, "B"))}};
            // MatchColourCode uses null to mean that no code was found yet, so a stored code must
            // not be null.
            if (entry->code == nullptr) entry->code = "";
            ++c->colourCount;
        }
    }
    if (const XmlNode* neutrals = CrowdChildNamed(root, "NEUTRAL_COLOURS")) {
        int count = 0;
        for (const XmlNode* colour = neutrals->FirstChild(); colour != nullptr; colour = colour->NextSibling())
            if (CrowdIsElement(colour, "COLOUR")) ++count;
        // All slots are reserved before any name is stored, because ids may come in any order and
        // each one picks its slot directly. When the block runs out, the count covers only the
        // slots that exist and higher ids are ignored. Of two colours with the same id, the later
        // one stays.
        for (int i = 0; i < count; ++i) {
            const char** entry = c->Take(c->neutrals);
            if (entry == nullptr) break;
            *entry = nullptr;
            ++c->neutralCount;
        }
        for (const XmlNode* colour = neutrals->FirstChild(); colour != nullptr; colour = colour->NextSibling()) {
            if (!CrowdIsElement(colour, "COLOUR")) continue;
            const int id = CrowdIntOf(colour, "ID");
            // An id outside 1..count names nothing.
            if (id >= 1 && id <= c->neutralCount) c->neutrals[id - 1] = CrowdValueOf(colour, "NAME");
        }
    }
    c->neutralChoice = std::uint8_t(PresentationRandom::IntFastRand(std::uint32_t(c->neutralCount)));
    RandomCrowdColour(c->mainColour);
    // This has to follow the tables above: conditions read the clothing, and file names read the
    // colours and neutral names. It also starts the sub-mesh table, the last one in the block.
    AddCrowdMeshGroups(figure, *c, CrowdChildNamed(root, "HSM_STRUCTURE"), CrowdChildNamed(root, "TEXTURE_GROUPS"), group, 0);
    for (int i = 0; i < c->subMeshCount; ++i) {
        Texture* texture = c->subMeshes[i].texture;
        // A sub-mesh without a chosen texture is passed over and so keeps the one its mesh came
        // with.
        if (texture == nullptr || figure == nullptr) continue;
        if (BitMap* image = texture->GetBitMap()) image->m_AlphaFlags = 1;
        char pattern[64];
        std::snprintf(pattern, sizeof pattern, "*|%s", c->subMeshes[i].name);
        figure->OverrideTexture(pattern, texture);
    }
    if (result != nullptr) {
        *result = CrowdDressResult{};
        // The result has fixed room for 16 clothing types and 32 sub-meshes; further entries are
        // left out of it, though they still took part in the dressing.
        result->clothingCount = c->clothingCount < 16 ? c->clothingCount : 16;
        for (int i = 0; i < result->clothingCount; ++i) {
            result->clothingTypes[i] = c->clothing[i].type;
            result->clothingItems[i] = c->clothing[i].item;
        }
        result->subMeshCount = c->subMeshCount < 32 ? c->subMeshCount : 32;
        for (int i = 0; i < result->subMeshCount; ++i) {
            result->subMeshNames[i] = c->subMeshes[i].name;
            result->subMeshTextures[i] = c->subMeshes[i].texture;
            // The texture name is copied because the table it stands in ends with this call.
            std::snprintf(result->subMeshTextureNames[i], sizeof result->subMeshTextureNames[i], "%s",
                          c->subMeshes[i].chosen);
        }
        result->meshesAdded = c->meshesAdded;
        result->scratchFull = c->full;
    }
    // For a null figure or another kind of model the cast gives null and the step is skipped. It
    // does succeed when called through Setup from the CrowdFigure constructor, since the object
    // already counts as a CrowdFigure there; from a base class constructor it would not.
    if (auto* crowd = dynamic_cast<CrowdFigure*>(figure)) {
        const char* top = ChosenItem(*c, "TOP");
        std::snprintf(crowd->m_Top, sizeof crowd->m_Top, "%s", top != nullptr ? top : "");
    }
}

void DressCrowdFigure(PlayerModel* figure, int group, int index, int side, int weather, CrowdDressResult* result) {
    // The file is opened and read again for each figure dressed. It must stay in scope until the
    // dressing returns, because the dressing walks its nodes. If it cannot be read, the figure
    // stays undressed and the result untouched.
    XmlFile file(kDressingFile);
    if (file.RootNode() == nullptr) {
        kvoPrintf("crowd figure: \"resources/entity/crowd/CrowdMeshAndTextures.cml\" cannot be read\n");
        return;
    }
    DressCrowdFigureFrom(file.RootNode(), figure, group, index, side, weather, result);
}

CrowdFigure::CrowdFigure(int race, int index, int side, const XmlNode* entity, const char* pathPrefix)
    : PlayerModel(CharacterModel::MakeBodySkeleton(), entity, pathPrefix) {
    // The blend card starts without children; Interpolate attaches the two animation cards when a
    // saved state calls for a blend. The rest of the class copes with this card being null.
    m_pBlendCard = IAL0_BlendCard::Create(nullptr, nullptr, 0.0f);
    if (m_pBlendCard != nullptr) m_pBlendCard->time = 0.0f;
    m_Race = race;
    Setup(race, index, side);
}

CrowdFigure::~CrowdFigure() {
    delete m_pPreviousCard;
    delete m_pCurrentCard;
    delete m_pBlendCard;
    ReleaseSkeleton();
}

void CrowdFigure::Setup(int race, int index, int side) {
    // A zeroed state names animation 0, which stands for none, so RestoreLastState before the
    // first save changes nothing.
    std::memset(m_SavedState, 0, sizeof m_SavedState);
    m_MinLevel = 0;
    m_UnitScale = 100.0f;
    // The reciprocal of the unit scale above; the two must be changed together.
    m_InverseUnitScale = 0.01f;
    m_Visible = 5;
    m_ManagerIndex = 1;
    DressCrowdFigure(this, CrowdEthnicGroup(race), index, side);
}

void CrowdFigure::Update() { PlayerModel::Update(); }

void CrowdFigure::SaveState(std::uint8_t (&out)[kStateBytes]) {
    const bool blending = m_pPreviousAnimation != nullptr && m_pBlendCard != nullptr;
    // During a blend the blend card holds the time, otherwise the current card does. With neither,
    // the time is 0.
    const float time = blending ? m_pBlendCard->time : m_pCurrentCard != nullptr ? m_pCurrentCard->GetTime() : 0.0f;
    const float weight = m_pBlendCard != nullptr ? m_pBlendCard->weight : 0.0f;
    // Replays live only in memory: each animation is kept as its number in
    // a table of the animations seen (4 bytes where a pointer takes 8).
    std::memcpy(out, &time, 4);
    std::memcpy(out + 4, &weight, 4);
    const std::uint32_t current = RegisterReplayAnimation(m_pCurrentAnimation);
    // A previous number of 0 tells Interpolate that there was no blend, so it plays the current
    // animation alone.
    const std::uint32_t previous = blending ? RegisterReplayAnimation(m_pPreviousAnimation) : 0;
    // The state is four fields of 4 bytes each: time, weight, current number, previous number.
    // Interpolate reads them at the same offsets, so both must change together.
    std::memcpy(out + 8, &current, 4);
    std::memcpy(out + 12, &previous, 4);
    std::memcpy(m_SavedState, out, kStateBytes);
}

void CrowdFigure::Interpolate(const std::uint8_t* previous, const std::uint8_t* next, float fraction, float elapsed) {
    (void)previous;
    (void)fraction;
    (void)elapsed;
    // The figure takes over the next state as it stands; nothing is mixed between the two states,
    // and the fraction is not used.
    if (next == nullptr) return;
    float time = 0.0f, weight = 0.0f;
    std::uint32_t currentId = 0, previousId = 0;
    // Copied byte by byte because the state buffer need not be aligned for a float or an integer.
    std::memcpy(&time, next, 4);
    std::memcpy(&weight, next + 4, 4);
    std::memcpy(&currentId, next + 8, 4);
    std::memcpy(&previousId, next + 12, 4);
    const IAL0_Animation* current = ReplayAnimation(currentId);
    // Without a known current animation the figure keeps its present pose, and Update is not run
    // either.
    if (current == nullptr) return;
    const IAL0_Animation* before = ReplayAnimation(previousId);
    // Cards are rebuilt only when the animation differs from the one in use, so steps within one
    // animation reuse the same card.
    if (current != m_pCurrentAnimation) {
        delete m_pCurrentCard;
        m_pCurrentCard = IAL0_AnimationCard::Create(current, 0.0f);
        m_pCurrentAnimation = current;
    }
    if (before != m_pPreviousAnimation) {
        delete m_pPreviousCard;
        m_pPreviousCard = before != nullptr ? IAL0_AnimationCard::Create(before, 0.0f) : nullptr;
        m_pPreviousAnimation = before;
    }
    if (m_pSkeleton != nullptr) {
        if (before != nullptr && m_pBlendCard != nullptr) {
            // Linked again on each call, after the cards may have been replaced above; otherwise
            // the blend card could still point to a deleted one. The previous animation is child A
            // and the current one child B.
            m_pBlendCard->childA = m_pPreviousCard;
            m_pBlendCard->childB = m_pCurrentCard;
            m_pBlendCard->weight = weight;
            m_pBlendCard->time = time;
            m_pSkeleton->SetRootCard(m_pBlendCard);
        } else if (m_pCurrentCard != nullptr) {
            m_pCurrentCard->SetTime(time);
            m_pSkeleton->SetRootCard(m_pCurrentCard);
        }
    }
    // Runs last, so that the update works with the root card and time just set.
    Update();
}

// Replays the bytes kept by the last SaveState through the same path as a replay step; the other
// arguments have no effect there.
void CrowdFigure::RestoreLastState() { Interpolate(nullptr, m_SavedState, 1.0f, 0.0f); }
