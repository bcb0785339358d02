// Competition descriptions read from their nodes, and the entrants that a
// teams file's node selects.
#include "career/CareerDoc.h"
#include "foundation/XmlFile.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/records/SeasonTeamLink.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using careertest::Doc;

// Feeds small XML nodes to the competition code and checks what comes out. The first tests parse
// descriptions into CompDesc and its typed rounds, with defaults for missing keys, and build
// custom cups from a template node plus the settings in gSeason. The Entrants tests pass a teams
// node to SelectTeams, whose answer also depends on the installed ratings, the human team ids and
// the entered competitions in gSeason. As gSeason is global, tests that change it put it back to a
// fresh SeasonAdmin afterwards.
TEST(CompetitionDescription, AbsentKeysTakeTheirDefaults) {
    Doc doc("<C><COMPID>4</COMPID><COMPNAMEID>2</COMPNAMEID><ETORGGWINPOINTS>2</ETORGGWINPOINTS>"
            "<TICKERTAPE>-1</TICKERTAPE><FLARES>1</FLARES>"
            "<COMPETITIONBREAK><BREAKSTARTDAYNUM>100</BREAKSTARTDAYNUM><RESTARTDAYNUM>110</RESTARTDAYNUM></COMPETITIONBREAK>"
            "<ROUND><ROUNDTYPE>2</ROUNDTYPE><NUMTEAMS>32</NUMTEAMS><ISHIDDEN>-1</ISHIDDEN>"
            "<RESCHEDULEDAYOFWEEK>6</RESCHEDULEDAYOFWEEK><RESCHEDULEDAYOFWEEK>3</RESCHEDULEDAYOFWEEK>"
            "<RESCHEDULEDAYOFWEEK>2</RESCHEDULEDAYOFWEEK>"
            "<KNOCKOUT><NUMLEGS>1</NUMLEGS><MULTILEGWINNER>2</MULTILEGWINNER><REPLAYGAMEENDRULE>6</REPLAYGAMEENDRULE></KNOCKOUT>"
            "<PROMOTIONRULE><RULE>13</RULE></PROMOTIONRULE></ROUND>"
            "<ROUND><NUMTEAMS>99</NUMTEAMS></ROUND>"  // no round type: left out
            "<ROUND><ROUNDTYPE>3</ROUNDTYPE><NUMTEAMS>16</NUMTEAMS>"
            "<KNOCKOUT><NUMLEGS>2</NUMLEGS><MULTILEGWINNER>2</MULTILEGWINNER><POINTSTOWIN>5</POINTSTOWIN></KNOCKOUT></ROUND>"
            "<ROUND><ROUNDTYPE>1</ROUNDTYPE><NUMTEAMS>10</NUMTEAMS><LEAGUE><NUMGROUPS>3</NUMGROUPS>"
            "<POSITIONRULE>4</POSITIONRULE><POSITIONRULE>1</POSITIONRULE></LEAGUE></ROUND></C>");
    CompDesc desc;
    desc.Load(doc.Root());
    EXPECT_EQ(desc.m_CompetitionId, 4);
    EXPECT_EQ(desc.m_OverallNameOffset, -1);
    EXPECT_EQ(desc.m_CompetitionType, 3);
    EXPECT_EQ(desc.m_ExclusiveSet, 255);
    EXPECT_EQ(desc.m_PenaltiesWinPoints, 2);  // follows the extra-time points
    // Unlike the penalties' points, this one keeps its own default of 3 although the extra-time
    // win is worth 2.
    EXPECT_EQ(desc.m_NTWinPoints, 3);
    EXPECT_FALSE(desc.m_TickerTape);  // set only by a value above 0
    EXPECT_TRUE(desc.m_Flares);
    EXPECT_EQ(desc.m_SquadSize, 18);
    ASSERT_EQ(desc.m_Breaks.size(), 1u);
    EXPECT_EQ(desc.m_Breaks[0].m_RestartDay, 110);
    ASSERT_EQ(desc.GetNumRounds(), 3u);
    // The largest of 32, 16 and 10; the 99 belongs to the round that was left out.
    EXPECT_EQ(desc.GetMaxNumTeams(), 32u);
    // Three rounds less the first, which its ISHIDDEN of -1 hides.
    EXPECT_EQ(desc.GetNumNotHiddenRounds(), 2u);

    // The cast checks the class made for the round type: types 2 and 3 give a knockout round here,
    // type 1 a league round.
    const auto* first = dynamic_cast<const KnockoutRoundDesc*>(desc.GetRound(0));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->m_IsHidden);  // set by any value but 0
    // The file says 2 for both knockout rounds; the one-leg round ends up with 0, while the
    // two-leg round below keeps its 2.
    EXPECT_EQ(first->m_MultiLegWinner, 0);
    EXPECT_EQ(first->m_ReplayGameEndRule, 6);
    EXPECT_EQ(first->m_ETHalfLength, 15);
    EXPECT_EQ(first->m_Importance, 50);
    // Days keep the order of the file, and 255 marks the unused places.
    const std::uint8_t days[7] = {6, 3, 2, 255, 255, 255, 255};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(first->m_RescheduleDays[i], days[i]) << i;
    ASSERT_NE(first->GetPromotionRule(0), nullptr);
    // The rule's node holds nothing but RULE, so the competition, type and X checked here are all
    // defaults.
    EXPECT_EQ(first->GetPromotionRule(0)->m_CompetitionId, 255);
    EXPECT_EQ(first->GetPromotionRule(0)->m_PromotionType, 6);
    EXPECT_EQ(first->GetPromotionRule(0)->m_X, -1);
    EXPECT_EQ(first->GetPromotionRule(1), nullptr);  // past the end

    const auto* second = dynamic_cast<const KnockoutRoundDesc*>(desc.GetRound(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_MultiLegWinner, 2);
    EXPECT_EQ(second->m_PointsToWin, 0);  // read only under the points rule
    EXPECT_EQ(second->m_FinalLegETHalfLength, 15);
    const auto* league = dynamic_cast<const LeagueRoundDesc*>(desc.GetRound(2));
    ASSERT_NE(league, nullptr);
    EXPECT_EQ(league->m_NumGroups, 3);
    EXPECT_EQ(league->m_MeetingsPerPair, 2);
    EXPECT_EQ(league->m_CombinedCompetitionId, 255);
    EXPECT_EQ(league->m_PositionRules, (std::vector<std::int32_t>{4, 1}));
    EXPECT_EQ(desc.GetRound(3), nullptr);

    // A copy owns its own rounds.
    CompDesc copy(desc);
    ASSERT_EQ(copy.GetNumRounds(), 3u);
    // Different addresses show that the rounds were cloned and not shared; the team count below
    // shows that the clone kept its data.
    EXPECT_NE(copy.GetRound(0), desc.GetRound(0));
    EXPECT_EQ(copy.GetRound(2)->m_NumTeams, 10);
}

