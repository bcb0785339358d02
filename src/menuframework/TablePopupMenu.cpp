/*
 * Builds menus laid out as a grid of cells, where a cell owns one graphic or one nested menu
 * entry. The column count must be set before rows are made, since a row gets one cell per column.
 * Cells are held both in the rows and in the menu's item list, so bulk deletion unlinks the list
 * first. ProcessMenu turns keys into a new selection or scroll position; StandardDisplay then
 * places and draws the cells from that state, and cursorDirty tells it to move the cursor once the
 * cells are in place.
 */
#include "menuframework/TablePopupMenu.h"

#include "foundation/Controller.h"
#include "foundation/References.h"
#include "foundation/XmlNode.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/StatsRecords.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/records/SeasonAdmin.h"
#include "menuframework/MenuItemControl.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const MenuInfo TableMenuItem::m_Info(MenuIds::kTableMenuItem, &MenuItem::m_Info);
const MenuInfo TablePopupMenu::m_Info(MenuIds::kTablePopupMenu, &PopupMenu::m_Info);
// The scrolling tables' records name the popup as their parent.
const MenuInfo TablePopupMenuWithScrollBar::m_Info(MenuIds::kTablePopupMenuWithScrollBar, &PopupMenu::m_Info);
const MenuInfo SimpleTablePopupMenuWithScrollBar::m_Info(MenuIds::kSimpleTablePopupMenuWithScrollBar,
                                                          &PopupMenu::m_Info);
const MenuInfo SortableTablePopupMenu::m_Info(MenuIds::kSortableTablePopupMenu, &TablePopupMenu::m_Info);

namespace {

unsigned long TableBlank() { return static_cast<unsigned long>(kvoVBlankCount()); }

// Given to each cell in MakeRow as its availability test, so a cell counts as available whatever
// it holds.
bool CellAlwaysAvailable(MenuItem*) { return true; }

bool IsStringGraphic(const MenuGraphic* g) { return g != nullptr && g->IsA(MenuGraphicIds::kString); }

}  // namespace

// ------------------------------------------------------------ TableMenuItem

TableMenuItem::TableMenuItem(TextID title, MenuItemControl* control, Availability isAvailable)
    : MenuItem(title, control, isAvailable) {
    SetInfo(&m_Info);
}

TableMenuItem::~TableMenuItem() { DeleteContent(); }

// The content is an untyped pointer, so contentIsItem decides which type it is deleted through.
// The flag must match the pointer at this moment.
void TableMenuItem::DeleteContent() {
    if (content == nullptr) return;
    if (contentIsItem) delete static_cast<MenuItem*>(content);
    else delete static_cast<MenuGraphic*>(content);
    // Cleared so that the destructor, or the next replacement, does not free the same content
    // again.
    content = nullptr;
}

// Passes ownership to the caller: with the pointer cleared, the cell no longer frees the content.
void* TableMenuItem::Release() {
    void* was = content;
    content = nullptr;
    return was;
}

void TableMenuItem::SetMenuGraphic(MenuGraphic* graphic) {
    // Setting the graphic the cell already holds must not free it. The old content goes before
    // contentIsItem changes, because DeleteContent reads the flag to know what it is freeing.
    if (graphic != content) DeleteContent();
    content = graphic;
    contentIsItem = 0;
}

void TableMenuItem::SetMenuGraphic(MenuItem* item) {
    if (item != content) DeleteContent();
    content = item;
    contentIsItem = 1;
}

// A nested entry answers with its title and a string graphic with itself. Other graphics and an
// empty cell give null, so callers have to test the result.
MenuString* TableMenuItem::Text() {
    if (content == nullptr) return nullptr;
    if (contentIsItem) return &Item()->GetTitleString();
    MenuGraphic* g = Graphic();
    return IsStringGraphic(g) ? static_cast<MenuString*>(g) : nullptr;
}

void TableMenuItem::SetColour(std::uint32_t rgba) {
    if (MenuString* text = Text()) text->m_Colour = rgba;
}

