// The rules and running record of the match being played or simulated: one
// instance, gMatchAdmin. This first version holds what the team data uses:
// the match and competition of the fixture, whether it is a season match,
// the score and earlier legs for the aggregate, and the players' match
// records (one PlayerMatchStats per player taking part, 26 per side).
#pragma once

#include "career/PlayerMatchStats.h"

#include <cstdint>

class MatchAdmin {
public:
    static constexpr int kRecordsPerSide = 26;

    MatchAdmin() { ResetMatchRecord(); }

    // The next record of the side (0 home, 1 away) with the player's id and
    // the side's team id; null for another side or when the side's 26
    // records are taken.
    PlayerMatchStats* AddPlayerRecord(short playerId, int side);
    // The player's record for this match, made on first use; null for
    // another side or when the side's records are all taken.
    PlayerMatchStats* GetPlayerMatchRecord(short playerId, int side);

    // The whole match record: score, legs, period state and player records.
    void ResetMatchRecord();
    // The period state and the player records only.
    void ResetPeriodState();

    // Home goals + earlier-leg home goals, away goals + earlier-leg away
    // goals, the home team's earlier away goals, the away team's earlier
    // away goals + the away goals of this match.
    void GetAggregateScores(int& homeAggregate, int& awayAggregate, int& homeAwayGoals, int& awayAwayGoals) const;

    // ---- the match being played
    // A goal for the home (team 0) or away side with its scorer and minute.
    void RecordHomeGoal(short scorerId, int minute, int ownGoal, int fromPenalty);
    void RecordAwayGoal(short scorerId, int minute, int ownGoal, int fromPenalty);
    // The period machine at the end of a period: the new period code, 8 when
    // the match is over. This first version knows single matches whose draw
    // stands: the first half (or the initial state) leads to the second,
    // anything after it ends the match.
    int AdvanceMatchPeriod();
    // Whether the next goal, or the half in which a side leads, ends extra
    // time. No rule of this first version plays extra time.
    int IsGoldenGoalInForce() const { return 0; }
    int IsSilverGoalInForce() const { return 0; }

    std::uint16_t m_MatchId = 2047;
    std::uint16_t m_CompetitionId = 255;
    std::uint16_t m_HomeTeamId = 0, m_AwayTeamId = 0;
    // Non-zero while the match being set up belongs to a season.
    std::int32_t m_SeasonMatch = 0;
    std::int32_t m_Period = 0;
    std::uint8_t m_HomeGoals = 0, m_AwayGoals = 0;
    // The kind of period being played (read with the golden-goal rule).
    std::int32_t m_PeriodKind = 0;
    // Penalties scored in the shoot-out, home and away.
    std::uint16_t m_ShootoutGoals[2] = {0, 0};
    // The goals of this match in order: scorer, minute and flags.
    struct GoalRecord {
        short scorerId;
        std::uint8_t minute;
        std::uint8_t ownGoal;
        std::uint8_t fromPenalty;
    };
    static constexpr int kGoalRecords = 32;
    GoalRecord m_Goals[2][kGoalRecords] = {};
    int m_GoalCount[2] = {0, 0};
    // Earlier legs: home goals, away goals, away goals of the home team and
    // of the away team.
    std::uint16_t m_EarlierLegGoals[4] = {};

    PlayerMatchStats m_Records[2][kRecordsPerSide];
    int m_RecordCount[2] = {0, 0};
};

extern MatchAdmin gMatchAdmin;
