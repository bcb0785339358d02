/*
 * Links the menus module to the program by name, in both directions, and builds the main menu with
 * its exhibition, options and profile screens. BindImport fills the import slots, then Initialise
 * copies them into typed pointers and registers the class names if no slot is empty; until that
 * succeeds the Construct functions return null. StartGameMenu sets a match up and then asks for it
 * with RequestMatch, which writes to the program manager's request field. The exhibition's choices
 * sit in one static record, so they outlast the menus that edit them. The MenusModule functions at
 * the end lend the same pointers to the other screens, with a null test in front.
 */
#include "modules/menus/MenusStandIn.h"

#include "modules/menus/MenusModuleCalls.h"

#include "app/ProgramManager.h"
#include "frontend/MenuClassNames.h"
#include "frontend/OptionScreens.h"
#include "frontend/PadMenu.h"
#include "frontend/TeamManagementMenu.h"
#include "gamedata/MatchData.h"
#include "menuframework/Menu.h"
#include "menuframework/PopupMenu.h"
#include "platform/host/HostConfig.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace MenusStandIn {

const char kIdentity[] = "ogmenus";

namespace {

// The program's exports the module uses, bound by the initialiser.
using PrintfFunction = int (*)(const char* format, ...);
using SetUpFunction = void (*)();
using TeamNameFunction = const unsigned short* (*)(short team);
using TeamCountFunction = int (*)();
using TeamAtFunction = short (*)(int index);
using DefaultTeamFunction = short (*)(int side);
using SetUpExhibitionFunction = void (*)(short home, short away, int minutesPerHalf, int kits);
using PrepareTeamsFunction = void (*)(short home, short away);
using PassingKitsFunction = unsigned (*)(short home, short away);
using ResultFunction = int (*)();
ProgramManager* s_pProgramManager = nullptr;
PrintfFunction s_Printf = nullptr;
SetUpFunction s_SetUpMatch = nullptr;
TeamNameFunction s_TeamName = nullptr;
TeamCountFunction s_TeamCount = nullptr;
TeamAtFunction s_TeamAt = nullptr;
DefaultTeamFunction s_DefaultTeam = nullptr;
SetUpExhibitionFunction s_SetUpExhibition = nullptr;
PassingKitsFunction s_PassingKits = nullptr;
ResultFunction s_MinutesPerHalf = nullptr;
ResultFunction s_SaveProfile = nullptr;
ResultFunction s_LoadProfile = nullptr;
PrepareTeamsFunction s_PrepareTeams = nullptr;
SetUpExhibitionFunction s_StartMatch = nullptr;
using StartSeasonMatchFunction = void (*)(int minutesPerHalf);
StartSeasonMatchFunction s_StartSeasonMatch = nullptr;
bool s_Initialised = false;

// One import: the exported name and the slot its address goes to. The record is const, but the
// slot it points at is written by BindImport and Finalise.
struct Import {
    const char* m_pName;
    const void** m_ppAddress;
};

// The raw addresses, one slot for each row of s_Imports. Initialise picks them out by number, so a
// new import needs the same index in three places: the size here, its row in the table and its
// As<> line.
const void* s_Addresses[15] = {};

const Import s_Imports[] = {
    {"gProgramManager", &s_Addresses[0]},
    {"kvoPrintf", &s_Addresses[1]},
    {"SetUpMatchFromProfile", &s_Addresses[2]},
    {"Exhibition::TeamName", &s_Addresses[3]},
    {"Exhibition::TeamCount", &s_Addresses[4]},
    {"Exhibition::TeamAt", &s_Addresses[5]},
    {"Exhibition::DefaultTeam", &s_Addresses[6]},
    {"Exhibition::SetUpMatch", &s_Addresses[7]},
    {"Exhibition::PassingKits", &s_Addresses[8]},
    {"Exhibition::MinutesPerHalf", &s_Addresses[9]},
    {"ProfileSaveDriver::SaveProfile", &s_Addresses[10]},
    {"ProfileSaveDriver::LoadProfile", &s_Addresses[11]},
    {"Exhibition::PrepareTeams", &s_Addresses[12]},
    {"Exhibition::StartMatch", &s_Addresses[13]},
    {"Exhibition::StartSeasonMatch", &s_Addresses[14]},
};

// Turns a raw slot into a callable pointer. Nothing checks that Function fits the slot: the type
// named in Initialise has to agree with what the program exports under that row's name.
template <class Function>
Function As(int index) {
    return reinterpret_cast<Function>(const_cast<void*>(s_Addresses[index]));
}

// Texts of the module's screens: the game text's, and the English titles
// of the screens this module adds (the text table is full).
enum : TextID {
    kMainMenuTitle = 1, kExhibitionText = 2088, kCareerText = 2089, kOnlineText = 2090, kQuitText = 2091,
    kKickOffText = 2092, kSureText = 478,
};
using MenusModule::Literal;
using MenusModule::ShowMessage;
// A screen of the program with one of the module's titles.
template <class Screen>
Screen* Titled(Screen* screen, const char* title) {
    // The screens passed in are built with kEmptyText and get their words here: the text id is set
    // to 0 and the literal text stored beside it. The screen comes back with its own type, so the
    // call can sit inside AddItem or be assigned to a typed member.
    const UnicodeString text = Literal(title);
    screen->ResetTitle(text);
    screen->m_MenuTitleId = 0;
    screen->m_MenuTitleText = text;
    return screen;
}

// The profile save driver's results (0 done, 1 no memory card, 2 nothing
// saved, 3 damaged, 4 not written).
constexpr int kResultOk = 0, kResultNoSave = 2;

// The module's class numbers.
constexpr MenuInfo::Id kMainMenuId = 170;
constexpr MenuInfo::Id kExhibitionMenuId = 172;
const MenuInfo s_MainMenuInfo(kMainMenuId, &Menu::m_Info);
const MenuInfo s_ExhibitionMenuInfo(kExhibitionMenuId, &Menu::m_Info);
const MenuInfo s_StartGameMenuInfo(173, &Menu::m_Info);
const MenuInfo s_OptionsMenuInfo(174, &Menu::m_Info);
const MenuInfo s_ProfileMenuInfo(175, &Menu::m_Info);
// The screens the later issues build: their records and least statics.
const MenuInfo s_X5EditPlayerStatsMenuInfo(177, &Menu::m_Info);
std::int32_t s_RemainingSkill = 0;

// The module's menu classes by name, registered in the host's table for the
// scripts and the debug lines while the module is linked.
struct MenuClassName {
    const char* m_pName;
    const MenuInfo* m_pInfo;
};
// Initialise and Finalise both walk this table, so a class added here is registered and
// unregistered without further code. The career, challenge, online and transfer screens have
// Register functions of their own.
const MenuClassName s_MenuClassNames[] = {
    {"MainMenu", &s_MainMenuInfo},
    {"ExhibitionMenu", &s_ExhibitionMenuInfo},
    {"StartGameMenu", &s_StartGameMenuInfo},
    {"OptionsMenu", &s_OptionsMenuInfo},
    {"ProfileMenu", &s_ProfileMenuInfo},
    {"OnlineStartMatchWaitingMenu", &OnlineScreens::g_WaitingMenuInfo},
    {"X5EditPlayerStatsMenu", &s_X5EditPlayerStatsMenuInfo},
};

using MenusModule::RequestMatch;

// Only leaves a request in the program manager; the caller carries on with its frame afterwards.
__attribute__((no_sanitize("vptr"))) void QuitProgram() {
    if (s_pProgramManager != nullptr) s_pProgramManager->m_Request = PROGRAM_QUIT;
}

// The choices of the exhibition screen, kept for the whole run.
struct ExhibitionChoices {
    // teams and teamNames run in parallel: entry i of one belongs to entry i of the other, and
    // home and away are indices into both, not team ids. The selection rows are given
    // teamNames.data(), so the vector must not grow once the rows exist; MakeChoices fills it once
    // and no other code here changes it.
    std::vector<short> teams;
    std::vector<UnicodeString> teamNames;
    std::int32_t home = 0, away = 0;
    // 0 automatic, else 1 + the kit combination.
    std::int32_t kits = 0;
    // An index into minutes and minuteTexts, not a number of minutes.
    std::int32_t halfLength = 0;
    std::int32_t minutes[5] = {1, 3, 5, 10, 45};
    UnicodeString minuteTexts[5];
    UnicodeString kitTexts[5];
    // One bit for each of the four kit combinations, bit 0 standing for kits value 1. It starts
    // with all four allowed, until UpdatePassingKits asks about the two teams.
    unsigned passingKits = 0xF;
    bool made = false;
};
ExhibitionChoices s_Choices;

// The team id behind the chosen row. The list is empty only before MakeChoices has run, and then
// the answer is -1.
short HomeTeam() { return s_Choices.teams.empty() ? short(-1) : s_Choices.teams[std::size_t(s_Choices.home)]; }
short AwayTeam() { return s_Choices.teams.empty() ? short(-1) : s_Choices.teams[std::size_t(s_Choices.away)]; }

// The filter of the kits row. Automatic (0) passes for any pair of teams, which gives
// UpdatePassingKits a value it can fall back to. The others test bit value - 1: with passingKits 5
// (binary 0101), values 1 and 3 are offered while 2 and 4 are not. The zero test must come first,
// since the shift would otherwise be by -1.
bool KitAvailable(long value) { return value == 0 || (s_Choices.passingKits & (1u << (value - 1))) != 0; }

// Fills s_Choices once in the run; later calls return at once, so what the player picked survives
// leaving the screen and building a new menu. It calls the imports directly and so needs a
// successful Initialise before it.
void MakeChoices() {
    ExhibitionChoices& c = s_Choices;
    if (c.made) return;
    c.made = true;
    const int count = s_TeamCount();
    for (int i = 0; i < count; ++i) {
        const short team = s_TeamAt(i);
        const unsigned short* name = s_TeamName(team);
        // A team without a name is left out of both vectors, which keeps them parallel. An index
        // here can therefore differ from the program's TeamAt index.
        if (name == nullptr) continue;
        c.teams.push_back(team);
        c.teamNames.emplace_back(name);
    }
    // With no usable team, one entry with id -1 and an empty name stands in, so that the rows have
    // a valid range of 0 to 0 and HomeTeam and AwayTeam can index the list.
    if (c.teams.empty()) {
        c.teams.push_back(-1);
        c.teamNames.emplace_back();
    }
    // Finds a team's row from its id; an id that is not listed gives row 0. The lambda can use c
    // without a capture because c is a reference bound to the static s_Choices. A reference to a
    // local object would have to be captured.
    const auto indexOf = [](short team) {
        for (std::size_t i = 0; i < c.teams.size(); ++i)
            if (c.teams[i] == team) return std::int32_t(i);
        return std::int32_t(0);
    };
    c.home = indexOf(s_DefaultTeam(0));
    c.away = indexOf(s_DefaultTeam(1));
    // The command line's match length comes first.
    const int given = s_MinutesPerHalf();
    // Three cases. A listed length selects its row: 5 gives index 2. A positive length outside the
    // list replaces the first entry, and the index stays 0: 7 makes the list 7, 3, 5, 10, 45. With
    // 0 or less, index 1 is chosen, which is 3 minutes. The texts are built further down, after
    // this, so that they show a replaced entry.
    bool listed = false;
    for (int i = 0; i < 5; ++i)
        if (c.minutes[i] == given) c.halfLength = i, listed = true;
    if (given > 0 && !listed) c.minutes[0] = given;
    if (given <= 0) c.halfLength = 1;
    static const char* const kKits[5] = {"Automatic", "Both in home kits", "Home and away kits",
                                         "Both in away kits", "Away and home kits"};
    for (int i = 0; i < 5; ++i) c.kitTexts[i] = Literal(kKits[i]);
    for (int i = 0; i < 5; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", int(c.minutes[i]));
        c.minuteTexts[i].BuildFromAsciiString(text);
    }
}

// Run when the screen is set up and whenever either team changes, because the allowed combinations
// depend on the pair. A kit choice the new pair does not allow drops back to automatic, so
// StartGameMenu does not pass on a combination the row would no longer offer.
void UpdatePassingKits() {
    s_Choices.passingKits = s_PassingKits(HomeTeam(), AwayTeam());
    if (!KitAvailable(s_Choices.kits)) s_Choices.kits = 0;
}
void TeamChanged(SelectionItem*) { UpdatePassingKits(); }



// Reached from the team screens once both sides are ready: the match of
// the choices, the sides the pad screen left and the teams as the team
// screens left them; then it asks for the match.
class StartGameMenu : public Menu {
public:
    // start: the match's set-up, false when no match can start (null: the
    // exhibition's choices).
    StartGameMenu(const UnicodeString& title, MenuItemControl* control, bool (*start)() = nullptr)
        : Menu(title, control, &TrueFunc, "StartGameMenu"), m_Start(start) {
        SetInfo(&s_StartGameMenuInfo);
    }
    void Setup() override {
        Menu::Setup();
        // Each opening of the screen may start one match. Without this reset, a screen opened a
        // second time would do nothing.
        m_Asked = false;
    }
    void ProcessMenu(ControllerTable& pads) override {
        Menu::ProcessMenu(pads);
        // The base class runs first, and the start waits until the screen is active. m_Asked is
        // set before the start function is called, so a start that returns false is not tried
        // again on the next frame, but only after another Setup.
        if (m_Asked || m_State != kActive) return;
        m_Asked = true;
        if (m_Start != nullptr) {
            if (!m_Start()) return;
        } else {
            // The kits row counts from 0 for automatic, while StartMatch is given one less:
            // automatic becomes -1 and the four combinations 0 to 3. The challenge passes -1 in
            // the same place.
            const ExhibitionChoices& c = s_Choices;
            s_StartMatch(HomeTeam(), AwayTeam(), int(c.minutes[c.halfLength]), int(c.kits) - 1);
        }
        RequestMatch();
    }

private:
    bool (*m_Start)() = nullptr;
    bool m_Asked = false;
};

// Has the signature that MakeChallengeMenu and MakeCareerMenu take as makeStart, which lets those
// screens use StartGameMenu without seeing the class. A null start means the exhibition's choices.
Menu* MakeStartGameMenu(MenuItemControl* control, bool (*start)()) {
    return new StartGameMenu(Literal("Start match"), control, start);
}

// The exhibition screen: kick off (the pad screen), the two teams, kits
// and the half length.
class ExhibitionMenu : public Menu {
public:
    explicit ExhibitionMenu(MenuItemControl* control)
        : Menu(kExhibitionText, control, &TrueFunc, "ExhibitionMenu") {
        SetInfo(&s_ExhibitionMenuInfo);
        // Builds the chain pad screen, team screen, start screen. Only the pad screen becomes an
        // item of this menu; the other two hang on m_pNextMenu, each with its predecessor as
        // parent. The order matters, as each SetParent needs the screen before it.
        m_pPads = new PadMenu(0, kKickOffText, control, &TrueFunc);
        // After the controllers, both teams side by side; then the match.
        m_pTeams = Titled(new TeamManagementTwinMenu(kEmptyText, control, &TrueFunc), "Team management");
        m_pTeams->SetParent(m_pPads);
        m_pPads->m_pNextMenu = m_pTeams;  // the pad screen owns it
        m_pStart = new StartGameMenu(Literal("Start match"), control);
        m_pStart->SetParent(m_pTeams);
        m_pTeams->m_pNextMenu = m_pStart;  // the team screen owns it
        AddItem(m_pPads);
    }

