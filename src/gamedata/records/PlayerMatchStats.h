// One player's statistics for one match: 25 counters packed into nine
// 32-bit words, addressed by stat type, with the player's and the team's id.
// The match administration holds one record per player taking part.
#pragma once

#include <cstdint>

class PlayerMatchStats {
public:
    static constexpr int kWords = 9;
    static constexpr int kStatTypes = 25;

    enum StatType {
        STAT_MINUTES = 0,
        STAT_GOALS = 1,
        STAT_ASSISTS = 2,
        STAT_SECOND_YELLOW_SENDINGS_OFF = 3,
        STAT_RED_CARDS = 4,
        STAT_YELLOW_CARDS = 5,
        STAT_SHOTS_ON_TARGET = 6,
        STAT_SHOTS_OFF_TARGET = 7,
        STAT_GOOD_PASSES = 8,
        STAT_BAD_PASSES = 9,
        STAT_GOOD_CROSSES = 10,
        STAT_BAD_CROSSES = 11,
        STAT_GOOD_DRIBBLES = 12,
        STAT_BAD_DRIBBLES = 13,
        STAT_TACKLES_WON = 14,
        STAT_TACKLES_LOST = 15,
        STAT_FOULS = 16,
        STAT_OFFSIDES = 17,
        STAT_INJURY = 18,
        STAT_GOALS_CONCEDED = 19,
        STAT_SHOTS_SAVED = 20,
        STAT_CROSSES_CAUGHT = 21,
        STAT_GOOD_DISTRIBUTION = 22,
        STAT_BAD_DISTRIBUTION = 23,
        STAT_CLEAN_SHEETS = 24,
    };

    // Every counter 0; the player and team ids as they were.
    PlayerMatchStats() = default;
    // Every counter 0, the player's id.
    explicit PlayerMatchStats(unsigned playerId) { SetPlayerId(playerId); }

    // Every counter 0, player id none (32767); the team id and the spare
    // bits stay.
    void Clear();
    // Adds every counter of the other record, holding each at its maximum.
    void Accumulate(const PlayerMatchStats& other);
    // The largest value of a type's counter; 0 for a type outside 0-24.
    static unsigned GetStatMaximum(int type);
    static bool IsWithinStatMaximum(int type, unsigned value) { return value <= GetStatMaximum(type); }
    // The game text id of a type's label; 0 for the keeper's counters 19-23
    // and types outside 0-24.
    static unsigned GetStatTextId(int type);

    // The counter of a stat type (0 for a type outside 0-24).
    unsigned GetStatByType(int type) const;
    // Stores the value cut to the counter's width; other types do nothing.
    void SetStatByType(int type, unsigned value);
    // Adds to the counter, wrapping within its width; the yellow cards stop
    // at their largest value (127).
    void AddStatByType(int type, unsigned amount = 1);

    // While the match runs the minutes counter holds the minute at which the
    // player came on; when he leaves (or the match ends) it becomes the
    // minutes played: minute - start, cut to 14 bits, and 1 for 0.
    void SetStartMinute(int minute) { SetStatByType(STAT_MINUTES, unsigned(minute)); }
    void SetMinutesPlayedUntil(int minute);

    unsigned GetPlayerId() const { return m_Words[5] & 0x7fff; }
    void SetPlayerId(unsigned id) { m_Words[5] = (m_Words[5] & ~0x7fffu) | (id & 0x7fff); }
    unsigned GetTeamId() const { return (m_Words[8] >> 18) & 0x3ff; }
    void SetTeamId(unsigned id) { m_Words[8] = (m_Words[8] & ~(0x3ffu << 18)) | ((id & 0x3ff) << 18); }

    std::uint32_t m_Words[kWords] = {};
};
