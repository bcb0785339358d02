// The menu graphics screens build in code: the formation display's lines, swaps and
// labels, the scrolling column, the stars meter, the smoothed picture and
// the 3D views' slots, easing, turning and targets.
#include "foundation/References.h"
#include "gamedata/StaticTeamData.h"
#include "menuframework/Menu.h"
#include "menuframework/anim/MenuAnim.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/special/ControllerMarker.h"
#include "menuframework/special/FormationDisplayMarkers.h"
#include "menuframework/special/MenuMultiPassBitmap.h"
#include "menuframework/special/MenuPitch.h"
#include "menuframework/special/MenuPlayer.h"
#include "menuframework/special/MenuScrollColumn.h"
#include "menuframework/special/StarsLevelMeter.h"
#include "platform/gs/Gs.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"
#include "render/images/RenderTarget.h"
#include "render/mesh/MeshDescription.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Shared symbols registered under a name while a test runs.
class SymbolsTest : public ::testing::Test {
protected:
    // The references get the raw address of the rectangle while m_Symbols keeps ownership, so a
    // symbol lives until the fixture is destroyed. The name is kept as a bare pointer and read
    // again in TearDown, so it must outlive the test body; string literals do. One width serves
    // both sides of the rectangle.
    void Register(const char* name, float width) {
        auto rect = std::make_unique<MenuRect>(width, width);
        MenuReferences().AddReference(name, rect.get(), kMenuGraphicReference);
        m_Names.push_back(name);
        // Moving the unique_ptr moves only the ownership. The rectangle stays at the address
        // already handed to the references.
        m_Symbols.push_back(std::move(rect));
    }
    // Runs after the test body's locals have gone but before the fixture's members are destroyed,
    // so each name still resolves to a live rectangle when it is removed. The animation manager is
    // static: animations left in it would be counted by the next test that expects an exact
    // number.
    void TearDown() override {
        for (const char* n : m_Names) MenuReferences().RemoveByObject(MenuReferences().ResolveReference(n, kMenuGraphicReference));
        Menu::mStaticAnimManager.KillAll();
    }
    std::vector<const char*> m_Names;
    std::vector<std::unique_ptr<MenuRect>> m_Symbols;
};

}  // namespace

// ---------------------------------------------------------------- formation

TEST(FormationDisplay, LinesOfThreeAndFourSpreadAsTheirSizesSay) {
    struct Case {
        int n;
        bool reversed;
        std::vector<float> along;  // y of slots 1..n, in slot order
    };
    // Vertical layout, line point y 0, keeper y 0.2: the span is 0.4. Four
    // players use three spacings edge to edge; three use three spacings
    // starting half a spacing in. Vertical layouts fill the slots from the
    // line's end.
    const Case cases[] = {
        {4, true, {0.4f, 0.4f * 2 / 3, 0.4f / 3, 0.0f}},
        {3, true, {0.4f * 5 / 6, 0.5f * 0.4f, 0.4f / 6}},
        {4, false, {0.0f, 0.4f / 3, 0.4f * 2 / 3, 0.4f}},
        {3, false, {0.4f / 6, 0.2f, 0.4f * 5 / 6}},
    };
    // The same line is laid out in both directions, so each expected row with reversed false is
    // its partner read backwards.
    for (const Case& c : cases) {
        FormationDisplayMarkers::FormationLine line;
        line.point = NDCPoint(0.3f, 0.0f);
        line.keeper = NDCPoint(0.1f, 0.2f);
        line.count = c.n;
        line.flags[0] = 0;
        line.flags[1] = 2;
        NDCPoint slots[11];
        FormationDisplayMarkers::LayOutFormationLine(line, c.reversed, false, 1.0f, slots);
        // With the span 0.4 the spacing is 0.4 / 3 = 0.1333. Four players reversed stand at 0.4,
        // 0.2667, 0.1333 and 0; three start at 0.0667 and go on to 0.2 and 0.3333, listed from the
        // far end when reversed. The line begins at slot 1, so slot k of the line is slots[1 + k].
        for (int k = 0; k < c.n; ++k) EXPECT_NEAR(slots[1 + k].y, c.along[std::size_t(k)], 1e-5f) << c.n << " " << k;
        // Flags 0 and 2 move their players across the line by 0.04, the
        // other way round when the layout is not reversed; slot order runs
        // backwards in vertical layouts.
        const float sign = c.reversed ? 1.0f : -1.0f;
        // For four players flags[0] lands on slot 4 and flags[1] on slot 3. Reversed, their x
        // values are 0.26 and 0.34; not reversed, they change places. Players without one of these
        // flags are not checked for x.
        EXPECT_NEAR(slots[c.n].x, 0.3f - 0.04f * sign, 1e-6f);
        EXPECT_NEAR(slots[c.n - 1].x, 0.3f + 0.04f * sign, 1e-6f);
    }
    // The central range stands on the keeper's line; horizontal layouts
    // keep slot order.
    FormationDisplayMarkers::FormationLine line;
    // The line now spreads along x: the keeper is 0.2 from the line point, so the span is 0.4 and
    // even spacing would put the inner two at 0.1333 and 0.2667.
    line.point = NDCPoint(0.0f, 0.3f);
    line.keeper = NDCPoint(0.2f, 0.1f);
    line.count = 4;
    // These indices count from 0 within the line, so 1 and 2 mean slots 2 and 3. Both take the
    // keeper's x of 0.2 in place of their evenly spaced positions, while the outer two keep the
    // ends, 0 and 0.4.
    line.centreFirst = 1;
    line.centreLast = 2;
    NDCPoint slots[11];
    FormationDisplayMarkers::LayOutFormationLine(line, true, true, 1.0f, slots);
    EXPECT_NEAR(slots[1].x, 0.0f, 1e-6f);
    EXPECT_NEAR(slots[2].x, 0.2f, 1e-6f);
    EXPECT_NEAR(slots[3].x, 0.2f, 1e-6f);
    EXPECT_NEAR(slots[4].x, 0.4f, 1e-6f);
    // An empty line places nothing.
    line.count = 0;
    // A fresh array, since the one above already holds the last layout and could not show whether
    // anything was written.
    NDCPoint untouched[11];
    FormationDisplayMarkers::LayOutFormationLine(line, true, true, 1.0f, untouched);
    EXPECT_EQ(untouched[1].x, 0.0f);
}

