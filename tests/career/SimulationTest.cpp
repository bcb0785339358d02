// The match simulation: its parameter file, the forced results and the
// human knockout rule, the shoot-out and golden goal, and the rules of the
// players' records, on a match without teams or with a made-up player.
#include "career/MatchSimulation.h"

#include "CareerDoc.h"
#include "MatchAdminFixture.h"
#include "foundation/MathUtil.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/StatsRecords.h"
#include "gamedata/records/Date.h"
#include "gamedata/records/SeasonAdmin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using PMS = PlayerMatchStats;
using admintest::kAway;
using admintest::kHome;

// The match set-up of the administration's tests, on gMatchAdmin.
class SimulationTest : public admintest::AdminTest {
protected:
    // Some tests call this again by hand to start a new case. It replaces gMatchAdmin and sim, so
    // the human team, the round type and any parameter of a case must be set after it. The
    // parameters are given here in code, without a file, and can only be filled in once sim is
    // fresh.
    void SetUp() override {
        admintest::AdminTest::SetUp();
        gMatchAdmin = MatchAdmin();
        gMatchAdmin.Initialise(MatchAdmin::kNoMatch);
        sim = MatchSimulation();
        SimulationProbabilities& p = sim.GetParams();
        p.m_DrawFactor = 4.0f;
        p.m_GoalVariance = 1.0f;
        p.m_MaxVariance = 0.8f;
        p.m_HomeNudgeFactor = p.m_AwayNudgeFactor = 10.0f;
        p.m_GoalScorerDefence = 10;
        p.m_GoalScorerMidfield = 30;
        p.m_GoalScorerAttack = 60;
    }
    void Human(unsigned team) { gSeason.SetHumanTeams({std::uint16_t(team)}); }
    std::string Score() const {
        return std::to_string(gMatchAdmin.m_HomeGoals) + "-" + std::to_string(gMatchAdmin.m_AwayGoals);
    }
    MatchSimulation sim;
    SimulationContext context;
};

// LOW_DETAIL is left out altogether, MEDIUM_DETAIL lacks keys such as DRAW_FACTOR, and GOALS has
// only its STRIKER, so both kinds of gap can be tested.
const char kParams[] =
    "<SIMULATION_PROBABILITIES><MEDIUM_DETAIL><MAX_VARIANCE>0.75</MAX_VARIANCE><FOUL_WEIGHT>20</FOUL_WEIGHT>"
    "<GOAL_SCORER_ATTACK>60</GOAL_SCORER_ATTACK><GOAL_VARIANCE>1.25</GOAL_VARIANCE></MEDIUM_DETAIL>"
    "<BASIC_MATCH_STATS><GOALS><STRIKER>0.9</STRIKER></GOALS></BASIC_MATCH_STATS></SIMULATION_PROBABILITIES>";

TEST(SimulationParams, MissingSectionsAndKeysReadAsZero) {
    careertest::Doc doc(kParams);
    SimulationProbabilities p;
    // Set to something other than zero beforehand, so that a zero afterwards proves the reader
    // wrote it and did not just skip the field.
    p.m_ExtraTimeProbability = 99;  // the file has no LOW_DETAIL
    p.m_DrawFactor = 5.0f;          // nor this key
    testing::internal::CaptureStderr();
    p.ReadRoot(doc.Root());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FLOAT_EQ(p.m_MaxVariance, 0.75f);
    EXPECT_EQ(p.m_FoulWeight, 20);
    EXPECT_FLOAT_EQ(p.m_GoalScorerAttack, 60.0f);
    EXPECT_FLOAT_EQ(p.m_GoalVariance, 1.25f);
    // The first index is the statistic, with goals at 0, and the second the position, with the
    // striker at 5.
    EXPECT_FLOAT_EQ(p.m_BasicAverages[0][5], 0.9f);
    EXPECT_EQ(p.m_ExtraTimeProbability, 0);
    EXPECT_FLOAT_EQ(p.m_DrawFactor, 0.0f);
    EXPECT_FLOAT_EQ(p.m_BasicAverages[1][5], 0.0f);
    // One line for the missing section, one per missing key of a present one.
    EXPECT_NE(log.find("no LOW_DETAIL"), std::string::npos);
    // An absent section is reported once as a whole; its keys are not listed one by one.
    EXPECT_EQ(log.find("LOW_DETAIL EXTRA"), std::string::npos);
    EXPECT_NE(log.find("MEDIUM_DETAIL DRAW_FACTOR"), std::string::npos);
    EXPECT_NE(log.find("GOALS KEEPER"), std::string::npos);

    // A missing file reads as all zero, once.
    SimulationProbabilities none;
    testing::internal::CaptureStderr();
    none.ReadXml("NoSuchFile.xml");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("missing"), std::string::npos);
    // The flag is set even though no file was found, and the values stay at zero.
    EXPECT_TRUE(none.m_Loaded);
    EXPECT_FLOAT_EQ(none.m_GoalVariance, 0.0f);
}

