/*
 * Implements menu entries that hold a changeable value: a choice stepped with a left and a right
 * arrow, a text box form of it, and sliders, one of which obeys a shared points budget. Execute
 * reads the keys through the parent menu, changes the entry's variable, plays a sound and logs the
 * new value. Display then lays out and colours the graphics from the parent's column widths and
 * the entry's availability. Choices rebuild their layout when the refresh flag asks for it, while
 * sliders rebuild theirs on each display. The entries own their variables and delete them.
 */
#include "menuframework/SelectionItem.h"

#include "foundation/Controller.h"
#include "menuframework/Menu.h"
#include "menuframework/MenuItemControl.h"
#include "menuframework/MenusModuleImports.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

// Each record points at the record of its base class, so the chain has to follow the C++
// inheritance; Slider hangs directly off MenuItem, not off SelectionBase.
const MenuInfo SelectionBase::m_Info(MenuIds::kSelectionBase, &MenuItem::m_Info);
const MenuInfo SelectionItem::m_Info(MenuIds::kSelectionItem, &SelectionBase::m_Info);
const MenuInfo TextBoxSelectionItem::m_Info(11, &SelectionItem::m_Info);
const MenuInfo Slider::m_Info(MenuIds::kSlider, &MenuItem::m_Info);
const MenuInfo StatSlider::m_Info(MenuIds::kStatSlider, &Slider::m_Info);

// While either of these is null, StatSlider::Execute looks both up among the module's exports
// instead.
void (*StatSlider::ms_CalcSkillRemaining)() = nullptr;
int* StatSlider::ms_pRemainingSkill = nullptr;

namespace {

constexpr TextID kZeroText = 364;
// The space between the title column and the left arrow; RightWidth also adds it to the widest
// value as slack.
constexpr float kArrowGap = 0.0390625f;
constexpr std::uint32_t kEditPlayerStatsMenuId = 113;

unsigned long SelectionBlank() { return static_cast<unsigned long>(kvoVBlankCount()); }

// True only when the item is its parent's selection and the parent is the current menu of its own
// stream. The stream number is compared with kStreams before it is used as an index. The answer
// decides the value bar and the 128 or 64 alpha.
bool ParentIsCurrent(const MenuItem& item) {
    const Menu* parent = item.GetParent();
    if (parent == nullptr || parent->GetSelected() != &item) return false;
    const int stream = parent->m_StreamNumber;
    return stream < Menu::kStreams && Menu::CurrentMenu[stream] == parent;
}

// The white or flat transform of a focus-coloured entry.
CXFORM FocusTransform(bool lit, const CXFORM& title) {
    CXFORM cxf;
    if (!lit) {
        const std::uint32_t colour =
            MenuGraphic::m_StandardColours.size() > 2 ? MenuGraphic::m_StandardColours[2] : 0x80FFFFFFu;
        // Zero multipliers remove the graphic's own colour and the add terms put the flat colour
        // in its place. Red is the low byte, so the fallback 0x80FFFFFF gives 255, 255, 255.
        cxf.rMul = cxf.gMul = cxf.bMul = 0;
        cxf.rAdd = std::uint8_t(colour & 0xFF);
        cxf.gAdd = std::uint8_t(colour >> 8 & 0xFF);
        cxf.bAdd = std::uint8_t(colour >> 16 & 0xFF);
    }
    // The title's alpha multiplier is carried over, so recolouring leaves the transparency as it
    // was.
    cxf.aMul = title.aMul;
    return cxf;
}

// Lowlighting multiplies the colour channels by 0 and normal display by 255; the alpha multiplier
// comes from the title in both cases.
CXFORM LowTransform(bool lowlight, const CXFORM& title) {
    CXFORM cxf;
    cxf.aMul = title.aMul;
    cxf.rMul = cxf.gMul = cxf.bMul = lowlight ? 0 : 255;
    return cxf;
}

// The parent's title id and the item's place, for the debug lines.
void ItemPlace(const MenuItem& item, int& title, int& index) {
    const Menu* parent = item.GetParent();
    title = parent != nullptr ? parent->m_MenuTitleId : 0;
    index = parent != nullptr ? parent->GetItemPositionInMenu(&item) : 0;
}

}  // namespace

// --------------------------------------------------------- SelectionBase

SelectionBase::SelectionBase(TextID title, MenuItemControl* control, Availability isAvailable)
    : MenuItem(title, control, isAvailable) {
    Construct();
}

SelectionBase::SelectionBase(const UnicodeString& title, MenuItemControl* control, Availability isAvailable)
    : MenuItem(title, control, isAvailable) {
    Construct();
}

