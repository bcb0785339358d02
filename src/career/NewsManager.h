// The career's news: short stories, each a game text whose placeholders
// ("%comp", "%team", "%player", "%money" ...) the story makers replace by
// names and amounts. The story classes differ only in their class record;
// NewsManager files each story in one of three lists by it: team and
// competition news (335), financial news (334) and the competition news of
// results, titles and prize money (332). The end-of-season report is a list
// of report items (333) built from the season's achievements.
#pragma once

#include "foundation/UnicodeString.h"
#include "menuframework/MenuInfo.h"

#include <cstdint>
#include <vector>

class PromotionParams;
struct SeasonAchievement;

class NewsStory : public virtual MenuBase {
public:
    static const MenuInfo ms_Info;  // 331
    NewsStory() : MenuBase(&ms_Info) {}
    ~NewsStory() override = default;

    UnicodeString m_Text;
    // The retirement story sets it; nothing of the career reads it.
    std::int32_t m_Flag = 0;
};

class CompetitionBigNewsStory : public NewsStory {
public:
    static const MenuInfo ms_Info;  // 332
    CompetitionBigNewsStory() : MenuBase(&ms_Info) {}
};

class EndOfSeasonReportItem : public NewsStory {
public:
    static const MenuInfo ms_Info;  // 333
    EndOfSeasonReportItem() : MenuBase(&ms_Info) {}
    void SetText(const UnicodeString& text);
    void ClearText();
    // The text with "%position" the place's ordinal.
    void SetPositionText(const UnicodeString& text, int place);
    // Appends the game text with "%money" the amount.
    void AppendMoneyText(int textId, std::uint32_t amount);
};

class FinancialNewsStory : public NewsStory {
public:
    static const MenuInfo ms_Info;  // 334
    FinancialNewsStory() : MenuBase(&ms_Info) {}
};

class TeamAndCompetitionNewsStory : public NewsStory {
public:
    static const MenuInfo ms_Info;  // 335
    TeamAndCompetitionNewsStory() : MenuBase(&ms_Info) {}
};

// The story makers: each empties the story's text and writes its own
// (GenerateMoneyStory appends; a maker whose condition fails leaves the
// text as it was).
namespace NewsStoryGenerators {
// A 1-based place as its number and English ordinal: "1st", "2nd", "23rd".
UnicodeString PlaceText(int place);
UnicodeString CompName(unsigned competition);
UnicodeString CompOverallName(unsigned competition);
UnicodeString RoundName(int phase);
UnicodeString MoneyText(std::uint32_t amount);

void GenerateRoundStartStory(NewsStory& story, unsigned competition, int phase);
void GenerateInjuryStory(NewsStory& story, unsigned player, int injuryType);
void GenerateSuspensionStory(NewsStory& story, unsigned player, int matches, int bookingScope);
void GenerateInjuryReturnStory(NewsStory& story, unsigned player);
void GenerateSuspensionServedStory(NewsStory& story, unsigned player, int bookingScope);
void GenerateRetirementStory(NewsStory& story, unsigned player);
void GenerateIncomeStory(NewsStory& story, std::int32_t income);
void GenerateIncomeAndBonusStory(NewsStory& story, std::int32_t income, std::int32_t bonus);
void GenerateTextStory(NewsStory& story, int textId, int secondTextId = 0, std::uint32_t amount = 0);
void GenerateMoneyStory(NewsStory& story, int textId, std::uint32_t amount);
void GenerateCompetitionStory723(NewsStory& story, unsigned competition, int phase, unsigned team);
void GenerateCompetitionStory819(NewsStory& story, int phase, unsigned competition);
void GenerateCompetitionStory727(NewsStory& story, unsigned competition);
void GenerateCompetitionStory745(NewsStory& story, int place, unsigned competition1, unsigned competition2);
void GenerateCompetitionStory725(NewsStory& story, unsigned competition1, unsigned competition2);
void GenerateCompetitionStory726(NewsStory& story, unsigned competition1, unsigned competition2);
void GenerateCompetitionStory746(NewsStory& story, int place, unsigned competition);
void GenerateCompetitionStory925(NewsStory& story, int place, unsigned competition);
void GenerateCompetitionStory926(NewsStory& story, int place, unsigned competition);
void GeneratePositionStory812(NewsStory& story, int place, unsigned competition, unsigned team);
void GenerateCompetitionStory744(NewsStory& story, unsigned competition1, unsigned competition2);
void GenerateCompetitionStory758(NewsStory& story, unsigned competition);
void GenerateCompetitionStory735(NewsStory& story, unsigned competition, unsigned team);
void GenerateCompetitionStory733(NewsStory& story, unsigned competition, unsigned team);
void GenerateCompetitionStory812(NewsStory& story, unsigned competition, unsigned team);
void GenerateCompetitionStory738(NewsStory& story, unsigned competition, unsigned team);
void GenerateCompetitionStory867(NewsStory& story, unsigned competition);
void GenerateCompetitionStory731(NewsStory& story, unsigned competition, unsigned team);
void GenerateCompetitionStory728(NewsStory& story, unsigned competition, unsigned team);
void GenerateCompetitionStory755(NewsStory& story, unsigned competition);
void GenerateCompetitionStory754(NewsStory& story, unsigned competition);
void GenerateCompetitionStory747(NewsStory& story, unsigned competition);
void GenerateCompetitionStory748(NewsStory& story, unsigned competition);
void GenerateCompetitionStory749(NewsStory& story, unsigned competition);
void GenerateCompetitionStory855(NewsStory& story, unsigned competition, unsigned round, const PromotionParams& rule,
                                 unsigned team);
void GenerateCompetitionStory872(NewsStory& story, unsigned competition);
}  // namespace NewsStoryGenerators

