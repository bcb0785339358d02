// The menu framework: key readers, class tests, items, menu layout and
// cursor moves, opening and closing through the shared call-backs, the
// streams and their requests, the idle rule, and the menu resources.
#include "foundation/ChunkFile.h"
#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "menuframework/Menu.h"
#include "menuframework/MenuItemControl.h"
#include "menuframework/graphics/MenuShapes.h"
#include "render/images/TexManager.h"
#include "support/DebugCapture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// The frames of holding `buttons` on which the control reports `key`.
std::vector<int> ReportedFrames(MenuItemControl& control, std::uint16_t buttons, std::uint16_t key, int frames) {
    LocalPadDevice pad;
    std::vector<int> seen;
    for (int f = 1; f <= frames; ++f) {
        pad.BeginFrame();
        pad.m_Buttons = buttons;
        pad.UpdateHoldCounters();
        if (control.ReadKeys(&pad) & key) seen.push_back(f);
    }
    return seen;
}

TEST(MenuItemControl, HeldKeysRepeatByTheirRules) {
    MenuControl control;
    // Cursor keys: (8, 3); the others: (8, 8); 0x200 is not filtered.
    EXPECT_EQ(ReportedFrames(control, 0x1000, 0x1000, 20), (std::vector<int>{1, 9, 12, 15, 18}));
    EXPECT_EQ(ReportedFrames(control, 0x4000, 0x4000, 20), (std::vector<int>{1, 9, 12, 15, 18}));
    EXPECT_EQ(ReportedFrames(control, 0x40, 0x40, 33), (std::vector<int>{1, 16, 24, 32}));
    EXPECT_EQ(ReportedFrames(control, 0x200, 0x200, 3), (std::vector<int>{1, 2, 3}));
    MenuItemControl plain;  // new presses only
    EXPECT_EQ(ReportedFrames(plain, 0x1000, 0x1000, 20), (std::vector<int>{1}));
    MenuSliderControl slider;
    EXPECT_EQ(ReportedFrames(slider, 0x2000, 0x2000, 32), (std::vector<int>{1, 30, 31, 32}));
    EXPECT_EQ(ReportedFrames(slider, 0xA000, 0x2000, 40), (std::vector<int>{1}));  // both slider keys
    EXPECT_EQ(control.ReadKeys(nullptr), 0);
}

TEST(MenuItemControl, VersionsNineAndTenSwapAcceptAndBack) {
    for (int version : {9, 10}) {
        MenuItemControl::SetKeysForGameVersion(version);
        EXPECT_EQ(MenuItemControl::MenuKeySelect, 0x20u);
        EXPECT_EQ(MenuItemControl::MenuKeyGotoNextMenu, 0x20u);
        EXPECT_EQ(MenuItemControl::MenuKeyBack, 0x40u);
        EXPECT_EQ(MenuItemControl::MenuKeySpecialFunction, 0x10u);
    }
    MenuItemControl::SetKeysForGameVersion(0);
    EXPECT_EQ(MenuItemControl::MenuKeySelect, 0x40u);
    EXPECT_EQ(MenuItemControl::MenuKeyBack, 0x10u);
    EXPECT_EQ(MenuItemControl::MenuKeySpecialFunction, 0x20u);
}

TEST(MenuClassTest, RecordsAnswerThroughTheirParents) {
    FunctionItem f(2092, nullptr, &TrueFunc);
    DumbItem d(1307, nullptr, &FalseFunc);
    TextItem t(1307, nullptr, &TrueFunc);
    Menu m(1, nullptr, &TrueFunc, nullptr);
    EXPECT_TRUE(f.IsA(MenuIds::kFunctionItem));
    EXPECT_TRUE(f.IsA(MenuIds::kMenuItem));
    EXPECT_FALSE(f.IsA(MenuIds::kMenu));
    EXPECT_TRUE(d.IsA(MenuIds::kDumbItem));
    EXPECT_TRUE(t.IsA(MenuIds::kTextItem));
    EXPECT_TRUE(m.IsA(MenuIds::kMenu));
    EXPECT_TRUE(m.IsA(MenuIds::kMenuItem));
    EXPECT_TRUE(Menu::m_Info.Is(MenuIds::kMenu));
    EXPECT_FALSE(Menu::m_Info.IsDerivedFrom(MenuIds::kMenu));  // the record itself is not an ancestor
    // Deleting through the root deletes the whole item.
    MenuBase* base = new FunctionItem(2092, nullptr, &TrueFunc);
    delete base;
}

