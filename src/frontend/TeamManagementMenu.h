// Team management: the people playing a match set their team up before
// kick-off (or during a pause): the line-up and bench, the formation and
// its three lines, the strategy, the set-piece takers and captain and, in
// some contexts, the shirt numbers. TeamManagementMenu is one team's
// screen; TeamManagementTwinMenu shows both teams side by side, each half
// driven by the controllers playing for that team, and moves on when both
// halves have confirmed. Every change is made on the team's TeamManager at
// once.
#pragma once

#include "frontend/PlayerListPopupMenu.h"
#include "menuframework/TwinMenu.h"

#include <cstdint>

class FormationDisplayMarkers;
class MenuPitch;
class NonconfirmBoxPopup;
class TeamManagementTwinMenu;
class TeamManager;
struct Formation;
struct SubFormation;

// ------------------------------------------------------------ the popups

class StartingLineupPopupMenu : public PlayerListPopupMenu {
public:
    static const MenuInfo m_Info;
    StartingLineupPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, TeamManager* team);
    void Setup() override;
    void ProcessMenu(ControllerTable& pads) override;
    void Open() override;
    void Close() override;
    // Swaps the marked and the compared player; the list is unmarked.
    void DoSwap();
};

class SetPieceTakerItem : public PlayerMenuItem {
public:
    static const MenuInfo m_Info;
    SetPieceTakerItem(MenuItemControl* control, Availability isAvailable, TeamManager* team, int role);
    void Display(MenuGraphicList& list) override;
    void Update() override;
    using MenuItem::Format;
    void Format(MenuString& format) override;
    int GetRole() const { return m_Role; }
    // The text naming a taker role (0-4, 4 the captain); 0 for others.
    static TextID RoleText(int role);

    std::int32_t m_Role;
};

class TakerListPopupMenu : public PlayerListPopupMenu {
public:
    static const MenuInfo m_Info;
    TakerListPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, TeamManager* team);
    void DisplayMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void Open() override;
    void Close() override;
    void SetSelected(MenuItem* item) override;
    void SetRole(int role);
    void SetCurrentTaker(short id) { m_CurrentTaker = id; }
    static bool IsTakerSelectable(MenuItem* item);

    std::int32_t m_Role = 0;
    MenuString m_RoleTitle;
    std::int16_t m_CurrentTaker = 0x7fff;
};

class TeamAssignmentPopupMenu : public PopupMenu {
public:
    static const MenuInfo m_Info;
    TeamAssignmentPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, TeamManager* team);
    ~TeamAssignmentPopupMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void TriggerOpenTransition(bool forward) override;
    void Open() override;
    void Close() override;
    void DisplayMenu() override;

    TakerListPopupMenu* TakerList() const { return m_pTakerList; }

    TeamManager* m_pTeam;
    TakerListPopupMenu* m_pTakerList = nullptr;
    MenuString m_PlayerSelectPos;
};

class ShirtNumberItem : public PlayerMenuItem {
public:
    static const MenuInfo m_Info;
    ShirtNumberItem(MenuItemControl* control, Availability isAvailable, const StaticPlayerData* player,
                    TeamManager* team);
    void Execute(ControllerTable& pads) override;
    void Display(MenuGraphicList& list) override;
    void Update() override;
    // The next number no other squad player wears, up (from 99 to 1) or
    // down (from 1 to 99); false when the search comes back to his own.
    bool StepNumber(bool up);

    MenuGraphicInstance m_LeftArrow;
    MenuGraphicInstance m_RightArrow;
    MenuString m_Number;
};

class ShirtNumberEditPopupMenu : public PlayerListPopupMenu {
public:
    static const MenuInfo m_Info;
    ShirtNumberEditPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, TeamManager* team);
    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Open() override;
    void Close() override;
};

// ------------------------------------------------------ the formation popup

class FormationSelectionItem : public SelectionBase {
public:
    static const MenuInfo m_Info;
    FormationSelectionItem(TextID title, MenuItemControl* control, Availability isAvailable, TeamManager* team);
    bool Previous() override { return Step(false); }
    bool Next() override { return Step(true); }
    void Update() override;
    void DisplayCurrentItem(MenuGraphicList& list) override;
    float RightWidth() override { return m_ValueString.Width(); }
    void SetFormationDisplay(FormationDisplayMarkers* display) { m_pDisplay = display; }
    // "4 - 4 - 2".
    static UnicodeString FormationText(const Formation* formation);

