/*
 * Gives menu entries their title and value strings, their colours and their reaction to keys. When
 * displayed, an item works out its availability, colours its strings to match and hands its title
 * to the caller's list. When executed, it reads the pad of its parent menu through its own key
 * control and answers with a sound or a call-back. The parent menu also decides whether the item
 * counts as current, so most methods check for a missing parent first.
 */
#include "menuframework/MenuItem.h"

#include "foundation/Controller.h"

#include "menuframework/Menu.h"
#include "menuframework/MenuItemControl.h"
#include "menuframework/MenusModuleImports.h"

const MenuInfo MenuItem::m_Info(MenuIds::kMenuItem, nullptr);
const MenuInfo DumbItem::m_Info(MenuIds::kDumbItem, &MenuItem::m_Info);
const MenuInfo FunctionItem::m_Info(MenuIds::kFunctionItem, &MenuItem::m_Info);
const MenuInfo TextItem::m_Info(MenuIds::kTextItem, &MenuItem::m_Info);

// Available() treats a missing call-back as not available, so an entry that is always open needs
// TrueFunc rather than null.
bool TrueFunc(MenuItem*) { return true; }
bool FalseFunc(MenuItem*) { return false; }
bool AvailableInDemo(MenuItem*) { return true; }
bool NotAvailableInDemo(MenuItem*) { return false; }

MenuItem::MenuItem(TextID title, MenuItemControl* control, Availability isAvailable)
    : MenuBase(&m_Info), m_TitleId(title), m_pControl(control), m_IsAvailable(isAvailable) {
    // MenuBase is a virtual base, so the initialiser above is ignored when a derived class is
    // being built. Setting the record in the body works in both cases, and a derived constructor
    // then replaces it with its own.
    SetInfo(&m_Info);
    m_TitleString.SetText(title);
    m_Flags = kEditable | kNoWidestTitle | kDisplayWhenNotAvailable;
}

MenuItem::MenuItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable)
    : MenuBase(&m_Info), m_TitleId(0), m_TitleText(title), m_pControl(control), m_IsAvailable(isAvailable) {
    SetInfo(&m_Info);
    m_TitleString.SetString(title);
    m_Flags = kEditable | kNoWidestTitle | kDisplayWhenNotAvailable;
}

void MenuItem::LowLight(bool lowlight) {
    if (Menu::m_IsOutGame && m_pParent != nullptr) {
        // The menus module's main menu keeps its entries lit; before the
        // module is linked no menu is the main menu.
        const auto* mainInfo = static_cast<const MenuInfo*>(MenusModuleImports::Find("MainMenu::m_Info"));
        const MenuInfo* parentInfo = m_pParent->GetInfo();
        if (mainInfo != nullptr && parentInfo != nullptr &&
            (parentInfo == mainInfo || parentInfo->IsA(mainInfo->GetId())))
            lowlight = false;
    }
    const std::uint8_t c = lowlight ? 0 : 255;
    CXFORM cxf;
    // The alpha is carried over, so that lowlighting changes the colour and not the fade.
    cxf.aMul = m_TitleString.m_Cxf.aMul;
    cxf.rMul = cxf.gMul = cxf.bMul = c;
    m_TitleString.SetColourCXF(&cxf);
    m_ValueString.SetColourCXF(&cxf);
}

void MenuItem::SetAvailableColour(bool available) {
    // For focus-coloured items the transform set here is replaced just below; for the others it
    // stands.
    LowLight(!available);
    if (m_Flags & kFocusColoured) {
        CXFORM cxf;
        const bool editable = IsEditable() || (m_pParent != nullptr && m_pParent->IsEditable());
        // An item that has the focus and can be edited, by itself or through its menu, skips this
        // and gets the plain transform.
        if (!((m_Flags & kHasFocus) && editable)) {
            const std::uint32_t colour =
                MenuGraphic::m_StandardColours.size() > 2 ? MenuGraphic::m_StandardColours[2] : 0x80FFFFFFu;
            // Multiplying by 0 and adding the colour paints the text in that colour whatever its
            // own was. Red is the lowest byte: 0x80112233 adds red 0x33, green 0x22 and blue 0x11,
            // and the top byte is not used.
            cxf.rMul = cxf.gMul = cxf.bMul = 0;
            cxf.rAdd = std::uint8_t(colour & 0xFF);
            cxf.gAdd = std::uint8_t(colour >> 8 & 0xFF);
            cxf.bAdd = std::uint8_t(colour >> 16 & 0xFF);
        }
        m_TitleString.SetColourCXF(&cxf);
        m_ValueString.SetColourCXF(&cxf);
    }
    bool current = false;
    if (m_pParent != nullptr && m_pParent->GetSelected() == this) {
        const int stream = m_pParent->m_StreamNumber;
        // The stream number is checked against kStreams before it indexes CurrentMenu. Only the
        // selected item of the menu that is current on its stream gets alpha 128; the rest get 64.
        current = stream < Menu::kStreams && Menu::CurrentMenu[stream] == m_pParent;
    }
    const unsigned char alpha = current ? 128 : 64;
    m_TitleString.SetAlpha(alpha);
    m_ValueString.SetAlpha(alpha);
}

