/*
 * Lays out free text in a rectangle: the strings are copied into one buffer of 16-bit units, cut
 * into lines in place, and each line becomes a MenuString. ReadDefaultValues supplies the style,
 * the rectangle and the line height, and must have run before BuildLines measures anything.
 * BuildLines fills the buffer and lets WrapText append to m_Lines, then PlaceLines formats,
 * positions and registers the lines for fading. Setup and SetString both end with that pair in
 * that order. The lines and the buffer belong to the box, while the source strings belong to the
 * caller.
 */
#include "presentation/hud/TextBox.h"

#include "foundation/TextSystem.h"
#include "foundation/XmlNode.h"

#include <cstring>

TextBox::TextBox(int) {
    m_Info = HudIds::Record(HudIds::kTextBox);
    m_XmlName = "TextBox";
    m_Colour = kDefaultColour;
}

TextBox::~TextBox() {
    ClearLines();
    delete[] m_pBuffer;
}

void TextBox::ClearLines() {
    for (MenuString* line : m_Lines) delete line;
    m_Lines.clear();
}

// m_Strings holds borrowed pointers, so it is only emptied, while the lines and the buffer are
// freed. Nulling m_pBuffer keeps the later delete[] in BuildLines or the destructor harmless.
void TextBox::Reset() {
    MenuGraphicList::Reset();
    m_Symbols.Reset();
    m_Strings.clear();
    ClearLines();
    m_AlphaList.Reset();
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
}

void TextBox::ReadDefaultValues(const XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    m_Template.Read(node, "START");
    m_End = NDCPoint(0.0f, 0.0f);
    NDCPoint spacing(0.0f, 0.0f);
    if (node != nullptr) {
        m_End.Read(node, "END");
        spacing.Read(node, "SPACING");
    }
    // SPACING is a point, not a distance: a START y of 0.20 and a SPACING y of 0.25 give a line
    // height of 0.05.
    m_LineHeight = spacing.y - m_Template.m_Position.y;
    m_VerticalJust = kCentre;
    if (const XmlNode* just = MenuChildNamed(node, "VERTICAL_JUST"))
        if (const XmlNode* custom = MenuChildNamed(just, "CUSTOM")) {
            const char* v = custom->NodeValue();
            const char c = v ? v[0] : 0;
            m_VerticalJust = c == 'T' ? kTop : c == 'B' ? kBottom : kCentre;
        }
    PlaceRelative(m_Template);
    // END is moved to the panel's origin because widths and heights are later taken as m_End minus
    // the template's position.
    m_End.x -= m_Position.x;
    m_End.y -= m_Position.y;
}

void TextBox::AddString(const UnicodeString& text) { m_Strings.push_back(&text); }

void TextBox::AddTextID(int id) { m_Strings.push_back(&GetText(id)); }

void TextBox::SetString(const UnicodeString& text) {
    // Reset has to come first, since it would drop the string that AddString stores.
    Reset();
    AddString(text);
    ReadXml(m_XmlName);
    m_Symbols.m_Position.x = -m_Symbols.m_Position.x;
    m_Symbols.m_Position.y = -m_Symbols.m_Position.y;
    Add(&m_Symbols);
    BuildLines();
    PlaceLines();
}

void TextBox::Setup() {
    InfoPanel::Setup();
    BuildLines();
    PlaceLines();
}

void TextBox::TriggerStart() {
    const unsigned int l = m_Symbols.AnimLen();
    // Without a symbol animation there is no length to time the fade by, so nothing is queued.
    if (l == 0) return;
    MenuAnimManager& anims = MenuAnimManagerOf(m_pOwner);
    anims.Add(new MenuAlphaAnim(&m_AlphaList, 0, 1, 0, 0, 1));
    anims.Add(new MenuAlphaAnim(&m_AlphaList, std::uint16_t(l), 8, 0, 255, 1));
    m_Symbols.SetFromFrame(1);
    anims.Add(new MenuTriggerAnim(&m_Symbols, 0, std::uint16_t(l), m_Symbols.m_pStream));
}

// Formats the scratch string from the same template as PlaceLines does, so a candidate is measured
// in the style it will be shown in.
float TextBox::MeasureLine(const unsigned short* text) {
    m_Scratch.Format(m_Template);
    m_Scratch.m_Text.BuildFromUnicodeString(text);
    m_Scratch.Setup();
    return m_Scratch.Width();
}

void TextBox::BuildLines() {
    delete[] m_pBuffer;
    m_pBuffer = new unsigned short[kBufferUnits]();
    m_WritePosition = 0;
    ClearLines();
    for (const UnicodeString* text : m_Strings) {
        if (text == nullptr) continue;
        const int start = m_WritePosition;
        // The last unit is reserved for a terminator, so text is written at index 1022 at the
        // latest.
        if (start >= kBufferUnits - 1) break;
        // The string and a newline, cut at the buffer's end.
        int at = start;
        const unsigned short* in = text->GetBuffer();
        for (int i = 0; i < text->GetLength() && at < kBufferUnits - 1; ++i) m_pBuffer[at++] = in[i];
        if (at < kBufferUnits - 1) m_pBuffer[at++] = '\n';
        m_pBuffer[at] = 0;
        // The next string starts on this one's terminator. "AB" fills units 0 to 2 with its
        // newline, has its 0 at unit 3, and wraps into "AB" and an empty line.
        m_WritePosition = at;
        WrapText(start);
    }
}

