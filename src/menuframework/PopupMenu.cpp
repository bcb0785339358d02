/*
 * Opens, draws and closes menus that lie over their parent, and builds two boxes on that: one that
 * asks for an answer and one that only waits to be dismissed. Opening goes through OpenSetup,
 * which puts the popup on the display list, makes its view port and calls Setup; PushOver then
 * makes it the current menu of its stream. Closing pops the stack and undoes the set-up in
 * CloseCleanup. A popup marked alwaysDisplay is set up once by SetAlwaysDisplay, and opening and
 * closing it then skip the set-up and clean-up.
 */
#include "menuframework/PopupMenu.h"

#include "foundation/XmlNode.h"
#include "menuframework/MenuItemControl.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/View.h"

// Goes to the confirm box's entry with a variable that runs from 0 to 1, so it needs both texts.
// Answer 0 is logged as no and 1 as yes.
TextID gYesNo[2] = {336, 335};

const MenuInfo PopupMenu::m_Info(MenuIds::kPopupMenu, &Menu::m_Info);
const MenuInfo ConfirmPopup::m_Info(MenuIds::kConfirmPopup, &PopupMenu::m_Info);
const MenuInfo NonconfirmBoxPopup::m_Info(MenuIds::kNonconfirmBoxPopup, &PopupMenu::m_Info);

namespace {

constexpr TextID kSelectLegendText = 349;
constexpr TextID kOkText = 37;
constexpr TextID kMessageBoxTitle = 1307;
// The one value of an ok box and of a message box.
const TextID kOkOnly[1] = {kOkText};

unsigned long PopupBlank() { return static_cast<unsigned long>(kvoVBlankCount()); }

// On stream 0 the parent's legend shows only the select entry while a box
// is open.
void SelectOnlyLegend(Menu& popup) {
    // Each box's Exit calls RecreateLegend on the parent, which brings the full legend back.
    Menu* parent = popup.GetParent();
    if (popup.m_StreamNumber != 0 || parent == nullptr) return;
    parent->Legend().Clear();
    parent->Legend().Add(kSelectLegendText, MenuItemControl::MenuKeySelect);
    parent->Legend().Layout();
}

// A box's one entry: the question (or message) and its value.
TextBoxSelectionItem* MakeBoxEntry(Menu& box, MenuVariable* variable, const TextID* texts,
                                   const UnicodeString& message) {
    auto* entry = new TextBoxSelectionItem(box.m_TitleId, box.m_pControl, box.m_IsAvailable, variable, texts);
    // An empty message keeps the title that the entry took from the box's title id.
    if (message.GetLength() > 0) entry->ResetTitle(message);
    return entry;
}

// The WIDTH, HEIGHT, INFOSTRING and FIELDPOS keys of the two boxes.
void ReadBoxValues(PopupMenu& box, const XmlNode* node, MenuString& fieldPos, TextBoxSelectionItem* entry) {
    MenuGraphic::ReadValue(node, "WIDTH", box.m_Width);
    MenuGraphic::ReadValue(node, "HEIGHT", box.m_Height);
    const XmlNode* info = node ? node->SelectSingleNode("INFOSTRING") : nullptr;
    // Without the key the info string goes one line spacing above the item.
    // PopupMenu::ReadDefaultValues has run by now, so m_LineSpacing is the one from this layout.
    if (info == nullptr) {
        box.m_InfoString.Format(box.m_ItemFormat);
        box.m_InfoString.SetPosition(box.m_ItemFormat.m_Position.x, box.m_ItemFormat.m_Position.y - box.m_LineSpacing);
        box.m_InfoString.m_Font = 2;
        box.m_InfoString.SetFlag(MenuGraphic::kRefresh);
    }
    if (const XmlNode* field = node ? node->SelectSingleNode("FIELDPOS") : nullptr) {
        // The position is kept in the box as well as given to the entry, because formatting during
        // the opening replaces the entry's own and OpenAsBox puts it back.
        fieldPos.Read(field);
        if (entry != nullptr) entry->GetValueString().SetPosition(fieldPos.m_Position);
    }
}

}  // namespace