void TableMenuItem::Format(MenuString& format) {
    // Nested entries are left alone here, although Text would return their title; SetColour does
    // reach that title.
    if (!contentIsItem)
        if (MenuString* text = Text()) text->Format(format);
}

void TableMenuItem::Execute(ControllerTable& pads) {
    const std::uint16_t keys = ReadParentKeys(pads);
    // A nested entry sees only frames with left or right pressed, the keys that change a value in
    // place.
    if (!(keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight))) return;
    if (content == nullptr) return;
    if (contentIsItem) Item()->Execute(pads);
    else TriggerSFX(3);
}

// Moves the content to the cell's position, so it has to run after m_X and m_Y are set and before
// Display.
void TableMenuItem::Update() {
    if (content != nullptr) {
        if (contentIsItem) {
            Item()->m_X = m_X + xOffset;
            Item()->m_Y = m_Y + yOffset;
        } else {
            MenuGraphic* g = Graphic();
            // A rectangle is raised by its own height and ignores yOffset: with m_Y at 0.5 and a
            // height of 0.1 it is placed at 0.4.
            if (g->IsA(MenuGraphicIds::kRect)) g->SetPosition(m_X + xOffset, m_Y - g->Height());
            else g->SetPosition(m_X + xOffset, m_Y + yOffset);
        }
        m_ValueString.SetPosition(m_X - xOffset, m_Y);
    } else {
        m_ValueString.SetPosition(m_X + LeftWidth(), m_Y);
    }
}

void TableMenuItem::Display(MenuGraphicList& list) {
    if (content == nullptr) return;
    if (!contentIsItem) {
        list.Add(Graphic());
        return;
    }
    MenuItem* item = Item();
    // Starts the value string at the entry's own position, which Update has set from the cell.
    item->GetValueString().SetPosition(item->m_X, item->m_Y);
    item->Display(list);
}

// The three widths come from a nested entry when there is one. Otherwise they measure the cell's
// own title and value strings, not the graphic it holds.
float TableMenuItem::LeftWidth() { return contentIsItem ? Item()->LeftWidth() : m_TitleString.Width(); }
float TableMenuItem::RightWidth() { return contentIsItem ? Item()->RightWidth() : m_ValueString.Width(); }
float TableMenuItem::FullWidth() { return contentIsItem ? Item()->FullWidth() : m_TitleString.Width(); }

// ----------------------------------------------------------- TablePopupMenu

TablePopupMenu::TablePopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, bool header)
    : PopupMenu(title, control, isAvailable, "DefaultPopupMenu") {
    // Leaves the table with no columns; initTable sets the count, adds the rows and sizes the
    // width arrays.
    ConstructTable(header, 0);
}

TablePopupMenu::TablePopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, bool header,
                               unsigned char cols)
    : PopupMenu(title, control, isAvailable, "DefaultPopupMenu") {
    ConstructTable(header, cols);
    SetupColStructs();
}

TablePopupMenu::TablePopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, bool header,
                               unsigned short numRows, unsigned char cols)
    : PopupMenu(title, control, isAvailable, "DefaultPopupMenu") {
    // Has to come before AddRow, which sizes each row by numCols.
    ConstructTable(header, cols);
    for (unsigned r = 0; r < numRows; ++r) AddRow();
    SetupColStructs();
}

TablePopupMenu::TablePopupMenu(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                               bool header, unsigned short numRows, unsigned char cols)
    : PopupMenu(title, control, isAvailable, "DefaultPopupMenu") {
    ConstructTable(header, cols);
    for (unsigned r = 0; r < numRows; ++r) AddRow();
    SetupColStructs();
}

