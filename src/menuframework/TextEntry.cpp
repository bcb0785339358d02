#include "menuframework/TextEntry.h"

#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "platform/usb/UsbKb.h"

#include <algorithm>
#include <cstring>

const MenuInfo TextEntryMenu::m_Info(158, &Menu::m_Info);
const MenuInfo AlphaNumericTextEntryMenu::m_Info(159, &TextEntryMenu::m_Info);
const MenuInfo TextEntryPopupMenu::m_Info(141, &Menu::m_Info);
const MenuInfo AlphaNumericTextEntryPopupMenu::m_Info(142, &TextEntryPopupMenu::m_Info);

TextEntryControl TextEntryControl::ms_Control;
TextEntryMenu* TextEntryMenu::ms_pCurrent = nullptr;
TextEntryPopupMenu* TextEntryPopupMenu::ms_pTarget = nullptr;

namespace {

constexpr TextID kFinishText = 37;
constexpr unsigned char kBlankCode = 4;

const char kCapitals[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char kSmall[] = "abcdefghijklmnopqrstuvwxyz";
const char kDigits[] = "0123456789";
const char kPunctuation[] = ",.:;?!()$%";
// The accented capitals and sharp s of code page 1252.
const char kAccented[] = "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD1\xD2\xD3\xD4\xD5\xD6\xD8\xD9"
                         "\xDA\xDB\xDC\xDF";
const char kAccentedCapitals[] = "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD1\xD2\xD3\xD4\xD5"
                                 "\xD6\xD8\xD9\xDA\xDB\xDC\xDD\x8A\xDF      ";

unsigned long EntryBlank() { return static_cast<unsigned long>(kvoVBlankCount()); }

// One key of the on-screen keyboard: a one-unit label and its code.
class TextEntryKeyItem : public DumbItem {
public:
    TextEntryKeyItem(const UnicodeString& label, MenuItemControl* control, int code, unsigned short unit)
        : DumbItem(label, control, code == TextEntryState::kBlank ? &FalseFunc : &TrueFunc), m_Code(code),
          m_Unit(unit) {}
    void Execute(ControllerTable&) override {}
    int m_Code;
    unsigned short m_Unit;
};

UnicodeString Units(const unsigned short* units, int n) {
    UnicodeString s;
    if (n > 0) s.AppendUnits(units, static_cast<unsigned short>(n));
    return s;
}

void AsciiOf(const unsigned short* text, char* out, std::size_t size) {
    std::size_t n = 0;
    for (; text != nullptr && text[n] != 0 && n + 1 < size; ++n) out[n] = text[n] >= 32 && text[n] < 127 ? char(text[n]) : '?';
    out[n] = '\0';
}

// A field's first n units as shown: a secret field (a password) shows a
// star for each.
UnicodeString ShownUnits(const TextEntryField& field, int n) {
    if (!field.secret) return Units(field.buffer, n);
    UnicodeString stars;
    for (int i = 0; i < n; ++i) stars.AppendChar('*');
    return stars;
}

// A finished field's text for the debug line: a secret field's never.
void FieldAscii(const TextEntryField& field, char* out, std::size_t size) {
    if (field.secret) {
        std::size_t n = 0;
        for (; n < std::size_t(field.length) && n + 1 < size; ++n) out[n] = '*';
        out[n] = '\0';
        return;
    }
    AsciiOf(field.buffer, out, size);
}

// Builds the key entries of the character list and the three special keys
// into the menu.
void BuildKeys(Menu& menu, TextEntryState& state) {
    state.keyCount = 0;
    auto add = [&](const UnicodeString& label, int code, unsigned short unit) {
        if (state.keyCount >= TextEntryState::kMaxKeys) return;
        auto* key = new TextEntryKeyItem(label, menu.m_pControl, code, unit);
        ++state.keyCount;
        menu.AddItem(key);
    };
    for (int i = 0; i < state.charCount; ++i) {
        const unsigned char c = state.chars[i];
        UnicodeString label;
        label.AppendChar(c == kBlankCode ? ' ' : c);
        add(label, c == kBlankCode ? TextEntryState::kBlank : TextEntryState::kChar, c);
    }
    UnicodeString space, del;
    space.BuildFromAsciiString("_");
    del.BuildFromAsciiString("<");
    add(space, TextEntryState::kSpace, ' ');
    add(del, TextEntryState::kDelete, 0);
    add(GetText(kFinishText), TextEntryState::kFinish, 0);
}

TextEntryKeyItem* KeyAt(Menu& menu, int index) {
    MenuItem* it = menu.FirstItem();
    for (int i = 0; it != nullptr && i < index; ++i) it = it->m_pNext;
    return static_cast<TextEntryKeyItem*>(it);
}

// The layout's fields, the key grid's steps and the finish point.
void ReadEntryLayout(const XmlNode* node, TextEntryState& state, const MenuString& start, float& column, float& row,
                     NDCPoint& finish) {
    const auto child = [node](const char* key) { return node ? node->SelectSingleNode(key) : nullptr; };
    const char* names[2] = {"EDITSTRING1", "EDITSTRING2"};
    for (int f = 0; f < 2; ++f)
        if (const XmlNode* n = child(names[f])) state.fields[f].text.Read(n);
    if (const XmlNode* s = child("SPACING")) {
        NDCPoint p;
        p.Read(s);
        column = p.x - start.m_Position.x;
        row = p.y - start.m_Position.y;
    }
    // Read and kept: nothing is placed at it.
    if (const XmlNode* s = child("FINISH")) finish.Read(s);
}

// The keys on the grid, the fields' texts and the active field's cursor.
template <class EntryMenu>
void DisplayEntry(EntryMenu& menu, TextEntryState& state, float column, float row) {
    const MenuString& start = menu.ItemFormat();
    int index = 0, line = 0, col = 0;
    for (MenuItem* it = menu.FirstItem(); it != nullptr; it = it->m_pNext, ++index) {
        auto* key = static_cast<TextEntryKeyItem*>(it);
        if (key->m_Code == TextEntryState::kFinish && state.finishOwnRow && col != 0) ++line, col = 0;
        it->m_X = start.m_Position.x + column * float(col);
        it->m_Y = start.m_Position.y + row * float(line);
        if (key->m_Code != TextEntryState::kBlank) it->Display(menu.Graphics());
        if (++col == TextEntryState::kRow) col = 0, ++line;
    }
    for (int f = 0; f < 2; ++f) {
        TextEntryField& field = state.fields[f];
        if (!field.Used()) continue;
        field.text.SetString(ShownUnits(field, field.length));
        field.text.Setup();
        menu.Graphics().Add(&field.text);
        if (f != state.activeField) continue;
        MenuString before;
        before.Format(field.text);
        before.SetString(ShownUnits(field, field.cursor));
        before.Setup();
        const float width = field.cursor > 0 ? before.Width() : 0.0f;
        field.cursorGraphic.SetPosition(field.text.m_Position.x + width - 1.0f / 256.0f, field.text.m_Position.y);
        menu.Graphics().Add(&field.cursorGraphic);
    }
}

// The shared set-up of an opening: the keyboard, the opening texts, the
// field mode and the cursors' pulse.
template <class EntryMenu>
void OpenEntry(EntryMenu& menu, TextEntryState& state) {
    state.keyCursor = 0;
    state.activeField = 0;
    menu.SetupKeyboard();
    state.singleField = 0;
    for (int f = 0; f < 2; ++f) {
        TextEntryField& field = state.fields[f];
        if (field.Used()) {
            state.opening[f] = UnicodeString(field.buffer);
            field.SetText(field.buffer);
        } else {
            state.singleField = 1;
            state.opening[f].Erase(false);
        }
        field.cursorGraphic.Setup();
    }
    if (state.singleField)
        if (MenuGraphic* arrow = menu.Symbols().FindLabelled("text_arrow_black")) arrow->SetFlag(MenuGraphic::kHidden);
    menu.SetSelected(KeyAt(menu, 0));
}

void PulseCursors(Menu& menu, TextEntryState& state, MenuAnimManager& anims) {
    (void)menu;
    for (TextEntryField& field : state.fields) {
        if (!field.Used()) continue;
        auto* anim = new MenuAlphaAnim(&field.cursorGraphic, 0, 20, 0, 255, 1);
        anim->SetFlags(2);
        anims.Add(anim);
    }
}

// A moved key cursor: the menu's cursor to the key, sound 2.
template <class EntryMenu>
void MoveEntryKey(EntryMenu& menu, TextEntryState& state, int dx, int dy) {
    int codes[TextEntryState::kMaxKeys];
    int i = 0;
    for (MenuItem* it = menu.FirstItem(); it != nullptr && i < TextEntryState::kMaxKeys; it = it->m_pNext)
        codes[i++] = static_cast<TextEntryKeyItem*>(it)->m_Code;
    if (i == 0) return;
    state.keyCursor = state.Move(dx, dy, codes);
    menu.SetSelected(KeyAt(menu, state.keyCursor));
    MenuItem::TriggerSFX(2);
}

// The width rule and the insertion, with their sounds; true when inserted.
bool InsertEntryChar(TextEntryState& state, unsigned short c) {
    TextEntryField& field = state.fields[state.activeField];
    if (!field.Used() || (state.limitByWidth && !state.WidthAllows(field)) ||
        !field.InsertChar(static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8))) {
        MenuItem::TriggerSFX(3);
        return false;
    }
    MenuItem::TriggerSFX(4);
    return true;
}

bool DeleteEntryChar(TextEntryState& state) {
    TextEntryField& field = state.fields[state.activeField];
    if (!field.Used() || !field.DeleteChar()) {
        MenuItem::TriggerSFX(3);
        return false;
    }
    MenuItem::TriggerSFX(5);
    return true;
}

void MoveFieldCursor(TextEntryState& state, int d) {
    TextEntryField& field = state.fields[state.activeField];
    const int to = std::clamp(field.cursor + d, 0, field.length);
    if (to == field.cursor) return;
    field.cursor = to;
    MenuItem::TriggerSFX(2);
}

// The USB key's meaning after the Caps Lock and Shift fix-up and the
// conversion: the converted code.
std::uint16_t ConvertUsbKey(const TextInputEvent& event) {
    std::uint16_t led = event.led, modifiers = event.modifiers;
    if (led & 0x20) led = std::uint16_t((led | 0x02) & ~0x20);
    if ((modifiers & 0x02) != (led & 0x02)) modifiers ^= 0x02, led ^= 0x02;
    return kvoUsbKbCnvRawCode(0, modifiers, led, event.rawCode);
}

bool IsTypable(std::uint16_t c) { return c == 20 || (c >= 32 && c <= 122 && !(c >= 91 && c <= 94)); }

void ForwardUsbToMenu(const TextInputEvent& event) {
    if (TextEntryMenu* menu = TextEntryMenu::Current()) menu->ProcessUsbKey(event);
}

void ForwardUsbToPopup(const TextInputEvent& event) {
    if (TextEntryPopupMenu* popup = TextEntryPopupMenu::Target()) popup->ProcessUsbKey(event);
}

}  // namespace

