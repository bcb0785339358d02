// The match administration's season side: a tie's earlier legs loaded from
// the records, the final table predicted for each result of the human
// team's last league match, the consequence flags, and the league rules'
// selections that decide them.
#include "MatchAdminFixture.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/TeamMover.h"

#include <gtest/gtest.h>

namespace {

using admintest::AdminTest;
using admintest::kAway;
using admintest::kHome;

class SeasonAdminTest : public AdminTest {
protected:
    void TearDown() override { gAllMatches.ClearAll(); }
};

TEST_F(SeasonAdminTest, EarlierLegsAndAggregatesFromTheRecords) {
    gAllMatches.ClearAll();
    // First leg at the away team's ground 3-1, then this second leg.
    Match* first = Match::Create(10, kAway, kHome, 255, 31, 31);
    Match* second = Match::Create(17, kHome, kAway, 255, 31, 31);
    ASSERT_TRUE(first && second);
    first->SetLegLink(second->GetId(), 1);
    second->SetLegLink(first->GetId(), 2);
    first->SetHomeGoals(3);
    first->SetAwayGoals(1);
    first->SetPlayed(true);
    testing::internal::CaptureStderr();
    admin.Initialise(second->GetId());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(admin.m_MatchId, second->GetId());
    EXPECT_EQ(admin.m_HomeTeamId, kHome);
    EXPECT_EQ(admin.m_LegFlag, 1);
    EXPECT_EQ(admin.m_LegNumber, 2);
    EXPECT_EQ(admin.m_LaterLegFlag, 1);
    EXPECT_EQ(admin.m_Simulated, 1);
    admin.RecordHomeGoal(1, 30, 0, 0);
    admin.RecordAwayGoal(2, 60, 0, 0);
    int home, away, homeAway, awayAway;
    admin.GetAggregateScores(home, away, homeAway, awayAway);
    // Home: 1 earlier away goal + 1; away: 3 at home + 1 away goal now.
    EXPECT_EQ(home, 2);
    EXPECT_EQ(away, 4);
    EXPECT_EQ(homeAway, 1);
    EXPECT_EQ(awayAway, 1);
    // A record id that does not exist is a match without a record.
    testing::internal::CaptureStderr();
    admin.Initialise(2000);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no record"), std::string::npos);
    EXPECT_EQ(admin.m_MatchId, MatchAdmin::kNoMatch);
}

TableTeam Row(std::uint16_t team, std::uint16_t points, std::uint16_t played) {
    TableTeam row;
    row.m_TeamId = team;
    row.m_Points = points;
    row.m_Wins = played;
    return row;
}

TEST_F(SeasonAdminTest, PredictedTableAndConsequences) {
    // Four teams meeting twice (6 matches each): the human team 1 is third
    // before its last match, against the leader 2.
    const TableRows rows = {Row(2, 15, 5), Row(4, 12, 6), Row(1, 12, 5), Row(3, 3, 5)};
    struct Case {
        int points;
        std::vector<std::uint16_t> order;
    } cases[] = {
        {3, {2, 1, 4, 3}},  // a win: 15 and the leader 16 with its point
        {1, {2, 1, 4, 3}},  // a draw: 13 over 12
        {0, {2, 4, 1, 3}},  // a loss: level with 4, which was higher
    };
    for (const Case& c : cases) EXPECT_EQ(admin.PredictFinalLeagueOrder(rows, 1, 2, c.points, 6), c.order) << c.points;

    PromotionParams champions;
    champions.m_Rule = 1;
    champions.m_X = 1;
    champions.m_PromotionType = 7;
    PromotionParams promotion = champions;
    promotion.m_X = 2;
    promotion.m_PromotionType = 2;
    PromotionParams unknown = champions;
    unknown.m_PromotionType = 99;
    admin.SetConsequenceFlag(champions, 0);
    admin.SetConsequenceFlag(promotion, 1);
    admin.SetConsequenceFlag(unknown, 2);
    EXPECT_EQ(admin.GetConsequenceFlag(0, 3), 1);
    EXPECT_EQ(admin.GetConsequenceFlag(1, 2), 1);
    for (int flag = 0; flag < 5; ++flag) EXPECT_EQ(admin.GetConsequenceFlag(2, flag), 0);
    EXPECT_EQ(admin.GetConsequenceFlag(3, 0), 0);
    // Knockout rules pick the winner or the loser.
    PromotionParams winners;
    winners.m_Rule = 13;
    PromotionParams losers;
    losers.m_Rule = 34;
    EXPECT_EQ(admin.SelectKnockoutRuleTeams(winners, 5, 6), 5u);
    EXPECT_EQ(admin.SelectKnockoutRuleTeams(losers, 5, 6), 6u);
    losers.m_Rule = 11;
    EXPECT_EQ(admin.SelectKnockoutRuleTeams(losers, 5, 6), 0xffffu);
}

TEST(TeamMoverSelection, LeagueRuleCodes) {
    const TeamMover::GroupTables tables = {{10, 11, 12, 13}, {20, 21, 22, 23}};
    const std::set<std::uint16_t> excluded = {11, 22};
    struct Case {
        int rule, x, y;
        std::vector<std::uint16_t> teams;
    } cases[] = {
        {1, 2, 0, {10, 12, 20, 21}},
        {2, 1, 0, {13, 23}},
        {3, 2, 1, {20, 21}},
        {4, 2, 1, {23, 21}},
        {5, 1, 0, {12, 21}},
        {6, 2, 0, {10, 21}},
        {7, 3, 0, {13}},
        {9, 1, 2, {12, 23}},
        {10, 1, 0, {10}},
        {15, 0, 0, {10}},
        {33, 3, 0, {13}},
        {33, 4, 0, {20}},  // past the group's end into the next
        {11, 1, 0, {}},
    };
    for (const Case& c : cases) {
        PromotionParams rule;
        rule.m_Rule = c.rule;
        rule.m_X = std::int16_t(c.x);
        rule.m_Y = std::int16_t(c.y);
        std::vector<std::uint16_t> out;
        TeamMover::GetLeagueRoundPromotionRuleTeams(out, tables, excluded, nullptr, nullptr, 0, rule);
        EXPECT_EQ(out, c.teams) << "rule " << c.rule << " x " << c.x;
    }
}

}  // namespace
