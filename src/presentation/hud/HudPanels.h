// The in-match panels that tell of the match's moments: a player's name
// under a caption (a scorer, an offender), a booking with its card, a
// team's substitutions, the abandoned match; the power meters of a human's
// shot and pass and the penalty's aim meter; the network game's link and
// voice icons; and the statistics of a finished half or match.
#pragma once

#include "menuframework/MenuCursor.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/special/MenuPitch.h"
#include "menuframework/special/MenuScrollColumn.h"
#include "presentation/hud/GameStat.h"

#include <vector>

struct StaticPlayerData;
class HudShowAnim;

class SimpleNamePanel : public InfoPanel {
public:
    explicit SimpleNamePanel(std::uint32_t duration);
    void ReadDefaultValues(const XmlNode* node) override;
    void Setup() override;
    void Describe(char* out, std::size_t size) const override;

    int m_Caption = 0;
    const StaticPlayerData* m_pPlayer = nullptr;
    short m_PlayerId = 0;
    MenuString m_Title, m_PlayerName, m_ShirtNumber;
};

class BookingPanel : public InfoPanel {
public:
    explicit BookingPanel(std::uint32_t duration);
    void ReadDefaultValues(const XmlNode* node) override;
    void Setup() override;
    void TriggerStart() override;
    void Describe(char* out, std::size_t size) const override;
    // The card's symbol for a booking kind.
    static const char* CardLabel(int kind);

    int m_Kind = 0;
    std::uint8_t m_Side = 0;
    short m_PlayerId = 0;
    MenuString m_Reason, m_Booking, m_BookResult, m_ShirtNumber, m_PlayerName, m_CardCaption;
    MenuGraphicInstance m_Card;
};

class SubstitutionPanel1 : public InfoPanel {
public:
    static constexpr int kPairs = 3;
    explicit SubstitutionPanel1(std::uint32_t duration);
    void ReadDefaultValues(const XmlNode* node) override;
    void Setup() override;
    void Describe(char* out, std::size_t size) const override;
    // The pairs in order; the layout becomes "SubstitutionPanel%d" with the
    // number of pairs in which both players are given.
    void SetSubstitutions(const StaticPlayerData* const off[kPairs], const StaticPlayerData* const on[kPairs]);
    void SetTeamName(const UnicodeString& name) { m_TeamName = name; }

    UnicodeString m_TeamName;
    const StaticPlayerData* m_pOff[kPairs] = {};
    const StaticPlayerData* m_pOn[kPairs] = {};
    MenuString m_OffCaption, m_Team, m_SubCaption, m_OnCaption;
    MenuString m_OffNumbers[kPairs], m_OffNames[kPairs], m_OnNumbers[kPairs], m_OnNames[kPairs];
    std::uint8_t m_PairCount = 0;

private:
    char m_LayoutName[24] = "SubstitutionPanel1";
};

class AbandonPanel : public InfoPanel {
public:
    explicit AbandonPanel(std::uint32_t duration);
    void ReadDefaultValues(const XmlNode* node) override;
    void Setup() override;
    char m_TimeText[16] = {};
    MenuString m_Title, m_Time, m_TimeCaption;
};

// ------------------------------------------------------------ the meters

class MeterPanel : public InfoPanel {
public:
    enum State : int { kClosed = 0, kShown = 1, kCharging = 2, kHolding = 3, kReleased = 4 };
    MeterPanel(std::uint32_t duration, int index);
    ~MeterPanel() override;
    void SetState(int state);
    int GetState() const { return m_State; }
    void ReadDefaultValues(const XmlNode* node) override;
    void TriggerStart() override;
    void Update() override;
    void Setup() override;
    void Close();
    virtual void UpdateValue() = 0;
    // The bar's symbol by meter index (null for another index).
    virtual const char* BarSymbol() const = 0;

    int m_State = kClosed;
    int m_Index = 0;
    float m_Value = 0.0f;
    HudShowAnim* m_pShowAnim = nullptr;
    int m_DelayBeforeClose = 0;
    int m_HoldCount = 0;
    MenuGraphicInstance m_Meter;
    // The slot that holds the panel (emptied by the destructor only while
    // it still holds this panel).
    MeterPanel** m_ppSlot = nullptr;
};

class ShootingPanel : public MeterPanel {
public:
    ShootingPanel(std::uint32_t duration, int index);
    void UpdateValue() override;
    const char* BarSymbol() const override;
};

class PassingPanel : public MeterPanel {
public:
    PassingPanel(std::uint32_t duration, int index);
    void UpdateValue() override;
    const char* BarSymbol() const override;
};

