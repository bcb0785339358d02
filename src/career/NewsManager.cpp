/*
 * Turns season events into readable news and builds the end-of-season report. A generator fetches
 * a game text by id into a story's m_Text and fills its % tags in place with team, player,
 * competition, round or money text. AddStory then files the story by class into one of three
 * static lists, which own their stories, while two static totals follow the money reported by the
 * income generators. The report is a separate owned list of lines, made from sorted achievements
 * plus league place, awards and money. The season reaches both through the table of calls that
 * InstallSeasonNews registers, and the generators read gpSeason, so a season must exist first.
 */
#include "career/NewsManager.h"
#include "career/SeasonQueries.h"

#include "foundation/TextSystem.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/X5GameSettings.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/SeasonAdmin.h"

#include <cstdio>

// The class records, in the order the season unit builds them.
const MenuInfo NewsStory::ms_Info{331, nullptr};
// Each derived record points at the NewsStory record as its base and carries its own class number.
// AddStory tests for 335, 334 and 332, so a number changed here must change there too.
const MenuInfo FinancialNewsStory::ms_Info{334, &NewsStory::ms_Info};
const MenuInfo CompetitionBigNewsStory::ms_Info{332, &NewsStory::ms_Info};
const MenuInfo EndOfSeasonReportItem::ms_Info{333, &NewsStory::ms_Info};
const MenuInfo TeamAndCompetitionNewsStory::ms_Info{335, &NewsStory::ms_Info};

// These lists own their stories: EmptyList deletes them, so a pointer kept elsewhere dies with its
// list.
NewsManager::List NewsManager::ms_Lists[NewsManager::kLists];
// Sums of what the income generators have reported. They are zeroed wherever the financial list is
// emptied, so that list and totals stay in step.
std::int32_t NewsManager::m_FinancialIncomeTotal = 0;
std::int32_t NewsManager::m_FinancialBonusTotal = 0;
std::vector<EndOfSeasonReportItem*> EndOfSeasonReportItemManager::m_EndOfSeasonReportItems;

namespace {
// The last season's report is let go with the program (the list is made
// before this, so it is still there when this ends).
struct ReportItemsAtExit {
    ~ReportItemsAtExit() { EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems(); }
} gReportItemsAtExit;
}  // namespace

