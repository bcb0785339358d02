// The team screen's popups that edit the team: the line-up, the set-piece
// takers and captain, the shirt numbers, and the formation popup with its
// entries.
#include "frontend/TeamManagementMenu.h"

#include "foundation/XmlNode.h"
#include "gamedata/FormationCatalogue.h"
#include "gamedata/MatchManager.h"
#include "gamedata/TeamManager.h"
#include "gamedata/records/PlayerMatchStats.h"
#include "match/MatchQuery.h"
#include "menuframework/MenuItemControl.h"
#include "menuframework/special/FormationDisplayMarkers.h"

#include <cstdio>

// The popups here turn pad input into changes on the shared TeamManager: squad order, set-piece
// takers, shirt numbers, formation, line shapes and strategy. Setup throws away the old rows and
// builds new ones from the team, and ProcessMenu reads the keys while the popup is active and
// either edits the team itself or lets the selected entry do so. The pitch display belongs to the
// enclosing team screen, so popups fetch it from there and refresh it after an edit.
// TeamAssignmentPopupMenu also owns a second popup, the taker list, and the two hand the screen to
// one another by open and close transitions.
const MenuInfo StartingLineupPopupMenu::m_Info(328, &PlayerListPopupMenu::m_Info);
const MenuInfo SetPieceTakerItem::m_Info(329, &PlayerMenuItem::m_Info);
const MenuInfo TakerListPopupMenu::m_Info(330, &PlayerListPopupMenu::m_Info);
const MenuInfo TeamAssignmentPopupMenu::m_Info(331, &PopupMenu::m_Info);
const MenuInfo ShirtNumberItem::m_Info(332, &PlayerMenuItem::m_Info);
const MenuInfo ShirtNumberEditPopupMenu::m_Info(333, &PlayerListPopupMenu::m_Info);
const MenuInfo FormationSelectionItem::m_Info(334, &SelectionBase::m_Info);
const MenuInfo SubFormationSelectionItem::m_Info(335, &SelectionBase::m_Info);
const MenuInfo StrategySelectionItem::m_Info(336, &SelectionBase::m_Info);
const MenuInfo TeamFormationPopupMenu::m_Info(337, &PopupMenu::m_Info);

namespace {

constexpr TextID PopkTakerListTitle = 364;
constexpr TextID PopkFormationTitle = 22;
constexpr TextID PopkLinesTitle = 582;
constexpr TextID PopkStrategyTitle = 1492;
constexpr int PopkSquadListed = TeamManager::kSquadSize;
// Indexed by the role number that TeamManager uses for its takers, so the order of these ids must
// follow the order of the roles.
constexpr TextID PopkRoleTexts[5] = {473, 469, 472, 471, 470};

bool PopOutOfMatch() { return Menu::m_IsOutGame; }

UnicodeString PopAsciiText(const char* text) {
    UnicodeString out;
    out.BuildFromAsciiString(text);
    return out;
}

// The nearest team screen above a menu.
TeamManagementMenu* PopScreenOf(Menu* menu) {
    // The walk starts at the menu itself, so passing the screen returns the screen. A null menu,
    // or a chain without a team screen, gives null, and callers test for that.
    for (Menu* up = menu; up != nullptr; up = up->GetParent())
        if (up->IsA(TeamManagementMenu::m_Info.GetId())) return static_cast<TeamManagementMenu*>(up);
    return nullptr;
}

bool PopPlayerSentOff(const TeamManager* team, short id) {
    // Outside a match nobody counts as sent off, so the match statistics are not consulted there.
    if (team == nullptr || PopOutOfMatch()) return false;
    const PlayerMatchStats* record = team->GetPlayerData(id);
    // The two counters are added, so one entry in either is enough. A player without a match
    // record counts as not sent off.
    return record != nullptr && record->GetStatByType(3) + record->GetStatByType(4) > 0;
}

// The entry popups share the lists' layout: their entries of a title and
// a value (or two lines) take twice the lists' spacing.
constexpr float PopkEntrySpacing = 2.0f;

// The widest title is measured once the entries show their texts.
void PopFormatEntries(Menu& popup) {
    // A width of zero is taken to mean that no title has been measured yet. Formatting therefore
    // waits for the first display after the entries exist, and an empty popup is left alone.
    if (popup.m_MaxLeftWidth == 0.0f && popup.FirstItem() != nullptr) popup.Format();
}

// A value between the entry's arrows: the titles take a column of their
// own, the arrows and the value follow it.
constexpr float PopkTitleColumn = 0.15f;
constexpr float PopkValueWidth = 0.2f;

// Places both arrows and centres the value in the gap between the left arrow's right edge and the
// right arrow. With m_X 0.10 and an arrow 0.02 wide, the arrows go to 0.25 and 0.45 and the value
// is centred on (0.25 + 0.02 + 0.45) / 2 = 0.36. Callers that put an icon beside the value must
// call this first, because they read the position set here.
void PopPlaceValue(SelectionBase& entry, MenuString& value) {
    const float leftX = entry.m_X + PopkTitleColumn;
    const float rightX = leftX + PopkValueWidth;
    entry.leftArrow.SetPosition(leftX, entry.m_Y);
    entry.rightArrow.SetPosition(rightX, entry.m_Y);
    value.m_Justification = MenuString::kCentre;
    value.SetPosition((leftX + entry.leftArrow.Width() + rightX) * 0.5f, entry.m_Y);
}

}  // namespace

// -------------------------------------------------- StartingLineupPopupMenu

