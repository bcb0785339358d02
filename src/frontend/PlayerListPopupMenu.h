// The team screens' player lists: a popup listing one team's players one a
// row (name, shirt number, position badge; the line-up rows add cards,
// injuries, substitutions, fitness and rating), where a player is marked
// with the square button and compared with the one under the cursor in the
// comparison popup. The line-up, taker and shirt-number popups derive from
// it; PlayerSelectPopupMenu is the scrolling list the menus module's
// replace-player screen opens, and PopupMenuSelectionItem the left/right
// entry with which a team screen switches between its popups.
#pragma once

#include "menuframework/MenuDualCursor.h"
#include "menuframework/PopupMenu.h"
#include "menuframework/SelectionItem.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/graphics/MenuString.h"

#include <cstdint>

class FormationDisplayMarkers;
class PlayerComparisonPopupMenu;
class ScrollBar;
class TeamManagementMenu;
class TeamManager;
struct StaticPlayerData;

namespace PlayerListColours {
// Colour words (red in the low byte, alpha 128 opaque).
constexpr std::uint32_t Rgba(unsigned r, unsigned g, unsigned b, unsigned a = 128) {
    return (a << 24) | (b << 16) | (g << 8) | r;
}
constexpr std::uint32_t kWhite = Rgba(230, 230, 230);
constexpr std::uint32_t kGrey = Rgba(195, 195, 195);
constexpr std::uint32_t kSubstitute = Rgba(252, 204, 124);
constexpr std::uint32_t kRed = Rgba(220, 0, 0);
constexpr std::uint32_t kHighlight = Rgba(155, 207, 243);
}  // namespace PlayerListColours

// The players on the pitch (the match's players a side, at most 11).
int PlayersOnPitch();

class PlayerMenuItem : public MenuItem {
public:
    static const MenuInfo m_Info;
    PlayerMenuItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                   const StaticPlayerData* player, TeamManager* team, bool showShirtNumber);

    short GetPlayerId() const;
    const StaticPlayerData* GetPlayer() const { return m_pPlayer; }
    void SetPlayer(const StaticPlayerData* player) { m_pPlayer = player; }
    void SetPlayerNameFormat(MenuString& format);
    void SetShirtNumberFormat(MenuString& format);
    void SetPlayerTypeFormat(MenuString& format);

    void Execute(ControllerTable& pads) override;
    void Display(MenuGraphicList& list) override;
    void Update() override;
    // Title and value strings of the row take the colour.
    void SetRowColour(std::uint32_t colour);

    MenuString m_Name;
    BoxedMenuString m_Badge;
    MenuString m_ShirtNumber;
    TeamManager* m_pTeam;
    const StaticPlayerData* m_pPlayer;
    float m_NameX = 0.0f, m_ShirtNumberX = 0.0f, m_BadgeX = 0.0f;
    std::int32_t m_ShowShirtNumber;
};

class LineupPlayerItem : public PlayerMenuItem {
public:
    static const MenuInfo m_Info;
    LineupPlayerItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                     const StaticPlayerData* player, TeamManager* team);

    void SetCardFormat(MenuString& format) { m_CardX = format.m_Position.x; }
    void SetSubstitutionFormat(MenuString& format) { m_SubX = format.m_Position.x; }
    void SetFitnessFormat(MenuString& format);
    void SetRatingFormat(MenuString& format);
    void Display(MenuGraphicList& list) override;
    void Update() override;
    // The row belongs to the set-piece taker list (no fitness shown).
    bool InTakerList() const;

    MenuGraphicInstance m_Card;
    MenuGraphicInstance m_Substitution;
    MenuString m_Unused;
    MenuString m_Rating;
    MenuString m_Fitness;
    MenuRect m_Rects[2];
    MenuGraphicInstance m_Injury;
    float m_CardX = 0.0f, m_RatingX = 0.0f, m_FitnessX = 0.0f, m_SubX = 0.0f;
    bool m_ShowFitness = false;
};

class PlayerListPopupMenu : public PopupMenu {
public:
    static const MenuInfo m_Info;
    enum Format : int { kCard = 0, kSub, kUnkeyed, kName, kShirtNumber, kFatigue, kPlayerType, kRating, kFormats };

    PlayerListPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, TeamManager* team,
                        const char* layoutName = "DefaultPopupMenu");
    ~PlayerListPopupMenu() override;

    void DisplayMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void PostClose(Menu* target, bool afterTransition, bool playSound) override;
    void Open() override;
    void Close() override;
    void SetSelected(MenuItem* item) override;
    void UpdateCursor() override;
    void CursorUp() override;
    void CursorDown() override;
    void StandardDisplay(ViewPort* viewport) override;
    void UsePlayer2Cursor() override;

    void CreatePlayerItems();
    void RefreshItems();
    void Unmark();
    bool OpenComparison();
    void UpdateSidePopups();
    static bool IsPlayerSelectable(MenuItem* item);

    TeamManager* GetTeamManager() const { return m_pTeam; }
    void SetFormationDisplay(FormationDisplayMarkers* display) { m_pFormation = display; }
    FormationDisplayMarkers* GetFormationDisplay() const { return m_pFormation; }
    PlayerComparisonPopupMenu* Comparison() const { return m_pComparison; }
    std::int64_t MarkedPlayer() const { return m_MarkedPlayer; }
    std::int64_t ComparedPlayer() const { return m_ComparedPlayer; }
    MenuItem* MarkedRow() const { return m_pMarkedRow; }
    MenuDualCursorControl& Cursors() { return m_Cursors; }
    // The row's player id (-1 for a row without one).
    static short RowPlayerId(const MenuItem* row);
    // The player under the cursor becomes the marked one.
    void MarkSelected();
    // Sets the draw type of the team screen's comparison legend entry.
    void SetCompareLegend(int drawType);

    std::int32_t m_ListedCount = 0;
    std::int64_t m_MarkedPlayer = -1;
    std::int64_t m_ComparedPlayer = -1;
    MenuItem* m_pMarkedRow = nullptr;
    MenuDualCursorControl m_Cursors;
    TeamManager* m_pTeam;
    PlayerComparisonPopupMenu* m_pComparison = nullptr;
    Menu* m_pInfoPopup = nullptr;
    Menu* m_pSeasonStatsPopup = nullptr;
    FormationDisplayMarkers* m_pFormation = nullptr;
    MenuString m_Formats[kFormats];
    TeamManagementMenu* m_pScreen = nullptr;

protected:
    // The format keys' strings as the rows take them.
    void FormatRow(PlayerMenuItem& row);
    void FormatLineupRow(LineupPlayerItem& row);
    // Back, up and down, the marked slot, square; false when the list
    // closed or nothing more happens this frame.
    bool ProcessListKeys(ControllerTable& pads, std::uint16_t keys);
    bool ClosedForNetwork();
};

class PlayerSelectPopupMenu : public PlayerListPopupMenu {
public:
    static const MenuInfo m_Info;
    PlayerSelectPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable, TeamManager* team);
    ~PlayerSelectPopupMenu() override;

    void AddPlayersToMenu();
    void DisplayMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(const XmlNode* node) override;

    // The scroll bar's counts and spacing for a list of itemCount rows in
    // windowLines lines: one step a row scrolled.
    struct ScrollCounts {
        int itemCount, visibleCount;
        float spacing;
    };
    static ScrollCounts ScrollCountsFor(int itemCount, int windowLines, float lineSpacing);
    void PlaceScrollBar();

    std::int16_t m_ChosenPlayer = 0x7fff;
    ConfirmPopup* m_pConfirm = nullptr;
    MenuString m_TeamName;
    ScrollBar* m_pScrollBar = nullptr;
    NDCPoint m_ScrollBarPosition;
    float m_ScrollBarWidth = 0.014f;
};

class PopupMenuSelectionItem : public SelectionBase {
public:
    static const MenuInfo m_Info;
    static constexpr int kMaxPopups = 10;
    PopupMenuSelectionItem(TextID title, MenuItemControl* control, Availability isAvailable);
    PopupMenuSelectionItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable);

    bool AddMenu(PopupMenu* popup);
    void SelectPressed() override;
    bool Previous() override;
    bool Next() override;
    void DisplayCurrentItem(MenuGraphicList& list) override;
    float RightWidth() override;
    void Update() override;
    void SetControllerID(std::uint8_t id);
    virtual void ShowMenu(PopupMenu* popup);

    PopupMenu* Current() const { return m_pCurrent; }
    int Count() const { return m_Count; }
    PopupMenu* Popup(int i) const { return i >= 0 && i < kMaxPopups ? m_pMenus[i] : nullptr; }

    PopupMenu* m_pCurrent = nullptr;
    PopupMenu* m_pMenus[kMaxPopups] = {};
    std::int32_t m_Count = 0;
    std::int32_t m_Index = 0;
    std::int32_t m_FirstDisplay = 1;

private:
    void Construct();
};