    TeamManager* m_pTeam;
    const Formation* m_pFormation = nullptr;
    FormationDisplayMarkers* m_pDisplay = nullptr;

private:
    bool Step(bool next);
};

class SubFormationSelectionItem : public SelectionBase {
public:
    static const MenuInfo m_Info;
    SubFormationSelectionItem(TextID title, MenuItemControl* control, Availability isAvailable, TeamManager* team,
                              int line);
    bool Previous() override { return Step(false); }
    bool Next() override { return Step(true); }
    void Update() override;
    void DisplayCurrentItem(MenuGraphicList& list) override;
    float RightWidth() override { return m_ValueString.Width(); }
    void SetFormationDisplay(FormationDisplayMarkers* display) { m_pDisplay = display; }

    TeamManager* m_pTeam;
    std::int32_t m_Line;
    FormationDisplayMarkers* m_pDisplay = nullptr;
    MenuGraphicInstance m_Marker;

private:
    bool Step(bool next);
};

class StrategySelectionItem : public SelectionBase {
public:
    static const MenuInfo m_Info;
    StrategySelectionItem(TextID title, MenuItemControl* control, Availability isAvailable, TeamManager* team);
    bool Previous() override { return Step(false); }
    bool Next() override { return Step(true); }
    void Update() override;
    void DisplayCurrentItem(MenuGraphicList& list) override;
    float RightWidth() override { return m_ValueString.Width(); }
    // The label symbol and text of a strategy (null and 0 outside 0-5).
    static const char* LabelOf(int strategy);
    static TextID TextOf(int strategy);

    TeamManager* m_pTeam;
    MenuGraphicInstance m_Label;

private:
    bool Step(bool next);
};

class TeamFormationPopupMenu : public PopupMenu {
public:
    static const MenuInfo m_Info;
    TeamFormationPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, TeamManager* team);
    void Setup() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void DisplayMenu() override;
    void Exit() override;
    void ProcessMenu(ControllerTable& pads) override;
    void Open() override;
    void Close() override;

    TeamManager* m_pTeam;
    FormationDisplayMarkers* m_pDisplay = nullptr;
};

// ------------------------------------------------------------ the screens

class TeamManagementMenu : public Menu {
public:
    static const MenuInfo m_Info;
    // The context the menus module opens the screen in; 1 and 2 add the
    // shirt-number popup. 0 after every construction.
    static std::int32_t m_Context;
    // Whether the network game still allows team management (null: no
    // network game; the program installs the online timeouts' answer).
    static bool (*ms_IsTeamManagementAllowed)();
    static constexpr TextID kInvalidTeamText = 920;
    static constexpr TextID kCompareText = 1579;

    TeamManagementMenu(TextID title, MenuItemControl* control, Availability isAvailable);
    TeamManagementMenu(const UnicodeString& title, MenuItemControl* control, Availability isAvailable);
    ~TeamManagementMenu() override;

    void Setup() override;
    virtual void SetupPopupSelectionItem();
    virtual void SetupColumnHeaders();
    virtual void SetupTeamFlag();
    void Exit() override;
    void DisplayMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
    void ReadDefaultValues(const XmlNode* node) override;
    void TriggerOpenTransition(bool forward) override;
    void TriggerCloseTransition(bool forward) override;
    void ReOpen() override;
    void ReOpenSpecial() override {}
    void CreateLegend() override;
    void SetControllerID(std::uint8_t id) override;
    virtual void SetTeamManager(TeamManager* team) { m_pTeam = team; }