    void Setup() override {
        Menu::Setup();
        MakeChoices();
        ExhibitionChoices& c = s_Choices;
        // m_pHome doubles as the mark that the rows exist, since Setup can run again for the same
        // menu and must not add them twice. They are made here and not in the constructor because
        // their ranges and name arrays come from MakeChoices. The variables are bound straight to
        // the fields of s_Choices, so a change in a row is at once what HomeTeam, AwayTeam and
        // StartGameMenu read.
        if (m_pHome == nullptr) {
            const long last = long(c.teams.size()) - 1;
            // The entries own their variables.
            const auto variable = [](std::int32_t* field, long last, bool (*filter)(long)) {
                auto* v = new CyclicMenuVariable;
                v->Bind(MenuVariable::kS32, field, 0, last, filter);
                return v;
            };
            m_pHome = new SelectionItem(Literal("Home team"), m_pControl, &TrueFunc, variable(&c.home, last, nullptr),
                                        c.teamNames.data(), &TeamChanged, true);
            m_pAway = new SelectionItem(Literal("Away team"), m_pControl, &TrueFunc, variable(&c.away, last, nullptr),
                                        c.teamNames.data(), &TeamChanged, true);
            AddItem(m_pHome);
            AddItem(m_pAway);
            AddItem(new SelectionItem(Literal("Kits"), m_pControl, &TrueFunc, variable(&c.kits, 4, &KitAvailable),
                                      c.kitTexts));
            AddItem(new SelectionItem(Literal("Half length"), m_pControl, &TrueFunc, variable(&c.halfLength, 4, nullptr),
                                      c.minuteTexts));
        }
        // Outside the block above, so that it runs on each Setup: the kit mask then fits the
        // current teams even when the rows were made earlier.
        UpdatePassingKits();
    }

