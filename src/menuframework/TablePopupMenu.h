// Table popups: a popup whose entries form a grid of cells, each holding a
// graphic (usually a text) or a further entry, placed from the column
// layout of the table's layout file. The table shows a window of rows and
// columns that scrolls, can keep a header row and leading columns in view,
// and reports Select and the two extra function keys to call-backs.
// The variants: a table with a scroll bar beside its rows, a simple table
// in which a whole row is selected at a time, and the sortable statistics
// table of the player lists with its comparison.
#pragma once

#include "menuframework/PopupMenu.h"
#include "menuframework/ScrollBar.h"

#include <cstdint>
#include <vector>

class StatsDatabase;

class TableMenuItem : public MenuItem {
public:
    static const MenuInfo m_Info;
    TableMenuItem(TextID title, MenuItemControl* control, Availability isAvailable);
    ~TableMenuItem() override;

    void Execute(ControllerTable& pads) override;
    void Display(MenuGraphicList& list) override;
    float LeftWidth() override;
    float RightWidth() override;
    float FullWidth() override;
    // Places the content at the cell's position.
    void Update() override;
    bool HasValueString() const override { return true; }

    // The old content is deleted first; the cell owns the new one.
    void SetMenuGraphic(MenuGraphic* graphic);
    void SetMenuGraphic(MenuItem* item);
    void SetColour(std::uint32_t rgba);
    using MenuItem::Format;
    void Format(MenuString& format) override;
    // The cell's text: its content string, or the title of its content
    // entry; null for a cell holding another graphic or nothing.
    MenuString* Text();
    MenuGraphic* Graphic() const { return contentIsItem ? nullptr : static_cast<MenuGraphic*>(content); }
    MenuItem* Item() const { return contentIsItem ? static_cast<MenuItem*>(content) : nullptr; }
    // Gives up the content without deleting it.
    void* Release();

    void* content = nullptr;
    std::int32_t contentIsItem = 0;
    float yOffset = 0.0f, xOffset = 0.0f;

private:
    void DeleteContent();
};

class TablePopupMenu : public PopupMenu {
public:
    using CellCallback = void (*)(TableMenuItem*);
    static const MenuInfo m_Info;
    static constexpr TextID kCellTitle = 364;

    TablePopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, bool hasHeader);
    TablePopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, bool hasHeader,
                   unsigned char numCols);
    TablePopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, bool hasHeader,
                   unsigned short numRows, unsigned char numCols);
    TablePopupMenu(const UnicodeString& title, MenuItemControl* control, Availability isAvailable, bool hasHeader,
                   unsigned short numRows, unsigned char numCols);
    ~TablePopupMenu() override;

    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Exit() override;
    void ReadXml(const char* name) override;
    void ReadDefaultValues(const XmlNode* node) override;
    void TriggerCloseTransition(bool forward) override;
    void Open() override;
    void SetSelected(MenuItem* item) override;
    void CursorUp() override { Menu::CursorUp(); }
    void CursorDown() override { Menu::CursorDown(); }
    void StandardDisplay(ViewPort* viewport) override;
    virtual bool IsMoreScrollDown() const { return topRow + numDisplayRows < GetNumRows(); }
    virtual bool IsMoreScrollUp() const { return topRow > 0; }

    // ---- the grid
    void initTable(unsigned short rows, unsigned char cols);
    void AddRow();
    void InsertRow(unsigned short row);
    void DeleteRow(unsigned short row);
    // A cell outside the table refuses the graphic (deleted, with a line)
    // and answers null.
    TableMenuItem* AddGraphic(unsigned short row, unsigned char col, MenuGraphic* graphic);
    TableMenuItem* AddGraphic(unsigned char col, MenuGraphic* graphic);
    TableMenuItem* AddString(unsigned short row, unsigned char col, const UnicodeString& text);
    TableMenuItem* AddString(unsigned short row, unsigned char col, TextID text);
    TableMenuItem* AddString(unsigned short row, unsigned char col, const char* text);
    TableMenuItem* AddString(unsigned char col, const UnicodeString& text);
    TableMenuItem* AddString(unsigned char col, TextID text);
    TableMenuItem* AddVerticalString(unsigned char col, TextID text);
    // A cell outside the table refuses the entry (deleted, with a line).
    TableMenuItem* AddTableItem(unsigned short row, unsigned char col, MenuItem* item);
    static void FormatString(MenuString* text, unsigned int unused, MenuString& format);
    // Null (an empty cell) outside the table.
    TableMenuItem* GetTableMenuItem(unsigned short row, unsigned char col) const;
    TableMenuItem* GetTableMenuItem(unsigned char col) const;
    unsigned short GetNumRows() const { return static_cast<unsigned short>(rows.size()); }
    unsigned char GetNumCols() const { return static_cast<unsigned char>(numCols); }
    unsigned char GetFirstCol() const { return static_cast<unsigned char>(firstCol); }
    void SetupColStructs();
    void SetColWidth(unsigned char col, float width);
    void SetColWidth(float width);
    void SetRowHeight(float height) { rowHeight = height; }
    void SetNumDisplayRows(unsigned short n) { numDisplayRows = n, topRow = 0; }
    void SetNumDisplayCols(unsigned char n) { numDisplayCols = n, firstCol = 0; }
    void SetSelected(unsigned short row, unsigned char col);
    void SetColour(unsigned short row, unsigned char col, std::uint32_t rgba);
    void SetRowColour(unsigned short row, std::uint32_t rgba);
    void SetColColour(unsigned char col, std::uint32_t rgba);
    void SetTableColour(std::uint32_t rgba);
    void FormatItems(MenuString* format);
    void AddSpecialFunctionCallback(CellCallback callback) { specialFunctionCallback = callback; }
    void AddSpecialFunction2Callback(CellCallback callback) { specialFunction2Callback = callback; }
    void DeleteAllItems();
    void DeleteAllRows();
    void ClearAllItems();
    void ReinitCursor();
    // The row of a cell; -1 for an entry that is not a cell of the table.
    int RowOf(const MenuItem* cell) const;

    std::vector<std::vector<TableMenuItem*>> rows;
    std::vector<MenuString*> columnFormats;
    std::uint32_t cursorMode : 1;
    std::uint32_t hasHeader : 1;
    std::uint32_t firstCol : 6;
    std::uint32_t readSymbols : 2;
    std::uint32_t showCursor : 2;
    std::uint32_t cursorDirty : 4;
    std::uint32_t fixedCols : 8;
    std::uint32_t noMargins : 4;
    std::uint32_t originFromColumn : 4;
    std::uint16_t numCols = 0;
    std::uint16_t numDisplayCols = 0;
    std::uint16_t topRow = 0;
    std::uint16_t numDisplayRows = 0;
    std::vector<float> colWidths;
    std::vector<float> colX;
    float rowHeight = 0.0f;
    float defaultColWidth = 0.25f;
    CellCallback selectCallback = nullptr;
    CellCallback specialFunctionCallback = nullptr;
    CellCallback specialFunction2Callback = nullptr;
    char columnKeyPrefix[16] = {};
    std::int32_t closeOnSelect = 1;
    std::int32_t closeParentToo = 0;

protected:
    // Back closes the table; Select reports the cell (and closes it); the
    // two function keys report the cell.
    void ProcessSelection(ControllerTable& pads);
    // The closing of Back, shared with the simple table.
    void CloseBackwards();
    // The inputDelay and state gate of every frame: true when the frame goes
    // on.
    bool FrameGate();
    void LogRow(int row) const;

private:
    void ConstructTable(bool header, unsigned char cols);
    std::vector<TableMenuItem*> MakeRow();
    void DeleteColumnFormats();
    void RecomputeColX();
    void Unlink();
    bool Holds(unsigned short row, unsigned char col, const char* what) const;
};

