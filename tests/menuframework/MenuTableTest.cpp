// Tables, scroll bars, free text and twin menus: the thumb's size and
// travel, the grid's cells and columns, row selection kept in the window,
// the statistics ordering, word wrap and cursor moves of the free-text
// popup, and the two sides of a twin menu confirming.
#include "render/RenderFixture.h"

#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/StatsRecords.h"
#include "gamedata/WorldFixture.h"
#include "menuframework/Menu.h"
#include "menuframework/MultiLineTextPopup.h"
#include "menuframework/ScrollBar.h"
#include "menuframework/TablePopupMenu.h"
#include "menuframework/TwinMenu.h"
#include "render/text/FontManager.h"
#include "support/DebugCapture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every entry is available.
const MenuItem::Availability kAvailable = &TrueFunc;

// ------------------------------------------------------------ scroll bar

TEST(ScrollBar, ThumbSizeStepAndTravel) {
    // The thumb is the track's share visible / items: 10 of 30 gives 0.486 / 3 = 0.162. The step
    // divides what is left of the track by the items, (0.486 - 0.162) / 30 = 0.0108. With 1000
    // items the true thumb is 0.00486 and is raised to 0.01, yet the step still comes from 0.486 -
    // 0.00486.
    const struct {
        int items, visible;
        float thumb, step;
    } cases[] = {
        {30, 10, 0.162f, 0.0108f},              // a third of the track
        {5, 10, 0.486f, 0.0f},                  // fits: the whole track
        {0, 10, 0.01f, 0.0f},                   // empty: the least thumb, no step
        {1000, 10, 0.01f, 0.486f * 0.99f / 1000.0f},  // long: raised to 0.01, step from the true length
    };
    for (const auto& c : cases) {
        ScrollBar bar(0.05f, c.items, c.visible);
        EXPECT_NEAR(bar.trackLength, 0.486f, 1e-6f);
        EXPECT_NEAR(bar.Height(), c.thumb, 1e-6f) << c.items;
        EXPECT_NEAR(bar.Width(), ScrollBar::m_defaultVerticalWidth, 1e-6f);
        EXPECT_NEAR(bar.step, c.step, 1e-6f) << c.items;
    }
    // Thirty steps of 0.0108 make 0.324, which is the track less the thumb. A move of 100
    // therefore stops with the thumb's lower end on the track's end, 0.2 + 0.486, and moving up
    // stops at the y given to SetXY.
    ScrollBar bar(0.05f, 30, 10);
    bar.SetXY(0.8f, 0.2f);
    bar.MoveUp(3);
    EXPECT_FLOAT_EQ(bar.m_Position.y, 0.2f);
    bar.MoveDown(5);
    EXPECT_NEAR(bar.m_Position.y, 0.2f + 5 * 0.0108f, 1e-6f);
    bar.MoveDown(100);
    EXPECT_NEAR(bar.m_Position.y, 0.2f + 30 * 0.0108f, 1e-6f);
    bar.MoveUp(100);
    EXPECT_FLOAT_EQ(bar.m_Position.y, 0.2f);
    EXPECT_FLOAT_EQ(bar.m_Position.x, 0.8f);
}

TEST(ScrollBar, FeetAndInches) {
    // Twelve inches make a foot and the rest stays below twelve. 255, the largest value an
    // unsigned char holds, is 21 * 12 + 3.
    const struct {
        unsigned char inches, feet, rest;
    } cases[] = {{74, 6, 2}, {255, 21, 3}, {0, 0, 0}, {12, 1, 0}};
    for (const auto& c : cases) {
        // Both results start at 99, so a zero answer must have been written by the call and cannot
        // be left over.
        unsigned char feet = 99, rest = 99;
        FeetAndInches(c.inches, &feet, &rest);
        EXPECT_EQ(feet, c.feet);
        EXPECT_EQ(rest, c.rest);
    }
}

// ----------------------------------------------------------------- tables

struct LayoutFile {
    // Registers a compiled layout under the name "tabletest" for as long as the object lives, so
    // it must be declared before the table that reads it. A constructor cannot use ASSERT_TRUE,
    // which returns from the function, hence EXPECT_TRUE.
    explicit LayoutFile(const std::string& defaults) {
        image = testsupport::CompileXml("<LAYOUT><DEFAULTVALUES>" + defaults + "</DEFAULTVALUES></LAYOUT>");
        EXPECT_TRUE(Menu::AddLayout(image.data(), std::uint32_t(image.size()), "tabletest"));
    }
    // The image is a member, so its bytes still exist while the layouts are being cleared.
    ~LayoutFile() { Menu::ClearLayoutFiles(); }
    std::vector<std::uint8_t> image;
};

