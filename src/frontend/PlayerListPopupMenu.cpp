/*
 * Lists a team's players in a popup with a list cursor, one markable player and side popups that
 * follow the cursor. Rows are built in squad order, and RefreshItems later gives the rows the
 * players now at their index. Keys pass from ProcessMenu to ProcessListKeys, which moves the
 * cursor, marks a player or fills and opens the comparison. The mark lives in an id, a row pointer
 * and a cursor marker, which Unmark clears together. Setup makes the side popups and Exit deletes
 * them, so the two must pair. A variant picks one player and asks for confirmation, and a
 * selection item switches between popups.
 */
#include "frontend/PlayerListPopupMenu.h"

#include "foundation/XmlNode.h"
#include "frontend/MenuClassNames.h"
#include "frontend/PlayerComparisonPopupMenu.h"
#include "frontend/TeamManagementMenu.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TeamManager.h"
#include "gamedata/records/PlayerMatchStats.h"
#include "menuframework/MenuItemControl.h"
#include "menuframework/MenusModuleImports.h"
#include "menuframework/ScrollBar.h"
#include "menuframework/special/FormationDisplayMarkers.h"

#include <algorithm>
#include <cstdio>

const MenuInfo PlayerMenuItem::m_Info(320, &MenuItem::m_Info);
const MenuInfo LineupPlayerItem::m_Info(321, &PlayerMenuItem::m_Info);
const MenuInfo PlayerListPopupMenu::m_Info(322, &PopupMenu::m_Info);
const MenuInfo PlayerSelectPopupMenu::m_Info(323, &PlayerListPopupMenu::m_Info);
const MenuInfo PopupMenuSelectionItem::m_Info(324, &SelectionItem::m_Info);

namespace {

// Runs during static initialisation, so the layouts can name these classes. The second name is
// registered only if the first registration returns true.
const bool s_PlayerListNames = MenuClassNames::Register(&PlayerListPopupMenu::m_Info, "PlayerListPopupMenu") &&
                               MenuClassNames::Register(&PlayerSelectPopupMenu::m_Info, "PlayerSelectPopupMenu");

using namespace PlayerListColours;

// Indexed by GetAbilityPosition, as are the badge colours below. The ids are not in sequence:
// index 3 is text 580 and index 4 is 579.
constexpr TextID ListkPositionNames[6] = {576, 577, 578, 580, 579, 581};
constexpr std::uint32_t ListkBadgeColours[6] = {Rgba(204, 102, 0), Rgba(102, 153, 0), Rgba(102, 153, 0),
                                            Rgba(44, 87, 131), Rgba(44, 87, 131), Rgba(0, 39, 79)};
constexpr TextID ListkComparisonTitle = 5;
constexpr TextID ListkReplaceNoneText = 1530;
constexpr TextID ListkReplaceText = 1531;
constexpr float ListkRowIconDrop = 0.0275f;

bool ListInFrontEnd() { return Menu::m_IsOutGame; }

UnicodeString ListNumberText(int value, const char* suffix = "") {
    char text[16];
    std::snprintf(text, sizeof text, "%d%s", value, suffix);
    UnicodeString out;
    out.BuildFromAsciiString(text);
    return out;
}

void ListSetString(MenuString& string, const UnicodeString& text, std::uint32_t colour) {
    string.SetString(text);
    string.m_Colour = colour;
    string.Setup();
}

// The player's match record (null in the front end or without one).
const PlayerMatchStats* ListMatchRecord(const TeamManager* team, short id) {
    return team != nullptr && !ListInFrontEnd() ? team->GetPlayerData(id) : nullptr;
}

// One count of either type is enough. Without a record the player does not count as sent off.
bool ListSentOff(const PlayerMatchStats* record) {
    return record != nullptr && record->GetStatByType(3) + record->GetStatByType(4) > 0;
}

// The menus module's side popups, while a linked module defines them.
using ListSidePopupConstructor = Menu* (*)(MenuItemControl*, MenuItem::Availability, TeamManager*);
using ListSetPlayerIdFunction = void (*)(Menu*, int);
using ListCreateTableFunction = void (*)(Menu*, bool);

// Null when the module does not define the name, so the popup is then simply absent. The cast
// turns off type checking: the signature above must match the module's function exactly.
Menu* ListConstructSidePopup(const char* name, MenuItemControl* control, MenuItem::Availability available,
                         TeamManager* team) {
    const auto make = reinterpret_cast<ListSidePopupConstructor>(const_cast<void*>(MenusModuleImports::Find(name)));
    return make != nullptr ? make(control, available, team) : nullptr;
}

// The id is set before the table is made, so that the table is made for the new player. Each
// function is looked up on its own and skipped when it is not found.
void ListSidePopupShows(Menu* popup, const char* setName, const char* tableName, int id, bool refresh) {
    if (popup == nullptr) return;
    if (const auto set = reinterpret_cast<ListSetPlayerIdFunction>(const_cast<void*>(MenusModuleImports::Find(setName))))
        set(popup, id);
    if (const auto table =
            reinterpret_cast<ListCreateTableFunction>(const_cast<void*>(MenusModuleImports::Find(tableName))))
        table(popup, refresh);
}

void ListShowInfoPlayer(Menu* popup, int id, bool refresh) {
    ListSidePopupShows(popup, "PlayerInfoPopupMenu::SetPlayerId", "PlayerInfoPopupMenu::CreateTable", id, refresh);
}
// Uses the info popup's id setter but the season popup's own table function.
void ListShowSeasonPlayer(Menu* popup, int id) {
    ListSidePopupShows(popup, "PlayerInfoPopupMenu::SetPlayerId", "X5SeasonStatsPopupMenu::CreateTable", id, true);
}

void ListReadFormat(const XmlNode* node, const char* key, MenuString& format) {
    if (const XmlNode* at = node != nullptr ? node->SelectSingleNode(key) : nullptr) format.Read(at);
}

}  // namespace

// The clamp keeps the result between 1 and the number of line-up slots, so a size of 0 in the
// match data counts as 1.
int PlayersOnPitch() { return std::clamp<int>(gMatchData.m_LineupSize, 1, TeamManager::kLineupSlots); }

// ------------------------------------------------------------ PlayerMenuItem