TEST_F(SymbolsTest, SwappingStartersGlidesBothAlongOneCurveAndTheCaptainAndHighlightHideAtEleven) {
    // The symbols are registered before the display exists and removed by TearDown after it has
    // gone out of scope, so the display never outlives them.
    Register("pitch_marker_default", 0.03f);
    Register("pitch_marker_captain", 0.01f);
    Register("pitch_marker_highlight", 0.04f);
    FormationDisplayMarkers display(nullptr);
    display.Setup();
    MenuPlayerMarker& a = display.m_Markers[2];
    MenuPlayerMarker& b = display.m_Markers[7];
    // The positions are written directly, so the swap's curve can be worked out from known ends
    // whatever places Setup chose.
    a.m_Position = NDCPoint(0.1f, 0.1f);
    b.m_Position = NDCPoint(0.3f, 0.5f);
    display.AnimateSwap(2, 7);
    // An assertion that ends the test, because the next lines index the list at 0 and 1.
    ASSERT_EQ(Menu::mStaticAnimManager.Count(), 2);
    const auto* ma = dynamic_cast<const MenuQBMoveAnim*>(Menu::mStaticAnimManager.Animations()[0]);
    const auto* mb = dynamic_cast<const MenuQBMoveAnim*>(Menu::mStaticAnimManager.Animations()[1]);
    // dynamic_cast gives null for another animation class, so this must pass before the fields are
    // read.
    ASSERT_TRUE(ma && mb);
    // One control point for both, off the line between them; opposite ends.
    EXPECT_FLOAT_EQ(ma->m_Control.x, mb->m_Control.x);
    EXPECT_FLOAT_EQ(ma->m_Control.y, mb->m_Control.y);
    // The control point is the midpoint (0.2, 0.3) plus half the line between the slots turned by
    // a right angle. The line is (0.2, 0.4), turned (-0.4, 0.2), halved (-0.2, 0.1), which gives
    // (0, 0.4). The curve therefore bulges in proportion to the distance.
    EXPECT_FLOAT_EQ(ma->m_Control.x, 0.2f + (0.1f - 0.5f) / 2);
    EXPECT_FLOAT_EQ(ma->m_Control.y, 0.3f + (0.3f - 0.1f) / 2);
    // The first animation runs from slot 7's place to slot 2's, and the second the opposite way,
    // so both follow the same curve from different ends.
    EXPECT_FLOAT_EQ(ma->m_From.x, 0.3f);
    EXPECT_FLOAT_EQ(ma->m_To.x, 0.1f);
    EXPECT_FLOAT_EQ(mb->m_From.y, 0.1f);
    EXPECT_FLOAT_EQ(mb->m_To.y, 0.5f);
    EXPECT_EQ(ma->m_Length, 16);
    // Two bench slots change nothing.
    Menu::mStaticAnimManager.KillAll();
    display.AnimateSwap(12, 14);
    EXPECT_EQ(Menu::mStaticAnimManager.Count(), 0);

    // A marker counts as shown when it is among the display's children. Addresses are compared, so
    // another graphic with the same symbol would not match.
    const auto holds = [&](const MenuGraphic* g) {
        for (const MenuGraphic* c : display.Children())
            if (c == g) return true;
        return false;
    };
    display.SetMarkedSlot(3);
    EXPECT_TRUE(holds(&display.m_HighlightMarker));
    // Marking the same slot twice must leave the marker in the child list once; a second copy
    // would be drawn twice and could survive a single removal.
    display.SetMarkedSlot(3);
    int copies = 0;
    for (const MenuGraphic* c : display.Children()) copies += c == &display.m_HighlightMarker;
    EXPECT_EQ(copies, 1);
    // Slots 0 to 10 are the starters, so 11 is the first value off the pitch. The marker leaves
    // the children, yet the slot number is still stored.
    display.SetMarkedSlot(11);
    EXPECT_FALSE(holds(&display.m_HighlightMarker));
    EXPECT_EQ(display.m_HighlightSlot, 11);
    // The two setters work on different state: SetMarkedSlot drives m_HighlightSlot and the
    // highlight marker, while this call concerns the captain marker and leaves m_HighlightSlot at
    // 11, as the last check confirms.
    display.SetHighlightSlot(-1);
    EXPECT_FALSE(holds(&display.m_CaptainMarker));
    // Without a team an id is never found: nothing changes.
    display.SetMarkedPlayer(5);
    EXPECT_EQ(display.m_HighlightSlot, 11);
}

