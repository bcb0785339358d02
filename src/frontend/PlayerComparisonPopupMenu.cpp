/*
 * Shows the abilities of two players side by side, one page of rows at a time. The owning list
 * hands over the pair through SetPlayers, and the rows read it back from their parent popup when
 * they update, so a new pair shows its figures only after the rows are built again.
 * ReadDefaultValues must run before Setup, because the row texts copy their look from the strings
 * it reads. Setup and each page turn rebuild the rows, and Exit deletes them. The extended popup
 * changes only the page layout, through Init and AbilityOfRow.
 */
#include "frontend/PlayerComparisonPopupMenu.h"

#include "foundation/XmlNode.h"
#include "frontend/PlayerListPopupMenu.h"
#include "frontend/TeamManagementMenu.h"
#include "gamedata/StaticTeamData.h"
#include "menuframework/MenuItemControl.h"

#include <cstdio>

const MenuInfo PlayerComparisonMenuItem::m_Info(325, &MenuItem::m_Info);
const MenuInfo PlayerComparisonPopupMenu::m_Info(326, &PopupMenu::m_Info);
const MenuInfo ExtendedPlayerComparisonPopupMenu::m_Info(327, &PlayerComparisonPopupMenu::m_Info);

namespace {

// Indexed by ability number, so the order must follow the player's stats: ability 2 is named by
// text 554.
constexpr TextID CmpkAbilityNames[26] = {558, 559, 554, 555, 560, 561, 562, 563, 564, 556, 557, 567, 568,
                                      569, 565, 574, 571, 570, 572, 566, 573, 575, 815, 816, 817, 818};
// One line of ability numbers per page. 26 leaves the row blank and 1000 makes it the yes/no row,
// so page 4 ends with the yes/no row and a blank one.
constexpr int CmpkPageRows[5][6] = {
    {0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}, {12, 13, 14, 15, 16, 17}, {18, 20, 21, 19, 1000, 26},
    {22, 23, 24, 25, 26, 26}};
constexpr TextID CmpkYesNoLabel = 477;
constexpr TextID CmpkNoText = 641;
constexpr TextID CmpkYesText = 642;
// Inclusive: 84 stays white, 85 is highlighted.
constexpr int CmpkHighlightFrom = 85;

UnicodeString CmpAscii(const char* text) {
    UnicodeString out;
    out.BuildFromAsciiString(text);
    return out;
}

// A missing node or key leaves the string as it was.
void CmpReadString(const XmlNode* node, const char* key, MenuString& out) {
    if (const XmlNode* at = node != nullptr ? node->SelectSingleNode(key) : nullptr) out.Read(at);
}

}  // namespace

TextID GetAbilityNameText(int ability) { return ability >= 0 && ability < 26 ? CmpkAbilityNames[ability] : 0; }

// ---------------------------------------------------- PlayerComparisonMenuItem

PlayerComparisonMenuItem::PlayerComparisonMenuItem(MenuItemControl* control, Availability isAvailable, int)
    : MenuItem(kEmptyText, control, isAvailable) {
    SetInfo(&m_Info);
}

// Copies the look and keeps the format's x as an offset from the row. Its y is not kept, since
// Display puts the text on the row's own line.
void PlayerComparisonMenuItem::SetStatNameFormat(MenuString& format) {
    m_StatName.Format(format);
    m_StatNameX = format.m_Position.x;
}
void PlayerComparisonMenuItem::SetRatingOneFormat(MenuString& format) {
    m_RatingOne.Format(format);
    m_RatingOneX = format.m_Position.x;
}
void PlayerComparisonMenuItem::SetRatingTwoFormat(MenuString& format) {
    m_RatingTwo.Format(format);
    m_RatingTwoX = format.m_Position.x;
}

