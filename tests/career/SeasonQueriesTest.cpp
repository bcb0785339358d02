// What the season answers about its results, calendar and lists.
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds small seasons in the global gSeason and checks what it answers about streaks, goals,
// dates and capped lists. Play puts a finished match straight into the list of its day, and Today
// moves the current date that the streak queries look back from. Today counts from the season's
// start date, so the year has to be set first. The season is shared state, so it is emptied before
// and after each test.
class SeasonQueries : public ::testing::Test {
protected:
    void SetUp() override {
        gSeason.Clear();
        gSeason.m_CalendarType = 1;
        gSeason.SetYear(2003);
    }
    void TearDown() override {
        gSeason.Clear();
        gSeason = SeasonAdmin();
        gSeason.m_CalendarType = 0;
    }
    // A played match of team 1 on that day: goals for and against.
    static std::uint16_t Play(unsigned day, unsigned forGoals, unsigned against, bool penalties = false) {
        Match* m = Match::Create(day, 1, 2, 0, 0, 31);
        m->SetHomeGoals(forGoals);
        m->SetAwayGoals(against);
        if (penalties) m->SetShootoutScore(5, 4);
        m->SetPlayed(true);
        gSeason.m_DayMatchIds[day].push_back(std::uint16_t(m->GetId()));
        return std::uint16_t(m->GetId());
    }
    static void Today(int day) { gSeason.m_CurrentDate = Date(std::uint16_t(gSeason.m_SeasonStartDate + day)); }
};

TEST_F(SeasonQueries, StreaksAndRecentResultsReadTheDaysBackFromToday) {
    unsigned count = 9;
    EXPECT_TRUE(gSeason.GetCurrentWinningStreak(count, 1));
    EXPECT_EQ(count, 0u);
    Play(3, 1, 1);  // a draw
    // Back from day 25 the wins lie on days 22, 20 and 10; the draw of day 3 ends the run at 3.
    const std::uint16_t day10 = Play(10, 2, 0), day20 = Play(20, 1, 0);
    Play(22, 3, 1);
    Play(30, 5, 0);  // after today: not counted
    Today(25);
    EXPECT_FALSE(gSeason.GetCurrentWinningStreak(count, 1));
    EXPECT_EQ(count, 3u);
    // 1 + 2 + 1 + 3 goals up to day 25, without the 5 of day 30. Team 2 scored once on day 3 and
    // once on day 22.
    EXPECT_EQ(gSeason.GetNumGoalsInSeasonForTeam(1), 7u);
    EXPECT_EQ(gSeason.GetNumGoalsInSeasonForTeam(2), 2u);
    const auto recent = gSeason.GetRecentlyPlayedMatches(3, 1, 255);
    ASSERT_EQ(recent.size(), 3u);
    // Newest first: index 0 is the match of day 22.
    EXPECT_EQ(recent[1], day20);
    EXPECT_EQ(recent[2], day10);
    EXPECT_TRUE(gSeason.GetRecentlyPlayedMatches(0, 1, 255).empty());
    EXPECT_TRUE(gSeason.GetRecentlyPlayedMatches(2, 1, 9).empty());  // another competition
    EXPECT_TRUE(gSeason.GetCurrentLosingStreak(count, 2, 255) == false && count == 3u);
    // A win on penalties after a level match is no win.
    Play(24, 1, 1, true);
    EXPECT_FALSE(gSeason.GetCurrentWinningStreak(count, 1));
    EXPECT_EQ(count, 0u);
    // The season's best run outlasts the level match: days 10, 20 and 22 still make 3.
    EXPECT_TRUE(gSeason.GetHighestConsecutiveMatchesWon(count, 1, 255));
    EXPECT_EQ(count, 3u);
}

