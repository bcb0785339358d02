/*
 * Drives the in-game menus' common behaviour and the pause menu of a match. The base reads its
 * layout, fills a symbol list shared between the menus, tints the background on opening, filters
 * each frame's input and places yes/no popups. The pause menu rebuilds its entries in Setup, then
 * in ProcessMenu acts on keys, on the selected entry and on the answers its two popups hold.
 * Nothing here changes the match state machine directly: play, replay and leaving go out through
 * InGameMenuLink, while a restart goes through a linked notice menu that makes the request itself.
 */
#include "frontend/InGameMenu.h"

#include "frontend/InGameMenuLink.h"
#include "frontend/InGameMenuNotices.h"
#include "frontend/InGameMenuScreens.h"
#include "frontend/InGameMenuState.h"
#include "frontend/MenuClassNames.h"
#include "frontend/OptionScreens.h"
#include "frontend/PadMenu.h"
#include "frontend/TeamManagementMenu.h"
#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/X5GameSettings.h"
#include "gamedata/records/SeasonAdmin.h"
#include "match/AiClassRegistry.h"
#include "match/MatchQuery.h"
#include "menuframework/PopupMenu.h"
#include "menuframework/anim/MenuAnim.h"

const MenuInfo InGameMenu::m_Info(223, &Menu::m_Info);
const MenuInfo PauseMenu::m_Info(224, &InGameMenu::m_Info);
// Quit sets this to 1 whatever the game mode, so it also marks a season match that was given up.
std::int32_t PauseMenu::m_HasQuitExhibition = 0;

namespace {
// Runs during static initialisation. The && chain stops at the first registration that returns
// false, so the names after it would then stay unregistered.
const bool s_InGameMenuNames = MenuClassNames::Register(&InGameMenu::m_Info, "InGameMenu") &&
                               MenuClassNames::Register(&PauseMenu::m_Info, "PauseMenu") &&
                               MenuClassNames::Register(&ConfirmPopup::m_Info, "ConfirmPopup");

// The camera entry: only while the match is in normal play.
bool PauseCameraAvailable(MenuItem*) { return MatchQuery::GetGameStateId() == AiClassId::GSNORMALPLAY; }

// The replay entry: while the replay ring holds more than one frame.
bool PauseReplayAvailable(MenuItem*) { return InGameMenuLink::ReplayFrames() > 1; }

// Team management in the pause menu of a match on one console.
bool PauseTeamsAvailable(MenuItem*) { return gMatchData.m_NetworkGame == 0; }
}  // namespace

// ---------------------------------------------------------------- InGameMenu

namespace {
// Where the yes/no box's layout puts its entry within its window.
constexpr float kConfirmStartX = 0.04f;
constexpr float kConfirmStartY = 0.10f;
}  // namespace

InGameMenu::InGameMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : Menu(title, control, isAvailable, "InGameMenu") {
    SetInfo(&m_Info);
    m_ConfirmEndPos.RemoveFlag(MenuGraphic::kOwnsChildren);
}

// A layout that can't be resolved leaves root null; the lists are still reset and
// ReadDefaultValues gets null, which the override below accepts.
void InGameMenu::ReadXml(const char* name) {
    const auto* root = static_cast<const XmlNode*>(mMenuReferences.ResolveReference(name, kMenuLayoutReference));
    // The first in-game menu of a match reads the shared symbols: the band,
    // the background and the screen icon.
    if (root != nullptr && mGeneralSymbols.Count() == 0)
        if (const XmlNode* symbols = root->SelectSingleNode("SYMBOLS")) {
            mGeneralSymbols.Reset();
            mGeneralSymbols.Read(symbols);
            mGeneralSymbols.RemoveFlag(MenuGraphic::kPassFrames);
            // Places the icon at the frame equal to its animation length rather than at the start.
            if (MenuGraphic* icon = mGeneralSymbols.FindLabelled("screen_icon")) icon->SetFromFrame(icon->AnimLen());
        }
    m_Symbols.Reset();
    m_Graphics.Reset();
    // The list must not own what is added to it: InGameTextBoxMenu adds its text box here and
    // deletes that box itself.
    m_Graphics.RemoveFlag(MenuGraphic::kOwnsChildren);
    m_Cursor.Set(m_pCursorName);
    ReadDefaultValues(root ? root->SelectSingleNode("DEFAULTVALUES") : nullptr);
}