// Fills the three texts from the parent's players. A missing first player shows "-" and a missing
// second one a blank, which is the case when the marked player is compared with himself.
void PlayerComparisonMenuItem::Update() {
    const auto* popup = static_cast<const PlayerComparisonPopupMenu*>(GetParent());
    const StaticPlayerData* first = popup != nullptr ? popup->First() : nullptr;
    const StaticPlayerData* second = popup != nullptr ? popup->Second() : nullptr;
    // Blank and yes/no rows leave these at 0, so the colour choice at the end gives them white.
    int values[2] = {0, 0};
    if (m_Ability == kEmptyRow) {
        m_StatName.ResetString();
        m_RatingOne.ResetString();
        m_RatingTwo.ResetString();
    } else if (m_Ability == kTextRow || m_TextRow) {
        // Nothing here clears the flag again, so a row that has once been the yes/no row stays so
        // for other abilities. Page turns are unaffected because they make new rows.
        m_TextRow = 1;
        m_StatName.SetText(CmpkYesNoLabel);
        const auto yesNo = [](const StaticPlayerData* p) { return GetText(p->m_PreferredFoot == 0 ? CmpkNoText : CmpkYesText); };
        m_RatingOne.SetString(first != nullptr ? yesNo(first) : CmpAscii("-"));
        m_RatingTwo.SetString(second != nullptr ? yesNo(second) : CmpAscii(" "));
    } else {
        m_StatName.SetText(GetAbilityNameText(m_Ability));
        const auto value = [this](const StaticPlayerData* p) { return p->GetStat(m_Ability); };
        char text[8];
        values[0] = first != nullptr ? value(first) : 0;
        std::snprintf(text, sizeof text, "%d", values[0]);
        m_RatingOne.SetString(first != nullptr ? CmpAscii(text) : CmpAscii("-"));
        values[1] = second != nullptr ? value(second) : 0;
        std::snprintf(text, sizeof text, "%d", values[1]);
        m_RatingTwo.SetString(second != nullptr ? CmpAscii(text) : CmpAscii(" "));
    }
    m_RatingOne.m_Colour = values[0] >= CmpkHighlightFrom ? PlayerListColours::kHighlight : PlayerListColours::kWhite;
    m_RatingTwo.m_Colour = values[1] >= CmpkHighlightFrom ? PlayerListColours::kHighlight : PlayerListColours::kWhite;
    m_StatName.Setup();
    m_RatingOne.Setup();
    m_RatingTwo.Setup();
}

void PlayerComparisonMenuItem::Display(MenuGraphicList& list) {
    m_StatName.SetPosition(m_X + m_StatNameX, m_Y);
    m_RatingOne.SetPosition(m_X + m_RatingOneX, m_Y);
    m_RatingTwo.SetPosition(m_X + m_RatingTwoX, m_Y);
    list.Add(&m_StatName);
    list.Add(&m_RatingOne);
    list.Add(&m_RatingTwo);
}

// A row has no value to change, so left and right only give the sound that also marks the first
// and last page.
void PlayerComparisonMenuItem::Execute(ControllerTable& pads) {
    if (ReadParentKeys(pads) & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) TriggerSFX(3);
}

// --------------------------------------------------- PlayerComparisonPopupMenu

PlayerComparisonPopupMenu::PlayerComparisonPopupMenu(TextID title, MenuItemControl* control,
                                                     Availability isAvailable, const char* layoutName)
    : PopupMenu(title, control, isAvailable, layoutName) {
    SetInfo(&m_Info);
    for (MenuString* s : {&m_PageString, &m_NameOne, &m_NameTwo, &m_TeamName, &m_Heading})
        s->RemoveFlag(MenuGraphic::kOwnsChildren);
    // Inside this constructor the call reaches this class's Init even for a derived popup, which
    // therefore has to call its own Init again.
    Init();
}

// The line and page counts must agree with the bounds in AbilityOfRow.
void PlayerComparisonPopupMenu::Init() {
    m_WindowLines = 6;
    m_Page = 1;
    m_Pages = 5;
    m_pFirst = m_pSecond = nullptr;
    SetInTransition("fade_in_transition");
    SetOutTransition("fade_out_transition");
}

