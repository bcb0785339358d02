/*
 * Implements the record accessors that need more than a plain byte read: fields packed several to
 * a word, ages from day numbers, and the rating and ageing of abilities. The packed setters read
 * the word, replace their own bits and write it back, so neighbouring fields survive. Ageing
 * rescales the stats with curves from the statistics database and then recalculates the rating
 * from them.
 */
#include "gamedata/StatsRecords.h"

#include "gamedata/records/Date.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/StatsWeighting.h"

#include <algorithm>

namespace {
// Ages are counted on this day at the earliest.
constexpr unsigned short kFirstAgeDay = 37529;
}  // namespace

int TeamStats::GetShirtNumber(int slot) const {
    if (slot < 0 || slot >= kSlots) return 0;
    // Each word holds two numbers, the even slot in the low 7 bits. Slot 5 is in the word at 70 +
    // 4 = 74, bits 7 to 13.
    return int((U16(70 + 2 * (slot / 2)) >> (7 * (slot % 2))) & 0x7f);
}

void TeamStats::SetShirtNumber(int slot, int number) {
    if (slot < 0 || slot >= kSlots) return;
    int offset = 70 + 2 * (slot / 2), shift = 7 * (slot % 2);
    SetU16(offset, (U16(offset) & ~(0x7fu << shift)) | ((unsigned(number) & 0x7f) << shift));
}

int TeamStats::GetFormationFlag(int flag) const {
    if (flag < 0 || flag > 10) return 1;
    return int(U16(70 + 2 * flag) >> 14);
}

void TeamStats::SetFormationFlag(int flag, int value) {
    if (flag < 0 || flag > 10) return;
    int offset = 70 + 2 * flag;
    // Keeps the low 14 bits, which are two shirt numbers.
    SetU16(offset, (U16(offset) & 0x3fff) | ((unsigned(value) & 3) << 14));
}

int TeamStats::KitOffset(int kit) {
    static const int kOffsets[4] = {96, 100, 98, 102};
    return kOffsets[kit & 3];
}

int TeamStats::GetTaker(int taker) const {
    switch (taker) {
        case 0: return int(U16(100) >> 12);
        case 1: return int(U16(98) >> 12);
        case 2: return int(U16(102) >> 12);
        case 3: return int(U16(108) & 0xf);
        default: return 0;
    }
}

bool TeamStats::IsValidManagerClothingColour(int colour, int item) {
    if (item == 0 || item == 4) return colour >= 0 && colour <= 3;
    if ((item >= 1 && item <= 3) || item == 5) return colour >= 0 && colour <= 2;
    return false;
}

int PlayerStats::GetAge(unsigned short day) const {
    if (day < kFirstAgeDay) day = kFirstAgeDay;
    int by, bm, bd, y, m, d;
    Date::YmdFromDayNumber(GetBirthDay(), by, bm, bd);
    Date::YmdFromDayNumber(day, y, m, d);
    int age = y - by;
    // Compares month and day, so leap years do not shift the birthday.
    if (m < bm || (m == bm && d < bd)) --age;
    return age;
}

float PlayerStats::GetAgeInYears(unsigned short day) const {
    if (day < kFirstAgeDay) day = kFirstAgeDay;
    return float(int(day) - int(GetBirthDay())) / 365.25f;
}

void AbilityStats::CalculateRating() {
    const StatsWeighting* w = StatsWeighting::GetWeighting(0, GetPosition());
    int sum = 0;
    if (w)
        for (int s = 0; s < kStats; ++s) sum += int(Stats()[s]) * w->m_Weights[s];
    SetRating(unsigned(std::clamp(sum, 0, 0xffff)));
}

void AbilityStats::AdjustStats(int age, short player) {
    int reference = player != -1 ? 25 : GetReferenceAge();
    if (m_Bytes[1] > 48) m_Bytes[1] = 48;
    reference = std::clamp(reference, 14, 48);
    age = std::clamp(age, 14, 48);
    if (age != reference) {
        // Both ages are clamped to the curves' range above.
        const StatsDatabase::AgeingCurves& curves = gStatsDatabase.GetAgeingCurves(player);
        for (int s = 0; s < kStats; ++s) {
            float from = curves[s][reference - 14];
            float to = curves[s][age - 14];
            // Also prevents a division by zero below.
            if (!(from > 0.0f)) continue;  // a curve without a factor leaves the stat
            // A stat of 60 with factors 0.5 and 0.75 becomes 90. The stored reference age does not
            // move, so a second call scales the scaled stats again.
            float v = float(Stats()[s]) / from * to;
            Stats()[s] = std::uint8_t(std::clamp(v, 0.0f, 100.0f));
        }
    }
    CalculateRating();
}

bool LikenessStats::operator==(const LikenessStats& o) const {
    // The masks leave out the top bits of bytes 5 and 6, so records differing only there are
    // equal.
    return std::memcmp(m_Bytes, o.m_Bytes, 5) == 0 && (m_Bytes[5] & 0x3f) == (o.m_Bytes[5] & 0x3f) &&
           (m_Bytes[6] & 0x7f) == (o.m_Bytes[6] & 0x7f);
}
