// Popups over their parents: a yes/no box opened from its entry, answered
// and closed with the parent back in charge; the ok box; the message box
// each menu makes once.
#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "menuframework/Menu.h"
#include "menuframework/PopupMenu.h"
#include "support/DebugCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class PopupStreams : public ::testing::Test {
protected:
    void SetUp() override {
        Menu::m_IsOutGame = true;
        pads.m_Devices[0] = &pad;
        root = std::make_unique<Menu>(1, &control, &TrueFunc, nullptr);
        root->AddItem(new FunctionItem(2088, &control, &TrueFunc));
        box = new ConfirmPopup(2091, &control, &TrueFunc);
        root->AddItem(box);
        Menu::SetRootMenu(root.get());
        Frames(2);
    }
    void TearDown() override {
        Menu::ReleaseAll();
        root.reset();
        Menu::mStaticAnimManager.KillAll();
        Menu::m_IsOutGame = false;
        gInactivityQuit = 0;
    }
    void Frames(int n, std::uint16_t buttons = 0) {
        for (int i = 0; i < n; ++i) {
            pad.BeginFrame();
            pad.m_Buttons = i == 0 ? buttons : 0;
            pad.UpdateHoldCounters();
            Menu::ProcessMenuStreams(pads);
            Menu::DisplayMenus();
        }
    }
    // Down to the box's entry and select: the box opens over the root.
    void OpenBox() {
        Frames(3, 0x4000);
        ASSERT_EQ(root->GetSelected(), box);
        Frames(4, 0x40);
        ASSERT_EQ(Menu::CurrentMenu[0], box);
    }
    LocalPadDevice pad;
    ControllerTable pads;
    MenuControl control;
    std::unique_ptr<Menu> root;
    ConfirmPopup* box = nullptr;
    testsupport::DebugCapture debug;
};

TEST_F(PopupStreams, YesNoBoxOpensOverItsParentAndAnswers) {
    OpenBox();
    // The parent stays on show beneath, and its legend offers select only.
    EXPECT_TRUE(Menu::IsOnDisplay(0, root.get()));
    EXPECT_TRUE(Menu::IsOnDisplay(0, box));
    EXPECT_EQ(Menu::mStackPtr[0], 1);
    EXPECT_NE(root->Legend().FindItem(349), nullptr);
    EXPECT_EQ(root->Legend().FindItem(350), nullptr);
    ASSERT_NE(box->selectionItem, nullptr);
    EXPECT_EQ(box->GetSelected(), box->selectionItem);
    // Select at once answers the shown "No".
    Frames(4, 0x40);
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    EXPECT_FALSE(Menu::IsOnDisplay(0, box));
    EXPECT_TRUE(box->NoSelected());
    EXPECT_FALSE(box->YesSelected());
    EXPECT_EQ(box->selectionItem, nullptr);  // the entry went with the box
    EXPECT_EQ(box->GetState(), Menu::kExited);
    EXPECT_NE(debug.text.find("Popup: answer 2091 no"), std::string::npos) << debug.text;
    box->answered = 0;
    // Right switches to "Yes" (wrapping), select confirms it.
    Frames(4, 0x40);
    ASSERT_EQ(Menu::CurrentMenu[0], box);
    EXPECT_EQ(box->answered, 0);  // cleared by the opening
    Frames(2, 0x2000);
    EXPECT_EQ(box->answer, 1);
    EXPECT_EQ(box->selectionItem->GetValueString().m_Text, GetText(335));
    Frames(2, 0x2000);
    EXPECT_EQ(box->answer, 0);
    Frames(2, 0x8000);
    EXPECT_EQ(box->answer, 1);
    Frames(4, 0x40);
    EXPECT_TRUE(box->YesSelected());
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    EXPECT_EQ(root->GetSelected(), box);  // the parent has its entry back
    EXPECT_NE(debug.text.find("Popup: answer 2091 yes"), std::string::npos) << debug.text;
    // The answer is kept for the next opening; Back leaves it unanswered.
    box->answered = 0;
    Frames(4, 0x40);
    ASSERT_EQ(Menu::CurrentMenu[0], box);
    EXPECT_EQ(box->answer, 1);
    Frames(4, 0x10);
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    EXPECT_EQ(box->answered, 0);
    EXPECT_NE(root->Legend().FindItem(349), nullptr);
}

TEST_F(PopupStreams, OkOnlyOffersOneAnswer) {
    box->okOnly = 1;
    OpenBox();
    EXPECT_EQ(box->selectionItem->showArrows, 0);
    EXPECT_EQ(box->selectionItem->GetValueString().m_Text, GetText(37));
    Frames(2, 0x2000);
    EXPECT_EQ(box->answer, 0);
    Frames(4, 0x40);
    EXPECT_TRUE(box->NoSelected());
}

TEST_F(PopupStreams, MessageBoxIsMadeOnceAndClosesOnEitherKey) {
    UnicodeString first, second;
    first.BuildFromAsciiString("first korvane");
    second.BuildFromAsciiString("second");
    NonconfirmBoxPopup* a = root->CreateMessagePopup(first, true);
    NonconfirmBoxPopup* b = root->CreateMessagePopup(second, true);
    EXPECT_EQ(a, b);
    UnicodeString upper;
    upper.BuildFromAsciiString("SECOND");
    EXPECT_EQ(b->message, upper);
    b = root->CreateMessagePopup(first, true);
    UnicodeString proper;
    proper.BuildFromAsciiString("FIRST Korvane");
    EXPECT_EQ(b->message, proper);
    for (std::uint16_t key : {std::uint16_t(0x40), std::uint16_t(0x10)}) {
        root->PostOpen(b, false, false);
        Frames(3);
        ASSERT_EQ(Menu::CurrentMenu[0], b);
        EXPECT_TRUE(Menu::IsOnDisplay(0, root.get()));
        ASSERT_NE(b->selectionItem, nullptr);
        EXPECT_EQ(b->selectionItem->GetValueString().m_Text, GetText(37));
        Frames(4, key);
        EXPECT_EQ(Menu::CurrentMenu[0], root.get());
        EXPECT_EQ(b->closing, 1);
        EXPECT_EQ(b->selectionItem, nullptr);
    }
}

}  // namespace