// ------------------------------------------------------------- PopupMenu

PopupMenu::PopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, const char* layoutName)
    : Menu(title, control, isAvailable, layoutName) {
    ConstructPopup();
}

PopupMenu::PopupMenu(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                     const char* layoutName)
    : Menu(title, control, isAvailable, layoutName) {
    ConstructPopup();
}

// Window position and size are fractions that OpenViewPort scales by 512: x 0.125 becomes 64, y
// 0.375 becomes 192 and the width 0.5 becomes 256.
void PopupMenu::ConstructPopup() {
    SetInfo(&m_Info);
    m_WindowX = 0.125f, m_WindowY = 0.375f;
    m_Width = 0.5f, m_Height = 0.5f;
    m_ItemFormat.SetPosition(0.3515625f, 0.09765625f);
    m_SelectionWidth = 0.01f;
}

void PopupMenu::ReadDefaultValues(const XmlNode* node) {
    const auto child = [node](const char* key) { return node ? node->SelectSingleNode(key) : nullptr; };
    // START has to be read first: the fallback places of the info and confirm strings and the line
    // spacing are all worked out from m_ItemFormat.
    if (const XmlNode* start = child("START")) m_ItemFormat.Read(start);
    if (const XmlNode* s = child("INFOSTRING")) {
        m_InfoString.Read(s);
    } else {
        m_InfoString.Format(m_ItemFormat);
        m_InfoString.SetPosition(m_ItemFormat.m_Position.x, m_ItemFormat.m_Position.y - m_LineSpacing);
        m_InfoString.SetFlag(MenuGraphic::kRefresh);
    }
    if (const XmlNode* s = child("CONFIRMPOS")) {
        m_ConfirmString.Read(s);
        m_Flags |= kConfirmPos;
    } else {
        m_ConfirmString.m_Position = m_ItemFormat.m_Position;
        m_ConfirmString.SetFlag(MenuGraphic::kRefresh);
    }
    if (const XmlNode* s = child("SELECTIONWIDTH")) {
        NDCPoint p;
        p.Read(s);
        m_SelectionWidth = p.x;
    }
    NDCPoint spacing(0.0f, 0.0f);
    if (const XmlNode* s = child("SPACING")) spacing.Read(s);
    // SPACING gives the place of the second line, not a distance: a start y of 0.10 and a SPACING
    // y of 0.15 make a line spacing of 0.05.
    m_LineSpacing = spacing.y - m_ItemFormat.m_Position.y;
}

void PopupMenu::PositionPopupWindow() {
    if (positionRelativeToParent && m_pParent != nullptr)
        SetWindowXY(m_pParent->m_WindowX + m_WindowX, m_pParent->m_WindowY + m_WindowY);
}

void PopupMenu::OpenViewPort() {
    // A port that is already there is kept, so opening again makes no second layer. Without a main
    // layer no port is made, and DisplayMenu then draws nothing.
    if (m_pViewPort != nullptr || View::m_instance.GetMainLayer() == nullptr) return;
    auto* port = new ViewPort(View::m_instance, std::int16_t(m_WindowX * 512.0f), std::int16_t(m_WindowY * 512.0f),
                              std::int16_t(m_Width * 512.0f), std::int16_t(m_Height * 512.0f));
    port->SetClearColour(50, 50, 80, 0);
    port->SetClipToScreen(1);
    port->m_Clear = (m_Flags & kClearEnabled) ? 1 : 0;
    View::m_instance.AddRenderLayer(port);
    m_pViewPort = port;
    m_OwnsViewPort = true;
}

// The order matters. The stream comes from the parent before the display list is chosen by it, and
// the window is placed before the view port is made from its position. The open callback runs
// after Setup, so it finds the popup's items in place, and Format comes last to take in what the
// callback changed.
void PopupMenu::OpenSetup(bool forward) {
    if (m_pParent != nullptr) m_StreamNumber = m_pParent->m_StreamNumber;
    Reset();
    AddToDisplayList(m_StreamNumber, this);
    PositionPopupWindow();
    OpenViewPort();
    Setup();
    TriggerOpenTransition(forward);
    if (m_pParent != nullptr) SetControllerID(m_pParent->m_ControllerId);
    if (m_OnOpen != nullptr) m_OnOpen(this);
    Format();
}

