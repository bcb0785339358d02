/*
 * Runs the menu screens as kStreams separate stacks, each with a current menu on top that takes
 * pad input and is drawn. In a frame, ProcessMenuStreams advances the queued opens and closes,
 * feeds the current menus and then serves a request to unwind stream 0; DisplayMenus draws the
 * menus on show and steps their animations. An open or close is posted as a delayed control
 * animation, so the outgoing transition can play first, and a close ends by reopening the parent.
 * Layout is read again on each open, while the linked items stay with the menu, which deletes
 * them. Stacks, current menus and display lists are static and have to change together.
 */
#include "menuframework/Menu.h"

#include "foundation/Clock.h"
#include "foundation/Controller.h"
#include "foundation/OutGame.h"
#include "foundation/References.h"
#include "foundation/XmlNode.h"
#include "menuframework/ActiveController.h"
#include "menuframework/online/MenuOnline.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/View.h"

#include <algorithm>
#include <cstring>

std::uint16_t gInactivityLimit = 0;
int gInactivityQuit = 0;

// The shared pool of animation frames is made before the graphics below,
// so that it is still there when they go at the program's end.
static const int s_FramePoolBeforeMenus = MenuAnimFrame::PoolHandedOut();

const MenuInfo Menu::m_Info(MenuIds::kMenu, &MenuItem::m_Info);

// The stacks do not own their menus; a menu that is destroyed blanks its own entries.
Menu* Menu::mStack[kStreams][kStackSize] = {};
// Index of the top entry, not a count: 0 means either a root alone or an empty stream, and
// CurrentMenu tells the two apart.
std::int32_t Menu::mStackPtr[kStreams] = {};
Menu* Menu::CurrentMenu[kStreams] = {};
Menu* Menu::mRootMenu = nullptr;
// A request served at the end of ProcessMenuStreams: 1 unwinds stream 0 to mRootMenu, 3 to the
// menu titled m_ClearToMenuTextId, 4 to the main menu. Each handler puts it back to 0.
int Menu::mMenuState = 0;
TextID Menu::m_ClearToMenuTextId = 0;
// While set, a closing menu does not reopen its parent; ClearToRequestedMenu clears it once the
// unwinding is over.
bool Menu::m_bClearMenuStackNoReOpen = false;
// Posted opens and closes wait here rather than in a menu's own manager, because KillAll empties
// that one on each open, reopen and exit.
MenuAnimManager Menu::mStaticAnimManager;
PrivateReferences& Menu::mMenuReferences = MenuReferences();
MenuInstanceList Menu::mGeneralSymbols;
MenuString Menu::mTitleFormatString;
// Its text is reserved when it is first set: nothing may allocate before
// the program has built its heap.
MenuString Menu::mSectionTitleString;
bool Menu::mIsSectionTitleLocked = false;
// Another name for gIsOutGame: a write to either is seen through both.
bool& Menu::m_IsOutGame = gIsOutGame;
MenuSliderControl Menu::mSliderControl;
std::uint32_t Menu::ms_InactivityFrames = 0;
std::uint32_t Menu::ms_RootIdleFrames = 0;
std::uint8_t Menu::ms_DefaultOptions = 0;
// This hook and the two lobby hooks are optional; each is tested for null before it is called.
void (*Menu::ms_IdleQuit)() = nullptr;
void (*Menu::ms_LobbyProcessPolledEvents)() = nullptr;
void (*Menu::ms_LobbyUpdatePollRequest)() = nullptr;

namespace {

constexpr TextID kSelectText = 349;
constexpr TextID kBackText = 350;
constexpr TextID kMainMenuTitle = 1;

// The menus on show per stream, in the order they joined.
std::vector<Menu*> s_DisplayLists[Menu::kStreams];
// The last displayed item of the previous windowed, wrapping display.
MenuItem* s_LastDisplayed = nullptr;

unsigned long Blank() { return static_cast<unsigned long>(kvoVBlankCount()); }

// The item after (or before) one, wrapping round the list when asked;
// null at an end without wrap.
MenuItem* Step(const Menu& menu, MenuItem* item, bool forward, bool wrap) {
    // In a list of one item a wrapping step gives the same item back, so a loop built on this
    // needs its own stop.
    MenuItem* next = forward ? item->m_pNext : item->m_pPrevious;
    if (next != nullptr || !wrap) return next;
    return forward ? menu.FirstItem() : menu.LastItem();
}

}  // namespace

// ---------------------------------------------------------------- set-up

Menu::Menu(TextID title, MenuItemControl* control, Availability isAvailable, const char* xmlName)
    : MenuItem(title, control, isAvailable), m_MenuTitleId(title) {
    Construct(xmlName);
}

Menu::Menu(const UnicodeString& title, MenuItemControl* control, Availability isAvailable, const char* xmlName)
    : MenuItem(title, control, isAvailable), m_MenuTitleText(title) {
    Construct(xmlName);
}

// The part of construction both constructors share. Only the layout's name is kept here; Setup
// reads the layout itself on each open.
void Menu::Construct(const char* xmlName) {
    SetInfo(&m_Info);
    m_pXmlName = xmlName;
    // The defaults are taken once, so a later change to ms_DefaultOptions does not reach menus
    // that already exist.
    m_Options = ms_DefaultOptions;
    // Each transition is looked up by name now. One that is not found counts as 0 frames, and the
    // menu then changes without a delay for it.
    SetInTransition("in_transition");
    SetOutTransition("out_transition");
    SetLegendTransition("legend_transition");
    for (MenuGraphicList* list : {&m_Symbols, &m_Graphics, &m_ExtraSymbols}) list->RemoveFlag(MenuGraphic::kPassFrames);
    // The per-frame lists hold the menu's and its items' own graphics.
    m_Graphics.RemoveFlag(MenuGraphic::kOwnsChildren);
    m_Cursor.SetMenu(this);
    m_Legend.SetMenu(this);
}

// Takes the menu out of the shared tables before its own parts go, then deletes what it owns: the
// next menu, the items and the message popup.
Menu::~Menu() {
    MenuAnimManager::MenuDeleted(this);
    // A menu that goes must not stay reachable from the streams.
    for (int s = 0; s < kStreams; ++s) {
        RemoveFromDisplayList(s, this);
        // The entry is blanked rather than removed, so the depth and the entries above it keep
        // their places.
        for (int i = 0; i <= mStackPtr[s] && i < kStackSize; ++i)
            if (mStack[s][i] == this) mStack[s][i] = nullptr;
        if (CurrentMenu[s] == this) CurrentMenu[s] = nullptr;
    }
    if (mRootMenu == this) mRootMenu = nullptr;
    if (m_pViewPort != nullptr) CloseViewPort();
    delete m_pNextMenu;
    m_pNextMenu = nullptr;
    // Exit is skipped when the menu has already left. For a menu without a parent it deletes the
    // viewport too, and the test below then finds nothing to do.
    if (m_State != kExited) Exit();
    if (m_OwnsViewPort) DeleteViewPort();
    // Emptied before the items are deleted, since the list holds graphics that belong to them.
    m_Graphics.Reset();
    DeleteAllItems();
    delete m_pMessagePopup;
    m_pMessagePopup = nullptr;
}

// Writes the title for the log, cut to fit and with characters outside printable ASCII as '?'. The
// size must be at least 1, as the terminator is written in every case. With a size of 4, "Début"
// becomes "D?b".
void Menu::TitleAscii(char* out, std::size_t size) const {
    const UnicodeString& text = m_MenuTitleId != 0 ? GetText(m_MenuTitleId) : m_MenuTitleText;
    std::size_t n = 0;
    for (int i = 0; i < text.GetLength() && n + 1 < size; ++i) {
        const unsigned short u = text.GetBuffer()[i];
        out[n++] = u >= 32 && u < 127 ? char(u) : '?';
    }
    out[n] = '\0';
}

void Menu::LogSelect(const MenuItem* item) const {
    kvoPrintf("Menu: select %d item %d blank %lu\n", m_MenuTitleId, GetItemPositionInMenu(item), Blank());
}