// The base runs first even for a null node. CONFIRMPOSEND and BOX are optional, and a layout
// without them leaves the members as they were.
void InGameMenu::ReadDefaultValues(const XmlNode* node) {
    Menu::ReadDefaultValues(node);
    if (node == nullptr) return;
    if (const XmlNode* confirm = node->SelectSingleNode("CONFIRMPOSEND")) m_ConfirmEndPos.Read(confirm);
    if (node->SelectSingleNode("BOX") != nullptr) m_Box.ReadPosition(node, "BOX");
}

// The background belongs to the shared symbols, so each menu writes its own alpha again on
// opening; otherwise it would show the value of the menu opened before it. Versions 1 and 3 have
// their own background graphic, and other versions use the plain one.
void InGameMenu::TriggerOpenTransition(bool forward) {
    const int version = X5GameSettings::m_GameVersion;
    const char* name = version == 1 ? "background_zur" : version == 3 ? "background_nalt" : "background";
    if (MenuGraphic* background = mGeneralSymbols.FindLabelled(name)) background->m_Cxf.aMul = m_BackgroundAlpha;
    AlphaMenu(0, 1, 255);
    Menu::TriggerOpenTransition(forward);
}

void InGameMenu::DisplayMenu() { Menu::DisplayMenu(); }

void InGameMenu::ReOpen() {
    Menu::ReOpen();
    ClaimActiveController(*this);
}

// The result is the pad's m_Type, not its index. A type of 0 counts as no pad, and then the search
// for another controller starts.
int InGameMenu::ClaimActiveController(Menu& menu) {
    if (const LocalPadDevice* pad = gController[menu.m_ControllerId]; pad != nullptr && pad->m_Type != 0)
        return pad->m_Type;
    return ClaimFirstActiveController(menu);
}

// With no active controller the menu keeps its old controller id and the result is -1. Otherwise
// the id is changed before the pad is looked at.
int InGameMenu::ClaimFirstActiveController(Menu& menu) {
    const int first = FindFirstActiveController();
    if (first < 0) return -1;
    menu.SetControllerID(std::uint8_t(first));
    const LocalPadDevice* pad = gController[first];
    return pad != nullptr ? pad->m_Type : -1;
}

// Must be called once a frame, since it also counts the delay down. With m_InputDelay at 2, two
// calls return false and the third is the first that can accept input. The legend is fed before
// the editable test, so it still reacts on a menu that isn't editable.
bool InGameMenu::TakesInput(Menu& menu, ControllerTable& pads, bool editableOnly) {
    if (menu.m_InputDelay != 0) {
        --menu.m_InputDelay;
        return false;
    }
    if (menu.GetState() != kActive) return false;
    if (menu.m_StreamNumber == 0) menu.Legend().Process(menu.GetAggregateKeys(pads));
    return !editableOnly || menu.IsEditable();
}

// Passing null just removes the link. The parent and back mode of a menu linked earlier are not
// reset.
void InGameMenu::LinkTo(Menu* next) {
    m_pNextMenu = next;
    if (next == nullptr) return;
    next->SetParent(this);
    next->SetBackMode(1);
}

// Works backwards from where the text should stand to where the window must go. With the first
// entry at (0.30, 0.40) and a line spacing of 0.05, the text goes to (0.30, 0.35) and the window
// to (0.26, 0.25), so the layout's offset of (0.04, 0.10) leads back to the text.
void InGameMenu::PlaceConfirm(ConfirmPopup& popup) {
    // The popup's entry (its layout's START within its own window) stands
    // where this menu's first entry would stand one line higher.
    const NDCPoint start(m_ItemFormat.m_Position.x, m_ItemFormat.m_Position.y - m_LineSpacing);
    popup.m_ItemFormat.m_Position = start;
    popup.SetWindowXY(start.x - kConfirmStartX, start.y - kConfirmStartY);
    // A box of its own over the entries.
    popup.SetClearEnabled();
    popup.SetBackMode(1);
    popup.returnToParentOnYes = 0;
    popup.returnToParentOnNo = 1;
}

