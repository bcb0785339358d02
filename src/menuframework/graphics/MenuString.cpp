/*
 * Measures, fits and draws menu texts, with sizes held as fractions of the screen. Layout data or
 * a copied format supplies font, case, scale and width limit. Set-up then turns the text into a
 * measured size that justification, box placing and drawing rely on, so it has to run again after
 * the text or scale changes. Drawing either adds the glyphs at once or puts the string on a shared
 * queue, which the flush empties. The boxed and multi-line texts build on the same set-up, one to
 * size its rectangle, the other for each of its lines.
 */
#include "menuframework/graphics/MenuString.h"

#include "foundation/TextSystem.h"
#include "foundation/XmlNode.h"
#include "render/frame/DrawList.h"
#include "render/text/FontManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Strings waiting for FlushTextQueue. The pointers are borrowed, so a queued string must stay
// alive until the flush; one drawn twice is queued twice.
std::vector<MenuString*> MenuString::ms_Deferred;
int MenuString::ms_Flushing = 0;

namespace {

constexpr std::uint32_t kTextDefaultColour = 220u | 0u << 8 | 0u << 16 | 128u << 24;
// On the 512 by 256 scale that Measure uses, this is one pixel across and half a pixel down.
const NDCPoint kShadowOffset(1.0f / 512.0f, 1.0f / 512.0f);

FontManager& Fonts() {
    FontManager* fm = MenuGraphic::GetFontManager();
    return fm ? *fm : FontManager::m_fm;
}

}  // namespace

MenuString::MenuString() {
    m_Info = MenuGraphicIds::Record(MenuGraphicIds::kString);
    m_Colour = kTextDefaultColour;
}

MenuString::MenuString(const UnicodeString& text) : MenuString() { m_Text = text; }

MenuString::MenuString(int capacity) : MenuString() {
    // The reserve takes 16 bits. The clamp turns 70000 into 65535, where a bare cast would wrap it
    // to 4464.
    m_Text.EraseAndReserve(static_cast<unsigned short>(std::clamp(capacity, 0, 0xFFFF)));
}

void MenuString::SetText(int id) {
    m_TextId = id;
    m_Text = GetText(static_cast<TextID>(id));
}

// A reset string differs from a new one: it is right-justified, in font 0 and in kDefaultColour.
// The width limit and both text scales are not touched here.
void MenuString::Reset() {
    MenuGraphic::Reset();
    m_Colour = kDefaultColour;
    m_Text.Erase(false);
    m_Font = 0;
    m_Justification = kRight;
    m_TextId = 0;
}

int MenuString::Read(const XmlNode* node) {
    if (!MenuGraphic::Read(node)) return 0;
    char value[32];
    if (ReadValue(node, "JUST", value, sizeof value)) {
        if (value[0] == 'L') m_Justification = kLeft;
        else if (value[0] == 'C') m_Justification = kCentre;
        else if (value[0] == 'R') m_Justification = kRight;
    }
    int font = static_cast<int>(m_Font);
    if (ReadValue(node, "FONT", font)) m_Font = static_cast<unsigned int>(font);
    // The old case rule is dropped first, so a layout without CASE leaves the text's letters as
    // they are.
    m_Flags &= ~std::uint32_t(kUpperCase | kLowerCase);
    if (ReadValue(node, "CASE", value, sizeof value)) {
        if (value[0] == 'U') m_Flags |= kUpperCase;
        else if (value[0] == 'L') m_Flags |= kLowerCase;
    }
    m_TextScale = 1.0f;
    ReadValue(node, "SCALE", m_TextScale);
    // Kept apart because FitOnScreen shrinks m_TextScale and must be able to start over from the
    // layout's value.
    m_LayoutScale = m_TextScale;
    ReadValue(node, "MAXWIDTH", m_MaxWidth);
    return 1;
}

int MenuString::Read(const XmlNode* node, const char* name) {
    const XmlNode* child = MenuChildNamed(node, name);
    return child != nullptr ? Read(child) : 0;
}

