// The fixed-size records of the statistics database, exactly as they lie in
// the "stats/" files and in the customisation buffer: little-endian fields
// read and written through accessors, never a host struct over the bytes.
// Each record is a plain byte array, so a pointer into a loaded table or
// into the overlay is a valid record at any address.
#pragma once

#include <cstdint>
#include <cstring>

namespace StatsBytes {
inline unsigned Get16(const std::uint8_t* p) { return unsigned(p[0]) | (unsigned(p[1]) << 8); }
inline void Set16(std::uint8_t* p, unsigned v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
}  // namespace StatsBytes

// The four kits of a team.
enum TeamKit { TEAM_KIT_OUTFIELD_HOME = 0, TEAM_KIT_KEEPER_HOME = 1, TEAM_KIT_OUTFIELD_AWAY = 2, TEAM_KIT_KEEPER_AWAY = 3 };

// One layer of a kit or flag picture: a layer id and a red, green, blue colour.
struct LayerData {
    std::uint8_t m_Id = 0, m_Red = 0, m_Green = 0, m_Blue = 0;
    bool operator==(const LayerData& o) const {
        return m_Id == o.m_Id && m_Red == o.m_Red && m_Green == o.m_Green && m_Blue == o.m_Blue;
    }
};
static_assert(sizeof(LayerData) == 4);

// A team record (110 bytes).
struct TeamStats {
    static constexpr int kSize = 110;
    static constexpr int kSlots = 26;
    std::uint8_t m_Bytes[kSize];

    unsigned U16(int offset) const { return StatsBytes::Get16(m_Bytes + offset); }
    void SetU16(int offset, unsigned v) { StatsBytes::Set16(m_Bytes + offset, v); }

    std::uint16_t GetTeamId() const { return std::uint16_t(U16(0)); }
    std::uint16_t GetFullNameIndex() const { return std::uint16_t(U16(2)); }
    std::int16_t GetShortNameIndex() const { return std::int16_t(U16(4)); }
    void SetShortNameIndex(int index) { SetU16(4, unsigned(std::uint16_t(index))); }
    std::uint16_t GetManagerSurname() const { return std::uint16_t(U16(6)); }
    void SetManagerSurname(unsigned index) { SetU16(6, index); }
    std::uint16_t GetManagerFirstName() const { return std::uint16_t(U16(8)); }
    void SetManagerFirstName(unsigned index) { SetU16(8, index); }
    std::uint8_t GetManagerAppearance(int i) const { return m_Bytes[10 + i]; }
    std::uint16_t GetCountry() const { return std::uint16_t(U16(16)); }
    std::int16_t GetSlot(int slot) const { return std::int16_t(U16(18 + 2 * slot)); }
    void SetSlot(int slot, int player) { SetU16(18 + 2 * slot, unsigned(std::uint16_t(player))); }

    // Shirt numbers (slots 0-25, 7 bits) and formation flags (0-10, 2 bits)
    // share the 13 words at offset 70.
    int GetShirtNumber(int slot) const;
    void SetShirtNumber(int slot, int number);
    int GetFormationFlag(int flag) const;
    void SetFormationFlag(int flag, int value);

    // The kit index of a TeamKit (12 bits) and the 4-bit slot beside it.
    static int KitOffset(int kit);
    int GetKitIndex(int kit) const { return int(U16(KitOffset(kit)) & 0xfff); }
    int GetCaptain() const { return int(U16(96) >> 12); }
    // Set-piece takers 0-3 (squad slots).
    int GetTaker(int taker) const;
    int GetFlagIndex() const { return int(U16(104) & 0x3ff); }
    int GetDefenders() const { return int(U16(104) >> 13); }
    int GetMidfielders() const { return int(U16(106) & 7); }
    int GetAttackers() const { return int((U16(106) >> 3) & 7); }
    int GetStrategy() const { return int((U16(106) >> 6) & 7); }
    // Bits 4-7 of offset 108: the sponsor is hidden on kit 0-3.
    bool IsSponsorHidden(int kit) const { return (U16(108) >> (4 + kit)) & 1; }

