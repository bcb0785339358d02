// The season's day cycle on a small league career: the last day, the stops
// at human matches, the two ways of running a season to its end, the day's
// simulated-team counts packed and unpacked, and the retirement days.
#include "career/CareerFlow.h"

#include "CareerText.h"
#include "career/NewsManager.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/records/SeasonTeamLink.h"
#include "support/TestPack.h"
#include "CareerFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using careertest::kRatings;
using careertest::Teams;

std::string League(int id, int teams, const std::string& rules) {
    return "<COMPETITION><COMPID>" + std::to_string(id) + "</COMPID><COMPETITIONTYPE>1</COMPETITIONTYPE>"
           "<EXCLUSIVESET>1</EXCLUSIVESET><ROUND><ROUNDTYPE>1</ROUNDTYPE><PRIORITY>1</PRIORITY><NUMTEAMS>" +
           std::to_string(teams) + "</NUMTEAMS><STARTDAYNUM>35</STARTDAYNUM><ENDDAYNUM>315</ENDDAYNUM><LEAGUE>"
           "<TEAMSPERGROUP>" + std::to_string(teams) + "</TEAMSPERGROUP></LEAGUE>" + rules +
           "</ROUND></COMPETITION>";
}

// Two divisions of four (0 above 3; the top of 3 goes up, the bottom of 0
// down) and a cup of four clubs with a final.
std::map<std::string, std::string> CareerFiles() {
    std::map<std::string, std::string> files;
    const std::string up = "<PROMOTIONRULE><RULE>1</RULE><COMPID>0</COMPID><ROUNDID>0</ROUNDID>"
                           "<PROMOTIONTYPE>1</PROMOTIONTYPE><X>1</X></PROMOTIONRULE>";
    const std::string down = "<PROMOTIONRULE><RULE>2</RULE><COMPID>3</COMPID><ROUNDID>0</ROUNDID>"
                             "<PROMOTIONTYPE>2</PROMOTIONTYPE><X>1</X></PROMOTIONRULE>";
    files["Competitions/TestCompDescs.xml"] =
        "<COMPETITIONS>" + League(0, 4, down) + League(3, 4, up) +
        "<COMPETITION><COMPID>1</COMPID><COMPETITIONTYPE>3</COMPETITIONTYPE><WINMONEY>100</WINMONEY><ROUND><ROUNDTYPE>2</ROUNDTYPE>"
        "<PRIORITY>3</PRIORITY><NUMTEAMS>4</NUMTEAMS><STARTDAYNUM>60</STARTDAYNUM><ENDDAYNUM>70</ENDDAYNUM>"
        "<ROUNDPHASE>4</ROUNDPHASE><KNOCKOUT><NUMLEGS>1</NUMLEGS></KNOCKOUT>"
        "<PROMOTIONRULE><RULE>13</RULE><COMPID>1</COMPID><ROUNDID>1</ROUNDID><PROMOTIONTYPE>3</PROMOTIONTYPE>"
        "</PROMOTIONRULE></ROUND>"
        "<ROUND><ROUNDTYPE>2</ROUNDTYPE><PRIORITY>3</PRIORITY><NUMTEAMS>2</NUMTEAMS><STARTDAYNUM>100</STARTDAYNUM>"
        "<ENDDAYNUM>110</ENDDAYNUM><ROUNDPHASE>10</ROUNDPHASE><KNOCKOUT><NUMLEGS>1</NUMLEGS></KNOCKOUT>"
        "<PROMOTIONRULE><RULE>13</RULE><COMPID>255</COMPID><ROUNDID>31</ROUNDID><PROMOTIONTYPE>7</PROMOTIONTYPE>"
        "</PROMOTIONRULE></ROUND></COMPETITION></COMPETITIONS>";
    files["Competitions/TestTeams.xml"] =
        "<TEAMS>" + Teams(0, 0, 4, "1 2 3 4") + Teams(3, 0, 4, "5 6 7 8") + Teams(1, 0, 4, "2 3 5 6") + "</TEAMS>";
    std::string list = "<COMPETITIONS>";
    for (auto [id, name] : {std::pair<int, const char*>{0, "TestOne"}, {1, "TestCup"}, {3, "TestTwo"}}) {
        list += "<competition><id>" + std::to_string(id) + "</id><name>" + name + "</name></competition>";
        files[std::string("Competitions/") + name + "Fix.xml"] = "<FIXTURES><custom>1</custom></FIXTURES>";
    }
    files["Competitions/TestCompetitions.xml"] = list + "</COMPETITIONS>";
    return files;
}