// ----------------------------------------------------------------- PauseMenu

PauseMenu::PauseMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : InGameMenu(title, control, isAvailable) {
    SetInfo(&m_Info);
    m_pCursorName = "cursor";
}

// Entries appear in the order they are added. The selection and the controller are set after the
// list is complete, and Format comes last so that it sees the final entries.
void PauseMenu::Setup() {
    Menu::Setup();
    DeleteAllItems();
    // Both pointers refer to entries of the list just emptied. Clearing them matters most for the
    // restart popup, which some modes don't create again; ProcessMenu would otherwise ask a stale
    // pointer for its answer.
    m_pQuitConfirm = m_pRestartConfirm = nullptr;
    AddItem(new DumbItem(kResumeText, m_pControl, &TrueFunc));
    AddItem(new DumbItem(kReplayText, m_pControl, &PauseReplayAvailable));
    AddItem(new InGameStatsMenu(652, m_pControl, m_IsAvailable));
    AddItem(new TeamManagementTwinMenu(7, m_pControl, &PauseTeamsAvailable));
    AddSpacer();
    m_pPadMenu = new PadMenu(0, 3, m_pControl, &AvailableInDemo);
    AddItem(m_pPadMenu);
    AddItem(new CameraMenu(0, 328, m_pControl, &PauseCameraAvailable));
    AddItem(new X5VisualMenu(0, 327, m_pControl, &TrueFunc));
    AddItem(new X5AudioMenu(0, 326, m_pControl, &NotAvailableInDemo));
    AddSpacer();
    CreateRestartConfirm();
    CreateQuitConfirm();
    SetSelected(FirstItem());
    SetControllerID(gPauseController);
    Format();
}

// Modes 2, 3 and 4 get no restart entry, and m_pRestartConfirm then stays null.
void PauseMenu::CreateRestartConfirm() {
    const int mode = gMatchData.m_GameMode;
    if (mode == 2 || mode == 3 || mode == 4) return;
    m_pRestartConfirm = new ConfirmPopup(kRestartText, m_pControl, &NotAvailableInDemo);
    m_pRestartConfirm->infoTextId = 478;
    m_pRestartConfirm->SetInfoText(kRestartText);
    PlaceConfirm(*m_pRestartConfirm);
    AddItem(m_pRestartConfirm);
}

void PauseMenu::CreateQuitConfirm() {
    m_pQuitConfirm = new ConfirmPopup(kQuitText, m_pControl, &AvailableInDemo);
    m_pQuitConfirm->infoTextId = 478;
    m_pQuitConfirm->SetInfoText(kQuitText);
    PlaceConfirm(*m_pQuitConfirm);
    AddItem(m_pQuitConfirm);
}

// The index is checked before the table is read, so an out-of-range controller falls through to
// the choice by managed team. If just the away team is human the result is 1; if both or neither
// are, or there is no season, it is 0.
int PauseMenu::QuitSide(int controller) {
    const int team = controller >= 0 && controller < MatchData::kPads ? gMatchData.m_PadTeam[controller]
                                                                      : MatchData::PAD_TEAM_NONE;
    if (team == MatchData::PAD_TEAM_HOME) return 0;
    if (team == MatchData::PAD_TEAM_AWAY) return 1;
    // A centred or unknown controller quits for the side a person manages
    // (home when both are).
    if (gpSeason != nullptr && !gpSeason->IsHumanTeam(short(gMatchAdmin.m_HomeTeamId)) &&
        gpSeason->IsHumanTeam(short(gMatchAdmin.m_AwayTeamId)))
        return 1;
    return 0;
}

// In a network game the menu is left but no play request is made.
void PauseMenu::Resume() {
    InGameMenuLink::LeaveInGameMenu();
    if (gMatchData.m_NetworkGame == 0) InGameMenuLink::RequestPlay();
}