    void ProcessMenu(ControllerTable& pads) override {
        // Kick off: the pad screen offers both sides and the computer alone,
        // and remembers where the controllers stood.
        if (m_InputDelay == 0 && m_State == kActive && IsEditable() && GetSelected() == m_pPads &&
            (GetKeys(pads) & MenuItemControl::MenuKeySelect)) {
            // All this is done before Menu::ProcessMenu handles the same key press, so the match
            // data, the sides on offer and the prepared teams are in place by the time the base
            // class acts on the selected row. Moved below that call, the next screen could meet
            // the teams of an earlier match.
            gMatchData.m_GameMode = 1;
            gMatchData.m_HomeTeam.m_TeamId = HomeTeam();
            gMatchData.m_AwayTeam.m_TeamId = AwayTeam();
            PadMenu::SetHomeAwayCpuAvail(true, true, true);
            PadMenu::StoreInitialConfig();
            // Both teams' full data, and the team managers ready for the
            // team screens.
            s_PrepareTeams(HomeTeam(), AwayTeam());
        }
        Menu::ProcessMenu(pads);
    }

private:
    PadMenu* m_pPads = nullptr;
    TeamManagementTwinMenu* m_pTeams = nullptr;
    StartGameMenu* m_pStart = nullptr;
    SelectionItem* m_pHome = nullptr;
    SelectionItem* m_pAway = nullptr;
};


// The options: camera, display and sound. Leaving saves the profile; a
// failure is shown once, and back then leaves without saving again.
class OptionsMenu : public Menu {
public:
    explicit OptionsMenu(MenuItemControl* control) : Menu(Literal("Options"), control, &TrueFunc, "OptionsMenu") {
        SetInfo(&s_OptionsMenuInfo);
        AddItem(Titled(new CameraMenu(0, kEmptyText, control, &TrueFunc), "Camera"));
        AddItem(Titled(new X5VisualMenu(0, kEmptyText, control, &TrueFunc), "Display"));
        AddItem(Titled(new X5AudioMenu(0, kEmptyText, control, &TrueFunc), "Sound"));
    }
    void Setup() override {
        Menu::Setup();
        // A new visit tries the save again, even if the last one failed.
        m_FailureShown = false;
    }
    void ProcessMenu(ControllerTable& pads) override {
        if (m_InputDelay == 0 && m_State == kActive && IsEditable() && !m_FailureShown &&
            (GetKeys(pads) & MenuItemControl::MenuKeyBack)) {
            // The save comes before the base class sees the back key. On success control falls
            // through and the key is handled as usual. On failure the return keeps the key from
            // the base class, so the screen stays open under the message; the next back finds
            // m_FailureShown set and skips this block.
            const int result = s_SaveProfile();
            s_Printf("OptionsMenu: profile save: %d\n", result);
            if (result != kResultOk) {
                m_FailureShown = true;
                ShowMessage(this, "The profile could not be saved");
                return;
            }
        }
        Menu::ProcessMenu(pads);
    }

private:
    bool m_FailureShown = false;
};

// The box is opened over the item's parent menu, the profile screen. Any result other than
// kResultOk gets the same failure text.
void SaveProfileItem(FunctionItem* item) {
    const int result = s_SaveProfile();
    ShowMessage(item->GetParent(), result == kResultOk ? "Profile saved" : "The profile could not be saved");
}

// Tells an absent save apart from other failures: result 2 says there is no profile on the card,
// while 1, 3 and 4 share the general text.
void LoadProfileItem(FunctionItem* item) {
    const int result = s_LoadProfile();
    ShowMessage(item->GetParent(), result == kResultOk       ? "Profile loaded"
                                   : result == kResultNoSave ? "No profile on the memory card"
                                                             : "The profile could not be loaded");
}

class ProfileMenu : public Menu {
public:
    explicit ProfileMenu(MenuItemControl* control) : Menu(Literal("Profile"), control, &TrueFunc, "ProfileMenu") {
        SetInfo(&s_ProfileMenuInfo);
        AddItem(new FunctionItem(Literal("Save profile"), control, &TrueFunc, &SaveProfileItem));
        AddItem(new FunctionItem(Literal("Load profile"), control, &TrueFunc, &LoadProfileItem));
    }
};

// The front end's root menu. With the debug hook it asks for a match once,
// after the hook's number of frames.
class MainMenu : public Menu {
public:
    explicit MainMenu(MenuItemControl* control) : Menu(kMainMenuTitle, control, &TrueFunc, "mainmenu") {
        SetInfo(&s_MainMenuInfo);
        // The cursor wraps, and rests on what the demo does not offer (select
        // there is refused).
        m_Options |= kWrap | kRestOnUnavailable;
        AddItem(new ExhibitionMenu(control));
        AddItem(ChallengeScreens::MakeChallengeMenu(control, &MakeStartGameMenu));
        AddItem(CareerScreens::MakeCareerMenu(control, &MakeStartGameMenu));
        AddItem(OnlineScreens::MakeOnlineMenu(control));
        AddItem(new OptionsMenu(control));
        AddItem(new ProfileMenu(control));
        // Quit asks first: a yes/no box over the menu, its window in the
        // middle of the screen.
        m_pQuitBox = new ConfirmPopup(kQuitText, control, &TrueFunc);
        m_pQuitBox->SetInfoText(kSureText);
        m_pQuitBox->SetWindow(0.25f, 0.36f, 0.5f, 0.25f);
        m_pQuitBox->SetClearEnabled();
        AddItem(m_pQuitBox);
    }

