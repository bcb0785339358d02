/*
 * Keeps the number of the in-game menu in use and turns it into a menu tree that gMenuSetup
 * installs as the in-game root. SetMenu records the type, has Build create the tree and hands it
 * over; Enter later opens whatever root is installed, and Leave just marks the menu closed.
 * SetMenu therefore has to come before Enter when a different menu is wanted. Menus that follow
 * one another are chained through LinkTo or m_pNextMenu, with the first of the chain as root.
 */
#include "frontend/InGameMenuState.h"

#include "frontend/ChallengeScreens.h"
#include "frontend/InGameMenu.h"
#include "frontend/InGameMenuLink.h"
#include "frontend/InGameMenuNotices.h"
#include "frontend/InGameMenuScreens.h"
#include "frontend/MenuSetup.h"
#include "frontend/PadMenu.h"
#include "foundation/Controller.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "match/MatchQuery.h"
#include "menuframework/TextEntry.h"
#include "sound/SoundInterface.h"
#include "menuframework/MenuItem.h"
#include "platform/kernel/Kernel.h"

std::uint8_t gPauseController = 0;

InGameMenuState* InGameMenuState::ms_pInstance = nullptr;

namespace {
unsigned long InGameBlank() { return static_cast<unsigned long>(kvoVBlankCount()); }

// Every menu of a chain links to the next one.
template <class First>
First* InGameLinked(First* first, Menu* second) {
    first->LinkTo(second);
    return first;
}
// The challenge's result: the match's score, and in front of the result the
// name of a score that enters the high-score table.
Menu* BuildChallengeResult(MenuItemControl* control) {
    // The driver's tally follows the score's additions from nothing.
    if (Sound::Interface* sound = Sound::Interface::Instance()) sound->ResetCodeOnIop();
    const int score = MatchQuery::GetChallengeScore();
    X5ChallengeResultMenu::SetScore(score);
    auto* result = new X5ChallengeResultMenu(1574, control, &TrueFunc);
    result->SetBackMode(1);
    if (!X5GameSettings::m_UserProfile.IsHighScore(score)) return result;
    // Static because the entry menu is given its address and is still in use after this function
    // returns.
    static bool s_NameDone = false;
    auto* name = new TextEntryMenu(714, control, &TrueFunc, &s_NameDone);
    name->SetBackMode(1);
    name->SetString(result->Name(), 0);
    name->Field(0).capacity = X5ChallengeResultMenu::kNameUnits;
    // The caller gets just the name entry, so this link is what leads on to the result.
    name->m_pNextMenu = result;
    result->SetParent(name);
    return name;
}
}  // namespace

InGameMenuState& InGameMenuState::Instance() {
    if (ms_pInstance == nullptr) ms_pInstance = new InGameMenuState;
    return *ms_pInstance;
}