TEST(CompetitionDescription, ExtraRescheduleDaysAreLeftOut) {
    std::string xml = "<R><ROUNDTYPE>2</ROUNDTYPE>";
    // Writes the days 2, 3, 4, 5, 6, 7, 1, 2, 3, so a reader that let later values overwrite the
    // last place would leave 3 there.
    for (int i = 1; i <= 9; ++i) xml += "<RESCHEDULEDAYOFWEEK>" + std::to_string(i % 7 + 1) + "</RESCHEDULEDAYOFWEEK>";
    Doc doc(xml + "</R>");
    KnockoutRoundDesc round;
    round.ReadXml(doc.Root());
    EXPECT_EQ(round.m_RescheduleDays[6], 1);  // the seventh value; the eighth and ninth are not kept
}

TEST(CompetitionDescription, CustomCupsFollowTheSeasonsSettings) {
    Doc doc("<C><COMPID>8</COMPID><CUSTOMSTARTDAYNUM>20</CUSTOMSTARTDAYNUM>"
            "<ROUND><ROUNDTYPE>1</ROUNDTYPE><RANDOMISE>2</RANDOMISE></ROUND>"
            "<ROUND><ROUNDTYPE>2</ROUNDTYPE><RANDOMISE>2</RANDOMISE></ROUND></C>");
    // BuildCustomCupRounds takes the cup's shape from these globals, so they must be set before it
    // is called.
    gSeason.m_CustomCupFormat = 2;
    gSeason.m_CustomNumGroups = 4;
    gSeason.m_CustomQualifiersPerGroup = 2;
    gSeason.m_CustomNumLegs = 1;
    gSeason.m_CustomTieDecider = 1;
    CompDesc groups;
    groups.ReadXml(doc.Root());
    groups.BuildCustomCupRounds(16, doc.Root());
    // Four groups sending on two teams each leave 8, then 4, then 2: three knockout rounds after
    // the group stage. The template's own two rounds are not counted on top.
    ASSERT_EQ(groups.GetNumRounds(), 4u);
    const auto* stage = dynamic_cast<const LeagueRoundDesc*>(groups.GetRound(0));
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->m_NumTeams, 16);
    EXPECT_EQ(stage->m_TeamsPerGroup, 4);
    EXPECT_EQ(stage->m_RoundPhase, 2);
    EXPECT_EQ(stage->m_StartDay, 20);
    EXPECT_EQ(stage->m_EndDay, 80);
    ASSERT_EQ(stage->GetNumPromotionRules(), 2u);
    EXPECT_EQ(stage->GetPromotionRule(1)->m_X, 2);  // the teams that leave each group
    // Each round starts the day after the one before it ends: the groups end on 80, the first
    // knockout round runs from 81 to 111, and the next starts on 112.
    const int teams[] = {8, 4, 2}, phases[] = {8, 9, 10}, starts[] = {81, 112, 143};
    for (int i = 0; i < 3; ++i) {
        const auto* ko = dynamic_cast<const KnockoutRoundDesc*>(groups.GetRound(unsigned(i + 1)));
        ASSERT_NE(ko, nullptr);
        EXPECT_EQ(ko->m_NumTeams, teams[i]);
        EXPECT_EQ(ko->m_RoundPhase, phases[i]);
        EXPECT_EQ(ko->m_StartDay, starts[i]);
        EXPECT_EQ(ko->m_EndDay, starts[i] + 30);
        EXPECT_EQ(ko->m_ReplayGameEndRule, 6);
        // The template says 2; only the first knockout round after the groups has 3 instead.
        EXPECT_EQ(ko->m_Randomise, i == 0 ? 3 : 2);
    }
    EXPECT_EQ(groups.GetRound(3)->GetPromotionRule(0)->m_PromotionType, 7);  // the final

    // Knockout only: format 0 draws the first round in pairs, format 1 keeps
    // the template's draw.
    for (int format : {0, 1}) {
        gSeason.m_CustomCupFormat = format;
        gSeason.m_CustomNumLegs = 2;
        CompDesc ko;
        // Eight teams need three rounds of 8, 4 and 2, with no group stage in front.
        ko.BuildCustomCupRounds(8, doc.Root());
        ASSERT_EQ(ko.GetNumRounds(), 3u);
        EXPECT_EQ(ko.GetRound(0)->m_Randomise, format == 0 ? 3 : 2);
        EXPECT_EQ(static_cast<const KnockoutRoundDesc*>(ko.GetRound(0))->m_MultiLegDraw, 3);
    }
    // The settings would otherwise carry over into later tests in the same program.
    gSeason.Clear();
    gSeason = SeasonAdmin();
}