// A menu of n function items counting their calls.
struct ListMenu : Menu {
    explicit ListMenu(int n, MenuItemControl* control = nullptr) : Menu(5, control, &TrueFunc, nullptr) {
        for (int i = 0; i < n; ++i) AddItem(new FunctionItem(2092, control, &TrueFunc, &Count, i));
    }
    MenuItem* Item(int index) const {
        MenuItem* it = FirstItem();
        while (index-- > 0 && it) it = it->m_pNext;
        return it;
    }
    static void Count(FunctionItem* item) { ++s_Calls[item->m_User]; }
    static int s_Calls[16];
};
int ListMenu::s_Calls[16] = {};

// The sounds queued on the shared animations since the last call.
std::vector<int> TakeSounds() {
    std::vector<int> sounds;
    for (MenuAnim* a : Menu::mStaticAnimManager.Animations())
        if (auto* s = dynamic_cast<MenuSFXAnim*>(a)) sounds.push_back(s->m_Type);
    Menu::mStaticAnimManager.KillAll();
    return sounds;
}

TEST(MenuItems, LowlightAndAvailability) {
    Menu::m_IsOutGame = true;
    Menu menu(1, nullptr, &TrueFunc, nullptr);
    auto* none = new DumbItem(1307, nullptr, nullptr);  // no call-back: not available
    auto* yes = new DumbItem(1307, nullptr, &TrueFunc);
    menu.AddItem(none);
    menu.AddItem(yes);
    // Without the menus module no menu is the main menu: the unavailable
    // entry is lowlit, the available one is not.
    none->SetAvailableColour(none->Available());
    yes->SetAvailableColour(yes->Available());
    EXPECT_EQ(none->GetTitleString().m_Cxf.rMul, 0);
    EXPECT_EQ(yes->GetTitleString().m_Cxf.rMul, 255);
    // A spacer refuses select; a text item never reacts.
    LocalPadDevice pad;
    ControllerTable pads;
    pads.m_Devices[0] = &pad;
    MenuControl control;
    none->m_pControl = &control;
    pad.m_Buttons = 0x40;
    pad.UpdateHoldCounters();
    TakeSounds();
    none->Execute(pads);
    EXPECT_EQ(TakeSounds(), std::vector<int>{3});
    // A function item that is not available ignores select; left and right
    // on an available one are refused.
    int calls = 0;
    static int* s_Counter = nullptr;
    s_Counter = &calls;
    FunctionItem off(2092, &control, &FalseFunc, [](FunctionItem*) { ++*s_Counter; });
    FunctionItem on(2092, &control, &TrueFunc, [](FunctionItem*) { ++*s_Counter; });
    off.Execute(pads);
    on.Execute(pads);
    EXPECT_EQ(calls, 1);
    pad.BeginFrame();
    pad.m_Buttons = 0x2000;
    pad.UpdateHoldCounters();
    on.Execute(pads);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(TakeSounds(), std::vector<int>{3});
    Menu::m_IsOutGame = false;
}

TEST(MenuLayout, InsertDeleteAndSpacing) {
    ListMenu menu(3);
    auto* first = new DumbItem(1307, nullptr, &TrueFunc);
    menu.InsertItem(first, 0);  // 0 puts it second
    EXPECT_EQ(menu.Item(1), first);
    auto* far = new DumbItem(1307, nullptr, &TrueFunc);
    EXPECT_EQ(menu.InsertItem(far, 40), 5);  // past the end: appended
    EXPECT_EQ(menu.Item(4), far);
    EXPECT_EQ(menu.LastItem(), far);
    // Deleting the selected last item selects the one before it.
    menu.SetSelected(far);
    menu.DeleteItem(far);
    EXPECT_EQ(menu.GetSelected(), menu.Item(3));
    // Deleting the selected first item selects the new first one.
    menu.SetSelected(menu.Item(0));
    menu.DeleteItem(menu.Item(0));
    EXPECT_EQ(menu.GetSelected(), menu.FirstItem());
    EXPECT_EQ(menu.ItemCount(), 3);
    // A layout without SPACING: minus the START y.
    menu.m_ItemFormat.m_Position.y = 0.3f;
    menu.ReadDefaultValues(nullptr);
    EXPECT_FLOAT_EQ(menu.LineSpacing(), -0.3f);
}