    // The program's state machine is reached through its exported address
    // alone: the sanitizer's dynamic-type check would need the program's
    // type records, which a module does not link against.
    __attribute__((no_sanitize("vptr"))) void ProcessMenu(ControllerTable& pads) override {
        // The base class goes first, so an answer given in the quit box this frame is already
        // visible to the tests below.
        Menu::ProcessMenu(pads);
        // The quit box's answer: Yes ends the program, No keeps the menu.
        if (m_pQuitBox->YesSelected()) QuitProgram();
        // Cleared only after YesSelected has been read, so an answer is acted on once and a No
        // does not linger until the box is opened again.
        if (m_pQuitBox->answered) m_pQuitBox->answered = 0, m_pQuitBox->answer = 0;
        // A career match played on the pitch comes back to the career's hub.
        if (!m_ResumeChecked && m_State == kActive) {
            // Set before the calls, so the early returns below cannot make the check run twice; it
            // happens once for each MainMenu object. The challenge's save comes first and does
            // nothing unless a challenge was started. The career is asked before the online
            // screens, which are asked only if the career did not take the match back.
            m_ResumeChecked = true;
            ChallengeScreens::SaveAfterPlayedMatch();
            if (CareerScreens::ResumeAfterPlayedMatch(this)) return;
            if (OnlineScreens::ResumeAfterOnlineMatch(this)) return;
        }
        // A negative setting turns the hook off. Otherwise frames are counted in whatever state
        // the menu is: with 3, the first two calls return and the third asks for the match; with
        // 0, the first call that gets here asks. m_MatchAsked keeps it to one request per menu.
        const long hook = GetHostConfig().debugMatchFrames;
        if (hook < 0 || m_MatchAsked) return;
        if (++m_Frames < hook) return;
        m_MatchAsked = true;
        s_Printf("MainMenu: debug hook: a match after %ld frames\n", hook);
        s_SetUpMatch();
        RequestMatch();
    }

private:
    ConfirmPopup* m_pQuitBox = nullptr;
    long m_Frames = 0;
    bool m_MatchAsked = false;
    bool m_ResumeChecked = false;
};

// The constructors as the program calls them: the menu on the heap, or
// null while the module is unusable.
Menu* ConstructMainMenu(MenuItemControl* control, bool (*available)()) {
    (void)available;  // the main menu is always available
    if (!s_Initialised) return nullptr;
    return new MainMenu(control);
}

// Passes no start function, so a start screen the program builds itself plays the exhibition's
// choices.
Menu* ConstructStartGameMenu(MenuItemControl* control) {
    if (!s_Initialised) return nullptr;
    return new StartGameMenu(Literal("Start match"), control);
}

Menu* ConstructOnlineStartMatchWaitingMenu(MenuItemControl* control) {
    if (!s_Initialised) return nullptr;
    return OnlineScreens::MakeWaitingMenu(control);
}

// The player-statistics editor's budget: nothing is spent until its
// screen comes.
void CalcSkillRemaining() { s_RemainingSkill = 0; }

void TwinConfirmed(FunctionItem*) {}

// No menu player has textures yet.
void ResetMenuPlayerTextures() {}

// A function pointer does not convert to const void* by itself, so the functions in the table
// below go through this cast, while variables and class records are entered by plain address.
template <class F>
const void* Code(F* f) {
    return reinterpret_cast<const void*>(f);
}

// What the module offers the program, looked up by exact name. Constructors are entered as
// Construct functions that return a menu on the heap. Both CreateTable names lead to one function.
// ReplaceInstance and SelectPlayerInfo are called while the table is built, so their rows hold the
// returned pointers and not the functions.
const Symbol s_Definitions[] = {
    {"MainMenu::MainMenu", Code(&ConstructMainMenu)},
    {"MainMenu::m_Info", &s_MainMenuInfo},
    {"StartGameMenu::StartGameMenu", Code(&ConstructStartGameMenu)},
    {"OnlineStartMatchWaitingMenu::OnlineStartMatchWaitingMenu", Code(&ConstructOnlineStartMatchWaitingMenu)},
    {"OnlineStartMatchWaitingMenu::m_Info", &OnlineScreens::g_WaitingMenuInfo},
    {"OnlineStartMatchWaitingMenu::m_NumSlotsThatWereAvailable", &OnlineScreens::g_NumSlotsThatWereAvailable},
    {"X5EditPlayerStatsMenu::m_Info", &s_X5EditPlayerStatsMenuInfo},
    {"X5EditPlayerStatsMenu::CalcSkillRemaining", Code(&CalcSkillRemaining)},
    {"X5EditPlayerStatsMenu::m_RemainingSkill", &s_RemainingSkill},
    {"PlayerInfoPopupMenu::PlayerInfoPopupMenu", Code(&TransferScreens::ConstructPlayerInfoPopupMenu)},
    {"PlayerInfoPopupMenu::SetPlayerId", Code(&TransferScreens::SetPlayerId)},
    {"PlayerInfoPopupMenu::CreateTable", Code(&TransferScreens::CreateTable)},
    {"X5SeasonStatsPopupMenu::X5SeasonStatsPopupMenu", Code(&TransferScreens::ConstructSeasonStatsPopupMenu)},
    {"X5SeasonStatsPopupMenu::CreateTable", Code(&TransferScreens::CreateTable)},
    {"ReplacePlayerMenu::m_pCurrentInstance", TransferScreens::ReplaceInstance()},
    {"TeamSelectPopupMenu::GetPtrTeamListPopup", Code(&TransferScreens::GetPtrTeamListPopup)},
    {"TeamListPopup::ClearSelectedTeamIds", Code(&TransferScreens::ClearSelectedTeamIds)},
    {"TeamListPopup::ClearHighlightedStatusOfTeams", Code(&TransferScreens::ClearHighlightedStatusOfTeams)},
    {"X5SelectPlayerMenu::m_Info", TransferScreens::SelectPlayerInfo()},
    {"X5SelectPlayerMenu::GetSelectedId", Code(&TransferScreens::GetSelectedId)},
    {"TwinConfirmed", Code(&TwinConfirmed)},
    {"PlayerSearchMenu::InitialiseNationalityData", Code(&TransferScreens::InitialiseNationalityData)},
    {"PlayerSearchMenu::UninitialiseNationalityData", Code(&TransferScreens::UninitialiseNationalityData)},
    {"PlayerSearchMenu::m_sSkillRanges", &TransferScreens::s_SkillRanges},
    {"MenuKits::ResetMenuPlayerTextures", Code(&ResetMenuPlayerTextures)},
};

}  // namespace

