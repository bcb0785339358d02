/*
 * Builds and runs the screen on which one or two teams are set up before kick-off or during a
 * pause. The twin creates a half per team, gives each its TeamManager, formation display and
 * confirm entry, and then decides which controller drives which half. A half builds a chooser with
 * the team's popups in Setup and passes keys to its selected entry. The twin's ProcessMenu watches
 * both confirmations, lost controllers and Back, and posts the opening or closing of screens. Pad
 * sides live in gMatchData and are read afresh whenever the twin opens, reopens or resets. Halves,
 * displays and pitches outlast an exit; entries and popups are made anew.
 */
#include "frontend/TeamManagementMenu.h"

#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "foundation/XmlNode.h"
#include "frontend/MenuClassNames.h"
#include "frontend/PadMenu.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TeamManager.h"
#include "gamedata/X5GameSettings.h"
#include "gamedata/records/SeasonAdmin.h"
#include "menuframework/MenuItemControl.h"
#include "menuframework/special/FormationDisplayMarkers.h"
#include "menuframework/special/MenuPitch.h"
#include "platform/kernel/Kernel.h"

#include <cstring>

const MenuInfo TeamManagementMenu::m_Info(338, &Menu::m_Info);
const MenuInfo TeamManagementTwinMenu::m_Info(339, &TwinMenu::m_Info);

std::int32_t TeamManagementMenu::m_Context = 0;
bool (*TeamManagementMenu::ms_IsTeamManagementAllowed)() = nullptr;

namespace {

// Statics in one file are initialised from top to bottom, so both m_Info objects above are
// complete when Register gets them. The second name is registered only if the first call returns
// true.
const bool s_TeamScreenNames = MenuClassNames::Register(&TeamManagementMenu::m_Info, "TeamManagementMenu") &&
                               MenuClassNames::Register(&TeamManagementTwinMenu::m_Info, "TeamManagementTwinMenu");

constexpr TextID TmkLineupTitle = 5;
constexpr TextID TmkFormationPopupTitle = 1532;
constexpr TextID TmkTakersTitle = 459;
constexpr TextID TmkShirtNumbersTitle = 382;
constexpr TextID TmkSelectText = 349;
constexpr TextID TmkBackText = 350;
constexpr TextID TmkConfirmFrontEnd = 647;
constexpr TextID TmkConfirmInMatch = 648;
constexpr int TmkControllers = 8;
constexpr std::uint32_t TmkOpaque = 0x80000000u;
// The pitch picture of each half, below its list.
constexpr float TmkPitchTop = 0.59f;
constexpr float TmkPitchInset = 0.0f;

bool TmFrontEnd() { return Menu::m_IsOutGame; }

bool TmInCareerSeason() { return gpSeason != nullptr && gpSeason->IsInProgress(); }

// An index outside 0 to 7 and an empty slot both come out as PAD_TYPE_NONE, so callers need no
// range check of their own.
int TmPadKindOf(int controller) {
    const LocalPadDevice* pad = controller >= 0 && controller < TmkControllers ? gController[controller] : nullptr;
    return pad != nullptr ? pad->m_Type : PAD_TYPE_NONE;
}

// Asks through the replaceable ms_PadKind hook instead of reading gController directly. With a
// null hook every controller counts as not connected.
bool TmConnected(int controller) {
    return TeamManagementTwinMenu::ms_PadKind != nullptr && TeamManagementTwinMenu::ms_PadKind(controller) != PAD_TYPE_NONE;
}

// The first byte lands in the lowest bits and the third in bits 16 to 23. For example {0x10, 0x20,
// 0x30} becomes 0x80302010.
std::uint32_t TmFlagColour(const std::uint8_t* rgb) {
    return TmkOpaque | (std::uint32_t(rgb[2]) << 16) | (std::uint32_t(rgb[1]) << 8) | rgb[0];
}

// A missing node or key leaves the point as it was, so the defaults given in the class stay in
// force.
void TmReadPoint(const XmlNode* node, const char* key, NDCPoint& point) {
    if (const XmlNode* at = node != nullptr ? node->SelectSingleNode(key) : nullptr) point.Read(at);
}

// The result tells whether the layout has this column at all. For the optional columns it is kept
// in a flag that DisplayMenu tests later.
bool TmReadColumn(const XmlNode* node, const char* key, MenuString& column) {
    const XmlNode* at = node != nullptr ? node->SelectSingleNode(key) : nullptr;
    if (at == nullptr) return false;
    column.Read(at);
    return true;
}

}  // namespace

int (*TeamManagementTwinMenu::ms_PadKind)(int controller) = &TmPadKindOf;