void PopupMenu::CloseCleanup() {
    RemoveFromDisplayList(m_StreamNumber, this);
    // The callback runs before Exit, while the items that the boxes delete there still exist.
    if (m_OnClose != nullptr) m_OnClose(this);
    Exit();
    CloseViewPort();
}

// The menu below stays on the stack and on display. mStackPtr is the index of the top entry, so
// the push is refused when the next index would reach kStackSize. OpenSetup has normally listed
// the popup already, and the IsOnDisplay test keeps it from being listed twice.
void PopupMenu::PushOver() {
    const int s = m_StreamNumber < kStreams ? m_StreamNumber : 0;
    if (mStackPtr[s] + 1 >= kStackSize) {
        kvoPrintf("Menu: stream %d holds %d menus: %d is not opened\n", s, kStackSize, m_MenuTitleId);
        return;
    }
    mStack[s][++mStackPtr[s]] = this;
    CurrentMenu[s] = this;
    if (!IsOnDisplay(s, this)) AddToDisplayList(s, this);
}

void PopupMenu::NonConfirmedOpen() {
    if (!alwaysDisplay) OpenSetup(true);
    m_State = kActive;
    PushOver();
    mStaticAnimManager.Add(new MenuControlAnim(this, m_TransitionFrames, 1, MenuControlAnim::kReselect));
    // Runs the cursor's alpha from 0 to 0, which keeps it hidden until the transition is over and
    // the reselect above comes due.
    if (m_TransitionFrames != 0) mAnimManager.Add(new MenuAlphaAnim(&m_Cursor, 0, m_TransitionFrames, 0, 0, 1));
    char title[64];
    TitleAscii(title, sizeof title);
    kvoPrintf("Menu: open %d \"%s\" stream %d blank %lu\n", m_MenuTitleId, title, m_StreamNumber, PopupBlank());
}

void PopupMenu::OpenAsBox(const MenuString& fieldPos, TextBoxSelectionItem* entry) {
    if (!alwaysDisplay) {
        OpenSetup(true);
        // The set-up formatted the entry like the items: its value takes the
        // layout's field format and place again.
        if (entry != nullptr) {
            // A field position of 0, 0 counts as not given, and the value then keeps its own
            // place. The place is read before Format is handed fieldPos, so that it can be set
            // again afterwards.
            const NDCPoint at = fieldPos.m_Position.x != 0.0f || fieldPos.m_Position.y != 0.0f
                                    ? fieldPos.m_Position
                                    : entry->GetValueString().m_Position;
            entry->GetValueString().Format(fieldPos);
            entry->GetValueString().SetPosition(at);
            entry->refresh = 1;
        }
    }
    m_State = kActive;
    PushOver();
    char title[64];
    TitleAscii(title, sizeof title);
    kvoPrintf("Menu: open %d \"%s\" stream %d blank %lu\n", m_MenuTitleId, title, m_StreamNumber, PopupBlank());
}

void PopupMenu::NonConfirmedClose() {
    const int s = m_StreamNumber < kStreams ? m_StreamNumber : 0;
    if (CurrentMenu[s] == this) PopMenu();
    if (!alwaysDisplay) CloseCleanup();
    // CloseCleanup may have deleted the items, so the selection must not outlive it.
    m_pSelected = nullptr;
    kvoPrintf("Menu: close %d stream %d blank %lu\n", m_MenuTitleId, s, PopupBlank());
}

void PopupMenu::Open() {
    DeSelect();
    m_InputDelay = m_TransitionFrames;
    NonConfirmedOpen();
}

void PopupMenu::Close() {
    // The selected item is told before NonConfirmedClose, which can delete it.
    if (m_pSelected != nullptr) m_pSelected->DeSelect();
    Select();
    NonConfirmedClose();
}