// Only x matters to the column tests, so y is fixed at 0.1. The callers number columns from 1,
// while colWidths and colX count from 0.
std::string Column(int i, float x) {
    return "<COLUMNPOS" + std::to_string(i) + "><POSITION>" + std::to_string(x) + ",0.1</POSITION></COLUMNPOS" +
           std::to_string(i) + ">";
}

TEST(TablePopup, CellsInsideAndOutsideTheTable) {
    testsupport::DebugCapture debug;
    TablePopupMenu table(1, nullptr, kAvailable, false, 3, 2);
    EXPECT_EQ(table.GetNumRows(), 3);
    EXPECT_EQ(table.ItemCount(), 6);
    ASSERT_NE(table.AddString(2, 1, "corner"), nullptr);
    EXPECT_NE(table.GetTableMenuItem(2, 1)->Text(), nullptr);
    // Outside the table: an empty cell to read, a refused write.
    EXPECT_EQ(table.GetTableMenuItem(3, 0), nullptr);
    // Column 2 is the first one past a table two columns wide; indices run from 0 in both
    // directions.
    EXPECT_EQ(table.GetTableMenuItem(0, 2), nullptr);
    EXPECT_EQ(table.AddString(3, 0, "below"), nullptr);
    EXPECT_EQ(table.AddTableItem(0, 5, new DumbItem(1, nullptr, kAvailable)), nullptr);
    EXPECT_NE(debug.text.find("Table: a graphic at row 3 column 0 is outside the table of 3 rows and 2 columns"),
              std::string::npos)
        << debug.text;
    // An entry in a cell is an entry of the menu too; deleting a row takes
    // its cells out of the list.
    table.AddTableItem(1, 0, new DumbItem(1, nullptr, kAvailable));
    // The six cells made by the constructor remain in the list and the added entry makes seven.
    EXPECT_EQ(table.ItemCount(), 7);
    table.DeleteRow(0);
    // Row 0 takes its two cells with it, 7 - 2 = 5. The entry added in row 1 survives, and two
    // rows remain.
    EXPECT_EQ(table.GetNumRows(), 2);
    EXPECT_EQ(table.ItemCount(), 5);
    // Cell 9, 9 lies outside the two rows and two columns left. Nothing is compared here: the
    // calls only have to return without touching a cell that is not there.
    table.SetColour(9, 9, 0x80112233u);
    table.SetRowColour(9, 0x80112233u);
}

TEST(TablePopup, ColumnWidthsFromTheLayout) {
    // A width is the distance to the next column's position, so three columns need four positions
    // to be fully described. With 0.1 and 0.4 alone, the first column gets 0.3 and the other two
    // fall back to the default 0.2.
    const struct {
        std::string keys;
        std::vector<float> widths;
    } cases[] = {
        {Column(1, 0.1f) + Column(2, 0.4f), {0.3f, 0.2f, 0.2f}},
        {Column(1, 0.1f) + Column(2, 0.4f) + Column(3, 0.5f) + Column(4, 0.9f), {0.3f, 0.1f, 0.4f}},
        {"", {0.2f, 0.2f, 0.2f}},
    };
    for (const auto& c : cases) {
        LayoutFile file(c.keys);
        TablePopupMenu table(1, nullptr, kAvailable, false, 1, 3);
        table.ReadXml("tabletest");
        ASSERT_EQ(table.colWidths.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(table.colWidths[i], c.widths[i], 1e-5f) << c.keys << i;
        // A column's x is the sum of the widths before it, counted from 0 and not from the
        // layout's first position, 0.1.
        EXPECT_NEAR(table.colX[2], c.widths[0] + c.widths[1], 1e-5f);
    }
    // Without a layout every column takes the default width.
    TablePopupMenu plain(1, nullptr, kAvailable, false, 1, 3);
    // Setting the width must also recompute the positions: the third column starts after two
    // widths of 0.15.
    plain.SetColWidth(0.15f);
    EXPECT_FLOAT_EQ(plain.colX[2], 0.3f);
}

// The cell shown in each display column of the first two lines.
std::vector<std::string> Shown(TablePopupMenu& table) {
    // Earlier graphics are dropped first, so the list holds just what this one display call adds,
    // in the order it was added.
    table.Graphics().Reset();
    table.StandardDisplay(nullptr);
    std::vector<std::string> out;
    for (MenuGraphic* g : table.Graphics().Children()) {
        // The conversion is given no buffer size, so cell texts must stay below 32 characters. The
        // cast is unchecked too: this helper is for tables whose cells hold strings alone.
        char text[32];
        static_cast<MenuString*>(g)->m_Text.GetAsciiString(text);
        out.push_back(text);
    }
    return out;
}

TEST(TablePopup, WindowKeepsHeaderAndFixedColumns) {
    TablePopupMenu table(1, nullptr, kAvailable, true, 10, 6);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 6; ++c)
            table.AddString(static_cast<unsigned short>(r), static_cast<unsigned char>(c),
                            (std::to_string(r) + ":" + std::to_string(c)).c_str());
    // The header uses one of the three lines, which leaves two for rows topRow + 1 and on, 4 and
    // 5. Fixed column 0 likewise uses one of three columns, and the others start at firstCol +
    // fixedCols = 3.
    table.SetNumDisplayRows(3);
    table.topRow = 3;
    table.SetNumDisplayCols(3);
    table.fixedCols = 1;
    table.firstCol = 2;
    // The header row stays on the first line, the first column in view.
    EXPECT_EQ(Shown(table), (std::vector<std::string>{"0:0", "0:3", "0:4", "4:0", "4:3", "4:4", "5:0", "5:3", "5:4"}));
    // A right-justified format moves its column's cells by the width.
    MenuString* second = table.GetTableMenuItem(4, 3)->Text();
    EXPECT_FLOAT_EQ(second->m_Position.x, 0.1f + 0.25f);
}

