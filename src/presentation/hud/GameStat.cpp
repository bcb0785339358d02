/*
 * Fills five text graphics (a title, two team names, two values) with one match statistic and
 * shows such a line in two small panels. The counted statistics come from gMatchAdmin and pass
 * through SetLine, while the score builds its own texts and leaves the title alone. A panel first
 * reads the graphics' layout and makes their places relative to itself; its Setup then sets texts,
 * prepares the graphics and adds them to the alpha list. Texts must be set before the graphics are
 * prepared, because Setup and SetupSmall skip empty ones.
 */
#include "presentation/hud/GameStat.h"

#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchManager.h"

#include <cstdio>

namespace {
// The first or second team's name, as the team records hold it.
void HudTeamNameInto(MenuString& graphic, int side) {
    const StaticTeamData* team = gMatchManager.GetTeamManager(side).GetTeamData();
    if (team != nullptr)
        graphic.m_Text.BuildFromUnicodeString(team->m_FullName);
    else
        graphic.m_Text.Erase(false);
    // Upper-casing comes last because building the text from the team record replaces whatever was
    // there.
    if (graphic.m_Flags & MenuGraphic::kUpperCase) graphic.m_Text.UpperCase();
}
}  // namespace

void GameStat::SetTeamNames() {
    HudTeamNameInto(HomeTeam(), 0);
    HudTeamNameInto(AwayTeam(), 1);
}

// Subtracts in place, so it must run once per layout read; a second call would shift the graphics
// by the origin again.
void GameStat::MakeRelative(const NDCPoint& origin) {
    for (MenuString& g : m_Graphics) {
        g.m_Position.x -= origin.x;
        g.m_Position.y -= origin.y;
        g.SetFlag(MenuGraphic::kRefresh);
    }
}

// Only an empty title is skipped here; SetupSmall skips any empty graphic and SetupLarge none.
void GameStat::Setup() {
    if (Title().m_Text.GetLength() > 0) Title().Setup();
    for (int i = kHomeTeam; i < kGraphics; ++i) m_Graphics[i].Setup();
}

void GameStat::SetupLarge() {
    for (MenuString& g : m_Graphics) g.Setup();
}

void GameStat::SetupSmall() {
    for (MenuString& g : m_Graphics)
        if (g.m_Text.GetLength() > 0) g.Setup();
}

void GameStat::ShowValues() {
    HomeValue().m_Text.Erase(false);
    AwayValue().m_Text.Erase(false);
    HomeValue().m_Text.Append(m_HomeValue);
    AwayValue().m_Text.Append(m_AwayValue);
}

// The format must take exactly one int. Each value is cut to fit its ten-byte member, terminator
// included, before ShowValues copies it to the graphic.
void GameStat::SetLine(int title, const char* format, int home, int away) {
    Title().SetText(title);
    SetTeamNames();
    std::snprintf(m_HomeValue, sizeof m_HomeValue, format, home);
    std::snprintf(m_AwayValue, sizeof m_AwayValue, format, away);
    ShowValues();
}

void GameStat::ScoreTexts(char* home, char* away, std::size_t size) {
    int mainHome = gMatchAdmin.m_HomeGoals, mainAway = gMatchAdmin.m_AwayGoals;
    bool bracket = false;
    int bracketHome = 0, bracketAway = 0;
    // In a later leg the main numbers stay this match's goals and the brackets hold the aggregate:
    // 2-1 on the night with an aggregate of 3-3 gives "(3) 2" and "1 (3)".
    if (gMatchAdmin.m_LegFlag != 0 && gMatchAdmin.m_LegNumber >= 2) {
        int awayGoalsHome = 0, awayGoalsAway = 0;
        gMatchAdmin.GetAggregateScores(bracketHome, bracketAway, awayGoalsHome, awayGoalsAway);
        bracket = true;
    }
    // Shoot-out goals take over the brackets, and the aggregate moves to the main numbers. With an
    // aggregate of 3-3 and a shoot-out of 4-2 the texts are "(4) 3" and "3 (2)". A shoot-out still
    // at 0-0 does not count as one here.
    if (gMatchAdmin.m_ShootoutGoals[0] != 0 || gMatchAdmin.m_ShootoutGoals[1] != 0) {
        int aggregateHome = mainHome, aggregateAway = mainAway, awayGoalsHome = 0, awayGoalsAway = 0;
        gMatchAdmin.GetAggregateScores(aggregateHome, aggregateAway, awayGoalsHome, awayGoalsAway);
        mainHome = aggregateHome, mainAway = aggregateAway;
        bracketHome = gMatchAdmin.m_ShootoutGoals[0], bracketAway = gMatchAdmin.m_ShootoutGoals[1];
        bracket = true;
    }
    if (bracket) {
        // The brackets mirror each other, so the main numbers sit on the inner side of both texts.
        std::snprintf(home, size, "(%d) %d", bracketHome, mainHome);
        std::snprintf(away, size, "%d (%d)", mainAway, bracketAway);
    } else {
        std::snprintf(home, size, "%d", mainHome);
        std::snprintf(away, size, "%d", mainAway);
    }
}