// ----------------------------------------------------------------- items

bool Menu::IsShown(MenuItem* item) const {
    // Without kHideUnavailable everything is shown. With it, an unavailable item shows only when
    // the menu has kShowMarkedUnavailable and the item itself is marked.
    if (!(m_Options & kHideUnavailable)) return true;
    if (item->Available()) return true;
    return (m_Options & kShowMarkedUnavailable) && item->IsDisplayWhenNotAvailable();
}

// Walks the whole list, as no tail pointer is kept.
MenuItem* Menu::LastItem() const {
    MenuItem* item = m_pFirstItem;
    while (item != nullptr && item->m_pNext != nullptr) item = item->m_pNext;
    return item;
}

// Appends the item and returns the new count; null changes nothing. The menu owns the item from
// here on and deletes it with the rest.
int Menu::AddItem(MenuItem* item) {
    if (item == nullptr) return m_ItemCount;
    item->m_pNext = nullptr;
    if (m_pFirstItem == nullptr) {
        item->m_pPrevious = nullptr;
        // The first item also becomes the top of the scrolling window, takes the layout's start
        // position and gets the focus.
        m_pFirstItem = m_pTopItem = item;
        item->m_X = m_ItemFormat.m_Position.x;
        item->m_Y = m_ItemFormat.m_Position.y;
        // A control is reset only at the moment its item gains focus, not when it already has it.
        if (!(item->m_Flags & kHasFocus)) item->ResetControl();
        item->m_Flags |= kHasFocus;
    } else {
        MenuItem* last = LastItem();
        last->m_pNext = item;
        item->m_pPrevious = last;
    }
    item->SetParent(this);
    FormatText(item);
    // Grows to the widest right-hand part so far; the next Setup replaces it with the layout's
    // value.
    m_SelectionWidth = std::max(m_SelectionWidth, item->RightWidth());
    item->SetFlagBit(kFocusColoured, m_FocusColourMode != 0);
    return ++m_ItemCount;
}

int Menu::PrependItem(MenuItem* item) {
    if (item == nullptr) return m_ItemCount;
    item->m_pPrevious = nullptr;
    item->m_pNext = m_pFirstItem;
    if (m_pFirstItem != nullptr) m_pFirstItem->m_pPrevious = item;
    // The window's top moves to the new item too, so it is in view at once.
    m_pFirstItem = m_pTopItem = item;
    item->SetParent(this);
    FormatText(item);
    return ++m_ItemCount;
}

// Places the item behind an existing one: with A, B, C and index 2 the walk stops at B and the
// result is A, B, X, C. To put an item first, use PrependItem.
int Menu::InsertItem(MenuItem* item, int index) {
    if (item == nullptr) return m_ItemCount;
    // An index past the end appends rather than walking off the list.
    if (index >= m_ItemCount || m_pFirstItem == nullptr) return AddItem(item);
    MenuItem* after = m_pFirstItem;
    for (int i = 1; i < index && after->m_pNext != nullptr; ++i) after = after->m_pNext;
    item->m_pPrevious = after;
    item->m_pNext = after->m_pNext;
    if (after->m_pNext != nullptr) after->m_pNext->m_pPrevious = item;
    after->m_pNext = item;
    item->SetParent(this);
    FormatText(item);
    m_SelectionWidth = std::max(m_SelectionWidth, item->RightWidth());
    item->SetFlagBit(kFocusColoured, m_FocusColourMode != 0);
    return ++m_ItemCount;
}

// Unlinks and deletes an item of this menu; null or another menu's item is ignored.
void Menu::DeleteItem(MenuItem* item) {
    if (item == nullptr || item->m_pParent != this) return;
    // Noted before the delete, because the item's links and its part in the selection cannot be
    // read afterwards.
    const bool wasSelected = m_pSelected == item;
    const bool wasLast = item->m_pNext == nullptr;
    MenuItem* before = item->m_pPrevious;
    if (before != nullptr) before->m_pNext = item->m_pNext;
    if (item->m_pNext != nullptr) item->m_pNext->m_pPrevious = before;
    if (m_pFirstItem == item) m_pFirstItem = m_pTopItem = item->m_pNext;
    // When the window's top item goes, the window returns to the start of the list.
    if (m_pTopItem == item) m_pTopItem = m_pFirstItem;
    --m_ItemCount;
    // The cursor must let go of the item before it is deleted.
    if (m_Cursor.Item() == item) m_Cursor.Instance().m_pItem = nullptr;
    delete item;
    if (wasSelected) {
        // Cleared first, since SetSelected would otherwise hand the deleted item to the cursor as
        // the previous selection.
        m_pSelected = nullptr;
        // Deleting C from A, B, C while it is selected selects B; deleting a selected B goes back
        // to A. An unavailable candidate makes the search go on forward from it.
        SetSelected(wasLast && before != nullptr ? before : m_pFirstItem);
    }
}

void Menu::DeleteAllItems() {
    m_Cursor.Instance().m_pItem = nullptr;
    m_Cursor.Reset();
    // The list is detached from the menu before the deletes, and each link is read before its item
    // goes.
    MenuItem* item = m_pFirstItem;
    m_pFirstItem = m_pSelected = m_pTopItem = nullptr;
    m_ItemCount = 0;
    while (item != nullptr) {
        MenuItem* next = item->m_pNext;
        delete item;
        item = next;
    }
}

// Empties the menu without deleting the items, unlike DeleteAllItems. Whoever calls this must keep
// its own pointers to them and see to their deletion.
void Menu::RemoveAllItems() {
    for (MenuItem* item = m_pFirstItem; item != nullptr;) {
        MenuItem* next = item->m_pNext;
        item->Orphan();
        item->m_pNext = item->m_pPrevious = nullptr;
        item = next;
    }
    m_Cursor.Instance().m_pItem = nullptr;
    m_pFirstItem = m_pSelected = m_pTopItem = nullptr;
    m_ItemCount = 0;
}

// Zero-based place in the whole list. An item that is not in the menu also gives 0, the same as
// the first item.
int Menu::GetItemPositionInMenu(const MenuItem* item) const {
    int i = 0;
    for (const MenuItem* it = m_pFirstItem; it != nullptr; it = it->m_pNext, ++i)
        if (it == item) return i;
    return 0;
}

// Counts from the window's top instead of the list's start. Items that are not shown are counted
// too, and an item above the top gives 0.
int Menu::GetItemRelativePositionInMenu(const MenuItem* item) const {
    int i = 0;
    for (const MenuItem* it = m_pTopItem; it != nullptr; it = it->m_pNext, ++i)
        if (it == item) return i;
    return 0;
}

int Menu::GetNumAvailableItems() const {
    int n = 0;
    for (MenuItem* it = m_pFirstItem; it != nullptr; it = it->m_pNext) n += it->Available();
    return n;
}

MenuItem* Menu::FirstAvailableItem() const {
    for (MenuItem* it = m_pFirstItem; it != nullptr; it = it->m_pNext)
        if (it->Available()) return it;
    return nullptr;
}

MenuItem* Menu::FirstDisplayedItem() {
    // Only plain hiding looks past the top item. Otherwise the top comes back as it is, and the
    // display loops test it again with IsShown.
    if ((m_Options & kHideUnavailable) && !(m_Options & kShowMarkedUnavailable)) {
        for (MenuItem* it = m_pTopItem; it != nullptr; it = it->m_pNext)
            if (it->Available()) return it;
        return nullptr;
    }
    return m_pTopItem;
}