void PopupMenu::PopupTransition(bool forward, bool opening) {
    // Four cases share two streams. Opening forward plays the in stream and closing forward the
    // out stream; opening backward plays the out stream reversed, closing backward the in stream
    // reversed. A missing or empty stream means no transition.
    MenuAnimStream* stream = (opening == forward) ? m_pInTransition : m_pOutTransition;
    if (stream == nullptr || stream->Size() == 0) return;
    for (MenuGraphic* g : {static_cast<MenuGraphic*>(&m_Symbols), static_cast<MenuGraphic*>(&m_Graphics)}) {
        auto* anim = new MenuTriggerAnim(g, 0, std::uint16_t(stream->Size()), stream);
        if (!forward) anim->SetFlags(kAnimReversed);
        mAnimManager.Add(anim);
    }
}

void PopupMenu::TriggerOpenTransition(bool forward) { PopupTransition(forward, true); }
void PopupMenu::TriggerCloseTransition(bool forward) { PopupTransition(forward, false); }

void PopupMenu::DisplayMenu() {
    ViewPort* port = GetViewPort();
    if (port == nullptr) return;
    m_Graphics.Reset();
    if (m_InfoString.m_Text.GetLength() > 0) m_Graphics.Add(&m_InfoString);
    MenuGraphicList& out = port->Graphics();
    out.Add(&m_Symbols);
    out.Add(&m_Cursor);
    // The port gets the list itself, so graphics that a derived DisplayMenu adds to m_Graphics
    // after this call are still drawn.
    out.Add(&m_Graphics);
    StandardDisplay(nullptr);
}

void PopupMenu::Execute(ControllerTable& pads) {
    if (!Available()) return;
    const std::uint16_t keys = ReadParentKeys(pads);
    if (keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) TriggerSFX(3);
    if (keys & MenuItemControl::MenuKeySelect) PostOpen(this, true, true);
}

void PopupMenu::PostOpen(Menu* target, bool afterTransition, bool playSound) {
    Menu::PostOpen(target, afterTransition, playSound);
    if (m_State == kActive && target != nullptr && target != this) {
        HideCursor();
        target->ShowCursor();
    }
}

void PopupMenu::PostClose(Menu* target, bool afterTransition, bool playSound) {
    Menu::PostClose(target, afterTransition, playSound);
    // The cursor goes back to the parent only when that parent has a parent of its own.
    if (target != nullptr && target->m_pParent != nullptr && target->m_pParent->m_pParent != nullptr) {
        target->m_pParent->ShowCursor();
        target->HideCursor();
    }
}

// Sets the popup up without pushing it on the stack or making it active. The relative flag is
// cleared before OpenSetup, so the window position is used as it stands and not added to the
// parent's.
void PopupMenu::SetAlwaysDisplay(bool forward) {
    if (alwaysDisplay) return;
    alwaysDisplay = 1;
    positionRelativeToParent = 0;
    OpenSetup(forward);
}

void PopupMenu::SetAlwaysDisplayOff(int delay) {
    if (!alwaysDisplay) return;
    // With a delay only a control animation is queued; the popup stays set up and its flags
    // unchanged until that runs.
    if (delay != 0) {
        mStaticAnimManager.Add(new MenuControlAnim(this, std::uint16_t(delay), 1, MenuControlAnim::kAlwaysDisplayOff));
        return;
    }
    alwaysDisplay = 0;
    positionRelativeToParent = 1;
    CloseCleanup();
}

// ---------------------------------------------------------- ConfirmPopup

ConfirmPopup::ConfirmPopup(TextID title, MenuItemControl* control, Availability isAvailable)
    : PopupMenu(title, control, isAvailable, "DefaultPopupMenu") {
    SetInfo(&m_Info);
    InitDefaults();
}

ConfirmPopup::ConfirmPopup(const UnicodeString& title, MenuItemControl* control, Availability isAvailable)
    : PopupMenu(title, control, isAvailable, "DefaultPopupMenu") {
    SetInfo(&m_Info);
    InitDefaults();
}