class DayCycle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_Pack = new testsupport::TestPack(CareerFiles());
        careertest::InstallTexts({{722, "Round %round"}, {735, "Won %comp"}, {740, "Prize %money"},
                                  {730, "Out of %comp"}, {739, "Lost the final"}});
    }
    static void TearDownTestSuite() {
        delete s_Pack;
        s_Pack = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_Pack->Mounted());
        SeasonTeamLink::Install(&kRatings);
        gMatchData = MatchData();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        NewsManager::DeleteAllNewsStories();
        gSeason.Clear();
        gSeason = SeasonAdmin();
        SeasonTeamLink::Install(nullptr);
    }
    static bool Start() {
        CareerFlow::FirstSeason start;
        start.seasonName = "Test";
        start.humanTeam = 5;
        start.chosenCompetition = 3;
        return CareerFlow::StartFirstSeason(gSeason, start);
    }
    static std::set<std::uint16_t> AllMatches() {
        std::set<std::uint16_t> all;
        for (unsigned id = 0; id < gAllMatches.GetUsedCount(); ++id) all.insert(std::uint16_t(id));
        return all;
    }
    // Every fixture was played, and is on exactly one day's list.
    static void ExpectAllPlayedOnce() {
        std::map<unsigned, int> seen;
        for (const auto& day : gSeason.m_DayMatchIds)
            for (std::uint16_t id : day) ++seen[id];
        ASSERT_GT(gAllMatches.GetUsedCount(), 0u);
        for (unsigned id = 0; id < gAllMatches.GetUsedCount(); ++id) {
            EXPECT_TRUE(gAllMatches.Get(id)->IsPlayed()) << "match " << id;
            EXPECT_EQ(seen[id], 1) << "match " << id;
        }
    }
    static std::vector<std::string> Results() {
        std::vector<std::string> out;
        for (unsigned id = 0; id < gAllMatches.GetUsedCount(); ++id) {
            const Match& m = *gAllMatches.Get(id);
            out.push_back(std::to_string(m.GetDayIndex()) + " " + std::to_string(m.GetHomeTeamId()) + "-" +
                          std::to_string(m.GetAwayTeamId()) + " " + std::to_string(m.GetHomeGoals()) + ":" +
                          std::to_string(m.GetAwayGoals()));
        }
        return out;
    }
    static inline testsupport::TestPack* s_Pack = nullptr;
};

TEST_F(DayCycle, TheLastDayOfASeasonThatHoldsALeapDay) {
    // The season starts on Saturday 5 July 2003; 29 February 2004 falls in it.
    EXPECT_EQ(gSeason.m_SeasonStartDate, Date(2003, 7, 5));
    gSeason.m_CurrentDate = Date(2004, 7, 3);
    EXPECT_EQ(gSeason.GetTodayIndex(), 364);
    EXPECT_FALSE(gSeason.IsLastDayOfSeason());
    ++gSeason.m_CurrentDate;
    EXPECT_TRUE(gSeason.IsLastDayOfSeason());
    // The last day does not move on, however often it is asked.
    EXPECT_FALSE(gSeason.AdvanceDay());
    EXPECT_FALSE(gSeason.AdvanceDay());
    EXPECT_EQ(gSeason.m_CurrentDate, Date(2004, 7, 4));
}

