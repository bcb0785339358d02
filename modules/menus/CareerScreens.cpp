// The career's screens: a new career or a season from the memory card, the
// hub that runs the season day by day, its fixtures, tables and news, the
// squad, the season's save and end, and the human club's matches played on
// the pitch. Every season step is a CareerFlow call; each one the screens
// make prints a "career: " line on the debug channel.
#include "modules/menus/MenusModuleCalls.h"

#include "career/CareerFlow.h"
#include "career/NewsManager.h"
#include "frontend/MenuClassNames.h"
#include "frontend/PadMenu.h"
#include "frontend/TeamManagementMenu.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/LeagueTable.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "menuframework/Menu.h"
#include "menuframework/MenuVariable.h"
#include "menuframework/MultiLineTextPopup.h"
#include "menuframework/PopupMenu.h"
#include "menuframework/SelectionItem.h"
#include "menuframework/TablePopupMenu.h"
#include "foundation/XmlNode.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>

using MenusModule::Literal;
using MenusModule::Print;
using MenusModule::ShowMessage;

namespace CareerScreens {

namespace {

// The career screens' class numbers.
const MenuInfo s_CareerMenuInfo(180, &Menu::m_Info);
const MenuInfo s_NewCareerMenuInfo(181, &Menu::m_Info);
const MenuInfo s_CareerHubMenuInfo(182, &Menu::m_Info);
const MenuInfo s_CareerFixturesMenuInfo(183, &TablePopupMenu::m_Info);
const MenuInfo s_CareerTablesMenuInfo(184, &SortableTablePopupMenu::m_Info);
const MenuInfo s_CareerNewsMenuInfo(185, &Menu::m_Info);
const MenuInfo s_CareerNewsTextInfo(186, &MultiLineEditableTextPopupMenuWithCursor::m_Info);

struct ClassName {
    const char* m_pName;
    const MenuInfo* m_pInfo;
};
const ClassName s_ClassNames[] = {
    {"CareerMenu", &s_CareerMenuInfo},
    {"NewCareerMenu", &s_NewCareerMenuInfo},
    {"CareerHubMenu", &s_CareerHubMenuInfo},
    {"CareerFixturesMenu", &s_CareerFixturesMenuInfo},
    {"CareerTablesMenu", &s_CareerTablesMenuInfo},
    {"CareerNewsMenu", &s_CareerNewsMenuInfo},
    {"CareerNewsText", &s_CareerNewsTextInfo},
};

// ---------------------------------------------------------------- words

std::string CareerUtf8(const UnicodeString& text) {
    std::string out;
    for (const unsigned short* p = text.GetBuffer(); p != nullptr && *p != 0; ++p) {
        const unsigned c = *p;
        if (c < 0x80) {
            out += char(c == '\n' ? ' ' : c);
        } else if (c < 0x800) {
            out += char(0xc0 | c >> 6);
            out += char(0x80 | (c & 0x3f));
        } else {
            out += char(0xe0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}

std::string DayText(unsigned day) {
    unsigned y, m, d;
    gSeason.GetDateOfDayIndex(day).GetYmd(y, m, d);
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", y % 10000, m % 100, d % 100);
    return text;
}

std::string TodayText() { return DayText(unsigned(std::max(0, gSeason.GetTodayIndex()))); }

UnicodeString Number(long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    return Literal(text);
}

// ------------------------------------------------------- the season's state

// What the hub knows of the season in memory.
struct CareerState {
    bool inMemory = false;  // a career's season is in memory
    bool waiting = false;   // a human match waits today
    bool over = false;      // the last day is over
    int dayPrinted = -1;    // the day whose "career: day" line is out
    // The clubs a new career can take, and the chosen one.
    std::vector<unsigned> clubs;
    std::vector<UnicodeString> clubNames;
    std::int32_t club = 0;
};
CareerState s_Career;

void PrintSeasonLine() {
    unsigned y, m, d;
    gSeason.m_SeasonStartDate.GetYmd(y, m, d);
    const Competition* division = gSeason.GetHumansLeagueDivision();
    Print("career: season %s %u start %04u-%02u-%02u mode %d human %d division %d\n", gSeason.GetSeasonName(),
          gSeason.GetSeasonStartYear(), y, m, d, int(gSeason.m_Mode), int(gSeason.GetFirstHumanTeamId()),
          division ? int(division->m_CompetitionId) : 255);
}

// The played results of a day, as careerrun prints them.
void PrintResults(int day, unsigned playedId) {
    if (day < 0 || std::size_t(day) >= std::size(gSeason.m_DayMatchIds)) return;
    for (std::uint16_t id : gSeason.m_DayMatchIds[std::size_t(day)]) {
        const Match* m = gAllMatches.Get(id);
        if (m == nullptr || !m->IsPlayed()) continue;
        char extra[48] = "";
        if (m->IsPenalties())
            std::snprintf(extra, sizeof extra, " pens %u-%u", m->GetHomeShootoutGoals(), m->GetAwayShootoutGoals());
        Print("career: result %s %u %u %u %u %u-%u%s%s%s\n", DayText(unsigned(day)).c_str(), m->GetCompetitionId(),
              m->GetRoundIndex(), m->GetHomeTeamId(), m->GetAwayTeamId(), m->GetHomeGoals(), m->GetAwayGoals(),
              m->IsExtraTime() ? " aet" : "", extra, id == playedId ? " played" : "");
    }
}

void NoteDayResult(CareerFlow::DayResult result) {
    s_Career.waiting = result == CareerFlow::DayResult::HUMAN_MATCH_WAITING;
    s_Career.over = result == CareerFlow::DayResult::SEASON_OVER;
}

// A day's turn: the market's day and the day's matches; a human match that
// waits stops it (the next turn simulates it).
void AdvanceDay() {
    if (!s_Career.inMemory || s_Career.over) return;
    const int today = gSeason.GetTodayIndex();
    if (s_Career.dayPrinted != today) Print("career: day %s\n", DayText(unsigned(today)).c_str());
    s_Career.dayPrinted = today;
    // The day's market step has run when a match waits: the rest of the day,
    // its human match simulated.
    const CareerFlow::DayResult result =
        s_Career.waiting ? CareerFlow::FinishDay(gSeason, true) : CareerFlow::AdvanceOneDay(gSeason, false);
    if (result != CareerFlow::DayResult::HUMAN_MATCH_WAITING) PrintResults(today, Match::kNoMatch);
    NoteDayResult(result);
}

// The state after a season came into memory (a start, a load, a new season).
void SeasonInMemory() {
    s_Career.inMemory = true;
    s_Career.over = CareerFlow::IsSeasonOver();
    s_Career.waiting = false;
    s_Career.dayPrinted = -1;
}

unsigned HumanTeam() { return unsigned(std::max<short>(0, gSeason.GetFirstHumanTeamId())); }

// The pad screen's rule: a side is the person's while a career's season
// runs and its club is a human club.
bool IsSideHumanManaged(int side) {
    if (!s_Career.inMemory || gMatchData.m_GameMode != 2) return false;
    const short team = side == 0 ? gMatchData.m_HomeTeam.m_TeamId : gMatchData.m_AwayTeam.m_TeamId;
    return gSeason.IsHumanTeam(team);
}

// ---------------------------------------------------------------- tables

// The league table of the human club's division, a header row then a row
// a club: place, club, played, won, drawn, lost, for, against, points.
class CareerTablesMenu : public SortableTablePopupMenu {
public:
    static constexpr unsigned char kCols = 9;
    explicit CareerTablesMenu(MenuItemControl* control)
        : SortableTablePopupMenu(kEmptyText, control, &TrueFunc, true, 1, kCols) {
        SetInfo(&s_CareerTablesMenuInfo);
        ResetTitle(Literal("Tables"));
        m_pXmlName = "CareerTablesMenu";
        readSymbols = 1;
        originFromColumn = 1;
        closeOnSelect = 0;
        SetWindow(0.05f, 0.14f, 0.9f, 0.8f);
        SetNumDisplayRows(22);
    }
    void Setup() override {
        Fill();
        SortableTablePopupMenu::Setup();
    }
    // The rows of the human club's division (every group after another).
    void Fill() {
        DeleteAllRows();
        static const char* const kHeader[kCols] = {"", "Club", "P", "W", "D", "L", "F", "A", "Pts"};
        AddRow();
        for (unsigned char c = 0; c < kCols; ++c) AddString(0, c, kHeader[c]);
        Competition* division = gSeason.GetHumansLeagueDivision();
        if (division == nullptr || !division->IsHumanComp()) return;
        CompHuman& comp = static_cast<CompHuman&>(*division);
        for (unsigned r = 0; r < comp.GetNumRounds(); ++r) {
            CompRoundBase& round = *comp.GetRound(r);
            if (!round.GetDesc()->IsLeague()) continue;
            for (unsigned g = 0; g < round.GetNumGroups(); ++g) {
                TableRows table;
                round.GetTable(table, comp, g);
                for (std::size_t i = 0; i < table.size(); ++i) {
                    const TableTeam& t = table[i];
                    const unsigned short row = GetNumRows();
                    AddRow();
                    const long cells[kCols] = {long(i + 1),        0,
                                               long(t.GetPlayed()), long(t.GetAllWins()),
                                               long(t.m_Draws),     long(t.m_Losses),
                                               long(t.m_GoalsFor),  long(t.m_GoalsAgainst),
                                               long(t.m_Points)};
                    for (unsigned char c = 0; c < kCols; ++c)
                        AddGraphic(row, c, new StatString(c == 1 ? gSeason.GetTeamName(t.m_TeamId) : Number(cells[c])));
                }
                Print("career: table %u rows %zu leader %u\n", unsigned(division->m_CompetitionId), table.size(),
                      table.empty() ? 0u : unsigned(table.front().m_TeamId));
            }
        }
    }
};

// The human club's fixtures in day order: date, competition, home, away and
// the score once played.
class CareerFixturesMenu : public TablePopupMenu {
public:
    static constexpr unsigned char kCols = 5;
    explicit CareerFixturesMenu(MenuItemControl* control)
        : TablePopupMenu(Literal("Fixtures"), control, &TrueFunc, true, 1, kCols) {
        SetInfo(&s_CareerFixturesMenuInfo);
        m_pXmlName = "CareerFixturesMenu";
        readSymbols = 1;
        originFromColumn = 1;
        closeOnSelect = 0;
        SetWindow(0.05f, 0.14f, 0.9f, 0.8f);
        SetNumDisplayRows(20);
    }
    void Setup() override {
        Fill();
        TablePopupMenu::Setup();
    }
    void Fill() {
        DeleteAllRows();
        static const char* const kHeader[kCols] = {"Date", "Competition", "Home", "Away", "Score"};
        AddRow();
        for (unsigned char c = 0; c < kCols; ++c) AddString(0, c, kHeader[c]);
        const unsigned human = HumanTeam();
        for (std::size_t day = 0; day < std::size(gSeason.m_DayMatchIds); ++day) {
            for (std::uint16_t id : gSeason.m_DayMatchIds[day]) {
                const Match* m = gAllMatches.Get(id);
                if (m == nullptr || (m->GetHomeTeamId() != human && m->GetAwayTeamId() != human)) continue;
                const unsigned short row = GetNumRows();
                AddRow();
                AddString(row, 0, DayText(unsigned(day)).c_str());
                const Competition* c = gSeason.GetCompetition(m->GetCompetitionId());
                AddString(row, 1, c != nullptr && c->GetDesc() != nullptr ? c->GetDesc()->GetName() : UnicodeString());
                AddString(row, 2, gSeason.GetTeamName(m->GetHomeTeamId()));
                AddString(row, 3, gSeason.GetTeamName(m->GetAwayTeamId()));
                char score[16] = "-";
                if (m->IsPlayed()) std::snprintf(score, sizeof score, "%u-%u", m->GetHomeGoals(), m->GetAwayGoals());
                AddString(row, 4, score);
            }
        }
    }
};

// ------------------------------------------------------------------ news

// A text over the news screen (a pad types nothing into it).
class CareerNewsText : public MultiLineEditableTextPopupMenuWithCursor {
public:
    explicit CareerNewsText(MenuItemControl* control)
        : MultiLineEditableTextPopupMenuWithCursor(kEmptyText, control, &TrueFunc, "CareerNewsText", nullptr) {
        SetInfo(&s_CareerNewsTextInfo);
        SetWindow(0.08f, 0.26f, 0.84f, 0.66f);
        SetDrawSymbols(true);
    }
    // The text shown from the next opening on.
    void SetShown(const UnicodeString& text) { m_Shown = text; }
    void Setup() override {
        MultiLineEditableTextPopupMenuWithCursor::Setup();
        showCursor = 0;
        SetString(m_Shown);
    }

private:
    UnicodeString m_Shown;
};

UnicodeString JoinedNews(int list) {
    UnicodeString text;
    const NewsManager::List& stories = NewsManager::GetList(list);
    // The newest first.
    for (auto it = stories.rbegin(); it != stories.rend(); ++it) {
        if (text.GetLength() > 0) text.AppendChar(0x0A);
        text.Append((*it)->m_Text);
    }
    if (text.GetLength() == 0) text = Literal("No news.");
    return text;
}

UnicodeString ReportText() {
    UnicodeString text;
    for (auto it = EndOfSeasonReportItemManager::GetEndOfSeasonReportItemsBegin();
         it != EndOfSeasonReportItemManager::GetEndOfSeasonReportItemsEnd(); ++it) {
        if (text.GetLength() > 0) text.AppendChar(0x0A);
        text.Append((*it)->m_Text);
    }
    if (text.GetLength() == 0) text = Literal("No report yet.");
    return text;
}

class CareerNewsMenu;
CareerNewsMenu* s_pNewsMenu = nullptr;

// The three lists of news and the season's report, each shown whole.
class CareerNewsMenu : public Menu {
public:
    explicit CareerNewsMenu(MenuItemControl* control)
        : Menu(Literal("News"), control, &TrueFunc, "CareerNewsMenu") {
        SetInfo(&s_CareerNewsMenuInfo);
        m_pText = new CareerNewsText(control);
        m_pText->SetParent(this);
        AddItem(new FunctionItem(Literal("Club and competition news"), control, &TrueFunc, &ShowList0));
        AddItem(new FunctionItem(Literal("Money"), control, &TrueFunc, &ShowList1));
        AddItem(new FunctionItem(Literal("Headlines"), control, &TrueFunc, &ShowList2));
        AddItem(new FunctionItem(Literal("Season report"), control, &TrueFunc, &ShowReport));
    }
    ~CareerNewsMenu() override { delete m_pText; }
    void Setup() override {
        Menu::Setup();
        s_pNewsMenu = this;
    }
    void Show(const UnicodeString& text, const char* title) {
        m_pText->ResetTitle(Literal(title));
        m_pText->SetShown(text);
        Print("career: news %s lines %d\n", title, text.GetLength());
        PostOpen(m_pText, false, true);
    }

private:
    static void ShowList0(FunctionItem*) { s_pNewsMenu->Show(JoinedNews(0), "Club and competition news"); }
    static void ShowList1(FunctionItem*) { s_pNewsMenu->Show(JoinedNews(1), "Money"); }
    static void ShowList2(FunctionItem*) { s_pNewsMenu->Show(JoinedNews(2), "Headlines"); }
    static void ShowReport(FunctionItem*) { s_pNewsMenu->Show(ReportText(), "Season report"); }
    CareerNewsText* m_pText = nullptr;
};

// ------------------------------------------------------------------- hub

class CareerHubMenu;
CareerHubMenu* s_pHub = nullptr;
Menu* s_pCareerMenu = nullptr;
// The match begun for the pitch.
unsigned s_PlayedId = Match::kNoMatch;

bool MatchWaits(MenuItem*);
bool DaysRemain(MenuItem*) { return s_Career.inMemory && !s_Career.over; }
bool SeasonEnds(MenuItem*) { return s_Career.inMemory && s_Career.over; }

// Today's unplayed match of the human club (Match::kNoMatch when none).
unsigned WaitingHumanMatch() {
    const int today = gSeason.GetTodayIndex();
    if (today < 0 || std::size_t(today) >= std::size(gSeason.m_DayMatchIds)) return Match::kNoMatch;
    for (std::uint16_t id : gSeason.m_DayMatchIds[std::size_t(today)]) {
        const Match* m = gAllMatches.Get(id);
        if (m != nullptr && !m->IsPlayed() && m->InvolvesHumanTeam()) return id;
    }
    return Match::kNoMatch;
}

bool MatchWaits(MenuItem*) { return s_Career.inMemory && s_Career.waiting && WaitingHumanMatch() != Match::kNoMatch; }

// A career match's start, once the team screens are confirmed: the match
// is begun only now, so that leaving the pad or team screens leaves the
// day as it was.
bool StartCareerMatch() {
    const unsigned id = CareerFlow::BeginPlayedMatch(gSeason);
    if (id == Match::kNoMatch) {
        Print("career: refused no match to play today\n");
        return false;
    }
    s_PlayedId = id;
    Print("career: match %u home %d away %d\n", id, int(gMatchData.m_HomeTeam.m_TeamId),
          int(gMatchData.m_AwayTeam.m_TeamId));
    const int minutes = MenusModule::MinutesPerHalf();
    MenusModule::StartSeasonMatch(minutes > 0 ? minutes : 0);
    return true;
}

class CareerHubMenu : public Menu {
public:
    CareerHubMenu(MenuItemControl* control, Menu* (*makeStart)(MenuItemControl*, bool (*)()))
        : Menu(Literal("Career"), control, &TrueFunc, "CareerHubMenu") {
        SetInfo(&s_CareerHubMenuInfo);
        AddItem(new FunctionItem(Literal("Advance a day"), control, &DaysRemain, &AdvanceItem));
        AddItem(new FunctionItem(Literal("Next match"), control, &DaysRemain, &NextMatchItem));
        // Play match: the controllers, both teams, then the match.
        m_pPads = new PadMenu(0, kEmptyText, control, &MatchWaits);
        Retitle(m_pPads, "Play match");
        m_pTwin = new TeamManagementTwinMenu(kEmptyText, control, &TrueFunc);
        Retitle(m_pTwin, "Team management");
        m_pTwin->SetParent(m_pPads);
        m_pPads->m_pNextMenu = m_pTwin;  // the pad screen owns it
        Menu* start = makeStart(control, &StartCareerMatch);
        start->SetParent(m_pTwin);
        m_pTwin->m_pNextMenu = start;  // the team screen owns it
        AddItem(m_pPads);
        m_pFixtures = new CareerFixturesMenu(control);
        AddItem(m_pFixtures);
        m_pTables = new CareerTablesMenu(control);
        AddItem(m_pTables);
        AddItem(new CareerNewsMenu(control));
        m_pSquad = new TeamManagementMenu(Literal("Squad"), control, &TrueFunc);
        AddItem(m_pSquad);
        AddItem(TransferScreens::MakeTransfersMenu(control));
        AddItem(new FunctionItem(Literal("Save season"), control, &TrueFunc, &SaveItem));
        AddItem(new FunctionItem(Literal("End season"), control, &SeasonEnds, &EndSeasonItem));
        // Quit (the game text's: its box shows its title by text id).
        m_pQuitBox = new ConfirmPopup(TextID(2091), control, &TrueFunc);
        m_pQuitBox->SetInfoText(478);
        m_pQuitBox->SetWindow(0.25f, 0.36f, 0.5f, 0.25f);
        m_pQuitBox->SetClearEnabled();
        AddItem(m_pQuitBox);
        m_pReport = new CareerNewsText(control);
        m_pReport->SetParent(this);
    }
    ~CareerHubMenu() override {
        delete m_pReport;
        if (s_pHub == this) s_pHub = nullptr;
    }

    static void Retitle(Menu* menu, const char* title) {
        const UnicodeString text = Literal(title);
        menu->ResetTitle(text);
        menu->m_MenuTitleId = 0;
        menu->m_MenuTitleText = text;
        menu->UpdateTitleString();
    }

    // The title: the club and the date.
    void UpdateTitle() {
        std::string title = CareerUtf8(gSeason.GetTeamName(HumanTeam())) + "  " + TodayText();
        Retitle(this, title.c_str());
    }

    void Setup() override {
        Menu::Setup();
        s_pHub = this;
        UpdateTitle();
    }
    // The title (club and date) is longer than a screen's name: the layout
    // places it.
    void ReadDefaultValues(const XmlNode* node) override {
        Menu::ReadDefaultValues(node);
        if (const XmlNode* at = node != nullptr ? node->SelectSingleNode("TITLEPOSITION") : nullptr) m_Title.Read(at);
    }

    void ProcessMenu(ControllerTable& pads) override {
        const bool ready = m_InputDelay == 0 && m_State == kActive && IsEditable();
        const std::uint16_t keys = ready ? GetKeys(pads) : 0;
        if (ready && (keys & MenuItemControl::MenuKeySelect)) {
            if (GetSelected() == m_pPads && MatchWaits(nullptr)) PreparePlayedMatch();
            if (GetSelected() == m_pSquad) PrepareSquad();
        }
        // Back asks whether to quit the career.
        if (ready && (keys & MenuItemControl::MenuKeyBack)) {
            PostOpen(m_pQuitBox, false, true);
            return;
        }
        Menu::ProcessMenu(pads);
        if (m_pQuitBox->YesSelected()) {
            m_pQuitBox->answered = 0, m_pQuitBox->answer = 0;
            Print("career: quit %s\n", TodayText().c_str());
            // The season stays in memory until the next career.
            TriggerCloseTransition(false);
            PostClose(this, true, true);
            return;
        }
        if (m_pQuitBox->answered) m_pQuitBox->answered = 0, m_pQuitBox->answer = 0;
    }

    void ShowReport(const char* title) {
        Retitle(m_pReport, title);
        m_pReport->SetShown(ReportText());
        PostOpen(m_pReport, false, true);
    }

private:
    // The human club's match of today: both teams for the team screens,
    // then the pad screen with the first pad on the human club's side.
    void PreparePlayedMatch() {
        const Match* match = gAllMatches.Get(WaitingHumanMatch());
        if (match == nullptr) return;
        const short home = short(match->GetHomeTeamId()), away = short(match->GetAwayTeamId());
        const bool humanHome = gSeason.IsHumanTeam(home);
        const bool humanAway = gSeason.IsHumanTeam(away);
        MenusModule::PrepareTeams(home, away);
        gMatchData.m_HomeTeam.m_TeamId = home;
        gMatchData.m_AwayTeam.m_TeamId = away;
        gMatchData.m_GameMode = 2;
        // Reset the pads, then the first on the human club's side.
        for (int pad = 0; pad < MatchData::kPads; ++pad) gMatchData.SetPadTeam(pad, MatchData::PAD_TEAM_NONE);
        gMatchData.SetPadTeam(0, humanHome || !humanAway ? MatchData::PAD_TEAM_HOME : MatchData::PAD_TEAM_AWAY);
        PadMenu::SetHomeAwayCpuAvail(true, true, false);
        PadMenu::StoreInitialConfig();
        TeamManagementMenu::m_Context = 1;
    }

    // The human club's squad for the squad screen (its line-up is written
    // when the screen is left).
    void PrepareSquad() {
        const short human = short(HumanTeam());
        MenusModule::PrepareTeams(human, human);
        m_pSquad->SetTeamManager(&gMatchManager.GetTeamManager(0));
        TeamManagementMenu::m_Context = 1;
    }

    static void AdvanceItem(FunctionItem*) {
        AdvanceDay();
        if (s_pHub != nullptr) s_pHub->UpdateTitle();
    }
    static void NextMatchItem(FunctionItem*) {
        // A match that waits is simulated; then days go by until the human
        // club's next match waits (or the season ends).
        if (s_Career.waiting) AdvanceDay();
        for (int guard = 0; guard < 400 && !s_Career.waiting && !s_Career.over; ++guard) AdvanceDay();
        if (s_pHub != nullptr) s_pHub->UpdateTitle();
    }
    static void SaveItem(FunctionItem* item) {
        std::string error;
        if (CareerFlow::SaveSeasonToCard(error)) {
            Print("career: saved %s\n", TodayText().c_str());
            ShowMessage(item->GetParent(), "Season saved");
        } else {
            Print("career: refused %s\n", error.c_str());
            ShowMessage(item->GetParent(), error.c_str());
        }
    }
    static void EndSeasonItem(FunctionItem*) {
        if (!s_Career.over) return;
        const unsigned year = gSeason.GetSeasonStartYear();
        std::vector<SeasonAdmin::PlayerToRetire> retired;
        const bool follows = CareerFlow::CloseSeason(gSeason, retired);
        Print("career: season end %u\n", year);
        if (follows) {
            CareerFlow::OpenNextSeason();
            SeasonInMemory();
            PrintSeasonLine();
        } else {
            s_Career.inMemory = false;
            Print("career: career ends\n");
        }
        if (s_pHub != nullptr) {
            s_pHub->UpdateTitle();
            s_pHub->ShowReport(follows ? "Season report" : "The career ends");
        }
    }

    PadMenu* m_pPads = nullptr;
    TeamManagementTwinMenu* m_pTwin = nullptr;
    CareerFixturesMenu* m_pFixtures = nullptr;
    CareerTablesMenu* m_pTables = nullptr;
    TeamManagementMenu* m_pSquad = nullptr;
    ConfirmPopup* m_pQuitBox = nullptr;
    CareerNewsText* m_pReport = nullptr;
};

// ------------------------------------------------------------ new career

// The clubs of the season's leagues and of the competition below them,
// before any human club takes a place; the strongest club below the
// leagues first chosen.
void ListClubs() {
    CareerState& c = s_Career;
    c.clubs.clear();
    c.clubNames.clear();
    CareerFlow::FirstSeason start;
    start.humanTeam = kNoTeam;
    CareerFlow::StartFirstSeason(gSeason, start);
    unsigned best = kNoTeam;
    int rating = -1;
    for (const Competition* comp : gSeason.GetCompetitions()) {
        const CompDesc* desc = comp->GetDesc();
        if (desc == nullptr || (!desc->IsLeagueKind() && desc->m_CompetitionType != 6)) continue;
        for (std::uint16_t t : comp->GetTeamSet()) {
            if (std::find(c.clubs.begin(), c.clubs.end(), unsigned(t)) != c.clubs.end()) continue;
            c.clubs.push_back(t);
            if (desc->m_CompetitionType == 6 && gStatsDatabase.GetTeamRating(short(t)) > rating) {
                rating = gStatsDatabase.GetTeamRating(short(t));
                best = t;
            }
        }
    }
    std::sort(c.clubs.begin(), c.clubs.end(), [](unsigned a, unsigned b) {
        return CareerUtf8(gSeason.GetTeamName(a)) < CareerUtf8(gSeason.GetTeamName(b));
    });
    for (unsigned t : c.clubs) c.clubNames.push_back(gSeason.GetTeamName(t));
    if (c.clubs.empty()) {
        c.clubs.push_back(kNoTeam);
        c.clubNames.emplace_back();
    }
    c.club = 0;
    for (std::size_t i = 0; i < c.clubs.size(); ++i)
        if (c.clubs[i] == best) c.club = std::int32_t(i);
    // Nothing of the listing stays a career.
    c.inMemory = false;
}

// Opens the hub over the career screen (a closing screen first, if given).
void OpenHub(Menu* closing) {
    if (s_pHub == nullptr || s_pCareerMenu == nullptr) return;
    Menu* over = s_pCareerMenu;
    if (closing != nullptr && closing != over) {
        closing->TriggerCloseTransition(false);
        closing->PostClose(closing, true, false);
    }
    s_pHub->SetParent(over);
    over->PostOpen(s_pHub, true, true);
}

class NewCareerMenu;
NewCareerMenu* s_pNewCareer = nullptr;

// A new career: the club (the chooser over the clubs, the chosen one shown
// below it), then Start.
class NewCareerMenu : public Menu {
public:
    explicit NewCareerMenu(MenuItemControl* control)
        : Menu(Literal("New career"), control, &TrueFunc, "NewCareerMenu") {
        SetInfo(&s_NewCareerMenuInfo);
        m_pChooser = TransferScreens::MakeClubChooser(control, s_Career.clubs, &ClubChosen);
        AddItem(m_pChooser);
        m_pClub = new DumbItem(Literal(""), control, &FalseFunc);
        AddItem(m_pClub);
        AddItem(new FunctionItem(Literal("Start"), control, &TrueFunc, &StartItem));
    }
    ~NewCareerMenu() override {
        if (s_pNewCareer == this) s_pNewCareer = nullptr;
    }
    void Setup() override {
        s_pNewCareer = this;
        // Coming back from the chooser keeps its choice.
        if (!m_Choosing) {
            ListClubs();
            TransferScreens::SetClubs(m_pChooser, s_Career.clubs);
        }
        m_Choosing = false;
        ShowClub();
        Menu::Setup();
    }
    void ProcessMenu(ControllerTable& pads) override {
        if (m_InputDelay == 0 && m_State == kActive && IsEditable() && GetSelected() == m_pChooser &&
            (GetKeys(pads) & MenuItemControl::MenuKeySelect))
            m_Choosing = true;
        Menu::ProcessMenu(pads);
    }

private:
    void ShowClub() {
        const UnicodeString name = s_Career.clubNames[std::size_t(s_Career.club)];
        m_pClub->ResetTitle(name);
        Print("career: club %s\n", CareerUtf8(name).c_str());
    }
    static void ClubChosen(int index) {
        if (index < 0 || std::size_t(index) >= s_Career.clubs.size()) return;
        s_Career.club = index;
        if (s_pNewCareer != nullptr) s_pNewCareer->ShowClub();
    }
    static void StartItem(FunctionItem* item) {
        CareerFlow::ForgetPlayedMatch();
        CareerFlow::FirstSeason start;
        start.humanTeam = s_Career.clubs[std::size_t(s_Career.club)];
        start.chosenCompetition = 3;
        if (!CareerFlow::StartFirstSeason(gSeason, start)) {
            Print("career: refused %s is missing\n", gSeason.GetMissingFile().c_str());
            ShowMessage(item->GetParent(), "The season's data is missing from the disc");
            return;
        }
        SeasonInMemory();
        PrintSeasonLine();
        OpenHub(item->GetParent());
    }
    Menu* m_pChooser = nullptr;
    DumbItem* m_pClub = nullptr;
    bool m_Choosing = false;
};

Menu* (*s_MakeStart)(MenuItemControl*, bool (*)()) = nullptr;

class CareerMenu : public Menu {
public:
    CareerMenu(TextID title, MenuItemControl* control) : Menu(title, control, &TrueFunc, "CareerMenu") {
        SetInfo(&s_CareerMenuInfo);
        AddItem(new NewCareerMenu(control));
        AddItem(new FunctionItem(Literal("Load season"), control, &TrueFunc, &LoadItem));
        m_pHub = new CareerHubMenu(control, s_MakeStart);
        m_pHub->SetParent(this);
        s_pCareerMenu = this;
        s_pHub = m_pHub;
    }
    ~CareerMenu() override {
        delete m_pHub;
        if (s_pCareerMenu == this) s_pCareerMenu = nullptr;
    }

private:
    static void LoadItem(FunctionItem* item) {
        std::string error;
        CareerFlow::ForgetPlayedMatch();
        if (!CareerFlow::ResumeSeasonFromCard(error)) {
            Print("career: refused %s\n", error.c_str());
            ShowMessage(item->GetParent(), error.c_str());
            return;
        }
        SeasonInMemory();
        Print("career: loaded %s\n", TodayText().c_str());
        OpenHub(nullptr);
    }
    CareerHubMenu* m_pHub = nullptr;
};

}  // namespace

Menu* MakeCareerMenu(MenuItemControl* control, Menu* (*makeStart)(MenuItemControl*, bool (*)())) {
    s_MakeStart = makeStart;
    return new CareerMenu(2089, control);
}

Menu* MakeTablesScreen(MenuItemControl* control) { return new CareerTablesMenu(control); }

bool ResumeAfterPlayedMatch(Menu* mainMenu) {
    if (!CareerFlow::IsPlayedMatchPending() || s_pCareerMenu == nullptr) return false;
    std::string error;
    if (!CareerFlow::EndPlayedMatch(gSeason, error)) {
        Print("career: refused %s\n", error.c_str());
        return false;
    }
    const int today = gSeason.GetTodayIndex();
    const unsigned id = s_PlayedId;
    const Match* m = gAllMatches.Get(id);
    Print("career: played %u score %u-%u\n", id, m != nullptr ? m->GetHomeGoals() : 0u,
          m != nullptr ? m->GetAwayGoals() : 0u);
    PrintResults(today, id);
    // The rest of the day; the date moves on.
    s_Career.waiting = false;
    NoteDayResult(CareerFlow::FinishDay(gSeason, false));
    // The career screen over the main menu, the hub over it.
    Menu* career = s_pCareerMenu;
    career->SetParent(mainMenu);
    mainMenu->PostOpen(career, false, false);
    career->PostOpen(s_pHub, false, true);
    return true;
}

void Register() {
    for (const ClassName& entry : s_ClassNames) MenuClassNames::Register(entry.m_pInfo, entry.m_pName);
    PadMenu::ms_IsHumanManaged = &IsSideHumanManaged;
}

void Unregister() {
    for (const ClassName& entry : s_ClassNames) MenuClassNames::Unregister(entry.m_pInfo);
    if (PadMenu::ms_IsHumanManaged == &IsSideHumanManaged) PadMenu::ms_IsHumanManaged = nullptr;
}

}  // namespace CareerScreens
