// The team manager and the match manager: preparation, the bench, takers,
// line-up edits, the substitution records, injuries and dismissals.
#include "TeamFixture.h"

#include "gamedata/records/Match.h"
#include "gamedata/records/PlayerMatchStats.h"
#include "foundation/EventManager.h"

#include <algorithm>

using namespace teamtest;

namespace {

class TeamManagerTest : public TeamTest {
protected:
    void SetUp() override {
        TeamTest::SetUp();
        MakeSheet(gMatchData.m_HomeTeam, 1, 4, 4, 2, Squad442(), 100);
        MakeSheet(gMatchData.m_AwayTeam, 2, 4, 4, 2, Squad442(), 200);
    }
    static short Id(const TeamManager& team, int index, bool squadOrder = false) {
        const StaticPlayerData* p = team.GetPlayer(index, squadOrder);
        return p != nullptr ? p->m_PlayerId : short(-1);
    }
    static int PositionOf(const TeamManager& team, short id) { return team.GetPlayer(id)->GetAbilityPosition(); }
    static void SendOff(TeamManager& team, short id) {
        team.GetPlayerData(id)->SetStatByType(PlayerMatchStats::STAT_RED_CARDS, 1);
    }
    static int Pending(TeamManager& team) { return int(team.GetPendingSubstitutions().size()); }
};

TEST_F(TeamManagerTest, BenchOfASixteenPlayerSquadReadsKeeperDefenderMidfielderForwards) {
    gMatchData.m_MatchSquadSize = 16;
    gIsOutGame = true;
    gMatchManager.InitTeamsFromMatchData();
    std::vector<int> bench;
    for (int slot = 11; slot < 20; ++slot) bench.push_back(gMatchData.m_HomeTeam.m_Squad[slot].GetAbilityPosition());
    // The thirds rule ((16 - 11) / 3 = 1): keeper, one defender, one
    // midfielder, then forwards; the reserves a defender first, then
    // midfielders, then forwards.
    EXPECT_EQ(bench, (std::vector<int>{GK, CD, CM, ST, ST, WD, CM, WM, ST}));
    EXPECT_EQ(Home().GetMatchSquadSize(), 16);
    // The eleven stay as they were.
    for (int slot = 0; slot < 11; ++slot) EXPECT_EQ(gMatchData.m_HomeTeam.m_Squad[slot].m_PlayerId, 100 + slot);
}

TEST_F(TeamManagerTest, ComputerTeamReplacesInjuredAndSuspendedStarters) {
    gSeasonStatistics.AddInjury(102, 9);  // a central defender
    // A midfielder sent off (two points) in the league's booking scope: one match.
    gSeasonStatistics.AddSuspension(106, 2, 1, false);
    gIsOutGame = true;
    gMatchManager.InitTeamsFromMatchData();
    EXPECT_GE(gMatchData.m_HomeTeam.FindSlot(102), 11);
    EXPECT_GE(gMatchData.m_HomeTeam.FindSlot(106), 11);
    EXPECT_EQ(gMatchData.m_HomeTeam.FindSlot(109), 9);
    const int defender = gMatchData.m_HomeTeam.m_Squad[2].GetAbilityPosition();
    const int midfielder = gMatchData.m_HomeTeam.m_Squad[6].GetAbilityPosition();
    EXPECT_TRUE(defender == CD || defender == WD);
    EXPECT_TRUE(midfielder == CM || midfielder == WM);
    EXPECT_TRUE(Home().IsPlayerBarredForNextMatch(106));
    gMatchData.m_GameMode = 4;
    EXPECT_FALSE(Home().IsPlayerBarredForNextMatch(106));
    // In a match nobody is barred, and only the match's injuries count.
    gIsOutGame = false;
    gMatchData.m_GameMode = 1;
    EXPECT_FALSE(Home().IsPlayerBarredForNextMatch(106));
    EXPECT_FALSE(Home().IsPlayerUnavailable(102));
}

TEST_F(TeamManagerTest, LineupOrderRefusalsAndCommit) {
    StartMatch(false);
    std::uint8_t order[11] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 10, 9};
    std::uint8_t tooBig[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11};
    std::uint8_t repeated[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9};
    EXPECT_EQ(Home().SetLineupOrder(tooBig, false), 0);
    EXPECT_EQ(Home().SetLineupOrder(repeated, false), 0);
    EXPECT_FALSE(Home().HasLineupChanged());
    ASSERT_EQ(Home().SetLineupOrder(order, false), 1);
    EXPECT_TRUE(gMatchManager.HasPendingTeamChange());
    EXPECT_EQ(Lineup(Home()), (std::vector<short>{100, 102, 101, 103, 104, 105, 106, 107, 108, 110, 109}));
    // Squad order follows only at the commit.
    EXPECT_EQ(Id(Home(), 1, true), 101);
    Home().CommitLineupOrder();
    EXPECT_EQ(Id(Home(), 1, true), 102);
    EXPECT_EQ(Id(Home(), 10, true), 109);
    EXPECT_FALSE(Home().HasLineupChanged());