// Shared starting state of the constructors. The cursor mode stays off until Open, so until then
// ProcessMenu would scroll rather than move a selection.
void TablePopupMenu::ConstructTable(bool header, unsigned char cols) {
    SetInfo(&m_Info);
    cursorMode = 0;
    hasHeader = header ? 1 : 0;
    firstCol = 0;
    readSymbols = 0;
    showCursor = 1;
    cursorDirty = 0;
    fixedCols = 0;
    noMargins = 0;
    originFromColumn = 0;
    numCols = cols;
    rowHeight = m_LineSpacing;
    openOnSelection = 0;
    m_MaxLeftWidth = m_SelectionWidth = m_RightArrowX = 0.0f;
}

TablePopupMenu::~TablePopupMenu() {
    // The menu's list is emptied before the cells are freed, so it never points at deleted cells.
    RemoveAllItems();
    DeleteAllItems();
    DeleteColumnFormats();
}

void TablePopupMenu::LogRow(int row) const {
    kvoPrintf("Table: row %d first %d blank %lu\n", row, int(topRow), TableBlank());
}

// Bounds check for the calls that take ownership of new content. It logs what was refused, and the
// caller then deletes that content.
bool TablePopupMenu::Holds(unsigned short row, unsigned char col, const char* what) const {
    if (row < rows.size() && col < numCols) return true;
    kvoPrintf("Table: %s at row %d column %d is outside the table of %d rows and %d columns\n", what, int(row),
              int(col), int(rows.size()), int(numCols));
    return false;
}

// Makes one cell per column and enters each in the menu's item list as well, so the menu's own key
// handling can select it. The caller must store the returned row, which is the table's only grid
// record of these cells.
std::vector<TableMenuItem*> TablePopupMenu::MakeRow() {
    std::vector<TableMenuItem*> row(numCols);
    for (auto& cell : row) {
        cell = new TableMenuItem(kCellTitle, m_pControl, &CellAlwaysAvailable);
        Menu::AddItem(cell);
    }
    return row;
}

// Rows already present stay and keep their old number of cells; the new ones are appended. All
// column widths return to the default.
void TablePopupMenu::initTable(unsigned short numRows, unsigned char cols) {
    numCols = cols;
    for (unsigned r = 0; r < numRows; ++r) AddRow();
    SetupColStructs();
}

void TablePopupMenu::AddRow() { rows.push_back(MakeRow()); }

void TablePopupMenu::InsertRow(unsigned short row) {
    auto cells = MakeRow();
    // A row number past the end appends: 9 in a table of 4 rows inserts at index 4.
    rows.insert(rows.begin() + std::min<std::size_t>(row, rows.size()), std::move(cells));
}

void TablePopupMenu::DeleteRow(unsigned short row) {
    if (row >= rows.size()) return;
    for (TableMenuItem* cell : rows[row]) {
        // The selection is dropped before its cell goes, so it does not point at a deleted cell.
        // Open chooses a cell again when there is none.
        if (m_pSelected == cell) m_pSelected = nullptr;
        Menu::DeleteItem(cell);
    }
    rows.erase(rows.begin() + row);
}

TableMenuItem* TablePopupMenu::GetTableMenuItem(unsigned short row, unsigned char col) const {
    // The row's own size is checked too, because a row made before initTable changed numCols can
    // be shorter than the current column count.
    if (row >= rows.size() || col >= numCols || col >= rows[row].size()) return nullptr;
    return rows[row][col];
}

// Without a row number the last row is meant, so a table can be filled by AddRow followed by the
// calls that take only a column.
TableMenuItem* TablePopupMenu::GetTableMenuItem(unsigned char col) const {
    return rows.empty() ? nullptr : GetTableMenuItem(static_cast<unsigned short>(rows.size() - 1), col);
}

// Compares cells only: an entry nested inside a cell, or a null pointer, normally gives -1.
int TablePopupMenu::RowOf(const MenuItem* cell) const {
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (std::find(rows[r].begin(), rows[r].end(), cell) != rows[r].end()) return int(r);
    return -1;
}