// -------------------------------------------------------------- the field

TextEntryField::TextEntryField() {
    UnicodeString bar;
    bar.BuildFromAsciiString("|");
    cursorGraphic.SetString(bar);
    cursorGraphic.m_Font = 2;
    cursorGraphic.m_TextScale = 1.1f;
    if (MenuGraphic::m_StandardColours.size() > 1) cursorGraphic.m_Colour = MenuGraphic::m_StandardColours[1];
}

void TextEntryField::SetText(unsigned short* b) {
    buffer = b;
    length = cursor = b != nullptr ? unilen(b) : 0;
    if (b != nullptr) text.SetString(ShownUnits(*this, length));
}

void TextEntryField::CopyBack(const UnicodeString& units) {
    const int n = std::min(units.GetLength(), capacity > 0 ? capacity - 1 : 0);
    std::memcpy(buffer, units.GetBuffer(), std::size_t(n) * sizeof(unsigned short));
    buffer[n] = 0;
}

bool TextEntryField::InsertChar(unsigned char low, unsigned char high) {
    if (buffer == nullptr || length >= capacity - 1) return false;
    UnicodeString s = Units(buffer, cursor);
    s.AppendChar(static_cast<unsigned short>(low | high << 8));
    if (length > cursor) s.AppendUnits(buffer + cursor, static_cast<unsigned short>(length - cursor));
    CopyBack(s);
    ++cursor, ++length;
    return true;
}