// ------------------------------------------------------------ TeamManagementMenu

TeamManagementMenu::TeamManagementMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : Menu(title, control, isAvailable, "DefaultMenu") {
    Construct();
}

TeamManagementMenu::TeamManagementMenu(const UnicodeString& title, MenuItemControl* control, Availability isAvailable)
    : Menu(title, control, isAvailable, "DefaultMenu") {
    Construct();
}

void TeamManagementMenu::Construct() {
    SetInfo(&m_Info);
    // The context is static, so constructing any screen, a twin's half included, sets it back to 0
    // for all of them. What counts is its value when SetupPopupSelectionItem runs, so it has to be
    // set after construction and before Setup.
    m_Context = 0;
    for (MenuString* s : {&m_CardColumn, &m_NameColumn, &m_ShirtNumberColumn, &m_FatigueColumn, &m_PlayerTypeColumn})
        s->RemoveFlag(MenuGraphic::kOwnsChildren);
}

TeamManagementMenu::~TeamManagementMenu() {
    // The popups go with their chooser even when the screen never left.
    ClearEntries();
    // The invalid-team box is kept over exits and goes only here. Exit leaves the flag pointers
    // null, which makes deleting them again harmless.
    delete m_pInvalidTeam;
    delete m_pFlag[0];
    delete m_pFlag[1];
}

// True only when a network game is on, the game is outside the front end, and an installed
// callback answers no. With no callback the screen stays open.
bool TeamManagementMenu::NetworkClosed() {
    return gMatchData.m_NetworkGame != 0 && !TmFrontEnd() && ms_IsTeamManagementAllowed != nullptr &&
           !ms_IsTeamManagementAllowed();
}

// Gives the same answer as the twin's ColumnOfTeam, worked out from the manager's address. With
// the home team first, home yields false (left) and a manager that is not the home one yields
// true. The two must agree, or a half would take itself for the other side.
bool TeamManagementMenu::IsRightHalf() const {
    const TeamManager* home = &gMatchManager.GetTeamManager(0);
    const bool homeTeam = m_pTeam == home;
    return X5GameSettings::GetIsHomeTeamFirst() ? !homeTeam : homeTeam;
}

void TeamManagementMenu::ReadDefaultValues(const XmlNode* node) {
    Menu::ReadDefaultValues(node);
    TmReadColumn(node, "NAMECOLUMN", m_NameColumn);
    TmReadColumn(node, "FATIGUECOLUMN", m_FatigueColumn);
    m_HasCardColumn = TmReadColumn(node, "CARDCOLUMN", m_CardColumn);
    m_HasShirtNumberColumn = TmReadColumn(node, "SHIRTNUMCOLUMN", m_ShirtNumberColumn);
    m_HasPlayerTypeColumn = TmReadColumn(node, "PLAYERTYPECOLUMN", m_PlayerTypeColumn);
    TmReadPoint(node, "POPUPSTARTPOS", m_PopupStart);
    TmReadPoint(node, "POPUPENDPOS", m_PopupEnd);
    if (const XmlNode* at = node != nullptr ? node->SelectSingleNode("TITLEPOSITION") : nullptr) m_Title.Read(at);
    const char* const corners[4] = {"TEAMCOLOUR1TOPLEFT", "TEAMCOLOUR1BOTTOMRIGHT", "TEAMCOLOUR2TOPLEFT",
                                    "TEAMCOLOUR2BOTTOMRIGHT"};
    // The corners are stored in pairs: 0 and 1 belong to the first flag, 2 and 3 to the second.
    // SetupTeamFlag relies on that order when it reads i * 2 and i * 2 + 1.
    for (int i = 0; i < 4; ++i) TmReadPoint(node, corners[i], m_FlagCorners[i]);
    TmReadPoint(node, "COMPARISONPOS", m_ComparisonPos);
    TmReadPoint(node, "PLAYERSELECTPOS", m_PlayerSelectPos);
    TmReadPoint(node, "SEASONSTATSSTART", m_SeasonStatsStart);
    TmReadPoint(node, "PLAYERINFOSTART", m_PlayerInfoStart);
}

// The popups are reached through the chooser, so they have to be deleted before the entries go.
// Clearing m_pPopups afterwards lets Exit, the destructor and BuildHalves call this in turn
// without deleting anything twice.
void TeamManagementMenu::ClearEntries() {
    if (m_pPopups != nullptr) {
        if (PopupMenu* current = m_pPopups->Current()) current->SetAlwaysDisplayOff(0);
        // The popups are the entry's; each goes with it.
        for (int i = 0; i < PopupMenuSelectionItem::kMaxPopups; ++i) delete m_pPopups->Popup(i);
    }
    DeleteAllItems();
    m_pPopups = nullptr;
}