    // The inverse form: the player at i goes to slot order[i].
    std::uint8_t rotate[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0};
    ASSERT_EQ(Home().SetLineupOrder(rotate, true), 1);
    EXPECT_EQ(Id(Home(), 1), 100);
    EXPECT_EQ(Id(Home(), 0), 109);
}

TEST_F(TeamManagerTest, SwapsOnThePitchNeverRequestASubstitutionButWithTheBenchDo) {
    StartMatch(false);
    ASSERT_EQ(Home().SwapPlayers(101, 102), 1);
    EXPECT_EQ(Pending(Home()), 0);
    EXPECT_TRUE(Home().HasLineupChanged());
    const short benchId = Id(Home(), 12, true);
    ASSERT_EQ(Home().SwapPlayers(109, benchId), 1);
    ASSERT_EQ(Pending(Home()), 1);
    const SubstitutionRecord* r = Home().GetPendingSubstitutions()[0];
    EXPECT_EQ(r->m_OffId, 109);
    EXPECT_EQ(r->m_OnId, benchId);
    EXPECT_EQ(r->m_Reason, SUBSTITUTION_USER);
    EXPECT_TRUE(gMatchManager.HasQueuedSubstitutions());
    // Neither on the pitch, or a player already in a pending record: refused.
    EXPECT_EQ(Home().SwapPlayers(Id(Home(), 13, true), Id(Home(), 14, true)), 0);
    EXPECT_EQ(Home().SwapPlayers(109, Id(Home(), 13, true)), 0);
}

TEST_F(TeamManagerTest, FrontEndSwapsMoveWholeEntriesAndTheTakersFollow) {
    gIsOutGame = true;
    gMatchManager.InitTeamsFromMatchData();
    TeamManager& team = Home();
    ASSERT_EQ(team.SetSetPieceTaker(1, 109), 1);  // penalties
    ASSERT_EQ(team.SetSetPieceTaker(4, 106), 1);  // captain
    ASSERT_EQ(team.SwapPlayers(109, 110), 1);
    EXPECT_EQ(gMatchData.m_HomeTeam.m_Squad[10].m_PlayerId, 109);
    EXPECT_EQ(team.GetSetPieceTaker(1), 109);
    EXPECT_EQ(gMatchManager.GetPenaltyTaker(false), 109);
    // The captain leaves the eleven: the captaincy is elected again.
    const short benchId = gMatchData.m_HomeTeam.m_Squad[15].m_PlayerId;
    ASSERT_EQ(team.SwapPlayers(106, benchId), 1);
    EXPECT_NE(team.GetCaptain(), 106);
    EXPECT_TRUE(team.IsInCurrentEleven(team.GetCaptain()));
    EXPECT_EQ(team.SetSetPieceTaker(0, 106), 0);  // not in the eleven
    EXPECT_EQ(team.GetSetPieceTaker(5), TeamManager::kNoPlayer);
    EXPECT_EQ(team.SetSetPieceTaker(5, 101), 0);
}