bool TextEntryField::DeleteChar() {
    if (buffer == nullptr || cursor <= 0) return false;
    UnicodeString s = Units(buffer, cursor - 1);
    if (length > cursor) s.AppendUnits(buffer + cursor, static_cast<unsigned short>(length - cursor));
    CopyBack(s);
    --cursor, --length;
    return true;
}

// --------------------------------------------------------- the key reader

std::uint16_t TextEntryControl::ReadKeys(const PadDevice* pad) {
    if (pad == nullptr) return 0;
    std::uint16_t keys = pad->m_Buttons;
    for (unsigned mask : {0x1000u, 0x4000u, 0x8000u, 0x2000u}) RemoveRepeats(pad, keys, mask, 8, 5);
    for (unsigned mask : {0x40u, 0x80u, 0x20u, 0x10u, 0x800u, 0x100u, 0x8u, 0x2u, 0x4u, 0x1u})
        RemoveRepeats(pad, keys, mask, 8, 8);
    return keys;
}

// ------------------------------------------------------------ the state

void TextEntryState::SetChars(const char* list) {
    charCount = 0;
    AddChars(list);
}

void TextEntryState::AddChars(const char* list) {
    for (; *list != '\0' && charCount < int(sizeof chars); ++list) chars[charCount++] = static_cast<unsigned char>(*list);
}

