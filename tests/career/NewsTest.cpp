// The career's news: the story classes and their three lists, the story
// makers' placeholders, the financial totals and their collapse, and the
// end-of-season report from the season's achievements.
#include "career/NewsManager.h"

#include "CareerText.h"

#include "foundation/TextSystem.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/records/SeasonAdmin.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Narrows each character to one char, so only plain ASCII comes through unchanged. An empty string
// never has its buffer read.
std::string Ascii(const UnicodeString& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) out += char(s.GetBuffer()[i]);
    return out;
}

// Names as the database gives them (none when another test left none loaded).
std::string Player(unsigned id) { return Ascii(UnicodeString(gStatsDatabase.GetPlayerSurname(short(id)))); }
std::string Team(unsigned id) { return Ascii(UnicodeString(gStatsDatabase.GetTeamTeamName(short(id)))); }

// Keyed by text id. The texts are kept short so that a test can spell out the whole line it
// expects; the names after % are what the story makers replace.
const std::map<int, std::string> kTexts = {
    {504, "Scorer"},        {505, "Assists"},       {510, "Awards"},
    {722, "R:%round C:%comp"}, {740, "Prize %money."}, {765, "%player back"},
    {766, "%player out %d"}, {770, "%player cup %d"}, {771, "%player cup served"},
    {827, "Up top"},        {829, "Up from %comp"}, {828, "Into %comp"},
    {833, "Place %position"}, {858, "Final of %comp"}, {930, "In %amount bonus %amount2"},
    {931, "In %amount"},    {1454, "Knee!"},        {1467, "%player out %numWeeks"},
    {1470, "%minimum-%maximum wk"}, {686, "Second Round"},
};

// The season, the news lists with their totals, the report and the market state are all global.
// They are reset on both sides of a test, so a story or total left by one test cannot count in the
// next. gSeasonStatistics is not among them: a test that fills it clears it itself.
class NewsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        careertest::InstallTexts(kTexts);
    }
    void SetUp() override {
        gSeason = SeasonAdmin();
        gpSeason = &gSeason;
        gSeason.SetHumanTeams({4});
        NewsManager::DeleteAllNewsStories();
        EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems();
        TransfersMarket::m_transfersMarketState = 0;
    }
    void TearDown() override {
        NewsManager::DeleteAllNewsStories();
        EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems();
        TransfersMarket::m_transfersMarketState = 0;
        gSeason = SeasonAdmin();
    }
    // Gives the report's lines in their order. A blank line of the report comes back as an empty
    // string and counts as a line, which the size checks below rely on.
    static std::vector<std::string> Report() {
        std::vector<std::string> lines;
        for (auto it = EndOfSeasonReportItemManager::GetEndOfSeasonReportItemsBegin();
             it != EndOfSeasonReportItemManager::GetEndOfSeasonReportItemsEnd(); ++it)
            lines.push_back(Ascii((*it)->m_Text));
        return lines;
    }
};

TEST_F(NewsTest, StoriesAreFiledByTheirClassRecord) {
    EXPECT_TRUE(NewsStory::ms_Info.Is(331));
    EXPECT_TRUE(TeamAndCompetitionNewsStory::ms_Info.IsDerivedFrom(331));
    // The test never deletes these three: a story that AddStory accepts belongs to the manager.
    auto* round = new TeamAndCompetitionNewsStory;
    auto* money = new FinancialNewsStory;
    auto* title = new CompetitionBigNewsStory;
    EXPECT_EQ(round->GetInfo()->GetId(), 335);
    EXPECT_TRUE(NewsManager::AddStory(round));
    EXPECT_TRUE(NewsManager::AddStory(money));
    EXPECT_TRUE(NewsManager::AddStory(title));
    EXPECT_FALSE(NewsManager::AddStory(nullptr));
    // A report item and a bare story stay with the caller.
    EndOfSeasonReportItem item;
    // Both objects live on the stack, so the manager must refuse them; it could not delete them
    // later.
    NewsStory bare;
    EXPECT_FALSE(NewsManager::AddStory(&item));
    EXPECT_FALSE(NewsManager::AddStory(&bare));
    EXPECT_EQ(NewsManager::GetNumTeamAndCompetitionNewsStories(), 1);
    EXPECT_EQ(NewsManager::GetNumFinancialNewsStories(), 1);
    EXPECT_EQ(NewsManager::GetNumCompetitionBigNewsStories(), 1);
    EXPECT_EQ(*NewsManager::GetTeamAndCompNewsBegin(), round);
    EXPECT_EQ(*NewsManager::GetFinancialNewsBegin(), money);
    EXPECT_EQ(*NewsManager::GetCompetitionBigNewsBegin(), title);
    NewsManager::DeleteAllNewsStories();
    // Capacity is checked, not only size: deleting the stories also gives back the lists' memory.
    for (int l = 0; l < NewsManager::kLists; ++l) EXPECT_EQ(NewsManager::GetList(l).capacity(), 0u);
}