namespace NewsStoryGenerators {

namespace {

UnicodeString Text(int id) { return GetText(TextID(id)); }

// The story's text becomes the game text.
UnicodeString& Set(NewsStory& story, int id) {
    // Old text goes first, so a generator can run again on the same story. The returned reference
    // is the story's own m_Text, so a later Replace on it edits the story directly.
    story.m_Text.Erase(false);
    story.m_Text.Append(Text(id));
    return story.m_Text;
}

UnicodeString Number(int n) {
    UnicodeString s;
    s.BuildFromNumber(n);
    return s;
}

UnicodeString TeamName(unsigned team) { return UnicodeString(gStatsDatabase.GetTeamTeamName(short(team))); }
UnicodeString PlayerName(unsigned player) { return UnicodeString(gStatsDatabase.GetPlayerSurname(short(player))); }

// Decides between two wordings in many generators: with one human team the first text id is used,
// otherwise the one meant to tell the teams apart by "%team".
bool OneHumanTeam() { return gpSeason->GetHumanTeamIds().size() == 1; }
bool CareerMode() { return gpSeason->m_Mode == 1 || gpSeason->m_Mode == 2; }

// Null for an unknown competition and for id 255, which stands for no competition here. Callers
// must test the result; the name helpers below turn null into an empty string, so the tag simply
// disappears from the text.
const CompDesc* Desc(unsigned competition) {
    const Competition* c = gpSeason->GetCompetition(competition);
    return c != nullptr && competition != 255 ? c->GetDesc() : nullptr;
}

}  // namespace

UnicodeString PlaceText(int place) {
    // The last two digits are tested before the last one, because 11, 12 and 13 take "th" in spite
    // of their final digit. So 21 gives "21st" and 3 gives "3rd", but 12 and 112 give "12th" and
    // "112th".
    const int tens = place % 100, units = place % 10;
    const char* suffix = tens >= 11 && tens <= 13 ? "th" : units == 1 ? "st" : units == 2 ? "nd" : units == 3 ? "rd" : "th";
    UnicodeString s = Number(place);
    s.Append(suffix);
    return s;
}

UnicodeString CompName(unsigned competition) {
    const CompDesc* d = Desc(competition);
    return d != nullptr ? d->GetName() : UnicodeString();
}

UnicodeString CompOverallName(unsigned competition) {
    const CompDesc* d = Desc(competition);
    return d != nullptr ? d->GetOverallName() : UnicodeString();
}

UnicodeString RoundName(int phase) { return Text(GetRoundNameTextIDFromOffset(phase)); }

UnicodeString MoneyText(std::uint32_t amount) {
    UnicodeString s;
    CurrencyLogic::GetDisplayValue(amount, s, false);
    return s;
}

void GenerateRoundStartStory(NewsStory& story, unsigned competition, int phase) {
    // Phase 18 has a text of its own that names only the competition, so "%round" is filled just
    // for the other phases.
    UnicodeString& t = Set(story, phase == 18 ? 858 : 722);
    if (phase != 18) t.Replace("%round", RoundName(phase));
    t.Replace("%comp", CompName(competition));
}

// Builds two sentences: the injury itself (text 1445 plus the type) and how long the player is out
// (text 1467). Type 7, for example, takes text 1452 and a range of "2" to "3" weeks. A type
// outside 1 to 9 leaves the duration empty, so "%numWeeks" is replaced by nothing.
void GenerateInjuryStory(NewsStory& story, unsigned player, int injuryType) {
    UnicodeString& t = Set(story, 1445 + injuryType);
    t.Append(" ");
    UnicodeString second = Text(1467);
    UnicodeString weeks;
    if (injuryType == 1) {
        weeks = Text(1468);
    } else if (injuryType >= 2 && injuryType <= 5) {
        weeks = Text(1469);
    } else if (injuryType >= 6 && injuryType <= 9) {
        // Minimum and maximum weeks for types 6 to 9, indexed by type minus 6. The branch
        // condition keeps that index within 0 to 3, so a wider condition needs more rows.
        static const char* const kRange[4][2] = {{"1", "3"}, {"2", "3"}, {"1", "4"}, {"2", "4"}};
        weeks = Text(1470);
        UnicodeString lo, hi;
        lo.BuildFromAsciiString(kRange[injuryType - 6][0]);
        hi.BuildFromAsciiString(kRange[injuryType - 6][1]);
        weeks.Replace("%minimum", lo);
        weeks.Replace("%maximum", hi);
    }
    // The duration must already have its own tags filled here, as it is copied into the sentence,
    // and the sentence in turn into the story.
    second.Replace("%numWeeks", weeks);
    second.Replace("%player", PlayerName(player));
    t.Append(second);
}

void GenerateSuspensionStory(NewsStory& story, unsigned player, int matches, int bookingScope) {
    // The booking scope picks the wording: 2 and 3 have their own texts and other values fall back
    // to 766. The served-suspension story uses the same split with each id one higher, so the two
    // choices should change together.
    UnicodeString& t = Set(story, bookingScope == 2 ? 768 : bookingScope == 3 ? 770 : 766);
    t.Replace("%player", PlayerName(player));
    // Only the low eight bits of the match count are shown, so 3 stays 3 and 256 would read 0.
    t.Replace("%d", Number(matches & 0xff));
}

void GenerateInjuryReturnStory(NewsStory& story, unsigned player) {
    Set(story, 765).Replace("%player", PlayerName(player));
}

void GenerateSuspensionServedStory(NewsStory& story, unsigned player, int bookingScope) {
    Set(story, bookingScope == 2 ? 769 : bookingScope == 3 ? 771 : 767).Replace("%player", PlayerName(player));
}

void GenerateRetirementStory(NewsStory& story, unsigned player) {
    Set(story, 876).Replace("%player", PlayerName(player));
}

void GenerateIncomeStory(NewsStory& story, std::int32_t income) {
    Set(story, 931).Replace("%amount", MoneyText(std::uint32_t(income)));
    // Generating the text also counts the money, so calling this twice for one payment would
    // double it in the collapsed story.
    NewsManager::m_FinancialIncomeTotal += income;
}

void GenerateIncomeAndBonusStory(NewsStory& story, std::int32_t income, std::int32_t bonus) {
    UnicodeString& t = Set(story, 930);
    // "%amount2" first, so that "%amount" does not take its head.
    t.Replace("%amount2", MoneyText(std::uint32_t(bonus)));
    t.Replace("%amount", MoneyText(std::uint32_t(income)));
    // CollapseFinancialNewsStories zeroes both totals before it calls this, so these additions
    // restore the sums and do not double them.
    NewsManager::m_FinancialIncomeTotal += income;
    NewsManager::m_FinancialBonusTotal += bonus;
}

void GenerateTextStory(NewsStory& story, int textId, int secondTextId, std::uint32_t amount) {
    UnicodeString& t = Set(story, textId);
    // A second text id of 0 means there is no second line, and the amount is then ignored.
    if (secondTextId != 0) {
        t.Append("\n");
        UnicodeString second = Text(secondTextId);
        second.Replace("%money", MoneyText(amount));
        t.Append(second);
    }
}

void GenerateMoneyStory(NewsStory& story, int textId, std::uint32_t amount) {
    UnicodeString t = Text(textId);
    t.Replace("%money", MoneyText(amount));
    // Appends to whatever the story already holds, unlike the generators that begin with Set, so
    // it can follow another text.
    story.m_Text.Append(t);
}

void GenerateCompetitionStory723(NewsStory& story, unsigned competition, int phase, unsigned team) {
    UnicodeString& t = Set(story, OneHumanTeam() ? 723 : 724);
    t.Replace("%team", TeamName(team));
    t.Replace("%comp", CompName(competition));
    t.Replace("%round", RoundName(phase));
}

void GenerateCompetitionStory819(NewsStory& story, int phase, unsigned competition) {
    UnicodeString& t = Set(story, 819);
    t.Replace("%round", RoundName(phase));
    t.Replace("%comp", CompName(competition));
}

void GenerateCompetitionStory727(NewsStory& story, unsigned competition) {
    // With no next season the story is left exactly as it came, not emptied.
    if (!HasNextSeason()) return;
    Set(story, 727).Replace("%comp", CompName(competition));
}

namespace {
// A text naming two competitions, by their names or overall names.
UnicodeString& TwoCompetitions(NewsStory& story, int id, unsigned c1, unsigned c2, bool overall) {
    // Returns the story's text so that a caller can fill further tags, as the 745 story does with
    // "%position".
    UnicodeString& t = Set(story, id);
    t.Replace("%comp1", overall ? CompOverallName(c1) : CompName(c1));
    t.Replace("%comp2", overall ? CompOverallName(c2) : CompName(c2));
    return t;
}
// A text of a place in a competition: "%position" and the competition's tag.
void PlaceInCompetition(UnicodeString& t, int place, const char* tag, const UnicodeString& name) {
    // The place is counted from 1. The competition's tag is passed in because some texts call it
    // "%comp" and others "%season".
    t.Replace("%position", PlaceText(place));
    t.Replace(tag, name);
}
}  // namespace

void GenerateCompetitionStory745(NewsStory& story, int place, unsigned competition1, unsigned competition2) {
    TwoCompetitions(story, 745, competition1, competition2, true).Replace("%position", PlaceText(place));
}

void GenerateCompetitionStory725(NewsStory& story, unsigned competition1, unsigned competition2) {
    TwoCompetitions(story, 725, competition1, competition2, false);
}

void GenerateCompetitionStory726(NewsStory& story, unsigned competition1, unsigned competition2) {
    TwoCompetitions(story, 726, competition1, competition2, false);
}

void GenerateCompetitionStory746(NewsStory& story, int place, unsigned competition) {
    // Leaves the story untouched when the season is closing and no other follows.
    if (SeasonClosing() && !HasNextSeason()) return;
    // A league with a split stage takes text 812 instead of 746. The description may be null,
    // which counts as no split.
    const CompDesc* d = Desc(competition);
    PlaceInCompetition(Set(story, d != nullptr && d->HasSplitLeagueStage() ? 812 : 746), place, "%comp",
                       CompName(competition));
}

void GenerateCompetitionStory925(NewsStory& story, int place, unsigned competition) {
    PlaceInCompetition(Set(story, 925), place, "%season", CompOverallName(competition));
}

void GenerateCompetitionStory926(NewsStory& story, int place, unsigned competition) {
    PlaceInCompetition(Set(story, 926), place, "%season", CompOverallName(competition));
}

void GeneratePositionStory812(NewsStory& story, int place, unsigned competition, unsigned team) {
    UnicodeString& t = Set(story, OneHumanTeam() ? 812 : 813);
    t.Replace("%team", TeamName(team));
    PlaceInCompetition(t, place, "%comp", CompName(competition));
}

void GenerateCompetitionStory744(NewsStory& story, unsigned competition1, unsigned competition2) {
    TwoCompetitions(story, 744, competition1, competition2, true);
}

void GenerateCompetitionStory758(NewsStory& story, unsigned competition) {
    Set(story, 758).Replace("%league", CompOverallName(competition));
}

void GenerateCompetitionStory735(NewsStory& story, unsigned competition, unsigned team) {
    if (OneHumanTeam()) {
        // Competitions 66 and 87 go by their plain name here, the others by the overall name. The
        // report makes the same exception for achievements of kind 1. The text for several human
        // teams does not make it.
        const bool byName = competition == 66 || competition == 87;
        Set(story, 735).Replace("%comp", byName ? CompName(competition) : CompOverallName(competition));
        return;
    }
    UnicodeString& t = Set(story, 736);
    t.Replace("%team", TeamName(team));
    t.Replace("%comp", CompOverallName(competition));
}

namespace {
// One human team: the first text; otherwise the second with "%team".
void TeamStory(NewsStory& story, int one, int several, unsigned competition, unsigned team) {
    UnicodeString& t = Set(story, OneHumanTeam() ? one : several);
    t.Replace("%team", TeamName(team));
    t.Replace("%comp", CompName(competition));
}
}  // namespace

void GenerateCompetitionStory733(NewsStory& story, unsigned competition, unsigned team) {
    TeamStory(story, 733, 734, competition, team);
}

void GenerateCompetitionStory812(NewsStory& story, unsigned competition, unsigned team) {
    TeamStory(story, 812, 813, competition, team);
}

void GenerateCompetitionStory738(NewsStory& story, unsigned competition, unsigned team) {
    // Career mode uses a text that names only the competition; the other modes choose by the
    // number of human teams. The 728 story follows the same pattern.
    if (CareerMode())
        Set(story, 739).Replace("%comp", CompName(competition));
    else
        TeamStory(story, 737, 738, competition, team);
}

void GenerateCompetitionStory867(NewsStory& story, unsigned competition) {
    // Erased before the mode test, so outside career mode the story ends up with empty text, not
    // with its old one.
    story.m_Text.Erase(false);
    if (CareerMode()) Set(story, 867).Replace("%comp", CompName(competition));
}

void GenerateCompetitionStory731(NewsStory& story, unsigned competition, unsigned team) {
    TeamStory(story, 731, 732, competition, team);
}

void GenerateCompetitionStory728(NewsStory& story, unsigned competition, unsigned team) {
    if (CareerMode())
        Set(story, 730).Replace("%comp", CompName(competition));
    else
        TeamStory(story, 728, 729, competition, team);
}

void GenerateCompetitionStory755(NewsStory& story, unsigned competition) {
    Set(story, 755).Replace("%league", CompName(competition));
}

void GenerateCompetitionStory754(NewsStory& story, unsigned competition) {
    Set(story, 754).Replace("%league", CompName(competition));
}

void GenerateCompetitionStory747(NewsStory& story, unsigned competition) {
    Set(story, 747).Replace("%season", CompOverallName(competition));
}

void GenerateCompetitionStory748(NewsStory& story, unsigned competition) {
    Set(story, 748).Replace("%season", CompOverallName(competition));
}

void GenerateCompetitionStory749(NewsStory& story, unsigned competition) {
    Set(story, 749).Replace("%season", CompOverallName(competition));
}

// Tells a team which round it has reached. The promotion rule either keeps it in the same
// competition, where the round after the current one is named, or sends it to another, where the
// first round is named. After round 2 of the same competition, for instance, the phase comes from
// round 3.
void GenerateCompetitionStory855(NewsStory& story, unsigned competition, unsigned round, const PromotionParams& rule,
                                 unsigned team) {
    const bool one = OneHumanTeam();
    unsigned comp = competition;
    // The phase named when the competition or the round has no description; otherwise the round's
    // own phase replaces it.
    int phase = 13;
    int text = 857;
    // Id 255 in the rule means no other competition, so it is handled like the team's current one.
    if (rule.m_CompetitionId == 255 || rule.m_CompetitionId == competition) {
        const CompDesc* d = Desc(competition);
        const RoundDesc* r = d != nullptr ? d->GetRound(round + 1) : nullptr;
        if (r != nullptr) phase = r->m_RoundPhase;
        text = one ? (CareerMode() ? 855 : 856) : 857;
    } else {
        comp = rule.m_CompetitionId;
        const CompDesc* d = Desc(comp);
        const RoundDesc* r = d != nullptr ? d->GetRound(0) : nullptr;
        if (r != nullptr) phase = r->m_RoundPhase;
        text = one ? 856 : 857;
    }
    UnicodeString& t = Set(story, text);
    t.Replace("%team", TeamName(team));
    t.Replace("%comp", CompName(comp));
    t.Replace("%round", RoundName(phase));
}

void GenerateCompetitionStory872(NewsStory& story, unsigned competition) {
    // Written only when the season is closing and another follows; otherwise the story keeps the
    // text it had.
    if (!SeasonClosing() || !HasNextSeason()) return;
    Set(story, 872).Replace("%comp", CompName(competition));
}

}  // namespace NewsStoryGenerators