namespace {
bool HudIsWordEnd(unsigned short c) { return c == 0 || c == ' ' || c == '\n'; }
}  // namespace

// Cuts lines greedily by writing a 0 over the unit after the candidate and measuring in place;
// endedBy remembers the overwritten unit. If "one two" fits but "one two three" does not, the line
// grows to three words, shrinks by one, and the next starts at "three". A width equal to the box
// already counts as too wide.
void TextBox::WrapText(int start) {
    unsigned short* b = m_pBuffer;
    if (b == nullptr) return;
    const float w = m_End.x - m_Template.m_Position.x;
    const int last = kBufferUnits - 1;
    int lineStart = start;
    for (;;) {
        // The first word.
        int end = lineStart;
        while (end < last && !HudIsWordEnd(b[end])) ++end;
        unsigned short endedBy = b[end];
        b[end] = 0;
        std::vector<int> wordEnds{end};
        std::vector<unsigned short> endings{endedBy};
        float width = MeasureLine(b + lineStart);
        // Growing by whole words while the line is narrower than the box.
        while (width < w && endedBy == ' ') {
            int next = end + 1;
            while (next < last && !HudIsWordEnd(b[next])) ++next;
            // The space must be back before measuring, or the line would still end at the previous
            // word.
            b[end] = ' ';
            endedBy = b[next];
            b[next] = 0;
            end = next;
            wordEnds.push_back(end);
            endings.push_back(endedBy);
            width = MeasureLine(b + lineStart);
        }
        // Shrinking: the last word goes back to the next line.
        while (width >= w && wordEnds.size() > 1) {
            // Puts back the separator behind the dropped word, so the next line can find that
            // word's end again.
            b[end] = endedBy;
            wordEnds.pop_back();
            endings.pop_back();
            end = wordEnds.back();
            endedBy = endings.back();
            b[end] = 0;
            width = MeasureLine(b + lineStart);
        }
        int nextStart = end + 1;
        if (width >= w && end > lineStart + 1) {
            // One word wider than the box: the longest prefix that fits.
            int cut = end - 1;
            b[end] = endedBy;
            // Tries shorter prefixes from the right. For "ABCDE" at units 10 to 14 where only
            // "ABC" fits, cut stops at 13, "DE" moves up to 14 and the next line starts there.
            for (; cut > lineStart; --cut) {
                const unsigned short keep = b[cut];
                b[cut] = 0;
                const float prefix = MeasureLine(b + lineStart);
                b[cut] = keep;
                if (prefix < w) break;
            }
            if (cut > lineStart) {
                // A terminator after the prefix: the rest moves up by one
                // unit and the buffer's last unit stays a terminator.
                std::memmove(b + cut + 1, b + cut, std::size_t(last - cut - 1) * sizeof *b);
                b[last] = 0;
                b[cut] = 0;
                if (m_WritePosition < last) ++m_WritePosition;
                end = cut;
                // Posing as a space keeps the end test below from stopping here when the split
                // word was the last of the text.
                endedBy = ' ';
                nextStart = cut + 1;
            } else {
                // Not even one character fits: the word stays whole.
                b[end] = 0;
            }
        }
        auto* line = new MenuString;
        line->m_Text.BuildFromUnicodeString(b + lineStart);
        m_Lines.push_back(line);
        if (end >= last) b[end] = 0;
        if (endedBy == 0 || nextStart >= last) {
            if (endedBy != 0 && end < last) b[end] = endedBy;
            return;
        }
        if (b[nextStart] == 0) {
            // The string's own newline ends it with an empty line.
            m_Lines.push_back(new MenuString);
            // The following string overwrites this terminator, so texts lie in the buffer without
            // a gap.
            m_WritePosition = nextStart;
            return;
        }
        lineStart = nextStart;
    }
}

// Places up to m_LineLimit lines (-1 for no limit) from m_FirstLine on, counting rows by placed,
// so the first shown line takes the top row whatever its index.
void TextBox::PlaceLines() {
    const float w = m_End.x - m_Template.m_Position.x;
    float x = m_Template.m_Position.x;
    if (m_Template.m_Justification == MenuString::kCentre) x += w * 0.5f;
    else if (m_Template.m_Justification == MenuString::kRight) x += w;
    int placed = 0;
    for (int i = m_FirstLine; i < LineCount(); ++i) {
        if (m_LineLimit != -1 && placed >= m_LineLimit) break;
        MenuString& line = Line(i);
        line.Format(m_Template);
        line.SetPosition(x, m_Template.m_Position.y + float(placed) * m_LineHeight);
        line.Setup();
        AddToAlphaList(&line);
        ++placed;
    }
    if (m_VerticalJust == kTop || placed == 0) return;
    const float h = m_End.y - m_Template.m_Position.y;
    float down = h - float(placed - 1) * m_LineHeight;
    if (m_VerticalJust == kCentre) down *= 0.5f;
    for (MenuString* line : m_Lines) line->m_Position.y += down;
}