PlayerMenuItem::PlayerMenuItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                               const StaticPlayerData* player, TeamManager* team, bool showShirtNumber)
    : MenuItem(title, control, isAvailable), m_pTeam(team), m_pPlayer(player), m_ShowShirtNumber(showShirtNumber) {
    SetInfo(&m_Info);
    m_Badge.RemoveFlag(MenuGraphic::kOwnsChildren);
}

// -1 stands for a row without a player; the list code tests for negative ids.
short PlayerMenuItem::GetPlayerId() const { return m_pPlayer != nullptr ? m_pPlayer->m_PlayerId : short(-1); }

// The x is kept as an offset from the row, which Display adds to m_X. The same holds for the other
// formats.
void PlayerMenuItem::SetPlayerNameFormat(MenuString& format) {
    m_Name.Format(format);
    m_NameX = format.m_Position.x;
}
void PlayerMenuItem::SetShirtNumberFormat(MenuString& format) {
    m_ShirtNumber.Format(format);
    m_ShirtNumberX = format.m_Position.x;
}
void PlayerMenuItem::SetPlayerTypeFormat(MenuString& format) {
    m_Badge.GetString().Format(format);
    m_Badge.GetString().m_Justification = MenuString::kCentre;
    m_BadgeX = format.m_Position.x;
}

// Without a player the texts stay as they were.
void PlayerMenuItem::Update() {
    if (m_pPlayer == nullptr) return;
    UnicodeString name;
    m_pPlayer->GetFullName(&name);
    ListSetString(m_Name, name, kWhite);
    ListSetString(m_ShirtNumber, ListNumberText(m_pPlayer->m_ShirtNumber), kWhite);
    const int type = m_pPlayer->GetAbilityPosition();
    // A position outside 0-5 would read past the two tables; the badge then keeps its earlier text
    // and colour.
    if (type >= 0 && type < 6) {
        m_Badge.GetString().SetText(ListkPositionNames[type]);
        m_Badge.SetBackgroundColour(ListkBadgeColours[type]);
    }
    m_Badge.GetString().m_Colour = kWhite;
    m_Badge.SetBackgroundWH(0.04f, 0.0275f);
    m_Badge.Setup();
}

// Leaves out the badge, whose text Update sets to white. StandardDisplay calls this on each
// drawing, so a colour put on the name or number elsewhere does not last.
void PlayerMenuItem::SetRowColour(std::uint32_t colour) {
    m_TitleString.m_Colour = colour;
    m_ValueString.m_Colour = colour;
    m_Name.m_Colour = colour;
    m_ShirtNumber.m_Colour = colour;
}

void PlayerMenuItem::Display(MenuGraphicList& list) {
    m_Name.SetPosition(m_X + m_NameX, m_Y);
    list.Add(&m_Name);
    m_Badge.SetPosition(m_X + m_BadgeX, m_Y);
    list.Add(&m_Badge);
    if (m_ShowShirtNumber) {
        m_ShirtNumber.SetPosition(m_X + m_ShirtNumberX, m_Y);
        list.Add(&m_ShirtNumber);
    }
}

void PlayerMenuItem::Execute(ControllerTable& pads) {
    const std::uint16_t keys = ReadParentKeys(pads);
    if (keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) TriggerSFX(3);
}

// ---------------------------------------------------------- LineupPlayerItem

LineupPlayerItem::LineupPlayerItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                                   const StaticPlayerData* player, TeamManager* team)
    : PlayerMenuItem(title, control, isAvailable, player, team, true) {
    SetInfo(&m_Info);
}

// The offset serves twice: Display puts the injury icon at the same x as the fitness figure.
void LineupPlayerItem::SetFitnessFormat(MenuString& format) {
    m_Fitness.Format(format);
    m_Unused.Format(format);
    m_FitnessX = format.m_Position.x;
}

void LineupPlayerItem::SetRatingFormat(MenuString& format) {
    m_Rating.Format(format);
    m_RatingX = format.m_Position.x;
}

bool LineupPlayerItem::InTakerList() const {
    return GetParent() != nullptr && GetParent()->IsA(TakerListPopupMenu::m_Info.GetId());
}

// Picks at most one state icon for the row, then decides whether the fitness figure shows. The
// tests run in order of weight, so the first that fits wins.
void LineupPlayerItem::Update() {
    PlayerMenuItem::Update();
    m_ShowFitness = false;
    if (m_pPlayer == nullptr) return;
    const short id = m_pPlayer->m_PlayerId;
    // The row may have been given another player since the last update, so the old icons are
    // removed before any is chosen.
    m_Card.SetLabel(nullptr);
    m_Injury.SetLabel(nullptr);
    m_Substitution.SetLabel(nullptr);
    const bool unavailable = m_pTeam != nullptr && m_pTeam->IsPlayerUnavailable(id);
    if (ListInFrontEnd()) {
        // Before a match, being unavailable comes ahead of being barred: a player who is both gets
        // the injury icon.
        if (unavailable)
            m_Injury.SetLabel("card_injury");
        else if (m_pTeam != nullptr && m_pTeam->IsPlayerBarredForNextMatch(id))
            m_Card.SetLabel("card_red");
    } else if (const SubstitutionRecord* record = m_pTeam != nullptr ? m_pTeam->FindSubstitution(id, false) : nullptr) {
        // A player in a substitution shows only the arrow icon: off when he is the one leaving,
        // otherwise on. The number and rating are blanked, and the early return leaves the fitness
        // figure switched off.
        m_Substitution.SetLabel(record->m_OffId == id ? "player_off" : "player_on");
        m_ShirtNumber.ResetString();
        m_Rating.ResetString();
        ListSetString(m_Rating, UnicodeString(), kWhite);
        return;
    } else if (unavailable) {
        m_Injury.SetLabel("card_injury");
    } else {
        // A sending-off hides the yellow card, which needs a count of exactly 1 for type 5.
        const PlayerMatchStats* stats = ListMatchRecord(m_pTeam, id);
        if (ListSentOff(stats))
            m_Card.SetLabel("card_red");
        else if (stats != nullptr && stats->GetStatByType(5) == 1)
            m_Card.SetLabel("card_yellow");
    }
    // Fitness is shown only during a match, for a player in one of the places on the pitch who is
    // not sent off, and not in the taker list. The index test also rejects -1, a player not found.
    if (!ListInFrontEnd() && m_pTeam != nullptr && m_pTeam->GetPlayerIndex(id, false) >= 0 &&
        m_pTeam->GetPlayerIndex(id, false) < PlayersOnPitch() && !ListSentOff(ListMatchRecord(m_pTeam, id)) &&
        !InTakerList()) {
        const int fitness = m_pTeam->GetPlayerFitnessPercent(id);
        // 39 is red, 40 to 79 take the substitutes' colour, and 80 upwards is white.
        const std::uint32_t colour = fitness < 40 ? kRed : fitness < 80 ? kSubstitute : kWhite;
        ListSetString(m_Fitness, ListNumberText(fitness, "%"), colour);
        m_ShowFitness = true;
    }
    // The rating is cut, not rounded, to hundreds: 8790 shows as 87.
    ListSetString(m_Rating, ListNumberText(int(m_pPlayer->m_Ability.GetRating() / 100)), kWhite);
}