TableMenuItem* TablePopupMenu::AddGraphic(unsigned short row, unsigned char col, MenuGraphic* graphic) {
    // Ownership passes to the table even on failure: a refused graphic is deleted here. The caller
    // must check the returned cell before touching its graphic again.
    if (!Holds(row, col, "a graphic")) {
        delete graphic;
        return nullptr;
    }
    TableMenuItem* cell = rows[row][col];
    if (graphic != nullptr) graphic->SetPosition(0.0f, 0.0f);
    // Read before SetMenuGraphic, which overwrites both the pointer and the flag. Replacing the
    // graphic of the selected cell asks for a cursor update, as the new one may have another size.
    const bool heldGraphic = cell->content != nullptr && !cell->contentIsItem;
    cell->SetMenuGraphic(graphic);
    if (heldGraphic && m_pSelected == cell) cursorDirty = 1;
    return cell;
}

TableMenuItem* TablePopupMenu::AddGraphic(unsigned char col, MenuGraphic* graphic) {
    if (rows.empty()) {
        kvoPrintf("Table: a graphic in column %d of a table without rows is refused\n", int(col));
        delete graphic;
        return nullptr;
    }
    return AddGraphic(static_cast<unsigned short>(rows.size() - 1), col, graphic);
}

TableMenuItem* TablePopupMenu::AddString(unsigned short row, unsigned char col, const UnicodeString& text) {
    auto* string = new MenuString(text);
    TableMenuItem* cell = AddGraphic(row, col, string);
    // A null cell means that AddGraphic has already deleted the string, so it may be formatted
    // only when a cell came back.
    if (cell != nullptr) string->Format(m_ItemFormat);
    return cell;
}

TableMenuItem* TablePopupMenu::AddString(unsigned short row, unsigned char col, TextID text) {
    return AddString(row, col, GetText(text));
}

TableMenuItem* TablePopupMenu::AddString(unsigned short row, unsigned char col, const char* text) {
    UnicodeString s;
    s.BuildFromAsciiString(text != nullptr ? text : "");
    return AddString(row, col, s);
}

TableMenuItem* TablePopupMenu::AddString(unsigned char col, const UnicodeString& text) {
    // Goes through AddGraphic just for its log line and null result; no string has been made yet.
    if (rows.empty()) return AddGraphic(col, nullptr);
    return AddString(static_cast<unsigned short>(rows.size() - 1), col, text);
}

TableMenuItem* TablePopupMenu::AddString(unsigned char col, TextID text) { return AddString(col, GetText(text)); }

TableMenuItem* TablePopupMenu::AddVerticalString(unsigned char col, TextID text) {
    auto* string = new MenuString(GetText(text));
    // Set before the string is handed over, since AddGraphic deletes it if the cell does not
    // exist. Unlike AddString, this does not apply m_ItemFormat.
    string->SetFlag(MenuGraphic::kVertical);
    return AddGraphic(col, string);
}

TableMenuItem* TablePopupMenu::AddTableItem(unsigned short row, unsigned char col, MenuItem* item) {
    if (!Holds(row, col, "an entry")) {
        delete item;
        return nullptr;
    }
    TableMenuItem* cell = rows[row][col];
    if (item != nullptr) {
        item->m_X = item->m_Y = 0.0f;
        // The entry joins the menu's list beside its cell, while the cell owns it. Its position is
        // zeroed first, because the cell's Update sets the real one.
        Menu::AddItem(item);
    }
    cell->SetMenuGraphic(item);
    return cell;
}

void TablePopupMenu::FormatString(MenuString* text, unsigned int, MenuString& format) {
    if (text != nullptr) text->Format(format);
}

void TablePopupMenu::RecomputeColX() {
    colX.assign(numCols, 0.0f);
    // Each column starts where the one before it ends: widths 0.2, 0.3 and 0.1 give offsets 0, 0.2
    // and 0.5. The offsets are relative to the table's origin.
    for (std::size_t i = 1; i < numCols; ++i) colX[i] = colX[i - 1] + colWidths[i - 1];
}

