// Popup menus: a menu that is an entry of its parent and, when chosen,
// opens in a window of its own over the parent, which stays on screen
// beneath it. ConfirmPopup asks a yes/no question (the owner polls
// YesSelected / NoSelected); NonconfirmBoxPopup is a message box that the
// accept or back key closes, made once per menu by Menu::CreateMessagePopup.
#pragma once

#include "menuframework/Menu.h"
#include "menuframework/SelectionItem.h"

// The two answers of a yes/no box: "No" for answer 0, "Yes" for answer 1.
extern TextID gYesNo[2];

class PopupMenu : public Menu {
public:
    static const MenuInfo m_Info;
    PopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, const char* layoutName);
    PopupMenu(const UnicodeString& title, MenuItemControl* control, Availability isAvailable, const char* layoutName);

    void Execute(ControllerTable& pads) override;
    void DisplayMenu() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void OpenViewPort() override;
    void CloseViewPort() override { DeleteViewPort(); }
    void SetWindowXY(float x, float y) override { m_WindowX = x, m_WindowY = y; }
    void SetWindow(float x, float y, float w, float h) override { m_WindowX = x, m_WindowY = y, m_Width = w, m_Height = h; }
    void PostClose(Menu* target, bool afterTransition, bool playSound) override;
    void NonConfirmedOpen() override;
    void NonConfirmedClose() override;
    void TriggerOpenTransition(bool forward) override;
    void TriggerCloseTransition(bool forward) override;
    void Open() override;
    void Close() override;
    void CreateLegend() override {}
    void PostOpen(Menu* target, bool afterTransition, bool playSound) override;
    virtual void PositionPopupWindow();
    void SetAlwaysDisplayOff(int delay) override;

    void SetAlwaysDisplay(bool forward);

    std::int32_t positionRelativeToParent = 1;
    std::int32_t alwaysDisplay = 0;
    std::int32_t openOnSelection = 1;

protected:
    void OpenSetup(bool forward);
    void CloseCleanup();
    // Pushes the popup on its stream, the menus below staying on show.
    void PushOver();
    void PopupTransition(bool forward, bool opening);
    // The boxes' opening: set-up, the entry's value in the field's format
    // and place, pushed without a re-select.
    void OpenAsBox(const MenuString& fieldPos, TextBoxSelectionItem* entry);

private:
    void ConstructPopup();
};

class ConfirmPopup : public PopupMenu {
public:
    static const MenuInfo m_Info;
    ConfirmPopup(TextID title, MenuItemControl* control, Availability isAvailable);
    ConfirmPopup(const UnicodeString& title, MenuItemControl* control, Availability isAvailable);

    void Execute(ControllerTable& pads) override;
    void DisplayMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void NonConfirmedOpen() override;
    void TriggerOpenTransition(bool forward) override;
    void TriggerCloseTransition(bool forward) override { PopupMenu::TriggerCloseTransition(forward); }
    void Open() override;
    void Close() override;
    void SetSelected(MenuItem* item) override;
    void UpdateCursor() override;
    virtual void InitDefaults();

    bool YesSelected() const { return answered != 0 && answer == 1; }
    bool NoSelected() const { return answered != 0 && answer == 0; }
    void SetInfoText(TextID id);

    std::int32_t okOnly = 0;
    TextID infoTextId = 478;
    std::uint8_t answer = 0;
    std::int32_t answered = 0;
    std::int32_t useOwnLayout = 1;
    const char* layoutName = "ConfirmPopup";
    TextBoxSelectionItem* selectionItem = nullptr;
    MenuString fieldPos;
    std::int32_t returnToParentOnYes = 1;
    std::int32_t returnToParentOnNo = 1;
    UnicodeString message;
    std::int32_t showInfoString = 1;
};

class NonconfirmBoxPopup : public PopupMenu {
public:
    static const MenuInfo m_Info;
    NonconfirmBoxPopup(TextID title, MenuItemControl* control, Availability isAvailable, bool upperCase);

    void Execute(ControllerTable& pads) override;
    void DisplayMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void NonConfirmedOpen() override;
    void TriggerOpenTransition(bool forward) override { PopupMenu::TriggerOpenTransition(forward); }
    void TriggerCloseTransition(bool forward) override { PopupMenu::TriggerCloseTransition(forward); }
    void SetSelected(MenuItem* item) override;

    void SetModifiedString(const UnicodeString& text);

    std::int32_t closing = 0;
    std::int32_t useOwnLayout = 1;
    const char* layoutName;
    std::uint8_t value = 0;
    TextBoxSelectionItem* selectionItem = nullptr;
    MenuString fieldPos;
    std::int32_t upperCase;
    UnicodeString message;
};
