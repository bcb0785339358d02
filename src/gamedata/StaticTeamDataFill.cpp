// The team sheets of the match data filled from the statistics database.
#include "gamedata/MatchData.h"
#include "gamedata/StaticTeamData.h"
#include "gamedata/StatsDatabase.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies a name of at most `chars` characters (the table's entry width)
// into a field of `size` characters, always terminated.
void CopyName(unsigned short* out, int size, const unsigned short* name, int chars) {
    // Stops at the field's last character, the table entry's width or a terminator, whichever
    // comes first, so an entry that fills its width is not overrun. Zeroing the rest also clears a
    // longer earlier name; a null name gives an empty field.
    int n = 0;
    if (name != nullptr)
        for (; n < size - 1 && n < chars && name[n] != 0; ++n) out[n] = name[n];
    for (int i = n; i < size; ++i) out[i] = 0;
}

bool IsLatin1(const unsigned short* name, int chars) {
    // A null name passes, and CopyName then writes it as empty.
    for (int i = 0; name != nullptr && i < chars && name[i] != 0; ++i)
        if (name[i] > 255) return false;
    return true;
}

// The name as shirts show it. A base-table name with characters above 255
// shows the nearest earlier name of the table that has none (none before
// it: empty); an added name shows only when it has none itself.
void Latin1Name(unsigned short* out, int index, int baseCount, int chars, const unsigned short* (StatsDatabase::*get)(short)) {
    // The getter is a parameter so that one search serves first names and surnames; baseCount and
    // chars must belong to the same table as the getter.
    const unsigned short* name = (gStatsDatabase.*get)(short(index));
    if (IsLatin1(name, chars)) {
        CopyName(out, StaticPlayerData::kNameChars, name, chars);
        return;
    }
    if (index < baseCount)
        for (int i = index - 1; i >= 0; --i) {
            const unsigned short* earlier = (gStatsDatabase.*get)(short(i));
            if (IsLatin1(earlier, chars)) {
                CopyName(out, StaticPlayerData::kNameChars, earlier, chars);
                return;
            }
        }
    CopyName(out, StaticPlayerData::kNameChars, nullptr, 0);
}

bool IsPrintLayerId(int id) { return (id >= 26 && id <= 36) || (id >= 58 && id <= 64) || (id >= 103 && id <= 107); }

}  // namespace

// The short fill: line-up, formation, strategy and squad abilities, leaving team names and kits as
// they were. An unknown team still sets the id and gets 26 empty squad entries.
void StatsDatabase::FillTeamSheet(short team, StaticTeamData& sheet) {
    const TeamStats* t = GetTeamStats(team);
    sheet.m_TeamId = team;
    if (t == nullptr) {
        for (StaticPlayerData& entry : sheet.m_Squad) entry = StaticPlayerData();
        return;
    }
    // These offsets and shifts mirror SaveLineupToCustomisationBuffer; a change to one side alone
    // would scramble a saved line-up.
    sheet.m_Takers[StaticTeamData::SLOT_CAPTAIN] = std::uint8_t(t->U16(96) >> 12);
    sheet.m_Takers[StaticTeamData::SLOT_TAKER1] = std::uint8_t(t->U16(98) >> 12);
    sheet.m_Takers[StaticTeamData::SLOT_TAKER0] = std::uint8_t(t->U16(100) >> 12);
    sheet.m_Takers[StaticTeamData::SLOT_TAKER2] = std::uint8_t(t->U16(102) >> 12);
    sheet.m_Takers[StaticTeamData::SLOT_TAKER3] = std::uint8_t(t->U16(108) & 0xf);
    sheet.m_Strategy = std::uint8_t(t->GetStrategy());
    sheet.m_Defenders = std::uint8_t(t->GetDefenders());
    sheet.m_Midfielders = std::uint8_t(t->GetMidfielders());
    sheet.m_Attackers = std::uint8_t(t->GetAttackers());
    const int counts[3] = {sheet.m_Defenders, sheet.m_Midfielders, sheet.m_Attackers};
    // Position 0 is the keeper, so the lines start at 1 and share one running number: with 4-4-2
    // the defence has 1-4, the midfield 5-8 and the attack 9-10.
    int flag = 1;
    for (int third = 0; third < 3; ++third) {
        std::memset(sheet.m_FormationFlags[third], 255, 5);
        // The number moves on even past the five bytes a line can store, or the next line would
        // start at the wrong position.
        for (int i = 0; i < counts[third]; ++i, ++flag)
            if (i < 5) sheet.m_FormationFlags[third][i] = std::uint8_t(t->GetFormationFlag(flag));
    }
    for (int slot = 0; slot < StaticTeamData::kSquadSize; ++slot) FillPlayerEntry(*t, slot, sheet.m_Squad[slot]);
}