TEST_F(SeasonQueries, DatesOfMatchesKeptFromEarlierSeasons) {
    // An empty season of 2003 starts on the first Saturday on or after 4 July.
    const auto fresh = std::make_unique<SeasonAdmin>(2003);
    EXPECT_EQ(fresh->m_SeasonStartDate, Date(2003, 7, 5));
    EXPECT_EQ(fresh->m_CurrentDate, Date(2003, 7, 5));
    EXPECT_EQ(fresh->m_SeasonIndex, 0);
    fresh->SetYear(2004);
    // 4 July 2004 was a Sunday, so the first Saturday is the 10th.
    EXPECT_EQ(fresh->m_SeasonStartDate, Date(2004, 7, 10));
    EXPECT_EQ(fresh->m_SeasonIndex, 1);
    gSeason.SetYear(2005);
    Match* m = Match::Create(10, 1, 2, 0, 0, 31);
    EXPECT_EQ(gSeason.GetDateOfMatch(*m), Date(2005, 7, 19));  // 10 days after Saturday 9 July 2005
    m->SetSeasonsCarried(1);
    // A match carried over one season is dated from the start of the 2004 season: 10 July plus 10
    // days.
    EXPECT_EQ(gSeason.GetDateOfMatch(*m), Date(2004, 7, 20));
    EXPECT_EQ(gSeason.GetSeasonStartDate(2004), Date(2004, 7, 10));
    gSeason.m_CalendarType = 2;
    EXPECT_EQ(gSeason.GetSeasonStartDate(2004), Date(2004, 1, 10));
    Today(199);
    EXPECT_FALSE(gSeason.IsTeamsLastMatchOfSeason(1));
}

TEST_F(SeasonQueries, ListsKeepTheirCapacities) {
    for (unsigned t = 0; t < 18; ++t) gSeason.SetCarriedPoints(100 + t, t);
    EXPECT_EQ(gSeason.GetCarriedPoints(116), 16u);
    EXPECT_EQ(gSeason.GetCarriedPoints(117), 0u);  // the eighteenth found no slot

    gSeason.AddCompToWinEachMatchOf(12);
    gSeason.AddCompToWinEachMatchOf(12);
    EXPECT_EQ(gSeason.m_CompsToWinEachMatchOf.size(), 2u);
    gSeason.RemoveCompToWinEachMatchOf(7);
    EXPECT_EQ(gSeason.m_CompsToWinEachMatchOf, (std::vector<std::uint16_t>{12}));
    // The ids go in falling, from 200 to 141, so the ascending order must come from the list
    // itself; 200 to 151 fill its 50 places.
    for (unsigned c = 0; c < 60; ++c) gSeason.AddCompToLoseEachMatchOf(200 - c);
    EXPECT_EQ(gSeason.m_CompsToLoseEachMatchOf.size(), 50u);
    EXPECT_EQ(gSeason.m_CompsToLoseEachMatchOf.front(), 151);  // ascending; the last ten were left out

    gSeason.AddTeamScore(40, 3);
    gSeason.AddTeamScore(40, 5);
    EXPECT_EQ(gSeason.GetTeamScores(), (std::map<unsigned, unsigned>{{40, 5}}));
    // Team 40 already holds one of the 100 places, so teams 100 to 198 fit and the last 21 are
    // refused.
    for (unsigned t = 0; t < 120; ++t) gSeason.AddTeamScore(t + 100, 1);
    EXPECT_EQ(gSeason.GetTeamScores().size(), 100u);
    gSeason.AddTeamScore(40, 2);  // an existing team may still change its score
    EXPECT_EQ(gSeason.GetTeamScores().at(40), 2u);
    gSeason.RemoveTeamScore(40);
    EXPECT_EQ(gSeason.GetTeamScores().count(40), 0u);

    EXPECT_EQ(gSeason.GetCompetition(255), nullptr);  // an empty season
    EXPECT_EQ(gSeason.GetCompetition(3), nullptr);
    EXPECT_EQ(gSeason.GetNextHumanMatchImportance(), 50);
    EXPECT_TRUE(gSeason.GetCompIdFileNameMap().empty());  // mode 0
}

}  // namespace