// Finds where the window ends by adding up the lines of shown items from the top. An item that
// crosses the edge still counts: with 5 lines and items of 2 lines each, the sums are 2, 4 and 6,
// so the third is last.
MenuItem* Menu::LastDisplayedItem() {
    if (m_pTopItem == nullptr) return nullptr;
    // Wrapping matters only with a limited window; m_WindowLines of 0 means no limit, and the
    // plain walk then runs to the list's end.
    const bool wrap = (m_Options & kWrap) && m_WindowLines != 0;
    if (!wrap) {
        MenuItem* last = nullptr;
        unsigned lines = 0;
        for (MenuItem* it = m_pTopItem; it != nullptr; it = it->m_pNext) {
            if (!IsShown(it)) continue;
            last = it;
            lines += it->NumLines();
            if (m_WindowLines != 0 && lines >= m_WindowLines) break;
        }
        return last;
    }
    MenuItem* it = m_pTopItem;
    MenuItem* last = it;
    unsigned lines = 0;
    // Goes round past the list's end. With five one-line items, a window of 3 and the top at item
    // 3, items 3, 4 and 0 are shown and 0 is last. The walk also ends on meeting the top again,
    // and the guard bounds it by the item count.
    for (int guard = 0; guard <= m_ItemCount; ++guard) {
        if (IsShown(it)) {
            last = it;
            lines += it->NumLines();
            if (lines >= m_WindowLines) break;
        }
        it = Step(*this, it, true, true);
        if (it == m_pTopItem) break;
    }
    return last;
}

// Tells a jump between the two displayed ends from an ordinary step. With two items each step
// joins both ends, so the question has no answer and the result is false.
bool Menu::IsWrapMove(const MenuItem* from, const MenuItem* to) {
    if (m_ItemCount == 2 || from == nullptr || to == nullptr) return false;
    const MenuItem* first = FirstDisplayedItem();
    const MenuItem* last = LastDisplayedItem();
    return (from == first && to == last) || (from == last && to == first);
}

void Menu::SetEditable(bool on) {
    MenuItem::SetEditable(on);
    for (MenuItem* it = m_pFirstItem; it != nullptr; it = it->m_pNext) it->SetEditable(on);
}

// Makes an item that fills a line as a gap. The mark lets it show in a menu that hides unavailable
// items but has kShowMarkedUnavailable. The caller owns it until it is added to a menu.
MenuItem* Menu::GetSpacer() {
    auto* spacer = new DumbItem(kEmptyText, m_pControl, &FalseFunc);
    spacer->SetDisplayWhenNotAvailable(true);
    return spacer;
}

// Looks at this menu first and then up its parents, comparing the title it has as an item, not
// m_MenuTitleId. Null when none matches.
Menu* Menu::SearchForMenuByTitle(TextID id) {
    for (Menu* m = this; m != nullptr; m = m->m_pParent)
        if (m->m_TitleId == id) return m;
    return nullptr;
}

// ------------------------------------------------------------ the layout

void Menu::Reset() {
    m_Cursor.Reset();
    m_pTopItem = m_pFirstItem;
    if (m_pFirstItem != nullptr) {
        m_pFirstItem->m_X = m_ItemFormat.m_Position.x;
        m_pFirstItem->m_Y = m_ItemFormat.m_Position.y;
    }
    // With no selection, TriggerOpenTransition picks the first displayed item. ReOpen does not
    // come through here, so a menu returned to keeps its selection.
    m_pSelected = nullptr;
    m_X = m_Y = 0.0f;
}

// The order matters: ReadXml fills the start position that Reset gives to the first item, and the
// title format that UpdateTitleString fits its text with.
void Menu::Setup() {
    m_Cursor.SetMenu(this);
    ReadXml(m_pXmlName);
    Reset();
    UpdateTitleString();
    m_Graphics.Reset();
    m_Graphics.RemoveFlag(MenuGraphic::kOwnsChildren);
}

void Menu::UpdateTitleString() {
    if (m_MenuTitleId != 0) m_Title.SetText(m_MenuTitleId);
    else m_Title.SetString(m_MenuTitleText);
    // A long title is drawn smaller rather than off the screen's side.
    m_Title.FitOnScreen(kTitleMargin);
}

void Menu::ReadXml(const char* name) {
    const auto* root = static_cast<const XmlNode*>(mMenuReferences.ResolveReference(name, kMenuLayoutReference));
    m_Symbols.Reset();
    m_Graphics.Reset();
    m_Graphics.RemoveFlag(MenuGraphic::kOwnsChildren);
    // Called even without a layout, so that the title, confirm string and info string still get
    // their fallback formats.
    ReadDefaultValues(root ? root->SelectSingleNode("DEFAULTVALUES") : nullptr);
    m_Cursor.Set(m_pCursorName);
    if (root != nullptr)
        if (const XmlNode* symbols = root->SelectSingleNode("SYMBOLS")) {
            m_Symbols.Read(symbols);
            m_Symbols.RemoveFlag(MenuGraphic::kPassFrames);
        }
}

void Menu::ReadDefaultValues(const XmlNode* node) {
    // A null node makes each child absent, which sends the code below to its fallbacks.
    const auto child = [node](const char* key) { return node ? node->SelectSingleNode(key) : nullptr; };
    // Stream 0 uses the shared title format even when its layout has a title position; the other
    // streams may place their own.
    if (m_StreamNumber != 0 && child("TITLEPOSITION")) {
        m_Title.Read(child("TITLEPOSITION"));
    } else {
        m_Title.Format(mTitleFormatString);
        m_Title.m_Position = mTitleFormatString.m_Position;
    }
    if (const XmlNode* start = child("START")) m_ItemFormat.Read(start);
    NDCPoint spacing(0.0f, 0.0f);
    if (const XmlNode* s = child("SPACING")) spacing.Read(s);
    m_LineSpacing = spacing.y - m_ItemFormat.m_Position.y;
    // Starts again from 0, dropping the width that AddItem gathered from the items.
    m_SelectionWidth = 0.0f;
    if (const XmlNode* s = child("SELECTIONWIDTH")) {
        NDCPoint p;
        p.Read(s);
        m_SelectionWidth = p.x;
    }
    m_HasRightArrow = false;
    m_RightArrowX = 0.0f;
    if (const XmlNode* s = child("RIGHTSELECTIONARROWPOS")) {
        NDCPoint p;
        p.Read(s);
        m_RightArrowX = p.x;
        // Only the arrow's place is known here. Format turns it into a selection width once the
        // widest title has been measured.
        m_HasRightArrow = true;
    }
    if (const XmlNode* s = child("CONFIRMPOS")) {
        m_ConfirmString.Read(s);
        // Tells StandardDisplay to leave the confirm string where the layout put it; without the
        // flag it moves to the line after the last item.
        m_Flags |= kConfirmPos;
    } else {
        m_ConfirmString.Format(m_ItemFormat);
        m_ConfirmString.m_Position = m_ItemFormat.m_Position;
    }
    if (const XmlNode* s = child("INFOSTRING")) {
        m_InfoString.Read(s);
    } else {
        m_InfoString.Format(m_ItemFormat);
        m_InfoString.SetPosition(m_ItemFormat.m_Position.x, m_ItemFormat.m_Position.y - m_LineSpacing);
    }
    for (MenuGraphic* g : {static_cast<MenuGraphic*>(&m_Title), static_cast<MenuGraphic*>(&m_ItemFormat),
                           static_cast<MenuGraphic*>(&m_ConfirmString), static_cast<MenuGraphic*>(&m_InfoString)})
        g->SetFlag(MenuGraphic::kRefresh);
}

// Formats the items inside the window and measures the widest left-hand part among them, so the
// result depends on what is scrolled into view.
void Menu::Format() {
    MenuItem* first = FirstDisplayedItem();
    MenuItem* last = LastDisplayedItem();
    float widest = 0.0f;
    const bool wrap = (m_Options & kWrap) && m_WindowLines != 0;
    for (MenuItem* it = first; it != nullptr;) {
        if (IsShown(it)) {
            FormatText(it);
            // Items with kNoWidestTitle are formatted but do not push the column wider.
            if (!(it->m_Flags & kNoWidestTitle)) widest = std::max(widest, it->LeftWidth());
        }
        if (it == last) break;
        it = Step(*this, it, true, wrap);
        if (it == first) break;
    }
    m_MaxLeftWidth = widest;
    // The selection reaches from the end of the widest title to the arrow: an arrow at 0.80, a
    // start of 0.20 and a width of 0.25 leave 0.35.
    if (m_HasRightArrow) m_SelectionWidth = m_RightArrowX - (m_ItemFormat.m_Position.x + m_MaxLeftWidth);
}

