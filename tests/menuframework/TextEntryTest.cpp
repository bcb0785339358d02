// Text entry: the field's edits and limits, the key grid's moves, the key
// reader's repeats, and the full-screen menu driven by the pad and the USB
// keyboard (typing, finishing, cancelling, a validator).
#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "menuframework/Menu.h"
#include "menuframework/TextEntry.h"
#include "platform/usb/UsbKb.h"
#include "support/DebugCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::u16string Text(const unsigned short* b) {
    std::u16string s;
    for (; *b != 0; ++b) s.push_back(char16_t(*b));
    return s;
}

void Fill(unsigned short* b, const char* s) {
    int i = 0;
    for (; s[i] != '\0'; ++i) b[i] = static_cast<unsigned char>(s[i]);
    b[i] = 0;
}

TEST(TextEntryField, InsertAndDeleteAtBothEndsWithinCapacity) {
    unsigned short buffer[10];
    Fill(buffer, "PQR");
    TextEntryField field;
    field.capacity = 10;
    field.SetText(buffer);
    EXPECT_EQ(field.length, 3);
    EXPECT_EQ(field.cursor, 3);
    field.cursor = 1;
    EXPECT_TRUE(field.InsertChar('X', 0));
    EXPECT_EQ(Text(buffer), u"PXQR");
    EXPECT_EQ(field.cursor, 2);
    EXPECT_TRUE(field.DeleteChar());
    EXPECT_EQ(Text(buffer), u"PQR");
    EXPECT_EQ(field.cursor, 1);
    field.cursor = 0;
    EXPECT_FALSE(field.DeleteChar());  // nothing before the cursor
    EXPECT_TRUE(field.InsertChar('A', 0));
    EXPECT_EQ(Text(buffer), u"APQR");
    field.cursor = field.length;
    EXPECT_TRUE(field.InsertChar(0x8A, 0));
    EXPECT_TRUE(field.DeleteChar());
    EXPECT_TRUE(field.InsertChar('Z', 0));
    EXPECT_EQ(Text(buffer), u"APQRZ");
    // Capacity 10 holds nine characters.
    while (field.length < 9) ASSERT_TRUE(field.InsertChar('W', 0));
    EXPECT_FALSE(field.InsertChar('W', 0));
    EXPECT_EQ(field.length, 9);
    EXPECT_EQ(buffer[9], 0);
}

TEST(TextEntryState, KeyGridMovesWrapAndSkipBlanks) {
    TextEntryState state;
    state.SetChars("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-");
    state.AddChars("\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD1\xD2\xD3\xD4\xD5\xD6\xD8\xD9\xDA"
                   "\xDB\xDC\xDF");
    state.PadToRows();
    EXPECT_EQ(state.charCount + 3, 78);  // six rows of thirteen
    std::vector<int> codes(78, TextEntryState::kChar);
    for (int i = 65; i < 75; ++i) codes[std::size_t(i)] = TextEntryState::kBlank;
    state.keyCount = 78;
    const auto move = [&](int from, int dx, int dy) {
        state.keyCursor = from;
        return state.Move(dx, dy, codes.data());
    };
    EXPECT_EQ(move(12, 1, 0), 0);    // right past the row's end: its first key
    EXPECT_EQ(move(13, -1, 0), 25);  // left from a row's first key: its last
    EXPECT_EQ(move(11, 0, -1), 76);  // up from the first row: the last row
    EXPECT_EQ(move(76, 0, 1), 11);   // down from the last row: the first
    EXPECT_EQ(move(3, 0, -1), 55);   // 68 is blank: on up a row
    EXPECT_EQ(move(64, 1, 0), 52);  // the last column's right: the row's first
    EXPECT_EQ(move(75, -1, 0), 77);  // the blanks before "_" are stepped over, round the row
    EXPECT_EQ(move(56, 0, 1), 4);  // 69 is blank: on round to the first row
    // A short last row: right past the last key goes to that row's first.
    state.keyCount = 39 - 2;
    codes.assign(37, TextEntryState::kChar);
    EXPECT_EQ(move(36, 1, 0), 26);
    EXPECT_EQ(move(26, -1, 0), 36);
}

TEST(TextEntryControl, CursorKeysRepeatOnTheTenthFifteenthTwentieth) {
    LocalPadDevice pad;
    std::vector<int> seen, select;
    for (int f = 1; f <= 24; ++f) {
        pad.BeginFrame();
        pad.m_Buttons = 0x2000 | 0x40;
        pad.UpdateHoldCounters();
        const std::uint16_t keys = TextEntryControl::ms_Control.ReadKeys(&pad);
        if (keys & 0x2000) seen.push_back(f);
        if (keys & 0x40) select.push_back(f);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 15, 20}));
    EXPECT_EQ(select, (std::vector<int>{1, 16, 24}));
}