void TeamManagementMenu::Setup() {
    if (m_pPopups != nullptr) {
        // Set up again without an exit between: the twin's confirm entry
        // stays, the popups are made anew.
        if (PopupMenu* current = m_pPopups->Current()) current->SetAlwaysDisplayOff(0);
        for (int i = 0; i < PopupMenuSelectionItem::kMaxPopups; ++i) delete m_pPopups->Popup(i);
        // Only the chooser is removed here, not every entry, because BuildHalves adds the confirm
        // entry before the half is set up and nothing in Setup would put it back.
        DeleteItem(m_pPopups);
        m_pPopups = nullptr;
    }
    Menu::Setup();
    SetupTeamFlag();
    SetupPopupSelectionItem();
    // Made once and reused by later setups. OpenInvalidTeamPopup sets its text again before each
    // opening.
    if (m_pInvalidTeam == nullptr) {
        m_pInvalidTeam = new NonconfirmBoxPopup(kInvalidTeamText, m_pControl, &TrueFunc, false);
        m_pInvalidTeam->SetModifiedString(GetText(kInvalidTeamText));
        m_pInvalidTeam->SetParent(this);
        m_pInvalidTeam->SetInTransition("fade_in_transition");
        m_pInvalidTeam->SetOutTransition("fade_out_transition");
        m_pInvalidTeam->m_pXmlName = "ConfirmPopup";
    }
    SetupColumnHeaders();
}

void TeamManagementMenu::SetupColumnHeaders() {
    m_CardColumn.SetText(808);
    m_NameColumn.SetText(807);
    m_FatigueColumn.SetText(809);
    for (MenuString* s : {&m_CardColumn, &m_NameColumn, &m_FatigueColumn}) s->Setup();
}

void TeamManagementMenu::SetupTeamFlag() {
    const StaticTeamData* team = m_pTeam != nullptr ? m_pTeam->GetTeamData() : nullptr;
    for (int i = 0; i < 2; ++i) {
        if (m_pFlag[i] == nullptr) m_pFlag[i] = new MenuRect;
        const NDCPoint& a = m_FlagCorners[i * 2];
        const NDCPoint& b = m_FlagCorners[i * 2 + 1];
        m_pFlag[i]->SetPosition(a.x, a.y);
        m_pFlag[i]->SetWH(b.x - a.x, b.y - a.y);
        m_pFlag[i]->m_Colour = team != nullptr ? TmFlagColour(team->m_PrintColours[i]) : TmkOpaque;
    }
}

void TeamManagementMenu::SetupPopupSelectionItem() {
    // The demo disc offers the team screens whole: the chooser and its
    // popups are on offer (a chooser that is never available would leave
    // the screen with nothing but its confirm entry).
    m_pPopups = new PopupMenuSelectionItem(UnicodeString(), m_pControl, &AvailableInDemo);
    // Put in front of the entries already there, so in a twin's half the chooser comes before the
    // confirm entry that BuildHalves added.
    PrependItem(m_pPopups);
    m_pPopups->SetParent(this);
    struct Entry {
        PopupMenu* popup;
        const char* name;
    };
    auto* lineup = new StartingLineupPopupMenu(TmkLineupTitle, m_pControl, &AvailableInDemo, m_pTeam);
    auto* formation = new TeamFormationPopupMenu(TmkFormationPopupTitle, m_pControl, &AvailableInDemo, m_pTeam);
    auto* takers = new TeamAssignmentPopupMenu(TmkTakersTitle, m_pControl, &AvailableInDemo, m_pTeam);
    lineup->SetFormationDisplay(m_pFormation);
    // The fourth popup stays null unless the context is 1 or 2, and the loop below skips it. An
    // entry added here needs the same null test if it is optional.
    Entry entries[4] = {{lineup, "StartingLineupPopupMenu"},
                        {formation, "TeamFormationPopupMenu"},
                        {takers, "TeamAssignmentPopupMenu"},
                        {nullptr, "ShirtNumberEditPopupMenu"}};
    if (m_Context == 1 || m_Context == 2) {
        auto* numbers = new ShirtNumberEditPopupMenu(TmkShirtNumbersTitle, m_pControl, &AvailableInDemo, m_pTeam);
        numbers->SetFormationDisplay(m_pFormation);
        entries[3].popup = numbers;
    }
    for (const Entry& e : entries) {
        if (e.popup == nullptr) continue;
        e.popup->positionRelativeToParent = 0;
        // m_PopupEnd is a margin from the right and bottom edges, not a corner. A right half at x
        // 0.5, 0.5 wide and 1.0 high, with the default points gives a window at (0.5, 0.22), 0.5
        // wide and 1.0 - 0.22 - 0.28 = 0.5 high. The takers popup keeps that height but starts at
        // 0.27.
        const float lower = e.popup == takers ? 0.05f : 0.0f;
        e.popup->SetWindow(m_WindowX + m_PopupStart.x, m_WindowY + m_PopupStart.y + lower,
                           m_Width - m_PopupStart.x - m_PopupEnd.x, m_Height - m_PopupStart.y - m_PopupEnd.y);
        m_pPopups->AddMenu(e.popup);
    }
    m_pPopups->SetControllerID(m_ControllerId);
}