void Menu::StandardDisplay(ViewPort*) {
    const bool wrap = (m_Options & kWrap) && m_WindowLines != 0;
    MenuItem* first = FirstDisplayedItem();
    // A wrapping window ends by its line count instead, so no last item is needed.
    MenuItem* last = wrap ? nullptr : LastDisplayedItem();
    MenuItem* placed = nullptr;
    unsigned line = 0;
    for (MenuItem* it = first; it != nullptr;) {
        if (IsShown(it)) {
            it->m_X = m_ItemFormat.m_Position.x;
            // Counts lines, not items: after a first item of two lines, the second is placed at
            // the start plus two spacings.
            it->m_Y = m_ItemFormat.m_Position.y + m_LineSpacing * float(line);
            it->Display(m_Graphics);
            line += it->NumLines();
            placed = it;
        }
        // A wrapping list shorter than its window never fills the lines, so the return to the
        // first item below ends the loop.
        if (wrap ? line >= m_WindowLines : it == last) break;
        it = Step(*this, it, true, wrap);
        if (it == first) break;
    }
    if (!(m_Flags & kConfirmPos))
        m_ConfirmString.SetPosition(m_ItemFormat.m_Position.x, m_ItemFormat.m_Position.y + m_LineSpacing * float(line));
    // A new last item means the window has scrolled and the items have new positions, so the
    // cursor is placed again. The remembered item is shared by the menus of all streams.
    if (wrap && placed != s_LastDisplayed) {
        s_LastDisplayed = placed;
        UpdateCursor();
    }
}

// --------------------------------------------------------------- drawing

ViewPort* Menu::GetViewPort() {
    // A menu without its own viewport draws in the nearest one up its parents; null when there is
    // none.
    if (m_pViewPort == nullptr && m_pParent != nullptr) return m_pParent->GetViewPort();
    return m_pViewPort;
}

// A child borrows the viewport its parent uses, and only a parentless menu makes one. While there
// is no main layer nothing is made, and DisplayMenu then draws nothing.
void Menu::OpenViewPort() {
    if (m_pParent != nullptr) {
        m_pViewPort = m_pParent->GetViewPort();
        return;
    }
    if (m_pViewPort != nullptr || View::m_instance.GetMainLayer() == nullptr) return;
    // The window is kept as fractions of a grid of 512 units: 0.25 becomes 128 and 0.5 becomes
    // 256.
    auto* port = new ViewPort(View::m_instance, int(m_WindowX * 512.0f), int(m_WindowY * 512.0f),
                              int(m_Width * 512.0f), int(m_Height * 512.0f));
    port->SetClearColour(200, 200, 200, 0);
    port->SetClipToScreen(1);
    port->m_Clear = (m_Flags & kClearEnabled) ? 1 : 0;
    View::m_instance.AddRenderLayer(port);
    m_pViewPort = port;
    // Marks the port as this menu's to delete; borrowed ports are only forgotten.
    m_OwnsViewPort = true;
}

void Menu::DeleteViewPort() {
    if (m_pViewPort == nullptr) return;
    if (m_OwnsViewPort) {
        // The view must drop the layer before the port is deleted, or it would keep a pointer to
        // it.
        View::m_instance.RemoveRenderLayer(m_pViewPort);
        delete m_pViewPort;
    }
    m_pViewPort = nullptr;
    m_OwnsViewPort = false;
}

void Menu::DisplayMenu() {
    ViewPort* port = GetViewPort();
    if (port == nullptr) return;
    // The list is rebuilt for each display; StandardDisplay fills it at the end, after its address
    // has gone to the port.
    m_Graphics.Reset();
    MenuGraphicList& out = port->Graphics();
    // The general symbols and the section title are shared by all menus, so only stream 0 adds
    // them.
    if (m_StreamNumber == 0) out.Add(&mGeneralSymbols);
    out.Add(&m_ExtraSymbols);
    out.Add(&m_Legend);
    out.Add(&m_Symbols);
    if (IsEditable()) out.Add(&m_Cursor);
    if (m_InfoString.m_Text.GetLength() > 0) m_Graphics.Add(&m_InfoString);
    out.Add(&m_Graphics);
    if (m_StreamNumber == 0) {
        out.Add(&m_Title);
        out.Add(&mSectionTitleString);
    } else {
        // In the other streams the title travels in m_Graphics, so the transitions played on that
        // list move it as well.
        m_Graphics.Add(&m_Title);
    }
    StandardDisplay(port);
}

// Fades each of the menu's lists from the alpha it has now to the one given. The title is not
// among them, except where a stream other than 0 keeps it in m_Graphics.
void Menu::AlphaMenu(unsigned start, unsigned frames, unsigned char alpha) {
    for (MenuGraphic* g : {static_cast<MenuGraphic*>(&m_Graphics), static_cast<MenuGraphic*>(&m_Symbols),
                           static_cast<MenuGraphic*>(&m_ExtraSymbols), static_cast<MenuGraphic*>(&m_Cursor),
                           static_cast<MenuGraphic*>(&m_Legend)})
        mAnimManager.Add(new MenuAlphaAnim(g, std::uint16_t(start), std::uint16_t(frames), g->m_Cxf.aMul, alpha, 1));
}

// ---------------------------------------------------------------- legend

bool Menu::IsBottomOfStream() const { return mStack[m_StreamNumber][0] == this; }

// Only stream 0 has a legend. The menu must be on the stack by now, because the Back entry depends
// on whether it is the bottom one.
void Menu::CreateLegend() {
    if (m_StreamNumber != 0) return;
    m_Legend.SetMenu(this);
    if (m_pFirstItem != nullptr && m_SelectLegendMode != 0) m_Legend.Add(kSelectText, MenuItemControl::MenuKeySelect);
    // Follows ProcessMenu's rule for Back, so the legend does not offer a key that would do
    // nothing.
    if (m_BackMode == 0 && !IsBottomOfStream()) m_Legend.Add(kBackText, MenuItemControl::MenuKeyBack);
    m_Legend.Layout();
}

void Menu::RecreateLegend() {
    m_Legend.Clear();
    CreateLegend();
}

void Menu::SetInfoString(const UnicodeString& text) {
    // The position is put back after the setup, so a new text stays where the layout placed the
    // string.
    const NDCPoint at = m_InfoString.m_Position;
    m_InfoString.SetString(text);
    m_InfoString.Setup();
    m_InfoString.m_Position = at;
}

void Menu::SetInfoString(TextID id) { SetInfoString(GetText(id)); }

// ------------------------------------------------------------- selection

void Menu::MoveFocus(MenuItem* from, MenuItem* to) {
    if (from != nullptr) from->m_Flags &= ~kHasFocus;
    if (to != nullptr) {
        // When both arguments are the same item, the flag has just been cleared above, so its
        // control is reset again.
        if (!(to->m_Flags & kHasFocus)) to->ResetControl();
        to->m_Flags |= kHasFocus;
    }
}

// Selects the item, or the nearest available one beyond it in the given direction, without
// wrapping. With A and D available and B and C not, asking for B gives D going forward and A going
// backward.
void Menu::SelectSearching(MenuItem* item, bool forward) {
    if (item == nullptr) {
        m_pSelected = nullptr;
        return;
    }
    MenuItem* target = item;
    // With kRestOnUnavailable the selection may stand on an unavailable item, and no search is
    // made.
    if (!target->Available() && !(m_Options & kRestOnUnavailable)) {
        // The first available item from there on, in the search's direction.
        target = nullptr;
        for (MenuItem* it = forward ? item->m_pNext : item->m_pPrevious; it != nullptr;
             it = forward ? it->m_pNext : it->m_pPrevious)
            if (it->Available()) {
                target = it;
                break;
            }
        // Nothing available that way, or only the item already selected: selection and cursor stay
        // as they are.
        if (target == nullptr || target == m_pSelected) return;
    }
    MenuItem* previous = m_pSelected;
    m_pSelected = target;
    m_Cursor.Update(previous, target);
}

