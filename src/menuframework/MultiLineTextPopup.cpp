/*
 * Wraps a block of text into lines no wider than the popup's box, shows a window of them and
 * places a blinking cursor inside it. Changes to the text set needsFormat, and FormatString
 * rebuilds lines and lineStarts through LayoutLine when a display or cursor move next needs them.
 * The cursor is one linear index into the text: PlaceCursor works out its line, column and x,
 * while Up and Down go back from an x to an index. Setup empties the text, so a text has to be set
 * after the popup is opened.
 */
#include "menuframework/MultiLineTextPopup.h"

#include "foundation/References.h"
#include "foundation/XmlNode.h"
#include "menuframework/MenuItemControl.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cmath>

const MenuInfo MultiLineEditableTextPopupMenuWithCursor::m_Info(MenuIds::kMultiLineEditableTextPopupMenuWithCursor,
                                                                 &PopupMenu::m_Info);

namespace {

constexpr unsigned short kFreeTextSpace = 0x20;
constexpr unsigned short kNewLine = 0x0A;
constexpr unsigned short kCursorUnit = 0x7C;
// The keys of the editor beyond the cursor keys.
constexpr std::uint16_t kInsertXBit = 0x40, kNewLineBit = 0x80, kDeleteBit = 0x20;

unsigned long FreeTextBlank() { return static_cast<unsigned long>(kvoVBlankCount()); }

// Copies the units in the half-open range from..to; an empty or reversed range gives an empty
// string. The length fits an unsigned short because SetString and Insert hold the text to 10000
// units.
UnicodeString Slice(const UnicodeString& text, int from, int to) {
    UnicodeString out;
    if (to > from) out.AppendUnits(text.GetBuffer() + from, static_cast<unsigned short>(to - from));
    return out;
}

}  // namespace

MultiLineEditableTextPopupMenuWithCursor::MultiLineEditableTextPopupMenuWithCursor(
    TextID title, MenuItemControl* control, Availability isAvailable, const char* layoutName,
    const char* defaults)
    : PopupMenu(title, control, isAvailable, layoutName) {
    SetInfo(&m_Info);
    ResetEditor();
    defaultsName.BuildFromAsciiString(defaults != nullptr ? defaults : "");
}

MultiLineEditableTextPopupMenuWithCursor::~MultiLineEditableTextPopupMenuWithCursor() { DeleteLines(); }

void MultiLineEditableTextPopupMenuWithCursor::DeleteLines() {
    for (MenuString* line : lines) delete line;
    lines.clear();
    lineStarts.clear();
}

// Leaves the text itself alone. Setup calls it before Menu::Setup, so the spacing and format set
// here stand for whatever the layout does not give.
void MultiLineEditableTextPopupMenuWithCursor::ResetEditor() {
    DeleteLines();
    textFormat.Reset();
    cursorPos = cursorColumn = cursorLine = firstShownLine = compareText = 0;
    cursorX = 0.0f;
    cursorChar[0] = char(kCursorUnit);
    cursorChar[1] = 0;
    verticalTextSpacing = 0.048f;
    followCursor = needsFormat = showCursor = 1;
    UnicodeString bar;
    bar.AppendChar(kCursorUnit);
    textCursor.SetString(bar);
    textCursor.m_Justification = MenuString::kLeft;
    textCursor.m_Font = 2;
    textCursor.m_TextScale = textCursorScale;
    if (MenuGraphic::m_StandardColours.size() > 1) textCursor.m_Colour = MenuGraphic::m_StandardColours[1];
    textCursor.Setup();
}

void MultiLineEditableTextPopupMenuWithCursor::SetString(UnicodeString value) {
    if (value.GetLength() > kMaxTextUnits) {
        kvoPrintf("FreeText: a text of %d units is cut to %d\n", value.GetLength(), kMaxTextUnits);
        // The cut comes before the cursor is clamped below, so the cursor cannot end up past the
        // new end.
        value.Truncate(static_cast<unsigned short>(kMaxTextUnits));
    }
    text = value;
    cursorPos = std::clamp(cursorPos, 0, text.GetLength());
    needsFormat = 1;
}

