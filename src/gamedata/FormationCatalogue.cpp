/*
 * Reads the two formation XML files into fixed arrays of one global catalogue and answers searches
 * over them by linear scan. Each load method first empties its own table, then appends the entries
 * whose numbers fit a line of up to five players. The finders return pointers into these arrays,
 * so the addresses stay valid as long as the catalogue lives, while a second load changes what
 * they point to. The neighbour methods take such a pointer back and recognise the entry by its
 * address, not by its values.
 */
#include "gamedata/FormationCatalogue.h"

#include "foundation/XmlFile.h"
#include "platform/kernel/Kernel.h"

#include <cstdlib>
#include <cstring>

FormationCatalogue gFormationCatalogue;

namespace {

// A line holds at most five players (the place table's width).
constexpr int kMaxLine = 5;

// The integer of a child element (atoi of its text); def when absent.
int ChildInt(const XmlNode* node, const char* name, int def) {
    // An element that is present but holds no number gives 0 and not def, because atoi returns 0
    // for such text.
    const XmlNode* child = node->SelectSingleNode(name);
    return child != nullptr ? std::atoi(child->NodeValue()) : def;
}

}  // namespace

namespace SubFormationCode {

void Copy(std::uint8_t* destination, const std::uint8_t* source) {
    if (destination != source) std::memmove(destination, source, SubFormation::kFlags);
}

bool Equals(const std::uint8_t* a, const std::uint8_t* b) { return std::memcmp(a, b, SubFormation::kFlags) == 0; }

std::uint8_t GetTeamOptionByte(const std::uint8_t* code, int index) {
    return index >= 0 && index < SubFormation::kFlags ? code[index] : code[0];
}

}  // namespace SubFormationCode

FormationCatalogue::FormationCatalogue() : m_Formations{}, m_FormationCount(0), m_SubFormations{}, m_SubFormationCount(0) {
    ClearSubFormations();
}

void FormationCatalogue::ClearSubFormations() {
    for (SubFormation& s : m_SubFormations) {
        // Value-initialising leaves zeros, which would read as a defence line of size 0 with flags
        // 0, so the flags and the stack range are then set to their absent values.
        s = SubFormation{};
        std::memset(s.m_Flags, SubFormation::kNoPlayer, sizeof s.m_Flags);
        s.m_StackStart = s.m_StackEnd = -1;
    }
    m_SubFormationCount = 0;
}

void FormationCatalogue::LoadFormations() {
    // A second load (a runner that sets up one match after another) holds
    // the file's entries once, not twice.
    m_FormationCount = 0;
    XmlFile file("formations/Formations.xml");
    const XmlNode* root = file.RootNode();
    // The count is already 0 here, so an unreadable file leaves no formations at all and
    // GetFormation(0) gives null.
    if (root == nullptr) {
        kvoPrintf("FormationCatalogue::LoadFormations: formations/Formations.xml not read\n");
        return;
    }
    XmlNodeList list;
    root->SelectNodes("FORMATION", list);
    while (const XmlNode* node = list.NextNode()) {
        if (m_FormationCount >= kMaxFormations) {
            kvoPrintf("FormationCatalogue::LoadFormations: more than %d formations, the rest left out\n", kMaxFormations);
            break;
        }
        int d = ChildInt(node, "DEFENCE", 0), m = ChildInt(node, "MIDFIELD", 0), a = ChildInt(node, "ATTACK", 0);
        // Checked before the numbers are narrowed to int8; the upper bound also keeps each count
        // within the six rows (0 to 5 players) of the place pattern in FormationSettings. An
        // absent element counts as 0 and passes.
        if (d < 0 || d > kMaxLine || m < 0 || m > kMaxLine || a < 0 || a > kMaxLine) {
            kvoPrintf("FormationCatalogue::LoadFormations: formation %d-%d-%d left out\n", d, m, a);
            continue;
        }
        m_Formations[m_FormationCount++] = Formation{std::int8_t(d), std::int8_t(m), std::int8_t(a)};
    }
}