void Menu::SetSelected(MenuItem* item) { SelectSearching(item, true); }
void Menu::SetSelectedBackwards(MenuItem* item) { SelectSearching(item, false); }

void Menu::UpdateCursor() {
    if (m_pSelected != nullptr) m_Cursor.MoveTo(m_Cursor.Item(), m_pSelected, 0);
}

void Menu::HideCursor() { m_Cursor.SetFlag(MenuGraphic::kHidden); }

// The selection may have changed while the cursor was hidden, so it is placed again.
void Menu::ShowCursor() {
    m_Cursor.RemoveFlag(MenuGraphic::kHidden);
    UpdateCursor();
}

// Moves the window one shown item down when the selection stands on its last item, just before the
// cursor steps on. With 6 items, a window of 4 and the top at 0, a selection at 3 makes item 1 the
// top.
void Menu::CheckForScrollUp() {
    if (m_WindowLines >= m_ItemCount || m_pTopItem == nullptr || LastDisplayedItem() != m_pSelected) return;
    const bool wrap = (m_Options & kWrap) != 0;
    for (int guard = 0; guard < m_ItemCount; ++guard) {
        // At the list's end without wrap there is nothing below to bring into view.
        if (m_pSelected->m_pNext == nullptr && !wrap) return;
        MenuItem* next = Step(*this, m_pTopItem, true, wrap);
        if (next == nullptr) return;
        m_pTopItem = next;
        // Hidden items take no line, so the top passes over them until it rests on an available
        // one.
        if (!(m_Options & kHideUnavailable) || m_pTopItem->Available()) return;
    }
}

// The mirror of CheckForScrollUp: it acts when the selection is the window's top item. With both
// at item 2, the top becomes 1 and the cursor can then step up to it.
void Menu::CheckForScrollDown() {
    if (m_WindowLines >= m_ItemCount || m_pTopItem == nullptr || m_pSelected != m_pTopItem) return;
    const bool wrap = (m_Options & kWrap) != 0;
    for (int guard = 0; guard < m_ItemCount; ++guard) {
        MenuItem* previous = Step(*this, m_pTopItem, false, wrap);
        if (previous == nullptr) return;
        m_pTopItem = previous;
        if (!(m_Options & kHideUnavailable) || m_pTopItem->Available()) return;
    }
}

namespace {

// One cursor move down (forward) or up over the menu's items.
void MoveCursor(Menu& menu, bool forward) {
    MenuItem* start = menu.m_pSelected;
    if (start == nullptr) return;
    const bool wrap = (menu.m_Options & Menu::kWrap) != 0;
    const bool hide = (menu.m_Options & Menu::kHideUnavailable) != 0;
    // Hidden items cannot be rested on, so with no wrap the way ahead is checked before focus or
    // window change. If nothing there is available, only the sound plays.
    if (hide && !wrap) {
        bool any = false;
        for (MenuItem* it = forward ? start->m_pNext : start->m_pPrevious; it != nullptr;
             it = forward ? it->m_pNext : it->m_pPrevious)
            any = any || it->Available();
        if (!any) {
            MenuItem::TriggerSFX(3);
            return;
        }
    }
    // Kept so that a move which finds nowhere to rest leaves the window as it was.
    MenuItem* const savedTop = menu.m_pTopItem;
    MenuItem* item = start;
    for (int guard = 0; guard <= menu.ItemCount(); ++guard) {
        // The window scrolls before the step, while the selection still stands at the window's
        // edge; the scroll tests compare against it.
        if (menu.m_WindowLines != 0) forward ? menu.CheckForScrollUp() : menu.CheckForScrollDown();
        MenuItem* next = Step(menu, item, forward, wrap);
        if (next == nullptr) {
            menu.m_pSelected = start;
            menu.m_pTopItem = savedTop;
            MenuItem::TriggerSFX(3);
            return;
        }
        item->m_Flags &= ~MenuItem::kHasFocus;
        if (!(next->m_Flags & MenuItem::kHasFocus)) next->ResetControl();
        next->m_Flags |= MenuItem::kHasFocus;
        item = next;
        // Sound 3 also marks the refusals above; here it means the walk came full circle to where
        // it started.
        MenuItem::TriggerSFX(item == start ? 3 : 1);
        // An unavailable item is passed over: from A, with B unavailable, one press down lands on
        // C.
        if (item->Available() || (menu.m_Options & Menu::kRestOnUnavailable)) {
            if (item != start) {
                // The direction is handed on, though the item has already passed the same
                // availability test and is taken as it is.
                forward ? menu.SetSelected(item) : menu.SetSelectedBackwards(item);
                kvoPrintf("Menu: cursor %d item %d blank %lu\n", menu.m_MenuTitleId, menu.GetItemPositionInMenu(item),
                          Blank());
            } else {
                // A full circle counts as no move, so the scrolling done on the way is undone.
                menu.m_pTopItem = savedTop;
                menu.m_pSelected = start;
            }
            return;
        }
    }
}

}  // namespace

void Menu::CursorDown() { MoveCursor(*this, true); }
void Menu::CursorUp() { MoveCursor(*this, false); }

// ------------------------------------------------------------------ keys

std::uint16_t Menu::GetAggregateKeys(ControllerTable& pads) {
    // Merges the keys of all devices, so a press on one pad counts as a press for the menu.
    // Without a control the result is 0.
    std::uint16_t keys = 0;
    if (m_pControl != nullptr)
        for (int i = 0; i < ControllerTable::kDevices; ++i) keys = std::uint16_t(keys | m_pControl->ReadKeys(pads[i]));
    return keys;
}

std::uint16_t Menu::GetKeys(ControllerTable& pads) {
    // kAllControllers lets every pad drive the menu; otherwise only the one in m_ControllerId
    // does.
    if (m_Options & kAllControllers) return GetAggregateKeys(pads);
    return m_pControl != nullptr ? m_pControl->ReadKeys(pads[m_ControllerId]) : 0;
}

int Menu::FindFirstActiveController() { return ::FindFirstActiveController(); }

// The menu keeps its pad as long as that one has a type. When it has gone, the first active pad
// takes over, and with none active nothing changes.
void Menu::ClaimActiveController() {
    const int first = FindFirstActiveController();
    if (const LocalPadDevice* pad = gController[m_ControllerId]; pad != nullptr && pad->m_Type != 0) return;
    if (first >= 0) SetControllerID(std::uint8_t(first));
}

void Menu::ProcessMenu(ControllerTable& pads) {
    // Counts calls, not time: a delay of 10 ignores ten calls, and the eleventh reads the pads.
    // The legend waits as well.
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    // The legend answers to every pad and is processed even when the menu is not editable.
    if (m_StreamNumber == 0) m_Legend.Process(GetAggregateKeys(pads));
    if (!IsEditable()) return;
    if (!m_IsOutGame) ClaimActiveController();
    const std::uint16_t keys = GetKeys(pads);
    // Back closes the menu, except at the root of stream 0.
    if ((keys & MenuItemControl::MenuKeyBack) && m_BackMode == 0 && (m_StreamNumber != 0 || mStackPtr[0] > 0)) {
        // Set at once, so that a second Back before the posted close has run cannot post another.
        m_State = kClosing;
        TriggerCloseTransition(false);
        PostClose(this, true, true);
        return;
    }
    if ((keys & MenuItemControl::MenuKeyGotoNextMenu) && m_pNextMenu != nullptr) {
        TriggerCloseTransition(true);
        PostOpen(m_pNextMenu, true, true);
        // The menu stays active until the next one opens, so the delay keeps further presses out
        // meanwhile.
        m_InputDelay = m_TransitionFrames;
        return;
    }
    if (keys & MenuItemControl::MenuKeyUp) CursorUp();
    if (keys & MenuItemControl::MenuKeyDown) CursorDown();
    // Runs after the cursor moves, so a Select in the same frame acts on the newly selected item.
    if (m_pSelected != nullptr && m_State != kClosing) m_pSelected->Execute(pads);
}