void MenuItem::Display(MenuGraphicList& list) {
    SetAvailableColour(Available());
    m_TitleString.SetPosition(m_X, m_Y);
    // The list gets a pointer to a member, so the item must outlive its use there. The value
    // string is not added.
    list.Add(&m_TitleString);
}

ViewPort* MenuItem::GetViewPort() { return m_pParent != nullptr ? m_pParent->GetViewPort() : nullptr; }

void MenuItem::Format(MenuString& format) {
    m_TitleString.Format(format);
    m_ValueString.Format(format);
    if (m_TitleString.m_Text.GetLength() > 0) m_TitleString.Setup();
}

const UnicodeString& MenuItem::GetTitleText() {
    // A literal title wins over the text number. The reference may point at m_TitleText, which
    // ResetTitle overwrites.
    return m_TitleText.GetLength() > 0 ? m_TitleText : GetText(m_TitleId);
}

void MenuItem::ResetTitle(const UnicodeString& title) {
    m_TitleText = title;
    // The title string is switched to the empty text before it takes the literal one. m_TitleId
    // keeps its value, so after a reset to an empty title GetTitleText falls back to that number's
    // text.
    m_TitleString.SetText(kEmptyText);
    m_TitleString.SetString(title);
    m_TitleString.Setup();
}

void MenuItem::TriggerSFX(int type) {
    Menu::mStaticAnimManager.Add(new MenuSFXAnim(0, 1, static_cast<MenuSFXType>(type)));
}

void MenuItem::ResetControl() {
    if (m_pControl != nullptr) m_pControl->Reset();
}

std::uint16_t MenuItem::ReadParentKeys(ControllerTable& pads) {
    if (m_pControl == nullptr) return 0;
    // An item without a parent reads controller 0.
    const int id = m_pParent != nullptr ? m_pParent->m_ControllerId : 0;
    return m_pControl->ReadKeys(pads[id]);
}

// ---- The plain items ----

DumbItem::DumbItem(TextID title, MenuItemControl* control, Availability isAvailable)
    : MenuItem(title, control, isAvailable) {
    // m_Info here is the record of DumbItem, which hides the one MenuItem has just set.
    SetInfo(&m_Info);
}

DumbItem::DumbItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable)
    : MenuItem(title, control, isAvailable) {
    SetInfo(&m_Info);
}

void DumbItem::Execute(ControllerTable& pads) {
    // The keys are read even if the item turns out to be available, so a control that counts held
    // keys keeps counting.
    const std::uint16_t keys = ReadParentKeys(pads);
    if (Available()) return;
    if (keys & MenuItemControl::MenuKeySelect) TriggerSFX(3);
}

FunctionItem::FunctionItem(TextID title, MenuItemControl* control, Availability isAvailable, Function function,
                           std::int64_t user)
    : MenuItem(title, control, isAvailable), m_Function(function), m_User(user) {
    SetInfo(&m_Info);
}

FunctionItem::FunctionItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                           Function function, std::int64_t user)
    : MenuItem(title, control, isAvailable), m_Function(function), m_User(user) {
    SetInfo(&m_Info);
}

void FunctionItem::Execute(ControllerTable& pads) {
    // Unlike DumbItem, this leaves before reading the keys, so the control is not asked at all
    // while the item is unavailable.
    if (!Available()) return;
    const std::uint16_t keys = ReadParentKeys(pads);
    if (keys & MenuItemControl::MenuKeySelect) {
        if (m_pParent != nullptr) m_pParent->LogSelect(this);
        // The choice is logged before the call, and no member of the item is used after it.
        if (m_Function != nullptr) m_Function(this);
    }
    if (keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) TriggerSFX(3);
}

TextItem::TextItem(TextID title, MenuItemControl* control, Availability isAvailable)
    : MenuItem(title, control, isAvailable) {
    SetInfo(&m_Info);
}

TextItem::TextItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable)
    : MenuItem(title, control, isAvailable) {
    SetInfo(&m_Info);
    m_Extra.Reset();
    m_Extra.SetString(title);
}