void StatsDatabase::FillPlayerEntry(const TeamStats& team, int slot, StaticPlayerData& entry) {
    // Resetting first keeps nothing of the slot's earlier player. A lookup below that returns null
    // leaves its default, and the names stay empty until FillPlayerDetails.
    entry = StaticPlayerData();
    entry.m_PlayerId = team.GetSlot(slot);
    if (entry.IsEmpty()) return;
    if (const AbilityStats* ability = GetPlayerAbilityStats(entry.m_PlayerId)) entry.m_Ability = *ability;
    if (const FormBoost* boost = GetPlayerFormBoost(entry.m_PlayerId)) entry.m_FormBoost = *boost;
    if (const PlayerStats* p = GetPlayerStats(entry.m_PlayerId)) entry.m_PreferredFoot = std::uint8_t(p->GetPreferredFoot());
    entry.m_ShirtNumber = std::uint8_t(team.GetShirtNumber(slot));
}

void StatsDatabase::FillPlayerDetails(StaticPlayerData& entry) {
    if (entry.IsEmpty()) return;
    const PlayerStats* p = GetPlayerStats(entry.m_PlayerId);
    if (p == nullptr) return;
    // Bit 0, the preferred foot, is taken by FillPlayerEntry. A word of 0x0347 gives 3 for bits
    // 1-5, 1 for bits 6-7, 1 for bit 8 and 1 for bits 9-10.
    unsigned flags = p->GetFlags();
    entry.m_Appearance = std::uint8_t((flags >> 1) & 0x1f);
    entry.m_AppearanceA = std::uint8_t((flags >> 6) & 3);
    entry.m_FlagBit = std::uint8_t((flags >> 8) & 1);
    entry.m_AppearanceB = std::uint8_t((flags >> 9) & 3);
    entry.m_BirthDay = p->GetBirthDay();
    if (const LikenessStats* likeness = GetPlayerLikenessStats(entry.m_PlayerId)) entry.m_Likeness = *likeness;
    entry.m_HeadIndex = p->GetHeadIndex();
    CopyName(entry.m_FirstName, StaticPlayerData::kNameChars, GetFirstName(short(p->GetFirstName())),
             m_Sizes.firstNameChars);
    CopyName(entry.m_Surname, StaticPlayerData::kNameChars, GetSurname(short(p->GetSurname())), m_Sizes.surnameChars);
    Latin1Name(entry.m_SurnameLatin1, p->GetSurname(), m_Sizes.numSurnames, m_Sizes.surnameChars,
               &StatsDatabase::GetSurname);
    Latin1Name(entry.m_FirstNameLatin1, p->GetFirstName(), m_Sizes.numFirstNames, m_Sizes.firstNameChars,
               &StatsDatabase::GetFirstName);
}