TEST(SimulationParams, SmallOperations) {
    EXPECT_FLOAT_EQ(MatchSimulation::RoundToNearest(2.5f), 3.0f);
    // Halves go up, towards positive infinity, not away from zero: -2.5 gives -2, where std::round
    // would give -3.
    EXPECT_FLOAT_EQ(MatchSimulation::RoundToNearest(-2.5f), -2.0f);
    EXPECT_FLOAT_EQ(MatchSimulation::RoundToNearest(1.49f), 1.0f);
    // Even with every input at zero a tackle keeps a small chance, 100 / 51 or about 1.96 %; large
    // inputs stop at 100.
    EXPECT_FLOAT_EQ(MatchSimulation::GetTackleSuccess(0, 0, 0), 1.0f / 51.0f * 100.0f);
    EXPECT_FLOAT_EQ(MatchSimulation::GetTackleSuccess(200, 0, 0), 100.0f);
    for (int i = 0; i < 50; ++i) {
        // The names tell who is asking, not who is found: player 9 draws an opponent from 1 to 4,
        // player 3 from 9 and 10, player 6 from 5 to 8. The draw is random, hence the repeats.
        const int attacker = MatchSimulation::PickOpponentIndex(9);
        const int defender = MatchSimulation::PickOpponentIndex(3);
        const int midfielder = MatchSimulation::PickOpponentIndex(6);
        EXPECT_TRUE(attacker >= 1 && attacker <= 4);
        EXPECT_TRUE(defender == 9 || defender == 10);
        EXPECT_TRUE(midfielder >= 5 && midfielder <= 8);
    }
}

TEST_F(SimulationTest, ForcedResultsAndTheHumanKnockoutRule) {
    struct Case {
        int roundType, legFlag, legNumber, legs, winnerRule;
        unsigned human;
        // Goals from the earlier leg, counted for the sides as they stand in this match. In the
        // fourth case home brings 3 and away 1, so 0-3 makes it 3-4 on aggregate and the human
        // home side goes out by one.
        int earlierHome, earlierAway;
        const char* score;
    } cases[] = {
        {2, 0, 0, 0, 0, kHome, 0, 0, "0-2"},   // a single knockout match
        {2, 0, 0, 0, 0, kAway, 0, 0, "2-0"},
        {2, 1, 1, 2, 1, kHome, 0, 0, "0-10"},  // an earlier leg
        {2, 1, 2, 2, 1, kHome, 3, 1, "0-3"},   // final leg: the other side one ahead on aggregate
        {2, 1, 2, 2, 1, kAway, 1, 4, "4-0"},
        {2, 1, 2, 2, 3, kHome, 0, 0, "0-2"},   // a tie decided by points
    };
    for (const Case& c : cases) {
        // Each case needs a new match, or the score and leg settings of the one before would carry
        // over.
        SetUp();
        Human(c.human);
        gMatchAdmin.m_RoundType = c.roundType;
        gMatchAdmin.m_LegFlag = std::uint8_t(c.legFlag);
        gMatchAdmin.m_LegNumber = std::uint8_t(c.legNumber);
        gMatchAdmin.m_Legs = std::uint8_t(c.legs);
        gMatchAdmin.m_MultiLegWinnerRule = c.winnerRule;
        gMatchAdmin.m_EarlierLegGoals[0] = std::uint16_t(c.earlierHome);
        gMatchAdmin.m_EarlierLegGoals[1] = std::uint16_t(c.earlierAway);
        sim.DecideMatchOutcome(context);
        EXPECT_EQ(Score(), c.score) << c.legNumber << " human " << c.human;
    }
    // A team score of 2 against a drawn 2 ends level, the home side first.
    SetUp();
    // Goals of zero or more are taken as the final score; the test of simulated matches below
    // passes -1 to have them worked out.
    sim.SimulateScore(90, 2, 2);
    EXPECT_EQ(Score(), "2-2");
    SetUp();
    sim.SimulateScore(90, 1, 3);
    EXPECT_EQ(Score(), "1-3");
}