// Runs after PopupMenu's constructor, so the window position 0, 0 replaces the one from
// ConstructPopup.
void ConfirmPopup::InitDefaults() {
    showInfoString = useOwnLayout = returnToParentOnYes = returnToParentOnNo = 1;
    m_pXmlName = layoutName = "ConfirmPopup";
    m_WindowX = m_WindowY = 0.0f;
    answer = 0;
    answered = okOnly = 0;
    SetInTransition("fade_in_transition");
    SetOutTransition("fade_out_transition");
}

void ConfirmPopup::SetInfoText(TextID id) {
    infoTextId = id;
    SetInfoString(id);
}

void ConfirmPopup::Setup() {
    SelectOnlyLegend(*this);
    auto* variable = new CyclicMenuVariable;
    // The entry edits answer in place. With okOnly the range is 0 to 0, so there is nothing to
    // choose. The answer is not reset here: the box opens on the value it holds.
    variable->Bind(MenuVariable::kU8, &answer, 0, okOnly ? 0 : 1);
    selectionItem = MakeBoxEntry(*this, variable, okOnly ? kOkOnly : gYesNo, message);
    AddItem(selectionItem);
    if (okOnly) {
        selectionItem->showArrows = 0;
        selectionItem->Update();
    }
    Menu::Setup();
    // The id was kept by SetInfoText so that the text can be put in again once Menu::Setup is
    // done.
    SetInfoText(infoTextId);
    answered = 0;
    m_InfoString.Setup();
    if (useOwnLayout) {
        selectionItem->textBoxLayout = layoutName;
        selectionItem->SetText();
    }
}

void ConfirmPopup::ReadDefaultValues(const XmlNode* node) {
    PopupMenu::ReadDefaultValues(node);
    ReadBoxValues(*this, node, fieldPos, selectionItem);
}

void ConfirmPopup::NonConfirmedOpen() { OpenAsBox(fieldPos, selectionItem); }

void ConfirmPopup::Open() {
    if (m_pParent != nullptr) m_pParent->Cursor().AlphaDown(mAnimManager, 0, m_TransitionFrames, 0);
    PopupMenu::Open();
}

void ConfirmPopup::TriggerOpenTransition(bool forward) {
    // OpenAsBox does not queue the reselect that PopupMenu::NonConfirmedOpen does, so it is queued
    // here.
    if (!alwaysDisplay) mStaticAnimManager.Add(new MenuControlAnim(this, m_TransitionFrames, 1, MenuControlAnim::kReselect));
    PopupMenu::TriggerOpenTransition(forward);
}

void ConfirmPopup::ProcessMenu(ControllerTable& pads) {
    const std::uint16_t keys = GetKeys(pads);
    // Open sets the delay to the transition's length; until it has counted down to zero, one per
    // call, the keys are dropped.
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    if ((keys & MenuItemControl::MenuKeyGotoNextMenu) && mStackPtr[0] > 0) {
        m_State = kClosing;
        answered = 1;
        kvoPrintf("Popup: answer %d %s blank %lu\n", m_MenuTitleId, answer ? "yes" : "no", PopupBlank());
        TriggerCloseTransition(true);
        // Posted without a sound, because the answer picks its own: 4 for yes, 5 for no. The state
        // is kClosing by now, so a second press does not answer again.
        PostClose(this, true, false);
        TriggerSFX(answer != 0 ? 4 : 5);
        return;
    }
    // Back leaves the question unanswered: the owner keeps its screen.
    if ((keys & MenuItemControl::MenuKeyBack) && mStackPtr[0] > 0) {
        // answered stays 0 and answer keeps its value, so an owner has to look at answered before
        // it uses answer.
        m_State = kClosing;
        kvoPrintf("Popup: answer %d no blank %lu\n", m_MenuTitleId, PopupBlank());
        TriggerCloseTransition(true);
        PostClose(this, true, true);
        return;
    }
    if (m_pSelected != nullptr && m_State != kClosing) m_pSelected->Execute(pads);
}