TextID s_ValidatorAnswer = TextID(-1);
TextID Validate(TextEntryMenu*, int, const unsigned short*) { return s_ValidatorAnswer; }

class TextEntryStreams : public ::testing::Test {
protected:
    void SetUp() override {
        Menu::m_IsOutGame = true;
        pads.m_Devices[0] = &pad;
        root = std::make_unique<Menu>(1, &control, &TrueFunc, nullptr);
        entry = new TextEntryMenu(2091, &control, &TrueFunc, &result, &Validate);
        root->AddItem(entry);
        Menu::SetRootMenu(root.get());
        Fill(buffer, "AB");
        entry->Field(0).capacity = 16;
        entry->SetString(buffer, 0);
        root->PostOpen(entry, false, false);
        Frames(3);
    }
    void TearDown() override {
        Menu::ReleaseAll();
        root.reset();
        Menu::mStaticAnimManager.KillAll();
        Menu::m_IsOutGame = false;
        s_ValidatorAnswer = TextID(-1);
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
    void Key(std::uint16_t raw, std::uint16_t modifiers = 0, std::uint16_t led = 0) {
        entry->ProcessUsbKey(TextInputEvent{modifiers, led, raw});
    }
    LocalPadDevice pad;
    ControllerTable pads;
    MenuControl control;
    std::unique_ptr<Menu> root;
    TextEntryMenu* entry = nullptr;
    bool result = false;
    unsigned short buffer[16];
    testsupport::DebugCapture debug;
};

TEST_F(TextEntryStreams, PadPicksKeysAndCancelRestores) {
    ASSERT_EQ(Menu::CurrentMenu[0], entry);
    EXPECT_EQ(TextEntryMenu::Current(), entry);
    EXPECT_EQ(entry->State().keyCount, 78);
    EXPECT_TRUE(entry->State().singleField);
    Frames(2, 0x2000);  // right: B
    Frames(2, 0x40);    // select inserts it
    EXPECT_EQ(Text(buffer), u"ABB");
    for (int i = 0; i < 3; ++i) Frames(2, 0x8000);  // left to A, round to M, then L
    Frames(2, 0x1000);  // up from the first row: the last row's "<"
    Frames(2, 0x40);
    EXPECT_EQ(Text(buffer), u"AB");
    Frames(2, 0x80);  // the space key
    EXPECT_EQ(Text(buffer), u"AB ");
    Frames(2, 0x10);  // cancel: the opening text comes back
    EXPECT_EQ(Text(buffer), u"AB");
    EXPECT_FALSE(result);
    Frames(3);
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    EXPECT_EQ(TextEntryMenu::Current(), nullptr);
    EXPECT_NE(debug.text.find("TextEntry: cancel 2091"), std::string::npos) << debug.text;
}

TEST_F(TextEntryStreams, UsbKeysTypeWithShiftAndCapsLockAndEnterFinishes) {
    Key(0x2A);  // Backspace
    EXPECT_EQ(Text(buffer), u"A");
    Key(0x05);  // b
    Key(0x06, 0x02);  // Shift c
    Key(0x07, 0, 0x02);  // Caps Lock d
    Key(0x08, 0x02, 0x02);  // Shift with Caps Lock: e
    EXPECT_EQ(Text(buffer), u"AbCDe");
    Key(0x2F);  // '[' (91) is ignored
    Key(0x50);  // left
    Key(0x50);
    Key(0x4C);  // Delete: the character before the cursor
    EXPECT_EQ(Text(buffer), u"AbDe");
    s_ValidatorAnswer = 1234;
    Key(0x28);  // Enter, refused by the validator: a message, the menu stays
    EXPECT_FALSE(result);
    Frames(3);
    EXPECT_NE(Menu::CurrentMenu[0], root.get());
    Frames(4, 0x40);  // the message goes
    ASSERT_EQ(Menu::CurrentMenu[0], entry);
    s_ValidatorAnswer = TextID(-1);
    Key(0x28);
    EXPECT_TRUE(result);
    Frames(3);
    EXPECT_EQ(Menu::CurrentMenu[0], root.get());
    EXPECT_NE(debug.text.find("TextEntry: finish 2091 \"AbDe\""), std::string::npos) << debug.text;
}

}  // namespace