TEST_F(DayCycle, TheLoopStopsAtTheFirstHumanMatch) {
    EXPECT_EQ(gSeason.GetPreviousHumanMatchId(), -1);
    // With nothing to simulate the run stops on the first day that holds a
    // human match, which it closes; the match stays unplayed.
    EXPECT_FALSE(gSeason.AdvanceToEndOfDay(364, {}));
    const unsigned id = gSeason.GetNextHumanMatchId();
    ASSERT_NE(id, Match::kNoMatch);
    EXPECT_EQ(int(gAllMatches.Get(id)->GetDayIndex()), gSeason.GetTodayIndex());
    EXPECT_TRUE(gSeason.HasUnplayedHumanMatchToday());
    EXPECT_TRUE(gSeason.AdvanceToFirstHumanMatch());
    EXPECT_EQ(gSeason.GetNextHumanMatchId(), id);
    // The day loop stops there as well, unless it simulates the match.
    EXPECT_EQ(CareerFlow::AdvanceOneDay(gSeason, false), CareerFlow::DayResult::HUMAN_MATCH_WAITING);
    const int day = gSeason.GetTodayIndex();
    EXPECT_EQ(CareerFlow::AdvanceOneDay(gSeason, true), CareerFlow::DayResult::NEXT_DAY);
    EXPECT_TRUE(gAllMatches.Get(id)->IsPlayed());
    EXPECT_EQ(gSeason.GetTodayIndex(), day + 1);
    EXPECT_EQ(gSeason.GetPreviousHumanMatchId(), std::int32_t(id));
}

TEST_F(DayCycle, BothOrdersEndOnTheLastDayWithEveryFixturePlayedOnce) {
    // Runs of several days with every match in the simulated set.
    for (int stop = 40; !gSeason.IsLastDayOfSeason(); stop += 40) {
        EXPECT_TRUE(gSeason.AdvanceToEndOfDay(std::min(stop, 365), AllMatches()));
        if (!gSeason.IsLastDayOfSeason()) {
            EXPECT_TRUE(gSeason.AdvanceDay());
        }
    }
    EXPECT_EQ(gSeason.GetTodayIndex(), 365);
    ExpectAllPlayedOnce();
    const std::vector<std::string> first = Results();
    // The cup's final was decided, with a result in its record.
    EXPECT_EQ(gSeason.GetCompetition(1)->GetDesc()->GetNumRounds(), 2u);

    // Day by day, stopping at each day.
    ASSERT_TRUE(Start());
    int days = 0;
    CareerFlow::DayResult r;
    while ((r = CareerFlow::AdvanceOneDay(gSeason, true)) == CareerFlow::DayResult::NEXT_DAY) ++days;
    EXPECT_EQ(r, CareerFlow::DayResult::SEASON_OVER);
    EXPECT_EQ(days, 365);
    EXPECT_EQ(gSeason.GetTodayIndex(), 365);
    EXPECT_TRUE(CareerFlow::IsSeasonOver());
    // The season is left to its end: no further turn moves anything.
    EXPECT_EQ(CareerFlow::AdvanceOneDay(gSeason, true), CareerFlow::DayResult::SEASON_OVER);
    ExpectAllPlayedOnce();
    EXPECT_EQ(Results().size(), first.size());
}

TEST_F(DayCycle, RoundStartsAndTeamMovesAtTheirDays) {
    // The cup's first round starts on its day and tells the human club.
    while (gSeason.GetTodayIndex() < 60) CareerFlow::AdvanceOneDay(gSeason, true);
    EXPECT_TRUE(gSeason.GetCompetition(1)->IsRoundStarted(0));
    int roundStories = 0;
    for (auto it = NewsManager::GetTeamAndCompNewsBegin(); it != NewsManager::GetTeamAndCompNewsEnd(); ++it)
        if ((*it)->IsA(335)) ++roundStories;
    EXPECT_GE(roundStories, 1);
    // The first round's winners went on into the final when the round
    // ended, before the final started.
    while (gSeason.GetTodayIndex() < 100) CareerFlow::AdvanceOneDay(gSeason, true);
    CompHuman& cup = static_cast<CompHuman&>(*gSeason.GetCompetition(1));
    TeamIdList winners;
    cup.GetRound(0)->GetWinners(winners);
    ASSERT_EQ(winners.size(), 2u);
    EXPECT_EQ(cup.GetRound(1)->GetTeamSet(), (TeamIdSet{winners[0], winners[1]}));
    // The divisions' rules point at rounds already running: they wait for
    // the move into the next season.
    while (CareerFlow::AdvanceOneDay(gSeason, true) == CareerFlow::DayResult::NEXT_DAY) {
    }
    EXPECT_EQ(gSeason.m_TeamMover.GetNumPendingMoves(), 2u);
}