void TextEntryState::PadToRows() {
    while ((charCount + 3) % kRow != 0 && charCount < int(sizeof chars)) chars[charCount++] = kBlankCode;
}

int TextEntryState::Move(int dx, int dy, const int* codes) const {
    const int count = keyCount;
    if (count <= 0) return 0;
    int i = std::clamp(keyCursor, 0, count - 1);
    for (int guard = 0; guard < count; ++guard) {
        if (dx < 0) {
            if (i % kRow != 0) --i;
            else i = std::min(i + kRow - 1, count - 1);
        } else if (dx > 0) {
            const int n = i + 1;
            if (n % kRow == 0) i = i - i % kRow;
            else if (n >= count) i = (count - 1) - (count - 1) % kRow;
            else i = n;
        } else if (dy < 0) {
            i = i - kRow >= 0 ? i - kRow : i + count - kRow;
        } else if (dy > 0) {
            i = i + kRow < count ? i + kRow : i % kRow;
        }
        i = std::clamp(i, 0, count - 1);
        if (codes[i] != kBlank) return i;
    }
    return keyCursor;
}

bool TextEntryState::WidthAllows(const TextEntryField& field) const {
    MenuString probe;
    probe.Format(field.text);
    probe.m_Text.BuildFromAsciiString("v");
    probe.Setup();
    const float room = probe.Width() * float(field.capacity - 1);
    probe.SetString(Units(field.buffer, field.length));
    probe.Setup();
    return !(probe.Width() > room);
}

void TextEntryState::Restore() {
    for (int f = 0; f < 2; ++f) {
        TextEntryField& field = fields[f];
        if (!field.Used()) continue;
        UnicodeString text;
        if (!clearOnCancel) text = opening[f];
        const int n = std::min(text.GetLength(), field.capacity > 0 ? field.capacity - 1 : 0);
        std::memcpy(field.buffer, text.GetBuffer(), std::size_t(n) * sizeof(unsigned short));
        field.buffer[n] = 0;
        field.SetText(field.buffer);
    }
}

// ---------------------------------------------------- the full-screen menu

TextEntryMenu::TextEntryMenu(TextID title, MenuItemControl*, Availability isAvailable, bool* result,
                             Validator validator, const char* layout)
    : Menu(title, &TextEntryControl::ms_Control, isAvailable, layout), m_pResult(result), m_Validator(validator) {
    SetInfo(&m_Info);
    m_Entry.limitByWidth = 1;
    static bool s_Registered = false;
    if (!s_Registered) {
        s_Registered = true;
        TextInputDevice::AddCallback(GetTextInputDevice(), &ForwardUsbToMenu);
    }
}

TextEntryMenu::~TextEntryMenu() {
    if (ms_pCurrent == this) ms_pCurrent = nullptr;
}

void TextEntryMenu::SetString(unsigned short* buffer, int field) { Field(field).SetText(buffer); }

void TextEntryMenu::SetupCharRange() {
    m_Entry.SetChars(kCapitals);
    m_Entry.AddChars(kDigits);
    m_Entry.AddChars("-");
    m_Entry.AddChars(kAccented);
    m_Entry.PadToRows();
}

void TextEntryMenu::SetupKeyboard() {
    DeleteAllItems();
    SetupCharRange();
    BuildKeys(*this, m_Entry);
}

void TextEntryMenu::ReadDefaultValues(const XmlNode* node) {
    Menu::ReadDefaultValues(node);
    ReadEntryLayout(node, m_Entry, m_ItemFormat, m_ColumnStep, m_RowStep, m_Finish);
}