void MenuString::Format(const MenuString& other) {
    m_Justification = other.m_Justification;
    m_Font = other.m_Font;
    // Just the two case bits are copied; flags such as kHidden and kVertical stay this string's
    // own.
    m_Flags = (m_Flags & ~std::uint32_t(kUpperCase | kLowerCase)) | (other.m_Flags & (kUpperCase | kLowerCase));
    m_TextScale = other.m_TextScale;
    m_LayoutScale = other.m_LayoutScale;
    m_Colour = other.m_Colour;
    m_MaxWidth = other.m_MaxWidth;
    if (m_Text.GetLength() > 0) Setup();
}

// GetDimensions answers in sixteenths of a pixel. A w of 1024 is 64 pixels, or 0.125 of a 512
// pixel width; a top of -256 is 16 pixels, or 0.0625 of a 256 pixel height.
void MenuString::Measure(float* width, float* height) const {
    int w = 0, top = 0;
    const float s = m_TextScale * m_Scale;
    m_Text.GetDimensions(m_Font, s, s, &w, &top);
    *width = static_cast<float>(w) / 16.0f / 512.0f;
    *height = static_cast<float>(std::abs(top)) / 16.0f / 256.0f;
}

void MenuString::Setup() {
    if (m_Text.GetLength() == 0) {
        m_Width = m_Height = 0.0f;
        return;
    }
    // The case change rewrites m_Text itself, so clearing the flag later does not bring the old
    // letters back. It comes before measuring because it can change the width.
    if (m_Flags & kUpperCase)
        m_Text.UpperCase();
    else if (m_Flags & kLowerCase)
        m_Text.LowerCase();
    Measure(&m_Width, &m_Height);
    if (m_MaxWidth > 0.0f && m_MaxWidth < m_Width) FitToWidth();
}

// Needs a positive m_MaxWidth, which Setup checks: with zero, a text of any width would be cut
// down to ".". The shortened text replaces m_Text, and the height goes to a local so that m_Height
// stays as Setup measured it.
void MenuString::FitToWidth() {
    float height = 0.0f;
    Measure(&m_Width, &height);
    if (m_Width <= m_MaxWidth) return;
    m_Text.Append(".");
    Measure(&m_Width, &height);
    // Each pass drops the "." and the letter before it, then adds the "." again: "ABCDE." becomes
    // "ABCD.". A lone "." ends the loop even if it is still too wide.
    while (m_Width > m_MaxWidth) {
        if (m_Text.GetLength() < 2) break;
        m_Text.Truncate(static_cast<unsigned short>(m_Text.GetLength() - 2));
        m_Text.Append(".");
        Measure(&m_Width, &height);
    }
}

void MenuString::FitOnScreen(float margin) {
    m_TextScale = m_LayoutScale;
    Setup();
    const float x = m_Position.x;
    // A centred text grows both ways, so its nearer edge counts twice: x 0.3 with margin 0.05
    // leaves 0.5. At the same place a left-justified text has 0.65 and a right-justified one 0.25.
    const float room = m_Justification == kRight    ? x - margin
                       : m_Justification == kCentre ? 2.0f * (std::min(x, 1.0f - x) - margin)
                                                    : 1.0f - margin - x;
    if (room <= 0.0f) return;
    // The glyphs' widths round to whole sixteenths of a pixel: a few steps.
    for (int step = 0; step < 8 && m_Width > room; ++step) {
        // Width follows scale, so width 0.8 in room 0.6 gives a factor of 0.75. Later steps take
        // off a further half per cent, so that rounding cannot hold the width just above the room.
        m_TextScale *= room / m_Width * (step == 0 ? 1.0f : 0.995f);
        Measure(&m_Width, &m_Height);
    }
}

// Alpha is worked out on a 0 to 255 range and then halved, with 127 raised to 128 so that full
// stays full. Alpha 128 with aMul 256 and aAdd 0 gives 256, clamped to 255, halved to 127,
// returned as 128.
std::uint32_t MenuString::TransformedTextColour() const {
    const std::uint32_t rgb = TransformColour(m_Colour) & 0x00FFFFFFu;
    const int product = (static_cast<int>(m_Colour >> 24) * m_Cxf.aMul >> 7) & 0x1FF;
    const int alpha = std::clamp(m_Cxf.aAdd + product, 0, 255) / 2;
    const std::uint32_t a = alpha == 127 ? 128u : static_cast<std::uint32_t>(alpha);
    return rgb | a << 24;
}