    // Item 0 or 4 accepts 0-3, items 1-3 and 5 accept 0-2, others nothing.
    static bool IsValidManagerClothingColour(int colour, int item);
};
static_assert(sizeof(TeamStats) == 110);

// A player record (16 bytes).
struct PlayerStats {
    static constexpr int kSize = 16;
    std::uint8_t m_Bytes[kSize];

    unsigned U16(int offset) const { return StatsBytes::Get16(m_Bytes + offset); }
    void SetU16(int offset, unsigned v) { StatsBytes::Set16(m_Bytes + offset, v); }

    std::uint16_t GetFirstName() const { return std::uint16_t(U16(0)); }
    void SetFirstName(unsigned i) { SetU16(0, i); }
    std::uint16_t GetSurname() const { return std::uint16_t(U16(2)); }
    void SetSurname(unsigned i) { SetU16(2, i); }
    std::uint16_t GetLikeness() const { return std::uint16_t(U16(4)); }
    void SetLikeness(unsigned i) { SetU16(4, i); }
    std::int16_t GetHeadIndex() const { return std::int16_t(U16(6)); }
    void SetHeadIndex(int i) { SetU16(6, unsigned(std::uint16_t(i))); }
    std::uint16_t GetPlayerId() const { return std::uint16_t(U16(8)); }
    void SetPlayerId(unsigned i) { SetU16(8, i); }
    std::uint16_t GetAbility() const { return std::uint16_t(U16(10)); }
    void SetAbility(unsigned i) { SetU16(10, i); }
    std::uint16_t GetBirthDay() const { return std::uint16_t(U16(12)); }
    void SetBirthDay(unsigned d) { SetU16(12, d); }
    std::uint16_t GetFlags() const { return std::uint16_t(U16(14)); }
    void SetFlags(unsigned f) { SetU16(14, f); }
    int GetPreferredFoot() const { return int(U16(14) & 1); }

    // Whole years from the birth day to day (day taken as at least 37,529),
    // one less before the birthday in that year.
    int GetAge(unsigned short day) const;
    // (max(day, 37,529) - birth day) / 365.25.
    float GetAgeInYears(unsigned short day) const;
};
static_assert(sizeof(PlayerStats) == 16);

// An ability record (30 bytes): position, reference age, overall rating x
// 100, and the 26 stats.
struct AbilityStats {
    static constexpr int kSize = 30;
    static constexpr int kStats = 26;
    std::uint8_t m_Bytes[kSize];

    int GetPosition() const { return m_Bytes[0]; }
    int GetReferenceAge() const { return m_Bytes[1]; }
    unsigned GetRating() const { return StatsBytes::Get16(m_Bytes + 2); }
    void SetRating(unsigned r) { StatsBytes::Set16(m_Bytes + 2, r); }
    std::uint8_t* Stats() { return m_Bytes + 4; }
    const std::uint8_t* Stats() const { return m_Bytes + 4; }

    // The weighted sum of the stats with the POSITION set of the record's
    // position, stored as the overall rating.
    void CalculateRating();
    // Ages the stats from the reference age to age (player index: the curve
    // set, and the reference age is then 25).
    void AdjustStats(int age, short player);
};
static_assert(sizeof(AbilityStats) == 30);

// A likeness record (7 bytes): nationality, then appearance values.
struct LikenessStats {
    static constexpr int kSize = 7;
    std::uint8_t m_Bytes[kSize];
    int GetNationality() const { return m_Bytes[0]; }
    // Bytes 0-3 whole, then bits 0-4 and 5-7 of byte 4, bits 0-5 of byte 5,
    // bits 0-3 and 4-6 of byte 6.
    bool operator==(const LikenessStats& o) const;
};
static_assert(sizeof(LikenessStats) == 7);

// A kit (173 bytes): five groups of eight layers, then 13 bytes kept as they are.
struct SingleKitData {
    static constexpr int kSize = 173;
    LayerData m_Layers[5][8];
    std::uint8_t m_Trailing[13];

    SingleKitData() : m_Trailing{} {}
    bool operator==(const SingleKitData& o) const {
        return std::memcmp(this, &o, sizeof *this) == 0;
    }
};
static_assert(sizeof(SingleKitData) == 173);

// A flag (32 bytes): eight layers.
struct FlagData {
    static constexpr int kSize = 32;
    LayerData m_Layers[8];
};
static_assert(sizeof(FlagData) == 32);