void TextEntryMenu::Setup() {
    Menu::Setup();
    SetCurrent(this);
    OpenEntry(*this, m_Entry);
}

void TextEntryMenu::TriggerOpenTransition(bool forward) {
    if (m_Fade && forward) {
        mAnimManager.KillAll();
        AlphaMenu(0, m_TransitionFrames, 255);
        mAnimManager.Add(new MenuControlAnim(this, m_TransitionFrames, 1, MenuControlAnim::kReselect));
        m_InputDelay = m_TransitionFrames;
    } else {
        Menu::TriggerOpenTransition(forward);
    }
    PulseCursors(*this, m_Entry, mAnimManager);
}

void TextEntryMenu::TriggerCloseTransition(bool forward) {
    if (!m_Fade) Menu::TriggerCloseTransition(forward);
}

void TextEntryMenu::CreateLegend() {
    if (m_StreamNumber != 0) return;
    m_Legend.SetMenu(this);
    if (m_pSelected != nullptr || m_pFirstItem != nullptr) m_Legend.Add(349, MenuItemControl::MenuKeySelect);
    m_Legend.Add(350, MenuItemControl::MenuKeyBack);
    m_Legend.Add(357, MenuItemControl::MenuKeySpecialFunction2);
    m_Legend.Add(358, MenuItemControl::MenuKeySpecialFunction);
    if (IsA(AlphaNumericTextEntryMenu::m_Info.GetId())) m_Legend.Add(1986, MenuItemControl::MenuKeyCycleAlphabet);
    if (!m_Entry.singleField) m_Legend.Add(491, MenuItemControl::MenuKeyCycleName);
    m_Legend.Add(853, MenuItemControl::MenuKeyCursorLeft);
    m_Legend.Add(854, MenuItemControl::MenuKeyCursorRight);
    m_Legend.Layout();
}

void TextEntryMenu::MoveKey(int dx, int dy) { MoveEntryKey(*this, m_Entry, dx, dy); }

void TextEntryMenu::AddChar(unsigned short c) { InsertEntryChar(m_Entry, c); }
void TextEntryMenu::DelChar() { DeleteEntryChar(m_Entry); }

void TextEntryMenu::RestoreStrings() { m_Entry.Restore(); }

void TextEntryMenu::Cancel() {
    if (m_pResult != nullptr) *m_pResult = false;
    RestoreStrings();
    kvoPrintf("TextEntry: cancel %d blank %lu\n", m_MenuTitleId, EntryBlank());
    if (m_MayNotClose) return;
    m_State = kClosing;
    TriggerCloseTransition(false);
    PostClose(this, true, true);
}

void TextEntryMenu::Finish() {
    if (m_Validator != nullptr) {
        for (int f = 0; f < (m_Entry.singleField ? 1 : 2); ++f) {
            const TextID error = m_Validator(this, f, m_Entry.fields[f].buffer);
            if (error != TextID(-1)) {
                NonconfirmBoxPopup* box = CreateMessagePopup(GetText(error));
                PostOpen(box, false, true);
                return;
            }
        }
    }
    if (m_pResult != nullptr) *m_pResult = true;
    char text[96];
    FieldAscii(m_Entry.fields[0], text, sizeof text);
    kvoPrintf("TextEntry: finish %d \"%s\" blank %lu\n", m_MenuTitleId, text, EntryBlank());
    if (m_pNextMenu != nullptr) {
        TriggerCloseTransition(true);
        PostOpen(m_pNextMenu, true, true);
        return;
    }
    if (m_MayNotClose) return;
    m_State = kClosing;
    TriggerCloseTransition(true);
    PostClose(this, true, true);
}

void TextEntryMenu::SelectKey() {
    auto* key = static_cast<TextEntryKeyItem*>(m_pSelected);
    if (key == nullptr) return;
    switch (key->m_Code) {
    case TextEntryState::kChar: AddChar(key->m_Unit); break;
    case TextEntryState::kSpace: AddChar(' '); break;
    case TextEntryState::kDelete: DelChar(); break;
    case TextEntryState::kFinish: Finish(); break;
    default: break;
    }
}

