// The fixtures of a season: packed 14-byte match records in the global
// table gAllMatches. A match id is the index of its record; 2047 means no
// match (an exhibition or network match that belongs to no season).
//
// This first version holds the record's fields that the game data reads.
#pragma once

#include <cstdint>

class Match {
public:
    static constexpr int kSize = 14;
    static constexpr unsigned kNoMatch = 2047;

    unsigned GetCompetitionId() const { return m_Bytes[0]; }
    void SetCompetitionId(unsigned id) { m_Bytes[0] = std::uint8_t(id); }
    // Bits 8-12 of the word at byte 2; 31 none.
    unsigned GetRoundIndex() const { return Word(2) >> 8 & 0x1f; }
    void SetRoundIndex(unsigned index) { SetWord(2, (Word(2) & ~(0x1fu << 8)) | (index & 0x1f) << 8); }
    // Bits 0-9 of the word at byte 6; 1023 none.
    unsigned GetHomeTeamId() const { return Word(6) & 0x3ff; }
    void SetHomeTeamId(unsigned id) { SetWord(6, (Word(6) & ~0x3ffu) | (id & 0x3ff)); }
    // Bits 0-14 of the word at byte 12; 32767 none.
    unsigned GetAwayTeamId() const { return Word(12) & 0x7fff; }
    void SetAwayTeamId(unsigned id) { SetWord(12, (Word(12) & ~0x7fffu) | (id & 0x7fff)); }
    // The result has been written (bit 15 of the word at byte 6).
    bool IsPlayed() const { return (m_Bytes[7] & 0x80) != 0; }
    void SetPlayed(bool played) { m_Bytes[7] = std::uint8_t(played ? m_Bytes[7] | 0x80 : m_Bytes[7] & 0x7f); }

    std::uint8_t m_Bytes[kSize] = {};

private:
    // The record's 16-bit words are little-endian.
    unsigned Word(int at) const { return unsigned(m_Bytes[at]) | unsigned(m_Bytes[at + 1]) << 8; }
    void SetWord(int at, unsigned v) {
        m_Bytes[at] = std::uint8_t(v);
        m_Bytes[at + 1] = std::uint8_t(v >> 8);
    }
};

// The season's match table: 1,400 records and the next-free pointer; the
// records before it are in use.
class MatchTable {
public:
    static constexpr int kMaxMatches = 1400;

    // The record of a match id in use; null for 2047 or an id past the
    // records in use.
    Match* Get(unsigned id);
    unsigned GetUsedCount() const { return unsigned(m_pNextFree - m_Records); }

    Match m_Records[kMaxMatches];
    Match* m_pNextFree = m_Records;
};

extern MatchTable gAllMatches;
