#include "modules/menus/MenusStandIn.h"

#include "app/ProgramManager.h"
#include "menuframework/Menu.h"
#include "menuframework/PopupMenu.h"
#include "platform/host/HostConfig.h"

#include <cstring>

namespace MenusStandIn {

const char kIdentity[] = "ogmenus";

namespace {

// The program's exports the module uses, bound by the initialiser.
using PrintfFunction = int (*)(const char* format, ...);
using SetUpFunction = void (*)();
using TeamNameFunction = const unsigned short* (*)(int side);
ProgramManager* s_pProgramManager = nullptr;
PrintfFunction s_Printf = nullptr;
SetUpFunction s_SetUpMatch = nullptr;
TeamNameFunction s_TeamName = nullptr;
bool s_Initialised = false;

struct Import {
    const char* m_pName;
    const void** m_ppAddress;
};

const void* s_ProgramManagerAddress = nullptr;
const void* s_PrintfAddress = nullptr;
const void* s_SetUpMatchAddress = nullptr;
const void* s_TeamNameAddress = nullptr;

const Import s_Imports[] = {
    {"gProgramManager", &s_ProgramManagerAddress},
    {"kvoPrintf", &s_PrintfAddress},
    {"SetUpMatchFromProfile", &s_SetUpMatchAddress},
    {"ExhibitionTeamName", &s_TeamNameAddress},
};

// Texts of the main menu and the exhibition screen.
enum : TextID {
    kMainMenuTitle = 1, kExhibitionText = 2088, kCareerText = 2089, kOnlineText = 2090, kQuitText = 2091,
    kKickOffText = 2092, kSureText = 478,
};

// The module's class numbers.
constexpr MenuInfo::Id kMainMenuId = 170;
constexpr MenuInfo::Id kExhibitionMenuId = 172;
const MenuInfo s_MainMenuInfo(kMainMenuId, &Menu::m_Info);
const MenuInfo s_ExhibitionMenuInfo(kExhibitionMenuId, &Menu::m_Info);

// Kick off: the team screens' choices (the profile's default teams) and a
// request for the match.
__attribute__((no_sanitize("vptr"))) void KickOff(FunctionItem*) {
    if (s_SetUpMatch == nullptr || s_pProgramManager == nullptr) return;
    s_SetUpMatch();
    s_pProgramManager->m_Request = PROGRAM_MATCH;
}

__attribute__((no_sanitize("vptr"))) void QuitProgram() {
    if (s_pProgramManager != nullptr) s_pProgramManager->m_Request = PROGRAM_QUIT;
}

// The exhibition screen: the two teams of the profile and Kick off.
class ExhibitionMenu : public Menu {
public:
    explicit ExhibitionMenu(MenuItemControl* control)
        : Menu(kExhibitionText, control, &TrueFunc, "exhibition") {
        SetInfo(&s_ExhibitionMenuInfo);
        AddItem(new FunctionItem(kKickOffText, control, &TrueFunc, &KickOff));
        for (MenuString& team : m_Teams) team.RemoveFlag(MenuGraphic::kOwnsChildren);
    }

