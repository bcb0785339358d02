// The rules and running record of the match being played or simulated: one
// instance, gMatchAdmin. A set-up loads the rules of the fixture (what
// follows a draw, extra-time lengths, legs, points); during the match it
// keeps the score, the goal lists, one PlayerMatchStats per player taking
// part, the counters the match engine fills, the shoot-out and the
// aggregate of a tie; its period machine answers, at the end of each
// period, which period comes next.
//
// Period codes: 1 first half, 2 second half, 3 the single period of extra
// time (game-end rule 9), 4 and 5 the halves of extra time, 6 and 7 the
// halves of extra time of the final leg of a tie, 8 the match is over,
// 9 the penalty shoot-out.
//
// Game-end rules (what follows a level score after 90 minutes): 1 the draw
// stands (a drawn single knockout match that is no replay is replayed);
// 2 straight to penalties; 3-8, 10 and 11 two halves of extra time, then
// penalties under 4, 6, 8 and 11; the first half of extra time ends the
// match when a side leads under 3, 4, 7, 8, 10 and 11; golden goal under 3,
// 4 and 9, silver goal under 10 and 11; 9 one period of extra time.
//
// Multi-leg draw rules (a tie level after its final leg): 1 penalties;
// 2-5 extra time in the final leg, then penalties (2: a goal in it decides,
// 4: it ends at its half when the tie is decided, 5: silver goal); 6 the
// tie stays level; 7-9 extra time without penalties.
#pragma once

#include "gamedata/records/LeagueTable.h"
#include "gamedata/records/PlayerMatchStats.h"

#include <vector>

#include <cstdint>

class Match;
class PromotionParams;
class RoundDesc;

class MatchAdmin {
public:
    static constexpr int kRecordsPerSide = 26;
    static constexpr int kMaxGoals = 250;
    static constexpr int kEngineCounters = 15;
    static constexpr unsigned kNoMatch = 2047;
    static constexpr std::uint32_t kNoTieWinner = 65535;

    // The match-engine counters: possession frames of each side, then the
    // two pairs of per-side incident counters of the match statistics.
    enum EngineCounter {
        COUNTER_HOME_POSSESSION = 0,
        COUNTER_AWAY_POSSESSION = 1,
        COUNTER_FIRST_INCIDENT_PAIR = 2,
        COUNTER_SECOND_INCIDENT_PAIR = 4,
    };

    // The period state as a fresh match has it; no random draw is made (the
    // set-up draws the shoot-out's first kicker).
    MatchAdmin() = default;

    // ---- set-up
    // Loads the rules of a match: for a match without a record (2047) teams
    // and the game-end rule from gMatchData, 15-minute halves of extra time,
    // a league round; for a record of the active season its teams, legs and
    // round's rules; then a fresh match record and the tie's earlier legs.
    // An id without a record is set up as 2047. Returns 1.
    int Initialise(unsigned matchId);
    // Initialise, then the season context of a match a person plays
    // (streaks, the table, the consequences of each result in the last
    // league match); returns the match importance (100 for match kinds 1
    // and 4, else the round's, raised with the season's progress).
    int InitialiseForMatch(unsigned matchId);
    // Each stores its argument; a rule outside its range leaves the stored
    // rule as it is.
    void SetRoundPhase(int phase) { m_RoundPhase = phase; }
    void SetRoundType(int type) { m_RoundType = type; }
    void SetCompetitionNameText(std::uint32_t text) { m_CompetitionNameText = text; }
    void SetGameEndRule(int rule);
    void SetReplayGameEndRule(int rule);
    void SetMultiLegWinnerRule(int rule);
    void SetMultiLegDrawRule(int rule);
    void SetLegFlag(int flag) { m_LegFlag = std::uint8_t(flag != 0); }
    void SetTieDecided(int flag) { m_TieDecided = std::uint8_t(flag != 0); }

    // The next record of the side (0 home, 1 away) with the player's id and
    // the side's team id; null for another side or when the side's 26
    // records are taken.
    PlayerMatchStats* AddPlayerRecord(short playerId, int side);
    // The player's record for this match, made on first use; null for
    // another side or when the side's records are all taken.
    PlayerMatchStats* GetPlayerMatchRecord(short playerId, int side);
    int GetRecordCount(int side) const;
    // The side's record i of those in use; null past them.
    const PlayerMatchStats* GetRecord(int side, int i) const;

