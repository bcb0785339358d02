/*
 * Works on a team sheet that the statistics database has filled: it builds names for display, maps
 * positions to formation flags, picks the armband colour and looks up fixed kit combinations. The
 * edited line-up goes back the other way, packed into a copy of the team's record and handed to
 * gStatsDatabase as a customisation. Shirt names, the armband and the kit lookup need the full
 * fill, because the short one sets neither player names nor kits nor sponsor flags.
 */
#include "gamedata/StaticTeamData.h"

#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"

#include <cstring>

namespace {

// Callers read three bytes from here, so the two bytes after m_Red must stay the rest of the
// colour.
const std::uint8_t* LayerColour(const SingleKitData& kit, int group, int layer) {
    return &kit.m_Layers[group][layer].m_Red;
}

void SetColour(std::uint8_t* out, const std::uint8_t* colour) { std::memcpy(out, colour, 3); }

// The hard-coded kit clashes: home id, away id, combination; sorted by home
// id, then away id.
struct KitClashRow {
    short home, away;
    std::uint8_t combo;
};
// The lookup stops at the first row past the wanted pair, so the order must hold. The combination
// is seen from the home side: {286, 318, 1} and {318, 286, 3} both leave 286 in home kits and 318
// in away kits.
const KitClashRow kKitClashes[] = {
    {9, 318, 1},   {11, 314, 0},  {11, 318, 0},  {12, 318, 1},  {20, 539, 1},  {28, 318, 1},  {265, 494, 2},
    {286, 318, 1}, {294, 422, 1}, {294, 667, 1}, {299, 539, 1}, {302, 342, 3}, {306, 318, 2}, {312, 667, 0},
    {314, 11, 0},  {314, 539, 0}, {314, 667, 0}, {315, 318, 0}, {315, 667, 0}, {318, 9, 1},   {318, 11, 0},
    {318, 12, 1},  {318, 28, 1},  {318, 286, 3}, {318, 302, 1}, {318, 306, 2}, {318, 315, 0}, {318, 333, 1},
    {318, 539, 0}, {318, 667, 0}, {333, 318, 1}, {347, 314, 0}, {422, 294, 1}, {494, 265, 2}, {539, 11, 0},
    {539, 20, 1},  {539, 299, 1}, {539, 314, 0}, {539, 318, 0}, {539, 347, 0}, {539, 667, 0}, {667, 294, 1},
    {667, 312, 0}, {667, 314, 0}, {667, 315, 0}, {667, 318, 0}, {667, 539, 0}, {695, 780, 1}, {708, 783, 2},
    {732, 780, 1}, {780, 695, 1}, {780, 732, 1}, {783, 708, 2}, {907, 912, 0}, {908, 911, 1}, {908, 912, 0},
    {910, 912, 3}, {911, 908, 1}, {912, 907, 0}, {912, 908, 0}, {912, 910, 1}};
static_assert(sizeof kKitClashes / sizeof kKitClashes[0] == 61);

bool SameName(const unsigned short* a, const unsigned short* b) {
    return unicmp(a, b, StaticPlayerData::kNameChars, false) == 0;
}

}  // namespace

// The result is a weighted square with no root taken, and the thresholds are on that scale. From
// {240, 240, 240} to {0, 0, 0}, m is 120 and the sum is 142200 + 230400 + 145575 = 518175.
int KitColourDistance(const std::uint8_t* a, const std::uint8_t* b) {
    int m = (int(a[0]) + int(b[0])) / 2;
    int dr = int(a[0]) - int(b[0]), dg = int(a[1]) - int(b[1]), db = int(a[2]) - int(b[2]);
    return (((512 + m) * dr * dr) >> 8) + 4 * dg * dg + (((767 - m) * db * db) >> 8);
}

void StaticPlayerData::GetFullName(UnicodeString* out) const {
    if (out == nullptr) return;
    out->Erase(false);
    if (m_Surname[0] == 0) {
        out->BuildFromUnicodeString(m_FirstName);
    } else if (m_FirstName[0] == 0) {
        out->BuildFromUnicodeString(m_Surname);
    } else {
        out->AppendChar(m_FirstName[0]);
        out->AppendChar(' ');
        UnicodeString surname(m_Surname);
        out->Append(surname);
    }
}

int StaticTeamData::TakerSlotOfRole(int role) {
    switch (role) {
        case 0: return SLOT_TAKER0;
        case 1: return SLOT_TAKER1;
        case 2: return SLOT_TAKER2;
        case 3: return SLOT_TAKER3;
        case 4: return SLOT_CAPTAIN;
        default: return -1;
    }
}