// ---- Entrants ----

const SeasonTeamLink::Calls kRatings = {
    [](short team) { return team == 61 || team == 62 ? 75 : team == 60 ? 60 : 100 - team; },
    [](short team) { return team < 50 ? 1 : 2; },
    nullptr,
};

// Builds a teams node. A negative method, count or qualifier leaves its key out altogether, which
// is how a case reaches the defaults; 0 is written as a real value.
std::string TeamsNode(int method, int count, const std::vector<int>& teams, int autoQualifier = -1) {
    std::string xml = "<competition><id>1</id>";
    if (method >= 0) xml += "<teamselectionmethod>" + std::to_string(method) + "</teamselectionmethod>";
    if (count >= 0) xml += "<numteamstoget>" + std::to_string(count) + "</numteamstoget>";
    if (autoQualifier >= 0) xml += "<autoqualifier>" + std::to_string(autoQualifier) + "</autoqualifier>";
    xml += "<teams>";
    for (int t : teams) xml += "<team>" + std::to_string(t) + "</team>";
    return xml + "</teams></competition>";
}

// Gives each test a competition with one three-team knockout round, an empty season and the
// ratings above, and takes them down again.
class Entrants : public ::testing::Test {
protected:
    void SetUp() override {
        SeasonTeamLink::Install(&kRatings);
        gSeason.Clear();
        competition.m_pDesc = new CompDesc;
        auto round = std::make_unique<KnockoutRoundDesc>();
        // The number of entrants when a node gives no count of its own.
        round->m_NumTeams = 3;
        competition.m_pDesc->AddRound(std::move(round));
    }
    void TearDown() override {
        // The description was made with new in SetUp and is released here through the competition.
        competition.DeleteDescription();
        gSeason.Clear();
        gSeason = SeasonAdmin();
        SeasonTeamLink::Install(nullptr);
    }
    // Runs one selection and returns the ids in their order of entry, which the tests compare as
    // well. The document need only live for the call, as the list is returned by value.
    TeamIdList Select(const std::string& xml) const {
        Doc doc(xml);
        TeamIdList out;
        competition.SelectTeams(doc.Root(), out);
        return out;
    }
    CompHuman competition;
};