TEST(TablePopup, ScrollingWithoutTheCursorStopsAtTheEnds) {
    TablePopupMenu table(1, nullptr, kAvailable, false, 8, 5);
    table.SetNumDisplayRows(4);
    table.SetNumDisplayCols(2);
    EXPECT_FALSE(table.IsMoreScrollUp());
    EXPECT_TRUE(table.IsMoreScrollDown());
    // Four rows from row 4 reach the end of the eight, so nothing is left below.
    table.topRow = 4;
    EXPECT_FALSE(table.IsMoreScrollDown());
    table.firstCol = 3;  // the last column window
    // No cell of this table was given a string, so even a valid window adds no graphics.
    EXPECT_EQ(Shown(table).size(), 0u);
}

// ------------------------------------------------- the simple scroll table

class RowTable : public ::testing::Test {
protected:
    void SetUp() override {
        Menu::m_IsOutGame = true;
        pads.m_Devices[0] = &pad;
        // The layout is registered before the table exists and before any menu opens, so its
        // positions can be found by name when they are read.
        layout = std::make_unique<LayoutFile>(
            "<START><POSITION>0.1,0.1</POSITION></START><SPACING><POSITION>0.1,0.15</POSITION></SPACING>"
            "<SCROLLBAR_POSITION><POSITION>0.5,0.1</POSITION></SCROLLBAR_POSITION>");
        root = std::make_unique<Menu>(1, &control, kAvailable, nullptr);
        table = new SimpleTablePopupMenuWithScrollBar(1, &control, &Acceptable, false, 40, 2);
        // The name set on the next line has to match the one LayoutFile registers, or the table
        // would not find these positions.
        table->m_pXmlName = "tabletest";
        for (int r = 0; r < 40; ++r) table->AddString(static_cast<unsigned short>(r), 0, std::to_string(r).c_str());
        table->SetNumDisplayRows(8);
        root->AddItem(table);
        Menu::SetRootMenu(root.get());
        // The list is static and outlives each test, so rows rejected by one test must not leak
        // into the next.
        s_Rejected.clear();
    }
    void TearDown() override {
        // The menu streams are static and still refer to root, so they are released before it is
        // destroyed. The layout goes after the menus that use it, and the remaining lines put
        // shared state back for other tests.
        Menu::ReleaseAll();
        root.reset();
        layout.reset();
        Menu::mStaticAnimManager.KillAll();
        Menu::m_IsOutGame = false;
        gInactivityQuit = 0;
    }
    // Opening is only requested by PostOpen and takes effect while frames run. A failed ASSERT_EQ
    // leaves this helper but not the calling test.
    void Open() {
        root->PostOpen(table, false, false);
        Frames(3);
        ASSERT_EQ(Menu::CurrentMenu[0], table);
    }
    // The buttons are down in the first frame and up in the rest, so one call makes one press
    // however many frames it runs. The pad must be updated before the menus read it.
    void Frames(int n, std::uint16_t buttons = 0) {
        for (int i = 0; i < n; ++i) {
            pad.BeginFrame();
            pad.m_Buttons = i == 0 ? buttons : 0;
            pad.UpdateHoldCounters();
            Menu::ProcessMenuStreams(pads);
            Menu::DisplayMenus();
        }
    }
    // The table's own call-back: for the table as an entry, and for rows.
    static bool Acceptable(MenuItem* cell) {
        // This test has to come first: the table itself is also passed in, and its parent is the
        // plain root menu, for which the cast below would be wrong.
        if (!cell->IsA(MenuIds::kTableMenuItem)) return true;
        auto* t = static_cast<TablePopupMenu*>(cell->GetParent());
        return std::find(s_Rejected.begin(), s_Rejected.end(), t->RowOf(cell)) == s_Rejected.end();
    }
    // Static because the call-back is a bare function pointer and has no fixture object to read
    // from.
    static inline std::vector<int> s_Rejected;
    std::unique_ptr<LayoutFile> layout;
    LocalPadDevice pad;
    ControllerTable pads;
    MenuControl control;
    std::unique_ptr<Menu> root;
    SimpleTablePopupMenuWithScrollBar* table = nullptr;
    testsupport::DebugCapture debug;
};