// ---- the three lists

bool NewsManager::AddStory(NewsStory* story) {
    // True means a list has taken ownership of the story. On false, for null or a class none of
    // the lists takes, nothing is stored and the story remains the caller's to delete.
    if (story == nullptr) return false;
    static const int kClasses[kLists] = {335, 334, 332};
    for (int list = 0; list < kLists; ++list)
        if (story->IsA(kClasses[list])) {
            ms_Lists[list].push_back(story);
            return true;
        }
    return false;
}

void NewsManager::EmptyList(List& list) {
    for (NewsStory* story : list) delete story;
    // Swapping with a temporary drops the deleted pointers and also gives back the vector's
    // memory, which clear() need not do.
    List().swap(list);
}

void NewsManager::DeleteAllNewsStories() {
    EmptyList(ms_Lists[LIST_TEAM_AND_COMPETITION]);
    EmptyList(ms_Lists[LIST_FINANCIAL]);
    // Zeroed together with the financial list, as a later collapse would otherwise report income
    // whose stories are gone.
    m_FinancialIncomeTotal = m_FinancialBonusTotal = 0;
    EmptyList(ms_Lists[LIST_COMPETITION_BIG]);
}

// Replaces the separate financial stories by one that carries their sums: incomes of 500 and 300
// and a bonus of 50 become a single story of 800 and 50. Running it again gives the same result,
// since the new story restores the totals. With nothing recorded it still leaves one story, of
// zero amounts.
void NewsManager::CollapseFinancialNewsStories() {
    // Copied before the totals are zeroed, because the new story is written from these copies.
    const std::int32_t income = m_FinancialIncomeTotal, bonus = m_FinancialBonusTotal;
    EmptyList(ms_Lists[LIST_FINANCIAL]);
    m_FinancialIncomeTotal = m_FinancialBonusTotal = 0;
    auto* story = new FinancialNewsStory;
    NewsStoryGenerators::GenerateIncomeAndBonusStory(*story, income, bonus);
    AddStory(story);
}