// Runs when this menu is an item in its parent. Select plays the parent's closing transition and
// posts the open; an unavailable menu only sounds.
void Menu::Execute(ControllerTable& pads) {
    const std::uint16_t keys = ReadParentKeys(pads);
    if (!(keys & MenuItemControl::MenuKeySelect)) return;
    if (!Available()) {
        TriggerSFX(3);
        return;
    }
    if (m_pParent != nullptr) {
        m_pParent->LogSelect(this);
        m_pParent->TriggerCloseTransition(true);
    }
    PostOpen(this, true, true);
}

void Menu::ProcessPossibleIdleState() {
    // More than 30 seconds of frames, which at 60 a second is over 1800. The count starts again
    // even in game or without a hook.
    if (ms_RootIdleFrames > 30u * unsigned(FramesPerSecond)) {
        if (m_IsOutGame && ms_IdleQuit != nullptr) ms_IdleQuit();
        ms_RootIdleFrames = 0;
    }
}

// ----------------------------------------------------------- transitions

MenuAnimStream* Menu::FindTransition(const char* name) {
    // A name that does not resolve gives null, which the other transition code takes as no
    // transition.
    auto* graphic = static_cast<MenuGraphic*>(mMenuReferences.ResolveReference(name, kMenuGraphicReference));
    if (graphic == nullptr) return nullptr;
    if (graphic->m_pStream != nullptr) return graphic->m_pStream;
    // A movie's stream stands on the placement it animates.
    std::vector<MenuGraphic*> todo{graphic};
    // Breadth first, so the stream nearest the top wins. The loop uses an index because push_back
    // may move the vector's storage.
    for (std::size_t i = 0; i < todo.size(); ++i) {
        if (todo[i]->m_pStream != nullptr) return todo[i]->m_pStream;
        if (auto* list = dynamic_cast<MenuGraphicList*>(todo[i]))
            for (MenuGraphic* child : list->Children()) todo.push_back(child);
    }
    return nullptr;
}

namespace {
std::uint8_t StreamFrames(const MenuAnimStream* stream) {
    // Capped to fit eight bits: a stream of 300 frames counts as 255, and a missing one as 0.
    return stream ? static_cast<std::uint8_t>(std::min<unsigned>(stream->Size(), 255)) : 0;
}
}  // namespace

void Menu::SetInTransition(const char* name) {
    m_pInTransition = FindTransition(name);
    // One length serves both directions, the longer of the two: 20 frames in and 30 out give 30,
    // so the input delay covers either.
    m_TransitionFrames = std::max(StreamFrames(m_pInTransition), StreamFrames(m_pOutTransition));
}

void Menu::SetOutTransition(const char* name) {
    m_pOutTransition = FindTransition(name);
    m_TransitionFrames = std::max(StreamFrames(m_pInTransition), StreamFrames(m_pOutTransition));
}

void Menu::SetLegendTransition(const char* name) { m_pLegendTransition = FindTransition(name); }

// Plays the whole stream on one graphic, backwards if asked. A null or empty stream adds no
// animation.
void Menu::PlayTransition(MenuGraphic& graphic, MenuAnimStream* stream, bool backwards) {
    if (stream == nullptr || stream->Size() == 0) return;
    auto* anim = new MenuTriggerAnim(&graphic, 0, std::uint16_t(stream->Size()), stream);
    if (backwards) anim->SetFlags(kAnimReversed);
    mAnimManager.Add(anim);
}

void Menu::ShowTitleSquare(bool opening) {
    auto* square = dynamic_cast<MenuGraphicList*>(mGeneralSymbols.FindLabelled("title_square"));
    MenuGraphic* g = square ? static_cast<MenuGraphic*>(square) : mGeneralSymbols.FindLabelled("title_square");
    if (g == nullptr) return;
    // A menu without a title hides the square, which all menus of stream 0 share.
    if (m_MenuTitleId == kEmptyText) {
        g->SetFlag(MenuGraphic::kHidden);
        return;
    }
    g->RemoveFlag(MenuGraphic::kHidden);
    // When opening, the square starts to the left by the title's width and two of its own: 0.10
    // with a title of 0.30 and a square of 0.05 gives -0.30. When closing it starts at the title's
    // place.
    const float x = opening ? mTitleFormatString.m_Position.x - m_Title.Width() - 2.0f * g->Width()
                            : mTitleFormatString.m_Position.x;
    g->SetPosition(x, g->m_Position.y);
    if (const unsigned length = g->AnimLen(); length > 0) g->Trigger(this, 0);
}

// Going forward plays the in transition; coming back from a child plays the out transition in
// reverse, undoing how this menu left.
void Menu::TriggerOpenTransition(bool forward) {
    // Has to come first: it drops what is left of the last transition, and would drop the new
    // animations if it ran after them.
    mAnimManager.KillAll();
    m_Legend.Layout();
    if (m_StreamNumber == 0) {
        if (m_SectionTitleId != 0 && !mIsSectionTitleLocked) {
            mSectionTitleString.SetText(m_SectionTitleId);
            mSectionTitleString.Setup();
        }
        ShowTitleSquare(true);
        if (m_MenuTitleId != kEmptyText) m_Title.RemoveFlag(MenuGraphic::kHidden);
    }
    m_Graphics.Reset();
    if (forward) {
        PlayTransition(m_Symbols, m_pInTransition, false);
        PlayTransition(m_Graphics, m_pInTransition, false);
    } else {
        PlayTransition(m_Symbols, m_pOutTransition, true);
        PlayTransition(m_Graphics, m_pOutTransition, true);
    }
    PlayTransition(m_Legend, m_pLegendTransition, true);
    if (m_pSelected == nullptr) SetSelected(FirstDisplayedItem());
    mAnimManager.Add(new MenuControlAnim(this, m_TransitionFrames, 1, MenuControlAnim::kReselect));
    // Alpha runs from 0 to 0, which keeps the cursor unseen while the items move.
    if (m_TransitionFrames != 0)
        mAnimManager.Add(new MenuAlphaAnim(&m_Cursor, 0, m_TransitionFrames, 0, 0, 1));
    m_InputDelay = m_TransitionFrames;
}

// Mirrors the open: going deeper plays the out transition, and backing out plays the in transition
// in reverse.
void Menu::TriggerCloseTransition(bool forward) {
    if (m_StreamNumber == 0 && m_MenuTitleId != kEmptyText) {
        m_Title.SetFlag(MenuGraphic::kHidden);
        ShowTitleSquare(false);
    }
    if (forward) {
        PlayTransition(m_Symbols, m_pOutTransition, false);
        PlayTransition(m_Graphics, m_pOutTransition, false);
    } else {
        PlayTransition(m_Symbols, m_pInTransition, true);
        PlayTransition(m_Graphics, m_pInTransition, true);
    }
    PlayTransition(m_Legend, m_pLegendTransition, false);
    if (m_TransitionFrames != 0)
        mAnimManager.Add(new MenuAlphaAnim(&m_Cursor, 0, m_TransitionFrames, 0, 0, 1));
}

// Only queues the open. ProcessMenuStreams advances the queue, so the current menu can finish its
// closing transition first; without afterTransition the delay is 0.
void Menu::PostOpen(Menu* target, bool afterTransition, bool playSound) {
    if (target == nullptr) return;
    if (target->m_pParent != nullptr) target->m_StreamNumber = target->m_pParent->m_StreamNumber;
    Menu* current = CurrentMenu[m_StreamNumber];
    if (current != nullptr) current->m_InputDelay = current->m_TransitionFrames;
    // A menu opening in another stream also holds back stream 0, so one press does not act in
    // both.
    if (m_StreamNumber != 0 && CurrentMenu[0] != nullptr) CurrentMenu[0]->m_InputDelay = CurrentMenu[0]->m_TransitionFrames;
    // An empty stream has no transition of its own to wait for, so stream 0's menu sets the time.
    Menu* timing = current != nullptr ? current : CurrentMenu[0];
    const std::uint16_t delay = afterTransition && timing != nullptr ? timing->m_TransitionFrames : 0;
    mStaticAnimManager.Add(new MenuControlAnim(target, delay, 1, MenuControlAnim::kOpen));
    if (playSound) TriggerSFX(4);
}

