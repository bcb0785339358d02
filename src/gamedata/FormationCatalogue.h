// The formations and sub-formations that teams may line up in, read once
// at start-up from "formations/Formations.xml" and
// "formations/SubFormations.xml" into gFormationCatalogue.
//
// A formation is the number of defenders, midfielders and attackers (the
// goalkeeper apart). A sub-formation gives each player of one line (third)
// a flag 0, 1 or 2 saying what kind of position he holds there; its five
// flag bytes (255 = no player) are the code that team records store.
#pragma once

#include <cstdint>

struct Formation {
    std::int8_t m_Defenders;
    std::int8_t m_Midfielders;
    std::int8_t m_Attackers;

    // The players of a third (0 defence, 1 midfield, 2 attack); 0 otherwise.
    int GetCount(int third) const {
        return third == 0 ? m_Defenders : third == 1 ? m_Midfielders : third == 2 ? m_Attackers : 0;
    }
};

struct SubFormation {
    static constexpr int kFlags = 5;
    static constexpr std::uint8_t kNoPlayer = 255;

    std::uint8_t m_Third;  // 0 defence, 1 midfield, 2 attack
    std::uint8_t m_Size;   // players in the line
    std::uint8_t m_Flags[kFlags];
    std::int32_t m_StackStart;  // -1 when absent
    std::int32_t m_StackEnd;    // -1 when absent
};

// The five-byte sub-formation code of a team record: copy, compare, and the
// byte that network team-change messages carry.
namespace SubFormationCode {
// Copies five bytes (the same object as source and destination is fine).
void Copy(std::uint8_t* destination, const std::uint8_t* source);
bool Equals(const std::uint8_t* a, const std::uint8_t* b);
// Byte 0-4 of the code; byte 0 for any other index.
std::uint8_t GetTeamOptionByte(const std::uint8_t* code, int index);
}  // namespace SubFormationCode

class FormationCatalogue {
public:
    static constexpr int kMaxFormations = 8;
    static constexpr int kMaxSubFormations = 44;

    // Empty; every sub-formation's flags 255.
    FormationCatalogue();

    // Fill the catalogue with the entries of "formations/Formations.xml" and
    // "formations/SubFormations.xml" (a second load replaces the first's). Entries beyond the capacities, and
    // entries whose values cannot describe a line, are left out with a line
    // on the debug channel.
    void LoadFormations();
    void LoadSubFormations();

    // The first formation with these numbers; null when none.
    const Formation* FindFormation(int defenders, int midfielders, int attackers) const;
    // The first sub-formation of that third and size; null when none.
    const SubFormation* FindDefaultSubFormation(int third, int size) const;
    // The first sub-formation of that third whose five flags equal the code.
    const SubFormation* FindSubFormation(int third, const std::uint8_t* code) const;
    // The next (after the last, the first) or previous (before the first,
    // the last) formation; null when the entry is not in the catalogue.
    const Formation* GetAdjacentFormation(const Formation* formation, bool next) const;
    // Among the sub-formations of the same third and size, in catalogue
    // order, the next or previous one, wrapping; null when the given one is
    // not in the catalogue.
    const SubFormation* GetAdjacentSubFormation(const SubFormation* subFormation, bool next) const;
    const SubFormation* GetNextSubFormation(const SubFormation* subFormation) const {
        return GetAdjacentSubFormation(subFormation, true);
    }
    const SubFormation* GetPreviousSubFormation(const SubFormation* subFormation) const {
        return GetAdjacentSubFormation(subFormation, false);
    }

    int GetFormationCount() const { return m_FormationCount; }
    int GetSubFormationCount() const { return m_SubFormationCount; }
    const Formation* GetFormation(int index) const;
    const SubFormation* GetSubFormation(int index) const;

private:
    // No sub-formation; every one's flags 255.
    void ClearSubFormations();

    Formation m_Formations[kMaxFormations];
    std::int32_t m_FormationCount;
    SubFormation m_SubFormations[kMaxSubFormations];
    std::int32_t m_SubFormationCount;
};

extern FormationCatalogue gFormationCatalogue;