// ---- the end-of-season report

void EndOfSeasonReportItem::SetText(const UnicodeString& text) {
    // The old text is erased before the new one is read, so the argument must not be the item's
    // own m_Text.
    m_Text.Erase(false);
    m_Text.Append(text);
}

void EndOfSeasonReportItem::ClearText() { m_Text.Erase(false); }

void EndOfSeasonReportItem::SetPositionText(const UnicodeString& text, int place) {
    SetText(text);
    // The place is counted from 1, so a caller holding a zero-based position adds 1 first.
    m_Text.Replace("%position", NewsStoryGenerators::PlaceText(place));
}

void EndOfSeasonReportItem::AppendMoneyText(int textId, std::uint32_t amount) {
    UnicodeString t = GetText(TextID(textId));
    t.Replace("%money", NewsStoryGenerators::MoneyText(amount));
    // Adds to the item's text without erasing it; the report calls this on fresh items only.
    m_Text.Append(t);
}

void EndOfSeasonReportItemManager::AddItem(EndOfSeasonReportItem* item) {
    // The list owns the item from here on and deletes it in DeleteAllEndOfSeasonReportItems; null
    // is ignored.
    if (item != nullptr) m_EndOfSeasonReportItems.push_back(item);
}

void EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems() {
    for (EndOfSeasonReportItem* item : m_EndOfSeasonReportItems) delete item;
    std::vector<EndOfSeasonReportItem*>().swap(m_EndOfSeasonReportItems);
}