TEST_F(TeamManagerTest, TakersAreElectedByTheirRatings) {
    StaticPlayerData& striker = gMatchData.m_HomeTeam.m_Squad[9];
    striker.m_Ability.Stats()[6] = 99;  // kick power
    striker.m_Ability.Stats()[9] = 99;  // shooting accuracy
    StaticPlayerData& leftFoot = gMatchData.m_HomeTeam.m_Squad[5];
    leftFoot.m_PreferredFoot = 0;
    for (int s : {6, 7, 8}) leftFoot.m_Ability.Stats()[s] = 90;
    StaticPlayerData& workhorse = gMatchData.m_HomeTeam.m_Squad[0];  // the keeper may captain
    workhorse.m_Ability.Stats()[0] = 100;
    workhorse.m_Ability.Stats()[14] = 100;
    StartMatch(false);
    TeamManager& team = Home();
    for (int role = 0; role < 5; ++role) team.ElectSetPieceTaker(role);
    EXPECT_EQ(team.GetSetPieceTaker(0), 109);
    EXPECT_EQ(team.GetSetPieceTaker(1), 109);
    EXPECT_EQ(team.GetSetPieceTaker(3), 105);  // role 3 wants the foot flag 0
    EXPECT_NE(team.GetSetPieceTaker(2), 105);  // halved for role 2
    EXPECT_EQ(team.GetCaptain(), 100);
    // A striker sent off loses his roles.
    SendOff(team, 109);
    team.ReelectTakersOf(109);
    EXPECT_NE(team.GetSetPieceTaker(1), 109);
    EXPECT_EQ(TeamManager::GetSetPieceTakerRating(4, &team.GetTeamData()->m_Squad[0]), 200);
}

TEST_F(TeamManagerTest, SubstitutionStateTable) {
    gMatchData.m_SubstitutionsAllowed = 3;
    StartMatch(false);
    TeamManager& team = Home();
    const short b0 = Id(team, 11, true), b1 = Id(team, 12, true), b2 = Id(team, 13, true), b3 = Id(team, 14, true);
    SetPlayerEnergy(0, 105, 0.8f);
    SetPlayerEnergy(0, 106, 0.3f);

    // One made, two pending: the allowance is used up.
    ASSERT_EQ(team.RequestSubstitution(104, b2, SUBSTITUTION_USER), 1);
    team.ExecuteSubstitutions();
    team.ApplySubstitutions();
    EXPECT_EQ(team.GetMadeCount(), 1);
    EXPECT_EQ(team.GetExecutedCount(), 1);
    EXPECT_EQ(Id(team, 4), b2);
    ASSERT_EQ(team.RequestSubstitution(105, b0, SUBSTITUTION_USER), 1);
    ASSERT_EQ(team.RequestSubstitution(106, b1, SUBSTITUTION_USER), 1);
    EXPECT_FALSE(team.CanMakeSubstitution());
    EXPECT_EQ(team.RequestSubstitution(107, b3, SUBSTITUTION_USER), 0);
    // Room is made by cancelling the pending change of the most tired player.
    EXPECT_EQ(team.MakeRoomForSubstitution(), 1);
    ASSERT_EQ(Pending(team), 1);
    EXPECT_EQ(team.GetPendingSubstitutions()[0]->m_OffId, 105);
    EXPECT_TRUE(team.CanMakeSubstitution());

    // The codes of a cancellation.
    SubstitutionRecord* applied = team.FindSubstitution(104, false);
    ASSERT_NE(applied, nullptr);
    EXPECT_EQ(team.CancelSubstitution(applied), 0x7fff);
    EXPECT_EQ(applied->m_Requested, 1);
    SubstitutionRecord* outside = const_cast<SubstitutionRecord*>(&team.GetSubstitution(4));
    EXPECT_EQ(team.CancelSubstitution(outside), 24);
    SubstitutionRecord* unused = team.FindSubstitution(106, false);
    EXPECT_EQ(unused, nullptr);
    EXPECT_EQ(team.GetSubstitution(2).m_OffId, SubstitutionRecord::kNoPlayer);
    EXPECT_EQ(team.CancelSubstitution(const_cast<SubstitutionRecord*>(&team.GetSubstitution(2))), 0);
    EXPECT_EQ(team.CancelSubstitution(team.FindSubstitution(105, true)), 0);  // the new pending count
    EXPECT_EQ(team.GetPendingCount(), 0);

    // A player who went off cannot come back; the substitute who came on
    // may go off later; a bench player named in a record is not chosen.
    EXPECT_EQ(team.RequestSubstitution(107, 104, SUBSTITUTION_USER), 0);
    ASSERT_EQ(team.RequestSubstitution(b2, b1, SUBSTITUTION_USER), 1);
    int best = team.FindBestPlayerForSlot(11, team.GetMatchSquadSize(), 4, nullptr, false);
    ASSERT_GE(best, 0);
    EXPECT_NE(Id(team, best), b1);
    EXPECT_NE(Id(team, best), b2);
    team.ExecuteSubstitutions();
    team.ApplySubstitutions();
    ASSERT_EQ(team.RequestSubstitution(105, b0, SUBSTITUTION_USER), 1);
    team.ApplySubstitutions();
    EXPECT_EQ(team.GetMadeCount(), 3);
    EXPECT_FALSE(team.CanMakeSubstitution());
    EXPECT_EQ(team.RequestSubstitution(106, b3, SUBSTITUTION_USER), 0);
    EXPECT_EQ(team.MakeRoomForSubstitution(), 0);

    std::set<short> played = team.GetPlayersWhoPlayed();
    EXPECT_EQ(played.size(), 14u);  // the eleven and three substitutes
    EXPECT_TRUE(played.count(b1) && played.count(b2) && played.count(b0));
}