void MenuString::Justify(float& x, float& y) const {
    // Text running up the screen starts lower down to end at its place.
    const float shift = m_Justification == kCentre ? m_Width / 2.0f : m_Justification == kRight ? m_Width : 0.0f;
    if (m_Flags & kVertical)
        y += shift;
    else
        x -= shift;
}

void MenuString::DrawText(ViewPort* viewport, DrawList& list, TextureList* textures, float x, float y) {
    const unsigned int font = Fonts().IsLoaded(m_Font) ? m_Font : 2u;
    const std::uint32_t colour = TransformedTextColour();
    // The text may have been replaced since Setup, so the case rule is applied again; the measured
    // size is not renewed.
    if (m_Flags & kUpperCase)
        m_Text.UpperCase();
    else if (m_Flags & kLowerCase)
        m_Text.LowerCase();
    const float s = m_TextScale * m_Scale;
    // The shadow is added before the text, at z + 0.5, and takes the text's alpha so that both
    // fade together.
    const float z = 0.5f;
    if (m_Flags & kVertical) {
        AddVerticalTextToDrawList(list, textures, m_Text, font, MenuScreenX(x, viewport), MenuScreenY(y, viewport),
                                  MenuScreenZ(z), colour, s, s);
        if (viewport) viewport->ReportBox(*this, "string_vertical", x - m_Height, y - m_Width, x, y);
        return;
    }
    // The fonts put the glyphs' base line at the y they are given; the text
    // stands from its y down over its height.
    if (m_Flags & kShadow)
        AddTextToDrawList(list, textures, m_Text, font, MenuScreenX(x + kShadowOffset.x, viewport),
                          MenuScreenY(y + m_Height + kShadowOffset.y, viewport), MenuScreenZ(z + 0.5f),
                          (colour & 0xFF000000u) | 0x202020u, s, s);
    AddTextToDrawList(list, textures, m_Text, font, MenuScreenX(x, viewport), MenuScreenY(y + m_Height, viewport),
                      MenuScreenZ(z), colour, s, s);
    if (viewport) viewport->ReportBox(*this, "string", x, y, x + m_Width, y + m_Height);
}

void MenuString::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    // This test precedes the one for empty or hidden texts, so those are queued and counted too,
    // and are skipped at the flush. A queued string is drawn with the state it has by then.
    if (m_Font != 2 && Fonts().IsLoaded(m_Font) && !ms_Flushing) {
        ms_Deferred.push_back(this);
        return;
    }
    if (m_Text.GetLength() == 0 || (m_Flags & kHidden)) return;
    float x = 0.0f, y = 0.0f;
    MenuDrawPlace(*this, x, y);
    Justify(x, y);
    DrawText(viewport, list, textures, x, y);
}

void MenuString::FlushTextQueue(ViewPort* viewport, DrawList& list, TextureList* textures) {
    ms_Flushing = 1;
    // A string drawn now may not defer again; the list is taken whole.
    std::vector<MenuString*> deferred;
    deferred.swap(ms_Deferred);
    for (MenuString* s : deferred) s->Draw(viewport, list, textures);
    ms_Flushing = 0;
    ::FlushTextQueue(list, textures);
}

// ---- A text on a box ----

BoxedMenuString::BoxedMenuString() {
    m_Info = MenuGraphicIds::Record(MenuGraphicIds::kBoxedString);
    // The two children are members of this object, so the list must not delete them.
    m_Flags &= ~std::uint32_t(kOwnsChildren);
    Add(&m_Box);
    Add(&m_String);
}

BoxedMenuString::~BoxedMenuString() {
    // The members are destroyed before the base class's destructor runs, so the list must hold no
    // pointers to them by then.
    m_Flags &= ~std::uint32_t(kOwnsChildren);
    m_Children.clear();
}

