/*
 * Puts cursors and button legends on a menu, using named symbols. A symbol holds its graphics in a
 * tail; a cursor instance looks the symbol up by name in the menu references and shows that tail,
 * and a cursor control decides, from the previous and the new item, whether the instance is shown,
 * moved or faded. SetMenu comes before any of this, because the instance takes its animation
 * manager from that menu. A legend builds one entry per text and button mask, and Layout then
 * places the entries from left to right, starting at the position of the shared legend format.
 */
#include "menuframework/MenuCursor.h"

#include "foundation/References.h"
#include "menuframework/Menu.h"
#include "menuframework/swf/SwfReader.h"
#include "render/text/FontManager.h"

// The shared pool of animation frames is made before the graphics below,
// so that it is still there when they go at the program's end.
static const int s_FramePoolBeforeLegends = MenuAnimFrame::PoolHandedOut();

MenuString MenuGraphicLegend::m_LegendFormat;
MenuGraphicList MenuGraphicLegend::mLegendSymbolLibrary;

// Matches one exact value, so a mask of two buttons such as 0x60 gives null instead of either
// name. Two masks can share an icon: 0x1000 and 0x4000 both give updown.
const char* ButtonIconName(std::uint32_t mask) {
    switch (mask) {
    case 0x1: return "L2";
    case 0x2: return "R2";
    case 0x4: return "L1";
    case 0x8: return "R1";
    case 0x10: return "triangle";
    case 0x20: return "circle";
    case 0x40: return "cross";
    case 0x80: return "square";
    case 0x100: return "select";
    case 0x800: return "start";
    case 0x1000: return "updown";
    case 0x2000: return "leftright";
    case 0x4000: return "updown";
    case 0x8000: return "leftright";
    case 0x10000: return "tm_l1";
    case 0x20000: return "tm_r1";
    case 0x40000: return "tm_r2";
    case 0x80000: return "tm_l2";
    case 0x100000: return "tm_select";
    case 0x200000: return "ft_marker_red";
    case 0x400000: return "ft_marker_yellow";
    case 0x800000: return "ft_marker_green";
    case 0x1000000: return "ft_marker_white";
    case 0x2000000: return "heartbeateh";
    case 0x4000000: return "heartbeatel";
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- symbols

MenuSymbolTail::MenuSymbolTail() {
    // The two halves only refer to the graphics added to them and must not delete them.
    m_First.RemoveFlag(kOwnsChildren);
    m_Second.RemoveFlag(kOwnsChildren);
}

MenuSymbol::MenuSymbol() { RemoveFlag(kOwnsChildren); }

// Members are destroyed before the base class, so the list has to let go of m_Tail while it still
// exists.
MenuSymbol::~MenuSymbol() { MenuGraphicList::Reset(); }

int MenuSymbol::Read(const XmlNode* node) {
    if (node == nullptr) return 0;
    m_Position.Read(node);
    ReadColour(node);
    m_Tail.Read(MenuChildNamed(node, "TAIL"));
    // The base Reset is called by name, since MenuSymbol::Reset would also clear the tail that was
    // just read.
    MenuGraphicList::Reset();
    Add(&m_Tail);
    return 1;
}

void MenuSymbol::Reset() {
    MenuGraphicList::Reset();
    m_Tail.Reset();
}

// The symbol is emptied before reading, so a failed read returns false with no child in the list.
bool MenuSymbol::ReadMovie(const void* image, std::size_t size, const char* prefix) {
    Reset();
    if (!SwfReadImage(&m_Tail, image, size, prefix)) return false;
    m_Tail.CalcWH();
    m_Tail.PruneChildren();
    Add(&m_Tail);
    CalcWH();
    return true;
}

// ----------------------------------------------------------------- cursor

MenuCursorInstance::MenuCursorInstance() { RemoveFlag(kOwnsChildren); }

void MenuCursorInstance::Set(const char* symbolName) {
    Reset();
    // A name that resolves to a graphic other than a MenuSymbol gives null from the cast and is
    // treated like an unknown name. The instance points at the symbol's own tail, so the symbol
    // must outlive its use here.
    auto* symbol = dynamic_cast<MenuSymbol*>(static_cast<MenuGraphic*>(Menu::mMenuReferences.ResolveReference(symbolName, kMenuGraphicReference)));
    m_Instance.SetGraphic(symbol != nullptr ? &symbol->Tail() : nullptr);
    Add(&m_Instance);
}

NDCPoint MenuCursorInstance::GetItemPosition() const {
    return m_pItem != nullptr ? NDCPoint(m_pItem->m_X, m_pItem->m_Y) : NDCPoint();
}

void MenuCursorInstance::Show() {
    const NDCPoint at = GetItemPosition();
    SetPosition(NDCPoint(at.x, at.y, 0.5f));
    // Undoes what an earlier fade left in the colour transform, such as the alpha of 0 that
    // FadeOut ends on.
    CXFORM identity;
    SetColourCXF(&identity);
    m_Instance.Trigger(m_pMenu, 0);
}

void MenuCursorInstance::MoveToItem() {
    const NDCPoint at = GetItemPosition();
    SetPosition(NDCPoint(at.x, at.y, 0.5f));
    m_Instance.Trigger(m_pMenu, 0);
}

void MenuCursorInstance::FadeOut(unsigned delay, unsigned length) {
    // Delay and length are cut to 16 bits, so 65536 would become 0.
    MenuAnimManagerOf(m_pMenu).Add(new MenuAlphaAnim(this, std::uint16_t(delay), std::uint16_t(length), 255, 0, 1));
}

void MenuCursorInstance::FadeIn(unsigned delay, unsigned length) {
    MenuAnimManagerOf(m_pMenu).Add(new MenuAlphaAnim(this, std::uint16_t(delay), std::uint16_t(length), 0, 255, 1));
}

void MenuCursorInstance::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    if (m_Flags & kHidden) return;
    MenuGraphicList::Draw(viewport, list, textures);
}

MenuCursorControl::MenuCursorControl() { RemoveFlag(kOwnsChildren); }

void MenuCursorControl::SetMenu(Menu* menu) {
    m_pMenu = menu;
    // The instance triggers and fades through its own menu pointer, so both pointers have to
    // change together.
    m_Instance.m_pMenu = menu;
}

void MenuCursorControl::Set(const char* symbolName) {
    m_Instance.Set(symbolName);
    // The instance is put at its full animation length rather than at the start. It is not in the
    // control's list yet: Update, FadeInAt or MoveTo adds it.
    m_Instance.SetFromFrame(m_Instance.AnimLen());
}

void MenuCursorControl::Update(MenuItem* previous, MenuItem* item) {
    if (previous == nullptr && item == nullptr) return;
    // Emptied here and refilled at the end, so that the list holds the instance once however often
    // the item changes.
    Reset();
    if (previous == nullptr) {
        m_Instance.m_pItem = item;
        m_Instance.Show();
    } else if (item == nullptr) {
        // m_pItem keeps the old item, so Item() still returns it after the cursor has been sent
        // away.
        m_Instance.FadeOut(0, 16);
    } else {
        m_Instance.m_pItem = item;
        m_Instance.MoveToItem();
    }
    Add(&m_Instance);
}

void MenuCursorControl::FadeInAt(MenuItem* previous, MenuItem* item) {
    if (previous == nullptr && item == nullptr) return;
    Reset();
    m_Instance.m_pItem = item;
    m_Instance.FadeIn(0, 8);
    Add(&m_Instance);
}

void MenuCursorControl::MoveTo(MenuItem* previous, MenuItem* item, int mode) {
    if (previous == nullptr && item == nullptr) return;
    Reset();
    m_Instance.m_pItem = item;
    // With a previous item, modes other than 0 and 1 store the new item but leave the cursor where
    // it stands.
    if (previous == nullptr) m_Instance.Show();
    else if (mode == 0 || mode == 1) m_Instance.MoveToItem();
    Add(&m_Instance);
}

void MenuCursorControl::AlphaDown(MenuAnimManager& manager, unsigned delay, unsigned length, std::uint8_t alpha) {
    // The fade starts from the alpha the cursor has at the time of the call, not from a fixed 255.
    manager.Add(new MenuAlphaAnim(&m_Instance, std::uint16_t(delay), std::uint16_t(length), m_Instance.m_Cxf.aMul,
                                  alpha, 1));
}

// ----------------------------------------------------------------- legend

MenuGraphicLegendItem::MenuGraphicLegendItem() { RemoveFlag(kOwnsChildren); }

void MenuGraphicLegendItem::Set(TextID text, std::uint32_t mask, const MenuString& format, Menu* menu) {
    (void)menu;
    m_TextId = text;
    m_Text.SetText(text);
    m_Text.m_Font = 0;
    m_Text.Format(format);
    // Masks of repeated calls add up, while the icon follows the latest mask alone.
    m_Mask |= mask;
    const char* icon = ButtonIconName(mask);
    m_Icon.SetGraphic(icon ? static_cast<MenuGraphic*>(Menu::mMenuReferences.ResolveReference(icon, kMenuGraphicReference)) : nullptr);
}

void MenuGraphicLegendItem::Setup() {
    const FontManager* fm = MenuGraphic::GetFontManager();
    // A capital 16 wide gives a gap of 16 / 512 = 0.03125; without a font manager there is no gap.
    m_Gap = fm != nullptr ? fm->GetCapitalWidth(0) / 512.0f : 0.0f;
    m_Text.Setup();
    m_Icon.Setup();
    m_Icon.CalcWH();
    // Emptied first, so that a second Setup does not list the text and the icon twice.
    MenuGraphicList::Reset();
    Add(&m_Text);
    Add(&m_Icon);
}

float MenuGraphicLegendItem::Width() const {
    // Inside this class kHidden is the DrawType value 2, not the graphic flag of the same name
    // that the cursor and the legend test in m_Flags.
    if (m_DrawType == kHidden) return 0.0f;
    return m_Text.Width() + m_Icon.GraphicWidth() + m_Gap;
}

void MenuGraphicLegendItem::SetPosition(float x, float y) {
    MenuGraphicList::SetPosition(x, y);
    SetFlag(kRefresh);
    m_Icon.MenuGraphic::SetPosition(0.0f, 0.0f);
    m_Icon.SetFlag(kRefresh);
    // Icon and text are placed relative to the entry, the text just right of the icon. With a text
    // scale of 1 and a height of 0.04, y is 18.9873 / 512 + 0.02, about 0.057.
    m_Text.MenuGraphic::SetPosition(m_Icon.GraphicWidth() + 1.0f / 256.0f,
                                    18.9873f * m_Text.m_TextScale / 512.0f + m_Text.Height() / 2.0f);
    m_Text.SetFlag(kRefresh);
}

void MenuGraphicLegendItem::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    if (m_DrawType == kNormal) SetAlpha(128);
    else if (m_DrawType == kDimmed) SetAlpha(64);
    else return;
    MenuGraphicList::Draw(viewport, list, textures);
}

