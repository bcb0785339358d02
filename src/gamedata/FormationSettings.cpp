/*
 * Turns a team's formation numbers and sub-formation codes into a table of fifteen places, and
 * derives from it each outfield player's flag, position code, width factor and side.
 * SetFromTeamData or SetFormation picks the catalogue entries and rebuilds the places; the queries
 * then read the formation, the table and the three sub-formation pointers together, so these must
 * change together. Squad indexes count line by line from defence to attack; the keeper is index 0
 * and has no place. In the front end the setters also write the choice back to the owner's team
 * data.
 */
#include "gamedata/FormationSettings.h"

#include "foundation/OutGame.h"
#include "gamedata/StaticTeamData.h"
#include "gamedata/TeamManager.h"
#include "platform/kernel/Kernel.h"

#include <cstring>

namespace {

// Places used (1) by a line of 0 to 5 players.
const std::uint8_t kPlacePattern[6][5] = {
    {0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 1, 0, 1, 0}, {0, 1, 1, 1, 0}, {1, 1, 0, 1, 1}, {1, 1, 1, 1, 1}};

// Position code by third, sub-formation flag and place.
const std::int8_t kPositionCodes[3][3][5] = {
    {{3, 1, 1, 1, 3}, {2, 1, 1, 1, 2}, {2, 1, 4, 4, 2}},
    {{8, 5, 5, 5, 8}, {8, 7, 7, 7, 8}, {8, 6, 6, 6, 8}},
    {{9, 10, 10, 10, 9}, {9, 10, 10, 10, 9}, {9, 11, 11, 11, 9}},
};

}  // namespace

void FormationSettings::ClearPlaces() { std::memset(m_Places, kEmptyPlace, sizeof m_Places); }

void FormationSettings::RebuildPlaces() {
    ClearPlaces();
    if (m_pFormation == nullptr) return;
    // Index 0 is the keeper, so the numbering starts at 1 and runs on across the thirds: 4-4-2
    // gives 1-4 to defence, 5-8 to midfield, and 9 and 10 to attack at places 11 and 13.
    int index = 1;
    for (int third = 0; third < 3; ++third) {
        int n = m_pFormation->GetCount(third);
        if (n < 0 || n > 5) continue;
        for (int place = 0; place < 5; ++place)
            if (kPlacePattern[n][place]) m_Places[third * 5 + place] = std::uint8_t(index++);
    }
}

void FormationSettings::SetFromTeamData() {
    StaticTeamData* team = m_pOwner != nullptr ? m_pOwner->GetTeamData() : nullptr;
    if (team == nullptr) return;
    const Formation* formation = gFormationCatalogue.FindFormation(team->m_Defenders, team->m_Midfielders, team->m_Attackers);
    if (formation == nullptr) {
        kvoPrintf("FormationSettings::SetFromTeamData: formation %d-%d-%d of team %d is not in the catalogue\n",
                  team->m_Defenders, team->m_Midfielders, team->m_Attackers, team->m_TeamId);
        // This is null too when no formation was loaded; RebuildPlaces and GetLineCount accept
        // that and give an empty table and lines of 0.
        formation = gFormationCatalogue.GetFormation(0);
    }
    // Must be stored before the loop below, where GetLineCount reads it to find the size of the
    // default sub-formation.
    m_pFormation = formation;
    RebuildPlaces();
    for (int third = 0; third < 3; ++third) {
        const SubFormation* s = gFormationCatalogue.FindSubFormation(third, team->m_FormationFlags[third]);
        if (s == nullptr) s = gFormationCatalogue.FindDefaultSubFormation(third, GetLineCount(third));
        m_pSubFormations[third] = s;
    }
}

void FormationSettings::WriteTeamData() const {
    StaticTeamData* team = m_pOwner != nullptr ? m_pOwner->GetTeamData() : nullptr;
    if (!gIsOutGame || team == nullptr) return;
    if (m_pFormation != nullptr) {
        team->m_Defenders = std::uint8_t(m_pFormation->m_Defenders);
        team->m_Midfielders = std::uint8_t(m_pFormation->m_Midfielders);
        team->m_Attackers = std::uint8_t(m_pFormation->m_Attackers);
    }
    for (int third = 0; third < 3; ++third)
        if (m_pSubFormations[third] != nullptr)
            SubFormationCode::Copy(team->m_FormationFlags[third], m_pSubFormations[third]->m_Flags);
}

void FormationSettings::SetFormation(const Formation* formation) {
    m_pFormation = formation;
    RebuildPlaces();
    // The old sub-formations belonged to the old line sizes, so all three are replaced. Where the
    // catalogue has none of the new size the pointer becomes null, and WriteTeamData leaves that
    // third's stored code as it was.
    for (int third = 0; third < 3; ++third)
        m_pSubFormations[third] = gFormationCatalogue.FindDefaultSubFormation(third, GetLineCount(third));
    WriteTeamData();
}

