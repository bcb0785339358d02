// The two panels that show the score: the short score panel of kick-off,
// each period's start and each goal, and the score bar along the top of the
// picture through the match (names, score, clock, the players under
// control, injury and booking marks, the shoot-out tally, the indicator
// rows, a sponsor logo and a notification area of queued two-line messages
// with a chosen status message between them).
#pragma once

#include "presentation/hud/GameStat.h"
#include "presentation/hud/HudIndicators.h"

class ScorePanel : public SimpleStatPanel {
public:
    enum Mode : int { kNone = 0, kKickOff = 1, kPeriodStart = 2, kGoal = 3 };
    explicit ScorePanel(std::uint32_t duration);
    void ReadDefaultValues(const XmlNode* node) override;
    void Setup() override;
    void SetTitle(const UnicodeString& title);
    int m_Mode = kNone;
    int m_Side = 0;
    UnicodeString m_Title;
};

class ScoreBarPanel : public SimpleStatPanel {
public:
    static constexpr int kQueueSize = 7;
    static constexpr int kLineUnits = 65;
    static constexpr int kStatusEntries = 10;
    static constexpr int kMarks = 6;

    struct StatusEntry {
        std::uint8_t red = 230, green = 230, blue = 230, alpha = 128;
        UnicodeString top, bottom;
        int used = 0;
    };

    ScoreBarPanel();
    ~ScoreBarPanel() override;

    void ReadDefaultValues(const XmlNode* node) override;
    void Setup() override;
    void Update() override;

    void StartShootOut();
    // outcome kinds 1, 2, 8 and 9 are goals.
    void AddShootOutKick(int outcome, int side);
    void EndShootOut();
    void ResetForRestart();
    void AddTickerMessage(const UnicodeString& one, const UnicodeString& two);
    void SetStatusMessage(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha,
                          const UnicodeString& top, const UnicodeString& bottom);
    void ShowStatusMessage(int index);
    void ChangeInjuredCount(int side, int change);

    // What the match process says this frame: its game state and whether
    // the in-game menu is open.
    static void SetMatchState(int gameState, bool menuOpen);
    static int MatchGameState();
    static bool IsMenuOpen();

    bool IsShownThisFrame() const { return m_Shown; }
    // The score and clock as the bar shows them ("H-A", "MM:SS").
    const char* ScoreShown() const { return m_ScoreShown; }
    const char* ClockShown() const { return m_ClockText; }

    int m_SetUp = 0;
    char m_ClockText[16] = "00:00";
    NDCPoint m_ClockOrigin, m_ClockBarOrigin;
    MenuString m_Clock;
    MenuString m_Players[2];
    MenuString m_PlayerNumbers[2];
    char m_NumberTexts[2][5] = {};
    UnicodeString* m_pPlayerNames[2] = {nullptr, nullptr};
    MenuGraphicList m_FrameList;
    MenuGraphic* m_pScoreBar = nullptr;
    MenuGraphic* m_pTimeBar = nullptr;
    MenuGraphic* m_pPlayerSymbols[2] = {nullptr, nullptr};
    StrategyIndicators m_Strategy;
    AutoSubIndicators m_TimeOut;
    FormationIndicators m_Formation;
    MenuGraphicInstance m_SponsorLogo;
    MenuGraphicInstance m_ExtraBox;
    MenuGraphicInstance m_ShootOutBar;
    int m_Injured[2] = {0, 0};
    MenuGraphicInstance m_InjuryIcons[2];
    MenuGraphicInstance m_Marks[2][kMarks];
    NDCPoint m_ShootOutStart, m_ShootOutSpace;
    int m_KickCount[2] = {0, 0};
    MenuGraphicList m_ShootOutList;
    MenuGraphicInstance m_YellowCards[2];
    MenuGraphicInstance m_PopupLabel;
    MenuString m_PopupLines[2];
    unsigned short m_Queue[kQueueSize][2][kLineUnits] = {};
    std::uint8_t m_QueueHead = 0;
    std::uint8_t m_QueueCount = 0;
    std::uint32_t m_MessageTime = 0;
    int m_MessageOnShow = 0;
    StatusEntry m_Status[kStatusEntries];
    std::int8_t m_CurrentStatus = -1;
    int m_StatusApplied = 0;
    std::int8_t m_AppliedStatus = -1;

private:
    void ResetMessages();
    void RefreshScore();
    void RefreshClock();
    void RefreshPlayers();
    void RefreshInjuries();
    void RefreshPopup();
    void ShowStatus();
    void ShowPopup();
    MenuGraphic* TakeSymbol(const char* label);
    void TriggerOwn(MenuGraphicInstance& graphic);
    bool m_Shown = false;
    char m_ScoreShown[16] = "0-0";
};
