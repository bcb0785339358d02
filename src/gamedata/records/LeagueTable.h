// League tables, counted afresh from the played match records every time
// they are asked for, ordered by points and then by the round's position
// rules. Rows level after every rule stay in ascending team id, so a table,
// and whatever is read from it, is the same in every run and after a load.
#pragma once

#include <cstdint>
#include <vector>

class CompDesc;
class CompHuman;
class RoundDesc;

struct TableTeam {
    std::uint16_t m_TeamId = 0;
    std::uint16_t m_Wins = 0;         // in normal time
    std::uint16_t m_ExtraTimeWins = 0;
    std::uint16_t m_PenaltyWins = 0;
    std::uint16_t m_Draws = 0;
    std::uint16_t m_Losses = 0;       // however decided
    std::uint16_t m_GoalsFor = 0;
    std::uint16_t m_GoalsAgainst = 0;
    std::uint16_t m_Points = 0;
    std::uint16_t m_Spare[2] = {};
    std::uint16_t m_AwayWins = 0;
    std::uint16_t m_AwayExtraTimeWins = 0;
    std::uint16_t m_AwayPenaltyWins = 0;
    std::uint16_t m_AwayDraws = 0;
    std::uint16_t m_AwayLosses = 0;
    std::uint16_t m_AwayGoalsFor = 0;
    std::uint16_t m_AwayGoalsAgainst = 0;
    std::uint16_t m_AwayPoints = 0;
    std::uint16_t m_Spare16 = 0;
    std::uint32_t m_Spare32 = 0;

    unsigned GetPlayed() const { return m_Wins + m_ExtraTimeWins + m_PenaltyWins + m_Draws + m_Losses; }
    unsigned GetAllWins() const { return m_Wins + m_ExtraTimeWins + m_PenaltyWins; }
    int GetGoalDifference() const { return int(m_GoalsFor) - int(m_GoalsAgainst); }
};
using TableRows = std::vector<TableTeam>;

// One row per team in the given order, the played matches counted in; the
// round description (none for a head-to-head table) adds carried points.
void BuildLeagueTable(TableRows& rows, const std::vector<std::uint16_t>& matches,
                      const std::vector<std::uint16_t>& teams, const CompDesc& competition, const RoundDesc* round);
// The table in order: 1 when final, 0 while a tie-break round is still to
// be played (or has just been scheduled).
int BuildSortedLeagueTable(TableRows& rows, CompHuman& competition, unsigned round, unsigned group,
                           const std::vector<std::uint16_t>& matches, const std::vector<std::uint16_t>& teams);
// The matches whose two teams are both among the teams.
void FilterMatchesBetweenTeams(std::vector<std::uint16_t>& out, const std::vector<std::uint16_t>& matches,
                               std::vector<std::uint16_t> teams);