int BoxedMenuString::Read(const XmlNode* node) {
    if (node == nullptr) return 0;
    MenuGraphic::Read(node);
    m_String.Read(node, "TEXT");
    // BOXWH: a fixed box size in the form of a POSITION.
    for (const XmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
        float w = 0.0f, h = 0.0f;
        // A size that is incomplete or not finite is ignored and the box keeps fitting its text; a
        // good one turns m_AutoSize off.
        if (std::strcmp(c->NodeName(), "BOXWH") == 0 && std::sscanf(c->NodeValue(), "%f,%f", &w, &h) == 2 &&
            std::isfinite(w) && std::isfinite(h))
            SetBackgroundWH(w, h);
    }
    m_Box.ReadColour(node);
    return 1;
}

void BoxedMenuString::Setup() {
    m_String.m_Position.x = m_String.m_Position.y = 0.0f;
    m_String.SetFlag(kRefresh);
    m_String.Setup();
    const float w = m_AutoSize ? m_String.Width() : m_BoxWidth;
    const float h = m_AutoSize ? m_String.Height() : m_BoxHeight;
    // Centres the box on the text's height: text 0.06 and box 0.10 give y -0.02. The x below
    // follows the side the text runs to, so the string has to be set up first.
    m_Box.m_Position.y = m_String.Height() / 2.0f - h / 2.0f;
    m_Box.m_Position.x = m_String.m_Justification == MenuString::kLeft    ? 0.0f
                         : m_String.m_Justification == MenuString::kRight ? -w
                                                                           : -w / 2.0f;
    m_Box.SetFlag(kRefresh);
    SizeBox();
    m_Width = w;
    m_Height = h;
}

void BoxedMenuString::SizeBox() {
    if (m_AutoSize)
        m_Box.SetWH(m_String.Width(), m_String.Height());
    else
        m_Box.SetWH(m_BoxWidth, m_BoxHeight);
}

// ---- Several lines ----

MenuMultiLineString::~MenuMultiLineString() { DeleteLines(); }

void MenuMultiLineString::DeleteLines() {
    for (MenuString* s : m_Lines) delete s;
    m_Lines.clear();
}

void MenuMultiLineString::Setup() {
    // Every set-up replaces the line objects, so pointers into m_Lines do not outlast it.
    DeleteLines();
    UnicodeString rest = m_Text;
    for (;;) {
        unsigned short at = 0;
        const bool found = rest.FindNewLineOrCarriageReturn(at);
        auto* line = new MenuString(found ? rest.Left(at) : rest);
        line->Format(*this);
        line->Setup();
        m_Lines.push_back(line);
        if (!found) break;
        // The extra 1 drops the break itself: for "A\nB", at is 1 and the last 3 - 1 - 1 = 1
        // character remains.
        rest = rest.Right(static_cast<unsigned short>(rest.GetLength() - at - 1));
    }
    m_Width = 0.0f;
    for (const MenuString* s : m_Lines) m_Width = std::max(m_Width, s->Width());
    m_Height = static_cast<float>(m_Lines.size()) * m_LineSpacing * (m_Lines.empty() ? 0.0f : m_Lines[0]->Height());
}

void MenuMultiLineString::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    if (m_Flags & kHidden) return;
    const float lineHeight = m_Lines.empty() ? 0.0f : m_Lines[0]->Height();
    for (std::size_t i = 0; i < m_Lines.size(); ++i) {
        MenuString& line = *m_Lines[i];
        // The line's own position serves as an offset and is put back after drawing; otherwise
        // m_Position.x would be added again on the next draw.
        const NDCPoint saved = line.m_Position;
        line.SetParent(m_pParent);
        line.m_Position.x = m_Position.x + saved.x;
        line.m_Position.y = m_Position.y - static_cast<float>(i) * m_LineSpacing * lineHeight;
        line.m_Colour = m_Colour;
        line.Draw(viewport, list, textures);
        line.m_Position = saved;
    }
}

void MenuMultiLineString::SetColourCXF(const CXFORM* cxf) {
    MenuGraphic::SetColourCXF(cxf);
    // Each line transforms its colour with its own copy, which Format does not pass on, so lines
    // rebuilt by Setup need this call again.
    for (MenuString* s : m_Lines) s->SetColourCXF(cxf);
}