// Runs inside the base constructor, so the type record set here is replaced by the SetInfo call in
// each derived constructor.
void SelectionBase::Construct() {
    SetInfo(&m_Info);
    // The list holds the addresses of two member objects, so it must not own and free them.
    arrows.RemoveFlag(MenuGraphic::kOwnsChildren);
    leftArrow.SetLabel("left_arrow");
    rightArrow.SetLabel("right_arrow");
    leftArrow.Setup();
    rightArrow.Setup();
    const std::uint32_t colour = MenuGraphic::m_StandardColours.empty() ? 0x80FFFFFFu : MenuGraphic::m_StandardColours[0];
    // Keeps the colour bytes and replaces the alpha with 32: 0x80FFFFFF becomes 0x20FFFFFF, a
    // faint bar behind the value.
    valueRect.m_Colour = (colour & 0x00FFFFFFu) | (32u << 24);
}

// The arrows are members and go with this object, so the animation manager is told of them while
// they still exist, and the list is emptied of their addresses.
SelectionBase::~SelectionBase() {
    MenuAnimManager::GraphicDeleted(&leftArrow);
    MenuAnimManager::GraphicDeleted(&rightArrow);
    arrows.Reset();
}

// The item's own override wins over the parent's kHideUnavailable option; without either, the
// answer is false.
bool SelectionBase::SkipMode() const {
    if (skipOverride) return skipUnavailable != 0;
    return m_pParent != nullptr && (m_pParent->m_Options & Menu::kHideUnavailable) != 0;
}

void SelectionBase::SetArrowsFirst(bool on) {
    arrowsFirst = on ? 1 : 0;
    // SelectionBase::Update sets this same bit from whether the title is empty, so the value
    // written here holds only until the next layout.
    SetFlagBit(0x40, on);
}

void SelectionBase::Execute(ControllerTable& pads) {
    const std::uint16_t keys = ReadParentKeys(pads);
    // Kept because SelectionItem::Execute looks for the select key after this method has returned.
    m_LastKeys = keys;
    if (Available() && IsEditable()) {
        // The next key is tested first and wins when both are down, so one call makes at most one
        // step.
        if (keys & MenuItemControl::MenuKeyNextValue) {
            if (Next()) {
                TriggerSFX(2);
                rightArrow.Trigger(m_pParent, 0);
                // Asks DisplayCurrentItem to lay the entry out again, since the new value may have
                // another text or colour.
                refresh = 1;
            } else {
                TriggerSFX(3);
            }
        } else if (keys & MenuItemControl::MenuKeyPreviousValue) {
            if (Previous()) {
                TriggerSFX(2);
                leftArrow.Trigger(m_pParent, 0);
                refresh = 1;
            } else {
                TriggerSFX(3);
            }
        }
        if (keys & MenuItemControl::MenuKeySelect) SelectPressed();
    } else if (keys & (MenuItemControl::MenuKeySelect | MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) {
        TriggerSFX(3);
    }
}

// Places the arrows, the bar and the value from the parent's columns. With m_X 0.1, a title column
// of 0.2, a selection width of 0.3 and an arrow 0.02 wide, the left arrow stands at 0.3390625, the
// right one at 0.6390625, and the value is centred between 0.3590625 and 0.6390625, at 0.4990625.
void SelectionBase::Update() {
    const float m = m_pParent != nullptr ? m_pParent->m_MaxLeftWidth : 0.0f;
    const float selectionWidth = m_pParent != nullptr ? m_pParent->m_SelectionWidth : 0.0f;
    float leftX;
    // Without a title column the arrow moves slightly left of the item's edge, and no gap is
    // added.
    if (m == 0.0f) leftX = m_X - 0.00390625f;
    else if (noGap) leftX = m_X + m;
    else leftX = m_X + kArrowGap + m;
    leftArrow.SetPosition(leftX, m_Y);
    const float leftW = leftArrow.Width();
    // With arrowsFirst the right arrow follows the left one directly and the value comes after
    // both, so the selection width plays no part.
    const float rightX = arrowsFirst ? leftX + leftW + 0.0078125f : leftX + selectionWidth;
    rightArrow.SetPosition(rightX, m_Y);
    valueRect.SetPosition(leftX + leftW, m_Y - leftArrow.Height() + 0.001953125f);
    valueRect.SetWH(rightX - (leftX + leftW), leftArrow.Height());
    float valueX;
    // A hidden arrow takes no room, so the value then starts at the item's own left edge.
    // UpdateValueString therefore has to settle the hidden flags before it calls this method.
    if (arrowsFirst) valueX = (leftArrow.m_Flags & MenuGraphic::kHidden) ? m_X : rightX + rightArrow.Width() + 0.001953125f;
    else valueX = (leftX + leftW + rightX) * 0.5f;
    valuePosition = NDCPoint(valueX, m_Y, 0.5f, 1.0f);
    SetFlagBit(0x40, m_TitleString.m_Text.GetLength() == 0);
}

// The bar goes into the list before the arrows and the value. The arrows list is rebuilt on each
// call, and DisplayCurrentItem adds the value to that inner list, not to the caller's.
void SelectionBase::Display(MenuGraphicList& list) {
    MenuItem::Display(list);
    if (ParentIsCurrent(*this)) list.Add(&valueRect);
    arrows.Reset();
    arrows.RemoveFlag(MenuGraphic::kOwnsChildren);
    arrows.Add(&leftArrow);
    arrows.Add(&rightArrow);
    DisplayCurrentItem(arrows);
    list.Add(&arrows);
}

void SelectionBase::LowLight(bool lowlight) {
    MenuItem::LowLight(lowlight);
    const CXFORM cxf = LowTransform(lowlight, m_TitleString.m_Cxf);
    leftArrow.SetColourCXF(&cxf);
    rightArrow.SetColourCXF(&cxf);
    // SetAvailableColour comes here on each display, so the labels are compared first and changed
    // only when the lowlight state really differs.
    const char* left = lowlight ? "left_arrowblack" : "left_arrow";
    const char* right = lowlight ? "right_arrowblack" : "right_arrow";
    // A lowlit arrow without its own movie keeps the lit one.
    if (leftArrow.GetLabel() == nullptr || std::strcmp(leftArrow.GetLabel(), left) != 0) {
        MenuGraphic* keep = leftArrow.GetGraphic();
        leftArrow.SetLabel(left);
        if (leftArrow.GetGraphic() == nullptr) leftArrow.SetGraphic(keep);
    }
    if (rightArrow.GetLabel() == nullptr || std::strcmp(rightArrow.GetLabel(), right) != 0) {
        MenuGraphic* keep = rightArrow.GetGraphic();
        rightArrow.SetLabel(right);
        if (rightArrow.GetGraphic() == nullptr) rightArrow.SetGraphic(keep);
    }
}

// The order matters: LowLight sets transforms on the title and the arrows, and the focus colour
// then replaces them for entries that have kFocusColoured.
void SelectionBase::SetAvailableColour(bool available) {
    LowLight(!available);
    if (m_Flags & kFocusColoured) {
        // An entry that has the focus but cannot be edited still gets the flat colour.
        const bool lit = (m_Flags & kHasFocus) && IsEditable();
        const CXFORM cxf = FocusTransform(lit, m_TitleString.m_Cxf);
        m_TitleString.SetColourCXF(&cxf);
        m_ValueString.SetColourCXF(&cxf);
        arrows.SetColourCXF(&cxf);
        if (lit) arrows.RemoveFlag(MenuGraphic::kFrameColour);
        else arrows.SetFlag(MenuGraphic::kFrameColour);
    }
    // The selected entry of the current menu is drawn at alpha 128, others at half of that.
    const unsigned char alpha = ParentIsCurrent(*this) ? 128 : 64;
    m_TitleString.SetAlpha(alpha);
    m_ValueString.SetAlpha(alpha);
    arrows.SetAlpha(alpha);
}

// --------------------------------------------------------- SelectionItem

SelectionItem::SelectionItem(TextID title, MenuItemControl* control, Availability isAvailable, MenuVariable* v,
                             const TextID* texts, ChangeCallback cb, bool onChange)
    : SelectionBase(title, control, isAvailable), variable(v), valueTexts(texts), changeCallback(cb),
      callOnChange(onChange) {
    // The four constructors differ only in the kind of title and in whether the values are named
    // by text ids or by strings; the table not given keeps its default. The table pointer is
    // stored as it is, so the array has to outlive the item.
    SetInfo(&m_Info);
    m_Flags &= ~kNoWidestTitle;
}

SelectionItem::SelectionItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                             MenuVariable* v, const TextID* texts, ChangeCallback cb, bool onChange)
    : SelectionBase(title, control, isAvailable), variable(v), valueTexts(texts), changeCallback(cb),
      callOnChange(onChange) {
    SetInfo(&m_Info);
    m_Flags &= ~kNoWidestTitle;
}