void LineupPlayerItem::Display(MenuGraphicList& list) {
    PlayerMenuItem::Display(list);
    // An icon without a graphic is left out, so the labels that Update cleared draw nothing.
    const auto place = [&list](MenuGraphicInstance& icon, float x, float y) {
        if (icon.GetGraphic() == nullptr) return;
        icon.SetPosition(x, y);
        list.Add(&icon);
    };
    place(m_Card, m_X + m_CardX, m_Y - ListkRowIconDrop);
    m_Rating.SetPosition(m_X + m_RatingX, m_Y);
    list.Add(&m_Rating);
    place(m_Substitution, m_X + m_SubX, m_Y - 0.05f);
    place(m_Injury, m_X + m_FitnessX, m_Y - ListkRowIconDrop);
    // The flag dates from the last Update, while Available is asked now, so a player who has since
    // become unselectable loses the figure at once.
    if (m_ShowFitness && Available()) {
        m_Fitness.SetPosition(m_X + m_FitnessX, m_Y);
        list.Add(&m_Fitness);
    }
}

// ------------------------------------------------------- PlayerListPopupMenu

PlayerListPopupMenu::PlayerListPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                         TeamManager* team, const char* layoutName)
    : PopupMenu(title, control, isAvailable, layoutName), m_pTeam(team) {
    SetInfo(&m_Info);
    m_Options = 0;
    m_WindowLines = 11;
    m_Cursors.Set("listcursor", "markercursor");
    m_pCursorName = "listcursor";
    for (MenuString& format : m_Formats) format.RemoveFlag(MenuGraphic::kOwnsChildren);
}

// Exit deletes these too and sets them to null, so this only has work to do when the menu goes
// without an Exit since its last Setup.
PlayerListPopupMenu::~PlayerListPopupMenu() {
    delete m_pComparison;
    delete m_pInfoPopup;
    delete m_pSeasonStatsPopup;
}

void PlayerListPopupMenu::UsePlayer2Cursor() {
    m_Cursors.Set("listcursorp2", "markercursorp2");
    m_pCursorName = "listcursorp2";
}

void PlayerListPopupMenu::ReadDefaultValues(const XmlNode* node) {
    PopupMenu::ReadDefaultValues(node);
    ListReadFormat(node, "CARDPOS", m_Formats[kCard]);
    // A layout without SUBPOS puts the substitution icon at the card's position.
    if (node != nullptr && node->SelectSingleNode("SUBPOS") != nullptr)
        ListReadFormat(node, "SUBPOS", m_Formats[kSub]);
    else
        ListReadFormat(node, "CARDPOS", m_Formats[kSub]);
    ListReadFormat(node, "NAMEPOS", m_Formats[kName]);
    ListReadFormat(node, "SHIRTNUMPOS", m_Formats[kShirtNumber]);
    ListReadFormat(node, "FATIGUEPOS", m_Formats[kFatigue]);
    ListReadFormat(node, "PLAYERTYPEPOS", m_Formats[kPlayerType]);
    ListReadFormat(node, "PLAYERRATINGPOS", m_Formats[kRating]);
}

// Finds the team screen above the list, then makes and places the side popups. They are made only
// when missing, so a repeated Setup does not leak them.
void PlayerListPopupMenu::Setup() {
    PopupMenu::Setup();
    m_Cursors.SetMenu(this);
    m_Flags |= kNoWidestTitle;
    m_pScreen = nullptr;
    // Takes the nearest team screen among the ancestors. It stays null when the list is used
    // elsewhere, so users of m_pScreen have to test it.
    for (Menu* up = GetParent(); up != nullptr; up = up->GetParent())
        if (up->IsA(TeamManagementMenu::m_Info.GetId())) {
            m_pScreen = static_cast<TeamManagementMenu*>(up);
            break;
        }
    // This fixed place is used only without a team screen. With one, its positions are relative to
    // its window: a window at x 0.1 and a position of 0.05 give 0.15.
    NDCPoint comparisonAt(0.05f, 0.3f);
    NDCPoint infoAt = comparisonAt, seasonAt = comparisonAt;
    if (m_pScreen != nullptr) {
        const auto absolute = [this](const NDCPoint& p) {
            return NDCPoint(m_pScreen->m_WindowX + p.x, m_pScreen->m_WindowY + p.y);
        };
        comparisonAt = absolute(m_pScreen->ComparisonPos());
        infoAt = absolute(m_pScreen->PlayerInfoStart());
        seasonAt = absolute(m_pScreen->SeasonStatsStart());
    }
    if (m_pComparison == nullptr) {
        // Context 0 gets the six-row comparison, other contexts the thirteen-row one. The choice
        // holds until Exit deletes the popup.
        if (TeamManagementMenu::m_Context == 0)
            m_pComparison = new PlayerComparisonPopupMenu(ListkComparisonTitle, m_pControl, m_IsAvailable,
                                                          "PlayerComparisonPopupMenu");
        else
            m_pComparison = new ExtendedPlayerComparisonPopupMenu(ListkComparisonTitle, m_pControl, m_IsAvailable,
                                                                  "ExtendedPlayerComparisonPopupMenu");
        m_pComparison->SetParent(this);
        // The position was already made absolute above, so the parent's position must not be added
        // again.
        m_pComparison->positionRelativeToParent = 0;
    }
    m_pComparison->SetWindowXY(comparisonAt.x, comparisonAt.y);
    const int context = TeamManagementMenu::m_Context;
    // Contexts 1 to 3 have the info popup and context 1 the season popup as well. Either may still
    // be null afterwards, when the module does not supply it.
    if (context >= 1 && context <= 3 && m_pInfoPopup == nullptr) {
        m_pInfoPopup = ListConstructSidePopup("PlayerInfoPopupMenu::PlayerInfoPopupMenu", m_pControl, m_IsAvailable, m_pTeam);
        if (m_pInfoPopup != nullptr) {
            m_pInfoPopup->SetParent(this);
            m_pInfoPopup->SetWindowXY(infoAt.x, infoAt.y);
        }
    }
    if (context == 1 && m_pSeasonStatsPopup == nullptr) {
        m_pSeasonStatsPopup =
            ListConstructSidePopup("X5SeasonStatsPopupMenu::X5SeasonStatsPopupMenu", m_pControl, m_IsAvailable, m_pTeam);
        if (m_pSeasonStatsPopup != nullptr) {
            m_pSeasonStatsPopup->SetParent(this);
            m_pSeasonStatsPopup->SetWindowXY(seasonAt.x, seasonAt.y);
        }
    }
}