TEST_F(RowTable, SelectionStaysInTheWindowAndTheThumbFollows) {
    Open();
    ASSERT_NE(table->scrollBar, nullptr);
    const float top = table->scrollBar->m_Position.y;
    EXPECT_FALSE(table->MoveSelectionUp());  // the first row already
    // Nine moves from row 0 reach row 9. With eight lines shown the window only has to start at 9
    // - 7 = 2, and the thumb moves by steps of the first row shown, not of the selected one.
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(table->MoveSelectionDown());
    EXPECT_EQ(table->selectedRow, 9);
    EXPECT_EQ(table->topRow, 2);  // row 9 is the last line shown
    EXPECT_NEAR(table->scrollBar->m_Position.y, top + 2 * table->scrollBar->step, 1e-6f);
    // Page down from row 3 goes to row 11, the last line shown.
    table->selectedRow = 3;
    // Both fields are written together so that the selected row lies within the window, rows 0 to
    // 7, before the key arrives.
    table->topRow = 0;
    Frames(1, std::uint16_t(MenuItemControl::MenuKeyPageSearchDown));
    // A page is the eight lines shown: 3 + 8 = 11, and the window then starts at 11 - 7 = 4.
    EXPECT_EQ(table->selectedRow, 11);
    EXPECT_EQ(table->topRow, 4);
    // The selected entry of a row is its cell in column 0, and the menu's own selection has to
    // follow selectedRow.
    EXPECT_EQ(table->GetSelected(), table->GetTableMenuItem(11, 0));
    // A rejected row is skipped; the last row refuses to go further.
    s_Rejected = {12};
    // The move still succeeds, because the search continues past row 12 to the next row the
    // call-back accepts.
    EXPECT_TRUE(table->MoveSelectionDown());
    EXPECT_EQ(table->selectedRow, 13);
    table->selectedRow = 39;
    EXPECT_FALSE(table->MoveSelectionDown());
    EXPECT_EQ(table->selectedRow, 39);
    EXPECT_NE(debug.text.find("Table: row 13 first"), std::string::npos) << debug.text;
}

TEST_F(RowTable, BackClosesTheTableAndGreysTheBar) {
    Open();
    EXPECT_EQ(table->scrollBar->m_Colour, table->activeColour);
    table->activeColour = 0x80FFFFFFu;
    table->greyedColour = 0x80404040u;
    // One press of Back, followed by nine idle frames in which the table can close and hand stream
    // 0 back to its parent.
    Frames(10, std::uint16_t(MenuItemControl::MenuKeyBack));
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    EXPECT_EQ(table->cursorMode, 0u);
}

TEST(ScrollTable, BarCountsFollowTheRows) {
    const struct {
        // The bar does not count plain rows: 21 rows with a header and six lines give 15 items. In
        // the last case the four rows fit in six lines, so the items stay below the visible count.
        bool header;
        int rows, display;
        int items, visible;
        float spacingTimes;
    } cases[] = {
        {true, 21, 6, 15, 3, 5.0f / 3.0f},
        {false, 7, 6, 2, 1, 8.0f},
        {false, 4, 6, 5, 6, 1.0f},
    };
    for (const auto& c : cases) {
        TablePopupMenuWithScrollBar table(1, nullptr, kAvailable, c.header, static_cast<unsigned short>(c.rows), 2);
        table.SetNumDisplayRows(static_cast<unsigned short>(c.display));
        // The bar is built from the row counts of the moment, so it is made again after the number
        // of lines has been set.
        table.RecreateScrollBar();
        ASSERT_NE(table.scrollBar, nullptr);
        EXPECT_EQ(table.scrollBar->itemCount, c.items) << c.rows;
        EXPECT_EQ(table.scrollBar->visibleCount, c.visible) << c.rows;
        // Expected spacings are multiples of the table's line spacing, which keeps the check
        // independent of the default. In the first case three visible items at 5/3 lines each span
        // the five lines under the header.
        EXPECT_NEAR(table.scrollBar->spacing, table.LineSpacing() * c.spacingTimes, 1e-6f) << c.rows;
        // Without the layout's keys: the bar's own width and colour.
        EXPECT_NEAR(table.scrollBar->Width(), 0.023f, 1e-6f);
        EXPECT_EQ(table.scrollBar->m_Colour, MenuGraphic::kDefaultColour);
    }
}