TEST(MenuLayout, AWrappingWindowScrollsByOneLine) {
    ListMenu menu(8);
    menu.m_Options = Menu::kWrap;
    menu.m_WindowLines = 5;
    menu.m_pTopItem = menu.Item(3);
    menu.SetSelected(menu.Item(7));
    EXPECT_EQ(menu.LastDisplayedItem(), menu.Item(7));
    menu.CursorDown();
    EXPECT_EQ(menu.GetSelected(), menu.Item(0));  // wrapped to the first
    EXPECT_EQ(menu.TopItem(), menu.Item(4));      // shows 5-8, then 1
    EXPECT_EQ(menu.LastDisplayedItem(), menu.Item(0));
    EXPECT_EQ(TakeSounds(), std::vector<int>{1});
    // Up from the first wraps to the last.
    menu.CursorUp();
    EXPECT_EQ(menu.GetSelected(), menu.Item(7));
    // The entries are placed one line apart from START.
    menu.m_ItemFormat.m_Position = NDCPoint(0.1f, 0.2f);
    menu.m_LineSpacing = 0.05f;
    menu.m_pTopItem = menu.Item(0);
    menu.StandardDisplay(nullptr);
    EXPECT_FLOAT_EQ(menu.Item(2)->m_Y, 0.3f);
    EXPECT_FLOAT_EQ(menu.Item(2)->m_X, 0.1f);
    menu.Graphics().Reset();
    TakeSounds();
}

TEST(MenuLayout, RefusedMovesChangeNothing) {
    ListMenu menu(3);
    menu.SetSelected(menu.Item(2));
    TakeSounds();
    menu.CursorDown();  // no wrap: the end
    EXPECT_EQ(menu.GetSelected(), menu.Item(2));
    EXPECT_EQ(TakeSounds(), std::vector<int>{3});
    // Hidden unavailable items below: refused at once.
    ListMenu hidden(3);
    hidden.Item(2)->m_IsAvailable = &FalseFunc;
    hidden.m_Options = Menu::kHideUnavailable;
    hidden.SetSelected(hidden.Item(1));
    TakeSounds();
    hidden.CursorDown();
    EXPECT_EQ(hidden.GetSelected(), hidden.Item(1));
    EXPECT_EQ(TakeSounds(), std::vector<int>{3});
    // An unavailable item is skipped.
    ListMenu skip(3);
    skip.Item(1)->m_IsAvailable = &FalseFunc;
    skip.SetSelected(skip.Item(0));
    skip.CursorDown();
    EXPECT_EQ(skip.GetSelected(), skip.Item(2));
    TakeSounds();
}

// The streams driven as the front end drives them: a root whose entries
// are a sub-menu and function items.
class MenuStreams : public ::testing::Test {
protected:
    void SetUp() override {
        Menu::m_IsOutGame = true;
        pads.m_Devices[0] = &pad;
        root = std::make_unique<ListMenu>(0, &control);
        child = new ListMenu(2, &control);
        root->AddItem(child);
        Menu::SetRootMenu(root.get());
    }
    void TearDown() override {
        Menu::ReleaseAll();
        root.reset();
        Menu::m_IsOutGame = false;
        gInactivityQuit = 0;
    }
    // Runs frames with the buttons held for the first.
    void Frames(int n, std::uint16_t buttons = 0) {
        for (int i = 0; i < n; ++i) {
            pad.BeginFrame();
            pad.m_Buttons = i == 0 ? buttons : 0;
            pad.UpdateHoldCounters();
            Menu::ProcessMenuStreams(pads);
            Menu::DisplayMenus();
        }
    }
    LocalPadDevice pad;
    ControllerTable pads;
    MenuControl control;
    std::unique_ptr<ListMenu> root;
    ListMenu* child = nullptr;
    testsupport::DebugCapture debug;
};

TEST_F(MenuStreams, SelectOpensBackClosesAndTheRootHasNoBack) {
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    Frames(2, 0x10);  // Back at the root does nothing
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    EXPECT_EQ(root->GetState(), Menu::kActive);
    Frames(1, 0x40);  // select on the sub-menu: its open is queued
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    Frames(root->TransitionFrames() + 2);
    EXPECT_EQ(Menu::CurrentMenu[0], child);
    EXPECT_EQ(Menu::mStackPtr[0], 1);
    EXPECT_TRUE(Menu::IsOnDisplay(0, child));
    EXPECT_FALSE(Menu::IsOnDisplay(0, root.get()));
    EXPECT_EQ(child->GetSelected(), child->Item(0));  // the first stop
    Frames(child->TransitionFrames() + 2, 0x10);     // Back
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    EXPECT_TRUE(Menu::IsOnDisplay(0, root.get()));
    EXPECT_EQ(child->GetState(), Menu::kExited);
    EXPECT_NE(debug.text.find("Menu: open 5"), std::string::npos) << debug.text;
    EXPECT_NE(debug.text.find("Menu: select 5 item 0"), std::string::npos) << debug.text;
    EXPECT_NE(debug.text.find("Menu: close 5 stream 0"), std::string::npos) << debug.text;
}

