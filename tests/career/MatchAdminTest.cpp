// The match administration's set-up, goal lists, forfeits and team sums.
#include "MatchAdminFixture.h"

#include "gamedata/MatchPlayersLink.h"
#include "match/TeamFixture.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using admintest::AdminTest;
using admintest::kAway;
using admintest::kHome;
using admintest::Score;

// Checks how MatchAdmin sets itself up without a record, packs and caps its goal lists, hands out
// forfeit goals, closes the players' minutes and sums team statistics. Tests on this fixture work
// on its own admin and write fields directly to reach a state. ForfeitWithTeams and ClosingMinutes
// need line-ups and player data, so they start a match through the team fixture and use the global
// gMatchAdmin instead. PitchDouble feeds the closing of the minutes through MatchPlayersLink,
// which has to be installed before the closing and emptied afterwards.
class MatchAdminTest : public AdminTest {};

TEST_F(MatchAdminTest, AMatchWithoutARecordTakesItsRulesFromTheMatchData) {
    gMatchData.m_GameEndRule = 4;
    // Leftovers of an earlier match. SetUp has already initialised the admin once, so without
    // these values the checks on period, goals and draw rule would pass even if Initialise cleared
    // nothing.
    admin.m_Period = 5;
    admin.m_HomeGoals = 3;
    admin.m_MultiLegDrawRule = 2;
    EXPECT_EQ(admin.Initialise(MatchAdmin::kNoMatch), 1);
    EXPECT_EQ(admin.m_HomeTeamId, kHome);
    EXPECT_EQ(admin.m_AwayTeamId, kAway);
    EXPECT_EQ(admin.m_GameEndRule, 4);
    EXPECT_EQ(admin.m_ReplayGameEndRule, 1);
    EXPECT_EQ(admin.m_MultiLegDrawRule, 0);
    EXPECT_EQ(admin.m_ExtraTimeHalfLength, 15);
    EXPECT_EQ(admin.m_RoundType, 1);
    EXPECT_EQ(admin.m_RoundPhase, 13);
    EXPECT_EQ(admin.m_CompetitionId, 255);
    EXPECT_EQ(admin.m_Simulated, 1);
    // A fresh period state is the first half: nothing is advanced at kick-off.
    EXPECT_EQ(admin.m_Period, 1);
    EXPECT_EQ(admin.m_NextStep, 1);
    EXPECT_EQ(admin.m_HomeGoals, 0);
    EXPECT_EQ(admin.m_TieWinner, MatchAdmin::kNoTieWinner);
    EXPECT_FALSE(admin.IsSeasonMatch());

    // A rule out of range in the match data leaves the draw standing; an id
    // with a record is set up as a match without one.
    gMatchData.m_GameEndRule = 12;
    admin.Initialise(7);
    EXPECT_EQ(admin.m_GameEndRule, 1);
    EXPECT_EQ(admin.m_MatchId, MatchAdmin::kNoMatch);
}

TEST_F(MatchAdminTest, AMatchPlayedOutsideASeason) {
    for (int kind : {1, 2, 4}) {
        SCOPED_TRACE("match kind " + std::to_string(kind));
        gMatchData.m_GameMode = kind;
        // Cleared again for each kind, so that the 1s read below were written by this call and not
        // left from the kind before.
        gMatchData.m_FlaresFlag = gMatchData.m_TickerTapeFlag = 0;
        EXPECT_EQ(admin.InitialiseForMatch(MatchAdmin::kNoMatch), kind == 2 ? 50 : 100);
        EXPECT_EQ(admin.m_Simulated, 0);
        EXPECT_EQ(gMatchData.m_FlaresFlag, 1);
        EXPECT_EQ(gMatchData.m_TickerTapeFlag, 1);
    }
    // Every set-up that resets the teams sets such a match up.
    gMatchData.m_GameEndRule = 9;
    gMatchAdmin = MatchAdmin();
    // The leftover goal shows that ResetTeams sets the match up afresh. m_Simulated tells which
    // set-up ran: Initialise alone leaves 1, InitialiseForMatch leaves 0.
    gMatchAdmin.m_HomeGoals = 2;
    gMatchManager.ResetTeams(true);
    EXPECT_EQ(gMatchAdmin.m_GameEndRule, 9);
    EXPECT_EQ(gMatchAdmin.m_HomeTeamId, kHome);
    EXPECT_EQ(gMatchAdmin.m_HomeGoals, 0);
    EXPECT_EQ(gMatchAdmin.m_Simulated, 0);
    // The fixture's SetUp assigns its own admin and not this global, so the changed state is put
    // back by hand.
    gMatchAdmin = MatchAdmin();
}