TEST_F(NewsTest, MakersFillTheirPlaceholders) {
    NewsStory s;
    // Competition 255 has no name, so %comp becomes nothing. Round 4 is named by text 686, while
    // round 18 below uses the text for a final instead of the general one.
    NewsStoryGenerators::GenerateRoundStartStory(s, 255, 4);
    EXPECT_EQ(Ascii(s.m_Text), "R:Second Round C:");
    NewsStoryGenerators::GenerateRoundStartStory(s, 255, 18);
    EXPECT_EQ(Ascii(s.m_Text), "Final of ");
    // 0x7fff is the largest id that survives the cast to short. The expected name comes from the
    // database too, so the checks hold even if it is empty.
    const std::string p = Player(0x7fff);
    // 0x103 is 259, and its low eight bits are 3. The last argument picks the text: 3 gives the
    // cup wording, 1 further down the plain one.
    NewsStoryGenerators::GenerateSuspensionStory(s, 0x7fff, 0x103, 3);
    EXPECT_EQ(Ascii(s.m_Text), p + " cup 3");  // the matches' low 8 bits
    NewsStoryGenerators::GenerateSuspensionServedStory(s, 0x7fff, 3);
    EXPECT_EQ(Ascii(s.m_Text), p + " cup served");
    NewsStoryGenerators::GenerateSuspensionStory(s, 0x7fff, 2, 1);
    EXPECT_EQ(Ascii(s.m_Text), p + " out 2");
    // Three texts go into this line: the injury's own text, a space, then the player's line, whose
    // %numWeeks is filled with the range text 1470, here 2-4.
    NewsStoryGenerators::GenerateInjuryStory(s, 0x7fff, 9);
    EXPECT_EQ(Ascii(s.m_Text), "Knee! " + p + " out 2-4 wk");
    // Type 0 has no text of its own either, but the space that joins the two parts stays in front.
    NewsStoryGenerators::GenerateInjuryStory(s, 0x7fff, 0);
    EXPECT_EQ(Ascii(s.m_Text), " " + p + " out ");  // no duration for type 0
    // The money story appends; the others start afresh.
    NewsStoryGenerators::GenerateMoneyStory(s, 740, 0);
    // rfind with position 0 asks whether the text starts with this prefix, so the written form of
    // the amount is left open.
    EXPECT_EQ(Ascii(s.m_Text).rfind(" " + p + " out Prize ", 0), 0u);
}

TEST_F(NewsTest, PlacesAreWrittenAsOrdinals) {
    // The last digit picks the ending, except that 11 to 13 take th, also above a hundred: 101
    // gives 101st, but 111 gives 111th.
    const std::pair<int, const char*> cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},
                                                 {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"},
                                                 {22, "22nd"}, {23, "23rd"}, {101, "101st"}, {111, "111th"}};
    for (const auto& [place, text] : cases) EXPECT_EQ(Ascii(NewsStoryGenerators::PlaceText(place)), text) << place;
}

TEST_F(NewsTest, FinancialStoriesCollapseIntoTheirTotals) {
    // Incomes of 100, 200 and 300 make 600; only the third story carries a bonus, so that total is
    // 50.
    for (int income : {100, 200, 300}) {
        auto* s = new FinancialNewsStory;
        if (income == 300)
            NewsStoryGenerators::GenerateIncomeAndBonusStory(*s, income, 50);
        else
            NewsStoryGenerators::GenerateIncomeStory(*s, income);
        NewsManager::AddStory(s);
    }
    EXPECT_EQ(NewsManager::m_FinancialIncomeTotal, 600);
    EXPECT_EQ(NewsManager::m_FinancialBonusTotal, 50);
    NewsManager::CollapseFinancialNewsStories();
    ASSERT_EQ(NewsManager::GetNumFinancialNewsStories(), 1);
    // The single story left after the collapse stands for the three and must not be counted on top
    // of them, which would make 1200.
    EXPECT_EQ(NewsManager::m_FinancialIncomeTotal, 600);
    EXPECT_EQ(NewsManager::m_FinancialBonusTotal, 50);
    // Emptied news: the totals go, and a collapse files one story of 0 and 0.
    NewsManager::DeleteAllNewsStories();
    EXPECT_EQ(NewsManager::m_FinancialIncomeTotal, 0);
    NewsManager::CollapseFinancialNewsStories();
    EXPECT_EQ(NewsManager::GetNumFinancialNewsStories(), 1);
    EXPECT_EQ(NewsManager::m_FinancialBonusTotal, 0);
}

