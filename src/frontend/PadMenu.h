// The controller assignment: the people holding the eight controllers move
// each into the home column, the away column, or leave it in the centre
// (not playing). Used before a match (the match set-up screens open it)
// and from the pause menus. Every choice is kept in gMatchData: per
// controller its side, the user record attached, its option word and its
// vibration bit. OnlinePadMenu is the lobby match's variant.
#pragma once

#include "menuframework/Menu.h"
#include "menuframework/MenuVariable.h"
#include "menuframework/SelectionItem.h"
#include "platform/cdvd/CdLib.h"

#include <cstdint>

class ConfirmPopup;
class PadMenu;

// One controller's row.
class PadAssignmentItem : public SelectionItem {
public:
    static const MenuInfo m_Info;
    static constexpr std::int64_t kNoColour = -1;
    PadAssignmentItem(int controller, MenuItemControl* control, PadMenu* screen);
    ~PadAssignmentItem() override;

    // The front end's frame of the row (its controller's keys).
    void Execute(ControllerTable& pads) override;
    // The frame during a match.
    void ExecuteInMatch(ControllerTable& pads);
    void Display(MenuGraphicList& list) override;
    // The controller's marker colour (a 24-bit colour word), kNoColour for
    // none.
    virtual std::int64_t GetMarkerColour() const;

    int Controller() const { return m_Controller; }
    int Side() const;
    bool IsReady() const { return m_Ready != 0; }
    void SetReady(bool ready) { m_Ready = ready ? 1 : 0; }
    int UserRecord() const { return m_UserRecord; }
    int Configuration() const { return m_Configuration; }
    int IdleFrames() const { return m_IdleFrames; }
    void PlaceMarker(bool animate);

    std::int32_t m_Controller;
    CyclicMenuVariable m_SideVariable;
    std::int32_t m_Ready = 0;
    std::int32_t m_IdleFrames = 0;
    std::int32_t m_UserRecord = 0;
    std::int32_t m_Configuration = 0;
    std::int32_t m_MarkerFrames = 0;
    std::int32_t m_SavedSide = 1;
    std::int32_t m_SavedKind = 0;
    PadMenu* m_pScreen;
    MenuString m_Line;
    MenuString m_Marker;

private:
    // Moves the controller one column (+1 right, -1 left); false when the
    // move is refused.
    bool Move(int direction, bool inMatch);
    void SetSide(int side);
};

class OnlinePadAssignmentItem : public PadAssignmentItem {
public:
    static const MenuInfo m_Info;
    OnlinePadAssignmentItem(int controller, MenuItemControl* control, PadMenu* screen);
    std::int64_t GetMarkerColour() const override;
    // The network game slot a controller holds (-1 none): the slot played
    // here whose local pad it is.
    static int (*ms_GameSlotOfPad)(int controller);
    // The colour of a slot index, kNoColour outside 0-7.
    static std::int64_t ColourOfIndex(int index);
};

class PadMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr int kRows = 8;
    struct GameSlot {
        std::int32_t m_Taken = 0;
        std::int32_t m_Controller = -1;
    };

    PadMenu(int id, TextID title, MenuItemControl* control, Availability isAvailable);
    ~PadMenu() override;

    void DisplayMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void TriggerOpenTransition(bool forward) override;
    void ReOpen() override;
    void CreateLegend() override;
    virtual PadAssignmentItem* CreateRow(int controller);
    virtual void RefreshRows() {}

    static void SetHomeAwayCpuAvail(bool home, bool away, bool computerOnly);
    static int GetNumGameSlotsUsed();
    static void StoreInitialConfig();
    static void SetNumGameSlotsAvailable(int slots);
    static bool AssignmentChanged() { return s_AssignmentChanged != 0; }
    // The check the accept key makes: false when a career match's
    // human-managed side has no controller.
    static bool IsChoiceValid();
    // Whether a career season's team is managed by a person (the career
    // answers while a season runs; null: nobody's).
    static bool (*ms_IsHumanManaged)(int side);
    // The kind of the pad of a controller (0 nothing connected); the
    // program's pads by default.
    static int (*ms_PadKind)(int controller);
    // During a match: the players the side's team has on the pitch (-1
    // while there is no match world), and how the in-game menu is left.
    static int (*ms_PlayersOnPitch)(int side);
    static void (*ms_LeaveInGameMenu)();

    int RowCount() const { return m_RowCount; }
    PadAssignmentItem* Row(int i) const { return i >= 0 && i < kRows ? m_pRows[i] : nullptr; }
    const GameSlot& Slot(int n) const { return m_Slots[n]; }
    int IdleLimit() const { return m_IdleLimit; }
    int SlotsAvailable() const { return s_NumGameSlotsAvailable; }

    // Taking and freeing game-slot entries (user records 1-8).
    // The next user record after n that is neither taken nor out of use,
    // wrapping 8 -> 1; frees n first and takes the one found for the
    // controller. 0 when a whole round finds none.
    int NextFreeUserRecord(int n, int controller);
    // Sets a row's user record n and copies the record's pad settings into
    // the match.
    void SetRowUserRecord(PadAssignmentItem& row, int n, bool switchPad);
    void SetRowConfiguration(PadAssignmentItem& row, int configuration);
    // Writes the user-record numbers of the game-slot entries to gMatchData.
    void WriteUserRecords();
    bool SomeControllerPlays() const { return m_SomePlays != 0; }

    static std::int32_t s_HomeAvailable, s_AwayAvailable, s_ComputerOnlyAllowed;
    static std::int32_t s_AssignmentChanged;