MenuGraphicLegend::MenuGraphicLegend() {
    m_Start = NDCPoint(m_LegendFormat.m_Position.x, m_LegendFormat.m_Position.y, 0.5f, 1.0f);
}

// The list takes over the new entry. It is measured here but gets its place in the row from the
// next Layout.
void MenuGraphicLegend::Add(TextID text, std::uint32_t mask) {
    auto* item = new MenuGraphicLegendItem;
    item->Set(text, mask, m_LegendFormat, m_pMenu);
    item->Setup();
    MenuGraphicList::Add(item);
}

MenuGraphicLegendItem* MenuGraphicLegend::FindItem(TextID text) const {
    for (MenuGraphic* g : m_Children)
        if (auto* item = dynamic_cast<MenuGraphicLegendItem*>(g); item != nullptr && item->m_TextId == text)
            return item;
    return nullptr;
}

// Each entry starts where the one before it ends. From x = 0.1 with widths 0.2, 0 (hidden) and
// 0.3, the entries start at 0.1, 0.3 and 0.3, so a hidden entry leaves no hole. SetDrawType does
// not lay out again, so call this after hiding or showing an entry.
void MenuGraphicLegend::Layout() {
    m_Start = NDCPoint(m_LegendFormat.m_Position.x, m_LegendFormat.m_Position.y, 0.5f, 1.0f);
    float x = m_Start.x;
    for (MenuGraphic* g : m_Children) {
        auto* item = dynamic_cast<MenuGraphicLegendItem*>(g);
        if (item == nullptr) continue;
        // Set before the width is read, so that every icon is measured on the same frame.
        item->m_Icon.SetFromFrame(0);
        const float w = item->Width();
        item->SetPosition(x, m_Start.y);
        x += w;
    }
}

void MenuGraphicLegend::Clear() { MenuGraphicList::Reset(); }

void MenuGraphicLegend::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    if (m_Flags & kHidden) return;
    MenuGraphicList::Draw(viewport, list, textures);
    // Flushed after the entries, whose texts may still be waiting in the queue.
    MenuString::FlushTextQueue(viewport, list, textures);
}