void PlayerListPopupMenu::FormatRow(PlayerMenuItem& row) {
    row.SetPlayerNameFormat(m_Formats[kName]);
    row.SetShirtNumberFormat(m_Formats[kShirtNumber]);
    row.SetPlayerTypeFormat(m_Formats[kPlayerType]);
}

void PlayerListPopupMenu::FormatLineupRow(LineupPlayerItem& row) {
    row.SetCardFormat(m_Formats[kCard]);
    FormatRow(row);
    row.SetFitnessFormat(m_Formats[kFatigue]);
    row.SetRatingFormat(m_Formats[kRating]);
    row.SetSubstitutionFormat(m_Formats[kSub]);
}

// Makes a row for each filled place among the first m_ListedCount of the squad; empty places get
// none. IsPlayerSelectable goes in as the availability test, so a row's state can change during
// the match without rebuilding the list.
void PlayerListPopupMenu::CreatePlayerItems() {
    if (m_pTeam == nullptr) return;
    for (int i = 0; i < m_ListedCount; ++i) {
        const StaticPlayerData* player = m_pTeam->GetPlayer(i, false);
        if (player == nullptr || player->IsEmpty()) continue;
        auto* row = new PlayerMenuItem(UnicodeString(), m_pControl, &IsPlayerSelectable, player, m_pTeam, true);
        AddItem(row);
        FormatRow(*row);
        row->Update();
    }
}

void PlayerListPopupMenu::RefreshItems() {
    int i = 0;
    for (MenuItem* it = m_pFirstItem; it != nullptr; it = it->m_pNext, ++i) {
        // Rows of other kinds are passed over but still advance the index.
        if (!it->IsA(PlayerMenuItem::m_Info.GetId()) && it->GetInfo() != &PlayerMenuItem::m_Info) continue;
        auto* row = static_cast<PlayerMenuItem*>(it);
        // The rows follow the squad order: after a swap the row at an index
        // shows the player now there.
        if (m_pTeam != nullptr) {
            const StaticPlayerData* player = m_pTeam->GetPlayer(i, false);
            // An empty or missing place leaves the row's previous player.
            if (player != nullptr && !player->IsEmpty()) row->SetPlayer(player);
        }
        // Compares the exact class, since the line-up formats need the members of
        // LineupPlayerItem.
        if (it->GetInfo() == &LineupPlayerItem::m_Info) FormatLineupRow(*static_cast<LineupPlayerItem*>(row));
        else FormatRow(*row);
        row->Update();
    }
}

// Follows the chain of class infos up to PlayerMenuItem, which makes the cast valid for derived
// rows too. A null row or one of another kind gives -1.
short PlayerListPopupMenu::RowPlayerId(const MenuItem* row) {
    if (row == nullptr) return -1;
    const MenuInfo* info = row->GetInfo();
    for (; info != nullptr; info = info->GetParent())
        if (info == &PlayerMenuItem::m_Info) return static_cast<const PlayerMenuItem*>(row)->GetPlayerId();
    return -1;
}

// During a match a player who has been taken off cannot be chosen. While his substitution is still
// pending he can. In the front end, or without a team, nothing is refused.
bool PlayerListPopupMenu::IsPlayerSelectable(MenuItem* item) {
    if (ListInFrontEnd() || item == nullptr) return true;
    // The cast needs the parent to be a player list, so this test may be given only to rows of
    // such lists.
    const auto* list = static_cast<PlayerListPopupMenu*>(item->GetParent());
    TeamManager* team = list != nullptr ? list->m_pTeam : nullptr;
    if (team == nullptr) return true;
    const short id = RowPlayerId(item);
    for (const SubstitutionRecord* record : team->GetRequestedSubstitutions())
        if (record != nullptr && record->m_OffId == id && !record->m_Pending) return false;
    return true;
}

void PlayerListPopupMenu::SetSelected(MenuItem* item) {
    PopupMenu::SetSelected(item);
    // Reads m_pSelected, not the argument, so the cursor goes to the row the base class has
    // settled on.
    m_Cursors.Update(m_pSelected);
    if (m_pSelected != nullptr) m_pSelected->Select();
}

void PlayerListPopupMenu::UpdateCursor() { m_Cursors.Update(m_pSelected); }

// The base class moves the selection first; the cursor and side popups then read the new
// m_pSelected. The comparison popup calls this as well, so the list follows while it is covered.
void PlayerListPopupMenu::CursorUp() {
    PopupMenu::CursorUp();
    m_Cursors.Update(m_pSelected);
    UpdateSidePopups();
}

void PlayerListPopupMenu::CursorDown() {
    PopupMenu::CursorDown();
    m_Cursors.Update(m_pSelected);
    UpdateSidePopups();
}

