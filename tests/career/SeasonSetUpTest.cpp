// A league career set up from its competition files: entrants in priority
// order, the human club placed in the chosen division, the competitions
// pooled as full or background ones, and a copy of the pooled season.
#include "career/CareerFlow.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/records/SeasonTeamLink.h"
#include "support/TestPack.h"
#include "CareerFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using careertest::kRatings;
using careertest::Teams;

std::string League(int id, int type, int priority, int teams, const std::string& rules) {
    return "<COMPETITION><COMPID>" + std::to_string(id) + "</COMPID><COMPETITIONTYPE>" + std::to_string(type) +
           "</COMPETITIONTYPE><EXCLUSIVESET>1</EXCLUSIVESET><ROUND><ROUNDTYPE>1</ROUNDTYPE><PRIORITY>" +
           std::to_string(priority) + "</PRIORITY><NUMTEAMS>" + std::to_string(teams) +
           "</NUMTEAMS><STARTDAYNUM>35</STARTDAYNUM><ENDDAYNUM>315</ENDDAYNUM><LEAGUE><TEAMSPERGROUP>" +
           std::to_string(teams) + "</TEAMSPERGROUP></LEAGUE>" + rules + "</ROUND></COMPETITION>";
}

std::string Rule(int comp, int type) {
    return "<PROMOTIONRULE><RULE>1</RULE><COMPID>" + std::to_string(comp) + "</COMPID><ROUNDID>0</ROUNDID>"
           "<PROMOTIONTYPE>" + std::to_string(type) + "</PROMOTIONTYPE><X>1</X></PROMOTIONRULE>";
}

// Two divisions of four (0 and 3), a cup of four (1), three clubs below the
// leagues (5) and a play-off (7) after the season's leagues; the
// descriptions are listed out of id order.
std::map<std::string, std::string> CareerFiles() {
    std::map<std::string, std::string> files;
    files["Competitions/TestCompDescs.xml"] =
        "<COMPETITIONS>" + League(5, 6, 4, 3, Rule(3, 1)) + League(0, 1, 1, 4, Rule(3, 2)) +
        "<COMPETITION><COMPID>1</COMPID><ROUND><ROUNDTYPE>2</ROUNDTYPE><PRIORITY>3</PRIORITY><NUMTEAMS>4</NUMTEAMS>"
        "<STARTDAYNUM>60</STARTDAYNUM><ENDDAYNUM>70</ENDDAYNUM><KNOCKOUT><NUMLEGS>1</NUMLEGS></KNOCKOUT></ROUND>"
        "<ROUND><ROUNDTYPE>2</ROUNDTYPE><NUMTEAMS>2</NUMTEAMS><STARTDAYNUM>100</STARTDAYNUM><ENDDAYNUM>100</ENDDAYNUM>"
        "</ROUND></COMPETITION>" +
        League(3, 1, 2, 4, Rule(0, 1) + Rule(5, 2) + Rule(7, 6)) +
        // A play-off after the leagues, which Division Two's top club enters.
        "<COMPETITION><COMPID>7</COMPID><ROUND><ROUNDTYPE>2</ROUNDTYPE><PRIORITY>5</PRIORITY><NUMTEAMS>2</NUMTEAMS>"
        "<STARTDAYNUM>320</STARTDAYNUM><ENDDAYNUM>330</ENDDAYNUM></ROUND></COMPETITION></COMPETITIONS>";
    files["Competitions/TestTeams.xml"] = "<TEAMS>" + Teams(0, 0, 4, "1 2 3 4") + Teams(3, 0, 4, "5 6 7 8") +
                                          Teams(5, 0, 3, "9 10 11") + Teams(1, 1, 4, "1 2 3 4 5 6 7 8 9 10 11") +
                                          "</TEAMS>";
    std::string list = "<COMPETITIONS>";
    for (auto [id, name] : {std::pair<int, const char*>{0, "TestOne"}, {1, "TestCup"}, {3, "TestTwo"}, {5, "TestLow"}, {7, "TestPlayOff"}}) {
        list += "<competition><id>" + std::to_string(id) + "</id><name>" + name + "</name></competition>";
        files[std::string("Competitions/") + name + "Fix.xml"] = "<FIXTURES><custom>1</custom></FIXTURES>";
    }
    files["Competitions/TestCompetitions.xml"] = list + "</COMPETITIONS>";
    std::string many = "<COMPETITIONS>";
    for (int id = 0; id < 16; ++id)
        many += "<COMPETITION><COMPID>" + std::to_string(id) + "</COMPID><ROUND><ROUNDTYPE>2</ROUNDTYPE><NUMTEAMS>2"
                "</NUMTEAMS></ROUND></COMPETITION>";
    files["Competitions/ManyCompDescs.xml"] = many + "</COMPETITIONS>";
    return files;
}