class TablePopupMenuWithScrollBar : public TablePopupMenu {
public:
    static const MenuInfo m_Info;
    TablePopupMenuWithScrollBar(TextID title, MenuItemControl* control, Availability isAvailable, bool hasHeader,
                                unsigned char numCols);
    TablePopupMenuWithScrollBar(TextID title, MenuItemControl* control, Availability isAvailable, bool hasHeader,
                                unsigned short numRows, unsigned char numCols);
    ~TablePopupMenuWithScrollBar() override;

    void DisplayMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void Open() override;
    void Close() override;

    void RecreateScrollBar();
    void UpdateScrollBar();
    void SetScrollBarGreyedOut(bool on);

    ScrollBar* scrollBar = nullptr;
    NDCPoint scrollBarPosition{0.0f, 0.0f, 0.5f, 1.0f};
    // Without the layout's keys these are the scroll bar's own defaults.
    float scrollBarWidth = ScrollBar::m_defaultVerticalWidth;
    std::uint32_t activeColour = MenuGraphic::kDefaultColour;
    std::uint32_t greyedColour = MenuGraphic::kDefaultColour;
    std::int32_t greyedOut = 1;

private:
    void ConstructBar();
};

class SimpleTablePopupMenuWithScrollBar : public TablePopupMenuWithScrollBar {
public:
    static const MenuInfo m_Info;
    SimpleTablePopupMenuWithScrollBar(TextID title, MenuItemControl* control, Availability isAvailable,
                                      bool hasHeader, unsigned short numRows, unsigned char numCols);
    SimpleTablePopupMenuWithScrollBar(TextID title, MenuItemControl* control, Availability isAvailable,
                                      bool hasHeader, unsigned char numCols);

    void ProcessMenu(ControllerTable& pads) override;
    void TriggerOpenTransition(bool forward) override { PopupMenu::TriggerOpenTransition(forward); }
    void Open() override;
    void ReOpen() override;

    void RefreshSelectedRow(bool dirty);
    bool MoveSelectionUp();
    bool MoveSelectionDown();
    void CloseBack();

    std::uint16_t selectedRow = 0;
    std::int32_t firstDataRow = 0;
    std::int32_t rowLimit = 0;
    std::int32_t forwardKeys = 0;
    std::int32_t pageKeys = 1;

private:
    void ConstructSimple();
    bool RowAcceptable(int row);
    int LastSelectableRow() const;
    void KeepSelectionInWindow();
};

class SortableTablePopupMenu : public TablePopupMenu {
public:
    static const MenuInfo m_Info;
    SortableTablePopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, bool hasHeader,
                           unsigned short numRows, unsigned char numCols);

    void StandardDisplay(ViewPort* viewport) override { TablePopupMenu::StandardDisplay(viewport); }
    // Every row takes the graphics of the row below (or above); the row
    // left over is emptied and the graphics moved off the end are deleted.
    void ScrollUp();
    void ScrollDown();

    // A cell text of the statistics tables.
    class StatString : public MenuString {
    public:
        explicit StatString(const UnicodeString& text);
    };

    // The ordering of player indices by one statistic, for the module's
    // sorts: a strict ordering, ties broken by the player record's surname
    // field.
    class SortStats {
    public:
        // The statistics the ordering reads (the player lists' numbers).
        enum Stat : std::int32_t {
            kNone = -1, kValue = 1, kRating = 2, kPosition = 3, kFoot = 4, kAge = 5, kSkill = 6, kTransferStatus = 32,
        };
        using SkillType = std::int32_t;
        SortStats(StatsDatabase* database, Stat stat);
        SortStats(StatsDatabase* database, Stat stat, bool descending);
        SortStats(StatsDatabase* database, SkillType skill, bool descending);
        // True when player a sorts before player b.
        bool operator()(const short& a, const short& b) const;

        StatsDatabase* database;
        std::int32_t stat;
        std::int32_t skill = 26;
        std::int32_t descending = 0;

    private:
        bool Key(short player, long& key) const;
        short TieField(short player) const;
    };

    std::int32_t moduleValue = 0;
    std::int16_t moduleShort1 = 0;
    std::int16_t moduleShort2 = 0;
};
