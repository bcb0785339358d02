#include "modules/menus/MenusStandIn.h"

#include "app/ProgramManager.h"
#include "menuframework/Menu.h"
#include "platform/host/HostConfig.h"

#include <cstring>

class MenuItemControl;

namespace MenusStandIn {

const char kIdentity[] = "ogmenus";

namespace {

// The program's exports the module uses, bound by the initialiser.
using PrintfFunction = int (*)(const char* format, ...);
using SetUpFunction = void (*)();
ProgramManager* s_pProgramManager = nullptr;
PrintfFunction s_Printf = nullptr;
SetUpFunction s_SetUpMatch = nullptr;
bool s_Initialised = false;

struct Import {
    const char* m_pName;
    const void** m_ppAddress;
};

const void* s_ProgramManagerAddress = nullptr;
const void* s_PrintfAddress = nullptr;
const void* s_SetUpMatchAddress = nullptr;

const Import s_Imports[] = {
    {"gProgramManager", &s_ProgramManagerAddress},
    {"kvoPrintf", &s_PrintfAddress},
    {"SetUpMatchFromProfile", &s_SetUpMatchAddress},
};

// The front end's root menu. It reads no keys; with the debug hook it asks
// for a match once, after the hook's number of frames.
class MainMenu : public Menu {
public:
    // The program's state machine is reached through its exported address
    // alone: the sanitizer's dynamic-type check would need the program's
    // type records, which a module does not link against.
    __attribute__((no_sanitize("vptr"))) void ProcessMenu(ControllerTable&) override {
        const long hook = GetHostConfig().debugMatchFrames;
        if (hook < 0 || m_MatchAsked) return;
        if (++m_Frames < hook) return;
        m_MatchAsked = true;
        s_Printf("MainMenu: debug hook: a match after %ld frames\n", hook);
        // The team screens' choices: the profile's default teams.
        s_SetUpMatch();
        s_pProgramManager->m_Request = PROGRAM_MATCH;
    }

private:
    long m_Frames = 0;
    bool m_MatchAsked = false;
};

// The constructor as the program calls it: the menu on the heap, or null
// while the module is unusable.
Menu* ConstructMainMenu(MenuItemControl* control, bool (*available)()) {
    (void)control;
    (void)available;  // the main menu is always available
    if (!s_Initialised) return nullptr;
    return new MainMenu;
}

// The player search builds its nationality lists from the database when its
// screen comes; nothing is kept before then.
void InitialiseNationalityData() {}
void UninitialiseNationalityData() {}
// No menu player has textures yet.
void ResetMenuPlayerTextures() {}

const Symbol s_Definitions[] = {
    {"MainMenu::MainMenu", reinterpret_cast<const void*>(&ConstructMainMenu)},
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
}

bool IsInitialised() { return s_Initialised; }

}  // namespace MenusStandIn
