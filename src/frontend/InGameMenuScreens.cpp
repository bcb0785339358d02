/*
 * Builds four in-game screens and steers them: Setup rebuilds a screen's entries or panel, and
 * ProcessMenu then turns pressed keys into cursor moves, menu transitions or requests to
 * InGameMenuLink, except on the waiting screen, which ignores the pads. The pause menu is the hub,
 * since its Setup adds the statistics and team-management screens as entries. Those two screens
 * look at the bottom of the menu stack before they act on Back, because it can only uncover a menu
 * that lies below them. Which branch runs also depends on state shared with the match: gMatchData,
 * InGameMenuState and InGameMenuLink.
 */
#include "frontend/InGameMenuScreens.h"

#include "frontend/InGameMenuLink.h"
#include "frontend/InGameMenuState.h"
#include "frontend/MenuClassNames.h"
#include "frontend/PadMenu.h"
#include "frontend/OptionScreens.h"
#include "foundation/XmlFile.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/TeamManager.h"
#include "match/MatchQuery.h"
#include "menuframework/PopupMenu.h"
#include "menuframework/anim/MenuAnim.h"
#include "menuframework/special/FormationDisplayMarkers.h"
#include "online/session/OnlineMatchData.h"
#include "presentation/hud/HudPanels.h"
#include "presentation/hud/HudTriggers.h"

const MenuInfo InGameStatsMenu::m_Info(236, &Menu::m_Info);
const MenuInfo OnlineTeamManagementMenu::m_Info(237, &TeamManagementMenu::m_Info);
const MenuInfo OnlinePauseMenu::m_Info(225, &InGameMenu::m_Info);
const MenuInfo WaitingForClientsMenu::m_Info(330, &Menu::m_Info);

namespace {
// The bool gives the registrations a place to run during static initialisation. The && chain stops
// at the first Register that returns false, and the names after it would then not be registered.
const bool s_InGameScreenNames = MenuClassNames::Register(&InGameStatsMenu::m_Info, "InGameStatsMenu") &&
                                 MenuClassNames::Register(&OnlineTeamManagementMenu::m_Info,
                                                          "OnlineTeamManagementMenu") &&
                                 MenuClassNames::Register(&OnlinePauseMenu::m_Info, "OnlinePauseMenu") &&
                                 MenuClassNames::Register(&WaitingForClientsMenu::m_Info, "WaitingForClientsMenu");

constexpr int kMatchOverPeriod = 8;
constexpr int kEndOfMatchState = 17;

// The final whistle has gone: the match's own word, or on a client the
// network game's copy of the server's.
bool StatsFullTime() {
    if (gMatchData.m_NetworkGame != 0 && InGameMenuLink::IsNetworkClient()) return InGameMenuLink::ClientFullTime();
    // Either sign is enough: period 8 counts whatever the state id is, and state 17 counts
    // whatever the period is.
    return gMatchAdmin.m_Period == kMatchOverPeriod || MatchQuery::GetGameStateId() == kEndOfMatchState;
}

// Closes the menu back to the one below it.
void CloseBack(Menu& menu) {
    // Does not check that a menu lies below; the Back handlers test the stack before they call it.
    menu.m_State = Menu::kClosing;
    menu.TriggerCloseTransition(false);
    menu.PostClose(&menu, true, true);
}

// Opens the linked menu after this one's closing.
void OpenNext(Menu& menu) {
    // m_pNextMenu is passed on unchecked, so callers test it for null first. m_State is left alone
    // here, which is why CloseForward sets kClosing itself.
    menu.TriggerCloseTransition(true);
    menu.PostOpen(menu.m_pNextMenu, true, true);
    menu.m_InputDelay = menu.TransitionFrames();
}
}  // namespace

// ------------------------------------------------------------ InGameStatsMenu

InGameStatsMenu::InGameStatsMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : InGameMenu(title, control, isAvailable) {
    SetInfo(&m_Info);
}