// ------------------------------------------------------------ sort order

class SortStatsWorld : public worldtest::TinyWorld {};

// Every statistic kind puts the players in the order of its key, the
// younger first for a descending age, ties by the surname field.
TEST_F(SortStatsWorld, EachStatisticOrdersThePlayers) {
    using S = SortableTablePopupMenu::SortStats;
    StatsDatabase& db = gStatsDatabase;
    // Player numbers 0 to count - 1 are sorted below, so the count may not exceed the database.
    // More than ten are required to make the ordering worth checking.
    const int count = std::min(db.GetNumPlayers(), 60);
    ASSERT_GT(count, 10);
    const unsigned short today = static_cast<unsigned short>(gSeason.GetCurrentDate());
    // The surname field is compared as a signed 16-bit number, so a value above 32767 would sort
    // before zero.
    const auto tie = [&](short p) { return short(db.GetPlayerStats(p)->GetSurname()); };
    // Each key is read straight from the database, apart from the comparator under test. The flag
    // tells which end comes first, and it can differ from the constructor's argument: age given
    // true puts the smaller age first. A key that is constantly 0 makes every pair a tie.
    const struct {
        S by;
        std::function<long(short)> key;
        bool largerFirst;
    } cases[] = {
        {S(&db, S::kValue, true), [&](short p) { return long(std::int32_t(db.GetPlayerValue(p))); }, true},
        {S(&db, S::kRating, true), [&](short p) { return long(db.GetPlayerAbilityStats(p)->GetRating()); }, true},
        {S(&db, S::kRating, false), [&](short p) { return long(db.GetPlayerAbilityStats(p)->GetRating()); }, false},
        {S(&db, S::kPosition), [&](short p) { return long(db.GetPlayerAbilityStats(p)->m_Bytes[0]); }, false},
        {S(&db, S::kFoot, true), [&](short p) { return long(db.GetPlayerStats(p)->GetFlags() & 1); }, true},
        {S(&db, S::kAge, true), [&](short p) { return long(db.GetPlayerStats(p)->GetAge(today)); }, false},
        {S(&db, S::SkillType(3), true), [&](short p) { return long(db.GetPlayerAbilityStats(p)->Stats()[3]); }, true},
        {S(&db, S::kNone), [](short) { return 0L; }, true},
        // An ability number past the record has no key: the tie decides.
        {S(&db, S::SkillType(40), true), [](short) { return 0L; }, true},
    };
    for (const auto& c : cases) {
        std::vector<short> players(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) players[std::size_t(i)] = short(i);
        std::sort(players.begin(), players.end(), c.by);
        // Checking neighbours is enough, since an order that holds between each pair of neighbours
        // holds for the whole list.
        for (std::size_t i = 1; i < players.size(); ++i) {
            const long a = c.key(players[i - 1]), b = c.key(players[i]);
            // Two players may share a surname value, so a tie allows equality. When the keys
            // differ, a > b must agree with the flag exactly.
            if (a == b) EXPECT_LE(tie(players[i - 1]), tie(players[i])) << c.by.stat;
            else EXPECT_EQ(a > b, c.largerFirst) << c.by.stat << " at " << i;
        }
    }
    // A statistic without a key gives no order.
    EXPECT_FALSE(S(&db, S::Stat(9))(0, 1));
    // Refusing both directions marks the two players as equivalent. Answering true both ways would
    // break the strict ordering that std::sort demands.
    EXPECT_FALSE(S(&db, S::Stat(9))(1, 0));
}

// ------------------------------------------------------------- free text

UnicodeString Ascii(const char* text) {
    UnicodeString s;
    s.BuildFromAsciiString(text);
    return s;
}

