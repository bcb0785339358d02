// The scrolling tables: the scroll bar beside a table's rows, the simple
// table that selects whole rows, and the sortable statistics table.
#include "foundation/Controller.h"
#include "foundation/XmlNode.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/StatsRecords.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/records/SeasonAdmin.h"
#include "menuframework/MenuItemControl.h"
#include "menuframework/TablePopupMenu.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cstdio>

// ------------------------------------------------ TablePopupMenuWithScrollBar

TablePopupMenuWithScrollBar::TablePopupMenuWithScrollBar(TextID title, MenuItemControl* control,
                                                         Availability isAvailable, bool header, unsigned char cols)
    : TablePopupMenu(title, control, isAvailable, header, cols) {
    ConstructBar();
}

TablePopupMenuWithScrollBar::TablePopupMenuWithScrollBar(TextID title, MenuItemControl* control,
                                                         Availability isAvailable, bool header,
                                                         unsigned short numRows, unsigned char cols)
    : TablePopupMenu(title, control, isAvailable, header, numRows, cols) {
    ConstructBar();
}

// Only the record is set here, after the base constructor has run; scrollBar stays null until
// Setup or Open builds it, so the methods that touch the bar have to cope with null.
void TablePopupMenuWithScrollBar::ConstructBar() { SetInfo(&m_Info); }

TablePopupMenuWithScrollBar::~TablePopupMenuWithScrollBar() { delete scrollBar; }

void TablePopupMenuWithScrollBar::ReadDefaultValues(const XmlNode* node) {
    TablePopupMenu::ReadDefaultValues(node);
    if (node == nullptr) return;
    if (const XmlNode* at = MenuChildNamed(node, "SCROLLBAR_POSITION")) scrollBarPosition.Read(at);
    MenuGraphic::ReadValue(MenuChildNamed(node, "SCROLLBAR_WIDTH"), "FLOAT", scrollBarWidth);
    // A colour is taken only when all four numbers parse; otherwise the member keeps its earlier
    // value. Red lands in the lowest byte and alpha in the highest: "255, 128, 0, 255" gives
    // 0xFF0080FF. Each number is cut to eight bits, so 256 counts as 0.
    const auto colour = [node](const char* key, std::uint32_t& into) {
        const XmlNode* c = MenuChildNamed(MenuChildNamed(node, key), "COLOUR");
        int r = 0, g = 0, b = 0, a = 0;
        if (c != nullptr && std::sscanf(c->NodeValue(), "%d, %d, %d, %d", &r, &g, &b, &a) == 4)
            into = std::uint32_t(r & 0xFF) | std::uint32_t(g & 0xFF) << 8 | std::uint32_t(b & 0xFF) << 16 |
                   std::uint32_t(a & 0xFF) << 24;
    };
    colour("SCROLLBAR_COLOUR1", activeColour);
    colour("SCROLLBAR_COLOUR2", greyedColour);
}

// Builds the bar anew from the data rows n and the visible data rows v, both without the header.
// Later row changes do not reach the bar until this runs again, since UpdateScrollBar only places
// and colours it.
void TablePopupMenuWithScrollBar::RecreateScrollBar() {
    delete scrollBar;
    scrollBar = nullptr;
    // This default is shared by all scroll bars: a table constructed later starts with this width
    // unless its own layout gives one.
    ScrollBar::m_defaultVerticalWidth = scrollBarWidth;
    const int header = hasHeader ? 1 : 0;
    const int n = int(GetNumRows()) - header;
    const int v = int(numDisplayRows) - header;
    auto* bar = new ScrollBar(this, n, v);
    bar->m_Info = MenuGraphicIds::Record(MenuGraphicIds::kScrollBarListView);
    const float s = m_LineSpacing;
    // Everything fits: the bar gets one step per visible row at plain line spacing, so the track
    // spans v lines less the inset.
    if (n <= v) {
        bar->visibleCount = v;
        bar->itemCount = v - 1;
        bar->spacing = s;
    } else if (n == v + 1) {
        // With a single hidden row the general formula below would round v * 1 / n down to 0, so
        // this case has fixed counts and a spacing of four thirds of the window's height.
        bar->itemCount = 2;
        bar->visibleCount = 1;
        bar->spacing = s * float(v) * 4.0f / 3.0f;
    } else {
        // The items are the possible scroll steps, n - v. For n = 30 and v = 10 that is 20 items,
        // 10 * 20 / 30 = 6 of them visible, and a spacing of 10 / 6 lines, so the track again
        // covers ten lines. The lower bound of 1 keeps the next division from dividing by zero.
        bar->itemCount = n - v;
        bar->visibleCount = std::max(1, v * (n - v) / n);
        bar->spacing = s * float(v) / float(bar->visibleCount);
    }
    // Needs the count and spacing chosen above, and is set before Setup runs on the bar.
    bar->trackLength = bar->spacing * float(bar->visibleCount) - ScrollBar::kTrackInset;
    bar->Setup();
    bar->SetWH(scrollBarWidth, bar->Height());
    // The member must be set before the update, which returns at once while it is null.
    scrollBar = bar;
    UpdateScrollBar();
}