void MultiLineEditableTextPopupMenuWithCursor::SetStringLength(int n) {
    text.EraseAndReserve(static_cast<unsigned short>(std::clamp(n, 0, kMaxTextUnits)));
    cursorPos = 0;
    needsFormat = 1;
}

void MultiLineEditableTextPopupMenuWithCursor::SetLinearCursorPos(int pos) {
    cursorPos = std::clamp(pos, 0, text.GetLength());
}

// Whole lines that fit the box's height: a height of 0.5 at a spacing of 0.048 gives 10.4, so 10
// lines. The negated test also turns a NaN spacing into 0 lines.
int MultiLineEditableTextPopupMenuWithCursor::GetMaxNumDisplayLines() const {
    if (!(verticalTextSpacing > 0.0f)) return 0;
    const float n = popupWidthHeight.y / verticalTextSpacing;
    return std::isfinite(n) ? static_cast<int>(std::clamp(n, 0.0f, float(kMaxLines))) : 0;
}

void MultiLineEditableTextPopupMenuWithCursor::ReadXml(const char* name) {
    const auto* root = static_cast<const XmlNode*>(mMenuReferences.ResolveReference(name, kMenuLayoutReference));
    ReadDefaultValues(root != nullptr ? root->SelectSingleNode("DEFAULTVALUES") : nullptr);
    if (drawSymbols && root != nullptr)
        if (const XmlNode* symbols = root->SelectSingleNode("SYMBOLS")) {
            m_Symbols.Read(symbols);
            m_Symbols.RemoveFlag(MenuGraphic::kPassFrames);
        }
    m_Cursor.Set(m_pCursorName);
}

void MultiLineEditableTextPopupMenuWithCursor::ReadDefaultValues(const XmlNode* node) {
    const XmlNode* from = node;
    if (defaultsName.GetLength() > 0) {
        char name[64];
        // With a defaults name the values come from the child node of that name and not from the
        // node itself. A name of 64 characters or more does not fit the buffer with its
        // terminator, so from stays null and no values are read.
        from = nullptr;
        if (defaultsName.GetLength() < int(sizeof name)) {
            defaultsName.GetAsciiString(name);
            from = node != nullptr ? MenuChildNamed(node, name) : nullptr;
        }
    }
    if (const XmlNode* size = MenuChildNamed(from, "POPUP_WIDTH_HEIGHT")) popupWidthHeight.Read(size);
    MenuGraphic::ReadValue(MenuChildNamed(from, "VERTICAL_TEXT_SPACING"), "FLOAT", verticalTextSpacing);
    if (const XmlNode* format = MenuChildNamed(from, "POPUP_TEXT_FORMAT")) textFormat.Read(format);
    // Offset and scale are put back before they are read, so nothing is left over from an earlier
    // layout. The box size and line spacing keep their present values when their keys are absent.
    textCursorOffset = NDCPoint(0.0f, 0.0f, 0.0f, 1.0f);
    if (const XmlNode* offset = MenuChildNamed(from, "TEXT_CURSOR_OFFSET")) textCursorOffset.Read(offset);
    textCursorScale = 1.1f;
    MenuGraphic::ReadValue(MenuChildNamed(from, "TEXT_CURSOR_SCALE"), "FLOAT", textCursorScale);
}

void MultiLineEditableTextPopupMenuWithCursor::Setup() {
    ResetEditor();
    Menu::Setup();
    // Menu::Setup may have read a new cursor scale, while ResetEditor prepared the cursor with the
    // previous one.
    textCursor.m_TextScale = textCursorScale;
    textCursor.Setup();
    text.Erase(false);
    cursorPos = 0;
}

void MultiLineEditableTextPopupMenuWithCursor::Exit() {
    Menu::Exit();
    OnExit();
}