// The chooser has to follow when AssignControllers hands the half to another controller. Before
// Setup there is no chooser, and SetupPopupSelectionItem then passes the id on itself.
void TeamManagementMenu::SetControllerID(std::uint8_t id) {
    Menu::SetControllerID(id);
    if (m_pPopups != nullptr) m_pPopups->SetControllerID(id);
}

void TeamManagementMenu::CreateLegend() {
    m_Legend.SetMenu(this);
    m_Legend.Add(TmkSelectText, MenuItemControl::MenuKeySelect);
    // Back is listed under the same m_BackMode test that ProcessMenu makes before it obeys the
    // key; the two should change together.
    if (m_BackMode == 0) m_Legend.Add(TmkBackText, MenuItemControl::MenuKeyBack);
    m_Legend.Add(kCompareText, MenuItemControl::MenuKeySpecialFunction2);
    if (MenuGraphicLegendItem* compare = m_Legend.FindItem(kCompareText))
        compare->SetDrawType(MenuGraphicLegendItem::kDimmed);
    m_Legend.Layout();
}

// A half in a twin has its compare entry in the twin's legend, so that one is changed; a screen on
// its own changes its own. The value is remembered even when the legend has no such entry.
void TeamManagementMenu::SetCompareLegendDrawType(int drawType) {
    m_LegendSwitch = drawType;
    Menu* owner = m_pTwin != nullptr ? static_cast<Menu*>(m_pTwin) : this;
    if (MenuGraphicLegendItem* compare = owner->Legend().FindItem(kCompareText))
        compare->SetDrawType(MenuGraphicLegendItem::DrawType(drawType));
}

// During a match the squad is not checked at all, and a screen without a team counts as valid.
bool TeamManagementMenu::IsTeamValid() const {
    if (!TmFrontEnd()) return true;
    return m_pTeam == nullptr || m_pTeam->IsSquadAvailable();
}

void TeamManagementMenu::OpenInvalidTeamPopup() {
    if (m_pInvalidTeam == nullptr) return;
    m_pInvalidTeam->SetModifiedString(GetText(kInvalidTeamText));
    PostOpen(m_pInvalidTeam, false, true);
    kvoPrintf("TeamManagement: side %d squad not available\n", m_pTeam != nullptr ? m_pTeam->GetSide() : -1);
}

// Does nothing unless a career season is in progress in the front end, the mode is not 1, 4 or 5,
// and the team is a human one. TriggerCloseTransition and Exit both call it, so one departure can
// save twice. The line-up is written to the buffer before the statistics database is told to apply
// the customisations.
void TeamManagementMenu::SaveLineupIfHuman() {
    if (!TmFrontEnd() || !TmInCareerSeason() || m_pTeam == nullptr || m_pTeam->GetTeamData() == nullptr) return;
    const int mode = gMatchData.m_GameMode;
    if (mode == 1 || mode == 4 || mode == 5) return;
    if (!gpSeason->IsHumanTeam(m_pTeam->GetTeamData()->m_TeamId)) return;
    m_pTeam->GetTeamData()->SaveLineupToCustomisationBuffer();
    gStatsDatabase.ApplyCustomisationsForQuickerSimulation();
}

void TeamManagementMenu::CloseScreen() {
    TriggerCloseTransition(false);
    PostClose(this, true, true);
}

