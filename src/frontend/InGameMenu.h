// The in-game menus' base (the layout "InGameMenu", its confirm position and
// box, the shared background and the opening) and the pause menu of a match
// on one console: resume, replay, statistics, team management, controllers,
// camera, display, sound, restart and quit.
#pragma once

#include "menuframework/Menu.h"

class ConfirmPopup;
class PadMenu;

class InGameMenu : public Menu {
public:
    static const MenuInfo m_Info;
    InGameMenu(TextID title, MenuItemControl* control, Availability isAvailable);

    void DisplayMenu() override;
    void ReadXml(const char* name) override;
    void ReadDefaultValues(const XmlNode* node) override;
    void TriggerOpenTransition(bool forward) override;
    void ReOpen() override;

    void SetBackgroundAlpha(std::uint8_t alpha) { m_BackgroundAlpha = alpha; }
    std::uint8_t BackgroundAlpha() const { return m_BackgroundAlpha; }
    // Keeps the menu's controller while its pad is connected, else takes
    // the first active one; the pad state found or -1.
    static int ClaimActiveController(Menu& menu);
    static int ClaimFirstActiveController(Menu& menu);
    // The common start of an in-game menu's frame: the transition's frames
    // counted down, nothing while closing, all pads' keys to the legend on
    // the main stream; false when the menu takes no input this frame (nor
    // when it is not editable, if asked).
    static bool TakesInput(Menu& menu, ControllerTable& pads, bool editableOnly);
    // Links the menu to the next: next's parent is this, Back does nothing
    // on next.
    void LinkTo(Menu* next);

    MenuString m_ConfirmEndPos;
    MenuGraphicInstance m_Box;

protected:
    // The popup's entry text placed one line above the menu's START, Back
    // locked, the parent re-opened after No only.
    void PlaceConfirm(ConfirmPopup& popup);

private:
    std::uint8_t m_BackgroundAlpha = 128;
};

class PauseMenu : public InGameMenu {
public:
    static const MenuInfo m_Info;
    // The text ids of the entries the menu acts on.
    enum : TextID { kResumeText = 332, kReplayText = 69, kRestartText = 333, kQuitText = 334 };
    // Set when a player quits a match from the pause menu (the menus module
    // reads it).
    static std::int32_t m_HasQuitExhibition;

    PauseMenu(TextID title, MenuItemControl* control, Availability isAvailable);

    void Setup() override;
    void ProcessMenu(ControllerTable& pads) override;

    ConfirmPopup* QuitConfirm() const { return m_pQuitConfirm; }
    ConfirmPopup* RestartConfirm() const { return m_pRestartConfirm; }
    PadMenu* ControllerMenu() const { return m_pPadMenu; }
    // The side (0 home, 1 away) that loses by forfeit when the controller
    // quits a season or career match.
    static int QuitSide(int controller);

private:
    void CreateRestartConfirm();
    void CreateQuitConfirm();
    void Resume();
    void Quit();

    ConfirmPopup* m_pQuitConfirm = nullptr;
    ConfirmPopup* m_pRestartConfirm = nullptr;
    PadMenu* m_pPadMenu = nullptr;
};