namespace {

void AddLine(const UnicodeString& text) {
    auto* item = new EndOfSeasonReportItem;
    item->SetText(text);
    EndOfSeasonReportItemManager::AddItem(item);
}

// An item with empty text serves as the spacer between blocks of the report.
void AddBlank() {
    auto* item = new EndOfSeasonReportItem;
    item->ClearText();
    EndOfSeasonReportItemManager::AddItem(item);
}

UnicodeString YearText(unsigned a, unsigned b, bool twoNumbers) {
    // Room for two ten-digit numbers, the slash and the terminating zero, 22 characters in all.
    // The second number is ignored when only one is wanted.
    char text[24];
    if (twoNumbers)
        std::snprintf(text, sizeof text, "%u/%u", a, b);
    else
        std::snprintf(text, sizeof text, "%u", a);
    UnicodeString s;
    s.BuildFromAsciiString(text);
    return s;
}

}  // namespace

// Appends the report line by line: achievements grouped by competition and kind, the human team's
// league place, its players' awards, then the money. Earlier items are not cleared, so a caller
// wanting a fresh report deletes them first.
void EndOfSeasonReportItemManager::BuildEndOfSeasonReport(SeasonAchievement* list, int count) {
    using namespace NewsStoryGenerators;
    // Sorts the caller's array in place. The grouping below compares neighbours only, so entries
    // of one competition and kind must stand together or they would be split over several lines.
    SeasonStatistics::SortSeasonAchievements(list, count);
    const SeasonAdmin& season = *gpSeason;
    const short h = season.GetFirstHumanTeamId();
    const unsigned y = season.GetSeasonStartYear();
    const bool calendarYear = season.m_CalendarType == 2;
    // Calendar type 2 shows a single year. Otherwise the second number is the following year less
    // 2000: a start in 2009 gives "2009/10" for this season and "2010/11" for the next.
    const UnicodeString thisYear = calendarYear ? YearText(y, 0, false) : YearText(y, y - 1999, true);
    const UnicodeString nextYear = calendarYear ? YearText(y + 1, 0, false) : YearText(y + 1, y - 1998, true);
    const int version = X5GameSettings::m_GameVersion;
    const char* separator = version == 9 || version == 10 ? "  " : ", ";

    // Text ids indexed by kind. Entry 0 is only a filler, since kinds outside 1 to 7 are treated
    // as 7 below.
    static const int kKindText[8] = {0, 832, 836, 829, 830, 828, 831, 827};
    // The step is missing from the loop head on purpose of the grouping: i jumps to j, the first
    // entry not yet written.
    for (int i = 0; i < count;) {
        const SeasonAchievement& first = list[i];
        // Separates competitions by a blank line, with none before the first.
        if (i > 0 && list[i - 1].m_CompetitionId != first.m_CompetitionId) AddBlank();
        const int kind = first.m_Kind >= 1 && first.m_Kind <= 7 ? first.m_Kind : 7;
        UnicodeString line = GetText(TextID(kKindText[kind]));
        if (kind == 1 || kind == 2) {
            line.Append(" ");
            // Kind 1 is dated with the season just played and kind 2 with the one to come; the
            // other kinds carry no year.
            line.Append(kind == 1 ? thisYear : nextYear);
        }
        if (kind != 7) {
            const bool byName = kind == 1 && (first.m_CompetitionId == 66 || first.m_CompetitionId == 87);
            line.Replace("%comp", byName ? CompName(first.m_CompetitionId) : CompOverallName(first.m_CompetitionId));
        }
        line.Append(" - ");
        line.Append(UnicodeString(gStatsDatabase.GetTeamTeamName(short(first.m_TeamId))));
        int j = i + 1;
        // Joins further teams with the same competition and kind to the line. Sorted entries of
        // one competition with kinds 1, 3 and 3 give two lines, the second naming two teams.
        for (; j < count && list[j].m_CompetitionId == first.m_CompetitionId && list[j].m_Kind == first.m_Kind; ++j) {
            line.Append(separator);
            line.Append(UnicodeString(gStatsDatabase.GetTeamTeamName(short(list[j].m_TeamId))));
        }
        AddLine(line);
        i = j;
    }
    AddBlank();

    // The human team's league place.
    if (Competition* d = season.GetHumansLeagueDivision()) {
        const CompDesc* desc = d->GetDesc();
        int text = 833;
        if (desc != nullptr) {
            // The test for zero rounds keeps the index from becoming -1; a null last round then
            // simply fails the phase test.
            const RoundDesc* last = desc->GetNumRounds() ? desc->GetRound(desc->GetNumRounds() - 1) : nullptr;
            if (desc->m_LeagueType == 3 ||
                ((desc->m_CompetitionType == 2 || desc->m_CompetitionType == 8) && last && last->m_RoundPhase == 16))
                text = 866;
        }
        UnicodeString line = CompOverallName(d->m_CompetitionId);
        line.Append(" - ");
        line.Append(GetText(TextID(text)));
        // The human-competition test must come before the cast, as only such a competition has
        // GetLeaguePosition here. Positions count from 0, hence the p + 1 below: position 3 is
        // shown as "4th".
        const int p = d->IsHumanComp() ? static_cast<CompHuman&>(*d).GetLeaguePosition(unsigned(h)) : 0;
        auto* item = new EndOfSeasonReportItem;
        item->SetPositionText(line, p + 1);
        AddItem(item);
    }

    // The awards the human team's players won.
    UnicodeString awards = GetText(TextID(510));
    awards.Append(" - ");
    bool any = false;
    for (int t = 0; t < SeasonStatistics::kAwardTypes; ++t) {
        const EndOfSeasonAward* a = gSeasonStatistics.GetEndOfSeasonAwards(t);
        // The human team id is signed, so it is converted to the award's unsigned type to compare
        // like with like.
        if (a == nullptr || a->m_TeamId != std::uint16_t(h)) continue;
        // The separator goes before the second and later awards only. If the team won none, the
        // heading is dropped along with its blank line.
        if (any) awards.Append(separator);
        awards.Append(GetText(TextID(504 + t)));
        any = true;
    }
    if (any) {
        AddBlank();
        AddLine(awards);
    }

    // The money lines appear only while the transfer market is in state 0.
    if (TransfersMarket::m_transfersMarketState == 0) {
        AddBlank();
        auto* prize = new EndOfSeasonReportItem;
        prize->AppendMoneyText(834, std::uint32_t(gSeasonStatistics.m_PrizeMoney));
        AddItem(prize);
        auto* bank = new EndOfSeasonReportItem;
        const short player1 = season.GetFirstHumanTeamId();
        bank->AppendMoneyText(835, gStatsDatabase.GetTeamBankBalance(player1));
        AddItem(bank);
    }
}