StartingLineupPopupMenu::StartingLineupPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                                 TeamManager* team)
    : PlayerListPopupMenu(title, control, isAvailable, team) {
    SetInfo(&m_Info);
}

void StartingLineupPopupMenu::Setup() {
    PlayerListPopupMenu::Setup();
    // Out of a match the whole squad is listed, during one just the match squad, and without a
    // team nothing.
    m_ListedCount = PopOutOfMatch() ? PopkSquadListed : m_pTeam != nullptr ? m_pTeam->GetMatchSquadSize() : 0;
    // Rows are dropped before the team is tested, so a popup without a team ends up empty instead
    // of keeping old rows.
    DeleteAllItems();
    if (m_pTeam == nullptr) return;
    for (int i = 0; i < m_ListedCount; ++i) {
        const StaticPlayerData* player = m_pTeam->GetPlayer(i, false);
        // Unfilled squad places get no row. There can be fewer rows than m_ListedCount, so a row's
        // position in the list is not a squad index; use the player id to get from one to the
        // other.
        if (player == nullptr || player->IsEmpty()) continue;
        auto* row = new LineupPlayerItem(UnicodeString(), m_pControl, &IsPlayerSelectable, player, m_pTeam);
        AddItem(row);
        FormatLineupRow(*row);
        row->Update();
    }
}

void StartingLineupPopupMenu::Open() {
    PlayerListPopupMenu::Open();
    // Close sets the legend back to 1, so the two calls have to stay paired.
    SetCompareLegend(0);
}

void StartingLineupPopupMenu::Close() {
    PlayerListPopupMenu::Close();
    SetCompareLegend(1);
}

// A swap takes two presses of Select. The first marks a player; the second compares the selected
// row with the mark and either clears the mark, cancels a substitution between the two, or swaps
// them.
void StartingLineupPopupMenu::ProcessMenu(ControllerTable& pads) {
    // The delay drops by one per call, and the pads are not read until it has reached zero.
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    if (ClosedForNetwork() || !IsEditable()) return;
    const std::uint16_t keys = GetKeys(pads);
    // Select is masked out because the marking below deals with it; the shared list code sees the
    // remaining keys. A false result ends this pass, so Select is then not acted on either.
    if (!ProcessListKeys(pads, keys & ~MenuItemControl::MenuKeySelect)) return;
    if (m_pSelected == nullptr || !(keys & MenuItemControl::MenuKeySelect)) return;
    // A negative m_MarkedPlayer means that no player is marked.
    if (m_MarkedPlayer < 0) {
        if (!m_pSelected->Available()) return;
        MarkSelected();
        if (m_pFormation != nullptr) m_pFormation->SetHighlightPlayer(short(m_MarkedPlayer));
        m_Cursors.ShowMarker(m_pSelected);
        TriggerSFX(16);
        return;
    }
    if (!m_pSelected->Available()) return;
    // DoSwap takes no arguments and reads the second player from m_ComparedPlayer, so this must be
    // set before it runs.
    m_ComparedPlayer = RowPlayerId(m_pSelected);
    // Choosing the marked player again takes the mark back without touching the team.
    if (m_ComparedPlayer == m_MarkedPlayer) {
        Unmark();
        TriggerSFX(17);
        return;
    }
    // During a match, picking the two players of an existing substitution again undoes it. The
    // record is found through the second player and then checked for the first, so a substitution
    // that pairs the second player with somebody else falls through to DoSwap.
    if (!PopOutOfMatch() && m_pTeam != nullptr) {
        SubstitutionRecord* record = m_pTeam->FindSubstitution(short(m_ComparedPlayer), false);
        if (record != nullptr && record->Involves(short(m_MarkedPlayer))) {
            m_pTeam->CancelSubstitution(record);
            Unmark();
            RefreshItems();
            return;
        }
    }
    DoSwap();
}

// Swaps the marked and the compared player in the team. If the team refuses, nothing is redrawn
// and no sound is played, but the mark is still cleared.
void StartingLineupPopupMenu::DoSwap() {
    if (m_pTeam != nullptr && m_pTeam->SwapPlayers(short(m_MarkedPlayer), short(m_ComparedPlayer))) {
        TriggerSFX(17);
        // The indices are looked up by id after the swap, so they are the places the players hold
        // now. Equal indices mean there is no movement to animate.
        const int a = m_pTeam->GetPlayerIndex(short(m_MarkedPlayer), false);
        const int b = m_pTeam->GetPlayerIndex(short(m_ComparedPlayer), false);
        if (TeamManagementMenu* screen = PopScreenOf(this); screen != nullptr && screen->GetFormationDisplay() != nullptr) {
            FormationDisplayMarkers* display = screen->GetFormationDisplay();
            // The display takes over the new positions before the animation starts, and its
            // markers are refreshed last.
            display->UpdatePositions(0);
            if (a != b) {
                display->AnimateSwap(a, b);
                UpdateSidePopups();
            }
            display->UpdateMarkers();
        }
        RefreshItems();
    }
    // Unmarking comes last because the swap and the index lookups above still need m_MarkedPlayer.
    Unmark();
}

// ---------------------------------------------------------- set-piece takers

SetPieceTakerItem::SetPieceTakerItem(MenuItemControl* control, Availability isAvailable, TeamManager* team, int role)
    : PlayerMenuItem(UnicodeString(), control, isAvailable, nullptr, team, true), m_Role(role) {
    SetInfo(&m_Info);
    // Display draws the role on the entry's own line and the player one line spacing below it,
    // hence two lines.
    m_NumLines = 2;
}