// Sizes the width array to numCols and returns every column to the default, so widths set one by
// one are lost.
void TablePopupMenu::SetupColStructs() {
    colWidths.assign(numCols, defaultColWidth);
    RecomputeColX();
}

void TablePopupMenu::SetColWidth(unsigned char col, float width) {
    if (col >= colWidths.size()) return;
    colWidths[col] = width;
    // Changing one width shifts all columns to its right.
    RecomputeColX();
}

void TablePopupMenu::SetColWidth(float width) {
    defaultColWidth = width;
    SetupColStructs();
}

void TablePopupMenu::SetSelected(MenuItem* item) {
    Menu::SetSelected(item);
    // The cursor is not moved here, because a cell has its proper position only once
    // StandardDisplay has placed it.
    cursorDirty = 1;
}

void TablePopupMenu::SetSelected(unsigned short row, unsigned char col) {
    if (TableMenuItem* cell = GetTableMenuItem(row, col)) SetSelected(cell);
}

void TablePopupMenu::SetColour(unsigned short row, unsigned char col, std::uint32_t rgba) {
    // Colours only graphic cells, whereas SetRowColour and SetColColour also colour the titles of
    // nested entries.
    if (TableMenuItem* cell = GetTableMenuItem(row, col))
        if (!cell->contentIsItem) cell->SetColour(rgba);
}

void TablePopupMenu::SetRowColour(unsigned short row, std::uint32_t rgba) {
    if (row >= rows.size()) return;
    for (TableMenuItem* cell : rows[row]) cell->SetColour(rgba);
}

void TablePopupMenu::SetColColour(unsigned char col, std::uint32_t rgba) {
    // A column without a format is skipped altogether, so this and SetTableColour have an effect
    // only after ReadDefaultValues has made the formats.
    if (col >= columnFormats.size()) return;
    columnFormats[col]->m_Colour = rgba;
    for (auto& row : rows)
        if (col < row.size()) row[col]->SetColour(rgba);
}

void TablePopupMenu::SetTableColour(std::uint32_t rgba) {
    for (unsigned c = 0; c < numCols; ++c) SetColColour(static_cast<unsigned char>(c), rgba);
}

void TablePopupMenu::FormatItems(MenuString* format) {
    if (format == nullptr) return;
    for (auto& row : rows)
        for (TableMenuItem* cell : row)
            if (!cell->contentIsItem)
                if (MenuString* text = cell->Text()) text->Format(*format);
}

void TablePopupMenu::Unlink() { Menu::RemoveAllItems(); }

void TablePopupMenu::DeleteAllItems() {
    // Unlinked first, so the list holds no pointers to the cells freed below.
    Unlink();
    for (auto& row : rows)
        for (TableMenuItem* cell : row) delete cell;
    rows.clear();
    colWidths.clear();
    colX.clear();
}

// Keeps the column count and widths, unlike DeleteAllItems, so AddRow can refill the table with
// the same layout.
void TablePopupMenu::DeleteAllRows() {
    Unlink();
    for (auto& row : rows)
        for (TableMenuItem* cell : row) delete cell;
    rows.clear();
}

void TablePopupMenu::ClearAllItems() {
    Unlink();
    // The rows and their cells stay; only the content is freed. The unlinking above matters
    // because nested entries are in the menu's list too.
    for (auto& row : rows)
        for (TableMenuItem* cell : row) cell->SetMenuGraphic(static_cast<MenuGraphic*>(nullptr));
}

void TablePopupMenu::ReinitCursor() {
    mStaticAnimManager.Add(new MenuControlAnim(this, m_TransitionFrames, 1, MenuControlAnim::kReselect));
    mAnimManager.Add(new MenuAlphaAnim(&m_Cursor, 0, m_TransitionFrames, 0, 0, 1));
}

void TablePopupMenu::DeleteColumnFormats() {
    for (MenuString* f : columnFormats) delete f;
    columnFormats.clear();
}