SelectionItem::SelectionItem(TextID title, MenuItemControl* control, Availability isAvailable, MenuVariable* v,
                             const UnicodeString* strings, ChangeCallback cb, bool onChange)
    : SelectionBase(title, control, isAvailable), variable(v), valueStrings(strings), changeCallback(cb),
      callOnChange(onChange) {
    SetInfo(&m_Info);
    m_Flags &= ~kNoWidestTitle;
}

SelectionItem::SelectionItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                             MenuVariable* v, const UnicodeString* strings, ChangeCallback cb, bool onChange)
    : SelectionBase(title, control, isAvailable), variable(v), valueStrings(strings), changeCallback(cb),
      callOnChange(onChange) {
    SetInfo(&m_Info);
    m_Flags &= ~kNoWidestTitle;
}

// The item owns its variable, which must therefore come from new and must not be shared with
// another item.
SelectionItem::~SelectionItem() { delete variable; }

void SelectionItem::LogValue() const {
    int title = 0, index = 0;
    ItemPlace(*this, title, index);
    long v = 0;
    if (variable != nullptr) variable->Get(&v);
    kvoPrintf("Menu: value %d item %d %ld blank %lu\n", title, index, v, SelectionBlank());
}

// Answers false only when there is nothing to step: no variable, or one without a range.
bool SelectionItem::StepValue(bool forward) {
    if (variable == nullptr || !variable->HasRange()) return false;
    if (SkipMode()) {
        // No Update is needed on this path, because DisplayCurrentItem lays the entry out on each
        // display in skip mode.
        forward ? variable->Next() : variable->Previous();
    } else {
        forward ? variable->StepUp() : variable->StepDown();
        Update();
    }
    LogValue();
    // With callOnChange the callback runs here, on each step; without it, Execute runs it when the
    // select key is pressed. It comes after the variable has changed, so it can read the new
    // value.
    if (callOnChange && changeCallback != nullptr) changeCallback(this);
    // A step that left the value unchanged still answers true.
    return true;
}