// With no player row selected, the popups are given -1.
void PlayerListPopupMenu::UpdateSidePopups() {
    const short id = RowPlayerId(m_pSelected);
    if (m_pSeasonStatsPopup != nullptr) ListShowSeasonPlayer(m_pSeasonStatsPopup, id);
    if (m_pInfoPopup != nullptr) ListShowInfoPlayer(m_pInfoPopup, id, true);
}

void PlayerListPopupMenu::SetCompareLegend(int drawType) {
    if (m_pScreen != nullptr) m_pScreen->SetCompareLegendDrawType(drawType);
}

// Forgets the compared and marked players and hides the marker. The comparison popup also calls
// this when it is left with Back.
void PlayerListPopupMenu::Unmark() {
    m_ComparedPlayer = -1;
    m_MarkedPlayer = -1;
    m_Cursors.HideMarker();
    // The row is updated before its pointer is dropped, as it cannot be reached through the mark
    // afterwards.
    if (m_pMarkedRow != nullptr) m_pMarkedRow->Update();
    m_pMarkedRow = nullptr;
    if (m_pSelected != nullptr) m_pSelected->Update();
    if (m_pFormation != nullptr) m_pFormation->SetHighlightSlot(-1);
}

// A selection that is not a player row gives -1, which the rest of the code reads as no mark.
void PlayerListPopupMenu::MarkSelected() {
    m_MarkedPlayer = RowPlayerId(m_pSelected);
    m_Cursors.ShowMarker(m_pSelected);
    m_pMarkedRow = m_pSelected;
}

// Only fills the comparison popup with the marked player and the one under the cursor; showing it
// is left to the caller. That lets the popup call this again on each cursor move while it is
// already open. False means there was nothing to compare.
bool PlayerListPopupMenu::OpenComparison() {
    if (m_pSelected == nullptr || m_MarkedPlayer < 0) return false;
    m_ComparedPlayer = RowPlayerId(m_pSelected);
    if (m_pComparison == nullptr || m_pTeam == nullptr) return false;
    // The entries by id: a player who has left the squad since he was
    // marked is missing, and shows as such.
    const auto byId = [this](std::int64_t id) -> const StaticPlayerData* {
        const int index = m_pTeam->GetPlayerIndex(short(id), true);
        return index >= 0 ? m_pTeam->GetPlayer(short(id)) : nullptr;
    };
    // Right after marking, the cursor is still on the marked player. The second place is then left
    // empty instead of showing him twice.
    if (m_ComparedPlayer == m_MarkedPlayer)
        m_pComparison->SetPlayers(byId(m_MarkedPlayer), nullptr);
    else
        m_pComparison->SetPlayers(byId(m_MarkedPlayer), byId(m_ComparedPlayer));
    return true;
}

// True tells the caller that the list has begun to close and must not read keys. The test for
// kClosing keeps the close from being started twice.
bool PlayerListPopupMenu::ClosedForNetwork() {
    if (m_State == kClosing || !TeamManagementMenu::NetworkClosed()) return false;
    if (m_pFormation != nullptr) m_pFormation->SetHighlightSlot(-1);
    Unmark();
    m_State = kClosing;
    PostClose(this, true, true);
    // Holds input back for as long as the transition runs, as ProcessMenu counts this down before
    // doing anything else.
    m_InputDelay = m_TransitionFrames;
    return true;
}

// True when the keys were passed on to the selected row, false when the list used them itself.
bool PlayerListPopupMenu::ProcessListKeys(ControllerTable& pads, std::uint16_t keys) {
    if (keys & MenuItemControl::MenuKeyBack) {
        // Back closes the list only when nobody is marked. With a marked player the first press
        // removes the mark and the second one closes.
        if (m_BackMode == 0 && mStackPtr[m_StreamNumber] > 0 && m_MarkedPlayer < 0) {
            m_State = kClosing;
            PostClose(this, true, true);
            m_InputDelay = m_TransitionFrames;
            return false;
        }
        if (m_pFormation != nullptr) m_pFormation->SetHighlightSlot(-1);
        Unmark();
        TriggerSFX(17);
        return false;
    }
    if (keys & MenuItemControl::MenuKeyUp) CursorUp();
    if (keys & MenuItemControl::MenuKeyDown) CursorDown();
    // Outside the test for up and down, so the formation follows the selection even when no cursor
    // key was pressed.
    if (m_pSelected != nullptr && m_pFormation != nullptr) m_pFormation->SetMarkedPlayer(RowPlayerId(m_pSelected));
    if (!(keys & MenuItemControl::MenuKeySpecialFunction2)) {
        if (m_pSelected != nullptr) m_pSelected->Execute(pads);
        return true;
    }
    // The first press marks the player under the cursor and at once compares him with himself;
    // moving inside the popup then changes the second player. If someone is already marked, the
    // mark stays and the current row is compared with it. An unavailable row is not marked, and
    // without a mark OpenComparison refuses.
    if (m_MarkedPlayer < 0 && m_pSelected != nullptr && m_pSelected->Available()) {
        MarkSelected();
        if (m_pFormation != nullptr) m_pFormation->SetMarkedPlayer(short(m_MarkedPlayer));
    }
    if (OpenComparison()) {
        PostOpen(m_pComparison, false, true);
        if (m_pSeasonStatsPopup != nullptr) {
            // The season popup stays up beside the comparison and is set to the marked player, not
            // the one under the cursor.
            static_cast<PopupMenu*>(m_pSeasonStatsPopup)->SetAlwaysDisplay(true);
            ListShowSeasonPlayer(m_pSeasonStatsPopup, int(m_MarkedPlayer));
        }
    }
    return false;
}

void PlayerListPopupMenu::ProcessMenu(ControllerTable& pads) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    // Comes before the IsEditable test, so a closed network shuts the list even while it is not
    // editable.
    if (ClosedForNetwork()) return;
    if (!IsEditable()) return;
    ProcessListKeys(pads, GetKeys(pads));
}

// Drops the mark and the cursors as soon as the close is posted, so the paths that close through
// here need not do it themselves.
void PlayerListPopupMenu::PostClose(Menu* target, bool afterTransition, bool playSound) {
    PopupMenu::PostClose(target, afterTransition, playSound);
    Unmark();
    m_Cursors.ResetCursors();
    if (m_pFormation != nullptr) {
        m_pFormation->SetHighlightSlot(-1);
        m_pFormation->SetMarkedSlot(-1);
    }
}

