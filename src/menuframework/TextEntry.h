// Text entry: a player types one or two short texts (a name, a team name)
// on an on-screen keyboard with the pad, or on a USB keyboard. The texts
// are edited in place in buffers the caller owns. The full-screen menus
// close themselves when the text is finished or abandoned and report
// through a result flag; the popups stay open and report through a status
// their owner watches.
#pragma once

#include "foundation/ControllerTextInput.h"
#include "menuframework/MenuItemControl.h"
#include "menuframework/PopupMenu.h"

// One editable text: the caller's zero-terminated buffer of `capacity`
// units (terminator included), a cursor, and its graphics.
class TextEntryField {
public:
    TextEntryField();
    void SetText(unsigned short* buffer);
    // False when the field is full.
    bool InsertChar(unsigned char low, unsigned char high);
    // False at cursor 0.
    bool DeleteChar();
    bool Used() const { return buffer != nullptr; }

    unsigned short* buffer = nullptr;
    std::int32_t capacity = 0;
    std::int32_t cursor = 0;
    std::int32_t length = 0;
    // A password: shown as stars, never printed.
    bool secret = false;
    MenuString text;
    MenuString cursorGraphic;

private:
    void CopyBack(const UnicodeString& units);
};

// The key reader of every text entry menu: held keys, the cursor buttons
// repeating quickly, the others slowly.
class TextEntryControl : public MenuControl {
public:
    std::uint16_t ReadKeys(const PadDevice* pad) override;
    static TextEntryControl ms_Control;
};

// What a text entry popup reports to its owner.
enum CurrentStatus : std::int32_t { kTextNone = 0, kTextEdited = 1, kTextFinished = 2, kTextCancelled = 3 };

// The keyboard and fields both families share.
struct TextEntryState {
    static constexpr int kMaxKeys = 99;
    static constexpr int kRow = 13;
    // Key codes: 0 a character, 1 finish, 2 space, 3 delete, 4 blank.
    enum KeyCode : int { kChar = 0, kFinish = 1, kSpace = 2, kDelete = 3, kBlank = 4 };

    TextEntryField fields[2];
    UnicodeString opening[2];
    unsigned char chars[96] = {};
    int charCount = 0;
    int keyCount = 0;
    int keyCursor = 0;
    int activeField = 0;
    unsigned limitByWidth : 2 = 0;
    unsigned singleField : 2 = 0;
    unsigned finishOwnRow : 4 = 0;
    unsigned clearOnCancel : 4 = 0;

    void SetChars(const char* list);
    void AddChars(const char* list);
    // Fills with blank codes so that the characters and the three special
    // keys make whole rows.
    void PadToRows();
    // The key cursor after a move (dx, dy one of -1, 0, 1) over `codes`.
    int Move(int dx, int dy, const int* codes) const;
    // The field's width rule: false when the text is already too wide.
    bool WidthAllows(const TextEntryField& field) const;
    void Restore();
};

class TextEntryMenu : public Menu {
public:
    using Validator = TextID (*)(TextEntryMenu* menu, int field, const unsigned short* text);
    static const MenuInfo m_Info;
    TextEntryMenu(TextID title, MenuItemControl* control, Availability isAvailable, bool* result,
                  Validator validator = nullptr, const char* layout = "TextEntryMenu");
    ~TextEntryMenu() override;

    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void Format() override {}
    void TriggerOpenTransition(bool forward) override;
    void TriggerCloseTransition(bool forward) override;
    void CreateLegend() override;
    void CursorUp() override { MoveKey(0, -1); }
    void CursorDown() override { MoveKey(0, 1); }
    void StandardDisplay(ViewPort* viewport) override;
    void DisplayMenu() override;
    virtual void CursorLeft() { MoveKey(-1, 0); }
    virtual void CursorRight() { MoveKey(1, 0); }
    virtual void SetupCharRange();