void GameStat::SetScoreLine() {
    SetTeamNames();
    // Local buffers are used because a bracketed score can outgrow the ten-byte value members,
    // which this method leaves unchanged.
    char home[32], away[32];
    ScoreTexts(home, away, sizeof home);
    HomeValue().m_Text.Erase(false);
    AwayValue().m_Text.Erase(false);
    HomeValue().m_Text.Append(home);
    AwayValue().m_Text.Append(away);
}

void GameStat::SetShotsLine() {
    SetLine(409, "%d\n", gMatchAdmin.GetTeamShotsOffTarget(0) + gMatchAdmin.GetTeamShotsOnTarget(0),
            gMatchAdmin.GetTeamShotsOffTarget(1) + gMatchAdmin.GetTeamShotsOnTarget(1));
}

void GameStat::SetShotsOffTargetLine() {
    SetLine(584, "%d\n", gMatchAdmin.GetTeamShotsOffTarget(0), gMatchAdmin.GetTeamShotsOffTarget(1));
}

void GameStat::SetCornersLine() { SetLine(408, "%d\n", gMatchAdmin.m_CornerCounts[0], gMatchAdmin.m_CornerCounts[1]); }

void GameStat::SetFoulsLine() { SetLine(414, "%d\n", gMatchAdmin.GetTeamFouls(0), gMatchAdmin.GetTeamFouls(1)); }

void GameStat::SetOffsidesLine() {
    SetLine(410, "%d\n", gMatchAdmin.GetTeamOffsides(0), gMatchAdmin.GetTeamOffsides(1));
}

void GameStat::PossessionPercent(unsigned home, unsigned away, int& homePct, int& awayPct) {
    homePct = awayPct = 0;
    if (home + away == 0) return;
    // The division rounds down and the away side takes the rest, so the two always add up to 100:
    // counts of 1 and 2 give 33 and 67. With no counts both stay 0.
    homePct = int(home * 100 / (home + away));
    awayPct = 100 - homePct;
}

void GameStat::TerritoryPercent(unsigned home, unsigned away, unsigned middle, int& homePct, int& awayPct) {
    homePct = awayPct = 0;
    const unsigned total = home + middle + away;
    if (total == 0) return;
    // Both shares round down on their own, and the middle is left to GameStatsPanel::MiddleShare.
    // Counts of 1, 1 and 1 give 33 and 33 here and 34 there.
    homePct = int(home * 100 / total);
    awayPct = int(away * 100 / total);
}

void GameStat::SetPossessionLine() {
    int home = 0, away = 0;
    PossessionPercent(gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_HOME_POSSESSION],
                      gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_AWAY_POSSESSION], home, away);
    SetLine(406, "%2d%%", home, away);
}

void GameStat::SetTerritoryLine() {
    int home = 0, away = 0;
    TerritoryPercent(gMatchAdmin.m_TerritoryCounts[0], gMatchAdmin.m_TerritoryCounts[1],
                     gMatchAdmin.m_TerritoryCounts[2], home, away);
    SetLine(416, "%d%%", home, away);
}

// ------------------------------------------------------------- panels

SimpleStatPanel::SimpleStatPanel(std::uint32_t duration) : InfoPanel(duration) {
    m_Info = HudIds::Record(HudIds::kSimpleStatPanel);
    m_XmlName = "SimpleStatPanel";
    m_Stat.ClearValues();
}

void SimpleStatPanel::ReadStat(const XmlNode* node, const char* const names[GameStat::kGraphics]) {
    InfoPanel::ReadDefaultValues(node);
    for (int i = 0; i < GameStat::kGraphics; ++i) m_Stat.m_Graphics[i].Read(node, names[i]);
    // Runs after the base class and the graphics have been read, since it subtracts the panel's
    // position from theirs.
    m_Stat.MakeRelative(m_Position);
}

void SimpleStatPanel::ReadDefaultValues(const XmlNode* node) {
    static const char* const kNames[GameStat::kGraphics] = {"TITLE", "HOMETEAM", "AWAYTEAM", "HOMESTAT", "AWAYSTAT"};
    ReadStat(node, kNames);
}

// Fills in only the team names; the title and values are those already placed in m_Stat.
void SimpleStatPanel::Setup() {
    InfoPanel::Setup();
    m_Stat.SetTeamNames();
    m_Stat.Setup();
    for (MenuString& g : m_Stat.m_Graphics) AddToAlphaList(&g);
    Hud::ShowSponsorLogo(true);
}

// The base constructor has already set the simple panel's record and layout name, so both are
// replaced here.
PossessionPanel::PossessionPanel(std::uint32_t duration) : SimpleStatPanel(duration) {
    m_Info = HudIds::Record(HudIds::kPossessionPanel);
    m_XmlName = "PossessionPanel";
}

void PossessionPanel::ReadDefaultValues(const XmlNode* node) {
    static const char* const kNames[GameStat::kGraphics] = {"TITLE", "HOMETEAM", "AWAYTEAM", "HOMEPCT", "AWAYPCT"};
    ReadStat(node, kNames);
}

void PossessionPanel::Setup() {
    // Calls InfoPanel::Setup directly, passing over SimpleStatPanel::Setup, so that the five
    // graphics are added to the alpha list only once.
    InfoPanel::Setup();
    m_Stat.SetPossessionLine();
    for (MenuString& g : m_Stat.m_Graphics) {
        g.Setup();
        AddToAlphaList(&g);
    }
    Hud::ShowSponsorLogo(true);
}