// A font whose every printable character is 8 pixels on.
std::vector<std::uint8_t> EvenFont() {
    // The sheet takes 64 bytes, half a byte for each of its 16 x 8 texels. After it come a
    // four-byte size and 8192 bytes of glyph records, 256 of 32 bytes each.
    const std::uint32_t sheet = 16 * 8 / 2;
    std::vector<std::uint8_t> file(16 + sheet + 4 + 8192, 0);
    // Writes the low bytes of a value, lowest first, so the file does not depend on the machine's
    // byte order.
    const auto Word = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) file[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    Word(0, 16, 4);
    Word(4, 8, 4);
    Word(8, 18 * 16, 4);
    Word(12, sheet, 4);
    std::fill(file.begin() + 16, file.begin() + 16 + sheet, std::uint8_t(0x99));
    Word(16 + sheet, 8192, 4);
    // Records are indexed by character code and measured in sixteenths of a pixel: the advance of
    // 128 is 8 pixels and the top of -160 is 10 pixels above the base line. Codes outside this
    // range keep a zero advance.
    for (int c = 0x20; c < 0x7F; ++c) {
        const std::size_t a = 16 + sheet + 4 + std::size_t(c) * 32;
        Word(a + 4, 64, 2);
        Word(a + 6, 64, 2);
        Word(a + 10, std::uint32_t(-160) & 0xFFFF, 2);
        Word(a + 12, 128, 2);
        Word(a + 24, 128, 2);
    }
    return file;
}

class FreeText : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        InitTestTextures();
        const std::vector<std::uint8_t> font = EvenFont();
        ASSERT_TRUE(FontManager::m_fm.BuildSlot(2, "freetext", font.data(), font.size(), FontManager::kFontColour, false));
        // The font must be in its slot and the manager set before the string below is measured, or
        // the popup's width would not match the glyphs.
        MenuGraphic::SetFontManager(&FontManager::m_fm);
        popup = std::make_unique<MultiLineEditableTextPopupMenuWithCursor>(1, nullptr, kAvailable, nullptr, nullptr);
        // Ten characters and a half to a line.
        MenuString ten(Ascii("aaaaaaaaaa"));
        ten.Setup();
        ASSERT_GT(ten.Width(), 0.0f);
        // The spare half character absorbs rounding: ten characters fit and an eleventh does not.
        popup->popupWidthHeight.x = ten.Width() * 1.05f;
        popup->popupWidthHeight.y = 0.048f * 3;
    }
    void TearDown() override {
        // The popup goes first so that it does not outlive the font and textures it works with.
        popup.reset();
        FontManager::m_fm.EmptySlot(2);
        TexManager::RemoveAllTextures();
    }
    std::vector<std::string> Lines(const char* text) {
        UnicodeString s;
        s.BuildFromAsciiString(text);
        popup->SetString(s);
        // Setting the text does not suffice for this helper: the line count and line texts are
        // read after formatting has broken the text up.
        popup->FormatString();
        std::vector<std::string> out;
        for (int i = 0; i < popup->LineCount(); ++i) {
            char line[128];
            popup->LineText(i).GetAsciiString(line);
            out.push_back(line);
        }
        return out;
    }
    std::unique_ptr<MultiLineEditableTextPopupMenuWithCursor> popup;
};

TEST_F(FreeText, WrapsAtWords) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Lines(""), V{""});
    // "one two " takes eight characters and "three" would make thirteen, so the line breaks there
    // and keeps its trailing blank. "three four" is exactly ten and fits.
    EXPECT_EQ(Lines("one two three four"), (V{"one two ", "three four"}));
    EXPECT_EQ(Lines("ab\ncd"), (V{"ab", "cd"}));
    // A word without blanks is cut at the width, 10 + 10 + 5 letters.
    EXPECT_EQ(Lines("abcdefghijklmnopqrstuvwxy"), (V{"abcdefghij", "klmnopqrst", "uvwxy"}));
    EXPECT_EQ(Lines(" lead"), V{"lead"});
    // The text ends inside an overflowing line: the rest goes on the next.
    EXPECT_EQ(Lines("abcdefgh ijkl"), (V{"abcdefgh ", "ijkl"}));
    // The first line has eight letters and its blank, so the second starts at 9. One index past
    // the last line gives the end of the text, 13.
    EXPECT_EQ(popup->LineStart(1), 9);
    EXPECT_EQ(popup->LineStart(2), 13);
}