class SeasonSetUp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_Pack = new testsupport::TestPack(CareerFiles()); }
    static void TearDownTestSuite() {
        delete s_Pack;
        s_Pack = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_Pack->Mounted());
        SeasonTeamLink::Install(&kRatings);
    }
    void TearDown() override {
        gSeason.Clear();
        gSeason = SeasonAdmin();
        SeasonTeamLink::Install(nullptr);
    }

    static bool Start(unsigned human, unsigned chosen = 3) {
        CareerFlow::FirstSeason start;
        start.seasonName = "Test";
        start.humanTeam = human;
        start.chosenCompetition = chosen;
        return CareerFlow::StartFirstSeason(gSeason, start);
    }
    static TeamIdSet TeamsOf(unsigned id) {
        const Competition* c = gSeason.GetCompetition(id);
        return c ? c->GetTeamSet() : TeamIdSet{};
    }
    static bool IsFull(unsigned id) { return gSeason.GetCompetition(id)->IsHumanComp(); }

    static inline testsupport::TestPack* s_Pack = nullptr;
};

TEST_F(SeasonSetUp, AClubBelowTheLeaguesTakesTheChosenDivisionsWeakestPlace) {
    ASSERT_TRUE(Start(9));
    EXPECT_EQ(gSeason.m_Mode, 1);
    EXPECT_EQ(gSeason.m_SeasonStartDate, Date(2003, 7, 5));
    ASSERT_EQ(gSeason.GetCompetitions().size(), 5u);
    EXPECT_EQ(TeamsOf(0), (TeamIdSet{1, 2, 3, 4}));
    EXPECT_EQ(TeamsOf(3), (TeamIdSet{5, 6, 7, 9}));   // 8, the weakest, made room
    EXPECT_EQ(TeamsOf(5), (TeamIdSet{8, 10, 11}));
    EXPECT_EQ(TeamsOf(1), (TeamIdSet{2, 3, 4, 9}));   // the human reserve took 1's place
    EXPECT_FALSE(IsFull(0));
    EXPECT_TRUE(IsFull(1));
    EXPECT_TRUE(IsFull(3));
    EXPECT_FALSE(IsFull(5));
    // Without a club yet, the play-off is kept full: the human division's
    // teams move into it later in the season.
    EXPECT_TRUE(TeamsOf(7).empty());
    EXPECT_TRUE(IsFull(7));
    EXPECT_EQ(gSeason.GetHumansLeagueDivision(), gSeason.GetCompetition(3));
    EXPECT_EQ(gSeason.GetHumansMainCompetition(), gSeason.GetCompetition(3));
    // Priority order: the first rounds' priorities, whatever the file order.
    std::vector<unsigned> order;
    for (const Competition* c : gSeason.GetPriorityOrder()) order.push_back(c->m_CompetitionId);
    EXPECT_EQ(order, (std::vector<unsigned>{0, 3, 1, 5, 7}));
    // Round dates are registered with the season.
    ASSERT_NE(gSeason.m_pRoundStartDays, nullptr);
    EXPECT_EQ(gSeason.m_pRoundStartDays->count(35), 3u);  // the three leagues start together
}

TEST_F(SeasonSetUp, AClubOfTheTopDivisionPlaysThereAndTheDivisionBelowRunsInTheBackground) {
    ASSERT_TRUE(Start(2));
    EXPECT_EQ(TeamsOf(0), (TeamIdSet{1, 2, 3, 4}));
    EXPECT_EQ(TeamsOf(3), (TeamIdSet{5, 6, 7, 8}));
    EXPECT_TRUE(IsFull(0));
    EXPECT_TRUE(IsFull(1));
    EXPECT_FALSE(IsFull(3));
    EXPECT_FALSE(IsFull(5));
    EXPECT_FALSE(IsFull(7));  // only the division in the background sends teams there
    // A second run of the same set-up gives the same season.
    const TeamIdSet cup = TeamsOf(1);
    ASSERT_TRUE(Start(2));
    EXPECT_EQ(TeamsOf(1), cup);
}