// Brings the bar in line with topRow and greyedOut, so it has to follow each change of either. The
// whole topRow is handed over, not the difference from the last call.
void TablePopupMenuWithScrollBar::UpdateScrollBar() {
    if (scrollBar == nullptr) return;
    scrollBar->SetXY(scrollBarPosition.x, scrollBarPosition.y);
    scrollBar->MoveDown(topRow);
    scrollBar->m_Colour = greyedOut ? greyedColour : activeColour;
}

// The flag is kept even when there is no bar; RecreateScrollBar applies it through its closing
// update.
void TablePopupMenuWithScrollBar::SetScrollBarGreyedOut(bool on) {
    greyedOut = on ? 1 : 0;
    UpdateScrollBar();
}

void TablePopupMenuWithScrollBar::Setup() {
    TablePopupMenu::Setup();
    RecreateScrollBar();
}

// The bar is rebuilt although Setup already made one, so that rows added or deleted in between
// count in its size.
void TablePopupMenuWithScrollBar::Open() {
    TablePopupMenu::Open();
    RecreateScrollBar();
    SetScrollBarGreyedOut(false);
}

// The bar is not deleted here, only put in its grey colour; Exit and the destructor delete it.
void TablePopupMenuWithScrollBar::Close() {
    PopupMenu::Close();
    SetScrollBarGreyedOut(true);
}

void TablePopupMenuWithScrollBar::ProcessMenu(ControllerTable& pads) {
    // The keys are sampled before the base class handles the frame, because that handling can
    // change the state tested here. The bar is updated afterwards, when topRow has its new value.
    const std::uint16_t keys = m_InputDelay == 0 && m_State == kActive ? GetKeys(pads) : 0;
    TablePopupMenu::ProcessMenu(pads);
    if (keys & (MenuItemControl::MenuKeyUp | MenuItemControl::MenuKeyDown)) UpdateScrollBar();
}

void TablePopupMenuWithScrollBar::DisplayMenu() {
    PopupMenu::DisplayMenu();
    if (scrollBar != nullptr) m_Graphics.Add(scrollBar);
}

void TablePopupMenuWithScrollBar::Exit() {
    TablePopupMenu::Exit();
    delete scrollBar;
    // Cleared so that the destructor does not delete the bar twice and DisplayMenu does not add a
    // deleted one.
    scrollBar = nullptr;
}

// ------------------------------------------- SimpleTablePopupMenuWithScrollBar

SimpleTablePopupMenuWithScrollBar::SimpleTablePopupMenuWithScrollBar(TextID title, MenuItemControl* control,
                                                                     Availability isAvailable, bool header,
                                                                     unsigned short numRows, unsigned char cols)
    : TablePopupMenuWithScrollBar(title, control, isAvailable, header, numRows, cols) {
    ConstructSimple();
}

SimpleTablePopupMenuWithScrollBar::SimpleTablePopupMenuWithScrollBar(TextID title, MenuItemControl* control,
                                                                     Availability isAvailable, bool header,
                                                                     unsigned char cols)
    : TablePopupMenuWithScrollBar(title, control, isAvailable, header, cols) {
    ConstructSimple();
}

void SimpleTablePopupMenuWithScrollBar::ConstructSimple() {
    SetInfo(&m_Info);
    // With a header, row 0 is never a target of the up search, and the selection starts at row 1.
    // This relies on hasHeader having been set by the base constructor.
    firstDataRow = hasHeader ? 1 : 0;
    selectedRow = static_cast<std::uint16_t>(firstDataRow);
    m_Options &= ~kWrap;
}

// The cell in column 0 stands for its whole row. Without an availability call-back no row is
// acceptable, so Open then finds nothing to select and asks for the table to close.
bool SimpleTablePopupMenuWithScrollBar::RowAcceptable(int row) {
    TableMenuItem* first = GetTableMenuItem(static_cast<unsigned short>(row), 0);
    return first != nullptr && m_IsAvailable != nullptr && m_IsAvailable(first);
}