    void SetString(unsigned short* buffer, int field);
    TextEntryField& Field(int n) { return m_Entry.fields[n & 1]; }
    void AddChar(unsigned short c);
    void DelChar();
    void Finish();
    void RestoreStrings();
    void SetupKeyboard();
    void ProcessUsbKey(const TextInputEvent& event);
    static void SetCurrent(TextEntryMenu* menu) { ms_pCurrent = menu; }
    static TextEntryMenu* Current() { return ms_pCurrent; }
    TextEntryState& State() { return m_Entry; }

    bool* m_pResult = nullptr;
    Validator m_Validator = nullptr;
    std::uint8_t* m_pChanged = nullptr;
    // The menu may not close itself (its owner closes it).
    bool m_MayNotClose = false;

protected:
    void MoveKey(int dx, int dy);
    void SelectKey();
    void Cancel();
    void PlaceFieldGraphics();
    TextEntryState m_Entry;
    float m_ColumnStep = 0.05f, m_RowStep = 0.06f;
    NDCPoint m_Finish;
    bool m_Fade = false;

private:
    static TextEntryMenu* ms_pCurrent;
};

class AlphaNumericTextEntryMenu : public TextEntryMenu {
public:
    static const MenuInfo m_Info;
    AlphaNumericTextEntryMenu(TextID title, MenuItemControl* control, Availability isAvailable, bool limitByWidth,
                              bool fade, bool* result, Validator validator = nullptr);
    void ProcessMenu(ControllerTable& pads) override;
    void SetupCharRange() override;
    void CreateLegend() override;

    bool m_Capitals = true;
};

class TextEntryPopupMenu : public PopupMenu {
public:
    static const MenuInfo m_Info;
    TextEntryPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, CurrentStatus* status,
                       bool* edited = nullptr, bool smallLetters = false, const char* layout = "TextEntryPopupMenu");
    TextEntryPopupMenu(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                       CurrentStatus* status, bool* edited = nullptr, bool smallLetters = false);
    ~TextEntryPopupMenu() override;

    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void Format() override {}
    void CursorUp() override { MoveKey(0, -1); }
    void CursorDown() override { MoveKey(0, 1); }
    void StandardDisplay(ViewPort* viewport) override;
    void DisplayMenu() override;
    virtual void CursorLeft() { MoveKey(-1, 0); }
    virtual void CursorRight() { MoveKey(1, 0); }
    virtual void ProcessUsbKey(const TextInputEvent& event);
    virtual void SetupCharRange();

    void SetString(unsigned short* buffer, int field);
    TextEntryField& Field(int n) { return m_Entry.fields[n & 1]; }
    void AddChar(unsigned short c);
    void DelChar();
    void SetupKeyboard();
    static void SetTargetKeyboard(TextEntryPopupMenu* menu) { ms_pTarget = menu; }
    static TextEntryPopupMenu* Target() { return ms_pTarget; }
    TextEntryState& State() { return m_Entry; }

    CurrentStatus* m_pStatus = nullptr;
    bool* m_pEdited = nullptr;
    bool m_SmallAllowed = false;
    bool m_SmallOn = false;

protected:
    void MoveKey(int dx, int dy);
    void Cancel();
    TextEntryState m_Entry;
    float m_ColumnStep = 0.05f, m_RowStep = 0.06f;
    NDCPoint m_Finish;

private:
    static TextEntryPopupMenu* ms_pTarget;
};

class AlphaNumericTextEntryPopupMenu : public TextEntryPopupMenu {
public:
    static const MenuInfo m_Info;
    AlphaNumericTextEntryPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                   bool smallAllowed, bool accentsAllowed, CurrentStatus* status);
    void ProcessMenu(ControllerTable& pads) override;
    void SetupCharRange() override;

    bool m_AccentsAllowed = false;
    // 0 capitals, 1 accented capitals, 2 small letters.
    int m_Set = 0;
};
