// The team sheet: the flat copy of one team that the front end edits and a
// match starts from. It holds the names, formation, strategy, set-piece
// takers, the 26 squad entries with their names and abilities, the four
// kits, the flag and the colours derived from the kits. The match data
// holds two, home and away; the statistics database fills them from the
// team records (StatsDatabase::LoadHomeTeamData and the others).
#pragma once

#include "gamedata/FormStats.h"
#include "gamedata/StatsRecords.h"
#include "foundation/UnicodeString.h"

#include <cstdint>

// Which kits the two teams wear.
enum KitCombo {
    KIT_COMBO_BOTH_HOME = 0,
    KIT_COMBO_HOME_AWAY = 1,  // home team in home kits, away team in away kits
    KIT_COMBO_BOTH_AWAY = 2,
    KIT_COMBO_AWAY_HOME = 3,  // home team in away kits, away team in home kits
};

// The colour distance of the kit rules, over two RGB colours: with m the
// integer half of the two reds, ((512 + m) dR dR) / 256 + 4 dG dG +
// ((767 - m) dB dB) / 256.
int KitColourDistance(const std::uint8_t* a, const std::uint8_t* b);
// Colours differ when their distance exceeds 50,000, and are near when it
// is at most 25,000.
constexpr int kKitColoursDifferent = 50000;
constexpr int kKitColoursNear = 25000;

// One squad entry of a team sheet.
struct StaticPlayerData {
    static constexpr int kNameChars = 40;

    short m_PlayerId = -1;  // -1: empty slot
    unsigned short m_FirstName[kNameChars] = {};
    unsigned short m_Surname[kNameChars] = {};
    // The names as shown on shirts: only characters below 256.
    unsigned short m_FirstNameLatin1[kNameChars] = {};
    unsigned short m_SurnameLatin1[kNameChars] = {};
    std::uint8_t m_ShirtNumber = 0;
    LikenessStats m_Likeness = {};
    short m_HeadIndex = -1;
    std::uint16_t m_BirthDay = 0;
    // The player record's flag word (offset 14): bit 0, bits 1-5, 6-7, 8, 9-10.
    std::uint8_t m_PreferredFoot = 0;
    std::uint8_t m_Appearance = 0;
    std::uint8_t m_AppearanceA = 0;
    std::uint8_t m_FlagBit = 0;
    std::uint8_t m_AppearanceB = 0;
    AbilityStats m_Ability = {};
    FormBoost m_FormBoost;  // the form boost m_Ability's stats carry

    bool IsEmpty() const { return m_PlayerId == -1; }
    // The ability position: 0 goalkeeper, 1 central and 2 wide defender,
    // 3 wide and 4 central midfielder, 5 forward.
    int GetAbilityPosition() const { return m_Ability.GetPosition(); }
    // One of the 26 stats (0-100).
    int GetStat(int stat) const { return m_Ability.Stats()[stat]; }
    // The first letter of the first name, a space and the surname; with an
    // empty surname the first name, with an empty first name the surname.
    void GetFullName(UnicodeString* out) const;
};

class StaticTeamData {
public:
    static constexpr int kSquadSize = 26;
    static constexpr int kNameChars = 40;
    static constexpr int kShortNameChars = 8;
    static constexpr int kFileNameLength = 40;
    // The five set-piece bytes, in their stored order: the captain, then
    // takers 1, 0, 2 and 3. Each holds a squad slot.
    enum TakerSlot { SLOT_CAPTAIN = 0, SLOT_TAKER1 = 1, SLOT_TAKER0 = 2, SLOT_TAKER2 = 3, SLOT_TAKER3 = 4 };
    // The byte of a taker role (0-3 the takers, 4 the captain); -1 otherwise.
    static int TakerSlotOfRole(int role);

    StaticTeamData();

    // The 2-bit formation flag of a position: 1 for the keeper (0); then the
    // defenders', midfielders' and attackers' strings in turn; 255 past them.
    int GetFormationFlag(int position) const;
    // Writes the edited line-up back as the team's overlay record.
    void SaveLineupToCustomisationBuffer() const;
    // The name shown on the shirt of a squad player (upper case; see the
    // rules with the code); empty for a player not in the squad.
    UnicodeString GetShirtName(short player) const;
    // The colour of the captain's armband, against the kits the team wears.
    void ChooseCaptainColour();

    // The squad slot of a player, -1 when absent.
    int FindSlot(short player) const;

    short m_TeamId = -1;
    unsigned short m_FullName[kNameChars] = {};
    unsigned short m_ShortName[kShortNameChars + 1] = {};  // 16 bytes and a terminator
    unsigned short m_ManagerFirstName[kNameChars] = {};
    unsigned short m_ManagerSurname[kNameChars] = {};
    // Team record bytes 10, 11, 12, byte 15 (as a set flag), 13 and 14.
    std::int32_t m_ManagerAppearance[6] = {};
    short m_FullNameIndex = 0;
    std::uint8_t m_Defenders = 0, m_Midfielders = 0, m_Attackers = 0;
    // The sub-formation codes of defence, midfield and attack: the 2-bit
    // flags of the line's players in order, padded with 255.
    std::uint8_t m_FormationFlags[3][5];
    std::uint8_t m_Strategy = 0;
    std::uint8_t m_Takers[5] = {};
    StaticPlayerData m_Squad[kSquadSize];
    SingleKitData m_Kits[4];  // TeamKit order
    std::uint8_t m_PrintColours[2][3] = {};
    // Three pairs {outfield home kit worn, keeper home kit worn}; the first
    // is the shirts', the second the shorts', the third the socks'.
    std::int32_t m_KitFlags[3][2] = {{1, 1}, {1, 1}, {1, 1}};
    // Team record bits kept for the rest of the program: shirt word 11 bits
    // 14-15, offset 104 bits 10-12, offset 106 bits 9-15, word 12 bits 14-15.
    std::uint8_t m_RecordBitsA = 0, m_RecordBits104 = 0, m_RecordBits106 = 0, m_RecordBitsB = 0;
    LayerData m_Flag[8];
    std::uint8_t m_Rating = 0;
    std::uint16_t m_CountryId = 0;  // team record offset 16
    char m_FileName[kFileNameLength + 1] = {};
    std::uint8_t m_FileFlags = 0;
    std::int32_t m_SponsorShown[4] = {};
    std::int32_t m_SponsorHidden[4] = {};
    std::uint8_t m_CaptainColour[3] = {};
};

// The fixed kit choices of pairs of teams whose kits cannot be told apart
// by the renders.
class HardcodedKitClash {
public:
    // Looks the match data's two teams up; when listed, the combination is
    // set, and the result is true unless it puts a team in a kit whose
    // sponsor is hidden.
    static bool UseHardcodedKitClash(KitCombo& combo);
    // The same for two given sheets.
    static bool UseHardcodedKitClash(const StaticTeamData& home, const StaticTeamData& away, KitCombo& combo);
};