// A rowLimit other than 0 is itself the last row, whatever the table's size; 0 means no limit. An
// empty table without a limit answers -1.
int SimpleTablePopupMenuWithScrollBar::LastSelectableRow() const {
    return rowLimit != 0 ? rowLimit : int(GetNumRows()) - 1;
}

// Looks upwards for the nearest acceptable row, passing over refused ones and stopping at
// firstDataRow. When there is none, selection and window stay as they were and the caller gets
// false, which Open and ReOpen use to decide on closing.
bool SimpleTablePopupMenuWithScrollBar::MoveSelectionUp() {
    const std::uint16_t was = selectedRow;
    int row = selectedRow;
    bool found = false;
    while (row > firstDataRow) {
        --row;
        if (RowAcceptable(row)) {
            found = true;
            break;
        }
    }
    if (!found) {
        selectedRow = was;
        TriggerSFX(3);
        return false;
    }
    selectedRow = static_cast<std::uint16_t>(row);
    // The header covers the window's first line, so the first data row in view is topRow +
    // firstDataRow. With a header, topRow 4 and new row 4, 4 < 5 scrolls to topRow 3, where row 4
    // sits just below the header.
    while (topRow > 0 && int(selectedRow) < int(topRow) + firstDataRow) {
        --topRow;
        UpdateScrollBar();
    }
    SetSelected(selectedRow, 0);
    TriggerSFX(1);
    LogRow(selectedRow);
    return true;
}

bool SimpleTablePopupMenuWithScrollBar::MoveSelectionDown() {
    const std::uint16_t was = selectedRow;
    const int last = LastSelectableRow();
    int row = selectedRow;
    bool found = false;
    while (row < last) {
        ++row;
        if (RowAcceptable(row)) {
            found = true;
            break;
        }
    }
    if (!found) {
        if (was != last && GetNumRows() > numDisplayRows)
            topRow = static_cast<std::uint16_t>(GetNumRows() - numDisplayRows - 1);
        selectedRow = was;
        TriggerSFX(3);
        return false;
    }
    selectedRow = static_cast<std::uint16_t>(row);
    // The last row in view is topRow + numDisplayRows - 1. With ten display rows and topRow 0,
    // choosing row 10 scrolls one step, to topRow 1. Passing over refused rows can take several
    // steps.
    while (int(topRow) + int(numDisplayRows) - 1 < int(selectedRow)) {
        ++topRow;
        UpdateScrollBar();
    }
    SetSelected(selectedRow, 0);
    TriggerSFX(1);
    LogRow(selectedRow);
    return true;
}

// Does nothing unless all three conditions hold. Since closing by Select clears cursorMode, a
// later call cannot close the table a second time.
void SimpleTablePopupMenuWithScrollBar::CloseBack() {
    if (m_BackMode == 0 && mStackPtr[m_StreamNumber] > 0 && cursorMode) CloseBackwards();
}

// Scrolls only downwards: with ten rows in view, topRow 0 and row 14 selected, topRow becomes 5
// and row 14 is the last line. A selection above the window is left to the caller.
void SimpleTablePopupMenuWithScrollBar::KeepSelectionInWindow() {
    const int w = std::min<int>(numDisplayRows, GetNumRows());
    if (int(selectedRow) + 1 > int(topRow) + w) {
        topRow = static_cast<std::uint16_t>(selectedRow + 1 - w);
        UpdateScrollBar();
    }
}