void PlayerListPopupMenu::Open() {
    PopupMenu::Open();
    // SetSelected below does not refresh the side popups, so they are given the first squad player
    // here. An empty squad gives -1.
    const StaticPlayerData* first = m_pTeam != nullptr ? m_pTeam->GetPlayer(0, false) : nullptr;
    const int id = first != nullptr ? first->m_PlayerId : -1;
    if (auto* info = static_cast<PopupMenu*>(m_pInfoPopup)) {
        info->SetAlwaysDisplay(true);
        ListShowInfoPlayer(info, id, false);
    }
    if (auto* season = static_cast<PopupMenu*>(m_pSeasonStatsPopup)) {
        season->SetAlwaysDisplay(true);
        ListShowSeasonPlayer(season, id);
    }
    SetSelected(m_pFirstItem);
}

void PlayerListPopupMenu::Close() {
    PopupMenu::Close();
    HideCursor();
    if (m_pInfoPopup != nullptr) m_pInfoPopup->SetAlwaysDisplayOff(0);
    if (m_pSeasonStatsPopup != nullptr) m_pSeasonStatsPopup->SetAlwaysDisplayOff(0);
    // Selects the first row while leaving m_pSelected alone.
    if (m_pFirstItem != nullptr) m_pFirstItem->Select();
}

// The pointer to the marked row is cleared before the rows go, as it would otherwise point to a
// deleted item. The popups are set to null so that Setup makes new ones.
void PlayerListPopupMenu::Exit() {
    PopupMenu::Exit();
    m_pMarkedRow = nullptr;
    m_ComparedPlayer = m_MarkedPlayer = -1;
    m_Cursors.ResetCursors();
    delete m_pComparison;
    m_pComparison = nullptr;
    for (Menu** side : {&m_pInfoPopup, &m_pSeasonStatsPopup}) {
        if (*side == nullptr) continue;
        // Has to come before the delete, since it is a call on the popup itself.
        if (static_cast<PopupMenu*>(*side)->alwaysDisplay) (*side)->SetAlwaysDisplayOff(0);
        delete *side;
        *side = nullptr;
    }
    DeleteAllItems();
}

void PlayerListPopupMenu::DisplayMenu() {
    PopupMenu::DisplayMenu();
    ViewPort* port = GetViewPort();
    if (port == nullptr) return;
    // m_Cursor's hidden flag governs the list cursor and the marker together.
    if (!(m_Cursor.m_Flags & MenuGraphic::kHidden)) port->Graphics().Add(&m_Cursors);
}

// Colours the rows from the team's present state, lets the base class place and draw them, and
// then fits the marker and cursor to the new places.
void PlayerListPopupMenu::StandardDisplay(ViewPort* viewport) {
    const int onPitch = PlayersOnPitch();
    for (MenuItem* it = m_pFirstItem; it != nullptr; it = it->m_pNext) {
        const short id = RowPlayerId(it);
        if (id < 0 || m_pTeam == nullptr) continue;
        auto* row = static_cast<PlayerMenuItem*>(it);
        const int index = m_pTeam->GetPlayerIndex(id, false);
        const SubstitutionRecord* record = ListInFrontEnd() ? nullptr : m_pTeam->FindSubstitution(id, false);
        std::uint32_t colour = kGrey;
        bool faded = false;
        // The first test that fits decides: on the pitch is white, or grey when not selectable; a
        // player in a substitution is white; the rest of the match squad has the substitutes'
        // colour; others stay grey.
        if (index >= 0 && index < onPitch) {
            colour = it->Available() ? kWhite : kGrey;
        } else if (record != nullptr) {
            colour = kWhite;
            // Only the player going off is faded; the one coming on keeps full white.
            faded = record->m_OffId == id;
        } else if (index >= 0 && index < (ListInFrontEnd() ? std::max(m_pTeam->GetMatchSquadSize(), onPitch)
                                                       : m_pTeam->GetMatchSquadSize())) {
            colour = kSubstitute;
        }
        // Replaces the top byte with 64 and keeps the colour below it: 0xffffffff becomes
        // 0x40ffffff.
        if (faded) colour = (colour & 0x00ffffffu) | (64u << 24);
        row->SetRowColour(colour);
    }
    PopupMenu::StandardDisplay(viewport);
    // The marker stays only while its row is in view.
    bool shown = false;
    for (MenuItem* it = FirstDisplayedItem(); it != nullptr; it = it->m_pNext) {
        // Tested before the break, so the last displayed row counts as in view.
        if (it == m_pMarkedRow) shown = true;
        if (it == LastDisplayedItem()) break;
    }
    if (m_pMarkedRow != nullptr && shown) m_Cursors.Marker().RemoveFlag(MenuGraphic::kHidden);
    else m_Cursors.Marker().SetFlag(MenuGraphic::kHidden);
    if (m_pMarkedRow != nullptr && shown) m_Cursors.Marker().MoveTo(m_pMarkedRow, m_pMarkedRow, 0);
    // The rows were placed again (the list may have scrolled): the cursor
    // follows its row.
    if (m_pSelected != nullptr) m_Cursors.ListCursor().MoveTo(m_pSelected, m_pSelected, 0);
}

// ------------------------------------------------------ PlayerSelectPopupMenu

PlayerSelectPopupMenu::PlayerSelectPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                             TeamManager* team)
    : PlayerListPopupMenu(title, control, isAvailable, team) {
    SetInfo(&m_Info);
    m_TeamName.RemoveFlag(MenuGraphic::kOwnsChildren);
}

// Exit deletes the confirmation but leaves the scroll bar, which lasts until the next Setup or
// this point.
PlayerSelectPopupMenu::~PlayerSelectPopupMenu() {
    delete m_pConfirm;
    delete m_pScrollBar;
}

void PlayerSelectPopupMenu::ReadDefaultValues(const XmlNode* node) {
    PlayerListPopupMenu::ReadDefaultValues(node);
    if (const XmlNode* at = node != nullptr ? node->SelectSingleNode("SCROLLBARPOSITION") : nullptr)
        m_ScrollBarPosition.Read(at);
    ListReadFormat(node, "TEAMNAMEPOS", m_TeamName);
}