void TeamManagementMenu::ProcessMenu(ControllerTable& pads) {
    // Counts down one per call and drops all input meanwhile. The twin sets it to the transition
    // length so that a leaving menu takes no keys.
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    // A half without a controller was made non-editable by AssignControllers and stops here,
    // before any key is read.
    if (!IsEditable()) return;
    if (NetworkClosed()) {
        CloseScreen();
        return;
    }
    const std::uint16_t keys = GetKeys(pads);
    // With the stream's stack pointer at 0 this screen does not close itself. For a half, leaving
    // is then decided in the twin's ProcessMenu.
    if ((keys & MenuItemControl::MenuKeyBack) && m_BackMode == 0 && mStackPtr[m_StreamNumber] > 0) {
        CloseScreen();
        return;
    }
    if ((keys & MenuItemControl::MenuKeyGotoNextMenu) && m_pNextMenu != nullptr) {
        TriggerCloseTransition(true);
        PostOpen(m_pNextMenu, true, true);
        return;
    }
    if (keys & MenuItemControl::MenuKeyUp) CursorUp();
    if (keys & MenuItemControl::MenuKeyDown) CursorDown();
    if (m_pSelected == nullptr) return;
    // The twin's confirm entry checks the squad first.
    if ((keys & MenuItemControl::MenuKeySelect) && m_pSelected->IsA(TwinConfirmItem::m_Info.GetId()) && !IsTeamValid()) {
        MenuItem::TriggerSFX(3);
        OpenInvalidTeamPopup();
        return;
    }
    m_pSelected->Execute(pads);
}

void TeamManagementMenu::TriggerOpenTransition(bool forward) {
    if (m_pPopups != nullptr && m_pPopups->Current() != nullptr) {
        m_pPopups->Current()->SetInTransition("in_transition");
        m_pPopups->Current()->SetOutTransition("out_transition");
    }
    Menu::TriggerOpenTransition(forward);
}

void TeamManagementMenu::TriggerCloseTransition(bool forward) {
    if (PopupMenu* current = m_pPopups != nullptr ? m_pPopups->Current() : nullptr) {
        current->SetInTransition("in_transition");
        current->SetOutTransition("out_transition");
        current->TriggerCloseTransition(forward);
        // The popup gets the length of the transition here, while ClearEntries passes 0 because it
        // deletes the popup straight afterwards.
        current->SetAlwaysDisplayOff(m_TransitionFrames);
    }
    SaveLineupIfHuman();
    Menu::TriggerCloseTransition(forward);
}

void TeamManagementMenu::ReOpen() { Menu::ReOpen(); }

void TeamManagementMenu::Exit() {
    Menu::Exit();
    ClearEntries();
    SaveLineupIfHuman();
    delete m_pFlag[0];
    delete m_pFlag[1];
    // Null pointers make SetupTeamFlag create new rectangles at the next setup and keep the
    // destructor from deleting these again.
    m_pFlag[0] = m_pFlag[1] = nullptr;
}

void TeamManagementMenu::DisplayMenu() {
    Menu::DisplayMenu();
    m_Graphics.Add(&m_NameColumn);
    m_Graphics.Add(&m_FatigueColumn);
    if (m_HasCardColumn) m_Graphics.Add(&m_CardColumn);
    if (m_HasShirtNumberColumn) m_Graphics.Add(&m_ShirtNumberColumn);
    if (m_HasPlayerTypeColumn) m_Graphics.Add(&m_PlayerTypeColumn);
    for (MenuRect* flag : m_pFlag)
        if (flag != nullptr) m_Graphics.Add(flag);
}

// ------------------------------------------------------ TeamManagementTwinMenu

TeamManagementTwinMenu::TeamManagementTwinMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : TwinMenu(title, control, isAvailable, "TwinMenu") {
    SetInfo(&m_Info);
    for (MenuString& name : m_TeamNames) name.RemoveFlag(MenuGraphic::kOwnsChildren);
}

TeamManagementTwinMenu::~TeamManagementTwinMenu() {
    // The twin menu deletes its two halves; the displays are the screen's.
    for (FormationDisplayMarkers*& display : m_pDisplays) {
        delete display;
        display = nullptr;
    }
    for (MenuPitch*& pitch : m_pPitches) {
        delete pitch;
        pitch = nullptr;
    }
}

// The mapping is its own inverse, so it also turns a column into a team. With the away team first,
// team 0 gives column 1 and team 1 gives column 0.
int TeamManagementTwinMenu::ColumnOfTeam(int team) { return X5GameSettings::GetIsHomeTeamFirst() ? team : 1 - team; }

UnicodeString TeamManagementTwinMenu::HalfTitle(const UnicodeString& name) {
    // A name of exactly 19 units is left whole; one of 25 becomes its first 19 and the full stop,
    // 20 in all.
    if (name.GetLength() <= kNameLength) return name;
    UnicodeString out;
    out.AppendUnits(name.GetBuffer(), kNameLength);
    out.Append(".");
    return out;
}