// Any role outside 0 to 4 gives text id 0, so a bad role never reads past the table.
TextID SetPieceTakerItem::RoleText(int role) { return role >= 0 && role < 5 ? PopkRoleTexts[role] : 0; }

// The entry keeps no choice of its own: it asks the team who takes this role and points m_pPlayer
// at that player, or at null if the role has no taker.
void SetPieceTakerItem::Update() {
    if (m_pTeam != nullptr) {
        const short id = m_pTeam->GetSetPieceTaker(m_Role);
        m_pPlayer = id != TeamManager::kNoPlayer ? m_pTeam->GetPlayer(id) : nullptr;
    }
    PlayerMenuItem::Update();
    // The role's name is set after the base update so that it is the title that remains. The
    // player's name is drawn separately from m_Name.
    ResetTitle(GetText(RoleText(m_Role)));
    m_TitleString.Setup();
}

void SetPieceTakerItem::Display(MenuGraphicList& list) {
    // The taker can change while this entry exists, for instance through the taker list, so the
    // team is asked on each draw and the entry is rebuilt when the ids differ.
    if (m_pTeam != nullptr && GetPlayerId() != m_pTeam->GetSetPieceTaker(m_Role)) Update();
    // The second line follows the parent's spacing; 0.03 stands in when the entry has no parent.
    const float spacing = GetParent() != nullptr ? GetParent()->LineSpacing() : 0.03f;
    SetAvailableColour(Available());
    m_TitleString.SetPosition(m_X, m_Y);
    list.Add(&m_TitleString);
    // A role without a taker shows just its title.
    if (m_pPlayer == nullptr) return;
    m_Name.SetPosition(m_X + 0.08f, m_Y + spacing);
    list.Add(&m_Name);
    m_Badge.SetPosition(m_X + 0.025f, m_Y + spacing);
    list.Add(&m_Badge);
}

void SetPieceTakerItem::Format(MenuString& format) {
    MenuItem::Format(format);
    m_Badge.GetString().Format(format);
    m_Badge.GetString().m_Justification = MenuString::kCentre;
}

TakerListPopupMenu::TakerListPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                       TeamManager* team)
    : PlayerListPopupMenu(title, control, isAvailable, team, "PlayerSelectPopupMenu") {
    SetInfo(&m_Info);
    m_RoleTitle.RemoveFlag(MenuGraphic::kOwnsChildren);
    SetInTransition("fade_in_transition");
    SetOutTransition("fade_out_transition");
}

// Availability test for rows of the taker list: a player who is unavailable, barred for the next
// match or sent off cannot be chosen. A row with no parent, or a list with no team, counts as
// selectable.
bool TakerListPopupMenu::IsTakerSelectable(MenuItem* item) {
    if (item == nullptr || item->GetParent() == nullptr) return true;
    // The cast is unchecked, so this function may be given only to rows whose parent is a
    // TakerListPopupMenu.
    const auto* list = static_cast<const TakerListPopupMenu*>(item->GetParent());
    const TeamManager* team = list->m_pTeam;
    const short id = RowPlayerId(item);
    if (team == nullptr) return true;
    return !team->IsPlayerUnavailable(id) && !team->IsPlayerBarredForNextMatch(id) && !PopPlayerSentOff(team, id);
}

// Called by the parent before it opens the list, and again by Setup with the stored role, so that
// the heading agrees with the role that Select will write.
void TakerListPopupMenu::SetRole(int role) {
    m_Role = role;
    m_RoleTitle.SetText(SetPieceTakerItem::RoleText(role));
    m_RoleTitle.Setup();
}

void TakerListPopupMenu::ReadDefaultValues(const XmlNode* node) {
    PlayerListPopupMenu::ReadDefaultValues(node);
    // The position is optional: without a node or without this element the heading keeps the place
    // it had.
    if (const XmlNode* at = node != nullptr ? node->SelectSingleNode("ASSIGNMENTTEXTPOS") : nullptr)
        m_RoleTitle.Read(at);
}

void TakerListPopupMenu::Setup() {
    PlayerListPopupMenu::Setup();
    // Takers are picked from the first PlayersOnPitch() places of the squad order, so substitutes
    // get no row.
    m_ListedCount = PlayersOnPitch();
    DeleteAllItems();
    if (m_pTeam == nullptr) return;
    for (int i = 0; i < m_ListedCount; ++i) {
        const StaticPlayerData* player = m_pTeam->GetPlayer(i, false);
        if (player == nullptr || player->IsEmpty()) continue;
        auto* row = new LineupPlayerItem(UnicodeString(), m_pControl, &IsTakerSelectable, player, m_pTeam);
        AddItem(row);
        FormatLineupRow(*row);
        row->Update();
    }
    SetRole(m_Role);
}

// While nothing is selected, the requested item is replaced by the row of the present taker, so
// the cursor starts on that player. If the taker has no row, the requested item is used. Once a
// selection exists, calls pass through unchanged.
void TakerListPopupMenu::SetSelected(MenuItem* item) {
    if (m_pSelected == nullptr) {
        MenuItem* current = item;
        for (MenuItem* it = m_pFirstItem; it != nullptr; it = it->m_pNext)
            if (RowPlayerId(it) == m_CurrentTaker) {
                current = it;
                break;
            }
        item = current;
    }
    PlayerListPopupMenu::SetSelected(item);
}

void TakerListPopupMenu::DisplayMenu() {
    PlayerListPopupMenu::DisplayMenu();
    m_Graphics.Add(&m_RoleTitle);
}

void TakerListPopupMenu::Open() {
    PlayerListPopupMenu::Open();
    SetCompareLegend(0);
}