int GetDefinitionCount() { return int(sizeof s_Definitions / sizeof s_Definitions[0]); }
// The index must lie between 0 and GetDefinitionCount() - 1; the same holds for GetImportName and
// its own count.
const Symbol& GetDefinition(int index) { return s_Definitions[index]; }

// Gives null for a null or unknown name, otherwise the address from the first row with exactly
// that name.
const void* FindDefinition(const char* name) {
    if (name == nullptr) return nullptr;
    for (const Symbol& symbol : s_Definitions)
        if (std::strcmp(symbol.m_pName, name) == 0) return symbol.m_pAddress;
    return nullptr;
}

int GetImportCount() { return int(sizeof s_Imports / sizeof s_Imports[0]); }
const char* GetImportName(int index) { return s_Imports[index].m_pName; }

// Stores an address in the slot of the import with exactly this name; false means the name is null
// or not one the module asks for. Only the raw slot changes. The typed pointers are copied in
// Initialise, so an address bound later has no effect until Initialise runs again.
bool BindImport(const char* name, const void* address) {
    if (name == nullptr) return false;
    for (const Import& import : s_Imports) {
        if (std::strcmp(import.m_pName, name) != 0) continue;
        *import.m_ppAddress = address;
        return true;
    }
    return false;
}

// Copies every slot to its typed pointer before checking any of them. s_Printf has to be set
// before the check below, which reports through it.
bool Initialise() {
    s_Printf = As<PrintfFunction>(1);
    s_pProgramManager = static_cast<ProgramManager*>(const_cast<void*>(s_Addresses[0]));
    s_SetUpMatch = As<SetUpFunction>(2);
    s_TeamName = As<TeamNameFunction>(3);
    s_TeamCount = As<TeamCountFunction>(4);
    s_TeamAt = As<TeamAtFunction>(5);
    s_DefaultTeam = As<DefaultTeamFunction>(6);
    s_SetUpExhibition = As<SetUpExhibitionFunction>(7);
    s_PassingKits = As<PassingKitsFunction>(8);
    s_MinutesPerHalf = As<ResultFunction>(9);
    s_SaveProfile = As<ResultFunction>(10);
    s_LoadProfile = As<ResultFunction>(11);
    s_PrepareTeams = As<PrepareTeamsFunction>(12);
    s_StartMatch = As<SetUpExhibitionFunction>(13);
    s_StartSeasonMatch = As<StartSeasonMatchFunction>(14);
    s_Initialised = true;
    // Goes through the whole table instead of stopping at the first empty slot, so one run lists
    // all the missing names. If the print function itself is missing, the loop is silent and the
    // false result is the only sign.
    for (const Import& import : s_Imports) {
        if (*import.m_ppAddress != nullptr) continue;
        if (s_Printf) s_Printf("menus module: the program does not export \"%s\"\n", import.m_pName);
        s_Initialised = false;
    }
    // Nothing is registered after a failed check, but the pointers that were bound stay set, so
    // MenusModule::Print can still write if its import was there.
    if (s_Initialised) {
        for (const MenuClassName& entry : s_MenuClassNames) MenuClassNames::Register(entry.m_pInfo, entry.m_pName);
        CareerScreens::Register();
        ChallengeScreens::Register();
        OnlineScreens::Register();
        TransferScreens::Register();
    }
    return s_Initialised;
}