void FormationCatalogue::LoadSubFormations() {
    ClearSubFormations();
    XmlFile file("formations/SubFormations.xml");
    const XmlNode* root = file.RootNode();
    if (root == nullptr) {
        kvoPrintf("FormationCatalogue::LoadSubFormations: formations/SubFormations.xml not read\n");
        return;
    }
    XmlNodeList list;
    root->SelectNodes("SUBFORMATION", list);
    while (const XmlNode* node = list.NextNode()) {
        if (m_SubFormationCount >= kMaxSubFormations) {
            kvoPrintf("FormationCatalogue::LoadSubFormations: more than %d sub-formations, the rest left out\n",
                      kMaxSubFormations);
            break;
        }
        SubFormation entry;
        int third = ChildInt(node, "THIRD", -1), size = ChildInt(node, "SIZE", -1);
        // Flags that the element does not give stay 255, so one with three FLAG children gets the
        // code f, f, f, 255, 255, the form in which team records are compared.
        std::memset(entry.m_Flags, SubFormation::kNoPlayer, sizeof entry.m_Flags);
        // The default of -1 makes an element without THIRD or SIZE fail this test.
        bool valid = third >= 0 && third <= 2 && size >= 0 && size <= kMaxLine;
        if (const XmlNode* flags = node->SelectSingleNode("FLAGS")) {
            XmlNodeList flagList;
            flags->SelectNodes("FLAG", flagList);
            int n = 0;
            while (const XmlNode* flag = flagList.NextNode()) {
                if (n >= SubFormation::kFlags) {
                    kvoPrintf("FormationCatalogue::LoadSubFormations: more than %d flags, the rest left out\n",
                              SubFormation::kFlags);
                    break;
                }
                int value = std::atoi(flag->NodeValue());
                // One bad flag rejects the whole sub-formation, not just that flag; the narrowed
                // value stored below then never reaches the catalogue.
                if (value < 0 || value > 2) valid = false;
                entry.m_Flags[n++] = std::uint8_t(value);
            }
        }
        if (!valid) {
            kvoPrintf("FormationCatalogue::LoadSubFormations: sub-formation of third %d, size %d left out\n", third,
                      size);
            continue;
        }
        entry.m_Third = std::uint8_t(third);
        entry.m_Size = std::uint8_t(size);
        // The stack range belongs to this element alone: both values are kept
        // only when its STACKEND is given, each -1 when absent.
        entry.m_StackStart = entry.m_StackEnd = -1;
        if (node->SelectSingleNode("STACKEND") != nullptr) {
            entry.m_StackStart = ChildInt(node, "STACKSTART", -1);
            entry.m_StackEnd = ChildInt(node, "STACKEND", -1);
        }
        m_SubFormations[m_SubFormationCount++] = entry;
    }
}

const Formation* FormationCatalogue::FindFormation(int defenders, int midfielders, int attackers) const {
    for (int i = 0; i < m_FormationCount; ++i) {
        const Formation& f = m_Formations[i];
        if (f.m_Defenders == defenders && f.m_Midfielders == midfielders && f.m_Attackers == attackers) return &f;
    }
    return nullptr;
}

const SubFormation* FormationCatalogue::FindDefaultSubFormation(int third, int size) const {
    for (int i = 0; i < m_SubFormationCount; ++i)
        if (m_SubFormations[i].m_Third == third && m_SubFormations[i].m_Size == size) return &m_SubFormations[i];
    return nullptr;
}

const SubFormation* FormationCatalogue::FindSubFormation(int third, const std::uint8_t* code) const {
    // The comparison takes in all five bytes, the 255 fillers included, so codes that agree in
    // their first flags but differ in length do not match. A null code must be turned away before
    // it reaches memcmp.
    if (code == nullptr) return nullptr;
    for (int i = 0; i < m_SubFormationCount; ++i)
        if (m_SubFormations[i].m_Third == third && SubFormationCode::Equals(m_SubFormations[i].m_Flags, code))
            return &m_SubFormations[i];
    return nullptr;
}

const Formation* FormationCatalogue::GetAdjacentFormation(const Formation* formation, bool next) const {
    // Adding the count before the modulo keeps the previous index from going below zero: with 8
    // formations, i = 0 gives (0 + 7) % 8 = 7. An empty catalogue never enters the loop, so the
    // modulo by 0 is not reached.
    for (int i = 0; i < m_FormationCount; ++i)
        if (&m_Formations[i] == formation)
            return &m_Formations[next ? (i + 1) % m_FormationCount : (i + m_FormationCount - 1) % m_FormationCount];
    return nullptr;
}

const SubFormation* FormationCatalogue::GetAdjacentSubFormation(const SubFormation* subFormation, bool next) const {
    int at = -1;
    for (int i = 0; i < m_SubFormationCount; ++i)
        if (&m_SubFormations[i] == subFormation) at = i;
    if (at < 0) return nullptr;
    const SubFormation* first = nullptr;
    const SubFormation* last = nullptr;
    const SubFormation* before = nullptr;
    const SubFormation* after = nullptr;
    // One pass collects the first and last entry of the same third and size, and the nearest one
    // on either side of the given entry. With members at 3, 5 and 9 and the given one at 9, after
    // stays null and the next wraps to 3. An entry that is alone in its group gets itself back.
    for (int i = 0; i < m_SubFormationCount; ++i) {
        const SubFormation& s = m_SubFormations[i];
        if (s.m_Third != subFormation->m_Third || s.m_Size != subFormation->m_Size) continue;
        if (first == nullptr) first = &s;
        last = &s;
        if (i < at) before = &s;
        if (i > at && after == nullptr) after = &s;
    }
    if (next) return after != nullptr ? after : first;
    return before != nullptr ? before : last;
}

const Formation* FormationCatalogue::GetFormation(int index) const {
    return index >= 0 && index < m_FormationCount ? &m_Formations[index] : nullptr;
}

const SubFormation* FormationCatalogue::GetSubFormation(int index) const {
    return index >= 0 && index < m_SubFormationCount ? &m_SubFormations[index] : nullptr;
}