    TeamManager* GetTeamManager() const { return m_pTeam; }
    void SetFormationDisplay(FormationDisplayMarkers* display) { m_pFormation = display; }
    FormationDisplayMarkers* GetFormationDisplay() const { return m_pFormation; }
    void SetTwin(TeamManagementTwinMenu* twin) { m_pTwin = twin; }
    TeamManagementTwinMenu* GetTwin() const { return m_pTwin; }
    PopupMenuSelectionItem* PopupSelection() const { return m_pPopups; }
    NonconfirmBoxPopup* InvalidTeamPopup() const { return m_pInvalidTeam; }
    void OpenInvalidTeamPopup();
    // The squad check of the twin's confirm entry: in the front end every
    // player of the matchday squad must be available.
    bool IsTeamValid() const;
    void SetCompareLegendDrawType(int drawType);
    int CompareLegendDrawType() const { return m_LegendSwitch; }
    // Whether the network game closed team management.
    static bool NetworkClosed();
    // Drawn on the right half.
    bool IsRightHalf() const;
    // The layout points the popups are placed at.
    const NDCPoint& ComparisonPos() const { return m_ComparisonPos; }
    const NDCPoint& PlayerSelectPos() const { return m_PlayerSelectPos; }
    const NDCPoint& SeasonStatsStart() const { return m_SeasonStatsStart; }
    const NDCPoint& PlayerInfoStart() const { return m_PlayerInfoStart; }
    // Writes a career team's line-up to the customisation overlay when
    // its screen is left in the front end.
    void SaveLineupIfHuman();
    // The popups and every entry go (the shown popup first leaves the
    // screen).
    void ClearEntries();

    TeamManager* m_pTeam = nullptr;
    PopupMenuSelectionItem* m_pPopups = nullptr;
    FormationDisplayMarkers* m_pFormation = nullptr;
    NonconfirmBoxPopup* m_pInvalidTeam = nullptr;
    MenuRect* m_pFlag[2] = {nullptr, nullptr};
    MenuString m_CardColumn, m_NameColumn, m_ShirtNumberColumn, m_FatigueColumn, m_PlayerTypeColumn;
    bool m_HasCardColumn = false, m_HasShirtNumberColumn = false, m_HasPlayerTypeColumn = false;
    NDCPoint m_PopupStart{0.0f, 0.22f}, m_PopupEnd{0.0f, 0.28f};
    NDCPoint m_FlagCorners[4] = {{0.5f, 0.5f}, {0.6f, 0.6f}, {0.6f, 0.5f}, {0.7f, 0.6f}};
    NDCPoint m_ComparisonPos{0.05f, 0.3f}, m_PlayerSelectPos{0.05f, 0.3f};
    NDCPoint m_SeasonStatsStart{0.05f, 0.3f}, m_PlayerInfoStart{0.05f, 0.3f};
    TeamManagementTwinMenu* m_pTwin = nullptr;
    std::int32_t m_LegendSwitch = 1;

private:
    void Construct();
    void CloseScreen();
};

class TeamManagementTwinMenu : public TwinMenu {
public:
    static const MenuInfo m_Info;
    static constexpr int kNameLength = 19;
    TeamManagementTwinMenu(TextID title, MenuItemControl* control, Availability isAvailable);
    ~TeamManagementTwinMenu() override;

    void Setup() override;
    void Exit() override;
    void ProcessMenu(ControllerTable& pads) override;
    void DisplayMenu() override;
    void Reset() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void SetControllerID(std::uint8_t id) override;
    using MenuItem::Format;
    void Format() override;
    void TriggerOpenTransition(bool forward) override;
    void Open() override;
    void Close() override;
    void ReOpen() override;
    void CreateLegend() override;

    // A team's name as a half's title: cut to 19 characters and "." when
    // longer.
    static UnicodeString HalfTitle(const UnicodeString& name);
    // The halves lose their controllers; each controller on a side that is
    // connected drives that side's half.
    void AssignControllers();

    TeamManagementMenu* Half(int team) const { return m_pHalves[team]; }
    using TwinMenu::Display;
    FormationDisplayMarkers* Display(int team) const { return m_pDisplays[team]; }
    int FirstController() const { return m_FirstController; }
    bool HasController(int team) const { return m_HasController[team]; }

    TeamManagementMenu* m_pHalves[2] = {nullptr, nullptr};  // home, away
    FormationDisplayMarkers* m_pDisplays[2] = {nullptr, nullptr};
    MenuPitch* m_pPitches[2] = {nullptr, nullptr};
    MenuString m_TeamNames[2];
    std::int32_t m_FirstController = -1;
    bool m_HasController[2] = {false, false};
    // Connection state of each controller, as the check last saw it.
    static int (*ms_PadKind)(int controller);

private:
    void BuildHalves();
    void DeleteHalves();
    // Left (0) or right (1) of a team (0 home, 1 away).
    static int ColumnOfTeam(int team);
};