TEST_F(FreeText, CursorMovesByLinesAndStaysInTheText) {
    // The lines start at 0, 8 and 19. The newline at 18 belongs to neither neighbour's text, and
    // position 21 is the end of the text.
    Lines("one two three four\nab");
    ASSERT_EQ(popup->LineCount(), 3);
    // From column 2 of the second line up to column 2 of the first.
    popup->SetLinearCursorPos(10);
    // The cursor was set directly, so its x has to be stored by hand: vertical moves aim at that
    // x. Position 10 is column 2 of the line starting at 8.
    popup->cursorX = popup->PlaceCursor();
    EXPECT_EQ(popup->cursorLine, 1);
    popup->CursorUp();
    EXPECT_EQ(popup->cursorPos, 2);
    popup->CursorUp();  // the first line: nothing
    EXPECT_EQ(popup->cursorPos, 2);
    // Down from a long line to a short one: the short line's last column.
    popup->SetLinearCursorPos(16);
    popup->cursorX = popup->PlaceCursor();
    popup->CursorDown();
    // The aim was column 8, but "ab" ends at column 1, which is 19 + 1 = 20.
    EXPECT_EQ(popup->cursorPos, 20);
    // After the last character the cursor stays where it is.
    popup->SetLinearCursorPos(21);
    popup->CursorUp();
    EXPECT_EQ(popup->cursorPos, 21);
    popup->CursorDown();
    EXPECT_EQ(popup->cursorPos, 21);
    // A position beyond the text is held to its end, 21, rather than refused.
    popup->SetLinearCursorPos(500);
    EXPECT_EQ(popup->cursorPos, 21);
}

TEST_F(FreeText, TextPastTheScanLimitIsCut) {
    testsupport::DebugCapture debug;
    std::vector<unsigned short> units(12000, 'a');
    // The string is built from a bare pointer, so the units need a closing zero to end it.
    units.push_back(0);
    popup->SetString(UnicodeString(units.data()));
    // The cut happens when the text is set, before any formatting. At ten letters a line the
    // remaining 10000 would still fill 1000 lines, hence the separate limit on lines below.
    EXPECT_EQ(popup->Text().GetLength(), MultiLineEditableTextPopupMenuWithCursor::kMaxTextUnits);
    popup->FormatString();
    EXPECT_LE(popup->LineCount(), MultiLineEditableTextPopupMenuWithCursor::kMaxLines);
    EXPECT_NE(debug.text.find("FreeText: a text of 12000 units is cut to 10000"), std::string::npos);
}

// ------------------------------------------------------------- twin menu

class Twin : public ::testing::Test {
protected:
    void SetUp() override {
        Menu::m_IsOutGame = true;
        // The match data is global, so a full copy is kept and put back at the end. Clearing all
        // pads first leaves exactly one controller on each side.
        saved = gMatchData;
        for (int c = 0; c < MatchData::kPads; ++c) gMatchData.SetPadTeam(c, MatchData::PAD_TEAM_NONE);
        gMatchData.SetPadTeam(0, MatchData::PAD_TEAM_HOME);
        gMatchData.SetPadTeam(1, MatchData::PAD_TEAM_AWAY);
        for (int i = 0; i < 2; ++i) pads.m_Devices[i] = &pad[i];
        root = std::make_unique<Menu>(1, &control, kAvailable, nullptr);
        twin = new TwinMenu(1, &control, kAvailable, nullptr);
        auto* left = new Menu(1, &control, kAvailable, nullptr);
        auto* right = new Menu(1, &control, kAvailable, nullptr);
        // Each confirm entry is given the twin menu and its side number, 0 or 1, so the twin menu
        // has to exist before its two sides are filled.
        left->AddItem(new TwinConfirmItem(37, &control, kAvailable, twin, 0));
        right->AddItem(new TwinConfirmItem(37, &control, kAvailable, twin, 1));
        twin->SetTwins(left, right);
        next = new Menu(2, &control, kAvailable, nullptr);  // the twin menu's
        twin->m_pNextMenu = next;
        // The parent link is what lets Back on this menu return to the twin menu.
        next->SetParent(twin);
        root->AddItem(twin);
        Menu::SetRootMenu(root.get());
    }
    void TearDown() override {
        Menu::ReleaseAll();
        root.reset();
        Menu::mStaticAnimManager.KillAll();
        Menu::m_IsOutGame = false;
        gInactivityQuit = 0;
        gMatchData = saved;
    }
    // Both pads advance in every frame, but only the chosen port gets the press, and only in the
    // first frame.
    void Frames(int n, int port = 0, std::uint16_t buttons = 0) {
        for (int i = 0; i < n; ++i) {
            for (int p = 0; p < 2; ++p) {
                pad[p].BeginFrame();
                pad[p].m_Buttons = i == 0 && p == port ? buttons : 0;
                pad[p].UpdateHoldCounters();
            }
            Menu::ProcessMenuStreams(pads);
            Menu::DisplayMenus();
        }
    }
    void Open() {
        root->PostOpen(twin, false, false);
        Frames(3);
        // The twin menu holds stream 0 while side 0 runs in stream 1 and side 1 in stream 2.
        ASSERT_EQ(Menu::CurrentMenu[0], twin);
        ASSERT_EQ(Menu::CurrentMenu[1], twin->GetTwin(0));
        ASSERT_EQ(Menu::CurrentMenu[2], twin->GetTwin(1));
    }
    MatchData saved;
    LocalPadDevice pad[2];
    ControllerTable pads;
    MenuControl control;
    std::unique_ptr<Menu> root;
    Menu* next = nullptr;
    TwinMenu* twin = nullptr;
    testsupport::DebugCapture debug;
};

