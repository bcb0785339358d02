/*
 * Reads, writes, clears and sums the packed counters through one table of word, shift and width,
 * so the bit layout is stated once. Each call takes a stat type, looks up its field and masks it;
 * a type outside the table yields 0 or changes nothing.
 */
#include "gamedata/records/PlayerMatchStats.h"

namespace {

struct Field {
    std::uint8_t word, shift, width;
};

// Word, first bit and width of each stat type.
const Field kFields[PlayerMatchStats::kStatTypes] = {
    {0, 0, 14},  {5, 15, 10}, {3, 22, 10}, {0, 27, 5},  {6, 28, 4},  {5, 25, 7},  {6, 14, 10},
    {3, 12, 10}, {0, 14, 13}, {6, 0, 14},  {8, 0, 11},  {2, 11, 11}, {3, 0, 12},  {4, 0, 12},
    {4, 22, 10}, {2, 0, 11},  {4, 12, 10}, {2, 22, 10}, {6, 24, 4},  {1, 0, 12},  {7, 0, 14},
    {7, 14, 14}, {1, 12, 10}, {1, 22, 10}, {8, 11, 7}};

std::uint32_t Mask(const Field& f) { return ((1u << f.width) - 1u) << f.shift; }

}  // namespace

// Only bits named in the field table are cleared, which is why the team id in word 8 survives.
void PlayerMatchStats::Clear() {
    for (int type = 0; type < kStatTypes; ++type) m_Words[kFields[type].word] &= ~Mask(kFields[type]);
    SetPlayerId(0x7fff);
}

unsigned PlayerMatchStats::GetStatMaximum(int type) {
    if (type < 0 || type >= kStatTypes) return 0;
    return (1u << kFields[type].width) - 1u;
}

unsigned PlayerMatchStats::GetStatTextId(int type) {
    static const unsigned kTexts[kStatTypes] = {583, 455, 962, 458,  458,  457,  409,  584, 1421,
                                                1422, 1423, 1424, 1425, 1426, 589, 1427, 51,  52,
                                                53,   0,    0,    0,    0,    0,    1603};
    return type >= 0 && type < kStatTypes ? kTexts[type] : 0;
}

void PlayerMatchStats::Accumulate(const PlayerMatchStats& other) {
    for (int type = 0; type < kStatTypes; ++type) {
        // The widest counter has 14 bits, so this sum cannot overflow before it is held at the
        // maximum.
        const unsigned sum = GetStatByType(type) + other.GetStatByType(type);
        SetStatByType(type, sum > GetStatMaximum(type) ? GetStatMaximum(type) : sum);
    }
}

unsigned PlayerMatchStats::GetStatByType(int type) const {
    if (type < 0 || type >= kStatTypes) return 0;
    const Field& f = kFields[type];
    return (m_Words[f.word] & Mask(f)) >> f.shift;
}

void PlayerMatchStats::SetStatByType(int type, unsigned value) {
    if (type < 0 || type >= kStatTypes) return;
    const Field& f = kFields[type];
    m_Words[f.word] = (m_Words[f.word] & ~Mask(f)) | ((value << f.shift) & Mask(f));
}

void PlayerMatchStats::AddStatByType(int type, unsigned amount) {
    if (type < 0 || type >= kStatTypes) return;
    const unsigned value = GetStatByType(type);
    if (type == STAT_YELLOW_CARDS) {
        // Compares with the room left rather than the sum, so a huge amount cannot wrap: at 120
        // the room is 7, and adding 10 stores 127.
        const unsigned largest = (1u << kFields[type].width) - 1u;
        SetStatByType(type, amount >= largest - value ? largest : value + amount);
        return;
    }
    SetStatByType(type, value + amount);
}

void PlayerMatchStats::SetMinutesPlayedUntil(int minute) {
    // A start of 60 and an end of 90 give 30. Call it once per player: the start is overwritten,
    // so a second call at 90 would give 60.
    const unsigned played = (unsigned(minute) - GetStatByType(STAT_MINUTES)) & 0x3fff;
    SetStatByType(STAT_MINUTES, played == 0 ? 1 : played);
}