// The panel belongs to this screen, so one still held when the screen is destroyed without an Exit
// is freed here.
InGameStatsMenu::~InGameStatsMenu() { DropPanel(); }

// m_Symbols holds a pointer to the panel, so the list is emptied before the panel is deleted.
// Clearing the pointer makes a second call harmless, as when Exit is followed by the destructor.
void InGameStatsMenu::DropPanel() {
    if (m_pPanel == nullptr) return;
    m_Symbols.Reset();
    delete m_pPanel;
    m_pPanel = nullptr;
}

void InGameStatsMenu::Setup() {
    Menu::Setup();
    // A repeated Setup without an Exit in between would otherwise leak the earlier panel.
    DropPanel();
    // The panel shows the match so far, with no life of its own and no
    // legend of its own.
    m_pPanel = new GameStatsPanel(0, true);
    // The name and the title are given before the panel's Setup, so both are in place when that
    // runs.
    m_pPanel->m_XmlName = "GameStatsPanelMenu";
    // The screen's own title names it.
    m_pPanel->SetTitle(kEmptyText);
    m_pPanel->Setup();
    m_Symbols.Reset();
    // DropPanel deletes the panel, so the list must not own it as well, or it would be freed
    // twice.
    m_Symbols.RemoveFlag(MenuGraphic::kOwnsChildren);
    m_Symbols.Add(m_pPanel);
    m_InputDelay = m_TransitionFrames;
}

void InGameStatsMenu::Exit() {
    Menu::Exit();
    DropPanel();
}

void InGameStatsMenu::CreateLegend() {
    if (gMatchData.m_NetworkGame != 0 && m_pNextMenu != nullptr)
        m_Legend.Add(7, MenuItemControl::MenuKeySelect);
    Menu::CreateLegend();
}

void InGameStatsMenu::ProcessMenu(ControllerTable& pads) {
    // Comes before the input test, so the panel is updated even in frames when the screen takes no
    // input.
    if (m_pPanel != nullptr) m_pPanel->Update();
    if (!InGameMenu::TakesInput(*this, pads, true)) return;
    const std::uint16_t keys = GetKeys(pads);
    if ((keys & MenuItemControl::MenuKeyBack) && m_BackMode == 0) {
        // Closing needs another menu at the bottom of the stack. When this screen is itself the
        // bottom one, the test fails and Back goes on to the resume below.
        if (mStackPtr[0] > 0 && mStack[0][0] != this) {
            CloseBack(*this);
            return;
        }
        // The statistics are the root: Back resumes play.
        InGameMenuLink::RequestPlay();
        InGameMenuLink::LeaveInGameMenu();
    }
    if (keys & MenuItemControl::MenuKeyGotoNextMenu) {
        // A linked menu comes first. Without one the key asks for the menus only after full time,
        // and during play it does nothing.
        if (m_pNextMenu != nullptr) {
            TriggerCloseTransition(false);
            PostOpen(m_pNextMenu, true, true);
            m_InputDelay = m_TransitionFrames;
        } else if (StatsFullTime()) {
            InGameMenuLink::RequestMenus();
            InGameMenuLink::LeaveInGameMenu();
        }
    }
}

// --------------------------------------------------- OnlineTeamManagementMenu

OnlineTeamManagementMenu::OnlineTeamManagementMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : TeamManagementMenu(title, control, isAvailable) {
    SetInfo(&m_Info);
    m_ExtraTeamName.RemoveFlag(MenuGraphic::kOwnsChildren);
    m_PitchName.RemoveFlag(MenuGraphic::kOwnsChildren);
}

OnlineTeamManagementMenu::~OnlineTeamManagementMenu() {
    // The base class gets null first, so that it keeps no pointer to the markers deleted next; its
    // own destructor still runs after this one.
    SetFormationDisplay(nullptr);
    delete m_pOwnMarkers;
    m_pOwnMarkers = nullptr;
}