void TeamManagementTwinMenu::ReadDefaultValues(const XmlNode* node) { TwinMenu::ReadDefaultValues(node); }

// Arrays of halves, displays and pitches are indexed by team, while windows, confirmations and
// m_TeamNames go by column. Mixing the two goes unnoticed as long as the home team is first.
// Existing objects are reused and only refilled with the current team.
void TeamManagementTwinMenu::BuildHalves() {
    for (int team = 0; team < 2; ++team) {
        TeamManager* manager = &gMatchManager.GetTeamManager(team);
        const int column = ColumnOfTeam(team);
        if (m_pHalves[team] == nullptr) {
            m_pHalves[team] = new TeamManagementMenu(UnicodeString(), m_pControl, m_IsAvailable);
            m_pHalves[team]->m_pXmlName = "DefaultMenu";
        }
        TeamManagementMenu* half = m_pHalves[team];
        const StaticTeamData* data = manager->GetTeamData();
        const UnicodeString title = HalfTitle(data != nullptr ? UnicodeString(data->m_FullName) : UnicodeString());
        half->ResetTitle(title);
        half->m_MenuTitleId = 0;
        half->m_MenuTitleText = title;
        half->SetTeamManager(manager);
        half->SetTwin(this);
        half->SetWindow(column == 0 ? 0.0f : 0.5f, 0.0f, 0.5f, 1.0f);
        // A half kept from an earlier setup may still hold entries; without clearing them a second
        // confirm entry would be added behind the first.
        half->ClearEntries();
        half->AddItem(new TwinConfirmItem(TmFrontEnd() ? TmkConfirmFrontEnd : TmkConfirmInMatch, m_pControl, &TrueFunc,
                                              this, column, ModuleTwinConfirmed()));
        // Display and pitch are created under this one test, so a team has both or neither.
        if (m_pDisplays[team] == nullptr) {
            m_pDisplays[team] = new FormationDisplayMarkers(this);
            m_pPitches[team] = new MenuPitch;
        }
        FormationDisplayMarkers& display = *m_pDisplays[team];
        // The pitch below the half's list, the lines across it from the
        // team's own goal on the left.
        const float left = (column == 0 ? 0.0f : 0.5f) + TmkPitchInset;
        m_pPitches[team]->SetPosition(left, TmkPitchTop);
        m_pPitches[team]->Setup();
        display.m_Reversed = 0;
        display.m_Horizontal = 0;
        display.SetScale(1.2f);
        display.SetPosition(left, TmkPitchTop);
        display.m_LinePoints[0] = NDCPoint(0.16f, 0.03f);
        display.m_LinePoints[1] = NDCPoint(0.27f, 0.03f);
        display.m_LinePoints[2] = NDCPoint(0.38f, 0.03f);
        display.SetTeamManager(manager);
        display.Setup();
        // Must be set before the half's Setup, since SetupPopupSelectionItem passes the pointer on
        // to the popups it creates.
        half->SetFormationDisplay(&display);
        m_TeamNames[column].SetString(data != nullptr ? UnicodeString(data->m_FullName) : UnicodeString());
        m_TeamNames[column].Format(m_Title);
        m_TeamNames[column].SetPosition(left + 0.03f, 0.1f);
        m_TeamNames[column].Setup();
    }
    // With the away team first, ColumnOfTeam(0) is 1, so leftTeam is 1 and the away half is passed
    // as the left one.
    const int leftTeam = ColumnOfTeam(0) == 0 ? 0 : 1;
    SetTwins(m_pHalves[leftTeam], m_pHalves[1 - leftTeam]);
    m_pHalves[0]->SetTwin(this);
    m_pHalves[1]->SetTwin(this);
}

// Starts from nobody and goes through the controllers in rising order. The first one found on a
// side sets the half's driver; later ones on that side do not change it.
void TeamManagementTwinMenu::AssignControllers() {
    m_FirstController = -1;
    for (int team = 0; team < 2; ++team) {
        m_HasController[team] = false;
        if (m_pHalves[team] != nullptr) m_pHalves[team]->SetEditable(false);
    }
    for (int c = 0; c < TmkControllers; ++c) {
        const int side = gMatchData.GetPadTeam(c);
        if (side == MatchData::PAD_TEAM_NONE) continue;
        if (!TmConnected(c)) {
            // The side is taken away in gMatchData itself, so a controller that comes back is not
            // put on its old side by the next assignment.
            gMatchData.SetPadTeam(c, MatchData::PAD_TEAM_NONE);
            if (m_FirstController == c) m_FirstController = -1;
            continue;
        }
        const int team = side == MatchData::PAD_TEAM_HOME ? 0 : 1;
        TeamManagementMenu* half = m_pHalves[team];
        if (half == nullptr) continue;
        if (!m_HasController[team]) {
            // During a match the twin's own controller drives its side.
            const int own = m_ControllerId;
            // Say the twin belongs to controller 3 and controllers 1 and 3 both play for home. In
            // a match controller 3 drives the home half; in the front end it is 1, the first one
            // found.
            const int driver = !TmFrontEnd() && gMatchData.GetPadTeam(own) == side ? own : c;
            half->SetControllerID(std::uint8_t(driver));
        }
        m_HasController[team] = true;
        half->SetEditable(true);
        if (m_FirstController < 0) m_FirstController = c;
    }
    // A half with nobody on its side is left as it stands: confirmed.
    for (int team = 0; team < 2; ++team) SetOkConfirmed(ColumnOfTeam(team), !m_HasController[team]);
}