void TextEntryMenu::ProcessMenu(ControllerTable& pads) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    const std::uint16_t keys = GetKeys(pads);
    if (m_StreamNumber == 0) m_Legend.Process(keys);
    if ((keys & MenuItemControl::MenuKeyCycleName) && !m_Entry.singleField) {
        m_Entry.activeField ^= 1;
        TriggerSFX(1);
    }
    if (keys & MenuItemControl::MenuKeyCursorLeft) MoveFieldCursor(m_Entry, -1);
    if (keys & MenuItemControl::MenuKeyCursorRight) MoveFieldCursor(m_Entry, 1);
    if (keys & MenuItemControl::MenuKeyLeft) CursorLeft();
    if (keys & MenuItemControl::MenuKeyRight) CursorRight();
    if (keys & MenuItemControl::MenuKeyUp) CursorUp();
    if (keys & MenuItemControl::MenuKeyDown) CursorDown();
    if (keys & MenuItemControl::MenuKeyBack) {
        Cancel();
        return;
    }
    if (keys & MenuItemControl::MenuKeySelect) SelectKey();
    if (m_State != kActive) return;
    if (keys & MenuItemControl::MenuKeySpecialFunction) DelChar();
    if (keys & MenuItemControl::MenuKeySpecialFunction2) AddChar(' ');
}

void TextEntryMenu::ProcessUsbKey(const TextInputEvent& event) {
    if (event.rawCode == 0 || m_State != kActive) return;
    const int s = m_StreamNumber < kStreams ? m_StreamNumber : 0;
    if (CurrentMenu[s] != this) return;
    const std::uint16_t c = ConvertUsbKey(event);
    if (c & KVO_USBKB_SPECIAL) {
        switch (c & 0xFF) {
        case 0x4F: MoveFieldCursor(m_Entry, 1); break;
        case 0x50: MoveFieldCursor(m_Entry, -1); break;
        case 0x4C: DelChar(); break;
        default: break;
        }
        return;
    }
    if (c == 8) DelChar();
    else if (c == 10) Finish();
    else if (IsTypable(c)) AddChar(c);
}

void TextEntryMenu::Exit() {
    Menu::Exit();
    if (ms_pCurrent == this) ms_pCurrent = nullptr;
    if (m_pChanged != nullptr)
        for (int f = 0; f < 2; ++f) {
            const TextEntryField& field = m_Entry.fields[f];
            if (!field.Used() || m_Entry.opening[f].GetLength() == 0) continue;
            if (unicmp(m_Entry.opening[f].GetBuffer(), field.buffer, static_cast<unsigned short>(field.capacity), false) != 0)
                *m_pChanged |= 1;
        }
    DeleteAllItems();
}

void TextEntryMenu::StandardDisplay(ViewPort*) { DisplayEntry(*this, m_Entry, m_ColumnStep, m_RowStep); }

void TextEntryMenu::DisplayMenu() { Menu::DisplayMenu(); }

// -------------------------------------------- the two-alphabet full screen

AlphaNumericTextEntryMenu::AlphaNumericTextEntryMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                                     bool limitByWidth, bool fade, bool* result, Validator validator)
    : TextEntryMenu(title, control, isAvailable, result, validator, "SmallTextEntryMenu") {
    SetInfo(&m_Info);
    m_Entry.limitByWidth = limitByWidth ? 1 : 0;
    m_Fade = fade;
}

void AlphaNumericTextEntryMenu::SetupCharRange() {
    m_Entry.SetChars(m_Capitals ? kCapitals : kSmall);
    m_Entry.AddChars(m_Capitals ? kDigits : kPunctuation);
}

void AlphaNumericTextEntryMenu::CreateLegend() { TextEntryMenu::CreateLegend(); }

void AlphaNumericTextEntryMenu::ProcessMenu(ControllerTable& pads) {
    const bool active = m_InputDelay == 0 && m_State == kActive;
    const std::uint16_t keys = active ? GetKeys(pads) : 0;
    TextEntryMenu::ProcessMenu(pads);
    if (!active || m_State != kActive || !(keys & MenuItemControl::MenuKeyCycleAlphabet)) return;
    m_Capitals = !m_Capitals;
    const int keep = m_Entry.keyCursor;
    SetupKeyboard();
    m_Entry.keyCursor = std::min(keep, m_Entry.keyCount - 1);
    SetSelected(KeyAt(*this, m_Entry.keyCursor));
    TriggerSFX(1);
}

// -------------------------------------------------------------- the popup