void MultiLineEditableTextPopupMenuWithCursor::TriggerOpenTransition(bool forward) {
    PopupMenu::TriggerOpenTransition(forward);
    auto* blink = new MenuAlphaAnim(&textCursor, 0, 20, 0, 255, 1);
    blink->SetFlags(kAnimPingPong);
    mAnimManager.Add(blink);
}

// Measures with the text's own format in the scratch string m_Measure, which each call overwrites.
// That is why the layout and cursor methods that use it are not const.
float MultiLineEditableTextPopupMenuWithCursor::MeasureRange(int from, int to) {
    if (to <= from) return 0.0f;
    m_Measure.Format(textFormat);
    m_Measure.SetString(Slice(text, from, to));
    m_Measure.Setup();
    return m_Measure.Width();
}

// Takes whole words while they fit and returns the index where the next line starts. With "ab cd"
// in a box that holds "ab " but not "ab cd", the first call accepts index 3, finds that the word
// ending at 5 is too wide and returns 3. The call from 3 reaches the end of the text, sets ended
// and returns 5.
int MultiLineEditableTextPopupMenuWithCursor::LayoutLine(int start, bool& ended) {
    const unsigned short* units = text.GetBuffer();
    const int length = std::min(text.GetLength(), kMaxTextUnits);
    const float limit = popupWidthHeight.x;
    ended = false;
    int lineEnd = start;
    int words = 0;
    for (;;) {
        // The next word: spaces, then up to just after a space or newline.
        int i = lineEnd;
        while (i < length && units[i] == kFreeTextSpace) ++i;
        bool newline = false;
        while (i < length) {
            const unsigned short c = units[i++];
            if (c == kFreeTextSpace) break;
            if (c == kNewLine) {
                newline = true;
                break;
            }
        }
        const bool endOfText = i >= length;
        // Without the i > start test, an empty rest in a box of width 0 would take the
        // one-character branch below and step past the text.
        if (MeasureRange(start, i) >= limit && i > start) {
            if (words > 0) {
                // The line ends after the previous word and the spaces that
                // still fit.
                int e = lineEnd;
                while (e < length && units[e] == kFreeTextSpace && MeasureRange(start, e + 1) <= limit) ++e;
                return e;
            }
            // One word wider than the box: as many characters as fit (at
            // least one, so that the layout moves on).
            int e = start + 1;
            while (e < i && MeasureRange(start, e + 1) <= limit) ++e;
            return e;
        }
        ++words;
        lineEnd = i;
        // The newline is tested before the end of the text, so a final newline still opens an
        // empty line: "a" and a newline give the starts 0, 2, 2.
        if (newline) return lineEnd;
        if (endOfText) {
            ended = true;
            return lineEnd;
        }
    }
}

// Keeps lineStarts one entry longer than lines: the start of each line, then the end of the last.
// The cursor methods rely on this to read a line's end from the next entry. At kMaxLines the
// layout stops, even with text left over.
void MultiLineEditableTextPopupMenuWithCursor::FormatString() {
    DeleteLines();
    lineStarts.push_back(0);
    int start = 0;
    for (int n = 0; n < kMaxLines; ++n) {
        bool ended = false;
        const int next = LayoutLine(start, ended);
        auto* line = new MenuString(LineText(-1));
        int from = start, to = next;
        const unsigned short* units = text.GetBuffer();
        // The newline and one leading space are left out of the drawn line only. They still count
        // in lineStarts, so cursor positions keep matching the text.
        if (to > from && units[to - 1] == kNewLine) --to;
        if (to > from && units[from] == kFreeTextSpace) ++from;
        line->SetString(Slice(text, from, to));
        line->Format(textFormat);
        line->Setup();
        line->SetPosition(m_X, m_Y + float(n) * verticalTextSpacing);
        line->SetFlag(MenuGraphic::kRefresh);
        lines.push_back(line);
        lineStarts.push_back(next);
        start = next;
        if (ended) break;
    }
    needsFormat = 0;
    formattedText = text;
}