// Moves the variable on without the log line and the callback that StepValue gives.
void SelectionItem::UpdateValue() {
    if (variable != nullptr) variable->Next();
    UpdateValueString();
}

void SelectionItem::Execute(ControllerTable& pads) {
    // The base call has to come first, as it fills m_LastKeys for the test below.
    SelectionBase::Execute(pads);
    if (!callOnChange && (m_LastKeys & MenuItemControl::MenuKeySelect) && changeCallback != nullptr) changeCallback(this);
}

// Tries the string table, then the text ids, then the word for zero, and last the plain number.
// Undecorated text leaves out the zero word and the suffix; RightWidth measures that form.
UnicodeString SelectionItem::ValueText(long value, bool decorated) const {
    long min = 0;
    if (variable != nullptr) variable->GetMinimum(&min);
    // The tables start at the variable's minimum: with a minimum of 5, value 7 reads entry 2. The
    // upper end is not checked, so a table needs an entry for each value up to the maximum. A
    // value below the minimum falls through to the number.
    const long index = value - min;
    if (valueStrings != nullptr && index >= 0) return valueStrings[index];
    if (valueTexts != nullptr && index >= 0) return GetText(valueTexts[index]);
    if (decorated && zeroText && value == 0) return GetText(kZeroText);
    char buffer[48];
    // The trailing space separates the number from the suffix appended below.
    if (decorated && suffix.GetLength() > 0) std::snprintf(buffer, sizeof buffer, "%ld ", value);
    else std::snprintf(buffer, sizeof buffer, "%ld", value);
    UnicodeString text;
    text.BuildFromAsciiString(buffer);
    if (decorated && suffix.GetLength() > 0) text.Append(suffix);
    return text;
}

void SelectionItem::UpdateValueString() {
    // A value that cannot be stepped, in an entry with arrows first and no title, is shown as bare
    // text without arrows or bar. Floats keep theirs even without a range.
    const bool hide = variable != nullptr && variable->type != MenuVariable::kFloat && !variable->HasRange() &&
                      arrowsFirst == 1 && m_TitleString.m_Text.GetLength() == 0;
    for (MenuGraphic* g : {static_cast<MenuGraphic*>(&leftArrow), static_cast<MenuGraphic*>(&rightArrow),
                           static_cast<MenuGraphic*>(&valueRect)})
        hide ? g->SetFlag(MenuGraphic::kHidden) : g->RemoveFlag(MenuGraphic::kHidden);
    // Has to follow the hidden flags, which decide where the value starts, and precede
    // AdjustArrows, which uses the valuePosition computed here.
    SelectionBase::Update();
    long v = 0;
    if (variable != nullptr) variable->Get(&v);
    if (variable != nullptr && variable->type == MenuVariable::kFloat) {
        float f = 0.0f;
        variable->GetFloat(&f);
        char buffer[32];
        // Floats bypass ValueText and its tables, and show two decimals: 0.5 reads 0.50.
        std::snprintf(buffer, sizeof buffer, "%.2f", double(f));
        m_ValueString.m_Text.BuildFromAsciiString(buffer);
    } else {
        m_ValueString.SetString(ValueText(v, true));
    }
    AdjustArrows();
    if (!SkipMode() && variable != nullptr) {
        // Outside skip mode a value that is not available can be on show, so it is marked by black
        // in place of white, at the same alpha.
        const bool allowed = variable->IsValueAvailable(v);
        CXFORM cxf = m_ValueString.m_Cxf;
        m_ValueString.m_Colour = allowed ? 0x80FFFFFFu : 0x80000000u;
        m_ValueString.SetColourCXF(&cxf);
    }
}

// Moves only the value string, not the arrows: to the right of them, left-aligned, when they come
// first, else centred between them. Setup comes last so that it works from the new place and
// justification.
void SelectionItem::AdjustArrows() {
    m_ValueString.SetPosition(valuePosition);
    m_ValueString.m_Justification = arrowsFirst ? MenuString::kLeft : MenuString::kCentre;
    m_ValueString.Setup();
}

void SelectionItem::DisplayCurrentItem(MenuGraphicList& list) {
    // In skip mode the layout is redone each time, not only after a step.
    if (SkipMode() || refresh) {
        Update();
        refresh = 0;
    }
    SetAvailableColour(Available());
    list.Add(&m_ValueString);
}