void TakerListPopupMenu::Close() {
    PlayerListPopupMenu::Close();
    SetCompareLegend(1);
}

// Select assigns the player at once, without the marking step of the line-up popup. Leaving by
// Select or by Back runs two transitions, one that brings the parent popup back and one that takes
// this list away.
void TakerListPopupMenu::ProcessMenu(ControllerTable& pads) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    // The parent is assumed to be the TeamAssignmentPopupMenu that created this list in its Setup
    // and made itself the parent.
    auto* takers = static_cast<TeamAssignmentPopupMenu*>(GetParent());
    if (ClosedForNetwork() || !IsEditable()) return;
    const std::uint16_t keys = GetKeys(pads);
    // Noted before ProcessListKeys runs, as that call can change both the mark and the state.
    const bool back = (keys & MenuItemControl::MenuKeyBack) && m_MarkedPlayer < 0;
    ProcessListKeys(pads, keys & ~MenuItemControl::MenuKeySelect);
    // Back leads to the parent only if the list code really began to close. If it did not,
    // processing goes on below.
    if (back && m_State == kClosing) {
        if (takers != nullptr) takers->TriggerOpenTransition(true);
        TriggerCloseTransition(true);
        return;
    }
    if (m_pSelected == nullptr || m_MarkedPlayer >= 0 || !(keys & MenuItemControl::MenuKeySelect)) return;
    if (!m_pSelected->Available()) {
        TriggerSFX(3);
        return;
    }
    // Only the team is told. The parent's entry notices the new id the next time it is displayed.
    if (m_pTeam != nullptr) m_pTeam->SetSetPieceTaker(m_Role, RowPlayerId(m_pSelected));
    m_Cursors.ShowMarker(m_pSelected);
    Unmark();
    if (m_pFormation != nullptr) {
        // Slot -1 clears the highlight and the mark that the list left on the pitch display.
        m_pFormation->SetHighlightSlot(-1);
        m_pFormation->SetMarkedSlot(-1);
    }
    m_State = kClosing;
    PostClose(this, true, true);
    // The selection and cursors are reset while closing, so the list does not keep standing on the
    // row just chosen.
    SetSelected(m_pFirstItem);
    m_Cursors.ResetCursors();
    TriggerSFX(4);
    if (takers != nullptr) takers->TriggerOpenTransition(true);
    TriggerCloseTransition(true);
}

TeamAssignmentPopupMenu::TeamAssignmentPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                                 TeamManager* team)
    : PopupMenu(title, control, isAvailable, "DefaultPopupMenu"), m_pTeam(team) {
    SetInfo(&m_Info);
    m_PlayerSelectPos.RemoveFlag(MenuGraphic::kOwnsChildren);
}

// The taker list is owned here. Exit deletes it too but sets the pointer to null, so deleting
// again here has no effect.
TeamAssignmentPopupMenu::~TeamAssignmentPopupMenu() { delete m_pTakerList; }

void TeamAssignmentPopupMenu::ReadDefaultValues(const XmlNode* node) {
    PopupMenu::ReadDefaultValues(node);
    // The factor comes to 2.0 * 0.5 = 1, so the spacing from the base call stays as it is;
    // TeamFormationPopupMenu applies the full factor of 2.
    m_LineSpacing *= PopkEntrySpacing * 0.5f;
    if (const XmlNode* at = node != nullptr ? node->SelectSingleNode("PLAYERSELECTPOS") : nullptr)
        m_PlayerSelectPos.Read(at);
}

void TeamAssignmentPopupMenu::DisplayMenu() {
    PopFormatEntries(*this);
    PopupMenu::DisplayMenu();
}

void TeamAssignmentPopupMenu::Setup() {
    PopupMenu::Setup();
    DeleteAllItems();
    for (int role = 0; role < TeamManager::TAKER_ROLES; ++role) {
        auto* row = new SetPieceTakerItem(m_pControl, m_IsAvailable, m_pTeam, role);
        AddItem(row);
        row->Update();
    }
    // The list is created on the first Setup and reused by later ones until Exit deletes it, so
    // pointers to it must not be kept beyond Exit.
    if (m_pTakerList == nullptr) {
        m_pTakerList = new TakerListPopupMenu(PopkTakerListTitle, m_pControl, m_IsAvailable, m_pTeam);
        // The list finds its way back through this parent link, and its ProcessMenu casts the
        // parent to this class.
        m_pTakerList->SetParent(this);
        // The window position set below already includes the screen's own origin, so it must not
        // be added to the parent's position as well. A screen at x 0.1 with a list offset of 0.5
        // puts the list at 0.6.
        m_pTakerList->positionRelativeToParent = 0;
        TeamManagementMenu* screen = PopScreenOf(GetParent());
        if (screen != nullptr) {
            m_pTakerList->SetFormationDisplay(screen->GetFormationDisplay());
            m_pTakerList->SetWindowXY(screen->m_WindowX + screen->PlayerSelectPos().x,
                                      screen->m_WindowY + screen->PlayerSelectPos().y);
        }
    }
}

void TeamAssignmentPopupMenu::Exit() {
    if (m_pTakerList != nullptr) {
        m_pTakerList->SetAlwaysDisplayOff(0);
        delete m_pTakerList;
        // Null makes the next Setup build a new list, and keeps the destructor from deleting this
        // one twice.
        m_pTakerList = nullptr;
    }
    PopupMenu::Exit();
    DeleteAllItems();
}

void TeamAssignmentPopupMenu::TriggerOpenTransition(bool forward) {
    PopupMenu::TriggerOpenTransition(forward);
    // The taker list brings this popup back through this transition, so the screen's cursor has to
    // be hidden here as well as in Open. Close shows it again.
    if (GetParent() != nullptr) GetParent()->HideCursor();
}