protected:
    // Leaves the screen the way the accept key does; false when refused.
    bool Accept();
    void UpdateChangeTracking();
    void SetFadingGraphics(bool on);

    PadAssignmentItem* m_pRows[kRows] = {};
    int m_RowCount = 0;
    GameSlot m_Slots[9];
    std::uint16_t m_NumUserRecords = 0;
    std::int32_t m_IdleLimit = 40;
    std::int32_t m_SecondCount = 100;
    std::int32_t m_SomePlays = 1;
    MenuString m_TeamNames[2];
    MenuString m_Headings[3];
    float m_ColumnX[3] = {0.2f, 0.5f, 0.8f};
    // Below the title band and the title: the team names, the headings,
    // then the eight rows.
    float m_RowY = 0.40f;
    float m_RowSpacing = 0.055f;

    static std::int32_t s_NumGameSlotsAvailable;
    static std::int32_t s_InitialSides[kRows];
    static std::uint16_t s_InitialUsers[kRows];

    friend class PadAssignmentItem;
};

class OnlinePadMenu : public PadMenu {
public:
    static const MenuInfo m_Info;
    OnlinePadMenu(int id, TextID title, MenuItemControl* control, Availability isAvailable);
    ~OnlinePadMenu() override;
    PadAssignmentItem* CreateRow(int controller) override;
    void RefreshRows() override;
    void CreateLegend() override;
    void DisplayMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void TriggerOpenTransition(bool forward) override;
    void TriggerCloseTransition(bool forward) override;

    // Starts the time the lobby gives for the choice: the window is active
    // from the disc drive clock's reading now, for the seconds given.
    static void SetAssignmentWindowStartTime(int seconds);
    static bool IsAssignmentWindowActive() { return s_WindowActive != 0; }
    static void EndAssignmentWindow() { s_WindowActive = 0; }

    // One try of telling the lobby that this user quits the match: done
    // (or refused by the server with an exception), or failed and worth
    // another try. It tells the lobby's client by default; null: nothing
    // to tell.
    enum QuitResult : int { kQuitDone = 0, kQuitRetry = 1 };
    static QuitResult (*ms_QuitLobbyMatch)();
    // How long the quit is retried, in seconds.
    static constexpr int kQuitRetrySeconds = 22;

    ConfirmPopup* QuitConfirmation() const { return m_pQuitConfirm; }
    // The line of free game slots as shown.
    const MenuString& FreeSlotsLine() const { return m_FreeSlots; }
    // True once the user has left the lobby match from this screen.
    bool HasQuit() const { return m_Quit; }

private:
    // The user leaves: the lobby is told and the screen closes to the menu.
    void QuitLobbyMatch();

    ConfirmPopup* m_pQuitConfirm = nullptr;
    MenuString m_FreeSlots;
    bool m_ExpiryShown = false;
    bool m_Quit = false;

    static std::int32_t s_WindowActive;
    static std::int32_t s_WindowLength;
    static KvoCdClock s_WindowStart;
};