void SimpleTablePopupMenuWithScrollBar::ProcessMenu(ControllerTable& pads) {
    // One key is handled per frame, in the order of the tests below, so Back wins over Select and
    // Select over movement.
    if (!FrameGate()) return;
    const std::uint16_t keys = GetKeys(pads);
    ShowCursor();
    if (keys & MenuItemControl::MenuKeyBack) {
        CloseBack();
    } else if (keys & MenuItemControl::MenuKeySelect) {
        auto* cell = GetTableMenuItem(selectedRow, 0);
        if (selectCallback != nullptr && cell != nullptr) selectCallback(cell);
        // The call-back has already run, so a change it makes to closeOnSelect counts here. With
        // closeOnSelect at 0 the table stays open after reporting.
        if (closeOnSelect && m_BackMode == 0 && mStackPtr[m_StreamNumber] > 0 && cursorMode) {
            if (m_OnClose != nullptr) m_OnClose(this);
            mStaticAnimManager.RemoveMenu(this);
            m_State = kClosing;
            PostClose(this, true, false);
            cursorMode = 0;
            if (m_OnClose != nullptr) m_OnClose(this);
        }
    } else if (keys & MenuItemControl::MenuKeyUp) {
        MoveSelectionUp();
    } else if (keys & MenuItemControl::MenuKeyDown) {
        MoveSelectionDown();
    } else if ((keys & MenuItemControl::MenuKeyPageSearchUp) && pageKeys) {
        // A page is the window without its header, cut short at the first data row. With ten
        // display rows and a header, row 15 goes to 6 and row 4 goes to 1, a step of only 3.
        const int p = std::min<int>(int(numDisplayRows) - firstDataRow, int(selectedRow) - firstDataRow);
        if (p > 0) {
            selectedRow = static_cast<std::uint16_t>(selectedRow - p);
            if (selectedRow <= topRow) {
                topRow = static_cast<std::uint16_t>(std::max(0, int(selectedRow) - firstDataRow));
                UpdateScrollBar();
            }
            SetSelected(selectedRow, 0);
            TriggerSFX(1);
            LogRow(selectedRow);
        }
    } else if ((keys & MenuItemControl::MenuKeyPageSearchDown) && pageKeys) {
        const int m = rowLimit != 0 ? rowLimit : int(GetNumRows());
        // Without a rowLimit the step ends at the last row: for 30 rows, ten display rows and a
        // header, row 25 moves min(9, 4) = 4 rows to 29. A step of 0 does nothing, not even a
        // sound.
        const int p = std::min<int>(int(numDisplayRows) - firstDataRow, m - int(selectedRow) - 1);
        if (p > 0) {
            selectedRow = static_cast<std::uint16_t>(selectedRow + p);
            KeepSelectionInWindow();
            SetSelected(selectedRow, 0);
            TriggerSFX(1);
            LogRow(selectedRow);
        }
    } else if (keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) {
        // Sideways keys do nothing in a row list.
    } else if (forwardKeys && m_pParent != nullptr) {
        // Reached when no branch above took the keys, which includes frames without any key and
        // page keys while pageKeys is 0.
        m_pParent->ProcessMenu(pads);
    }
}

void SimpleTablePopupMenuWithScrollBar::Open() {
    TablePopupMenuWithScrollBar::Open();
    // Must come before the clamp below, where an empty table would give -1, stored as row 65535.
    if (GetNumRows() == 0) {
        CloseBack();
        return;
    }
    selectedRow = static_cast<std::uint16_t>(std::min<int>(selectedRow, GetNumRows() - 1));
    // The remembered row is kept if still acceptable; otherwise the search goes down first and up
    // only if that fails. Both searches play their usual sounds.
    if (!RowAcceptable(selectedRow) && !MoveSelectionDown() && !MoveSelectionUp()) {
        CloseBack();
        return;
    }
    KeepSelectionInWindow();
    if (TableMenuItem* cell = GetTableMenuItem(selectedRow, 0)) {
        MenuItem* previous = m_pSelected;
        m_pSelected = cell;
        m_Cursor.Update(previous, cell);
    }
    cursorDirty = 0;
}

void SimpleTablePopupMenuWithScrollBar::ReOpen() {
    Menu::ReOpen();
    // Availability can have changed while another menu was open, so the selected row is checked
    // again.
    if (!RowAcceptable(selectedRow) && !MoveSelectionDown() && !MoveSelectionUp()) {
        TriggerSFX(0);
        CloseBack();
    }
}

// For use after the rows have changed: if the table shrank from 20 rows to 12, selected row 19
// becomes 11. The value of dirty is stored after SetSelected, so it is what remains in
// cursorDirty.
void SimpleTablePopupMenuWithScrollBar::RefreshSelectedRow(bool dirty) {
    const int last = LastSelectableRow();
    if (last < 0) return;
    selectedRow = static_cast<std::uint16_t>(std::min<int>(selectedRow, last));
    while (int(topRow) + int(numDisplayRows) - 1 < int(selectedRow)) {
        ++topRow;
        UpdateScrollBar();
    }
    SetSelected(selectedRow, 0);
    cursorDirty = dirty ? 1 : 0;
}

// ---------------------------------------------------- SortableTablePopupMenu

SortableTablePopupMenu::SortableTablePopupMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                               bool header, unsigned short numRows, unsigned char cols)
    : TablePopupMenu(title, control, isAvailable, header, numRows, cols) {
    SetInfo(&m_Info);
}

SortableTablePopupMenu::StatString::StatString(const UnicodeString& text) : MenuString(text) {
    m_Info = MenuGraphicIds::Record(MenuGraphicIds::kStatString);
}

