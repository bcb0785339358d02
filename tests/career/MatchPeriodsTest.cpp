// The period machine of the match administration: what follows each period
// under the game-end rules, the ties of several legs, the penalty shoot-out
// and the goals a side needs.
#include "MatchAdminFixture.h"

#include <cstdio>
#include <string>

namespace {

using admintest::AdminTest;
using admintest::kAway;
using admintest::kHome;
using admintest::Score;

// Drives MatchAdmin's period machine and compares the periods, start minutes and winners it yields
// with tables of cases. Periods 1 and 2 are the halves, 3 to 5 the extra time of a single match, 6
// and 7 that of a tie's final leg, 9 the shoot-out and 8 the end. AdvanceMatchPeriod judges the
// score as it stands, so goals, and in period 9 the shoot-out goals, must be in place before it is
// called. Tests with several cases call SetUp between them, since the admin keeps rules, flags and
// points from one to the next.
class PeriodMachine : public AdminTest {};

// ---- the printed walk through four matches

class MatchPeriods : public AdminTest {
protected:
    // Prints the period and also appends it to the list the test compares, so the printed walk and
    // the checked one cannot differ.
    void PrintPeriod() {
        std::printf("  period %d  start %3d  golden %d  silver %d\n", admin.m_Period, admin.m_PeriodStartMinute,
                    admin.IsGoldenGoalInForce() ? 1 : 0, admin.IsSilverGoalInForce() ? 1 : 0);
        periods.push_back(admin.m_Period);
    }
    // Each score is the one at the end of the period being played.
    void Play(const std::vector<Score>& scores) {
        // The period at kick-off is noted before anything is advanced, so the list ends up one
        // entry longer than the scores.
        PrintPeriod();
        for (Score score : scores) {
            SetScore(score);
            admin.AdvanceMatchPeriod();
            PrintPeriod();
        }
    }
    void PrintResult() {
        int aggregate[2], awayGoals[2];
        // The order of the four results matters: both aggregates first, then both counts of away
        // goals, home side before away side in each pair.
        admin.GetAggregateScores(aggregate[0], aggregate[1], awayGoals[0], awayGoals[1]);
        std::printf("  result %d-%d (aggregate %d-%d, away goals %d-%d, shoot-out %d-%d): winner team %u\n",
                    admin.m_HomeGoals, admin.m_AwayGoals, aggregate[0], aggregate[1], awayGoals[0], awayGoals[1],
                    admin.m_ShootoutGoals[0], admin.m_ShootoutGoals[1], admin.GetWinningTeamId());
    }

