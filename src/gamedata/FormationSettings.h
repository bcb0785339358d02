// A team's formation inside its team manager: the formation, the three
// sub-formations (defence, midfield, attack) and the place table that puts
// the ten outfield squad indexes on the pitch.
//
// The place table has three thirds of five places each, from one touch-line
// to the other; a place holds the squad index (1-10) playing there or 255.
// A player's position code (0-11, the keys of the ROLE weighting sets) comes
// from his third, his place and his line's sub-formation flag.
#pragma once

#include "gamedata/FormationCatalogue.h"

#include <cstdint>

class TeamManager;

class FormationSettings {
public:
    static constexpr int kPlaces = 15;
    static constexpr std::uint8_t kEmptyPlace = 255;

    FormationSettings() { ClearPlaces(); }

    void SetOwner(TeamManager* owner) { m_pOwner = owner; }

    // From the owner's team data: its formation, and per third the stored
    // sub-formation or, when no sub-formation of that third has the code,
    // the default one for the line's size. A formation missing from the
    // catalogue gives the catalogue's first (a line on the debug channel).
    void SetFromTeamData();
    // Stores the formation, rebuilds the place table and takes the default
    // sub-formation of each third; in the front end also writes the numbers
    // and the three codes into the owner's team data.
    void SetFormation(const Formation* formation);
    // Stores the sub-formation of a third (in the front end also the code in
    // the team data); true when each third's sub-formation has as many
    // players as the formation gives that third.
    bool SetSubFormation(const SubFormation* subFormation, int third);

    const Formation* GetFormation() const { return m_pFormation; }
    const SubFormation* GetSubFormation(int third) const {
        return third >= 0 && third < 3 ? m_pSubFormations[third] : nullptr;
    }
    bool IsFormation(int defenders, int midfielders, int attackers) const;
    // Players of a third in the current formation (0 without one).
    int GetLineCount(int third) const { return m_pFormation != nullptr ? m_pFormation->GetCount(third) : 0; }

    // The sub-formation flag of a squad index (1-10, counted line by line),
    // -1 when out of range; the same for the index at a place.
    int GetPlayerFlag(int squadIndex) const;
    int GetPlayerFlagAtPlace(int third, int place) const;
    // 0 for the keeper (index 0); the position code of indexes 1-10; -1
    // when not found.
    int GetPositionCode(int squadIndex) const;
    // Place number (third x 5 + place, 0-14) of a squad index, -1 when absent.
    int FindPlace(int squadIndex) const;
    // The width factor of the index's place: lines of two 0.95; of three 0.9
    // at places 1 and 3; of four or five 0.9 at the touch-lines and 0.95
    // beside them; otherwise 1.
    float GetWidthFactor(int squadIndex) const;
    // 0 for places 0-1, 1 for place 2, 2 for places 3-4; 1 when absent.
    int GetSide(int squadIndex) const;
    // Advances the cursor (a place number, -1 to start) to the next used
    // place of the third and returns the id of the owner's player at that
    // index; -1 when the line has no further place.
    int NextPlayerInThird(int third, int& cursor) const;

    std::uint8_t GetPlace(int place) const { return place >= 0 && place < kPlaces ? m_Places[place] : kEmptyPlace; }

private:
    void ClearPlaces();
    void RebuildPlaces();
    // The third and order within its line of a squad index 1-10; false when
    // out of range.
    bool FindLine(int squadIndex, int& third, int& order) const;
    void WriteTeamData() const;

    TeamManager* m_pOwner = nullptr;
    std::uint8_t m_Places[kPlaces];
    const SubFormation* m_pSubFormations[3] = {nullptr, nullptr, nullptr};
    const Formation* m_pFormation = nullptr;
};