// ---- the season's calls

namespace {

// Makes the story, lets the caller's function write its text, then files it. The class is one that
// AddStory accepts, so ownership passes to the list.
template <class Make>
void File(unsigned, Make make) {
    auto* story = new TeamAndCompetitionNewsStory;
    make(*story);
    NewsManager::AddStory(story);
}

// The entries are matched to the members of SeasonNewsLink::Calls by position, so their order must
// follow that struct. The inner lambdas may capture by reference because File runs them before it
// returns.
const SeasonNewsLink::Calls kSeasonNews = {
    [](unsigned team, unsigned player, int type) {
        File(team, [&](auto& s) { NewsStoryGenerators::GenerateInjuryStory(s, player, type); });
    },
    [](unsigned team, unsigned player) {
        File(team, [&](auto& s) { NewsStoryGenerators::GenerateInjuryReturnStory(s, player); });
    },
    [](unsigned team, unsigned player, int matches, int scope) {
        File(team, [&](auto& s) { NewsStoryGenerators::GenerateSuspensionStory(s, player, matches, scope); });
    },
    [](unsigned team, unsigned player, int scope) {
        File(team, [&](auto& s) { NewsStoryGenerators::GenerateSuspensionServedStory(s, player, scope); });
    },
    [](SeasonAchievement* list, int count) { EndOfSeasonReportItemManager::BuildEndOfSeasonReport(list, count); },
};

}  // namespace

// The table has static storage, so the pointer handed over stays valid after this call returns.
void NewsManager::InstallSeasonNews() { SeasonNewsLink::Install(&kSeasonNews); }