UnicodeString MultiLineEditableTextPopupMenuWithCursor::LineText(int line) const {
    if (line < 0 || line >= int(lines.size())) return UnicodeString();
    return lines[std::size_t(line)]->m_Text;
}

int MultiLineEditableTextPopupMenuWithCursor::LineOfCursor() const {
    int line = 0;
    for (std::size_t i = 1; i + 1 < lineStarts.size(); ++i)
        if (lineStarts[i] < cursorPos) line = int(i);
    return line;
}

float MultiLineEditableTextPopupMenuWithCursor::PlaceCursor() {
    if (needsFormat) FormatString();
    int rest = cursorPos;
    int line = 0;
    const int count = int(lines.size());
    while (line + 1 < count) {
        const int length = lineStarts[std::size_t(line) + 1] - lineStarts[std::size_t(line)];
        if (rest < length) break;
        rest -= length;
        ++line;
    }
    cursorLine = line;
    cursorColumn = rest;
    const int from = count > 0 ? lineStarts[std::size_t(line)] : 0;
    return MeasureRange(from, from + rest);
}

void MultiLineEditableTextPopupMenuWithCursor::MoveCursorTo(int pos) {
    cursorPos = std::clamp(pos, 0, text.GetLength());
    cursorX = PlaceCursor();
}

// Finds the position whose x is nearest to cursorX. For cursorX 0.05 and widths 0, 0.02, 0.04,
// 0.07 the scan stops at 0.07 and steps back to 0.04, which is nearer; a tie takes the later one.
// A line that ends before cursorX gives to - 1, because to is already the next line's start.
int MultiLineEditableTextPopupMenuWithCursor::ColumnNear(int from, int to) {
    float previous = 0.0f;
    for (int end = from; end <= to; ++end) {
        const float width = MeasureRange(from, end);
        if (width >= cursorX) {
            if (end > from && std::fabs(cursorX - previous) < std::fabs(width - cursorX)) return end - 1;
            return end;
        }
        previous = width;
    }
    return std::max(from, to - 1);
}

void MultiLineEditableTextPopupMenuWithCursor::CursorUp() {
    if (needsFormat) FormatString();
    const auto above = std::upper_bound(lineStarts.begin(), lineStarts.end(), cursorPos);
    // The cursor after the last character is in no line: it stays.
    if (above == lineStarts.end()) return;
    // k is the index of the first start after the cursor, so the cursor is in line k - 1 and the
    // target is line k - 2. Starts 0, 3, 5 and cursor 4 give k = 2 and the range 0 to 3.
    const std::size_t k = std::size_t(above - lineStarts.begin());
    if (k < 2) return;
    cursorPos = std::clamp(ColumnNear(lineStarts[k - 2], lineStarts[k - 1]), 0, text.GetLength());
    // The returned x is dropped on purpose: cursorX keeps the wanted column while the cursor
    // passes through shorter lines.
    PlaceCursor();
}

void MultiLineEditableTextPopupMenuWithCursor::CursorDown() {
    if (needsFormat) FormatString();
    const auto above = std::upper_bound(lineStarts.begin(), lineStarts.end(), cursorPos);
    if (above == lineStarts.end()) return;
    const std::size_t k = std::size_t(above - lineStarts.begin());
    // Here k is the line below. In the last line k equals lines.size(), and lineStarts[k + 1]
    // would lie outside the list.
    if (k < 1 || k >= lines.size()) return;
    cursorPos = std::clamp(ColumnNear(lineStarts[k], lineStarts[k + 1]), 0, text.GetLength());
    PlaceCursor();
}

bool MultiLineEditableTextPopupMenuWithCursor::CanScrollDown() {
    if (needsFormat) FormatString();
    return firstShownLine + GetMaxNumDisplayLines() - 1 < int(lineStarts.size());
}