// Clearing the root first lets InstallRootMenu empty the streams before it deletes the menu. A
// later Instance() call starts afresh, with type 0 and closed.
void InGameMenuState::Destroy() {
    if (ms_pInstance == nullptr) return;
    // The match's menus and their shared symbols go with it.
    if (gMenuSetup.GetInGameRootMenu() != nullptr) gMenuSetup.SetInGameRootMenu(nullptr);
    Menu::mGeneralSymbols.Reset();
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

// Returns a new tree for the caller to install, or null when the installed root is to stay. The
// previous type is a parameter because SetMenu has already overwritten m_Type.
Menu* InGameMenuState::Build(int type, int previous) {
    MenuItemControl* control = &gMenuSetup.GetItemControl();
    const MenuItem::Availability yes = &TrueFunc;
    switch (type) {
    case 1:
        // Asking for 1 twice keeps the first menu: the second call has previous 1 and a root, so
        // nothing is built. The sequence 1, 0, 1 does build a new one, as previous is then 0.
        if (previous == 1 && gMenuSetup.GetInGameRootMenu() != nullptr) return nullptr;
        return new PauseMenu(1585, control, yes);
    case 2: {
        if (previous == 2 && gMenuSetup.GetInGameRootMenu() != nullptr) return nullptr;
        auto* menu = new OnlinePauseMenu(1585, control, yes);
        menu->SetBackgroundAlpha(85);
        return menu;
    }
    case 3:
        return new InGameStatsMenu(652, control, yes);
    case 4: {
        auto* stats = new InGameStatsMenu(652, control, yes);
        stats->SetBackMode(1);
        if (InGameMenuLink::IsTeamManagementAllowed()) {
            auto* teams = new OnlineTeamManagementMenu(7, control, yes);
            // The statistics are built a second time to stand behind the team screen: the chain
            // runs stats, teams, after.
            auto* after = new InGameStatsMenu(652, control, yes);
            teams->m_pNextMenu = after;
            after->SetParent(teams);
            after->SetBackMode(1);
            stats->LinkTo(teams);
        }
        return stats;
    }
    case 5: {
        auto* pause = new OnlinePauseMenu(1824, control, yes);
        // When a time-out may also be called, the offer is the root and the pause menu stands
        // behind it; otherwise the pause menu is the root itself.
        if (!InGameMenuLink::MayAlsoCallTimeout()) return pause;
        return InGameLinked(new TimeoutOfferMenu(0, control, yes), pause);
    }
    case 6: {
        auto* wait = new WaitingForClientsMenu(2053, control, yes);
        auto* notice = new CountdownTextBoxMenu(0, control, yes, 10);
        notice->SetMessage(GetText(2055));
        // The notice is linked but not opened here; AdvanceWaitingScreen looks for this link and
        // opens it.
        wait->m_pNextMenu = notice;
        notice->SetParent(wait);
        notice->SetBackMode(1);
        return wait;
    }
    case 7:
    case 8:
    case 11: {
        // Type 8 gets 10 and text 2055, like the notice behind the type 6 wait; types 7 and 11 get
        // 5, with texts 2054 and 2058.
        auto* notice = new CountdownTextBoxMenu(0, control, yes, type == 8 ? 10 : 5);
        notice->SetMessage(GetText(type == 7 ? 2054 : type == 8 ? 2055 : 2058));
        return notice;
    }
    case 10:
        return new EndOfMatchQuestionMenu(333, control, yes);
    case 12:
        return BuildChallengeResult(control);
    case 13:
    case 14:
        // The last argument tells the two types of a pair apart: 13 gives 0 and 14 gives 1. The
        // pairs up to 22 work the same way.
        return new OnlineWaitForAnswerMenu(0, control, yes, type - 13);
    case 15:
    case 16:
        return new OnlineRequestQuestionMenu(0, control, yes, type - 15);
    case 17:
    case 18:
        return new OnlineRequestAcceptedMenu(0, control, yes, type - 17);
    case 19:
    case 20:
        return new OnlineEndRequestQuestionMenu(0, control, yes, type - 19);
    case 21:
    case 22:
        return new OnlineMatchEndNoticeMenu(0, control, yes, type - 21);
    case 23:
        return new PadMenu(0, 3, control, yes);
    case 24: {
        auto* pads = new OnlinePadMenu(0, 3, control, yes);
        PadMenu::SetNumGameSlotsAvailable(std::uint8_t(InGameMenuLink::LocalGameSlots()));
        return pads;
    }
    case 26:
    case 27:
    case 29:
    case 30: {
        auto* countdown = new MatchAbandonCountdownMenu(0, control, yes);
        countdown->SetMessage(GetText(type == 29 ? 2062 : type == 30 ? 2061 : 2059));
        return countdown;
    }
    default:
        return nullptr;
    }
}

void InGameMenuState::SetMenu(int type) {
    // As an unsigned value a negative type becomes very large, so -1 fails the range test and
    // opens the pause menu just as 31 does.
    const std::uint32_t asked = std::uint32_t(type);
    // Types without a menu of their own open the pause menu.
    const bool own = asked <= kLastType && asked != 9 && asked != 25 && asked != 28;
    if (!own) {
        SetMenu(kPause);
        return;
    }
    const int previous = int(m_Type);
    m_Type = asked;
    kvoPrintf("InGameMenu: set %d blank %lu\n", type, InGameBlank());
    if (type == kNone) return;
    Menu* menu = Build(type, previous);
    // The new type is already recorded at this point, while the installed root stays as it was.
    if (menu == nullptr) return;
    // Installing empties the streams, destroys the previous root and sets
    // the new one up; the in-game menu's opening shows it.
    const std::uint8_t backLock = menu->m_BackMode;
    gMenuSetup.SetInGameRootMenu(menu);
    // The root keeps the Back lock it was built with (the stream's reset
    // locks every root).
    menu->SetBackMode(backLock);
}

void InGameMenuState::AdvanceWaitingScreen() {
    if (m_Type != kNetworkWait) return;
    Menu* root = Menu::mRootMenu;
    // The root may be another menu or have nothing linked behind it, so both are checked before
    // the link is followed.
    if (root == nullptr || !root->IsA(WaitingForClientsMenu::m_Info.GetId()) || root->m_pNextMenu == nullptr) return;
    root->TriggerCloseTransition(true);
    root->PostOpen(root->m_pNextMenu, true, true);
    // Input is held off for as many frames as the transition takes.
    root->m_InputDelay = root->TransitionFrames();
}

void InGameMenuState::Enter(int pad) {
    // Set even when no root is installed; GetActiveController then falls back to gPauseController.
    m_Open = true;
    kvoPrintf("InGameMenu: enter %u pad %d blank %lu\n", m_Type, pad, InGameBlank());
    Menu* root = Menu::mRootMenu;
    if (root == nullptr) return;
    root->SetControllerID(std::uint8_t(pad));
    // Back at the root: the menus left open above it when the menu last
    // closed go.
    while (Menu::mStackPtr[0] > 0 && Menu::CurrentMenu[0] != nullptr && Menu::CurrentMenu[0] != root) {
        // Exit runs while the menu is still the current one. The pops must bring the stream back
        // to the root or empty it, or the loop would not end.
        Menu* top = Menu::CurrentMenu[0];
        top->Exit();
        top->PopMenu();
    }
    const std::uint8_t backLock = root->m_BackMode;
    Menu::ResetStream(root);
    root->SetBackMode(backLock);
    root->TriggerOpenTransition(true);
    root->m_State = Menu::kActive;
    // The press that opened the menu is not read again by it.
    if (root->m_InputDelay == 0) root->m_InputDelay = 1;
}

// Pops nothing: menus above the root stay on the stream until the next Enter removes them.
void InGameMenuState::Leave() {
    m_Open = false;
    kvoPrintf("InGameMenu: leave %u blank %lu\n", m_Type, InGameBlank());
}

int InGameMenuState::GetActiveController() const {
    // An installed root is not enough: while the menu is closed its controller id may be left from
    // an earlier opening.
    if (const Menu* root = Menu::mRootMenu; root != nullptr && m_Open) return root->m_ControllerId;
    return gPauseController;
}

void InGameMenuState::Frame(ControllerTable& pads) {
    Menu::ProcessMenuStreams(pads);
    Menu::DisplayMenus();
}