TEST_F(SymbolsTest, LabelModesShowNumbersNamesOrBothAndNoDataWithoutAPlayer) {
    Register("pitch_marker_default", 0.03f);
    Register("pitch_marker_defense", 0.03f);
    StaticPlayerData player;
    player.m_PlayerId = 4;
    player.m_ShirtNumber = 7;
    const char* surname = "Smith";
    // The surname is stored in 16-bit characters, so the ASCII text is widened one character at a
    // time.
    for (int i = 0; surname[i]; ++i) player.m_Surname[i] = static_cast<unsigned short>(surname[i]);
    struct Case {
        int mode;
        bool disc, number, name;
    };
    const Case cases[] = {{0, true, false, false}, {1, true, true, false}, {2, true, true, true}, {3, true, true, true}};
    for (const Case& c : cases) {
        // A new marker for each mode, so children added for an earlier mode cannot satisfy the
        // checks.
        MenuPlayerMarker marker;
        marker.SetType(MenuPlayerMarker::kDefault);
        marker.SetLabelMode(c.mode);
        marker.SetPlayer(&player);
        const auto holds = [&](const MenuGraphic* g) {
            for (const MenuGraphic* ch : marker.Children())
                if (ch == g) return true;
            return false;
        };
        // The disc is present in all four of these modes, unlike the display-wide name mode
        // further down, which turns every marker neutral.
        EXPECT_EQ(holds(&marker.m_Marker), c.disc) << c.mode;
        EXPECT_EQ(holds(&marker.m_NameText), c.name && c.mode != 1) << c.mode;
        // Mode 1 adds the number, mode 2 the name and mode 3 both, so in mode 2 the number text
        // must not be a child.
        EXPECT_EQ(holds(&marker.m_NumberText), c.mode == 1 || c.mode == 3) << c.mode;
        if (c.mode == 2 || c.mode == 3) {
            EXPECT_EQ(marker.m_NameText.m_Text.GetBuffer()[0], 'S');
            EXPECT_EQ(marker.m_NameText.m_Text.GetBuffer()[1], 'M');  // upper-cased
        }
        if (c.mode == 1) {
            EXPECT_EQ(marker.m_NumberText.m_Text.GetBuffer()[0], '7');
        }
    }
    // Without a player both labels say "no data".
    MenuPlayerMarker empty;
    empty.SetType(MenuPlayerMarker::kDefault);
    empty.SetLabelMode(MenuPlayerMarker::kNameAndNumber);
    empty.SetPlayer(nullptr);
    // The case of the first letter tells the labels apart: the name label is upper-cased as
    // surnames are, the number label is not.
    EXPECT_EQ(empty.m_NumberText.m_Text.GetBuffer()[0], 'n');
    EXPECT_EQ(empty.m_NameText.m_Text.GetBuffer()[0], 'N');
    // The display's name modes take every disc away.
    FormationDisplayMarkers display(nullptr);
    display.Setup();
    display.SetLabelMode(MenuPlayerMarker::kName);
    display.UpdateMarkers();
    for (const MenuPlayerMarker& m : display.m_Markers) EXPECT_EQ(m.m_Type, MenuPlayerMarker::kNeutral);
    // Roles from position codes; other codes leave the type alone.
    EXPECT_EQ(MenuPlayerMarker::RoleType(0), 1);
    EXPECT_EQ(MenuPlayerMarker::RoleType(2), 2);
    EXPECT_EQ(MenuPlayerMarker::RoleType(4), 3);
    EXPECT_EQ(MenuPlayerMarker::RoleType(5), 4);
    // -1 is not a marker type but the answer for a code without a role, so a caller has to test
    // for it before setting the type.
    EXPECT_EQ(MenuPlayerMarker::RoleType(9), -1);
}