TEST_F(TeamManagerTest, DismissedKeeperOfAComputerTeamWithSubstitutionsLeft) {
    gMatchData.m_SubstitutionsAllowed = 3;
    StartMatch(true);
    TeamManager& team = Home();
    const short reserveKeeper = Id(team, 11, true);
    ASSERT_EQ(PositionOf(team, reserveKeeper), GK);
    SetPlayerEnergy(0, 106, 0.1f);  // the most tired outfield player
    SendOff(team, 100);
    gMatchManager.OnMatchIncident(MatchIncidentEvent{100, 0, 0, 5});

    EXPECT_EQ(team.GetDismissedKeeperId(), 100);
    EXPECT_EQ(Id(team, 0), 106);  // the sacrificed player moved into goal
    ASSERT_EQ(Pending(team), 1);
    const SubstitutionRecord* r = team.GetPendingSubstitutions()[0];
    EXPECT_EQ(r->m_OffId, 106);
    EXPECT_EQ(r->m_OnId, reserveKeeper);
    EXPECT_EQ(r->m_Reason, SUBSTITUTION_KEEPER);
    team.ExecuteSubstitutions();
    team.ApplySubstitutions();
    team.CommitLineupOrder();
    EXPECT_EQ(Id(team, 0), reserveKeeper);
    EXPECT_EQ(Id(team, 0, true), reserveKeeper);
    EXPECT_EQ(gMatchManager.GetLineupPositionOfPlayer(false, 100), -1);  // sent off
    EXPECT_EQ(gMatchManager.GetPlayerIdAtLineupPosition(false, 0), reserveKeeper);
}

TEST_F(TeamManagerTest, DismissedKeeperWithoutSubstitutionsOrOfAHumanTeam) {
    // No substitutions: the best outfield player for the keeper's slot (the
    // highest rated, squad index 6) goes in goal.
    gMatchData.m_SubstitutionsAllowed = 0;
    StartMatch(true);
    SendOff(Home(), 100);
    Home().OnPlayerSentOff(100);
    EXPECT_EQ(Id(Home(), 0), 106);
    EXPECT_EQ(Id(Home(), 6), 100);
    EXPECT_EQ(Pending(Home()), 0);
    EXPECT_TRUE(Home().HasLineupChanged());

    // A human team: the outfield player chosen to come off goes in goal and
    // no substitution is requested.
    gMatchData.m_SubstitutionsAllowed = 3;
    StartMatch(false);
    SetPlayerEnergy(0, 103, 0.05f);
    SendOff(Home(), 100);
    Home().OnPlayerSentOff(100);
    EXPECT_EQ(Home().GetDismissedKeeperId(), 100);
    EXPECT_EQ(Id(Home(), 0), 103);
    EXPECT_EQ(Pending(Home()), 0);
    // A player who is not in the squad is ignored.
    Home().OnPlayerSentOff(999);
}