// Reads one position more than there are columns; the extra one only marks the right edge of the
// last column. With three columns at 0.1, 0.3 and 0.6 and a fourth position of 0.8, the widths
// become 0.2, 0.3 and 0.2.
void TablePopupMenu::ReadDefaultValues(const XmlNode* node) {
    PopupMenu::ReadDefaultValues(node);
    DeleteColumnFormats();
    // Marks a position the layout does not give, so a real x of exactly this value would count as
    // missing.
    constexpr float kNotGiven = 10.0f;
    std::vector<float> xs;
    for (int i = 1; i <= int(numCols) + 1; ++i) {
        char key[48];
        // The prefix is cut to 15 characters, which keeps the whole key within the buffer.
        std::snprintf(key, sizeof key, "%.15sCOLUMNPOS%i", columnKeyPrefix, i);
        const XmlNode* element = node != nullptr ? MenuChildNamed(node, key) : nullptr;
        NDCPoint at(kNotGiven, 0.0f);
        if (element != nullptr) at.Read(element);
        if (element == nullptr) at.x = kNotGiven;
        xs.push_back(at.x);
        // The last pass has supplied the right edge and makes no format, leaving exactly one
        // format per column.
        if (i > int(numCols)) break;
        auto* format = new MenuString();
        if (element != nullptr) {
            format->Read(element);
        } else {
            // A column missing from the layout takes the look and position of the title.
            format->Format(m_Title);
            format->m_Position = m_Title.m_Position;
        }
        columnFormats.push_back(format);
    }
    if (colWidths.size() != numCols) SetupColStructs();
    const auto given = [&](std::size_t i) { return xs[i] != kNotGiven; };
    // A width needs both of its edges. If the second position is missing, the first and second
    // columns both fall back to 0.2.
    for (std::size_t i = 1; i <= numCols; ++i)
        colWidths[i - 1] = given(i) && given(i - 1) ? xs[i] - xs[i - 1] : 0.2f;
    RecomputeColX();
}

void TablePopupMenu::ReadXml(const char* name) {
    const auto* root = static_cast<const XmlNode*>(mMenuReferences.ResolveReference(name, kMenuLayoutReference));
    // With no layout or no such node, null is passed on and every column takes its fallback format
    // and width.
    ReadDefaultValues(root != nullptr ? root->SelectSingleNode("DEFAULTVALUES") : nullptr);
    m_Cursor.Set(m_pCursorName);
    if (readSymbols && root != nullptr)
        if (const XmlNode* symbols = root->SelectSingleNode("SYMBOLS")) {
            m_Symbols.Reset();
            m_Symbols.Read(symbols);
            m_Symbols.RemoveFlag(MenuGraphic::kPassFrames);
        }
}

void TablePopupMenu::Setup() {
    Menu::Setup();
    // Taken again because the line spacing may have changed since construction. A row height set
    // before Setup is overwritten.
    rowHeight = m_LineSpacing;
    if (showCursor) ShowCursor();
    else HideCursor();
}

void TablePopupMenu::Open() {
    PopupMenu::Open();
    cursorMode = 1;
    // The first choice is column 0 of the row below the header. If that row does not exist,
    // SetSelected leaves the selection empty.
    if (m_pSelected == nullptr) SetSelected(static_cast<unsigned short>(hasHeader ? 1 : 0), 0);
}

// The cells stay in the menu's list, so that the table opens again as it
// was built.
void TablePopupMenu::Exit() { Menu::Exit(); }