TEST_F(SimulationTest, WinAndLoseListsAndTeamScores) {
    Human(kHome);
    // 255 covers the match of this fixture, which was initialised from kNoMatch. The listed human
    // side gets exactly 6 goals and the other at most 4, so the margin is at least two.
    gSeason.AddCompToWinEachMatchOf(255);
    sim.DecideMatchOutcome(context);
    EXPECT_EQ(gMatchAdmin.m_HomeGoals, 6);
    EXPECT_LT(gMatchAdmin.m_AwayGoals, 5);
    SetUp();
    Human(kHome);
    gSeason.AddCompToLoseEachMatchOf(255);
    sim.DecideMatchOutcome(context);
    EXPECT_EQ(gMatchAdmin.m_AwayGoals, 6);
    EXPECT_LT(gMatchAdmin.m_HomeGoals, 5);
}

TEST_F(SimulationTest, ShootoutIsNeverLevelAndGoldenGoalFavoursTheComputer) {
    for (int seed = 1; seed <= 200; ++seed) {
        // A seed for each round makes a failure repeatable. The match is not reset between rounds,
        // so the ranges below also show that each shoot-out replaces the last score and does not
        // add to it.
        SeedSeasonRand(seed);
        sim.SimulatePenaltyShootout();
        const int home = gMatchAdmin.m_ShootoutGoals[0], away = gMatchAdmin.m_ShootoutGoals[1];
        EXPECT_NE(home, away);
        EXPECT_TRUE(away >= 3 && away <= 5) << away;
        // The home range is one wider: 6-5 can occur, 5-6 cannot.
        EXPECT_TRUE(home >= 3 && home <= 6) << home;
    }
    // Even a period of no length yields the deciding goal, and it goes to the side that is not
    // human, here the home side.
    for (int length : {0, 1, 15}) {
        SetUp();
        Human(kAway);
        gMatchAdmin.m_RoundType = 2;
        sim.SimulateGoldenGoalPeriod(context, length);
        EXPECT_EQ(Score(), "1-0");
    }
}

TEST_F(SimulationTest, HumanNeverWinsOnceThreeMatchesWereSimulated) {
    // From this count on the human side may still draw, so the check below is for no more goals
    // than the other side, not for fewer.
    gSeason.m_SimulatedMatchCount = 3;
    for (unsigned human : {kHome, kAway}) {
        Human(human);
        for (int n = 0; n < 100; ++n) {
            gMatchAdmin.Initialise(MatchAdmin::kNoMatch);
            // Strengths are worked out before the score is drawn from them. Without teams every
            // line has strength zero, which must not end in a division by zero.
            sim.ComputeTeamStrengths(nullptr, nullptr);
            sim.SimulateScore(90, -1, -1);
            const int own = human == kHome ? gMatchAdmin.m_HomeGoals : gMatchAdmin.m_AwayGoals;
            const int other = human == kHome ? gMatchAdmin.m_AwayGoals : gMatchAdmin.m_HomeGoals;
            EXPECT_LE(own, other);
        }
    }
    // Lines without players have no strength and nothing becomes NaN.
    for (int side = 0; side < 2; ++side)
        for (int line = 0; line < 3; ++line) EXPECT_EQ(sim.GetLineStrength(side, line), 0.0f);
}

// A made-up player: every ability 50, composure as given.
AbilityStats Player(int positionClass, int composure) {
    AbilityStats a{};
    a.m_Bytes[0] = std::uint8_t(positionClass);
    a.SetRating(5000);
    for (int i = 0; i < AbilityStats::kStats; ++i) a.Stats()[i] = 50;
    // Written after the loop, which has just set this entry to 50 like the others.
    a.Stats()[20] = std::uint8_t(composure);
    return a;
}