// The width the values need, so that the arrows can stay in place while the value changes. An
// 8-bit unsigned variable with a maximum of 255 counts as unbounded and gives the width of the
// current text; one limited to 0 to 10 has its eleven texts measured.
float SelectionItem::RightWidth() {
    if (variable == nullptr) return m_ValueString.Width();
    long min = 0, max = 0;
    variable->GetMinimum(&min);
    variable->GetMaximum(&max);
    long typeMax = 0;
    switch (variable->type) {
    case MenuVariable::kS8: typeMax = std::numeric_limits<std::int8_t>::max(); break;
    case MenuVariable::kS16: typeMax = std::numeric_limits<std::int16_t>::max(); break;
    case MenuVariable::kS32: typeMax = std::numeric_limits<std::int32_t>::max(); break;
    case MenuVariable::kS64: typeMax = std::numeric_limits<std::int64_t>::max(); break;
    case MenuVariable::kU8: typeMax = std::numeric_limits<std::uint8_t>::max(); break;
    case MenuVariable::kU16: typeMax = std::numeric_limits<std::uint16_t>::max(); break;
    case MenuVariable::kU32: typeMax = long(std::numeric_limits<std::uint32_t>::max()); break;
    default: typeMax = 0; break;
    }
    // Unbounded variables and floats measure the value on show.
    if (variable->type == MenuVariable::kFloat || variable->type == MenuVariable::kBool ||
        variable->type == MenuVariable::kU64 || max == typeMax)
        return m_ValueString.Width();
    // A separate string with the same format is measured, so the value on show is not disturbed.
    MenuString scratch;
    scratch.Format(m_ValueString);
    float widest = 0.0f;
    const bool skip = SkipMode();
    // The values are measured one by one; a range wider than the menus
    // ever show is measured by its ends.
    const long span = max - min;
    for (long v = min; v <= max; ++v) {
        // For 0 to 1000 this measures 0 to 128, then jumps from 129 to 872 and goes on to 1000:
        // 258 texts in place of 1001. A wider text in the middle of such a range is not seen.
        if (span > 256 && v > min + 128 && v < max - 128) v = max - 128;
        // Skip mode passes over these values, so they need no room.
        if (skip && !variable->IsValueAvailable(v)) continue;
        scratch.SetString(ValueText(v, false));
        scratch.Setup();
        widest = std::max(widest, scratch.Width());
        if (v == max) break;
    }
    return widest + kArrowGap;
}

// Follows the layout of SelectionBase::Update: a title column of 0.2, a selection width of 0.3 and
// a right arrow 0.02 wide give 0.5590625 with the gap. The gap is dropped under the same two
// conditions as there.
float SelectionItem::FullWidth() {
    const float m = m_pParent != nullptr ? m_pParent->m_MaxLeftWidth : 0.0f;
    const float sel = m_pParent != nullptr ? m_pParent->m_SelectionWidth : 0.0f;
    return m + sel + rightArrow.Width() + (!noGap && m != 0.0f ? kArrowGap : 0.0f);
}

// -------------------------------------------------- TextBoxSelectionItem

TextBoxSelectionItem::TextBoxSelectionItem(TextID title, MenuItemControl* control, Availability isAvailable,
                                           MenuVariable* v, const TextID* texts, ChangeCallback cb, bool onChange)
    : SelectionItem(title, control, isAvailable, v, texts, cb, onChange) {
    SetInfo(&m_Info);
}

void TextBoxSelectionItem::UpdateValueString() {
    long v = 0;
    if (variable != nullptr) variable->Get(&v);
    // Set before RightWidth is called, because that measures this very string for unbounded
    // variables.
    m_ValueString.SetString(ValueText(v, true));
    const NDCPoint c = m_ValueString.m_Position;
    const float h = RightWidth() * 0.5f;
    rightArrow.SetPosition(c.x + h, c.y);
    leftArrow.SetPosition(c.x - h - leftArrow.Width(), c.y);
    valueRect.SetPosition(c.x - h, c.y - leftArrow.Height() + 0.001953125f);
    valueRect.SetWH(2.0f * h, leftArrow.Height());
    m_ValueString.m_Justification = MenuString::kCentre;
    m_ValueString.Setup();
}

// Replaces the base display entirely: the graphics go straight into the caller's list, and the
// availability colours are not applied here.
void TextBoxSelectionItem::Display(MenuGraphicList& list) {
    if (refresh) {
        Update();
        refresh = 0;
    }
    m_TitleString.SetPosition(m_X, m_Y);
    // The text block: the title's lines, else the title string.
    if (textLines.empty()) list.Add(&m_TitleString);
    for (const auto& line : textLines) list.Add(line.get());
    if (useTextBox && ParentIsCurrent(*this)) list.Add(&valueRect);
    if (showArrows) {
        list.Add(&leftArrow);
        list.Add(&rightArrow);
    }
    list.Add(&m_ValueString);
}

