// One line of match statistics (a label, the two team names and the two
// teams' values) and the small panels that show one such line for a few
// seconds during play.
#pragma once

#include "presentation/hud/InfoPanel.h"

class GameStat {
public:
    enum Graphic { kTitle = 0, kHomeTeam, kAwayTeam, kHomeValue, kAwayValue, kGraphics };

    void ClearValues() { m_HomeValue[0] = m_AwayValue[0] = 0; }
    void SetTeamNames();
    void MakeRelative(const NDCPoint& origin);
    void Setup();
    void SetupLarge();
    void SetupSmall();

    void SetScoreLine();
    void SetShotsLine();
    void SetShotsOffTargetLine();
    void SetCornersLine();
    void SetFoulsLine();
    void SetOffsidesLine();
    void SetPossessionLine();
    void SetTerritoryLine();

    // The score line's two texts: the main numbers with the aggregate or the
    // shoot-out figures in brackets.
    static void ScoreTexts(char* home, char* away, std::size_t size);
    // The two percentages of possession and of territory.
    static void PossessionPercent(unsigned home, unsigned away, int& homePct, int& awayPct);
    static void TerritoryPercent(unsigned home, unsigned away, unsigned middle, int& homePct, int& awayPct);

    MenuString& Title() { return m_Graphics[kTitle]; }
    MenuString& HomeTeam() { return m_Graphics[kHomeTeam]; }
    MenuString& AwayTeam() { return m_Graphics[kAwayTeam]; }
    MenuString& HomeValue() { return m_Graphics[kHomeValue]; }
    MenuString& AwayValue() { return m_Graphics[kAwayValue]; }

    MenuString m_Graphics[kGraphics];
    char m_HomeValue[10] = {};
    char m_AwayValue[10] = {};

private:
    void SetLine(int title, const char* format, int home, int away);
    void ShowValues();
};

class SimpleStatPanel : public InfoPanel {
public:
    explicit SimpleStatPanel(std::uint32_t duration);
    void ReadDefaultValues(const XmlNode* node) override;
    void Setup() override;
    GameStat m_Stat;

protected:
    // The five graphics' elements, in the line's order.
    void ReadStat(const XmlNode* node, const char* const names[GameStat::kGraphics]);
};

class PossessionPanel : public SimpleStatPanel {
public:
    explicit PossessionPanel(std::uint32_t duration);
    void ReadDefaultValues(const XmlNode* node) override;
    void Setup() override;
    void TriggerStart() override { InfoPanel::TriggerStart(); }
};