TEST_F(TeamManagerTest, InjuryEventsBringOnTheBestBenchPlayer) {
    StartMatch(true);
    gMatchManager.SubscribeMatchEventHandler(false);
    PlayerInjuredEvent event{102, 0, 0};
    gEventManager.m_InjuryEvents.Send(&event);  // the flag clear: nothing
    EXPECT_EQ(Pending(Home()), 0);
    EXPECT_EQ(Home().GetPlayerData(102)->GetStatByType(PlayerMatchStats::STAT_INJURY), 0u);
    event.m_Injured = 1;
    event.m_Side = 3;
    gEventManager.m_InjuryEvents.Send(&event);  // no such side
    event.m_Side = 0;
    gEventManager.m_InjuryEvents.Send(&event);
    EXPECT_EQ(Home().GetPlayerData(102)->GetStatByType(PlayerMatchStats::STAT_INJURY), 1u);
    ASSERT_EQ(Pending(Home()), 1);
    const SubstitutionRecord* r = Home().GetPendingSubstitutions()[0];
    EXPECT_EQ(r->m_OffId, 102);
    EXPECT_EQ(r->m_Reason, SUBSTITUTION_INJURY);
    const int onIndex = Home().GetPlayerIndex(r->m_OnId, true);
    EXPECT_GE(onIndex, 11);
    EXPECT_TRUE(PositionOf(Home(), r->m_OnId) == CD || PositionOf(Home(), r->m_OnId) == WD);
    // A second injury of a player already going off changes nothing more.
    gEventManager.m_InjuryEvents.Send(&event);
    EXPECT_EQ(Pending(Home()), 1);
    gMatchManager.SubscribeMatchEventHandler(true);
    EXPECT_EQ(gEventManager.m_InjuryEvents.GetCount(), 0);

    // A human team's injured player stays until the user acts.
    Away().OnPlayerInjured(203);
    gMatchData.SetPadTeam(1, MatchData::PAD_TEAM_AWAY);
    Away().OnPlayerInjured(204);
    EXPECT_EQ(Pending(Away()), 1);  // the away team was computer-controlled for the first
    // Incidents other than dismissals do nothing.
    gMatchManager.OnMatchIncident(MatchIncidentEvent{205, 1, 0, 3});
    EXPECT_EQ(Away().GetDismissedKeeperId(), -1);
}

TEST_F(TeamManagerTest, DismissalLeavingTheDefenceShortBringsOnADefender) {
    gMatchData.m_SubstitutionsAllowed = 3;
    StartMatch(true);
    TeamManager& team = Home();
    // Two defenders gone: one injured earlier, one sent off now.
    team.GetPlayerData(101)->SetStatByType(PlayerMatchStats::STAT_INJURY, 1);
    team.GetPlayerData(104)->SetStatByType(PlayerMatchStats::STAT_INJURY, 1);
    SetPlayerEnergy(0, 107, 0.2f);
    SendOff(team, 102);
    team.OnPlayerSentOff(102);
    // The tired midfielder takes the dismissed defender's place and is
    // replaced by a bench defender.
    EXPECT_EQ(Id(team, 2), 107);
    ASSERT_EQ(Pending(team), 1);
    const SubstitutionRecord* r = team.GetPendingSubstitutions()[0];
    EXPECT_EQ(r->m_OffId, 107);
    EXPECT_EQ(r->m_Reason, SUBSTITUTION_LINE_SHORT);
    EXPECT_TRUE(PositionOf(team, r->m_OnId) == CD || PositionOf(team, r->m_OnId) == WD);
}