StaticTeamData::StaticTeamData() { std::memset(m_FormationFlags, 255, sizeof m_FormationFlags); }

// Takes the keeper off, then subtracts each line's size until the index falls inside a line. With
// 4-4-2, position 6 starts as index 5, loses the 4 defenders and reads m_FormationFlags[1][1]. The
// attack takes whatever is left, so position 11 reads its padding at index 2.
int StaticTeamData::GetFormationFlag(int position) const {
    if (position == 0) return 1;
    int index = position - 1;
    const int counts[3] = {m_Defenders, m_Midfielders, m_Attackers};
    for (int third = 0; third < 3; ++third) {
        if (index < counts[third] || third == 2) return index >= 0 && index < 5 ? m_FormationFlags[third][index] : 255;
        index -= counts[third];
    }
    return 255;
}

int StaticTeamData::FindSlot(short player) const {
    // Empty slots hold -1, so without this test a search for -1 would return the first empty slot.
    if (player == -1) return -1;
    for (int slot = 0; slot < kSquadSize; ++slot)
        if (m_Squad[slot].m_PlayerId == player) return slot;
    return -1;
}

void StaticTeamData::SaveLineupToCustomisationBuffer() const {
    const TeamStats* base = gStatsDatabase.GetTeamStats(m_TeamId);
    if (base == nullptr) return;
    // Starting from the current record keeps the fields and bits that the sheet does not write.
    TeamStats record = *base;
    // Puts a squad slot in the top four bits and keeps the low twelve: slot 10 over 0x0123 gives
    // 0xa123.
    auto setTop = [&record](int offset, unsigned value) {
        record.SetU16(offset, (record.U16(offset) & 0x0fff) | ((value & 0xf) << 12));
    };
    setTop(96, m_Takers[SLOT_CAPTAIN]);
    setTop(98, m_Takers[SLOT_TAKER1]);
    setTop(100, m_Takers[SLOT_TAKER0]);
    setTop(102, m_Takers[SLOT_TAKER2]);
    record.SetU16(108, (record.U16(108) & ~0xfu) | (m_Takers[SLOT_TAKER3] & 0xfu));
    record.SetU16(104, (record.U16(104) & 0x1fff) | ((unsigned(m_Defenders) & 7) << 13));
    // Midfielders sit in bits 0-2, attackers in 3-5 and strategy in 6-8, so 4, 2 and 1 give 4 + 16
    // + 64 = 84; bits 9-15 stay.
    record.SetU16(106, (record.U16(106) & ~0x1ffu) | (unsigned(m_Midfielders) & 7) | ((unsigned(m_Attackers) & 7) << 3) |
                           ((unsigned(m_Strategy) & 7) << 6));
    for (int position = 0; position <= 10; ++position) record.SetFormationFlag(position, GetFormationFlag(position));
    for (int slot = 0; slot < kSquadSize; ++slot) {
        record.SetSlot(slot, m_Squad[slot].m_PlayerId);
        record.SetShirtNumber(slot, m_Squad[slot].m_ShirtNumber);
    }
    gStatsDatabase.CustomiseTeamStats(m_TeamId, record);
    if (gStatsDatabase.IsAppliedMode()) gStatsDatabase.ApplyCustomisationsForQuickerSimulation();
}

UnicodeString StaticTeamData::GetShirtName(short player) const {
    UnicodeString result;
    int slot = FindSlot(player);
    if (slot < 0) return result;
    const StaticPlayerData& p = m_Squad[slot];
    const unsigned short* surname = p.m_SurnameLatin1;
    const unsigned short* first = p.m_FirstNameLatin1;
    int letters = 0;  // initials shown before the surname
    if (surname[0] == 0) {
        result.BuildFromUnicodeString(first);
    } else {
        bool shared = false, sharesFirst = false, sharesTwo = false;
        for (int other = 0; other < kSquadSize; ++other) {
            const StaticPlayerData& o = m_Squad[other];
            if (other == slot || o.IsEmpty() || !SameName(o.m_SurnameLatin1, surname)) continue;
            shared = true;
            if (first[0] != 0 && o.m_FirstNameLatin1[0] == first[0]) {
                sharesFirst = true;
                if (first[1] != 0 && o.m_FirstNameLatin1[1] == first[1]) sharesTwo = true;
            }
        }
        // Initials appear only when they tell players with one surname apart. Ann Lee beside Bob
        // Lee becomes A LEE; beside Amy Lee one letter is not enough, so she becomes An LEE. If
        // another Lee also starts with An, two letters would not help and the surname stands
        // alone.
        if (shared && first[0] != 0 && !sharesTwo) letters = sharesFirst && first[1] != 0 ? 2 : sharesFirst ? 0 : 1;
        for (int i = 0; i < letters; ++i) result.AppendChar(first[i]);
        if (letters > 0) result.AppendChar(' ');
        UnicodeString s(surname);
        result.Append(s);
    }
    // Upper case; the second initial stays small.
    UnicodeString shown;
    const unsigned short* text = result.GetBuffer();
    for (int i = 0; i < result.GetLength(); ++i)
        shown.AppendChar(letters == 2 && i == 1 ? unitolower(text[i]) : unitoupper(text[i]));
    return shown;
}