TEST_F(DayCycle, TheDaysCountsArePackedIntoFortySlots) {
    gSeason.m_Mode = 1;
    for (unsigned t = 100; t < 145; ++t) gSeason.CountTeamPlayedToday(t);
    gSeason.CountTeamPlayedToday(100);
    EXPECT_EQ(gSeason.GetTeamPlayedTodayCount(100), 2u);
    gSeason.PackTeamsPlayedToday();
    EXPECT_EQ(gSeason.m_pTeamsPlayedToday, nullptr);
    EXPECT_EQ(gSeason.m_PackedTeamsPlayedToday[0], 5);  // player 1's team first
    EXPECT_EQ(gSeason.m_PackedTeamsPlayedToday[1], 100);
    EXPECT_EQ(gSeason.m_PackedTeamsPlayedToday[39], 138);  // the rest are dropped
    gSeason.UnpackTeamsPlayedToday();
    ASSERT_NE(gSeason.m_pTeamsPlayedToday, nullptr);
    EXPECT_EQ(gSeason.m_pTeamsPlayedToday->size(), 40u);
    EXPECT_EQ(gSeason.GetTeamPlayedTodayCount(100), 1u);
    EXPECT_EQ(gSeason.GetTeamPlayedTodayCount(5), 1u);
    EXPECT_EQ(gSeason.GetTeamPlayedTodayCount(139), 0u);
    for (std::uint16_t slot : gSeason.m_PackedTeamsPlayedToday) EXPECT_EQ(slot, 0xffff);
    // An empty day packs to an empty list, and unpacks to nothing.
    gSeason.DeleteTeamsPlayedToday();
    gSeason.PackTeamsPlayedToday();
    EXPECT_EQ(gSeason.m_PackedTeamsPlayedToday[0], 0xffff);
    gSeason.UnpackTeamsPlayedToday();
    EXPECT_EQ(gSeason.m_pTeamsPlayedToday, nullptr);
}

TEST_F(DayCycle, RetirementDaysFallAmongTheHumanMatches) {
    // The human club's fixtures still name slots: its competitions' days.
    std::vector<std::uint16_t> matches;
    static_cast<CompHuman*>(gSeason.GetCompetition(3))->GetAllMatches(matches);
    static_cast<CompHuman*>(gSeason.GetCompetition(1))->GetAllMatches(matches);
    int first = 511, last = 0;
    for (std::uint16_t id : matches) {
        first = std::min(first, int(gAllMatches.Get(id)->GetDayIndex()));
        last = std::max(last, int(gAllMatches.Get(id)->GetDayIndex()));
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(gSeason.m_RetirementDays[i], first - 1);
        EXPECT_LT(gSeason.m_RetirementDays[i], last);
    }
    EXPECT_NE(gSeason.m_RetirementDays[0], gSeason.m_RetirementDays[1]);
    gSeason.AddPlayerToRetire(7);
    gSeason.AddPlayerToRetire(8);
    gSeason.AddPlayerToRetire(9);  // both slots are taken
    EXPECT_TRUE(gSeason.IsPlayerToRetire(8));
    EXPECT_FALSE(gSeason.IsPlayerToRetire(9));
    gSeason.ClearPlayersToRetire();
    EXPECT_FALSE(gSeason.IsPlayerToRetire(7));
}

// A cup match of the human club (5) against club 2, played to full time
// with that score, as the end of a simulated match finds it.
unsigned PlayCupMatch(unsigned round, int home, int away) {
    Match* m = Match::Create(200, 5, 2, 1, round, 31);
    gMatchAdmin.Initialise(m->GetId());
    gMatchAdmin.m_HomeGoals = std::uint8_t(home);
    gMatchAdmin.m_AwayGoals = std::uint8_t(away);
    gMatchAdmin.m_Period = 8;
    return m->GetId();
}