    // The whole match record: earlier legs, the shoot-out's first kicker
    // (MathUtil::IntFastRand), the season context, then the period state.
    void ResetMatchRecord();
    // The period state and the player records only: period 1, next step 1.
    void ResetPeriodState();

    // ---- the match being played
    // The period machine, called at the end of every period (not at
    // kick-off: a fresh period state is already the first half): the new
    // period code, 8 when the match is over.
    int AdvanceMatchPeriod();
    // A goal for the side with its scorer and displayed minute. A side
    // holds at most 250 goals: the 251st overwrites the 250th.
    void RecordHomeGoal(short scorerId, int minute, int ownGoal, int fromPenalty);
    void RecordAwayGoal(short scorerId, int minute, int ownGoal, int fromPenalty);
    // 1 for minute 0; in periods 1-7 at most the period's last minute (45,
    // 90, 105 or 120); otherwise the minute unchanged.
    int ClampGoalMinute(int minute) const;
    // The length of a half in match minutes: 45.
    int GetHalfLength() const { return 45; }
    // The minute at which the current period's regular time ends: its start
    // + 45 in the halves, + the extra-time half length in periods 3-5, + the
    // final leg's in 6 and 7; after the last period played (8 and 9) its end,
    // the start minute. A player who leaves is closed at this minute at most.
    int GetPeriodEndMinute() const;
    // At the end of the match: the clean sheets of the keepers and every
    // player on the pitch closed at the end minute of the last period played.
    // Once per match: a match given up and then ended closes nobody twice.
    // The players on the pitch come from the match engine (MatchPlayersLink);
    // while no match is being played nothing is closed.
    void FinalisePlayerMinutes();

    // A side (0 or 1) gives the match up: its opponent gets the forfeit
    // goals; another side does nothing.
    void ConcedeMatch(int side);
    void AwardForfeitGoals(int side);
    void AwardOneForfeitGoal(int side);

    // ---- queries
    // Home goals + earlier-leg home goals, away goals + earlier-leg away
    // goals, the home team's earlier away goals, the away team's earlier
    // away goals + the away goals of this match.
    void GetAggregateScores(int& homeAggregate, int& awayAggregate, int& homeAwayGoals, int& awayAwayGoals) const;
    // The shoot-out's winner, else the tie winner of a leg, else the side
    // with more goals (a draw yields the away team).
    unsigned GetWinningTeamId() const;
    bool IsFinalStageRound() const { return m_RoundPhase == 10 || m_RoundPhase == 16 || m_RoundPhase == 18; }
    // Outside a league: a final stage's settled tie. In a league the result
    // is written into the record first; then the consequence flags of the
    // human team's result say whether the trophy is decided.
    bool IsTrophyDecidedByMatch();
    // The result into the match record: goals, shoot-out, the away winner
    // of a decided tie, extra time, the simulated and played flags.
    void WriteResultToMatchRecord();
    // The end of a season match: its replay or next leg, the human teams'
    // records, the season statistics, the news and prize money of a settled
    // tie, then the result into the record. These reach the news and the
    // simulation's neighbours, so they are the career's
    // (career/EndOfMatch.cpp); the season's simulation calls them.
    void ProcessEndOfMatch();
    void ScheduleReplay();
    void ScheduleNextLeg();
    void UpdateHumanTeamRecords();
    void UpdateHumanPlayerRecords(int side);
    void UpdateHumanTeamRecord(int side);
    // The consequence flag (0-4) of a result of the human team (0 win,
    // 1 draw, 2 loss); 0 outside them.
    int GetConsequenceFlag(int result, int flag) const;
    // The table's teams by predicted points after the human team's last
    // match with the result's points; level points keep the table's order.
    std::vector<std::uint16_t> PredictFinalLeagueOrder(const TableRows& rows, unsigned human, unsigned opponent,
                                                       int resultPoints, int perTeam) const;
    // The team a knockout rule selects given this match's winner and
    // loser (0xffff none).
    unsigned SelectKnockoutRuleTeams(const PromotionParams& rule, unsigned winner, unsigned loser) const;
    void SetConsequenceFlag(const PromotionParams& rule, int result);
    // 1 a league match, 2 a knockout match.
    int GetCompetitionKind() const { return m_LeagueKind != 0 ? 1 : 2; }
    // The team that led the league at kick-off (65535 none).
    unsigned GetLeagueLeaderTeamId() const { return m_LeagueLeader; }
    // Whether a goal now ends the period (golden goal), or a lead at the end
    // of the half does (silver goal): only while extra time is played.
    bool IsGoldenGoalInForce() const;
    bool IsSilverGoalInForce() const;
    bool CanGoToExtraTime() const;
    bool IsTieSettled() const;
    bool IsTieDecided() const;
    void SetTieWinnerByAggregate();
    // The goals the side (0 home, 1 away) needs so as not to be behind.
    int GetGoalsNeeded(int side) const;
    // The side that kicks next in the shoot-out and the round of kicks;
    // with peek the shoot-out state is left as it was.
    void GetNextPenaltyKick(int* side, int* round, bool peek);
    bool IsShootoutDecided(int homeGoals, int awayGoals) const;
    // -1 while undecided, 0 the home team has won, 1 the away team.
    int GetPenaltyShootoutWinner() const;
    bool IsSeasonMatch() const { return m_MatchId != kNoMatch; }