// Two passes take the first candidate that fits: beyond 50,000 from both the outfield and keeper
// kits, then beyond 50,000 from one and 25,000 from the other. m_KitFlags must already say which
// kits are worn.
void StaticTeamData::ChooseCaptainColour() {
    static const std::uint8_t kCandidates[3][3] = {{240, 240, 60}, {50, 180, 240}, {240, 240, 240}};
    const SingleKitData& outfield = m_Kits[m_KitFlags[0][0] ? TEAM_KIT_OUTFIELD_HOME : TEAM_KIT_OUTFIELD_AWAY];
    const SingleKitData& keeper = m_Kits[m_KitFlags[0][1] ? TEAM_KIT_KEEPER_HOME : TEAM_KIT_KEEPER_AWAY];
    const std::uint8_t* refOutfield = LayerColour(outfield, 1, 0);
    const std::uint8_t* refKeeper = LayerColour(keeper, 1, 0);
    int dOutfield[3], dKeeper[3];
    for (int c = 0; c < 3; ++c) {
        dOutfield[c] = KitColourDistance(kCandidates[c], refOutfield);
        dKeeper[c] = KitColourDistance(kCandidates[c], refKeeper);
    }
    int chosen = -1;
    for (int c = 0; c < 3 && chosen < 0; ++c)
        if (dOutfield[c] > kKitColoursDifferent && dKeeper[c] > kKitColoursDifferent) chosen = c;
    for (int c = 0; c < 3 && chosen < 0; ++c)
        if ((dOutfield[c] > kKitColoursDifferent && dKeeper[c] > kKitColoursNear) ||
            (dKeeper[c] > kKitColoursDifferent && dOutfield[c] > kKitColoursNear))
            chosen = c;
    if (chosen < 0) {
        // Nothing suits both kits, so only the captain's own counts: slot 0 is measured against
        // the keeper kit, other slots against the outfield kit. The farthest candidate wins, the
        // earlier one on a tie.
        const int* d = m_Takers[SLOT_CAPTAIN] != 0 ? dOutfield : dKeeper;
        chosen = 0;
        for (int c = 1; c < 3; ++c)
            if (d[c] > d[chosen]) chosen = c;
    }
    SetColour(m_CaptainColour, kCandidates[chosen]);
}

// combo is left alone for an unlisted pair but is already written when a hidden sponsor makes the
// result false, so callers must go by the result.
bool HardcodedKitClash::UseHardcodedKitClash(const StaticTeamData& home, const StaticTeamData& away, KitCombo& combo) {
    for (const KitClashRow& row : kKitClashes) {
        if (row.home > home.m_TeamId || (row.home == home.m_TeamId && row.away > away.m_TeamId)) break;
        if (row.home != home.m_TeamId || row.away != away.m_TeamId) continue;
        combo = KitCombo(row.combo);
        bool homeInHomeKit = combo == KIT_COMBO_BOTH_HOME || combo == KIT_COMBO_HOME_AWAY;
        bool awayInHomeKit = combo == KIT_COMBO_BOTH_HOME || combo == KIT_COMBO_AWAY_HOME;
        if (home.m_SponsorHidden[homeInHomeKit ? TEAM_KIT_OUTFIELD_HOME : TEAM_KIT_OUTFIELD_AWAY]) return false;
        if (away.m_SponsorHidden[awayInHomeKit ? TEAM_KIT_OUTFIELD_HOME : TEAM_KIT_OUTFIELD_AWAY]) return false;
        return true;
    }
    return false;
}

bool HardcodedKitClash::UseHardcodedKitClash(KitCombo& combo) {
    return UseHardcodedKitClash(gMatchData.m_HomeTeam, gMatchData.m_AwayTeam, combo);
}