TEST_F(MenuStreams, RequestsUnwindToTheirTargets) {
    // Request 1 with the root alone only clears the request.
    Menu::mMenuState = 1;
    Frames(1);
    EXPECT_EQ(Menu::mMenuState, 0);
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    const auto open = [&] {
        child->PostOpen(child, false, false);
        Frames(2);
        ASSERT_EQ(Menu::CurrentMenu[0], child);
    };
    open();
    Menu::mMenuState = 1;
    Frames(1);
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    // Request 3 to a present title, then to a missing one.
    open();
    child->m_TitleId = 77;
    Menu::m_ClearToMenuTextId = 5;  // the root's title
    Menu::m_bClearMenuStackNoReOpen = true;
    Menu::mMenuState = 3;
    Frames(1);
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    EXPECT_FALSE(Menu::m_bClearMenuStackNoReOpen);
    open();
    Menu::m_ClearToMenuTextId = 4242;
    Menu::mMenuState = 3;
    Frames(1);
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    EXPECT_EQ(Menu::mMenuState, 0);
    EXPECT_NE(debug.text.find("Menu: no menu 4242 in stream 0: cleared to the root"), std::string::npos);
    // Request 4 without a main menu (title 1) unwinds to the root.
    open();
    Menu::mMenuState = 4;
    Frames(1);
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    EXPECT_NE(debug.text.find("Menu: no main menu in stream 0"), std::string::npos);
    // With the main menu in the stack request 4 stops there.
    root->m_TitleId = 1;
    open();
    Menu::mMenuState = 4;
    Frames(1);
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    EXPECT_EQ(Menu::mMenuState, 0);
}

TEST_F(MenuStreams, TheSixtyFifthPushIsRefused) {
    std::vector<std::unique_ptr<Menu>> menus;
    for (int i = 1; i < Menu::kStackSize; ++i) {
        menus.push_back(std::make_unique<Menu>(9, nullptr, &TrueFunc, nullptr));
        ASSERT_TRUE(root->PushMenu(menus.back().get())) << i;
    }
    Menu extra(10, nullptr, &TrueFunc, nullptr);
    extra.m_pParent = root.get();
    extra.NonConfirmedOpen();
    EXPECT_EQ(Menu::mStackPtr[0], Menu::kStackSize - 1);
    EXPECT_EQ(Menu::CurrentMenu[0], menus.back().get());
    EXPECT_EQ(extra.GetState(), Menu::kExited);  // stays closed
    EXPECT_NE(debug.text.find("Menu: stream 0 holds 64 menus: 10 is not opened"), std::string::npos) << debug.text;
    extra.m_pParent = nullptr;
    Menu::ClearStream(0);
    menus.clear();
}

TEST_F(MenuStreams, IdleAndInactivity) {
    static int s_Quits = 0;
    s_Quits = 0;
    Menu::ms_IdleQuit = [] { ++s_Quits; };
    Menu::ms_RootIdleFrames = 0;
    gInactivityLimit = 5000;
    Frames(30 * 50 + 1);  // thirty seconds and a frame without a key
    root->ProcessPossibleIdleState();
    EXPECT_EQ(s_Quits, 1);
    EXPECT_EQ(Menu::ms_RootIdleFrames, 0u);
    // In a match the rule only resets the count.
    Menu::m_IsOutGame = false;
    Menu::ms_RootIdleFrames = 5000;
    root->ProcessPossibleIdleState();
    EXPECT_EQ(s_Quits, 1);
    EXPECT_EQ(Menu::ms_RootIdleFrames, 0u);
    Menu::ms_IdleQuit = nullptr;
    // A key resets the inactivity count; the limit raises the exit.
    Menu::m_IsOutGame = true;
    Frames(1, 0x1000);
    EXPECT_EQ(Menu::ms_InactivityFrames, 0u);
    gInactivityLimit = 3;
    Frames(3);
    EXPECT_EQ(gInactivityQuit, 1);
    gInactivityLimit = 0;
}