// Needs m_pQuitConfirm to exist; ProcessMenu calls it after testing that. In modes 2 and 3 the
// forfeit goals are awarded first, then the match is run to its end, and the players' minutes are
// finalised last.
void PauseMenu::Quit() {
    const int mode = gMatchData.m_GameMode;
    if (mode == 2 || mode == 3) {
        gMatchAdmin.AwardForfeitGoals(QuitSide(m_ControllerId));
        // Steps the match on until period 8. The limit of 16 steps keeps the menu from hanging
        // should that period not be reached.
        for (int guard = 0; guard < 16 && gMatchAdmin.m_Period != 8; ++guard)
            if (gMatchAdmin.AdvanceMatchPeriod() == 8) break;
        gMatchAdmin.FinalisePlayerMinutes();
    }
    // The answer is used up here, so that a later frame doesn't see the same Yes and quit again.
    m_pQuitConfirm->answer = 0;
    m_pQuitConfirm->answered = 0;
    m_HasQuitExhibition = 1;
    InGameMenuLink::RequestMenus();
    mStaticAnimManager.RemoveMenu(m_pQuitConfirm);
    InGameMenuLink::LeaveInGameMenu();
}

// The order of the tests decides which action wins when several keys arrive in one frame: Back,
// the next menu, cursor movement, the selected entry, Start, and then the popups' answers. Most
// branches return at once, because the menu may be closing or the match resuming after them.
void PauseMenu::ProcessMenu(ControllerTable& pads) {
    if (!InGameMenu::TakesInput(*this, pads, true)) return;
    // Qualified because the static function of the same name in InGameMenu hides the base's
    // version without arguments.
    if (!m_IsOutGame) Menu::ClaimActiveController();
    const std::uint16_t keys = GetKeys(pads);
    // Back closes the pause menu only if another menu lies at the bottom of the main stream. When
    // the pause menu itself is at the bottom, the key is ignored here.
    if ((keys & MenuItemControl::MenuKeyBack) && m_BackMode == 0 && mStackPtr[0] > 0 && mStack[0][0] != this) {
        m_State = kClosing;
        TriggerCloseTransition(false);
        PostClose(this, true, true);
        return;
    }
    if ((keys & MenuItemControl::MenuKeyGotoNextMenu) && m_pNextMenu != nullptr) {
        TriggerCloseTransition(true);
        PostOpen(m_pNextMenu, true, true);
        return;
    }
    if (keys & MenuItemControl::MenuKeyUp) CursorUp();
    if (keys & MenuItemControl::MenuKeyDown) CursorDown();
    if (m_pSelected != nullptr) {
        // The entry handles its input first. Resume and replay are plain entries, so the menu
        // recognises them by text id and acts for them.
        m_pSelected->Execute(pads);
        if (m_pSelected->m_TitleId == kResumeText && (keys & MenuItemControl::MenuKeySelect)) {
            Resume();
            return;
        }
        if (m_pSelected->m_TitleId == kReplayText && (keys & MenuItemControl::MenuKeySelect) &&
            m_pSelected->Available()) {
            InGameMenuLink::RequestReplay();
            return;
        }
    }
    if (keys & MenuItemControl::MenuKeyStart) {
        Resume();
        return;
    }
    if (m_pQuitConfirm != nullptr && m_pQuitConfirm->YesSelected()) {
        Quit();
        return;
    }
    if (m_pRestartConfirm != nullptr && m_pRestartConfirm->YesSelected()) {
        // Cleared before the notice opens, so the same Yes can't trigger a second restart.
        m_pRestartConfirm->answer = 0;
        m_pRestartConfirm->answered = 0;
        // The next menu is owned by this one.
        if (m_pNextMenu == nullptr) LinkTo(new RestartNoticeMenu(0, m_pControl, &TrueFunc));
        // LinkTo gave the notice back mode 1; this sets it to 0 each time the notice is opened.
        m_pNextMenu->SetBackMode(0);
        PostOpen(m_pNextMenu, true, false);
    }
}