void Menu::PostClose(Menu* target, bool afterTransition, bool playSound) {
    if (target == nullptr) return;
    Menu* current = CurrentMenu[m_StreamNumber];
    if (current != nullptr) current->m_InputDelay = current->m_TransitionFrames;
    Menu* timing = current != nullptr ? current : CurrentMenu[0];
    const std::uint16_t delay = afterTransition && timing != nullptr ? timing->m_TransitionFrames : 0;
    mStaticAnimManager.Add(new MenuControlAnim(target, delay, 1, MenuControlAnim::kClose));
    if (playSound) TriggerSFX(5);
    // Covers a menu that closes itself without being its stream's current one.
    if (target == this) m_InputDelay = m_TransitionFrames;
}

// Queues the clearing for after the current menu's transition, without a sound.
void Menu::PostClearStream(Menu* target) {
    if (target == nullptr) return;
    Menu* current = CurrentMenu[m_StreamNumber];
    const std::uint16_t delay = current != nullptr ? current->m_TransitionFrames : 0;
    if (current != nullptr) current->m_InputDelay = current->m_TransitionFrames;
    mStaticAnimManager.Add(new MenuControlAnim(target, delay, 1, MenuControlAnim::kClearStream));
}

void Menu::Open() {
    DeSelect();
    m_InputDelay = m_TransitionFrames;
    NonConfirmedOpen();
}

// The steps depend on each other: the stack before the legend, which asks for the bottom menu, and
// Setup before Format, which measures with the layout's values.
void Menu::NonConfirmedOpen() {
    // Taken before the push, because PushMenu picks the stack by this number.
    if (m_pParent != nullptr) m_StreamNumber = m_pParent->m_StreamNumber;
    if (m_IsOutGame && m_StreamNumber == 0) ResetMenuVRAM();
    // A full stream keeps the menu closed.
    if (!PushMenu(this)) return;
    if (m_pParent != nullptr) m_pParent->CloseViewPort();
    OpenViewPort();
    // The pad that drove the parent goes on to drive the child.
    if (m_pParent != nullptr) SetControllerID(m_pParent->m_ControllerId);
    Setup();
    Format();
    CreateLegend();
    TriggerOpenTransition(true);
    m_State = kActive;
    char title[64];
    TitleAscii(title, sizeof title);
    kvoPrintf("Menu: open %d \"%s\" stream %d blank %lu\n", m_MenuTitleId, title, m_StreamNumber, Blank());
    // Called last, so the callback finds the menu set up, active and on the stack.
    if (m_OnOpen != nullptr) m_OnOpen(this);
}

void Menu::Close() {
    if (m_pSelected != nullptr) m_pSelected->DeSelect();
    m_pSelected = nullptr;
    // The port holds pointers to this menu's lists, so they are dropped before the menu exits.
    if (ViewPort* port = GetViewPort()) port->Graphics().Reset();
    NonConfirmedClose();
}

void Menu::NonConfirmedClose() {
    const int stream = m_StreamNumber;
    // Only the top menu is popped; one further down just leaves the display.
    if (CurrentMenu[stream] == this) PopMenu();
    else RemoveFromDisplayList(stream, this);
    kvoPrintf("Menu: close %d stream %d blank %lu\n", m_MenuTitleId, stream, Blank());
    if (m_OnClose != nullptr) m_OnClose(this);
    Exit();
    CloseViewPort();
    // The parent comes back with its reverse transition, unless a stack is being cleared and the
    // menus between should not play theirs.
    if (!m_bClearMenuStackNoReOpen && m_pParent != nullptr) m_pParent->ReOpen();
}

// There is no Setup here, so the layout, items and selection are still those from before the child
// opened.
void Menu::ReOpen() {
    if (m_IsOutGame && m_StreamNumber == 0) ResetMenuVRAM();
    TriggerOpenTransition(false);
    m_InputDelay = m_TransitionFrames;
}

// Empties what an open fills in and leaves the items alone, so the menu can be opened again.
void Menu::Exit() {
    m_State = kExited;
    mAnimManager.KillAll();
    m_Cursor.Reset();
    // The cursor is set again when the menu next opens; until then it
    // holds no symbol (symbols may go with the menu resources).
    m_Cursor.Instance().Reset();
    m_Cursor.Instance().m_Instance.SetGraphic(nullptr);
    m_Legend.Clear();
    m_Symbols.Reset();
    m_Title.Reset();
    m_Title.RemoveFlag(MenuGraphic::kLowerCase);
    m_ExtraSymbols.Reset();
    // A child only borrows the port, so deleting it is left to the menu without a parent.
    if (m_pParent == nullptr) DeleteViewPort();
}

void Menu::UsePlayer2Cursor() {
    // Stored as well as set, because ReadXml sets the cursor from this name on each open.
    m_pCursorName = "cursorp2";
    m_Cursor.Set(m_pCursorName);
}

// --------------------------------------------------------------- streams

void Menu::AddToDisplayList(int stream, Menu* menu) {
    // A menu is on a stream's display once: a root set up again (the in-game
    // menus' enter after their install) would otherwise stay drawn under
    // the menus opened over it.
    if (stream < 0 || stream >= kStreams || menu == nullptr || IsOnDisplay(stream, menu)) return;
    s_DisplayLists[stream].push_back(menu);
}

void Menu::RemoveFromDisplayList(int stream, Menu* menu) {
    if (stream < 0 || stream >= kStreams) return;
    auto& list = s_DisplayLists[stream];
    const auto at = std::find(list.begin(), list.end(), menu);
    if (at != list.end()) list.erase(at);
}

bool Menu::IsOnDisplay(int stream, const Menu* menu) {
    if (stream < 0 || stream >= kStreams) return false;
    const auto& list = s_DisplayLists[stream];
    return std::find(list.begin(), list.end(), menu) != list.end();
}

// Makes the menu the only live entry of its stream, without running Setup or an opening
// transition; SetRootMenu adds those. A stream number out of range falls back to 0.
void Menu::ResetStream(Menu* root) {
    if (root == nullptr) return;
    const int s = root->m_StreamNumber < kStreams ? root->m_StreamNumber : 0;
    mStackPtr[s] = 0;
    mStack[s][0] = root;
    CurrentMenu[s] = root;
    AddToDisplayList(s, root);
    root->m_State = kActive;
    // Turns off Back and its legend entry, as a root has nothing beneath it.
    root->m_BackMode = 1;
    root->m_InputDelay = root->m_TransitionFrames;
    root->OpenViewPort();
}

// Uses this menu's stream, not the argument's. Slot 0 belongs to the root from ResetStream: a
// first push on an empty stream lands in slot 1, and popping it leaves no current menu.
bool Menu::PushMenu(Menu* menu) {
    const int s = m_StreamNumber < kStreams ? m_StreamNumber : 0;
    if (menu == nullptr) return false;
    // With a stack size of 8 the top index may reach 7; a push beyond that is refused and changes
    // nothing.
    if (mStackPtr[s] + 1 >= kStackSize) {
        kvoPrintf("Menu: stream %d holds %d menus: %d is not opened\n", s, kStackSize, menu->m_MenuTitleId);
        return false;
    }
    // Only the top of the stack is drawn, so the covered menu leaves the display.
    if (CurrentMenu[s] != nullptr) RemoveFromDisplayList(s, CurrentMenu[s]);
    mStack[s][++mStackPtr[s]] = menu;
    CurrentMenu[s] = menu;
    AddToDisplayList(s, menu);
    return true;
}