TEST_F(Entrants, EachMethodChoosesItsTeams) {
    // The list's first count teams are entrants and the rest reserves, in order. With method 2 and
    // count 3, the list 5 6 8 9 17 enters 5, 6 and 8; human 6 gives way, reserve 9 is human and
    // passed over, so 17 takes the second place. Under method 4 one team comes out whatever the
    // count: 61 and 62 both rate 75 and the earlier wins, while a named qualifier need not be in
    // the list.
    const struct {
        const char* what;
        int method, count;
        std::vector<int> teams;
        std::vector<short> humans;
        int autoQualifier;
        TeamIdList expected;
    } cases[] = {
        {"method 3 takes nobody", 3, 2, {1, 2, 3}, {}, -1, {}},
        {"the first n; the rest are reserves", 0, 4, {1, 2, 3, 4, 5, 6}, {}, -1, {1, 2, 3, 4}},
        {"without a count, round 0's team count", -1, -1, {1, 2, 3, 4}, {}, -1, {1, 2, 3}},
        {"a short list gives fewer", 0, 5, {1, 2}, {}, -1, {1, 2}},
        {"a human reserve takes the lowest id's place", 1, 3, {30, 12, 45, 8, 7}, {7}, -1, {30, 7, 45}},
        {"without a non-human entrant the places stay", 1, 2, {3, 4, 7}, {3, 4, 7}, -1, {3, 4}},
        {"a human entrant gives way to a non-human reserve", 2, 3, {5, 6, 8, 9, 17}, {6, 9}, -1, {5, 17, 8}},
        {"reserves running out keep the team", 2, 2, {5, 6, 9}, {6, 9}, -1, {5, 6}},
        {"the best rated non-human qualifies", 4, 3, {60, 61, 62}, {}, -1, {61}},
        {"a named qualifier", 4, 3, {60, 61, 62}, {}, 40, {40}},
        {"a human named qualifier gives way to the rating", 4, 3, {60, 61, 62}, {40}, 40, {61}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before selecting, since the same node gives other entrants when the human clubs
        // change.
        gSeason.m_HumanTeamIds = c.humans;
        EXPECT_EQ(Select(TeamsNode(c.method, c.count, c.teams, c.autoQualifier)), c.expected);
    }
    gSeason.m_HumanTeamIds.clear();
    // Method 5 leaves out the last automatic qualifier once.
    Select(TeamsNode(4, 3, {60, 61, 62}));
    // Method 4 leaves its choice in this static, and the method 5 calls below depend on it, so the
    // order of these selections matters.
    EXPECT_EQ(Competition::s_AutoQualifierTeamId, 61);
    // Only the first 61 is dropped and the second stays, giving three teams for a count of 4. The
    // next list has no 61 and loses nothing.
    EXPECT_EQ(Select(TeamsNode(5, 4, {61, 3, 61, 4})), (TeamIdList{3, 61, 4}));
    EXPECT_EQ(Select(TeamsNode(5, 2, {3, 4})), (TeamIdList{3, 4}));
    EXPECT_TRUE(Select("<competition><id>1</id></competition>").empty());
}

TEST_F(Entrants, AnExclusiveSetKeepsATeamInOneOfItsCompetitions) {
    // An entered competition of set 2 holds 10 and 11.
    CompNonHuman entered;
    Doc desc("<C><COMPID>9</COMPID><EXCLUSIVESET>2</EXCLUSIVESET><MAXNUMTEAMS>4</MAXNUMTEAMS></C>");
    entered.Load(desc.Root());
    entered.AddRoundTeams({10, 11}, 0);
    // The season is handed the address of a local object, so it has to forget it before the test
    // ends.
    gSeason.AddCompetition(&entered);
    competition.m_pDesc->m_CompetitionType = 6;
    competition.m_pDesc->m_ExclusiveSet = 2;
    // 10 and 11 are already entered in the set. 10 gives its place to 12; for 11 the next reserve
    // is 10 again, which is passed over, so 13 comes in. 1 keeps its place.
    EXPECT_EQ(Select(TeamsNode(0, 3, {10, 1, 11, 12, 10, 13})), (TeamIdList{12, 1, 13}));
    EXPECT_EQ(Select(TeamsNode(0, 3, {10, 1, 11})), (TeamIdList{10, 1, 11}));  // no reserves
    competition.m_pDesc->m_CompetitionType = 1;  // only the competitions below the leagues check
    // Reserve 12 is free, yet 10 stays, because type 1 skips the check.
    EXPECT_EQ(Select(TeamsNode(0, 2, {10, 1, 12})), (TeamIdList{10, 1}));
    // Has to come before the description is deleted and before TearDown clears the season, so that
    // neither leaves the season pointing at a competition that is gone.
    gSeason.ForgetCompetitions();
    entered.DeleteDescription();
}

}  // namespace