void TeamManagementTwinMenu::Setup() {
    // Has to come before BuildHalves, which reads names and team data from the managers.
    if (TmFrontEnd() && gMatchData.m_GameMode == 1) gMatchManager.InitTeamsForMenus();
    BuildHalves();
    TwinMenu::Setup();
    AssignControllers();
    for (int team = 0; team < 2; ++team) kvoPrintf("TeamManagement: side %d %s\n", team,
                                                   m_HasController[team] ? "has a controller" : "has none");
}

void TeamManagementTwinMenu::Reset() {
    Menu::Reset();
    AssignControllers();
}

void TeamManagementTwinMenu::SetControllerID(std::uint8_t id) { TwinMenu::SetControllerID(id); }
void TeamManagementTwinMenu::Format() { TwinMenu::Format(); }
void TeamManagementTwinMenu::TriggerOpenTransition(bool forward) { TwinMenu::TriggerOpenTransition(forward); }

void TeamManagementTwinMenu::Open() {
    TwinMenu::Open();
    AssignControllers();
}

void TeamManagementTwinMenu::Close() { TwinMenu::Close(); }

void TeamManagementTwinMenu::ReOpen() {
    TwinMenu::ReOpen();
    AssignControllers();
}

void TeamManagementTwinMenu::CreateLegend() {
    TwinMenu::CreateLegend();
    m_Legend.Add(TeamManagementMenu::kCompareText, MenuItemControl::MenuKeySpecialFunction2);
    // Starts dimmed; a half changes this entry through SetCompareLegendDrawType, which finds it by
    // the same text id.
    if (MenuGraphicLegendItem* compare = m_Legend.FindItem(TeamManagementMenu::kCompareText))
        compare->SetDrawType(MenuGraphicLegendItem::kDimmed);
    m_Legend.Layout();
}

void TeamManagementTwinMenu::Exit() {
    // The displays stay for the next opening; the halves leave with the
    // twin's exit.
    TwinMenu::Exit();
    m_FirstController = -1;
}

void TeamManagementTwinMenu::DisplayMenu() {
    // The title sits in the band above the halves.
    m_Title.m_Justification = MenuString::kLeft;
    m_Title.SetPosition(0.03f, 0.035f);
    TwinMenu::DisplayMenu();
    for (int team = 0; team < 2; ++team) {
        // The pitch goes into the list ahead of the markers that belong on it.
        if (m_pPitches[team] != nullptr) m_Graphics.Add(m_pPitches[team]);
        if (m_pDisplays[team] != nullptr) m_Graphics.Add(m_pDisplays[team]);
    }
}