void TeamAssignmentPopupMenu::Open() {
    PopupMenu::Open();
    if (GetParent() != nullptr) GetParent()->HideCursor();
}

void TeamAssignmentPopupMenu::Close() {
    PopupMenu::Close();
    if (GetParent() != nullptr) GetParent()->ShowCursor();
    if (TeamManagementMenu* screen = PopScreenOf(GetParent()); screen != nullptr && screen->GetFormationDisplay())
        screen->GetFormationDisplay()->SetMarkedSlot(-1);
}

void TeamAssignmentPopupMenu::ProcessMenu(ControllerTable& pads) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive || !IsEditable()) return;
    // A network closure shuts the popup without any key being pressed.
    if (TeamManagementMenu::NetworkClosed()) {
        m_State = kClosing;
        PostClose(this, true, true);
        return;
    }
    const std::uint16_t keys = GetKeys(pads);
    // Back works only if the back mode allows it and this stream's menu stack is not empty;
    // otherwise the press is ignored.
    if ((keys & MenuItemControl::MenuKeyBack) && m_BackMode == 0 && mStackPtr[m_StreamNumber] > 0) {
        m_State = kClosing;
        PostClose(this, true, true);
        return;
    }
    if (keys & MenuItemControl::MenuKeyUp) CursorUp();
    if (keys & MenuItemControl::MenuKeyDown) CursorDown();
    if ((keys & MenuItemControl::MenuKeySelect) && m_pSelected != nullptr && m_pTakerList != nullptr) {
        const auto* row = static_cast<SetPieceTakerItem*>(m_pSelected);
        // Role and present taker are handed over before the list is opened, so that its heading
        // and its starting row fit the entry that was selected.
        m_pTakerList->SetRole(row->GetRole());
        m_pTakerList->SetCurrentTaker(row->GetPlayerId());
        PostOpen(m_pTakerList, true, false);
        TriggerSFX(16);
        m_pTakerList->TriggerOpenTransition(true);
        // This popup plays its closing transition but is not posted for closing, since the taker
        // list will ask it to open again.
        TriggerCloseTransition(false);
        return;
    }
    if (m_pSelected == nullptr) return;
    m_pSelected->Execute(pads);
    TeamManagementMenu* screen = PopScreenOf(GetParent());
    if (screen != nullptr && screen->GetFormationDisplay() != nullptr)
        screen->GetFormationDisplay()->SetMarkedPlayer(static_cast<SetPieceTakerItem*>(m_pSelected)->GetPlayerId());
}

// -------------------------------------------------------------- shirt numbers

ShirtNumberItem::ShirtNumberItem(MenuItemControl* control, Availability isAvailable, const StaticPlayerData* player,
                                 TeamManager* team)
    : PlayerMenuItem(UnicodeString(), control, isAvailable, player, team, true) {
    SetInfo(&m_Info);
    m_Flags &= ~kNoWidestTitle;
    m_LeftArrow.SetLabel("left_arrow");
    m_RightArrow.SetLabel("right_arrow");
}

// Searches upwards or downwards for the next number that no team-mate holds, wrapping between 99
// and 1. With 7 stepping up and 8 taken, the result is 9; from 99 the first number tried is 1.
// False means that nothing changed.
bool ShirtNumberItem::StepNumber(bool up) {
    if (m_pPlayer == nullptr || m_pTeam == nullptr) return false;
    const int own = m_pPlayer->m_ShirtNumber;
    // A number outside 1 to 99 starts the search from 1, so a player with 0 who steps up tries 2
    // first and reaches 1 on the last of the 99 tries.
    int number = own >= 1 && own <= 99 ? own : 1;
    for (int tries = 0; tries < 99; ++tries) {
        number = up ? (number >= 99 ? 1 : number + 1) : (number <= 1 ? 99 : number - 1);
        // Coming round to the player's own number means that all the others are taken.
        if (number == own) return false;
        if (m_pTeam->IsShirtNumberFree(number, m_pPlayer->m_PlayerId)) {
            // The row edits the team's own record of the player.
            const_cast<StaticPlayerData*>(m_pPlayer)->m_ShirtNumber = std::uint8_t(number);
            return true;
        }
    }
    return false;
}

void ShirtNumberItem::Execute(ControllerTable& pads) {
    const std::uint16_t keys = ReadParentKeys(pads);
    const bool left = (keys & MenuItemControl::MenuKeyLeft) != 0, right = (keys & MenuItemControl::MenuKeyRight) != 0;
    if (!left && !right) return;
    // If left and right are held together, right wins, both for the step and for the arrow that
    // reacts.
    if (StepNumber(right)) {
        (right ? m_RightArrow : m_LeftArrow).Trigger(GetParent(), 0);
        TriggerSFX(2);
        Update();
    } else {
        TriggerSFX(3);
    }
}

void ShirtNumberItem::Update() {
    PlayerMenuItem::Update();
    char text[8];
    // Without a player the row shows 0.
    std::snprintf(text, sizeof text, "%d", m_pPlayer != nullptr ? int(m_pPlayer->m_ShirtNumber) : 0);
    m_Number.SetString(PopAsciiText(text));
    m_Number.m_Colour = PlayerListColours::kWhite;
    m_Number.Setup();
}