// Undoes Initialise: first the class names, then the slots and pointers. The screens above call
// several of these pointers without a null test, relying on ConstructMainMenu having refused to
// build them while uninitialised, so none of the menus may be processed after this.
void Finalise() {
    for (const MenuClassName& entry : s_MenuClassNames) MenuClassNames::Unregister(entry.m_pInfo);
    CareerScreens::Unregister();
    ChallengeScreens::Unregister();
    OnlineScreens::Unregister();
    TransferScreens::Unregister();
    s_Initialised = false;
    // The raw slots are emptied too, so the program has to bind all imports again before another
    // Initialise can succeed.
    for (const Import& import : s_Imports) *import.m_ppAddress = nullptr;
    s_Printf = nullptr;
    s_pProgramManager = nullptr;
    s_SetUpMatch = nullptr;
    s_TeamName = nullptr;
    s_TeamCount = nullptr;
    s_TeamAt = nullptr;
    s_DefaultTeam = nullptr;
    s_SetUpExhibition = nullptr;
    s_PassingKits = nullptr;
    s_MinutesPerHalf = s_SaveProfile = s_LoadProfile = nullptr;
    s_PrepareTeams = nullptr;
    s_StartMatch = nullptr;
    s_StartSeasonMatch = nullptr;
}

bool IsInitialised() { return s_Initialised; }

}  // namespace MenusStandIn