    // Team sums over a side's records in use (a 16-bit result wraps), and
    // percentages (0 when both counts are 0); SumStat is any counter's sum.
    std::uint16_t SumStat(int side, int type) const;
    std::uint16_t GetTeamShotsOnTarget(int side) const;
    std::uint16_t GetTeamShotsOffTarget(int side) const;
    std::uint16_t GetTeamOffsides(int side) const;
    std::uint16_t GetTeamFouls(int side) const;
    // Over all 26 records of the side, used or not.
    std::uint16_t GetTeamFoulsAllSlots(int side) const;
    std::uint16_t GetTeamTacklesWon(int side) const;
    std::uint16_t GetTeamGoodCrosses(int side) const;
    std::uint16_t GetTeamAssists(int side) const;
    std::uint16_t GetTeamYellowCards(int side) const;
    std::uint16_t GetTeamSendingsOff(int side) const;
    std::uint16_t GetTeamPassCompletion(int side) const;
    std::uint16_t GetTeamShotAccuracy(int side) const;
    std::uint16_t GetTeamCrossSuccess(int side) const;
    std::uint16_t GetTeamDribbleSuccess(int side) const;
    std::uint16_t GetTeamTackleSuccess(int side) const;

    // ---- the parts of the period machine
    void StartExtraTimeOrPenalties();
    void StartReplayExtraTime();
    void DecideTie();
    void ApplyMultiLegDrawRule();
    void ApplyPointsRule();

    // A goal record: scorer (bits 0-15), minute (16-23), own goal (24),
    // penalty kick (28).
    static std::uint32_t PackGoal(short scorerId, int minute, int ownGoal, int fromPenalty);
    static short GoalScorer(std::uint32_t goal) { return short(goal & 0xffff); }
    static int GoalMinute(std::uint32_t goal) { return int(goal >> 16 & 0xff); }
    static bool IsOwnGoal(std::uint32_t goal) { return (goal >> 24 & 1) != 0; }
    static bool IsPenaltyGoal(std::uint32_t goal) { return (goal >> 28 & 1) != 0; }

    // ---- fields, in order
    struct SideRecords {
        PlayerMatchStats m_Records[kRecordsPerSide];
        // The first free record.
        std::int32_t m_End = 0;
    };
    // Per human team of a league match: streaks and season flags.
    struct TeamContext {
        std::uint16_t m_WinStreak = 0;
        std::uint16_t m_LossStreak = 0;
        std::uint8_t m_PerfectSeason = 0;
        std::uint8_t m_SeasonOfDefeats = 0;
    };