void ShirtNumberItem::Display(MenuGraphicList& list) {
    const bool showNumber = m_ShowShirtNumber != 0;
    // The base row's number is switched off for this one call, because the number is drawn below
    // between the arrows. The setting is put back straight afterwards.
    m_ShowShirtNumber = 0;
    PlayerMenuItem::Display(list);
    m_ShowShirtNumber = showNumber;
    SetAvailableColour(Available());
    const auto* owner = static_cast<const PlayerListPopupMenu*>(GetParent());
    // The marked row is drawn at half opacity (128 of 255); other rows take the opacity of their
    // title.
    const unsigned alpha = owner != nullptr && owner->MarkedRow() == this ? 128u : (m_TitleString.m_Colour >> 24);
    for (MenuGraphic* g : {static_cast<MenuGraphic*>(&m_LeftArrow), static_cast<MenuGraphic*>(&m_RightArrow),
                           static_cast<MenuGraphic*>(&m_Number)})
        g->m_Colour = (g->m_Colour & 0x00ffffffu) | (alpha << 24);
    const float left = m_X + m_ShirtNumberX;
    m_LeftArrow.SetPosition(left, m_Y);
    m_RightArrow.SetPosition(left + 0.05f, m_Y);
    // The number is centred between the left arrow's right edge and the right arrow. With left at
    // 0.30 and an arrow 0.01 wide, that is (0.31 + 0.35) / 2 = 0.33.
    const float leftEdge = left + m_LeftArrow.GraphicWidth();
    m_Number.m_Justification = MenuString::kCentre;
    m_Number.SetPosition((leftEdge + left + 0.05f) * 0.5f, m_Y);
    list.Add(&m_LeftArrow);
    list.Add(&m_RightArrow);
    list.Add(&m_Number);
}

ShirtNumberEditPopupMenu::ShirtNumberEditPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                                   TeamManager* team)
    : PlayerListPopupMenu(title, control, isAvailable, team) {
    SetInfo(&m_Info);
}

void ShirtNumberEditPopupMenu::Setup() {
    PlayerListPopupMenu::Setup();
    // The whole squad is listed even during a match, unlike in the line-up popup.
    m_ListedCount = PopkSquadListed;
    DeleteAllItems();
    if (m_pTeam == nullptr) return;
    for (int i = 0; i < m_ListedCount; ++i) {
        const StaticPlayerData* player = m_pTeam->GetPlayer(i, false);
        if (player == nullptr || player->IsEmpty()) continue;
        auto* row = new ShirtNumberItem(m_pControl, &IsPlayerSelectable, player, m_pTeam);
        AddItem(row);
        FormatRow(*row);
        row->Update();
    }
}

void ShirtNumberEditPopupMenu::Open() {
    PlayerListPopupMenu::Open();
    SetCompareLegend(1);
    // The cursor graphics stay hidden while this popup is open; Close has to remove the flag
    // again.
    m_Cursors.SetFlag(MenuGraphic::kHidden);
}

void ShirtNumberEditPopupMenu::Close() {
    PlayerListPopupMenu::Close();
    SetCompareLegend(1);
    m_Cursors.RemoveFlag(MenuGraphic::kHidden);
}

// Left and right change the selected player's number through the row's Execute. Select marks one
// row, and a second Select exchanges the numbers of the marked and the selected player.
void ShirtNumberEditPopupMenu::ProcessMenu(ControllerTable& pads) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive || !IsEditable()) return;
    const std::uint16_t keys = GetKeys(pads);
    if (keys & MenuItemControl::MenuKeyUp) CursorUp();
    if (keys & MenuItemControl::MenuKeyDown) CursorDown();
    if (keys & MenuItemControl::MenuKeyBack) {
        // Back first drops a mark. Only a further press closes the popup, and it is refused with a
        // sound if the back mode forbids it or the menu stack is empty.
        if (m_MarkedPlayer >= 0) {
            Unmark();
        } else if (m_BackMode != 0 || mStackPtr[m_StreamNumber] == 0) {
            TriggerSFX(3);
        } else {
            Unmark();
            m_State = kClosing;
            PostClose(this, true, true);
        }
        return;
    }
    if (m_pSelected == nullptr) return;
    // This comes before the Select handling, so a number stepped in the same pass is the one that
    // takes part in an exchange.
    m_pSelected->Execute(pads);
    if (m_pFormation != nullptr) {
        m_pFormation->SetMarkedPlayer(RowPlayerId(m_pSelected));
        // The markers are rebuilt after the row has handled the keys, so they pick up the new
        // number.
        if (keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) m_pFormation->SetupMarkers();
    }
    if (!(keys & MenuItemControl::MenuKeySelect)) return;
    if (m_MarkedPlayer < 0) {
        MarkSelected();
        if (m_pFormation != nullptr) m_pFormation->SetHighlightPlayer(short(m_MarkedPlayer));
        TriggerSFX(16);
        return;
    }
    auto* marked = static_cast<ShirtNumberItem*>(m_pMarkedRow);
    auto* selected = static_cast<ShirtNumberItem*>(m_pSelected);
    auto* a = const_cast<StaticPlayerData*>(marked != nullptr ? marked->GetPlayer() : nullptr);
    auto* b = const_cast<StaticPlayerData*>(selected->GetPlayer());
    if (a == nullptr || b == nullptr) return;
    // The numbers are equal when the marked row is selected again. The exchange then changes
    // nothing, and only the sound differs.
    const bool same = a->m_ShirtNumber == b->m_ShirtNumber;
    // No check for a free number is needed: exchanging 7 and 10 leaves the team with the same set
    // of numbers, so no new duplicate can arise.
    std::swap(a->m_ShirtNumber, b->m_ShirtNumber);
    marked->Update();
    selected->Update();
    Unmark();
    if (m_pFormation != nullptr && m_pTeam != nullptr) {
        m_pFormation->AnimateSwap(m_pTeam->GetPlayerIndex(a->m_PlayerId, false),
                                  m_pTeam->GetPlayerIndex(b->m_PlayerId, false));
        m_pFormation->SetupMarkers();
    }
    TriggerSFX(same ? 17 : 4);
}