// ------------------------------------------------------------ scroll column

TEST(MenuScrollColumn, EntriesThatFitStayAndOthersWrapFromTheTopToTheBottom) {
    // At 1/32 a line, two entries need 0.0625 and fit the height of 0.1, while six need 0.1875 and
    // have to scroll.
    for (int count : {2, 6}) {
        MenuScrollColumn column;
        column.m_Width = 0.3f;
        column.m_Height = 0.1f;
        // The step and the line position are powers of two, which floats hold exactly. Four steps
        // of 1/128 from 1/32 therefore reach exactly 0, and the edge case below does not hang on
        // rounding.
        column.m_ScrollStep = 1.0f / 128;
        column.m_Format.SetPosition(0.0f, 1.0f / 32);
        std::vector<std::unique_ptr<MenuScrollColumn::Entry>> entries;
        for (int i = 0; i < count; ++i) {
            // The column is given raw pointers. Each entry has its own allocation, so growth of
            // the vector moves the owners but not the entries.
            entries.push_back(std::make_unique<MenuScrollColumn::Entry>());
            entries.back()->m_Source.BuildFromAsciiString("x");
            column.AddEntry(entries.back().get());
        }
        column.Setup();
        EXPECT_EQ(column.m_Scrolling, count == 6 ? 1 : 0);
        const float first = entries[0]->m_String.m_Position.y;
        EXPECT_FLOAT_EQ(first, 1.0f / 32);
        for (int f = 0; f < 4; ++f) column.Update();
        if (count == 2) {
            EXPECT_FLOAT_EQ(entries[0]->m_String.m_Position.y, first);
            continue;
        }
        // At the top edge an entry is still shown; one step on it comes
        // back after the last entry, below the column's height.
        EXPECT_FLOAT_EQ(entries[0]->m_String.m_Position.y, 0.0f);
        EXPECT_FALSE(entries[0]->m_String.m_Flags & MenuGraphic::kHidden);
        column.Update();
        // The fifth step would take the entry to -1/128, so it wraps. Its new place, 6/32 =
        // 0.1875, lies beyond the height of 0.1, which is why it is hidden until it scrolls back
        // into view.
        EXPECT_FLOAT_EQ(entries[0]->m_String.m_Position.y, 6.0f / 32);
        EXPECT_TRUE(entries[0]->m_String.m_Flags & MenuGraphic::kHidden);
        // Entry 1 has moved up close to the top and is visible; entry 5 is still below the height.
        EXPECT_FALSE(entries[1]->m_String.m_Flags & MenuGraphic::kHidden);
        EXPECT_TRUE(entries[5]->m_String.m_Flags & MenuGraphic::kHidden);
        column.Reset();
    }
}

// ------------------------------------------------------------ stars

