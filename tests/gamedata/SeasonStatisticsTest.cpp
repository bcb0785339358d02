// The season's statistics: match records and their sums, the human teams'
// records, bookings to suspensions, the stores' limits, and, over the tiny
// world's squads, injuries, availability, rankings and awards.
#include "gamedata/SeasonStatistics.h"

#include "WorldFixture.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/X5GameSettings.h"

#include <gtest/gtest.h>

namespace {

using PMS = PlayerMatchStats;

TEST(PlayerMatchStats, PackingSaturationAndClear) {
    PlayerMatchStats r;
    r.Clear();
    r.SetTeamId(513);
    r.SetStatByType(PMS::STAT_GOALS, 1500);  // cut to 10 bits
    // Setting a value keeps its low 10 bits, so 1500 becomes 476. It does not stop at the maximum,
    // unlike the sum further down.
    EXPECT_EQ(r.GetStatByType(PMS::STAT_GOALS), 1500u & 1023u);
    PlayerMatchStats a, b;
    a.Clear();
    b.Clear();
    a.SetStatByType(PMS::STAT_GOALS, 600);
    b.SetStatByType(PMS::STAT_GOALS, 600);
    a.SetStatByType(PMS::STAT_YELLOW_CARDS, 3);
    b.SetStatByType(PMS::STAT_YELLOW_CARDS, 4);
    a.Accumulate(b);
    // Adding holds at the top of the field: 600 + 600 = 1200 is stored as 1023, where cutting the
    // bits would have left 176.
    EXPECT_EQ(a.GetStatByType(PMS::STAT_GOALS), 1023u);
    EXPECT_EQ(a.GetStatByType(PMS::STAT_YELLOW_CARDS), 7u);
    // A cleared record keeps its team id and the spare bits.
    r.m_Words[7] |= 0xf0000000u;
    // Two things must outlive the clear: the team id set at the start, and the top four bits of
    // the last word, which were set just now to see whether they are touched.
    r.Clear();
    EXPECT_EQ(r.GetTeamId(), 513u);
    // 32767 marks a record without a player. The value is not 0, so 0 stays usable as a player id.
    EXPECT_EQ(r.GetPlayerId(), 32767u);
    EXPECT_EQ(r.m_Words[7] & 0xf0000000u, 0xf0000000u);
    for (int type = 0; type < 25; ++type) EXPECT_EQ(r.GetStatByType(type), 0u) << type;
    // A substitute on at 45 who goes off at 45 played a minute.
    r.SetStartMinute(45);
    // 45 - 45 would be 0, but a player who came on is given at least one minute.
    r.SetMinutesPlayedUntil(45);
    EXPECT_EQ(r.GetStatByType(PMS::STAT_MINUTES), 1u);
    EXPECT_EQ(PMS::GetStatMaximum(PMS::STAT_MINUTES), 16383u);
    // The types run from 0 to 24; one past the end gives a maximum of 0 and reads nothing beyond
    // the table.
    EXPECT_EQ(PMS::GetStatMaximum(25), 0u);
    EXPECT_EQ(PMS::GetStatTextId(PMS::STAT_CLEAN_SHEETS), 1603u);
    EXPECT_EQ(PMS::GetStatTextId(PMS::STAT_GOALS_CONCEDED), 0u);
    // Percentages are cut and not rounded, so 10 of 15 is 66 and not 67. A total of 0 gives 0 and
    // avoids the division.
    EXPECT_EQ(GetPercentage(1, 3), 33u);
    EXPECT_EQ(GetPercentage(5, 0), 0u);
    EXPECT_EQ(GetPercentage(10, 15), 66u);
}

TEST(TeamRecordStats, BiggestResults) {
    TeamRecordStats r(7);
    // The first two numbers are the goals for and against, and the fourth is the yellow cards,
    // which add up to 3 over the matches below.
    r.AddMatch(4, 0, 0, 1, 0);
    r.AddMatch(5, 1, 0, 2, 1);  // same margin, more goals: the new biggest win
    EXPECT_EQ(r.m_BiggestWin[0], 5);
    // A margin of 3 is less than the 4 on record, so 5-1 stays the biggest win.
    r.AddMatch(3, 0, 0, 0, 0);
    EXPECT_EQ(r.m_BiggestWin[0], 5);
    r.AddMatch(0, 2, 1, 0, 0);
    r.AddMatch(2, 4, 1, 0, 0);  // same margin, more goals scored
    EXPECT_EQ(r.m_BiggestDefeat[0], 2);
    EXPECT_EQ(r.m_BiggestDefeat[1], 4);
    // The margin comes first: 0-3 replaces 2-4 although fewer goals were scored in it. Goals
    // scored only decide between equal margins.
    r.AddMatch(0, 3, 1, 0, 0);  // heavier
    EXPECT_EQ(r.m_BiggestDefeat[1], 3);
    r.AddMatch(1, 1, 2, 0, 0);
    // The wins are 4-0, 5-1 and 3-0, the defeats 0-2, 2-4 and 0-3, and 1-1 is the draw. Goals for
    // are 4 + 5 + 3 + 0 + 2 + 0 + 1 = 15.
    EXPECT_EQ(r.m_Wins, 3);
    EXPECT_EQ(r.m_Losses, 3);
    EXPECT_EQ(r.m_Draws, 1);
    EXPECT_EQ(r.m_YellowCards, 3u);
    EXPECT_EQ(r.m_GoalsFor, 15u);
}

// The stores alone, without squads, so player and team ids can be picked freely. The season is
// reset as well because its mode and human teams change what the stores do.
class StatisticsStores : public ::testing::Test {
protected:
    void SetUp() override {
        gSeason = SeasonAdmin();
        gpSeason = &gSeason;
        stats = std::make_unique<SeasonStatistics>();
    }
    // Writes a player's season totals directly, as they stand before the match, so a test can
    // start just below a limit without playing matches up to it.
    void Booked(unsigned player, unsigned yellows, unsigned sendingsOff) {
        stats->GetBasicPlayerMatchStats(player)->SetYellowCardCount(yellows);
        stats->GetBasicPlayerMatchStats(player)->SetSendingsOffCount(sendingsOff);
    }
    std::unique_ptr<SeasonStatistics> stats;
};

TEST_F(StatisticsStores, BookingsBecomeSuspensionsByScope) {
    // The totals do not include the match being judged; its part is passed as points, 1 for a
    // booking and 2 for a straight red card. With 4 yellow cards and 1 point in scope 2 the total
    // goes from 4 to 5 and gives one match, while from 1 to 2 it gives none.
    struct Case {
        int scope;
        unsigned yellows, sendingsOff;  // the season so far
        int points;                     // of this match
        int ban;                        // 0: none
    } cases[] = {
        {2, 4, 0, 1, 1},  // crosses 5 points
        {2, 0, 0, 2, 1},  // a straight red card
        {2, 1, 0, 1, 0},
        {1, 9, 0, 1, 2},  // crosses 10 points: one before, one more
        {4, 1, 0, 1, 1},  // crosses 2 points
        {4, 5, 3, 2, 1},  // any sending-off is one match
        {0, 4, 0, 1, 0},  // no points rule outside scopes 1-4
        {5, 4, 0, 2, 0},
    };
    for (const Case& c : cases) {
        // Called again for each row because every row uses player 1, whose earlier cards and bans
        // would otherwise count in the next one.
        SetUp();
        Booked(1, c.yellows, c.sendingsOff);
        stats->AddSuspension(1, c.points, c.scope, false);
        const SeasonStatistics::SuspensionList list = SeasonStatistics::LIST_SUSPENSIONS;
        if (c.ban == 0) {
            EXPECT_EQ(stats->GetNumSuspensions(list), 0) << c.scope << " " << c.yellows;
        } else {
            ASSERT_EQ(stats->GetNumSuspensions(list), 1) << c.scope << " " << c.yellows;
            EXPECT_EQ(stats->GetSuspensions(list)[0].m_Matches, c.ban) << c.scope << " " << c.yellows;
        }
    }
    // Scope 3 counts only its own bookings (none yet): a booking crosses
    // nothing; a straight red card both crosses two points and is a
    // sending-off (1 + 1 + 1), held at two matches, in the separate list.
    SetUp();
    // Nine yellow cards from elsewhere would put an ordinary scope over its limit with one more
    // booking; scope 3 must not see them.
    Booked(3, 9, 0);
    stats->AddSuspension(3, 1, 3, false);
    EXPECT_EQ(stats->GetNumSuspensions(SeasonStatistics::LIST_SEPARATE), 0);
    stats->AddSuspension(3, 2, 3, false);
    ASSERT_EQ(stats->GetNumSuspensions(SeasonStatistics::LIST_SEPARATE), 1);
    EXPECT_EQ(stats->GetSuspensions(SeasonStatistics::LIST_SEPARATE)[0].m_Matches, 2);
    // Scope 3 has a list of its own, and nothing may spill into the ordinary one.
    EXPECT_EQ(stats->GetNumSuspensions(SeasonStatistics::LIST_SUSPENSIONS), 0);
}

TEST_F(StatisticsStores, FullStoresRefuseOrGiveWay) {
    // Full stores report on the error stream. It is captured to keep the output readable and to
    // look for the messages at the end.
    testing::internal::CaptureStderr();
    // Five more than fit. Two points are a straight red card, so each call brings a ban, and the
    // remainder keeps the player ids below 20000.
    for (unsigned p = 0; p < SeasonStatistics::kSuspensions + 5; ++p) stats->AddSuspension(p % 20000, 2, 1, false);
    EXPECT_EQ(stats->GetNumSuspensions(SeasonStatistics::LIST_SUSPENSIONS), SeasonStatistics::kSuspensions);
    for (unsigned p = 0; p < SeasonStatistics::kSeparateSuspensions + 3; ++p) stats->AddSuspension(p, 2, 3, false);
    EXPECT_EQ(stats->GetNumSuspensions(SeasonStatistics::LIST_SEPARATE), SeasonStatistics::kSeparateSuspensions);
    for (unsigned p = 0; p < SeasonStatistics::kInjuries + 10; ++p) stats->AddInjury(p, 1);
    EXPECT_EQ(stats->GetNumInjuries(), SeasonStatistics::kInjuries);
    for (int n = 0; n < 70; ++n) stats->AddPlayerStatusNote(2, unsigned(n), 1);
    EXPECT_EQ(stats->GetNumPlayerStatusNotes(), SeasonStatistics::kUsableNotes);
    // A team's last match is always handed over as 26 records. Only the first names a player here;
    // the others are cleared, so they stand for empty places.
    PlayerMatchStats records[26];
    for (PlayerMatchStats& r : records) r.Clear();
    records[0].SetPlayerId(5);
    records[0].SetStatByType(PMS::STAT_MINUTES, 90);
    // The store has room for 64 teams, so teams 0 to 63 are kept and those from 64 on are refused,
    // as the next two checks show.
    for (unsigned team = 0; team < 70; ++team) stats->SetTeamLastMatchStats(team, records);
    EXPECT_EQ(stats->GetPlayerLastMatchStats(5, 63).GetStatByType(PMS::STAT_MINUTES), 90u);
    EXPECT_EQ(stats->GetPlayerLastMatchStats(5, 64).GetStatByType(PMS::STAT_MINUTES), 0u);
    // With no record to be found the caller still gets a usable one: the stats are empty and it
    // carries the player id that was asked for.
    EXPECT_EQ(stats->GetPlayerLastMatchStats(6, 0xffff).GetPlayerId(), 6u);
    gSeason.m_Mode = 1;
    for (unsigned team = 0; team < 70; ++team) stats->AddMatchResultToGameManagementStats(team, 1, 0, 0, 0, 0);
    EXPECT_EQ(stats->GetNumGameManagementStats(), SeasonStatistics::kGameManagementStats);
    // Later teams are turned away and do not push out earlier ones, so the last team added has no
    // entry.
    EXPECT_EQ(stats->GetGameManagementStat(69), nullptr);
    // This call also ends the capture, so it must be reached before anything else needs the error
    // stream.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("suspensions is full"), std::string::npos);
    EXPECT_NE(log.find("last-match store is full"), std::string::npos);
    EXPECT_NE(log.find("game-management store is full"), std::string::npos);
    // Rankings outside the categories rank nobody.
    EXPECT_TRUE(stats->GetPlayerRankings(5, 0, 5, 0).empty());
    EXPECT_TRUE(stats->GetPlayerRankings(5, 19, 5, 0).empty());
}

TEST_F(StatisticsStores, SeasonTotalsHoldAndNotesCountDown) {
    PlayerMatchStats r;
    r.Clear();
    r.SetPlayerId(9);
    r.SetStatByType(PMS::STAT_YELLOW_CARDS, 40);
    r.SetStatByType(PMS::STAT_RED_CARDS, 9);
    r.SetStatByType(PMS::STAT_MINUTES, 9000);
    // Three additions give 120 yellow cards, 27 sendings-off and 27000 minutes. The totals stop at
    // 63, 15 and 16383 and do not wrap round to small numbers.
    for (int n = 0; n < 3; ++n) stats->AddMatchStatsToSeason(r);
    const BasicPlayerMatchStats& b = *stats->GetBasicPlayerMatchStats(9);
    EXPECT_EQ(b.GetYellowCardCount(), 63u);
    EXPECT_EQ(b.GetSendingsOffCount(), 15u);
    EXPECT_EQ(b.GetMinutes(), 16383u);
    // A note for an injury of type 2 lasts three more matches of its player.
    stats->AddPlayerStatusNote(PlayerStatusNote::BACK_FROM_INJURY, 9, 2);
    stats->AddPlayerStatusNote(PlayerStatusNote::BACK_FROM_INJURY, 8, 5);
    stats->AddPlayerStatusNote(PlayerStatusNote::SUSPENSION_SERVED, 7, 0);
    // Notes count down only for the players passed in. This first match ends player 8's note and
    // the second ends player 7's. Player 9 takes part in all four: the note is still there after
    // three and goes with the fourth.
    stats->UpdateAfterMatch({8, 9}, 255);
    EXPECT_EQ(stats->GetNumPlayerStatusNotes(), 2);
    stats->UpdateAfterMatch({7, 9}, 255);
    EXPECT_EQ(stats->GetNumPlayerStatusNotes(), 1);
    stats->UpdateAfterMatch({9}, 255);
    EXPECT_EQ(stats->GetNumPlayerStatusNotes(), 1);
    stats->UpdateAfterMatch({9}, 255);
    EXPECT_EQ(stats->GetNumPlayerStatusNotes(), 0);
}

TEST_F(StatisticsStores, TheUsersOfAHumanTeamGetItsResults) {
    // Team 7 is human and plays at home, team 8 is human but not in the match, and team 9 is the
    // computer's away side, so each kind of answer occurs once.
    gSeason.SetHumanTeams({7, 8});
    gSeason.m_Mode = 1;
    gMatchAdmin.m_HomeTeamId = 7;
    gMatchAdmin.m_AwayTeamId = 9;
    gMatchData = MatchData();
    X5GameSettings::m_UserProfile = UserProfile();
    // Takes every pad off both sides first, so that only the pads set below count; 0 is the home
    // side, 1 no team and 2 the away side.
    for (int pad = 0; pad < 8; ++pad) gMatchData.SetPadTeam(pad, 1);
    gMatchData.SetPadTeam(0, 0);
    gMatchData.SetPadUser(0, 1);  // user record 0 on the home side
    gMatchData.SetPadTeam(1, 2);
    gMatchData.SetPadUser(1, 2);
    gMatchData.SetPadTeam(3, 0);
    gMatchData.SetPadUser(3, 4);  // user record 3, home too
    EXPECT_EQ(stats->GetNumTeamUsers(7), 2);
    // The position asked for counts from 1 while the answer is a record number counting from 0. A
    // position past the last user gives -1.
    EXPECT_EQ(stats->GetTeamUser(7, 1), 0);
    EXPECT_EQ(stats->GetTeamUser(7, 2), 3);
    EXPECT_EQ(stats->GetTeamUser(7, 3), -1);
    EXPECT_EQ(stats->GetNumTeamUsers(9), -1);  // not human
    EXPECT_EQ(stats->GetNumTeamUsers(8), 1);   // human, not in this match: pad 0's user
    EXPECT_EQ(stats->GetTeamUser(8, 1), 0);
    // A 3-1 win for team 7. It is booked once for the team and once in the profile of each user on
    // its side, here records 0 and 3.
    stats->AddMatchResultToGameManagementStats(7, 3, 1, 0, 2, 0);
    for (int user : {0, 3}) {
        UserRecord& record = X5GameSettings::m_UserProfile.GetUserRecord(user);
        ASSERT_EQ(record.GetNumTotalManagementStats(), 1) << user;
        EXPECT_EQ(record.GetTotalManagementStatsBegin()->m_TeamId, 7);
        EXPECT_EQ(record.GetTotalManagementStatsBegin()->m_Wins, 1);
    }
    // Record 1 was in the match too, but on the away side, so the win of team 7 must not reach it.
    EXPECT_EQ(X5GameSettings::m_UserProfile.GetUserRecord(1).GetNumTotalManagementStats(), 0);
    ASSERT_NE(stats->GetGameManagementStat(7), nullptr);
    EXPECT_EQ(stats->GetGameManagementStat(7)->m_GoalsFor, 3u);
    // The fixture has no TearDown, so the globals changed by this test are put back here.
    X5GameSettings::m_UserProfile = UserProfile();
    gMatchData = MatchData();
    gMatchAdmin = MatchAdmin();
}

// Over the tiny world's squads.
class StatisticsWorld : public worldtest::TinyWorld {
protected:
    // The base has to load the world first, since the squad is read from its database. The list
    // holds the real players of team 0 in slot order, without the empty slots.
    void SetUp() override {
        worldtest::TinyWorld::SetUp();
        stats = std::make_unique<SeasonStatistics>();
        for (int slot = 0; slot < 26; ++slot) {
            const short id = gStatsDatabase.GetTeamStats(0)->GetSlot(slot);
            if (id != -1 && id != 0x7fff) squad.push_back(unsigned(id));
        }
        // The tests pick players by index up to 12 and play with a match squad of 18, so a smaller
        // squad would make them meaningless.
        ASSERT_GE(squad.size(), 18u);
    }
    std::unique_ptr<SeasonStatistics> stats;
    std::vector<unsigned> squad;
};

TEST_F(StatisticsWorld, EnsureAvailablePlayersFreesInjuredThenSuspended) {
    gMatchData.m_MatchSquadSize = 18;
    stats->AddInjury(squad[0], 9);
    stats->AddInjury(squad[1], 1);
    // Four yellow cards and the one point passed next make five, which is enough for a ban in
    // scope 1.
    stats->GetBasicPlayerMatchStats(squad[2])->SetYellowCardCount(4);
    stats->AddSuspension(squad[2], 1, 1, false);
    ASSERT_TRUE(stats->IsPlayerSuspended(short(squad[2]), 255));
    // The last argument is the number of players at hand. The whole squad covers the 18 needed, so
    // nobody is freed and both injuries stay.
    EXPECT_FALSE(stats->EnsureAvailablePlayers(0, 255, int(squad.size())));
    EXPECT_EQ(stats->GetNumInjuredPlayers(0), 2);
    // Two short of 18: the sooner back of the injured first, then the other.
    const bool short_ = stats->EnsureAvailablePlayers(0, 255, 16);
    EXPECT_FALSE(short_);
    EXPECT_EQ(stats->GetNumInjuredPlayers(0), 0);
    EXPECT_TRUE(stats->IsPlayerSuspended(short(squad[2]), 255));
    // With 10 players there are eight too few and nobody is injured any more, so the suspension is
    // lifted as the last resort, and the call returns true.
    EXPECT_TRUE(stats->EnsureAvailablePlayers(0, 255, 10));
    EXPECT_FALSE(stats->IsPlayerSuspended(short(squad[2]), 255));
}

TEST_F(StatisticsWorld, InjuriesOfAMatchRespectLimitsAndTheHumanCap) {
    gSeason.SetHumanTeams({0});
    // Four injuries bring the human team to its limit, so the next one has to make room first.
    for (int i = 0; i < 4; ++i) stats->AddInjury(squad[std::size_t(i)], 9);
    PlayerMatchStats records[26];
    for (PlayerMatchStats& r : records) r.Clear();
    records[0].SetPlayerId(squad[10]);
    records[0].SetStatByType(PMS::STAT_INJURY, 12);  // above 8: type 4
    stats->ProcessInjuries(records, 26, 0);
    // The sooner back of the four was declared fit first.
    EXPECT_EQ(stats->GetNumInjuredPlayers(0), 4);
    ASSERT_NE(stats->GetPlayerInjury(int(squad[10])), nullptr);
    EXPECT_EQ(stats->GetPlayerInjury(int(squad[10]))->m_Type, 4);
    // The record's injury value is written back as well: the 12 that came in has become 1.
    EXPECT_EQ(records[0].GetStatByType(PMS::STAT_INJURY), 1u);
    // Injury types stay inside their code's range.
    for (int n = 0; n < 100; ++n) {
        // The draw varies from call to call, hence the many rounds. Code 1 may give types 1 to 4
        // and code 7 types 7 to 9, while code 0 gives 4.
        const int type = stats->DrawInjuryType(1, squad[3]);
        EXPECT_TRUE(type >= 1 && type <= 4) << type;
        const int other = stats->DrawInjuryType(7, squad[3]);
        EXPECT_TRUE(other >= 7 && other <= 9) << other;
    }
    EXPECT_EQ(stats->DrawInjuryType(0, squad[3]), 4);
}

TEST_F(StatisticsWorld, RankingsAwardsAndTransfers) {
    for (unsigned p : {squad[9], squad[10], squad[5]}) stats->AddPlayerMatchStatsRecord(short(p), 0);
    // Books one match of 90 minutes with n goals for a player of team 0. Calls for the same player
    // add up, so squad[10] ends with 5 + 1 = 6.
    auto goals = [&](unsigned p, unsigned n) {
        PlayerMatchStats r;
        r.Clear();
        r.SetPlayerId(p);
        r.SetTeamId(0);
        r.SetStatByType(PMS::STAT_GOALS, n);
        r.SetStatByType(PMS::STAT_MINUTES, 90);
        stats->AddMatchStatsToSeason(r);
    };
    goals(squad[9], 3);
    goals(squad[10], 5);
    goals(squad[5], 3);
    goals(squad[10], 1);
    const std::vector<PlayerRanking> top = stats->GetPlayerRankings(3, 1, 1, 0 + 0);
    // Team 0 with set 1 means the human teams: there are none.
    EXPECT_TRUE(top.empty());
    // Three players have scored, but the first argument limits the list to two.
    const std::vector<PlayerRanking> all = stats->GetPlayerRankings(2, 1, 5, 0);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].m_PlayerId, squad[10]);
    EXPECT_EQ(all[0].m_Value, 6);
    // squad[9] and squad[5] both stand at 3 and only one place is left. It goes to squad[5],
    // although the goals of squad[9] were booked first.
    EXPECT_EQ(all[1].m_Value, 3);
    // Between two computer players on equal values the earlier keeps it.
    EXPECT_EQ(all[1].m_PlayerId, squad[5]);
    // A limit of 0 still gives one entry.
    EXPECT_EQ(stats->GetPlayerRankings(0, 1, 5, 0).size(), 1u);
    // No human team, no main competition: no award at all.
    stats->CalculateEndOfSeasonAwards();
    // 0xffff in the team id marks an award that nobody won.
    EXPECT_EQ(stats->GetEndOfSeasonAwards(0)[0].m_TeamId, 0xffff);
    // An index of 7 gives the same awards as index 0 and does not read past the end.
    EXPECT_EQ(stats->GetEndOfSeasonAwards(7), stats->GetEndOfSeasonAwards(0));
    // A transfer moves the records with the player.
    stats->RemovePlayerMatchStatsRecords(short(squad[10]));
    // 0xffff asks for the player's record in whichever team it is, so a null result means that no
    // record is left at all.
    EXPECT_EQ(stats->GetPlayerMatchStatsPtr(squad[10], 0xffff), nullptr);
    EXPECT_FALSE(stats->GetBasicPlayerMatchStats(squad[10])->HasRecords());
    stats->AddPlayerMatchStatsRecord(short(squad[10]), 3);
    ASSERT_NE(stats->GetPlayerMatchStatsPtr(squad[10], 0xffff), nullptr);
    EXPECT_EQ(stats->GetPlayerMatchStatsPtr(squad[10], 0xffff)->GetTeamId(), 3u);
    // Without a detailed record the estimates stand in, not zeros.
    BasicPlayerMatchStats* b = stats->GetBasicPlayerMatchStats(squad[12]);
    // Only the first row has values; the other 19 are zero. The setting belongs to the class and
    // not to one player, so it must be taken away again at the end of the test.
    static const float kAverages[20][6] = {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}};
    BasicPlayerMatchStats::SetAverages(kAverages);
    // squad[12] was given no detailed record above, so appearances and minutes are all that the
    // estimate can be built from.
    b->SetAppearances(40);
    b->SetMinutes(3000);
    EXPECT_GT(stats->GetPlayerMatchStats(squad[12], 0).GetStatByType(PMS::STAT_GOALS), 0u);
    // The two estimates have to agree with each other: every goal is also a shot on target.
    EXPECT_GE(b->GetShotsOnTarget(squad[12]), b->GetGoals(squad[12]));
    BasicPlayerMatchStats::SetAverages(nullptr);
}

}  // namespace
