// Two menus side by side, one for each team of a two-player set-up, each
// driven by its own controller: the left child runs in menu stream 1, the
// right one in stream 2, while the twin menu sits in stream 0 with the
// title and legend. Each side confirms through a TwinConfirmItem of its
// child; when both have, the twin menu closes and opens its next menu. The
// controllers of the sides come from the match set-up's controller
// assignment.
#pragma once

#include "menuframework/Menu.h"

#include <cstdint>

class TwinMenu : public Menu {
public:
    static const MenuInfo m_Info;
    TwinMenu(TextID title, MenuItemControl* control, Availability isAvailable, const char* layoutName);
    TwinMenu(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
             const char* layoutName);
    ~TwinMenu() override;

    void ProcessMenu(ControllerTable& pads) override;
    // A twin menu has no entries of its own.
    int AddItem(MenuItem*) override { return m_ItemCount; }
    void Reset() override;
    void Setup() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void SetControllerID(std::uint8_t id) override;
    using MenuItem::Format;
    void Format() override;
    void PostClose(Menu* target, bool afterTransition, bool playSound) override;
    void TriggerOpenTransition(bool forward) override;
    void Open() override;
    void Close() override;
    void ReOpen() override;
    void CreateLegend() override;

    // The twin menu owns both children from here on.
    void SetTwins(Menu* left, Menu* right);
    Menu* GetTwin(int side) const { return side == 0 || side == 1 ? twins[side] : nullptr; }
    void SetOkConfirmed(int side, bool on);
    bool IsConfirmed(int side) const { return (side == 0 || side == 1) && confirmed[side] != 0; }

    NDCPoint leftPosition{0.0f, 0.0f};
    NDCPoint rightPosition{0.0f, 0.0f};
    Menu* twins[2] = {nullptr, nullptr};
    std::int32_t confirmed[2] = {0, 0};

private:
    void ConstructTwin();
    // Each side with a controller on it is editable and driven by it.
    void ChooseSides();
    void ConfirmFromEditability();
    void RootChildren();
    // Back on a confirmed side's controller, while it still sits on that
    // side, opens the side again.
    bool ReopenSide(ControllerTable& pads, int side);
};

class TwinConfirmItem : public FunctionItem {
public:
    static const MenuInfo m_Info;
    static constexpr TextID kConfirmedText = 806;
    // The side (0 left, 1 right) is kept as the item's user value.
    TwinConfirmItem(TextID title, MenuItemControl* control, Availability isAvailable, TwinMenu* twin, int side,
                    Function function = nullptr);

    void Execute(ControllerTable& pads) override;
    void Display(MenuGraphicList& list) override;

    TwinMenu* twin;
    MenuString normalLabel;

private:
    int m_ShownConfirmed = -1;
};

// The menus module's confirm function for the twin screens' confirm
// entries; null while no linked module defines it.
FunctionItem::Function ModuleTwinConfirmed();