void TextBoxSelectionItem::SetText() {
    // A title string already present wins; the text id is looked up only when the string is empty.
    if (m_TitleString.m_Text.GetLength() == 0 && m_TitleId != 0) m_TitleString.SetString(GetText(m_TitleId));
    textLines.clear();
    if (m_TitleString.m_Text.GetLength() > 0) {
        m_TitleString.SetPosition(m_X, m_Y);
        // WrapText compares the title's width, so the string has to be set up before that call.
        m_TitleString.Setup();
        m_TitleString.SetFlag(MenuGraphic::kRefresh);
        // The width of the parent's window less the margin on both sides.
        if (const Menu* parent = GetParent()) WrapText(parent->m_Width - 2.0f * m_X);
    }
    leftArrow.SetAlpha(128);
    rightArrow.SetAlpha(128);
}

// Splits the title into lines no wider than the given width, except where a single word is wider.
// No lines are made when the width is not positive or the title fits, and Display then draws the
// title string itself.
void TextBoxSelectionItem::WrapText(float width) {
    textLines.clear();
    const UnicodeString& text = m_TitleString.m_Text;
    if (!(width > 0.0f) || m_TitleString.Width() <= width) return;
    const unsigned short* b = text.GetBuffer();
    const int n = text.GetLength();
    MenuString probe;
    // Measures the text units from one index up to, but not including, another, in the title's
    // format.
    const auto measure = [&](int from, int to) {
        probe.Format(m_TitleString);
        probe.m_Text = UnicodeString();
        probe.m_Text.AppendUnits(b + from, static_cast<unsigned short>(to - from));
        probe.Setup();
        return probe.Width();
    };
    // Lines lie 1.15 title heights apart, so a height of 0.04 gives 0.046; the fixed step serves a
    // title that reports no height.
    const float step = m_TitleString.Height() > 0.0f ? m_TitleString.Height() * 1.15f : 0.04f;
    int start = 0;
    while (start < n) {
        while (start < n && (b[start] == ' ' || b[start] == '\n')) ++start;
        if (start >= n) break;
        // The longest run of whole words from start that fits (at least one).
        int end = -1;
        // Runs to n itself, so that the end of the text closes a word just as a space does. If
        // seven letters fit, "AAA BBB CCC" gives end 3, then 7, and stops at 11: the line is "AAA
        // BBB".
        for (int i = start + 1; i <= n; ++i) {
            if (i < n && b[i] != ' ' && b[i] != '\n') continue;
            // The first word is taken without measuring. That keeps end above start, so the outer
            // loop always moves on.
            if (end >= 0 && measure(start, i) > width) break;
            end = i;
            if (i < n && b[i] == '\n') break;
        }
        auto line = std::make_unique<MenuString>();
        line->Format(m_TitleString);
        line->m_Text = UnicodeString();
        line->m_Text.AppendUnits(b + start, static_cast<unsigned short>(end - start));
        line->SetPosition(m_X, m_Y + step * float(textLines.size()));
        line->Setup();
        textLines.push_back(std::move(line));
        // The next line starts at the separator, which the skip at the top of the loop removes;
        // several line breaks in a row therefore leave no blank line.
        start = end;
    }
}

// ---------------------------------------------------------------- Slider

Slider::Slider(TextID title, MenuItemControl* control, Availability isAvailable, MenuVariable* v, unsigned long s)
    : MenuItem(title, control, isAvailable), variable(v), step(s) {
    Construct();
}

Slider::Slider(const UnicodeString& title, MenuItemControl* control, Availability isAvailable, MenuVariable* v,
               unsigned long s)
    : MenuItem(title, control, isAvailable), variable(v), step(s) {
    Construct();
}

void Slider::Construct() {
    SetInfo(&m_Info);
    m_Flags &= ~kNoWidestTitle;
    slider.SetLabel("slider");
    leftArrow.SetLabel("left_arrow");
    rightArrow.SetLabel("right_arrow");
    for (MenuGraphicInstance* g : {&slider, &leftArrow, &rightArrow}) g->Setup();
}

// The variable belongs to the slider, as it does to SelectionItem, so it must not be shared.
Slider::~Slider() {
    for (MenuGraphicInstance* g : {&slider, &leftArrow, &rightArrow}) MenuAnimManager::GraphicDeleted(g);
    delete variable;
}

// Packs a float step into the integer step field by its bits, not its value: 0.5 becomes
// 0x3F000000. Callers with a float variable have to pass the step through here, since StepKeys
// turns the bits back into a float.
unsigned long Slider::FloatStep(float s) {
    std::uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    return bits;
}

void Slider::SetSize(eSize size) {
    static const char* const kLabels[3] = {"diddy_slider", "slider", "daddy_slider"};
    // The size is used directly as the table index, so the labels must stay in the order of the
    // enum; a size out of range keeps the current label.
    if (size >= kDiddy && size <= kDaddy) slider.SetLabel(kLabels[size]);
    slider.Setup();
}

