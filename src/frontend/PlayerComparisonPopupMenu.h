// The comparison of two players of a team screen's list: the marked
// player's abilities beside those of the player under the list's cursor, a
// page of rows at a time (six rows on five pages, or thirteen on two in the
// extended popup).
#pragma once

#include "menuframework/PopupMenu.h"
#include "menuframework/graphics/MenuString.h"

#include <cstdint>

class PlayerListPopupMenu;
struct StaticPlayerData;

class PlayerComparisonMenuItem : public MenuItem {
public:
    static const MenuInfo m_Info;
    static constexpr int kEmptyRow = 26;
    static constexpr int kTextRow = 1000;
    PlayerComparisonMenuItem(MenuItemControl* control, Availability isAvailable, int row);

    void SetStatNameFormat(MenuString& format);
    void SetRatingOneFormat(MenuString& format);
    void SetRatingTwoFormat(MenuString& format);
    void SetAbility(int ability) { m_Ability = ability; }
    int GetAbility() const { return m_Ability; }
    void Update() override;
    void Display(MenuGraphicList& list) override;
    void Execute(ControllerTable& pads) override;

    MenuString m_StatName;
    MenuString m_RatingOne;
    MenuString m_RatingTwo;
    float m_RatingOneX = 0.0f, m_RatingTwoX = 0.0f, m_StatNameX = 0.0f;
    std::int32_t m_TextRow = 0;
    std::int32_t m_AbilityMode = 1;
    std::int32_t m_Ability = 0;
};

class PlayerComparisonPopupMenu : public PopupMenu {
public:
    static const MenuInfo m_Info;
    PlayerComparisonPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                              const char* layoutName);

    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void ProcessMenu(ControllerTable& pads) override;
    void DisplayMenu() override;

    virtual void Init();
    virtual void CreateItems();
    virtual void UpdateItems();
    virtual void SetPlayers(const StaticPlayerData* first, const StaticPlayerData* second);
    // The ability number of a row of the current page.
    virtual int AbilityOfRow(int page, int row) const;

    // "J.Surname": the first letter of the first name, "." and the surname;
    // an empty first name gives the surname alone.
    static UnicodeString ShortName(const StaticPlayerData& player);

    const StaticPlayerData* First() const { return m_pFirst; }
    const StaticPlayerData* Second() const { return m_pSecond; }
    int Page() const { return m_Page; }
    int Pages() const { return m_Pages; }

    const StaticPlayerData* m_pFirst = nullptr;
    const StaticPlayerData* m_pSecond = nullptr;
    std::int32_t m_Page = 1;
    std::int32_t m_Pages = 5;
    MenuString m_PageString;
    MenuString m_StatName;
    MenuString m_RatingOne;
    MenuString m_RatingTwo;
    MenuString m_NameOne;
    MenuString m_NameTwo;
    MenuString m_TeamName;
    MenuString m_Heading;
    MenuGraphicInstance m_Graphics2[2];

protected:
    PlayerListPopupMenu* List() const;
};

class ExtendedPlayerComparisonPopupMenu : public PlayerComparisonPopupMenu {
public:
    static const MenuInfo m_Info;
    ExtendedPlayerComparisonPopupMenu(TextID title, MenuItemControl* control, Availability isAvailable,
                                      const char* layoutName);
    void Init() override;
    void CreateItems() override;
    void UpdateItems() override;
    int AbilityOfRow(int page, int row) const override;
};

// The text naming an ability (0-25); 0 for other numbers.
TextID GetAbilityNameText(int ability);
