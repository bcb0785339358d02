/*
 * Adds match results to a human team's record and converts that record to and from its stored
 * bytes. Write and Read go through the same fixed offsets with shift-based helpers, so the stored
 * order does not depend on the host's. AddMatch raises the totals, replaces the best or worst
 * score when beaten, and stamps the record last.
 */
#include "gamedata/records/TeamRecordStats.h"

#include "platform/cdvd/CdLib.h"

#include <cstring>

namespace {

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
void Put64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint64_t Get64(const std::uint8_t* p) { return std::uint64_t(Get32(p)) | std::uint64_t(Get32(p + 4)) << 32; }

}  // namespace

void TeamRecordStats::Reset() {
    // 65535 marks a record that belongs to no team.
    m_TeamId = 65535;
    m_Wins = m_Losses = m_Draws = 0;
    m_YellowCards = m_SendingsOff = 0;
    m_BiggestWin[0] = m_BiggestWin[1] = 0;
    m_BiggestDefeat[0] = m_BiggestDefeat[1] = 0;
    m_TrophiesWon = 0;
    m_Spare = 0;
    m_GoalsFor = m_GoalsAgainst = 0;
    m_TransferSpending = m_TransferIncome = 0;
}

// The offsets must match those in Read field by field; a change to one side alone breaks records
// already stored. The caller provides 56 bytes: the last field starts at 48 and takes 8.
void TeamRecordStats::Write(std::uint8_t* out) const {
    Put16(out + 0, m_TeamId);
    Put16(out + 2, m_Wins);
    Put16(out + 4, m_Losses);
    Put16(out + 6, m_Draws);
    Put32(out + 8, m_YellowCards);
    Put32(out + 12, m_SendingsOff);
    out[16] = m_BiggestWin[0];
    out[17] = m_BiggestWin[1];
    out[18] = m_BiggestDefeat[0];
    out[19] = m_BiggestDefeat[1];
    Put16(out + 20, m_TrophiesWon);
    Put16(out + 22, m_Spare);
    Put32(out + 24, m_GoalsFor);
    Put32(out + 28, m_GoalsAgainst);
    Put64(out + 32, m_TransferSpending);
    Put64(out + 40, m_TransferIncome);
    std::memcpy(out + 48, m_TimeStamp, sizeof m_TimeStamp);
}

void TeamRecordStats::Read(const std::uint8_t* in) {
    m_TeamId = Get16(in + 0);
    m_Wins = Get16(in + 2);
    m_Losses = Get16(in + 4);
    m_Draws = Get16(in + 6);
    m_YellowCards = Get32(in + 8);
    m_SendingsOff = Get32(in + 12);
    m_BiggestWin[0] = in[16];
    m_BiggestWin[1] = in[17];
    m_BiggestDefeat[0] = in[18];
    m_BiggestDefeat[1] = in[19];
    m_TrophiesWon = Get16(in + 20);
    m_Spare = Get16(in + 22);
    m_GoalsFor = Get32(in + 24);
    m_GoalsAgainst = Get32(in + 28);
    m_TransferSpending = Get64(in + 32);
    m_TransferIncome = Get64(in + 40);
    std::memcpy(m_TimeStamp, in + 48, sizeof m_TimeStamp);
}

void TeamRecordStats::Stamp() {
    KvoCdClock clock{};
    // A clock that cannot be read leaves the earlier stamp in place.
    if (kvoCdReadClock(&clock) == 1) std::memcpy(m_TimeStamp, &clock, sizeof m_TimeStamp);
}

void TeamRecordStats::AddMatch(int goalsFor, int goalsAgainst, int result, unsigned yellowCards,
                               unsigned sendingsOff) {
    const int difference = goalsFor - goalsAgainst;
    if (result == 0) {
        ++m_Wins;
        const int best = int(m_BiggestWin[0]) - int(m_BiggestWin[1]);
        // A win on level goals counts as a win but sets no score. With 3-1 stored, 4-2 replaces
        // it, having the same margin and more goals, while 2-0 does not.
        if (difference != 0 && (difference > best || (difference == best && goalsFor > m_BiggestWin[0]))) {
            m_BiggestWin[0] = std::uint8_t(goalsFor);
            m_BiggestWin[1] = std::uint8_t(goalsAgainst);
        }
    } else if (result == 1) {
        ++m_Losses;
        const int worst = int(m_BiggestDefeat[0]) - int(m_BiggestDefeat[1]);
        // Margins are negative here, so the smaller one is worse: with 1-3 stored, 0-3 replaces it
        // at -3 and 2-4 does too at an equal -2.
        if (difference != 0 && (difference < worst || (difference == worst && goalsFor > m_BiggestDefeat[0]))) {
            m_BiggestDefeat[0] = std::uint8_t(goalsFor);
            m_BiggestDefeat[1] = std::uint8_t(goalsAgainst);
        }
    } else if (result == 2) {
        ++m_Draws;
    }
    // Cards and goals are added whatever the result code, even one outside 0 to 2.
    m_YellowCards += yellowCards;
    m_SendingsOff += sendingsOff;
    m_GoalsFor += std::uint32_t(goalsFor);
    m_GoalsAgainst += std::uint32_t(goalsAgainst);
    Stamp();
}