// Null when there is no parent or it is not a player list, so callers have to test the result.
PlayerListPopupMenu* PlayerComparisonPopupMenu::List() const {
    Menu* parent = GetParent();
    return parent != nullptr && parent->IsA(PlayerListPopupMenu::m_Info.GetId())
               ? static_cast<PlayerListPopupMenu*>(parent)
               : nullptr;
}

void PlayerComparisonPopupMenu::Setup() {
    PopupMenu::Setup();
    m_Page = 1;
    m_Heading.SetText(TeamManagementMenu::kCompareText);
    m_Heading.Setup();
    m_pCursorName = "textcursor";
    m_Cursor.Set(m_pCursorName);
    UpdateItems();
}

void PlayerComparisonPopupMenu::Exit() {
    PopupMenu::Exit();
    DeleteAllItems();
}

// STATNAME, RATINGONE and RATINGTWO are patterns only: CreateItems copies them into the rows and
// DisplayMenu does not show them.
void PlayerComparisonPopupMenu::ReadDefaultValues(const XmlNode* node) {
    PopupMenu::ReadDefaultValues(node);
    CmpReadString(node, "STATNAME", m_StatName);
    CmpReadString(node, "RATINGONE", m_RatingOne);
    CmpReadString(node, "RATINGTWO", m_RatingTwo);
    CmpReadString(node, "TEAMNAME", m_TeamName);
    CmpReadString(node, "STATS", m_Heading);
    CmpReadString(node, "NAMEONE", m_NameOne);
    CmpReadString(node, "NAMETWO", m_NameTwo);
    CmpReadString(node, "PAGENO", m_PageString);
}

// Pages count from 1 and rows from 0: page 4, row 3 gives ability 19. Anything outside the table
// is a blank row.
int PlayerComparisonPopupMenu::AbilityOfRow(int page, int row) const {
    if (page < 1 || page > 5 || row < 0 || row >= 6) return PlayerComparisonMenuItem::kEmptyRow;
    return CmpkPageRows[page - 1][row];
}

void PlayerComparisonPopupMenu::CreateItems() {
    DeleteAllItems();
    for (int i = 0; i < m_WindowLines; ++i) {
        auto* row = new PlayerComparisonMenuItem(m_pControl, m_IsAvailable, i);
        AddItem(row);
        // Update comes last in this sequence: it finds the players through the parent and needs
        // the ability and the formats in place.
        row->SetAbility(AbilityOfRow(m_Page, i));
        row->SetStatNameFormat(m_StatName);
        row->SetRatingOneFormat(m_RatingOne);
        row->SetRatingTwoFormat(m_RatingTwo);
        row->Update();
    }
}

void PlayerComparisonPopupMenu::UpdateItems() {
    CreateItems();
    char text[24];
    std::snprintf(text, sizeof text, "%d / %d", int(m_Page), int(m_Pages));
    m_PageString.SetString(CmpAscii(text));
    m_PageString.Setup();
}

UnicodeString PlayerComparisonPopupMenu::ShortName(const StaticPlayerData& player) {
    const UnicodeString first(player.m_FirstName);
    const UnicodeString surname(player.m_Surname);
    if (first.GetLength() == 0) return surname;
    UnicodeString out;
    out.AppendChar(player.m_FirstName[0]);
    // A player with a first name but no surname gets the letter alone, without the dot.
    if (surname.GetLength() > 0) out.Append(".");
    out.Append(surname);
    return out;
}

// Keeps the pointers, so the players must outlive their showing here. Only the name texts change
// at once; the caller rebuilds the rows for the figures.
void PlayerComparisonPopupMenu::SetPlayers(const StaticPlayerData* first, const StaticPlayerData* second) {
    m_pFirst = first;
    m_pSecond = second;
    m_NameOne.SetString(first != nullptr ? ShortName(*first) : CmpAscii("-"));
    m_NameTwo.SetString(second != nullptr ? ShortName(*second) : CmpAscii("-"));
    m_NameOne.Setup();
    m_NameTwo.Setup();
}