    // Belongs to the fixture and is not touched by SetUp, so it has to be cleared by hand between
    // two matches of one test.
    std::vector<int> periods;
};

TEST_F(MatchPeriods, PrintsEachPeriodAndTheResult) {
    std::printf("rule 4, a single match: 1-1 after 90 minutes, 1-1 after the first half of extra time, 2-1\n");
    admin.SetGameEndRule(4);
    // The goal in the second half of extra time settles it, so rule 4 goes from period 5 straight
    // to 8 and leaves out the shoot-out.
    Play({{0, 0}, {1, 1}, {1, 1}, {2, 1}});
    PrintResult();
    EXPECT_EQ(periods, (std::vector<int>{1, 2, 4, 5, 8}));
    EXPECT_EQ(admin.GetWinningTeamId(), kHome);

    std::printf("rule 8: 1-1 after 90 minutes, 2-1 after the first half of extra time\n");
    SetUp();
    periods.clear();
    admin.SetGameEndRule(8);
    Play({{0, 0}, {1, 1}, {2, 1}});
    PrintResult();
    EXPECT_EQ(periods, (std::vector<int>{1, 2, 4, 8}));
    // The match ended at the half of extra time, 90 + 15 minutes, and period 8 starts there and
    // not at 120.
    EXPECT_EQ(admin.m_PeriodStartMinute, 105);

    std::printf("the second leg of a tie under winner rule 1: first leg 2-1 to team %u, second leg 1-0\n", kAway);
    SetUp();
    periods.clear();
    MakeSecondLeg(1, 3, {1, 2, 1, 0});
    // The aggregate is 1 + 1 against 2 + 0, level at 2. The home team's one away goal against none
    // then gives it the tie, so draw rule 3 is not reached and no extra time follows.
    Play({{0, 0}, {1, 0}});
    PrintResult();
    EXPECT_EQ(periods, (std::vector<int>{1, 2, 8}));
    EXPECT_EQ(admin.m_TieDecided, 1);
    EXPECT_EQ(admin.m_TieWinner, kHome);  // its away goal in the first leg
    EXPECT_EQ(admin.GetWinningTeamId(), kHome);

    std::printf("rule 2 at 0-0, the home team kicking first\n");
    SetUp();
    periods.clear();
    admin.SetGameEndRule(2);
    // The reset draws the first kicker at random, so both kickers are set here to make the order
    // of kicks below fixed.
    admin.m_FirstKicker = 0;
    admin.m_LastKicker = 1;
    Play({{0, 0}, {0, 0}});
    ASSERT_EQ(admin.m_Period, 9);
    // In kicking order, home and away in turn. After six kicks it is 3-1 and the away team can
    // still reach 3. The seventh makes it 4-1, out of reach with two kicks left, so the eighth
    // entry is not used.
    const bool kicks[] = {true, true, true, false, true, false, true, true};
    int decidedAt = -1;
    for (int k = 0; k < 8 && decidedAt < 0; ++k) {
        int side = -1, round = -1;
        // With false the kick is taken and the next call moves on to the other side. The side
        // returned is also the index into the shoot-out goals.
        admin.GetNextPenaltyKick(&side, &round, false);
        if (kicks[k]) ++admin.m_ShootoutGoals[side];
        const bool decided = admin.IsShootoutDecided(admin.m_ShootoutGoals[0], admin.m_ShootoutGoals[1]);
        std::printf("  kick %d: %s, round %d, %s, %d-%d%s\n", k + 1, side == 0 ? "home" : "away", round,
                    kicks[k] ? "scored" : "missed", admin.m_ShootoutGoals[0], admin.m_ShootoutGoals[1],
                    decided ? "  decides" : "");
        if (decided) decidedAt = k + 1;
    }
    // A decided shoot-out does not end the match by itself. The machine stays in period 9 until it
    // is advanced with the final shoot-out goals in place.
    admin.AdvanceMatchPeriod();
    PrintPeriod();
    PrintResult();
    EXPECT_EQ(periods, (std::vector<int>{1, 2, 9, 8}));
    EXPECT_EQ(decidedAt, 7);  // 4-1 with the away team's last two kicks to come
    EXPECT_EQ(admin.GetPenaltyShootoutWinner(), 0);
    EXPECT_EQ(admin.GetWinningTeamId(), kHome);
}

// ---- the game-end rules of a single match

struct RuleCase {
    const char* name;
    int rule;
    // 2 is a knockout round and 1 a league. After a level match under rules 1 and 5 a replay is
    // asked for in the knockout and not in the league.
    int roundType;
    int replay;
    // Takes the place of the rule above when the match is itself a replay: rule 1 with replay rule
    // 4 runs through extra time and penalties as rule 4 would.
    int replayRule;
    std::vector<Score> scores;  // at the end of each period played
    std::vector<int> periods;   // from the first half on
    std::vector<int> starts;    // the period start minutes
    // Compared after the last period, for a match that ends level without a way to settle it.
    int replayNeeded;
    bool golden, silver;        // while extra time is played
};

// Each case is played from the first half on. Besides the order of the periods it checks the
// minute at which each starts, that golden and silver goal hold during extra time alone, and
// whether a replay is asked for. Rule 9 is the one that uses period 3, a single extra period from
// 90 to 105.
TEST_F(PeriodMachine, EachGameEndRuleLeadsThroughItsPeriods) {
    const Score o{0, 0}, level{1, 1}, lead{2, 1};
    const RuleCase cases[] = {
        {"1 level, knockout", 1, 2, 0, 1, {o, level}, {1, 2, 8}, {0, 45, 90}, 1, false, false},
        {"1 level, league", 1, 1, 0, 1, {o, level}, {1, 2, 8}, {0, 45, 90}, 0, false, false},
        {"1 lead, knockout", 1, 2, 0, 1, {o, lead}, {1, 2, 8}, {0, 45, 90}, 0, false, false},
        {"1 level replay, replay rule 1", 1, 2, 1, 1, {o, level}, {1, 2, 8}, {0, 45, 90}, 0, false, false},
        {"1 level replay, replay rule 4", 1, 2, 1, 4, {o, level, level, level, level}, {1, 2, 4, 5, 9, 8},
         {0, 45, 90, 105, 120, 120}, 0, true, false},
        // The replay's own rule ends its extra time at the half.
        {"1 replay, replay rule 4, lead after extra time's first half", 1, 2, 1, 4, {o, level, lead},
         {1, 2, 4, 8}, {0, 45, 90, 105}, 0, true, false},
        {"2 level", 2, 2, 0, 1, {o, level, level}, {1, 2, 9, 8}, {0, 45, 90, 90}, 0, false, false},
        {"3 lead after extra time's first half", 3, 2, 0, 1, {o, level, lead}, {1, 2, 4, 8}, {0, 45, 90, 105}, 0,
         true, false},
        {"3 level, knockout", 3, 2, 0, 1, {o, level, level, level}, {1, 2, 4, 5, 8}, {0, 45, 90, 105, 120}, 1,
         true, false},
        {"4 level", 4, 2, 0, 1, {o, level, level, level, level}, {1, 2, 4, 5, 9, 8}, {0, 45, 90, 105, 120, 120},
         0, true, false},
        {"5 lead after extra time's first half plays on", 5, 2, 0, 1, {o, level, lead, lead}, {1, 2, 4, 5, 8},
         {0, 45, 90, 105, 120}, 0, false, false},
        {"5 level, knockout", 5, 2, 0, 1, {o, level, level, level}, {1, 2, 4, 5, 8}, {0, 45, 90, 105, 120}, 1,
         false, false},
        {"5 level, league", 5, 1, 0, 1, {o, level, level, level}, {1, 2, 4, 5, 8}, {0, 45, 90, 105, 120}, 0, false,
         false},
        {"6 level", 6, 2, 0, 1, {o, level, level, level, level}, {1, 2, 4, 5, 9, 8}, {0, 45, 90, 105, 120, 120},
         0, false, false},
        {"7 lead after extra time's first half", 7, 2, 0, 1, {o, level, lead}, {1, 2, 4, 8}, {0, 45, 90, 105}, 0,
         false, false},
        {"8 level", 8, 2, 0, 1, {o, level, level, level, level}, {1, 2, 4, 5, 9, 8}, {0, 45, 90, 105, 120, 120},
         0, false, false},
        {"9 level, knockout", 9, 2, 0, 1, {o, level, level}, {1, 2, 3, 8}, {0, 45, 90, 105}, 1, true, false},
        {"9 lead", 9, 2, 0, 1, {o, level, lead}, {1, 2, 3, 8}, {0, 45, 90, 105}, 0, true, false},
        {"10 level, league", 10, 1, 0, 1, {o, level, level, level}, {1, 2, 4, 5, 8}, {0, 45, 90, 105, 120}, 0,
         false, true},
        {"11 level", 11, 2, 0, 1, {o, level, level, level, level}, {1, 2, 4, 5, 9, 8}, {0, 45, 90, 105, 120, 120},
         0, false, true},
        {"11 lead after extra time's first half", 11, 2, 0, 1, {o, level, lead}, {1, 2, 4, 8}, {0, 45, 90, 105}, 0,
         false, true},
        // A rule outside 1-11 starts nothing: the machine stays where it is.
        {"12 level", 12, 2, 0, 1, {o, level}, {1, 2, 2}, {0, 45, 90}, 0, false, false},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(std::string("rule ") + c.name);
        SetUp();
        // Written past SetGameEndRule, which would refuse the 12 of the last case and keep the
        // earlier rule.
        admin.m_GameEndRule = c.rule;  // as if read from a file unchecked
        admin.m_RoundType = c.roundType;
        admin.m_ReplayFlag = std::uint8_t(c.replay);
        admin.SetReplayGameEndRule(c.replayRule);
        // Both lists begin with the state after the set-up, period 1 at minute 0, so the first
        // entries of a case describe the kick-off.
        std::vector<int> periods{admin.m_Period}, starts{admin.m_PeriodStartMinute};
        for (std::size_t i = 0; i + 1 < c.periods.size(); ++i) {
            SetScore(c.scores[std::min(i, c.scores.size() - 1)]);
            // Asked before the advance, so it describes the period being played. A golden or
            // silver goal rule must not hold in normal time or in the shoot-out.
            const bool extraTime = admin.m_Period >= 3 && admin.m_Period <= 5;
            EXPECT_EQ(admin.IsGoldenGoalInForce(), extraTime && c.golden) << "in period " << admin.m_Period;
            EXPECT_EQ(admin.IsSilverGoalInForce(), extraTime && c.silver) << "in period " << admin.m_Period;
            if (admin.m_Period == 9) {
                // Needed to leave period 9, since the match itself is level. These goals stay out
                // of the match score.
                admin.m_ShootoutGoals[0] = 4;
                admin.m_ShootoutGoals[1] = 3;
            }
            periods.push_back(admin.AdvanceMatchPeriod());
            EXPECT_EQ(periods.back(), admin.m_Period);
            starts.push_back(admin.m_PeriodStartMinute);
        }
        EXPECT_EQ(periods, c.periods);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(admin.m_ReplayNeeded, c.replayNeeded);
        // The third period tells whether extra time was played: 3 or 4 means yes, 9 means straight
        // to penalties and 8 the end. The length is tested first, and a list of three periods ends
        // without extra time.
        EXPECT_EQ(admin.m_ExtraTimeFlag, c.periods.size() > 3 && c.periods[2] >= 3 && c.periods[2] <= 5 ? 1 : 0);
    }
}

// The setters ignore a value out of range and leave the earlier one in place: the game-end rule
// stays at 4, not at a default. Winner rules go up to 3 and draw rules up to 9.
TEST_F(PeriodMachine, OnlyTheRulesInRangeAreTaken) {
    admin.SetGameEndRule(4);
    for (int bad : {0, 12, -1}) {
        admin.SetGameEndRule(bad);
        admin.SetReplayGameEndRule(bad);
    }
    admin.SetMultiLegWinnerRule(4);
    admin.SetMultiLegDrawRule(10);
    EXPECT_EQ(admin.m_GameEndRule, 4);
    EXPECT_EQ(admin.m_ReplayGameEndRule, 1);
    EXPECT_EQ(admin.m_MultiLegWinnerRule, 0);
    EXPECT_EQ(admin.m_MultiLegDrawRule, 0);
    // A draw rule outside 1-9 leaves a level tie where step 2 put it.
    SetUp();
    MakeSecondLeg(1, 0, {1, 1, 1, 0});
    // Written directly because the setter would refuse 10. The tie is level both ways, 2-2 on
    // aggregate with one away goal each, so this rule is the one the machine has to act on.
    admin.m_MultiLegDrawRule = 10;
    EXPECT_EQ(PlayBothHalves({1, 1}), 8);
    EXPECT_EQ(admin.m_NextStep, 3);
    EXPECT_EQ(admin.m_ExtraTimeFlag, 0);
}

TEST_F(PeriodMachine, ExtraTimeIsPossibleUnderTheRulesThatPlayIt) {
    for (int rule = 1; rule <= 11; ++rule) {
        admin.SetGameEndRule(rule);
        EXPECT_EQ(admin.CanGoToExtraTime(), rule != 1 && rule != 2 && rule != 7 && rule != 8) << "rule " << rule;
    }
    admin.SetGameEndRule(1);
    admin.SetMultiLegDrawRule(3);
    // Game-end rule 1 gives no extra time of its own, so the yes comes from the draw rule of the
    // tie.
    EXPECT_TRUE(admin.CanGoToExtraTime());
    admin.SetMultiLegDrawRule(7);
    EXPECT_FALSE(admin.CanGoToExtraTime());
}

// ---- ties of several legs

struct TieCase {
    const char* name;
    int winnerRule, drawRule;
    std::vector<int> earlier;  // home goals, away goals, home away goals, away away goals
    std::vector<Score> scores;
    // Goals put in place when the machine reaches period 9. Cases that end without a shoot-out
    // leave it at 0-0.
    Score shootout;
    int goldenGoalSide;  // scores in the final leg's extra time; -1 none
    std::vector<int> periods;
    // kNoTieWinner for the draw rules that let a level tie stand, 6, 7 and 8 here.
    unsigned winner;
    bool golden, silver;  // during the final leg's extra time
};

// The earlier leg's goals are added to the final leg's score. After "drawn" a 1-1 makes 2-2 with
// one away goal each, level on both counts, so the draw rule chooses what follows. After "lost" a
// 1-0 makes 2-2 as well: winner rule 1 gives the tie to the home team on away goals, while rule 2
// does not count them and plays on.
TEST_F(PeriodMachine, TheLaterLegDecidesTheTie) {
    // The first leg away from home: 2-1 to the other team, or 1-1.
    const std::vector<int> lost{1, 2, 1, 0}, drawn{1, 1, 1, 0};
    const Score o{0, 0}, level{1, 1}, lead{2, 1};
    const unsigned none = MatchAdmin::kNoTieWinner;
    const TieCase cases[] = {
        {"rule 1, away goals", 1, 3, lost, {o, {1, 0}}, {}, -1, {1, 2, 8}, kHome, false, false},
        {"rule 1, aggregate", 1, 3, lost, {o, {2, 0}}, {}, -1, {1, 2, 8}, kHome, false, false},
        {"rule 1, the away team on aggregate", 1, 3, lost, {o, {0, 1}}, {}, -1, {1, 2, 8}, kAway, false, false},
        {"rule 2 counts no away goals", 2, 3, lost, {o, {1, 0}, {1, 0}, {1, 0}}, {3, 4}, -1, {1, 2, 6, 7, 9, 8},
         kAway, false, false},
        {"draw rule 1", 1, 1, drawn, {o, level, level}, {5, 4}, -1, {1, 2, 9, 8}, kHome, false, false},
        {"draw rule 2, a golden goal", 1, 2, drawn, {o, level}, {}, 1, {1, 2, 6, 8}, kAway, true, false},
        {"draw rule 3", 1, 3, drawn, {o, level, level, level, level}, {2, 4}, -1, {1, 2, 6, 7, 9, 8}, kAway, false,
         false},
        {"draw rule 3 plays the second half", 1, 3, drawn, {o, level, lead, lead}, {}, -1, {1, 2, 6, 7, 8}, kHome,
         false, false},
        {"draw rule 4 ends at the half", 1, 4, drawn, {o, level, lead}, {}, -1, {1, 2, 6, 8}, kHome, false, false},
        {"draw rule 4 level at the half", 1, 4, drawn, {o, level, level, lead}, {}, -1, {1, 2, 6, 7, 8}, kHome,
         false, false},
        {"draw rule 5", 1, 5, drawn, {o, level, level, level, level}, {3, 1}, -1, {1, 2, 6, 7, 9, 8}, kHome, false,
         true},
        {"draw rule 6", 1, 6, drawn, {o, level}, {}, -1, {1, 2, 8}, none, false, false},
        {"draw rule 7", 1, 7, drawn, {o, level, level, level}, {}, -1, {1, 2, 6, 7, 8}, none, false, false},
        {"draw rule 8", 1, 8, drawn, {o, level, level, level}, {}, -1, {1, 2, 6, 7, 8}, none, false, false},
        {"draw rule 9", 1, 9, drawn, {o, level, level, lead}, {}, -1, {1, 2, 6, 7, 8}, kHome, false, false},
    };
    for (const TieCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        MakeSecondLeg(c.winnerRule, c.drawRule, c.earlier);
        admin.m_FinalLegExtraTimeHalfLength = 10;
        std::vector<int> periods{admin.m_Period};
        for (std::size_t i = 0; i + 1 < c.periods.size(); ++i) {
            // The golden goal case lists two scores for three advances, so the last one, 1-1, is
            // used again in extra time.
            SetScore(c.scores[std::min(i, c.scores.size() - 1)]);
            const bool extraTime = admin.m_Period == 6 || admin.m_Period == 7;
            EXPECT_EQ(admin.IsGoldenGoalInForce(), extraTime && c.golden);
            EXPECT_EQ(admin.IsSilverGoalInForce(), extraTime && c.silver);
            // Has to follow SetScore, which would otherwise write the goal count back. The goal
            // makes it 1-2, and the next advance ends the match.
            if (admin.m_Period == 6 && c.goldenGoalSide == 1) admin.RecordAwayGoal(201, 97, 0, 0);
            if (admin.m_Period == 9) {
                admin.m_ShootoutGoals[0] = std::uint16_t(c.shootout.home);
                admin.m_ShootoutGoals[1] = std::uint16_t(c.shootout.away);
            }
            periods.push_back(admin.AdvanceMatchPeriod());
        }
        EXPECT_EQ(periods, c.periods);
        EXPECT_EQ(admin.m_TieWinner, c.winner);
        // A tie counts as decided once its last leg is over, even where the draw rule names no
        // winner. Code that needs a team must look at m_TieWinner as well.
        EXPECT_EQ(admin.m_TieDecided, 1);
        if (c.winner != none) {
            EXPECT_EQ(admin.GetWinningTeamId(), c.winner);
        }
        EXPECT_TRUE(admin.IsTieSettled());
    }
}

// The first goal already puts the home team ahead 2-1 on aggregate, but in normal time that
// settles nothing. The same call in period 7 ends the tie at once: recording the goal sets the
// winner, without an advance of the period.
TEST_F(PeriodMachine, AGoldenGoalOnAggregateDecidesOnlyInTheFinalLegsExtraTime) {
    MakeSecondLeg(1, 2, {1, 1, 1, 0});
    admin.RecordHomeGoal(101, 30, 0, 0);  // normal time: no golden goal
    EXPECT_EQ(admin.m_GoldenGoalWin, 0);
    EXPECT_EQ(admin.m_TieWinner, MatchAdmin::kNoTieWinner);
    admin.m_Period = 7;
    admin.RecordHomeGoal(101, 112, 0, 0);
    EXPECT_EQ(admin.m_GoldenGoalWin, 1);
    EXPECT_EQ(admin.m_TieWinner, kHome);
    EXPECT_TRUE(admin.IsTieDecided());
}

TEST_F(PeriodMachine, TheFirstLegAndARoundOfPhase20) {
    // A first leg ends without deciding anything.
    MakeSecondLeg(1, 3, {0, 0, 0, 0});
    // MakeSecondLeg marks the match as the later leg, so both fields are turned back to make it
    // the first.
    admin.m_LaterLegFlag = 0;
    admin.m_LegNumber = 1;
    EXPECT_EQ(PlayBothHalves({2, 0}), 8);
    EXPECT_EQ(admin.m_TieDecided, 0);
    EXPECT_EQ(admin.m_TieWinner, MatchAdmin::kNoTieWinner);
    EXPECT_FALSE(admin.IsTieSettled());
    // The later leg of phase 20 in another kind of round: aggregate, away
    // goals, then extra time and penalties.
    SetUp();
    MakeSecondLeg(0, 0, {1, 1, 1, 0});
    // Set after MakeSecondLeg, which makes the round a knockout.
    admin.m_RoundType = 1;
    admin.m_RoundPhase = 20;
    EXPECT_EQ(PlayBothHalves({1, 1}), 6);
    // Both rules were 0 before the match, so the machine filled them in itself on reaching the end
    // of normal time: away goals count, and a level tie goes to extra time and then penalties.
    EXPECT_EQ(admin.m_MultiLegWinnerRule, 1);
    EXPECT_EQ(admin.m_MultiLegDrawRule, 3);
}

// The points of a leg are added to those already held: 3 for a win in normal time, 2 in extra time
// or on penalties, 1 each for a draw. From 2-1 a shoot-out win gives 4-1 and reaches the 4 needed,
// while from 1-1 an extra-time win gives 3 and another leg follows. Level at 3-3 after the last
// leg, draw rule 1 sends the tie to the shoot-out, so it is marked decided while the winner is
// still open.
TEST_F(PeriodMachine, TheFirstToThePointsToWinTakesTheTie) {
    struct Case {
        const char* name;
        int legNumber, legs, pointsToWin;
        std::uint16_t tiePoints[2];
        Score score, shootout;
        // Tells DecideTie that extra time was played, so that a lead earns the 2 points of extra
        // time and not the 3 of normal time.
        int extraTime;
        std::uint16_t expectPoints[2];
        int decided, nextLeg, period;
        unsigned winner;
    };
    const Case cases[] = {
        {"a first-leg win", 1, 3, 3, {0, 0}, {2, 0}, {}, 0, {3, 0}, 1, 0, 8, kHome},
        {"a first-leg draw", 1, 3, 3, {0, 0}, {1, 1}, {}, 0, {1, 1}, 0, 1, 8, MatchAdmin::kNoTieWinner},
        {"a win in extra time", 2, 3, 4, {1, 1}, {1, 2}, {}, 1, {1, 3}, 0, 1, 8, MatchAdmin::kNoTieWinner},
        {"a shoot-out", 2, 3, 4, {2, 1}, {1, 1}, {4, 3}, 1, {4, 1}, 1, 0, 8, kHome},
        {"level after the last leg", 3, 3, 4, {2, 2}, {0, 0}, {}, 0, {3, 3}, 1, 0, 9, MatchAdmin::kNoTieWinner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        MakeSecondLeg(3, 1, {0, 0, 0, 0});
        admin.m_LegNumber = std::uint8_t(c.legNumber);
        admin.m_Legs = std::uint8_t(c.legs);
        admin.m_PointsToWin = std::uint8_t(c.pointsToWin);
        admin.m_NormalTimeWinPoints = 3;
        admin.m_ExtraTimeWinPoints = 2;
        admin.m_PenaltiesWinPoints = 2;
        admin.m_TiePoints[0] = c.tiePoints[0];
        admin.m_TiePoints[1] = c.tiePoints[1];
        admin.m_ExtraTimeFlag = std::uint8_t(c.extraTime);
        SetScore(c.score);
        admin.m_ShootoutGoals[0] = std::uint16_t(c.shootout.home);
        admin.m_ShootoutGoals[1] = std::uint16_t(c.shootout.away);
        admin.m_Period = 8;
        // Called directly on a match that is over, so the points are counted exactly once. The
        // last case shows that it can also move the period, from 8 on to 9.
        admin.DecideTie();
        EXPECT_EQ(admin.m_TiePoints[0], c.expectPoints[0]);
        EXPECT_EQ(admin.m_TiePoints[1], c.expectPoints[1]);
        EXPECT_EQ(admin.m_TieDecided, c.decided);
        EXPECT_EQ(admin.m_NextLegNeeded, c.nextLeg);
        EXPECT_EQ(admin.m_Period, c.period);
        EXPECT_EQ(admin.m_TieWinner, c.winner);
    }
    // Through the machine: the later leg of two after a first-leg draw.
    SetUp();
    MakeSecondLeg(3, 1, {0, 0, 0, 0});
    admin.m_PointsToWin = 3;
    admin.m_TiePoints[0] = admin.m_TiePoints[1] = 1;
    SetScore({0, 1});
    // Asked before the match ends, so it has to reckon with the present score: 1 point held and 3
    // for the win.
    EXPECT_TRUE(admin.IsTieDecided());  // the away team would reach 4
    admin.AdvanceMatchPeriod();
    EXPECT_EQ(admin.AdvanceMatchPeriod(), 8);
    EXPECT_EQ(admin.m_TieWinner, kAway);
}

// ---- goals needed

TEST_F(PeriodMachine, GoalsNeededSoAsNotToBeBehind) {
    struct Case {
        const char* name;
        int legFlag, winnerRule;
        std::vector<int> earlier;
        // With 3 points to win, a draw is enough for a team that holds 2. The other team must
        // therefore win: at 0-0 it needs one goal, at 0-1 two, and at 2-0 the away team needs
        // three.
        std::uint16_t tiePoints[2];
        Score score;
        int home, away;
    };
    const Case cases[] = {
        {"single match", 0, 0, {0, 0, 0, 0}, {0, 0}, {0, 2}, 2, 0},
        {"single match, level", 0, 1, {3, 0, 0, 0}, {0, 0}, {1, 1}, 0, 0},
        // First leg 2-1 away from home: one goal brings the home team level
        // on aggregate and ahead on away goals.
        {"aggregate, ahead on away goals", 1, 1, {1, 2, 1, 0}, {0, 0}, {0, 0}, 1, 0},
        // First leg 0-1 away, then an away goal at home: two to draw level,
        // a third for the away goals.
        {"aggregate, behind on away goals (home)", 1, 1, {0, 1, 0, 0}, {0, 0}, {0, 1}, 3, 0},
        {"aggregate, no away goals rule", 1, 2, {0, 1, 0, 0}, {0, 0}, {0, 1}, 2, 0},
        // First leg 1-3 at home: two away goals bring the away team level on
        // aggregate but still behind on away goals.
        {"aggregate, behind on away goals (away)", 1, 1, {3, 1, 3, 0}, {0, 0}, {0, 0}, 0, 3},
        // Points: the away team is one point from the tie.
        {"points, level", 1, 3, {0, 0, 0, 0}, {1, 2}, {0, 0}, 1, 0},
        {"points, behind", 1, 3, {0, 0, 0, 0}, {1, 2}, {0, 1}, 2, 0},
        {"points, leading", 1, 3, {0, 0, 0, 0}, {2, 1}, {2, 0}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        MakeSecondLeg(c.winnerRule, 3, c.earlier);
        // MakeSecondLeg set this flag to 1. With 0 the earlier goals are still stored but must not
        // count, as in the second case, where a 3-0 from before changes nothing.
        admin.m_LegFlag = std::uint8_t(c.legFlag);
        admin.m_PointsToWin = 3;
        admin.m_TiePoints[0] = c.tiePoints[0];
        admin.m_TiePoints[1] = c.tiePoints[1];
        SetScore(c.score);
        EXPECT_EQ(admin.GetGoalsNeeded(0), c.home);
        EXPECT_EQ(admin.GetGoalsNeeded(1), c.away);
        // There are two sides, 0 and 1. Another number needs no goals and must not be used to look
        // up a score.
        EXPECT_EQ(admin.GetGoalsNeeded(2), 0);
    }
}

// ---- the penalty shoot-out

TEST_F(PeriodMachine, TheShootoutEndsOnceTheTrailingSideCannotCatchUp) {
    struct Case {
        const char* name;
        int firstKicker;
        // Five rounds, then sudden death. At 3-0 after five kicks the second side can still reach
        // 3, and its miss with the sixth leaves it two kicks short of that. At 6-5 after eleven
        // kicks nothing is decided, because the second side still has its kick of that round.
        std::string kicks;  // in kicking order: 1 scored, 0 missed
        int decidedAfter;   // kicks taken when it is decided; 0 never
        int winner;
    };
    const Case cases[] = {
        {"home first, 3-0 then a miss", 0, "101010", 6, 0},
        {"away first, 3-0 then a miss", 1, "101010", 6, 1},
        {"2-1 after three rounds", 0, "101001", 0, -1},
        {"sudden death: the second kicker misses", 0, "111111111110", 12, 0},
        {"sudden death: the second kicker wins it", 0, "111111111101", 12, 1},
        {"sudden death: level after both", 0, "11111111111111", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        admin.m_FirstKicker = std::int16_t(c.firstKicker);
        admin.m_LastKicker = std::int16_t(1 - c.firstKicker);
        int decidedAfter = 0;
        for (std::size_t k = 0; k < c.kicks.size(); ++k) {
            int peekSide = -1, peekRound = -1, side = -1, round = -1;
            // With true the kick is looked at but not taken. The real call after it must give the
            // same side and round, which fails if the look moved the order on.
            admin.GetNextPenaltyKick(&peekSide, &peekRound, true);
            admin.GetNextPenaltyKick(&side, &round, false);
            EXPECT_EQ(peekSide, side);
            EXPECT_EQ(peekRound, round);
            // The sides take turns from the first kicker on and the round counts pairs of kicks
            // from 0, so kick index 7 belongs to round 3.
            EXPECT_EQ(side, (c.firstKicker + int(k)) % 2);
            EXPECT_EQ(round, int(k) / 2);
            if (c.kicks[k] == '1') ++admin.m_ShootoutGoals[side];
            // The first kick that yields a winner is kept, and the later ones do not move it.
            // While the shoot-out is open the winner reads -1.
            if (decidedAfter == 0 && admin.GetPenaltyShootoutWinner() != -1) decidedAfter = int(k) + 1;
        }
        EXPECT_EQ(decidedAfter, c.decidedAfter);
        EXPECT_EQ(admin.GetPenaltyShootoutWinner(), c.winner);
    }
    // The goals are passed in and not read from the record. A level score decides nothing, however
    // many kicks have been taken.
    EXPECT_FALSE(admin.IsShootoutDecided(2, 2));
}

// The expected side is found by making the same draw from the same seed, where a value above 49
// means the away team. The number drawn after it is remembered too: if the reset drew more or less
// than once, the sequence would be shifted and the last comparison would fail.
TEST_F(PeriodMachine, TheFirstKickerIsDrawnOnceAtTheReset) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        MathUtil::SetSeed(seed);
        const int away = MathUtil::IntFastRand(100) > 49 ? 1 : 0;
        const std::uint32_t next = MathUtil::IntFastRand(1000);
        MathUtil::SetSeed(seed);
        admin.ResetMatchRecord();
        EXPECT_EQ(admin.m_FirstKicker, away);
        EXPECT_EQ(admin.m_LastKicker, 1 - away);
        // No kick has been taken yet. The first one is reported as round 0.
        EXPECT_EQ(admin.m_KickRound, -1);
        EXPECT_EQ(MathUtil::IntFastRand(1000), next);
    }
}

}  // namespace