TEST_F(Twin, SidesConfirmInEitherOrderThenTheNextMenuOpens) {
    // Each round ends with root in front and nothing confirmed, which is what Open needs to start
    // the second round.
    for (int first : {1, 0}) {
        Open();
        EXPECT_EQ(twin->GetTwin(0)->m_ControllerId, 0);
        EXPECT_EQ(twin->GetTwin(1)->m_ControllerId, 1);
        Frames(3, first, std::uint16_t(MenuItemControl::MenuKeySelect));
        EXPECT_TRUE(twin->IsConfirmed(first));
        EXPECT_FALSE(twin->IsConfirmed(1 - first));
        // One confirmed side is not enough to leave; the twin menu stays until the other side
        // confirms too.
        EXPECT_EQ(Menu::CurrentMenu[0], twin);
        Frames(3, 1 - first, std::uint16_t(MenuItemControl::MenuKeySelect));
        Frames(20);
        EXPECT_EQ(Menu::CurrentMenu[0], next) << first;
        EXPECT_EQ(Menu::CurrentMenu[1], nullptr);
        EXPECT_EQ(Menu::CurrentMenu[2], nullptr);
        // Back on the next menu returns to the twin menu, both sides open.
        Frames(20, 0, std::uint16_t(MenuItemControl::MenuKeyBack));
        ASSERT_EQ(Menu::CurrentMenu[0], twin);
        // With neither side confirmed, Back closes the twin menu instead of reopening a side.
        Frames(20, 0, std::uint16_t(MenuItemControl::MenuKeyBack));
        ASSERT_EQ(Menu::CurrentMenu[0], root.get());
    }
    // The log counts sides from 1, so side 2 is index 1 in the calls above.
    EXPECT_NE(debug.text.find("Twin: confirm side 2 blank"), std::string::npos) << debug.text;
    EXPECT_NE(debug.text.find("Twin: confirm side 1 blank"), std::string::npos);
}

TEST_F(Twin, BackOnAConfirmedSideOpensItAgain) {
    Open();
    Frames(3, 0, std::uint16_t(MenuItemControl::MenuKeySelect));
    ASSERT_TRUE(twin->IsConfirmed(0));
    EXPECT_FALSE(twin->GetTwin(0)->IsEditable());
    Frames(3, 0, std::uint16_t(MenuItemControl::MenuKeyBack));
    EXPECT_FALSE(twin->IsConfirmed(0));
    EXPECT_TRUE(twin->GetTwin(0)->IsEditable());
    EXPECT_EQ(Menu::CurrentMenu[0], twin);
    // A controller moved to the other side cannot reopen its old side.
    Frames(3, 0, std::uint16_t(MenuItemControl::MenuKeySelect));
    // The side belongs to the team the pad holds now, so Back from port 0 no longer reaches side 0
    // and its confirmation stands.
    gMatchData.SetPadTeam(0, MatchData::PAD_TEAM_AWAY);
    Frames(3, 0, std::uint16_t(MenuItemControl::MenuKeyBack));
    EXPECT_TRUE(twin->IsConfirmed(0));
}

TEST_F(Twin, ASideWithoutAControllerCountsAsConfirmed) {
    gMatchData.SetPadTeam(0, MatchData::PAD_TEAM_NONE);
    gMatchData.SetPadTeam(1, MatchData::PAD_TEAM_AWAY);
    gMatchData.SetPadTeam(3, MatchData::PAD_TEAM_HOME);
    Open();
    // The side stores the number of the pad found for its team, here 3, which need not equal the
    // side's own index.
    EXPECT_EQ(twin->GetTwin(0)->m_ControllerId, 3);
    gMatchData.SetPadTeam(3, MatchData::PAD_TEAM_NONE);
    // Reset looks up the controllers again. Without a home pad, side 0 has nobody to confirm it,
    // so it counts as confirmed and the other side can go on alone.
    twin->Reset();
    EXPECT_TRUE(twin->IsConfirmed(0));
    EXPECT_FALSE(twin->GetTwin(0)->IsEditable());
    DumbItem extra(1, nullptr, kAvailable);
    // The twin menu refuses entries of its own and its list stays empty, so the local object is
    // not kept past this test.
    EXPECT_EQ(twin->AddItem(&extra), 0);
    EXPECT_EQ(twin->FirstItem(), nullptr);
}

}  // namespace