void OnlineTeamManagementMenu::Setup() {
    m_Context = 4;
    // The console manages its own side: manager 0 when it is the home team, 1 when it is away.
    TeamManager* team = &gMatchManager.GetTeamManager(OnlineMatchData::m_IsHomeTeam != 0 ? 0 : 1);
    m_pXmlName = "OnlineTeamManagementMenu";
    SetTeamManager(team);
    CreateFormationMarkers(team);
    ClearEntries();
    // The Done entry exists only for a time-out. It is added after ClearEntries, which would
    // remove it, and before the base set-up.
    if (InGameMenuState::Instance().GetType() == InGameMenuState::kTimeout)
        AddItem(new DumbItem(kDoneText, m_pControl, m_IsAvailable));
    TeamManagementMenu::Setup();
    SetTeamNameStrings(team);
}

void OnlineTeamManagementMenu::CreateFormationMarkers(TeamManager* team) {
    // The markers are made once and reused by later Setups; the team, scale and position below are
    // given to them again each time.
    if (m_pOwnMarkers == nullptr) {
        m_pOwnMarkers = new FormationDisplayMarkers(this);
    }
    m_pOwnMarkers->SetTeamManager(team);
    m_pOwnMarkers->SetScale(1.15f);
    // Laid out across the pitch and labelled.
    m_pOwnMarkers->m_Reversed = 1;
    m_pOwnMarkers->m_Horizontal = 1;
    m_pOwnMarkers->m_LabelMode = 1;
    m_pOwnMarkers->SetPosition(m_FormationPos.x, m_FormationPos.y);
    m_pOwnMarkers->Setup();
    SetFormationDisplay(m_pOwnMarkers);
}

void OnlineTeamManagementMenu::SetTeamNameStrings(TeamManager* team) {
    // A null team or missing team data gives an empty name, so no earlier team's name stays on the
    // screen.
    const StaticTeamData* data = team != nullptr ? team->GetTeamData() : nullptr;
    const UnicodeString name = data != nullptr ? UnicodeString(data->m_FullName) : UnicodeString();
    m_ExtraTeamName.SetString(name);
    m_ExtraTeamName.Setup();
    m_PitchName.SetString(name);
    m_PitchName.Setup();
}

void OnlineTeamManagementMenu::ReadDefaultValues(const XmlNode* node) {
    TeamManagementMenu::ReadDefaultValues(node);
    // Each position gets its default first, and a child node may then replace it. A null node, or
    // one without PITCHNAMEPOS, leaves the pitch name at (0.425, 0.525), which is 0.1 further
    // along y than the default marker position.
    m_FormationPos = NDCPoint(0.425f, 0.425f);
    if (node != nullptr && node->SelectSingleNode("FORMATIONPOS") != nullptr)
        m_FormationPos.Read(node->SelectSingleNode("FORMATIONPOS"));
    m_PitchName.SetPosition(0.425f, 0.525f);
    if (node != nullptr && node->SelectSingleNode("PITCHNAMEPOS") != nullptr)
        m_PitchName.Read(node->SelectSingleNode("PITCHNAMEPOS"));
    m_PitchName.SetFlag(MenuGraphic::kRefresh);
    m_ExtraTeamName.SetPosition(0.25f, 0.425f);
    if (node != nullptr && node->SelectSingleNode("EXTRATEAMNAMEPOS") != nullptr)
        m_ExtraTeamName.Read(node->SelectSingleNode("EXTRATEAMNAMEPOS"));
    m_ExtraTeamName.SetFlag(MenuGraphic::kRefresh);
    // Markers that already exist were placed with the earlier position and have to be moved. If
    // there are none yet, CreateFormationMarkers uses m_FormationPos when it makes them.
    if (m_pOwnMarkers != nullptr) m_pOwnMarkers->SetPosition(m_FormationPos.x, m_FormationPos.y);
}

void OnlineTeamManagementMenu::DisplayMenu() {
    TeamManagementMenu::DisplayMenu();
    m_Graphics.Add(&m_ExtraTeamName);
    m_Graphics.Add(&m_PitchName);
    if (m_pOwnMarkers != nullptr) m_Graphics.Add(m_pOwnMarkers);
}