TEST(MenuResources, ChunkHandlersRegisterWhatTheyBuild) {
    testsupport::DebugCapture debug;
    const std::string dir = testing::TempDir() + "menus_chunks_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string description = dir + "/cursor.txt", movie = dir + "/cursor.swf";
    const std::string text =
        "movie 64 64 25\nshape 1 0 0 8 8\n  fill solid 255 0 0 255\n  move 0 0 fill 1\n  edge 8 0\n  edge 0 8\n"
        "  edge -8 0\n  edge 0 -8\nend\nplace 1 id 1\nshow\n";
    testsupport::WriteFile(description, std::vector<std::uint8_t>(text.begin(), text.end()));
    ASSERT_TRUE(testsupport::RunToolOk("mkswf", {description, movie}));
    const std::vector<std::uint8_t> swf = testsupport::ReadFile(movie);
    ASSERT_FALSE(swf.empty());
    // The chunk's name is at the start of its 104-byte table entry.
    std::uint8_t entry[104] = {};
    const auto named = [&](const char* name) {
        std::memset(entry, 0, sizeof entry);
        std::strcpy(reinterpret_cast<char*>(entry), name);
        return ChunkEntry(entry);
    };
    Menu::LoadCursorChunk(swf.data(), named("cursor"), std::uint32_t(swf.size()), "");
    EXPECT_NE(Menu::mMenuReferences.ResolveReference("cursor", kMenuGraphicReference), nullptr);
    EXPECT_NE(Menu::mMenuReferences.ResolveReference("cursorp2", kMenuGraphicReference), nullptr);
    Menu::LoadMenuSymbolChunk(swf.data(), named("in_transition"), std::uint32_t(swf.size()), "");
    Menu::LoadLegendSymbolChunk(swf.data(), named("cross"), std::uint32_t(swf.size()), "");
    EXPECT_NE(Menu::mMenuReferences.ResolveReference("in_transition", kMenuGraphicReference), nullptr);
    EXPECT_EQ(MenuGraphicLegend::mLegendSymbolLibrary.Count(), 1);
    // A menu with the cursor: UsePlayer2Cursor finds the second.
    Menu menu(1, nullptr, &TrueFunc, nullptr);
    menu.UsePlayer2Cursor();
    EXPECT_EQ(menu.Cursor().Instance().m_Instance.GetGraphic(),
              &static_cast<MenuSymbol*>(Menu::mMenuReferences.ResolveReference("cursorp2", kMenuGraphicReference))->Tail());
    // Damaged movies and layouts are refused with a line.
    const std::vector<std::uint8_t> junk(40, 0xEE);
    Menu::LoadMenuSymbolChunk(junk.data(), named("junk"), std::uint32_t(junk.size()), "");
    EXPECT_EQ(Menu::mMenuReferences.ResolveReference("junk", kMenuGraphicReference), nullptr);
    Menu::LoadLayoutChunk(junk.data(), named("junklayout"), std::uint32_t(junk.size()), "");
    EXPECT_EQ(Menu::mMenuReferences.ResolveReference("junklayout", kMenuLayoutReference), nullptr);
    // A layout: its keys reach the menu.
    const std::vector<std::uint8_t> layout = testsupport::CompileXml(
        "<LAYOUT><DEFAULTVALUES><START><POSITION>0.2,0.3</POSITION></START>"
        "<SPACING><POSITION>0.2,0.35</POSITION></SPACING></DEFAULTVALUES></LAYOUT>");
    Menu::LoadLayoutChunk(layout.data(), named("testlayout"), std::uint32_t(layout.size()), "");
    EXPECT_EQ(Menu::LayoutFileCount(), 1);
    Menu laid(1, nullptr, &TrueFunc, "testlayout");
    laid.ReadXml("testlayout");
    EXPECT_FLOAT_EQ(laid.ItemFormat().m_Position.x, 0.2f);
    EXPECT_NEAR(laid.LineSpacing(), 0.05f, 1e-6);
    // A graphic's label that names a layout finds no graphic (it took the
    // layout's root node for a graphic before).
    MenuGraphicInstance named_layout;
    named_layout.SetLabel("testlayout");
    EXPECT_EQ(named_layout.GetGraphic(), nullptr);
    named_layout.CalcWH();
    EXPECT_NE(Menu::mMenuReferences.ResolveReference("testlayout", kMenuLayoutReference), nullptr);
    laid.Exit();
    menu.Exit();
    Menu::ReleaseAll();
    EXPECT_EQ(Menu::mMenuReferences.ResolveReference("cursor", kMenuGraphicReference), nullptr);
    EXPECT_EQ(Menu::LayoutFileCount(), 0);
    EXPECT_EQ(MenuGraphicLegend::mLegendSymbolLibrary.Count(), 0);
    EXPECT_NE(debug.text.find("Menu: the symbol movie junk cannot be read"), std::string::npos) << debug.text;

    // A picture: its store under the name and "pim"; released with the
    // menus, a second load of the chunk makes the store again over the
    // texture it made the first time.
    std::vector<std::uint8_t> pim(16 + 1024 + 256, 0);  // 16 x 16 T8 with its CLUT
    pim[4] = 3, pim[6] = 16, pim[8] = 16, pim[10] = 1, pim[15] = 1;
    Menu::LoadBitmapChunk(pim.data(), named("menu_test_dummy"), std::uint32_t(pim.size()), "");
    const int texture = TexManager::GetTexId("menu_test_dummy");
    ASSERT_GE(texture, 0);
    EXPECT_NE(Menu::mMenuReferences.ResolveReference("menu_test_dummypim", kMenuPictureReference), nullptr);
    Menu::ReleaseAll();
    EXPECT_EQ(Menu::mMenuReferences.ResolveReference("menu_test_dummypim", kMenuPictureReference), nullptr);
    Menu::LoadBitmapChunk(pim.data(), named("menu_test_dummy"), std::uint32_t(pim.size()), "");
    const auto* store = static_cast<const BitMapStore*>(Menu::mMenuReferences.ResolveReference("menu_test_dummypim", kMenuPictureReference));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->m_pTexture, TexManager::GetTexture(texture));
    EXPECT_EQ(TexManager::GetTexId("menu_test_dummy"), texture);
    Menu::ReleaseAll();
    TexManager::RemoveTex(texture);
}