void PlayerComparisonPopupMenu::ProcessMenu(ControllerTable& pads) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive || !IsEditable()) return;
    const std::uint16_t keys = GetKeys(pads);
    PlayerListPopupMenu* list = List();
    const bool network = m_State != kClosing && TeamManagementMenu::NetworkClosed();
    // Leaving this way also drops the mark in the list, so the next comparison starts with a new
    // player.
    if ((keys & (MenuItemControl::MenuKeyBack | MenuItemControl::MenuKeySpecialFunction2)) || network) {
        if (list != nullptr) list->Unmark();
        m_State = kClosing;
        PostClose(this, false, true);
        return;
    }
    // The list moves its own cursor and passes the new pair back through OpenComparison. The page
    // stays the same, so only the rows are rebuilt. If both keys are down, up wins.
    if ((keys & (MenuItemControl::MenuKeyUp | MenuItemControl::MenuKeyDown)) && list != nullptr) {
        (keys & MenuItemControl::MenuKeyUp) ? list->CursorUp() : list->CursorDown();
        list->OpenComparison();
        CreateItems();
    }
    // Pages do not wrap: at either end the page stays and sound 3 replaces sound 2.
    if (keys & MenuItemControl::MenuKeyLeft) {
        if (m_Page <= 1) {
            TriggerSFX(3);
        } else {
            --m_Page;
            UpdateItems();
            TriggerSFX(2);
        }
    }
    if (keys & MenuItemControl::MenuKeyRight) {
        if (m_Page >= m_Pages) {
            TriggerSFX(3);
        } else {
            ++m_Page;
            UpdateItems();
            TriggerSFX(2);
        }
    }
    // Closes without Unmark, unlike Back, so the marked player stays marked in the list.
    if (keys & MenuItemControl::MenuKeySelect) {
        m_State = kClosing;
        PostClose(this, false, true);
    }
}

void PlayerComparisonPopupMenu::DisplayMenu() {
    PopupMenu::DisplayMenu();
    for (MenuString* s : {&m_PageString, &m_NameOne, &m_NameTwo, &m_TeamName, &m_Heading}) m_Graphics.Add(s);
}

// -------------------------------------------- ExtendedPlayerComparisonPopupMenu

ExtendedPlayerComparisonPopupMenu::ExtendedPlayerComparisonPopupMenu(TextID title, MenuItemControl* control,
                                                                     Availability isAvailable,
                                                                     const char* layoutName)
    : PlayerComparisonPopupMenu(title, control, isAvailable, "PlayerComparisonPopupMenu") {
    SetInfo(&m_Info);
    // The base was given a fixed layout name; the caller's name takes its place here.
    m_pXmlName = layoutName;
    Init();
}

// The base Init sets six lines and five pages, so the larger layout has to be set after it.
void ExtendedPlayerComparisonPopupMenu::Init() {
    PlayerComparisonPopupMenu::Init();
    m_Pages = 2;
    m_WindowLines = 13;
}

// Runs straight through the 26 abilities: page 1 shows 0-12, and page 2, row 0 gives 13. There is
// no yes/no row.
int ExtendedPlayerComparisonPopupMenu::AbilityOfRow(int page, int row) const {
    if (page < 1 || page > 2 || row < 0 || row >= 13) return PlayerComparisonMenuItem::kEmptyRow;
    return (page - 1) * 13 + row;
}

void ExtendedPlayerComparisonPopupMenu::CreateItems() { PlayerComparisonPopupMenu::CreateItems(); }
void ExtendedPlayerComparisonPopupMenu::UpdateItems() { PlayerComparisonPopupMenu::UpdateItems(); }