void OnlineTeamManagementMenu::CloseForward() {
    // The state is set here because OpenNext does not touch it.
    m_State = kClosing;
    OpenNext(*this);
}

void OnlineTeamManagementMenu::ProcessMenu(ControllerTable& pads) {
    if (!InGameMenu::TakesInput(*this, pads, true)) return;
    const std::uint16_t keys = GetKeys(pads);
    // With this screen at the bottom of the stack Back closes nothing, and the frame carries on
    // below.
    if ((keys & MenuItemControl::MenuKeyBack) && m_BackMode == 0 && mStackPtr[0] > 0 && mStack[0][0] != this) {
        CloseBack(*this);
        return;
    }
    const bool timeout = InGameMenuState::Instance().GetType() == InGameMenuState::kTimeout;
    // The time-out ended under the screen: it closes by itself.
    if (!m_IsOutGame && !InGameMenuLink::IsTeamManagementAllowed()) {
        // There are three outcomes: a time-out with a next menu goes forward to it, any other menu
        // type goes back, and a time-out without a next menu stays open and keeps handling keys.
        if (timeout && m_pNextMenu != nullptr) {
            CloseForward();
            return;
        }
        if (!timeout) {
            CloseBack(*this);
            // CloseBack sets no input delay, unlike OpenNext, so it is set here.
            m_InputDelay = m_TransitionFrames;
            return;
        }
    }
    if (keys & MenuItemControl::MenuKeyUp) CursorUp();
    if (keys & MenuItemControl::MenuKeyDown) CursorDown();
    if (m_pSelected == nullptr) return;
    if (m_pSelected->m_TitleId == kDoneText && (keys & MenuItemControl::MenuKeyGotoNextMenu)) {
        // The time-out is ended before the next menu opens. Without a next menu it is still ended,
        // and the entry is then executed like any other.
        if (timeout) InGameMenuLink::EndLocalTimeout();
        if (m_pNextMenu != nullptr) {
            OpenNext(*this);
            return;
        }
    }
    m_pSelected->Execute(pads);
}

// ------------------------------------------------------------ OnlinePauseMenu

OnlinePauseMenu::OnlinePauseMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : InGameMenu(title, control, isAvailable) {
    SetInfo(&m_Info);
}

// Static, so that it can be handed to entries as their availability function. The title id is the
// key the link is asked with, so changing an entry's title also changes which rule applies to it.
// A null entry counts as unavailable.
bool OnlinePauseMenu::IsEntryAvailable(MenuItem* entry) {
    if (entry == nullptr) return false;
    return InGameMenuLink::IsMenuItemEnabled(int(entry->m_TitleId));
}

void OnlinePauseMenu::Setup() {
    Menu::Setup();
    // The entries are built afresh on each Setup, so m_pQuitConfirm must be assigned again below
    // and not kept from the earlier list.
    DeleteAllItems();
    AddItem(new DumbItem(PauseMenu::kResumeText, m_pControl, &IsEntryAvailable));
    AddItem(new InGameStatsMenu(652, m_pControl, &TrueFunc));
    AddItem(new OnlineTeamManagementMenu(7, m_pControl, &IsEntryAvailable));
    AddSpacer();
    auto* pads = new OnlinePadMenu(0, 3, m_pControl, &TrueFunc);
    // A static call on PadMenu, so the slot count is not tied to the entry just made.
    PadMenu::SetNumGameSlotsAvailable(std::uint8_t(InGameMenuLink::LocalGameSlots()));
    AddItem(pads);
    AddItem(new X5VisualMenu(0, 327, m_pControl, &AvailableInDemo));
    AddItem(new X5AudioMenu(0, 326, m_pControl, &NotAvailableInDemo));
    AddSpacer();
    // The pointer is kept besides the list entry because ProcessMenu polls this popup for its
    // answer.
    m_pQuitConfirm = new ConfirmPopup(PauseMenu::kQuitText, m_pControl, &TrueFunc);
    PlaceConfirm(*m_pQuitConfirm);
    m_pQuitConfirm->infoTextId = 1825;
    m_pQuitConfirm->SetInfoText(PauseMenu::kQuitText);
    AddItem(m_pQuitConfirm);
    SetSelected(FirstItem());
    Format();
}

