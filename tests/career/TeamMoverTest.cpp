// The team mover's selections that run out of teams, its pending moves and
// their order into the next season.
#include "gamedata/records/Competition.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/records/TeamMover.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

PromotionParams Rule(int code, int x, int y, unsigned comp = 255, unsigned round = 31) {
    PromotionParams rule;
    rule.m_Rule = code;
    rule.m_X = std::int16_t(x);
    rule.m_Y = std::int16_t(y);
    rule.m_CompetitionId = std::uint16_t(comp);
    rule.m_RoundId = std::uint16_t(round);
    return rule;
}

TEST(TeamMoverSelection, ScansStopAtTheEndOfTheirLists) {
    const TeamMover::GroupTables tables = {{10, 11, 12}, {20, 21}};
    const std::set<std::uint16_t> excluded = {11};
    struct Case {
        int rule, x, y;
        std::vector<std::uint16_t> teams;
    } cases[] = {
        {1, 9, 0, {10, 12, 20, 21}},
        {2, 9, 0, {12, 10, 21, 20}},
        {3, 9, 0, {10, 12}},
        {4, 5, 1, {21, 20}},
        {5, 2, 0, {12}},  // group 1 has no position 2
        {6, 9, 0, {}},    // above the top
        {7, 5, 0, {}},
        {8, 1, 1, {20}},
        {9, 5, 1, {12, 21}},
        {10, 9, 0, {10, 12}},
        {3, 1, 7, {}},  // no such group
        {33, 2, 1, {}}, // past the last group there is nothing more
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> out;
        TeamMover::GetLeagueRoundPromotionRuleTeams(out, tables, excluded, nullptr, nullptr, 0, Rule(c.rule, c.x, c.y));
        EXPECT_EQ(out, c.teams) << "rule " << c.rule << " x " << c.x << " y " << c.y;
    }
}

TEST(TeamMoverSelection, TheRandomDrawTakesAtMostTheEligibleTeams) {
    SeedSeasonRand(3);
    const TeamMover::GroupTables tables = {{10, 11, 12, 13}};
    std::vector<std::uint16_t> out;
    TeamMover::GetLeagueRoundPromotionRuleTeams(out, tables, {11, 13}, nullptr, nullptr, 0, Rule(27, 5, 0));
    EXPECT_EQ(std::set<std::uint16_t>(out.begin(), out.end()), (std::set<std::uint16_t>{10, 12}));
    EXPECT_EQ(out.size(), 2u);
    out.clear();
    TeamMover::GetLeagueRoundPromotionRuleTeams(out, tables, {}, nullptr, nullptr, 0, Rule(27, 2, 0));
    EXPECT_EQ(out.size(), 2u);
}

// Competitions 1-3 of one round each, of the given priorities, in gSeason.
class PendingMoves : public ::testing::Test {
protected:
    void SetUp() override {
        gSeason = SeasonAdmin();
        gpSeason = &gSeason;
        const int priorities[3] = {5, 1, 5};
        for (int i = 0; i < 3; ++i) {
            comps[i].m_CompetitionId = std::uint16_t(i + 1);
            comps[i].m_pDesc = new CompDesc;
            auto round = std::make_unique<LeagueRoundDesc>();
            round->m_Priority = std::uint16_t(priorities[i]);
            comps[i].m_pDesc->AddRound(std::move(round));
            gSeason.AddCompetition(&comps[i]);
        }
    }
    void TearDown() override {
        gSeason.ForgetCompetitions();
        for (CompNonHuman& c : comps) {
            delete c.m_pDesc;
            c.m_pDesc = nullptr;
        }
        gSeason = SeasonAdmin();
    }
    CompNonHuman comps[3];
};

TEST_F(PendingMoves, TheOrderIsTheTargetsPriorityThenTheSources) {
    TeamMover mover;
    // Targets of priorities 5, 1 and 5 from one source: first, third, second.
    for (unsigned target : {1u, 2u, 3u}) mover.AddPendingMove({1, 0, Rule(1, 1, 0, target, 0)});
    // A rule that names a competition but no round sorts as priority 1, like
    // one without a competition; both keep their order of addition.
    mover.AddPendingMove({1, 0, Rule(1, 1, 0, 3, 31)});
    mover.AddPendingMove({1, 0, Rule(1, 1, 0, 255, 31)});
    // At equal target priority the higher source priority goes first.
    mover.AddPendingMove({2, 0, Rule(1, 1, 0, 1, 0)});
    mover.SortPendingMoves();
    std::vector<std::pair<unsigned, unsigned>> order;
    for (unsigned i = 0; i < mover.GetNumPendingMoves(); ++i)
        order.push_back({mover.GetPendingMove(i).m_CompetitionId, mover.GetPendingMove(i).m_Rule.m_CompetitionId});
    EXPECT_EQ(order, (std::vector<std::pair<unsigned, unsigned>>{{1, 1}, {1, 3}, {2, 1}, {1, 2}, {1, 3}, {1, 255}}));
    EXPECT_EQ(mover.GetPendingMove(4).m_Rule.m_RoundId, 31);
}

TEST_F(PendingMoves, AFullListReplacesItsLastEntry) {
    TeamMover mover;
    for (int i = 0; i < TeamMover::kMaxPendingMoves; ++i) mover.AddPendingMove({1, 0, Rule(1, i, 0)});
    mover.AddPendingMove({2, 0, Rule(1, 999, 0)});
    EXPECT_EQ(mover.GetNumPendingMoves(), unsigned(TeamMover::kMaxPendingMoves));
    EXPECT_EQ(mover.GetPendingMove(TeamMover::kMaxPendingMoves - 1).m_Rule.m_X, 999);
    EXPECT_EQ(mover.GetPendingMove(TeamMover::kMaxPendingMoves - 2).m_Rule.m_X, TeamMover::kMaxPendingMoves - 2);
    mover.Clear();
    EXPECT_EQ(mover.GetNumPendingMoves(), 0u);
    EXPECT_EQ(mover.GetPendingMove(0).m_CompetitionId, 255);
}

TEST_F(PendingMoves, ARuleWithoutATargetExcludesNobody) {
    EXPECT_TRUE(TeamMover::GetExcludedTeams(gSeason, comps[1], Rule(1, 2, 0, 255, 31)).empty());
    EXPECT_TRUE(TeamMover::GetExcludedTeams(gSeason, comps[1], Rule(1, 2, 0, 1, 31)).empty());
    // A top-two rule over a table led by an excluded team takes the next two.
    std::vector<std::uint16_t> out;
    TeamMover::GetLeagueRoundPromotionRuleTeams(out, {{5, 7, 8, 9}}, {5}, nullptr, nullptr, 0, Rule(1, 2, 0));
    EXPECT_EQ(out, (std::vector<std::uint16_t>{7, 8}));
}

}  // namespace
