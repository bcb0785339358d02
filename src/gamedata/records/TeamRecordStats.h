// The record of a human team's results that the season statistics keep as
// the game-management statistics and copy into the user records, with its
// 56-byte stored form.
#pragma once

#include <cstdint>

class TeamRecordStats {
public:
    static constexpr int kSize = 56;

    TeamRecordStats() { Reset(); }
    // Reset for the team, stamped with the clock.
    explicit TeamRecordStats(std::uint16_t team) {
        Reset();
        m_TeamId = team;
        Stamp();
    }
    // Result 0 win, 1 loss, 2 draw: the counts, the biggest win or defeat
    // (the larger margin, on an equal margin the more goals scored), the
    // cards and goals; stamped.
    void AddMatch(int goalsFor, int goalsAgainst, int result, unsigned yellowCards, unsigned sendingsOff);
    // The time stamp: the console's clock now.
    void Stamp();
    // Team id none (65535), every count and value 0; the time stamp is kept.
    void Reset();
    // Compares the two records' time stamps: they always compare equal.
    int CompareTimeStamps(const TeamRecordStats&) const { return 0; }

    // The stored form, little-endian.
    void Write(std::uint8_t* out) const;
    void Read(const std::uint8_t* in);

    std::uint16_t m_TeamId;
    std::uint16_t m_Wins;
    std::uint16_t m_Losses;
    std::uint16_t m_Draws;
    std::uint32_t m_YellowCards;
    std::uint32_t m_SendingsOff;
    std::uint8_t m_BiggestWin[2];     // goals for, goals against
    std::uint8_t m_BiggestDefeat[2];  // goals for, goals against
    std::uint16_t m_TrophiesWon;
    std::uint16_t m_Spare;
    std::uint32_t m_GoalsFor;
    std::uint32_t m_GoalsAgainst;
    std::uint64_t m_TransferSpending;
    std::uint64_t m_TransferIncome;
    std::uint8_t m_TimeStamp[8] = {};  // the real-time clock record of the last change
};

// Negative when a ranks below b (the user records' comparison of two
// management statistics entries).
inline int CompareManagementStats(const TeamRecordStats& a, const TeamRecordStats& b) {
    return a.CompareTimeStamps(b);
}