TEST_F(SeasonSetUp, ACopyOfAPooledSeasonIsItsOwn) {
    ASSERT_TRUE(Start(9));
    auto copy = std::make_unique<SeasonAdmin>();
    *copy = gSeason;
    ASSERT_EQ(copy->GetCompetitions().size(), 5u);
    for (unsigned id : {0u, 1u, 3u, 5u, 7u}) {
        SCOPED_TRACE(id);
        const Competition* mine = copy->GetCompetition(id);
        const Competition* theirs = gSeason.GetCompetition(id);
        ASSERT_NE(mine, nullptr);
        EXPECT_NE(mine, theirs);
        EXPECT_NE(mine->GetDesc(), theirs->GetDesc());
        EXPECT_EQ(mine->IsHumanComp(), theirs->IsHumanComp());
        EXPECT_EQ(mine->GetTeamSet(), theirs->GetTeamSet());
    }
    // The copy's rounds and team lists are its own storage.
    copy->SwapTeams(5, 40, true);
    EXPECT_TRUE(copy->GetCompetition(3)->GetTeamSet().count(40));
    EXPECT_FALSE(TeamsOf(3).count(40));
    copy->SwapTeams(8, 41, true);
    EXPECT_TRUE(copy->GetCompetition(5)->GetTeamSet().count(41));
    EXPECT_TRUE(TeamsOf(5).count(8));
    // The human flag follows a swap.
    copy->SwapTeams(9, 42, true);
    EXPECT_TRUE(copy->IsHumanTeam(42));
    EXPECT_FALSE(copy->IsHumanTeam(9));
    // Both seasons clear their own descriptions.
    copy->Clear();
    EXPECT_EQ(gSeason.GetCompetition(3)->GetDesc()->GetNumRounds(), 1u);
}

TEST_F(SeasonSetUp, MissingFilesAndFullPoolsLeaveCompetitionsOut) {
    CareerFlow::FirstSeason start;
    start.seasonName = "Absent";
    EXPECT_FALSE(CareerFlow::StartFirstSeason(gSeason, start));
    EXPECT_EQ(gSeason.GetMissingFile(), "Competitions/AbsentCompDescs.xml");
    EXPECT_TRUE(gSeason.GetCompetitions().empty());
    EXPECT_EQ(std::string(gSeason.GetSeasonName()), "Absent");  // a cleared season keeps its name
    gSeason.Clear();
    EXPECT_EQ(std::string(gSeason.GetSeasonName()), "Absent");

    // Outside a league career every competition is a full one: the sixteenth
    // finds its pool full.
    gSeason.SetSeasonName("Many");
    gSeason.m_Mode = 7;
    gSeason.InitialiseSeason({});
    ASSERT_EQ(gSeason.GetCompetitions().size(), 16u);
    gSeason.FinishInitialising();
    ASSERT_EQ(gSeason.GetCompetitions().size(), 15u);
    EXPECT_EQ(gSeason.GetCompetition(15), nullptr);
    EXPECT_NE(gSeason.GetCompetition(14), nullptr);
}

// The human club's last league match: its round's rules, the season stage,
// the table's leader and band, what each result decides and the match's
// importance.
TEST_F(SeasonSetUp, LastLeagueMatchKnowsWhatEachResultDecides) {
    ASSERT_TRUE(Start(9));
    CompHuman& division = static_cast<CompHuman&>(*gSeason.GetCompetition(3));
    division.StartFirstRound();
    // Every match played but the human club's last: it wins, the others draw.
    std::vector<std::uint16_t> human;
    for (std::uint16_t id : division.GetRound(0)->GetMatches())
        if (gAllMatches.Get(id)->GetHomeTeamId() == 9 || gAllMatches.Get(id)->GetAwayTeamId() == 9) human.push_back(id);
    ASSERT_EQ(human.size(), 6u);
    std::uint16_t last = human[0];
    for (std::uint16_t id : human)
        if (gAllMatches.Get(id)->GetDayIndex() > gAllMatches.Get(last)->GetDayIndex()) last = id;
    for (std::uint16_t id : division.GetRound(0)->GetMatches()) {
        if (id == last) continue;
        Match& m = *gAllMatches.Get(id);
        m.SetHomeGoals(m.GetHomeTeamId() == 9 ? 2 : 1);
        m.SetAwayGoals(m.GetAwayTeamId() == 9 ? 2 : 1);
        m.SetPlayed(true);
    }
    gMatchData = MatchData();
    gMatchData.m_GameMode = 2;
    const int importance = gMatchAdmin.InitialiseForMatch(last);
    EXPECT_EQ(gMatchAdmin.m_CompetitionId, 3);
    EXPECT_EQ(gMatchAdmin.m_RoundType, 1);
    EXPECT_EQ(gMatchAdmin.m_Simulated, 0);
    EXPECT_EQ(gMatchAdmin.m_TeamsInTable, 4);
    EXPECT_EQ(gMatchAdmin.m_LeagueLeader, 9);
    EXPECT_EQ(gMatchAdmin.m_SeasonStage, 3);  // 5 of 6 matches played
    EXPECT_EQ(gMatchAdmin.m_TableBand, 2);    // first of four is 25 %
    // Division Two's top club goes down to the non-league (promotion type
    // 2, flag 2) whatever the result; no rule makes it champions.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(gMatchAdmin.GetConsequenceFlag(r, 2), 1) << r;
        EXPECT_EQ(gMatchAdmin.GetConsequenceFlag(r, 3), 0) << r;
    }
    // The round's importance (50) raised by 5 / 13 of itself.
    EXPECT_EQ(importance, 50 + int(50.0f * 5.0f / 13.0f));
    gAllMatches.ClearAll();
}

}  // namespace