// ----------------------------------------------------------- formation popup

FormationSelectionItem::FormationSelectionItem(TextID title, MenuItemControl* control, Availability isAvailable,
                                               TeamManager* team)
    : SelectionBase(title, control, isAvailable), m_pTeam(team) {
    SetInfo(&m_Info);
    if (team != nullptr) {
        const FormationSettings& f = team->GetFormation();
        // The entry starts on the catalogue formation with the team's three line counts. If the
        // catalogue has no match the pointer is null, and the entry shows a dash.
        m_pFormation = gFormationCatalogue.FindFormation(f.GetLineCount(0), f.GetLineCount(1), f.GetLineCount(2));
    }
}

UnicodeString FormationSelectionItem::FormationText(const Formation* formation) {
    char text[24] = "-";
    if (formation != nullptr)
        std::snprintf(text, sizeof text, "%d - %d - %d", int(formation->m_Defenders), int(formation->m_Midfielders),
                      int(formation->m_Attackers));
    return PopAsciiText(text);
}

// Moves to the neighbouring catalogue formation, or to the first one if the present formation is
// unknown. The team's settings are written before the display and the entries are refreshed, since
// both show what the team holds.
bool FormationSelectionItem::Step(bool next) {
    if (m_pTeam == nullptr) return false;
    const Formation* to = m_pFormation != nullptr ? gFormationCatalogue.GetAdjacentFormation(m_pFormation, next)
                                                  : gFormationCatalogue.GetFormation(0);
    if (to == nullptr) return false;
    m_pFormation = to;
    m_pTeam->GetFormation().SetFormation(to);
    if (m_pDisplay != nullptr) {
        m_pDisplay->UpdatePositions(8);
        m_pDisplay->SetupMarkers();
    }
    // The line entries show the new formation's lines.
    if (Menu* popup = GetParent())
        for (MenuItem* it = popup->FirstItem(); it != nullptr; it = it->m_pNext) it->Update();
    return true;
}

void FormationSelectionItem::Update() {
    m_ValueString.SetString(FormationText(m_pFormation));
    m_ValueString.Setup();
    SelectionBase::Update();
}

void FormationSelectionItem::DisplayCurrentItem(MenuGraphicList& list) {
    PopPlaceValue(*this, m_ValueString);
    list.Add(&m_ValueString);
}

SubFormationSelectionItem::SubFormationSelectionItem(TextID title, MenuItemControl* control, Availability isAvailable,
                                                     TeamManager* team, int line)
    : SelectionBase(title, control, isAvailable), m_pTeam(team), m_Line(line) {
    SetInfo(&m_Info);
    m_Marker.SetLabel("line_edit_marker");
}

// Changes the shape of one line. Nothing is kept in the entry: Update reads the line back from the
// team, which is why a new formation chosen in the entry above shows up here as well.
bool SubFormationSelectionItem::Step(bool next) {
    if (m_pTeam == nullptr) return false;
    FormationSettings& formation = m_pTeam->GetFormation();
    const SubFormation* current = formation.GetSubFormation(m_Line);
    const SubFormation* to = current != nullptr ? gFormationCatalogue.GetAdjacentSubFormation(current, next) : nullptr;
    // Getting the same shape back means there is no alternative, and it is reported as no change.
    if (to == nullptr || to == current) return false;
    formation.SetSubFormation(to, m_Line);
    Update();
    if (m_pDisplay != nullptr) m_pDisplay->UpdatePositions(8);
    return true;
}

void SubFormationSelectionItem::Update() {
    const SubFormation* sub = m_pTeam != nullptr ? m_pTeam->GetFormation().GetSubFormation(m_Line) : nullptr;
    // The line's players by kind: 0 wide back, 1 central, 2 pushed up.
    char text[16] = "-";
    if (sub != nullptr) {
        int n = 0;
        // Writes one digit per player and stops at the first unused place: flags 0, 1, 1, 0 become
        // "0110". The limit of 14 leaves room in the buffer for the terminator, and the digit is
        // right only for flags from 0 to 9.
        for (int i = 0; i < SubFormation::kFlags && sub->m_Flags[i] != SubFormation::kNoPlayer && n < 14; ++i)
            text[n++] = char('0' + sub->m_Flags[i]);
        text[n] = '\0';
    }
    m_ValueString.SetString(PopAsciiText(text));
    m_ValueString.Setup();
    SelectionBase::Update();
}

void SubFormationSelectionItem::DisplayCurrentItem(MenuGraphicList& list) {
    PopPlaceValue(*this, m_ValueString);
    m_Marker.SetPosition(m_ValueString.m_Position.x - 0.02f, m_ValueString.m_Position.y);
    if (m_Marker.GetGraphic() != nullptr) list.Add(&m_Marker);
    list.Add(&m_ValueString);
}

StrategySelectionItem::StrategySelectionItem(TextID title, MenuItemControl* control, Availability isAvailable,
                                             TeamManager* team)
    : SelectionBase(title, control, isAvailable), m_pTeam(team) {
    SetInfo(&m_Info);
}