TEST_F(SymbolsTest, StarsRoundTheirLevelsAndSpaceByTheFirstStar) {
    // Three different widths, so the spacing found later reveals which star it was measured from.
    Register("star", 0.05f);
    Register("star_half", 0.02f);
    Register("star_empty", 0.03f);
    struct Case {
        float level;
        int full, half;
    };
    // A level is a share of five stars: 0.3 is 1.5 stars, one full and one half. 0.31 is 1.55 and
    // gives two full stars, so rounding to the nearest half would be wrong here. Levels outside 0
    // to 1 are held at the ends: -1 shows none and 2 shows five.
    const Case cases[] = {{0.0f, 0, 0}, {0.3f, 1, 1}, {0.5f, 2, 1}, {0.9f, 4, 1}, {1.0f, 5, 0},
                          {-1.0f, 0, 0}, {2.0f, 5, 0}, {0.31f, 2, 0}};
    for (const Case& c : cases) {
        StarsLevelMeter meter(1);
        meter.SetLevel(c.level);
        int full = 0, half = 0;
        for (const MenuGraphicInstance& s : meter.m_Stars) {
            // The label must match as a whole. If "star_half" also answered to "star", level 0.3
            // would count two full stars.
            full += s.HasLabel("star");
            half += s.HasLabel("star_half");
        }
        EXPECT_EQ(full, c.full) << c.level;
        EXPECT_EQ(half, c.half) << c.level;
    }
    StarsLevelMeter meter(1);
    meter.SetLevel(0.5f);  // star 1 full: 0.05 wide
    meter.Setup();
    // All stars are spaced by the width of the first, so the fifth stands at 0.2. Adding up the
    // widths of the four before it, 0.05 + 0.05 + 0.02 + 0.03, would give 0.15 and make the row
    // shift as the level changes.
    EXPECT_FLOAT_EQ(meter.m_Stars[4].m_Position.x, 4 * 0.05f);
    EXPECT_EQ(meter.m_Row.Count(), 5);
    // Before any level, the meter is at 0; the class test takes it for a rectangle.
    StarsLevelMeter fresh(1);
    fresh.Setup();
    EXPECT_TRUE(fresh.m_Stars[0].HasLabel("star_empty"));
    EXPECT_TRUE(fresh.IsA(MenuGraphicIds::kRect));
}

TEST(StarsLevelMeter, StarsWithoutSymbolsDrawNothing) {
    // The list writes into this buffer, so it has to stay alive and 16-byte aligned for as long as
    // the list is used.
    alignas(16) static std::uint8_t heap[4096];
    DrawList list;
    list.Begin(heap, nullptr, sizeof heap);
    StarsLevelMeter meter(1);
    meter.SetLevel(0.7f);
    meter.Setup();
    // Taken after Setup and just before Draw. Anything drawn would advance the write pointer, so
    // an equal pointer afterwards means no output.
    const std::uint8_t* before = list.m_pWrite;
    meter.Draw(nullptr, list, nullptr);
    EXPECT_EQ(list.m_pWrite, before);
}

// ------------------------------------------------------------ smoothed picture

TEST(MenuMultiPassBitmap, FourPassesAddAQuarterEachOverABlackBackdrop) {
    // The upper 32 bits carry the alpha divided by the number of passes: 128 / (2 * 2) = 32 and
    // 100 / 4 = 25. Four passes of 32 add up to the full 128 again, and a single pass keeps it
    // whole.
    EXPECT_EQ(MenuMultiPassBitmap::PassBlend(128, 2, 2), 0x68ull | 32ull << 32);
    EXPECT_EQ(MenuMultiPassBitmap::PassBlend(100, 2, 2) >> 32, 25u);
    EXPECT_EQ(MenuMultiPassBitmap::PassBlend(128, 1, 1) >> 32, 128u);
    // Two passes along an axis sit at 0 and one whole step. A single pass stays at 0, so an
    // unsmoothed picture is not shifted.
    EXPECT_FLOAT_EQ(MenuMultiPassBitmap::PassOffset(0, 2, 1.0f / 512), 0.0f);
    EXPECT_FLOAT_EQ(MenuMultiPassBitmap::PassOffset(1, 2, 1.0f / 512), 1.0f / 512);
    EXPECT_FLOAT_EQ(MenuMultiPassBitmap::PassOffset(0, 1, 1.0f / 512), 0.0f);

    alignas(16) static std::uint8_t heap[8192];
    DrawList list;
    list.Begin(heap, nullptr, sizeof heap);
    Texture* none = nullptr;
    // Declared before the picture and so destroyed after it, since the picture only points to the
    // store.
    BitMapStore store(none);
    MenuMultiPassBitmap picture(1);
    picture.m_TopLeft = NDCPoint(0.0f, 0.0f);
    picture.m_BottomRight = NDCPoint(0.25f, 0.25f);
    // The corners are written straight into the fields, so the size has to be worked out from them
    // afterwards.
    picture.CalcWH();
    picture.m_pStore = &store;
    // A store without a texture draws nothing at all.
    const std::uint8_t* before = list.m_pWrite;
    picture.Draw(nullptr, list, nullptr);
    EXPECT_EQ(list.m_pWrite, before);
    EXPECT_EQ(picture.m_Info->m_Id, 9u);
    EXPECT_TRUE(picture.IsA(MenuGraphicIds::kRect));
}

