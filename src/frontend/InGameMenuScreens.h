// The in-game screens that are neither questions nor notices: the match
// statistics, the team management of a network time-out, the pause menu of
// a network match and the wait for the other consoles.
#pragma once

#include "frontend/InGameMenu.h"
#include "frontend/TeamManagementMenu.h"

class ConfirmPopup;
class GameStatsPanel;

// Works both as the root menu, where Back resumes play, and above another menu, where Back returns
// to that one.
class InGameStatsMenu : public InGameMenu {
public:
    static const MenuInfo m_Info;
    InGameStatsMenu(TextID title, MenuItemControl* control, Availability isAvailable);
    ~InGameStatsMenu() override;

    void Setup() override;
    void Exit() override;
    void ProcessMenu(ControllerTable& pads) override;
    void CreateLegend() override;

    // Null before Setup and after Exit. Do not hold on to the result, since each Setup deletes the
    // panel and makes a new one.
    GameStatsPanel* Panel() const { return m_pPanel; }

private:
    void DropPanel();
    GameStatsPanel* m_pPanel = nullptr;
};

class OnlineTeamManagementMenu : public TeamManagementMenu {
public:
    static const MenuInfo m_Info;
    // ProcessMenu recognises the Done entry by this title id, so the entry must be created with
    // it.
    static constexpr TextID kDoneText = 648;
    OnlineTeamManagementMenu(TextID title, MenuItemControl* control, Availability isAvailable);
    ~OnlineTeamManagementMenu() override;

    void DisplayMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void ReadDefaultValues(const XmlNode* node) override;

    MenuString m_ExtraTeamName;
    MenuString m_PitchName;

private:
    void CreateFormationMarkers(TeamManager* team);
    void SetTeamNameStrings(TeamManager* team);
    void CloseForward();
    NDCPoint m_FormationPos{0.425f, 0.425f};
    // Owned and kept across Setups until the destructor. The base class is given the same pointer
    // through SetFormationDisplay.
    FormationDisplayMarkers* m_pOwnMarkers = nullptr;
};

class OnlinePauseMenu : public InGameMenu {
public:
    static const MenuInfo m_Info;
    OnlinePauseMenu(TextID title, MenuItemControl* control, Availability isAvailable);

    void DisplayMenu() override { InGameMenu::DisplayMenu(); }
    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;

    // The resume, team-management and done entries' availability.
    static bool IsEntryAvailable(MenuItem* entry);
    ConfirmPopup* QuitConfirm() const { return m_pQuitConfirm; }

private:
    // Points to an entry of this menu's own list, replaced on each Setup; null until the first
    // one.
    ConfirmPopup* m_pQuitConfirm = nullptr;
};

// Derives from Menu directly and offers no way out by key: it only counts down its transition and
// starts the connecting icon.
class WaitingForClientsMenu : public Menu {
public:
    static const MenuInfo m_Info;
    WaitingForClientsMenu(TextID title, MenuItemControl* control, Availability isAvailable);

    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void CreateLegend() override;
};