TEST_F(TeamManagerTest, StrategyFollowsTheFormation) {
    struct Case {
        int d, m, a, strategy;
    };
    const Case cases[] = {{3, 5, 2, 1}, {4, 2, 4, 1}, {5, 4, 1, 3}, {4, 5, 1, 3},
                          {3, 4, 3, 2}, {4, 3, 3, 2}, {5, 3, 2, 0}, {4, 4, 2, 0}};
    gIsOutGame = true;
    for (const Case& c : cases) {
        MakeSheet(gMatchData.m_HomeTeam, 1, c.d, c.m, c.a, Squad442(), 100);
        gMatchData.m_HomeTeam.m_Strategy = 5;
        Home().SetTeam(&gMatchData.m_HomeTeam);
        Home().ChooseStrategyFromFormation();
        EXPECT_EQ(Home().GetStrategy(), c.strategy) << c.d << c.m << c.a;
    }
    Formation other{3, 3, 4};
    Home().GetFormation().SetFormation(&other);
    Home().SetStrategy(5);
    Home().ChooseStrategyFromFormation();
    EXPECT_EQ(Home().GetStrategy(), 5);
}

TEST_F(TeamManagerTest, MatchManagerSetUpFlagsAndSides) {
    TeamManager stranger;
    EXPECT_EQ(gMatchManager.GetSideIndex(&stranger), -1);
    EXPECT_EQ(gMatchManager.GetSideIndex(&Away()), 1);
    gIsOutGame = true;
    gMatchManager.InitHomeTeam(false, false);
    EXPECT_FALSE(Home().m_ForNextSeasonMatch || Home().m_IgnoreAvailability);
    gMatchManager.InitHomeTeam(true, true);
    EXPECT_TRUE(Home().m_ForNextSeasonMatch && Home().m_IgnoreAvailability);
    EXPECT_EQ(Home().GetSide(), 0);
    // Starting the match rebuilds the lists from the sheet with new records.
    gMatchManager.InitTeamsFromMatchData();
    gIsOutGame = false;
    gMatchManager.ResetTeams(true);
    EXPECT_EQ(gMatchAdmin.GetRecordCount(0), 18);
    EXPECT_EQ(Lineup(Home())[10], 110);
    ASSERT_NE(gMatchManager.GetSquadSlot(true, 3), nullptr);
    EXPECT_EQ(*gMatchManager.GetSquadSlot(true, 3), 203);
    gMatchAdmin.m_HomeGoals = 2;
    gMatchAdmin.m_EarlierLegGoals[1] = 3;
    EXPECT_EQ(gMatchManager.GetGoalLead(0), -1);
    EXPECT_EQ(gMatchManager.GetGoalLead(1), 1);
    EXPECT_EQ(gMatchManager.GetGoalLead(2), 0);
}

TEST_F(TeamManagerTest, ResetTeamsReadsTheRecordOfTheMatchBeingSetUp) {
    // The earlier legs' goals survive a reset of the period state alone.
    StartMatch(false);
    gMatchAdmin.m_EarlierLegGoals[0] = 1;
    // Outside a season the table is not read: the match is set up afresh
    // as one without a record.
    gAllMatches.m_Records[0].SetPlayed(true);
    gAllMatches.m_pNextFree = gAllMatches.m_Records + 3;
    gMatchManager.ResetTeams(true);
    EXPECT_EQ(gMatchAdmin.m_EarlierLegGoals[0], 0);
    // In a season the record of this match decides, not the table's first.
    gSeason.m_State = 2;
    gMatchAdmin.m_MatchId = 2;
    gMatchAdmin.m_EarlierLegGoals[0] = 1;
    gMatchManager.ResetTeams(true);
    EXPECT_EQ(gMatchAdmin.m_EarlierLegGoals[0], 0);
    gAllMatches.m_Records[2].SetPlayed(true);
    gMatchAdmin.m_EarlierLegGoals[0] = 1;
    gMatchAdmin.m_HomeGoals = 1;
    gMatchManager.ResetTeams(true);
    EXPECT_EQ(gMatchAdmin.m_EarlierLegGoals[0], 1);  // only the period state
    EXPECT_EQ(gMatchAdmin.m_HomeGoals, 0);
    EXPECT_EQ(gMatchAdmin.m_MatchId, 2);
    gMatchAdmin.m_MatchId = 2047;
    gMatchManager.ResetTeams(true);
    EXPECT_EQ(gMatchAdmin.m_EarlierLegGoals[0], 0);
    gAllMatches = MatchTable();
}

}  // namespace