    std::int32_t m_GroupNaming = 0;
    SideRecords m_PlayerRecords[2];
    std::uint32_t m_CompetitionNameText = 0;
    std::uint32_t m_RoundShortNameText = 0;
    std::uint16_t m_Group = 31;
    std::uint16_t m_MatchId = kNoMatch;
    std::uint16_t m_CompetitionId = 255;
    std::uint16_t m_RoundIndex = 31;
    std::uint16_t m_HomeTeamId = 0, m_AwayTeamId = 0;
    std::uint8_t m_LegFlag = 0;
    std::uint8_t m_LegNumber = 0;
    std::uint8_t m_ReplayFlag = 0;
    std::uint8_t m_LaterLegFlag = 0;
    std::uint8_t m_NextLegNeeded = 0;
    std::uint8_t m_ReplayNeeded = 0;
    // Both 0: no shoot-out took place.
    std::uint16_t m_ShootoutGoals[2] = {0, 0};
    std::uint8_t m_ExtraTimeFlag = 0;
    std::uint8_t m_GoldenGoalWin = 0;
    std::uint8_t m_TieDecided = 0;
    std::uint8_t m_ExtraTimeHalfLength = 15;
    std::uint32_t m_TieWinner = kNoTieWinner;
    std::uint8_t m_FinalLegExtraTimeHalfLength = 15;
    std::uint16_t m_PeriodStartMinute = 0;
    std::uint8_t m_NormalTimeWinPoints = 3;
    std::int32_t m_Period = 1;
    std::int32_t m_PreviousPeriod = 1;
    std::int32_t m_NextStep = 1;
    std::int32_t m_RoundType = 1;
    std::int32_t m_GameEndRule = 1;
    std::int32_t m_ReplayGameEndRule = 1;
    std::uint8_t m_ExtraTimeWinPoints = 3;
    std::uint8_t m_PenaltiesWinPoints = 3;
    std::uint8_t m_PointsToWin = 0;
    std::uint8_t m_Legs = 0;
    std::int32_t m_MultiLegWinnerRule = 0;
    // The multi-leg draw rule. The golden goal of the match engine ends the
    // first half of a final leg's extra time at once when it is 3 or 5: the
    // rules that go on to penalties.
    std::int32_t m_MultiLegDrawRule = 0;
    std::int32_t m_RoundPhase = 13;
    std::uint16_t m_EngineCounters[kEngineCounters] = {};
    // The corners of each side, and the territory counts (home, away,
    // middle) the match statistics show.
    std::uint16_t m_CornerCounts[2] = {};
    std::uint16_t m_TerritoryCounts[3] = {};
    std::uint8_t m_FinalStage = 0;
    std::uint8_t m_Conceded = 0;
    // The players' minutes are closed (until the next period-state reset).
    std::uint8_t m_MinutesFinalised = 0;
    std::uint8_t m_HomeGoals = 0, m_AwayGoals = 0;
    // Home list, then away list, in the order scored.
    std::uint32_t m_GoalLists[2][kMaxGoals] = {};
    // Earlier legs: home goals, away goals, away goals of the home team and
    // of the away team.
    std::uint16_t m_EarlierLegGoals[4] = {};
    // Points of the home and the away team over a tie decided by points.
    std::uint16_t m_TiePoints[2] = {};
    std::uint16_t m_TeamsInTable = 0;
    TeamContext m_TeamContext[2];
    std::uint8_t m_LeagueKind = 0;
    // The shoot-out: the side that took the last kick, the round of kicks
    // (-1 before the first) and the side that kicks first.
    std::int16_t m_LastKicker = 1;
    std::int16_t m_KickRound = -1;
    std::int16_t m_FirstKicker = 0;
    std::uint16_t m_LeagueLeader = 65535;
    std::int32_t m_MatchImportance = 100;
    std::int32_t m_SeasonStage = 0;
    std::int32_t m_TableBand = 0;
    // Per result of the human team (win, draw, loss), five flags.
    std::int32_t m_ConsequenceFlags[3][5] = {};
    std::int32_t m_Simulated = 0;

private:
    // The period, and the next step when one is given; answers the period.
    int EnterPeriod(int period, int nextStep = 0);
    void AddToStartMinute(int minutes);
    void RecordGoal(int side, short scorerId, int minute, int ownGoal, int fromPenalty);
    void LoadEarlierLegs();
    void LoadRecordRules(const Match& match);
    void LoadSeasonContext(int& perTeam, int& played);
    void FlagLeagueOutcomeConsequences(const RoundDesc& round, const std::vector<std::uint16_t>& order,
                                       unsigned human, int result);
    void FlagKnockoutOutcomeConsequences(const RoundDesc& round, unsigned human, unsigned winner, unsigned loser,
                                         int result);
    bool GoalsLevel() const { return m_HomeGoals == m_AwayGoals; }
    bool ShootoutTookPlace() const { return m_ShootoutGoals[0] != 0 || m_ShootoutGoals[1] != 0; }
    unsigned ShootoutWinnerTeam() const;
    // This leg's points for the home and the away team (level: 1 each).
    void AddLegPoints(int& home, int& away) const;
    // Outside a leg, in a knockout round and no replay: a draw is replayed.
    void FlagReplayIfDrawn();
    std::uint16_t Percentage(int side, int goodType, int badType) const;
};

extern MatchAdmin gMatchAdmin;