// Builds on the short fill, which sets the player ids that the closing loop looks up. The full
// name comes before the short name and the kits before the print colours, because the later step
// reads the earlier one from the sheet.
void StatsDatabase::FillTeamSheetFull(short team, StaticTeamData& sheet) {
    FillTeamSheet(team, sheet);
    const TeamStats* t = GetTeamStats(team);
    if (t == nullptr) return;
    sheet.m_RecordBitsA = std::uint8_t(t->U16(70 + 2 * 11) >> 14);
    sheet.m_RecordBits104 = std::uint8_t((t->U16(104) >> 10) & 7);
    sheet.m_RecordBits106 = std::uint8_t((t->U16(106) >> 9) & 0x7f);
    sheet.m_RecordBitsB = std::uint8_t(t->U16(70 + 2 * 12) >> 14);
    if (const FlagData* flag = GetTeamFlagData(team))
        for (int i = 0; i < 8; ++i) sheet.m_Flag[i] = flag->m_Layers[i];
    CopyName(sheet.m_ManagerFirstName, StaticTeamData::kNameChars, GetFirstName(short(t->GetManagerFirstName())),
             m_Sizes.firstNameChars);
    CopyName(sheet.m_ManagerSurname, StaticTeamData::kNameChars, GetSurname(short(t->GetManagerSurname())),
             m_Sizes.surnameChars);
    CopyName(sheet.m_FullName, StaticTeamData::kNameChars, GetTeamTeamName(team), m_Sizes.teamNameChars);
    // Index -1 means no short name, and the first seven characters of the full name stand in.
    if (t->GetShortNameIndex() != -1)
        CopyName(sheet.m_ShortName, StaticTeamData::kShortNameChars + 1, GetShortTeamName(t->GetShortNameIndex()),
                 std::min<int>(m_Sizes.shortTeamNameChars, StaticTeamData::kShortNameChars));
    else
        CopyName(sheet.m_ShortName, StaticTeamData::kShortNameChars + 1, sheet.m_FullName, 7);
    sheet.m_FullNameIndex = short(t->GetFullNameIndex());
    sheet.m_Rating = std::uint8_t(GetTeamRating(team));
    for (int kit = 0; kit < 4; ++kit)
        if (const SingleKitData* k = GetTeamKit(team, kit)) sheet.m_Kits[kit] = *k;
    SetKitPrintColours(sheet);
    const FileNameEntry* file = GetFileNameString(team);
    // The field is one byte longer than the most that can be copied, so after this clearing the
    // name stays terminated even at 40 characters.
    std::memset(sheet.m_FileName, 0, sizeof sheet.m_FileName);
    if (file != nullptr)
        std::memcpy(sheet.m_FileName, file->m_Name, strnlen(file->m_Name, StaticTeamData::kFileNameLength));
    sheet.m_FileFlags = file != nullptr ? file->m_Flags : 0;
    for (int kit = 0; kit < 4; ++kit) {
        sheet.m_SponsorShown[kit] = ShowsSponsor(team, kit) ? 1 : 0;
        sheet.m_SponsorHidden[kit] = t->IsSponsorHidden(kit) ? 1 : 0;
    }
    // Byte 15 goes fourth, ahead of 13 and 14, and is then reduced to a flag: a value of 6 ends up
    // as 1.
    static const int kAppearanceBytes[6] = {10, 11, 12, 15, 13, 14};
    for (int i = 0; i < 6; ++i) sheet.m_ManagerAppearance[i] = t->m_Bytes[kAppearanceBytes[i]];
    sheet.m_ManagerAppearance[3] = t->m_Bytes[15] != 0 ? 1 : 0;
    sheet.m_CountryId = std::uint16_t(t->U16(16));
    for (StaticPlayerData& entry : sheet.m_Squad) FillPlayerDetails(entry);
}

// Sets the two print colours: the first layer of the home outfield kit, and the first candidate
// more than 50,000 away from it. The order of the candidates is the preference, so a farther
// colour later in the list does not win.
void StatsDatabase::SetKitPrintColours(StaticTeamData& sheet) {
    const SingleKitData& kit = sheet.m_Kits[TEAM_KIT_OUTFIELD_HOME];
    const std::uint8_t* base = &kit.m_Layers[0][0].m_Red;
    std::memcpy(sheet.m_PrintColours[0], base, 3);
    // Six is the most that can be added: the print layer and layer 1 are optional, the other four
    // go in unconditionally.
    const std::uint8_t* candidates[6] = {};
    int n = 0;
    for (int layer = 1; layer <= 7; ++layer)
        if (IsPrintLayerId(kit.m_Layers[0][layer].m_Id)) {
            candidates[n++] = &kit.m_Layers[0][layer].m_Red;
            break;
        }
    candidates[n++] = &kit.m_Layers[3][0].m_Red;
    if (kit.m_Layers[0][1].m_Id != 0) candidates[n++] = &kit.m_Layers[0][1].m_Red;
    candidates[n++] = &kit.m_Layers[1][0].m_Red;
    candidates[n++] = &kit.m_Layers[4][0].m_Red;
    static const std::uint8_t kWhite[3] = {240, 240, 240}, kDarkGrey[3] = {20, 20, 20};
    candidates[n++] = kWhite;
    // Used untested when no candidate is far enough: on a {240, 240, 240} base white scores 0, and
    // with no other contrast the print turns dark grey.
    const std::uint8_t* chosen = kDarkGrey;
    for (int i = 0; i < n; ++i)
        if (KitColourDistance(candidates[i], base) > kKitColoursDifferent) {
            chosen = candidates[i];
            break;
        }
    std::memcpy(sheet.m_PrintColours[1], chosen, 3);
}

// The short loads leave player names empty even after a full load, since each squad entry is
// reset; a full load must come last where names are shown.
void StatsDatabase::LoadHomeTeamData(short team) { FillTeamSheet(team, gMatchData.m_HomeTeam); }
void StatsDatabase::LoadAwayTeamData(short team) { FillTeamSheet(team, gMatchData.m_AwayTeam); }
void StatsDatabase::LoadHomeTeamFullData(short team) { FillTeamSheetFull(team, gMatchData.m_HomeTeam); }
void StatsDatabase::LoadAwayTeamFullData(short team) { FillTeamSheetFull(team, gMatchData.m_AwayTeam); }