// Old rows are deleted first, otherwise a second call would list the squad twice. A team without
// data leaves the title text unchanged.
void PlayerSelectPopupMenu::AddPlayersToMenu() {
    if (m_pTeam != nullptr && m_pTeam->GetTeamData() != nullptr)
        m_TeamName.SetString(UnicodeString(m_pTeam->GetTeamData()->m_FullName));
    m_TeamName.Setup();
    DeleteAllItems();
    CreatePlayerItems();
}

// Turns the list's size into the figures the bar is built with, where s is the line spacing. A
// list that fits, 8 items in 11 lines, gives 10, 11 and s. One hidden row, 12 in 11, gives 2, 1
// and about 14.67 s. Otherwise, 30 in 11: 19 are hidden, 11/30 of 19 is cut to 6, and the spacing
// becomes 11/6 s, so that six steps again span the eleven lines.
PlayerSelectPopupMenu::ScrollCounts PlayerSelectPopupMenu::ScrollCountsFor(int itemCount, int windowLines,
                                                                           float lineSpacing) {
    if (windowLines >= itemCount) return {windowLines - 1, windowLines, lineSpacing};
    if (itemCount - windowLines == 1) return {2, 1, lineSpacing * float(windowLines) * 1.3333334f};
    const int hidden = itemCount - windowLines;
    // Few lines over a long list round the visible count down to 0: at
    // least one, so that the spacing stays finite.
    const int visible = std::max(1, int(float(windowLines) / float(itemCount) * float(hidden)));
    return {hidden, visible, lineSpacing * (float(windowLines) / float(visible))};
}

void PlayerSelectPopupMenu::PlaceScrollBar() {
    if (m_pScrollBar == nullptr) return;
    // A top item that is not found would give a negative position, so it counts as 0.
    const int top = std::max(0, GetItemPositionInMenu(m_pTopItem));
    // Starts again from the layout position on each call, then steps down by the number of rows
    // scrolled past, so that moves do not add up.
    m_pScrollBar->SetXY(m_ScrollBarPosition.x, m_ScrollBarPosition.y);
    m_pScrollBar->MoveDown(top);
}

void PlayerSelectPopupMenu::Setup() {
    PlayerListPopupMenu::Setup();
    // The rows must exist before the bar is made, as its figures come from m_ItemCount.
    AddPlayersToMenu();
    delete m_pScrollBar;
    m_ScrollBarWidth = 0.014f;
    // A static of ScrollBar, so the width also applies to bars made later by other menus until one
    // sets it again.
    ScrollBar::m_defaultVerticalWidth = 0.014f;
    m_pScrollBar = new ScrollBar(this, m_ItemCount, m_WindowLines);
    // The bar was constructed with the plain counts; the scaled ones replace them here and must be
    // in place before its Setup.
    const ScrollCounts counts = ScrollCountsFor(m_ItemCount, m_WindowLines, m_LineSpacing);
    m_pScrollBar->itemCount = counts.itemCount;
    m_pScrollBar->visibleCount = counts.visibleCount;
    m_pScrollBar->spacing = counts.spacing;
    // The visible steps times their spacing, less the bar's width. With 30 items in 11 lines that
    // is eleven line spacings minus 0.014.
    m_pScrollBar->trackLength = counts.spacing * float(counts.visibleCount) - 0.014f;
    m_pScrollBar->Setup();
    m_pScrollBar->SetWH(0.014f, m_pScrollBar->m_Height);
    m_pScrollBar->m_Colour = kWhite;
    PlaceScrollBar();
}

void PlayerSelectPopupMenu::Exit() {
    PlayerListPopupMenu::Exit();
    delete m_pConfirm;
    m_pConfirm = nullptr;
}

void PlayerSelectPopupMenu::DisplayMenu() {
    PlayerListPopupMenu::DisplayMenu();
    if (m_pScrollBar != nullptr) m_Graphics.Add(m_pScrollBar);
    m_Graphics.Add(&m_TeamName);
}

// Takes the place of the base class's handling and does not call ProcessListKeys, so there is no
// marking or comparing in this list.
void PlayerSelectPopupMenu::ProcessMenu(ControllerTable& pads) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive || !IsEditable()) return;
    // An answer is dealt with before any keys are read, and the frame ends there.
    if (m_pConfirm != nullptr && m_pConfirm->answered) {
        if (m_pConfirm->YesSelected()) {
            // The selection has not moved since the question was asked, so it is still the player
            // named in it.
            m_ChosenPlayer = RowPlayerId(m_pSelected);
            m_State = kClosing;
            if (!alwaysDisplay) TriggerCloseTransition(true);
            PostClose(this, false, false);
            // After a yes the confirmation lives on until Exit. Clearing the answer keeps it from
            // being acted on again.
            m_pConfirm->answered = 0;
            m_pConfirm->answer = 0;
        } else {
            // Removed at once, because Select opens a question only while m_pConfirm is null.
            delete m_pConfirm;
            m_pConfirm = nullptr;
        }
        return;
    }
    const std::uint16_t keys = GetKeys(pads);
    if ((keys & MenuItemControl::MenuKeyBack) && m_BackMode == 0 && mStackPtr[m_StreamNumber] > 0 &&
        m_MarkedPlayer < 0) {
        Unmark();
        m_State = kClosing;
        PostClose(this, false, true);
        m_InputDelay = m_TransitionFrames;
        // Puts the selection back on the first row for the next opening. ResetCursors has to
        // follow, since SetSelected updates the cursor again.
        SetSelected(m_pFirstItem);
        m_Cursors.ResetCursors();
        return;
    }
    if (keys & (MenuItemControl::MenuKeyUp | MenuItemControl::MenuKeyDown)) {
        if (keys & MenuItemControl::MenuKeyUp) CursorUp();
        if (keys & MenuItemControl::MenuKeyDown) CursorDown();
        // Moving the cursor may have scrolled the list, so the bar is placed after it.
        PlaceScrollBar();
    }
    if ((keys & MenuItemControl::MenuKeySelect) && m_pSelected != nullptr && m_pConfirm == nullptr) {
        UnicodeString message = GetText(ListkReplaceNoneText);
        const auto surname = [](short id) {
            // An unknown id gives an empty string, so no null name reaches Replace.
            const unsigned short* name = gStatsDatabase.GetPlayerSurname(id);
            return name != nullptr ? UnicodeString(name) : UnicodeString();
        };
        using SelectedIdFunction = int (*)();
        const auto selected = reinterpret_cast<SelectedIdFunction>(
            const_cast<void*>(MenusModuleImports::Find("X5SelectPlayerMenu::GetSelectedId")));
        // Without the module's function, or when it returns -1, nobody is being replaced. The
        // first text then stays and %p2 is not filled in.
        const int replaced = selected != nullptr ? selected() : -1;
        if (replaced != -1) {
            message = GetText(ListkReplaceText);
            message.Replace("%p2", surname(short(replaced)));
        }
        message.Replace("%p1", surname(RowPlayerId(m_pSelected)));
        const unsigned short* team = gStatsDatabase.GetTeamTeamName(gMatchData.m_HomeTeam.m_TeamId);
        message.Replace("%t", team != nullptr ? UnicodeString(team) : UnicodeString());
        m_pConfirm = new ConfirmPopup(TextID(0), m_pControl, m_IsAvailable);
        m_pConfirm->SetParent(this);
        // The message is set before the popup is posted to open.
        m_pConfirm->message = message;
        m_pConfirm->positionRelativeToParent = 0;
        PostOpen(m_pConfirm, true, true);
    }
}