TextEntryPopupMenu::TextEntryPopupMenu(TextID title, MenuItemControl*, Availability isAvailable, CurrentStatus* status,
                                       bool* edited, bool smallLetters, const char* layout)
    : PopupMenu(title, &TextEntryControl::ms_Control, isAvailable, layout), m_pStatus(status), m_pEdited(edited),
      m_SmallAllowed(smallLetters), m_SmallOn(smallLetters) {
    SetInfo(&m_Info);
    static bool s_Registered = false;
    if (!s_Registered) {
        s_Registered = true;
        TextInputDevice::AddCallback(GetTextInputDevice(), &ForwardUsbToPopup);
    }
}

TextEntryPopupMenu::TextEntryPopupMenu(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                                       CurrentStatus* status, bool* edited, bool smallLetters)
    : TextEntryPopupMenu(TextID(0), control, isAvailable, status, edited, smallLetters) {
    m_MenuTitleText = title;
    m_TitleText = title;
}

TextEntryPopupMenu::~TextEntryPopupMenu() {
    if (ms_pTarget == this) ms_pTarget = nullptr;
}

void TextEntryPopupMenu::SetString(unsigned short* buffer, int field) { Field(field).SetText(buffer); }

void TextEntryPopupMenu::SetupCharRange() {
    m_Entry.SetChars(m_SmallAllowed && m_SmallOn ? kSmall : kCapitals);
    m_Entry.AddChars(kDigits);
    m_Entry.AddChars("\x8A");
    m_Entry.AddChars(kAccented);
    m_Entry.PadToRows();
}

void TextEntryPopupMenu::SetupKeyboard() {
    DeleteAllItems();
    SetupCharRange();
    BuildKeys(*this, m_Entry);
}

void TextEntryPopupMenu::ReadDefaultValues(const XmlNode* node) {
    PopupMenu::ReadDefaultValues(node);
    MenuGraphic::ReadValue(node, "WIDTH", m_Width);
    MenuGraphic::ReadValue(node, "HEIGHT", m_Height);
    ReadEntryLayout(node, m_Entry, m_ItemFormat, m_ColumnStep, m_RowStep, m_Finish);
}

void TextEntryPopupMenu::Setup() {
    Menu::Setup();
    SetTargetKeyboard(this);
    OpenEntry(*this, m_Entry);
    PulseCursors(*this, m_Entry, mAnimManager);
}

void TextEntryPopupMenu::MoveKey(int dx, int dy) { MoveEntryKey(*this, m_Entry, dx, dy); }
void TextEntryPopupMenu::AddChar(unsigned short c) { InsertEntryChar(m_Entry, c); }
void TextEntryPopupMenu::DelChar() { DeleteEntryChar(m_Entry); }

void TextEntryPopupMenu::Cancel() {
    if (m_pStatus != nullptr) *m_pStatus = kTextCancelled;
    m_Entry.Restore();
    kvoPrintf("TextEntry: cancel %d blank %lu\n", m_MenuTitleId, EntryBlank());
}

void TextEntryPopupMenu::ProcessMenu(ControllerTable& pads) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    const std::uint16_t keys = GetKeys(pads);
    bool handled = false;
    if ((keys & MenuItemControl::MenuKeyCycleName) && !m_Entry.singleField) {
        m_Entry.activeField ^= 1;
        TriggerSFX(1);
        handled = true;
    }
    if (keys & MenuItemControl::MenuKeyCursorLeft) MoveFieldCursor(m_Entry, -1), handled = true;
    if (keys & MenuItemControl::MenuKeyCursorRight) MoveFieldCursor(m_Entry, 1), handled = true;
    if (keys & MenuItemControl::MenuKeyLeft) CursorLeft(), handled = true;
    if (keys & MenuItemControl::MenuKeyRight) CursorRight(), handled = true;
    if (keys & MenuItemControl::MenuKeyUp) CursorUp(), handled = true;
    if (keys & MenuItemControl::MenuKeyDown) CursorDown(), handled = true;
    if (keys & MenuItemControl::MenuKeyBack) {
        Cancel();
        return;
    }
    if ((keys & MenuItemControl::MenuKeySelect) && m_pSelected != nullptr) {
        handled = true;
        if (m_pEdited != nullptr) *m_pEdited = true;
        auto* key = static_cast<TextEntryKeyItem*>(m_pSelected);
        switch (key->m_Code) {
        case TextEntryState::kChar: AddChar(key->m_Unit); break;
        case TextEntryState::kSpace: AddChar(' '); break;
        case TextEntryState::kDelete: DelChar(); break;
        case TextEntryState::kFinish: {
            if (m_pStatus != nullptr) *m_pStatus = kTextFinished;
            char text[96];
            FieldAscii(m_Entry.fields[0], text, sizeof text);
            kvoPrintf("TextEntry: finish %d \"%s\" blank %lu\n", m_MenuTitleId, text, EntryBlank());
            break;
        }
        default: break;
        }
    }
    if (keys & MenuItemControl::MenuKeySpecialFunction) DelChar(), handled = true;
    if (keys & MenuItemControl::MenuKeySpecialFunction2) AddChar(' '), handled = true;
    // What the popup does not use goes to its parent.
    if (!handled && keys != 0 && m_pParent != nullptr && m_pParent->m_State == kActive) m_pParent->ProcessMenu(pads);
}