void TeamManagementTwinMenu::ProcessMenu(ControllerTable& pads) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    if (m_StreamNumber == 0) m_Legend.Process(GetAggregateKeys(pads));
    // A controller that drives a half and is no longer connected.
    bool anyPlays = false, lost = false;
    for (int c = 0; c < TmkControllers; ++c) {
        if (gMatchData.GetPadTeam(c) == MatchData::PAD_TEAM_NONE) continue;
        anyPlays = true;
        if (!TmConnected(c)) lost = true;
    }
    if (anyPlays && lost) {
        // Takes the lost controllers off their sides, so the next call does not find the same loss
        // again.
        AssignControllers();
        bool anyConnected = false;
        for (int team = 0; team < 2; ++team) {
            TeamManagementMenu* half = m_pHalves[team];
            if (!m_HasController[team] || half == nullptr) continue;
            anyConnected = true;
            const int stream = half->m_StreamNumber;
            // The driver may have changed, so a half with a popup open goes back to its own list
            // with the first entry selected. This applies to both halves, not just the one that
            // lost a controller.
            if (CurrentMenu[stream] != half) {
                ResetStream(half);
                half->SetSelected(half->FirstItem());
            }
        }
        if (!anyConnected) {
            for (TeamManagementMenu* half : m_pHalves)
                if (half != nullptr) half->m_State = kClosing;
            m_State = kClosing;
            PostClose(this, true, true);
            // In the front end the controller screen below takes the
            // controllers again.
            if (Menu* up = GetParent(); TmFrontEnd() && up != nullptr && up->IsA(PadMenu::m_Info.GetId()))
                for (int i = 0; i < PadMenu::kRows; ++i)
                    if (PadAssignmentItem* row = static_cast<PadMenu*>(up)->Row(i)) row->SetReady(false);
            return;
        }
    }
    if (IsConfirmed(0) && IsConfirmed(1)) {
        // In a match there is no next menu to open: both halves and the twin close and play goes
        // on from the screen below.
        if (!TmFrontEnd()) {
            for (TeamManagementMenu* half : m_pHalves)
                if (half != nullptr) {
                    half->m_State = kClosing;
                    half->TriggerCloseTransition(true);
                }
            m_State = kClosing;
            PostClose(this, true, true);
            return;
        }
        if (m_pNextMenu == nullptr) return;
        // Saves both teams whether or not a person plays them, unlike SaveLineupIfHuman. Mode 1 is
        // left out.
        if (gMatchData.m_GameMode != 1)
            for (int team = 0; team < 2; ++team)
                if (const StaticTeamData* data = gMatchManager.GetTeamManager(team).GetTeamData())
                    data->SaveLineupToCustomisationBuffer();
        TriggerCloseTransition(true);
        // Streams 1 and 2 carry the left and right half. The menu on top may be a popup instead of
        // the half, so the transition goes to whatever is current there.
        for (int s = 1; s <= 2; ++s)
            if (Menu* current = CurrentMenu[s]) {
                current->TriggerCloseTransition(true);
                current->m_InputDelay = current->m_TransitionFrames;
            }
        for (Menu* half : twins)
            if (half != nullptr) {
                half->m_State = kClosing;
                PostClearStream(half);
            }
        PostOpen(m_pNextMenu, true, true);
        // Both halves still count as confirmed, so the delay also keeps the following calls from
        // running this branch again while the transition plays.
        m_InputDelay = m_TransitionFrames;
        kvoPrintf("TeamManagement: both sides confirmed blank %lu\n", static_cast<unsigned long>(kvoVBlankCount()));
        return;
    }
    for (int column = 0; column < 2; ++column) {
        Menu* half = twins[column];
        if (half == nullptr || half->m_pControl == nullptr || !IsConfirmed(column)) continue;
        const std::uint16_t keys = half->m_pControl->ReadKeys(pads[half->m_ControllerId]);
        const int side = (ColumnOfTeam(0) == column) ? MatchData::PAD_TEAM_HOME : MatchData::PAD_TEAM_AWAY;
        // A half without a controller counts as confirmed but keeps its old controller id. If that
        // controller now plays for the other side, its Back must not reopen this half, hence the
        // comparison of sides.
        if ((keys & MenuItemControl::MenuKeyBack) && gMatchData.GetPadTeam(half->m_ControllerId) == side) {
            SetOkConfirmed(column, false);
            half->SetEditable(true);
            MenuItem::TriggerSFX(5);
            // Ends the call, so the press that takes back a confirmation does not also leave the
            // screen further down.
            return;
        }
    }
    // Back leaves for the controller screen only while no popup of a half
    // is open (the popup's own Back closes it first).
    const bool halvesAtRoot = (twins[0] == nullptr || CurrentMenu[1] == twins[0]) &&
                              (twins[1] == nullptr || CurrentMenu[2] == twins[1]);
    if (TmFrontEnd() && m_BackMode == 0 && mStackPtr[0] > 0 && halvesAtRoot) {
        const std::uint16_t keys = GetKeys(pads);
        if (keys & MenuItemControl::MenuKeyBack) {
            for (Menu* half : twins)
                if (half != nullptr) {
                    half->m_State = kClosing;
                    half->TriggerCloseTransition(false);
                }
            m_State = kClosing;
            TriggerCloseTransition(false);
            PostClose(this, true, true);
            if (Menu* up = GetParent(); up != nullptr && up->IsA(PadMenu::m_Info.GetId()))
                for (int i = 0; i < PadMenu::kRows; ++i)
                    if (PadAssignmentItem* row = static_cast<PadMenu*>(up)->Row(i)) row->SetReady(false);
        }
    }
}