void OnlinePauseMenu::ProcessMenu(ControllerTable& pads) {
    if (!InGameMenu::TakesInput(*this, pads, false)) return;
    if (!m_IsOutGame) Menu::ClaimActiveController();
    const std::uint16_t keys = GetKeys(pads);
    if (keys & MenuItemControl::MenuKeyUp) CursorUp();
    if (keys & MenuItemControl::MenuKeyDown) CursorDown();
    if (m_pQuitConfirm != nullptr && m_pQuitConfirm->YesSelected()) {
        // Both fields are cleared before the request, so the same Yes is not acted on again the
        // next time the menu is processed.
        m_pQuitConfirm->answer = 0;
        m_pQuitConfirm->answered = 0;
        InGameMenuLink::RequestMenus();
        InGameMenuLink::ReportQuit(0);
        return;
    }
    if (m_pSelected == nullptr) return;
    // An entry that became unavailable loses the cursor.
    if (!m_pSelected->Available()) {
        // The frame ends here, so the key press that met the unavailable entry does not execute
        // the first entry instead.
        SetSelected(FirstItem());
        return;
    }
    m_pSelected->Execute(pads);
    if (m_pSelected->m_TitleId == PauseMenu::kResumeText && (keys & MenuItemControl::MenuKeySelect)) {
        // While a local time-out runs, Resume ends it and keeps the menu open with the cursor on
        // the first entry. Only a press with no time-out running leaves the menu.
        if (InGameMenuLink::LocalTimeoutRunning()) {
            InGameMenuLink::EndLocalTimeout();
            SetSelected(FirstItem());
            return;
        }
        InGameMenuLink::LeaveInGameMenu();
    }
}

// ------------------------------------------------------ WaitingForClientsMenu

WaitingForClientsMenu::WaitingForClientsMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : Menu(title, control, isAvailable, "DefaultMenu") {
    SetInfo(&m_Info);
}

void WaitingForClientsMenu::Setup() {
    m_pXmlName = "WaitingForClientsMenu";
    Menu::Setup();
    DeleteAllItems();
    // Any mode other than 0 turns off Back in the sibling screens above; here ProcessMenu reads no
    // keys at all.
    SetBackMode(1);
    auto* text = new TextItem(2053, m_pControl, m_IsAvailable);
    text->GetTitleString().m_Justification = MenuString::kCentre;
    // Centred across the screen, while y still comes from the item format and so follows the
    // layout.
    text->GetTitleString().SetPosition(0.5f, m_ItemFormat.m_Position.y);
    AddItem(text);
    HideCursor();
}

void WaitingForClientsMenu::CreateLegend() {
    // Only stream 0 gets a legend. Menu::CreateLegend is not called, so nothing it would add
    // appears here.
    if (m_StreamNumber != 0) return;
    m_Legend.SetMenu(this);
    m_Legend.Setup();
}

void WaitingForClientsMenu::ProcessMenu(ControllerTable&) {
    // Once the delay has run out and the menu is active there is nothing left to do. A zero delay
    // in another state goes on, and the guard on the decrement keeps it from falling below zero.
    if (m_InputDelay == 0 && m_State == kActive) return;
    // True only while the delay still has its full length. With a transition of 10 frames the icon
    // is triggered at 10, the decrement below makes it 9, and the frames from 9 down to 0 leave it
    // alone. The icon may be missing or of another type, so both are checked before the trigger.
    if (m_InputDelay == m_TransitionFrames)
        if (MenuGraphic* icon = m_Symbols.FindLabelled("network_connecting"); icon != nullptr && icon->IsA(MenuGraphicIds::kInstance))
            icon->Trigger(this, 1);
    if (m_InputDelay != 0) --m_InputDelay;
}