const char* StrategySelectionItem::LabelOf(int strategy) {
    // Labels and the texts in TextOf are both indexed by the strategy number, so the two tables
    // must be changed together, along with the limits in Step.
    static const char* const kLabels[6] = {"ss5", "ss3", "ss6", "ss4", "ss1", "ss2"};
    return strategy >= 0 && strategy < 6 ? kLabels[strategy] : nullptr;
}

TextID StrategySelectionItem::TextOf(int strategy) {
    static const TextID kTexts[6] = {23, 25, 26, 24, 27, 28};
    return strategy >= 0 && strategy < 6 ? kTexts[strategy] : 0;
}

bool StrategySelectionItem::Step(bool next) {
    if (m_pTeam == nullptr) return false;
    const int strategy = m_pTeam->GetStrategy();
    // The six strategies form a ring: next after 5 is 0, and previous before 0 is 5.
    m_pTeam->SetStrategy(next ? (strategy >= 5 ? 0 : strategy + 1) : (strategy <= 0 ? 5 : strategy - 1));
    Update();
    return true;
}

void StrategySelectionItem::Update() {
    // Without a team the strategy is -1, which has no text, so the entry shows "Error".
    const int strategy = m_pTeam != nullptr ? m_pTeam->GetStrategy() : -1;
    if (TextOf(strategy) != 0) m_ValueString.SetText(TextOf(strategy));
    else m_ValueString.SetString(PopAsciiText("Error"));
    m_ValueString.Setup();
    m_Label.SetLabel(LabelOf(strategy));
    SelectionBase::Update();
}

void StrategySelectionItem::DisplayCurrentItem(MenuGraphicList& list) {
    PopPlaceValue(*this, m_ValueString);
    if (m_Label.GetGraphic() != nullptr) {
        m_Label.SetPosition(m_ValueString.m_Position.x - 0.035f, m_ValueString.m_Position.y);
        list.Add(&m_Label);
    }
    list.Add(&m_ValueString);
}

TeamFormationPopupMenu::TeamFormationPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                               TeamManager* team)
    : PopupMenu(title, control, isAvailable, "DefaultPopupMenu"), m_pTeam(team) {
    SetInfo(&m_Info);
}

void TeamFormationPopupMenu::ReadDefaultValues(const XmlNode* node) {
    PopupMenu::ReadDefaultValues(node);
    // Scales the spacing left by the base call, so the base call has to come first.
    m_LineSpacing *= PopkEntrySpacing;
}

void TeamFormationPopupMenu::DisplayMenu() {
    PopFormatEntries(*this);
    PopupMenu::DisplayMenu();
}

void TeamFormationPopupMenu::Setup() {
    PopupMenu::Setup();
    DeleteAllItems();
    // The display is fetched before the entries are built, because they are given the pointer as
    // they are created.
    if (TeamManagementMenu* screen = PopScreenOf(GetParent())) m_pDisplay = screen->GetFormationDisplay();
    auto* formation = new FormationSelectionItem(PopkFormationTitle, m_pControl, m_IsAvailable, m_pTeam);
    formation->SetFormationDisplay(m_pDisplay);
    AddItem(formation);
    const int lines[3] = {2, 1, 0};
    for (int line : lines) {
        // Only the first of the three line entries has a title; the other two stand untitled
        // beneath it, as one group.
        auto* entry = new SubFormationSelectionItem(line == 2 ? PopkLinesTitle : kEmptyText, m_pControl, m_IsAvailable,
                                                    m_pTeam, line);
        entry->SetFormationDisplay(m_pDisplay);
        AddItem(entry);
    }
    AddItem(new StrategySelectionItem(PopkStrategyTitle, m_pControl, m_IsAvailable, m_pTeam));
    // The entries are updated once they are all in place, which fills in their first values.
    for (MenuItem* it = m_pFirstItem; it != nullptr; it = it->m_pNext) {
        it->SetEditable(true);
        it->Update();
    }
}

void TeamFormationPopupMenu::Open() {
    PopupMenu::Open();
    HideCursor();
    if (GetParent() != nullptr) GetParent()->HideCursor();
    // This popup's cursor is shown last, after the screen's has been hidden, so that one cursor is
    // left visible. Close gives the screen its cursor back.
    ShowCursor();
}

void TeamFormationPopupMenu::Close() {
    PopupMenu::Close();
    if (GetParent() != nullptr) GetParent()->ShowCursor();
    // The next opening starts at the formation entry again.
    if (m_pFirstItem != nullptr) SetSelected(m_pFirstItem);
}

void TeamFormationPopupMenu::Exit() {
    // During a match the match is told on leaving, once for the whole visit, whether or not
    // anything was changed.
    if (!PopOutOfMatch() && m_pTeam != nullptr) MatchQuery::NotifyFormationChanged(gMatchManager.GetTeamSide(m_pTeam));
    PopupMenu::Exit();
    DeleteAllItems();
}

void TeamFormationPopupMenu::ProcessMenu(ControllerTable& pads) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive || !IsEditable()) return;
    const std::uint16_t keys = GetKeys(pads);
    const bool network = TeamManagementMenu::NetworkClosed();
    // A network closure takes the same way out as Back, but without the conditions on back mode
    // and menu stack.
    if (((keys & MenuItemControl::MenuKeyBack) && m_BackMode == 0 && mStackPtr[m_StreamNumber] > 0) || network) {
        m_State = kClosing;
        TriggerCloseTransition(false);
        PostClose(this, true, true);
        return;
    }
    if (keys & MenuItemControl::MenuKeyUp) CursorUp();
    if (keys & MenuItemControl::MenuKeyDown) CursorDown();
    if (m_pSelected != nullptr && m_State != kClosing) m_pSelected->Execute(pads);
}