// Places and draws only the visible window of the grid. With formats, the origin's x is the first
// column's position; the other columns follow from the widths.
void TablePopupMenu::StandardDisplay(ViewPort*) {
    const bool formats = !columnFormats.empty();
    const float originX = formats ? columnFormats[0]->m_Position.x : (noMargins ? 0.0f : 0.1f);
    float originY = noMargins ? rowHeight : rowHeight + 0.1f;
    if (originFromColumn && formats) originY = columnFormats[0]->m_Position.y;
    const std::size_t rowCount = rows.size();
    // A display count of 0 shows everything; otherwise the window is cut at the table's end. With
    // 10 rows, topRow 7 and 5 display rows it ends at 10 and shows three.
    const std::size_t rowEnd =
        numDisplayRows != 0 ? std::min<std::size_t>(std::size_t(topRow) + numDisplayRows, rowCount) : rowCount;
    const std::size_t colEnd =
        numDisplayCols != 0 ? std::min<std::size_t>(std::size_t(firstCol) + numDisplayCols, numCols) : numCols;
    for (std::size_t r = topRow; r < rowEnd; ++r) {
        for (std::size_t c = firstCol; c < colEnd; ++c) {
            const std::size_t d = c - firstCol;
            // The header takes the window's top line in place of the row scrolled there: with
            // topRow 3 and 5 display rows, rows 0, 4, 5, 6 and 7 are drawn.
            const std::size_t fromRow = hasHeader && r == topRow ? 0 : r;
            // The leftmost fixed columns do not scroll. With one fixed column, firstCol 2 and four
            // display columns, columns 0, 3, 4 and 5 are drawn.
            const std::size_t fromCol = d < fixedCols ? d : c;
            TableMenuItem* cell = GetTableMenuItem(static_cast<unsigned short>(fromRow),
                                                   static_cast<unsigned char>(fromCol));
            if (cell == nullptr) continue;
            // Offset, width and format go by the place on screen, d, not by the column shown
            // there, so the layout stands still while the contents scroll.
            float x = originX + (d < colX.size() ? colX[d] : 0.0f);
            if (d < columnFormats.size()) {
                const MenuString& format = *columnFormats[d];
                if (MenuString* text = cell->Text()) {
                    // The column's format, the cell's own colour; measured
                    // again only when the format changes.
                    if (text->m_Font != format.m_Font || text->m_Justification != format.m_Justification ||
                        text->m_TextScale != format.m_TextScale || text->m_MaxWidth != format.m_MaxWidth ||
                        (text->m_Flags & (MenuGraphic::kUpperCase | MenuGraphic::kLowerCase)) !=
                            (format.m_Flags & (MenuGraphic::kUpperCase | MenuGraphic::kLowerCase))) {
                        const std::uint32_t colour = text->m_Colour;
                        text->Format(format);
                        text->m_Colour = colour;
                    }
                }
                // The text's anchor moves with the justification: in a column at 0.3 with width
                // 0.2, centred text is placed at 0.4 and right-justified text at 0.5.
                const float width = d < colWidths.size() ? colWidths[d] : 0.0f;
                if (format.m_Justification == MenuString::kCentre) x += width / 2.0f;
                else if (format.m_Justification == MenuString::kRight) x += width;
            }
            cell->m_X = x;
            cell->m_Y = originY + float(r - topRow) * rowHeight;
            // Update carries the new position to the content, so it has to come before Display
            // adds that content to the list.
            cell->Update();
            cell->Display(m_Graphics);
        }
    }
    // Done after the loop, so the cursor follows positions set in this frame.
    if (cursorDirty && m_pSelected != nullptr) m_Cursor.Update(m_pSelected, m_pSelected);
    cursorDirty = 0;
}

bool TablePopupMenu::FrameGate() {
    // Each refused call uses up one step: a delay of 2 refuses two calls, and the third passes if
    // the menu is active.
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return false;
    }
    return m_State == kActive;
}

void TablePopupMenu::CloseBackwards() {
    mStaticAnimManager.RemoveMenu(this);
    m_State = kClosing;
    // A table that is always displayed skips the close transition but is still closed and reported
    // to m_OnClose.
    if (!alwaysDisplay) TriggerCloseTransition(false);
    PostClose(this, true, true);
    cursorMode = 0;
    if (m_OnClose != nullptr) m_OnClose(this);
}

