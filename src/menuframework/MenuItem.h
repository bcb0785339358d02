// Menu items: every entry of a menu, and every menu, is a MenuItem: a title
// (from the game text or a literal string) and a value string, a position
// the owning menu lays out, an availability call-back, the key reader of
// the item, and flags for selection, focus and editing. DumbItem is an
// entry that does nothing (a label or spacer), FunctionItem calls a
// function of its screen when selected, TextItem only shows a text.
#pragma once

#include "foundation/TextSystem.h"
#include "foundation/UnicodeString.h"
#include "menuframework/MenuInfo.h"
#include "menuframework/graphics/MenuString.h"

#include <cstdint>

struct ControllerTable;
class Menu;
class MenuGraphicList;
class MenuItemControl;
class ViewPort;

// The empty text: what a title shows when its text is a literal string, and
// a menu without a title.
inline constexpr TextID kEmptyText = 1307;

class MenuItem : public virtual MenuBase {
public:
    using Availability = bool (*)(MenuItem*);
    enum Flags : std::uint16_t {
        kSelected = 0x1, kClearEnabled = 0x2, kEditable = 0x4, kConfirmPos = 0x20, kNoWidestTitle = 0x1000,
        kFocusColoured = 0x2000, kDisplayWhenNotAvailable = 0x4000, kHasFocus = 0x8000,
    };
    static const MenuInfo m_Info;

    MenuItem(TextID title, MenuItemControl* control, Availability isAvailable);
    MenuItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable);
    ~MenuItem() override = default;
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    virtual void Select() { m_Flags |= kSelected; }
    virtual void DeSelect() { m_Flags &= ~kSelected; }
    // Lowlit strings lose their colour; entries of the main menu never do.
    virtual void LowLight(bool lowlight);
    virtual void SetClearEnabled() { m_Flags |= kClearEnabled; }
    virtual void SetClearDisabled() { m_Flags &= ~kClearEnabled; }
    virtual bool IsEditable() const { return (m_Flags & kEditable) != 0; }
    virtual void SetEditable(bool on) { SetFlagBit(kEditable, on); }
    virtual void SetDisplayWhenNotAvailable(bool on) { SetFlagBit(kDisplayWhenNotAvailable, on); }
    virtual bool IsDisplayWhenNotAvailable() const { return (m_Flags & kDisplayWhenNotAvailable) != 0; }
    // The per-frame action while the item is under the cursor.
    virtual void Execute(ControllerTable& pads) { (void)pads; }
    virtual void Display(MenuGraphicList& list);
    virtual float LeftWidth() { return m_TitleString.Width(); }
    virtual float RightWidth() { return m_ValueString.Width(); }
    virtual float FullWidth() { return m_TitleString.Width(); }
    virtual void Update() {}
    virtual unsigned NumLines() const { return m_NumLines; }
    virtual ViewPort* GetViewPort();
    virtual void Format(MenuString& format);
    virtual bool HasValueString() const { return false; }
    virtual void SetAvailableColour(bool available);

    bool Available() { return m_IsAvailable != nullptr && m_IsAvailable(this); }
    void SetParent(Menu* menu) { m_pParent = menu; }
    void ClearParent() { m_pParent = nullptr; }
    void Orphan() { m_pParent = nullptr; }
    Menu* GetParent() const { return m_pParent; }
    const UnicodeString& GetTitleText();
    void ResetTitle(const UnicodeString& title);
    MenuString& GetTitleString() { return m_TitleString; }
    MenuString& GetValueString() { return m_ValueString; }
    // Queues the menu sound on the shared animations (1 cursor move, 3
    // refused, 4 open or accept, 5 close, 15 a popup opens).
    static void TriggerSFX(int type);
    void ResetControl();
    // The keys of the parent menu's controller through the item's control.
    std::uint16_t ReadParentKeys(ControllerTable& pads);

    Menu* m_pParent = nullptr;
    TextID m_TitleId = 0;
    MenuString m_TitleString;
    MenuString m_ValueString;
    UnicodeString m_TitleText;
    MenuItemControl* m_pControl = nullptr;
    float m_X = 0.0f, m_Y = 0.0f;
    Availability m_IsAvailable = nullptr;
    MenuItem* m_pNext = nullptr;
    MenuItem* m_pPrevious = nullptr;
    std::uint16_t m_Flags = 0;
    std::uint16_t m_NumLines = 1;

    void SetFlagBit(std::uint16_t bit, bool on) { m_Flags = std::uint16_t(on ? (m_Flags | bit) : (m_Flags & ~bit)); }
};

// The availability call-backs the screens and the menus module use.
bool TrueFunc(MenuItem*);
bool FalseFunc(MenuItem*);
// The demo disc offers what is marked available in the demo, nothing else.
bool AvailableInDemo(MenuItem*);
bool NotAvailableInDemo(MenuItem*);

class DumbItem : public MenuItem {
public:
    static const MenuInfo m_Info;
    DumbItem(TextID title, MenuItemControl* control, Availability isAvailable);
    DumbItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable);
    // Select on it is refused unless it is available.
    void Execute(ControllerTable& pads) override;
};

class FunctionItem : public MenuItem {
public:
    using Function = void (*)(FunctionItem*);
    static const MenuInfo m_Info;
    FunctionItem(TextID title, MenuItemControl* control, Availability isAvailable, Function function = nullptr,
                 std::int64_t user = 0);
    FunctionItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                 Function function = nullptr, std::int64_t user = 0);
    // An available item calls its function on select; left and right are
    // refused.
    void Execute(ControllerTable& pads) override;

    Function m_Function = nullptr;
    std::int64_t m_User = 0;
};

class TextItem : public MenuItem {
public:
    static const MenuInfo m_Info;
    TextItem(TextID title, MenuItemControl* control, Availability isAvailable);
    TextItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable);
    void Execute(ControllerTable&) override {}
    void Display(MenuGraphicList& list) override { MenuItem::Display(list); }

    MenuString m_Extra;
};