    void Setup() override {
        Menu::Setup();
        // The team names stand above the entries, one line apart.
        for (int side = 0; side < 2; ++side) {
            MenuString& team = m_Teams[side];
            team.Format(m_ItemFormat);
            const unsigned short* name = s_TeamName != nullptr ? s_TeamName(side) : nullptr;
            if (name != nullptr) team.SetString(UnicodeString(name));
            else team.ResetString();
            team.Setup();
            team.SetPosition(m_ItemFormat.m_Position.x, m_ItemFormat.m_Position.y - m_LineSpacing * float(3 - side));
            m_ExtraSymbols.RemoveFlag(MenuGraphic::kOwnsChildren);
            m_ExtraSymbols.Add(&team);
        }
    }

private:
    MenuString m_Teams[2];
};

// The front end's root menu: Exhibition, Career and Online (not in the
// demo), Quit. With the debug hook it asks for a match once, after the
// hook's number of frames.
class MainMenu : public Menu {
public:
    explicit MainMenu(MenuItemControl* control) : Menu(kMainMenuTitle, control, &TrueFunc, "mainmenu") {
        SetInfo(&s_MainMenuInfo);
        // The cursor wraps, and rests on what the demo does not offer (select
        // there is refused).
        m_Options |= kWrap | kRestOnUnavailable;
        AddItem(new ExhibitionMenu(control));
        AddItem(new DumbItem(kCareerText, control, &NotAvailableInDemo));
        AddItem(new DumbItem(kOnlineText, control, &NotAvailableInDemo));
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
        Menu::ProcessMenu(pads);
        // The quit box's answer: Yes ends the program, No keeps the menu.
        if (m_pQuitBox->YesSelected()) QuitProgram();
        if (m_pQuitBox->answered) m_pQuitBox->answered = 0, m_pQuitBox->answer = 0;
        const long hook = GetHostConfig().debugMatchFrames;
        if (hook < 0 || m_MatchAsked) return;
        if (++m_Frames < hook) return;
        m_MatchAsked = true;
        s_Printf("MainMenu: debug hook: a match after %ld frames\n", hook);
        s_SetUpMatch();
        s_pProgramManager->m_Request = PROGRAM_MATCH;
    }

private:
    ConfirmPopup* m_pQuitBox = nullptr;
    long m_Frames = 0;
    bool m_MatchAsked = false;
};

// The constructor as the program calls it: the menu on the heap, or null
// while the module is unusable.
Menu* ConstructMainMenu(MenuItemControl* control, bool (*available)()) {
    (void)available;  // the main menu is always available
    if (!s_Initialised) return nullptr;
    return new MainMenu(control);
}

// The player search builds its nationality lists from the database when its
// screen comes; nothing is kept before then.
void InitialiseNationalityData() {}
void UninitialiseNationalityData() {}
// No menu player has textures yet.
void ResetMenuPlayerTextures() {}

const Symbol s_Definitions[] = {
    {"MainMenu::MainMenu", reinterpret_cast<const void*>(&ConstructMainMenu)},
    {"MainMenu::m_Info", &s_MainMenuInfo},
    {"PlayerSearchMenu::InitialiseNationalityData", reinterpret_cast<const void*>(&InitialiseNationalityData)},
    {"PlayerSearchMenu::UninitialiseNationalityData", reinterpret_cast<const void*>(&UninitialiseNationalityData)},
    {"MenuKits::ResetMenuPlayerTextures", reinterpret_cast<const void*>(&ResetMenuPlayerTextures)},
};

}  // namespace

int GetDefinitionCount() { return int(sizeof s_Definitions / sizeof s_Definitions[0]); }
const Symbol& GetDefinition(int index) { return s_Definitions[index]; }

const void* FindDefinition(const char* name) {
    if (name == nullptr) return nullptr;
    for (const Symbol& symbol : s_Definitions)
        if (std::strcmp(symbol.m_pName, name) == 0) return symbol.m_pAddress;
    return nullptr;
}

int GetImportCount() { return int(sizeof s_Imports / sizeof s_Imports[0]); }
const char* GetImportName(int index) { return s_Imports[index].m_pName; }

bool BindImport(const char* name, const void* address) {
    if (name == nullptr) return false;
    for (const Import& import : s_Imports) {
        if (std::strcmp(import.m_pName, name) != 0) continue;
        *import.m_ppAddress = address;
        return true;
    }
    return false;
}

bool Initialise() {
    s_Printf = reinterpret_cast<PrintfFunction>(const_cast<void*>(s_PrintfAddress));
    s_pProgramManager = static_cast<ProgramManager*>(const_cast<void*>(s_ProgramManagerAddress));
    s_SetUpMatch = reinterpret_cast<SetUpFunction>(const_cast<void*>(s_SetUpMatchAddress));
    s_TeamName = reinterpret_cast<TeamNameFunction>(const_cast<void*>(s_TeamNameAddress));
    s_Initialised = true;
    for (const Import& import : s_Imports) {
        if (*import.m_ppAddress != nullptr) continue;
        if (s_Printf) s_Printf("menus module: the program does not export \"%s\"\n", import.m_pName);
        s_Initialised = false;
    }
    return s_Initialised;
}

void Finalise() {
    s_Initialised = false;
    for (const Import& import : s_Imports) *import.m_ppAddress = nullptr;
    s_Printf = nullptr;
    s_pProgramManager = nullptr;
    s_SetUpMatch = nullptr;
    s_TeamName = nullptr;
}

bool IsInitialised() { return s_Initialised; }

}  // namespace MenusStandIn