void TextEntryPopupMenu::ProcessUsbKey(const TextInputEvent& event) {
    if (event.rawCode == 0 || m_State != kActive) return;
    const std::uint16_t c = ConvertUsbKey(event);
    if (c & KVO_USBKB_SPECIAL) {
        switch (c & 0xFF) {
        case 0x4F: MoveFieldCursor(m_Entry, 1); break;
        case 0x50: MoveFieldCursor(m_Entry, -1); break;
        case 0x4C: DelChar(); break;
        case 0x29: Cancel(); break;
        default: break;
        }
        return;
    }
    if (c == 8) {
        DelChar();
    } else if (c == 10) {
        if (m_pStatus != nullptr && *m_pStatus == kTextNone) *m_pStatus = kTextFinished;
        char text[96];
        FieldAscii(m_Entry.fields[0], text, sizeof text);
        kvoPrintf("TextEntry: finish %d \"%s\" blank %lu\n", m_MenuTitleId, text, EntryBlank());
    } else if (IsTypable(c)) {
        AddChar(c);
    }
}

void TextEntryPopupMenu::Exit() {
    Menu::Exit();
    if (ms_pTarget == this) ms_pTarget = nullptr;
    DeleteAllItems();
}

void TextEntryPopupMenu::StandardDisplay(ViewPort*) { DisplayEntry(*this, m_Entry, m_ColumnStep, m_RowStep); }

void TextEntryPopupMenu::DisplayMenu() { PopupMenu::DisplayMenu(); }

// ------------------------------------------------ the three-set popup

AlphaNumericTextEntryPopupMenu::AlphaNumericTextEntryPopupMenu(TextID title, MenuItemControl* control,
                                                               Availability isAvailable, bool smallAllowed,
                                                               bool accentsAllowed, CurrentStatus* status)
    : TextEntryPopupMenu(title, control, isAvailable, status, nullptr, smallAllowed, "SmallTextEntryPopupMenu"),
      m_AccentsAllowed(accentsAllowed) {
    SetInfo(&m_Info);
    m_SmallOn = false;
}

void AlphaNumericTextEntryPopupMenu::SetupCharRange() {
    if (m_Set == 1) {
        m_Entry.SetChars(kAccentedCapitals);
    } else if (m_Set == 2) {
        m_Entry.SetChars(kSmall);
        m_Entry.AddChars(kPunctuation);
    } else {
        m_Entry.SetChars(kCapitals);
        m_Entry.AddChars(kDigits);
    }
}

void AlphaNumericTextEntryPopupMenu::ProcessMenu(ControllerTable& pads) {
    const bool active = m_InputDelay == 0 && m_State == kActive;
    const std::uint16_t keys = active ? GetKeys(pads) : 0;
    TextEntryPopupMenu::ProcessMenu(pads);
    if (!active || m_State != kActive || !(keys & MenuItemControl::MenuKeyCycleAlphabet)) return;
    if (!m_SmallAllowed && !m_AccentsAllowed) return;
    if (m_SmallAllowed && m_AccentsAllowed) m_Set = (m_Set + 1) % 3;
    else m_Set = m_Set == 0 ? (m_AccentsAllowed ? 1 : 2) : 0;
    const int keep = m_Entry.keyCursor;
    SetupKeyboard();
    m_Entry.keyCursor = std::min(keep, m_Entry.keyCount - 1);
    SetSelected(KeyAt(*this, m_Entry.keyCursor));
    TriggerSFX(1);
}