class PenaltyShotPanel : public InfoPanel {
public:
    // The aim range the match engine gives, in percent.
    static constexpr float kAimLow = 10.0f, kAimHigh = 20.0f;
    explicit PenaltyShotPanel(std::uint32_t duration);
    ~PenaltyShotPanel() override;
    void SetTarget(float target) { m_Target = target; }
    void SetSecondValue(float value) { m_SecondValue = value; }
    void ReadDefaultValues(const XmlNode* node) override;
    void TriggerStart() override;
    void Setup() override;
    void Update() override;
    void Finish();
    void Close();
    // The meter's frame for a target (a fraction), kept inside its
    // animation of `length` frames.
    static unsigned TargetFrame(float target, unsigned length);

    HudShowAnim* m_pShowAnim = nullptr;
    float m_Target = 0.0f;
    float m_SecondValue = 0.0f;
    float m_MeterValue = 0.0f;
    int m_Running = 1;
    int m_Finishing = 0;
    int m_DelayBeforeClose = 0;
    int m_FinishCount = 0;
    MenuGraphicInstance m_Meter, m_Marker;
};

// ------------------------------------------------------------- the icons

class HudIcon : public InfoPanel {
public:
    HudIcon(const char* layout, const char* symbol);
    // A slot that still holds the icon is emptied.
    ~HudIcon() override;
    void Setup() override;
    void Update() override;
    void TriggerStart() override;
    void Close();
    void StepShowAnimation();

    HudShowAnim* m_pShowAnim = nullptr;
    MenuGraphicInstance m_Icon;
    std::uint32_t m_StartFrame = 0;
    const char* m_Symbol;
};

class NetworkConnectionErrorIcon : public HudIcon {
public:
    NetworkConnectionErrorIcon() : HudIcon("NetworkConnectionErrorIcon", "bad_connection_icon") {}
};
class WaitingToSpeakIcon : public HudIcon {
public:
    WaitingToSpeakIcon() : HudIcon("WaitingToSpeakIcon", "chat_notpos") {}
};
class SpeakingIcon : public HudIcon {
public:
    SpeakingIcon() : HudIcon("SpeakingIcon", "chat_talking") {}
};

class SpeechBubble : public HudIcon {
public:
    static constexpr int kNameChars = 16;
    explicit SpeechBubble(std::uint8_t client = 255);
    void ReadDefaultValues(const XmlNode* node) override;
    void Setup() override;
    void SetClient(std::uint8_t client);
    // A user name cut at its first space, at most kNameChars long.
    static void ShortName(const char* user, char* out, std::size_t size);

    std::uint8_t m_Client = 255;
    MenuString m_Name;
    NDCPoint m_TextPosition;
    float m_TextScale = 1.0f;

private:
    void RefreshName();
};

// ------------------------------------------------------ match statistics

class GameStatsPanel : public InfoPanel {
public:
    static constexpr int kScorerLineChars = 23;
    enum Line { kScore = 0, kShots, kShotsOffTarget, kCorners, kFouls, kOffsides, kPossession, kTerritory, kLines };

    GameStatsPanel(std::uint32_t duration, bool noLegend);
    ~GameStatsPanel() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void Setup() override;
    void TriggerStart() override;
    void Update() override;
    void Close();
    void Describe(char* out, std::size_t size) const override;
    void SetTitle(int text) { m_TitleText = text; }
    // The scorer lines of a side (names with their goals' minutes), before
    // the two blank lines the list ends with.
    static std::vector<UnicodeString> ScorerLines(int side);
    void CalcGoalScorers(int side);
    // The middle of the pitch's share of the territory, in percent.
    static int MiddleShare(unsigned home, unsigned away, unsigned middle);

    // What ends the match once the panel has shown long enough or was
    // closed: the application installs it (null: nothing).
    using MenusRequest = void (*)();
    static void SetMenusRequest(MenusRequest request) { ms_MenusRequest = request; }

    MenuScrollColumn m_Scorers[2];
    std::vector<MenuScrollColumn::Entry*> m_ScorerEntries[2];
    float m_ScrollSpeed[2] = {0.0f, 0.0f};
    GameStat m_Lines[kLines];
    MenuString m_MidTerritory;
    MenuPitch m_PossessionPitch, m_TerritoryPitch;
    MenuRect m_Colours[4];
    MenuGraphicLegendItem m_Continue;
    MenuString m_ContinueFormat;
    HudShowAnim* m_pShowAnim = nullptr;
    std::uint32_t m_FrameCount = 0;
    bool m_NoLegend = false;
    bool m_Closed = false;
    int m_TitleText = 0;
    char m_MidText[12] = {};

private:
    static MenusRequest ms_MenusRequest;
};