void MultiLineEditableTextPopupMenuWithCursor::Insert(unsigned short unit) {
    if (text.GetLength() >= kMaxTextUnits) {
        TriggerSFX(3);
        return;
    }
    const int at = std::clamp(cursorPos, 0, text.GetLength());
    UnicodeString grown;
    grown.AppendUnits(text.GetBuffer(), static_cast<unsigned short>(at));
    grown.AppendChar(unit);
    if (text.GetLength() > at)
        grown.AppendUnits(text.GetBuffer() + at, static_cast<unsigned short>(text.GetLength() - at));
    text = grown;
    // Has to be set before MoveCursorTo, which measures and would otherwise use the lines of the
    // old text.
    needsFormat = 1;
    MoveCursorTo(at + 1);
}

void MultiLineEditableTextPopupMenuWithCursor::Delete() {
    if (cursorPos <= 0) return;
    const int at = std::min(cursorPos, text.GetLength());
    UnicodeString shrunk;
    shrunk.AppendUnits(text.GetBuffer(), static_cast<unsigned short>(at - 1));
    if (text.GetLength() > at)
        shrunk.AppendUnits(text.GetBuffer() + at, static_cast<unsigned short>(text.GetLength() - at));
    text = shrunk;
    needsFormat = 1;
    MoveCursorTo(at - 1);
}

void MultiLineEditableTextPopupMenuWithCursor::ProcessMenu(ControllerTable& pads) {
    // The menu's own keys (leaving the popup, and Up and Down through
    // CursorUp and CursorDown) come first.
    Menu::ProcessMenu(pads);
    // Tested after Menu::ProcessMenu, since that call may have begun to leave the popup. Several
    // keys in one call act in the order below, each from the cursor the last one left.
    if (!IsEditable() || m_State != kActive || m_InputDelay != 0) return;
    const std::uint16_t keys = GetKeys(pads);
    if ((keys & MenuItemControl::MenuKeyLeft) && cursorPos > 0) MoveCursorTo(cursorPos - 1);
    if ((keys & MenuItemControl::MenuKeyRight) && cursorPos < text.GetLength()) MoveCursorTo(cursorPos + 1);
    if (keys & kInsertXBit) Insert(0x78);
    if (keys & MenuItemControl::MenuKeyPageSearchUp) Insert(kFreeTextSpace);
    if (keys & kNewLineBit) Insert(kNewLine);
    if (keys & kDeleteBit) Delete();
}

void MultiLineEditableTextPopupMenuWithCursor::DisplayMenu() {
    PopupMenu::DisplayMenu();
    if (needsFormat) FormatString();
    else if (compareText && !(text == formattedText)) FormatString();
    const int n = GetMaxNumDisplayLines();
    const float cursorAt = PlaceCursor();
    if (showCursor && followCursor) {
        const int c = cursorLine;
        if (c < firstShownLine) firstShownLine = c;
        else if (c > firstShownLine + n - 1) firstShownLine = std::max(0, c - n + 1);
    }
    for (int k = 0; k < n; ++k) {
        const int line = firstShownLine + k;
        if (line < 0 || line >= int(lines.size())) break;
        lines[std::size_t(line)]->SetPosition(m_X, m_Y + float(k) * verticalTextSpacing);
        m_Graphics.Add(lines[std::size_t(line)]);
    }
    if (showCursor && cursorLine >= firstShownLine && cursorLine < firstShownLine + n) {
        textCursor.SetPosition(m_X + textCursorOffset.x + cursorAt,
                               m_Y + textCursorOffset.y + float(cursorLine - firstShownLine) * verticalTextSpacing);
        textCursor.SetFlag(MenuGraphic::kRefresh);
        m_Graphics.Add(&textCursor);
    }
    // Logs only when the line count or the cursor changes, not on each display.
    if (m_LoggedLines != int(lines.size()) || m_LoggedCursor != cursorPos) {
        m_LoggedLines = int(lines.size());
        m_LoggedCursor = cursorPos;
        kvoPrintf("FreeText: lines %d cursor %d blank %lu\n", m_LoggedLines, cursorPos, FreeTextBlank());
    }
}