// Moves graphics, not cells: rows A, B, C become B, C, empty. The walk must go from the top down
// so that each target has already given up its own graphic. Release comes before SetMenuGraphic,
// so one cell owns the graphic at a time. All rows must have the same number of columns.
void SortableTablePopupMenu::ScrollUp() {
    if (rows.empty()) return;
    for (TableMenuItem* cell : rows.front()) cell->SetMenuGraphic(static_cast<MenuGraphic*>(nullptr));
    for (std::size_t r = 0; r + 1 < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            TableMenuItem* below = rows[r + 1][c];
            auto* graphic = below->contentIsItem ? nullptr : static_cast<MenuGraphic*>(below->Release());
            rows[r][c]->SetMenuGraphic(graphic);
        }
}

// The mirror of ScrollUp, so the walk runs from the last row upwards: A, B, C become empty, A, B.
void SortableTablePopupMenu::ScrollDown() {
    if (rows.empty()) return;
    for (TableMenuItem* cell : rows.back()) cell->SetMenuGraphic(static_cast<MenuGraphic*>(nullptr));
    for (std::size_t r = rows.size() - 1; r > 0; --r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            TableMenuItem* above = rows[r - 1][c];
            auto* graphic = above->contentIsItem ? nullptr : static_cast<MenuGraphic*>(above->Release());
            rows[r][c]->SetMenuGraphic(graphic);
        }
}

// Sorts ascending; with kSkill it reads the default ability number 26.
SortableTablePopupMenu::SortStats::SortStats(StatsDatabase* db, Stat which) : database(db), stat(which) {}

SortableTablePopupMenu::SortStats::SortStats(StatsDatabase* db, Stat which, bool down)
    : database(db), stat(which), descending(down ? 1 : 0) {}

// The argument's type picks the constructor: a plain 5 sorts by ability number 5, whereas kAge,
// also 5, sorts by age.
SortableTablePopupMenu::SortStats::SortStats(StatsDatabase* db, SkillType which, bool down)
    : database(db), stat(kSkill), skill(which), descending(down ? 1 : 0) {}

// Answers false only for a statistic it does not handle. A missing database or record still
// answers true with key 0, so such players compare as if their value were 0.
bool SortableTablePopupMenu::SortStats::Key(short player, long& key) const {
    key = 0;
    if (database == nullptr) return true;
    switch (stat) {
    case kValue: key = long(std::int32_t(database->GetPlayerValue(player))); return true;
    case kRating:
        if (const AbilityStats* a = database->GetPlayerAbilityStats(player)) key = long(a->GetRating());
        return true;
    case kPosition:
        if (const AbilityStats* a = database->GetPlayerAbilityStats(player)) key = a->m_Bytes[0];
        return true;
    case kFoot:
        // Only the lowest flag bit counts, so this splits the players into two groups, each
        // ordered by the tie field.
        if (const PlayerStats* p = database->GetPlayerStats(player)) key = p->GetFlags() & 1;
        return true;
    case kAge: {
        const SeasonAdmin* season = gpSeason != nullptr ? gpSeason : &gSeason;
        if (const PlayerStats* p = database->GetPlayerStats(player))
            key = p->GetAge(static_cast<unsigned short>(season->GetCurrentDate()));
        return true;
    }
    case kSkill:
        // An ability number past the record's values has no key.
        if (skill >= 0 && skill < AbilityStats::kStats)
            if (const AbilityStats* a = database->GetPlayerAbilityStats(player)) key = a->Stats()[skill];
        return true;
    case kTransferStatus:
        if (TransfersMarket* market = TransfersMarket::GetInstance())
            key = market->m_manager.GetPlayerTransferStatus(player);
        return true;
    default: return false;
    }
}

// Compares as a number, not as text; a player without a record gets 0.
short SortableTablePopupMenu::SortStats::TieField(short player) const {
    const PlayerStats* p = database != nullptr ? database->GetPlayerStats(player) : nullptr;
    return p != nullptr ? static_cast<short>(p->GetSurname()) : short(0);
}

bool SortableTablePopupMenu::SortStats::operator()(const short& a, const short& b) const {
    if (stat != kNone) {
        long ka = 0, kb = 0;
        // False for both argument orders makes the players equivalent, which keeps the ordering
        // strict.
        if (!Key(a, ka) || !Key(b, kb)) return false;
        if (ka != kb) {
            // The age runs the other way: descending puts the younger first.
            const bool down = stat == kAge ? !descending : descending != 0;
            // With descending set, ratings 80 and 75 put 80 first, but ages 18 and 30 put 18
            // first.
            return down ? ka > kb : ka < kb;
        }
    }
    // Ties run ascending whatever the direction of the sort, and with kNone this is the whole
    // comparison.
    return TieField(a) < TieField(b);
}