// Back takes precedence over select when both are pressed. The special function keys are tested
// separately and can act in the same frame as either.
void TablePopupMenu::ProcessSelection(ControllerTable& pads) {
    const std::uint16_t keys = GetKeys(pads);
    // Settled before any callback runs. Closing needs back mode 0, a menu below this one on the
    // stream's stack, and the cursor mode.
    const bool canClose = m_BackMode == 0 && mStackPtr[m_StreamNumber] > 0 && cursorMode;
    if (keys & MenuItemControl::MenuKeyBack) {
        if (canClose) CloseBackwards();
    } else if (keys & MenuItemControl::MenuKeySelect) {
        auto* cell = static_cast<TableMenuItem*>(m_pSelected != nullptr && m_pSelected->IsA(MenuIds::kTableMenuItem)
                                                     ? m_pSelected
                                                     : nullptr);
        if (selectCallback != nullptr && cell != nullptr) selectCallback(cell);
        if (closeOnSelect && canClose) {
            if (m_OnClose != nullptr) m_OnClose(this);
            mStaticAnimManager.RemoveMenu(this);
            m_State = kClosing;
            TriggerCloseTransition(true);
            PostClose(this, true, true);
            cursorMode = 0;
            if (m_OnClose != nullptr) m_OnClose(this);
        }
    }
    // Looked up afresh, because selectCallback may have changed the selection since the first
    // lookup.
    auto* cell = m_pSelected != nullptr && m_pSelected->IsA(MenuIds::kTableMenuItem)
                     ? static_cast<TableMenuItem*>(m_pSelected)
                     : nullptr;
    if ((keys & MenuItemControl::MenuKeySpecialFunction) && specialFunctionCallback != nullptr && cell != nullptr)
        specialFunctionCallback(cell);
    if ((keys & MenuItemControl::MenuKeySpecialFunction2) && specialFunction2Callback != nullptr && cell != nullptr)
        specialFunction2Callback(cell);
}

void TablePopupMenu::ProcessMenu(ControllerTable& pads) {
    if (!FrameGate()) return;
    const std::uint16_t keys = GetKeys(pads);
    ProcessSelection(pads);
    // The selection keys may have closed the table; a closing table must neither scroll nor move
    // its selection.
    if (m_State != kActive) return;
    // Without the cursor mode the arrow keys move the window instead of a selection. Columns stop
    // when the last one shows: with 8 columns and 4 displayed, firstCol goes no further than 4.
    if (!cursorMode) {
        const unsigned before = topRow, beforeCol = firstCol;
        if ((keys & MenuItemControl::MenuKeyRight) && numDisplayCols != 0 && firstCol + numDisplayCols < numCols)
            firstCol = firstCol + 1;
        if ((keys & MenuItemControl::MenuKeyLeft) && numDisplayCols != 0 && firstCol > 0) firstCol = firstCol - 1;
        if ((keys & MenuItemControl::MenuKeyUp) && numDisplayRows != 0 && IsMoreScrollUp()) --topRow;
        if ((keys & MenuItemControl::MenuKeyDown) && numDisplayRows != 0 && IsMoreScrollDown()) ++topRow;
        if (before != topRow || beforeCol != firstCol) LogRow(topRow);
        return;
    }
    MenuItem* before = m_pSelected;
    Menu::ProcessMenu(pads);
    // Compared with the selection from before the base menu handled the keys, so the cursor update
    // and the log line come only on a real change.
    if (m_pSelected != before && m_pSelected != nullptr) {
        cursorDirty = 1;
        LogRow(RowOf(m_pSelected));
    }
}

void TablePopupMenu::TriggerCloseTransition(bool forward) {
    PopupMenu::TriggerCloseTransition(forward);
    // The parent closes along with the table only when going backwards; a forward close leaves it
    // alone.
    if (closeParentToo && !forward && m_pParent != nullptr) m_pParent->TriggerCloseTransition(false);
    mAnimManager.Add(new MenuAlphaAnim(&m_Cursor, 0, m_TransitionFrames, 0, 0, 1));
}