bool FormationSettings::SetSubFormation(const SubFormation* subFormation, int third) {
    if (third < 0 || third > 2) return false;
    // Stored before the sizes are compared, so a false result does not undo the change; it only
    // says that the three lines do not yet fit the formation.
    m_pSubFormations[third] = subFormation;
    StaticTeamData* team = m_pOwner != nullptr ? m_pOwner->GetTeamData() : nullptr;
    if (gIsOutGame && team != nullptr && subFormation != nullptr)
        SubFormationCode::Copy(team->m_FormationFlags[third], subFormation->m_Flags);
    for (int t = 0; t < 3; ++t)
        if (m_pSubFormations[t] == nullptr || m_pSubFormations[t]->m_Size != GetLineCount(t)) return false;
    return m_pFormation != nullptr;
}

bool FormationSettings::IsFormation(int defenders, int midfielders, int attackers) const {
    return m_pFormation != nullptr && m_pFormation->m_Defenders == defenders &&
           m_pFormation->m_Midfielders == midfielders && m_pFormation->m_Attackers == attackers;
}

bool FormationSettings::FindLine(int squadIndex, int& third, int& order) const {
    if (squadIndex < 1) return false;
    // Each line's size is taken off until the index falls inside one. In 4-4-2 squad index 9
    // becomes 8, then 4 after the defence and 0 after the midfield: third 2, order 0. After a
    // false result neither output may be used.
    int index = squadIndex - 1;
    for (third = 0; third < 3; ++third) {
        int n = GetLineCount(third);
        if (index < n) {
            order = index;
            return true;
        }
        index -= n;
    }
    return false;
}

int FormationSettings::GetPlayerFlag(int squadIndex) const {
    int third, order;
    if (!FindLine(squadIndex, third, order) || m_pSubFormations[third] == nullptr || order >= SubFormation::kFlags)
        return -1;
    return m_pSubFormations[third]->m_Flags[order];
}

int FormationSettings::GetPlayerFlagAtPlace(int third, int place) const {
    if (third < 0 || third > 2 || place < 0 || place > 4) return -1;
    std::uint8_t index = m_Places[third * 5 + place];
    return index == kEmptyPlace ? -1 : GetPlayerFlag(index);
}

int FormationSettings::FindPlace(int squadIndex) const {
    // The range check also keeps 255 from matching an empty place.
    if (squadIndex < 1 || squadIndex > 10) return -1;
    for (int place = 0; place < kPlaces; ++place)
        if (m_Places[place] == squadIndex) return place;
    return -1;
}

int FormationSettings::GetPositionCode(int squadIndex) const {
    if (squadIndex == 0) return 0;
    int place = FindPlace(squadIndex);
    int flag = GetPlayerFlag(squadIndex);
    // A line longer than its sub-formation yields the filler flag 255, which must not index the
    // three-row table.
    if (place < 0 || flag < 0 || flag > 2) return -1;
    return kPositionCodes[place / 5][flag][place % 5];
}

float FormationSettings::GetWidthFactor(int squadIndex) const {
    int place = FindPlace(squadIndex);
    if (place < 0) return 1.0f;
    int n = GetLineCount(place / 5), p = place % 5;
    switch (n) {
        case 2: return 0.95f;
        // A line of three stands at places 1 to 3, so places 1 and 3 are its outer players; lines
        // of four and five reach places 0 and 4.
        case 3: return p == 1 || p == 3 ? 0.9f : 1.0f;
        case 4:
        case 5: return p == 0 || p == 4 ? 0.9f : p == 1 || p == 3 ? 0.95f : 1.0f;
        default: return 1.0f;
    }
}

int FormationSettings::GetSide(int squadIndex) const {
    int place = FindPlace(squadIndex);
    if (place < 0) return 1;
    int p = place % 5;
    return p <= 1 ? 0 : p == 2 ? 1 : 2;
}

int FormationSettings::NextPlayerInThird(int third, int& cursor) const {
    if (third < 0 || third > 2) return -1;
    // Starting at the later of cursor + 1 and the third's first place lets a cursor of -1 serve
    // any third: for the attack the search begins at place 10.
    for (int place = cursor + 1 > third * 5 ? cursor + 1 : third * 5; place < third * 5 + 5; ++place) {
        if (m_Places[place] == kEmptyPlace) continue;
        // Moved before the player is looked up, so a used place whose player is not found returns
        // -1 with the cursor advanced, while the end of the line returns -1 with it unchanged.
        cursor = place;
        const StaticPlayerData* player = m_pOwner != nullptr ? m_pOwner->GetPlayer(m_Places[place], false) : nullptr;
        return player != nullptr ? player->m_PlayerId : -1;
    }
    return -1;
}