void ConfirmPopup::Close() {
    // InitDefaults sets both flags, so by default either answer selects the parent again once the
    // transition is over.
    if ((returnToParentOnNo && NoSelected()) || (returnToParentOnYes && YesSelected()))
        if (m_pParent != nullptr)
            mStaticAnimManager.Add(new MenuControlAnim(m_pParent, m_TransitionFrames, 1, MenuControlAnim::kReselect));
    PopupMenu::Close();
}

void ConfirmPopup::Exit() {
    Menu::Exit();
    DeleteAllItems();
    // DeleteAllItems has removed the entry, and ReadBoxValues and OpenAsBox test this pointer for
    // null.
    selectionItem = nullptr;
    if (m_pParent != nullptr) m_pParent->RecreateLegend();
}

void ConfirmPopup::DisplayMenu() {
    ViewPort* port = GetViewPort();
    if (port == nullptr) return;
    m_Graphics.Reset();
    port->Graphics().Add(&m_Graphics);
    StandardDisplay(nullptr);
    if (m_InfoString.m_Text.GetLength() > 0 && showInfoString) m_Graphics.Add(&m_InfoString);
}

void ConfirmPopup::SetSelected(MenuItem* item) {
    MenuItem* previous = m_pSelected;
    m_pSelected = item;
    m_Cursor.MoveTo(previous, item, answer);
}

void ConfirmPopup::UpdateCursor() {
    // Same item, new answer: the cursor moves from the item it is on to the place of the present
    // answer.
    if (m_pSelected != nullptr) m_Cursor.MoveTo(m_Cursor.Item(), m_pSelected, answer);
}

void ConfirmPopup::Execute(ControllerTable& pads) {
    const std::uint16_t keys = ReadParentKeys(pads);
    if (!Available()) {
        if (keys & MenuItemControl::MenuKeySelect) TriggerSFX(3);
        return;
    }
    if (keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) TriggerSFX(3);
    if (keys & MenuItemControl::MenuKeySelect) {
        if (m_pParent != nullptr) m_pParent->LogSelect(this);
        // Keeps the menu in front from taking keys until the queued opening runs, after this
        // popup's transition frames.
        if (Menu* current = CurrentMenu[m_StreamNumber]) current->m_InputDelay = current->m_TransitionFrames;
        mStaticAnimManager.Add(new MenuControlAnim(this, m_TransitionFrames, 1, MenuControlAnim::kOpen));
        TriggerSFX(15);
    }
}

// ---------------------------------------------------- NonconfirmBoxPopup

NonconfirmBoxPopup::NonconfirmBoxPopup(TextID title, MenuItemControl* control, Availability isAvailable, bool upper)
    : PopupMenu(title, control, isAvailable, "DefaultPopupMenu"),
      layoutName(upper ? "ConfirmPopupWithMixedCase" : "ConfirmPopup"), upperCase(upper ? 1 : 0) {
    SetInfo(&m_Info);
    m_pXmlName = layoutName;
    m_WindowX = m_WindowY = 0.0f;
    // The window position 0, 0 is meant as it stands, not as an offset from the parent.
    positionRelativeToParent = 0;
    SetInTransition("fade_in_transition");
    SetOutTransition("fade_out_transition");
}

void NonconfirmBoxPopup::SetModifiedString(const UnicodeString& text) {
    message = text;
    if (upperCase) {
        // Capitals first, then the one name that keeps its mixed case: once all is upper case, a
        // single spelling finds it however it was written.
        message.UpperCase();
        UnicodeString proper;
        proper.BuildFromAsciiString("Korvane");
        message.ReplaceAllInstances("KORVANE", proper);
    }
}