// ------------------------------------------------------------ 3D views

class MenuViewTest : public ::testing::Test {
protected:
    // Slots and the player count are static and shared by every view. Clearing them makes the
    // first player of each test take slot 0 whatever ran before.
    void SetUp() override {
        MenuPlayer::m_SlotInUse[0] = MenuPlayer::m_SlotInUse[1] = 0;
        MenuPlayer::m_NumPlayers = 0;
    }
    // Players are made on the heap so that a test can end them in any order, which decides which
    // slot falls free.
    std::unique_ptr<MenuPlayer> Make() {
        return std::make_unique<MenuPlayer>(1, NDCPoint(0.1f, 0.1f), NDCPoint(0.4f, 0.5f), nullptr, nullptr, false);
    }
};

TEST_F(MenuViewTest, SlotsGoToTheLowestFreeOneAndAThirdPlayerHasNone) {
    auto first = Make();
    auto second = Make();
    EXPECT_EQ(first->m_ViewSlot, 0);
    EXPECT_EQ(second->m_ViewSlot, 1);
    EXPECT_STREQ(first->m_pPicture->GetName(), "menu_player_dummy1pim");
    EXPECT_STREQ(second->m_pPicture->GetName(), "menu_player_dummy2pim");
    auto third = Make();
    // A player beyond the two slots is still built and still counted; -1 marks that it has no
    // slot.
    EXPECT_EQ(third->m_ViewSlot, -1);
    EXPECT_EQ(third->m_pRenderTarget, nullptr);
    EXPECT_EQ(MenuPlayer::m_NumPlayers, 3);
    // Ending the player without a slot must free neither real one. The first then gives up slot 0
    // while slot 1 stays taken, so the next player fills the gap at 0.
    third.reset();
    first.reset();
    auto again = Make();
    EXPECT_EQ(again->m_ViewSlot, 0);
    EXPECT_EQ(MenuPlayer::m_SlotInUse[1], 1);
    second.reset();
    again.reset();
    EXPECT_EQ(MenuPlayer::m_NumPlayers, 0);
    // The menu pack goes with the last player.
    EXPECT_EQ(MenuPlayer::m_MenuAnims, nullptr);
}

TEST_F(MenuViewTest, ZoomEasesBySixthsAndStopsWhenTheStepIsTiny) {
    auto player = Make();
    Camera& camera = *player->m_pCamera;
    EXPECT_FLOAT_EQ(camera.m_FocalLength, 3.5f);
    player->m_FocalTarget = 18.0f;
    player->UpdateView();
    // One update covers a sixth of what remains: 14.5 / 6 = 2.4167, so 3.5 becomes 5.9167. Zoom is
    // the starting length over the current one, here about 0.59.
    EXPECT_FLOAT_EQ(camera.m_FocalLength, 3.5f + 14.5f / 6.0f);
    EXPECT_FLOAT_EQ(camera.m_Zoom, 3.5f / camera.m_FocalLength);
    // What remains shrinks by 5/6 each time, from 14.5 to below 0.006 in about 43 updates, so 200
    // are ample.
    for (int i = 0; i < 200; ++i) player->UpdateView();
    const float settled = camera.m_FocalLength;
    // Movement stops once a sixth of the distance is 0.001 or less, so the camera may rest up to
    // 0.006 short of its target. Code that waits for exact equality with the target would wait
    // forever.
    EXPECT_LT(18.0f - settled, 0.006f + 1e-4f);
    player->UpdateView();
    EXPECT_EQ(camera.m_FocalLength, settled);  // a step of 0.001 or less does not move
    // The snap bits put preset 0 on the camera whatever the targets are.
    player->m_Bits.snap = 1;
    // A target far from the preset, so the zero height below can come only from the snap and not
    // from easing.
    player->m_PositionTarget = Vec4{0.0f, 50.0f, 0.0f, 1.0f};
    player->UpdateView();
    EXPECT_FLOAT_EQ(camera.m_FocalLength, 3.5f);
    EXPECT_FLOAT_EQ(camera.position.y, 0.0f);
}