void Slider::LogValue() const {
    int title = 0, index = 0;
    ItemPlace(*this, title, index);
    if (variable != nullptr && variable->type == MenuVariable::kFloat) {
        float f = 0.0f;
        variable->GetFloat(&f);
        kvoPrintf("Menu: value %d item %d %.2f blank %lu\n", title, index, double(f), SelectionBlank());
        return;
    }
    long v = 0;
    if (variable != nullptr) variable->Get(&v);
    kvoPrintf("Menu: value %d item %d %ld blank %lu\n", title, index, v, SelectionBlank());
}

// Applies the slider keys to the variable. The result tells whether a slider key was down, and
// accepted whether the variable took the step. Accepted is not written when no such key is down,
// so callers start it at false.
bool Slider::StepKeys(ControllerTable& pads, std::uint16_t& keys, bool& accepted) {
    keys = ReadParentKeys(pads);
    if (variable == nullptr) return false;
    const bool isFloat = variable->type == MenuVariable::kFloat;
    float fstep;
    // The low 32 bits of the step are read as a float; the result is used only for a float
    // variable.
    const auto bits = static_cast<std::uint32_t>(step);
    std::memcpy(&fstep, &bits, sizeof fstep);
    bool any = false;
    if (keys & MenuItemControl::MenuKeySliderIncrement) {
        accepted = isFloat ? variable->IncrementFloat(fstep) : variable->Increment(long(step));
        any = true;
    }
    // Not an else: with both keys down both steps are made, and accepted holds the answer of the
    // second.
    if (keys & MenuItemControl::MenuKeySliderDecrement) {
        accepted = isFloat ? variable->DecrementFloat(fstep) : variable->Decrement(long(step));
        any = true;
    }
    if (any && accepted) TriggerSFX(2);
    return any;
}

void Slider::Execute(ControllerTable& pads) {
    if (!Available() || !IsEditable()) return;
    std::uint16_t keys = 0;
    bool accepted = false;
    const bool stepped = StepKeys(pads, keys, accepted);
    (keys & MenuItemControl::MenuKeyLeft) ? leftArrow.Trigger(m_pParent, 0) : rightArrow.Trigger(m_pParent, 0);
    // A step the variable refused leaves no log line.
    if (stepped && accepted) LogValue();
}

// The two limits are passed in but have no effect on the text; the float form works the same way
// with two decimals.
void Slider::DefaultDisplay(MenuString* string, long value, long, long) {
    std::snprintf(textBuffer, sizeof textBuffer, "%ld", value);
    string->m_Text.BuildFromAsciiString(textBuffer);
}

void Slider::DefaultDisplay(MenuString* string, float value, float, float) {
    std::snprintf(textBuffer, sizeof textBuffer, "%.2f", double(value));
    string->m_Text.BuildFromAsciiString(textBuffer);
}

// Builds the value text, the thumb frame and the positions anew each time from the variable, so a
// change made elsewhere shows without a refresh flag.
void Slider::Display(MenuGraphicList& list) {
    MenuItem::Display(list);
    m_ValueString.ResetString();
    if (m_pParent != nullptr) m_ValueString.m_Font = m_pParent->ItemFormat().m_Font;
    SetAvailableColour(Available());
    float f = 0.0f;
    long iv = 0, imax = 0;
    if (variable != nullptr && variable->type == MenuVariable::kFloat) {
        float v = 0.0f, lo = 0.0f, hi = 0.0f;
        variable->GetFloat(&v);
        variable->GetMinimumFloat(&lo);
        variable->GetMaximumFloat(&hi);
        DefaultDisplay(&m_ValueString, v, lo, hi);
        // Equal limits would divide by zero, so the thumb then stays at its start.
        f = hi != lo ? (v - lo) / (hi - lo) : 0.0f;
    } else if (variable != nullptr) {
        long lo = 0;
        variable->Get(&iv);
        variable->GetMinimum(&lo);
        variable->GetMaximum(&imax);
        DefaultDisplay(&m_ValueString, iv, lo, imax);
        // The value's share of the range: 25 in 0 to 100 gives 0.25.
        f = imax != lo ? float(iv - lo) / float(imax - lo) : 0.0f;
    }
    // Keeps a value outside its limits from choosing a frame outside the animation.
    f = std::clamp(f, 0.0f, 1.0f);
    const float m = m_pParent != nullptr ? m_pParent->m_MaxLeftWidth : 0.0f;
    const float spacing = m_pParent != nullptr ? m_pParent->LineSpacing() : 0.0f;
    // On a single line the slider follows the title column; otherwise it starts at the item's left
    // edge, one line below the title.
    float x = singleLine ? m_X + kArrowGap + m : m_X;
    const float y = singleLine ? m_Y : m_Y + spacing;
    if (showSlider) {
        leftArrow.SetPosition(x, y);
        x += leftArrow.Width();
        slider.SetPosition(x, y);
        x += slider.Width();
        rightArrow.SetPosition(x, y);
        const unsigned length = slider.AnimLen();
        // The thumb is moved by choosing a frame of the slider's animation: a share of 0.25 of 40
        // frames gives frame 10.
        slider.SetFromFrame(length > 0 ? unsigned(f * float(length)) : 0u);
        list.Add(&slider);
        if (showArrows) {
            list.Add(&leftArrow);
            list.Add(&rightArrow);
        }
        x += 0.01953125f;
    }
    if (showValue) {
        m_ValueString.SetPosition(x, y);
        m_ValueString.m_Justification = MenuString::kLeft;
        m_ValueString.Setup();
        // On this one menu, a whole-number value of at least 85 percent of its maximum gets its
        // own colour: 85 of 100 does, 84 does not. The test against zero guards the division, and
        // the text's alpha is kept.
        if (Menu::m_IsOutGame && m_pParent != nullptr && m_pParent->IsA(MenuInfo::Id(kEditPlayerStatsMenuId)) &&
            variable != nullptr && variable->type != MenuVariable::kFloat && imax != 0 &&
            float(iv) / float(imax) >= 0.85f)
            m_ValueString.m_Colour = (m_ValueString.m_Colour & 0xFF000000u) | 155u | (207u << 8) | (243u << 16);
        list.Add(&m_ValueString);
    }
}