// A goal's minute is held between 1 and the last minute of its period: 45, 90, 105 for periods 3,
// 4 and 6, and 120 for 5 and 7. Periods 8 and 9 set no upper limit, so 97 stays 97 there, but
// minute 0 still becomes 1.
TEST_F(MatchAdminTest, GoalMinutesAreClampedToThePeriod) {
    const struct {
        int period, minute, clamped;
    } cases[] = {{1, 0, 1}, {1, 47, 45}, {2, 97, 90}, {2, 60, 60}, {3, 110, 105}, {4, 107, 105},
                 {5, 123, 120}, {6, 106, 105}, {7, 121, 120}, {8, 97, 97}, {9, 97, 97}, {9, 0, 1}};
    for (const auto& c : cases) {
        admin.m_Period = c.period;
        EXPECT_EQ(admin.ClampGoalMinute(c.minute), c.clamped) << "minute " << c.minute << " in period " << c.period;
    }
    admin.m_Period = 2;
    admin.RecordHomeGoal(107, 97, 0, 1);
    admin.RecordAwayGoal(205, 0, 1, 0);
    // A goal is packed into one word: the scorer in the low 16 bits, the minute from bit 16, the
    // own-goal mark at bit 24 and the penalty mark at bit 28. The minute is stored after clamping,
    // so 97 in period 2 is kept as 90 and 0 as 1.
    EXPECT_EQ(admin.m_GoalLists[0][0], 107u | 90u << 16 | 1u << 28);
    EXPECT_EQ(admin.m_GoalLists[1][0], 205u | 1u << 16 | 1u << 24);
    EXPECT_EQ(MatchAdmin::GoalMinute(admin.m_GoalLists[0][0]), 90);
    EXPECT_TRUE(MatchAdmin::IsPenaltyGoal(admin.m_GoalLists[0][0]));
    EXPECT_TRUE(MatchAdmin::IsOwnGoal(admin.m_GoalLists[1][0]));
}

// Once the list is full the count stays at 250 and a further goal overwrites the last slot.
// Scorers run from 0 to 250, so slot 249 ends with 250 in place of 249, and nothing spills into
// the home side's count or list.
TEST_F(MatchAdminTest, ASideKeepsAtMost250Goals) {
    for (int i = 0; i < 251; ++i) admin.RecordAwayGoal(short(i), 30, 0, 0);
    EXPECT_EQ(admin.m_AwayGoals, 250);
    EXPECT_EQ(MatchAdmin::GoalScorer(admin.m_GoalLists[1][248]), 248);
    EXPECT_EQ(MatchAdmin::GoalScorer(admin.m_GoalLists[1][249]), 250);  // the 251st
    EXPECT_EQ(admin.m_HomeGoals, 0);
    EXPECT_EQ(admin.m_GoalLists[0][0], 0u);
}