TEST_F(MenuViewTest, TurnsGoTheShortWayAndWrapAtAFullTurn) {
    auto player = Make();
    player->m_RotationTarget.y = 350.0f;
    player->m_Bits.settled = 0;
    player->UpdateView();
    // From 0 to 350 the short way is -10 degrees, a sixth of which is -1.667. The angle may go
    // below zero and is kept so, not turned into 358.33.
    EXPECT_FLOAT_EQ(player->m_Rotation.y, -10.0f / 6.0f);
    EXPECT_EQ(player->m_Bits.settled, 0u);
    // 359 + 2 wraps to 1, and a target of 400 then becomes 40.
    player->m_Rotation.y = 359.0f;
    player->m_RotationTarget.y = 400.0f;
    player->RotateModel(Vec4{0.0f, 2.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(player->m_Rotation.y, 1.0f);
    // The target is wrapped along with the angle. Left at 400 against an angle of 1, it would
    // stand for more than a full turn.
    EXPECT_FLOAT_EQ(player->m_RotationTarget.y, 40.0f);
    // A turn at rest sets the settled bits again.
    player->m_RotationTarget = player->m_Rotation;
    player->UpdateView();
    EXPECT_EQ(player->m_Bits.settled, 1u);
}

TEST(MenuView, WidescreenWidensTheViewBySixteenNinths) {
    // The width is the fraction times the aspect ratio times 512: 0.3 gives 204.8 at 4:3 and about
    // 273.07 at 16:9.
    EXPECT_FLOAT_EQ(MenuViewWidth(0.3f, false), 0.3f * 4.0f / 3.0f * 512.0f);
    EXPECT_FLOAT_EQ(MenuViewWidth(0.3f, true), 0.3f * 16.0f / 9.0f * 512.0f);
}

TEST_F(MenuViewTest, AMissingAnimationIsRefusedAndLeavesNoCardPlaying) {
    auto player = Make();
    // Callers learn of the failure from the result, and both pointers stay null, so nothing half
    // set up is left to play.
    EXPECT_FALSE(player->SetUsingAnimation(MenuPlayer::kTurnWithBall));
    EXPECT_EQ(player->m_pAnimation, nullptr);
    EXPECT_EQ(player->m_pCard, nullptr);
    EXPECT_EQ(GetRigidMesh("no such mesh"), nullptr);
}

TEST(MenuRenderTargets, ARenderAfterTheViewHasGoneDrawsOnlyTheClearColour) {
    MenuPlayer::m_SlotInUse[0] = MenuPlayer::m_SlotInUse[1] = 0;
    // The targets must exist before the views, because a view enters itself as the draw user of
    // its target when it is built.
    MenuPlayer::CreateRenderTargets();
    MenuRenderRigidMesh::CreateRenderTarget();
    ASSERT_NE(MenuPlayer::m_RenderTargets[0], nullptr);
    EXPECT_STREQ(MenuPlayer::m_RenderTargets[1]->m_Name, "menuplayer2");
    EXPECT_EQ(MenuPlayer::m_RenderTargets[0]->m_PixelFormat, 2);
    {
        // The inner block ends both views before the checks below it, while their targets live on.
        MenuPlayer player(1, NDCPoint(0.1f, 0.1f), NDCPoint(0.4f, 0.5f), nullptr, nullptr, false);
        EXPECT_EQ(MenuPlayer::m_RenderTargets[0]->m_pDrawUser, &player);
        MenuRenderRigidMesh rigid(1, nullptr, NDCPoint(0.1f, 0.1f), NDCPoint(0.4f, 0.5f), nullptr, nullptr, nullptr);
        EXPECT_EQ(MenuRenderRigidMesh::m_RenderTarget->m_pDrawUser, &rigid);
    }
    // The target outlives the view, so the view's destructor has to clear the callback and the
    // user. Otherwise the next render would call into a destroyed object.
    EXPECT_EQ(MenuPlayer::m_RenderTargets[0]->m_pDrawCallback, nullptr);
    EXPECT_EQ(MenuPlayer::m_RenderTargets[0]->m_pDrawUser, nullptr);
    EXPECT_EQ(MenuRenderRigidMesh::m_RenderTarget->m_pDrawUser, nullptr);
    // A view's render sets the flag the menus' video memory reset clears.
    gMenuViewRendered = 1;
    Menu::ResetMenuVRAM();
    EXPECT_EQ(gMenuViewRendered, 0);
    // Ending twice deletes nothing the second time.
    for (int i = 0; i < 2; ++i) {
        MenuPlayer::DeleteRenderTargets();
        MenuRenderRigidMesh::DeleteRenderTarget();
    }
    // The pointers are cleared on deletion, which is what makes the repeated call harmless.
    EXPECT_EQ(MenuPlayer::m_RenderTargets[0], nullptr);
    EXPECT_EQ(MenuRenderRigidMesh::m_RenderTarget, nullptr);
}

TEST(MenuRenderTargets, BothViewsHandTheMenusBackTheTestAndPassTheyHad) {
    // The menus draw each view's picture right after its target renders:
    // left under the model's alpha test, the target's cleared texels (whose
    // alpha the clear keeps as memory held it) would not be drawn at all.
    MenuPlayer::m_SlotInUse[0] = MenuPlayer::m_SlotInUse[1] = 0;
    MenuPlayer::CreateRenderTargets();
    MenuRenderRigidMesh::CreateRenderTarget();
    {
        // The mesh and matrices come before the view that points to them, so they are destroyed
        // after it.
        RigidMesh mesh(nullptr, nullptr);
        Matrix44 world{}, turn{};
        MenuPlayer player(1, NDCPoint(0.1f, 0.1f), NDCPoint(0.4f, 0.5f), nullptr, nullptr, false);
        MenuRenderRigidMesh rigid(1, &mesh, NDCPoint(0.5f, 0.1f), NDCPoint(0.8f, 0.5f), &world, &turn, nullptr);
        alignas(16) static std::uint8_t heap[64 * 1024];
        for (const int pass : {0, 1}) {
            DrawList list;
            list.Begin(heap, nullptr, sizeof heap);
            // Each pass starts from a different test value, so a callback that put back a fixed
            // value would fail in at least one of them.
            const std::uint64_t menus = pass == 0 ? 0x30000ull : 0x50605ull;
            list.m_DefaultTest = menus;
            list.m_TranslucentPass = pass;
            // The callback is called directly with the view as its user. Checking between the two
            // calls keeps a state left changed by the first view from being hidden by the second.
            MenuPlayer::RenderCallback(&player, *MenuPlayer::m_RenderTargets[0], list, nullptr);
            EXPECT_EQ(list.m_DefaultTest, menus);
            EXPECT_EQ(list.m_TranslucentPass, pass);
            MenuRenderRigidMesh::RenderCallback(&rigid, *MenuRenderRigidMesh::m_RenderTarget, list, nullptr);
            EXPECT_EQ(list.m_DefaultTest, menus) << "pass " << pass;
            EXPECT_EQ(list.m_TranslucentPass, pass);
        }
    }
    // Deleted only after the block has ended the views, since their destructors still write to the
    // targets.
    MenuPlayer::DeleteRenderTargets();
    MenuRenderRigidMesh::DeleteRenderTarget();
}

TEST(MenuPitch, APitchWithoutItsSymbolDrawsNothing) {
    alignas(16) static std::uint8_t heap[4096];
    DrawList list;
    list.Begin(heap, nullptr, sizeof heap);
    MenuPitch pitch;
    pitch.Setup();
    // Setting up twice must not add the pitch's child again, so the count stays at 1.
    pitch.Setup();
    EXPECT_EQ(pitch.Count(), 1);
    const std::uint8_t* before = list.m_pWrite;
    pitch.Draw(nullptr, list, nullptr);
    EXPECT_EQ(list.m_pWrite, before);
}