TEST_F(SimulationTest, FoulsFollowComposureAndWeight) {
    SimulationProbabilities& p = sim.GetParams();
    p.m_AvDefenderTacklesMade = 40;
    // Both tests of fouls and cards use a composure of only 10, despite the name here; that and
    // the weight decide whether a lost tackle becomes a foul.
    const AbilityStats calm = Player(1, 10), opponent = Player(5, 90);
    struct Case {
        int weight;
        // With a weight of 20 the fouls must equal the tackles lost; with 0 there must be none,
        // however many were lost.
        bool everyLostTackle;
    } cases[] = {{20, true}, {0, false}};
    for (const Case& c : cases) {
        p.m_FoulWeight = std::uint8_t(c.weight);
        for (int n = 0; n < 20; ++n) {
            PlayerMatchStats record;
            record.Clear();
            unsigned shots = 0;
            sim.GeneratePlayerMatchStats(&calm, &record, &opponent, shots, 50);
            const unsigned lost = record.GetStatByType(PMS::STAT_TACKLES_LOST);
            EXPECT_EQ(record.GetStatByType(PMS::STAT_FOULS), c.everyLostTackle ? lost : 0u) << c.weight;
        }
    }
}

TEST_F(SimulationTest, CardsStopAtTheSendingsOffCap) {
    SimulationProbabilities& p = sim.GetParams();
    p.m_AvDefenderTacklesMade = 60;
    p.m_FoulWeight = 100;     // every lost tackle a foul
    p.m_YellowProbability = 1;  // every foul booked
    p.m_RedProbability = 1;
    const AbilityStats player = Player(1, 10), opponent = Player(5, 90);
    // Booked players fouling: each is sent off with his second yellow card
    // until the period's count of two is reached.
    sim.SimulateScore(0, 0, 0);  // resets the period's counters
    // The number of lost tackles is random, so a round may pass without a foul or a card. Twenty
    // rounds leave room to reach two sendings-off, and the loop stops as soon as it does.
    for (int n = 0; n < 20 && sim.GetSendingsOffCount() < 2; ++n) {
        PlayerMatchStats record;
        record.Clear();
        record.SetStatByType(PMS::STAT_YELLOW_CARDS, 1);
        unsigned shots = 0;
        sim.GeneratePlayerMatchStats(&player, &record, &opponent, shots, 50);
        if (record.GetStatByType(PMS::STAT_FOULS) != 0) {
            EXPECT_EQ(record.GetStatByType(PMS::STAT_SECOND_YELLOW_SENDINGS_OFF), 1u);
        }
    }
    EXPECT_EQ(sim.GetSendingsOffCount(), 2);
    PlayerMatchStats record;
    record.Clear();
    record.SetStatByType(PMS::STAT_YELLOW_CARDS, 1);
    unsigned shots = 0;
    sim.GeneratePlayerMatchStats(&player, &record, &opponent, shots, 50);
    // Only the card he came with remains. One more would mean a sending-off, so at the cap the
    // booking itself is dropped, although every foul would otherwise be booked.
    EXPECT_EQ(record.GetStatByType(PMS::STAT_YELLOW_CARDS), 1u);
    EXPECT_EQ(record.GetStatByType(PMS::STAT_SECOND_YELLOW_SENDINGS_OFF), 0u);
    EXPECT_EQ(record.GetStatByType(PMS::STAT_RED_CARDS), 0u);
}

TEST_F(SimulationTest, StrikersShootAtLeastTheirGoals) {
    SimulationProbabilities& p = sim.GetParams();
    p.m_AvAttackerShotsMade = 0;
    p.m_ShotVariance = 3;
    p.m_ShotsAverageShift = 100;  // hardly a shot on target by accuracy
    const AbilityStats striker = Player(5, 50), opponent = Player(1, 50);
    for (int n = 0; n < 30; ++n) {
        PlayerMatchStats record;
        record.Clear();
        // The goals must be in the record before the shots are generated, since they set the
        // minimum: with an average of 0 shots and hardly any accuracy, two goals still require two
        // shots on target.
        record.SetStatByType(PMS::STAT_GOALS, 2);
        unsigned shots = 0;
        sim.GeneratePlayerMatchStats(&striker, &record, &opponent, shots, 50);
        EXPECT_GE(record.GetStatByType(PMS::STAT_SHOTS_ON_TARGET), 2u);
        // The caller's counter started at zero, so it ends up equal to this one player's shots on
        // target.
        EXPECT_EQ(shots, record.GetStatByType(PMS::STAT_SHOTS_ON_TARGET));
    }
}

}  // namespace