class NewsManager {
public:
    using List = std::vector<NewsStory*>;
    enum { LIST_TEAM_AND_COMPETITION = 0, LIST_FINANCIAL = 1, LIST_COMPETITION_BIG = 2, kLists = 3 };

    // Files the story by its class and takes it; a null story is ignored,
    // and a story of another class is not filed (it stays the caller's).
    static bool AddStory(NewsStory* story);
    // Destroys every story of the three lists and empties them; the
    // financial totals become 0.
    static void DeleteAllNewsStories();
    // Replaces the financial stories by one story of their totals.
    static void CollapseFinancialNewsStories();

    static int GetNumTeamAndCompetitionNewsStories() { return int(ms_Lists[0].size()); }
    static int GetNumFinancialNewsStories() { return int(ms_Lists[1].size()); }
    static int GetNumCompetitionBigNewsStories() { return int(ms_Lists[2].size()); }
    static NewsStory* const* GetTeamAndCompNewsBegin() { return ms_Lists[0].data(); }
    static NewsStory* const* GetTeamAndCompNewsEnd() { return ms_Lists[0].data() + ms_Lists[0].size(); }
    static NewsStory* const* GetFinancialNewsBegin() { return ms_Lists[1].data(); }
    static NewsStory* const* GetFinancialNewsEnd() { return ms_Lists[1].data() + ms_Lists[1].size(); }
    static NewsStory* const* GetCompetitionBigNewsBegin() { return ms_Lists[2].data(); }
    static NewsStory* const* GetCompetitionBigNewsEnd() { return ms_Lists[2].data() + ms_Lists[2].size(); }
    static const List& GetList(int list) { return ms_Lists[list >= 0 && list < kLists ? list : 0]; }

    // The season's injury, suspension and report calls come here.
    static void InstallSeasonNews();

    static std::int32_t m_FinancialIncomeTotal;
    static std::int32_t m_FinancialBonusTotal;

private:
    static void EmptyList(List& list);
    static List ms_Lists[kLists];
};

class EndOfSeasonReportItemManager {
public:
    static void AddItem(EndOfSeasonReportItem* item);
    static void DeleteAllEndOfSeasonReportItems();
    static EndOfSeasonReportItem* const* GetEndOfSeasonReportItemsBegin() { return m_EndOfSeasonReportItems.data(); }
    static EndOfSeasonReportItem* const* GetEndOfSeasonReportItemsEnd() {
        return m_EndOfSeasonReportItems.data() + m_EndOfSeasonReportItems.size();
    }
    static int GetNumItems() { return int(m_EndOfSeasonReportItems.size()); }
    // Sorts the achievements and appends the report's lines: one per run of
    // records of a competition and kind, the human team's league place, its
    // awards and, while no market runs, the season's money.
    static void BuildEndOfSeasonReport(SeasonAchievement* list, int count);

    static std::vector<EndOfSeasonReportItem*> m_EndOfSeasonReportItems;
};