TEST(MenuResources, StandardColoursAndBitmapGroups) {
    const std::vector<std::uint8_t> image = testsupport::CompileXml(
        "<OPTIONS><STANDARDCOLOURS><COLOUR>255 0 0</COLOUR><COLOUR>1 2 3</COLOUR><COLOUR>junk</COLOUR>"
        "</STANDARDCOLOURS></OPTIONS>");
    std::vector<std::uint8_t> copy = image;
    XmlFile file;
    ASSERT_TRUE(file.Attach(copy.data(), copy.size()));
    EXPECT_EQ(Menu::ReadStandardColours(file), 2);
    ASSERT_GE(MenuGraphic::m_StandardColours.size(), 20u);
    EXPECT_EQ(MenuGraphic::m_StandardColours[0], 0x800000FFu);  // red 255, alpha 128
    EXPECT_EQ(MenuGraphic::m_StandardColours[1], 0x80030201u);
    // Without STANDARDCOLOURS the table stays.
    std::vector<std::uint8_t> none = testsupport::CompileXml("<OPTIONS/>");
    XmlFile empty;
    empty.Attach(none.data(), none.size());
    EXPECT_EQ(Menu::ReadStandardColours(empty), 0);
    EXPECT_EQ(MenuGraphic::m_StandardColours[0], 0x800000FFu);

    // Pictures of one group go; the others and their names stay.
    BitMapStore::m_CurrentGroupId = 9;
    Menu::AddBitmapStore("frontpim", new BitMapStore(nullptr));
    BitMapStore::m_CurrentGroupId = 17;
    Menu::AddBitmapStore("matchpim", new BitMapStore(nullptr));
    Menu::ClearBitmapsWithId(9);
    EXPECT_EQ(Menu::BitmapCount(), 1);
    EXPECT_EQ(Menu::mMenuReferences.ResolveReference("frontpim", kMenuPictureReference), nullptr);
    EXPECT_NE(Menu::mMenuReferences.ResolveReference("matchpim", kMenuPictureReference), nullptr);
    Menu::ClearAllBitmaps();
    EXPECT_EQ(Menu::BitmapCount(), 0);
    EXPECT_EQ(Menu::mMenuReferences.ResolveReference("matchpim", kMenuPictureReference), nullptr);
    BitMapStore::m_CurrentGroupId = 0;
}

}  // namespace
