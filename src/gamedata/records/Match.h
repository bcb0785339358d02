// The fixtures of a season: packed 14-byte match records in the global
// table gAllMatches. A match id is the index of its record; 2047 means no
// match (an exhibition or network match that belongs to no season).
//
// Layout (little-endian words, bit 0 the lowest):
//   byte 0        competition id (255 none)
//   byte 1        home goals
//   bytes 2-3     away goals (0-7), round index (8-12, 31 none), penalties
//                 (13), replay (14), replayed (15)
//   bytes 4-5     day index (0-8, 511 none), seasons carried (9-10), group
//                 (11-15, 31 none)
//   bytes 6-7     home team (0-9, 1023 none), leg (10-11), extra time (12),
//                 spare (13), away winner (14), played (15)
//   bytes 8-9     link (0-10, 2047 none), spare (11-15)
//   byte 10, 11   away and home shoot-out goals
//   bytes 12-13   away team (0-14, 32767 none), simulated (15)
#pragma once

#include <cstdint>

class Match {
public:
    static constexpr int kSize = 14;
    static constexpr unsigned kNoMatch = 2047;

    // Takes the record at the table's next-free pointer and fills it; the
    // goals, shoot-out goals, seasons carried, away-winner flag and spare
    // bits start cleared. Null when all 1,400 records are in use (the
    // caller skips the fixture).
    static Match* Create(unsigned day, unsigned home, unsigned away, unsigned competition, unsigned round,
                         unsigned group);
    // The empty record: every id none, every flag clear.
    void Clear();
    // The match id of this record (its place in gAllMatches).
    unsigned GetId() const;

    unsigned GetCompetitionId() const { return m_Bytes[0]; }
    void SetCompetitionId(unsigned id) { m_Bytes[0] = std::uint8_t(id); }
    unsigned GetHomeGoals() const { return m_Bytes[1]; }
    void SetHomeGoals(unsigned goals) { m_Bytes[1] = std::uint8_t(goals); }
    unsigned GetAwayGoals() const { return m_Bytes[2]; }
    void SetAwayGoals(unsigned goals) { m_Bytes[2] = std::uint8_t(goals); }
    unsigned GetRoundIndex() const { return Bits(2, 8, 5); }
    void SetRoundIndex(unsigned index) { SetBits(2, 8, 5, index); }
    bool IsPenalties() const { return Bits(2, 13, 1) != 0; }
    bool IsReplay() const { return Bits(2, 14, 1) != 0; }
    bool IsReplayed() const { return Bits(2, 15, 1) != 0; }
    unsigned GetDayIndex() const { return Bits(4, 0, 9); }
    void SetDayIndex(unsigned day) { SetBits(4, 0, 9, day); }
    unsigned GetSeasonsCarried() const { return Bits(4, 9, 2); }
    void SetSeasonsCarried(unsigned count) { SetBits(4, 9, 2, count); }
    unsigned GetGroup() const { return Bits(4, 11, 5); }
    void SetGroup(unsigned group) { SetBits(4, 11, 5, group); }
    unsigned GetHomeTeamId() const { return Bits(6, 0, 10); }
    void SetHomeTeamId(unsigned id) { SetBits(6, 0, 10, id); }
    unsigned GetLeg() const { return Bits(6, 10, 2); }
    bool IsExtraTime() const { return Bits(6, 12, 1) != 0; }
    void SetExtraTime(bool on) { SetBits(6, 12, 1, on); }
    bool IsAwayWinner() const { return Bits(6, 14, 1) != 0; }
    void SetAwayWinner(bool on) { SetBits(6, 14, 1, on); }
    bool IsPlayed() const { return Bits(6, 15, 1) != 0; }
    void SetPlayed(bool played) { SetBits(6, 15, 1, played); }
    unsigned GetLink() const { return Bits(8, 0, 11); }
    unsigned GetAwayShootoutGoals() const { return m_Bytes[10]; }
    unsigned GetHomeShootoutGoals() const { return m_Bytes[11]; }
    unsigned GetAwayTeamId() const { return Bits(12, 0, 15); }
    void SetAwayTeamId(unsigned id) { SetBits(12, 0, 15, id); }
    bool IsSimulated() const { return Bits(12, 15, 1) != 0; }
    void SetSimulated(bool on) { SetBits(12, 15, 1, on); }

    // The other leg of a tie and this match's leg number.
    void SetLegLink(unsigned linked, unsigned leg);
    // This drawn match is replayed by that one.
    void SetReplayedBy(unsigned replay);
    // This match replays that drawn one.
    void SetReplayOf(unsigned drawn);
    // Shoot-out goals, each at most 255; the match was decided on penalties.
    void SetShootoutScore(unsigned home, unsigned away);

    // A leg linked to an earlier leg of its tie.
    bool IsLaterLeg() const;
    // Level goals and no shoot-out.
    bool IsDrawn() const;
    // The winner of this match alone (a draw gives the away team).
    unsigned GetIndividualLegWinner() const;
    // The winner of the tie this match belongs to, through its legs and
    // replays.
    unsigned GetWinner() const;
    // The home or the away team is one of the active season's human teams.
    bool InvolvesHumanTeam() const;

    std::uint8_t m_Bytes[kSize] = {};

private:
    unsigned Word(int at) const { return unsigned(m_Bytes[at]) | unsigned(m_Bytes[at + 1]) << 8; }
    void SetWord(int at, unsigned v) {
        m_Bytes[at] = std::uint8_t(v);
        m_Bytes[at + 1] = std::uint8_t(v >> 8);
    }
    unsigned Bits(int at, int shift, int width) const { return Word(at) >> shift & ((1u << width) - 1); }
    void SetBits(int at, int shift, int width, unsigned v) {
        const unsigned mask = ((1u << width) - 1) << shift;
        SetWord(at, (Word(at) & ~mask) | (v << shift & mask));
    }
    // The record of a linked id, null when it is none or not in use.
    const Match* Linked() const;
};

// The season's match table: 1,400 records and the next-free pointer; the
// records before it are in use.
class MatchTable {
public:
    static constexpr int kMaxMatches = 1400;

    // The record of a match id in use; null for 2047 or an id past the
    // records in use.
    Match* Get(unsigned id);
    const Match* Get(unsigned id) const;
    unsigned GetUsedCount() const { return unsigned(m_pNextFree - m_Records); }
    // Clears every record in use and empties the table.
    void ClearAll();

    Match m_Records[kMaxMatches];
    Match* m_pNextFree = m_Records;
};

extern MatchTable gAllMatches;