int CompetitionStories() { return NewsManager::GetNumCompetitionBigNewsStories(); }

TEST_F(DayCycle, AReplayIsScheduledWithHomeAndAwaySwapped) {
    const unsigned id = PlayCupMatch(0, 1, 1);
    gMatchAdmin.m_ReplayNeeded = 1;
    const unsigned before = gAllMatches.GetUsedCount();
    gMatchAdmin.ProcessEndOfMatch();
    ASSERT_EQ(gAllMatches.GetUsedCount(), before + 1);
    const Match& drawn = *gAllMatches.Get(id);
    const Match& replay = *gAllMatches.Get(before);
    EXPECT_TRUE(drawn.IsPlayed());
    EXPECT_TRUE(drawn.IsReplayed());
    EXPECT_TRUE(replay.IsReplay());
    EXPECT_FALSE(replay.IsPlayed());
    EXPECT_EQ(replay.GetHomeTeamId(), 2u);
    EXPECT_EQ(replay.GetAwayTeamId(), 5u);
    EXPECT_EQ(replay.GetGroup(), 31u);
    EXPECT_EQ(drawn.GetLink(), before);
    EXPECT_EQ(replay.GetLink(), id);
    // A tie not yet settled files no news.
    EXPECT_EQ(CompetitionStories(), 0);
}

TEST_F(DayCycle, ASecondLegTakesTheTiesLinkAndTheFirstLinksToIt) {
    const unsigned id = PlayCupMatch(0, 2, 0);
    gMatchAdmin.m_NextLegNeeded = 1;
    const unsigned before = gAllMatches.GetUsedCount();
    gMatchAdmin.ProcessEndOfMatch();
    ASSERT_EQ(gAllMatches.GetUsedCount(), before + 1);
    const Match& first = *gAllMatches.Get(id);
    const Match& second = *gAllMatches.Get(before);
    // The new leg takes the tie's earlier link (none for a first leg) and
    // the next leg number; the leg before it now links to it.
    EXPECT_EQ(first.GetLink(), before);
    EXPECT_EQ(second.GetLink(), Match::kNoMatch);
    EXPECT_EQ(second.GetLeg(), first.GetLeg() + 1);
    EXPECT_EQ(second.GetHomeTeamId(), 2u);
}

TEST_F(DayCycle, AFinalWonPaysItsPrizeWhileNoMarketRuns) {
    // Won by the human club: its story, the trophy and the win money.
    PlayCupMatch(1, 1, 0);
    const std::uint64_t prize = gSeasonStatistics.m_PrizeMoney;
    gMatchAdmin.ProcessEndOfMatch();
    EXPECT_EQ(CompetitionStories(), 2);  // the title and the money
    EXPECT_GT(gSeasonStatistics.m_PrizeMoney, prize);
    // With the market running the title is told, no money paid.
    NewsManager::DeleteAllNewsStories();
    TransfersMarket::m_transfersMarketState = 1;
    PlayCupMatch(1, 1, 0);
    const std::uint64_t before = gSeasonStatistics.m_PrizeMoney;
    gMatchAdmin.ProcessEndOfMatch();
    TransfersMarket::m_transfersMarketState = 0;
    EXPECT_EQ(CompetitionStories(), 1);
    EXPECT_EQ(gSeasonStatistics.m_PrizeMoney, before);
    // A final lost in a later round of the league career: text 739.
    NewsManager::DeleteAllNewsStories();
    PlayCupMatch(1, 0, 1);
    gMatchAdmin.ProcessEndOfMatch();
    ASSERT_EQ(CompetitionStories(), 1);
    const UnicodeString& text = (*NewsManager::GetCompetitionBigNewsBegin())->m_Text;
    EXPECT_EQ(text.GetLength(), 14);  // "Lost the final"
}

}  // namespace