namespace MenusModule {

// Formats into a local buffer first, because a va_list cannot be handed on to a function that
// takes plain variadic arguments. Text beyond 511 characters is cut off. The finished line goes
// out as an argument of "%s", so a percent sign in it, from a team name for instance, is not read
// as a format again.
void Print(const char* format, ...) {
    if (MenusStandIn::s_Printf == nullptr) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    MenusStandIn::s_Printf("%s", line);
}

__attribute__((no_sanitize("vptr"))) void RequestMatch() {
    if (MenusStandIn::s_pProgramManager != nullptr) MenusStandIn::s_pProgramManager->m_Request = PROGRAM_MATCH;
}

void PrepareTeams(short home, short away) {
    if (MenusStandIn::s_PrepareTeams != nullptr) MenusStandIn::s_PrepareTeams(home, away);
}

void StartSeasonMatch(int minutesPerHalf) {
    if (MenusStandIn::s_StartSeasonMatch != nullptr) MenusStandIn::s_StartSeasonMatch(minutesPerHalf);
}

// Without the import the answer is 0, which callers already treat as no length given.
int MinutesPerHalf() { return MenusStandIn::s_MinutesPerHalf != nullptr ? MenusStandIn::s_MinutesPerHalf() : 0; }

int TeamCount() { return MenusStandIn::s_TeamCount != nullptr ? MenusStandIn::s_TeamCount() : 0; }
short TeamAt(int index) { return MenusStandIn::s_TeamAt != nullptr ? MenusStandIn::s_TeamAt(index) : short(-1); }
// A negative id, such as the -1 that TeamAt and DefaultTeam give without their imports, is
// answered with null here and not passed to the program.
const unsigned short* TeamName(short team) {
    return MenusStandIn::s_TeamName != nullptr && team >= 0 ? MenusStandIn::s_TeamName(team) : nullptr;
}
short DefaultTeam(int side) {
    return MenusStandIn::s_DefaultTeam != nullptr ? MenusStandIn::s_DefaultTeam(side) : short(-1);
}

// Fills a name list for a selection row and finds the row of the given team. Unlike MakeChoices it
// keeps nameless teams as empty entries, so a row number is also a TeamAt index. The index is
// taken before the push, when the size equals the row about to be added: for ids 12, 40, 7 and
// team 40 it is 1. A team that is not found leaves 0, and an empty list gets one blank entry so
// that row 0 exists.
void TeamChoices(std::int32_t* index, std::vector<UnicodeString>* names, long team) {
    names->clear();
    *index = 0;
    const int count = TeamCount();
    for (int i = 0; i < count; ++i) {
        const short id = TeamAt(i);
        if (id == team) *index = std::int32_t(names->size());
        const unsigned short* name = TeamName(id);
        names->push_back(name != nullptr ? UnicodeString(name) : UnicodeString());
    }
    if (names->empty()) names->emplace_back();
}

void StartExhibitionMatch(short home, short away, int minutesPerHalf, int kits) {
    if (MenusStandIn::s_StartMatch != nullptr) MenusStandIn::s_StartMatch(home, away, minutesPerHalf, kits);
}

// Without the import the result is -1, which is not kResultOk and so counts as a failed save.
int SaveProfile() { return MenusStandIn::s_SaveProfile != nullptr ? MenusStandIn::s_SaveProfile() : -1; }

Menu* MakeStartMenu(MenuItemControl* control, bool (*start)()) { return MenusStandIn::MakeStartGameMenu(control, start); }

UnicodeString Literal(const char* text) {
    UnicodeString out;
    out.BuildFromAsciiString(text);
    return out;
}

// Does nothing without a menu to open over, or when that menu returns no box.
void ShowMessage(Menu* over, const char* text) {
    if (over == nullptr) return;
    NonconfirmBoxPopup* box = over->CreateMessagePopup(Literal(text));
    if (box != nullptr) over->PostOpen(box, false, true);
}

}  // namespace MenusModule