void NonconfirmBoxPopup::Setup() {
    auto* variable = new CyclicMenuVariable;
    variable->Bind(MenuVariable::kU8, &value, 0, 0);
    selectionItem = MakeBoxEntry(*this, variable, kOkOnly, message);
    selectionItem->showArrows = 0;
    selectionItem->Update();
    Menu::Setup();
    SelectOnlyLegend(*this);
    HideCursor();
    // Unlike ConfirmPopup, the entry is added after Menu::Setup, so it has to be given its place
    // by hand below.
    AddItem(selectionItem);
    // The entry joined after the layout was read: its place and value
    // position come from it now.
    selectionItem->m_X = m_ItemFormat.m_Position.x;
    selectionItem->m_Y = m_ItemFormat.m_Position.y;
    if (fieldPos.m_Position.x != 0.0f || fieldPos.m_Position.y != 0.0f)
        selectionItem->GetValueString().SetPosition(fieldPos.m_Position);
    closing = 0;
    if (useOwnLayout) {
        selectionItem->textBoxLayout = layoutName;
        selectionItem->SetText();
    }
}

void NonconfirmBoxPopup::ReadDefaultValues(const XmlNode* node) {
    PopupMenu::ReadDefaultValues(node);
    ReadBoxValues(*this, node, fieldPos, selectionItem);
}

void NonconfirmBoxPopup::NonConfirmedOpen() { OpenAsBox(fieldPos, selectionItem); }

void NonconfirmBoxPopup::ProcessMenu(ControllerTable& pads) {
    const std::uint16_t keys = GetKeys(pads);
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    // Either key dismisses the box, as there is no answer to tell apart. Back first moves the
    // selection to the top item.
    if ((keys & MenuItemControl::MenuKeyGotoNextMenu) && mStackPtr[0] > 0) {
        closing = 1;
        m_State = kClosing;
        TriggerCloseTransition(true);
        PostClose(this, true, true);
    } else if ((keys & MenuItemControl::MenuKeyBack) && m_State != kClosing) {
        SetSelected(m_pTopItem);
        closing = 1;
        m_State = kClosing;
        TriggerCloseTransition(true);
        PostClose(this, true, true);
    }
}

void NonconfirmBoxPopup::Exit() {
    Menu::Exit();
    DeleteAllItems();
    selectionItem = nullptr;
    if (m_pParent != nullptr) m_pParent->RecreateLegend();
}

void NonconfirmBoxPopup::DisplayMenu() {
    PopupMenu::DisplayMenu();
    if (m_InfoString.m_Text.GetLength() > 0) m_Graphics.Add(&m_InfoString);
}

void NonconfirmBoxPopup::SetSelected(MenuItem* item) {
    MenuItem* previous = m_pSelected;
    m_pSelected = item;
    m_Cursor.MoveTo(previous, item, value);
}

void NonconfirmBoxPopup::Execute(ControllerTable& pads) {
    // An unavailable box ignores the keys without a sound, where ConfirmPopup plays one on select.
    if (!Available()) return;
    const std::uint16_t keys = ReadParentKeys(pads);
    if (keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) TriggerSFX(3);
    if (keys & MenuItemControl::MenuKeySelect) {
        if (Menu* current = CurrentMenu[m_StreamNumber]) current->m_InputDelay = current->m_TransitionFrames;
        mStaticAnimManager.Add(new MenuControlAnim(this, m_TransitionFrames, 1, MenuControlAnim::kOpen));
        TriggerSFX(15);
    }
}

// ------------------------------------------------------------------ Menu

NonconfirmBoxPopup* Menu::CreateMessagePopup(const UnicodeString& text, bool upperCase) {
    // One box per menu is made on first use and then reused, so upperCase counts only in the call
    // that makes it. The cast needs m_pMessagePopup to hold nothing but a NonconfirmBoxPopup.
    auto* box = static_cast<NonconfirmBoxPopup*>(m_pMessagePopup);
    if (box == nullptr) {
        box = new NonconfirmBoxPopup(kMessageBoxTitle, m_pControl, m_IsAvailable != nullptr ? m_IsAvailable : &TrueFunc,
                                     upperCase);
        box->SetParent(this);
        box->useOwnLayout = 1;
        m_pMessagePopup = box;
    }
    // Setup builds the entry from this message, so a new text shows from the next opening on.
    box->SetModifiedString(text);
    return box;
}