// The side that gives up is passed in, and the other side is brought one goal ahead: 4 against 3
// in a single match. The final leg counts the aggregate: the home team has 3 + 1 = 4, so the away
// team with 1 earlier goal needs 4 now. If it already leads on aggregate, nothing is added. A
// first leg cannot be settled that way and ends on 10 goals, or 3 between two human teams.
TEST_F(MatchAdminTest, ForfeitGoalsGoToTheOtherSide) {
    struct Case {
        const char* name;
        int legFlag, legNumber, legs, winnerRule;
        std::vector<int> earlier;
        Score before;
        int period, nextStep;  // golden goal in force with next step 7 and rule 3
        int seasonOfHumans;
        Score after;
    };
    const Case cases[] = {
        {"a single match led 3-0", 0, 0, 0, 0, {0, 0, 0, 0}, {3, 0}, 2, 2, 0, {3, 4}},
        {"a single match under golden goal", 0, 0, 0, 0, {0, 0, 0, 0}, {1, 1}, 4, 7, 0, {1, 2}},
        {"a first leg", 1, 1, 2, 1, {0, 0, 0, 0}, {1, 0}, 1, 1, 0, {1, 10}},
        {"a first leg between two human teams", 1, 1, 2, 1, {0, 0, 0, 0}, {1, 0}, 1, 1, 1, {1, 3}},
        {"the final leg", 1, 2, 2, 1, {3, 1, 0, 1}, {1, 0}, 2, 2, 0, {1, 4}},
        {"the final leg, the other side ahead", 1, 2, 2, 1, {0, 3, 0, 3}, {1, 0}, 2, 2, 0, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework runs SetUp once per test, not per case. Without this call the goals, the
        // conceded mark and the season state of one case would carry over into the next.
        SetUp();
        admin.m_GameEndRule = 3;
        admin.m_LegFlag = std::uint8_t(c.legFlag);
        admin.m_LegNumber = std::uint8_t(c.legNumber);
        admin.m_Legs = std::uint8_t(c.legs);
        admin.m_MultiLegWinnerRule = c.winnerRule;
        for (int i = 0; i < 4; ++i) admin.m_EarlierLegGoals[i] = std::uint16_t(c.earlier[i]);
        SetScore(c.before);
        admin.m_Period = c.period;
        admin.m_NextStep = c.nextStep;
        if (c.seasonOfHumans != 0) {
            gSeason.m_State = 2;
            gSeason.m_HumanTeamIds = {short(kHome), short(kAway)};
        }
        admin.ConcedeMatch(0);
        EXPECT_EQ(admin.m_HomeGoals, c.after.home);
        EXPECT_EQ(admin.m_AwayGoals, c.after.away);
        EXPECT_EQ(admin.m_Conceded, 1);
        // At minute 90, clamped to the period as every goal is.
        if (c.after.away > c.before.away) {
            // The goals before the forfeit fill the slots below this index, so it is the first one
            // added. Minute 90 is cut to 45 in period 1, while in period 4 it lies below the limit
            // and stays.
            EXPECT_EQ(MatchAdmin::GoalMinute(admin.m_GoalLists[1][c.before.away]), c.period == 1 ? 45 : 90);
        }
    }
    // Under the points rule the period machine is run to the end.
    SetUp();
    admin.m_RoundType = 2;
    admin.m_LegFlag = admin.m_LaterLegFlag = 1;
    admin.m_LegNumber = admin.m_Legs = 2;
    admin.m_MultiLegWinnerRule = 3;
    admin.m_PointsToWin = 3;
    // One goal is enough here, because winner rule 3 counts points for the match and not the
    // aggregate. The call itself also has to move the match to period 8 and name the tie's winner,
    // as no period is advanced by the test.
    admin.AwardForfeitGoals(0);
    EXPECT_EQ(admin.m_AwayGoals, 1);
    EXPECT_EQ(admin.m_Period, 8);
    EXPECT_EQ(admin.m_TieWinner, kAway);
    // Another side gives nothing up.
    SetUp();
    admin.ConcedeMatch(2);
    admin.AwardForfeitGoals(-1);
    EXPECT_EQ(admin.m_Conceded, 0);
    EXPECT_EQ(admin.m_HomeGoals + admin.m_AwayGoals, 0);
}

class ForfeitWithTeams : public teamtest::TeamTest {};

TEST_F(ForfeitWithTeams, TheForfeitGoalIsScoredByTheTenthPlayerPastTheOtherKeeper) {
    teamtest::MakeSheet(gMatchData.m_HomeTeam, 1, 4, 4, 2, teamtest::Squad442(), 100);
    teamtest::MakeSheet(gMatchData.m_AwayTeam, 2, 4, 4, 2, teamtest::Squad442(), 200);
    StartMatch(true);
    // This argument is the side that receives the goal, the reverse of ConcedeMatch and
    // AwardForfeitGoals, which take the side that gives up.
    gMatchAdmin.AwardOneForfeitGoal(1);
    const short scorer = Away().GetPlayer(10, false)->m_PlayerId;
    const short keeper = Home().GetPlayer(0, false)->m_PlayerId;
    EXPECT_EQ(MatchAdmin::GoalScorer(gMatchAdmin.m_GoalLists[1][0]), scorer);
    EXPECT_EQ(Home().GetPlayerData(keeper)->GetStatByType(PlayerMatchStats::STAT_GOALS_CONCEDED), 1u);
    EXPECT_EQ(Away().GetPlayerData(scorer)->GetStatByType(PlayerMatchStats::STAT_GOALS_CONCEDED), 0u);
}

// The match engine's side of closing the minutes, as a test double: the ids
// it lists per side, each with whether he keeps goal.
struct PitchDouble {
    // Static because the link takes plain functions, which can carry no object with them. The
    // lists outlive a test, so a test that installs the double has to fill both sides itself.
    static inline std::vector<std::pair<short, bool>> s_Players[2];
    static bool Running() { return true; }
    static void ForEach(int side, MatchPlayersLink::Visit visit, void* context) {
        for (const auto& [id, keeper] : s_Players[side]) visit(context, id, keeper);
    }
};

class ClosingMinutes : public teamtest::TeamTest {
protected:
    void TearDown() override {
        // The installed table is a local variable of the test body and is gone by now, so the link
        // is emptied before the base class tears the teams down.
        MatchPlayersLink::Install(nullptr);
        TeamTest::TearDown();
    }
    // The looked-up record is used without a null check, so the id must belong to the given team.
    unsigned Stat(TeamManager& team, short id, int type) { return team.GetPlayerData(id)->GetStatByType(type); }
};

TEST_F(ClosingMinutes, TheEngineSaysWhoIsClosedAndWhoKeepsACleanSheet) {
    teamtest::MakeSheet(gMatchData.m_HomeTeam, 1, 4, 4, 2, teamtest::Squad442(), 100);
    teamtest::MakeSheet(gMatchData.m_AwayTeam, 2, 4, 4, 2, teamtest::Squad442(), 200);
    StartMatch(true);
    const short homeKeeper = Home().GetPlayer(0, false)->m_PlayerId;
    const short homeOutfield = Home().GetPlayer(5, false)->m_PlayerId;
    const short awayKeeper = Away().GetPlayer(0, false)->m_PlayerId;
    gMatchAdmin.m_HomeGoals = 1;
    // One step leads into the second half, so the minutes are closed at 90. With the score at 1-0
    // just one of the two keepers has conceded nothing.
    gMatchAdmin.AdvanceMatchPeriod();
    ASSERT_EQ(gMatchAdmin.GetPeriodEndMinute(), 90);

    // No engine, no match: nobody is closed, and the closing still comes
    // when the match does.
    MatchPlayersLink::Install(nullptr);
    gMatchAdmin.FinalisePlayerMinutes();
    EXPECT_EQ(Stat(Home(), homeKeeper, PlayerMatchStats::STAT_MINUTES), 0u);
    EXPECT_EQ(gMatchAdmin.m_MinutesFinalised, 0);

    // An id without a record in the team is passed over.
    PitchDouble::s_Players[0] = {{homeKeeper, true}, {homeOutfield, false}, {short(30000), false}};
    PitchDouble::s_Players[1] = {{awayKeeper, true}};
    const MatchPlayersLink::Calls calls{PitchDouble::Running, PitchDouble::ForEach};
    MatchPlayersLink::Install(&calls);
    gMatchAdmin.FinalisePlayerMinutes();
    for (auto [team, id] : {std::pair{&Home(), homeKeeper}, {&Home(), homeOutfield}, {&Away(), awayKeeper}})
        EXPECT_EQ(Stat(*team, id, PlayerMatchStats::STAT_MINUTES), 90u) << id;
    // The away side scored nothing: the home keeper alone keeps a clean sheet.
    EXPECT_EQ(Stat(Home(), homeKeeper, PlayerMatchStats::STAT_CLEAN_SHEETS), 1u);
    EXPECT_EQ(Stat(Home(), homeOutfield, PlayerMatchStats::STAT_CLEAN_SHEETS), 0u);
    EXPECT_EQ(Stat(Away(), awayKeeper, PlayerMatchStats::STAT_CLEAN_SHEETS), 0u);

    // Once per match.
    Home().GetPlayerData(homeOutfield)->SetStartMinute(60);
    // The start minute is held in the same statistic as the minutes played, which is why 60 reads
    // back. A second closing would have turned it into 90 - 60 = 30.
    gMatchAdmin.FinalisePlayerMinutes();
    EXPECT_EQ(Stat(Home(), homeOutfield, PlayerMatchStats::STAT_MINUTES), 60u);
}

TEST_F(MatchAdminTest, TeamSumsAndPercentages) {
    PlayerMatchStats* a = admin.AddPlayerRecord(101, 0);
    PlayerMatchStats* b = admin.AddPlayerRecord(102, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(admin.AddPlayerRecord(103, 2), nullptr);
    EXPECT_EQ(a->GetTeamId(), kHome);
    for (auto get : {&MatchAdmin::GetTeamPassCompletion, &MatchAdmin::GetTeamShotAccuracy,
                     &MatchAdmin::GetTeamCrossSuccess, &MatchAdmin::GetTeamDribbleSuccess,
                     &MatchAdmin::GetTeamTackleSuccess, &MatchAdmin::GetTeamShotsOnTarget})
        EXPECT_EQ((admin.*get)(0), 0);  // nothing counted yet: 0, not a division by 0
    a->SetStatByType(PlayerMatchStats::STAT_GOOD_PASSES, 5);
    b->SetStatByType(PlayerMatchStats::STAT_GOOD_PASSES, 3);
    b->SetStatByType(PlayerMatchStats::STAT_BAD_PASSES, 4);
    a->SetStatByType(PlayerMatchStats::STAT_SHOTS_ON_TARGET, 1);
    b->SetStatByType(PlayerMatchStats::STAT_SHOTS_OFF_TARGET, 2);
    a->SetStatByType(PlayerMatchStats::STAT_SECOND_YELLOW_SENDINGS_OFF, 1);
    b->SetStatByType(PlayerMatchStats::STAT_RED_CARDS, 1);
    // Percentages are cut, not rounded: 8 of 12 is 66.7 and gives 66, and 1 shot of 3 gives 33.
    EXPECT_EQ(admin.GetTeamPassCompletion(0), 66);  // 8 of 12
    EXPECT_EQ(admin.GetTeamShotAccuracy(0), 33);
    EXPECT_EQ(admin.GetTeamShotsOnTarget(0), 1);
    EXPECT_EQ(admin.GetTeamSendingsOff(0), 2);
    EXPECT_EQ(admin.GetTeamPassCompletion(1), 0);
    // Fouls over the records in use, or over all 26.
    admin.m_PlayerRecords[0].m_Records[5].SetStatByType(PlayerMatchStats::STAT_FOULS, 2);
    a->SetStatByType(PlayerMatchStats::STAT_FOULS, 1);
    // Two records were added, so slot 5, written directly, is not in use. Its 2 fouls are left out
    // of the first sum and make the second 1 + 2 = 3.
    EXPECT_EQ(admin.GetTeamFouls(0), 1);
    EXPECT_EQ(admin.GetTeamFoulsAllSlots(0), 3);
}

// The minutes are the difference of the two, 90 - 60 = 30, but at least 1: a player who comes on
// and goes off at 45 is credited with one minute.
TEST_F(MatchAdminTest, MinutesPlayedCountFromTheMinuteAPlayerCameOn) {
    const struct {
        int on, off;
        unsigned played;
    } cases[] = {{0, 90, 90}, {60, 90, 30}, {45, 45, 1}, {0, 120, 120}};
    for (const auto& c : cases) {
        PlayerMatchStats record;
        record.Clear();
        record.SetStartMinute(c.on);
        record.SetMinutesPlayedUntil(c.off);
        EXPECT_EQ(record.GetStatByType(PlayerMatchStats::STAT_MINUTES), c.played) << c.on << " to " << c.off;
    }
}

TEST_F(MatchAdminTest, TheWinningTeam) {
    SetScore({1, 1});
    EXPECT_EQ(admin.GetWinningTeamId(), kAway);  // a draw yields the away team
    SetScore({2, 1});
    EXPECT_EQ(admin.GetWinningTeamId(), kHome);
    admin.m_ShootoutGoals[0] = 3;
    admin.m_ShootoutGoals[1] = 4;
    // The shoot-out outranks the goals: the home team still leads 2-1, yet 3-4 on penalties gives
    // the match to the away team.
    EXPECT_EQ(admin.GetWinningTeamId(), kAway);
    // The shoot-out is levelled again so that it no longer decides. The score is still 2-1 to the
    // home team, so the away team can now come from m_TieWinner alone.
    admin.m_ShootoutGoals[0] = admin.m_ShootoutGoals[1] = 0;
    admin.m_LegFlag = 1;
    admin.m_TieWinner = kAway;
    EXPECT_EQ(admin.GetWinningTeamId(), kAway);
    // A final decided by this match.
    SetUp();
    admin.m_RoundType = 2;
    admin.m_RoundPhase = 16;
    admin.m_FinalStage = 1;
    EXPECT_TRUE(admin.IsFinalStageRound());
    EXPECT_FALSE(admin.IsTrophyDecidedByMatch());
    // The round alone does not decide the trophy. The match has to be played to its end first,
    // which a 2-1 lead after both halves brings about.
    PlayBothHalves({2, 1});
    EXPECT_TRUE(admin.IsTrophyDecidedByMatch());
}

}  // namespace