// ------------------------------------------------------ PopupMenuSelectionItem

PopupMenuSelectionItem::PopupMenuSelectionItem(TextID title, MenuItemControl* control, Availability isAvailable)
    : SelectionBase(title, control, isAvailable) {
    Construct();
}

PopupMenuSelectionItem::PopupMenuSelectionItem(const UnicodeString& title, MenuItemControl* control,
                                               Availability isAvailable)
    : SelectionBase(title, control, isAvailable) {
    Construct();
}

void PopupMenuSelectionItem::Construct() {
    SetInfo(&m_Info);
    // A starting text only: Update replaces it with the title of the current popup once there is
    // one.
    m_ValueString.SetText(364);
}

// Takes the first free place and returns false when all kMaxPopups are filled. The first popup
// added becomes the current one but is not shown until the item is first displayed.
bool PopupMenuSelectionItem::AddMenu(PopupMenu* popup) {
    for (int i = 0; i < kMaxPopups; ++i) {
        if (m_pMenus[i] != nullptr) continue;
        m_pMenus[i] = popup;
        // The item may not be in a menu yet, which would make this null; ShowMenu and
        // DisplayCurrentItem therefore set the parent again.
        if (popup != nullptr) popup->SetParent(GetParent());
        if (m_Count == 0) {
            m_pCurrent = popup;
            m_Index = i;
        }
        ++m_Count;
        return true;
    }
    return false;
}

// Wraps round: with three popups, index 2 goes to 0. False when there is nothing to switch to or
// the menu state is 1 or 2, in which case the current popup stays.
bool PopupMenuSelectionItem::Next() {
    if (m_Count <= 1 || Menu::mMenuState == 1 || Menu::mMenuState == 2) return false;
    const int next = (m_Index + 1) % m_Count;
    ShowMenu(m_pMenus[next]);
    m_Index = next;
    return true;
}

bool PopupMenuSelectionItem::Previous() {
    if (m_Count <= 1 || Menu::mMenuState == 1 || Menu::mMenuState == 2) return false;
    // Adding the count first keeps the value from going negative: with three popups, index 0 gives
    // (0 + 3 - 1) % 3 = 2.
    const int previous = (m_Index + m_Count - 1) % m_Count;
    ShowMenu(m_pMenus[previous]);
    m_Index = previous;
    return true;
}

// The old popup fades out and loses its always-display state while the new one is given it. A null
// popup changes nothing, so the current one stays up.
void PopupMenuSelectionItem::ShowMenu(PopupMenu* popup) {
    if (popup == nullptr) return;
    if (m_pCurrent != nullptr) {
        m_pCurrent->SetOutTransition("fade_out_transition");
        m_pCurrent->TriggerCloseTransition(true);
        m_pCurrent->SetAlwaysDisplayOff(0);
    }
    m_pCurrent = popup;
    if (popup->GetParent() == nullptr) popup->SetParent(GetParent());
    popup->SetInTransition("fade_in_transition");
    popup->SetAlwaysDisplay(true);
    // Brings the new popup's title into the value text.
    Update();
}

void PopupMenuSelectionItem::SelectPressed() {
    if (m_pCurrent == nullptr) return;
    m_pCurrent->Open();
    TriggerSFX(4);
}

void PopupMenuSelectionItem::Update() {
    if (m_pCurrent != nullptr) m_ValueString.SetString(m_pCurrent->GetTitleText());
    m_ValueString.Setup();
    const bool one = m_Count == 1;
    // With a single popup there is nothing to step through, so both arrows are hidden. They come
    // back once a second is added and Update runs.
    for (MenuGraphic* arrow : {static_cast<MenuGraphic*>(&leftArrow), static_cast<MenuGraphic*>(&rightArrow)})
        one ? arrow->SetFlag(MenuGraphic::kHidden) : arrow->RemoveFlag(MenuGraphic::kHidden);
    SelectionBase::Update();
}

float PopupMenuSelectionItem::RightWidth() { return m_ValueString.Width(); }

void PopupMenuSelectionItem::DisplayCurrentItem(MenuGraphicList& list) {
    SelectionBase::Update();
    m_ValueString.m_Justification = MenuString::kCentre;
    m_ValueString.SetPosition(valuePosition.x, valuePosition.y);
    list.Add(&m_ValueString);
    // Done at the first display and not in AddMenu, because by then the item belongs to its menu
    // and can pass on a real parent.
    if (!m_FirstDisplay) return;
    m_FirstDisplay = 0;
    if (m_pCurrent != nullptr) {
        m_pCurrent->SetParent(GetParent());
        m_pCurrent->SetAlwaysDisplay(true);
    }
    Update();
}

// Goes to the hidden popups as well, so that one shown later by Next or Previous already answers
// to the right controller.
void PopupMenuSelectionItem::SetControllerID(std::uint8_t id) {
    for (PopupMenu* popup : m_pMenus)
        if (popup != nullptr) popup->SetControllerID(id);
}