// Pops whatever is on top of this menu's stream, which need not be this menu, and returns the menu
// uncovered, or null when the stream is empty.
Menu* Menu::PopMenu() {
    const int s = m_StreamNumber < kStreams ? m_StreamNumber : 0;
    if (CurrentMenu[s] != nullptr) RemoveFromDisplayList(s, CurrentMenu[s]);
    if (mStackPtr[s] > 0) {
        mStack[s][mStackPtr[s]] = nullptr;
        --mStackPtr[s];
        CurrentMenu[s] = mStack[s][mStackPtr[s]];
    } else {
        mStack[s][0] = nullptr;
        CurrentMenu[s] = nullptr;
    }
    if (CurrentMenu[s] != nullptr && !IsOnDisplay(s, CurrentMenu[s])) AddToDisplayList(s, CurrentMenu[s]);
    return CurrentMenu[s];
}

void Menu::ClearStream(std::uint8_t stream) {
    if (stream >= kStreams) return;
    mStackPtr[stream] = 0;
    CurrentMenu[stream] = nullptr;
    std::vector<Menu*> list;
    // Taken out as a whole first, so nothing the loop calls can change the list while it is
    // walked.
    list.swap(s_DisplayLists[stream]);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i == 0) list[i]->CloseViewPort();
        // Only menus caught while closing are exited here; CloseStream exits the stacked ones
        // before it comes to this.
        if (list[i]->m_State == kClosing) list[i]->Exit();
    }
    for (Menu*& m : mStack[stream]) m = nullptr;
}

// Exits the stacked menus from the top down. It does not go through Close, so no close callback
// runs and no parent reopens. It relies on each menu's stream number matching the stream it sits
// in, as PopMenu works by that number.
void Menu::CloseStream(std::uint8_t stream) {
    if (stream >= kStreams) return;
    while (mStackPtr[stream] > 0 && CurrentMenu[stream] != nullptr) {
        CurrentMenu[stream]->Exit();
        CurrentMenu[stream]->PopMenu();
    }
    if (mStack[stream][0] != nullptr) mStack[stream][0]->Exit();
    ClearStream(stream);
}

// Starts the menus afresh from a new root. Null leaves all streams without a current menu.
void Menu::SetRootMenu(Menu* root) {
    mRootMenu = root;
    for (int s = 1; s < kStreams; ++s) {
        CurrentMenu[s] = nullptr;
        mStackPtr[s] = 0;
    }
    mMenuState = 0;
    if (root == nullptr) {
        CurrentMenu[0] = nullptr;
        mStackPtr[0] = 0;
        return;
    }
    root->m_StreamNumber = 0;
    // Must come before CreateLegend, which leaves out Back only when the root is already at the
    // bottom of the stack.
    ResetStream(root);
    // The root opens as every screen does: its layout, legend and
    // transition.
    root->Setup();
    root->Format();
    root->CreateLegend();
    root->TriggerOpenTransition(true);
    root->m_State = kActive;
    char title[64];
    root->TitleAscii(title, sizeof title);
    kvoPrintf("Menu: open %d \"%s\" stream 0 blank %lu\n", root->m_MenuTitleId, title, Blank());
}

void Menu::ProcessMenuStreams(ControllerTable& pads) {
    // Posted opens and closes come first, so a menu that opens now is already the current one
    // below.
    mStaticAnimManager.Update();
    if (ms_LobbyProcessPolledEvents != nullptr) ms_LobbyProcessPolledEvents();
    UpdateOnlineAlert();
    bool input = false;
    for (int s = 0; s < kStreams; ++s) {
        if (CurrentMenu[s] == nullptr) continue;
        CurrentMenu[s]->ProcessMenu(pads);
        // Read again, because processing a menu can change which one is current.
        Menu* current = CurrentMenu[s];
        if (current != nullptr && current->m_pControl != nullptr &&
            current->m_pControl->ReadKeys(pads[current->m_ControllerId]) != 0)
            input = true;
    }
    ms_InactivityFrames = input ? 0 : ms_InactivityFrames + 1;
    // Reports once; the flag stays set until it is cleared elsewhere.
    if (ms_InactivityFrames >= gInactivityLimit && !gInactivityQuit) {
        kvoPrintf("Menu: %u frames without input: the inactivity limit is reached\n", ms_InactivityFrames);
        gInactivityQuit = 1;
    }
    // Unlike the count above, this one looks at every pad through the root's control. Without a
    // root it simply runs on.
    if (mRootMenu != nullptr && mRootMenu->GetAggregateKeys(pads) != 0) ms_RootIdleFrames = 0;
    else ++ms_RootIdleFrames;
    // Requests wait until the streams have run, so the stack is not unwound under a menu that is
    // still processing. Each handler resets the state, so one call serves one request.
    if (mMenuState == 1) ResetMenus();
    if (mMenuState == 3) ClearToRequestedMenu();
    if (mMenuState == 4) ReturnToCompetitionMenu();
    if (ms_LobbyUpdatePollRequest != nullptr) ms_LobbyUpdatePollRequest();
}

void Menu::DisplayMenus() {
    for (auto& list : s_DisplayLists) {
        // A copy, since an open or close during the walk would change the list and break the
        // iteration.
        const std::vector<Menu*> menus = list;
        for (Menu* m : menus) m->DisplayMenu();
    }
    // Animations step in a second pass, after all menus have been displayed, so the streams
    // advance together.
    for (auto& list : s_DisplayLists) {
        const std::vector<Menu*> menus = list;
        for (Menu* m : menus) m->mAnimManager.Update();
    }
}

namespace {

// Closes the top of stream 0 until the test holds or only a root is left;
// false when it stopped at the root without the test holding.
template <class Test>
bool UnwindStream0(Test holds) {
    // The top is tested before it is closed, so it can be the match itself: with root, A and B and
    // a test for A, only B is closed. The guard bounds the loop by the stack's size.
    for (int guard = 0; guard < Menu::kStackSize && Menu::CurrentMenu[0] != nullptr; ++guard) {
        Menu* top = Menu::CurrentMenu[0];
        if (holds(top)) return true;
        if (Menu::mStackPtr[0] == 0) return false;
        top->Close();
        if (Menu::CurrentMenu[0] == top) Menu::CurrentMenu[0]->PopMenu();  // a Close that did not pop
    }
    return Menu::CurrentMenu[0] != nullptr && holds(Menu::CurrentMenu[0]);
}

}  // namespace

void Menu::ResetMenus() {
    // If mRootMenu is not in the stack, the unwinding stops at the bottom menu, which then becomes
    // current.
    UnwindStream0([](Menu* m) { return m == mRootMenu; });
    mMenuState = 0;
    CurrentMenu[0] = mStack[0][mStackPtr[0]];
}

void Menu::ClearToRequestedMenu() {
    const TextID target = m_ClearToMenuTextId;
    if (!UnwindStream0([target](Menu* m) { return m->m_TitleId == target; }))
        kvoPrintf("Menu: no menu %d in stream 0: cleared to the root\n", target);
    mMenuState = 0;
    // Cleared only after the unwinding, because each Close on the way reads it.
    m_bClearMenuStackNoReOpen = false;
    CurrentMenu[0] = mStack[0][mStackPtr[0]];
}

void Menu::ReturnToCompetitionMenu() {
    const bool found = UnwindStream0([](Menu* m) {
        // The test also drops the transition that ReOpen starts on each uncovered menu, so the one
        // left on top does not go on playing it.
        m->mAnimManager.KillAll();
        return m->m_TitleId == kMainMenuTitle;
    });
    CurrentMenu[0] = mStack[0][mStackPtr[0]];
    if (CurrentMenu[0] != nullptr) CurrentMenu[0]->mAnimManager.KillAll();
    // The competitions' screens come with the competition menus; without a
    // main menu the stack is back at its root.
    if (!found) kvoPrintf("Menu: no main menu in stream 0: cleared to the root\n");
    mMenuState = 0;
}