float Slider::FullWidth() {
    // Measured from the value string as the last Display placed it, so the result follows that
    // layout.
    const float r = m_ValueString.m_Position.x + m_ValueString.Width() - m_X;
    // On two lines the wider of the title and the slider line counts.
    return singleLine ? r + m_TitleString.Width() + kArrowGap : std::max(r, m_TitleString.Width());
}

void Slider::LowLight(bool lowlight) {
    const CXFORM cxf = LowTransform(lowlight, m_TitleString.m_Cxf);
    m_TitleString.SetColourCXF(&cxf);
    m_ValueString.SetColourCXF(&cxf);
    for (MenuGraphicInstance* g : {&slider, &leftArrow, &rightArrow}) g->SetColourCXF(&cxf);
}

// LowLight recolours all five graphics before the alpha is set, which is 128 for the selected
// entry of the current menu and 64 otherwise.
void Slider::SetAvailableColour(bool available) {
    LowLight(!available);
    const unsigned char alpha = ParentIsCurrent(*this) ? 128 : 64;
    m_TitleString.SetAlpha(alpha);
    m_ValueString.SetAlpha(alpha);
    for (MenuGraphicInstance* g : {&slider, &leftArrow, &rightArrow}) g->SetAlpha(alpha);
}

// ------------------------------------------------------------ StatSlider

StatSlider::StatSlider(TextID title, MenuItemControl* control, Availability isAvailable, MenuVariable* v,
                       unsigned long s)
    : Slider(title, control, isAvailable, v, s) {
    SetInfo(&m_Info);
}

StatSlider::StatSlider(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                       MenuVariable* v, unsigned long s)
    : Slider(title, control, isAvailable, v, s) {
    SetInfo(&m_Info);
}

// Makes the step first, has the points recounted, and takes the step back if the budget falls
// below zero. With 3 points left, a step costing 5 gives -2, so the value is restored and the
// refusal sound is played.
void StatSlider::Execute(ControllerTable& pads) {
    if (!Available() || !IsEditable()) return;
    // The budget: the tool's or a test's own, else the module's exports.
    void (*calc)() = ms_CalcSkillRemaining;
    int* remaining = ms_pRemainingSkill;
    // If either half is missing, both are looked up, so the function and the counter come from the
    // same source.
    if (calc == nullptr || remaining == nullptr) {
        calc = reinterpret_cast<void (*)()>(
            const_cast<void*>(MenusModuleImports::Find("X5EditPlayerStatsMenu::CalcSkillRemaining")));
        remaining = static_cast<int*>(const_cast<void*>(MenusModuleImports::Find("X5EditPlayerStatsMenu::m_RemainingSkill")));
    }
    if (calc == nullptr || remaining == nullptr) {
        // Without a budget to check, the entry behaves as a plain slider.
        Slider::Execute(pads);
        return;
    }
    std::uint16_t keys = 0;
    bool accepted = false;
    const bool stepped = StepKeys(pads, keys, accepted);
    calc();
    // Exactly zero is within the budget, so the last point can be spent.
    if (*remaining >= 0) {
        (keys & MenuItemControl::MenuKeyLeft) ? leftArrow.Trigger(m_pParent, 0) : rightArrow.Trigger(m_pParent, 0);
        if (stepped && accepted) LogValue();
        return;
    }
    // Over budget: the step is undone.
    const bool isFloat = variable->type == MenuVariable::kFloat;
    float fstep;
    const auto bits = static_cast<std::uint32_t>(step);
    std::memcpy(&fstep, &bits, sizeof fstep);
    // Each key's step is reversed, the decrement first, which is the opposite of the order in
    // StepKeys.
    if (keys & MenuItemControl::MenuKeySliderDecrement) isFloat ? variable->IncrementFloat(fstep) : variable->Increment(long(step));
    if (keys & MenuItemControl::MenuKeySliderIncrement) isFloat ? variable->DecrementFloat(fstep) : variable->Decrement(long(step));
    // Counts again, so that the remaining points match the restored value.
    calc();
    TriggerSFX(3);
}