TEST_F(NewsTest, AchievementsSortByPriorityThenKindAndTheFullListReplacesItsLast) {
    SeasonStatistics& stats = gSeasonStatistics;
    stats.Clear();
    stats.AddSeasonAchievement(1, 18, 4);   // priority 1
    stats.AddSeasonAchievement(7, 255, 4);  // priority 90
    stats.AddSeasonAchievement(3, 13, 4);   // priority 15
    stats.AddSeasonAchievement(5, 13, 5);   // priority 15, higher kind first
    // A copy is sorted, so the statistics keep their records in the order they were added.
    std::vector<SeasonAchievement> list(stats.GetSeasonAchievements(), stats.GetSeasonAchievements() + 4);
    SeasonStatistics::SortSeasonAchievements(list.data(), 4);
    std::vector<std::pair<int, int>> order;
    for (const auto& a : list) order.push_back({a.m_CompetitionId, a.m_Kind});
    // Highest priority first: 90, then the two of 15 with kind 5 before kind 3, then 1.
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{255, 7}, {13, 5}, {13, 3}, {18, 1}}));
    EXPECT_EQ(list[0].m_Priority, 90);

    // Fills the list exactly: four records are in it already, and the starting count is read only
    // once.
    for (int i = stats.GetNumSeasonAchievements(); i < SeasonStatistics::kAchievements; ++i)
        stats.AddSeasonAchievement(3, 13, 4);
    stats.AddSeasonAchievement(6, 14, 9);
    EXPECT_EQ(stats.GetNumSeasonAchievements(), SeasonStatistics::kAchievements);
    // Team 9 is in no earlier record, so finding it in the last slot shows that the new record
    // took that place while the count stayed at its limit.
    EXPECT_EQ(stats.GetSeasonAchievements()[SeasonStatistics::kAchievements - 1].m_TeamId, 9);
    stats.Clear();
}

TEST_F(NewsTest, ReportRunsAreGroupedByCompetitionAndKind) {
    // Two kind-3 records of one competition make one line, a kind-5 record
    // of it its own line before them, and another competition's line stands
    // after a blank one.
    SeasonAchievement list[4];
    // The kind-3 records stand apart here on purpose. Sorting brings them together, and only
    // neighbours with the same competition and kind can share a line: 255/7 first, then 13/5, then
    // both of 13/3.
    list[0] = {3, 13, 4, -1};
    list[1] = {5, 13, 6, -1};
    list[2] = {3, 13, 5, -1};
    list[3] = {7, 255, 4, -1};
    TransfersMarket::m_transfersMarketState = 1;  // no money lines
    EndOfSeasonReportItemManager::BuildEndOfSeasonReport(list, 4);
    const std::vector<std::string> report = Report();
    // Fatal, because the lines below are indexed without another check.
    ASSERT_EQ(report.size(), 5u);
    EXPECT_EQ(report[0], "Up top - " + Team(4));
    EXPECT_EQ(report[1], "");
    // The two spaces are left where %comp was replaced by the missing name of competition 13.
    EXPECT_EQ(report[2], "Into  - " + Team(6));
    // Records equal in both keys come in no defined order.
    EXPECT_TRUE(report[3] == "Up from  - " + Team(4) + ", " + Team(5) ||
                report[3] == "Up from  - " + Team(5) + ", " + Team(4))
        << report[3];
    EXPECT_EQ(report[4], "");  // no league division: no league line
}

TEST_F(NewsTest, AnEmptyReportWithTheMarketRunning) {
    TransfersMarket::m_transfersMarketState = 1;
    EndOfSeasonReportItemManager::BuildEndOfSeasonReport(nullptr, 0);
    // With no achievements and no money lines, the report still holds one blank line.
    EXPECT_EQ(Report(), (std::vector<std::string>{""}));
    // With the market idle the season's money follows.
    EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems();
    TransfersMarket::m_transfersMarketState = 0;
    EndOfSeasonReportItemManager::BuildEndOfSeasonReport(nullptr, 0);
    EXPECT_EQ(Report().size(), 4u);
}

}  // namespace
